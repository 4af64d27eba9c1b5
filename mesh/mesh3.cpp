// mesh3: relaxation, common faces, face ids and added nodes of tetrahedron meshes.
#include "mesh/mesh3.h"

#include <cmath>
#include <vector>

#include "domain/domain.h"
#include "domain/edges.h"
#include "domain/faces.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3_nabors.h"
#include "mesh/progress.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "symbolic/treeval.h"

namespace {

bool lists(const vectorn& list, uint16_t f) {
  // The domain's lists count from 1 to length, so an empty list runs no pass and gives false.
  for (int32_t i = 1; i <= list.length; ++i)
    if (list(i) == f) return true;
  return false;
}

// Whether the node lies on face f through its joint, edge or face.
bool on_face(const domain& d, const meshes_node& p, uint16_t f) {
  // A joint or edge knows its faces through the domain's own lists, while a face node names its
  // face directly. The range checks keep a number outside the domain from indexing those arrays;
  // such a node counts as lying on no face.
  switch (p.kind) {
    case meshes_joint:
      return p.number >= 1 && p.number <= d.joints.count && lists(d.joints(p.number).faces, f);
    case meshes_edge:
      return p.number >= 1 && p.number <= d.edges.count && lists(d.edges(p.number).faces, f);
    case meshes_face: return p.number == f;
    default: return false;
  }
}

// Calls f(face) for each face a node can lie on, by its kind.
template <class F>
void each_candidate(const domain& d, const meshes_node& p, F&& f) {
  // A face node is passed on at once and leaves this pointer null; joints and edges set it, so one
  // loop below serves both. A body node, or a number out of range, yields no candidate.
  const vectorn* list = nullptr;
  if (p.kind == meshes_joint && p.number >= 1 && p.number <= d.joints.count)
    list = &d.joints(p.number).faces;
  else if (p.kind == meshes_edge && p.number >= 1 && p.number <= d.edges.count)
    list = &d.edges(p.number).faces;
  else if (p.kind == meshes_face && p.number >= 1)
    f(p.number);
  if (list != nullptr)
    for (int32_t i = 1; i <= list->length; ++i) f(list->data[i - 1]);
}

// Gathers the candidate faces of every node and keeps those that on_face confirms for all of them.
// The region only decides between two surface faces: a single common face is returned without
// looking at it.
uint16_t common_face(const meshes& mesh, uint16_t region, const int32_t* nodes, int count) {
  const domain* d = mesh.dom;
  if (d == nullptr) return 0;
  for (int k = 0; k < count; ++k)
    if (mesh.nodes(nodes[k]).kind == meshes_body) return 0;
  // The faces every node lies on; a third one already makes the answer ambiguous.
  uint16_t found[3];
  // A face held by several nodes is offered once per node, so the lambda drops repeats. The limit
  // of 3 keeps the writes inside found and still leaves the count above 2, which is what the
  // ambiguity stop tests.
  int nfound = 0;
  for (int k = 0; k < count; ++k)
    each_candidate(*d, mesh.nodes(nodes[k]), [&](uint16_t f) {
      bool all = true;
      for (int i = 0; i < count && all; ++i) all = on_face(*d, mesh.nodes(nodes[i]), f);
      bool seen = false;
      for (int g = 0; g < nfound; ++g) seen = seen || found[g] == f;
      if (all && !seen && nfound < 3) found[nfound++] = f;
    });
  if (nfound == 0) return 0;
  if (nfound == 1) return found[0];
  if (nfound > 2) vem_fatal_text("mesh3_common_face: Ambiguous Common_Face");
  // Two common faces can be told apart by region only if both are extrusion surfaces. If either is
  // of another type, as for two nodes on an edge between a surface and a side face, the answer is
  // 0.
  for (int g = 0; g < nfound; ++g) {
    const face& r = d->faces(found[g]);
    if (r.type != faces_ext_face) return 0;
  }
  // If both faces border the region, the one found first wins, so the order of the nodes and of
  // their face lists can decide.
  for (int g = 0; g < nfound; ++g) {
    const face& r = d->faces(found[g]);
    if (r.regions[0] == region || r.regions[1] == region) return found[g];
  }
  return 0;
}

bool boundary(const meshes& mesh, int32_t n) { return mesh.nodes(n).kind != meshes_body; }

}  // namespace

