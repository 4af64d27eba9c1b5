// trimesh: refinement of plot meshes to a spacing, removal of collapsed triangles,
// compaction, trimming to a box and the node tags of line meshes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fem/basisfun.h"
#include "graphics/gfxscren.h"
#include "plots/trimesh.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"

namespace {

// The boundary ring of the cell being refined. Entry r has a node and its barycentric
// point in the cell; every order-th entry is a corner, and sub-side k runs from corner k to
// corner k + 1. The lists keep their storage from cell to cell.
struct ring_work {
  // Geometry of the current cell. node_at maps barycentric points through it, so it has to be
  // localized before a side is split.
  elements_work geo;
  int order = 1;
  std::vector<int32_t> nodes;
  std::vector<basisfun_point> coords;
  std::vector<uint8_t> bits;     // per sub-side: boundary (bit 0) and interior (bit 4)
  std::vector<uint16_t> parent;  // per sub-side: side 1..3, diagonals 4 and above
  // Squared length of the diagonal that would cut the corner off; 1e300 bars a corner from being
  // chosen early.
  std::vector<double> weight;    // per corner
};
// One ring serves densify_tleg, tconnect and the single-cell trimesh_tdensify, which refills it
// for each cell; its contents mean nothing once the next cell starts.
ring_work ring;

// Vertices (A, B) of sides 1, 2 and 3.
const int side_from[4] = {0, 2, 3, 1};
// The sides run in vertex order (2 to 3, 3 to 1, 1 to 2), so taking sides 3, 1, 2 walks the cell
// once round from vertex 1.
const int side_to[4] = {0, 3, 1, 2};

basisfun_point vertex_point(int v) {
  basisfun_point p{};
  p.l[v - 1] = 1;
  return p;
}

basisfun_point between(const basisfun_point& a, const basisfun_point& b, double t) {
  basisfun_point p{};
  for (int k = 0; k < 3; ++k) p.l[k] = a.l[k] + t * (b.l[k] - a.l[k]);
  return p;
}

// Gives the node at a barycentric point of the cell, reusing one nearer than the tolerance. That
// reuse is what makes two cells agree on the nodes of a shared side. The finder must be in node
// mode, which trimesh_new_tnode checks.
int32_t node_at(tmesh& m, ring_work& w, const basisfun_point& at, double tolerance) {
  double g[3];
  elements_get_gcoords(g, at.l, w.geo);
  return trimesh_new_tnode(m, pointd{g[0], g[1]}, tolerance);
}

void push(ring_work& w, int32_t node, const basisfun_point& at) {
  w.nodes.push_back(node);
  w.coords.push_back(at);
}

double distance2(const tmesh& m, int32_t a, int32_t b) {
  return pointd_distance2(m.points(a), m.points(b));
}

}  // namespace

// Appends one side to the ring without its first corner, which the caller or the side before has
// already pushed; its last entry is the end corner.
static void densify_tleg(tmesh& m, int32_t cell, int side, double h) {
  VEM_TRACE("densify_tleg");
  ring_work& w = ring;
  const int a = side_from[side], b = side_to[side];
  const int32_t na = trimesh_node(m, cell, a), nb = trimesh_node(m, cell, b);
  const double d = pointd_distance(m.points(na), m.points(nb));
  // The length is rounded to a number of node spacings and cut down to whole sub-sides. With order
  // 2 and d = 1, h = 0.25 gives n = 4 and two parts, while h = 0.3 gives n = 3 and one part, so
  // the side stays whole.
  const int n = static_cast<int>(d / h + 0.5);
  int parts = n / w.order;
  // Depends on the side's length alone, so the cells on both sides of it search with the same
  // tolerance.
  const double tol = d / 8192;
  const uint8_t bits = static_cast<uint8_t>((m.cell_flags(cell) >> (side - 1)) & 0x11);
  const basisfun_point pa = vertex_point(a), pb = vertex_point(b);
  if (parts > 1) {
    const int steps = parts * w.order;
    for (int i = 1; i <= steps; ++i) {
      // At i = steps this is vertex b itself, so the search finds the existing corner; existing
      // side nodes that fall on a step are picked up the same way.
      const basisfun_point at = between(pa, pb, static_cast<double>(i) / steps);
      push(w, node_at(m, w, at, tol), at);
    }
  } else {
    parts = 1;
    // An unsplit side keeps its own nodes: for side 1 they are cell nodes 4, 7 and so on, in steps
    // of three.
    for (int i = 1; i < w.order; ++i)
      push(w, trimesh_node(m, cell, 3 + side + 3 * (i - 1)),
           between(pa, pb, static_cast<double>(i) / w.order));
    push(w, nb, pb);
  }
  for (int k = 0; k < parts; ++k) {
    w.bits.push_back(bits);
    w.parent.push_back(static_cast<uint16_t>(side));
  }
}

