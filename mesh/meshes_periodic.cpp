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
      const uint16_t record = f.type == faces_ext_edge && f.base >= 1 && f.base <= d.edges.count
                                  ? d.edges(f.base).periodic
                              : f.type == faces_ext_face && f.image != 0 ? 1
                                                                         : 0;
      return {record, f.image};
    }
    default: return {0, 0};
  }
}

double distance3(const point3d& a, const meshes_node& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Whether node m may be the image of a node whose mapped position is at: it lies on the
// image entity, strictly within the tolerance of that position.
bool qualifies(const meshes_node& m, uint8_t kind, uint16_t number, const point3d& at, double tol) {
  return m.kind == kind && m.number == number && distance3(at, m) < tol;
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

int32_t match_full(const meshes& mesh, int32_t after, uint8_t kind, uint16_t number,
                   const point3d& at, double tol, const void*) {
  for (int32_t m = after + 1; m <= mesh.nodes.count; ++m)
    if (qualifies(mesh.nodes(m), kind, number, at, tol)) return m;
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

// Records the pair source -> image and puts the image exactly at the source's mapped
// position, so that the two sides of a periodic boundary are images to the last bit.
void pair_at(meshes& mesh, int32_t source, int32_t image, const point3d& at) {
  meshes_node& m = mesh.nodes(image);
  m.x = at.x;
  m.y = at.y;
  m.z = at.z;
  m.image = source;
  mesh.nodes(source).image = image;
  vectorll_insert(mesh.periodic, source, image);
}

void match(meshes& mesh, int32_t after, match_fn find, const void* index) {
  const domain& d = *mesh.dom;
  const double tol = d.bound.tolerance;
  // Every image is found first and placed afterwards, so that no search sees a node
  // already moved by an earlier pair (the index holds the positions from before).
  struct found {
    int32_t source, image;
    point3d at;
  };
  std::vector<found> pairs;
  for (int32_t n = after + 1; n <= mesh.nodes.count; ++n) {
    const meshes_node& node = mesh.nodes(n);
    if (node.kind != meshes_joint && node.kind != meshes_edge && node.kind != meshes_face) continue;
    const auto [record, image] = periodic_of(d, node);
    if (image == 0 || record == 0 || record > d.periodics.count) continue;
    const point3d at = map_point(d.periodics(record), {node.x, node.y, node.z});
    // A node paired already (by the split that made it) keeps its image when it still
    // qualifies; the search is for the others.
    const int32_t known = node.image;
    const bool kept = known > 0 && known <= mesh.nodes.count && mesh.nodes(known).alive &&
                      qualifies(mesh.nodes(known), node.kind, image, at, tol);
    const int32_t m = kept ? known : find(mesh, after, node.kind, image, at, tol, index);
    if (m == 0) vem_fatal_here("Unmatched Periodic Node");
    pairs.push_back({n, m, at});
  }
  for (const found& f : pairs) pair_at(mesh, f.source, f.image, f.at);
  for (const found& f : pairs) match_nabors(mesh, f.source, f.image);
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
        pair_at(mesh, p, q, point3d{mapped.x, mapped.y, mesh.nodes(q).z});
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
    index
        .cells[cell_key{c.kind, c.number, grid_index(c.x, index.h), grid_index(c.y, index.h),
                        grid_index(c.z, index.h)}]
        .push_back(m);
  }
  match(mesh, after, match_indexed, &index);
}

bool meshes_pair_periodic(meshes& mesh, int32_t a, int32_t b) {
  VEM_TRACE("meshes_pair_periodic_0");
  const domain& d = *mesh.dom;
  for (const auto& [s, t] : {std::pair{a, b}, std::pair{b, a}}) {
    const meshes_node& source = mesh.nodes(s);
    const auto [record, image] = periodic_of(d, source);
    if (image == 0 || record == 0 || record > d.periodics.count) continue;
    const point3d at = map_point(d.periodics(record), {source.x, source.y, source.z});
    if (!qualifies(mesh.nodes(t), source.kind, image, at, d.bound.tolerance)) continue;
    pair_at(mesh, s, t, at);
    return true;
  }
  return false;
}

void meshes_match_periodics_full(meshes& mesh, int32_t after) {
  VEM_TRACE("meshes_match_periodics_1");
  match(mesh, after, match_full, nullptr);
}

void match_nabors(meshes& mesh, int32_t p, int32_t q) {
  VEM_TRACE("match_nabors_0");
  const int b = basisfun_index(mesh.basis);
  const int corners = basisfun_dimension[b] + 1;
  // A boundary side of a cell at p and one of a cell at q are images of each other when the
  // images of the corners of the first are the corners of the second: then they are linked
  // across. Whatever the entities the corners lie on (a side may touch a periodic face
  // only at joints and edges).
  const vectorl& pc = mesh.nodes(p).nodecells;
  const vectorl& qc = mesh.nodes(q).nodecells;
  for (int32_t i = 1; i <= pc.length; ++i) {
    const int32_t c = pc(i);
    for (int s = 1; s <= corners; ++s) {
      if (mesh.cells(c).bdid[s - 1] == 0) continue;
      int32_t images[3] = {0, 0, 0};
      int n = 0;
      bool all = true;
      for (int v = 1; v <= corners && all; ++v) {
        if (v == s) continue;
        images[n] = mesh.nodes(mesh.cells(c).nodes(v)).image;
        all = images[n++] > 0;
      }
      if (!all) continue;
      for (int32_t k = 1; k <= qc.length; ++k) {
        const int32_t dd = qc(k);
        const meshes_cell& dc = mesh.cells(dd);
        for (int t = 1; t <= corners; ++t) {
          if (dc.bdid[t - 1] == 0) continue;
          int found = 0;
          for (int v = 1; v <= corners; ++v)
            if (v != t)
              for (int j = 0; j < n; ++j) found += dc.nodes(v) == images[j];
          if (found != n) continue;
          mesh.cells(c).nabor[s - 1] = -dd;
          mesh.cells(dd).nabor[t - 1] = -c;
        }
      }
    }
  }
}