// Each pass sums over all cells first and moves nodes afterwards, so every new position comes from
// the old ones and the numbering of the nodes has no effect. Moving nodes inside the cell loop
// would break that.
int mesh3_relax_mesh3(meshes& mesh) {
  VEM_TRACE("mesh3_relax_mesh3_0");
  const size_t n = static_cast<size_t>(mesh.nodes.count);
  // The sums of one pass, reused by every pass of the call.
  struct relax_work {
    std::vector<double> sx, sy, sz, w;
  } rw;
  int pass = 0;
  while (pass < 21) {
    ++pass;
    rw.sx.assign(n, 0);
    rw.sy.assign(n, 0);
    rw.sz.assign(n, 0);
    rw.w.assign(n, 0);
    for (int32_t c = 1; c <= mesh.cells.count; ++c) {
      const meshes_cell& r = mesh.cells(c);
      if (!r.alive) continue;
      for (int i = 1; i <= 4; ++i) {
        // Node numbers start at 1 and the work vectors at 0, hence the shift here and the shift
        // back in the moving loop.
        const size_t v = static_cast<size_t>(r.nodes(i) - 1);
        for (int j = 1; j <= 4; ++j) {
          if (j == i) continue;
          const meshes_node& q = mesh.nodes(r.nodes(j));
          // Closely spaced neighbours pull harder: a spacing of 0.25 weighs 4, one of 0.5 weighs
          // 2. A spacing that is not positive weighs 1, which avoids the division. A neighbour is
          // counted once for each live cell it shares with the node.
          const double w = q.value > 0 ? 1.0 / q.value : 1.0;
          rw.sx[v] += w * q.x;
          rw.sy[v] += w * q.y;
          rw.sz[v] += w * q.z;
          rw.w[v] += w;
        }
      }
    }
    double motion = 0;
    for (size_t v = 0; v < n; ++v) {
      meshes_node& p = mesh.nodes(static_cast<int32_t>(v) + 1);
      // A weight of zero means that no live cell uses the node; skipping it avoids a division by
      // zero below.
      if (!p.alive || p.kind != meshes_body || rw.w[v] == 0) continue;
      const double w = rw.w[v];
      // The distance from the node to its weighted mean.
      const double dx = rw.sx[v] - w * p.x, dy = rw.sy[v] - w * p.y, dz = rw.sz[v] - w * p.z;
      // The differences above are still multiplied by w, so dividing by w * w gives the squared
      // distance to the mean. With a sum of 6, a weight of 2 and x = 1, the difference is 4, the
      // squared distance 16 / 4 = 4, and x moves from 1 to 2, halfway to the mean 3.
      motion += (dx * dx + dy * dy + dz * dz) / (w * w);
      p.x = 0.5 * (p.x + rw.sx[v] / w);
      p.y = 0.5 * (p.y + rw.sy[v] / w);
      p.z = 0.5 * (p.z + rw.sz[v] / w);
    }
    // The measure is the root of the sum over all moved nodes, in the units of the coordinates. It
    // uses the full distance to the mean, though the nodes went only half of it.
    if (std::sqrt(motion) < 0.001) break;
  }
  ++mesh.changes;
  return pass;
}

uint16_t mesh3_common_face(const meshes& mesh, uint16_t region, int32_t a, int32_t b, int32_t c) {
  const int32_t nodes[3] = {a, b, c};
  return common_face(mesh, region, nodes, 3);
}

uint16_t mesh3_common_face(const meshes& mesh, uint16_t region, int32_t a, int32_t b) {
  const int32_t nodes[2] = {a, b};
  return common_face(mesh, region, nodes, 2);
}

