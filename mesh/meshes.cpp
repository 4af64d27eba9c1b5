// meshes: the mesh record and its editing operations, lookups, cell geometry, nodal values,
// compression, the consistency check and the grid report.
#include "mesh/meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>

#include "domain/domain.h"
#include "fem/quature.h"
#include "geometry/planed.h"
#include "graphics/gfx.h"
#include "mesh/gromesh2.h"
#include "mesh/mfinder.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "runtime/vem_scope.h"
#include "symbolic/xferdat.h"

namespace {

// Keeps the node and cell tables of a mesh consistent while it is built, edited, copied and
// compressed. Tables count from 1; cells name their nodes and neighbours, and nodes name their
// cells back, so an edit has to update both directions. Deletion mainly marks records dead, and
// the compress functions later renumber the survivors everywhere they are named. Adding a record
// may move its table, so references into it must be fetched again afterwards. meshes_check_mesh
// tests these links and reports faults through the debug file, a question or a fatal error.
inline int functions(basisfun_code b) {
  return basisfun_known(b) ? basisfun_functions[basisfun_index(b)] : 0;
}
// An unknown code gives 0, as in the helpers beside it, so loops bounded by the result do nothing.
inline int vertices(basisfun_code b) {
  return basisfun_known(b) ? basisfun_vertices[basisfun_index(b)] : 0;
}
inline int dimension(basisfun_code b) {
  return basisfun_known(b) ? basisfun_dimension[basisfun_index(b)] : 0;
}
inline int order(basisfun_code b) {
  return basisfun_known(b) ? basisfun_order[basisfun_index(b)] : 0;
}

// Sides of a cell of the basis: its vertex count, never more than the record holds.
inline int sides(basisfun_code b) { return std::min(vertices(b), 4); }

// Formatted lines of the debug file; nothing while it is closed.
void dbg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dbg(const char* format, ...) {
  FILE* f = debug_stream();
  if (f == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
}

// The growth of the mesh's own tables: when the raised count reaches the capacity (so one
// slot stays spare) the capacity grows by half of itself, and by no less than the step.
// Each record is then copied a bounded number of times however large the mesh grows.
template <class R>
int32_t grow_by_step(cellnode_table<R>& t, int32_t step) {
  const int32_t count = t.count + 1;
  if (count >= t.capacity) {
    // The sum is formed in 64 bits so that passing the 32-bit limit is caught below instead of
    // wrapping.
    const int64_t before = t.capacity;
    // With capacity 100 and step 20, the record that raises the count to 100 grows the table by
    // max(20, 50), to 150. From an empty table the step decides.
    const int64_t after = before + std::max<int64_t>(std::max(step, 1), before / 2);
    if (after > INT32_MAX) vem_memory_overflow();
    cellnode_resize(t, count, static_cast<int32_t>(after));
  } else {
    t.count = count;
#ifdef QUORVEX_CHECKED
    // While a table is small, every meshes_checked_step-th record added moves it to a fresh
    // block and frees the old one, as a growth would: a reference or pointer into it held
    // across a call that adds a node or cell is a use after free the sanitizer reports in
    // any test that passes that way a few times, not only in a mesh large enough to grow
    // at that moment.
    if (count <= meshes_checked_moves && count % meshes_checked_step == 0) cellnode_move(t);
#endif
  }
  return count;
}

// The slot may have held a deleted cell, so its links and split list are cleared while node
// storage is kept for reuse. Basis, region, mt and boundary ids are not touched; the caller sets
// them.
void fresh_cell(meshes_cell& c, int32_t nodes) {
  c.alive = 1;
  for (int32_t& n : c.nabor) n = 0;
  vectorb_free(c.split);
  vectorl_resize(c.nodes, nodes, std::max(c.nodes.capacity, nodes));
}

// Tests the range only; a dead node or cell inside the table passes.
bool node_ok(const meshes& m, int32_t node) { return node >= 1 && node <= m.nodes.count; }
bool cell_ok(const meshes& m, int32_t cell) { return cell >= 1 && cell <= m.cells.count; }

}  // namespace

// ---- Registration, the problem's parts --------------------------------------------------

int meshes_register() {
  VEM_TRACE("meshes");
  return 0;
}

int meshes_register_part() {
  VEM_TRACE("meshes_register_part_0");
  // The three functions create, clear and release the mesh records of a problem. The working mesh
  // borrows the problem's domain, while mesh2 may own a copy, as after mesher3_grid3d.
  pdedat_set_part(pdedat_part::mesh, {[](pde* p) {
                                        if (p->mesh == nullptr) p->mesh = meshes_new();
                                        p->mesh->dom = p->dom;
                                        // The flag does not make the clear and release functions
                                        // below free this domain, since both pass 0 for it. It
                                        // does matter to meshes_mesh_copy, which frees an owned
                                        // domain when the target takes another.
                                        p->mesh->owns_domain = 1;
                                        if (p->mesh2 == nullptr) p->mesh2 = meshes_new();
                                      },
                                      [](pde* p) {
                                        // The problem's domain was cleared by its own part just
                                        // before.
                                        if (p->mesh != nullptr) meshes_free(*p->mesh, 0);
                                        // The 1 lets a domain go that the second mesh owns; if it
                                        // only shares one, meshes_free leaves it alone.
                                        if (p->mesh2 != nullptr) meshes_free(*p->mesh2, 1);
                                      },
                                      [](pde* p) {
                                        meshes_release(p->mesh, 0);
                                        meshes_release(p->mesh2, 1);
                                      }});
  // Meshes freed through this hook take the domain they own with them.
  xferdat_set_mesh_free([](meshes*& mesh) { meshes_release(mesh, 1); });
  return 0;
}

meshes* meshes_new() {
  VEM_TRACE("meshes_new_0");
  meshes* m = nullptr;
  vem_alloc(m, 1);
  // meshes_release subtracts the same size, so the two lines have to change together for the byte
  // count to balance.
  vem_xmem += static_cast<int64_t>(sizeof(meshes));
  m->node_step = m->cell_step = meshes_first_step;
  return m;
}

// Frees the contents before the record itself. A null mesh is accepted and changes nothing.
void meshes_release(meshes*& mesh, uint8_t free_domain) {
  VEM_TRACE("meshes_release_0");
  if (mesh == nullptr) return;
  meshes_free(*mesh, free_domain);
  vem_free(mesh);
  vem_xmem -= static_cast<int64_t>(sizeof(meshes));
}

// ---- Records ----------------------------------------------------------------------------

namespace {

template <class R>
void reserve(cellnode_table<R>& t, int32_t extra) {
  // The extra one is the spare slot grow_by_step insists on. With count 10 and extra 5 the
  // capacity becomes at least 16, so five additions reach 15 without a growth. In a checked build
  // small tables still move.
  const int64_t wanted = static_cast<int64_t>(t.count) + std::max(extra, 0) + 1;
  if (wanted <= t.capacity) return;
  if (wanted > INT32_MAX) vem_memory_overflow();
  cellnode_resize(t, t.count, static_cast<int32_t>(wanted));
}

}  // namespace

void meshes_reserve_cells(meshes& mesh, int32_t extra) {
  VEM_TRACE("meshes_reserve_cells_0");
  reserve(mesh.cells, extra);
}

void meshes_reserve_nodes(meshes& mesh, int32_t extra) {
  VEM_TRACE("meshes_reserve_nodes_0");
  reserve(mesh.nodes, extra);
}

// The node list is sized for new_basis, not basis, so a mesh that is still linear can already hand
// out cells with room for higher nodes.
int32_t meshes_new_cell(meshes& mesh) {
  VEM_TRACE("meshes_new_cell_0");
  int32_t c = grow_by_step(mesh.cells, mesh.cell_step);
  fresh_cell(mesh.cells(c), functions(mesh.new_basis));
  ++mesh.changes;
  return c;
}

// Works on a bare table, so there is no change counter to raise and no step to read; the caller
// states the node slots, and the table grows by 500.
int32_t meshes_new_cell(cellnode_cells& table, int32_t count) {
  VEM_TRACE("meshes_new_cell_1");
  int32_t c = table.count + 1;
  if (c >= table.capacity)
    cellnode_resize(table, c, table.capacity + 500);
  else
    table.count = c;
  fresh_cell(table(c), count);
  return c;
}

int32_t meshes_new_node(meshes& mesh, double x, double y, uint16_t number) {
  VEM_TRACE("meshes_new_node_0");
  return meshes_new_node(mesh, x, y, 0.0, number);
}

// Gives the node position, number and body kind. The nodal value is not set here, so a caller that
// needs one assigns it afterwards, as meshes_copy_node does.
int32_t meshes_new_node(meshes& mesh, double x, double y, double z, uint16_t number) {
  VEM_TRACE("meshes_new_node_1");
  int32_t k = grow_by_step(mesh.nodes, mesh.node_step);
  ++mesh.changes;
  meshes_node& n = mesh.nodes(k);
  n.alive = 1;
  n.mark = 0;
  n.kind = meshes_body;
  n.number = number;
  n.image = 0;
  // Only the length is reset, so a reused slot keeps the storage of its former cell list.
  n.nodecells.length = 0;
  n.x = x;
  n.y = y;
  n.z = z;
  return k;
}

// Copies the record without telling nodes or neighbours; links that should name the target instead
// of the source are the caller's work.
void meshes_copy_cell(meshes_cell& target, const meshes_cell& source, int32_t count) {
  VEM_TRACE("meshes_copy_cell_0");
  target.alive = source.alive;
  target.basis = source.basis;
  target.region = source.region;
  target.mt = source.mt;
  for (int i = 0; i < 4; ++i) {
    target.flags[i] = source.flags[i];
    target.nabor[i] = source.nabor[i];
    target.bdid[i] = source.bdid[i];
  }
  target.error = source.error;
  target.value = source.value;
  for (int i = 0; i < 3; ++i) target.centroid[i] = source.centroid[i];
  const int32_t n = source.split.length;
  vectorb_resize(target.split, n, std::max(target.split.capacity, n));
  for (int32_t i = 1; i <= n; ++i) target.split(i) = source.split(i);
  // A source with fewer nodes limits the copy. The target list may grow but is not shortened, so
  // entries beyond count stay as they were.
  count = std::min(count, source.nodes.length);
  if (target.nodes.length < count)
    vectorl_resize(target.nodes, count, std::max(target.nodes.capacity, count));
  for (int32_t i = 1; i <= count; ++i) target.nodes(i) = source.nodes(i);
}

// Neighbour and node numbers are copied as they stand, so they mean something only where the
// numbering matches that of the source.
int32_t meshes_clone_cell(cellnode_cells& table, const meshes_cell& source, int32_t count) {
  VEM_TRACE("meshes_clone_cell_0");
  // The source may be a record of the table, which moves as it grows; its lists do not.
  const meshes_cell from = source;
  int32_t c = meshes_new_cell(table, count);
  meshes_copy_cell(table(c), from, count);
  return c;
}

int32_t meshes_copy_node(meshes& mesh, int32_t node) {
  VEM_TRACE("meshes_copy_node_0");
  return meshes_copy_node(mesh, mesh.nodes(node));
}

int32_t meshes_copy_node(meshes& mesh, const meshes_node& node) {
  VEM_TRACE("meshes_copy_node_1");
  // The node may be a record of this mesh, whose table moves as it grows; its list does not.
  const meshes_node source = node;
  int32_t k = meshes_new_node(mesh, source.x, source.y, source.z, source.number);
  // The cell list is carried over, but the periodic image stays 0 from meshes_new_node. Those
  // cells do not name the new node until the caller changes their node lists.
  meshes_node& n = mesh.nodes(k);
  n.kind = source.kind;
  n.alive = source.alive;
  n.value = source.value;
  vectorl_copyto(n.nodecells, source.nodecells);
  return k;
}

static void add_nodecell(meshes& mesh, int32_t node, int32_t cell) {
  // Lets callers pass a missing neighbour straight through: mesher2_midsides hands over nabor
  // values that are 0 on a boundary side.
  if (cell <= 0) return;
  if (!node_ok(mesh, node)) {
    dbg("NEW_NODECELL NODE %d CELL %d\n", node, cell);
    vem_fatal_here("BAD NODECELL");
  }
  vectorl& list = mesh.nodes(node).nodecells;
  // A cell stands at most once in the list when it is built through here, which lets the patch and
  // delete functions stop at the first find.
  if (vectorl_inlist(list, cell) != 0) return;
  const int32_t n = list.length + 1;
  // Capacity grows in steps of 8 entries, and only when the list is full.
  vectorl_resize(list, n, n > list.capacity ? list.capacity + 8 : list.capacity);
  list(n) = cell;
}

void meshes_new_nodecell(meshes& mesh, int32_t node, int32_t cell) {
  VEM_TRACE("meshes_new_nodecell_0");
  add_nodecell(mesh, node, cell);
}

void meshes_new_nodecell2(meshes& mesh, int32_t node, int32_t c1, int32_t c2) {
  VEM_TRACE("meshes_new_nodecell2_0");
  for (int32_t c : {c1, c2}) add_nodecell(mesh, node, c);
}

void meshes_new_nodecell3(meshes& mesh, int32_t node, int32_t c1, int32_t c2, int32_t c3) {
  VEM_TRACE("meshes_new_nodecell3_0");
  for (int32_t c : {c1, c2, c3}) add_nodecell(mesh, node, c);
}

void meshes_new_nodecell4(meshes& mesh, int32_t node, int32_t c1, int32_t c2, int32_t c3,
                          int32_t c4) {
  VEM_TRACE("meshes_new_nodecell4_0");
  for (int32_t c : {c1, c2, c3, c4}) add_nodecell(mesh, node, c);
}

void meshes_new_nodecell6(meshes& mesh, int32_t node, int32_t c1, int32_t c2, int32_t c3,
                          int32_t c4, int32_t c5, int32_t c6) {
  VEM_TRACE("meshes_new_nodecell6_0");
  for (int32_t c : {c1, c2, c3, c4, c5, c6}) add_nodecell(mesh, node, c);
}

// Replaces the entry in place, so the list keeps its length and order. An old cell missing from
// the list is fatal, because the links were then already broken. The new cell is not checked for
// being listed already.
void meshes_fix_nodecell(meshes& mesh, int32_t node, int32_t old_cell, int32_t new_cell) {
  VEM_TRACE("meshes_fix_nodecell_0");
  int32_t at = node_ok(mesh, node) ? vectorl_inlist(mesh.nodes(node).nodecells, old_cell) : 0;
  if (at == 0) vem_fatal_here("BAD NODECELL PATCH ");
  mesh.nodes(node).nodecells(at) = new_cell;
}

// Deleting a cell that the node does not list is fatal, so each entry has to be removed exactly
// once.
void meshes_delete_nodecell(meshes& mesh, int32_t node, int32_t cell) {
  VEM_TRACE("meshes_delete_nodecell_0");
  int32_t at = node_ok(mesh, node) ? vectorl_inlist(mesh.nodes(node).nodecells, cell) : 0;
  if (at == 0) vem_fatal_here("BAD NODECELL DELETE ");
  vectorl_delete_index(mesh.nodes(node).nodecells, at);
}

// Redirects one neighbour link, with signed numbers allowed. For cell -7, old 3 and new 5 it looks
// in cell 7 for the entry -3 and writes -5 there.
void meshes_fix_nabor(meshes& mesh, int32_t cell, int32_t old_nabor, int32_t new_nabor) {
  VEM_TRACE("meshes_fix_nabor_0");
  // Zero stands for no neighbour, so a caller can patch across a boundary side without testing
  // first.
  if (cell == 0) return;
  const int32_t sign = cell < 0 ? -1 : 1;
  const int32_t c = cell * sign;
  if (cell_ok(mesh, c)) {
    meshes_cell& r = mesh.cells(c);
    // Only the first matching side changes. Finding none, like a cell number out of range, ends in
    // the fatal error below.
    for (int s = 0; s < sides(r.basis); ++s)
      if (sign * r.nabor[s] == old_nabor) {
        r.nabor[s] = sign * new_nabor;
        return;
      }
    if (FILE* f = debug_stream()) {
      std::fprintf(f, "FIX_NABOR cell %d  from %d to %d (%d", c, old_nabor, new_nabor, r.nabor[0]);
      for (int s = 1; s < sides(r.basis); ++s) std::fprintf(f, ",%d", r.nabor[s]);
      std::fprintf(f, ")\n");
    }
  }
  vem_fatal_here("BAD NABOR PATCH");
}

// Detaches the cell from its neighbours but not from its nodes. Their nodecells entries have to be
// removed by the caller, and beforehand, because the node numbers are zeroed here.
void meshes_delete_cell(meshes& mesh, int32_t cell) {
  VEM_TRACE("meshes_delete_cell_0");
  if (!cell_ok(mesh, cell)) return;
  ++mesh.changes;
  meshes_cell& r = mesh.cells(cell);
  r.alive = 0;
  r.region = 0;
  r.mt = 0;
  // The last cell gives its slot back at once. Any other leaves a hole that meshes_cell_compress
  // closes later.
  if (cell == mesh.cells.count)
    --mesh.cells.count;
  else
    ++mesh.deleted_cells;
  if (r.split.length > 0) vectorb_free(r.split);
  const int ns = sides(mesh.basis);
  for (int s = 0; s < ns; ++s) {
    const int32_t n = r.nabor[s];
    if (n > 0 && n <= mesh.cells.capacity) {
      meshes_cell& other = mesh.cells(n);
      // Without this the neighbour would keep a link to a dead cell, which the consistency check
      // reports as nonreciprocal.
      for (int t = 0; t < ns; ++t)
        if (other.nabor[t] == cell) other.nabor[t] = 0;
    }
    // Negative links are neither followed nor cleared here.
    if (n > 0) r.nabor[s] = 0;
  }
  // With zeros in place meshes_cell_compress does not try to remove this cell from node lists a
  // second time.
  for (int32_t k = 1; k <= r.nodes.length; ++k) r.nodes(k) = 0;
}

// Removes the node's pair from the periodic pairs.
static void drop_pair(meshes& mesh, int32_t node) {
  for (int32_t i = 1; i <= mesh.periodic.length; ++i)
    if (mesh.periodic.index(i) == node) {
      // Deleting shifts the later pairs, so the loop must not go on with the old index. Only the
      // first pair keyed by the node goes; pairs naming it as partner stay.
      vectorll_delete_index(mesh.periodic, i);
      return;
    }
}

static void drop_from_list(vector2l& lists, int32_t k, int32_t node) {
  if (k >= 1 && k <= lists.length) vectorl_delete(lists(k), node);
}

// Marks the node dead and takes it out of the lists that its kind says it stands in. The table
// count does not drop, even for the last node. Dead nodes of other kinds leave the boundary lists
// when meshes_node_compress drops them.
void meshes_delete_node(meshes& mesh, int32_t node) {
  VEM_TRACE("meshes_delete_node_0");
  if (!node_ok(mesh, node)) return;
  ++mesh.changes;
  meshes_node& n = mesh.nodes(node);
  n.nodecells.length = 0;
  n.alive = 0;
  const domain* d = mesh.dom;
  if (n.kind == meshes_edge) {
    drop_from_list(mesh.bnodes, n.number, node);
    bool periodic = false;
    if (d != nullptr && n.number >= 1 && n.number <= d->edges.count) {
      const edge& e = d->edges(n.number);
      // A node on an edge may also be listed under the faces meeting there, so each of those lists
      // is cleaned.
      if (mesh.fnodes.length > 0)
        for (int32_t i = 1; i <= e.faces.length; ++i) drop_from_list(mesh.fnodes, e.faces(i), node);
      // Either field being set marks an edge that takes part in a periodic match, so its nodes may
      // have pairs.
      periodic = e.periodic != 0 || e.image != 0;
    }
    if (periodic && n.image != 0) drop_pair(mesh, node);
  } else if (n.kind == meshes_face) {
    drop_from_list(mesh.fnodes, n.number, node);
    if (d != nullptr && n.number >= 1 && n.number <= d->faces.count &&
        d->faces(n.number).image != 0 && n.image != 0)
      drop_pair(mesh, node);
  }
  ++mesh.deleted_nodes;
}

// Loads a cell into the work record that the Jacobian, interpolation and coordinate routines use.
// It has to run again for another cell, or when nodes of this one have moved.
void meshes_localize(const meshes& mesh, int32_t cell, elements_context& context, int mode) {
  VEM_TRACE("meshes_localize_0");
  const meshes_cell& c = mesh.cells(cell);
  elements_work& w = context.work;
  context.region = c.region;
  w.basis = c.basis;
  // Above first order the Jacobian differs from point to point, so users of the context evaluate
  // it again where they need it.
  w.varying_jacobian = order(c.basis) > 1 ? 1 : 0;
  for (int s = 0; s < sides(c.basis); ++s) context.nabors[s] = c.nabor[s];
  // The count follows the basis of the mesh, not of the cell, but passes neither the cell's list
  // nor the fixed arrays. A tri6 cell in a mesh still set to tri3 loads its three corners.
  const int n = std::min({functions(mesh.basis), c.nodes.length, basisfun_max_functions});
  for (int k = 0; k < n; ++k) {
    const int32_t node = c.nodes(k + 1);
    context.nodes[k] = node;
    if (!node_ok(mesh, node)) {
      // A missing node is put at the origin so that no stale coordinates of an earlier cell
      // remain.
      w.node_xyz[k][0] = w.node_xyz[k][1] = w.node_xyz[k][2] = 0;
      continue;
    }
    const meshes_node& p = mesh.nodes(node);
    // Mode 2 takes the node's second position. The other modes read x, y and z as one array, which
    // relies on the three members standing next to each other in that order.
    const double* xyz = mode == 2 ? p.second : &p.x;
    for (int i = 0; i < 3; ++i) w.node_xyz[k][i] = xyz[i];
  }
  const int dim = dimension(c.basis);
  // The centroid value holds for the whole of a linear cell and is a starting point for a curved
  // one.
  if (dim >= 1 && dim <= 3) elements_jacobian(basisfun_centroids[dim - 1].l, w);
}

// Replaces the target's nodes and cells by copies. Boundary lists, face lists, periodic pairs and
// the finder are emptied rather than copied, so a user of the copy that needs them has to build
// them anew.
void meshes_mesh_copy(meshes& target, const meshes& source, uint8_t copy_domain) {
  VEM_TRACE("meshes_mesh_copy_0");
  ++target.changes;
  cellnode_free(target.nodes);
  cellnode_free(target.cells);
  // A domain the target owned before is not the one it takes now.
  if (target.owns_domain && target.dom != source.dom) domain_free(target.dom);
  // Ownership follows the copy: with copy_domain 0 both meshes share one domain and the target
  // must not free it.
  target.owns_domain = copy_domain;
  target.dom = copy_domain ? domain_domain_copy(source.dom) : source.dom;
  target.node_step = source.node_step;
  target.cell_step = source.cell_step;
  target.deleted_cells = source.deleted_cells;
  target.deleted_nodes = source.deleted_nodes;
  target.window = source.window;
  for (int i = 0; i < 2; ++i) target.carried16[i] = source.carried16[i];
  for (int i = 0; i < 4; ++i) target.carried32[i] = source.carried32[i];
  target.basis = source.basis;
  target.new_basis = source.new_basis;
  target.report = source.report;
  target.renumbered = 0;
  // The mesh flags are reset, so switches such as the drawing of swaps do not carry over.
  target.flags[0] = target.flags[1] = 0;
  vectorl_free(target.extra);
  vector2l_free(target.bnodes, 1);
  vector2l_free(target.fnodes, 1);
  vectorll_free(target.periodic);
  finder_free(target.find);
  const int n = functions(source.basis);
  // Dead records are copied too, in table order. Cell and node numbers therefore stay the same as
  // in the source, which keeps the copied links right and the copied deletion counts true.
  for (int32_t c = 1; c <= source.cells.count; ++c)
    meshes_clone_cell(target.cells, source.cells(c), n);
  for (int32_t k = 1; k <= source.nodes.count; ++k) meshes_copy_node(target, source.nodes(k));
}

// Empties the mesh but leaves the record itself usable; meshes_release frees that.
void meshes_free(meshes& mesh, uint8_t free_domain) {
  VEM_TRACE("meshes_free_0");
  ++mesh.changes;
  cellnode_free(mesh.cells);
  cellnode_free(mesh.nodes);
  vectorl_free(mesh.extra);
  vector2l_free(mesh.bnodes, 1);
  vector2l_free(mesh.fnodes, 1);
  vectorll_free(mesh.periodic);
  finder_free(mesh.find);
  vector2l_free(mesh.fans.cells, 1);
  vector2l_free(mesh.fans.other, 1);
  for (vectorl* v : {&mesh.fans.old_cells, &mesh.fans.made, &mesh.fans.gone, &mesh.order_scratch,
                     &mesh.regrid_order})
    vectorl_free(*v);
  gromesh2_release(mesh);
  vectord_free(mesh.regrid_errors);
  mesh.deleted_cells = mesh.deleted_nodes = 0;
  // Freed only when the caller asks and the mesh owns it; clearing the flag afterwards prevents a
  // second free.
  if (free_domain && mesh.owns_domain) {
    domain_free(mesh.dom);
    mesh.owns_domain = 0;
  }
}

// ---- Renumbering, boundary nodes, lookups -------------------------------------------------

static void renode(meshes& mesh, int32_t cell, const int32_t* nodes, int n, basisfun_code code) {
  meshes_cell& c = mesh.cells(cell);
  if (c.nodes.length < n) vectorl_resize(c.nodes, n, std::max(c.nodes.capacity, n));
  // A node number of 0 or below keeps the entry already there, so a caller can change some corners
  // and leave the others.
  for (int k = 0; k < n; ++k)
    if (nodes[k] > 0) c.nodes(k + 1) = nodes[k];
  c.basis = code;
  // Records that node lists changed. The nodecells of old and new nodes are not touched, so the
  // caller patches them.
  mesh.renumbered = 1;
  ++mesh.changes;
}

void meshes_renode3(meshes& mesh, int32_t cell, int32_t p, int32_t q, int32_t r) {
  VEM_TRACE("meshes_renode3_0");
  const int32_t nodes[] = {p, q, r};
  renode(mesh, cell, nodes, 3, basisfun_code::tri3);
}

void meshes_renode4(meshes& mesh, int32_t cell, int32_t p, int32_t q, int32_t r, int32_t s) {
  VEM_TRACE("meshes_renode4_0");
  const int32_t nodes[] = {p, q, r, s};
  renode(mesh, cell, nodes, 4, basisfun_code::tet4);
}

// Side 1 runs from corner 2 to 3, side 2 from 3 to 1, side 3 from 1 to 2. Direction counts: in a
// cell (10,20,30), the ends 20,30 give 1, while 30,20 give 0.
uint16_t meshes_find_side(const meshes& mesh, int32_t cell, int32_t a, int32_t b) {
  VEM_TRACE("meshes_find_side_0");
  const vectorl& n = mesh.cells(cell).nodes;
  for (int k = 1; k <= 3; ++k)
    if (n(k % 3 + 1) == a && n((k + 1) % 3 + 1) == b) return static_cast<uint16_t>(k);
  return 0;
}

// Puts m between two neighbouring entries of the edge's list, whichever way round a and b stand.
// In 4 9 6, the ends 9 and 6 put 12 in slot 3, giving 4 9 12 6; the ends 9 and 4 would give 4 12 9
// 6.
uint8_t meshes_insert_bnode(meshes& mesh, uint16_t edge, int32_t a, int32_t b, int32_t m) {
  VEM_TRACE("meshes_insert_bnode_0");
  // An edge without a list has no order to keep, so this counts as success.
  if (edge > mesh.bnodes.length) return 1;
  vectorl& list = mesh.bnodes(edge);
  const int32_t n = list.length;
  // The list is lengthened before the search to make room for the shift; if no place is found, the
  // length is put back below.
  vectorl_resize(list, n + 1, n + 1 > list.capacity ? n + 1 + n / 2 + 8 : list.capacity);
  for (int32_t i = 1; i <= n; ++i) {
    if (list(i) != a) continue;
    int32_t at = 0;
    if (i > 1 && list(i - 1) == b)
      at = i;
    else if (i < n && list(i + 1) == b)
      at = i + 1;
    // This a has no b beside it; the search goes on in case a stands in the list again.
    if (at == 0) continue;
    // Shifts from the end backwards, since going forwards would overwrite entries not yet moved.
    for (int32_t j = n; j >= at; --j) list(j + 1) = list(j);
    list(at) = m;
    return 1;
  }
  list.length = n;
  if (FILE* f = debug_stream()) {
    std::fprintf(f, "INSERT_BNODE SEG %d, NODES (%d,%d)\n", edge, a, b);
    vectorl_print(f, list, "NBLIST");
    meshes_print(f, mesh, "BAD INSERT");
  }
  return 0;
}

// The face lists are sized to the domain's faces on first use. Without a domain the face count is
// 0 and the node is silently not listed, as with a face number out of range.
void meshes_insert_fnode(meshes& mesh, uint16_t face, int32_t m) {
  VEM_TRACE("meshes_insert_fnode_0");
  const int32_t faces = mesh.dom != nullptr ? mesh.dom->faces.count : 0;
  if (mesh.fnodes.length < faces)
    vector2l_resize(mesh.fnodes, faces, std::max(mesh.fnodes.capacity, faces));
  if (face >= 1 && face <= faces) vectorl_enlist(mesh.fnodes(face), m);
}

// Twice the signed area of the triangle o, u, v: positive when it runs counterclockwise.
static double cross(const pointd& o, const pointd& u, const pointd& v) {
  return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
}

// The corners must run counterclockwise. The tolerance is a fraction of twice the cell's area: for
// (0,0), (1,0), (0,1) and 0.01, the point (0.5,-0.005) counts as inside and (0.5,-0.02) does not.
uint8_t meshes_incell(const pointd& a, const pointd& b, const pointd& c, const pointd& p,
                      double tolerance) {
  VEM_TRACE("meshes_incell_0");
  const double t = tolerance * cross(a, b, c);
  return cross(a, b, p) >= -t && cross(b, c, p) >= -t && cross(c, a, p) >= -t;
}

// Finds the domain edge that a line between two boundary nodes can lie on, or 0. A body or face
// node at either end gives 0, and so do nodes on two different edges.
uint16_t meshes_common_edge(const meshes& mesh, int32_t a, int32_t b) {
  VEM_TRACE("meshes_common_edge_0");
  const domain* d = mesh.dom;
  if (d == nullptr || !node_ok(mesh, a) || !node_ok(mesh, b)) return 0;
  const meshes_node* p = &mesh.nodes(a);
  const meshes_node* q = &mesh.nodes(b);
  auto joint_of = [&](const meshes_node* n) -> const joint* {
    return n->number >= 1 && n->number <= d->joints.count ? &d->joints(n->number) : nullptr;
  };
  if (p->kind == meshes_joint && q->kind == meshes_joint) {
    const joint* j = joint_of(p);
    const joint* k = joint_of(q);
    if (j == nullptr || k == nullptr) return 0;
    // When two edges join the same two joints, the one listed first at j is returned.
    for (int32_t i = 1; i <= j->edges.length; ++i)
      if (uint16_t e = edges_if_edge(*k, j->edges(i))) return e;
    return 0;
  }
  // Ordered so that p is the joint, leaving one mixed case to handle.
  if (p->kind == meshes_edge && q->kind == meshes_joint) std::swap(p, q);
  if (p->kind == meshes_joint && q->kind == meshes_edge) {
    const joint* j = joint_of(p);
    return j != nullptr && edges_if_edge(*j, q->number) ? q->number : 0;
  }
  if (p->kind == meshes_edge && q->kind == meshes_edge && p->number == q->number) return p->number;
  return 0;
}

// ---- Geometry and nodal values ------------------------------------------------------------

namespace {

struct centroid_weights {
  int nodes;
  int dims;  // coordinates summed
  double w[3];
  int upto[3];  // weight w[i] for nodes up to upto[i]
};

// Values of the Lagrange functions at the reference centroid, by group of nodes.
bool weights_of(basisfun_code b, centroid_weights& cw) {
  using bc = basisfun_code;
  // Weight times group size adds up to 1 in each case, as interpolating a constant requires: for
  // tet20, 4 * 0.0390625 - 12 * 0.0703125 + 4 * 0.421875 = 1.
  switch (b) {
    case bc::tri3: cw = {3, 2, {1.0 / 3, 0, 0}, {3, 3, 3}}; return true;
    case bc::tri6: cw = {6, 2, {-1.0 / 9, 4.0 / 9, 0}, {3, 6, 6}}; return true;
    case bc::tri9: cw = {9, 2, {-1.0 / 6, 0.25, 0}, {3, 9, 9}}; return true;
    case bc::tet4: cw = {4, 3, {0.25, 0, 0}, {4, 4, 4}}; return true;
    case bc::tet10: cw = {10, 3, {-0.125, 0.25, 0}, {4, 10, 10}}; return true;
    case bc::tet20: cw = {20, 3, {0.0390625, -0.0703125, 0.421875}, {4, 16, 20}}; return true;
    default: return false;
  }
}

const meshes_node& node_of(const meshes& mesh, const meshes_cell& c, int k) {
  return mesh.nodes(c.nodes(k));
}

point3d xyz_of(const meshes_node& n) { return point3d{n.x, n.y, n.z}; }

// The signed determinant of the Jacobian at the record's last point, in the orientation of
// the triple product (p2 - p1) x (p3 - p1) . (p4 - p1) for tetrahedra, so that a straight
// curved-basis cell measures as its linear cell does.
double signed_det(const elements_work& w, int dim) {
  const double(*J)[4] = w.jac;
  if (dim == 2) return J[0][0] * J[1][1] - J[0][1] * J[1][0];
  double d = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) +
             J[0][1] * (J[1][2] * J[2][0] - J[1][0] * J[2][2]) +
             J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
  // The dependent fourth coordinate makes the Jacobian's columns x1 - x4, x2 - x4, x3 - x4,
  // whose determinant is minus the triple product.
  return -d;
}

// Integrates the signed determinant over the reference cell, whose own measure is the factor: 1/2
// for a triangle, 1/6 for a tetrahedron. The cell must be a record of mesh.cells itself, because
// its index comes from its address; a copy would give a meaningless one.
double rule_measure(const meshes& mesh, const meshes_cell& c, int rule, int dim, double factor) {
  elements_context context{};
  // The cell's index is its position in the table.
  meshes_localize(mesh, static_cast<int32_t>(&c - mesh.cells.data) + 1, context, 0);
  const quature_rule r = quature_vrule(rule);
  double sum = 0;
  for (int i = 0; i < r.count; ++i) {
    // Evaluated afresh at each point, since the sides may be curved.
    elements_jacobian(r.points[i].lc, context.work);
    sum += factor * signed_det(context.work, dim) * r.points[i].weight;
  }
  return sum;
}

constexpr int four_point_triangle_rule = 7;
constexpr int five_point_tetrahedron_rule = 10;

}  // namespace

