// trimesh: plot mesh records, their growth, nodes, geometry, centres, linear copies and dump.
#include "plots/trimesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/strings.h"
#include "fem/basisfun.h"
#include "geometry/planed.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "runtime/vem_scope.h"

// Keeps each plot mesh as parallel lists: refs and cell_flags hold one entry per cell, and
// cell_nodes holds nodes_per_cell entries per cell, pointing into points and, when present,
// points3d. Cell storage grows through grow_lists and is read back through trimesh_node, so the
// three lists have to change length together. The linear copies cut 6- and 9-node triangles by
// fixed tables, carry the side marks over with sub_flags and take centre points and values from
// centre_of. A tmesh_list owns one heap record per slot up to its capacity, whatever its count.
// trimesh_register hands the release of such lists to the plot records.
pointd_list trimesh_outline;  // shared with the drawing of cells

namespace {

// A slot of a list counts its pointer and the record it points to.
constexpr int64_t slot_bytes = static_cast<int64_t>(sizeof(tmesh*) + sizeof(tmesh));

void release_list(plot_tmeshes& list) { trimesh_free(list, 1); }

int dimension_of(uint8_t basis) { return basisfun_dimension[basis]; }

// Sizes the three per-cell lists together. nodes_per_cell must already be set, and the products
// are 32-bit, which is why trimesh_new_tcell checks its new capacity before it calls this.
void grow_lists(tmesh& m, int32_t cells, int32_t capacity) {
  const int32_t npc = m.nodes_per_cell;
  vectorl_resize(m.refs, cells, std::max(cells, capacity));
  vectorn_resize(m.cell_flags, cells, std::max(cells, capacity));
  vectorl_resize(m.cell_nodes, cells * npc, std::max(cells, capacity) * npc);
}

// Local nodes on side 1, 2 and 3 of a triangle of 6 or 9 nodes (vertices, then side nodes).
bool on_side(int side, int node) {
  // Bit n of members[side - 1] stands for local node n. The same masks serve both orders, since a
  // 6-node cell has no nodes 7 to 9.
  static const uint16_t members[3] = {(1u << 2) | (1u << 3) | (1u << 4) | (1u << 7),
                                      (1u << 3) | (1u << 1) | (1u << 5) | (1u << 8),
                                      (1u << 1) | (1u << 2) | (1u << 6) | (1u << 9)};
  return node <= 9 && (members[side - 1] >> node & 1u) != 0;
}

// The sub-triangles of the linear copies, local node numbers; 10 is the centre node.
const uint8_t split6[4][3] = {{1, 6, 5}, {2, 4, 6}, {3, 5, 4}, {4, 5, 6}};
const uint8_t split9[9][3] = {{1, 6, 8},  {2, 4, 9},  {3, 5, 7},  {4, 7, 10}, {5, 8, 10},
                              {6, 9, 10}, {7, 5, 10}, {8, 6, 10}, {9, 4, 10}};

// A sub-triangle's flag word: each of its sides on parent side k takes the parent's
// boundary and interior-boundary bits of side k; the upper byte is copied.
uint16_t sub_flags(uint16_t parent, const uint8_t* sub) {
  uint16_t f = static_cast<uint16_t>(parent & 0xff00);
  for (int s = 1; s <= 3; ++s) {
    // Side s runs from vertex s + 1 to s + 2, cyclically. For the piece {2, 4, 6}, side 2 joins
    // nodes 6 and 2, both on parent side 3, so a parent bit 0x4 comes out as 0x2.
    const int a = sub[s % 3], b = sub[(s + 1) % 3];
    for (int k = 1; k <= 3; ++k) {
      // Both ends must lie on the same parent side. The piece side 4-6 touches parent sides 1 and
      // 3 but lies on neither, so it gets no mark.
      if (!on_side(k, a) || !on_side(k, b)) continue;
      if (parent & (trimesh_boundary << (k - 1)))
        f = static_cast<uint16_t>(f | (trimesh_boundary << (s - 1)));
      if (parent & (trimesh_interior << (k - 1)))
        f = static_cast<uint16_t>(f | (trimesh_interior << (s - 1)));
    }
  }
  // The curved bit is not passed on, so trimesh_tlocalize gives the pieces straight, linear
  // geometry.
  return f;
}

// How many pieces a cell is cut into, and their local nodes. A count of 0 comes with a null table
// and means the cell is linear already, so callers return before they touch subs.
struct split_rule {
  int count;
  const uint8_t (*subs)[3];
};

split_rule rule_of(uint8_t basis) {
  if (basis == basisfun_index(basisfun_code::tri6)) return {4, split6};
  if (basis == basisfun_index(basisfun_code::tri9)) return {9, split9};
  if (basis == basisfun_index(basisfun_code::tri3)) return {0, nullptr};
  vem_fatal_here("BAD ORDER");
}

// Centre weights over the vertices and over the other nodes, by node count.
void centre_weights(int npc, double& wv, double& wm) {
  // The weights sum to 1 over a cell, so a constant is reproduced: for 6 nodes 3 * (-1/9) + 3 *
  // (4/9) = 1, for 9 nodes 3 * (-1/6) + 6 * 0.25 = 1.
  switch (npc) {
    case 3:
      wv = 1.0 / 3.0;
      wm = 0;
      return;
    case 6:
      wv = -1.0 / 9.0;
      wm = 4.0 / 9.0;
      return;
    case 9:
      wv = -1.0 / 6.0;
      wm = 0.25;
      return;
    default: vem_fatal_here("Illegal Basis");
  }
}

// Adds up the vertex values and the other values separately, then weights the two sums. It relies
// on the vertices being local nodes 1 to 3; get maps a global node number to the quantity wanted,
// so coordinates and node values share one rule.
template <class Get>
double centre_of(const tmesh& m, int32_t cell, int npc, Get get) {
  double wv, wm;
  centre_weights(npc, wv, wm);
  double v = 0, s = 0;
  for (int k = 1; k <= npc; ++k) (k <= 3 ? v : s) += get(trimesh_node(m, cell, k));
  return wv * v + wm * s;
}

void center_node(pointd& p, point3d& q, const tmesh& m, int32_t cell) {
  p.x = centre_of(m, cell, 9, [&](int32_t n) { return m.points(n).x; });
  p.y = centre_of(m, cell, 9, [&](int32_t n) { return m.points(n).y; });
  // Without 3D points q is left as the caller set it.
  if (m.points3d.count == 0) return;
  q.x = centre_of(m, cell, 9, [&](int32_t n) { return m.points3d(n).x; });
  q.y = centre_of(m, cell, 9, [&](int32_t n) { return m.points3d(n).y; });
  q.z = centre_of(m, cell, 9, [&](int32_t n) { return m.points3d(n).z; });
}

}  // namespace

