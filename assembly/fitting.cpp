// fitting: derived quantities on demand, cached by level. The name checks and the
// dependency closure serve the equation builder too.
#include "assembly/fitting.h"

#include "assembly/measures.h"

#include <cstdio>
#include <vector>

#include "assembly/buildeq.h"
#include "assembly/cellint.h"
#include "assembly/loading.h"
#include "assembly/measures.h"
#include "assembly/padmonitor.h"
#include "assembly/sysdat.h"
#include "domain/domain.h"
#include "fem/quature.h"
#include "graphics/windat.h"
#include "linalg/sparsecg.h"
#include "mesh/meshes.h"
#include "mesh/mfinder.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/trees.h"
#include "symbolic/treeval.h"
#include "symbolic/treeval_cell.h"

namespace {

using O = trees_op;

fits& fitlist(pde* problem) { return problem->sym->defs->fitlist; }

// The fit's position for its errors: that of its tree.
trees* where(fits_rec& f) { return f.tree; }

// Where the script puts the region or the boundary of an integral: by a name when it gives
// one, else by a number (0 for all). Both are the fields of the fit's second form.
struct fit_place {
  const strings& name;
  int32_t number;
};
fit_place place_of(const fits_rec& f) { return fit_place{f.name, f.number2}; }

bool same_name(const strings& a, const strings& b) {
  if (a.length != b.length) return false;
  for (int32_t k = 0; k < a.length; ++k) {
    char x = a.text[k], y = b.text[k];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The first record of the table with the name (letter case aside), 0 for none.
template <class Table>
uint16_t find_named(const Table& table, const strings& name) {
  for (int32_t k = 1; k <= table.count; ++k)
    if (same_name(table(k).name, name)) return static_cast<uint16_t>(k);
  return 0;
}
uint16_t find_region(const domain& d, const strings& name) { return find_named(d.regions, name); }
uint16_t find_path(const domain& d, const strings& name) { return find_named(d.loops, name); }

// The first entry of the list with the name (letter case aside), 0 for none.
uint16_t find_listed(const strlist& list, const strings& name) {
  for (int32_t k = 1; k <= list.count; ++k)
    if (same_name(strlist_entry(list, k), name)) return static_cast<uint16_t>(k);
  return 0;
}

// The selection of the fit as its errors show it: its name, or its number.
[[noreturn]] void name_error(pde* problem, fits_rec& f, const char* before, const char* after) {
  strings text{};
  strings_scope keep(text);
  strings_copyto(text, before);
  const fit_place place = place_of(f);
  if (place.name.length > 0) {
    strings_addto(text, place.name);
  } else {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", place.number);
    strings_addto(text, digits);
  }
  strings_addto(text, after);
  pdedat_parse_err(problem, where(f), text);
}

}  // namespace

namespace {

// What a boundary integral runs over: a boundary path of the plane domain (in a layered
// domain, the side wall its extrusion makes), one surface of a layered domain, or every
// boundary face of a layered domain.
enum class boundary_kind { path, surface, whole };
struct boundary_choice {
  boundary_kind kind;
  uint16_t number;  // of the path or the surface
};

bool layered(const pde* problem) { return problem->dim == 3; }

// The cells of a volume integral: those of one region, or (in a layered domain) of one
// layer, or all (0 for either choice).
struct region_choice {
  uint16_t region;  // as the script numbers it: in a layered domain its column through every layer
  uint16_t layer;
};

// The region as the script numbers it of region k of the domain: a layer region of an
// extrusion stands for its base region.
uint16_t script_region(const domain& d, uint16_t k) { return domain_region_key(&d, k).region; }

// How many regions the script numbers: in a layered domain those of its plane domain.
int32_t script_regions(const pde* problem, const domain& d) {
  return layered(problem) && d.base != nullptr ? d.base->regions.count : d.regions.count;
}

// The region of a volume integral: by its name, else its number (0 for all regions); in a
// layered domain a region's name or number selects it in every layer, and a layer's name
// that layer of every region. A boundary or surface name, a name of nothing or a number
// beyond the regions is a script error at the fit.
region_choice choose_region(pde* problem, const domain* d, int32_t fit) {
  fits_rec& f = fitlist(problem).at(fit);
  const fit_place place = place_of(f);
  if (d == nullptr) {
    if (place.name.length == 0) return region_choice{static_cast<uint16_t>(place.number), 0};
  } else if (place.name.length == 0) {
    if (place.number >= 0 && place.number <= script_regions(problem, *d))
      return region_choice{static_cast<uint16_t>(place.number), 0};
  } else {
    if (uint16_t k = find_region(*d, place.name))
      return region_choice{layered(problem) ? script_region(*d, k) : k, 0};
    if (layered(problem)) {
      if (uint16_t l = find_listed(d->layer_names, place.name)) return region_choice{0, l};
      if (find_listed(d->surface_names, place.name) != 0)
        name_error(problem, f, "", " is not a Region name");
    }
    if (find_path(*d, place.name) != 0) name_error(problem, f, "", " is not a Region name");
  }
  name_error(problem, f, "Can't Find Region ", "");
}

// Whether the cells of region k of the domain lie in the choice.
bool region_taken(const pde* problem, const domain* d, region_choice c, uint16_t k) {
  if (d == nullptr || k < 1 || k > d->regions.count || !layered(problem))
    return c.region == 0 || k == c.region;
  const regions_key key = domain_region_key(d, k);
  return (c.region == 0 || key.region == c.region) && (c.layer == 0 || key.layer == c.layer);
}

// The boundary of a boundary integral. A name is a boundary path, or in a layered domain a
// path (its side wall) or a surface; a number is a path, 0 the first path of a plane domain
// and the whole boundary of a layered one. A region or layer name, a name of nothing or a
// number beyond the paths is a script error at the fit.
boundary_choice choose_boundary(pde* problem, const domain* d, int32_t fit) {
  fits_rec& f = fitlist(problem).at(fit);
  const fit_place place = place_of(f);
  const bool three = layered(problem);
  if (place.name.length == 0) {
    const int32_t n = place.number;
    if (n == 0)
      return three ? boundary_choice{boundary_kind::whole, 0}
                   : boundary_choice{boundary_kind::path, 1};
    if (d == nullptr || (n >= 1 && n <= d->loops.count))
      return boundary_choice{boundary_kind::path, static_cast<uint16_t>(n)};
  } else if (d != nullptr) {
    if (uint16_t k = find_path(*d, place.name)) return boundary_choice{boundary_kind::path, k};
    if (three) {
      if (uint16_t k = find_listed(d->surface_names, place.name))
        return boundary_choice{boundary_kind::surface, k};
      if (find_listed(d->layer_names, place.name) != 0)
        name_error(problem, f, "", " is not a Boundary name");
    }
    if (find_region(*d, place.name) != 0) name_error(problem, f, "", " is not a Boundary name");
  }
  name_error(problem, f, "Can't Find Boundary ", "");
}

}  // namespace

uint16_t fitting_check_fit_region(pde* problem, const domain* d, int32_t fit) {
  VEM_TRACE("fitting_check_fit_region");
  return choose_region(problem, d, fit).region;
}

bool fitting_fit_takes_region(pde* problem, const domain* d, int32_t fit, uint16_t region) {
  return region_taken(problem, d, choose_region(problem, d, fit), region);
}

uint16_t fitting_check_fit_path(pde* problem, const domain* d, int32_t fit) {
  VEM_TRACE("fitting_check_fit_path");
  const boundary_choice b = choose_boundary(problem, d, fit);
  return b.kind == boundary_kind::path ? b.number : 0;
}

const trees* fitting_region_tree(pde* problem, int32_t fit, int32_t region) {
  return fits_find_fit_tree(fitlist(problem), fit, region);
}

const trees* fitting_cell_tree(pde* problem, int32_t fit, const elements_context& cell) {
  return fitting_region_tree(problem, fit, cell.region);
}

void fitting_fit_closure(pde* problem, vectorn& list) {
  VEM_TRACE("fitting_fit_closure");
  if (problem->sym->defs == nullptr) return;
  fits& all = fitlist(problem);
  for (int32_t k = 1; k <= list.length; ++k) {
    const int32_t n = list(k);
    if (n < 1 || n > all.count) continue;
    const vectorn& deps = all.at(n).numbers;
    for (int32_t m = 1; m <= deps.length; ++m) {
      bool present = false;
      for (int32_t i = 1; i <= list.length && !present; ++i) present = list(i) == deps(m);
      if (!present) vectorn_one_more(list, deps(m));
    }
  }
}

void fitting_invalidate_fits(pde* problem, uint8_t level) {
  VEM_TRACE("fitting_invalidate_fits");
  if (problem->sym->defs == nullptr) return;
  fits& all = fitlist(problem);
  for (int32_t k = 1; k <= all.count && k <= problem->fitvalid.length; ++k)
    if (all.at(k).level >= level) problem->fitvalid(k) = 0;
}

namespace {
void patch(trees* t, uint8_t basis, int32_t fit) {
  if (t == nullptr) return;
  if (t->opcode == O::fitfun) t->index = fit;
  if (t->opcode == O::febasis) t->index = basis;
  if (t->group == trees_group::leafop) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) patch(t->slot[k], basis, fit);
}
}  // namespace

void fitting_patch_fitrees(uint8_t basis, int32_t fit) {
  VEM_TRACE("fitting_patch_fitrees");
  for (int k = 0; k < 8; ++k) patch(buildeq_fitree(k), basis, fit);
}

// ---- Validation ---------------------------------------------------------------------------

namespace {

constexpr int nmax = basisfun_max_functions;

// The evaluation point of one fit's pass over the mesh, with its cell context.
using fit_point = cellint_point;

// The link matrix of the current mesh, rebuilt when it was made for another mesh (or for
// this one before it changed), with every value cleared.
sparsemx& mass_storage(pde* problem) {
  meshes& mesh = *problem->mesh;
  sparsemx*& link = problem->sys->sparse.link;
  if (link == nullptr) {
    vem_alloc(link, 1);
    ::new (static_cast<void*>(link)) sparsemx{};
  }
  if (problem->sys->linkmesh != mesh.changes + 1 || link->length != mesh.nodes.count)
    loading_link_matrix(problem, *link, mesh.nodes.count, problem->basis);
  sparsemx_clear(*link);
  return *link;
}

void scatter(sparsemx& m, const elements_context& context, int n, const double* values,
             double factor) {
  double scaled[nmax * nmax];
  for (int k = 0; k < n * n; ++k) scaled[k] = factor * values[k];
  loading_load_cell_block(m, n, n, context, scaled);
}

// The rules of a FIT: the mass matrix of basis order p is a polynomial of degree 2p on a
// straight cell, and so is the load of a function the basis holds. A volume rule exact to
// less has fewer points than the cell has basis functions, and its rank-deficient element
// matrices leave the solve ill-conditioned, so the volume rule is one exact to 2p where
// the problem's is not.
cellint_rules fit_rules(const pde* problem) {
  cellint_rules rules = cellint_rules_of(problem);
  const int order = problem->order != 0 ? problem->order : basisfun_order[problem->basis];
  if (quature_vdegree(rules.volume) < 2 * order) {
    const uint8_t exact = quature_vrule_exact(problem->dim, 2 * order);
    if (quature_vdegree(exact) > quature_vdegree(rules.volume)) rules.volume = exact;
  }
  return rules;
}

void mass_matrix(pde* problem, int32_t fit, sparsemx& m) {
  meshes& mesh = *problem->mesh;
  elements_context context{};
  const cellint_rules rules = fit_rules(problem);
  const double s = fitlist(problem).at(fit).param;
  const double c = 4.0 * s * s;
  double element[nmax * nmax];
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive == 0) continue;
    meshes_localize(mesh, k, context, 1);
    const int n = cellint_mass(context, rules.volume, element);
    scatter(m, context, n, element, 1.0);
    if (c <= 0.0) continue;
    if (cellint_stiffness(context, rules.volume, element) != n)
      pdedat_exec_err(problem, "SIZE MISMATCH");
    scatter(m, context, n, element, c);
    // The sides of a triangle, the faces of a tetrahedron.
    const int sides = basisfun_dimension[basisfun_index(cell.basis)] + 1;
    for (int j = 1; j <= sides; ++j) {
      if (cell.bdid[j - 1] == 0 || cell.nabor[j - 1] != 0) continue;
      if (cellint_side_flux(context, j, rules.surface, element) != n)
        pdedat_exec_err(problem, "SIZE MISMATCH");
      scatter(m, context, n, element, -c);
    }
  }
  if (problem->debug[pdedat_debug_fitting] != 0) {
    const uint16_t line = display_report(problem->win->pad, 0, "Printing");
    if (FILE* d = debug_stream()) sparsemx_print(d, m, "MASS MATRIX");
    display_unreport(problem->win->pad, line);
  }
}

