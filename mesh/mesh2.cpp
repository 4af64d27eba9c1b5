// mesh2: triangle-mesh topology services and relaxation.
#include "mesh/mesh2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "domain/domain.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

namespace {

mesh2_draw_fn draw_hook = nullptr;

inline int next3(int i) { return i % 3 + 1; }
inline int prev3(int i) { return (i + 1) % 3 + 1; }

// Twice the signed area of a b c.
inline double area2(const meshes_node& a, const meshes_node& b, const meshes_node& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

inline double balance(double s, double t) {
  if (std::fabs(s) > std::fabs(t)) return t / s;
  if (t > 0) return s / t;
  return 0;
}

inline void set_mesh_basis(meshes& mesh, int32_t cell) {
  if (cell > 0) mesh.cells(cell).basis = mesh.basis;
}

// Slot of the cell's neighbour list holding `nabor`, 0 for none.
int side_towards(const meshes_cell& c, int32_t nabor) {
  for (int k = 1; k <= 3; ++k)
    if (c.nabor[k - 1] == nabor) return k;
  return 0;
}

// Loads the one of the two old cells that holds the point (c when neither does), so that
// values moved with a node are interpolated, not extrapolated.
void localize_holder(const meshes& mesh, int32_t c, int32_t n, const pointd& at,
                     elements_context& context) {
  const meshes_cell& nc = mesh.cells(n);
  auto corner = [&](int i) { return pointd{mesh.nodes(nc.nodes(i)).x, mesh.nodes(nc.nodes(i)).y}; };
  const bool in_n = meshes_incell(corner(1), corner(2), corner(3), at, 0);
  meshes_localize(mesh, in_n ? n : c, context, 0);
}

// The common part of the swaps: cell c (P, A, B) with side j facing neighbour n (Q, B, A)
// with side k becomes (P, A, Q) and n becomes (Q, B, P).
void rehook_corners(meshes& mesh, int32_t c, int j, int32_t n, int k) {
  meshes_cell& cc = mesh.cells(c);
  meshes_cell& nc = mesh.cells(n);
  const int32_t p = cc.nodes(j), a = cc.nodes(next3(j)), b = cc.nodes(prev3(j));
  const int32_t q = nc.nodes(k);
  const int32_t outer_c = cc.nabor[next3(j) - 1];  // across P-B
  const int32_t outer_n = nc.nabor[next3(k) - 1];  // across Q-A
  cc.nodes(prev3(j)) = q;
  cc.nabor[j - 1] = outer_n;
  cc.nabor[next3(j) - 1] = n;
  cc.flags[mesh2_changed] = 1;
  nc.nodes(prev3(k)) = p;
  nc.nabor[k - 1] = outer_c;
  nc.nabor[next3(k) - 1] = c;
  nc.flags[mesh2_changed] = 1;
  meshes_fix_nabor(mesh, outer_n, n, c);
  meshes_fix_nabor(mesh, outer_c, c, n);
  meshes_delete_nodecell(mesh, b, c);
  meshes_delete_nodecell(mesh, a, n);
  meshes_new_nodecell(mesh, p, n);
  meshes_new_nodecell(mesh, q, c);
}

void rehook_finish(meshes& mesh, int32_t c, int32_t n, int32_t p, int32_t q) {
  mesh2_fix_bdid2(mesh, c);
  mesh2_fix_bdid2(mesh, n);
  if (mesh.flags[mesh2_show_swaps] && draw_hook != nullptr) {
    const meshes_node& from = mesh.nodes(q);
    const meshes_node& to = mesh.nodes(p);
    draw_hook(mesh, from.x, from.y, to.x, to.y);
  }
}

void rehook_tri3(meshes& mesh, int32_t c, int j, int32_t n, int k) {
  const int32_t p = mesh.cells(c).nodes(j), q = mesh.cells(n).nodes(k);
  rehook_corners(mesh, c, j, n, k);
  rehook_finish(mesh, c, n, p, q);
}

// The midside node of side s is slot 3 + s. The old diagonal's midside node moves to the
// middle of P-Q and takes its values from the old cell holding that point; the midside
// nodes of the sides Q-A and B-P change cells.
void rehook_tri6(meshes& mesh, int32_t c, int j, int32_t n, int k, vector2d& values) {
  meshes_cell& cc = mesh.cells(c);
  meshes_cell& nc = mesh.cells(n);
  const int32_t p = cc.nodes(j), q = nc.nodes(k);
  const pointd middle{0.5 * (mesh.nodes(p).x + mesh.nodes(q).x),
                      0.5 * (mesh.nodes(p).y + mesh.nodes(q).y)};
  elements_context context{};
  if (values.length > 0) localize_holder(mesh, c, n, middle, context);
  const int32_t diagonal = cc.nodes(3 + j);
  const int32_t mid_bp = cc.nodes(3 + next3(j));  // old side j+1 of c
  const int32_t mid_qa = nc.nodes(3 + next3(k));  // old side k+1 of n
  rehook_corners(mesh, c, j, n, k);
  cc.nodes(3 + j) = mid_qa;
  cc.nodes(3 + next3(j)) = diagonal;
  nc.nodes(3 + k) = mid_bp;
  nc.nodes(3 + next3(k)) = diagonal;
  meshes_fix_nodecell(mesh, mid_qa, n, c);
  meshes_fix_nodecell(mesh, mid_bp, c, n);
  meshes_node& m = mesh.nodes(diagonal);
  m.x = middle.x;
  m.y = middle.y;
  if (values.length > 0) meshes_nodalu(mesh, diagonal, values, context, basisfun_code::tri6);
  rehook_finish(mesh, c, n, p, q);
}

// Side s carries slot 3 + s near its start and slot 6 + s near its end. The two nodes of
// the old diagonal move to one third and two thirds of the way from P to Q, with their
// values taken at those points in the old cell holding each.
void rehook_tri9(meshes& mesh, int32_t c, int j, int32_t n, int k, vector2d& values) {
  meshes_cell& cc = mesh.cells(c);
  meshes_cell& nc = mesh.cells(n);
  const int32_t p = cc.nodes(j), q = nc.nodes(k);
  const int32_t near_p = cc.nodes(3 + j), near_q = cc.nodes(6 + j);
  const int32_t bp_b = cc.nodes(3 + next3(j)), bp_p = cc.nodes(6 + next3(j));
  const int32_t aq_a = nc.nodes(3 + next3(k)), aq_q = nc.nodes(6 + next3(k));
  const meshes_node& np = mesh.nodes(p);
  const meshes_node& nq = mesh.nodes(q);
  const pointd at_p{np.x + (nq.x - np.x) / 3, np.y + (nq.y - np.y) / 3};
  const pointd at_q{np.x + 2 * (nq.x - np.x) / 3, np.y + 2 * (nq.y - np.y) / 3};
  if (values.length > 0) {
    // Both nodes of the diagonal take part in both interpolations: read before writing.
    vectord got[2] = {};
    const pointd where[2] = {at_p, at_q};
    for (int i = 0; i < 2; ++i) {
      elements_context context{};
      localize_holder(mesh, c, n, where[i], context);
      meshes_pointu(got[i], where[i], values, context, basisfun_code::tri9);
    }
    for (int32_t f = 1; f <= values.length; ++f) {
      values(f)(near_p) = got[0](f);
      values(f)(near_q) = got[1](f);
    }
    vectord_free(got[0]);
    vectord_free(got[1]);
  }
  rehook_corners(mesh, c, j, n, k);
  cc.nodes(3 + j) = aq_a;
  cc.nodes(6 + j) = aq_q;
  cc.nodes(3 + next3(j)) = near_q;
  cc.nodes(6 + next3(j)) = near_p;
  nc.nodes(3 + k) = bp_b;
  nc.nodes(6 + k) = bp_p;
  nc.nodes(3 + next3(k)) = near_p;
  nc.nodes(6 + next3(k)) = near_q;
  meshes_fix_nodecell(mesh, aq_a, n, c);
  meshes_fix_nodecell(mesh, aq_q, n, c);
  meshes_fix_nodecell(mesh, bp_b, c, n);
  meshes_fix_nodecell(mesh, bp_p, c, n);
  mesh.nodes(near_p).x = at_p.x;
  mesh.nodes(near_p).y = at_p.y;
  mesh.nodes(near_q).x = at_q.x;
  mesh.nodes(near_q).y = at_q.y;
  rehook_finish(mesh, c, n, p, q);
}

}  // namespace

int mesh2_register() { return 0; }

void mesh2_set_draw_hook(mesh2_draw_fn draw) { draw_hook = draw; }
mesh2_draw_fn mesh2_get_draw_hook() { return draw_hook; }

void mesh2_fix_bdid2(meshes& mesh, int32_t cell) {
  VEM_TRACE("mesh2_fix_bdid2_0");
  meshes_cell& c = mesh.cells(cell);
  c.flags[mesh2_boundary_side] = 0;
  if (mesh.flags[mesh2_fixed_take_basis]) c.basis = mesh.basis;
  c.bdid[0] = c.bdid[1] = c.bdid[2] = 0;
  int on_boundary = 0;
  for (int i = 1; i <= 3; ++i)
    if (mesh.nodes(c.nodes(i)).kind != 0) ++on_boundary;
  if (on_boundary < 2) return;
  for (int s = 1; s <= 3; ++s)
    c.bdid[s - 1] = meshes_common_edge(mesh, c.nodes(next3(s)), c.nodes(prev3(s)));
  for (int s = 1; s <= 3; ++s) {
    const uint16_t e = c.bdid[s - 1];
    if (e == 0) continue;
    c.flags[mesh2_boundary_side] = 1;
    if (mesh.flags[mesh2_curved_take_basis] && c.basis != mesh.basis && mesh.dom != nullptr &&
        e <= mesh.dom->edges.count && mesh.dom->edges(e).shape != 0) {
      c.basis = mesh.basis;
      set_mesh_basis(mesh, c.nabor[next3(s) - 1]);
      set_mesh_basis(mesh, c.nabor[prev3(s) - 1]);
    }
  }
}

void mesh2_resolve_nabors2(meshes& mesh, uint8_t mark_interfaces) {
  VEM_TRACE("mesh2_resolve_nabors2_0");
  for (int32_t v = 1; v <= mesh.nodes.count; ++v) {
    meshes_node& node = mesh.nodes(v);
    const vectorl& list = node.nodecells;
    if (list.length == 0) continue;
    const uint16_t region = mesh.cells(list(1)).region;
    bool several = false;
    for (int32_t i = 1; i <= list.length; ++i) {
      meshes_cell& c1 = mesh.cells(list(i));
      for (int32_t i2 = i + 1; i2 <= list.length; ++i2) {
        if (c1.region != region) several = true;
        meshes_cell& c2 = mesh.cells(list(i2));
        for (int s1 = 1; s1 <= 3; ++s1) {
          const int32_t a = c1.nodes(next3(s1)), b = c1.nodes(prev3(s1));
          for (int s2 = 1; s2 <= 3; ++s2)
            if (c2.nodes(next3(s2)) == b && c2.nodes(prev3(s2)) == a) {
              c1.nabor[s1 - 1] = list(i2);
              c2.nabor[s2 - 1] = list(i);
            }
        }
      }
    }
    if (several && mark_interfaces) node.kind = 2;
  }
}

namespace {

struct side_key {
  int64_t kx, ky;
  int32_t cell;
  int side;
  bool operator<(const side_key& o) const {
    if (kx != o.kx) return kx < o.kx;
    if (ky != o.ky) return ky < o.ky;
    if (cell != o.cell) return cell < o.cell;
    return side < o.side;
  }
};

int64_t bucket(double v, double spacing) {
  const double q = std::floor(v / spacing);
  if (!(q > -4e18)) return INT64_MIN / 2;
  if (q > 4e18) return INT64_MAX / 2;
  return static_cast<int64_t>(q);
}

}  // namespace

void mesh2_resolve_table_nabors2(meshes& mesh) {
  VEM_TRACE("mesh2_resolve_table_nabors2_0");
  auto near = [&](int32_t u, int32_t w, double tolerance) {
    const meshes_node& a = mesh.nodes(u);
    const meshes_node& b = mesh.nodes(w);
    return std::hypot(a.x - b.x, a.y - b.y) <= tolerance;
  };
  auto tolerance_of = [&](int32_t c) {
    return 0.01 * std::sqrt(std::fabs(meshes_cell_area(mesh, c)));
  };
  double spacing = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c)
    if (mesh.cells(c).alive) spacing = std::max(spacing, tolerance_of(c));
  if (!(spacing > 0) || !std::isfinite(spacing)) spacing = 1;
  // Every side of every live cell, keyed by the grid square of its midpoint: sides whose
  // ends match lie in neighbouring squares. Within a square the keys run in cell and side
  // order, so the first match found there is the first of a scan in that order.
  auto key_of = [&](int32_t a, int32_t b, int32_t cell, int side) {
    const meshes_node& p = mesh.nodes(a);
    const meshes_node& q = mesh.nodes(b);
    return side_key{bucket(0.5 * (p.x + q.x), spacing), bucket(0.5 * (p.y + q.y), spacing), cell,
                    side};
  };
  std::vector<side_key> keys;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& cc = mesh.cells(c);
    if (!cc.alive) continue;
    for (int s = 1; s <= 3; ++s)
      keys.push_back(key_of(cc.nodes(next3(s)), cc.nodes(prev3(s)), c, s));
  }
  std::sort(keys.begin(), keys.end());
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& cc = mesh.cells(c);
    if (!cc.alive) continue;
    const double tolerance = tolerance_of(c);
    for (int s = 1; s <= 3; ++s) {
      if (cc.nabor[s - 1] > 0) continue;
      const int32_t a = cc.nodes(next3(s)), b = cc.nodes(prev3(s));
      const side_key centre = key_of(a, b, c, s);
      int32_t best_cell = 0;
      int best_side = 0;
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) {
          const side_key lo{centre.kx + dx, centre.ky + dy, c + 1, 0};
          for (auto it = std::lower_bound(keys.begin(), keys.end(), lo);
               it != keys.end() && it->kx == lo.kx && it->ky == lo.ky; ++it) {
            if (best_cell != 0 &&
                (it->cell > best_cell || (it->cell == best_cell && it->side > best_side)))
              break;
            const meshes_cell& dc = mesh.cells(it->cell);
            const int t = it->side;
            if (near(dc.nodes(next3(t)), b, tolerance) && near(dc.nodes(prev3(t)), a, tolerance)) {
              best_cell = it->cell;
              best_side = t;
              break;
            }
          }
        }
      if (best_cell == 0) continue;
      cc.nabor[s - 1] = best_cell;
      mesh.cells(best_cell).nabor[best_side - 1] = c;
    }
  }
}

