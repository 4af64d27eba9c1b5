// mesh3_nabors: neighbours through the node-to-cell lists and, by position, through a
// grid of face centroids whose spacing is the largest matching tolerance.
#include "mesh/mesh3_nabors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/vem.h"

// Fills the nabor slots of tetrahedra, where slot f - 1 belongs to face f and 0 means no
// neighbour, and rebuilds the node-to-cell lists. meshpde3_resolve_nabors3 trusts nodecells, so
// those lists have to be current before it runs. mesh3_resolve_table_nabors3 needs only positions
// and leaves positive slots alone, so it can follow the first to link what shared node numbers did
// not.
const int mesh3_face_vertices[4][3] = {{2, 4, 3}, {3, 4, 1}, {4, 2, 1}, {1, 2, 3}};

void meshpde3_resolve_nabors3(meshes& mesh) {
  VEM_TRACE("meshpde3_resolve_nabors3_0");
  // A pair of cells sharing three nodes is met in the list of each of them; the repeats write the
  // same links again.
  for (int32_t v = 1; v <= mesh.nodes.count; ++v) {
    const vectorl& list = mesh.nodes(v).nodecells;
    for (int32_t i = 1; i <= list.length; ++i) {
      meshes_cell& c1 = mesh.cells(list(i));
      if (!c1.alive || c1.nodes.length < 4) continue;
      for (int32_t i2 = i + 1; i2 <= list.length; ++i2) {
        meshes_cell& c2 = mesh.cells(list(i2));
        if (!c2.alive || c2.nodes.length < 4) continue;
        int shared = 0, free1 = 0, free2 = 0;
        for (int a = 1; a <= 4; ++a) {
          bool found = false;
          for (int b = 1; b <= 4; ++b) found = found || c1.nodes(a) == c2.nodes(b);
          if (found)
            ++shared;
          else
            free1 = a;
        }
        // Four shared nodes would leave free1 at 0 and index slot -1, so this test also guards the
        // two writes below.
        if (shared != 3) continue;
        for (int b = 1; b <= 4; ++b) {
          bool found = false;
          for (int a = 1; a <= 4; ++a) found = found || c1.nodes(a) == c2.nodes(b);
          if (!found) free2 = b;
        }
        // Cells (5,6,7,8) and (6,7,8,9) give free1 = 1 and free2 = 4, so the links go into slots 0
        // and 3.
        c1.nabor[free1 - 1] = list(i2);
        c2.nabor[free2 - 1] = list(i);
      }
    }
  }
}

namespace {

struct face_key {
  int64_t k[3];
  int32_t cell;
  int32_t face;
  // Within one grid square the keys run by cell and then face, which lets the search start at a
  // given cell by bisection.
  bool operator<(const face_key& o) const {
    for (int i = 0; i < 3; ++i)
      if (k[i] != o.k[i]) return k[i] < o.k[i];
    if (cell != o.cell) return cell < o.cell;
    return face < o.face;
  }
};

struct face_points {
  double p[3][3];
};

face_points face_of(const meshes& mesh, const meshes_cell& c, int face) {
  face_points f{};
  for (int i = 0; i < 3; ++i) {
    const meshes_node& n = mesh.nodes(c.nodes(mesh3_face_vertices[face - 1][i]));
    f.p[i][0] = n.x;
    f.p[i][1] = n.y;
    f.p[i][2] = n.z;
  }
  return f;
}

double face_tolerance(const face_points& f) {
  double u[3], w[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = f.p[1][i] - f.p[0][i];
    w[i] = f.p[2][i] - f.p[0][i];
  }
  const double cx = u[1] * w[2] - u[2] * w[1], cy = u[2] * w[0] - u[0] * w[2],
               cz = u[0] * w[1] - u[1] * w[0];
  // The cross product is twice the area: legs 2 and 4 give 8, area 4, tolerance 0.02. A face
  // without area gets 0 and can match nothing, since coincide compares strictly.
  return 0.01 * std::sqrt(0.5 * std::sqrt(cx * cx + cy * cy + cz * cz));
}

int64_t bucket(double v, double spacing) {
  const double q = std::floor(v / spacing);
  // The negated test also catches NaN. The halved limits keep the later steps of one square from
  // overflowing.
  if (!(q > -4e18)) return INT64_MIN / 2;
  if (q > 4e18) return INT64_MAX / 2;
  return static_cast<int64_t>(q);
}

double distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Whether the faces' vertices coincide one by one under a rotation, in either direction.
bool coincide(const face_points& f, const face_points& g, double tolerance) {
  for (int dir = 0; dir < 2; ++dir)
    for (int r = 0; r < 3; ++r) {
      bool all = true;
      for (int i = 0; i < 3 && all; ++i) {
        // With r = 1, direction 0 pairs vertices 0,1,2 with 1,2,0 and direction 1 pairs them with
        // 1,0,2.
        const int j = dir == 0 ? (i + r) % 3 : (r + 3 - i) % 3;
        all = distance(f.p[i], g.p[j]) < tolerance;
      }
      if (all) return true;
    }
  return false;
}

bool usable(const meshes_cell& c) { return c.alive && c.nodes.length >= 4; }

}  // namespace