int trimesh_register() {
  VEM_TRACE("trimesh");
  plot_set_tmesh_release(release_list);
  // Ten points hold the longest outline trimesh_draw_tcell builds: nine nodes and the first one
  // again to close it.
  pointd_resize(trimesh_outline, 0, 10);
  return 0;
}

void trimesh_resize(tmesh& m, int32_t nodes, int32_t node_capacity, int32_t capacity3d,
                    int32_t cells, int32_t cell_capacity, uint8_t basis, uint8_t source_basis) {
  VEM_TRACE("trimesh_resize_0");
  m.basis = basis;
  m.source_basis = source_basis;
  // Has to precede grow_lists, which sizes cell_nodes with it. Entries already in cell_nodes are
  // not rearranged for a different node count.
  m.nodes_per_cell = basisfun_functions[basis];
  pointd_resize(m.points, nodes, std::max(nodes, node_capacity));
  if (capacity3d > 0)
    point3d_resize(m.points3d, nodes, std::max(nodes, capacity3d));
  else
    m.points3d.count = 0;
  grow_lists(m, cells, cell_capacity);
}

void trimesh_resize(tmesh_list& list, int32_t count, int32_t capacity) {
  VEM_TRACE("trimesh_resize_1");
  if (capacity > list.capacity) {
    // Moves all old slots, not just those up to the count, because slots past a lowered count
    // still own records. Only the slots beyond the old capacity then get a new record.
    vem_block_grow(list.data, list.capacity, capacity, list.capacity, slot_bytes);
    for (int32_t i = list.capacity; i < capacity; ++i) vem_alloc(list.data[i], 1);
    list.capacity = capacity;
  }
  list.count = count;
}

// Leaves the bucket fraction, the box and the bucket counts alone; only the sets and the two flags
// are reset.
void trimesh_free_finder(tfinder& f) {
  VEM_TRACE("free");
  vector2t_free(f.column_sets, 1);
  vector2t_free(f.row_sets, 1);
  f.built = 0;
  f.node_mode = 0;
}

void trimesh_free(tmesh& m) {
  VEM_TRACE("trimesh_free_0");
  pointd_free(m.points);
  point3d_free(m.points3d);
  vectorl_free(m.refs);
  vectorl_free(m.cell_nodes);
  vectorn_free(m.cell_flags);
  vectorb_free(m.node_tags);
  trimesh_free_finder(m.finder);
}

