// pgrid1: 1D plot meshes cut along a segment or traced along a boundary loop.
#include "plots/pgrid1.h"
#include "plots/pgrid3.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "domain/domain.h"
#include "fem/basisfun.h"
#include "graphics/gfxscren.h"
#include "mesh/meshes.h"
#include "plots/crossing.h"
#include "plots/pgrid2.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"

namespace {

// Entry m of marks[0] is the set of selected source cell numbers for material m; map_1dplot_cells
// fills it and cut_cells walks it.
vector2t& cell_sets(plot_domain& d) { return d.marks[0]; }

// The sign tells the side of the plane and 0 means on it. An all-zero plane, as a path of zero
// length gets, gives 0 everywhere, so every corner then counts as the plus side.
double plane_value(const double* plane, const double* x) {
  return plane[0] * x[0] + plane[1] * x[1] + plane[2] * x[2] + plane[3];
}

void node_xyz(const meshes& mesh, int32_t n, double* x) {
  x[0] = mesh.nodes(n).x;
  x[1] = mesh.nodes(n).y;
  x[2] = mesh.nodes(n).z;
}

// Maps a triangle or tetrahedron basis to the line basis with as many nodes as one of its sides,
// so tri6 and tet10 both give lin3. Anything else is fatal.
uint8_t line_basis_of(basisfun_code fe) {
  switch (fe) {
    case basisfun_code::tri3:
    case basisfun_code::tet4: return basisfun_index(basisfun_code::lin2);
    case basisfun_code::tri6:
    case basisfun_code::tet10: return basisfun_index(basisfun_code::lin3);
    case basisfun_code::tri9:
    case basisfun_code::tet20: return basisfun_index(basisfun_code::lin4);
    default: vem_fatal_here("Illegal Basis");
  }
}

// The point P0 + s u.
void on_line(const plot_path& l, double s, double* x) {
  for (int k = 0; k < 3; ++k) x[k] = l.from[k] + s * l.unit[k];
}

// The live crossings of the shared list as piece ends of the cell, keeping only the least
// and the greatest distance when there are more than two. Returns the count kept.
int gather_ends(const plot_domain& d, elements_work& work, pgrid1_end ends[2], bool s_given) {
  // With s_given the fifth entry of each point already holds its distance, as pgrid1_face_cut_3d
  // leaves it. Otherwise the distance is projected from the space point and written back there.
  crossing_list& cr = crossing_crossings;
  int k = 0;
  double lo = 1e300, hi = -1e300;
  int ilo = -1, ihi = -1;
  for (int i = 0; i < cr.count; ++i) {
    if (cr.live[i] == 0) continue;
    ++k;
    double g[3] = {0, 0, 0};
    elements_get_gcoords(g, cr.points[i], work);
    const double s =
        s_given ? cr.points[i][4] : pgrid1_elevation_project(point3d{g[0], g[1], g[2]}, d);
    cr.points[i][4] = s;
    if (s < lo) lo = s, ilo = i;
    if (s > hi) hi = s, ihi = i;
  }
  // Both comparisons above are strict, so crossings that all share one distance leave ilo equal to
  // ihi. That is a touch at a single point and counts as one end, from which no piece can be made.
  if (k < 2 || ilo == ihi) return k < 2 ? k : 1;
  const int pick[2] = {ilo, ihi};
  for (int j = 0; j < 2; ++j) {
    const int i = pick[j];
    for (int q = 0; q < 4; ++q) ends[j].local[q] = cr.points[i][q];
    elements_get_gcoords(ends[j].xyz, cr.points[i], work);
    ends[j].s = cr.points[i][4];
  }
  return 2;
}

// Local coordinates of a space point in the localized cell. The call fills a five-entry buffer, of
// which the first four are kept.
void lcoords_of(double* local, const double* x, elements_work& work) {
  double out[5] = {0, 0, 0, 0, 0};
  elements_get_lcoords(out, x, work, 0.5);
  for (int q = 0; q < 4; ++q) local[q] = out[q];
}

// A node at distance s: an existing one within the tolerance (the first found), else new.
int32_t node_at(plot_domain& d, tmesh& t, double s, const double* xyz, bool keep3d) {
  // Linear search over the nodes made so far. The match is what joins neighbouring pieces: the end
  // of one and the start of the next get the same node number, which new_1dpcell also relies on to
  // spot repeated pieces.
  for (int32_t n = 1; n <= t.points.count; ++n)
    if (std::fabs(t.points(n).x - s) < d.path.tolerance) return n;
  const int32_t n = pointd_one_more(t.points, pointd{s, 0});
  // Both arrays must grow together, because node n finds its space point at the same index n.
  if (keep3d) point3d_one_more(t.points3d, point3d{xyz[0], xyz[1], xyz[2]});
  d.extent[0] = std::min(d.extent[0], s);
  d.extent[2] = std::max(d.extent[2], s);
  return n;
}

// Densifying comes first so that ordering and tagging see the final cells. The target spacing is
// the path length over grid[0]: a length of 10 with a grid of 50 asks for 0.2.
void refine_order_tag(plot_domain& d, tmesh& t) {
  if (d.grid[0] > 1 && d.path.length > 0) trimesh_tdensify_1d(t, d.path.length / d.grid[0]);
  trimesh_order_1d(t);
  trimesh_tag_tmesh(t);
  gfxscren_dispatch(0);
}

}  // namespace

