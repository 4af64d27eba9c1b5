// mservices: operations of the refinement that the mesh generator calls. The refinement
// lies in a layer above the mesh; it fills these in when it registers, and a call before
// that does nothing.
#pragma once
#include <cstdint>

#include "containers/vectorvd.h"

struct meshes;
struct pde;

struct mservices_table {
  // Splits a straight triangle into three around a node inside it.
  void (*radial_split_tri3)(meshes& mesh, int32_t cell, int32_t node);
  // Diagonal swaps and relaxation of a fresh straight triangle mesh.
  void (*relax_hooks)(pde* problem, meshes& mesh);
  // Longest-side bisection of a triangle with what conformity needs; log records it for
  // undoing, insert puts new boundary nodes in their edges' lists.
  void (*subdivide2)(meshes& mesh, int32_t cell, uint8_t basis, vectorvd& values, uint8_t log,
                     uint8_t insert);
};

extern mservices_table mservices;
