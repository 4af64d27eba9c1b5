// points: the list operations of the single-float 2D points over the shared list code.
// Printing widens the coordinates to double.
#include "containers/points.h"

#include "runtime/debug.h"

namespace {
// Ties the shared list templates to float 2D points, including both print forms, which reach the
// coordinates through the traits. List wrappers rely on the template for tracing, while the debug
// lines trace themselves and write nothing when there is no debug stream.
struct member {
  using point = points;
  static constexpr vector_rec::fixed_name name = "points";
  static constexpr bool insert_appends = false;
  static constexpr int dims = 2;
  // list_print asks for k = 0 and 1, as set by dims. The return type widens each float exactly, so
  // the text may show digits beyond float precision.
  static double coord(const points& p, int k) { return k == 0 ? p.x : p.y; }
};
}  // namespace

using namespace point_list_impl;

int points_register() {
  VEM_TRACE("points");
  return 0;
}

void points_new(points_list& l, int32_t n) { list_new<member>(l, n); }
void points_resize(points_list& l, int32_t count, int32_t capacity) {
  list_resize<member>(l, count, capacity);
}
void points_free(points_list& l) { list_free<member>(l); }
int32_t points_one_more(points_list& l, const points& p) { return list_one_more<member>(l, p); }
void points_insert(points_list& l, int32_t i, const points& p) { list_insert<member>(l, i, p); }
void points_delete_index(points_list& l, int32_t i) {
  list_remove<member, "_delete_index_0">(l, i);
}
// The two print forms share one body; the operation suffix keeps them apart in traces.
void points_print(const char* label, const points_list& l) {
  list_print<member, "_print_0">(stdout, label, l);
}
void points_print(FILE* out, const char* label, const points_list& l) {
  list_print<member, "_print_1">(out, label, l);
}

void points_showdb(const char* label, const points& p) {
  VEM_TRACE("points_showdb_0");
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%g %g)\n", label, p.x, p.y);
}

void points_showdb(const char* label, const points& p, const points& q) {
  VEM_TRACE("points_showdb_1");
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%g %g) (%g %g)\n", label, p.x, p.y, q.x, q.y);
}