// Cuts the ring into triangles by repeatedly taking off the corner with the shortest diagonal,
// until three corners are left. A ring of k corners gives k - 2 triangles: three sides halved make
// six corners and four cells.
static void tconnect(tmesh& m, int32_t cell, int32_t ref, double eps) {
  VEM_TRACE("tconnect");
  ring_work& w = ring;
  const int order = w.order;
  const uint16_t keep = static_cast<uint16_t>(m.cell_flags(cell) & 0xff00);
  const uint16_t curved = static_cast<uint16_t>(m.cell_flags(cell) & trimesh_curved);
  int corners = static_cast<int>(w.nodes.size()) / order;
  auto corner_node = [&](int k) { return w.nodes[static_cast<size_t>(k * order)]; };
  auto prev = [&](int k) { return k == 0 ? corners - 1 : k - 1; };
  auto next = [&](int k) { return k + 1 == corners ? 0 : k + 1; };
  // A corner between two sub-sides of the same side lies on a straight line, and cutting it off
  // would give a triangle without area, hence the weight 1e300.
  w.weight.assign(static_cast<size_t>(corners), 0.0);
  for (int k = 0; k < corners; ++k)
    w.weight[static_cast<size_t>(k)] =
        w.parent[static_cast<size_t>(prev(k))] == w.parent[static_cast<size_t>(k)]
            ? 1e300
            : distance2(m, corner_node(prev(k)), corner_node(next(k)));
  bool first = true;
  int32_t nodes[9];
  while (corners >= 3) {
    int j = 0;
    for (int k = 1; k < corners; ++k)
      if (w.weight[static_cast<size_t>(k)] < w.weight[static_cast<size_t>(j)]) j = k;
    const int p = prev(j), b = next(j);
    const size_t jr = static_cast<size_t>(j * order), pr = static_cast<size_t>(p * order),
                 br = static_cast<size_t>(b * order);
    // Node 1 of the new triangle is corner j, node 2 is b and node 3 is p. Sub-side p therefore
    // becomes side 2 and sub-side j side 3, and their bits move to those positions. Side 1 is a
    // fresh diagonal without bits, except in the last triangle, where it is sub-side b.
    uint16_t flags = static_cast<uint16_t>(keep | curved | w.bits[static_cast<size_t>(p)] << 1 |
                                           w.bits[static_cast<size_t>(j)] << 2);
    if (corners == 3) flags = static_cast<uint16_t>(flags | w.bits[static_cast<size_t>(b)]);
    // The first triangle takes over the number of the refined cell and the others are appended, so
    // cells still to be visited keep their numbers.
    const int32_t c = first ? cell : trimesh_new_tcell(m, ref, keep);
    first = false;
    m.cell_flags(c) = flags;
    nodes[0] = w.nodes[jr];
    nodes[1] = w.nodes[br];
    nodes[2] = w.nodes[pr];
    // Side nodes: side 2 runs p -> j, side 3 j -> b, side 1 b -> p (new on the diagonal
    // unless it is the last sub-side of the ring).
    for (int i = 1; i < order; ++i) {
      nodes[3 + 1 + 3 * (i - 1)] = w.nodes[pr + static_cast<size_t>(i)];
      nodes[3 + 2 + 3 * (i - 1)] = w.nodes[jr + static_cast<size_t>(i)];
    }
    for (int i = 1; i < order; ++i) {
      const double t = static_cast<double>(i) / order;
      int32_t node;
      basisfun_point at{};
      if (corners == 3) {
        node = w.nodes[br + static_cast<size_t>(i)];
      } else {
        at = between(w.coords[br], w.coords[pr], t);
        // The next triangle along this diagonal reads these nodes back from the ring, so both
        // triangles share them.
        node = node_at(m, w, at, eps);
        // The diagonal replaces sub-side p, whose entries run from p towards b.
        w.nodes[pr + static_cast<size_t>(order - i)] = node;
        w.coords[pr + static_cast<size_t>(order - i)] = at;
      }
      nodes[3 + 3 * (i - 1)] = node;
    }
    for (int k = 0; k < m.nodes_per_cell; ++k)
      m.cell_nodes.data[(c - 1) * m.nodes_per_cell + k] = nodes[k];
    if (corners > 3) {
      w.bits[static_cast<size_t>(p)] = 0;
      w.parent[static_cast<size_t>(p)] =
          static_cast<uint16_t>(w.parent[static_cast<size_t>(p)] + 3);
      // Corners p and b now touch the diagonal, so even one that was straight before may be cut
      // next and gets a finite weight. Both weights are worked out while j is still in the ring,
      // since prev and next count with the old number of corners.
      const int pp = prev(p), bn = next(b);
      w.weight[static_cast<size_t>(p)] = distance2(m, corner_node(pp), corner_node(b));
      w.weight[static_cast<size_t>(b)] = distance2(m, corner_node(bn), corner_node(p));
      // Removes corner j with the inner entries of its sub-side from all lists alike; sub-side p
      // now leads straight to b.
      w.bits.erase(w.bits.begin() + j);
      w.parent.erase(w.parent.begin() + j);
      w.weight.erase(w.weight.begin() + j);
      w.nodes.erase(w.nodes.begin() + static_cast<long>(jr),
                    w.nodes.begin() + static_cast<long>(jr) + order);
      w.coords.erase(w.coords.begin() + static_cast<long>(jr),
                     w.coords.begin() + static_cast<long>(jr) + order);
    }
    --corners;
  }
}

