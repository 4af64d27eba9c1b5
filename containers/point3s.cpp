// point3s: the list operations of the single-float 3D points over the shared list code,
// distances in double and the conversion from doubles.
#include "containers/point3s.h"

#include <cmath>

#include "runtime/debug.h"

namespace {
// Instantiates the shared list templates for float points and measures between them in double. The
// traits leave out dims and coord, which only the print template reads and no function here
// instantiates. Both distance functions go through gap2, so they differ just in the final root.
struct member {
  using point = point3s;
  static constexpr vector_rec::fixed_name name = "point3s";
  static constexpr bool insert_appends = false;
};
}  // namespace

using namespace point_list_impl;

int point3s_register() {
  VEM_TRACE("point3s");
  return 0;
}

// The list must have capacity 0, otherwise the template raises its fatal error; free resets a used
// list to that state.
void point3s_new(point3s_list& l, int32_t n) { list_new<member>(l, n); }
void point3s_resize(point3s_list& l, int32_t count, int32_t capacity) {
  list_resize<member>(l, count, capacity);
}
void point3s_free(point3s_list& l) { list_free<member>(l); }
int32_t point3s_one_more(point3s_list& l, const point3s& p) { return list_one_more<member>(l, p); }
void point3s_insert(point3s_list& l, int32_t i, const point3s& p) { list_insert<member>(l, i, p); }
void point3s_delete_index(point3s_list& l, int32_t i) {
  list_remove<member, "_delete_index_0">(l, i);
}

void point3s_showdb(const char* label, const point3s& p) {
  VEM_TRACE("point3s_showdb_0");
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%g %g %g)\n", label, p.x, p.y, p.z);
}

void point3s_showdb(const char* label, const point3s& p, const point3s& q) {
  VEM_TRACE("point3s_showdb_1");
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s (%g %g %g) (%g %g %g)\n", label, p.x, p.y, p.z, q.x, q.y, q.z);
}

// Widening comes before the subtraction, so the difference is not rounded to float. For q.x =
// 16777216 and p.x = -1 it is 16777217, which a float cannot hold.
static double gap2(const point3s& p, const point3s& q) {
  double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
  double dz = static_cast<double>(q.z) - p.z;
  return dx * dx + dy * dy + dz * dz;
}

double point3s_distance(const point3s& p, const point3s& q) {
  VEM_TRACE("point3s_distance_0");
  return std::sqrt(gap2(p, q));
}

double point3s_distance2(const point3s& p, const point3s& q) {
  VEM_TRACE("point3s_distance2_0");
  return gap2(p, q);
}

void point3s_set(point3s& p, float x, float y, float z) {
  VEM_TRACE("point3s_set_0");
  p = {x, y, z};
}

// The casts are required, since brace initialisation rejects an implicit narrowing from double to
// float. A trip through point3s therefore loses digits: 0.1 does not come back as the same double.
point3s point3s_from_point3d(const point3d& p) {
  VEM_TRACE("point3s_from_point3d_0");
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}
