// pgrid2: selection and copy of finite element cells into 2D plot meshes.
#include "plots/pgrid2.h"

#include <algorithm>
#include <cmath>

#include "base/strings.h"
#include "domain/domain.h"
#include "fem/basisfun.h"
#include "graphics/gfxscren.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "plots/pgrid3.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"

namespace {

// Null until pgrid2_set_3d_builder installs one; validation then falls back to
// pgrid3_build_plot_meshes. One pointer serves all plot domains.
pgrid2_build_3d build_3d;

vector2t& cell_sets(plot_domain& d) { return pgrid2_cell_sets(d); }
vector2t& node_sets(plot_domain& d) { return pgrid2_node_sets(d); }

// The smaller of the stored node count and the basis's function count, so a loop over the result
// stays inside the node list and takes no node beyond the basis.
int node_count(const meshes_cell& c) {
  return std::min(c.nodes.length,
                  static_cast<int32_t>(basisfun_functions[basisfun_index(c.basis)]));
}

// Adds the cell and its nodes to set m.
void add_to(plot_domain& d, const meshes& mesh, int32_t cell, int32_t m) {
  // Setting a bit again changes nothing, so a cell reached through several of its nodes, or a node
  // shared by several cells, still counts once.
  vectort_set_bit(cell_sets(d)(m), cell);
  const meshes_cell& c = mesh.cells(cell);
  for (int k = 1; k <= node_count(c); ++k) vectort_set_bit(node_sets(d)(m), c.nodes(k));
}

// Material 0 shares set 1 with material 1, in step with pgrid2_materials, which yields at least
// one set.
int32_t material_of(const meshes_cell& c) { return std::max<int32_t>(c.mt, 1); }

void include_cell(plot_domain& d, const meshes& mesh, int32_t cell) {
  // The range test must come before cells(cell) is read: callers pass finder results and neighbour
  // lists, and a number such as 0 is dropped here.
  if (cell < 1 || cell > mesh.cells.count || !mesh.cells(cell).alive) return;
  add_to(d, mesh, cell, material_of(mesh.cells(cell)));
}

bool inside(const double* r, double x, double y) {
  return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
}

// Expects an extent that starts inverted (1e37 low, -1e37 high), as pgrid2_build_meshes sets it,
// so that the first point replaces all four bounds.
void extend(double* extent, const pointd& p) {
  extent[0] = std::min(extent[0], p.x);
  extent[1] = std::min(extent[1], p.y);
  extent[2] = std::max(extent[2], p.x);
  extent[3] = std::max(extent[3], p.y);
}

// Copies the selected cells of material m, in increasing finite element numbers.
void copy_2d_cells(plot_domain& d, int32_t m, vectorl& map, const meshes& mesh) {
  VEM_TRACE("copy_2d_cells");
  tmesh& t = trimesh_at(d.tmeshes, m);
  const vectort& nodes = node_sets(d)(m);
  const vectort& cells = cell_sets(d)(m);
  int32_t k = 0;
  for (int32_t n = vectort_next_bit(nodes, 0); n != 0; n = vectort_next_bit(nodes, n)) {
    // Numbers the selected nodes densely in increasing order: bits 3, 7 and 9 give map(3) = 1,
    // map(7) = 2, map(9) = 3. The map is not cleared between materials, so the cell loop below
    // relies on add_to having marked a cell's nodes in the same set as the cell.
    map(n) = ++k;
    t.points(k) = pointd{mesh.nodes(n).x, mesh.nodes(n).y};
    extend(d.extent, t.points(k));
  }
  const int npc = t.nodes_per_cell;
  int32_t i = 0;
  for (int32_t c = vectort_next_bit(cells, 0); c != 0; c = vectort_next_bit(cells, c)) {
    const meshes_cell& fe = mesh.cells(c);
    ++i;
    // Cell i owns entries (i - 1) * npc + 1 to i * npc; with 6 nodes per cell, cell 2 fills 7 to
    // 12.
    for (int j = 1; j <= npc; ++j) t.cell_nodes((i - 1) * npc + j) = map(fe.nodes(j));
    // Keeps the way back from the plot cell to its finite element cell, which the new numbering
    // would otherwise lose.
    t.refs(i) = c;
    uint16_t f = fe.basis != basisfun_code::tri3 ? trimesh_curved : 0;
    for (int s = 1; s <= 3; ++s) {
      // Side s uses the boundary and interior bits shifted by s - 1. A side without a boundary id
      // gets neither, so the interior bit appears only together with the boundary bit.
      if (fe.bdid[s - 1] == 0) continue;
      f = static_cast<uint16_t>(f | trimesh_boundary << (s - 1));
      const int32_t across = std::abs(fe.nabor[s - 1]);
      // A boundary with the same material on both sides is also marked interior. The zero and
      // range tests guard the lookup of the neighbour, whose number may be stored negative.
      if (across != 0 && across <= mesh.cells.count && mesh.cells(across).mt == fe.mt)
        f = static_cast<uint16_t>(f | trimesh_interior << (s - 1));
    }
    t.cell_flags(i) = f;
  }
  gfxscren_dispatch(0);
}

}  // namespace

