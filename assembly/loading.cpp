// loading: the global layout. Each call rebuilds the link matrix, the order vectors, the
// maps and the global pattern from scratch for the current mesh.
#include "assembly/loading.h"

#include <cmath>

#include "assembly/buildeq.h"
#include "assembly/coupling.h"
#include "assembly/sysdat.h"
#include "base/math.h"
#include "fem/elements.h"
#include "graphics/windat.h"
#include "linalg/bigmatx.h"
#include "mesh/meshes.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/treeval.h"

namespace {

// The pointer is taken by reference, so the matrix made on first use stays with the problem and
// later layouts get the same one back with its row storage. The construction in place must follow
// the allocation, because callers resize the matrix at once.
sparsemx& made(sparsemx*& m) {
  if (m == nullptr) {
    vem_alloc(m, 1);
    ::new (static_cast<void*>(m)) sparsemx{};
  }
  return *m;
}

// A problem without symbols or definitions counts as having no constraints, so the layout can be
// built for it without a null check.
int32_t constraint_count(const pde* problem) {
  const symdat* s = problem->sym;
  return s != nullptr && s->defs != nullptr ? s->defs->constraints.count : 0;
}

// Row i of m := the ascending list.
void set_row(sparsemx& m, int32_t i, const vectorl& list) {
  vectorld& row = m.row(i);
  // Storage is only replaced when it is too small, so repeated layouts reuse it; the final length
  // assignment covers the case where the row was longer before.
  if (row.capacity < list.length) vectorld_resize(row, list.length, list.length);
  for (int32_t k = 1; k <= list.length; ++k) {
    row.index(k) = list(k);
    row.value(k) = 0.0;
  }
  row.length = list.length;
}

// The first position of row at or beyond which the column stands (binary search over the
// ascending columns), or the row's length + 1.
int32_t lower_bound(const vectorld& row, int32_t column) {
  // Positions before lo hold smaller columns and positions from hi on hold columns at or beyond
  // the one sought. For columns 2 5 9 and column 6, mid 2 moves lo to 3, mid 3 moves hi to 3, and
  // 3 is returned; column 10 gives 4, one past the end. Callers must therefore test the length
  // before reading the result.
  int32_t lo = 1, hi = row.length + 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (row.index(mid) < column)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The position may be one past the end of the row, in which case 0 is printed for its column.
[[noreturn]] void missing(const vectorld& row, int32_t at) {
  if (FILE* d = debug_stream()) {
    std::fprintf(d, "LIST=%d, JROW[LIST]=%d  JROW:\n", at, at <= row.length ? row.index(at) : 0);
    for (int32_t k = 1; k <= row.length; ++k) std::fprintf(d, " %d", row.index(k));
    std::fprintf(d, "\n");
  }
  vem_fatal_in("MISSING ELEMENT", "loading_load_cell_block");
}

// The pattern is never widened here: the entry must already stand in the row, so the column found
// is compared before the value is touched.
void add_at(sparsemx& m, int32_t i, int32_t j, double v) {
  vectorld& row = m.row(i);
  const int32_t at = lower_bound(row, j);
  if (at > row.length || row.index(at) != j) missing(row, at);
  row.value(at) += v;
}

}  // namespace

// With 2 nodal fields on 100 nodes this is 200; given one SCALAR variable, its unknown is then 201
// and the first constraint's 202. The maps filled in loading_map_matrix follow the same numbering
// and must stay in step with it.
int32_t loading_node_unknowns(const pde* problem) {
  const int32_t nnodes = problem->mesh != nullptr ? problem->mesh->nodes.count : 0;
  return buildeq_nodal_fields(problem) * nnodes;
}
int32_t loading_scalar_unknown(const pde* problem, int32_t s) {
  return loading_node_unknowns(problem) + s;
}
int32_t loading_constraint_unknown(const pde* problem, int32_t g) {
  return loading_node_unknowns(problem) + buildeq_scalar_count(problem) + g;
}

void loading_link_matrix(pde* problem, sparsemx& link, int32_t nnodes, uint8_t basis) {
  VEM_TRACE("loading_link_matrix");
  const uint16_t line = display_report(problem->win->pad, 0, "Linking Matrix");
  const meshes& mesh = *problem->mesh;
  const int count = basisfun_functions[basis];
  sparsemx_resize(link, nnodes, nnodes);
  vectorl scratch{};
  for (int32_t i = 1; i <= nnodes; ++i) {
    vectorl_resize(scratch, 0, scratch.capacity);
    const meshes_node& n = mesh.nodes(i);
    if (n.alive != 0) {
      for (int32_t c = 1; c <= n.nodecells.length; ++c) {
        const meshes_cell& cell = mesh.cells(n.nodecells(c));
        // The walk stops at the smaller of the basis function count and the cell's slots, and
        // slots without a node number are passed over.
        for (int k = 1; k <= count && k <= cell.nodes.length; ++k)
          if (cell.nodes(k) > 0) vectorl_insert(scratch, cell.nodes(k));
      }
    }
    // A live node that no cell uses also gets its own number, so no row of the link matrix is
    // empty.
    if (scratch.length == 0) vectorl_insert(scratch, i);
    set_row(link, i, scratch);
  }
  // A periodic image couples with everything its partner couples with.
  const vectorll& pairs = mesh.periodic;
  for (int32_t p = 1; p <= pairs.length; ++p) {
    const int32_t first = pairs.index(p), second = pairs.value(p);
    if (first < 1 || first > nnodes || second < 1 || second > nnodes) continue;
    const meshes_node& n = mesh.nodes(first);
    for (int32_t c = 1; c <= n.nodecells.length; ++c) {
      const meshes_cell& cell = mesh.cells(n.nodecells(c));
      for (int k = 1; k <= count && k <= cell.nodes.length; ++k) {
        const int32_t node = cell.nodes(k);
        if (node < 1) continue;
        // Both directions are entered to keep the pattern symmetric. For the pair 3 and 40 and a
        // cell with nodes 3, 7, 8, row 40 gains 3, 7 and 8, and each of those rows gains 40.
        for (auto [row, col] : {std::pair{second, node}, std::pair{node, second}}) {
          vectorld& r = link.row(row);
          const int32_t at = lower_bound(r, col);
          // Columns must stay unique and ascending for the binary search, so one already present
          // is not inserted again.
          if (at <= r.length && r.index(at) == col) continue;
          vectorld_insert(r, col, 0.0);
        }
      }
    }
  }
  vectorl_free(scratch);
  coupling_tangent_pattern(problem, link);
  problem->sys->linkmesh = mesh.changes + 1;
  display_unreport(problem->win->pad, line);
}

// The steps depend on each other: the link matrix gives the optional node order, both shape the
// node part of the global pattern, the global rows and columns are added to that, and the cell
// positions are read from the finished rows.
void loading_map_matrix(pde* problem, int solver_kind) {
  VEM_TRACE("loading_map_matrix");
  (void)solver_kind;  // selects the status summary the application redraws
  const int32_t nnodes = problem->mesh->nodes.count;
  const int32_t nf = buildeq_nodal_fields(problem);
  const int32_t nscalar = buildeq_scalar_count(problem);
  const int32_t ncon = constraint_count(problem);
  const int32_t nvars = problem->nvars;
  vectorl& counts = problem->sys->mlist[loading_counts];
  vectorl_resize(counts, nvars + 1, nvars + 1);
  for (int32_t v = 1; v <= nvars; ++v) counts(v) = v <= nf ? nnodes : 1;
  counts(nvars + 1) = ncon;
  const int32_t nodal = nf * nnodes;
  // With 2 nodal fields, 100 nodes, one SCALAR variable and one constraint, the counts are 100,
  // 100, 1, 1 and n is 202.
  const int32_t n = nodal + nscalar + ncon;
  sparsemx& link = made(problem->sys->sparse.link);
  loading_link_matrix(problem, link, nnodes, problem->basis);
  vectorl& order = problem->sys->mlist[loading_order];
  vectorl& position = problem->sys->mlist[loading_position];
  const bool renumber =
      problem->sys->opt.reorder != 0 && problem->sys->opt.symmetric != 0 && problem->timedep == 0;
  if (renumber) {
    const uint16_t line = display_report(problem->win->pad, 0, "Reordering");
    sparsemx_bandmin(position, order, link, problem->sys->opt.dense != 0);
    display_unreport(problem->win->pad, line);
  } else {
    // Lists left from an earlier, renumbered layout must go, since an empty order is what stands
    // for the mesh's own numbering.
    vectorl_free(order);
    vectorl_free(position);
  }
  const uint16_t line = display_report(problem->win->pad, 0, "Allocate Matrix");
  bigmatx& map = problem->sys->mnest;
  bigmatx_resize(map, counts);
  sparsemx& big = made(problem->sys->sparse.jacobian);
  sparsemx_resize(big, n, n);
  // Old columns are dropped but the storage is kept, so the pattern starts empty.
  for (int32_t i = 1; i <= n; ++i) vectorld_resize(big.row(i), 0, big.row(i).capacity);
  bigmatx_replicate(map, big, link, order, nf, nscalar + ncon);
  // SCALAR unknowns and constraints: a full row (every node column, then the diagonal) and
  // a full column; they couple with each other only through their diagonals.
  for (int32_t g = 1; g <= nscalar + ncon; ++g) {
    // With nodal 200 and two globals, row 201 holds columns 1 to 200 and 201, and row 202 holds 1
    // to 200 and 202. Since r is beyond every node column and grows with g, the rows stay
    // ascending.
    const int32_t r = nodal + g;
    vectorld& row = big.row(r);
    vectorld_resize(row, nodal + 1, nodal + 1);
    for (int32_t c = 1; c <= nodal; ++c) {
      row.index(c) = c;
      row.value(c) = 0.0;
    }
    row.index(nodal + 1) = r;
    row.value(nodal + 1) = 0.0;
    for (int32_t c = 1; c <= nodal; ++c) sparsemx_storex(big, c, r, 0.0);
  }
  // loading_cell_positions judges its table by length alone, so without this a new layout with the
  // same number of cells would keep the old positions.
  vectorl_resize(problem->sys->mlist[loading_cells], 0,
                 problem->sys->mlist[loading_cells].capacity);
  int32_t s = 0;
  for (int32_t v = nf + 1; v <= nvars; ++v) map(v)(1) = nodal + ++s;
  for (int32_t g = 1; g <= ncon; ++g) map(nvars + 1)(g) = nodal + nscalar + g;
  display_unreport(problem->win->pad, line);
  // The link matrix was handed to the reordering, so it is built again to leave it in the mesh's
  // node numbers.
  if (renumber) loading_link_matrix(problem, link, nnodes, problem->basis);
  loading_cell_positions(problem);
}

const vectorl& loading_cell_positions(pde* problem) {
  vectorl& pos = problem->sys->mlist[loading_cells];
  const meshes& mesh = *problem->mesh;
  const int32_t n = basisfun_functions[problem->basis];
  // The length doubles as the mark of a current table: 10 cells of 3 nodes need 90 entries.
  // Without nodal fields the table is empty.
  const int32_t want = buildeq_nodal_fields(problem) > 0 ? mesh.cells.count * n * n : 0;
  if (pos.length == want) return pos;
  VEM_TRACE("loading_cell_positions");
  vectorl_resize(pos, want, want);
  const sparsemx& big = *problem->sys->sparse.jacobian;
  const vectorl& map = problem->sys->mnest(1);
  int32_t k = 0;
  for (int32_t c = 1; c <= mesh.cells.count && want > 0; ++c) {
    const meshes_cell& cell = mesh.cells(c);
    for (int32_t a = 1; a <= n; ++a)
      for (int32_t b = 1; b <= n; ++b) {
        // Cells out of use still fill their n * n entries with 0, which keeps the offset of later
        // cells computable. A column the row lacks also gives 0 here instead of the fatal error.
        int32_t at = 0;
        if (cell.alive != 0 && a <= cell.nodes.length && b <= cell.nodes.length &&
            cell.nodes(a) > 0 && cell.nodes(b) > 0) {
          const vectorld& row = big.row(map(cell.nodes(a)));
          const int32_t col = map(cell.nodes(b));
          at = lower_bound(row, col);
          if (at > row.length || row.index(at) != col) at = 0;
        }
        pos(++k) = at;
      }
  }
  return pos;
}

// Slots count from 0 here, while the block's rows and columns are node numbers from 1. With 3
// columns, slots a = 1 and b = 2 read values[5].
int32_t loading_load_cell_block(sparsemx& block, int32_t rows, int32_t columns,
                                const elements_context& cell, const double* values) {
  int32_t added = 0;
  for (int32_t a = 0; a < rows; ++a)
    for (int32_t b = 0; b < columns; ++b, ++added)
      add_at(block, cell.nodes[a], cell.nodes[b], values[a * columns + b]);
  return added;
}

void loading_add_entry(sparsemx& m, int32_t i, int32_t j, double v) { add_at(m, i, j, v); }

// The row is used as given; only the columns come from the cell's nodes.
int32_t loading_load_cell_row(sparsemx& m, int32_t row, int32_t count, const elements_context& cell,
                              const double* values) {
  for (int32_t b = 0; b < count; ++b) add_at(m, row, cell.nodes[b], values[b]);
  return count;
}

// With nb 2 and 3 blocks, d(1) scales entries 1, 3, 5 and d(2) scales 2, 4, 6.
void escale(vectord& v, const vectord& d, int32_t nb, int32_t blocks) {
  for (int32_t b = 0; b < blocks; ++b)
    for (int32_t k = 1; k <= nb; ++k) v(b * nb + k) *= d(k);
}

bool loading_check_symmetry(const sparsemx& m, const vectord& scale, double tolerance,
                            int32_t blocks) {
  VEM_TRACE("loading_check_symmetry");
  const int32_t n = m.length;
  const int32_t nb = scale.length;
  vectord d{}, x{}, y{}, z{};
  vectord_resize(d, nb, nb);
  for (int32_t j = 1; j <= nb; ++j)
    d(j) = scale(j) == 0.0 ? 1.0 : 1.0 / std::sqrt(std::fabs(scale(j)));
  vectord_resize(x, n, n);
  bool symmetric = true;
  // Scaling x before and the products after compares D M D x with D M^T D x, where D is the
  // diagonal of d; a scale of 4 gives 0.5. The two agree for every x only if M is symmetric, so a
  // passed test is strong evidence but no proof.
  for (int trial = 0; trial < 4; ++trial) {
    for (int32_t i = 1; i <= n; ++i) x(i) = 2.0 * math_ranf() - 1.0;
    escale(x, d, nb, blocks);
    sparsemx_mv(y, m, x);
    escale(y, d, nb, blocks);
    sparsemx_mtv(z, m, x);
    escale(z, d, nb, blocks);
    double zz = 0.0, yy = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      const double diff = z(i) - y(i);
      zz += diff * diff;
      yy += y(i) * y(i);
    }
    // Squares are compared to spare the roots. The strict comparison lets a zero product with zero
    // difference pass.
    if (zz > tolerance * tolerance * std::fabs(yy)) symmetric = false;
  }
  for (vectord* v : {&d, &x, &y, &z}) vectord_free(*v);
  return symmetric;
}