void mesh3_resolve_table_nabors3(meshes& mesh) {
  VEM_TRACE("mesh3_resolve_table_nabors3_0");
  double spacing = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& cc = mesh.cells(c);
    if (!usable(cc)) continue;
    for (int f = 1; f <= 4; ++f) spacing = std::max(spacing, face_tolerance(face_of(mesh, cc, f)));
  }
  // With no usable cell, or only faces without area, the spacing would be 0 and bucket would
  // divide by it.
  if (!(spacing > 0) || !std::isfinite(spacing)) spacing = 1;
  // Every face of every live cell, keyed by the grid square of its centroid: faces that
  // match lie in neighbouring squares.
  std::vector<face_key> keys;
  auto key_of = [&](const face_points& f, int32_t cell, int32_t face) {
    face_key k{{0, 0, 0}, cell, face};
    for (int i = 0; i < 3; ++i) k.k[i] = bucket((f.p[0][i] + f.p[1][i] + f.p[2][i]) / 3, spacing);
    return k;
  };
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& cc = mesh.cells(c);
    if (!usable(cc)) continue;
    for (int f = 1; f <= 4; ++f) keys.push_back(key_of(face_of(mesh, cc, f), c, f));
  }
  std::sort(keys.begin(), keys.end());
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& cc = mesh.cells(c);
    if (!usable(cc)) continue;
    for (int f = 1; f <= 4; ++f) {
      // Linked already, by node numbers or from the other side earlier in this loop.
      if (cc.nabor[f - 1] > 0) continue;
      const face_points mine = face_of(mesh, cc, f);
      const double tolerance = face_tolerance(mine);
      const face_key centre = key_of(mine, c, f);
      int32_t best_cell = 0, best_face = 0;
      // Matching vertices differ by less than the spacing, and so do their centroids; each
      // coordinate is then at most one square off.
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dz = -1; dz <= 1; ++dz) {
            // Face 0 sorts before real faces, so the search begins at cell c + 1; earlier cells
            // have already looked for their partners.
            face_key lo{{centre.k[0] + dx, centre.k[1] + dy, centre.k[2] + dz}, c + 1, 0};
            for (auto it = std::lower_bound(keys.begin(), keys.end(), lo);
                 it != keys.end() && it->k[0] == lo.k[0] && it->k[1] == lo.k[1] &&
                 it->k[2] == lo.k[2];
                 ++it) {
              // The squares are not visited in cell order, so the best match is kept across them
              // and a square is left once its keys pass it.
              if (best_cell != 0 &&
                  (it->cell > best_cell || (it->cell == best_cell && it->face > best_face)))
                break;
              if (coincide(mine, face_of(mesh, mesh.cells(it->cell), it->face), tolerance)) {
                best_cell = it->cell;
                best_face = it->face;
                break;
              }
            }
          }
      if (best_cell == 0) continue;
      cc.nabor[f - 1] = best_cell;
      mesh.cells(best_cell).nabor[best_face - 1] = c;
    }
  }
}

void meshpde3_resolve_nodecells3(meshes& mesh) {
  VEM_TRACE("meshpde3_resolve_nodecells3_0");
  for (int32_t v = 1; v <= mesh.nodes.count; ++v) mesh.nodes(v).nodecells.length = 0;
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    const meshes_cell& r = mesh.cells(c);
    if (!r.alive) continue;
    for (int k = 1; k <= 4; ++k) meshes_new_nodecell(mesh, r.nodes(k), c);
  }
  bool lonely = false;
  for (int32_t v = 1; v <= mesh.nodes.count; ++v) {
    meshes_node& p = mesh.nodes(v);
    if (p.nodecells.length > 0) continue;
    p.mark = 0;
    lonely = true;
  }
  // Compression renumbers the surviving nodes, so node numbers held outside the mesh record may be
  // out of date after this call.
  if (lonely) meshes_node_compress(mesh);
}