// Weights all nodes of the cell's own basis, so curved sides pull the centroid along. A basis
// without weights is fatal.
void meshes_set_centroid(const meshes& mesh, meshes_cell& cell) {
  VEM_TRACE("meshes_set_centroid_0");
  cell.centroid[0] = cell.centroid[1] = cell.centroid[2] = 0;
  centroid_weights cw;
  if (!weights_of(cell.basis, cw)) {
    dbg("MESH BASIS=%d  CELL BASIS=%d\n", basisfun_index(mesh.basis), basisfun_index(cell.basis));
    vem_fatal_here("Illegal Basis");
  }
  // Nodes come in groups that share a weight, and the group advances as k passes its end: for
  // tet20 at 4 and 16.
  int group = 0;
  for (int k = 1; k <= cw.nodes; ++k) {
    while (k > cw.upto[group]) ++group;
    const meshes_node& n = node_of(mesh, cell, k);
    const double xyz[3] = {n.x, n.y, n.z};
    // Triangles sum two coordinates only, so the third stays at the 0 set above.
    for (int i = 0; i < cw.dims; ++i) cell.centroid[i] += cw.w[group] * xyz[i];
  }
}

void meshes_set_centroid(meshes& mesh, int32_t cell) {
  VEM_TRACE("meshes_set_centroid_1");
  meshes_set_centroid(mesh, mesh.cells(cell));
}