// The arrow positions form a grid centred in the plot window. The sets now count plot cells
// and plot nodes.
void pgrid2_vector_plot_mesh(plot_domain& d) {
  VEM_TRACE("vector_plot_mesh");
  // The finder has to exist before the arrow loop below asks trimesh_find_tcell for cells.
  trimesh_build_tfinder(d.tmeshes);
  // Fewer than two points across or down would leave no step between them.
  const int across = std::max<int>(d.grid[0], 2);
  // A zero count down means the same count as across: a grid of 20 and 0 is treated as 20 by 20.
  const int down = std::max<int>(d.grid[1] == 0 ? d.grid[0] : d.grid[1], 2);
  const double w = d.padded[2] - d.padded[0], h_ = d.padded[3] - d.padded[1];
  // One step serves both directions, the larger of the two candidates. A window 10 wide and 4 high
  // with 11 points each way gives max(1, 0.4) = 1.
  const double h = std::max(w / (across - 1), h_ / (down - 1));
  // Written as a negation so that a NaN step returns too; a zero step would be a divisor on the
  // next line.
  if (!(h > 0)) return;
  const double nx = std::max(2.0, std::trunc(w / h)), ny = std::max(2.0, std::trunc(h_ / h));
  const double cx = 0.5 * (d.padded[0] + d.padded[2]), cy = 0.5 * (d.padded[1] + d.padded[3]);
  const int32_t meshes_n = d.tmeshes.count;
  if (cell_sets(d).length < meshes_n) vector2t_resize(cell_sets(d), meshes_n, meshes_n);
  if (node_sets(d).length < meshes_n) vector2t_resize(node_sets(d), meshes_n, meshes_n);
  for (int32_t m = 1; m <= meshes_n; ++m) {
    const tmesh& t = trimesh_at(d.tmeshes, m);
    for (vectort* s : {&cell_sets(d)(m), &node_sets(d)(m)}) {
      // The sets change meaning here, from finite element numbers to plot cell and plot node
      // numbers, so each takes its length from the plot mesh and the old bits are cleared.
      const int32_t len = s == &cell_sets(d)(m) ? trimesh_cells(t) : t.points.count;
      vectort_resize(*s, len, std::max(len, s->capacity));
      vectort_copyto(*s, 0);
    }
  }
  for (int i = 1; i <= across - 1; ++i) {
    // Starts half the grid's width left of the centre: with cx = 5, nx = 10 and h = 1 the
    // positions run 0, 1, 2 and so on.
    const double x = cx - nx * h / 2 + (i - 1) * h;
    for (int j = 1; j <= down - 1; ++j) {
      const double y = cy - ny * h / 2 + (j - 1) * h;
      const trimesh_hit hit = trimesh_found(trimesh_find_tcell(d.tmeshes, pointd{x, y}, 0.001));
      // Cell 0 means that no plot cell lies under this arrow position.
      if (hit.cell == 0) continue;
      const tmesh& t = trimesh_at(d.tmeshes, hit.mesh);
      vectort_set_bit(cell_sets(d)(hit.mesh), hit.cell);
      for (int k = 1; k <= t.nodes_per_cell; ++k)
        vectort_set_bit(node_sets(d)(hit.mesh), trimesh_node(t, hit.cell, k));
    }
  }
}