int pgrid1_register() {
  VEM_TRACE("pgrid1");
  pgrid3_set_face_cut(pgrid1_cell_face_cut);
  return 0;
}

// Localizes into a context of its own, so the caller needs only the cell number. The result goes
// to the shared crossing list, which is not emptied here.
void pgrid1_cell_face_cut(pde* problem, plot_domain& domain, int32_t cell, int face,
                          double tolerance) {
  elements_context context{};
  meshes_localize(*domain.source, cell, context, 0);
  pgrid1_face_cut_3d(problem, domain, context, face, tolerance);
}

void pgrid1_set_path(plot_path& l, const double* from, const double* to, bool three_d) {
  for (int k = 0; k < 3; ++k) {
    l.from[k] = three_d || k < 2 ? from[k] : 0;
    l.to[k] = three_d || k < 2 ? to[k] : 0;
    l.direction[k] = l.to[k] - l.from[k];
  }
  const double* dv = l.direction;
  l.length = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
  // A path of zero length gets a zero unit vector instead of a division by zero. Its planes are
  // then zero too, and map_1dplot_cells selects no cell for it.
  for (int k = 0; k < 3; ++k) l.unit[k] = l.length > 0 ? dv[k] / l.length : 0;
  const double dx = l.unit[0], dy = l.unit[1], dz = l.unit[2];
  double* n = l.plane;
  if (three_d) {
    const double ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
    // Dropping the smallest component keeps the divisor well away from 0: its square is at most
    // 1/3, so s is at least about 0.816. For u = (0, 0, 1) this branch gives n = (0, 1, 0), and
    // the second normal below becomes (-1, 0, 0).
    if (ax <= ay && ax <= az) {
      const double s = std::sqrt(1 - dx * dx);
      n[0] = 0, n[1] = dz / s, n[2] = -dy / s;
    } else if (ay <= az) {
      const double s = std::sqrt(1 - dy * dy);
      n[0] = -dz / s, n[1] = 0, n[2] = dx / s;
    } else {
      const double s = std::sqrt(1 - dz * dz);
      n[0] = dy / s, n[1] = -dx / s, n[2] = 0;
    }
  } else {
    // The positive side lies to the right of the direction of travel: for u = (1, 0) the normal is
    // (0, -1), so points below the line get positive values.
    n[0] = dy, n[1] = -dx, n[2] = 0;
  }
  // This offset makes the plane value 0 at P0, and because the normal is perpendicular to u it is
  // 0 along the whole line.
  n[3] = -(n[0] * l.from[0] + n[1] * l.from[1] + n[2] * l.from[2]);
  if (three_d) {
    // The two planes meet exactly in the line. In 2D this plane is left untouched, and
    // map_1dplot_cells reads it only when the problem has three dimensions.
    double* m = l.side;
    m[0] = dy * n[2] - dz * n[1];
    m[1] = dz * n[0] - dx * n[2];
    m[2] = dx * n[1] - dy * n[0];
    m[3] = -(m[0] * l.from[0] + m[1] * l.from[1] + m[2] * l.from[2]);
  }
}

// Negative before P0 and greater than the path length beyond P1; callers compare with 0 and the
// length to clip.
double pgrid1_elevation_project(const point3d& p, const plot_domain& d) {
  const plot_path& l = d.path;
  return (p.x - l.from[0]) * l.unit[0] + (p.y - l.from[1]) * l.unit[1] +
         (p.z - l.from[2]) * l.unit[2];
}