// The result is signed, an area for triangles and a volume for tetrahedra. A negative value means
// the nodes run the wrong way round, and meshes_check_mesh relies on that to find inverted cells.
double meshes_cell_area(const meshes& mesh, const meshes_cell& c) {
  VEM_TRACE("meshes_cell_area_0");
  using bc = basisfun_code;
  switch (c.basis) {
    case bc::tri3: {
      const meshes_node &a = node_of(mesh, c, 1), &b = node_of(mesh, c, 2),
                        &d = node_of(mesh, c, 3);
      // The corners (0,0), (2,0), (0,1) give 1; with two of them exchanged the result is -1.
      return 0.5 * ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x));
    }
    case bc::tri6:
    case bc::tri9: return rule_measure(mesh, c, four_point_triangle_rule, 2, 0.5);
    case bc::tet4: {
      const point3d p1 = xyz_of(node_of(mesh, c, 1)), p2 = xyz_of(node_of(mesh, c, 2)),
                    p3 = xyz_of(node_of(mesh, c, 3)), p4 = xyz_of(node_of(mesh, c, 4));
      const double ux = p2.x - p1.x, uy = p2.y - p1.y, uz = p2.z - p1.z;
      const double vx = p3.x - p1.x, vy = p3.y - p1.y, vz = p3.z - p1.z;
      const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      // A face without area bounds no volume; the plane of it would be a fatal null plane.
      if (nx == 0 && ny == 0 && nz == 0) return 0;
      plane pl;
      planed_plane_params(pl, p1, p2, p3);
      // The product stands for the triple product of the edges from p1, so its sign tells on which
      // side of the first face p4 lies.
      return pl.cross * planed_plane_distance(pl, p4) / 6;
    }
    case bc::tet10:
    case bc::tet20: return rule_measure(mesh, c, five_point_tetrahedron_rule, 3, 1.0 / 6);
    default: return 0;
  }
}

