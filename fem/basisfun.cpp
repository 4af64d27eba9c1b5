// basisfun: basis codes, tables, node coordinates, list records and basis functions.
// Every function is a small polynomial in the barycentric coordinates, written once below.
#include "fem/basisfun.h"

#include <cmath>
#include <cstring>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

using enum basisfun_code;

// ---- Constant tables --------------------------------------------------------------------

const uint8_t basisfun_functions[basisfun_code_count] = {1, 2, 3, 4, 3, 6, 9, 10, 4, 10, 20,
                                                         1, 1, 1, 1, 1, 1, 1, 1,  1, 1};
// This table and its neighbours are indexed by basis code: 0 is no_basis, 1 to 3 are the line
// codes, 4 to 7 the triangles, 8 to 10 the tetrahedra and 11 to 20 the bubbles. A new code needs
// an entry at the same place in each of them.
const uint8_t basisfun_dimension[basisfun_code_count] = {0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3,
                                                         1, 2, 3, 2, 2, 2, 3, 3, 3, 3};
// Serves basisfun_node_coords both as the number of vertex nodes and as the number of barycentric
// coordinates per node. Bubble codes have no nodes and hold 0.
const uint8_t basisfun_vertices[basisfun_code_count] = {0, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4,
                                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t basisfun_order[basisfun_code_count] = {0, 1, 2, 3, 1, 2, 3, 3, 1, 2, 3,
                                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Nodes on one side of the cell, the side being an end point of a line, an edge of a triangle or a
// face of a tetrahedron: tri6 has 3 on an edge, tet10 has 6 on a face.
const uint8_t basisfun_side_nodes[basisfun_code_count] = {0, 1, 1, 1, 2, 3, 4, 4, 3, 6, 10,
                                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// For tri3, tri6, tri9, tet4 and tet10 this equals the cell count that basisfun_linearization
// returns, so the two must change together.
const uint8_t basisfun_plot_cells[basisfun_code_count] = {0, 1, 2, 3, 1, 4, 9, 9, 1, 8, 27,
                                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Each name takes eight bytes, so the name of code c starts at 8 * c; tri6, code 5, is at 40. The
// name no_basis fills its eight bytes with no zero after it, so a reader must stop at eight
// characters.
const char basisfun_names[basisfun_code_count * 8 + 1] =
    "no_basis"
    "lin2\0\0\0\0"
    "lin3\0\0\0\0"
    "lin4\0\0\0\0"
    "tri3\0\0\0\0"
    "tri6\0\0\0\0"
    "tri9\0\0\0\0"
    "tri10\0\0\0"
    "tet4\0\0\0\0"
    "tet10\0\0\0"
    "tet20\0\0\0"
    "linerr\0\0"
    "trierr\0\0"
    "teterr\0\0"
    "trierr1\0"
    "trierr2\0"
    "trierr3\0"
    "teterr1\0"
    "teterr2\0"
    "teterr3\0"
    "teterr4";

const basisfun_point basisfun_centroid1 = {{0.5, 0.5, 0, 0, 0}};
const basisfun_point basisfun_centroid2 = {{0.333333333333, 0.333333333333, 0.333333333333, 0, 0}};
const basisfun_point basisfun_centroid3 = {{0.25, 0.25, 0.25, 0.25, 0}};
// Indexed by dimension - 1, unlike basisfun_linear below, which is indexed by the dimension
// itself.
const basisfun_point basisfun_centroids[3] = {basisfun_centroid1, basisfun_centroid2,
                                              basisfun_centroid3};
const basisfun_code basisfun_linear[4] = {no_basis, lin2, tri3, tet4};

static const uint8_t sub_tri3[] = {1, 2, 3};
// Node numbers from 1, three per cell. The first three cells sit at the corners and the last joins
// the three mid-side nodes.
static const uint8_t sub_tri6[] = {1, 6, 5, 2, 4, 6, 3, 5, 4, 4, 5, 6};
// Three corner cells, then six around number 10, the centroid. tri9 has only nine functions, so a
// caller must supply the tenth point itself.
static const uint8_t sub_tri9[] = {1,  6, 8, 2,  4, 9, 3,  5, 7, 8,  6, 10, 6, 9,
                                   10, 9, 4, 10, 4, 7, 10, 7, 5, 10, 5, 8,  10};
static const uint8_t sub_tet4[] = {1, 2, 3, 4};
// Four corner cells, then the octahedron left in the middle, cut into four cells that share the
// diagonal from node 7 to node 10.
static const uint8_t sub_tet10[] = {1, 7, 6, 8,  2, 5, 7,  9, 3, 6, 5, 10, 8, 9, 10, 4,
                                    7, 5, 6, 10, 6, 7, 10, 8, 8, 9, 7, 10, 7, 5, 10, 9};

basisfun_subcells basisfun_linearization(basisfun_code code) {
  VEM_TRACE("basisfun_linearization_0");
  switch (code) {
    case tri3: return {1, 3, sub_tri3};
    case tri6: return {4, 3, sub_tri6};
    case tri9: return {9, 3, sub_tri9};
    case tet4: return {1, 4, sub_tet4};
    case tet10: return {8, 4, sub_tet10};
    // Line codes, tri10, tet20 and the bubbles have no subdivision here; they give a count of zero
    // and a null list.
    default: return {0, 0, nullptr};
  }
}

int basisfun_register() {
  VEM_TRACE("basisfun");
  return 0;
}

// ---- Choice of the basis and node coordinates -------------------------------------------

basisfun_code basisfun_pick_basis(uint16_t dimension, uint16_t order) {
  VEM_TRACE("basisfun_pick_basis_0");
  // Rows go by dimension and columns by order, both from 1. Dimension 2 with order 3 reads
  // table[1][2], which is tri9; tri10 is not reachable through this choice.
  static const basisfun_code table[3][3] = {
      {lin2, lin3, lin4}, {tri3, tri6, tri9}, {tet4, tet10, tet20}};
  if (dimension < 1 || dimension > 3) vem_fatal_here("ILLEGAL DIMENSIONALITY");
  if (order < 1 || order > 3) vem_fatal_here("ILLEGAL ORDER");
  return table[dimension - 1][order - 1];
}

// One list per code 0 to 10, filled by basisfun_node_coords; entry 0 stays empty.
basisfun_points basisfun_node_lists[11];

// Node coordinates after the vertices, L1 .. L4 per node; vertex k is the point Lk = 1.
static constexpr double third = 1.0 / 3.0;
static constexpr double two3 = 2.0 * third;
static const double nodes_lin3[][4] = {{0.5, 0.5}};
static const double nodes_lin4[][4] = {{two3, third}, {third, two3}};
static const double nodes_tri6[][4] = {{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
// Shared by tri9 and tri10. tri9 reads only the first 9 - 3 = 6 rows, so the centroid must remain
// the last one.
static const double nodes_tri10[][4] = {{0, two3, third},     {third, 0, two3}, {two3, third, 0},
                                        {0, third, two3},     {two3, 0, third}, {third, two3, 0},
                                        {third, third, third}};
static const double nodes_tet10[][4] = {{0, 0.5, 0.5, 0}, {0.5, 0, 0.5, 0}, {0.5, 0.5, 0, 0},
                                        {0.5, 0, 0, 0.5}, {0, 0.5, 0, 0.5}, {0, 0, 0.5, 0.5}};
// Rows follow the function order of fns_tet20: twelve side points, then the four face centres. Row
// 0, for instance, is the point where function 4, cside(p, 1, 2), equals 1. Reordering one without
// the other would detach values from their nodes.
static const double nodes_tet20[][4] = {
    {0, two3, third, 0},      {third, 0, two3, 0},      {two3, third, 0, 0},
    {third, 0, 0, two3},      {0, third, 0, two3},      {0, 0, third, two3},
    {0, third, two3, 0},      {two3, 0, third, 0},      {third, two3, 0, 0},
    {two3, 0, 0, third},      {0, two3, 0, third},      {0, 0, two3, third},
    {0, third, third, third}, {third, 0, third, third}, {third, third, 0, third},
    {third, third, third, 0}};

static const double (*node_table(basisfun_code code))[4] {
  switch (code) {
    case lin3: return nodes_lin3;
    case lin4: return nodes_lin4;
    case tri6: return nodes_tri6;
    case tri9:
    case tri10: return nodes_tri10;
    case tet10: return nodes_tet10;
    case tet20: return nodes_tet20;
    default: return nullptr;
  }
}

void basisfun_node_coords() {
  VEM_TRACE("basisfun_node_coords_0");
  for (uint8_t code = 1; code <= 10; ++code) {
    basisfun_points& list = basisfun_node_lists[code];
    // A list already filled is kept, so repeated calls neither allocate again nor move the points.
    if (list.points != nullptr) continue;
    int n = basisfun_functions[code];
    int nv = basisfun_vertices[code];
    vem_alloc(list.points, static_cast<size_t>(n));
    // Only coordinate k of vertex k is written, which relies on the allocated block being zero
    // elsewhere.
    for (int k = 0; k < nv; ++k) list.points[k].l[k] = 1.0;
    // The table is null for lin2, tri3 and tet4. Their nodes are just the vertices, so n equals nv
    // and the loop below does not read it.
    const double(*rest)[4] = node_table(basisfun_code_of(code));
    for (int k = nv; k < n; ++k)
      for (int m = 0; m < nv; ++m) list.points[k].l[m] = rest[k - nv][m];
  }
}

double basisfun_distance2(const double* a, const double* b, basisfun_code code) {
  VEM_TRACE("basisfun_distance2_0");
  // A cell of dimension d has d + 1 barycentric coordinates, and the distance is taken in these,
  // not in space: two vertices of a tri3 give 1 + 1 = 2. An unknown code compares the first
  // coordinate only.
  int n = (basisfun_known(code) ? basisfun_dimension[basisfun_index(code)] : 0) + 1;
  double s = 0;
  for (int k = 0; k < n; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
  return s;
}

double basisfun_distance(const double* a, const double* b, basisfun_code code) {
  VEM_TRACE("basisfun_distance_0");
  return std::sqrt(basisfun_distance2(a, b, code));
}

// ---- List records -----------------------------------------------------------------------

static void check_size(int32_t count, int32_t capacity, const char* name) {
  if (count < 0 || capacity < 0 || count > capacity) vem_fatal_in("INVALID VECTOR SIZE", name);
}

// Moves a list block to a new capacity, keeping the first min(count, capacity) elements.
template <class T>
static void regrow(T*& block, int32_t& capacity, int32_t count, int32_t new_capacity) {
  // The block call needs the old capacity, so the new one is recorded after it.
  vem_block_grow(block, capacity, new_capacity, count);
  capacity = new_capacity;
}

template <class T>
static void release(T*& block, int32_t& count, int32_t& capacity) {
  vem_block_drop(block, capacity);
  count = 0;
  capacity = 0;
}

void basisfun_resize(basisfun_codes& list, int32_t count, int32_t capacity) {
  VEM_TRACE("basisfun_resize_0");
  check_size(count, capacity, "basisfun_resize_0");
  // The old count tells how many elements survive the move, so it is replaced only afterwards.
  // This form always regrows, also to a smaller capacity.
  regrow(list.codes, list.capacity, list.count, capacity);
  list.count = count;
}

void basisfun_free(basisfun_codes& list) {
  VEM_TRACE("basisfun_free_0");
  release(list.codes, list.count, list.capacity);
}

void basisfun_resize(basisfun_values& list, int32_t count, int32_t capacity) {
  VEM_TRACE("basisfun_resize_1");
  check_size(count, capacity, "basisfun_resize_1");
  regrow(list.sets, list.capacity, list.count, capacity);
  list.count = count;
}

void basisfun_free(basisfun_values& list) {
  VEM_TRACE("basisfun_free_1");
  release(list.sets, list.count, list.capacity);
}

void basisfun_clear(basisfun_values& list) {
  VEM_TRACE("basisfun_clear_0");
  // Resets the sets in use; count and capacity stay.
  for (int32_t i = 0; i < list.count; ++i) list.sets[i] = basisfun_set{};
}

void basisfun_copyto(basisfun_set& destination, const basisfun_set& source) {
  VEM_TRACE("basisfun_copyto_0");
  destination = source;
}

void basisfun_new(basisfun_points& list, int32_t count, int32_t capacity) {
  VEM_TRACE("basisfun_new_0");
  // The capacity is the sign of an allocated list. With 0 the pointer is taken to own nothing and
  // is reset before the first block is taken.
  if (list.capacity != 0) vem_fatal_here("NEW VECTOR ALREADY ALLOCATED");
  check_size(count, capacity, "basisfun_new_0");
  list.points = nullptr;
  regrow(list.points, list.capacity, 0, capacity);
  list.count = count;
}

void basisfun_resize(basisfun_points* list, int32_t count, int32_t capacity) {
  VEM_TRACE("basisfun_resize_2");
  if (list == nullptr) vem_fatal_here("INVALID VECTOR");
  if (count < 0 || capacity < 0) vem_fatal_here("INVALID VECTOR SIZE");
  // Unlike the two other resize forms, a capacity below the count is raised to it, and a smaller
  // capacity never shrinks the block.
  if (capacity < count) capacity = count;
  if (capacity > list->capacity) regrow(list->points, list->capacity, list->count, capacity);
  list->count = count;
}

void basisfun_free(basisfun_points& list) {
  VEM_TRACE("basisfun_free_2");
  release(list.points, list.count, list.capacity);
}

int32_t basisfun_one_more(basisfun_points& list, const basisfun_point& point) {
  VEM_TRACE("basisfun_one_more_0");
  basisfun_point copy = point;  // the point may live in the list itself
  int32_t n = list.count;
  if (list.capacity < n + 1) {
    // Grows by a fifth plus ten, so from empty the capacities run 10, 22, 36. The product is
    // formed in 64 bits because six times a large 32-bit capacity would overflow.
    int64_t grown = 6 * static_cast<int64_t>(list.capacity) / 5 + 10;
    if (grown > INT32_MAX) vem_memory_overflow();
    basisfun_resize(&list, n + 1, static_cast<int32_t>(grown));
  }
  list.count = n + 1;
  list.points[n] = copy;
  return n + 1;
}

void basisfun_insert(basisfun_points& list, int32_t position, const basisfun_point& point) {
  VEM_TRACE("basisfun_insert_0");
  if (position < 1) vem_fatal_here("BAD LIST POSITION");
  // The point may be an element of this list, which the append can move and the shift overwrites.
  basisfun_point copy = point;
  int32_t n = list.count;
  // A position past the end appends, so no gap arises however large it is.
  if (n < position) {
    basisfun_one_more(list, copy);
    return;
  }
  // Appending the last element again makes room. Inserting X at 2 into A B C gives A B C C, the
  // shift makes it A B B C, and the final store gives A X B C.
  basisfun_one_more(list, list.points[n - 1]);
  for (int32_t i = n - 1; i >= position; --i) list.points[i] = list.points[i - 1];
  list.points[position - 1] = copy;
}

void basisfun_delete_index(basisfun_points& list, int32_t position) {
  VEM_TRACE("basisfun_delete_index_0");
  // A position outside the list is ignored, whereas basisfun_insert treats one below 1 as fatal.
  if (position < 1 || position > list.count) return;
  for (int32_t i = position; i < list.count; ++i) list.points[i - 1] = list.points[i];
  --list.count;
}

void basisfun_print(FILE* file, const basisfun_points& list, int dimension, const strings& title) {
  VEM_TRACE("basisfun_print_0");
  std::fprintf(file, "\n        %s\n", strings_text(title));
  strings s{};
  strings_scope hold_s(s);
  for (int32_t i = 0; i < list.count; ++i) {
    const double* l = list.points[i].l;
    // One coordinate more than the dimension, and never fewer than two.
    int shown = dimension > 2 ? 4 : dimension > 1 ? 3 : 2;
    for (int k = 0; k < shown; ++k) {
      strings_fmt(s, l[k]);
      if (k == 0)
        std::fprintf(file, "%5u (%s", static_cast<unsigned>(i + 1), strings_text(s));
      else
        std::fprintf(file, ",%s", strings_text(s));
    }
    std::fprintf(file, ")\n");
  }
}

// ---- Basis functions --------------------------------------------------------------------
// A function is a polynomial in L1 .. L4. Each term kind below gives its value and its
// partial derivatives by the barycentric coordinates as polynomials in all of them; the
// forms then take xi-derivatives as d/dxi_k = d/dL_k - d/dL_{d+1}. The terms are inlined
// with constant indices, so each form compiles to straight-line code per basis code.

namespace {

#define BF_INLINE [[gnu::always_inline]] inline

// The value of a function (level 0), with its gradient (level 1) or its Hessian (level 2)
// by the barycentric coordinates; a form asks only for the level it writes.
struct bary {
  double v = 0;
  double g[4] = {0, 0, 0, 0};
  double h[4][4] = {};
};

// The point with the derivative level in its type. Each term deduces Lv from it and compiles only
// the branch for that level; the other members of its bary stay zero.
template <int Lv>
struct at {
  const double* L;
};

// Adds a second derivative at both mirrored places, and a diagonal entry only once, so that h
// stays symmetric as second_form expects.
BF_INLINE void hput(bary& b, int i, int j, double x) {
  b.h[i][j] += x;
  if (i != j) b.h[j][i] += x;
}

// L_a
template <int Lv>
BF_INLINE bary lin(at<Lv> p, int a) {
  bary b;
  // There is no branch for level 2: the second derivatives of a linear function are the zeros bary
  // starts with.
  if constexpr (Lv == 0) b.v = p.L[a];
  if constexpr (Lv == 1) b.g[a] = 1;
  return b;
}

// L_a (2 L_a - 1)
template <int Lv>
BF_INLINE bary quad(at<Lv> p, int a) {
  bary b;
  double x = p.L[a];
  if constexpr (Lv == 0) b.v = x * (2 * x - 1);
  if constexpr (Lv == 1) b.g[a] = 4 * x - 1;
  if constexpr (Lv == 2) b.h[a][a] = 4;
  return b;
}

// L_a (L_a - L_c)
template <int Lv>
BF_INLINE bary lquad(at<Lv> p, int a, int c) {
  // On a line L_a + L_c = 1, so this agrees with quad, though the partial derivatives are split
  // differently. At L_a = 0.75, L_c = 0.25 both values are 0.375; the slope is 1.25 + 0.75 = 2
  // here and 4 * 0.75 - 1 = 2 in quad.
  bary b;
  double x = p.L[a], y = p.L[c];
  if constexpr (Lv == 0) b.v = x * (x - y);
  if constexpr (Lv == 1) {
    b.g[a] = 2 * x - y;
    b.g[c] = -x;
  }
  if constexpr (Lv == 2) {
    b.h[a][a] = 2;
    hput(b, a, c, -1);
  }
  return b;
}

// s L_a L_c
template <int Lv>
BF_INLINE bary prod2(at<Lv> p, double s, int a, int c) {
  // The indices must differ, since each gradient entry is assigned rather than added. With s = 4
  // the value is 1 at the middle of the side, 4 * 0.5 * 0.5.
  bary b;
  if constexpr (Lv == 0) b.v = s * p.L[a] * p.L[c];
  if constexpr (Lv == 1) {
    b.g[a] = s * p.L[c];
    b.g[c] = s * p.L[a];
  }
  if constexpr (Lv == 2) hput(b, a, c, s);
  return b;
}

// s L_a L_c L_e
template <int Lv>
BF_INLINE bary prod3(at<Lv> p, double s, int a, int c, int e) {
  // Needs three different indices. With s = 27 the value at the point with all three coordinates
  // 1/3 is 1.
  bary b;
  const double* L = p.L;
  if constexpr (Lv == 0) b.v = s * L[a] * L[c] * L[e];
  if constexpr (Lv == 1) {
    b.g[a] = s * L[c] * L[e];
    b.g[c] = s * L[a] * L[e];
    b.g[e] = s * L[a] * L[c];
  }
  if constexpr (Lv == 2) {
    hput(b, a, c, s * L[e]);
    hput(b, a, e, s * L[c]);
    hput(b, c, e, s * L[a]);
  }
  return b;
}

// s L1 L2 L3 L4
template <int Lv>
BF_INLINE bary prod4(at<Lv> p, double s) {
  bary b;
  const double* L = p.L;
  if constexpr (Lv == 0) b.v = s * L[0] * L[1] * L[2] * L[3];
  if constexpr (Lv == 1) {
    b.g[0] = s * L[1] * L[2] * L[3];
    b.g[1] = s * L[0] * L[2] * L[3];
    b.g[2] = s * L[0] * L[1] * L[3];
    b.g[3] = s * L[0] * L[1] * L[2];
  }
  if constexpr (Lv == 2) {
    hput(b, 0, 1, s * L[2] * L[3]);
    hput(b, 0, 2, s * L[1] * L[3]);
    hput(b, 0, 3, s * L[1] * L[2]);
    hput(b, 1, 2, s * L[0] * L[3]);
    hput(b, 1, 3, s * L[0] * L[2]);
    hput(b, 2, 3, s * L[0] * L[1]);
  }
  return b;
}

// Cubic vertex function C(L) = 1/2 L (3L - 1)(3L - 2).
template <int Lv>
BF_INLINE bary cvert(at<Lv> p, int a) {
  // The value is 1 at L = 1 and 0 at L = 0, 1/3 and 2/3, the other node levels. The gradient comes
  // from the expanded form 4.5 L^3 - 4.5 L^2 + L.
  bary b;
  double x = p.L[a];
  if constexpr (Lv == 0) b.v = 0.5 * x * (3 * x - 1) * (3 * x - 2);
  if constexpr (Lv == 1) b.g[a] = (13.5 * x - 9) * x + 1;
  if constexpr (Lv == 2) b.h[a][a] = 27 * x - 9;
  return b;
}

// Cubic side function E(La, Lc) = 9/2 La Lc (3La - 1), 1 at the side point nearer vertex a.
template <int Lv>
BF_INLINE bary cside(at<Lv> p, int a, int c) {
  // The order of the indices matters. At La = 2/3, Lc = 1/3 the value is 4.5 * 2/9 * 1 = 1; at the
  // other side point La = 1/3 makes the last factor zero.
  bary b;
  double x = p.L[a], y = p.L[c];
  if constexpr (Lv == 0) b.v = 4.5 * x * y * (3 * x - 1);
  if constexpr (Lv == 1) {
    b.g[a] = 4.5 * y * (6 * x - 1);
    b.g[c] = 4.5 * x * (3 * x - 1);
  }
  if constexpr (Lv == 2) {
    b.h[a][a] = 27 * y;
    hput(b, a, c, 27 * x - 4.5);
  }
  return b;
}

// Sums two terms at one level. p is taken by value and serves as the accumulator.
template <int Lv>
BF_INLINE bary plus(bary p, const bary& q) {
  if constexpr (Lv == 0) p.v += q.v;
  if constexpr (Lv == 1) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) p.g[i] += q.g[i];
  }
  if constexpr (Lv == 2) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) p.h[i][j] += q.h[i][j];
  }
  return p;
}

// ---- Forms: what a function list writes ------------------------------------------------

struct values_form {
  static constexpr int level = 0;
  double* out;
  template <class F>
  BF_INLINE void put(int j, F&& make) {
    out[j] = make().v;
  }
};

// One function only; the others are not computed.
struct single_form {
  static constexpr int level = 0;
  // Index from 0. If no function of the list has it, result stays 0.
  int want;
  double result = 0;
  template <class F>
  BF_INLINE void put(int j, F&& make) {
    if (j == want) result = make().v;
  }
};

template <int D>
struct first_form {
  static constexpr int level = 1;
  // First index the direction, second the function.
  double (*out)[basisfun_max_functions];
  template <class F>
  BF_INLINE void put(int j, F&& make) {
    bary b = make();
#pragma GCC unroll 3
    // The last coordinate is 1 minus the others, so moving along one xi lowers it equally. For the
    // third function of tri3, g[2] = 1 and both derivatives become -1.
    for (int k = 0; k < D; ++k) out[k][j] = b.g[k] - b.g[D];
  }
};

// out[p] receives d2/dxi_a dxi_c for the p-th pair (a, c), a <= c, in the order
// 11; 11 12 22; 11 12 13 22 23 33.
template <int D>
struct second_form {
  static constexpr int level = 2;
  // D = 1 fills one pointer, D = 2 three and D = 3 six; the rest are not touched.
  double* out[6];
  template <class F>
  BF_INLINE void put(int j, F&& make) {
    // Applying the difference of partials twice gives four Hessian terms. For 4 L2 L3 on a
    // triangle the entries h[1][2] and h[2][1] are 4, and the three results are 0, -4 and -8.
    bary b = make();
    int p = 0;
#pragma GCC unroll 3
    for (int a = 0; a < D; ++a)
#pragma GCC unroll 3
      for (int c = a; c < D; ++c) out[p++][j] = b.h[a][c] - b.h[a][D] - b.h[D][c] + b.h[D][D];
  }
};

// Wraps the term in a lambda, so that the form decides whether it is evaluated at all; single_form
// skips the unwanted ones. The macro expects the form to be named f where it is used.
#define FN(j, expr) \
  f.put(            \
      j, [&]() __attribute__((always_inline)) { return expr; })

template <class F>
BF_INLINE void fns_lin2(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, lin(p, 0));
  FN(1, lin(p, 1));
}
template <class F>
BF_INLINE void fns_lin3(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, lquad(p, 0, 1));
  FN(1, lquad(p, 1, 0));
  FN(2, prod2(p, 4, 0, 1));
}
template <class F>
BF_INLINE void fns_lin4(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, cvert(p, 0));
  FN(1, cvert(p, 1));
  // The node nearer vertex 1 comes first, as in nodes_lin4.
  FN(2, cside(p, 0, 1));
  FN(3, cside(p, 1, 0));
}
template <class F>
BF_INLINE void fns_tri3(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, lin(p, 0));
  FN(1, lin(p, 1));
  FN(2, lin(p, 2));
}
template <class F>
BF_INLINE void fns_tri6(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, quad(p, 0));
  FN(1, quad(p, 1));
  FN(2, quad(p, 2));
  FN(3, prod2(p, 4, 1, 2));
  FN(4, prod2(p, 4, 0, 2));
  FN(5, prod2(p, 4, 0, 1));
}
// The complete cubic's first nine functions with the centroid eliminated: each gains a
// multiple of B = L1 L2 L3, -9/2 for the vertices and 27/4 for the side nodes.
template <class F>
BF_INLINE void fns_tri9(F& f, const double* L) {
  constexpr int Lv = F::level;
  at<Lv> p{L};
  // B is zero on the sides, so the values at the nine nodes do not change. The multiples add up to
  // 3 * -4.5 + 6 * 6.75 = 27, the factor of the dropped centroid function in tri10, so the nine
  // still sum to 1. At the centroid they give 3 * -1/6 + 6 * 1/4 = 1.
  FN(0, plus<Lv>(cvert(p, 0), prod3(p, -4.5, 0, 1, 2)));
  FN(1, plus<Lv>(cvert(p, 1), prod3(p, -4.5, 0, 1, 2)));
  FN(2, plus<Lv>(cvert(p, 2), prod3(p, -4.5, 0, 1, 2)));
  FN(3, plus<Lv>(cside(p, 1, 2), prod3(p, 6.75, 0, 1, 2)));
  FN(4, plus<Lv>(cside(p, 2, 0), prod3(p, 6.75, 0, 1, 2)));
  FN(5, plus<Lv>(cside(p, 0, 1), prod3(p, 6.75, 0, 1, 2)));
  FN(6, plus<Lv>(cside(p, 2, 1), prod3(p, 6.75, 0, 1, 2)));
  FN(7, plus<Lv>(cside(p, 0, 2), prod3(p, 6.75, 0, 1, 2)));
  FN(8, plus<Lv>(cside(p, 1, 0), prod3(p, 6.75, 0, 1, 2)));
}
template <class F>
BF_INLINE void fns_tri10(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, cvert(p, 0));
  FN(1, cvert(p, 1));
  FN(2, cvert(p, 2));
  FN(3, cside(p, 1, 2));
  FN(4, cside(p, 2, 0));
  FN(5, cside(p, 0, 1));
  FN(6, cside(p, 2, 1));
  FN(7, cside(p, 0, 2));
  FN(8, cside(p, 1, 0));
  // The nine functions above vanish at the centroid, where this one is 27 / 27 = 1.
  FN(9, prod3(p, 27, 0, 1, 2));
}
template <class F>
BF_INLINE void fns_tet4(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, lin(p, 0));
  FN(1, lin(p, 1));
  FN(2, lin(p, 2));
  FN(3, lin(p, 3));
}
template <class F>
BF_INLINE void fns_tet10(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, quad(p, 0));
  FN(1, quad(p, 1));
  FN(2, quad(p, 2));
  FN(3, quad(p, 3));
  // Side functions in the row order of nodes_tet10: the three sides of the face opposite vertex 4,
  // then the three sides that meet at it.
  FN(4, prod2(p, 4, 1, 2));
  FN(5, prod2(p, 4, 0, 2));
  FN(6, prod2(p, 4, 0, 1));
  FN(7, prod2(p, 4, 0, 3));
  FN(8, prod2(p, 4, 1, 3));
  FN(9, prod2(p, 4, 2, 3));
}
template <class F>
BF_INLINE void fns_tet20(F& f, const double* L) {
  at<F::level> p{L};
  FN(0, cvert(p, 0));
  FN(1, cvert(p, 1));
  FN(2, cvert(p, 2));
  FN(3, cvert(p, 3));
  FN(4, cside(p, 1, 2));
  FN(5, cside(p, 2, 0));
  FN(6, cside(p, 0, 1));
  FN(7, cside(p, 3, 0));
  FN(8, cside(p, 3, 1));
  FN(9, cside(p, 3, 2));
  FN(10, cside(p, 2, 1));
  FN(11, cside(p, 0, 2));
  FN(12, cside(p, 1, 0));
  FN(13, cside(p, 0, 3));
  FN(14, cside(p, 1, 3));
  FN(15, cside(p, 2, 3));
  // Each face function leaves out one vertex, in the order 1 to 4, like the face centres in
  // nodes_tet20.
  FN(16, prod3(p, 27, 1, 2, 3));
  FN(17, prod3(p, 27, 0, 2, 3));
  FN(18, prod3(p, 27, 0, 1, 3));
  FN(19, prod3(p, 27, 0, 1, 2));
}
// The bubble of a code 11 to 20.
template <class F>
BF_INLINE void fns_bubble(F& f, const double* L, basisfun_code code) {
  at<F::level> p{L};
  // The factors do not bring each bubble to a peak of 1: a product of two reaches 4 / 4 = 1, a
  // product of three 9 / 27 = 1/3 and teterr 16 / 256 = 1/16. The numbered codes belong to one
  // side or face, the digit naming the vertex left out.
  switch (code) {
    case linerr: FN(0, prod2(p, 4, 0, 1)); break;
    case trierr: FN(0, prod3(p, 9, 0, 1, 2)); break;
    case teterr: FN(0, prod4(p, 16)); break;
    case trierr1: FN(0, prod2(p, 4, 1, 2)); break;
    case trierr2: FN(0, prod2(p, 4, 0, 2)); break;
    case trierr3: FN(0, prod2(p, 4, 0, 1)); break;
    case teterr1: FN(0, prod3(p, 9, 1, 2, 3)); break;
    case teterr2: FN(0, prod3(p, 9, 0, 2, 3)); break;
    case teterr3: FN(0, prod3(p, 9, 0, 1, 3)); break;
    case teterr4: FN(0, prod3(p, 9, 0, 1, 2)); break;
    default: break;
  }
}

