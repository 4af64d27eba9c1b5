// extrude3: studs, their pruning, and the cutting of prism columns into tetrahedra.
#include "mesh/extrude3.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "mesh/mesh1.h"
#include "runtime/vem.h"

namespace {

// Vertex label (1 .. 3) of node n in triangle t, 0 when n is not a vertex.
uint8_t label_of(const meshes_cell& t, int32_t n) {
  for (uint8_t k = 1; k <= 3; ++k)
    if (t.nodes(k) == n) return k;
  return 0;
}

// The periodic image of base node n among the base nodes (the extruded mesh's nodes 1 to
// N are the base nodes and keep their images), 0 for none.
int32_t base_image(const meshes& mesh, int32_t n, int32_t N) {
  const int32_t m = mesh.nodes(n).image;
  return m >= 1 && m <= N && mesh.nodes(m).image == n ? m : 0;
}

// The order the neighbour across side k of c recorded for that side, in c's labels; empty
// without a neighbour, when the neighbour does not name c, or before it is cut. Across a
// periodic side the neighbour's side is the image of c's, and its studs stand over the
// images of c's nodes: the two prisms then cut the two sides along the same diagonals.
void map_links(std::vector<uint8_t>& out, const meshes& mesh, const meshes& base,
               const extrude3_layer& layer, int32_t c, int k) {
  out.clear();
  const meshes_cell& t = base.cells(c);
  const int32_t across = t.nabor[k - 1];
  if (across == 0) return;
  const int32_t nb = across > 0 ? across : -across;
  const meshes_cell& o = base.cells(nb);
  int back = 0;
  for (int s = 1; s <= 3; ++s)
    if (o.nabor[s - 1] == (across > 0 ? c : -c)) back = s;
  if (back == 0) return;
  const std::vector<uint8_t>& theirs = layer.links[static_cast<size_t>(nb - 1)][back - 1u];
  for (uint8_t l : theirs) {
    const int32_t node = across > 0 ? o.nodes(l) : base_image(mesh, o.nodes(l), base.nodes.count);
    const uint8_t mine = node > 0 ? label_of(t, node) : 0;
    if (mine == 0) {  // not the image of this side after all: no order to follow
      out.clear();
      return;
    }
    out.push_back(mine);
  }
}

}  // namespace

extrude3_layer::~extrude3_layer() {
  for (vectord* v : {&at, &spacing, &fractions}) vectord_free(*v);
}

void extrude3_layer::reset(int32_t base_nodes, int32_t base_cells) {
  studs.resize(static_cast<size_t>(base_nodes));
  for (auto& s : studs) s.clear();
  links.resize(static_cast<size_t>(base_cells));
  for (auto& l : links)
    for (auto& side : l) side.clear();
}

int32_t mesh3_new_layout_node(meshes& mesh, double x, double y, double z, float spacing,
                              uint16_t region) {
  const int32_t n = meshes_new_node(mesh, x, y, z, region);
  mesh.nodes(n).value = spacing;
  return n;
}

namespace {

double distance(const meshes_node& a, const meshes_node& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                   (b.z - a.z) * (b.z - a.z));
}

// Fills stud with bottom, a node at each fraction t of the way to top, and top. The ends
// are copied first: the node table may move as it grows.
void place_stud(meshes& mesh, int32_t bottom, int32_t top, const vectord& fractions,
                std::vector<int32_t>& stud, uint8_t kind, uint16_t number) {
  stud.clear();
  stud.push_back(bottom);
  const meshes_node a = mesh.nodes(bottom);
  const meshes_node b = mesh.nodes(top);
  for (int32_t k = 1; k <= fractions.length; ++k) {
    const double t = fractions(k);
    const int32_t n = mesh3_new_layout_node(mesh, t * b.x + (1 - t) * a.x, t * b.y + (1 - t) * a.y,
                                            t * b.z + (1 - t) * a.z, a.value, 0);
    mesh.nodes(n).kind = kind;
    mesh.nodes(n).number = number;
    stud.push_back(n);
  }
  stud.push_back(top);
}

}  // namespace

