// refine3: longest-edge bisection of tetrahedron fans and its undoing.
#include "mesh/refine3.h"

#include <algorithm>
#include <cmath>

#include "containers/vector2l.h"
#include "domain/domain.h"
#include "domain/edges.h"
#include "fem/basisfun.h"
#include "fem/elements.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3.h"
#include "mesh/mfinder.h"
#include "mesh/refine1.h"
#include "mesh/refine2.h"
#include "runtime/vem.h"

namespace {

// The ends of edges 5 .. 10, which are also the mid-edge slots of a ten-node cell.
constexpr int edge_ends[11][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 3},
                                  {3, 1}, {1, 2}, {1, 4}, {2, 4}, {3, 4}};

bool tet_basis(basisfun_code b) {
  return b == basisfun_code::tet4 || b == basisfun_code::tet10 || b == basisfun_code::tet20;
}

int count_of(basisfun_code b) { return basisfun_functions[basisfun_index(b)]; }

// orient[i][j]: the even permutation (i, j, k, l) of the corners; role[b][i][j][r]: the
// slot of node role r in a cell whose corners are listed as orient[i][j] (b = 0 for ten
// nodes, 1 for twenty).
struct role_tables {
  int orient[5][5][5];
  int role[2][5][5][21];
};
role_tables tables{};
bool tables_built = false;

void build_tables() {
  if (tables_built) return;
  basisfun_node_coords();
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      if (i == j) continue;
      int p[4] = {i, j, 0, 0}, n = 2;
      for (int k = 1; k <= 4; ++k)
        if (k != i && k != j) p[n++] = k;
      int inversions = 0;
      for (int x = 0; x < 4; ++x)
        for (int y = x + 1; y < 4; ++y) inversions += p[x] > p[y];
      if (inversions % 2 != 0) std::swap(p[2], p[3]);
      for (int r = 1; r <= 4; ++r) tables.orient[i][j][r] = p[r - 1];
    }
  const basisfun_code bases[2] = {basisfun_code::tet10, basisfun_code::tet20};
  for (int b = 0; b < 2; ++b) {
    const basisfun_points& pts = basisfun_node_lists[basisfun_index(bases[b])];
    const int count = count_of(bases[b]);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        if (i == j) continue;
        const int* p = tables.orient[i][j];
        for (int r = 1; r <= count; ++r) {
          double at[4] = {0, 0, 0, 0};
          for (int m = 1; m <= 4; ++m) at[p[m] - 1] = pts.points[r - 1].l[m - 1];
          for (int q = 1; q <= count; ++q) {
            bool same = true;
            for (int m = 0; m < 4; ++m)
              same = same && std::fabs(pts.points[q - 1].l[m] - at[m]) < 1e-12;
            if (same) tables.role[b][i][j][r] = q;
          }
        }
      }
  }
  tables_built = true;
}

// Slot of role r for the corner slots (i, j) in a cell of the basis; the corners for r <= 4.
int slot(basisfun_code basis, int i, int j, int r) {
  if (r <= 4) return tables.orient[i][j][r];
  return tables.role[basis == basisfun_code::tet20 ? 1 : 0][i][j][r];
}

int corner_of(const meshes_cell& c, int32_t node) {
  for (int k = 1; k <= 4; ++k)
    if (c.nodes(k) == node) return k;
  return 0;
}

double squared(const meshes& mesh, int32_t a, int32_t b) {
  const meshes_node &p = mesh.nodes(a), &q = mesh.nodes(b);
  return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
}

