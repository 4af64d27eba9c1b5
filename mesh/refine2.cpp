// refine2: radial split and the smoothing of fresh meshes.
#include "mesh/refine2.h"
#include "graphics/windat.h"

#include <algorithm>
#include <cstdlib>

#include "containers/pointd.h"
#include "containers/vector2d.h"
#include "domain/domain.h"
#include "domain/edges.h"
#include "mesh/mesh2.h"
#include "mesh/mfinder.h"
#include "mesh/refine1.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"

namespace {

refine2_view_hooks view = {nullptr, nullptr, nullptr, nullptr};

int grid_level(const pde* problem) {
  return problem != nullptr ? problem->debug[pdedat_debug_grid] : 0;
}

void show(pde* problem, meshes& mesh) {
  if (view.show_mesh != nullptr) view.show_mesh(problem, mesh);
}

// With the GRID selector on, shows the mesh again, and above 1 waits for a key.
void show_debug(pde* problem, meshes& mesh) {
  const int level = grid_level(problem);
  if (level > 0) show(problem, mesh);
  if (level > 1 && view.wait_key != nullptr) view.wait_key();
}

}  // namespace

void refine2_set_view_hooks(const refine2_view_hooks& hooks) { view = hooks; }
const refine2_view_hooks& refine2_get_view_hooks() { return view; }

int refine2_register() {
  VEM_TRACE("refine2_register_0");
  return 0;
}

void refine2_radial_split_tri3(meshes& mesh, int32_t cell, int32_t node) {
  VEM_TRACE("refine2_radial_split_tri3_0");
  vectorl_resize(mesh.nodes(node).nodecells, 0, mesh.nodes(node).nodecells.capacity);
  const basisfun_code new_basis = mesh.new_basis;
  mesh.new_basis = basisfun_code::tri3;
  const int32_t a = meshes_new_cell(mesh);
  const int32_t b = meshes_new_cell(mesh);
  mesh.new_basis = new_basis;
  meshes_cell& c = mesh.cells(cell);
  const int32_t k1 = c.nodes(1), k2 = c.nodes(2), k3 = c.nodes(3);
  const int32_t n1 = c.nabor[0], n2 = c.nabor[1];
  auto make = [&](int32_t t, int32_t p, int32_t q, int32_t r, int32_t m1, int32_t m2, int32_t m3) {
    meshes_cell& x = mesh.cells(t);
    x.basis = c.basis;
    x.region = c.region;
    x.mt = c.mt;
    x.nodes(1) = p, x.nodes(2) = q, x.nodes(3) = r;
    x.nabor[0] = m1, x.nabor[1] = m2, x.nabor[2] = m3;
  };
  make(a, k2, k3, node, b, cell, n1);
  make(b, k3, k1, node, cell, a, n2);
  make(cell, k1, k2, node, a, b, c.nabor[2]);
  meshes_fix_nabor(mesh, n1, cell, a);
  meshes_fix_nabor(mesh, n2, cell, b);
  meshes_new_nodecell(mesh, k1, b);
  meshes_new_nodecell(mesh, k2, a);
  meshes_delete_nodecell(mesh, k3, cell);
  meshes_new_nodecell2(mesh, k3, a, b);
  meshes_new_nodecell3(mesh, node, cell, a, b);
  const double error = mesh.cells(cell).error * refine2_error_factor;
  for (int32_t t : {cell, a, b}) {
    mesh2_fix_bdid2(mesh, t);
    meshes_set_centroid(mesh, t);
    mesh.cells(t).error = error;
    mesh.cells(t).flags[refine2_split_mark] = 1;
  }
  if (mesh.find.built) {
    mfinder_map_finder_cell(mesh.find, mesh, a);
    mfinder_map_finder_cell(mesh.find, mesh, b);
  }
  if (mesh.flags[refine2_show_refinement] && view.draw_line != nullptr) {
    const meshes_node& p = mesh.nodes(node);
    for (int32_t k : {k1, k2, k3})
      view.draw_line(mesh, 2, p.x, p.y, mesh.nodes(k).x, mesh.nodes(k).y);
  }
}

