// finder: the finder record's free.
#include "mesh/finder.h"

#include "runtime/vem.h"

int finder_register() {
  VEM_TRACE("finder");
  return 0;
}

void finder_free(finder& f) {
  VEM_TRACE("finder_free_0");
  vector2t_free(f.xs, 1);
  vector2t_free(f.ys, 1);
  vector2t_free(f.zs, 1);
  vectort_free(f.scratch);
  // The slab counts, widths and boxes keep their old values, so built alone marks the lists gone.
  f.built = 0;
}
