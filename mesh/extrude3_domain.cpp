// extrude3_domain: the layered domain of an extrusion: the base joints, edges and regions
// become the objects of surface 1 and layer 1; each layer adds the joints and edges of its
// top surface, its vertical edges and side faces, its regions and the faces between them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "domain/domain.h"
#include "domain/dominpde.h"
#include "domain/edges.h"
#include "domain/faces.h"
#include "geometry/geom3d.h"
#include "mesh/extrude3.h"
#include "mesh/mesh2.h"
#include "mesh/mesh3_nabors.h"
#include "mesh/progress.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/trees.h"
#include "symbolic/treeval.h"

namespace {

struct context {
  pde* problem;
  const meshes* base;
  extrude3_tables* t;
  std::vector<uint16_t> node_region;  // the region of each interior base node
  progress_line* layers;              // counts the layers done
};

double evaluate(const void* c, int s, double x, double y) {
  const context& k = *static_cast<const context*>(c);
  treeval_point at{};
  at.x = x;
  at.y = y;
  return treeval_eval(k.problem, k.problem->dom->surfaces[s], at);
}

// Whether the layer region over base region r is marked void.
bool is_void(const void* c, int layer, uint16_t r) {
  const context& k = *static_cast<const context*>(c);
  const std::vector<uint16_t>& row = k.t->region_at[static_cast<size_t>(layer - 1)];
  const uint16_t lr = r >= 1 && r <= row.size() ? row[r - 1u] : 0;
  return lr != 0 && k.problem->dom->regions(lr).is_void != 0;
}

uint16_t at(const std::vector<std::vector<uint16_t>>& t, int row, int k) {
  return t[static_cast<size_t>(row - 1)][static_cast<size_t>(k - 1)];
}
uint16_t& at(std::vector<std::vector<uint16_t>>& t, int row, int k) {
  return t[static_cast<size_t>(row - 1)][static_cast<size_t>(k - 1)];
}

// Surface nodes of layer L + 1 go on the objects of that surface, stud nodes on the
// vertical objects of layer L.
void label(const void* c, int L, int32_t n, uint8_t kind[2], uint16_t number[2]) {
  const context& k = *static_cast<const context*>(c);
  const meshes_node& p = k.base->nodes(n);
  const extrude3_tables& t = *k.t;
  switch (p.kind) {
    case meshes_joint:
      kind[0] = meshes_joint;
      number[0] = at(t.joint_at, L + 1, p.number);
      kind[1] = meshes_edge;
      number[1] = at(t.vertical, L, p.number);
      return;
    case meshes_edge:
      kind[0] = meshes_edge;
      number[0] = at(t.edge_at, L + 1, p.number);
      kind[1] = meshes_face;
      number[1] = at(t.side, L, p.number);
      return;
    default: {
      const uint16_t r = k.node_region[static_cast<size_t>(n - 1)];
      kind[0] = meshes_face;
      number[0] = r != 0 ? at(t.face_at, L + 1, r) : 0;
      kind[1] = meshes_body;
      number[1] = 0;
    }
  }
}

// The stud over a joint node is the node list of the vertical edge it runs along.
void vertical_lists(const void* c, int L, const extrude3_layer& layer) {
  const context& k = *static_cast<const context*>(c);
  if (k.layers != nullptr) k.layers->report(L);
  meshes& mesh = *k.problem->mesh;
  for (int32_t n = 1; n <= k.base->nodes.count; ++n) {
    const meshes_node& p = k.base->nodes(n);
    if (p.kind != meshes_joint) continue;
    const uint16_t v = at(k.t->vertical, L, p.number);
    if (v == 0 || v > mesh.bnodes.length) continue;
    vectorl& list = mesh.bnodes(v);
    list.length = 0;
    for (int32_t m : layer.studs[static_cast<size_t>(n - 1)]) vectorl_one_more(list, m);
  }
}

void enlist(vectorn& list, uint16_t k) {
  if (k == 0) return;
  for (int32_t i = 1; i <= list.length; ++i)
    if (list(i) == k) return;
  vectorn_one_more(list, k);
}

// An edge lifted from a base edge keeps the base edge's kind, the parameters of its curve,
// its spacing definition and its name; its shape stays the extruded one.
void lift_edge(edge& up, const edge& base) {
  up.feature = base.feature;
  up.external = base.external;
  std::memcpy(up.six, base.six, sizeof up.six);  // whichever curve the base edge has
  up.spacing = base.spacing;
  strings_copyto(up.name, base.name);
}

// The face goes into the face lists of the edges and their end joints.
void face_on_edge(domain& d, uint16_t f, uint16_t e) {
  if (e == 0) return;
  edge& r = d.edges(e);
  enlist(r.faces, f);
  if (r.from != 0) enlist(d.joints(r.from).faces, f);
  if (r.to != 0) enlist(d.joints(r.to).faces, f);
}

// The face of surface s over base region r, with the regions below and above and the
// region's conditions on that surface.
uint16_t surface_face(domain& d, extrude3_tables& t, int s, uint16_t r, uint16_t below,
                      uint16_t above, uint16_t E) {
  const uint16_t f = faces_new_face(d.faces, faces_ext_face, r, static_cast<uint16_t>(s));
  d.faces(f).regions[0] = below;
  d.faces(f).regions[1] = above;
  d.faces(f).flat = s <= d.flat.length ? static_cast<uint8_t>(d.flat(s)) : 0;
  const vectorn& tags = d.regions(r).second;  // the region's conditions by surface
  if (s <= tags.length) d.faces(f).bc = tags(s);
  for (uint16_t g : {below, above})
    if (g != 0) enlist(d.regions(g).faces, f);
  for (uint16_t e = 1; e <= E; ++e) {
    const edge& b = d.edges(e);
    if (b.left == r || b.right == r) face_on_edge(d, f, at(t.edge_at, s, e));
  }
  return f;
}

// Region lr is the layer-L region over base region r: its parameters are those of r in
// layer L, and it is void when the script leaves r's layer L empty.
void layer_region(domain& d, uint16_t lr, uint16_t r, uint16_t L) {
  region& g = d.regions(lr);
  regions_set_param_key(g, regions_key{.region = r, .layer = L});
  g.is_void = domain_is_void(d, L, r) ? 1 : 0;
}

// Joint a carried through record p's transform must land on joint b.
bool maps_onto(const domain& d, uint16_t p, uint16_t a, uint16_t b) {
  transform m{};
  for (int i = 0; i < 16; ++i) m.m[i] = d.periodics(p).transform[i];
  const joint &ja = d.joints(a), &jb = d.joints(b);
  const point3d q = geom3d_rotate(m, point3d{ja.x, ja.y, ja.z});
  const double dx = q.x - jb.x, dy = q.y - jb.y, dz = q.z - jb.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= d.bound.tolerance;
}

// The periodic images of layer L's objects: in the extrusion direction the top surface is
// the image of the bottom one (record 1); otherwise each object over a base joint or edge
// with an image takes the object over that image.
void layer_images(pde* problem, extrude3_tables& t, int L, bool top, uint16_t J, uint16_t E) {
  domain& d = *problem->dom;
  if (d.periodics.count == 0) return;
  const textloc where =
      d.surface_positions.count >= L + 1 ? d.surface_positions.locs[L] : textloc{};
  if (d.extrusion_byte != 0) {
    if (!top) return;
    for (uint16_t j = 1; j <= J; ++j) {
      joint& up = d.joints(at(t.joint_at, L + 1, j));
      up.periodic = 1;
      up.image = at(t.joint_at, 1, j);
      if (!maps_onto(d, 1, at(t.joint_at, L + 1, j), up.image))
        pdedat_parse_err(problem, where, "Periodic Surfaces Don't Match");
    }
    for (uint16_t e = 1; e <= E; ++e) {
      edge& up = d.edges(at(t.edge_at, L + 1, e));
      up.periodic = 1;
      up.image = at(t.edge_at, 1, e);
    }
    return;
  }
  for (uint16_t j = 1; j <= J; ++j) {
    const joint& b = d.joints(j);
    if (b.periodic == 0 || b.image == 0) continue;
    joint& up = d.joints(at(t.joint_at, L + 1, j));
    up.periodic = b.periodic;
    up.image = at(t.joint_at, L + 1, b.image);
    if (!maps_onto(d, b.periodic, at(t.joint_at, L + 1, j), up.image))
      pdedat_parse_err(problem, where, "Periodic Boundaries Don't Match");
    if (const uint16_t v = at(t.vertical, L, j)) {
      d.edges(v).periodic = b.periodic;
      d.edges(v).image = at(t.vertical, L, b.image);
    }
  }
  for (uint16_t e = 1; e <= E; ++e) {
    const edge& b = d.edges(e);
    if (b.periodic == 0 || b.image == 0) continue;
    const uint16_t up = at(t.edge_at, L + 1, e);
    if (up != e) {
      d.edges(up).periodic = b.periodic;
      d.edges(up).image = at(t.edge_at, L + 1, b.image);
    }
    if (const uint16_t f = at(t.side, L, e)) d.faces(f).image = at(t.side, L, b.image);
  }
}

}  // namespace

