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
// maps, void list, elevation field, periodic images or feature block.
domain* domain_domain_copy(const domain* d);
void domain_print(FILE* out, const domain* d);

// The void list.
void domain_add_void(domain& d, uint16_t layer, uint16_t region);
bool domain_is_void(const domain& d, uint16_t layer, uint16_t region);
