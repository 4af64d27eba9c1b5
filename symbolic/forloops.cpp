// forloops: the loop stack; its array is counted in vem_xmem by its bytes.
// Records are held in place and grow in steps of 32.
#include "symbolic/forloops.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

void forloops_new_forloop(forloops& stack, const strings& name, double value, double second,
                          double third, const textloc& position) {
  VEM_TRACE("forloops_new_forloop_0");
  deflist_grow(stack.data, stack.depth, stack.capacity, 32);
  forloops_rec& r = stack.data[stack.depth++];
  r = forloops_rec{};
  strings_copyto(r.name, name);
  r.value = value;
  r.start = value;
  r.second = second;
  r.third = third;
  r.position = position;
}

void forloops_pop(forloops& stack) {
  VEM_TRACE("forloops_pop_0");
  if (stack.depth < 1) return;
  strings_free(stack.at(stack.depth).name);
  --stack.depth;
}

void forloops_free(forloops& stack) {
  VEM_TRACE("forloops_free_0");
  for (int32_t i = 0; i < stack.depth; ++i) strings_free(stack.data[i].name);
  deflist_drop(stack.data, stack.capacity);
  stack.depth = 0;
}

int forloops_register() {
  VEM_TRACE("forloops");
  return 0;
}