void refine2_relax_hooks(pde* problem, meshes& mesh) {
  VEM_TRACE("refine2_relax_hooks_0");
  vector2d none{};
  mesh2_best_leg(mesh, basisfun_code::tri3, none);
  mesh2_relax_mesh(mesh);
  show(problem, mesh);
  show_debug(problem, mesh);
  int32_t swaps = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    if (problem != nullptr && (problem->stop != 0 || display_checkkey(problem->win->pad))) return;
    if (view.select_colour != nullptr) view.select_colour(mesh, 4);
    swaps = mesh2_best_leg(mesh, basisfun_code::tri3, none);
    if (swaps == 0) break;
    mesh2_relax_mesh(mesh);
    show_debug(problem, mesh);
  }
  if (swaps > 0) mesh2_best_leg(mesh, basisfun_code::tri3, none);
}

// ---- Bisection -------------------------------------------------------------------------

namespace {

// Row r lists a cell's nodes as seen from corner r: the corner, the ends of the side
// opposite it, then the first and the second side nodes of those three sides.
constexpr int rot[4][10] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                            {0, 2, 3, 1, 5, 6, 4, 8, 9, 7},
                            {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}};

inline int next3(int i) { return i % 3 + 1; }
inline int prev3(int i) { return (i + 1) % 3 + 1; }

bool triangle_basis(uint8_t basis) {
  return basis == uint8_t(basisfun_code::tri3) || basis == uint8_t(basisfun_code::tri6) ||
         basis == uint8_t(basisfun_code::tri9);
}

// The row whose position p holds the given slot.
int row_with(int p, int slot) {
  for (int r = 1; r <= 3; ++r)
    if (rot[r][p] == slot) return r;
  return 0;
}