void extrude3_base_periodics(pde* problem, const meshes& base, std::vector<int32_t>& cells) {
  VEM_TRACE("extrude3_base_periodics_0");
  cells.clear();
  const domain& d = *problem->dom;
  if (d.periodics.count == 0) return;
  dominpde_get_transforms(problem, 3);
  if (d.extrusion_byte != 0) return;
  for (int32_t c = 1; c <= base.cells.count; ++c) {
    const meshes_cell& t = base.cells(c);
    if (!t.alive || t.flags[mesh2_boundary_side] == 0) continue;
    for (int s = 0; s < 3; ++s) {
      const uint16_t e = t.bdid[s];
      if (e >= 1 && e <= d.edges.count && d.edges(e).image != 0) {
        cells.push_back(c);
        break;
      }
    }
  }
}

uint8_t extrude3_extrude(pde* problem, extrude3_tables& t) {
  VEM_TRACE("extrude3_extrude_0");
  meshes& mesh = *problem->mesh;
  const meshes& base = *problem->mesh2;
  domain& d = *problem->dom;
  const int S = d.surfaces.length;
  const uint16_t J = d.joints.count, E = d.edges.count, R = d.regions.count;
  const int32_t N = base.nodes.count;
  const double tx = d.xshear, ty = d.yshear;
  mesh.basis = mesh.new_basis = basisfun_code::tet4;
  mesh.cells.count = 0;
  auto rows = [S](std::vector<std::vector<uint16_t>>& v, uint16_t n) {
    v.assign(static_cast<size_t>(S), std::vector<uint16_t>(n, 0));
  };
  rows(t.joint_at, J);
  rows(t.vertical, J);
  rows(t.edge_at, E);
  rows(t.side, E);
  rows(t.face_at, R);
  rows(t.region_at, R);
  context k{problem, &base, &t, std::vector<uint16_t>(static_cast<size_t>(N), 0), nullptr};
  for (int32_t n = 1; n <= N; ++n) {
    const vectorl& cells = base.nodes(n).nodecells;
    if (cells.length > 0) k.node_region[static_cast<size_t>(n - 1)] = base.cells(cells(1)).region;
  }

  extrude3_base_periodics(problem, base, t.periodic_cells);
  if (FILE* log = debug_stream()) trees_print_tree(log, d.surfaces[1], "BASE SHEET");
  // Surface 1: the base objects, lifted and slanted.
  for (uint16_t j = 1; j <= J; ++j) {
    joint& p = d.joints(j);
    const double z = evaluate(&k, 1, p.x, p.y);
    p.z = z;
    p.x += z * tx;
    p.y += z * ty;
    at(t.joint_at, 1, j) = j;
  }
  for (uint16_t e = 1; e <= E; ++e) at(t.edge_at, 1, e) = e;
  for (uint16_t r = 1; r <= R; ++r) {
    if (d.regions(r).type != regions_include) continue;
    at(t.region_at, 1, r) = r;
    layer_region(d, r, r, 1);
    at(t.face_at, 1, r) = surface_face(d, t, 1, r, 0, r, E);
  }

  // The objects of every layer and of the surface above it.
  for (int L = 1; L < S; ++L) {
    for (uint16_t j = 1; j <= J; ++j) {
      const uint16_t a = at(t.joint_at, L, j);
      const joint& bj = d.joints(j);
      const double x0 = bj.x - bj.z * tx, y0 = bj.y - bj.z * ty;
      const double z = evaluate(&k, L + 1, x0, y0);
      const joint lower = d.joints(a);
      if (z > lower.z) {
        const uint16_t up = joints_new_joint(d.joints, lower.x + (z - lower.z) * tx,
                                             lower.y + (z - lower.z) * ty, z);
        d.joints(up).field3 = j;
        d.joints(up).made = 1;
        at(t.joint_at, L + 1, j) = up;
        const int16_t v = edges_make_line3_edge(d.edges, d.joints, a, up, d.bound);
        const uint16_t e = static_cast<uint16_t>(v < 0 ? -v : v);
        at(t.vertical, L, j) = e;
        enlist(d.joints(a).edges, e);
        enlist(d.joints(up).edges, e);
      } else {
        at(t.joint_at, L + 1, j) = a;
      }
    }
    for (uint16_t e = 1; e <= E; ++e) {
      const edge be = d.edges(e);
      const uint16_t p0 = at(t.joint_at, L, be.from), p1 = at(t.joint_at, L + 1, be.from);
      const uint16_t q0 = at(t.joint_at, L, be.to), q1 = at(t.joint_at, L + 1, be.to);
      if (p0 == p1 && q0 == q1) {
        at(t.edge_at, L + 1, e) = at(t.edge_at, L, e);
        continue;
      }
      const int16_t v =
          edges_make_extrud_edge(d.edges, d.joints, p1, q1, d.bound, L + 1, e, be.tag);
      const uint16_t up = static_cast<uint16_t>(v < 0 ? -v : v);
      lift_edge(d.edges(up), d.edges(e));
      d.edges(up).left = be.left != 0 ? static_cast<uint16_t>(be.left + (L - 1) * R) : 0;
      d.edges(up).right = be.right != 0 ? static_cast<uint16_t>(be.right + (L - 1) * R) : 0;
      d.edges(up).bc = be.bc;
      at(t.edge_at, L + 1, e) = up;
      enlist(d.joints(p1).edges, up);
      enlist(d.joints(q1).edges, up);
      const uint16_t f = faces_new_face(d.faces, faces_ext_edge, e, static_cast<uint16_t>(L));
      face& sf = d.faces(f);
      sf.regions[0] = be.left != 0 ? static_cast<uint16_t>(be.left + (L - 1) * R) : 0;
      sf.regions[1] = be.right != 0 ? static_cast<uint16_t>(be.right + (L - 1) * R) : 0;
      sf.bc = be.layer_bc.length >= L ? be.layer_bc(L) : be.bc;
      at(t.side, L, e) = f;
      for (uint16_t g :
           {at(t.edge_at, L, e), up, at(t.vertical, L, be.from), at(t.vertical, L, be.to)})
        face_on_edge(d, f, g);
    }
    for (uint16_t r = 1; r <= R; ++r) {
      uint16_t lr = r;
      if (L > 1) {
        lr = regions_new_region(d.regions, d.regions(r).type, 0, 0);
        strings_copyto(d.regions(lr).name, d.regions(r).name);
      }
      if (d.regions(r).type != regions_include) continue;
      at(t.region_at, L, r) = lr;
      layer_region(d, lr, r, static_cast<uint16_t>(L));
      const uint16_t above = L + 1 < S ? static_cast<uint16_t>(lr + R) : 0;
      at(t.face_at, L + 1, r) = surface_face(d, t, L + 1, r, lr, above, E);
      if (d.extrusion_byte != 0 && L + 1 == S)
        d.faces(at(t.face_at, S, r)).image = at(t.face_at, 1, r);
    }
    layer_images(problem, t, L, L + 1 == S, J, E);
  }
  // Every edge lists the regions of its faces.
  for (uint16_t e = 1; e <= d.edges.count; ++e) {
    edge& r = d.edges(e);
    for (int32_t i = 1; i <= r.faces.length; ++i)
      for (uint16_t g : d.faces(r.faces(i)).regions) enlist(r.regions3, g);
  }
  // Interior base nodes lie on the bottom face of their region.
  for (int32_t n = 1; n <= N; ++n) {
    meshes_node& p = mesh.nodes(n);
    const uint16_t r = k.node_region[static_cast<size_t>(n - 1)];
    if (p.kind == meshes_body && r != 0 && at(t.face_at, 1, r) != 0) {
      p.kind = meshes_face;
      p.number = at(t.face_at, 1, r);
    }
  }
  vector2l_resize(mesh.bnodes, d.edges.count,
                  std::max<int32_t>(mesh.bnodes.capacity, d.edges.count));
  extrude3_sheets sheets{S, evaluate, &k, tx, ty, 0, is_void, label, vertical_lists};
  double cap = 0;
  for (int32_t n = 1; n <= N; ++n) cap = std::max(cap, static_cast<double>(base.nodes(n).value));
  sheets.cap = cap;
  std::vector<std::vector<int32_t>> top_of;
  int failed = 0;
  {
    progress_line layers(problem, "Extrude Layer");
    k.layers = &layers;
    failed = extrude3_layers(mesh, base, sheets, R, top_of);
    k.layers = nullptr;
  }
  if (failed != 0) {
    const textin& at_list = d.surface_positions;
    const textloc where = failed <= at_list.count ? at_list.locs[failed - 1] : textloc{};
    pdedat_parse_err(problem, where, "Intersecting Extrusion Surfaces");
  }
  // The node list of an edge of a higher surface is its base edge's, carried up.
  for (int L = 1; L < S; ++L)
    for (uint16_t e = 1; e <= E; ++e) {
      const uint16_t up = at(t.edge_at, L + 1, e);
      if (up == at(t.edge_at, L, e) || up > mesh.bnodes.length) continue;
      // The base edges keep their lists of base nodes, numbered as in the base mesh.
      const vectorl& from = mesh.bnodes(e);
      vectorl& list = mesh.bnodes(up);
      list.length = 0;
      for (int32_t i = 1; i <= from.length; ++i)
        vectorl_one_more(list, top_of[static_cast<size_t>(L)][static_cast<size_t>(from(i) - 1)]);
    }
  progress_line linking(problem, "Neighbor Cells");
  meshpde3_resolve_nodecells3(mesh);
  meshpde3_resolve_nabors3(mesh);
  return 6;
}
