// domain: the domain record, copy, clear, print and the problem's domain part.
#include "domain/domain.h"

#include <new>

#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

int domain_register() {
  VEM_TRACE("domain");
  return 0;
}

// The empty bounds: the first point sets the box.
static void reset_bounds(bounds& b) {
  b = bounds{};
  b.xmin = b.ymin = b.zmin = 1e300;
  b.xmax = b.ymax = b.zmax = -1e300;
  edges_shortest(b) = 1e300;
}

domain* domain_new() {
  VEM_TRACE("domain_new_0");
  domain* d = nullptr;
  vem_alloc(d, 1);
  ::new (static_cast<void*>(d)) domain{};
  vem_xmem += static_cast<int64_t>(sizeof(domain));
  reset_bounds(d->bound);
  return d;
}

void domain_clear(domain* d) {
  VEM_TRACE("domain_clear_0");
  if (d == nullptr) return;
  joints_free(d->joints);
  edges_free(d->edges);
  faces_free(d->faces);
  edges_free(d->loops);
  regions_free(d->regions);
  vectorn_free(d->excludes);
  vectorl_free(d->longs);
  trees_free(d->surfaces, true);
  trees_free(d->gradients, true);
  trees_free(d->divergences, true);
  vectorb_free(d->flat);
  strings_free(d->surface_names, true);
  strings_free(d->layer_names, true);
  textin_free(d->surface_positions);
  for (vector2n& m : d->maps) vector2n_free(m, 1);
  vectorn_free(d->shorts);
  pointl_free(d->voids);
  periodic_free(d->periodics);
  features_free(d->feature);
  *d = domain{};
  reset_bounds(d->bound);
}

void domain_free(domain*& d) {
  VEM_TRACE("domain_free_0");
  if (d == nullptr) return;
  domain_clear(d);
  d->~domain();
  vem_free(d);
  vem_xmem -= static_cast<int64_t>(sizeof(domain));
}

domain* domain_domain_copy(const domain* d) {
  VEM_TRACE("domain_domain_copy_0");
  domain* c = domain_new();
  c->dim1 = d->dim1;
  c->dim2 = d->dim2;
  c->dim3 = d->dim3;
  c->extrusion = d->extrusion;
  c->extrusion_byte = d->extrusion_byte;
  for (int i = 0; i < 4; ++i) c->field8[i] = d->field8[i];
  c->nsurfaces = d->nsurfaces;
  c->plotcount = d->plotcount;
  for (int32_t k = 1; k <= d->joints.count; ++k) joints_copy_joint(c->joints, d->joints(k));
  for (int32_t k = 1; k <= d->edges.count; ++k) edges_copy_edge(c->edges, d->edges(k));
  for (int32_t k = 1; k <= d->faces.count; ++k) faces_copy_face(c->faces, d->faces(k));
  for (int32_t k = 1; k <= d->loops.count; ++k) edges_copy_loop(c->loops, d->loops(k));
  for (int32_t k = 1; k <= d->regions.count; ++k) regions_copy_region(c->regions, d->regions(k));
  c->bound = d->bound;
  vectorn_copyto(c->excludes, d->excludes);
  vectorl_copyto(c->longs, d->longs);
  if (d->nsurfaces > 0) {
    for (int32_t k = 1; k <= d->surfaces.length; ++k)
      trees_one_more(c->surfaces, trees_copy(d->surfaces[k]));
    for (int32_t k = 1; k <= d->surface_names.count; ++k)
      strings_one_more(c->surface_names, strlist_entry(d->surface_names, k));
    for (int32_t k = 1; k < d->nsurfaces && k <= d->layer_names.count; ++k)
      strings_one_more(c->layer_names, strlist_entry(d->layer_names, k));
  }
  c->xshear = d->xshear;
  c->yshear = d->yshear;
  vectorn_copyto(c->shorts, d->shorts);
  return c;
}

void domain_print(FILE* out, const domain* d) {
  VEM_TRACE("domain_print_0");
  std::fprintf(out, d->dim3 ? "3D " : "2D ");
  std::fprintf(out, "DOMAIN has %5d Regions, %5d Loops, %5d Faces, %5d Edges, %5d Joints\n",
               d->regions.count, d->loops.count, d->faces.count, d->edges.count, d->joints.count);
  const bounds& b = d->bound;
  std::fprintf(out, "Bounds (%g,%g,%g) (%g,%g,%g)\n", b.xmin, b.ymin, b.zmin, b.xmax, b.ymax,
               b.zmax);
  for (uint16_t k = 1; k <= d->regions.count; ++k) regions_print(out, d->regions, k);
  for (uint16_t k = 1; k <= d->loops.count; ++k) edges_print(out, d->loops, k);
  for (uint16_t k = 1; k <= d->faces.count; ++k) faces_print(out, d->faces, k);
  for (uint16_t k = 1; k <= d->edges.count; ++k) edges_print(out, d->edges, k);
  for (uint16_t k = 1; k <= d->joints.count; ++k) joints_print(out, d->joints, k);
}

void domain_add_void(domain& d, uint16_t layer, uint16_t region) {
  VEM_TRACE("domain_add_void_0");
  if (!domain_is_void(d, layer, region)) pointl_one_more(d.voids, pointl{layer, region});
}

bool domain_is_void(const domain& d, uint16_t layer, uint16_t region) {
  VEM_TRACE("domain_is_void_0");
  for (int32_t i = 1; i <= d.voids.count; ++i)
    if (d.voids(i).x == layer && d.voids(i).y == region) return true;
  return false;
}

int domain_register_part() {
  VEM_TRACE("domain_register_part_0");
  pdedat_set_part(pdedat_part::domain, {[](pde* p) {
                                          if (p->dom == nullptr) p->dom = domain_new();
                                        },
                                        [](pde* p) { domain_clear(p->dom); },
                                        [](pde* p) { domain_free(p->dom); }});
  return 0;
}
