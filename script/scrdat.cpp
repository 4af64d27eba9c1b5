// scrdat: the script part of a problem.
#include "script/scrdat.h"

#include <cstring>
#include <new>

#include "base/textin.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

scrdat* scrdat_new() {
  VEM_TRACE("scrdat_new_0");
  scrdat* part = nullptr;
  vem_alloc(part, 1);
  ::new (static_cast<void*>(part)) scrdat{};
  // Until the first parse presets them, a new problem's switches are 0.
  std::memset(static_cast<void*>(&part->opt), 0, sizeof part->opt);
  vem_xmem += static_cast<int64_t>(sizeof(scrdat));
  return part;
}

void scrdat_free(scrdat*& part) {
  VEM_TRACE("scrdat_free_0");
  if (part == nullptr) return;
  // A problem freed while its script is still open (a batch list ends its own parse this
  // way) takes its streams with it.
  for (uint16_t* s : {&part->script, &part->cfg})
    if (*s != 0) textin_close_text(*s);
  vem_free(part);
  vem_xmem -= static_cast<int64_t>(sizeof(scrdat));
}

int scrdat_register() {
  VEM_TRACE("scrdat");
  // Nothing of the part belongs to a single parse, so a clear leaves it alone.
  pdedat_set_part(pdedat_part::script, {[](pde* p) {
                                          if (p->scr == nullptr) p->scr = scrdat_new();
                                        },
                                        nullptr, [](pde* p) { scrdat_free(p->scr); }});
  return 0;
}