namespace {

// Base edge e of a layered domain, from the plane domain when it is kept.
const edge& base_edge(const domain& d, uint16_t e) {
  return d.base != nullptr && e <= d.base->edges.count ? d.base->edges(e) : d.edges(e);
}

// The curve an edge of a layered domain takes its shape from: an extruded edge's base edge,
// any other edge itself.
uint8_t curve_shape(const domain& d, const edge& e) {
  // An extruded edge whose base number is out of range falls through and reports its own shape.
  if (e.shape == edges_extrud && e.base >= 1 && e.base <= d.edges.count)
    return base_edge(d, e.base).shape;
  return e.shape;
}

bool curved_face(const domain& d, uint16_t f) {
  if (f == 0 || f > d.faces.count) return false;
  const face& r = d.faces(f);
  // A surface face is judged by its own flat mark, a side face by the curve of the base edge
  // beneath it. Face 0 and numbers past the end count as not curved, so unset boundary ids can be
  // passed in directly.
  if (r.type == faces_ext_face) return r.flat == 0;
  return r.type == faces_ext_edge && r.base >= 1 && r.base <= d.edges.count &&
         base_edge(d, r.base).shape != edges_line;
}

// Whether a cell with face ids set touches curved geometry: one of its faces on a curved
// domain face, or one of its edges on a curved domain edge or face.
bool touches_curve(const meshes& mesh, const meshes_cell& r) {
  // Reads the domain without a null test and relies on r.bdid being filled already, so the caller
  // must see to both first.
  const domain& d = *mesh.dom;
  for (uint16_t f : r.bdid)
    if (curved_face(d, f)) return true;
  // A cell can touch curved geometry with a single edge while none of its faces lies on it, so the
  // six vertex pairs are tested too. A pair on a domain edge is judged by that edge alone; the
  // common face is looked up only when there is no such edge.
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 4; ++j) {
      const int32_t a = r.nodes(i), b = r.nodes(j);
      if (!boundary(mesh, a) || !boundary(mesh, b)) continue;
      if (const uint16_t e = meshes_common_edge(mesh, a, b)) {
        if (mesh3_curved_edge(d, e)) return true;
      } else if (curved_face(d, mesh3_common_face(mesh, r.region, a, b))) {
        return true;
      }
    }
  return false;
}

}  // namespace

bool mesh3_curved_edge(const domain& d, uint16_t e) {
  if (e == 0 || e > d.edges.count) return false;
  const edge& r = d.edges(e);
  // This test has to come first: a vertical line is not edges_line, so the shape comparison below
  // would report it as curved.
  if (r.shape == edges_line3) return false;
  if (curve_shape(d, r) != edges_line) return true;
  // A line of the base plane lifted onto a surface is as curved as that surface: base edges
  // lie on the bottom surface, extruded edges on the surface they were lifted to.
  const int32_t s = r.shape == edges_extrud ? r.extrusion : 1;
  return d.extrusion != 0 && s >= 1 && s <= d.flat.length && d.flat(s) == 0;
}

void mesh3_fix_bdid3(meshes& mesh, int32_t cell) {
  meshes_cell& r = mesh.cells(cell);
  // Everything set by an earlier call is cleared first, so the cell can be processed again after
  // its nodes have changed.
  for (uint16_t& id : r.bdid) id = 0;
  r.flags[mesh2_boundary_side] = 0;
  r.basis = mesh.flags[mesh2_fixed_take_basis] ? mesh.basis : basisfun_code::tet4;
  int on = 0;
  for (int k = 1; k <= 4; ++k) on += boundary(mesh, r.nodes(k));
  // The limit is two, not three: a face needs three boundary vertices, but two are enough for an
  // edge on curved geometry, which the test at the end looks for.
  if (on < 2) return;
  for (int k = 0; k < 4; ++k) {
    const int* v = mesh3_face_vertices[k];
    const int32_t a = r.nodes(v[0]), b = r.nodes(v[1]), c = r.nodes(v[2]);
    const uint16_t f = mesh3_common_face(mesh, r.region, a, b, c);
    if (f == 0) continue;
    r.bdid[k] = f;
    r.flags[mesh2_boundary_side] = 1;
    for (int32_t n : {a, b, c}) meshes_insert_fnode(mesh, f, n);
  }
  // This has to follow the loop, because touches_curve reads the face ids just stored. The null
  // test of the domain must stand before the call, which dereferences it.
  if (mesh.flags[mesh2_curved_take_basis] != 0 && mesh.basis != basisfun_code::tet4 &&
      r.basis != mesh.basis && mesh.dom != nullptr && touches_curve(mesh, r))
    r.basis = mesh.basis;
}