void warn(pde* problem, int32_t fit, const sparsecg_result& r) {
  const char* format = "Warning: FIT %d ended %s after %d iterations, relative residual %g\n";
  const char* status = sparsecg_status_name(r.status);
  if (FILE* d = debug_stream()) std::fprintf(d, format, fit, status, r.iterations, r.residual);
  if (problem->logopen != 0 && problem->log != nullptr)
    std::fprintf(problem->log, format, fit, status, r.iterations, r.residual);
}

void fitting_fit(pde* problem, int32_t fit, const vector2d& values, double time) {
  const uint16_t line = display_report(problem->win->pad, 0, "Fitting");
  meshes& mesh = *problem->mesh;
  const int32_t nnodes = mesh.nodes.count;
  sparsemx& m = mass_storage(problem);
  mass_matrix(problem, fit, m);
  vector2d_pool& pool = problem->pool;
  // The two vectors here and the solver's own.
  if (pool.capacity < pool.length + 16) vector2d_resize(pool, pool.length, pool.length + 16);
  vectord& b = vector2d_get_work(pool, nnodes);
  vem_scope<vectord, vector2d_free_work> give_b(b);
  vectord& d = vector2d_get_work(pool, nnodes);
  vem_scope<vectord, vector2d_free_work> give_d(d);
  for (int32_t i = 1; i <= nnodes; ++i) b(i) = 0.0;
  const cellint_rules rules = fit_rules(problem);
  fit_point at(values, time);
  elements_context& context = at.cell;
  treeval_point& point = at.point;
  double load[nmax];
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive == 0) continue;
    meshes_localize(mesh, k, context, 1);
    const int n =
        cellint_load(problem, fitting_cell_tree(problem, fit, context), point, rules.volume, load);
    for (int i = 0; i < n; ++i) b(context.nodes[i]) += load[i];
  }
  const double s = fitlist(problem).at(fit).param;
  const uint8_t method = s > 0 ? sparsecg_lanczos : sparsecg_orthomin;
  sparsemx_diag_dip(d, m, method == sparsecg_orthomin);
  vectord& x = problem->fitvecs(fit);
  vectord_resize(x, nnodes, std::max(x.capacity, nnodes));
  const double rel = problem->sys->opt.fittol > 0 ? problem->sys->opt.fittol : 1e-6;
  const uint16_t maxit = problem->sys->opt.fitlimit > 0 ? problem->sys->opt.fitlimit : 200;
  bandmxd band{};
  padmonitor monitor(problem->win->pad);
  const linsolve_settings settings{.method = method,
                                   .precon = sparsecg_diprecon,
                                   .rel = rel,
                                   .abs = 0.0,
                                   .maxit = maxit,
                                   .nunknowns = nnodes};
  const sparsecg_result r = sparsecg_cg(x, m, m, b, d, band, pool, settings, &monitor);
  if (r.status != sparsecg_converged) warn(problem, fit, r);
  display_unreport(problem->win->pad, line);
}