// Refines one cell and returns 1, or returns 0 and leaves the mesh alone when no side is long
// enough to split. The finder must be in node mode.
int32_t trimesh_tdensify(tmesh& m, int32_t cell, double h) {
  VEM_TRACE("trimesh_tdensify_1");
  ring_work& w = ring;
  w.order = basisfun_order[m.basis];
  trimesh_tlocalize(w.geo, m, cell);
  const double eps = 0.001 * std::sqrt(w.geo.abs_det);
  w.nodes.clear();
  w.coords.clear();
  w.bits.clear();
  w.parent.clear();
  push(w, trimesh_node(m, cell, 1), vertex_point(1));
  densify_tleg(m, cell, 3, h);
  densify_tleg(m, cell, 1, h);
  densify_tleg(m, cell, 2, h);
  // Side 2 ends at vertex 1, which already opens the ring.
  w.nodes.pop_back();
  w.coords.pop_back();
  // With no side split the ring holds just the cell's own nodes.
  if (static_cast<int>(w.nodes.size()) <= m.nodes_per_cell) return 0;
  tconnect(m, cell, m.refs(cell), eps);
  return 1;
}

// Refines until no side splits at spacing h, dropping cells outside the box between levels.
// Returns how many of the nodes present at the start remain; they keep the lowest numbers, with
// the added nodes after them.
int32_t trimesh_tdensify(tmesh& m, double h, const rectd& box, vectorl& map) {
  VEM_TRACE("trimesh_tdensify_0");
  int32_t last = m.points.count;
  // No spacing (a window of no width or height) asks for no refinement.
  if (!(h > 0) || trimesh_cells(m) == 0) return last;
  const int order = basisfun_order[m.basis];
  double longest = 0;
  for (int32_t c = 1; c <= trimesh_cells(m); ++c)
    for (int s = 1; s <= 3; ++s)
      longest = std::max(longest, pointd_distance(m.points(trimesh_node(m, c, side_from[s])),
                                                  m.points(trimesh_node(m, c, side_to[s]))));
  // The first spacing cuts the longest side into about four parts, and each level divides it by
  // four down to h. With order 1, a longest side of 7 and h = 0.1 the levels are 2, 0.5, 0.125 and
  // 0.1. Trimming after each level keeps cells far from the box from being refined to the end.
  const double start = std::max(h, longest / (4.0 * order - 0.5));
  double hc = 4 * start;
  do {
    // Trimming renumbers the nodes and resets the finder, so it is rebuilt here; after a level
    // without splits it is still in node mode and the call returns at once.
    trimesh_build_tnode_finder(m);
    hc = std::max(h, hc / 4);
    bool split = false;
    // Diagonals are created unsplit and may still be too long, so sweeps repeat until one changes
    // nothing.
    for (;;) {
      bool any = false;
      for (int32_t c = 1; c <= trimesh_cells(m); ++c)
        if (trimesh_tdensify(m, c, hc) != 0) any = true;
      if (!any) break;
      split = true;
    }
    if (split) {
      gfxscren_dispatch(0);
      trimesh_ttrim(m, box, map);
      // The map gives the count of kept nodes up to the old number, so this works even if node
      // last itself was dropped.
      last = last >= 1 && last <= map.length ? map(last) : last;
    }
  } while (hc > h);
  trimesh_free_finder(m.finder);
  return last;
}