namespace {

// The node of slot `slot` of the cell: the one already there, one a cell around b made at
// the same place, or a new one.
// An edge node goes into its domain edge's node list between a and b; the second node of
// an edge, nearer b, between the first one (`beside`) and b.
int32_t check_generate(meshes& mesh, int32_t cell, int32_t slot, double t, int32_t a, int32_t b,
                       int32_t c, int32_t beside = 0) {
  meshes_cell& r = mesh.cells(cell);
  // A filled slot is returned untouched, so zero is the only mark of a node still to be made. In
  // what follows t is the weight of a, and a nonzero c selects the centroid of the three nodes and
  // ignores t.
  if (r.nodes(slot) != 0) return r.nodes(slot);
  const meshes_node &pa = mesh.nodes(a), &pb = mesh.nodes(b);
  double x, y, z;
  if (c == 0) {
    x = t * pa.x + (1 - t) * pb.x;
    y = t * pa.y + (1 - t) * pb.y;
    z = t * pa.z + (1 - t) * pb.z;
  } else {
    const meshes_node& pc = mesh.nodes(c);
    x = (pa.x + pb.x + pc.x) / 3;
    y = (pa.y + pb.y + pc.y) / 3;
    z = (pa.z + pb.z + pc.z) / 3;
  }
  // The tolerance scales with the distance from the new place to b, so the match does not depend
  // on the size of the mesh.
  const double reach =
      1e-8 * std::sqrt((x - pb.x) * (x - pb.x) + (y - pb.y) * (y - pb.y) + (z - pb.z) * (z - pb.z));
  int32_t best = 0;
  double nearest = reach;
  // Every cell sharing this edge or face also has b as a corner, so b's cell list is enough to
  // find a node made earlier. A neighbour may run the edge the other way, so that its slot 5 node
  // is the one wanted in slot 11 here.
  const vectorl& around = mesh.nodes(b).nodecells;
  for (int32_t i = 1; i <= around.length; ++i) {
    const meshes_cell& o = mesh.cells(around(i));
    if (!o.alive || around(i) == cell) continue;
    // A shared edge or face sits in different slots of its cells: every added slot counts.
    for (int s = 5; s <= o.nodes.length; ++s) {
      const int32_t m = o.nodes(s);
      if (m == 0) continue;
      const meshes_node& q = mesh.nodes(m);
      const double dist =
          std::sqrt((q.x - x) * (q.x - x) + (q.y - y) * (q.y - y) + (q.z - z) * (q.z - z));
      if (dist < nearest) {
        nearest = dist;
        best = m;
      }
    }
  }
  if (best != 0) {
    mesh.cells(cell).nodes(slot) = best;
    meshes_new_nodecell(mesh, best, cell);
    return best;
  }
  const int32_t m = meshes_new_node(mesh, x, y, z, mesh.cells(cell).region);
  meshes_node& p = mesh.nodes(m);
  // The spacing is taken from b alone, not averaged; push_nodes later uses it to scale the steps
  // onto a surface. From here on cells and nodes are looked up by index again, so nothing relies
  // on references taken before the node was added.
  p.value = mesh.nodes(b).value;
  mesh.cells(cell).nodes(slot) = m;
  meshes_new_nodecell(mesh, m, cell);
  const uint16_t region = mesh.cells(cell).region;
  // The domain edge is tried before the face, since a node on an edge lies on that edge's faces as
  // well. If the ends share neither, the segment runs through the interior and the node keeps what
  // meshes_new_node gave it.
  if (c == 0 && boundary(mesh, a) && boundary(mesh, b)) {
    if (const uint16_t e = meshes_common_edge(mesh, a, b)) {
      mesh.nodes(m).kind = meshes_edge;
      mesh.nodes(m).number = e;
      if (!meshes_insert_bnode(mesh, e, beside != 0 ? beside : a, b, m))
        vem_fatal_text("check_generate: Tangled Boundary List.");
    } else if (const uint16_t f = mesh3_common_face(mesh, region, a, b)) {
      mesh.nodes(m).kind = meshes_face;
      mesh.nodes(m).number = f;
      meshes_insert_fnode(mesh, f, m);
    }
  } else if (c != 0) {
    if (const uint16_t f = mesh3_common_face(mesh, region, a, b, c)) {
      mesh.nodes(m).kind = meshes_face;
      mesh.nodes(m).number = f;
      meshes_insert_fnode(mesh, f, m);
    }
  }
  return m;
}

// Local corner numbers from 1. The row fixes the slots: row e fills slot 5 + e and, with twenty
// nodes, also 11 + e.
constexpr int edge_ends[6][2] = {{2, 3}, {3, 1}, {1, 2}, {4, 1}, {4, 2}, {4, 3}};

}  // namespace