double squared(const meshes& mesh, int32_t a, int32_t b) {
  const meshes_node &p = mesh.nodes(a), &q = mesh.nodes(b);
  return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

const edge* curved_edge(const meshes& mesh, uint16_t number) {
  const domain* d = mesh.dom;
  if (d == nullptr || number == 0 || number > d->edges.count) return nullptr;
  const edge& e = d->edges(number);
  return e.shape == edges_line ? nullptr : &e;
}

// The radius a curved boundary side is measured by: the circle's, for an elliptic arc the
// mean curvature radius at the side's ends, for other curves the third shape datum.
double side_radius(const meshes& mesh, const edge& e, int32_t a, int32_t b) {
  if (e.shape != edges_erc) return e.arc.a;
  const meshes_node &p = mesh.nodes(a), &q = mesh.nodes(b);
  return 0.5 * (edges_erc_rad(e, pointd{p.x, p.y}) + edges_erc_rad(e, pointd{q.x, q.y}));
}

// The side to bisect: the longest (a curved boundary side of a curved cell counting longer
// than its chord), ties to the lower side; the side shared with `preferred` when it is
// longer than 0.9 of the longest.
int longest(const meshes& mesh, int32_t cell, int32_t preferred) {
  const meshes_cell& c = mesh.cells(cell);
  double L[4] = {0, 0, 0, 0};
  for (int k = 1; k <= 3; ++k) {
    const int32_t a = c.nodes(next3(k)), b = c.nodes(prev3(k));
    L[k] = squared(mesh, a, b);
    if (c.basis == basisfun_code::tri3 || c.bdid[k - 1] == 0) continue;
    if (const edge* e = curved_edge(mesh, c.bdid[k - 1])) {
      const double r = side_radius(mesh, *e, a, b);
      if (r > 0) L[k] *= 1 + L[k] / (r * r);
    }
  }
  int best = 1;
  for (int k = 2; k <= 3; ++k)
    if (L[k] > L[best]) best = k;
  int choice = best;
  if (preferred > 0)
    for (int k = 1; k <= 3; ++k)
      if (std::abs(c.nabor[k - 1]) == preferred && L[k] > 0.81 * L[best]) choice = k;
  return choice;
}

[[noreturn]] void trap_bnode() { vem_fatal_here("Tangled Boundary List"); }

// One bisection: cell C on side s, with neighbour N on its side t when N > 0.
struct bisection {
  meshes& mesh;
  basisfun_code basis;
  vectorvd& values;
  uint8_t log, insert;
  int32_t C, N;
  int s, t;
  int32_t A = 0, B = 0;
  int32_t cn[10] = {}, nn[10] = {};  // old node lists of C and N by slot
  elements_context cx{}, nx{};
  uint16_t edge_id = 0;
  const edge* curve = nullptr;  // the edge new side nodes move onto
  int32_t on_split[3] = {};     // the new nodes on a split boundary side
  int n_on_split = 0;

  int32_t c_at(int p) const { return cn[rot[s][p]]; }
  int32_t n_at(int p) const { return nn[rot[t][p]]; }

  int32_t node_at(const pointd& p, uint16_t region, float spacing) {
    const int32_t k = meshes_new_node(mesh, p.x, p.y, region);
    mesh.nodes(k).value = spacing;
    return k;
  }
  pointd at(int32_t node) const { return pointd{mesh.nodes(node).x, mesh.nodes(node).y}; }
  static pointd mix(const pointd& p, double u, const pointd& q, double v) {
    return pointd{u * p.x + v * q.x, u * p.y + v * q.y};
  }
  float spacing_of(int32_t a, int32_t b) const {
    return 0.5f * (mesh.nodes(a).value + mesh.nodes(b).value);
  }
  // A new node on the split side: an edge node of the side's boundary, put in the edge's
  // list between its two neighbours there.
  void on_side(int32_t node, int32_t a, int32_t b) {
    if (edge_id == 0) return;
    meshes_node& n = mesh.nodes(node);
    n.kind = meshes_edge;
    n.number = edge_id;
    if (n_on_split < 3) on_split[n_on_split++] = node;
    if (insert && !meshes_insert_bnode(mesh, edge_id, a, b, node)) trap_bnode();
  }
  void push(int32_t node) {
    if (curve == nullptr) return;
    pointd p = at(node);
    edges_push_to_bdry(*curve, p);
    mesh.nodes(node).x = p.x;
    mesh.nodes(node).y = p.y;
  }
  void interpolate(int32_t node, bool in_n) {
    if (values.length > 0) meshes_nodalu(mesh, node, values, in_n ? nx : cx, basis);
  }
  void put(int32_t cell, int row, int p, int32_t node) {
    mesh.cells(cell).nodes(rot[row][p]) = node;
  }

  void run();
  void make_nodes_tri3(int32_t& M);
  void make_nodes_tri6(int32_t& M);
  void make_nodes_tri9(int32_t& M);
};

void bisection::make_nodes_tri3(int32_t& M) {
  const int32_t V0 = c_at(1), V1 = c_at(2), V2 = c_at(3);
  M = node_at(mix(at(V1), 0.5, at(V2), 0.5), mesh.cells(C).region, mesh.nodes(V0).value);
  on_side(M, V1, V2);
  push(M);
  interpolate(M, false);
  put(C, s, 3, M);
  put(A, s, 1, V0), put(A, s, 2, M), put(A, s, 3, V2);
  if (N > 0) {
    put(N, t, 2, M);
    put(B, t, 1, n_at(1)), put(B, t, 2, V2), put(B, t, 3, M);
  }
}

void bisection::make_nodes_tri6(int32_t& M) {
  const int32_t V0 = c_at(1), V1 = c_at(2), V2 = c_at(3);
  M = c_at(4);
  const uint16_t rc = mesh.cells(C).region;
  const int32_t P1 = node_at(mix(at(V0), 0.5, at(M), 0.5), rc, spacing_of(V0, M));
  const int32_t P2 = node_at(mix(at(V1), 0.5, at(M), 0.5), rc, spacing_of(V1, M));
  const int32_t P3 = node_at(mix(at(V2), 0.5, at(M), 0.5), rc, spacing_of(V2, M));
  on_side(P2, V1, M);
  on_side(P3, M, V2);
  push(P2);
  push(P3);
  for (int32_t k : {P1, P2, P3}) interpolate(k, false);
  // C: V0 V1 M P2 P1 (R6 kept); A: V0 M V2 P3 (C's R5) P1.
  const int32_t c5 = c_at(5);
  put(C, s, 3, M), put(C, s, 4, P2), put(C, s, 5, P1);
  put(A, s, 1, V0), put(A, s, 2, M), put(A, s, 3, V2), put(A, s, 4, P3), put(A, s, 5, c5),
      put(A, s, 6, P1);
  if (N > 0) {
    const int32_t W0 = n_at(1);
    const int32_t P4 =
        node_at(mix(at(W0), 0.5, at(M), 0.5), mesh.cells(N).region, spacing_of(W0, M));
    interpolate(P4, true);
    put(N, t, 2, M), put(N, t, 4, P2), put(N, t, 6, P4);
    put(B, t, 1, W0), put(B, t, 2, V2), put(B, t, 3, M), put(B, t, 4, P3), put(B, t, 5, P4),
        put(B, t, 6, n_at(6));
  }
}

void bisection::make_nodes_tri9(int32_t& M) {
  constexpr double third = 1.0 / 3.0, two_thirds = 2.0 / 3.0;
  const int32_t V0 = c_at(1), V1 = c_at(2), V2 = c_at(3);
  const int32_t a = c_at(4), c = c_at(7), b = c_at(5), d = c_at(8);
  const uint16_t rc = mesh.cells(C).region;
  M = node_at(mix(at(a), 0.5, at(c), 0.5), rc, spacing_of(a, c));
  push(M);
  const pointd m = at(M);
  const int32_t Q2 = node_at(mix(at(V1), two_thirds, m, third), rc, spacing_of(V1, M));
  const int32_t Q3 = node_at(mix(at(V0), third, m, two_thirds), rc, spacing_of(V0, M));
  const int32_t Q4 = node_at(mix(at(V0), two_thirds, m, third), rc, spacing_of(V0, M));
  const int32_t Q5 = node_at(mix(at(V2), two_thirds, m, third), rc, spacing_of(V2, M));
  on_side(M, a, c);
  on_side(Q2, V1, a);
  on_side(Q5, c, V2);
  push(Q2);
  push(Q5);
  for (int32_t k : {M, Q2, Q3, Q4, Q5}) interpolate(k, false);
  put(C, s, 3, M), put(C, s, 4, Q2), put(C, s, 5, Q3), put(C, s, 7, a), put(C, s, 8, Q4);
  put(A, s, 1, V0), put(A, s, 2, M), put(A, s, 3, V2), put(A, s, 4, c), put(A, s, 5, b),
      put(A, s, 6, Q4), put(A, s, 7, Q5), put(A, s, 8, d), put(A, s, 9, Q3);
  if (N > 0) {
    const int32_t W0 = n_at(1);
    const uint16_t rn = mesh.cells(N).region;
    const int32_t Q6 = node_at(mix(at(W0), two_thirds, m, third), rn, spacing_of(W0, M));
    const int32_t Q7 = node_at(mix(at(W0), third, m, two_thirds), rn, spacing_of(W0, M));
    for (int32_t k : {Q6, Q7}) interpolate(k, true);
    put(N, t, 2, M), put(N, t, 4, a), put(N, t, 6, Q6), put(N, t, 7, Q2), put(N, t, 9, Q7);
    put(B, t, 1, W0), put(B, t, 2, V2), put(B, t, 3, M), put(B, t, 4, Q5), put(B, t, 5, Q7),
        put(B, t, 6, n_at(6)), put(B, t, 7, c), put(B, t, 8, Q6), put(B, t, 9, n_at(9));
  }
}

void bisection::run() {
  const int count = basisfun_functions[basisfun_index(basis)];
  for (int k = 1; k <= count; ++k) cn[k] = mesh.cells(C).nodes(k);
  if (N > 0)
    for (int k = 1; k <= count; ++k) nn[k] = mesh.cells(N).nodes(k);
  if (values.length > 0) {
    meshes_localize(mesh, C, cx, 0);
    if (N > 0) meshes_localize(mesh, N, nx, 0);
  }
  edge_id = mesh.cells(C).bdid[s - 1];
  if (edge_id != 0 && mesh.flags[mesh2_curved_take_basis]) curve = curved_edge(mesh, edge_id);
  const int32_t c_out = mesh.cells(C).nabor[rot[s][2] - 1];
  const int32_t n_out = N > 0 ? mesh.cells(N).nabor[rot[t][3] - 1] : 0;

  const basisfun_code new_basis = mesh.new_basis;
  mesh.new_basis = basis;
  A = meshes_new_cell(mesh);
  if (N > 0) B = meshes_new_cell(mesh);
  mesh.new_basis = new_basis;
  auto inherit = [&](int32_t made, int32_t from) {
    meshes_cell& x = mesh.cells(made);
    const meshes_cell& f = mesh.cells(from);
    x.basis = f.basis;
    x.region = f.region;
    x.mt = f.mt;
    x.value = f.value;
    for (uint8_t& flag : x.flags) flag = 0;
    // Valid nodes until the variant places its own: a failed insertion below dumps the mesh.
    for (int k = 1; k <= count; ++k) x.nodes(k) = f.nodes(k);
  };
  inherit(A, C);
  if (N > 0) inherit(B, N);

  int32_t M = 0;
  if (basis == basisfun_code::tri3)
    make_nodes_tri3(M);
  else if (basis == basisfun_code::tri6)
    make_nodes_tri6(M);
  else
    make_nodes_tri9(M);

  // Neighbours: C keeps N across R1 and its side R3; A takes C's old outer side R2.
  meshes_cell& c = mesh.cells(C);
  meshes_cell& a = mesh.cells(A);
  c.nabor[rot[s][2] - 1] = A;
  a.nabor[rot[s][1] - 1] = B;
  a.nabor[rot[s][2] - 1] = c_out;
  a.nabor[rot[s][3] - 1] = C;
  meshes_fix_nabor(mesh, c_out, C, A);
  if (N > 0) {
    meshes_cell& n = mesh.cells(N);
    meshes_cell& b = mesh.cells(B);
    n.nabor[rot[t][3] - 1] = B;
    b.nabor[rot[t][1] - 1] = A;
    b.nabor[rot[t][2] - 1] = N;
    b.nabor[rot[t][3] - 1] = n_out;
    meshes_fix_nabor(mesh, n_out, N, B);
  }
  int32_t old_nodes[20];
  for (int k = 1; k <= count; ++k)
    old_nodes[k - 1] = cn[k], old_nodes[count + k - 1] = N > 0 ? nn[k] : 0;
  const int32_t touched[4] = {C, A, N, B};
  refine1_relink(mesh, count, touched, 4, old_nodes, 2 * count);

  const double ec = mesh.cells(C).error * refine2_error_factor;
  const double en = N > 0 ? mesh.cells(N).error * refine2_error_factor : 0;
  for (int32_t k : touched) {
    if (k <= 0) continue;
    mesh2_fix_bdid2(mesh, k);
    meshes_set_centroid(mesh, k);
    meshes_cell& x = mesh.cells(k);
    x.error = k == C || k == A ? ec : en;
    x.flags[refine2_split_mark] = 1;
  }
  if (log) {
    if (N > 0) {
      refine1_log_split(mesh, C, 1, uint8_t(rot[s][3]));
      refine1_log_split(mesh, N, 2, uint8_t(rot[t][2]));
      refine1_log_split(mesh, B, 3, uint8_t(rot[t][3]));
      refine1_log_split(mesh, A, 4, uint8_t(rot[s][2]));
    } else {
      refine1_log_split(mesh, A, 1, uint8_t(rot[s][2]));
      refine1_log_split(mesh, C, 2, uint8_t(rot[s][3]));
    }
  }
  if (mesh.find.built) {
    mfinder_map_finder_cell(mesh.find, mesh, A);
    if (B > 0) mfinder_map_finder_cell(mesh.find, mesh, B);
  }
  if (mesh.flags[refine2_show_refinement] && view.draw_line != nullptr) {
    const pointd m = at(M), v0 = at(c_at(1));
    view.draw_line(mesh, 2, v0.x, v0.y, m.x, m.y);
    if (N > 0) {
      const pointd w0 = at(n_at(1));
      view.draw_line(mesh, 2, w0.x, w0.y, m.x, m.y);
    }
  }
}

// The new nodes the split put on a boundary side, in side_nodes when given.
struct side_nodes {
  int32_t node[3];
  int count;
};

void split(meshes& mesh, int32_t C, int s, int32_t N, int t, uint8_t basis, vectorvd& values,
           uint8_t log, uint8_t insert, side_nodes* made = nullptr) {
  bisection b{mesh, basisfun_code(basis), values, log, insert, C, N, s, t};
  b.run();
  if (made != nullptr) {
    made->count = b.n_on_split;
    for (int i = 0; i < b.n_on_split; ++i) made->node[i] = b.on_split[i];
  }
}

[[noreturn]] void trap_unmatched() { vem_fatal_here("Unmatched Periodic Node"); }

// The splits of the two sides of a periodic boundary made nodes at the same places of
// both: each new node of one side is paired with the new node of the other that lies at
// its image (put there exactly), and the cells on both sides are linked across again.
void pair_sides(meshes& mesh, const side_nodes& one, const side_nodes& other) {
  if (one.count != other.count) trap_unmatched();
  for (int i = 0; i < one.count; ++i) {
    int32_t partner = 0;
    for (int j = 0; j < other.count && partner == 0; ++j)
      if (meshes_pair_periodic(mesh, one.node[i], other.node[j])) partner = other.node[j];
    if (partner == 0) trap_unmatched();
    match_nabors(mesh, one.node[i], partner);
  }
}

// ---- Merging ----------------------------------------------------------------------------

// Undoes the bisection that made the group around M: C (place 1 of an interior group, 2 of a
// boundary one) takes back A, N (place 2) takes back B.
void unsplit(meshes& mesh, basisfun_code basis, int32_t C, int32_t A, int32_t N, int32_t B) {
  const int count = basisfun_functions[basisfun_index(basis)];
  meshes_cell& c = mesh.cells(C);
  meshes_cell& a = mesh.cells(A);
  const int s = row_with(3, refine1_low(c));
  const int sa = row_with(2, refine1_low(a));
  auto cs = [&](int p) -> int32_t& { return c.nodes(rot[s][p]); };
  auto as = [&](int p) { return a.nodes(rot[sa][p]); };
  int32_t doomed[7] = {};
  int nd = 0;
  int32_t old_nodes[40];
  int nold = 0;
  for (int32_t k : {C, A, N, B})
    if (k > 0)
      for (int j = 1; j <= count; ++j) old_nodes[nold++] = mesh.cells(k).nodes(j);
  const int32_t M = cs(3);
  if (basis == basisfun_code::tri3) {
    doomed[nd++] = M;
    cs(3) = as(3);
  } else if (basis == basisfun_code::tri6) {
    doomed[nd++] = cs(5), doomed[nd++] = cs(4), doomed[nd++] = as(4);
    cs(3) = as(3), cs(4) = M, cs(5) = as(5);
  } else {
    doomed[nd++] = M, doomed[nd++] = cs(4), doomed[nd++] = cs(5), doomed[nd++] = cs(8),
    doomed[nd++] = as(7);
    const int32_t side_a = cs(7);
    cs(3) = as(3), cs(4) = side_a, cs(7) = as(4), cs(5) = as(5), cs(8) = as(8);
  }
  const int32_t c_out = a.nabor[rot[sa][2] - 1];
  c.nabor[rot[s][2] - 1] = c_out;
  meshes_fix_nabor(mesh, c_out, A, C);
  if (N > 0) {
    meshes_cell& n = mesh.cells(N);
    meshes_cell& b = mesh.cells(B);
    const int t = row_with(2, refine1_low(n));
    const int tb = row_with(3, refine1_low(b));
    auto ns = [&](int p) -> int32_t& { return n.nodes(rot[t][p]); };
    auto bs = [&](int p) { return b.nodes(rot[tb][p]); };
    if (basis == basisfun_code::tri3) {
      ns(2) = bs(2);
    } else if (basis == basisfun_code::tri6) {
      doomed[nd++] = ns(6);
      ns(2) = bs(2), ns(4) = M, ns(6) = bs(6);
    } else {
      doomed[nd++] = ns(6), doomed[nd++] = ns(9);
      const int32_t side_a = ns(4);
      ns(2) = bs(2), ns(4) = bs(7), ns(7) = side_a, ns(6) = bs(6), ns(9) = bs(9);
    }
    const int32_t n_out = b.nabor[rot[tb][3] - 1];
    n.nabor[rot[t][3] - 1] = n_out;
    meshes_fix_nabor(mesh, n_out, B, N);
  }
  const int32_t touched[4] = {C, N, A, B};
  for (int i = 0; i < 2; ++i) {
    const int32_t keep = touched[i], gone = touched[i + 2];
    if (keep <= 0) continue;
    if (mesh.find.built) mfinder_unmap_finder_cell(mesh.find, mesh, gone);
    meshes_cell& x = mesh.cells(keep);
    x.error += mesh.cells(gone).error;
    x.flags[refine2_merged_mark] = 1;
    refine1_unlog_split(x);
    // Dead for the relinking, so that the nodes forget them; deleted below.
    mesh.cells(gone).alive = 0;
  }
  refine1_relink(mesh, count, touched, 4, old_nodes, nold);
  for (int i = 0; i < 2; ++i) {
    const int32_t keep = touched[i];
    if (keep <= 0) continue;
    mesh2_fix_bdid2(mesh, keep);
    meshes_set_centroid(mesh, keep);
    if (mesh.find.built) mfinder_map_finder_cell(mesh.find, mesh, keep);
  }
  for (int32_t k : {std::max(A, B), std::min(A, B)})
    if (k > 0) meshes_delete_cell(mesh, k);
  for (int i = 0; i < nd; ++i) meshes_delete_node(mesh, doomed[i]);
}

}  // namespace