namespace {

// In a cylindrical problem no plot node may lie on the axis: a radius at or below the
// domain's coincidence tolerance becomes that tolerance.
void off_axis2(pde* problem, plot_domain& d) {
  VEM_TRACE("off_axis2");
  const uint8_t code = problem->sym->coords->geometry;
  if (code != 5 && code != 6) return;
  const double tol = problem->dom->bound.tolerance;
  for (int32_t m = 1; m <= d.tmeshes.count; ++m) {
    tmesh& t = trimesh_at(d.tmeshes, m);
    for (int32_t n = 1; n <= t.points.count; ++n) {
      // The radius is y for geometry code 5 and x for code 6. The reference makes the assignment
      // below change the plot mesh itself.
      double& r = code == 5 ? t.points(n).y : t.points(n).x;
      if (r <= tol) r = tol;
    }
  }
}

// A 2D plot is labelled with the first two coordinate names; a cut plane with the weighted
// names along each axis of its frame.
void fix_labels(pde* problem, plot_domain& d) {
  VEM_TRACE("fix_labels");
  const strlist& names = problem->decl.coordnames;
  if (problem->dim != 3) {
    for (int k = 0; k < 2; ++k)
      if (names.count > k) strings_copyto(d.axis_labels[k], strlist_entry(names, k + 1));
    return;
  }
  strings number{};
  strings_scope free_number(number);
  for (int k = 0; k < 2; ++k) {
    const double* axis = k == 0 ? d.cutplane.axis1 : d.cutplane.axis2;
    strings& label = d.axis_labels[k];
    strings_copyto(label, "");
    for (int i = 0; i < 3 && i < names.count; ++i) {
      const double c = axis[i];
      // Coordinates with a negligible weight are left out, and a weight of 1 is written without a
      // factor: axis (0, 1, 0) gives just the second name, while (0.6, 0, 0.8) gives two weighted
      // terms joined by "+".
      if (std::fabs(c) <= 1e-5) continue;
      if (strings_length(label) > 0) strings_addto(label, "+");
      if (std::fabs(c - 1) > 1e-5) {
        strings_pak(number, c);
        strings_addto(label, number);
        strings_addto(label, "*");
      }
      strings_addto(label, strlist_entry(names, i + 1));
    }
  }
}

}  // namespace

void pgrid2_size_sets(vector2t& sets, int32_t n, int32_t bits) {
  // The list never gets shorter, so no set that holds storage falls beyond its length.
  if (n > sets.length) vector2t_resize(sets, n, n);
  // Runs over the whole list, not just to n: with n = 2 and five sets, sets 3 to 5 get length 0.
  // They stay in the list, and pgrid2_build_meshes turns them into empty plot meshes. Capacity is
  // never reduced.
  for (int32_t k = 1; k <= sets.length; ++k) {
    vectort& s = sets(k);
    const int32_t len = k <= n ? bits : 0;
    vectort_resize(s, len, std::max(len, s.capacity));
    vectort_copyto(s, 0);
  }
}

// Takes the larger of the domain's plot count and the highest material among live cells: a count
// of 2 with a cell of material 5 gives 5. Without a domain or live cells the result is 1.
int32_t pgrid2_materials(const pde* problem, const meshes& mesh) {
  int32_t n = problem->dom != nullptr ? problem->dom->plotcount : 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c)
    if (mesh.cells(c).alive) n = std::max<int32_t>(n, mesh.cells(c).mt);
  return std::max(n, 1);
}