// After its boundary ids are fixed, a straight cell of a higher basis takes the mesh basis
// when one of its higher nodes is not where its corners put it: a split places new nodes
// through the curved shape of its cell, and pushes them onto curved geometry, so a child
// that touches no curve may still hold such nodes; drawn straight it would leave a gap
// or an overlap against its curved neighbour, which shares them.
void keep_curved_shape(meshes& mesh, int32_t cell, basisfun_code basis) {
  meshes_cell& c = mesh.cells(cell);
  if (basis == basisfun_code::tet4 || c.basis != basisfun_code::tet4) return;
  const meshes_node* corner[4];
  for (int k = 0; k < 4; ++k) corner[k] = &mesh.nodes(c.nodes(k + 1));
  double size = 0;
  for (int e = 5; e <= 10; ++e)
    size = std::max(size, squared(mesh, c.nodes(edge_ends[e][0]), c.nodes(edge_ends[e][1])));
  const double tolerance = 1e-18 * size;  // (1e-9 of the longest edge) squared
  const basisfun_points& pts = basisfun_node_lists[basisfun_index(basis)];
  const int count = count_of(basis);
  for (int r = 5; r <= count; ++r) {
    const double* l = pts.points[r - 1].l;
    double at[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      at[0] += l[k] * corner[k]->x;
      at[1] += l[k] * corner[k]->y;
      at[2] += l[k] * corner[k]->z;
    }
    const meshes_node& n = mesh.nodes(c.nodes(r));
    const double d = (n.x - at[0]) * (n.x - at[0]) + (n.y - at[1]) * (n.y - at[1]) +
                     (n.z - at[2]) * (n.z - at[2]);
    if (d > tolerance) {
      c.basis = basis;
      return;
    }
  }
}

// The edge (5 .. 10) joining the two corners, or 0.
int edge_of(const meshes_cell& c, int32_t a, int32_t b) {
  for (int e = 5; e <= 10; ++e) {
    const int32_t p = c.nodes(edge_ends[e][0]), q = c.nodes(edge_ends[e][1]);
    if ((p == a && q == b) || (p == b && q == a)) return e;
  }
  return 0;
}

// The longest edge, ties to the lower number; the edge a-b instead when it is longer than
// 0.9 of the longest.
int longest(const meshes& mesh, int32_t cell, int32_t a, int32_t b) {
  const meshes_cell& c = mesh.cells(cell);
  double L[11] = {};
  int best = 5;
  for (int e = 5; e <= 10; ++e) {
    L[e] = squared(mesh, c.nodes(edge_ends[e][0]), c.nodes(edge_ends[e][1]));
    if (L[e] > L[best]) best = e;
  }
  if (a > 0) {
    const int e = edge_of(c, a, b);
    if (e != 0 && L[e] > 0.81 * L[best]) return e;
  }
  return best;
}

// A nesting level of the mesh's fan work lists (meshes_fan_work): the cells around an edge
// in walk order, and scratch.
struct level {
  meshes_fan_work& w;
  int n;
  explicit level(meshes& mesh) : w(mesh.fans), n(++w.depth) {
    if (n > w.cells.length) {
      vector2l_resize(w.cells, n + 32, n + 32);
      vector2l_resize(w.other, n + 32, n + 32);
    }
  }
  ~level() { --w.depth; }
  level(const level&) = delete;
  level& operator=(const level&) = delete;
};

// Collects the cells around edge a-b in walk order into fan_cells(lv): from each cell to
// its neighbour across the face holding a, b and its third corner. Returns the neighbour
// after the last cell: the first one again for a closed fan, <= 0 for an open one.
int32_t order_cells(meshes& mesh, int32_t a, int32_t b, int lv) {
  vector2l& fan_cells = mesh.fans.cells;
  vector2l& fan_other = mesh.fans.other;
  vectorl& cand = fan_other(lv);
  cand.length = 0;
  const vectorl& at_a = mesh.nodes(a).nodecells;
  const vectorl& at_b = mesh.nodes(b).nodecells;
  for (int32_t i = 1; i <= at_a.length; ++i)
    if (mesh.cells(at_a(i)).alive && vectorl_inlist(at_b, at_a(i)) != 0)
      vectorl_one_more(cand, at_a(i));
  vectorl& walk = fan_cells(lv);
  for (int32_t start = 1; start <= cand.length; ++start) {
    walk.length = 0;
    int32_t x = cand(start), after = 0;
    while (walk.length < cand.length) {
      const meshes_cell& c = mesh.cells(x);
      const int pa = corner_of(c, a), pb = corner_of(c, b);
      if (pa == 0 || pb == 0) vem_fatal_here("MISMATCH");
      vectorl_one_more(walk, x);
      after = c.nabor[tables.orient[pa][pb][4] - 1];
      if (after <= 0 || after == walk(1)) break;
      x = after;
    }
    if (walk.length == cand.length) return after;
  }
  vem_fatal_here("MISMATCH");
}