double meshes_cell_area(const meshes& mesh, int32_t cell) {
  VEM_TRACE("meshes_cell_area_1");
  return meshes_cell_area(mesh, mesh.cells(cell));
}

namespace {

// The two overloads let one template serve lists that hold vectors and lists that hold pointers to
// them.
vectord& field_of(vector2d& fields, int32_t i) { return fields(i); }
vectord& field_of(vectorvd& fields, int32_t i) { return *fields(i); }

template <class Fields>
void nodal_values(const meshes& mesh, int32_t node, Fields& fields, elements_context& context,
                  basisfun_code basis) {
  // Gives a node its value in each field by interpolation. The context must be loaded for the cell
  // to interpolate in, and the fields must already hold values at that cell's nodes.
  const meshes_node& n = mesh.nodes(node);
  const double global[3] = {n.x, n.y, n.z};
  double local[5] = {};
  elements_get_lcoords(local, global, context.work, 0.5);
  // The local point is known only now, so a curved cell needs its Jacobian evaluated there.
  if (context.work.varying_jacobian) elements_jacobian(local, context.work);
  const int32_t count = mesh.nodes.count;
  for (int32_t i = 1; i <= fields.length; ++i) {
    vectord& f = field_of(fields, i);
    // Grown to the capacity of the node table rather than its count, so adding nodes one by one
    // does not reallocate the field each time.
    if (f.capacity < count) vectord_resize(f, f.length, std::max(mesh.nodes.capacity, count));
    // Raises the length over nodes that may have no value yet; only the entry of this node is
    // written below.
    if (f.length < count) f.length = count;
    f(node) = cellnode_interpu(basis, local, context, f);
  }
}

}  // namespace

