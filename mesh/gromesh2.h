// gromesh2: the legs of the advancing front of the two-dimensional mesh generator and their
// protonodes: the proposed new node in front of each open leg, smoothed, merged and checked
// before it becomes the apex of the leg's triangle.
#pragma once
#include <cstdint>
#include <vector>

#include "containers/pointd.h"
#include "containers/vectorl.h"
#include "mesh/meshes.h"

// Leg states.
enum : uint8_t { gromesh2_free = 0, gromesh2_front = 1, gromesh2_new = 2, gromesh2_closed = 3 };

// A leg runs from node first to node second with the unmeshed side on its left.
struct gromesh2_leg {
  int32_t first, second;
  int32_t apex;  // the node that closed the leg, 0 until then
  uint8_t state;
  double spacing0;  // at creation
  double spacing;
  pointd candidate;
  pointd best;  // the protonode position the later stages move and use
};

// The generator's state for one meshing call; leg k is legs[k - 1].
struct gromesh2_state {
  uint16_t region;             // the region being meshed
  std::vector<gromesh2_leg> legs;
  vectorl joint_nodes;         // every mesh node made at a domain joint
  // The target spacing at a point; gspace_feature unless replaced.
  double (*spacing_at)(meshes& mesh, const pointd& p);
};

gromesh2_state& gromesh2_module();

// The least of the geometric, layer-surface and script spacings at p.
double gspace_feature(meshes& mesh, const pointd& p);

// Whether a-b crosses a leg of the pool, whatever its state.
bool gromesh2_cross_front(const meshes& mesh, const pointd& a, const pointd& b, double tolerance);

// Starts every best point at its candidate and smooths the best points of front legs that
// lie close together and face each other.
void gromesh2_place_protonodes(meshes& mesh);
// Pulls close best points onto each other and best points near a joint node onto it.
void gromesh2_merge_protonodes(meshes& mesh);
// Whether a new node at p with spacing s may close the leg (1-based).
bool gromesh2_validate(meshes& mesh, int32_t leg, const pointd& p, double s);