void refine2_subdivide2(meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values, uint8_t log,
                        uint8_t insert) {
  VEM_TRACE("refine2_subdivide2_0");
  if (!triangle_basis(basis)) vem_fatal_here("BAD ORDER");
  for (;;) {
    const int s = longest(mesh, cell, 0);
    const int32_t n = mesh.cells(cell).nabor[s - 1];
    if (n > 0) {
      const int t = longest(mesh, n, cell);
      if (mesh.cells(n).nabor[t - 1] == cell) {
        split(mesh, cell, s, n, t, basis, values, log, insert);
        return;
      }
      refine2_subdivide2(mesh, n, basis, values, log, insert);
      continue;
    }
    if (n == 0) {
      split(mesh, cell, s, 0, 0, basis, values, log, insert);
      return;
    }
    // Across a periodic side: the image side runs from the image of R3 to that of R2. A
    // side whose image cannot be found would leave the new nodes of this side without
    // partners, which no later pairing could mend: refused here.
    const int32_t p = -n;
    const int32_t end2 = mesh.nodes(mesh.cells(cell).nodes(rot[s][2])).image;
    const int32_t end3 = mesh.nodes(mesh.cells(cell).nodes(rot[s][3])).image;
    const int image_side = end2 > 0 && end3 > 0 ? meshes_find_side(mesh, p, end3, end2) : 0;
    if (image_side == 0) trap_unmatched();
    if (longest(mesh, p, cell) == image_side) {
      side_nodes here{}, there{};
      split(mesh, cell, s, 0, 0, basis, values, log, insert, &here);
      split(mesh, p, meshes_find_side(mesh, p, end3, end2), 0, 0, basis, values, log, insert,
            &there);
      pair_sides(mesh, here, there);
      return;
    }
    refine2_subdivide2(mesh, p, basis, values, log, insert);
  }
}