point3d pgrid1_node_point(const plot_domain& d, const tmesh& t, int32_t n) {
  // A 2D cut stores no 3D points, so its nodes are rebuilt from their distance. A boundary trace
  // stores one for each node it makes, since its nodes need not lie on a straight line.
  if (t.points3d.count >= n) return t.points3d(n);
  double x[3];
  on_line(d.path, t.points(n).x, x);
  return point3d{x[0], x[1], x[2]};
}

// Selects candidate cells by their corners alone: they must lie on both sides of the line plane,
// in 3D of the second plane too, and must overlap the segment in distance. In 3D a cell can pass
// without being hit by the line; it then yields fewer than two crossings and no piece.
void map_1dplot_cells(pde* problem, plot_domain& d) {
  VEM_TRACE("map_1dplot_cells");
  const meshes& mesh = *d.source;
  pgrid2_clear_cell_sets(problem, d);
  const plot_path& l = d.path;
  // Relative to the path, so a length of 10 merges nodes closer than 1e-7. It must be set before
  // the cutting, where node_at uses it.
  d.path.tolerance = l.length * 1e-8;
  const bool three = problem->dim == 3;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& cell = mesh.cells(c);
    if (!cell.alive) continue;
    // One corner more than the dimension, 3 for a triangle and 4 for a tetrahedron; the corners
    // are the first nodes of the cell.
    const int nv = basisfun_dimension[basisfun_index(cell.basis)] + 1;
    if (cell.nodes.length < nv) continue;
    double x[4][3];
    for (int k = 0; k < nv; ++k) node_xyz(mesh, cell.nodes(k + 1), x[k]);
    int plus = 0, minus = 0;
    // A corner exactly on the plane counts as plus. When a 2D line runs along a side shared by two
    // triangles, only the one whose third corner is on the minus side is selected, so the side is
    // not cut from both.
    for (int k = 0; k < nv; ++k) (plane_value(l.plane, x[k]) >= 0 ? plus : minus) += 1;
    if (three && plus > 0 && minus > 0) {
      // A vertex on the second plane counts with the plus side, as on the first.
      plus = minus = 0;
      for (int k = 0; k < nv; ++k) (plane_value(l.side, x[k]) >= 0 ? plus : minus) += 1;
    }
    if (plus == 0 || minus == 0) continue;
    // A cell is dropped only if all its corners lie before P0 or all lie beyond P1. With a length
    // of 10, corners at 11, 12 and 13 fail, while corners at -1, 4 and 12 pass.
    bool after_start = false, before_end = false;
    for (int k = 0; k < nv; ++k) {
      const double s = pgrid1_elevation_project(point3d{x[k][0], x[k][1], x[k][2]}, d);
      after_start = after_start || s >= 0;
      before_end = before_end || s <= l.length;
    }
    if (after_start && before_end) pgrid2_add_cell(d, mesh, c);
  }
  gfxscren_dispatch(0);
}

int32_t build_1dplot_mesh(pde* problem, plot_domain& d) {
  VEM_TRACE("build_1dplot_mesh");
  const meshes& mesh = *d.source;
  const int32_t nmat = cell_sets(d).length;
  trimesh_resize(d.tmeshes, nmat, nmat);
  const uint8_t fe_basis = static_cast<uint8_t>(basisfun_index(mesh.basis));
  const uint8_t basis = line_basis_of(mesh.basis);
  // Reversed bounds, so the first node sets both ends. Only entries 0 and 2, the distance limits,
  // are updated as nodes are made here.
  d.extent[0] = d.extent[1] = 1e300;
  d.extent[2] = d.extent[3] = -1e300;
  d.path.range[0] = 1e300;
  d.path.range[1] = -1e300;
  const bool three = problem->dim == 3;
  int32_t total = 0;
  for (int32_t m = 1; m <= nmat; ++m) {
    tmesh& t = trimesh_at(d.tmeshes, m);
    t.finder.built = t.finder.node_mode = 0;
    const int32_t cells = vectort_count(cell_sets(d)(m));
    // A material without selected cells still gets an empty mesh with its basis set, so the mesh
    // number stays equal to the material number.
    if (cells == 0) {
      vectort_free(cell_sets(d)(m));
      vectort_free(d.marks[1](m));
      trimesh_resize(t, 0, 0, 0, 0, 0, basis, fe_basis);
      continue;
    }
    // An upper bound, since a cell gives at most one piece: 12 cells with 3-node lines need room
    // for 36 nodes at most. Shared nodes make the real count smaller.
    const int32_t n = cells * basisfun_functions[basis];
    trimesh_resize(t, 0, n, three ? n : 0, 0, cells, basis, fe_basis);
    t.points3d.count = 0;
    if (three)
      skewer_3d_cells(problem, d, m);
    else
      cut_2d_cells(d, m);
    // Counted before refine_order_tag, so the returned total covers the nodes made by the cuts
    // only.
    total += t.points.count;
    refine_order_tag(d, t);
  }
  return total;
}