// A tetrahedron basis maps to the triangle basis of the same order, since its faces and cuts are
// plotted as triangles.
uint8_t pgrid2_plot_basis(uint8_t fe_basis) {
  switch (basisfun_code_of(fe_basis)) {
    case basisfun_code::tri3:
    case basisfun_code::tet4: return static_cast<uint8_t>(basisfun_index(basisfun_code::tri3));
    case basisfun_code::tri6:
    case basisfun_code::tet10: return static_cast<uint8_t>(basisfun_index(basisfun_code::tri6));
    case basisfun_code::tri9:
    case basisfun_code::tet20: return static_cast<uint8_t>(basisfun_index(basisfun_code::tri9));
    default: vem_fatal_here("Illegal Basis");
  }
}

rectd pgrid2_part_rect(const plot& p, const plot_domain& d) {
  if ((p.flags & plot_flag_zoom_only) != 0 || d.region != 0)
    return rectd{d.zoom_rect[0], d.zoom_rect[1], d.zoom_rect[2], d.zoom_rect[3]};
  // The box stores three lows and then three highs, so the x-y part is entries 0, 1, 3 and 4.
  return rectd{d.box[0], d.box[1], d.box[3], d.box[4]};
}

int pgrid2_register() {
  VEM_TRACE("pgrid2");
  return 0;
}

// Takes effect at the next build; a plot domain whose valid flag is still set keeps its meshes.
void pgrid2_set_3d_builder(pgrid2_build_3d builder) { build_3d = builder; }

// Two dot products with the frame's axes, measured from the origin of space. With axes (0, 1, 0)
// and (0, 0, 1) the point (2, 3, 4) becomes (3, 4).
void pgrid2_project(pointd& out, const plot_cut& k, const point3d& p) {
  VEM_TRACE("pgrid2_project_0");
  out.x = k.axis1[0] * p.x + k.axis1[1] * p.y + k.axis1[2] * p.z;
  out.y = k.axis2[0] * p.x + k.axis2[1] * p.y + k.axis2[2] * p.z;
}

void pgrid2_unproject(point3d& out, const plot_domain& d, const pointd& p) {
  VEM_TRACE("pgrid2_unproject_0");
  const plot_cut& k = d.cutplane;
  double q[3];
  for (int i = 0; i < 3; ++i) q[i] = p.x * k.axis1[i] + p.y * k.axis2[i];
  // The frame spans the plane's directions; the normal step puts the point on the plane.
  const double f = k.plane[0] * q[0] + k.plane[1] * q[1] + k.plane[2] * q[2] + k.plane[3];
  // One step suffices when the plane's normal has length 1. For plane (1, 0, 0, -2) and the axes
  // (0, 1, 0) and (0, 0, 1), plot point (3, 4) gives q = (0, 3, 4) and f = -2, hence (2, 3, 4).
  out = point3d{q[0] - f * k.plane[0], q[1] - f * k.plane[1], q[2] - f * k.plane[2]};
}

// Reads d.source, which must be set beforehand. Both lists get the same number of sets, so one
// material index works for either.
void pgrid2_clear_cell_sets(pde* problem, plot_domain& d) {
  VEM_TRACE("pgrid2_clear_cell_sets_0");
  const meshes& mesh = *d.source;
  const int32_t nmat = pgrid2_materials(problem, mesh);
  pgrid2_size_sets(cell_sets(d), nmat, mesh.cells.count);
  pgrid2_size_sets(node_sets(d), nmat, mesh.nodes.count);
}

// Dead and out-of-range cells are ignored. The sets must already have been sized by
// pgrid2_clear_cell_sets.
void pgrid2_add_cell(plot_domain& d, const meshes& mesh, int32_t cell) {
  include_cell(d, mesh, cell);
}

