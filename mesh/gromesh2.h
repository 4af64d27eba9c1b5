// gromesh2: the advancing front of the two-dimensional mesh generator. The boundary nodes
// come from the spacing samples of the edges; each region is then filled with three-node
// triangles from a front of legs, closed by existing front nodes or by protonodes: the
// proposed new node in front of each open leg, smoothed, merged and checked before it
// becomes the apex of the leg's triangle.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "containers/pointd.h"
#include "containers/vectorl.h"
#include "graphics/display.h"
#include "mesh/meshes.h"

struct pde;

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

// The legs listed under one node: those in state 1 or 2 that start or end there. A few
// are held in place; more spill into a list of their own.
struct gromesh2_links {
  static constexpr int32_t held = 6;
  int32_t count;
  int32_t first[held];
  std::vector<int32_t> more;
  int32_t operator[](int32_t i) const {
    return i < held ? first[i] : more[static_cast<size_t>(i - held)];
  }
  void add(int32_t leg);
  // Removes the last occurrence; false when the leg is not listed.
  bool remove(int32_t leg);
};

// Bins over the plane for the spatial indexes of the front.
struct gromesh2_bins {
  double x0, y0, size;  // lower corner and bin side
  int32_t nx, ny;
  std::vector<std::vector<int32_t>> items;
  std::vector<int32_t> used;  // the bins holding items, so that a clear visits only those
};

// Square bins over the domain while a front grows: the region of each bin that no edge and
// no region box side passes near, gromesh2_mixed for the others.
constexpr uint16_t gromesh2_mixed = 0xffff;
struct gromesh2_region_bins {
  double x0, y0, size;
  int32_t nx, ny;  // 0: not set up
  std::vector<uint16_t> region;
};

// Accumulated weighted positions, one per leg, reused by the smoothing passes.
struct gromesh2_sums {
  std::vector<double> x, y, w;
  void resize(size_t n) {
    x.assign(n, 0.0);
    y.assign(n, 0.0);
    w.assign(n, 0.0);
  }
};

// The target spacing at a point.
using gromesh2_spacing = double (*)(meshes& mesh, const pointd& p);

// What the region loop needs of the meshing call: the problem, its status pad and the line
// counting cells on it, and the GRID level. Without a problem the pad is the quiet one.
struct gromesh2_run_state {
  pde* problem;
  display* pad;
  uint16_t cells_line;
  int grid;
};

// The generator's working record for one mesh (meshes::front); leg k is legs[k - 1].
struct gromesh2_state {
  uint16_t region;  // the region being meshed
  std::vector<gromesh2_leg> legs;
  vectorl joint_nodes;  // every mesh node made at a domain joint, until it is used
  // The target spacing at a point; gspace_feature unless replaced.
  gromesh2_spacing spacing_at;
  std::vector<gromesh2_links> links;  // per node number (entry 0 unused)
  bool scan;                          // full scans instead of the spatial indexes
  double largest;                     // the largest node spacing made so far
  gromesh2_bins node_bins;            // front nodes
  gromesh2_bins leg_bins;             // legs by their boxes
  std::vector<uint8_t> listed;        // per node: in the bins of front nodes
  std::vector<uint8_t> joint;         // per node: in the list of joint nodes
  gromesh2_bins point_bins;           // leg midpoints or best points while the protonodes move
  gromesh2_bins apex_bins;            // legs closed by a protonode in the current pass, by apex
  gromesh2_region_bins regions;       // the region of points away from every edge
  std::vector<int32_t> near;          // candidates of one query
  // Work storage kept between calls.
  gromesh2_sums sums;
  std::vector<pointd> work_a, work_e, work_m;
  std::vector<double> cum;
  gromesh2_run_state run;  // set by gromesh2_grid_edges and gromesh2_growfront
  display quiet;           // the status pad of a call without a problem
};

// The working record of the mesh, made on first use with the spacing function and the
// full-scan switch set for new records. The const form gives an empty record for a mesh
// without one.
gromesh2_state& gromesh2_module(meshes& mesh);
const gromesh2_state& gromesh2_module(const meshes& mesh);
// Frees the mesh's working record (meshes_free does).
void gromesh2_release(meshes& mesh);

// The spacing function a new working record starts with (gspace_feature at start); returns
// the old one. Lets a test replace the spacing of a mesh that a script run makes.
gromesh2_spacing gromesh2_default_spacing(gromesh2_spacing spacing);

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

// Places the boundary nodes: a node at every joint on a meshed edge (and every fixed
// point), the edges' nodes from their spacing samples, and the nodes of periodic image
// edges mapped from their partners.
void gromesh2_grid_edges(pde* problem, meshes& mesh);
// Fills every include region, the highest number first, with three-node triangles. A front
// that stalls is the parse error "Mesh generation failed in region N" at the region.
void gromesh2_growfront(pde* problem, meshes& mesh);

// Switches the working records made from now on between the spatial indexes and full scans
// (the same mesh either way); returns the old setting.
bool gromesh2_full_scans(bool on);

// How the front shows its work; null members do nothing.
struct gromesh2_view_hooks {
  void (*draw_side)(meshes& mesh, double x1, double y1, double x2, double y2);
  void (*show_region)(pde* problem, uint16_t region);
  void (*wait_key)();
};
void gromesh2_set_view_hooks(const gromesh2_view_hooks& hooks);
const gromesh2_view_hooks& gromesh2_get_view_hooks();

// Writes the legs not free under the title: number, nodes, state ("0", "!", "+", "-"), the
// node positions, the best point and the spacing.
void gromesh2_print(FILE* out, const meshes& mesh, const char* title);

// The leg pool and its links (legs numbered from 1).
int32_t gromesh2_activate(meshes& mesh, int32_t a, int32_t b);
void gromesh2_deactivate(meshes& mesh, int32_t a, int32_t b);
void gromesh2_leg_update(meshes& mesh);
// The candidate point in front of the leg from a to b, its base point and its spacing.
double gromesh2_place_node(meshes& mesh, int32_t a, int32_t b, pointd& candidate, pointd& base);
// Whether node k closes the leg as apex at the growing factor; makes the triangle if so.
bool gromesh2_close_link(meshes& mesh, int32_t leg, int32_t k, double factor);