// The value of the fit's tree at node n in its cell of the greatest region; false for a
// node no live cell holds (a deleted node), whose value is then 0.
bool at_node(pde* problem, treeval_point& point, int32_t fit, int32_t n, double& value) {
  const meshes& mesh = *problem->mesh;
  value = 0.0;
  if (mesh.nodes(n).alive == 0) return false;
  const int32_t cell = loading_localize_node(point, mesh, n, 0);
  if (cell == 0) return false;
  value = treeval_eval(problem, fitting_cell_tree(problem, fit, *point.cell), point);
  return true;
}

void do_save(pde* problem, int32_t fit, const vector2d& values, double time) {
  const int32_t nnodes = problem->mesh->nodes.count;
  vectord& v = problem->fitvecs(fit);
  vectord_resize(v, nnodes, std::max(v.capacity, nnodes));
  fit_point at(values, time);
  for (int32_t n = 1; n <= nnodes; ++n) at_node(problem, at.point, fit, n, v(n));
}

void find_minmax(pde* problem, int32_t fit, const vector2d& values, double time) {
  double low = 1e300, high = -1e300;
  point3d at_low{0, 0, 0}, at_high{0, 0, 0};
  fit_point at(values, time);
  const treeval_point& point = at.point;
  for (int32_t n = 1; n <= problem->mesh->nodes.count; ++n) {
    double v = 0.0;
    if (!at_node(problem, at.point, fit, n, v)) continue;
    if (v < low) {
      low = v;
      at_low = point3d{point.x, point.y, point.z};
    }
    if (v > high) {
      high = v;
      at_high = point3d{point.x, point.y, point.z};
    }
  }
  const bool min = fitlist(problem).at(fit).kind == static_cast<uint8_t>(O::globalmin);
  problem->fitglobal(fit) = min ? low : high;
  problem->fitlocs(fit) = min ? at_low : at_high;
}

