// basisfun: basis codes, their constant tables and node coordinates, the list records that
// carry basis codes and local points, and the basis functions with their local derivatives.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"

// ---- Basis codes ------------------------------------------------------------------------

// A code is stored as one byte wherever a record keeps it; the tables below are indexed by
// basisfun_index of the code. Bytes outside 0 .. 20 are representable and are refused where a
// form needs a known code.
enum class basisfun_code : uint8_t {
  no_basis = 0,
  lin2 = 1,
  lin3 = 2,
  lin4 = 3,
  tri3 = 4,
  tri6 = 5,
  tri9 = 6,
  tri10 = 7,
  tet4 = 8,
  tet10 = 9,
  tet20 = 10,
  linerr = 11,
  trierr = 12,
  teterr = 13,
  trierr1 = 14,
  trierr2 = 15,
  trierr3 = 16,
  teterr1 = 17,
  teterr2 = 18,
  teterr3 = 19,
  teterr4 = 20,
};
constexpr int basisfun_code_count = 21;
constexpr int basisfun_index(basisfun_code code) { return static_cast<int>(code); }
constexpr basisfun_code basisfun_code_of(uint8_t byte) { return static_cast<basisfun_code>(byte); }
// Whether the code has a row in the tables.
constexpr bool basisfun_known(basisfun_code code) {
  return basisfun_index(code) < basisfun_code_count;
}
// Every per-cell array of basis values has this many slots.
constexpr int basisfun_max_functions = 20;

// Constant tables indexed by the basis code 0 .. 20.
extern const uint8_t basisfun_functions[basisfun_code_count];
extern const uint8_t basisfun_dimension[basisfun_code_count];
extern const uint8_t basisfun_vertices[basisfun_code_count];
extern const uint8_t basisfun_order[basisfun_code_count];
extern const uint8_t basisfun_side_nodes[basisfun_code_count];
extern const uint8_t basisfun_plot_cells[basisfun_code_count];
// 21 names of 8 bytes back to back, zero-padded; "no_basis" fills its 8 bytes with no
// terminator. One NUL follows the last name.
extern const char basisfun_names[basisfun_code_count * 8 + 1];

// ---- Local points and per-dimension tables ----------------------------------------------

// Barycentric coordinates L1 .. L4 of a point of the reference cell (slots beyond the
// dimension + 1 mean nothing) and a fifth slot that nothing reads.
struct basisfun_point {
  double l[5];
};

// Reference-cell centroids. The triangle's entries are the twelve-digit decimal
// 0.333333333333, not the double nearest one third.
extern const basisfun_point basisfun_centroid1;
extern const basisfun_point basisfun_centroid2;
extern const basisfun_point basisfun_centroid3;
extern const basisfun_point basisfun_centroids[3];  // indexed by dimension - 1
// Linear code of a dimension, indexed by the dimension 1 .. 3 (slot 0 is no_basis).
extern const basisfun_code basisfun_linear[4];

// Export linearization of a code: `count` linear sub-cells of `width` node numbers each
// (3 per triangle, 4 per tetrahedron); count 0 for codes without one. The tri9 list names
// a tenth point, the cell centroid, which the caller must supply.
struct basisfun_subcells {
  int count;
  int width;
  const uint8_t* nodes;
};
basisfun_subcells basisfun_linearization(basisfun_code code);

// ---- List records -----------------------------------------------------------------------
// All three are 1-based by position (slot 0 of the block is position 1), own their blocks and
// keep vem_xmem by capacity times element size. Counts are 32-bit: plot meshes keep more
// points than a 16-bit count holds.

// One basis code per variable.
struct basisfun_codes {
  int32_t count;
  int32_t capacity;
  basisfun_code* codes;
};

// One value per basis function.
struct basisfun_set {
  double v[basisfun_max_functions];
};
struct basisfun_values {
  int32_t count;
  int32_t capacity;
  basisfun_set* sets;
};

struct basisfun_points {
  int32_t count;
  int32_t capacity;
  basisfun_point* points;
};

// Node coordinates of codes 1 .. 10 in node order, built by basisfun_node_coords; code 0
// has none. Their count and capacity stay 0: readers index the block directly with the
// function count of the code.
extern basisfun_points basisfun_node_lists[11];

int basisfun_register();
basisfun_code basisfun_pick_basis(uint16_t dimension, uint16_t order);
// Once at start-up; a second call leaves the built lists alone.
void basisfun_node_coords();
double basisfun_distance(const double* a, const double* b, basisfun_code code);
double basisfun_distance2(const double* a, const double* b, basisfun_code code);

// count <= capacity is required; the first min(old count, capacity) entries are kept.
void basisfun_resize(basisfun_codes& list, int32_t count, int32_t capacity);
void basisfun_free(basisfun_codes& list);
void basisfun_resize(basisfun_values& list, int32_t count, int32_t capacity);
void basisfun_free(basisfun_values& list);
void basisfun_clear(basisfun_values& list);
void basisfun_copyto(basisfun_set& destination, const basisfun_set& source);

// The list must own no block yet ("NEW VECTOR ALREADY ALLOCATED").
void basisfun_new(basisfun_points& list, int32_t count, int32_t capacity);
// Never shrinks; the capacity grows to at least the count. A null list is fatal.
void basisfun_resize(basisfun_points* list, int32_t count, int32_t capacity);
void basisfun_free(basisfun_points& list);
int32_t basisfun_one_more(basisfun_points& list, const basisfun_point& point);
void basisfun_insert(basisfun_points& list, int32_t position, const basisfun_point& point);
void basisfun_delete_index(basisfun_points& list, int32_t position);
void basisfun_print(FILE* file, const basisfun_points& list, int dimension, const strings& title);

// ---- Basis functions --------------------------------------------------------------------
// Arrays are 0-based in memory: function k (from 1) is slot k - 1, local derivative row j
// (by the independent coordinate xi_j = L_j) is row j - 1. The point is read in its first
// dimension + 1 slots and should sum to 1. Derivatives are by xi_1 .. xi_d, the last
// barycentric coordinate being dependent. None of these allocates.

// Function k (1-based) alone. Codes 1 to 10: 0 for k outside 1 .. n; code 0 and the bubble
// codes: their single function whatever k is. tri10 is not served.
double basisfun_basis(int k, basisfun_code code, const double* point);
// All functions into values[0 .. n-1]; returns n.
int basisfun_basis(double* values, basisfun_code code, const double* point);
// derivatives[j][k] = dN_{k+1}/dxi_{j+1}, rows 0 .. d-1 written; codes 0 to 13.
int basisfun_basis_p(double (*derivatives)[basisfun_max_functions], basisfun_code code,
                     const double* point);
// Second derivatives: lines (codes 0 to 3), triangles (0, 4 to 7), tetrahedra (0, 8 to 10).
int basisfun_basis_pp1(double* xx, basisfun_code code, const double* point);
int basisfun_basis_pp2(double* xx, double* xy, double* yy, basisfun_code code, const double* point);
int basisfun_basis_pp3(double* xx, double* xy, double* xz, double* yy, double* yz, double* zz,
                       basisfun_code code, const double* point);
