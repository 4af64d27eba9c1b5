// Small plane helpers shared by the files of the front.
#pragma once

#include <cstdint>

#include "containers/pointd.h"
#include "domain/domain.h"
#include "mesh/gromesh2.h"
#include "mesh/meshes.h"

namespace gromesh2_inner {

inline double cross(const pointd& u, const pointd& v) { return u.x * v.y - u.y * v.x; }
inline pointd sub(const pointd& a, const pointd& b) { return {a.x - b.x, a.y - b.y}; }
inline double norm2(const pointd& u) { return u.x * u.x + u.y * u.y; }
inline double dot(const pointd& u, const pointd& v) { return u.x * v.x + u.y * v.y; }
inline pointd mid(const pointd& a, const pointd& b) {
  return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
}

inline pointd at(const meshes& mesh, int32_t node) {
  return {mesh.nodes(node).x, mesh.nodes(node).y};
}
inline double node_spacing(const meshes& mesh, int32_t node) {
  return static_cast<double>(mesh.nodes(node).value);
}

// Bins: setup over a box, the bin of a coordinate, and the items of the bins meeting a box.
void bins_setup(gromesh2_bins& b, double x0, double y0, double x1, double y1, double size);
inline bool bins_ready(const gromesh2_bins& b) { return b.nx > 0; }
inline int32_t bins_col(const gromesh2_bins& b, double x) {
  const double f = (x - b.x0) / b.size;
  if (!(f > 0)) return 0;
  return f >= b.nx - 1 ? b.nx - 1 : static_cast<int32_t>(f);
}
inline int32_t bins_row(const gromesh2_bins& b, double y) {
  const double f = (y - b.y0) / b.size;
  if (!(f > 0)) return 0;
  return f >= b.ny - 1 ? b.ny - 1 : static_cast<int32_t>(f);
}
inline void bins_push(gromesh2_bins& b, int32_t bin, int32_t item) {
  std::vector<int32_t>& v = b.items[static_cast<size_t>(bin)];
  if (v.empty()) b.used.push_back(bin);
  v.push_back(item);
}
inline int32_t bins_index(const gromesh2_bins& b, const pointd& p) {
  return bins_row(b, p.y) * b.nx + bins_col(b, p.x);
}
inline void bins_push(gromesh2_bins& b, const pointd& p, int32_t item) {
  bins_push(b, bins_index(b, p), item);
}
void bins_clear(gromesh2_bins& b);
// Calls f(item) for every item of the bins meeting the box (an item in several bins once per
// bin).
template <class F>
void bins_visit(const gromesh2_bins& b, double lox, double loy, double hix, double hiy, F f) {
  const int32_t c0 = bins_col(b, lox), c1 = bins_col(b, hix);
  const int32_t r0 = bins_row(b, loy), r1 = bins_row(b, hiy);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      for (int32_t item : b.items[static_cast<size_t>(r * b.nx + c)]) f(item);
}

// Sets up the region bins over the box at about the given side (coarser where they would
// pass a million).
void setup_region_bins(gromesh2_region_bins& b, const domain& d, double x0, double y0, double x1,
                       double y1, double size);
// The region holding p: that of its bin when the region bins are set up, no full scans are
// asked for and no edge passes near the bin, else domain_find_region (with the block's bands
// when banded and the block has them).
uint16_t region_lookup(const gromesh2_state& st, const domain& d, const pointd& p, bool banded);

}  // namespace gromesh2_inner
