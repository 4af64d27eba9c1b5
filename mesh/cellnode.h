// cellnode: the cell and node records of a mesh, the 1-based tables that hold them, their
// growing and freeing, and the interpolation of nodal fields in one cell.
#pragma once

#include <cstdint>

#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "fem/basisfun.h"
#include "fem/elements.h"

struct treeval_point;

// Where a node lies; the letters and names are those of the grid report.
enum : uint8_t {
  meshes_body = 0,   // interior, 'i'
  meshes_joint = 1,  // on a joint, 'j'
  meshes_edge = 2,   // on a domain edge, 'e'
  meshes_face = 3,   // on a domain face, 'f'
  meshes_kind_x = 4,
  meshes_kind_p = 5
};

struct meshes_cell {
  int32_t nabor[4];  // across side 1 .. 4 (slot s - 1); 0 boundary, negative periodic
  uint16_t bdid[4];  // boundary id of side 1 .. 4; 0 on interior sides
  basisfun_code basis;
  uint8_t flags[4];  // the mesher's and the refinement's marks, copied with the cell
  uint8_t alive;
  uint16_t region;
  uint16_t mt;    // material number
  double error;   // error estimate
  double value;   // carried with the cell
  vectorb split;  // the bisections that made the cell
  double centroid[3];
  vectorl nodes;  // vertices first; as many as the node count of the basis
};

struct meshes_node {
  uint8_t lead[2];  // not set by the constructors
  uint8_t alive;
  uint8_t mark;       // cleared by the constructors
  uint8_t kind;       // meshes_body .. meshes_kind_p
  uint16_t number;    // joint, edge or face number for the kinds joint, edge and face
  int32_t image;      // periodic image node, 0 for none
  float value;        // carried with the node
  vectorl nodecells;  // the cells using the node, each once
  double x, y, z;
  double second[3];  // the position read by a mode-2 localization
};

// count records in use, capacity records allocated; record k is t(k). Records past the
// count keep what they held (their lists included) and are reused by the constructors.
template <class R>
struct cellnode_table {
  int32_t count;
  int32_t capacity;
  R* data;
  R& operator()(int32_t k) { return data[k - 1]; }
  const R& operator()(int32_t k) const { return data[k - 1]; }
};
using cellnode_cells = cellnode_table<meshes_cell>;
using cellnode_nodes = cellnode_table<meshes_node>;

int cellnode_register();

// Grows the array to capacity when that is larger (zero-filled, every old record moved
// with its lists), then sets the count. Never shrinks.
void cellnode_resize(cellnode_cells& t, int32_t count, int32_t capacity);
void cellnode_resize(cellnode_nodes& t, int32_t count, int32_t capacity);
// Moves the array to a fresh block of the same capacity and frees the old one.
void cellnode_move(cellnode_cells& t);
void cellnode_move(cellnode_nodes& t);
// Frees every record's lists and the array; count and capacity become 0.
void cellnode_free(cellnode_cells& t);
void cellnode_free(cellnode_nodes& t);

// The field's value at the point, in the point's cell (its context and local coordinates),
// with the given basis: node i of the context reads field(node number). Untraced: called
// per evaluation point.
double cellnode_interpu(basisfun_code basis, const treeval_point& point, const vectord& field);
double cellnode_interpu(basisfun_code basis, const double* local, elements_context& cell,
                        const vectord& field);
// The same through elements_interpu_sel with the selector passed unchanged.
double cellnode_interpu_sel(basisfun_code basis, const uint8_t* selector,
                            const treeval_point& point, const vectord& field);
