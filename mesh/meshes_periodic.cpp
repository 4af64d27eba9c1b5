// Periodic node maps: pairs of boundary nodes that are images of each other and the
// negative nabors that link their cells.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/domain.h"
#include "domain/dominpde.h"
#include "geometry/geom3d.h"
#include "mesh/meshes.h"
#include "runtime/vem.h"

namespace {

// Side s of a triangle runs from corner side_from[s] to corner side_to[s].
constexpr int side_from[4] = {0, 2, 3, 1};
constexpr int side_to[4] = {0, 3, 1, 2};

point3d map_point(const periodic_image& img, const point3d& p) {
  transform t{};
  for (int i = 0; i < 16; ++i) t.m[i] = img.transform[i];
  return geom3d_rotate(t, p);
}

// The periodic record and image entity of the node's joint, edge or face; {0, 0} for none.
std::pair<uint16_t, uint16_t> periodic_of(const domain& d, const meshes_node& n) {
  switch (n.kind) {
    case meshes_joint: return {d.joints(n.number).periodic, d.joints(n.number).image};
    case meshes_edge: return {d.edges(n.number).periodic, d.edges(n.number).image};
    case meshes_face: {
      // A side face of an extrusion is periodic through the base edge it was made from.
      const face& f = d.faces(n.number);
      // The top face of a periodic extrusion is the image of the bottom one under record 1.
      const uint16_t record =
          f.type == faces_ext_edge && f.base >= 1 && f.base <= d.edges.count ? d.edges(f.base).periodic
          : f.type == faces_ext_face && f.image != 0                         ? 1
                                                                               : 0;
      return {record, f.image};
    }
    default: return {0, 0};
  }
}

double distance3(const point3d& a, const meshes_node& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The candidates of one match: node kind, entity number and the cell of a grid of side h.
struct cell_key {
  uint8_t kind;
  uint16_t number;
  int64_t ix, iy, iz;
  bool operator==(const cell_key&) const = default;
};
struct cell_hash {
  size_t operator()(const cell_key& k) const {
    uint64_t h = k.kind * 1000003ull + k.number;
    for (int64_t v : {k.ix, k.iy, k.iz}) h = h * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(v);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

int64_t grid_index(double v, double h) {
  const double q = std::floor(v / h);
  constexpr double limit = 4.0e18;
  return static_cast<int64_t>(std::fmax(-limit, std::fmin(limit, q)));
}

using match_fn = int32_t (*)(const meshes& mesh, int32_t after, uint8_t kind, uint16_t number,
                             const point3d& at, double tol, const void* index);

int32_t match_full(const meshes& mesh, int32_t after, uint8_t kind, uint16_t number, const point3d& at,
                   double tol, const void*) {
  for (int32_t m = after + 1; m <= mesh.nodes.count; ++m) {
    const meshes_node& c = mesh.nodes(m);
    if (c.kind == kind && c.number == number && distance3(at, c) < tol) return m;
  }
  return 0;
}

struct grid_index_rec {
  double h;
  std::unordered_map<cell_key, std::vector<int32_t>, cell_hash> cells;
};

int32_t match_indexed(const meshes& mesh, int32_t, uint8_t kind, uint16_t number, const point3d& at,
                      double tol, const void* index) {
  const grid_index_rec& g = *static_cast<const grid_index_rec*>(index);
  const int64_t ix = grid_index(at.x, g.h), iy = grid_index(at.y, g.h), iz = grid_index(at.z, g.h);
  int32_t best = 0;
  // A node strictly within h of the point lies in one of the 27 cells about it.
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dz = -1; dz <= 1; ++dz) {
        auto it = g.cells.find(cell_key{kind, number, ix + dx, iy + dy, iz + dz});
        if (it == g.cells.end()) continue;
        for (int32_t m : it->second) {
          if (best != 0 && m >= best) break;  // each list ascends
          if (distance3(at, mesh.nodes(m)) < tol) {
            best = m;
            break;
          }
        }
      }
  return best;
}

void match(meshes& mesh, int32_t after, match_fn find, const void* index) {
  const domain& d = *mesh.dom;
  const double tol = d.bound.tolerance;
  std::vector<std::pair<int32_t, int32_t>> added;
  for (int32_t n = after + 1; n <= mesh.nodes.count; ++n) {
    const meshes_node& node = mesh.nodes(n);
    if (node.kind != meshes_joint && node.kind != meshes_edge && node.kind != meshes_face) continue;
    const auto [record, image] = periodic_of(d, node);
    if (image == 0 || record == 0 || record > d.periodics.count) continue;
    const point3d at = map_point(d.periodics(record), {node.x, node.y, node.z});
    const int32_t m = find(mesh, after, node.kind, image, at, tol, index);
    if (m == 0) vem_fatal_here("Unmatched Periodic Node");
    mesh.nodes(n).image = m;
    mesh.nodes(m).image = n;
    vectorll_insert(mesh.periodic, n, m);
    added.emplace_back(n, m);
  }
  for (const auto& [p, q] : added) match_nabors(mesh, p, q);
}

}  // namespace

void map_nabors(meshes& mesh, uint16_t a, int32_t p, uint16_t b, int32_t q) {
  VEM_TRACE("map_nabors_0");
  const vectorl& pc = mesh.nodes(p).nodecells;
  for (int32_t i = 1; i <= pc.length; ++i) {
    const int32_t c = pc(i);
    for (int s = 1; s <= 3; ++s) {
      const meshes_cell& cc = mesh.cells(c);
      if (cc.bdid[s - 1] != a || cc.nodes(side_from[s]) != p) continue;
      const vectorl& qc = mesh.nodes(q).nodecells;
      for (int32_t k = 1; k <= qc.length; ++k) {
        const int32_t dd = qc(k);
        for (int t = 1; t <= 3; ++t) {
          meshes_cell& dc = mesh.cells(dd);
          if (dc.bdid[t - 1] != b || dc.nodes(side_to[t]) != q) continue;
          mesh.cells(c).nabor[s - 1] = -dd;
          dc.nabor[t - 1] = -c;
          return;
        }
      }
      return;
    }
  }
}

void meshes_map_periodics(meshes& mesh) {
  VEM_TRACE("meshes_map_periodics_0");
  mesh.periodic.length = 0;
  const domain& d = *mesh.dom;
  if (d.extrusion_byte != 0) return;
  for (int32_t r = 1; r <= d.periodics.count; ++r) {
    const periodic_image& img = d.periodics(r);
    for (int32_t j = 1; j <= img.edges.length && j <= img.images.length; ++j) {
      const uint16_t a = img.edges(j), b = img.images(j);
      const vectorl& la = mesh.bnodes(a);
      const vectorl& lb = mesh.bnodes(b);
      const bool backwards = d.edges(b).from == d.joints(d.edges(a).to).image;
      if (la.length != lb.length) vem_fatal_here("IMAGE LIST MISMATCH");
      const int32_t n = la.length;
      for (int32_t i = 1; i <= n; ++i) {
        const int32_t p = la(i), q = lb(backwards ? n + 1 - i : i);
        const pointd mapped = dominpde_map(img.transform, {mesh.nodes(p).x, mesh.nodes(p).y});
        if (pointd_distance(mapped, {mesh.nodes(q).x, mesh.nodes(q).y}) > d.bound.tolerance)
          vem_fatal_here("IMAGE LIST MISMATCH");
        vectorll_insert(mesh.periodic, p, q);
        mesh.nodes(p).image = q;
        mesh.nodes(q).image = p;
        map_nabors(mesh, a, p, b, q);
      }
    }
  }
}

void meshes_match_periodics(meshes& mesh, int32_t after) {
  VEM_TRACE("meshes_match_periodics_0");
  grid_index_rec index{mesh.dom->bound.tolerance, {}};
  if (!(index.h > 0)) {
    match(mesh, after, match_full, nullptr);
    return;
  }
  for (int32_t m = after + 1; m <= mesh.nodes.count; ++m) {
    const meshes_node& c = mesh.nodes(m);
    if (c.kind != meshes_joint && c.kind != meshes_edge && c.kind != meshes_face) continue;
    index.cells[cell_key{c.kind, c.number, grid_index(c.x, index.h), grid_index(c.y, index.h), grid_index(c.z, index.h)}]
        .push_back(m);
  }
  match(mesh, after, match_indexed, &index);
}

void meshes_match_periodics_full(meshes& mesh, int32_t after) {
  VEM_TRACE("meshes_match_periodics_1");
  match(mesh, after, match_full, nullptr);
}

void match_nabors(meshes& mesh, int32_t p, int32_t q) {
  VEM_TRACE("match_nabors_0");
  const meshes_node& np = mesh.nodes(p);
  const meshes_node& nq = mesh.nodes(q);
  if (np.kind == meshes_joint || nq.kind == meshes_joint) return;
  const int b = basisfun_index(mesh.basis);
  const int sides = basisfun_dimension[b] + 1, count = basisfun_functions[b], face_nodes = basisfun_side_nodes[b];
  const vectorl& pc = np.nodecells;
  const vectorl& qc = nq.nodecells;
  for (int32_t i = 1; i <= pc.length; ++i) {
    const int32_t c = pc(i);
    for (int s = 1; s <= sides; ++s) {
      if (mesh.cells(c).bdid[s - 1] != np.number) continue;
      for (int32_t k = 1; k <= qc.length; ++k) {
        const int32_t dd = qc(k);
        for (int t = 1; t <= sides; ++t) {
          if (mesh.cells(dd).bdid[t - 1] != nq.number) continue;
          int shared = 0;
          const meshes_cell& cc = mesh.cells(c);
          const meshes_cell& dc = mesh.cells(dd);
          for (int u = 1; u <= count; ++u)
            for (int v = 1; v <= count; ++v)
              if (mesh.nodes(cc.nodes(u)).image == dc.nodes(v)) ++shared;
          if (shared == face_nodes) {
            mesh.cells(c).nabor[s - 1] = -dd;
            mesh.cells(dd).nabor[t - 1] = -c;
          }
        }
      }
    }
  }
}
