// domain: the domain record of a problem (joints, edges, faces, loops and regions, the
// bounding record, the surfaces and layers of an extrusion, periodic images and the
// spacing-feature block), its copy for the mesh, clear and print.
// domain_register_part hooks the record into the problem table as the problem's domain.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strlist.h"
#include "base/textin.h"
#include "containers/pointl.h"
#include "containers/vector2n.h"
#include "containers/vectorb.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "domain/edges.h"
#include "domain/faces.h"
#include "domain/features.h"
#include "domain/joints.h"
#include "domain/periodic.h"
#include "domain/regions.h"
#include "geometry/bounding.h"
#include "symbolic/trees.h"

constexpr int domain_nmaps = 7;

struct domain {
  uint8_t dim1, dim2, dim3;  // the coordinate system's dimension, set together
  uint8_t extrusion;         // an EXTRUSION section has begun
  uint8_t extrusion_byte;
  uint8_t extrusion_kind;
  uint16_t field7;
  uint16_t field8[4];
  uint16_t nsurfaces;  // at least 1 once the BOUNDARIES section begins
  uint16_t plotcount;  // read by the plot meshes
  joints_table joints;
  edges_table edges;
  faces_table faces;
  loops_table loops;
  regions_table regions;
  bounds bound;
  vectorn excludes;  // exclude regions in the order of their creation
  vectorl longs;
  trees_vector surfaces;     // surface height expressions, owned
  trees_vector gradients;    // made by the 3D mesher, owned
  trees_vector divergences;  // made with them, owned
  vectorb flat;
  strlist surface_names;
  strlist layer_names;  // one fewer than the surfaces
  textin surface_positions;
  double xshear, yshear;
  vector2n maps[domain_nmaps];  // layering maps, one inner vector per surface
  vectorn shorts;
  pointl_list voids;  // (layer, region) pairs left empty: x the layer, y the region
  int32_t elevation;
  periodic_table periodics;
  features* feature;
  // A layered domain: the plane domain it was extruded from, held (and freed) by the mesh
  // that keeps the base triangle mesh. Not copied.
  const domain* base;
};

int domain_register();
// Sets the problem's domain part: made with the problem, cleared before the definitions
// that own its trees' pool, freed with the problem.
int domain_register_part();

// A new empty domain, as domain_clear leaves one.
domain* domain_new();
// Frees every table, vector, tree and block and resets the record to the empty domain;
// null does nothing.
void domain_clear(domain* d);
// Clears and frees the record; null is accepted and stored back.
void domain_free(domain*& d);
// The copy the mesh works on: tables, bounds, names and surface trees (own copies); not
// the extrusion kind, gradients, divergences, flat flags, surface positions, layering
// maps, void list, elevation field, periodic images, feature block or base domain.
domain* domain_domain_copy(const domain* d);
void domain_print(FILE* out, const domain* d);

// The void list.
void domain_add_void(domain& d, uint16_t layer, uint16_t region);
bool domain_is_void(const domain& d, uint16_t layer, uint16_t region);

// ---- Region keys ------------------------------------------------------------------------

struct params;

// The key of region r's parameter definitions, by which its parameters, its material and the
// void layers of an extrusion go: the one the script or the extrusion gave it. Without a
// domain record, beyond its regions or for a region given none, region r is keyed by its own
// number, as in a plane domain.
regions_key domain_region_key(const domain* d, int32_t r);
// The definition of parameter `number` stored under region r's key; null when none is.
const trees* domain_region_param(const domain* d, const params& list, int32_t number, int32_t r);

// ---- Regions: point location, bounds and edge sides -------------------------------------

// Whether p lies inside region r: strictly within its box, and an odd count of crossings of
// the ray from p towards smaller x with the edges of its loops. p is used as given; a ray
// that meets an end joint of those edges (a joint made off the grid can lie on it) is moved
// up by a hair until it meets none.
bool test_region(const domain& d, const pointd& p, uint16_t r);
// Whether p lies inside some region of the exclude list.
bool exclude_point(const domain& d, const pointd& p);
// Whether p belongs to include region r: p is first moved off the quantization grid (once
// the domain has one), and a point inside an exclude region belongs to none.
bool domain_check_region(const domain& d, uint16_t r, const pointd& p);
bool domain_check_region(const domain& d, uint16_t r, double x, double y);
// The highest-numbered include region holding p (moved off the grid as above), 0 for none or
// for a point inside an exclude region.
uint16_t domain_find_region(const domain& d, const pointd& p);
uint16_t find_region(const domain& d, double x, double y);
// The bands of the regions' loop edges as they stand now; they serve the finding below until
// an edge, loop or region changes.
void domain_build_bands(const domain& d, features_bands& bands);
// domain_find_region with the region tests visiting only the edges of p's band; the same
// result. Without bands (nb == 0) the full scan.
uint16_t domain_find_region(const domain& d, const pointd& p, const features_bands& bands);
// Each region's box: the boxes of its edges widened by 0.001 of its extent on every side
// (a region without edges keeps the empty box).
void domain_bound_regions(domain& d);
// Each edge's regions on its left and right, probed beside its midpoint at 0.01 of the
// distance to the nearest other edge; feature when both are the same, external when both
// are 0. Needs the region boxes.
void domain_tag_edges(domain& d);
// The crossings of a-b with the edges of region r (0 taken as 1) into out, and which ends
// belong to it: 0 both, 2 a only, 1 b only, 4 neither.
uint8_t domain_domain_clip(pointd_list& out, const domain& d, const pointd& a, const pointd& b,
                           uint16_t r);