uint16_t refine2_mergecell2(meshes& mesh, int32_t cell, uint8_t /*basis*/, double merge_threshold) {
  VEM_TRACE("refine2_mergecell2_0");
  // The undo follows the mesh's own basis.
  if (!triangle_basis(uint8_t(mesh.basis))) vem_fatal_here("BAD ORDER");
  const meshes_cell& k = mesh.cells(cell);
  if (!k.alive || k.flags[refine2_split_mark] || k.split.length == 0) return 0;
  const int h = refine1_high(k);
  const int32_t M = k.nodes(refine1_low(k));
  vectorl& list = mesh.nodes(M).nodecells;
  const int32_t n = list.length;
  if (n != 4 && (n != 2 || mesh.nodes(M).kind == meshes_body)) return 0;
  for (int32_t i = 1; i <= n; ++i) {
    const meshes_cell& x = mesh.cells(list(i));
    if (!x.alive || !(x.error <= merge_threshold) || x.split.length == 0 ||
        x.nodes(refine1_low(x)) != M)
      return 0;
  }
  const int32_t after = mesh2_order_nodecells(mesh, M);
  if (n != (after != 0 ? 4 : 2) || h < 1 || h > n) return 0;
  for (int32_t i = 0; i < n && list(h) != cell; ++i) refine1_rotate(list);
  // Every cell must stand at the place its own last entry names.
  for (int32_t i = 1; i <= n; ++i)
    if (refine1_high(mesh.cells(list(i))) != i) return 0;
  if (n == 4) {
    unsplit(mesh, mesh.basis, list(1), list(4), list(2), list(3));
    return 2;
  }
  unsplit(mesh, mesh.basis, list(2), list(1), 0, 0);
  return 1;
}