void meshes_nodalu(const meshes& mesh, int32_t node, vector2d& fields, elements_context& context,
                   basisfun_code basis) {
  VEM_TRACE("meshes_nodalu_0");
  nodal_values(mesh, node, fields, context, basis);
}

void meshes_nodalu(const meshes& mesh, int32_t node, vectorvd& fields, elements_context& context,
                   basisfun_code basis) {
  VEM_TRACE("meshes_nodalu_1");
  nodal_values(mesh, node, fields, context, basis);
}

static void point_values(vectord& result, const double* global, vector2d& fields,
                         elements_context& context, basisfun_code basis) {
  const int dim = dimension(basis);
  // An earlier call may have left the Jacobian of some other point in the context; for curved
  // cells it is set back to the centroid before the local coordinates are sought.
  if (context.work.varying_jacobian && dim >= 1 && dim <= 3)
    elements_jacobian(basisfun_centroids[dim - 1].l, context.work);
  double local[5] = {};
  elements_get_lcoords(local, global, context.work, 0.5);
  const int32_t n = fields.length;
  vectord_resize(result, n, std::max(result.capacity, n));
  for (int32_t i = 1; i <= n; ++i) result(i) = cellnode_interpu(basis, local, context, fields(i));
}

void meshes_pointu(vectord& result, const pointd& point, vector2d& fields,
                   elements_context& context, basisfun_code basis) {
  VEM_TRACE("meshes_pointu_0");
  const double global[3] = {point.x, point.y, 0};
  point_values(result, global, fields, context, basis);
}