void do_volint(pde* problem, int32_t fit, const vector2d& values, double time) {
  const region_choice choice = choose_region(problem, problem->dom, fit);
  meshes& mesh = *problem->mesh;
  const uint8_t rule = cellint_rules_of(problem).volume;
  fit_point at(values, time);
  elements_context& context = at.cell;
  treeval_point& point = at.point;
  double sum = 0.0;
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive == 0 || !region_taken(problem, problem->dom, choice, cell.region)) continue;
    meshes_localize(mesh, k, context, 1);
    sum += cellint_volume(problem, fitting_cell_tree(problem, fit, context), point, rule);
  }
  problem->fitglobal(fit) = sum;
}

// The side of a live cell around b whose boundary id is the edge's and that runs from a
// (or, failing any such, that ends at a); 0 for none, the cell in cell_out.
int find_side(const meshes& mesh, int32_t a, int32_t b, uint16_t edge, int32_t& cell_out) {
  const meshes_node& nb = mesh.nodes(b);
  for (int end = 1; end <= 2; ++end)
    for (int32_t c = 1; c <= nb.nodecells.length; ++c) {
      const meshes_cell& cell = mesh.cells(nb.nodecells(c));
      if (cell.alive == 0) continue;
      for (int j = 1; j <= 3; ++j) {
        if (cell.bdid[j - 1] != edge) continue;
        const int32_t first = cell.nodes(j % 3 + 1), second = cell.nodes((j + 1) % 3 + 1);
        if ((end == 1 ? first : second) == a) {
          cell_out = nb.nodecells(c);
          return j;
        }
      }
    }
  return 0;
}