void trimesh_free(tmesh_list& list, uint8_t records) {
  VEM_TRACE("trimesh_free_1");
  for (int32_t i = 0; i < list.capacity; ++i) {
    // The record itself is freed in either case. With records 0 the lists inside it are not, so
    // they must already be released or be owned elsewhere.
    if (records != 0) trimesh_free(*list.data[i]);
    vem_free(list.data[i]);
  }
  vem_block_drop(list.data, list.capacity, slot_bytes);
  list.count = list.capacity = 0;
}

int32_t trimesh_new_tcell(tmesh& m, int32_t ref, uint16_t flags) {
  VEM_TRACE("trimesh_new_tcell_0");
  const int32_t n = m.refs.length, npc = m.nodes_per_cell;
  if (n + 1 > m.refs.capacity) {
    // A capacity of 1000 becomes 1506, and an empty mesh starts with 256. The sum is 64-bit so
    // that the test below sees the true size before the cast.
    const int64_t cap = static_cast<int64_t>(m.refs.capacity) * 5 / 4 + 256;
    if (cap * npc > INT32_MAX) vem_memory_overflow();
    grow_lists(m, n + 1, static_cast<int32_t>(cap));
  } else {
    m.refs.length = m.cell_flags.length = n + 1;
    // cell_nodes is tested on its own because it can lag behind refs: a mesh with room for 100
    // cells of 3 nodes, resized to 10 cells of 6, still has 300 entries where 600 would match.
    if (m.cell_nodes.capacity < (n + 1) * npc)
      vectorl_resize(m.cell_nodes, (n + 1) * npc, m.refs.capacity * npc);
    else
      m.cell_nodes.length = (n + 1) * npc;
  }
  m.refs(n + 1) = ref;
  m.cell_flags(n + 1) = flags;
  return n + 1;
}

// Drops the last cell and does nothing on an empty mesh. Capacities stay, so the next
// trimesh_new_tcell reuses the room.
void trimesh_pop_tcell(tmesh& m) {
  VEM_TRACE("trimesh_pop_tcell_0");
  if (m.refs.length == 0) return;
  --m.refs.length;
  --m.cell_flags.length;
  m.cell_nodes.length = m.refs.length * m.nodes_per_cell;
}

void trimesh_renode(tmesh& m, int32_t cell, const int32_t* nodes) {
  VEM_TRACE("trimesh_renode_0");
  // nodes must hold nodes_per_cell entries. With 3 nodes per cell, {0, 17, 0} for cell 2 changes
  // only its second node, entry 4 of the data counted from 0.
  for (int k = 0; k < m.nodes_per_cell; ++k)
    if (nodes[k] > 0) m.cell_nodes.data[(cell - 1) * m.nodes_per_cell + k] = nodes[k];
}

void trimesh_tlocalize(elements_work& w, const tmesh& m, int32_t cell) {
  VEM_TRACE("trimesh_tlocalize_0");
  const int dim = dimension_of(m.basis);
  const bool curved = (m.cell_flags(cell) & trimesh_curved) != 0;
  w.varying_jacobian = curved ? 1 : 0;
  w.basis = curved ? basisfun_code_of(m.basis) : basisfun_linear[dim];
  // All nodes are gathered, even when a straight cell is given the linear basis and only its
  // vertices shape the geometry.
  for (int k = 1; k <= m.nodes_per_cell; ++k) {
    const pointd& p = m.points(trimesh_node(m, cell, k));
    w.node_xyz[k - 1][0] = p.x;
    w.node_xyz[k - 1][1] = p.y;
    w.node_xyz[k - 1][2] = 0;
  }
  // The Jacobian of a straight cell is constant, so this one evaluation serves the whole cell. For
  // a curved cell it holds at the centroid only, and trimesh_tintegrate evaluates it again at each
  // of its points.
  if (dim >= 1 && dim <= 3) elements_jacobian(basisfun_centroids[dim - 1].l, w);
}

void trimesh_tlocalize(elements_work& w, const tmesh& m, int32_t cell, double* values,
                       const vectord& vector) {
  VEM_TRACE("trimesh_tlocalize_1");
  trimesh_tlocalize(w, m, cell);
  for (int k = 1; k <= m.nodes_per_cell; ++k) values[k - 1] = vector(trimesh_node(m, cell, k));
}