int32_t loading_localize_node(treeval_point& point, const meshes& mesh, int32_t node,
                              uint16_t region) {
  VEM_TRACE("loading_localize_node");
  const meshes_node& n = mesh.nodes(node);
  int32_t found = 0;
  uint16_t best = 0;
  for (int32_t c = 1; c <= n.nodecells.length; ++c) {
    const int32_t k = n.nodecells(c);
    const meshes_cell& cell = mesh.cells(k);
    if (cell.alive == 0) continue;
    // For cells of regions 1, 3, 3 in this order, region 0 picks the second, since an equal region
    // does not replace it, while region 3 picks the third, since every match does.
    if (region == 0 ? (found == 0 || cell.region > best) : cell.region == region) {
      found = k;
      best = cell.region;
    }
  }
  if (found == 0) return 0;
  // The caller must have set point.cell, which is overwritten here. This comes before the local
  // coordinates, which are computed from the cell's work record.
  meshes_localize(mesh, found, *point.cell, 1);
  point.x = n.x;
  point.y = n.y;
  point.z = n.z;
  const double xyz[3] = {n.x, n.y, n.z};
  elements_get_lcoords(point.local, xyz, point.cell->work, 0.5);
  return found;
}

int loading_register() {
  VEM_TRACE("loading");
  return 0;
}
