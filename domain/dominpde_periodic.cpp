// dominpde: periodic images: the affine transform of each mapping, and the pairing of the
// listed edges and joints with their images.
#include <cmath>
#include <cstdio>

#include "domain/dominpde.h"
#include "geometry/geom3d.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "symbolic/symdat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treemods.h"
#include "symbolic/treeval.h"

// The mapping is evaluated with no cell, so once its parameters are replaced by their
// definitions only coordinates and constants may appear.
static const trees* foreign_node(const trees* t) {
  // An absent argument counts as allowed. Otherwise the result is the offending node itself, so
  // that the parse error can point at it.
  if (t == nullptr) return nullptr;
  switch (t->group) {
    case trees_group::leafop:
      return t->opcode == trees_op::realzero || t->opcode == trees_op::realval ||
                     t->opcode == trees_op::xcoord || t->opcode == trees_op::ycoord ||
                     t->opcode == trees_op::zcoord
                 ? nullptr
                 : t;
    case trees_group::unop:
    case trees_group::binop: break;
    // Of the vector operators only the one that builds a vector from components may appear.
    case trees_group::vectorop:
      if (t->opcode != trees_op::vector) return t;
      break;
    default: return t;
  }
  for (int k = 1; k <= t->nargs && k <= 3; ++k)
    if (const trees* f = foreign_node(t->slot[k])) return f;
  return nullptr;
}

// The components are cleared first, so one that the evaluation does not write reads as 0.
static void eval_at(pde* problem, const trees* map, double x, double y, double z, double out[3]) {
  treeval_point pt{};
  pt.x = x;
  pt.y = y;
  pt.z = z;
  out[0] = out[1] = out[2] = 0;
  treeval_eval_vec(problem, out, map, pt);
}

// Rows and columns count from 1: row 2, column 4 is m[7].
static double& at(double m[16], int r, int c) { return m[(r - 1) * 4 + (c - 1)]; }

// Column 4 is the image of the origin, and each other column is the image of a unit point less
// that origin. For the mapping (x + 5, y) the origin goes to (5, 0) and (1, 0) goes to (6, 0), so
// column 1 starts 1, 0. These few samples describe the mapping everywhere only if it is affine.
void dominpde_get_transforms(pde* problem, int32_t dimension) {
  VEM_TRACE("dominpde_get_transforms_0");
  domain& d = *problem->dom;
  bool three = dimension == 3;
  for (int32_t p = 1; p <= d.periodics.count; ++p) {
    periodic_image& img = d.periodics(p);
    if (img.mapping == nullptr) pdedat_exec_err(problem, "PERIODIC IMAGE WITHOUT A MAPPING");
    // Parameters stand for their definitions: what is left must be coordinates and constants.
    img.mapping = treemods_copy_params(problem, img.mapping, 0);
    trees* map = img.mapping;
    if (const trees* f = foreign_node(map))
      pdedat_parse_err(problem, const_cast<trees*>(f),
                       "Periodic mapping may depend on coordinates and constants only");
    treeclas_classify_value(problem, map, 0, 0);
    double* m = img.transform;
    // The third row and column start as those of the identity, so z is unchanged unless the
    // samples below say otherwise. Without the 1 on the diagonal a plane mapping would have no
    // inverse.
    at(m, 1, 3) = at(m, 2, 3) = at(m, 3, 1) = at(m, 3, 2) = at(m, 3, 4) = 0;
    at(m, 3, 3) = 1;
    double o[3], v[3];
    eval_at(problem, map, 0, 0, 0, o);
    int rows = three ? 3 : 2;
    for (int r = 1; r <= rows; ++r) at(m, r, 4) = o[r - 1];
    eval_at(problem, map, 1, 0, 0, v);
    for (int r = 1; r <= rows; ++r) at(m, r, 1) = v[r - 1] - o[r - 1];
    eval_at(problem, map, 0, 1, 0, v);
    for (int r = 1; r <= rows; ++r) at(m, r, 2) = v[r - 1] - o[r - 1];
    // In three dimensions a mapping without a third component keeps 0, 0, 1 in column 3, and so
    // leaves z alone.
    if (three && map->opcode == trees_op::vector && map->nargs >= 3 && map->slot[3] != nullptr) {
      eval_at(problem, map, 0, 0, 1, v);
      for (int r = 1; r <= 3; ++r) at(m, r, 3) = v[r - 1] - o[r - 1];
    }
    transform fwd{}, inv{};
    for (int i = 0; i < 16; ++i) fwd.m[i] = m[i];
    if (!geom3d_inverse_rotation(inv, fwd))
      pdedat_parse_err(problem, map, "Singular Transformation");
    for (int i = 0; i < 16; ++i) img.inverse[i] = inv.m[i];
  }
}