// The sides of a boundary path of a plane mesh, walked edge by edge in path order.
double path_integral(pde* problem, fit_point& at, int32_t fit, uint16_t p, uint8_t rule) {
  meshes& mesh = *problem->mesh;
  elements_context& context = at.cell;
  treeval_point& point = at.point;
  const domain* d = problem->dom;
  const int order = problem->order != 0 ? problem->order : basisfun_order[problem->basis];
  double sum = 0.0;
  if (d == nullptr || p > d->loops.count) return sum;
  const vectori& edges = d->loops(p).edges;
  for (int32_t e = 1; e <= edges.length; ++e) {
    const int32_t signed_edge = edges(e);
    const uint16_t edge = static_cast<uint16_t>(signed_edge < 0 ? -signed_edge : signed_edge);
    if (edge > mesh.bnodes.length) continue;
    const vectorl& list = mesh.bnodes(edge);
    const int32_t count = list.length;
    auto node = [&](int32_t i) { return signed_edge > 0 ? list(i) : list(count - i + 1); };
    for (int32_t i = 1; i + order <= count; i += order) {
      int32_t cell = 0;
      const int side = find_side(mesh, node(i), node(i + 1), edge, cell);
      if (side == 0) pdedat_exec_err(problem, "ORPHAN BOUNDARY");
      meshes_localize(mesh, cell, context, 1);
      sum += cellint_side(problem, fitting_cell_tree(problem, fit, context), point, side, rule);
    }
  }
  return sum;
}

// The faces of a layered mesh that a boundary choice takes, each once. A face of the mesh
// boundary belongs to its one cell. A face inside the domain is taken from one side, as a
// plane path takes its sides from the cells on its left: a surface from the layer below
// (the normal points up), a side wall from the region on the left of its base path, and,
// where both sides are the same region (a feature), from the cell whose outward normal
// points to the right of the path.
struct face_picker {
  const domain& d;
  boundary_choice choice;
  std::vector<int8_t> sense;  // per base edge: +1 or -1 as the path walks it, 0 off the path