void meshes_pointu(vectord& result, const point3d& point, vector2d& fields,
                   elements_context& context, basisfun_code basis) {
  VEM_TRACE("meshes_pointu_1");
  const double global[3] = {point.x, point.y, point.z};
  point_values(result, global, fields, context, basis);
}

// ---- Compression and node lists -----------------------------------------------------------

void meshes_cell_compress(meshes& mesh) {
  VEM_TRACE("meshes_cell_compress_0");
  ++mesh.changes;
  const int n = functions(mesh.basis);
  const int32_t old = mesh.cells.count;
  // Maps old cell numbers to new ones, with 0 for a dropped cell. Cells 1 and 3 alive with 2 dead
  // give 1, 0, 2.
  vectorl map{};
  vem_scope<vectorl, vectorl_free> hold_map(map);
  vectorl_resize(map, old, old);
  int32_t k = 0;
  bool moved = false;
  for (int32_t i = 1; i <= old; ++i) {
    meshes_cell& c = mesh.cells(i);
    if (c.alive) {
      map(i) = ++k;
      // k never exceeds i, so the copy lands on a dead record or on one already moved, and no live
      // cell is lost.
      if (k < i) {
        meshes_cell& to = mesh.cells(k);
        meshes_copy_cell(to, c, n);
        vectorb_free(c.split);
        // The nodes' lists are patched as the cell moves. Whatever held slot k before has already
        // been taken out of those lists or renumbered, so the number does not become ambiguous.
        for (int j = 1; j <= n && j <= to.nodes.length; ++j)
          if (to.nodes(j) > 0) meshes_fix_nodecell(mesh, to.nodes(j), i, k);
        moved = true;
      }
    } else {
      map(i) = 0;
      // Cells removed by meshes_delete_cell have zeros here; others marked dead still stand in the
      // lists of their nodes.
      for (int j = 1; j <= c.nodes.length; ++j)
        if (c.nodes(j) > 0) meshes_delete_nodecell(mesh, c.nodes(j), i);
    }
  }
  // Moved cells leave live-looking records behind, which must not be taken for cells.
  for (int32_t i = k + 1; i <= old; ++i) mesh.cells(i).alive = 0;
  mesh.cells.count = k;
  const int ns = sides(mesh.basis);
  auto renumbered = [&](int32_t c) { return c >= 1 && c <= old ? map(c) : 0; };
  // A neighbour may have a higher number than the cell, so the links wait until the map is
  // complete.
  for (int32_t i = 1; i <= k; ++i) {
    meshes_cell& c = mesh.cells(i);
    // The sign of a link is kept and only the number behind it is mapped; a link to a dropped cell
    // becomes 0.
    for (int s = 0; s < ns; ++s) {
      if (c.nabor[s] > 0)
        c.nabor[s] = renumbered(c.nabor[s]);
      else if (c.nabor[s] < 0)
        c.nabor[s] = -renumbered(-c.nabor[s]);
    }
  }
  // The finder depends on cell numbers, which have changed only if some cell moved.
  if (moved) mesh.find.built = 0;
  mesh.deleted_cells = 0;
}

// Squeezes out dead nodes and returns the map from old to new numbers, 0 for a dropped node, so
// the caller can move its own data the same way. Cell numbers stay as they are, so the nodes' cell
// lists need no renumbering.
void meshes_node_compress(meshes& mesh, vectorl& map) {
  VEM_TRACE("meshes_node_compress_0");
  ++mesh.changes;
  const int32_t old = mesh.nodes.count;
  vectorl_resize(map, old, std::max(map.capacity, old));
  int32_t k = 0;
  for (int32_t i = 1; i <= old; ++i) {
    map(i) = 0;
    meshes_node& p = mesh.nodes(i);
    if (!p.alive) continue;
    map(i) = ++k;
    if (k == i) continue;
    meshes_node& q = mesh.nodes(k);
    q.lead[1] = p.lead[1];
    q.alive = p.alive;
    q.kind = p.kind;
    q.number = p.number;
    q.image = p.image;
    q.value = p.value;
    q.x = p.x;
    q.y = p.y;
    q.z = p.z;
    vectorl_copyto(q.nodecells, p.nodecells);
    // The moved list would otherwise remain in the old record as well.
    p.nodecells.length = 0;
  }
  mesh.nodes.count = k;
  auto renumbered = [&](int32_t n) { return n >= 1 && n <= old ? map(n) : 0; };
  // Only the slots of the mesh's basis are renumbered, so mesh.basis has to match the nodes the
  // cells really hold.
  const int nn = functions(mesh.basis);
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    vectorl& nodes = mesh.cells(c).nodes;
    for (int j = 1; j <= nn && j <= nodes.length; ++j)
      if (nodes(j) > 0) nodes(j) = renumbered(nodes(j));
  }
  for (int32_t i = 1; i <= mesh.extra.length; ++i)
    if (mesh.extra(i) > 0) mesh.extra(i) = renumbered(mesh.extra(i));
  // The boundary lists and, in three dimensions, the face lists keep their order.
  for (vector2l* lists : {&mesh.bnodes, &mesh.fnodes})
    for (int32_t e = 1; e <= lists->length; ++e) {
      vectorl& list = (*lists)(e);
      // Kept entries move down within the list itself; kept never passes i, so nothing unread is
      // overwritten.
      int32_t kept = 0;
      for (int32_t i = 1; i <= list.length; ++i)
        if (int32_t m = renumbered(list(i))) list(++kept) = m;
      list.length = kept;
    }
  // A live node whose periodic partner was dropped is fatal, so partners must be deleted together
  // or the image cleared first.
  for (int32_t i = 1; i <= k; ++i) {
    meshes_node& p = mesh.nodes(i);
    if (p.image <= 0) continue;
    const int32_t was = p.image;
    p.image = renumbered(was);
    if (p.image == 0) {
      dbg("COMPRESSED NODE %d IMAGE WAS %d IS %d\n", i, was, 0);
      vem_fatal_here("Corrupt Periodic Image  Map");
    }
  }
  // Pairs are renumbered by key and partner; a pair whose key node is gone is removed.
  for (int32_t i = 1; i <= mesh.periodic.length;) {
    const int32_t key = renumbered(mesh.periodic.index(i));
    if (key == 0) {
      vectorll_delete_index(mesh.periodic, i);  // the next pair moves into slot i
      continue;
    }
    mesh.periodic.index(i) = key;
    mesh.periodic.value(i) = renumbered(mesh.periodic.value(i));
    ++i;
  }
  mesh.deleted_nodes = 0;
  // Node numbers may have changed, so the finder has to be built again before its next use.
  mesh.find.built = 0;
}

namespace {

template <class Fields>
void compress_fields(meshes& mesh, Fields& fields) {
  // Taken before the compression, which lowers the count that the old field entries were numbered
  // by.
  const int32_t old = mesh.nodes.count;
  vectorl map{};
  vem_scope<vectorl, vectorl_free> hold_map(map);
  meshes_node_compress(mesh, map);
  const int32_t now = mesh.nodes.count;
  for (int32_t i = 1; i <= fields.length; ++i) {
    vectord& f = field_of(fields, i);
    const int32_t last = std::min(old, f.length);
    // New numbers are never larger than old ones, so rising order allows moving in place: values
    // 5, 7, 9 with node 2 dead become 5, 9.
    for (int32_t j = 1; j <= last; ++j)
      if (map(j) > 0) f(map(j)) = f(j);
    vectord_resize(f, now, std::max(f.capacity, now));
  }
  mesh.deleted_nodes = 0;
}

}  // namespace

void meshes_node_compress(meshes& mesh, vector2d& fields) {
  VEM_TRACE("meshes_node_compress_1");
  compress_fields(mesh, fields);
}

void meshes_node_compress(meshes& mesh, vectorvd& fields) {
  VEM_TRACE("meshes_node_compress_3");
  compress_fields(mesh, fields);
}

// Throws the map away, so it suits callers that keep no nodal values; those with fields use the
// overloads above.
void meshes_node_compress(meshes& mesh) {
  VEM_TRACE("meshes_node_compress_2");
  vectorl map{};
  vem_scope<vectorl, vectorl_free> hold_map(map);
  meshes_node_compress(mesh, map);
  mesh.deleted_nodes = 0;
}