// Splits the cells of a line mesh by their extent in x. New nodes are interpolated with the cell's
// basis functions, and the 3d points, where present, grow in step.
void trimesh_tdensify_1d(tmesh& m, double h) {
  VEM_TRACE("trimesh_tdensify_1d_0");
  const int order = basisfun_order[m.basis];
  const int npc = m.nodes_per_cell;
  const basisfun_code code = basisfun_code_of(m.basis);
  const bool has3d = m.points3d.count > 0 && m.points3d.count >= m.points.count;
  const int32_t cells = trimesh_cells(m);
  int32_t own[4];
  double phi[basisfun_max_functions];
  for (int32_t c = 1; c <= cells; ++c) {
    const double length =
        std::fabs(m.points(trimesh_node(m, c, 2)).x - m.points(trimesh_node(m, c, 1)).x);
    // Whole pieces only: length 1, h = 0.25 and order 2 give 4 / 2 = 2 pieces.
    const int pieces = static_cast<int>(length / h) / order;
    if (pieces <= 1) continue;
    const double eps = 0.001 * length;
    // The first piece overwrites the node slots of cell c, while every piece interpolates from the
    // original nodes, so they are copied first.
    for (int k = 0; k < npc; ++k) own[k] = trimesh_node(m, c, k + 1);
    const int32_t ref = m.refs(c);
    const uint16_t flags = m.cell_flags(c);
    int32_t start = own[0];
    for (int piece = 1; piece <= pieces; ++piece) {
      const int32_t cur = piece == 1 ? c : trimesh_new_tcell(m, ref, flags);
      // Taken after trimesh_new_tcell, which can move the node storage.
      int32_t* slots = m.cell_nodes.data + (cur - 1) * npc;
      slots[0] = start;
      for (int i = 1; i <= order; ++i) {
        const double s = static_cast<double>((piece - 1) * order + i) / (pieces * order);
        const double at[3] = {1 - s, s, 0};
        basisfun_basis(phi, code, at);
        double x = 0;
        point3d q{};
        for (int k = 0; k < npc; ++k) {
          x += phi[k] * m.points(own[k]).x;
          if (has3d) {
            q.x += phi[k] * m.points3d(own[k]).x;
            q.y += phi[k] * m.points3d(own[k]).y;
            q.z += phi[k] * m.points3d(own[k]).z;
          }
        }
        int32_t node = 0;
        // Original end and side nodes that fall on a new position are reused, which keeps the line
        // joined to its neighbours.
        for (int k = 0; k < npc && node == 0; ++k)
          if (std::fabs(x - m.points(own[k]).x) < eps) node = own[k];
        if (node == 0) {
          node = pointd_one_more(m.points, pointd{x, 0});
          if (has3d) point3d_one_more(m.points3d, q);
        }
        // The last point of a piece is its end node 2; the inner ones fill slots 3, 4.
        slots[i == order ? 1 : i + 1] = node;
      }
      start = slots[1];
    }
  }
}