int32_t mesh2_order_nodecells(meshes& mesh, int32_t node) {
  VEM_TRACE("mesh2_order_nodecells_0");
  meshes_node& n = mesh.nodes(node);
  vectorl& list = n.nodecells;
  const int32_t k = list.length;
  vectorl& order_scratch = mesh.order_scratch;
  vectorl_resize(order_scratch, k, std::max(order_scratch.capacity, k));
  for (int32_t i = 1; i <= k; ++i) order_scratch(i) = list(i);
  // The neighbour across the side joining the node to the corner before it.
  auto step = [&](int32_t cell) {
    const meshes_cell& c = mesh.cells(cell);
    for (int i = 1; i <= 3; ++i)
      if (c.nodes(i) == node) return c.nabor[next3(i) - 1];
    return 0;
  };
  auto broken = [&](int32_t listed, const char* text) {
    if (FILE* f = debug_stream()) {
      std::fprintf(f, "NODE %d, CELLS: ", node);
      for (int32_t i = 1; i <= k; ++i) std::fprintf(f, " %d", order_scratch(i));
      std::fprintf(f, "\nREORDERED CELLS: ");
      for (int32_t i = 1; i <= listed; ++i) std::fprintf(f, " %d", list(i));
      std::fprintf(f, "\n");
    }
    vem_fatal_here(text);
  };
  if (k == 0) return 0;
  for (int32_t start = 1;; ++start) {
    list(1) = order_scratch(start);
    int32_t listed = 1;
    while (listed < k) {
      const int32_t next = step(list(listed));
      if (next <= 0) break;
      list(++listed) = next;
    }
    if (listed == k) {
      const int32_t after = step(list(k));
      if (n.kind == 0 && after != list(1)) broken(listed, "NODECELLS NOT CLOSED");
      return after;
    }
    if (n.kind == 0 || start == k) broken(listed, "BAD NODECELL ORDER");
  }
}