#undef FN

}  // namespace

// The fatal trap of a code a form does not serve.
[[noreturn]] static void traporder(basisfun_code code) {
  VEM_TRACE("traporder_0");
  char text[32];
  std::snprintf(text, sizeof text, "ILLEGAL BASIS=%*d", 1, static_cast<int>(code));
  vem_fatal_here(text);
}

double basisfun_basis(int k, basisfun_code code, const double* point) {
  if (code == no_basis) return 1.0;
  // tri10 is refused here although the form that fills a whole array serves it. Unknown codes must
  // also stop here, since the switch below sends any code it does not list to the bubbles.
  if (code == tri10 || !basisfun_known(code)) traporder(code);
  // k counts from 1 and the function lists from 0. A k beyond the functions of the code gives 0.
  single_form f{k - 1};
  switch (code) {
    case lin2: fns_lin2(f, point); break;
    case lin3: fns_lin3(f, point); break;
    case lin4: fns_lin4(f, point); break;
    case tri3: fns_tri3(f, point); break;
    case tri6: fns_tri6(f, point); break;
    case tri9: fns_tri9(f, point); break;
    case tet4: fns_tet4(f, point); break;
    case tet10: fns_tet10(f, point); break;
    case tet20: fns_tet20(f, point); break;
    default:
      // A bubble code has one function, put at index 0, so k has no influence on it.
      f.want = 0;
      fns_bubble(f, point, code);
      break;
  }
  return f.result;
}