void edge_cut_2d(const plot_domain& d, const elements_context& cell, int side,
                 basisfun_code basis) {
  // Side i lies opposite corner i and runs from the first listed corner (t = 0) to the second (t =
  // 1). The plane value along it is a polynomial in t whose zeros are the crossings.
  static const int ends[3][2] = {{2, 3}, {3, 1}, {1, 2}};
  const double* plane = d.path.plane;
  auto f = [&](int node) { return plane_value(plane, cell.work.node_xyz[node - 1]); };
  const double f0 = f(ends[side - 1][0]), f1 = f(ends[side - 1][1]);
  const uint16_t edge = static_cast<uint16_t>(side);
  switch (basis) {
    // f0 + (f1 - f0) t: values of -1 and 3 at the ends give 4t - 1, with its zero at t = 0.25.
    case basisfun_code::tri3: crossing_bcross1(f1 - f0, f0, edge, 1e-6); break;
    case basisfun_code::tri6: {
      const double fm = f(3 + side);
      // Coefficients of t squared, t and 1 for the parabola through f0, fm and f1 at t = 0, 1/2
      // and 1. On a straight side with a centred middle node the first one vanishes: -1, 0, 1 give
      // 0, 2 and -1.
      crossing_bcross2(2 * f1 + 2 * f0 - 4 * fm, 4 * fm - 3 * f0 - f1, f0, edge, 1e-6);
      break;
    }
    case basisfun_code::tri9: {
      // Side nodes at t = 1/3 (next to the first vertex) and 2/3.
      const double fa = f(3 + side), fb = f(6 + side);
      crossing_bcross3((-9 * f0 + 27 * fa - 27 * fb + 9 * f1) / 2,
                       (18 * f0 - 45 * fa + 36 * fb - 9 * f1) / 2,
                       (-11 * f0 + 18 * fa - 9 * fb + 2 * f1) / 2, f0, edge, 1e-6);
      break;
    }
    default: vem_fatal_here("Illegal Basis");
  }
}

namespace {

// The line cells of material m: each selected cell, in increasing number, localized and its
// crossings put in the shared list by `cross`; the piece between the outermost two is made.
// In 3D the crossings carry their distances and the plot nodes their 3D points.
template <class Cross>
void cut_cells(plot_domain& d, int32_t m, bool three, Cross&& cross) {
  const meshes& mesh = *d.source;
  tmesh& t = trimesh_at(d.tmeshes, m);
  // Empties the mesh but keeps its two bases; nodes and cells are appended from here on.
  trimesh_resize(t, 0, 0, 0, 0, 0, t.basis, t.source_basis);
  const vectort& cells = cell_sets(d)(m);
  elements_context context{};
  pgrid1_end ends[2];
  // Cell numbers start at 1, so 0 serves both to begin the walk and to mark its end.
  for (int32_t c = vectort_next_bit(cells, 0); c != 0; c = vectort_next_bit(cells, c)) {
    meshes_localize(mesh, c, context, 0);
    // The list is shared, so crossings left from the cell before would be taken as ends of this
    // one.
    crossing_crossings.count = 0;
    cross(mesh.cells(c), context);
    if (gather_ends(d, context.work, ends, three) == 2)
      new_1dpcell(d, t, ends, context.work, c, three);
  }
  gfxscren_dispatch(0);
}

}  // namespace

void cut_2d_cells(plot_domain& d, int32_t m) {
  VEM_TRACE("cut_2d_cells");
  cut_cells(d, m, false, [&](const meshes_cell& fe, elements_context& context) {
    for (int side = 1; side <= 3; ++side) edge_cut_2d(d, context, side, fe.basis);
    // Runs after all three sides because a line through a corner is met on two of them. Entries
    // whose live flag is 0 afterwards are skipped by gather_ends.
    crossing_clean_crossings(crossing_crossings);
  });
}