// ---- Shape measure and the merge of three six-node cells ---------------------------------

double refine2_equalness(const meshes& mesh, int32_t k1, int32_t k2, int32_t k3) {
  VEM_TRACE("refine2_equalness_0");
  const meshes_node &a = mesh.nodes(k1), &b = mesh.nodes(k2), &c = mesh.nodes(k3);
  const double twice_area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return twice_area / (0.2886666666666667 *
                       (squared(mesh, k1, k2) + squared(mesh, k2, k3) + squared(mesh, k3, k1)));
}

uint8_t refine2_merge63(meshes& mesh, int32_t node) {
  VEM_TRACE("refine2_merge63_0");
  if (mesh.basis != basisfun_code::tri6 || mesh.nodes(node).kind != meshes_body) return 0;
  const vectorl& around = mesh.nodes(node).nodecells;
  if (around.length != 3) return 0;
  // X[0] keeps the cell; X[i + 1] lies across the spoke from the node to the corner of X[i]
  // before it, so that each cell's corner after the node is the one before it in the last.
  int32_t X[3] = {around(1), 0, 0};
  int j[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const meshes_cell& x = mesh.cells(X[i]);
    for (int k = 1; k <= 3; ++k)
      if (x.nodes(k) == node) j[i] = k;
    if (j[i] == 0) return 0;
    if (i < 2) {
      X[i + 1] = x.nabor[next3(j[i]) - 1];
      if (X[i + 1] <= 0 || vectorl_inlist(around, X[i + 1]) == 0) return 0;
    }
  }
  if (mesh.cells(X[2]).nabor[next3(j[2]) - 1] != X[0]) return 0;
  auto corner_after = [&](int i) { return mesh.cells(X[i]).nodes(next3(j[i])); };
  auto outer_side = [&](int i) { return mesh.cells(X[i]).nodes(3 + j[i]); };
  auto outer_nabor = [&](int i) { return mesh.cells(X[i]).nabor[j[i] - 1]; };
  auto spoke = [&](int i) {
    return mesh.cells(X[i]).nodes(3 + prev3(j[i]));
  };  // node to corner after
  const int32_t nodes[6] = {corner_after(0), corner_after(1), corner_after(2),
                            outer_side(1),   outer_side(2),   outer_side(0)};
  const int32_t nabors[3] = {outer_nabor(1), outer_nabor(2), outer_nabor(0)};
  const int32_t doomed[4] = {node, spoke(0), spoke(1), spoke(2)};
  int32_t old_nodes[18];
  for (int i = 0; i < 3; ++i)
    for (int k = 1; k <= 6; ++k) old_nodes[6 * i + k - 1] = mesh.cells(X[i]).nodes(k);
  if (mesh.find.built)
    for (int i = 0; i < 3; ++i) mfinder_unmap_finder_cell(mesh.find, mesh, X[i]);
  meshes_cell& keep = mesh.cells(X[0]);
  for (int k = 1; k <= 6; ++k) keep.nodes(k) = nodes[k - 1];
  for (int s = 0; s < 3; ++s) keep.nabor[s] = nabors[s];
  keep.error += mesh.cells(X[1]).error + mesh.cells(X[2]).error;
  for (int i = 1; i <= 2; ++i) {
    meshes_fix_nabor(mesh, outer_nabor(i), X[i], X[0]);
    mesh.cells(X[i]).alive = 0;  // forgotten by the relinking, deleted below
  }
  refine1_relink(mesh, 6, X, 3, old_nodes, 18);
  mesh2_fix_bdid2(mesh, X[0]);
  meshes_set_centroid(mesh, X[0]);
  if (mesh.find.built) mfinder_map_finder_cell(mesh.find, mesh, X[0]);
  for (int32_t k : {std::max(X[1], X[2]), std::min(X[1], X[2])}) meshes_delete_cell(mesh, k);
  for (int32_t k : doomed) meshes_delete_node(mesh, k);
  return 1;
}
