// periodic: the periodic image table.
#include "domain/periodic.h"

// Grows, appends to and releases the table of periodic images. Both ways of growing use
// dtable_append, and periodic_free releases the tree and the lists a record owns before the table
// is dropped.
int periodic_register() {
  VEM_TRACE("periodic");
  return 0;
}

void periodic_resize(periodic_table& t, int32_t count) {
  VEM_TRACE("periodic_resize_0");
  // Image numbers are 16 bits wide. A count equal to the present one passes and adds nothing.
  if (count < t.count || count > 65535) vem_fatal_here("INVALID VECTOR");
  while (t.count < count) dtable_append(t, "PERIODIC");
}

uint16_t periodic_one_more(periodic_table& t) {
  VEM_TRACE("periodic_one_more_0");
  return dtable_append(t, "PERIODIC");
}

void periodic_free(periodic_table& t) {
  VEM_TRACE("periodic_free_0");
  for (int32_t k = 1; k <= t.count; ++k) {
    periodic_image& p = t(k);
    p.mapping = trees_free(p.mapping);
    vectorn_free(p.images);
    vectorn_free(p.edges);
    vectorn_free(p.extra[0]);
    vectorn_free(p.extra[1]);
  }
  dtable_drop(t);
}

void periodic_print(FILE* /*out*/, const periodic_table& /*t*/) { VEM_TRACE("periodic_print_0"); }