void pgrid2_map_plot_cells(pde* problem, plot_domain& d) {
  VEM_TRACE("map_plot_cells");
  const meshes& mesh = *d.source;
  pgrid2_clear_cell_sets(problem, d);
  // A region plot puts its cells into set 1 whatever their material, so the region becomes a
  // single plot mesh.
  if (d.region != 0) {
    for (int32_t c = 1; c <= mesh.cells.count; ++c)
      if (mesh.cells(c).alive && mesh.cells(c).region == d.region) add_to(d, mesh, c, 1);
  } else if (d.zoomed != 0 && problem->dim != 3) {
    // A cell is taken as soon as one of its nodes lies in the window, found through the node's own
    // cell list.
    for (int32_t n = 1; n <= mesh.nodes.count; ++n) {
      const meshes_node& node = mesh.nodes(n);
      if (!node.alive || !inside(d.padded, node.x, node.y)) continue;
      for (int32_t i = 1; i <= node.nodecells.length; ++i) include_cell(d, mesh, node.nodecells(i));
    }
    // A window that holds no node still takes the cells under its corners.
    const double corners[4][2] = {{d.padded[0], d.padded[1]},
                                  {d.padded[0], d.padded[3]},
                                  {d.padded[2], d.padded[3]},
                                  {d.padded[2], d.padded[1]}};
    elements_context context{};
    for (const auto& corner : corners) {
      treeval_point point{};
      point.x = corner[0];
      point.y = corner[1];
      point.cell = &context;
      include_cell(d, mesh, mfinder_find_cell(point, d.source, 0.001));
    }
  } else {
    for (int32_t c = 1; c <= mesh.cells.count; ++c)
      if (mesh.cells(c).alive) add_to(d, mesh, c, material_of(mesh.cells(c)));
  }
  gfxscren_dispatch(0);
}

int32_t pgrid2_build_meshes(plot_domain& d, const pgrid2_builder& b) {
  VEM_TRACE("build_plot_meshes");
  const meshes& mesh = *d.source;
  // The set list, not the problem, decides how many plot meshes there are, so the sets must be
  // filled before this call.
  const int32_t nmat = cell_sets(d).length;
  trimesh_resize(d.tmeshes, nmat, nmat);
  const uint8_t fe_basis = static_cast<uint8_t>(basisfun_index(mesh.basis));
  const uint8_t plot_basis = pgrid2_plot_basis(fe_basis);
  vectorl renumbered{};
  vem_scope<vectorl, vectorl_free> free_renumbered(renumbered);
  const rectd window{d.padded[0], d.padded[1], d.padded[2], d.padded[3]};
  // The points across of a vector plot count its arrows; its mesh stays as the cells are.
  const bool refine = d.grid[0] > 1 && d.vector == 0;
  // Spreads the points over the square root of the window's area: a window of 8 by 2 with 5 points
  // across gives 4 / 4 = 1.
  if (refine)
    d.spacing = std::sqrt((window.xhi - window.xlo) * (window.yhi - window.ylo)) / (d.grid[0] - 1);
  d.extent[0] = d.extent[1] = 1e37;
  d.extent[2] = d.extent[3] = -1e37;
  int32_t selected = 0;
  for (int32_t m = 1; m <= nmat; ++m) {
    tmesh& t = trimesh_at(d.tmeshes, m);
    t.finder.built = t.finder.node_mode = 0;  // a finder of an earlier build is stale
    const int32_t cells = vectort_count(cell_sets(d)(m));
    const int32_t nodes = vectort_count(node_sets(d)(m));
    selected += cells;
    // A material without selected cells gives up its set storage but keeps an empty mesh, so mesh
    // numbers still match set numbers.
    if (cells == 0) {
      vectort_free(cell_sets(d)(m));
      vectort_free(node_sets(d)(m));
      trimesh_resize(t, 0, 0, 0, 0, 0, plot_basis, fe_basis);
      continue;
    }
    b.make(b.context, d, t, m, cells, nodes, plot_basis, fe_basis);
    // Densifying returns the node count from before refinement, which tells the builder that the
    // nodes after it still need completing.
    if (refine) b.refined(b.context, d, t, trimesh_tdensify(t, d.spacing, window, renumbered));
    // Trimming to the window is done only for linearized meshes, and after refinement.
    if (d.linearize != 0) {
      trimesh_tlinearize(t);
      trimesh_ttrim(t, window, renumbered);
    }
    gfxscren_dispatch(0);
  }
  // A region frames itself. This waits until all meshes have extended the extent, and comes before
  // the arrow marking, which reads the padded window.
  if (d.region != 0)
    for (int k = 0; k < 4; ++k) d.padded[k] = d.extent[k];
  // Must come last, because it overwrites the finite element sets that the loop above reads.
  if (d.vector != 0) pgrid2_vector_plot_mesh(d);
  return selected;
}