void pgrid1_face_cut_3d(pde*, const plot_domain& d, elements_context& cell, int face,
                        double tolerance) {
  const plot_path& l = d.path;
  // h(s): the face's own local coordinate at the line's point s, which vanishes on the face.
  // On the straight tetrahedron of the vertices h is affine in s, which gives the crossing
  // of a straight cell and the start for a curved one; curved faces are then followed by
  // secant steps from there, where the local coordinates of the curved cell converge.
  double x[3], local[5] = {0, 0, 0, 0, 0};
  auto h = [&](elements_work& work, double s) {
    on_line(l, s, x);
    double out[5] = {0, 0, 0, 0, 0};
    elements_get_lcoords(out, x, work, 2.0);
    for (int q = 0; q < 5; ++q) local[q] = out[q];
    return out[face - 1];
  };
  elements_work straight{};
  double corners[4][3];
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) corners[k][i] = cell.work.node_xyz[k][i];
  elements_localize(straight, corners, basisfun_code::tet4, basisfun_code::tet4);
  // A flat tetrahedron has no usable local coordinates and gives no crossing.
  if (straight.degenerate != 0) return;
  // For a path of zero length any positive span will do: the point does not move with s, so both
  // values agree and the next test returns.
  const double span = l.length > 0 ? l.length : 1;
  const double ha = h(straight, 0), hb = h(straight, span);
  if (ha == hb) return;  // the line runs parallel to the face
  // The zero of the straight line through (0, ha) and (span, hb): 0.5 and -0.5 over a span of 10
  // give s1 = 5. The result may lie outside the segment; new_1dpcell does the clipping.
  double s1 = -ha * span / (hb - ha);
  // Evaluated again for its side effect, too: it leaves the local coordinates of s1 in `local`,
  // which a straight cell uses below.
  double h1 = h(straight, s1);
  if (cell.work.basis != basisfun_code::tet4) {
    double s0 = s1 + 1e-3 * span;
    // h0 has to be evaluated before h1. If the start is already good enough the loop never runs,
    // and `local` must then belong to s1, not s0.
    double h0 = h(cell.work, s0);
    h1 = h(cell.work, s1);
    for (int iter = 0; iter < 40 && std::fabs(h1) >= 1e-12; ++iter) {
      // Equal values would make the secant step divide by zero, so the face counts as not met.
      if (h1 == h0) return;
      const double s = s1 - h1 * (s1 - s0) / (h1 - h0);
      s0 = s1;
      h0 = h1;
      s1 = s;
      h1 = h(cell.work, s1);
    }
    // The steps aim at 1e-12, but a result below 1e-9 is still accepted after 40 of them.
    if (std::fabs(h1) >= 1e-9) return;
  }
  // Removing the remainder puts the point exactly on the face, so the test below in effect checks
  // the other three coordinates. The tolerance admits points just outside, so rounding does not
  // lose a line passing through an edge.
  local[face - 1] = 0;  // the last h left the crossing's local coordinates
  for (int q = 0; q < 4; ++q)
    if (local[q] < -tolerance) return;
  const double point[5] = {local[0], local[1], local[2], local[3], s1};
  crossing_aclist(point, static_cast<uint16_t>(face));
}

void skewer_3d_cells(pde* problem, plot_domain& d, int32_t m) {
  VEM_TRACE("skewer_3d_cells");
  cut_cells(d, m, true, [&](const meshes_cell&, elements_context& context) {
    for (int face = 1; face <= 4; ++face) pgrid1_face_cut_3d(problem, d, context, face, 1e-6);
    for (int i = 0; i < crossing_crossings.count; ++i)
      if (crossing_crossings.live[i] == 0) vem_fatal_here("dead edge cut");
  });
}

