// pointl: the list operations of the integer 2D points over the shared list code.
#include "containers/pointl.h"

#include "runtime/debug.h"

namespace {
// Supplies the traits that turn the shared list templates into integer point lists, with wrappers
// that only forward. Print and copy are not instantiated, so the traits need neither dims nor
// coord.
struct member {
  using point = pointl;
  static constexpr vector_rec::fixed_name name = "pointl";
  static constexpr bool insert_appends = false;
};
}  // namespace

using namespace point_list_impl;

int pointl_register() {
  VEM_TRACE("pointl");
  return 0;
}

void pointl_new(pointl_list& l, int32_t n) { list_new<member>(l, n); }
void pointl_resize(pointl_list& l, int32_t count, int32_t capacity) {
  list_resize<member>(l, count, capacity);
}
void pointl_free(pointl_list& l) { list_free<member>(l); }
// The returned count is also the 1-based index of the new point: a list of 4 returns 5, and l(5)
// is p.
int32_t pointl_one_more(pointl_list& l, const pointl& p) { return list_one_more<member>(l, p); }
void pointl_insert(pointl_list& l, int32_t i, const pointl& p) { list_insert<member>(l, i, p); }
// Order is kept: deleting 2 from a list of 4 moves points 3 and 4 to 2 and 3. The capacity stays
// as it was.
void pointl_delete_index(pointl_list& l, int32_t i) {
  list_remove<member, "_delete_index_0">(l, i);
}

void pointl_showdb(const char* label, const pointl& p) {
  VEM_TRACE("pointl_showdb_0");
  if (FILE* f = debug_stream()) std::fprintf(f, "%s (%d %d)\n", label, p.x, p.y);
}

void pointl_set(pointl& p, int32_t x, int32_t y) {
  VEM_TRACE("pointl_set_0");
  p.x = x;
  p.y = y;
}