void split_leg(pde* problem, meshes& mesh, int32_t a, int32_t b, basisfun_code basis,
               vectorvd& values, uint8_t log);

// Places and links the nodes one fan split makes.
struct node_maker {
  pde* problem;  // whose curved edges and faces new boundary nodes move onto; may be null
  meshes& mesh;
  basisfun_code basis;
  vectorvd& values;
  elements_context ctx{};
  int32_t loaded = 0;

  const meshes_cell& load(int32_t cell) {
    if (loaded != cell) meshes_localize(mesh, cell, ctx, 0), loaded = cell;
    return mesh.cells(cell);
  }
  int32_t make(int32_t cell, const double* local, float spacing) {
    double x[3] = {0, 0, 0};
    elements_get_gcoords(x, local, ctx.work);
    const int32_t m = meshes_new_node(mesh, x[0], x[1], x[2], mesh.cells(cell).region);
    mesh.nodes(m).value = spacing;
    return m;
  }
  void moved(int32_t m, const double* p) {
    meshes_node& n = mesh.nodes(m);
    n.x = p[0], n.y = p[1], n.z = p[2];
  }
  void finish(int32_t m) {
    if (values.length > 0) meshes_nodalu(mesh, m, values, ctx, basis);
  }
  bool curved() const { return mesh.flags[mesh2_curved_take_basis] != 0; }