void extrude3_build_stud(meshes& mesh, extrude3_layer& work, int32_t bottom, int32_t top,
                         const double thick[3], std::vector<int32_t>& stud, uint8_t kind,
                         uint16_t number) {
  const double length = distance(mesh.nodes(bottom), mesh.nodes(top));
  // Surfaces may cross between the nodes, leaving a mean thickness that is not positive:
  // an end then takes the layer's size, and the layer the stud's length.
  const double layer_size = thick[1] > 0 ? thick[1] : length;
  mesh1_spreadout(work.at, work.spacing, thick[0] > 0 ? thick[0] : 0, layer_size,
                  thick[2] > 0 ? thick[2] : 0, length, 1.0, work.grading);
  const int32_t inner = std::max(work.at.length - 1, 0);
  vectord& fractions_work = work.fractions;
  vectord_resize(fractions_work, inner, std::max(fractions_work.capacity, inner));
  for (int32_t k = 1; k <= inner; ++k) fractions_work(k) = work.at(k) / length;
  place_stud(mesh, bottom, top, fractions_work, stud, kind, number);
}

void extrude3_copy_stud(meshes& mesh, extrude3_layer& work, const std::vector<int32_t>& model,
                        int32_t bottom, int32_t top, std::vector<int32_t>& stud, uint8_t kind,
                        uint16_t number) {
  const int32_t inner = model.size() > 2 ? static_cast<int32_t>(model.size()) - 2 : 0;
  vectord& fractions_work = work.fractions;
  vectord_resize(fractions_work, inner, std::max(fractions_work.capacity, inner));
  const meshes_node& from = mesh.nodes(model.front());
  const double length = distance(from, mesh.nodes(model.back()));
  for (int32_t k = 1; k <= inner; ++k)
    fractions_work(k) = distance(from, mesh.nodes(model[static_cast<size_t>(k)])) / length;
  place_stud(mesh, bottom, top, fractions_work, stud, kind, number);
}

void extrude3_prune_studs(meshes& mesh, const meshes& base, extrude3_layer& layer) {
  VEM_TRACE("extrude3_prune_studs_0");
  vectorl around{};
  for (int32_t n = 1; n <= base.nodes.count; ++n) {
    const std::vector<int32_t>& own = layer.studs[static_cast<size_t>(n - 1)];
    if (own.size() < 2) continue;
    const double low = mesh.nodes(own.front()).z, high = mesh.nodes(own.back()).z;
    meshes_list_nodes(base, n, around, 3);
    for (int32_t i = 1; i <= around.length; ++i) {
      std::vector<int32_t>& s = layer.studs[static_cast<size_t>(around(i) - 1)];
      if (s.size() < 3) continue;
      if (mesh.nodes(s[2]).z < low) {
        meshes_delete_node(mesh, s[1]);
        s.erase(s.begin() + 1);
      }
      if (s.size() >= 3 && mesh.nodes(s[s.size() - 3]).z > high) {
        meshes_delete_node(mesh, s[s.size() - 2]);
        s.erase(s.end() - 2);
      }
    }
  }
  vectorl_free(around);
}