void meshpde3_midsides3(pde* problem, meshes& mesh, basisfun_code basis) {
  VEM_TRACE("meshpde3_midsides3_0");
  if (basis != basisfun_code::tet10 && basis != basisfun_code::tet20)
    vem_fatal_text("meshpde3_midsides3: ILLEGAL ORDER");
  const bool twenty = basis == basisfun_code::tet20;
  const int32_t size = twenty ? 20 : 10;
  // All cells are resized before any node is made, because check_generate reads the added slots of
  // neighbours not yet visited. New slots must be zero to count as empty; going from 4 to 10 nodes
  // clears slots 5 to 10 and leaves the corners alone.
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    meshes_cell& r = mesh.cells(c);
    if (!r.alive) continue;
    const int32_t old = r.nodes.length;
    vectorl_resize(r.nodes, size, std::max(size, r.nodes.capacity));
    for (int32_t s = std::max(old, 4) + 1; s <= size; ++s) r.nodes(s) = 0;
  }
  progress_line line(problem, "Midsides");
  for (int32_t c = 1; c <= mesh.cells.count; ++c) {
    if (c % 1000 == 0) line.show(c);
    if (!mesh.cells(c).alive) continue;
    for (int e = 0; e < 6; ++e) {
      const int32_t a = mesh.cells(c).nodes(edge_ends[e][0]);
      const int32_t b = mesh.cells(c).nodes(edge_ends[e][1]);
      // With a at x = 0 and b at x = 3, the weight 2/3 puts this node at 1, and the weight 1/3 of
      // the next loop puts the second at 2.
      check_generate(mesh, c, 5 + e, twenty ? 2.0 / 3 : 0.5, a, b, 0);
    }
    if (!twenty) continue;
    // Runs after the first loop because slot 5 + e must be filled: that node is passed as the
    // neighbour after which the second one enters the boundary list, giving the order a, first,
    // second, b.
    for (int e = 0; e < 6; ++e) {
      const int32_t a = mesh.cells(c).nodes(edge_ends[e][0]);
      const int32_t b = mesh.cells(c).nodes(edge_ends[e][1]);
      check_generate(mesh, c, 11 + e, 1.0 / 3, a, b, 0, mesh.cells(c).nodes(5 + e));
    }
    for (int k = 0; k < 4; ++k) {
      const int* v = mesh3_face_vertices[k];
      const meshes_cell& r = mesh.cells(c);
      check_generate(mesh, c, 17 + k, 0, r.nodes(v[0]), r.nodes(v[1]), r.nodes(v[2]));
    }
  }
  mesh.basis = basis;
  mesh.new_basis = basis;
  for (int32_t c = 1; c <= mesh.cells.count; ++c)
    if (mesh.cells(c).alive) mesh.cells(c).basis = basis;
  // Pushing waits until every cell has its nodes. check_generate recognises shared nodes by their
  // place on the straight edge or flat face, so a node already moved onto a curve would not be
  // found and would be made twice.
  if (problem != nullptr && mesh.flags[mesh2_curved_take_basis] != 0) push_nodes(problem, mesh);
  ++mesh.changes;
}

namespace {

double surface_at(pde* problem, int surface, double x, double y) {
  treeval_point at{};
  at.x = x;
  at.y = y;
  return treeval_eval(problem, problem->dom->surfaces[surface], at);
}

}  // namespace

void meshpde3_lift_to_surface(pde* problem, int surface, double point[3]) {
  const domain& d = *problem->dom;
  // The surface is evaluated at the unslanted x and y, before the shift. The incoming point[2] is
  // ignored and overwritten. With z = 2 and xshear = 0.1, x moves by 0.2.
  const double z = surface_at(problem, surface, point[0], point[1]);
  point[2] = z;
  point[0] += z * d.xshear;
  point[1] += z * d.yshear;
  bounding_check_bounds(problem->dom->bound, point[0], point[1], point[2]);
}