// index(k) gives the old number of the k-th node in order, and renumber is its inverse. For x = 5,
// 1, 3 index is 2, 3, 1 and renumber is 3, 1, 2, so a cell on nodes 1 and 2 becomes one on 3 and
// 1. The permutation is not returned: node vectors held by the caller keep the old numbering.
void trimesh_order_1d(tmesh& m) {
  VEM_TRACE("trimesh_order_1d_0");
  const int32_t n = m.points.count;
  if (n <= 0) return;
  vectorl index{};
  vem_scope<vectorl, vectorl_free> free_index(index);
  pointd_sortix(index, m.points, 1);
  vectorl renumber{};
  vem_scope<vectorl, vectorl_free> free_renumber(renumber);
  vectorl_resize(renumber, n, n);
  // The sorted points are built aside, since writing them in place would overwrite points not read
  // yet.
  pointd_list points{};
  point3d_list points3d{};
  pointd_resize(points, n, n);
  const bool has3d = m.points3d.count >= n;
  if (has3d) point3d_resize(points3d, n, n);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t old = index(k);
    renumber(old) = k;
    points(k) = m.points(old);
    if (has3d) points3d(k) = m.points3d(old);
  }
  for (int32_t k = 1; k <= n; ++k) {
    m.points(k) = points(k);
    if (has3d) m.points3d(k) = points3d(k);
  }
  pointd_free(points);
  point3d_free(points3d);
  // Each entry must be a valid node number from 1 to n, as it is used directly as an index.
  for (int32_t i = 1; i <= m.cell_nodes.length; ++i) m.cell_nodes(i) = renumber(m.cell_nodes(i));
}

void trimesh_get_centroid(pointd& out, const tmesh& m, int32_t cell) {
  VEM_TRACE("trimesh_get_centroid_0");
  out.x = centre_of(m, cell, m.nodes_per_cell, [&](int32_t n) { return m.points(n).x; });
  out.y = centre_of(m, cell, m.nodes_per_cell, [&](int32_t n) { return m.points(n).y; });
}

double trimesh_get_centerval(const tmesh& m, int32_t cell, const vectord& vector) {
  VEM_TRACE("trimesh_get_centerval_0");
  return centre_of(m, cell, m.nodes_per_cell, [&](int32_t n) { return vector(n); });
}

void trimesh_tlinearize(tmesh& m) {
  VEM_TRACE("trimesh_tlinearize_0");
  const split_rule rule = rule_of(m.basis);
  if (rule.count == 0) return;
  const int32_t cells = trimesh_cells(m), npc = m.nodes_per_cell;
  const int64_t total = static_cast<int64_t>(cells) * rule.count;
  // Checked on the node entries, the largest of the new lists, before anything is allocated or the
  // mesh is changed.
  if (total * 3 > INT32_MAX) vem_memory_overflow();
  const int32_t out_cells = static_cast<int32_t>(total);
  // The new cells go into lists of their own because the old ones are read until the last cell is
  // done.
  vectorl nodes{}, refs{};
  vectorn flags{};
  vectorl_resize(nodes, out_cells * 3, out_cells * 3);
  vectorl_resize(refs, out_cells, out_cells);
  vectorn_resize(flags, out_cells, out_cells);
  const bool has3d = m.points3d.count > 0;
  int32_t local[11];
  int32_t out = 0;
  for (int32_t c = 1; c <= cells; ++c) {
    for (int k = 1; k <= npc; ++k) local[k] = trimesh_node(m, c, k);
    if (npc == 9) {
      pointd p{};
      point3d q{};
      center_node(p, q, m, c);
      // The 2D and 3D centre points are appended in step, so that number 10 means the same node in
      // both lists. The mesh gains one node per 9-node cell, for which a caller's node vector has
      // no entry.
      local[10] = pointd_one_more(m.points, p);
      if (has3d) point3d_one_more(m.points3d, q);
    }
    for (int s = 0; s < rule.count; ++s) {
      ++out;
      for (int k = 0; k < 3; ++k) nodes((out - 1) * 3 + k + 1) = local[rule.subs[s][k]];
      refs(out) = m.refs(c);
      flags(out) = sub_flags(m.cell_flags(c), rule.subs[s]);
    }
  }
  // The old lists are released first, then the mesh takes over the new headers and their storage,
  // so nodes, refs and flags must not be freed here.
  vectorl_free(m.cell_nodes);
  vectorl_free(m.refs);
  vectorn_free(m.cell_flags);
  m.cell_nodes = nodes;
  m.refs = refs;
  m.cell_flags = flags;
  // Basis and node count change only now: trimesh_node needed the old count to read the cells
  // above.
  m.basis = basisfun_index(basisfun_code::tri3);
  m.nodes_per_cell = 3;
}