// Adds the boundary and interior bits to a side. The code is passed on only within the same ref
// and never replaces one the side already has.
static void set_flags(tmesh& m, int32_t cell, int32_t ref, int side, uint16_t bits, uint16_t code) {
  VEM_TRACE("set_flags");
  uint16_t& f = m.cell_flags(cell);
  f = static_cast<uint16_t>(f | bits << (side - 1));
  if (code != 0 && m.refs(cell) == ref && trimesh_side_code(f, side) == 0)
    f = static_cast<uint16_t>(f | code << (3 * side + 4));
}

namespace {

// The side of the cell whose first three nodes hold the directed edge a -> b, else 0.
int edge_side(const tmesh& m, int32_t cell, int32_t a, int32_t b) {
  const int32_t u = trimesh_node(m, cell, 1), v = trimesh_node(m, cell, 2),
                w = trimesh_node(m, cell, 3);
  if (u == a && v == b) return 3;
  if (v == a && w == b) return 1;
  if (w == a && u == b) return 2;
  return 0;
}

}  // namespace

// Hands the flags of a dropped cell to the first cell holding the directed edge a to b.
static void merge_flag(tmesh& kept, tmesh& m, int32_t cell, int32_t ref, int32_t a, int32_t b,
                       uint16_t bits, uint16_t code) {
  VEM_TRACE("merge_flag");
  for (int32_t c = 1; c <= trimesh_cells(kept); ++c)
    if (int s = edge_side(kept, c, a, b); s != 0) {
      set_flags(kept, c, ref, s, bits, code);
      return;
    }
  // Cells up to this one are already copied to kept or dropped, so only later ones are searched
  // here. If the one found is collapsed too, it passes the flags on when its turn comes.
  for (int32_t c = cell + 1; c <= trimesh_cells(m); ++c)
    if (int s = edge_side(m, c, a, b); s != 0) {
      set_flags(m, c, ref, s, bits, code);
      return;
    }
}

// Drops triangles with coinciding corner nodes. When two corners coincide, the other two sides lie
// on each other, so a boundary flag on one moves to the neighbour across the other. The points
// stay as they are.
void trimesh_tsquash(tmesh& m, double) {
  VEM_TRACE("trimesh_tsquash_0");
  tmesh kept{};
  vem_scope<tmesh, trimesh_free> free_kept(kept);
  kept.basis = m.basis;
  kept.nodes_per_cell = m.nodes_per_cell;
  const int npc = m.nodes_per_cell;
  for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
    const int32_t u = trimesh_node(m, c, 1), v = trimesh_node(m, c, 2), w = trimesh_node(m, c, 3);
    const uint16_t f = m.cell_flags(c);
    if (u == v && v == w) continue;
    const int collapsed = u == v ? 3 : v == w ? 1 : w == u ? 2 : 0;
    if (collapsed == 0) {
      const int32_t k = trimesh_new_tcell(kept, m.refs(c), f);
      for (int i = 0; i < npc; ++i)
        kept.cell_nodes.data[(k - 1) * npc + i] = m.cell_nodes.data[(c - 1) * npc + i];
      continue;
    }
    for (int i = 1; i <= 3; ++i) {
      if (i == collapsed || (f >> (i - 1) & trimesh_boundary) == 0) continue;
      // The directed edge that the neighbour across the cell's other long side has.
      int32_t a, b;
      // With v == w and side 2 on the boundary, the other long side is side 3, u to v; its
      // neighbour runs it the opposite way, v to u.
      if ((collapsed == 2 && i == 1) || (collapsed == 1 && i == 2)) {
        a = v;
        b = u;
      } else if ((collapsed == 3 && i == 1) || (collapsed == 1 && i == 3)) {
        a = u;
        b = w;
      } else {
        a = w;
        b = v;
      }
      merge_flag(kept, m, c, m.refs(c), a, b, static_cast<uint16_t>((f >> (i - 1)) & 0x11),
                 trimesh_side_code(f, i));
    }
  }
  std::swap(m.refs, kept.refs);
  std::swap(m.cell_nodes, kept.cell_nodes);
  std::swap(m.cell_flags, kept.cell_flags);
}