int32_t mesh2_best_leg(meshes& mesh, basisfun_code basis, vector2d& values) {
  VEM_TRACE("mesh2_best_leg_0");
  int32_t swaps = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& cc = mesh.cells(c);
    if (!cc.alive) continue;
    for (int j = 1; j <= 3; ++j) {
      const int32_t n = cc.nabor[j - 1];
      if (n <= 0) continue;
      const int32_t ip = cc.nodes(j), ia = cc.nodes(next3(j)), ib = cc.nodes(prev3(j));
      const meshes_node& a = mesh.nodes(ia);
      const meshes_node& b = mesh.nodes(ib);
      if (a.kind != 0 && b.kind != 0 && meshes_common_edge(mesh, ia, ib) != 0) continue;
      const meshes_cell& nc = mesh.cells(n);
      if (nc.region != cc.region) continue;
      const int k = side_towards(nc, c);
      if (k == 0) continue;
      const meshes_node& p = mesh.nodes(ip);
      const meshes_node& q = mesh.nodes(nc.nodes(k));
      const double x = area2(a, b, p), y = area2(b, a, q);
      const double u = area2(p, q, b), v = area2(p, a, q);
      const double d2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
      const double e2 = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
      const double r1 = balance(x, y), r2 = balance(u, v);
      if (!(r1 > 0 && r2 > 0)) continue;
      if (!(0.81 * d2 > e2 || 1.2 * r1 < r2)) continue;
      if (!((e2 / d2 < r2 && 2 * d2 > e2) || 10 * r1 < r2)) continue;
      switch (basis) {
        case basisfun_code::tri3: rehook_tri3(mesh, c, j, n, k); break;
        case basisfun_code::tri6: rehook_tri6(mesh, c, j, n, k, values); break;
        case basisfun_code::tri9: rehook_tri9(mesh, c, j, n, k, values); break;
        default: vem_fatal_here("BAD BASIS");
      }
      ++swaps;
      break;
    }
  }
  return swaps;
}

