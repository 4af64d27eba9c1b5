// pointd: the list operations of the double 2D points over the shared list code,
// and their distances and debug lines.
#include "containers/pointd.h"

#include <cmath>

#include "runtime/debug.h"

namespace {
// Connects the shared list templates to double 2D points and adds an indirect sort. The list
// wrappers leave tracing, growth and bounds handling to the templates. The sort rearranges a
// separate index and leaves the points where they are, so one list can have several orders at
// once.
struct member {
  using point = pointd;
  static constexpr vector_rec::fixed_name name = "pointd";
  // Widens the insert range by one: on a list of 3 points, index 4 appends and index 5 is ignored.
  static constexpr bool insert_appends = true;
  static constexpr int dims = 2;
  static double coord(const pointd& p, int k) { return k == 0 ? p.x : p.y; }
};
}  // namespace

using namespace point_list_impl;

int pointd_register() {
  VEM_TRACE("pointd");
  return 0;
}

void pointd_new(pointd_list& l, int32_t n) { list_new<member>(l, n); }
void pointd_resize(pointd_list& l, int32_t count, int32_t capacity) {
  list_resize<member>(l, count, capacity);
}
void pointd_free(pointd_list& l) { list_free<member>(l); }
int32_t pointd_one_more(pointd_list& l, const pointd& p) { return list_one_more<member>(l, p); }
void pointd_insert(pointd_list& l, int32_t i, const pointd& p) { list_insert<member>(l, i, p); }
void pointd_delete_index(pointd_list& l, int32_t i) {
  list_remove<member, "_delete_index_0">(l, i);
}
// Differs from pointd_delete_index only in the trace name, "pointd_delete_0".
void pointd_delete(pointd_list& l, int32_t i) { list_remove<member, "_delete_0">(l, i); }
void pointd_copyto(pointd_list& dest, const pointd_list& src) { list_copyto<member>(dest, src); }
void pointd_print(const char* label, const pointd_list& l) {
  list_print<member, "_print_0">(stdout, label, l);
}
void pointd_print(FILE* out, const char* label, const pointd_list& l) {
  list_print<member, "_print_1">(out, label, l);
}

void pointd_showdb(const char* label, const pointd& p) {
  VEM_TRACE("pointd_showdb_0");
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%g %g)\n", label, p.x, p.y);
}

void pointd_showdb(const char* label, const pointd& p, const pointd& q) {
  VEM_TRACE("pointd_showdb_1");
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%g %g) (%g %g)\n", label, p.x, p.y, q.x, q.y);
}

double pointd_distance(const pointd& p, const pointd& q) {
  VEM_TRACE("pointd_distance_0");
  return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
}

double pointd_distance(double x1, double y1, double x2, double y2) {
  VEM_TRACE("pointd_distance_1");
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double pointd_distance2(const pointd& p, const pointd& q) {
  VEM_TRACE("pointd_distance2_0");
  return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
}

double pointd_distance2(double x1, double y1, double x2, double y2) {
  VEM_TRACE("pointd_distance2_1");
  return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

// Works in two phases in one loop: while lo > 1 it builds a max-heap of indices, then it moves the
// largest to the end and shrinks the heap. With x values 5, 1, 3 and key 1 the index becomes 2, 3,
// 1. Later changes to the list do not update the index.
void pointd_sortix(vectorl& index, const pointd_list& l, int key) {
  VEM_TRACE("pointd_sortix_0");
  int32_t n = l.count;
  if (n == 0) return;
  vectorl_resize(index, n, n);
  for (int32_t j = 1; j <= n; ++j) index(j) = j;
  // A single entry is already sorted, and the loop must not see it: r would drop from 1 to 0, miss
  // the test for 1 and run on below the index.
  if (n == 1) return;
  auto at = [&](int32_t k) { return key == 1 ? l(k).x : l(k).y; };
  int32_t lo = n / 2 + 1, r = n;
  for (;;) {
    int32_t t;
    if (lo > 1) {
      // Build phase: nodes above n / 2 have no children, so sifting starts at n / 2 and works down
      // to the root.
      t = index(--lo);
    } else {
      // The last heap entry gives up its slot to the root, the current largest, and is sifted down
      // again from the top.
      t = index(r);
      index(r) = index(1);
      if (--r == 1) {
        index(1) = t;
        return;
      }
    }
    double q = at(t);
    int32_t i = lo, j = 2 * lo;
    while (j <= r) {
      // Picks the child with the larger key; j < r keeps the read of j + 1 inside the heap.
      if (j < r && at(index(j)) < at(index(j + 1))) ++j;
      if (q < at(index(j))) {
        index(i) = index(j);
        i = j;
        j *= 2;
      } else {
        // Neither child is larger, so this pushes j past r to end the sift, and t lands at i.
        j = r + 1;
      }
    }
    index(i) = t;
  }
}