int basisfun_basis(double* values, basisfun_code code, const double* point) {
  // The caller's array needs room for basisfun_functions of the code, up to 20 values for tet20.
  // The same count is returned.
  values_form f{values};
  switch (code) {
    case no_basis: values[0] = 1.0; break;
    case lin2: fns_lin2(f, point); break;
    case lin3: fns_lin3(f, point); break;
    case lin4: fns_lin4(f, point); break;
    case tri3: fns_tri3(f, point); break;
    case tri6: fns_tri6(f, point); break;
    case tri9: fns_tri9(f, point); break;
    case tri10: fns_tri10(f, point); break;
    case tet4: fns_tet4(f, point); break;
    case tet10: fns_tet10(f, point); break;
    case tet20: fns_tet20(f, point); break;
    default:
      if (!basisfun_known(code)) traporder(code);
      fns_bubble(f, point, code);
      break;
  }
  return basisfun_functions[basisfun_index(code)];
}

int basisfun_basis_p(double (*derivatives)[basisfun_max_functions], basisfun_code code,
                     const double* point) {
  // The three forms write to the same array, and the code's dimension decides which one is used. A
  // line fills row 0 only, a triangle two rows and a tetrahedron three.
  first_form<1> f1{derivatives};
  first_form<2> f2{derivatives};
  first_form<3> f3{derivatives};
  switch (code) {
    case no_basis: derivatives[0][0] = 0; break;
    case lin2: fns_lin2(f1, point); break;
    case lin3: fns_lin3(f1, point); break;
    case lin4: fns_lin4(f1, point); break;
    case tri3: fns_tri3(f2, point); break;
    case tri6: fns_tri6(f2, point); break;
    case tri9: fns_tri9(f2, point); break;
    case tri10: fns_tri10(f2, point); break;
    case tet4: fns_tet4(f3, point); break;
    case tet10: fns_tet10(f3, point); break;
    case tet20: fns_tet20(f3, point); break;
    case linerr: fns_bubble(f1, point, code); break;
    case trierr: fns_bubble(f2, point, code); break;
    case teterr: fns_bubble(f3, point, code); break;
    // The bubbles of single sides and faces, trierr1 to teterr4, have values but no derivatives
    // here, so they end in the trap.
    default: traporder(code);
  }
  return basisfun_functions[basisfun_index(code)];
}