int32_t new_1dpcell(plot_domain& d, tmesh& t, pgrid1_end e[2], elements_work& work, int32_t fe_cell,
                    bool keep3d) {
  const plot_path& l = d.path;
  // The clipping below assumes that e[0] is the end nearer P0. The caller's array is changed in
  // place, here and by the clipping.
  if (e[0].s > e[1].s) std::swap(e[0], e[1]);
  if (e[1].s < 0 || e[0].s > l.length) return 0;
  // A piece from -2 to 3 becomes 0 to 3. The local coordinates must be found anew as well, because
  // the inner nodes are interpolated from them.
  if (e[0].s < 0) {
    on_line(l, 0, e[0].xyz);
    lcoords_of(e[0].local, e[0].xyz, work);
    e[0].s = 0;
  }
  if (e[1].s > l.length) {
    on_line(l, l.length, e[1].xyz);
    lcoords_of(e[1].local, e[1].xyz, work);
    e[1].s = l.length;
  }
  const int npc = t.nodes_per_cell;
  // Slots 0 and 1 hold the two ends and the inner nodes follow, the node order of the line cells.
  // A piece from 2 to 5 with four nodes gets the distances 2, 5, 3, 4.
  double s[4] = {e[0].s, e[1].s, 0, 0};
  double xyz[4][3];
  for (int k = 0; k < 3; ++k) xyz[0][k] = e[0].xyz[k], xyz[1][k] = e[1].xyz[k];
  // Inner nodes of 3- and 4-node cells, at the local points between the ends.
  for (int j = 2; j < npc; ++j) {
    const double w = npc == 3 ? 0.5 : (j == 2 ? 1.0 / 3 : 2.0 / 3);
    double local[4];
    for (int q = 0; q < 4; ++q) local[q] = (1 - w) * e[0].local[q] + w * e[1].local[q];
    elements_get_gcoords(xyz[j], local, work);
    s[j] = s[0] + w * (s[1] - s[0]);
  }
  int32_t nodes[4];
  for (int j = 0; j < npc; ++j) nodes[j] = node_at(d, t, s[j], xyz[j], keep3d);
  // A piece already made (by the neighbour across a shared side) has the same two ends.
  for (int32_t c = 1; c <= trimesh_cells(t); ++c) {
    const int32_t a = trimesh_node(t, c, 1), b = trimesh_node(t, c, 2);
    if ((a == nodes[0] && b == nodes[1]) || (a == nodes[1] && b == nodes[0])) return 0;
  }
  // A piece shorter than the tolerance has both ends on one node. This also drops a piece that
  // only touched P0 or P1 and was clipped to nothing.
  if (nodes[0] == nodes[1]) return 0;
  const int32_t cell = trimesh_new_tcell(t, fe_cell, 0);
  // The node table is flat and 1-based: with three nodes per cell, cell 2 owns entries 4 to 6.
  for (int j = 0; j < npc; ++j) t.cell_nodes((cell - 1) * npc + j + 1) = nodes[j];
  d.path.range[0] = std::min(d.path.range[0], s[0]);
  d.path.range[1] = std::max(d.path.range[1], s[1]);
  return cell;
}

void off_axis1(pde* problem, plot_domain& d) {
  VEM_TRACE("off_axis1");
  const uint8_t code = problem->sym->coords->geometry;
  if (code != 5 && code != 6) return;
  const double tol = problem->dom->bound.tolerance;
  for (int32_t m = 1; m <= d.tmeshes.count; ++m) {
    tmesh& t = trimesh_at(d.tmeshes, m);
    for (int32_t n = 1; n <= t.points3d.count; ++n) {
      // The radius is y for code 5 and x for code 6. Only the stored 3D points are moved, negative
      // radii included; the distances along the line stay as they are.
      double& r = code == 5 ? t.points3d(n).y : t.points3d(n).x;
      if (r <= tol) r = tol;
    }
  }
}

// ---- Boundary traces ---------------------------------------------------------------------

namespace {

// One mesh side lying on the loop. The chain in trace_loop links these by equal node numbers in a
// and b, and `used` keeps a side from being walked twice.
struct trace_side {
  int32_t cell;
  int side;
  int32_t a, b;  // end nodes in the cell's side order
  bool used;
};

// Arc length of the side from local edge parameter 0 to t by 5 Gauss points on the cell's
// geometry; the speed from a five-point difference, exact for the cubic sides of every basis.
double side_length(elements_work& work, int side, double t) {
  static const int ends[3][2] = {{2, 3}, {3, 1}, {1, 2}};
  static const double gx[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                               0.9061798459386640};
  static const double gw[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                               0.4786286704993665, 0.2369268850561891};
  auto at = [&](double u, double* x) {
    double local[4] = {0, 0, 0, 0};
    local[ends[side - 1][0] - 1] = 1 - u;
    local[ends[side - 1][1] - 1] = u;
    elements_get_gcoords(x, local, work);
  };
  const double h = 0.01;
  double sum = 0;
  for (int q = 0; q < 5; ++q) {
    // Maps the Gauss points from [-1, 1] to [0, t], hence the factor t/2 in the sum; t = 0 gives a
    // length of 0. For t = 1/3 the first point is about 0.0156, so its sample at u - 2h falls
    // slightly before the corner, where the side's polynomial still applies.
    const double u = 0.5 * t * (gx[q] + 1);
    double p[4][3];
    at(u - 2 * h, p[0]);
    at(u - h, p[1]);
    at(u + h, p[2]);
    at(u + 2 * h, p[3]);
    double speed2 = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = (p[0][k] - 8 * p[1][k] + 8 * p[2][k] - p[3][k]) / (12 * h);
      speed2 += d * d;
    }
    sum += gw[q] * 0.5 * t * std::sqrt(speed2);
  }
  return sum;
}

}  // namespace

