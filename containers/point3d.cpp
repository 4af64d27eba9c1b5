// point3d: the list operations of the double 3D points over the shared list code,
// distances, conversions from single floats and the bare blocks.
#include "containers/point3d.h"

#include <cmath>

#include "containers/point3s.h"
#include "runtime/debug.h"

namespace {
// Binds the shared list templates to double 3D points: the traits fix the element type and the
// trace names, and the thin wrappers hand their list to a template that pushes the trace name
// itself. The distance overloads share one sum of squares, and the squared forms stop before the
// root. Bare blocks carry no record of their size, so the caller keeps the point count between
// reblock and unblock.
struct member {
  using point = point3d;
  // Joined at compile time with an operation suffix: "_new_0" gives "point3d_new_0", the text used
  // in traces and traps.
  static constexpr vector_rec::fixed_name name = "point3d";
  static constexpr bool insert_appends = false;
  static constexpr int dims = 3;
  static double coord(const point3d& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }
};
}  // namespace

using namespace point_list_impl;

int point3d_register() {
  VEM_TRACE("point3d");
  return 0;
}

void point3d_new(point3d_list& l, int32_t n) { list_new<member>(l, n); }
// The count is set even when the block does not grow, so it must stay within the larger of the old
// and new capacity.
void point3d_resize(point3d_list& l, int32_t count, int32_t capacity) {
  list_resize<member>(l, count, capacity);
}
void point3d_free(point3d_list& l) { list_free<member>(l); }
// p may refer to a point of l, because the template copies it before growth moves the block. A
// full list of capacity 10 grows to 10 * 6 / 5 + 10 = 22.
int32_t point3d_one_more(point3d_list& l, const point3d& p) { return list_one_more<member>(l, p); }
void point3d_insert(point3d_list& l, int32_t i, const point3d& p) { list_insert<member>(l, i, p); }
void point3d_delete_index(point3d_list& l, int32_t i) {
  list_remove<member, "_delete_index_0">(l, i);
}
void point3d_copyto(point3d_list& dest, const point3d_list& src) { list_copyto<member>(dest, src); }
void point3d_print(const char* label, const point3d_list& l) {
  list_print<member, "_print_0">(stdout, label, l);
}
void point3d_print(FILE* out, const char* label, const point3d_list& l) {
  list_print<member, "_print_1">(out, label, l);
}

void point3d_showdb(const char* label, const point3d& p) {
  VEM_TRACE("point3d_showdb_0");
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%g %g %g)\n", label, p.x, p.y, p.z);
}

void point3d_showdb(const char* label, const point3d& p, const point3d& q) {
  VEM_TRACE("point3d_showdb_1");
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s (%g %g %g) (%g %g %g)\n", label, p.x, p.y, p.z, q.x, q.y, q.z);
}

static double square_sum(double dx, double dy, double dz) { return dx * dx + dy * dy + dz * dz; }

double point3d_distance(const point3d& p, const point3d& q) {
  VEM_TRACE("point3d_distance_0");
  return std::sqrt(square_sum(q.x - p.x, q.y - p.y, q.z - p.z));
}

double point3d_distance(double x1, double y1, double z1, double x2, double y2, double z2) {
  VEM_TRACE("point3d_distance_1");
  return std::sqrt(square_sum(x2 - x1, y2 - y1, z2 - z1));
}

// Enough for comparing distances: (0, 0, 0) to (1, 2, 2) gives 9, where point3d_distance gives 3.
double point3d_distance2(const point3d& p, const point3d& q) {
  VEM_TRACE("point3d_distance2_0");
  return square_sum(q.x - p.x, q.y - p.y, q.z - p.z);
}

double point3d_distance2(double x1, double y1, double z1, double x2, double y2, double z2) {
  VEM_TRACE("point3d_distance2_1");
  return square_sum(x2 - x1, y2 - y1, z2 - z1);
}

void point3d_set(point3d& p, double x, double y, double z) {
  VEM_TRACE("point3d_set_0");
  p = {x, y, z};
}

point3d point3d_from_point3s(const point3s& p) {
  VEM_TRACE("point3d_from_point3s_0");
  return {p.x, p.y, p.z};
}

// n is passed as old size, new size and points to keep, so it must match the existing block.
// Pointers into the old block are stale afterwards.
void point3d_reblock(point3d*& block, int32_t n) {
  VEM_TRACE("point3d_reblock_0");
  if (block == nullptr)
    vem_block_take(block, n);
  else
    vem_block_grow(block, n, n, n);
}

void point3d_unblock(point3d*& block, int32_t n) {
  VEM_TRACE("point3d_unblock_0");
  vem_block_drop(block, n);
}