// Keeps the cells whose bit is set and the nodes they use, closing the gaps in place; the order of
// both is preserved. Cells beyond the length of keep are dropped.
void trimesh_tcompress(tmesh& m, const vectort& keep, vectorl& map) {
  VEM_TRACE("trimesh_tcompress_0");
  const int32_t nodes = m.points.count;
  vectorl_resize(map, nodes, std::max(nodes, map.capacity));
  vectort used{};
  vem_scope<vectort, vectort_free> free_used(used);
  vectort_resize(used, nodes, nodes);
  vectort_copyto(used, 0);
  const int npc = m.nodes_per_cell;
  int32_t out = 0;
  for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
    if (c > keep.length || vectort_if_bit(keep, c) == 0) continue;
    ++out;
    m.refs(out) = m.refs(c);
    m.cell_flags(out) = m.cell_flags(c);
    for (int k = 0; k < npc; ++k) {
      const int32_t n = m.cell_nodes.data[(c - 1) * npc + k];
      m.cell_nodes.data[(out - 1) * npc + k] = n;
      vectort_set_bit(used, n);
    }
  }
  m.refs.length = m.cell_flags.length = out;
  m.cell_nodes.length = out * npc;
  const bool has3d = m.points3d.count >= nodes && nodes > 0;
  int32_t kept = 0;
  for (int32_t n = 1; n <= nodes; ++n) {
    if (vectort_if_bit(used, n) != 0) {
      ++kept;
      m.points(kept) = m.points(n);
      if (has3d) m.points3d(kept) = m.points3d(n);
    }
    // A dropped node gets the number of the last kept node before it, or 0. With node 2 of four
    // unused the map is 1, 1, 2, 3.
    map(n) = kept;
  }
  m.points.count = kept;
  if (has3d) m.points3d.count = kept;
  for (int32_t i = 1; i <= m.cell_nodes.length; ++i) m.cell_nodes(i) = map(m.cell_nodes(i));
  // The finder's bits stand for old cell or node numbers.
  m.finder.built = m.finder.node_mode = 0;
}

// The one map is refilled for each mesh, so afterwards it describes the last mesh of the list.
void trimesh_tcompress(tmesh_list& list, vector2t& keeps, vectorl& map) {
  VEM_TRACE("trimesh_tcompress_1");
  for (int32_t i = 1; i <= list.count; ++i) trimesh_tcompress(trimesh_at(list, i), keeps(i), map);
}

// Keeps each cell with at least one node inside the box and leaves the renumbering, the map and
// the finder reset to trimesh_tcompress.
void trimesh_ttrim(tmesh& m, const rectd& box, vectorl& map) {
  VEM_TRACE("trimesh_ttrim_0");
  vectort keep{};
  vem_scope<vectort, vectort_free> free_keep(keep);
  const int32_t cells = trimesh_cells(m);
  vectort_resize(keep, cells, cells);
  vectort_copyto(keep, 0);
  for (int32_t c = 1; c <= cells; ++c)
    for (int k = 1; k <= m.nodes_per_cell; ++k)
      if (rectd_inside(box, m.points(trimesh_node(m, c, k)))) {
        vectort_set_bit(keep, c);
        break;
      }
  trimesh_tcompress(m, keep, map);
}

// Tags a node 2 where a line starts, 3 where it ends, 1 where cells join or inside a cell, and 0
// if no cell uses it. For cells 1-2 and 2-3 node 1 gets 2, node 2 goes from 3 to 1, and node 3
// gets 3.
void trimesh_tag_tmesh(tmesh& m) {
  VEM_TRACE("trimesh_tag_tmesh_0");
  const int32_t n = m.points.count;
  vectorb_resize(m.node_tags, n, std::max(n, m.node_tags.capacity));
  vectorb_copyto(m.node_tags, 0);
  for (int32_t c = 1; c <= trimesh_cells(m); ++c) {
    uint8_t& first = m.node_tags(trimesh_node(m, c, 1));
    first = first == 3 ? 1 : 2;
    uint8_t& second = m.node_tags(trimesh_node(m, c, 2));
    second = second == 2 ? 1 : 3;
    for (int k = 3; k <= m.nodes_per_cell; ++k) m.node_tags(trimesh_node(m, c, k)) = 1;
  }
}