int32_t trace_loop(pde* problem, plot_domain& d) {
  VEM_TRACE("trace_loop");
  meshes& mesh = *d.source;
  const domain& dom = *problem->dom;
  if (d.boundary < 1 || d.boundary > dom.loops.count) return 0;
  const loop& lp = dom.loops(d.boundary);
  if (lp.edges.length == 0) return 0;
  const uint8_t fe_basis = static_cast<uint8_t>(basisfun_index(mesh.basis));
  const uint8_t basis = line_basis_of(mesh.basis);
  // Loop edges are signed by direction while the ids on cell sides are not, so signs are dropped.
  // Id 0 never matches.
  auto on_loop = [&](uint16_t id) {
    for (int32_t k = 1; k <= lp.edges.length; ++k)
      if (id != 0 && std::abs(lp.edges(k)) == id) return true;
    return false;
  };
  static const int ends[3][2] = {{2, 3}, {3, 1}, {1, 2}};
  std::vector<trace_side> sides;
  int32_t nmat = 1;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& cell = mesh.cells(c);
    if (!cell.alive || basisfun_dimension[basisfun_index(cell.basis)] != 2) continue;
    for (int s = 1; s <= 3; ++s)
      if (on_loop(cell.bdid[s - 1])) {
        sides.push_back({c, s, cell.nodes(ends[s - 1][0]), cell.nodes(ends[s - 1][1]), false});
        nmat = std::max<int32_t>(nmat, cell.mt);
      }
  }
  trimesh_resize(d.tmeshes, nmat, nmat);
  for (int32_t m = 1; m <= nmat; ++m) {
    tmesh& t = trimesh_at(d.tmeshes, m);
    t.finder.built = t.finder.node_mode = 0;
    // Each material's mesh is sized for all the sides, since one material may own the whole loop.
    const int32_t n = static_cast<int32_t>(sides.size()) * basisfun_functions[basis] + 1;
    trimesh_resize(t, 0, n, n, 0, static_cast<int32_t>(sides.size()) + 1, basis, fe_basis);
  }
  d.extent[0] = d.extent[1] = 1e300;
  d.extent[2] = d.extent[3] = -1e300;
  d.path.range[0] = 1e300;
  d.path.range[1] = -1e300;
  d.path.tolerance = 0;
  if (sides.empty()) return 0;

  // The chain starts at the mesh node nearest the loop's start joint, along its first edge.
  const int16_t first = lp.edges(1);
  const edge& e1 = dom.edges(std::abs(first));
  const joint& j0 = dom.joints(first > 0 ? e1.from : e1.to);
  const joint& j1 = dom.joints(first > 0 ? e1.to : e1.from);
  auto dist2 = [&](int32_t n, const joint& j) {
    const meshes_node& p = mesh.nodes(n);
    return (p.x - j.x) * (p.x - j.x) + (p.y - j.y) * (p.y - j.y);
  };
  // The nearest end node is taken, so the joint's coordinates need not match a mesh node exactly.
  int32_t at = sides[0].a;
  for (const trace_side& s : sides)
    for (int32_t n : {s.a, s.b})
      if (dist2(n, j0) < dist2(at, j0)) at = n;
  const int32_t start = at;
  double travelled = 0;
  elements_context context{};
  const int npc = basisfun_functions[basis];
  int32_t last_end = 0;  // the end node of the previous side, where the next one starts
  tmesh* last_mesh = nullptr;
  for (size_t steps = 0;; ++steps) {
    // Each pass uses up one side, so the number of sides bounds the passes.
    if (steps > sides.size()) vem_fatal_here("overrun");
    // The unused sides at the current node; the first step prefers the loop's first edge,
    // heading towards its far joint.
    int pick = -1, count = 0;
    double best = 0;
    for (size_t i = 0; i < sides.size(); ++i) {
      const trace_side& s = sides[i];
      if (s.used || (s.a != at && s.b != at)) continue;
      ++count;
      double score = 0;
      // On the first step the sides on the loop's first edge are ranked by how close their other
      // end is to the far joint, which sets the direction; other sides score 1e300. Later all
      // scores are 0 and the single candidate is taken.
      if (steps == 0)
        score = mesh.cells(s.cell).bdid[s.side - 1] == std::abs(first)
                    ? dist2(s.a == at ? s.b : s.a, j1)
                    : 1e300;
      if (pick < 0 || score < best) pick = static_cast<int>(i), best = score;
    }
    if (pick < 0) break;  // the chain ends
    // A closed loop offers two sides at the start node, one each way. Afterwards the side just
    // walked is marked used, so more than one candidate means a branch.
    if (count > (steps == 0 ? 2 : 1)) vem_fatal_here("overrun");
    trace_side& s = sides[static_cast<size_t>(pick)];
    s.used = true;
    const meshes_cell& cell = mesh.cells(s.cell);
    tmesh& t = trimesh_at(d.tmeshes, std::max<int32_t>(cell.mt, 1));
    meshes_localize(mesh, s.cell, context, 0);
    const bool forward = s.a == at;
    const double whole = side_length(context.work, s.side, 1.0);
    int32_t nodes[4] = {0, 0, 0, 0};
    for (int j = 0; j < npc; ++j) {
      // The start node is shared only while the material stays the same. After a change the new
      // mesh needs its own node, placed at the same distance, because node numbers are local to a
      // mesh.
      if (j == 0 && last_mesh == &t) {
        nodes[0] = last_end;
        continue;
      }
      // Node j's place on the side, as a fraction from the side's first vertex.
      const double w = j == 1 ? 1.0 : j == 0 ? 0.0 : npc == 3 ? 0.5 : (j == 2 ? 1.0 / 3 : 2.0 / 3);
      const double u = forward ? w : 1 - w;
      double local[4] = {0, 0, 0, 0}, x[3];
      local[ends[s.side - 1][0] - 1] = 1 - u;
      local[ends[s.side - 1][1] - 1] = u;
      elements_get_gcoords(x, local, context.work);
      // `part` is measured from the side's first corner, so a side walked backwards takes the
      // rest. With 10 travelled and a straight side of length 4, w = 1/3 backwards gives u = 2/3,
      // part = 2.667 and a distance of 11.333.
      const double part = side_length(context.work, s.side, u);
      const double dist = travelled + (forward ? part : whole - part);
      nodes[j] = pointd_one_more(t.points, pointd{dist, 0});
      point3d_one_more(t.points3d, point3d{x[0], x[1], x[2]});
      d.extent[0] = std::min(d.extent[0], dist);
      d.extent[2] = std::max(d.extent[2], dist);
    }
    last_end = nodes[1];
    last_mesh = &t;
    const int32_t c = trimesh_new_tcell(t, s.cell, 0);
    for (int j = 0; j < npc; ++j) t.cell_nodes((c - 1) * npc + j + 1) = nodes[j];
    d.path.range[0] = std::min(d.path.range[0], travelled);
    travelled += whole;
    d.path.range[1] = std::max(d.path.range[1], travelled);
    at = forward ? s.b : s.a;
    // The last node keeps the full loop length as its distance and is not merged with the first at
    // 0, so the plot spans the whole circumference.
    if (at == start) break;  // the loop closed
  }
  int32_t total = 0;
  for (int32_t m = 1; m <= nmat; ++m) {
    tmesh& t = trimesh_at(d.tmeshes, m);
    total += t.points.count;
    if (t.points.count == 0) continue;
    trimesh_order_1d(t);
    trimesh_tag_tmesh(t);
  }
  return total;
}

uint8_t pgrid1_validate_1dplot_mesh(pde* problem, plot_domain& d) {
  VEM_TRACE("pgrid1_validate_1dplot_mesh_0");
  // A kept mesh returns at once, so whoever changes the path, loop or source mesh must clear the
  // flag to have it rebuilt.
  if (d.valid != 0) return 1;
  d.source = problem->mesh;
  int32_t n = 0;
  if (d.boundary == 0) {
    map_1dplot_cells(problem, d);
    n = build_1dplot_mesh(problem, d);
  } else {
    n = trace_loop(problem, d);
  }
  // Has to follow the build, since it moves the 3D points the build has stored.
  if (problem->sym != nullptr && problem->sym->coords != nullptr &&
      problem->sym->coords->system == 2)
    off_axis1(problem, d);
  // With no nodes the flag stays 0, and the next call tries the build again.
  d.valid = n > 0 ? 1 : 0;
  strings_copyto(d.axis_labels[0], "DISTANCE");
  return d.valid;
}