  // The middle of the nodes in slots i and j of the cell.
  int32_t split_node(int32_t cell, int i, int j) {
    const meshes_cell& c = load(cell);
    const basisfun_points& pts = basisfun_node_lists[basisfun_index(basis)];
    double local[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
      local[k] = 0.5 * pts.points[i - 1].l[k] + 0.5 * pts.points[j - 1].l[k];
    const int32_t ni = c.nodes(i), nj = c.nodes(j);
    const uint16_t region = c.region;
    const int32_t m = make(cell, local, 0.5f * (mesh.nodes(ni).value + mesh.nodes(nj).value));
    if (mesh.nodes(ni).kind != meshes_body || mesh.nodes(nj).kind != meshes_body) {
      meshes_node& n = mesh.nodes(m);
      double p[3] = {n.x, n.y, n.z};
      if (const uint16_t e = meshes_common_edge(mesh, ni, nj)) {
        n.kind = meshes_edge;
        n.number = e;
        if (!meshes_insert_bnode(mesh, e, ni, nj, m)) vem_fatal_here("Tangled Boundary List.");
        const bool straight = mesh.dom == nullptr || !mesh3_curved_edge(*mesh.dom, e);
        if (curved() && !straight && problem != nullptr)
          meshpde3_push_to_edge(problem, e, p), moved(m, p);
      } else if (const uint16_t f = mesh3_common_face(mesh, region, ni, nj)) {
        n.kind = meshes_face;
        n.number = f;
        n.value = float(std::sqrt(squared(mesh, ni, nj)));
        meshes_insert_fnode(mesh, f, m);
        if (curved() && problem != nullptr)
          meshpde3_push_to_face(problem, f, p, n.value), moved(m, p);
      }
    }
    finish(m);
    return m;
  }
  // The point of the given weights on the corners in slots P(1) .. P(4); on the boundary
  // face of the given side (0 none) when the cell has one there.
  int32_t face_node(int32_t cell, const int* P, const double* w, int side) {
    const meshes_cell& c = load(cell);
    double local[5] = {0, 0, 0, 0, 0};
    float spacing = 0;
    for (int k = 0; k < 4; ++k) {
      local[P[k + 1] - 1] = w[k];
      spacing += float(0.25) * mesh.nodes(c.nodes(k + 1)).value;
    }
    const uint16_t f = side > 0 ? c.bdid[side - 1] : 0;
    const int32_t m = make(cell, local, spacing);
    if (f > 0) {
      meshes_node& n = mesh.nodes(m);
      n.kind = meshes_face;
      n.number = f;
      meshes_insert_fnode(mesh, f, m);
      if (curved()) {
        n.value = float(std::cbrt(ctx.work.abs_det));
        double p[3] = {n.x, n.y, n.z};
        if (problem != nullptr) meshpde3_push_to_face(problem, f, p, n.value), moved(m, p);
      }
    }
    finish(m);
    return m;
  }
};

void grow(vectorl& v, int32_t n) {
  if (v.capacity < n) vectorl_resize(v, n, n + n / 2 + 64);
  v.length = n;
}

// Splits every cell of fan_cells(lv) (around a-b; `after` as order_cells left it).
void split_fan(pde* problem, meshes& mesh, int lv, int32_t after, int32_t a, int32_t b,
               basisfun_code basis, vectorvd& values, uint8_t log) {
  const vector2l& fan_cells = mesh.fans.cells;
  vectorl& old_scratch = mesh.fans.old_cells;
  vectorl& made_scratch = mesh.fans.made;
  const int32_t n = fan_cells(lv).length;
  const bool closed = after > 0;
  const int nn = count_of(basis);
  grow(old_scratch, 21 * n);
  // Per cell: its number, its corner slots of a and b, then its old nodes by slot.
  for (int32_t k = 1; k <= n; ++k) {
    const meshes_cell& c = mesh.cells(fan_cells(lv)(k));
    int32_t* row = &old_scratch((k - 1) * 21 + 1);
    for (int s = 1; s <= nn; ++s) row[s] = c.nodes(s);
    row[0] = corner_of(c, a) * 8 + corner_of(c, b);
  }
  auto cell_k = [&](int32_t k) { return fan_cells(lv)(k); };
  auto pa = [&](int32_t k) { return old_scratch((k - 1) * 21 + 1) / 8; };
  auto pb = [&](int32_t k) { return old_scratch((k - 1) * 21 + 1) % 8; };
  auto P = [&](int32_t k, int r) { return slot(basis, pa(k), pb(k), r); };
  auto o = [&](int32_t k, int r) { return old_scratch((k - 1) * 21 + 1 + P(k, r)); };

  // New nodes, made before any cell changes. Per cell k (from 1 to n + 1): made(4k + 1..4).
  grow(made_scratch, 4 * (n + 2) + 8);
  auto made = [&](int32_t k, int i) -> int32_t& { return made_scratch(4 * k + i); };
  node_maker mk{problem, mesh, basis, values};
  int32_t M = 0, near_a = 0, near_b = 0;
  const int32_t c1 = cell_k(1), cn = cell_k(n);
  if (basis == basisfun_code::tet4) {
    M = mk.split_node(c1, P(1, 1), P(1, 2));
  } else if (basis == basisfun_code::tet10) {
    M = o(1, 7);
    near_a = mk.split_node(c1, P(1, 1), P(1, 7));
    near_b = mk.split_node(c1, P(1, 2), P(1, 7));
    for (int32_t k = 1; k <= n; ++k) made(k, 1) = mk.split_node(cell_k(k), P(k, 7), P(k, 4));
    made(n + 1, 1) = closed ? made(1, 1) : mk.split_node(cn, P(n, 7), P(n, 3));
  } else {
    M = mk.split_node(c1, P(1, 7), P(1, 13));
    near_a = mk.split_node(c1, P(1, 1), P(1, 7));
    near_b = mk.split_node(c1, P(1, 13), P(1, 2));
    const double wc[4] = {1.0 / 6, 1.0 / 6, 1.0 / 3, 1.0 / 3}, wa[4] = {0.5, 1.0 / 6, 0, 1.0 / 3},
                 wb[4] = {1.0 / 6, 0.5, 0, 1.0 / 3}, ea[4] = {0.5, 1.0 / 6, 1.0 / 3, 0},
                 eb[4] = {1.0 / 6, 0.5, 1.0 / 3, 0};
    for (int32_t k = 1; k <= n; ++k) {
      int Pk[5];
      for (int r = 1; r <= 4; ++r) Pk[r] = P(k, r);
      made(k, 1) = mk.split_node(cell_k(k), P(k, 19), P(k, 4));  // G
      made(k, 2) = mk.face_node(cell_k(k), Pk, wc, 0);           // C
      made(k, 3) = mk.face_node(cell_k(k), Pk, wa, Pk[3]);       // A
      made(k, 4) = mk.face_node(cell_k(k), Pk, wb, Pk[3]);       // B
    }
    if (closed) {
      made(n + 1, 1) = made(1, 1), made(n + 1, 3) = made(1, 3), made(n + 1, 4) = made(1, 4);
    } else {
      int Pn[5];
      for (int r = 1; r <= 4; ++r) Pn[r] = P(n, r);
      made(n + 1, 1) = mk.split_node(cn, P(n, 20), P(n, 3));
      made(n + 1, 3) = mk.face_node(cn, Pn, ea, Pn[4]);
      made(n + 1, 4) = mk.face_node(cn, Pn, eb, Pn[4]);
    }
  }

  // The b halves.
  const basisfun_code new_basis = mesh.new_basis;
  mesh.new_basis = basis;
  const int32_t first_h = mesh.cells.count + 1;
  for (int32_t k = 1; k <= n; ++k) meshes_new_cell(mesh);
  mesh.new_basis = new_basis;
  auto h_k = [&](int32_t k) { return first_h + k - 1; };
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t c = cell_k(k), h = h_k(k);
    meshes_cell& hc = mesh.cells(h);
    meshes_cell& cc = mesh.cells(c);
    hc.region = cc.region;
    hc.mt = cc.mt;
    hc.value = cc.value;
    hc.basis = basisfun_code::tet4;
    for (uint8_t& flag : hc.flags) flag = 0;
    for (uint16_t& id : hc.bdid) id = 0;
    int32_t hl[21] = {0, b, M, o(k, 4), o(k, 3)};
    if (basis == basisfun_code::tet10) {
      const int32_t ins[] = {made(k, 1), o(k, 9), near_b, o(k, 5), made(k + 1, 1), o(k, 10)};
      for (int r = 5; r <= 10; ++r) hl[r] = ins[r - 5];
      cc.nodes(P(k, 5)) = made(k + 1, 1);
      cc.nodes(P(k, 7)) = near_a;
      cc.nodes(P(k, 9)) = made(k, 1);
    } else if (basis == basisfun_code::tet20) {
      const int32_t ins[] = {o(k, 19),       o(k, 9),  near_b,         o(k, 11),
                             made(k + 1, 1), o(k, 16), made(k, 1),     o(k, 15),
                             o(k, 13),       o(k, 5),  o(k, 20),       o(k, 10),
                             made(k, 2),     o(k, 17), made(k + 1, 4), made(k, 4)};
      for (int r = 5; r <= 20; ++r) hl[r] = ins[r - 5];
      cc.nodes(P(k, 5)) = o(k, 20);
      cc.nodes(P(k, 7)) = near_a;
      cc.nodes(P(k, 9)) = made(k, 1);
      cc.nodes(P(k, 11)) = made(k + 1, 1);
      cc.nodes(P(k, 13)) = o(k, 7);
      cc.nodes(P(k, 15)) = o(k, 19);
      cc.nodes(P(k, 17)) = made(k, 2);
      cc.nodes(P(k, 19)) = made(k, 3);
      cc.nodes(P(k, 20)) = made(k + 1, 3);
    }
    cc.nodes(P(k, 2)) = M;
    for (int r = 1; r <= nn; ++r) hc.nodes(r) = hl[r];
    const int32_t outer = cc.nabor[P(k, 1) - 1];
    cc.nabor[P(k, 1) - 1] = h;
    hc.nabor[0] = c;
    hc.nabor[1] = outer;
    hc.nabor[2] = k < n ? h_k(k + 1) : closed ? h_k(1) : 0;
    hc.nabor[3] = k > 1 ? h_k(k - 1) : closed ? h_k(n) : 0;
    meshes_fix_nabor(mesh, outer, c, h);
  }
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t pair[2] = {cell_k(k), h_k(k)};
    refine1_relink(mesh, nn, pair, 2, &old_scratch((k - 1) * 21 + 2), nn);
  }
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t c = cell_k(k), h = h_k(k);
    const double e = mesh.cells(c).error * refine2_error_factor;
    if (log) {
      refine1_log_split(mesh, c, uint8_t(pa(k)), uint8_t(pb(k)));
      refine1_log_split(mesh, h, 1, 2);
    }
    for (int32_t x : {c, h}) {
      mesh.cells(x).error = e;
      mesh.cells(x).flags[refine2_split_mark] = 1;
      mesh3_fix_bdid3(mesh, x);
      keep_curved_shape(mesh, x, basis);
      meshes_set_centroid(mesh, x);
    }
    if (mesh.find.built) mfinder_map_finder_cell(mesh.find, mesh, h);
  }
}