  face_picker(const domain& dom, boundary_choice c) : d(dom), choice(c) {
    if (choice.kind != boundary_kind::path || choice.number > d.loops.count) return;
    sense.assign(static_cast<size_t>(d.edges.count) + 1, 0);
    const vectori& edges = d.loops(choice.number).edges;
    for (int32_t e = 1; e <= edges.length; ++e) {
      const int32_t k = edges(e) < 0 ? -edges(e) : edges(e);
      if (k >= 1 && k <= d.edges.count) sense[static_cast<size_t>(k)] = edges(e) < 0 ? -1 : 1;
    }
  }

  // Whether side s of cell c, loaded in the context, is taken.
  bool takes(const meshes_cell& c, int s, const elements_context& loaded) const {
    const bool outer = c.nabor[s - 1] <= 0;
    if (choice.kind == boundary_kind::whole) return outer;
    const uint16_t id = c.bdid[s - 1];
    if (id == 0 || id > d.faces.count) return false;
    const face& f = d.faces(id);
    if (choice.kind == boundary_kind::surface)
      return f.type == faces_ext_face && f.level == choice.number &&
             (outer || c.region == f.regions[0]);
    if (f.type != faces_ext_edge || f.base < 1 || static_cast<size_t>(f.base) >= sense.size())
      return false;
    const int8_t along = sense[f.base];
    if (along == 0) return false;
    if (outer) return true;
    if (f.regions[0] != f.regions[1]) return c.region == f.regions[along > 0 ? 0 : 1];
    const edge& e = d.edges(f.base);
    const joint &a = d.joints(e.from), &b = d.joints(e.to);
    const double rx = (b.y - a.y) * along, ry = -(b.x - a.x) * along;
    return surf3(1, loaded.work, static_cast<uint8_t>(s)) * rx +
               surf3(2, loaded.work, static_cast<uint8_t>(s)) * ry >
           0;
  }
};

// The faces of a layered mesh that the choice takes.
double face_integral(pde* problem, fit_point& at, int32_t fit, boundary_choice choice,
                     uint8_t rule) {
  meshes& mesh = *problem->mesh;
  elements_context& context = at.cell;
  treeval_point& point = at.point;
  double sum = 0.0;
  if (problem->dom == nullptr) return sum;
  const face_picker picker(*problem->dom, choice);
  for (int32_t k = 1; k <= mesh.cells.count; ++k) {
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive == 0) continue;
    bool loaded = false;
    for (int s = 1; s <= 4; ++s) {
      if (cell.nabor[s - 1] > 0 && cell.bdid[s - 1] == 0) continue;
      if (!loaded) meshes_localize(mesh, k, context, 1);
      loaded = true;
      if (!picker.takes(cell, s, context)) continue;
      sum += cellint_side(problem, fitting_cell_tree(problem, fit, context), point, s, rule);
    }
  }
  return sum;
}

void do_surfint(pde* problem, int32_t fit, const vector2d& values, double time) {
  const boundary_choice choice = choose_boundary(problem, problem->dom, fit);
  const uint8_t rule = cellint_rules_of(problem).surface;
  fit_point at(values, time);
  problem->fitglobal(fit) = layered(problem) ? face_integral(problem, at, fit, choice, rule)
                                             : path_integral(problem, at, fit, choice.number, rule);
}

// The log's warning, once for the fit, that no cell holds its point.
void warn_outside(pde* problem, fits_rec& f, const treeval_point& at) {
  if (f.warned != 0) return;
  f.warned = 1;
  char where[96];
  if (problem->dim == 3)
    std::snprintf(where, sizeof where, "(%g, %g, %g)", at.x, at.y, at.z);
  else
    std::snprintf(where, sizeof where, "(%g, %g)", at.x, at.y);
  const int line = f.second != nullptr && f.second->loc.line != 0 ? f.second->loc.line
                   : f.tree != nullptr                            ? f.tree->loc.line
                                                                  : 0;
  const char* format = "WARNING: VAL point %s at line %d lies outside the mesh; its value is 0\n";
  if (FILE* d = debug_stream()) std::fprintf(d, format, where, line);
  if (problem->logopen != 0 && problem->log != nullptr)
    std::fprintf(problem->log, format, where, line);
}