int32_t pgrid2_build_plot_meshes(plot_domain& d) {
  vectorl map{};
  vem_scope<vectorl, vectorl_free> free_map(map);
  // One map, indexed by finite element node, is reused for all materials; it is freed on return,
  // after the builder that points to it is done.
  vectorl_resize(map, d.source->nodes.count, d.source->nodes.count);
  const pgrid2_builder copy{
      &map,
      [](void* node_map, plot_domain& pd, tmesh& t, int32_t m, int32_t cells, int32_t nodes,
         uint8_t plot_basis, uint8_t fe_basis) {
        trimesh_resize(t, nodes, nodes, 0, cells, cells, plot_basis, fe_basis);
        copy_2d_cells(pd, m, *static_cast<vectorl*>(node_map), *pd.source);
      },
      [](void*, plot_domain&, tmesh& t, int32_t) { t.points3d.count = 0; }};  // plane meshes
  return pgrid2_build_meshes(d, copy);
}

void pgrid2_box_from_mesh(const pde* problem, plot_domain& d) {
  if (d.box_from_mesh == 0 || problem->dom == nullptr) return;
  const bounds& b = problem->dom->bound;
  const double box[6] = {b.xmin, b.ymin, b.zmin, b.xmax, b.ymax, b.zmax};
  for (int k = 0; k < 6; ++k) d.box[k] = box[k];
}

uint8_t pgrid2_validate_plot_mesh(pde* problem, plot_domain& d) {
  VEM_TRACE("pgrid2_validate_plot_mesh_0");
  // Kept meshes are returned as they are, without looking at the box, cut or grid again; a change
  // to those shows only after the valid flag is cleared.
  if (d.valid != 0) return 1;
  // Every later step reads the mesh through d.source, so it is set first.
  d.source = problem->mesh;
  pgrid2_box_from_mesh(problem, d);
  const double w = d.box[3] - d.box[0], h = d.box[4] - d.box[1];
  // Widens the box by a thousandth on each side, so nodes on its border stay inside despite
  // rounding: 0 to 10 becomes -0.01 to 10.01.
  d.padded[0] = d.box[0] - 0.001 * w;
  d.padded[1] = d.box[1] - 0.001 * h;
  d.padded[2] = d.box[3] + 0.001 * w;
  d.padded[3] = d.box[4] + 0.001 * h;
  int32_t n = 0;
  if (problem->dim == 3) {
    if (d.cut == 0 && d.surface == 0) vem_fatal_here("no plot surface selector");
    n = build_3d != nullptr ? build_3d(problem, d) : pgrid3_build_plot_meshes(problem, d);
  } else {
    pgrid2_map_plot_cells(problem, d);
    n = pgrid2_build_plot_meshes(d);
  }
  // Runs after the build because it moves finished plot nodes; the null tests cover what off_axis2
  // reads from the symbols without checking.
  if (problem->sym != nullptr && problem->sym->coords != nullptr &&
      problem->sym->coords->system == 2)
    off_axis2(problem, d);
  fix_labels(problem, d);
  // If no cell was selected the flag stays 0, and the next call builds again.
  d.valid = n > 0 ? 1 : 0;
  return d.valid;
}