void extrude3_brick_up(meshes& mesh, const meshes& base, int32_t c, uint16_t region,
                       extrude3_layer& layer) {
  const meshes_cell& t = base.cells(c);
  const double tol = 1e-6 * std::sqrt(std::fabs(meshes_cell_area(base, t)));
  const std::vector<int32_t>* s[3];
  size_t count[3], at[3] = {0, 0, 0};
  for (int j = 0; j < 3; ++j) {
    s[j] = &layer.studs[static_cast<size_t>(t.nodes(j + 1) - 1)];
    count[j] = s[j]->size();
  }
  // Imposed orders of the sides, with their cursors.
  std::array<std::vector<uint8_t>, 3>& imposed = layer.imposed;
  size_t cursor[3] = {0, 0, 0};
  for (int k = 1; k <= 3; ++k) map_links(imposed[k - 1u], mesh, base, layer, c, k);
  auto& own = layer.links[static_cast<size_t>(c - 1)];
  for (int k = 0; k < 3; ++k) {
    own[static_cast<size_t>(k)].clear();
    own[static_cast<size_t>(k)].reserve(count[(k + 1) % 3] + count[(k + 2) % 3]);
  }
  auto may = [&](int j) {  // j = 0 .. 2, label j + 1
    if (at[j] + 1 >= count[j]) return false;
    for (int k = 0; k < 3; ++k) {
      if (k == j) continue;
      const std::vector<uint8_t>& a = imposed[static_cast<size_t>(k)];
      if (!a.empty() && cursor[k] < a.size() && a[cursor[k]] != j + 1) return false;
    }
    return true;
  };
  while (at[0] + 1 < count[0] || at[1] + 1 < count[1] || at[2] + 1 < count[2]) {
    double best_z = 9.999999999999998e36;
    int32_t best_node = 32767;
    int chosen = -1;
    for (int j = 0; j < 3; ++j) {
      if (!may(j)) continue;
      const int32_t next = (*s[j])[at[j] + 1];
      const double z = mesh.nodes(next).z;
      if (chosen < 0 || z < best_z - tol || (z < best_z + tol && next < best_node)) {
        chosen = j;
        best_z = z;
        best_node = next;
      }
    }
    if (chosen < 0) vem_fatal_text("extrude3_brick_up: Bad Exit");
    const int32_t cell = meshes_new_cell(mesh);
    meshes_renode4(mesh, cell, (*s[0])[at[0]], (*s[1])[at[1]], (*s[2])[at[2]], best_node);
    mesh.cells(cell).region = region;
    ++at[chosen];
    for (int k = 0; k < 3; ++k) {
      if (k == chosen) continue;
      own[static_cast<size_t>(k)].push_back(static_cast<uint8_t>(chosen + 1));
      const std::vector<uint8_t>& a = imposed[static_cast<size_t>(k)];
      if (!a.empty() && cursor[k] < a.size() && a[cursor[k]] == chosen + 1) ++cursor[k];
    }
  }
}

int extrude3_register() {
  VEM_TRACE("extrude3");
  return 0;
}

namespace {

double height(const extrude3_sheets& sh, int s, double x, double y) {
  return sh.height(sh.context, s, x, y);
}

// Mean thicknesses below, of and above layer L around base node n, at its cells' centroids,
// each capped.
void thickness(double out[3], const meshes& base, const extrude3_sheets& sh, int L, int32_t n) {
  out[0] = out[1] = out[2] = 0;
  const vectorl& cells = base.nodes(n).nodecells;
  const int S = sh.count;
  int used = 0;
  for (int32_t i = 1; i <= cells.length; ++i) {
    const meshes_cell& t = base.cells(cells(i));
    if (!t.alive) continue;
    double x = 0, y = 0;
    for (int k = 1; k <= 3; ++k) {
      x += base.nodes(t.nodes(k)).x / 3;
      y += base.nodes(t.nodes(k)).y / 3;
    }
    const double here = height(sh, L, x, y), above = height(sh, L + 1, x, y);
    out[1] += above - here;
    if (L > 1) out[0] += here - height(sh, L - 1, x, y);
    if (L < S - 1) out[2] += height(sh, L + 2, x, y) - above;
    ++used;
  }
  for (int k = 0; k < 3; ++k) {
    if (used > 0) out[k] /= used;
    if (sh.cap > 0 && out[k] > sh.cap) out[k] = sh.cap;
  }
}

// Whether every cell around an interior base node lies in a void layer region.
bool void_column(const meshes& base, const extrude3_sheets& sh, int L, int32_t n) {
  const vectorl& cells = base.nodes(n).nodecells;
  for (int32_t i = 1; i <= cells.length; ++i)
    if (!sh.is_void(sh.context, L, base.cells(cells(i)).region)) return false;
  return cells.length > 0;
}

}  // namespace