// The splits of an edge and of its periodic image made nodes at the same places of both:
// each new node of the first (numbers first + 1 .. middle) that lies on a periodic joint,
// edge or face is paired with the new node of the second (middle + 1 .. last) at its image,
// at once, so that a later split in the same pass of an edge that ends there splits its
// image too; nodes paired by a nested split keep their partners.
void pair_splits(meshes& mesh, int32_t first, int32_t middle, int32_t last) {
  for (int32_t n = first + 1; n <= middle; ++n) {
    if (mesh.nodes(n).image != 0 || mesh.nodes(n).kind == meshes_body) continue;
    for (int32_t m = middle + 1; m <= last; ++m)
      if (mesh.nodes(m).image == 0 && meshes_pair_periodic(mesh, n, m)) break;
  }
}

void subdivide(pde* problem, meshes& mesh, int32_t cell, basisfun_code basis, vectorvd& values,
               uint8_t log) {
  const meshes_cell& c = mesh.cells(cell);
  const int e = longest(mesh, cell, 0, 0);
  const int32_t a = c.nodes(edge_ends[e][0]), b = c.nodes(edge_ends[e][1]);
  const int32_t ia = mesh.nodes(a).image, ib = mesh.nodes(b).image;
  const int32_t first = mesh.nodes.count;
  split_leg(problem, mesh, a, b, basis, values, log);
  if (ia > 0 && ib > 0) {
    const vectorl& at = mesh.nodes(ia).nodecells;
    for (int32_t i = 1; i <= at.length; ++i)
      if (corner_of(mesh.cells(at(i)), ib) != 0) {
        const int32_t middle = mesh.nodes.count;
        split_leg(problem, mesh, ia, ib, basis, values, log);
        pair_splits(mesh, first, middle, mesh.nodes.count);
        break;
      }
  }
}

