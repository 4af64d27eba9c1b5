// gfx3d: painted triangles in colour bands.
#include "graphics/gfx3d.h"

#include <algorithm>

#include "graphics/gfx.h"

namespace {

struct vertex {
  double x, y, u;
};

// Clips the convex polygon to u >= lo (keep_above) or u <= hi, in place; at most one
// vertex more comes out than went in.
int clip(vertex* poly, int n, double bound, bool keep_above) {
  vertex out[8];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const vertex& a = poly[i];
    const vertex& b = poly[(i + 1) % n];
    const double da = keep_above ? a.u - bound : bound - a.u;
    const double db = keep_above ? b.u - bound : bound - b.u;
    if (da >= 0) out[m++] = a;
    if ((da >= 0) != (db >= 0)) {
      const double t = da / (da - db);
      out[m++] = vertex{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), bound};
    }
  }
  std::copy(out, out + m, poly);
  return m;
}

}  // namespace

void gfx3d_paint(uint16_t view, const gfx1d& frame, const pointd& p1, const pointd& p2,
                 const pointd& p3, double u1, double u2, double u3, const vectord& levels) {
  const int32_t n = levels.length;
  if (n == 0) return;
  const double lo = std::min({u1, u2, u3}), hi = std::max({u1, u2, u3});
  if (hi < levels(1)) return;
  const int32_t bands = std::max(n - 1, 1);
  for (int32_t i = 1; i <= bands; ++i) {
    const double top = n >= 2 ? levels(i + 1) : levels(1);
    const double bottom = levels(i);
    if (i > 1 && hi < bottom) break;
    if (lo > top) continue;
    vertex poly[8] = {{p1.x, p1.y, u1}, {p2.x, p2.y, u2}, {p3.x, p3.y, u3}};
    int m = 3;
    if (i > 1) m = clip(poly, m, bottom, true);
    if (m >= 3) m = clip(poly, m, top, false);
    if (m < 3) continue;
    pointd corners[8];
    for (int k = 0; k < m; ++k) corners[k] = pointd{poly[k].x, poly[k].y};
    const pointd_list part{m, 8, corners};  // borrows the corners: nothing to free
    gfx1d_tablecolor(view, frame, i, bands);
    gfx_polyfill(view, part);
  }
}