void push_to_surface(pde* problem, double point[3], int surface, double spacing) {
  VEM_TRACE("push_to_surface_0");
  // The gradient is evaluated once, at the starting point, and the direction n stays fixed through
  // all passes; only the distance along it is refined. The spacing must not be zero, since h
  // divides the slope.
  const trees* gradient = problem->dom->gradients[surface];
  treeval_point at{};
  at.x = point[0];
  at.y = point[1];
  const double fx = treeval_eval(problem, gradient->slot[1], at);
  const double fy = treeval_eval(problem, gradient->slot[2], at);
  const double norm = std::sqrt(1 + fx * fx + fy * fy);
  const double n[3] = {-fx / norm, -fy / norm, 1 / norm};
  const double h = 0.01 * spacing, tol = 1e-6 * spacing;
  auto g = [&](const double* p) { return p[2] - surface_at(problem, surface, p[0], p[1]); };
  // Each pass steps h along n, takes the slope of the height gap from that step and corrects from
  // the stepped point. For the surface z = 5, a point at z = 6 and spacing 1, the gap goes from 1
  // to 1.01, the slope is 1 and the correction -1.01 lands on 5. The next pass moves 0.01 - 0.01 =
  // 0 and ends the loop. With a zero slope the step is kept uncorrected.
  for (int pass = 0; pass < 10; ++pass) {
    const double before = g(point);
    for (int k = 0; k < 3; ++k) point[k] += h * n[k];
    const double after = g(point);
    const double slope = (after - before) / h;
    double move = h;
    if (slope != 0) {
      const double correction = -after / slope;
      for (int k = 0; k < 3; ++k) point[k] += correction * n[k];
      move += correction;
    }
    if (std::fabs(move) < tol) break;
  }
  bounding_check_bounds(problem->dom->bound, point[0], point[1], point[2]);
}

void meshpde3_push_to_edge(pde* problem, uint16_t e, double point[3]) {
  const domain& d = *problem->dom;
  const edge& r = d.edges(e);
  if (r.shape == edges_line3) return;
  const bool extruded = r.shape == edges_extrud;
  const edge& base = base_edge(d, extruded ? r.base : e);
  // The slant is removed using the point's present height, because the base curve is defined in
  // the unslanted plane. The height itself is not kept: the lift at the end computes it anew from
  // the surface.
  pointd p{point[0] - point[2] * d.xshear, point[1] - point[2] * d.yshear};
  // The plane curves; a base edge of any other shape keeps the point's place in the plane.
  if (base.shape == edges_line || base.shape == edges_arc || base.shape == edges_erc ||
      base.shape == edges_eqn)
    edges_push_to_bdry(base, p);
  point[0] = p.x;
  point[1] = p.y;
  meshpde3_lift_to_surface(problem, extruded ? static_cast<int>(r.extrusion) : 1, point);
}

void meshpde3_push_to_face(pde* problem, uint16_t f, double point[3], double spacing) {
  domain& d = *problem->dom;
  const face& r = d.faces(f);
  if (r.type == faces_ext_face) {
    push_to_surface(problem, point, r.level, spacing);
    return;
  }
  if (r.type != faces_ext_edge) vem_fatal_text("meshpde3_push_to_face: UNIMPLEMENTED");
  const edge& base = base_edge(d, r.base);
  if (base.shape == edges_line) return;
  if (base.shape != edges_arc && base.shape != edges_erc)
    vem_fatal_text("meshpde3_push_to_face: BAD PUSH SHAPE");
  // Unlike an edge, a side face leaves the height free, so the same z takes the slant off and puts
  // it back, and only the place in the plane changes.
  const double z = point[2];
  pointd p{point[0] - z * d.xshear, point[1] - z * d.yshear};
  edges_push_to_bdry(base, p);
  point[0] = p.x + z * d.xshear;
  point[1] = p.y + z * d.yshear;
  bounding_check_bounds(d.bound, point[0], point[1], point[2]);
}

void push_nodes(pde* problem, meshes& mesh) {
  VEM_TRACE("push_nodes_0");
  for (int32_t n = 1; n <= mesh.nodes.count; ++n) {
    meshes_node& p = mesh.nodes(n);
    // The loop covers corner nodes as well as added ones. Joints and body nodes stay where they
    // are, and so does an edge or face node without a number.
    if (!p.alive || (p.kind != meshes_edge && p.kind != meshes_face) || p.number == 0) continue;
    double at[3] = {p.x, p.y, p.z};
    if (p.kind == meshes_edge)
      meshpde3_push_to_edge(problem, p.number, at);
    else
      meshpde3_push_to_face(problem, p.number, at, p.value);
    p.x = at[0];
    p.y = at[1];
    p.z = at[2];
  }
}
