// mfinder: building the finder's slabs, mapping cells into them, and the searches.
#include "mesh/mfinder.h"

#include <algorithm>

#include "containers/vectort.h"
#include "domain/domain.h"
#include "runtime/vem.h"

namespace {

// The slightly negative limit lets a point on a shared side count as inside despite rounding;
// search then returns the lowest-numbered cell that accepts it.
constexpr double inside = -1e-6;

inline int corners(bool three_d) { return three_d ? 4 : 3; }

// Slab index of a coordinate, limited to 1 .. n.
inline int32_t slab(double v, int32_t n) {
  // The negated test also sends NaN to slab 1, and both limits act before the cast, so an
  // out-of-range double never reaches it.
  if (!(v >= 1)) return 1;
  if (v >= n) return n;
  return static_cast<int32_t>(v);
}

struct box3 {
  double lo[3], hi[3];
};

// Nodes with numbers outside the table are skipped; if none remains, the box stays inverted, with
// lo above hi.
box3 cell_box(const meshes& mesh, const meshes_cell& c) {
  box3 b{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
  const int n = basisfun_functions[basisfun_index(mesh.basis)];
  for (int k = 1; k <= n && k <= c.nodes.length; ++k) {
    int32_t node = c.nodes(k);
    if (node < 1 || node > mesh.nodes.count) continue;
    const meshes_node& p = mesh.nodes(node);
    const double xyz[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      b.lo[i] = std::min(b.lo[i], xyz[i]);
      b.hi[i] = std::max(b.hi[i], xyz[i]);
    }
  }
  return b;
}

// Sets (on) or clears the cell's bit in the slabs of one axis that its box overlaps, the
// ranges widened by a thousandth of a slab at both ends.
void mark_axis(vector2t& slabs, int32_t n, double origin, double width, double lo, double hi,
               int32_t cell, bool on) {
  if (n == 0) return;
  // Slabs count from 1, so the offsets are 1 minus and plus the thousandth. With origin 0 and
  // width 1, a box from 2 to 3 gives 2.999 and 4.001, so slabs 2 to 4, and a point on either slab
  // border still finds the cell.
  int32_t low = slab((lo - origin) / width + 0.999, n);
  int32_t high = slab((hi - origin) / width + 1.001, n);
  for (int32_t k = low; k <= high; ++k) {
    vectort& bits = slabs(k);
    // Setting relies on mark having lengthened the sets first; clearing skips a cell that the set
    // never reached.
    if (on)
      vectort_set_bit(bits, cell);
    else if (cell <= bits.length)
      vectort_clear_bit(bits, cell);
  }
}

// Brings every bit set of the axis to length bits, keeping its bits; the capacity follows
// the cell table's so that appended cells rarely reallocate.
void lengthen(vector2t& slabs, int32_t length, int32_t capacity) {
  for (int32_t k = 1; k <= slabs.length; ++k) {
    vectort& bits = slabs(k);
    vectort_resize(bits, length, std::max({bits.capacity, capacity, length}));
  }
}

void fresh_axis(vector2t& slabs, int32_t n, int32_t length, int32_t capacity) {
  vector2t_free(slabs, 1);
  if (n == 0) return;
  vector2t_resize(slabs, n, n);
  for (int32_t k = 1; k <= n; ++k) {
    vectort& bits = slabs(k);
    vectort_resize(bits, length, std::max(capacity, length));
    vectort_copyto(bits, 0);
  }
}

// Slab count of an axis: width d over the unwidened extent e; an axis without extent has
// none.
uint16_t slab_count(double e, double d) {
  if (!(e > 0) || !(d > 0)) return 0;
  // Adding 0.99999 rounds up, and the cap keeps the cast within uint16_t. With extent 1 and n = 19
  // in build, the width is 1.002 / 18.9999 = 0.05274, and 18.96 + 0.99999 truncates to 19 slabs.
  return static_cast<uint16_t>(std::min(e / d + 0.99999, 65535.0));
}

// Works out the box, then the slab widths, then the counts, and maps the cells last because mark
// reads all three.
void build(meshes& mesh) {
  finder& f = mesh.find;
  const bool three_d = mfinder_three_d(mesh);
  if (f.fraction == 0) f.fraction = 0.05;
  rect3d& b = f.box;
  b = rect3d{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    const meshes_node& p = mesh.nodes(k);
    b.xlo = std::min(b.xlo, p.x);
    b.ylo = std::min(b.ylo, p.y);
    b.zlo = std::min(b.zlo, p.z);
    b.xhi = std::max(b.xhi, p.x);
    b.yhi = std::max(b.yhi, p.y);
    b.zhi = std::max(b.zhi, p.z);
  }
  // A mesh without nodes leaves the box inverted; limiting the extents to 0 then gives no slabs,
  // and the searches return 0.
  double ex = std::max(0.0, b.xhi - b.xlo), ey = std::max(0.0, b.yhi - b.ylo),
         ez = std::max(0.0, b.zhi - b.zlo);
  b.xlo -= 0.001 * ex;
  b.xhi += 0.001 * ex;
  b.ylo -= 0.001 * ey;
  b.yhi += 0.001 * ey;
  b.zlo -= 0.001 * ez;
  b.zhi += 0.001 * ez;
  f.plane = rectd{b.xlo, b.ylo, b.xhi, b.yhi};
  // In extended precision the default fraction gives 19 slabs: 1 / 0.05 falls just short
  // of 20 there, while double rounds it up to 20.
  const long double n =
      static_cast<long double>(static_cast<int64_t>(1.0L / static_cast<long double>(f.fraction)));
  // Taking 0.0001 off n makes the slabs slightly wider: for n = 19 the far edge of the widened box
  // maps to 18.9999 + 1 = 19.9999, which is slab 19 and not one past the last.
  const double across = static_cast<double>(n - 0.0001L);
  f.dx = (b.xhi - b.xlo) / across;
  f.dy = (b.yhi - b.ylo) / across;
  double h = std::max(f.dx, f.dy);
  if (three_d) {
    f.dz = (b.zhi - b.zlo) / across;
    h = std::max(h, f.dz);
  } else {
    f.dz = h;
  }
  // A thin direction gets fewer, wider slabs.
  f.dx = std::max(f.dx, 0.1 * h);
  // For extents 10 by 0.1, dx is about 0.527 and dy is raised from 0.0053 to 0.0527, which leaves
  // two slabs in y.
  f.dy = std::max(f.dy, 0.1 * h);
  f.dz = std::max(f.dz, 0.1 * h);
  f.nx = slab_count(ex, f.dx);
  f.ny = slab_count(ey, f.dy);
  f.nz = slab_count(ez, f.dz);
  const int32_t length = mesh.cells.count, capacity = mesh.cells.capacity;
  fresh_axis(f.xs, f.nx, length, capacity);
  fresh_axis(f.ys, f.ny, length, capacity);
  fresh_axis(f.zs, three_d ? f.nz : 0, length, capacity);
  for (int32_t c = 1; c <= mesh.cells.count; ++c) mfinder_map_finder_cell(f, mesh, c);
  f.built = 1;
}

// Only live cells are handled, so a cell must be unmapped before its alive flag is cleared, or its
// bits stay behind. The slabs are worked out afresh from the node positions on each call.
void mark(finder& f, const meshes& mesh, int32_t cell, bool on) {
  if (cell < 1 || cell > mesh.cells.count || !mesh.cells(cell).alive) return;
  const box3 b = cell_box(mesh, mesh.cells(cell));
  const bool three_d = mfinder_three_d(mesh);
  // The sets are lengthened together, so the first x slab stands for the rest. Clearing never
  // grows them.
  if (on && f.xs.length > 0 && cell > f.xs(1).length) {
    const int32_t capacity = std::max(mesh.cells.capacity, cell);
    lengthen(f.xs, cell, capacity);
    lengthen(f.ys, cell, capacity);
    if (three_d) lengthen(f.zs, cell, capacity);
  }
  mark_axis(f.xs, f.nx, f.box.xlo, f.dx, b.lo[0], b.hi[0], cell, on);
  mark_axis(f.ys, f.ny, f.box.ylo, f.dy, b.lo[1], b.hi[1], cell, on);
  if (three_d) mark_axis(f.zs, f.nz, f.box.zlo, f.dz, b.lo[2], b.hi[2], cell, on);
}

// Tests the cells of the finder's scratch set in ascending order: the first that holds the
// point, else the near miss whose negative coordinates sum closest to 0 (the lower on ties).
int32_t search(treeval_point& point, meshes& mesh, double tolerance, bool three_d) {
  const vectort& scratch = mesh.find.scratch;
  const int nc = corners(three_d);
  const double global[3] = {point.x, point.y, point.z};
  int32_t best = 0;
  double best_score = -1e300;
  for (int32_t c = vectort_next_bit(scratch, 0); c != 0; c = vectort_next_bit(scratch, c)) {
    // Bits can outlast their cells, so a candidate that is dead or beyond the count is passed
    // over.
    if (c > mesh.cells.count || !mesh.cells(c).alive) continue;
    meshes_localize(mesh, c, *point.cell, 0);
    elements_get_lcoords(point.local, global, point.cell->work, 0.5);
    bool in = true, near = tolerance > 0;
    double score = 0;
    for (int k = 0; k < nc; ++k) {
      double l = point.local[k];
      if (!(l > inside)) in = false;
      if (!(l > -tolerance)) near = false;
      // Only negative coordinates count: (-0.01, 0.5, 0.51) scores -0.01 and beats (-0.004,
      // -0.009, 1.013) with -0.013, although its worst coordinate is lower.
      if (l < 0) score += l;
    }
    if (in) return c;
    if (near && score > best_score) {
      best = c;
      best_score = score;
    }
  }
  // The loop left the point describing the last candidate tested, so the chosen cell is localized
  // again.
  if (best != 0) {
    meshes_localize(mesh, best, *point.cell, 0);
    elements_get_lcoords(point.local, global, point.cell->work, 0.5);
  }
  return -best;
}

}  // namespace

int mfinder_register() {
  VEM_TRACE("mfinder");
  return 0;
}

bool mfinder_three_d(const meshes& mesh) {
  if (mesh.dom != nullptr) return mesh.dom->dim3 != 0;
  return basisfun_known(mesh.basis) && basisfun_dimension[basisfun_index(mesh.basis)] == 3;
}

void mfinder_build_finder(meshes& mesh) {
  VEM_TRACE("mfinder_build_finder_0");
  finder& f = mesh.find;
  if (!f.built) {
    build(mesh);
    return;
  }
  // Only the lengths change here: the box and slab widths stay as built, and added cells are found
  // only once mfinder_map_finder_cell has entered them.
  const int32_t length = mesh.cells.count, capacity = mesh.cells.capacity;
  lengthen(f.xs, length, capacity);
  lengthen(f.ys, length, capacity);
  if (mfinder_three_d(mesh)) lengthen(f.zs, length, capacity);
}

void mfinder_map_finder_cell(finder& f, const meshes& mesh, int32_t cell) {
  VEM_TRACE("mfinder_map_finder_cell_0");
  mark(f, mesh, cell, true);
}

void mfinder_unmap_finder_cell(finder& f, const meshes& mesh, int32_t cell) {
  VEM_TRACE("mfinder_unmap_finder_cell_0");
  mark(f, mesh, cell, false);
}

int32_t mfinder_find_cell(treeval_point& point, meshes* mesh, double tolerance) {
  VEM_TRACE("mfinder_find_cell_0");
  return mfinder_three_d(*mesh) ? mfinder_find_cell3(point, mesh, tolerance)
                                : mfinder_find_cell2(point, mesh, tolerance);
}

static basisfun_code mesh_basis(const meshes* mesh) { return mesh->basis; }

treeval_locator mfinder_locator() { return treeval_locator{mfinder_find_cell, mesh_basis}; }

// The caller's dimension picks the search here, whereas mfinder_locator leaves the choice to
// mfinder_three_d on each call.
treeval_context mfinder_context(meshes* mesh, int dimension) {
  return treeval_context{mesh,
                         {dimension == 3 ? mfinder_find_cell3 : mfinder_find_cell2, mesh_basis}};
}

int32_t mfinder_find_cell2(treeval_point& point, meshes* mesh, double tolerance) {
  VEM_TRACE("mfinder_find_cell2_0");
  finder& f = mesh->find;
  if (!f.built) build(*mesh);
  if (f.nx == 0 || f.ny == 0) return 0;
  const rectd& r = f.plane;
  // The negated conjunction rejects NaN coordinates too.
  if (!(point.x >= r.xlo && point.x <= r.xhi && point.y >= r.ylo && point.y <= r.yhi)) return 0;
  // The added 1 makes slabs count from 1: with xlo = 0 and dx = 0.5, x = 1.2 gives 3.4, slab 3.
  int32_t ix = slab((point.x - r.xlo) / f.dx + 1, f.nx);
  int32_t iy = slab((point.y - r.ylo) / f.dy + 1, f.ny);
  // The intersection keeps the cells entered in both slabs; their boxes may overlap the slabs
  // without holding the point, so search still tests local coordinates.
  vectort_copyto(f.scratch, f.xs(ix));
  vectort_andto(f.scratch, f.ys(iy));
  return search(point, *mesh, tolerance, false);
}

int32_t mfinder_find_cell3(treeval_point& point, meshes* mesh, double tolerance) {
  VEM_TRACE("mfinder_find_cell3_0");
  finder& f = mesh->find;
  if (!f.built) build(*mesh);
  // The length test catches a finder built for a two-dimensional mesh, whose nz may be non-zero
  // while zs is empty.
  if (f.nx == 0 || f.ny == 0 || f.nz == 0 || f.zs.length == 0) return 0;
  const rect3d& b = f.box;
  if (!(point.x >= b.xlo && point.x <= b.xhi && point.y >= b.ylo && point.y <= b.yhi &&
        point.z >= b.zlo && point.z <= b.zhi))
    return 0;
  int32_t ix = slab((point.x - b.xlo) / f.dx + 1, f.nx);
  int32_t iy = slab((point.y - b.ylo) / f.dy + 1, f.ny);
  int32_t iz = slab((point.z - b.zlo) / f.dz + 1, f.nz);
  vectort_copyto(f.scratch, f.xs(ix));
  vectort_andto(f.scratch, f.ys(iy));
  vectort_andto(f.scratch, f.zs(iz));
  return search(point, *mesh, tolerance, true);
}