void split_leg(pde* problem, meshes& mesh, int32_t a, int32_t b, basisfun_code basis,
               vectorvd& values, uint8_t log) {
  level lv(mesh);
  const vector2l& fan_cells = mesh.fans.cells;
  for (;;) {
    const int32_t after = order_cells(mesh, a, b, lv.n);
    bool ready = true;
    for (int32_t k = 1; k <= fan_cells(lv.n).length && ready; ++k) {
      const int32_t c = fan_cells(lv.n)(k);
      const int e = longest(mesh, c, a, b);
      if (edge_of(mesh.cells(c), a, b) != e) {
        subdivide(problem, mesh, c, basis, values, log);
        ready = false;
      }
    }
    if (ready) {
      split_fan(problem, mesh, lv.n, after, a, b, basis, values, log);
      return;
    }
  }
}

// ---- Merging ----------------------------------------------------------------------------

// The group of the split that made edge a-M: the cells around it (fan_cells(lv)) whose last
// entries name a and M, and their partners across the face opposite a (fan_other(lv + 1)),
// whose last entries name M and one other corner b. Every cell at or below the threshold.
bool mergeable(meshes& mesh, int32_t a, int32_t M, double threshold, int lv) {
  order_cells(mesh, a, M, lv);
  const vector2l& fan_cells = mesh.fans.cells;
  vector2l& fan_other = mesh.fans.other;
  const vectorl& group = fan_cells(lv);
  vectorl& partners = fan_other(lv + 1);
  partners.length = 0;
  int32_t b = 0;
  auto names = [&](const meshes_cell& c, int32_t high, int32_t low) {
    return c.alive && c.error <= threshold && c.split.length > 0 &&
           c.nodes(refine1_high(c)) == high && c.nodes(refine1_low(c)) == low;
  };
  for (int32_t k = 1; k <= group.length; ++k) {
    const meshes_cell& c = mesh.cells(group(k));
    if (!names(c, a, M)) return false;
    const int32_t p = c.nabor[corner_of(c, a) - 1];
    if (p <= 0) return false;
    const meshes_cell& t = mesh.cells(p);
    if (b == 0 && t.alive && t.split.length > 0) b = t.nodes(refine1_high(t));
    if (!names(t, b, M)) return false;
    vectorl_one_more(partners, p);
  }
  return group.length > 0;
}