int extrude3_layers(meshes& mesh, const meshes& base, const extrude3_sheets& sh, uint16_t regions,
                    std::vector<std::vector<int32_t>>& top_of) {
  VEM_TRACE("extrude3_layers_0");
  const int32_t N = base.nodes.count, C = base.cells.count;
  mesh.new_basis = basisfun_code::tet4;
  mesh.basis = basisfun_code::tet4;
  top_of.assign(static_cast<size_t>(sh.count), std::vector<int32_t>(static_cast<size_t>(N)));
  for (int32_t n = 1; n <= N; ++n) {
    meshes_node& p = mesh.nodes(n);
    const double z = height(sh, 1, p.x, p.y);
    p.z = z;
    p.x += z * sh.tx;
    p.y += z * sh.ty;
    p.nodecells.length = 0;
    top_of[0][static_cast<size_t>(n - 1)] = n;
  }
  extrude3_layer layer;
  for (int L = 1; L < sh.count; ++L) {
    std::vector<int32_t>& below = top_of[static_cast<size_t>(L - 1)];
    std::vector<int32_t>& above = top_of[static_cast<size_t>(L)];
    for (int32_t n = 1; n <= N; ++n) {
      // A copy: making the node above may move the node table.
      const meshes_node p1 = mesh.nodes(n);
      const double z = height(sh, L + 1, p1.x, p1.y);
      const int32_t a = below[static_cast<size_t>(n - 1)];
      if (!(mesh.nodes(a).z < z)) return L + 1;
      const double x = p1.x + (z - p1.z) * sh.tx, y = p1.y + (z - p1.z) * sh.ty;
      const int32_t b = mesh3_new_layout_node(mesh, x, y, z, p1.value, 0);
      mesh.nodes(b).kind = p1.kind;
      if (sh.label != nullptr) {
        uint8_t kind[2];
        uint16_t number[2];
        sh.label(sh.context, L, n, kind, number);
        mesh.nodes(b).kind = kind[0];
        mesh.nodes(b).number = number[0];
      }
      above[static_cast<size_t>(n - 1)] = b;
    }
    layer.reset(N, C);
    for (int32_t n = 1; n <= N; ++n) {
      const uint8_t kind = base.nodes(n).kind;
      uint8_t stud_kind = kind == 1 ? 2 : kind == 2 ? 3 : 0;
      uint16_t stud_number = 0;
      if (sh.label != nullptr) {
        uint8_t kinds[2];
        uint16_t numbers[2];
        sh.label(sh.context, L, n, kinds, numbers);
        stud_kind = kinds[1];
        stud_number = numbers[1];
      }
      // A void column over an interior node has no stud.
      if (stud_kind == meshes_body && sh.is_void != nullptr && void_column(base, sh, L, n))
        continue;
      // Over the image of a base node already done, the stud is graded as its partner's:
      // the two sides of a periodic boundary get columns that are images of each other.
      const int32_t partner = base_image(mesh, n, N);
      const std::vector<int32_t>& model =
          layer.studs[static_cast<size_t>(partner > 0 ? partner - 1 : n - 1)];
      std::vector<int32_t>& stud = layer.studs[static_cast<size_t>(n - 1)];
      if (partner > 0 && partner < n && model.size() >= 2) {
        extrude3_copy_stud(mesh, layer, model, below[static_cast<size_t>(n - 1)],
                           above[static_cast<size_t>(n - 1)], stud, stud_kind, stud_number);
        continue;
      }
      double thick[3];
      thickness(thick, base, sh, L, n);
      extrude3_build_stud(mesh, layer, below[static_cast<size_t>(n - 1)],
                          above[static_cast<size_t>(n - 1)], thick, stud, stud_kind, stud_number);
    }
    extrude3_prune_studs(mesh, base, layer);
    if (sh.studs_done != nullptr) sh.studs_done(sh.context, L, layer);
    // Each step of a prism column makes one cell: the layer's count is known now, and the
    // table grows once for it.
    int64_t needed = 0;
    for (int32_t c = 1; c <= C; ++c) {
      const meshes_cell& t = base.cells(c);
      if (!t.alive) continue;
      for (int k = 1; k <= 3; ++k)
        needed += static_cast<int64_t>(layer.studs[static_cast<size_t>(t.nodes(k) - 1)].size());
      needed -= 3;
    }
    if (needed < INT32_MAX / 2) meshes_reserve_cells(mesh, static_cast<int32_t>(needed));
    for (int32_t c = 1; c <= C; ++c) {
      const meshes_cell& t = base.cells(c);
      if (!t.alive) continue;
      if (sh.is_void != nullptr && sh.is_void(sh.context, L, t.region)) continue;
      extrude3_brick_up(mesh, base, c, static_cast<uint16_t>(t.region + (L - 1) * regions), layer);
    }
  }
  return 0;
}