namespace {

// Adds the weighted ideal apex over the side a-b to sum and returns the weight. The apex
// lies on the left of a-b, at the height of an equilateral triangle of side w (w times
// sqrt(3)/2) above the side's middle: w is the spacing the generator gave the side's
// ends, the length it made their sides. Without a spacing the apex is that of the
// equilateral triangle on a-b itself.
double ortho2(double* sum, const meshes_node& a, const meshes_node& b, double w) {
  const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double s = 0.8660254037844386, t = 1;
  if (w > 0) {
    s = w * std::sqrt(0.75 / l2);
    t = 1 / w;
  }
  sum[0] += t * (mx - s * dy);
  sum[1] += t * (my + s * dx);
  return t;
}

}  // namespace

void mesh2_relax_mesh(meshes& mesh) {
  VEM_TRACE("mesh2_relax_mesh_0");
  const int32_t count = mesh.nodes.count;
  std::vector<double> sum(2 * static_cast<size_t>(count) + 2),
      weight(static_cast<size_t>(count) + 1);
  for (int pass = 1; pass <= 41; ++pass) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(weight.begin(), weight.end(), 0.0);
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      const meshes_cell& cell = mesh.cells(c);
      for (int i = 1; i <= 3; ++i) {
        const int32_t apex = cell.nodes(i), from = cell.nodes(next3(i)), to = cell.nodes(prev3(i));
        if (apex <= 0) continue;
        const meshes_node& a = mesh.nodes(from);
        const meshes_node& b = mesh.nodes(to);
        const double w = 0.5 * (static_cast<double>(a.value) + static_cast<double>(b.value));
        weight[static_cast<size_t>(apex)] += ortho2(&sum[2 * static_cast<size_t>(apex)], a, b, w);
      }
    }
    double measure = 0;
    for (int32_t v = 1; v <= count; ++v) {
      meshes_node& node = mesh.nodes(v);
      const double w = weight[static_cast<size_t>(v)];
      if (node.kind != 0 || !(w > 0)) continue;
      const double sx = sum[2 * static_cast<size_t>(v)], sy = sum[2 * static_cast<size_t>(v) + 1];
      const double ex = sx - node.x, ey = sy - node.y;
      measure += (ex * ex + ey * ey) / (w * w);
      node.x = 0.5 * (sx / w + node.x);
      node.y = 0.5 * (sy / w + node.y);
    }
    if (std::sqrt(measure) < 0.001) return;
  }
}