// Undoes the split of the group mergeable left at lv; returns the cells kept.
uint16_t undo_group(meshes& mesh, basisfun_code basis, int lv) {
  const vector2l& fan_cells = mesh.fans.cells;
  const vector2l& fan_other = mesh.fans.other;
  vectorl& old_scratch = mesh.fans.old_cells;
  vectorl& made_scratch = mesh.fans.made;
  vectorl& gone_scratch = mesh.fans.gone;
  const vectorl& group = fan_cells(lv);
  const vectorl& partners = fan_other(lv + 1);
  const int32_t n = group.length;
  const vectorl& keep = group(1) < partners(1) ? group : partners;
  const int nn = count_of(basis);
  grow(old_scratch, 2 * nn * n);
  grow(made_scratch, 2 * n);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t s = keep(k);
    meshes_cell& sc = mesh.cells(s);
    const int32_t t = sc.nabor[refine1_high(sc) - 1];
    meshes_cell& tc = mesh.cells(t);
    made_scratch(2 * k - 1) = s, made_scratch(2 * k) = t;
    for (int j = 1; j <= nn; ++j)
      old_scratch(2 * nn * (k - 1) + j) = sc.nodes(j),
                                     old_scratch(2 * nn * (k - 1) + nn + j) = tc.nodes(j);
    const int sh = refine1_high(sc), sl = refine1_low(sc), th = refine1_high(tc),
              tl = refine1_low(tc);
    auto S = [&](int r) -> int32_t& { return sc.nodes(slot(basis, sh, sl, r)); };
    auto T = [&](int r) { return tc.nodes(slot(basis, th, tl, r)); };
    const int32_t M = S(2);
    if (basis == basisfun_code::tet10) {
      S(5) = T(8), S(9) = T(6), S(7) = M;
    } else if (basis == basisfun_code::tet20) {
      const int32_t own13 = S(13), own5 = S(5);
      S(5) = T(14), S(9) = T(6), S(11) = T(8), S(13) = T(13), S(15) = T(12), S(17) = T(18),
      S(19) = T(5), S(7) = own13, S(20) = own5;
    }
    S(2) = T(1);
    const int32_t outer = tc.nabor[slot(basis, th, tl, 2) - 1];
    sc.nabor[slot(basis, sh, sl, 1) - 1] = outer;
    meshes_fix_nabor(mesh, outer, t, s);
    sc.error += tc.error;
    sc.flags[refine2_merged_mark] = 1;
    refine1_unlog_split(sc);
    if (mesh.find.built) mfinder_unmap_finder_cell(mesh.find, mesh, t);
    tc.alive = 0;  // forgotten by the relinking, deleted below
  }
  refine1_relink(mesh, nn, &made_scratch(1), int(2 * n), &old_scratch(1), int(2 * nn * n));
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t s = made_scratch(2 * k - 1);
    mesh3_fix_bdid3(mesh, s);
    keep_curved_shape(mesh, s, basis);
    meshes_set_centroid(mesh, s);
    if (mesh.find.built) mfinder_map_finder_cell(mesh.find, mesh, s);
  }
  // The partners, highest first so that the table shortens where it can; then every node
  // the split made, which no cell uses any more.
  grow(gone_scratch, n);
  for (int32_t k = 1; k <= n; ++k) gone_scratch(k) = made_scratch(2 * k);
  std::sort(gone_scratch.data, gone_scratch.data + n, [](int32_t x, int32_t y) { return x > y; });
  for (int32_t k = 1; k <= n; ++k) meshes_delete_cell(mesh, gone_scratch(k));
  for (int32_t i = 1; i <= 2 * nn * n; ++i) {
    const int32_t v = old_scratch(i);
    if (v > 0 && mesh.nodes(v).alive && mesh.nodes(v).nodecells.length == 0)
      meshes_delete_node(mesh, v);
  }
  return uint16_t(n);
}

}  // namespace

