// Writes the view stream of a fixed scene to the file named by its argument, for a reader
// that knows the scene but not this program:
//   window 1 (400 by 400 pixels, user window = relative box (0, 0, 1, 1)), colour 4:
//     moveto (0.5, 0.25); lineto (1, 0.75) from a drawn line (0.5, 0.25)-(1, 0.75)
//   view 2, a transient child over the whole window: nothing recorded
//   view 3, a child over the left half (0, 0, 0.5, 1), colour 11, second colour 2:
//     rectangle (0, 0, 0.25, 0.5), in the child's own units 0..1 by 0..2
//     a text record "scene" of capacity 16
//     a polyline of 70000 points, point i = (i / 70000, (i mod 100) / 100), user = relative
#include <cstdio>
#include <cstring>

#include "graphics/gfx.h"
#include "graphics/gfxview.h"
#include "runtime/vem_alloc.h"

static int32_t quiet(uint16_t, uint32_t, uint32_t, uint32_t) { return 0; }

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: viewstream_sample OUTPUT\n");
    return 2;
  }
  uint16_t k = gfx_newwindowclass(quiet, "plot");
  uint16_t w = gfx_newwindow(0, k, 0, 0, 400, 400, "scene", 0, 3);
  gfx_setcolor(w, 4);
  gfx_drawline(w, 0.5, 0.25, 1, 0.75);
  gfx_newview(w, 0, 0, 1, 1, 1);
  uint16_t c = gfx_newview(w, 0, 0, 0.5, 1, 0);
  gfx_setcolor(c, 11, 2);
  gfx_drawrect(c, 0, 0, 0.25, 0.5);
  VIEWREC& r = *gfx_record_of(c);
  next_save(&r, gfx_op_text);
  gfx_record& text = gfx_last_record(r);
  vem_block_take(text.text.bytes, 16);
  std::memcpy(text.text.bytes, "scene", 5);
  text.text.length = 5;
  text.text.capacity = 16;
  pointd_list l{};
  for (int i = 0; i < 70000; ++i) pointd_one_more(l, pointd{i / 70000.0, (i % 100) / 100.0});
  gfx_polyline(c, l);
  pointd_free(l);
  IOfile f{};
  filio_open_put(&f, 4096, argv[1]);
  gfx_writeview(&f, w);
  filio_close_put(&f);
  strings_free(f.name);
  gfx_closegraph();
  return 0;
}