void trimesh_tlinearize(tmesh& out, vectord& out_values, const tmesh& src, int32_t cell,
                        const vectord& values) {
  VEM_TRACE("trimesh_tlinearize_1");
  const split_rule rule = rule_of(src.basis);
  // A 3-node cell leaves out and out_values untouched, so the caller has to handle linear cells
  // itself.
  if (rule.count == 0) return;
  const int npc = src.nodes_per_cell, nodes = npc == 9 ? 10 : npc;
  const bool has3d = src.points3d.count > 0;
  // The copy numbers its nodes as the cell does locally, 1 to 6 or 1 to 10, which lets the split
  // tables be stored as cell_nodes unchanged. out must be a different mesh from src, as it is
  // resized before src is read.
  trimesh_resize(out, nodes, nodes, has3d ? nodes : 0, rule.count, rule.count,
                 basisfun_index(basisfun_code::tri3), src.source_basis);
  vectord_resize(out_values, nodes, std::max(nodes, out_values.capacity));
  for (int k = 1; k <= npc; ++k) {
    const int32_t n = trimesh_node(src, cell, k);
    out.points(k) = src.points(n);
    if (has3d) out.points3d(k) = src.points3d(n);
    out_values(k) = values(n);
  }
  if (npc == 9) {
    point3d q{};
    center_node(out.points(10), q, src, cell);
    if (has3d) out.points3d(10) = q;
    // Uses the same weights as the centre point, so value and position belong to the same spot of
    // the cell.
    out_values(10) = trimesh_get_centerval(src, cell, values);
  }
  for (int s = 0; s < rule.count; ++s) {
    for (int k = 0; k < 3; ++k) out.cell_nodes(s * 3 + k + 1) = rule.subs[s][k];
    out.refs(s + 1) = src.refs(cell);
    out.cell_flags(s + 1) = sub_flags(src.cell_flags(cell), rule.subs[s]);
  }
}

void trimesh_print(FILE* out, const tmesh& m, const char* name) {
  VEM_TRACE("trimesh_print_0");
  strings s{};
  strings_scope free_s(s);
  // Formats each number into the one string s, which free_s releases on return.
  auto real = [&](const char* form, double v) {
    strings_fmt(s, v);
    std::fprintf(out, form, strings_text(s));
  };
  std::fprintf(out, "TMESH %s\n", name);
  std::fprintf(out, "\n%5d NODES\n%s\n", m.points.count,
               "--------------------------------------------------------------------------------");
  for (int32_t i = 1; i <= m.points.count; ++i) {
    std::fprintf(out, "%5d| ", i);
    real("%s", m.points(i).x);
    real(" %s |", m.points(i).y);
    if (i <= m.points3d.count) {
      real(" %s", m.points3d(i).x);
      real(" %s", m.points3d(i).y);
      real(" %s", m.points3d(i).z);
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "\n%5d CELLS\n%s\n", trimesh_cells(m),
               "--------------------------------------------------------------------------------");
  for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
    std::fprintf(out, "%5d|", c);
    for (int k = 1; k <= m.nodes_per_cell; ++k) std::fprintf(out, " %5d", trimesh_node(m, c, k));
    // The area is that of the triangle through the three vertices, so the bend of a curved side
    // does not show in it.
    if (dimension_of(m.basis) == 2)
      std::fprintf(out, " | Aj %6.3e",
                   planed_area(m.points(trimesh_node(m, c, 1)), m.points(trimesh_node(m, c, 2)),
                               m.points(trimesh_node(m, c, 3))));
    const uint16_t f = m.cell_flags(c);
    std::fprintf(out, " | ref %d | F%1x%1x%1x | ", m.refs(c), trimesh_side_code(f, 3),
                 trimesh_side_code(f, 2), trimesh_side_code(f, 1));
    std::fputc((f & trimesh_curved) ? 'c' : '.', out);
    for (int side = 3; side >= 1; --side) {
      // The interior bit counts only together with the boundary bit. Sides run from 3 down to 1,
      // as the F digits do: flags 0x2a, curved with both bits on side 2, end the line with "c.f.".
      const char mark = !(f & (trimesh_boundary << (side - 1)))  ? '.'
                        : (f & (trimesh_interior << (side - 1))) ? 'f'
                                                                 : 'b';
      std::fputc(mark, out);
    }
    std::fprintf(out, "\n");
  }
}

void trimesh_print(FILE* out, const tmesh_list& list, const char* name) {
  VEM_TRACE("trimesh_print_1");
  for (int32_t m = 1; m <= list.count; ++m) {
    const std::string label = std::string(name) + "[" + std::to_string(m) + "]";
    trimesh_print(out, *list.data[m - 1], label.c_str());
  }
}