int refine3_register() {
  VEM_TRACE("refine3_register_0");
  return 0;
}

void refine3_subdivide3(pde* problem, meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values,
                        uint8_t log) {
  VEM_TRACE("refine3_subdivide3_0");
  const basisfun_code b = basisfun_code(basis);
  if (!tet_basis(b)) vem_fatal_here("BAD ORDER");
  build_tables();
  subdivide(problem, mesh, cell, b, values, log);
}

uint16_t refine3_mergecell3(meshes& mesh, int32_t cell, uint8_t basis, double merge_threshold) {
  VEM_TRACE("refine3_mergecell3_0");
  const basisfun_code b = basisfun_code(basis);
  if (!tet_basis(b)) vem_fatal_here("BAD ORDER");
  build_tables();
  const meshes_cell& c = mesh.cells(cell);
  if (!c.alive || c.flags[refine2_split_mark] || c.split.length == 0) return 0;
  const int32_t a = c.nodes(refine1_high(c)), M = c.nodes(refine1_low(c));
  level first(mesh), second(mesh);
  if (!mergeable(mesh, a, M, merge_threshold, first.n)) return 0;
  uint16_t kept = 0;
  const int32_t ia = mesh.nodes(a).image, iM = mesh.nodes(M).image;
  if (mesh.dom != nullptr && mesh.dom->periodics.count > 0 && ia > 0 && iM > 0) {
    level third(mesh), fourth(mesh);
    if (!mergeable(mesh, ia, iM, merge_threshold, third.n)) return 0;
    kept = undo_group(mesh, b, third.n);
    if (!mergeable(mesh, a, M, merge_threshold, first.n)) return kept;
  }
  return uint16_t(kept + undo_group(mesh, b, first.n));
}
