// pointv2d: the arrays of polylines and the arrays of those arrays.
#include "plots/pointv2d.h"

#include "plots/pointv_impl.h"

// Gives polyline arrays of two nesting depths their allocation, resizing, freeing, copying and
// printing. The work is done by the shared array templates of pointv_impl; each wrapper adds the
// trace name and, where elements must be handled, a lambda for one element. The pointv3d lambdas
// call the pointv2d functions, which in turn call those of pointd_list, so an operation descends
// level by level.
int pointv2d_register() {
  VEM_TRACE("pointv2d");
  return 0;
}

int pointv3d_register() {
  VEM_TRACE("pointv3d");
  return 0;
}

// The message is the one for an array that already holds storage, so a used array is freed before
// it is made anew.
void pointv2d_new(pointv2d& a, int32_t count, int32_t capacity) {
  VEM_TRACE("pointv2d_new_0");
  pointv_impl::array_new(a, count, capacity, "NEW VECTOR2 ALREADY ALLOCATED");
}

void pointv3d_new(pointv3d& a, int32_t count, int32_t capacity) {
  VEM_TRACE("pointv3d_new_0");
  pointv_impl::array_new(a, count, capacity, "NEW VECTOR3 ALREADY ALLOCATED");
}

void pointv2d_resize(pointv2d& a, int32_t count, int32_t capacity) {
  VEM_TRACE("pointv2d_resize_0");
  pointv_impl::array_resize(a, count, capacity);
}

void pointv3d_resize(pointv3d& a, int32_t count, int32_t capacity) {
  VEM_TRACE("pointv3d_resize_0");
  pointv_impl::array_resize(a, count, capacity);
}

void pointv2d_free(pointv2d& a, uint8_t elements) {
  VEM_TRACE("pointv2d_free_0");
  pointv_impl::array_free(a, elements, [](pointd_list& l) { pointd_free(l); });
}

// The elements flag is captured and passed down, so the inner arrays treat their polylines as the
// caller asked.
void pointv3d_free(pointv3d& a, uint8_t elements) {
  VEM_TRACE("pointv3d_free_0");
  pointv_impl::array_free(a, elements, [elements](pointv2d& e) { pointv2d_free(e, elements); });
}

void pointv2d_copyto(pointv2d& dest, const pointv2d& src) {
  VEM_TRACE("pointv2d_copyto_0");
  pointv_impl::array_copyto(dest, src,
                            [](pointd_list& d, const pointd_list& s) { pointd_copyto(d, s); });
}

void pointv3d_copyto(pointv3d& dest, const pointv3d& src) {
  VEM_TRACE("pointv3d_copyto_0");
  pointv_impl::array_copyto(dest, src,
                            [](pointv2d& d, const pointv2d& s) { pointv2d_copyto(d, s); });
}

void pointv2d_print(FILE* out, const pointv2d& a, const char* name) {
  VEM_TRACE("pointv2d_print_0");
  // The lambda swaps name and list, because pointd_print takes the label first.
  pointv_impl::array_print(out, a, name, [](FILE* f, const pointd_list& l, const char* label) {
    pointd_print(f, label, l);
  });
}

void pointv3d_print(FILE* out, const pointv3d& a, const char* name) {
  VEM_TRACE("pointv3d_print_0");
  pointv_impl::array_print(out, a, name, [](FILE* f, const pointv2d& e, const char* label) {
    pointv2d_print(f, e, label);
  });
}