// The fit's expression at its point, in the tree of the region whose cell holds the point;
// 0, with a warning, when no cell does.
double point_value(pde* problem, int32_t fit, const vector2d& values, double time) {
  fit_point from(values, time);
  treeval_point at{};
  at.cell = &from.cell;
  fits_rec& f = fitlist(problem).at(fit);
  if (!treeval_locate(problem, mfinder_context(problem->mesh, problem->dim), f.second, from.point,
                      at)) {
    warn_outside(problem, f, at);
    return 0.0;
  }
  return treeval_eval(problem, fitting_cell_tree(problem, fit, from.cell), at);
}

void validate(pde* problem, int32_t k, const vector2d& values, double time, vectorb& busy);

void validate_list(pde* problem, const vectorn& list, int32_t self, const vector2d& values,
                   double time, vectorb& busy) {
  for (int32_t i = 1; i <= list.length; ++i) {
    const int32_t k = list(i);
    if (k == self || k < 1 || k > fitlist(problem).count) continue;
    if (problem->fitvalid(k) != 0) continue;
    if (busy(k) != 0) {
      char text[120];
      const trees* t = fitlist(problem).at(k).tree;
      std::snprintf(text, sizeof text, "Fit %d at line %d depends on itself through other fits", k,
                    t != nullptr ? t->loc.line : 0);
      pdedat_exec_err(problem, text);
    }
    validate(problem, k, values, time, busy);
  }
}

void validate(pde* problem, int32_t k, const vector2d& values, double time, vectorb& busy) {
  fits_rec& f = fitlist(problem).at(k);
  busy(k) = 1;
  validate_list(problem, f.numbers, k, values, time, busy);
  const uint8_t code = static_cast<uint8_t>(problem->mesh->basis);
  switch (static_cast<O>(f.kind)) {
    case O::fitfun:
      fitting_fit(problem, k, values, time);
      problem->sym->fitbasis(k) = code;
      problem->fitvalid(k) = 1;
      break;
    case O::savefun:
      do_save(problem, k, values, time);
      problem->sym->fitbasis(k) = code;
      problem->fitvalid(k) = 1;
      break;
    case O::globalmin:
    case O::globalmax:
      find_minmax(problem, k, values, time);
      problem->fitvalid(k) = 1;
      break;
    case O::volint:
    case O::surfint: {
      const uint16_t line = display_report(problem->win->pad, 0, "Integrating");
      if (f.kind == static_cast<uint8_t>(O::volint))
        do_volint(problem, k, values, time);
      else
        do_surfint(problem, k, values, time);
      display_unreport(problem->win->pad, line);
      problem->fitvalid(k) = 1;
      break;
    }
    case O::cutint: vem_fatal_in("Under Construction", "do_cutint");
    case O::jelem:
      problem->sym->fitbasis(k) = code;
      problem->fitvalid(k) = problem->fitvecs(k).length == problem->mesh->nodes.count ? 1 : 0;
      break;
    case O::evalop:
      problem->fitglobal(k) = point_value(problem, k, values, time);
      problem->fitvalid(k) = 1;
      break;
    default:  // partial functions, spots and time steps need nothing here
      // A RESOLVE expression is fitted to the mesh, so that its misfit can be measured.
      if (f.kind == measures_resolve_kind) {
        fitting_fit(problem, k, values, time);
        problem->sym->fitbasis(k) = code;
        problem->fitvalid(k) = 1;
      }
      break;
  }
  busy(k) = 0;
}

}  // namespace

void fitting_validate_fits(pde* problem, const vectorn& list, const vector2d& values, double time) {
  VEM_TRACE("fitting_validate_fits");
  if (list.length == 0 || problem->sym->defs == nullptr) return;
  const int32_t n = fitlist(problem).count;
  for (vectorb* v : {&problem->fitvalid, &problem->sym->fitbasis})
    if (v->length < n) vectorb_resize(*v, n, n);
  if (problem->fitglobal.length < n) vectord_resize(problem->fitglobal, n, n);
  if (problem->fitlocs.count < n) point3d_resize(problem->fitlocs, n, n);
  if (problem->fitvecs.length < n) vector2d_resize(problem->fitvecs, n, n);
  mfinder_build_finder(*problem->mesh);
  vectorb busy{};
  vem_scope<vectorb, vectorb_free> hold(busy);
  vectorb_resize(busy, n, n);
  for (int32_t k = 1; k <= n; ++k) busy(k) = 0;
  validate_list(problem, list, 0, values, time, busy);
}

int fitting_register() {
  VEM_TRACE("fitting");
  return 0;
}