// Gathers the first count nodes of the cells around a node, the node itself included. A count of 3
// on triangles gives the corners only, whatever the basis.
void meshes_list_nodes(const meshes& mesh, int32_t node, vectorl& result, int32_t count) {
  VEM_TRACE("meshes_list_nodes_0");
  result.length = 0;
  const vectorl& cells = mesh.nodes(node).nodecells;
  for (int32_t i = 1; i <= cells.length; ++i) {
    const vectorl& nodes = mesh.cells(cells(i)).nodes;
    for (int32_t j = 1; j <= count && j <= nodes.length; ++j) vectorl_insert(result, nodes(j));
  }
}

// ---- Consistency check and grid report ----------------------------------------------------

namespace {

// Questions are put only in a windowed run outside batch mode; otherwise the first fault becomes a
// fatal error at the end of the check.
bool asks_by_default() { return gfx_windowed() && pdedat_batch_mode == 0; }

meshes_check_hooks check_hooks{asks_by_default, gfx_yesnomessage};

// Indexed by the node's kind, from 0 to 5, like the names below; the last two kinds have a letter
// but no name.
const char kind_letters[] = "ijefxp";
const char* const kind_names[] = {"Body", "Joint", "Edge", "Face", "", ""};

// A number in the report's ten-column form.
std::string fmt(double v) {
  strings s{};
  strings_scope hold(s);
  strings_fmt(s, v);
  return std::string(s.text, static_cast<size_t>(s.length));
}

std::string basis_name(basisfun_code b) {
  if (!basisfun_known(b)) return std::string();
  const char* name = basisfun_names + 8 * basisfun_index(b);
  // Names stand in fields of 8 characters, and one that fills its field has no terminator to stop
  // at.
  return std::string(name, strnlen(name, 8));
}

void coordinates(FILE* out, const meshes_node& n, int dim, bool first_padded) {
  const double xyz[3] = {n.x, n.y, n.z};
  for (int i = 0; i < dim && i < 3; ++i)
    std::fprintf(out, i == 0 && first_padded ? " %10s " : "%10s ", fmt(xyz[i]).c_str());
}

// The boundary-condition code of a node of an edge's list (edge_list > 0): the joint's for a
// joint node, else the edge's; of a face list: the joint's, edge's or face's by the kind.
uint16_t bc_of(const domain& d, const meshes_node& n, int32_t edge_list) {
  const int32_t k = n.number;
  if (n.kind == meshes_joint) return k >= 1 && k <= d.joints.count ? d.joints(k).bc : 0;
  if (edge_list > 0) return edge_list <= d.edges.count ? d.edges(edge_list).bc : 0;
  if (n.kind == meshes_edge) return k >= 1 && k <= d.edges.count ? d.edges(k).bc : 0;
  if (n.kind == meshes_face) return k >= 1 && k <= d.faces.count ? d.faces(k).bc : 0;
  return 0;
}

void list_lines(FILE* out, const meshes& mesh, const vectorl& list, int dim, int32_t edge_list) {
  for (int32_t i = 1; i <= list.length; ++i) {
    const int32_t k = list(i);
    std::fprintf(out, "%6d | %6d | ", i, k);
    // A number outside the table prints as an empty node instead of reading beyond it. The domain
    // must be present, because the condition code is looked up there.
    const meshes_node n = k >= 1 && k <= mesh.nodes.count ? mesh.nodes(k) : meshes_node{};
    coordinates(out, n, dim, false);
    std::fprintf(out, " | %6s%3d | BC%3d\n", n.kind <= 5 ? kind_names[n.kind] : "", n.number,
                 bc_of(*mesh.dom, n, edge_list));
  }
}

// ---- The traps of the check

struct check_state {
  meshes* mesh;
  bool on;  // the trap switch
  bool asking;
  bool reported;      // the grid report is in the debug file (the batch path prints it once)
  std::string first;  // message of the first fault
};

// Writes the fault's lines around a grid report, then asks or keeps the message.
void trap(check_state& st, const std::string& lines, const char* title, const char* message,
          bool once) {
  FILE* f = debug_stream();
  if (f != nullptr) {
    std::fputs(lines.c_str(), f);
    // While asking, each fault gets its own report, as the mesh may be inspected in between;
    // otherwise one report serves them all.
    if (st.asking || !st.reported) meshes_print(f, *st.mesh, title);
    std::fputs(lines.c_str(), f);
    std::fflush(f);
  }
  st.reported = true;
  // The message is cut to 48 characters for the question and the fatal error; the full lines are
  // in the debug file.
  std::string text(message, strnlen(message, 48));
  // Without a question the check runs on, so the debug file lists the later faults too, but the
  // first one names the error.
  if (!st.asking) {
    if (st.first.empty()) st.first = text;
    return;
  }
  if (check_hooks.question(st.mesh->window, (text + " Continue?").c_str(), "ERROR") == 0)
    vem_fatal_here(text);
  // Once the user has chosen to continue past such a fault, the remaining traps of this check are
  // silent.
  if (once) st.on = false;
}

std::string text_of(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text_of(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  // Text beyond the buffer is cut off, not written past its end.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

std::string tangled_at(const meshes& mesh, int32_t node) {
  double x = 0, y = 0, z = 0;
  // A node out of range is reported at the origin.
  if (node >= 1 && node <= mesh.nodes.count) {
    const meshes_node& n = mesh.nodes(node);
    x = n.x;
    y = n.y;
    z = n.z;
  }
  if (mesh.dom != nullptr && mesh.dom->dim3)
    return text_of("Mesh is tangled near (%g,%g,%g)!\n", x, y, z);
  return text_of("Mesh is tangled near (%g,%g)!\n", x, y);
}

// Returns 0 for a slot the list lacks, so the check can run to the basis's node count on a short
// cell.
int32_t slot_node(const meshes_cell& c, int k) {
  return k >= 1 && k <= c.nodes.length ? c.nodes(k) : 0;
}

// Where a nonreciprocal nabor is shown: a node both cells share among their first three
// slots, else the node in the slot of the last side holding that nabor, else the first.
int32_t nabor_node(const meshes& mesh, const meshes_cell& c, int32_t n, int nsides) {
  const int32_t m = n < 0 ? -n : n;
  if (n > 0 && m <= mesh.cells.count) {
    const meshes_cell& o = mesh.cells(m);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        if (slot_node(c, i) > 0 && slot_node(c, i) == slot_node(o, j)) return slot_node(c, i);
  } else {
    int32_t at = 0;
    for (int s = 1; s <= nsides; ++s)
      if (c.nabor[s - 1] == n) at = slot_node(c, s);
    // Reached only for a negative or out-of-range neighbour, where there is no cell to compare
    // nodes with.
    if (at > 0) return at;
  }
  return slot_node(c, 1);
}

}  // namespace

void meshes_set_check_hooks(const meshes_check_hooks& hooks) { check_hooks = hooks; }
const meshes_check_hooks& meshes_get_check_hooks() { return check_hooks; }

// Tests links in both directions: neighbours against neighbours, cells against nodes, nodes
// against cells, and the sign of the cell measure. Depending on the hook, faults are asked about
// one by one or collected and raised at the end.
void meshes_check_mesh(meshes& mesh, basisfun_code basis, uint8_t test_shared, uint8_t test_bdid) {
  VEM_TRACE("meshes_check_mesh_0");
  check_state st{&mesh, true, check_hooks.asks != nullptr && check_hooks.asks(), false, {}};
  const int nv = sides(basis), nn = functions(basis);
  const int nf = basisfun_known(basis) ? basisfun_side_nodes[basisfun_index(basis)] : 0;
  for (int32_t ci = 1; ci <= mesh.cells.count; ++ci) {
    meshes_cell& c = mesh.cells(ci);
    if (!c.alive) continue;
    for (int s = 1; s <= nv; ++s) {
      const int32_t n = c.nabor[s - 1];
      if (n == 0) continue;
      // A negative link must be answered by a negative one: if cell 5 names -9, cell 9 has to name
      // -5.
      const int32_t m = n < 0 ? -n : n, back = n < 0 ? -ci : ci;
      bool found = false;
      // A neighbour beyond the table stays not found and so counts as a fault.
      if (m <= mesh.cells.count)
        for (int t = 1; t <= nv; ++t) found = found || mesh.cells(m).nabor[t - 1] == back;
      bool fault = !found;
      // Cells joined by a positive link must share exactly the nodes of one side, two for tri3.
      // Negative links are not held to this.
      if (found && n > 0 && test_shared) {
        int shared = 0;
        const meshes_cell& o = mesh.cells(m);
        for (int i = 1; i <= nn; ++i)
          for (int j = 1; j <= nn; ++j)
            if (slot_node(c, i) > 0 && slot_node(c, i) == slot_node(o, j)) ++shared;
        fault = shared != nf;
      }
      if (fault && st.on)
        trap(st, text_of("EEK! CELL %d NABOR %d NONRECIPROCAL!\n", ci, n), "BAD NABOR",
             tangled_at(mesh, nabor_node(mesh, c, n, nv)).c_str(), true);
    }
    if (test_bdid)
      for (int s = 1; s <= nv; ++s) {
        // A side without a neighbour lies on the boundary and needs an id there. The ids must have
        // been assigned before a check with test_bdid.
        if (c.nabor[s - 1] != 0 || c.bdid[s - 1] != 0 || !st.on) continue;
        // Computed here only to place the message, and it overwrites the cell's stored centroid.
        meshes_set_centroid(mesh, c);
        const std::string where = mesh.dom != nullptr && mesh.dom->dim3
                                      ? text_of("Inconsistent BDID at (%g,%g,%g)!\nTerminating.",
                                                c.centroid[0], c.centroid[1], c.centroid[2])
                                      : text_of("Inconsistent BDID at (%g,%g)!\nTerminating.",
                                                c.centroid[0], c.centroid[1]);
        trap(st, text_of("EEK! CELL %d SIDE %d INCONSISTENT BDID=%d!\n", ci, s, c.bdid[s - 1]),
             "BAD BDID", where.c_str(), false);
      }
    for (int k = 1; k <= nn; ++k) {
      const int32_t node = slot_node(c, k);
      const bool ok = node_ok(mesh, node) && vectorl_inlist(mesh.nodes(node).nodecells, ci) != 0;
      if (!ok && st.on)
        trap(st, text_of("EEK! CELL %d NODIX %d NONRECIPROCAL!\n", ci, k), "BAD NODIX",
             tangled_at(mesh, node > 0 ? node : slot_node(c, 1)).c_str(), true);
    }
    // Only a negative measure is a fault; a cell of zero measure passes.
    if (meshes_cell_area(mesh, c) < 0 && st.on) {
      auto xy = [&](int k) {
        const int32_t node = slot_node(c, k);
        return node_ok(mesh, node) ? mesh.nodes(node) : meshes_node{};
      };
      const meshes_node a = xy(1), b = xy(2), d = xy(3);
      const std::string text = text_of("EEK! CELL %d IS INVERTED!", ci);
      trap(st, text + "\n" + text_of("(%g,%g) (%g,%g) (%g,%g)\n", a.x, a.y, b.x, b.y, d.x, d.y),
           "BAD AREA", text.c_str(), true);
    }
  }
  // The reverse of the node test above: it finds entries naming cells that have gone or no longer
  // use the node.
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) {
    const meshes_node& n = mesh.nodes(k);
    if (!n.alive) continue;
    for (int32_t i = 1; i <= n.nodecells.length; ++i) {
      // A deleted cell has zeros for nodes, so an entry left behind for it fails here.
      const int32_t ci = n.nodecells(i);
      bool ok = false;
      if (cell_ok(mesh, ci))
        for (int j = 1; j <= nn; ++j) ok = ok || slot_node(mesh.cells(ci), j) == k;
      if (!ok && st.on)
        trap(st, text_of("EEK! NODE %d CELL %d NONRECIPROCAL!\n", k, ci), "BAD NODECELL",
             tangled_at(mesh, k).c_str(), true);
    }
  }
  // Raised only after the whole mesh has been walked, when no questions were asked.
  if (!st.first.empty()) vem_fatal_here(st.first);
}

void meshes_print_node(FILE* out, const meshes& mesh, int32_t k) {
  VEM_TRACE("meshes_print_node_0");
  const meshes_node& n = mesh.nodes(k);
  // An asterisk marks a dead node that has not been compressed away.
  std::fprintf(out, n.alive ? "%6d |" : "%6d*|", k);
  coordinates(out, n, dimension(mesh.basis), true);
  // A kind outside the letters prints as a question mark rather than reading beyond them.
  std::fprintf(out, "| %c%3d ", n.kind <= 5 ? kind_letters[n.kind] : '?', n.number);
  std::fprintf(out, "| (%2d)", n.nodecells.length);
  for (int32_t i = 1; i <= n.nodecells.length; ++i) std::fprintf(out, "%6d", n.nodecells(i));
  std::fprintf(out, "\n");
}

void meshes_print(FILE* out, const meshes& mesh, const cellnode_cells& cells) {
  VEM_TRACE("meshes_print_1");
  const int nn = functions(mesh.basis), ns = sides(mesh.basis);
  // The headings allow for a small cell; each further node or side widens them by the width of its
  // column, to keep them over the numbers.
  const int extra_nodes = std::max(0, nn - 2), extra_sides = std::max(0, ns - 3);
  std::fprintf(out, "\n\n %d %s CELLS\n\n", cells.count, basis_name(mesh.basis).c_str());
  std::fprintf(out,
               " cell  |    nodes    %s| rg mt |   bdy    %s| g  |    neighbors     %s | area\n",
               std::string(6 * static_cast<size_t>(extra_nodes), ' ').c_str(),
               std::string(3 * static_cast<size_t>(extra_sides), ' ').c_str(),
               std::string(6 * static_cast<size_t>(extra_sides), ' ').c_str());
  const std::string rule(
      static_cast<size_t>(21 + 6 * extra_nodes + 17 + 3 * extra_sides + 22 + 6 * extra_sides + 12),
      '-');
  std::fprintf(out, "%s\n", rule.c_str());
  for (int32_t ci = 1; ci <= cells.count; ++ci) {
    const meshes_cell& c = cells(ci);
    std::fprintf(out, c.alive ? "%6d |" : "%6d*|", ci);
    for (int k = 1; k <= nn; ++k) std::fprintf(out, "%6d", slot_node(c, k));
    std::fprintf(out, " | %2d %2d |", c.region, c.mt);
    for (int s = 0; s < ns; ++s) std::fprintf(out, "%3d", c.bdid[s]);
    std::fprintf(out, " | g%1d |", order(c.basis));
    for (int s = 0; s < ns; ++s) std::fprintf(out, "%6d", c.nabor[s]);
    // A dead cell prints 0, because its node numbers may be zeroed and could not be looked up for
    // an area.
    std::fprintf(out, " | %10s\n", fmt(c.alive ? meshes_cell_area(mesh, c) : 0.0).c_str());
  }
  std::fprintf(out, "%s\n\n", rule.c_str());
}

void meshes_print(FILE* out, const meshes& mesh, const char* title) {
  VEM_TRACE("meshes_print_2");
  const int dim = dimension(mesh.basis);
  std::fprintf(out, " %s  GRID REPORT   %s (%s)\n\n %d NODES\n\n", title,
               basis_name(mesh.basis).c_str(), basis_name(mesh.new_basis).c_str(),
               mesh.nodes.count);
  std::fprintf(out, " node  |%s | bdry | ( #)  cells\n%s\n",
               std::string(11 * static_cast<size_t>(dim), ' ').c_str(),
               std::string(static_cast<size_t>(9 + 11 * dim + 57), '-').c_str());
  for (int32_t k = 1; k <= mesh.nodes.count; ++k) meshes_print_node(out, mesh, k);
  std::fprintf(out, "%s\n", std::string(80, '-').c_str());
  if (FILE* f = debug_stream()) meshes_print(f, mesh, mesh.cells);
  // The lists below need the domain for their condition codes, so they are left out without one.
  if (mesh.dom != nullptr) {
    domain_print(out, mesh.dom);
    for (int32_t e = 1; e <= mesh.bnodes.length; ++e) {
      std::fprintf(out, "\nEdge %d, %d Boundary Nodes\n", e, mesh.bnodes(e).length);
      list_lines(out, mesh, mesh.bnodes(e), dim, e);
    }
    for (int32_t e = 1; e <= mesh.fnodes.length; ++e) {
      std::fprintf(out, "\nFace %d, %d Nodes\n", e, mesh.fnodes(e).length);
      // The 0 tells bc_of that this is a face list, so the condition is chosen by each node's own
      // kind.
      list_lines(out, mesh, mesh.fnodes(e), dim, 0);
    }
  }
  // Flushed because a fatal error may follow directly, as it can after trap.
  std::fflush(out);
}

void meshes_print(FILE* out, const meshes& mesh, const strings& title) {
  VEM_TRACE("meshes_print_0");
  // The text is read only when the title has a length.
  meshes_print(out, mesh, title.length > 0 ? title.text : "");
}