// Treats p as lying at z = 0 and drops the z of the result.
pointd dominpde_map(const double m[16], const pointd& p) {
  transform t{};
  for (int i = 0; i < 16; ++i) t.m[i] = m[i];
  point3d q = geom3d_rotate(t, point3d{p.x, p.y, 0});
  return pointd{q.x, q.y};
}

// Reads the stored transform, so dominpde_get_transforms must have run. The lowest-numbered joint
// within the tolerance wins, and it may be j itself when the mapping leaves the point in place.
uint16_t periodic_joint(const domain& d, uint16_t j, uint16_t p) {
  VEM_TRACE("periodic_joint_0");
  const joint& a = d.joints(j);
  transform t{};
  for (int i = 0; i < 16; ++i) t.m[i] = d.periodics(p).transform[i];
  point3d q = geom3d_rotate(t, point3d{a.x, a.y, a.z});
  for (int32_t k = 1; k <= d.joints.count; ++k) {
    const joint& b = d.joints(k);
    if (std::sqrt((b.x - q.x) * (b.x - q.x) + (b.y - q.y) * (b.y - q.y) +
                  (b.z - q.z) * (b.z - q.z)) < d.bound.tolerance)
      return static_cast<uint16_t>(k);
  }
  return 0;
}

// Joint j takes record p and image ij, unless it already has another record's image.
static void pair_joint(pde* problem, domain& d, uint16_t j, uint16_t ij, uint16_t p, trees* map) {
  joint& jt = d.joints(j);
  // A joint may belong to two records as long as both send it to the same joint. The earlier image
  // is worked out again from the earlier record, and then record p replaces it.
  if (jt.periodic != 0 && jt.periodic != p && periodic_joint(d, j, jt.periodic) != ij)
    pdedat_parse_err(problem, map, "Multiple Periodic Images of One Point");
  jt.periodic = p;
  jt.image = ij;
}

void dominpde_periodic_edges(pde* problem, domain& d) {
  VEM_TRACE("dominpde_periodic_edges_0");
  if (d.extrusion_byte != 0) return;
  for (int32_t p = 1; p <= d.periodics.count; ++p) {
    auto pn = static_cast<uint16_t>(p);
    periodic_image& img = d.periodics(p);
    trees* map = img.mapping;
    // images runs parallel to edges: entry k is the image of listed edge k, and stays 0 when no
    // edge fits.
    vectorn_resize(img.images, img.edges.length, img.edges.length);
    for (int32_t k = 1; k <= img.edges.length; ++k) img.images(k) = 0;
    for (int32_t k = 1; k <= img.edges.length; ++k) {
      uint16_t en = img.edges(k);
      uint16_t a = d.edges(en).from, b = d.edges(en).to;
      uint16_t ia = periodic_joint(d, a, pn), ib = periodic_joint(d, b, pn);
      // Both end joints need images before the edges are searched, since an image edge is
      // recognised by its end joints.
      if (ia == 0 || ib == 0) pdedat_parse_err(problem, map, "Periodic Boundaries Don't Match");
      pair_joint(problem, d, a, ia, pn, map);
      pair_joint(problem, d, b, ib, pn, map);
      for (int32_t m = 1; m <= d.edges.count; ++m) {
        const edge& e = d.edges(en);
        const edge& me = d.edges(m);
        // The image edge may run either way between the two image joints.
        bool joins = (me.from == ia && me.to == ib) || (me.from == ib && me.to == ia);
        if (!joins || me.shape != e.shape) continue;
        if (e.shape == edges_arc || e.shape == edges_erc) {
          // Two joints fix a line but not an arc, so the mapped centre must also agree with the
          // candidate's.
          pointd c = dominpde_map(img.transform, pointd{e.arc.cx, e.arc.cy});
          if (pointd_distance(c, pointd{me.arc.cx, me.arc.cy}) >= d.bound.tolerance) {
            if (FILE* out = debug_stream())
              std::fprintf(out, "ARC CENTER (%g,%g) MAPS TO (%g,%g) IMAGE CENTER IS (%g,%g)\n",
                           e.arc.cx, e.arc.cy, c.x, c.y, me.arc.cx, me.arc.cy);
            pdedat_parse_err(problem, map, "Periodic Arc Centers Don't Match");
          }
        }
        // The search does not stop at the first match. A second edge fitting the same image joints
        // arrives here with image already set, as does an edge that was paired earlier under
        // another record.
        if (e.image != 0) pdedat_parse_err(problem, map, "Multiple Periodic Images of Segment");
        d.edges(en).image = static_cast<uint16_t>(m);
        img.images(k) = static_cast<uint16_t>(m);
      }
    }
  }
}