int basisfun_basis_pp1(double* xx, basisfun_code code, const double* point) {
  // Line codes only; the bubbles trap here, as in the two- and three-dimensional forms below. For
  // lin3 the constant results are 4, 4 and -8, which sum to zero as the functions sum to 1.
  second_form<1> f{{xx}};
  switch (code) {
    case no_basis: xx[0] = 0; break;
    case lin2: fns_lin2(f, point); break;
    case lin3: fns_lin3(f, point); break;
    case lin4: fns_lin4(f, point); break;
    default: traporder(code);
  }
  return basisfun_functions[basisfun_index(code)];
}

int basisfun_basis_pp2(double* xx, double* xy, double* yy, basisfun_code code,
                       const double* point) {
  // The pointers must stand in the pair order of second_form, so xy comes between xx and yy.
  second_form<2> f{{xx, xy, yy}};
  switch (code) {
    case no_basis: xx[0] = xy[0] = yy[0] = 0; break;
    case tri3: fns_tri3(f, point); break;
    case tri6: fns_tri6(f, point); break;
    case tri9: fns_tri9(f, point); break;
    case tri10: fns_tri10(f, point); break;
    default: traporder(code);
  }
  return basisfun_functions[basisfun_index(code)];
}

int basisfun_basis_pp3(double* xx, double* xy, double* xz, double* yy, double* yz, double* zz,
                       basisfun_code code, const double* point) {
  // Pair order again: xz is third and yy fourth. Exchanging them would fill the wrong arrays
  // without any error.
  second_form<3> f{{xx, xy, xz, yy, yz, zz}};
  switch (code) {
    // The constant function has one entry, so only index 0 of each array is written.
    case no_basis: xx[0] = xy[0] = xz[0] = yy[0] = yz[0] = zz[0] = 0; break;
    case tet4: fns_tet4(f, point); break;
    case tet10: fns_tet10(f, point); break;
    case tet20: fns_tet20(f, point); break;
    default: traporder(code);
  }
  return basisfun_functions[basisfun_index(code)];
}
