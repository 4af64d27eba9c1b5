// lintabs: interpolation and derivatives in tables of one to three axes.
// The lookups guard every shape they meet, so an unchecked table never reads outside.
#include "symbolic/lintabs.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/vem.h"

// ---- Search -----------------------------------------------------------------------------

// The interval k with axis(k) <= v <= axis(k + 1), searched from the hint: 0 below the
// axis, n above it. A point equal to an inner grid point falls into the interval that ends
// there when the search runs upward.
static int32_t locate(float v, const arrays& axis, int32_t hint) {
  int32_t n = axis.size;
  if (n < 2) return (n == 0 || v < axis(1)) ? 0 : n;
  int32_t j = hint;
  if (j < 1) j = 1;
  if (j >= n) j = n - 1;
  while (v < axis(j)) {
    if (j <= 1) return 0;
    --j;
  }
  for (;;) {
    ++j;
    if (v <= axis(j)) break;
    if (j >= n) return n;
  }
  // A repeated grid point is a jump. At the point itself every search ends in the last
  // zero-width interval there, whichever side it came from, so the value never depends on
  // the previous lookup.
  int32_t k = j - 1;
  if (k > 1 && axis(k) == v && axis(k - 1) == v) --k;
  while (k + 2 <= n && axis(k + 1) == v && axis(k + 2) == v) ++k;
  return k;
}

// Where v lies between two grid points: the interval k and the weight of point k + 1.
// Outside the axis k is 0 or n and the weight is 0.
struct span {
  int32_t k;
  int32_t n;
  double w;
  bool inside() const { return k >= 1 && k < n; }
};

static span find_span(float v, const arrays& axis, int32_t& hint) {
  span s{locate(v, axis, hint), axis.size, 0.0};
  if (s.inside()) {
    hint = s.k;
    double width = static_cast<double>(axis(s.k + 1)) - axis(s.k);
    // A zero-width interval is a jump: the value on its far side holds, the slope is 0.
    s.w = width > 0 ? (static_cast<double>(v) - axis(s.k)) / width : 1.0;
  }
  return s;
}

// 1 / width of the interval, 0 for a zero width.
static double inverse_width(const arrays& axis, int32_t k) {
  double width = static_cast<double>(axis(k + 1)) - axis(k);
  return width > 0 ? 1.0 / width : 0.0;
}

// ---- One axis ---------------------------------------------------------------------------

// The row's value at v; a row shorter than the axis gives 0.
static double row_value(const arrays& axis, const arrays& row, float v, int32_t& hint) {
  if (axis.size < 1 || row.size < axis.size) return 0;
  span s = find_span(v, axis, hint);
  if (s.k == 0) return row(1);
  if (s.k >= s.n) return row(s.n);
  return (1.0 - s.w) * row(s.k) + s.w * row(s.k + 1);
}

static double row_slope(const arrays& axis, const arrays& row, float v, int32_t& hint) {
  if (axis.size < 2 || row.size < axis.size) return 0;
  span s = find_span(v, axis, hint);
  if (!s.inside()) return 0;
  return (static_cast<double>(row(s.k + 1)) - row(s.k)) * inverse_width(axis, s.k);
}

// ---- Blending along an outer axis -------------------------------------------------------

// get(part) interpolated along the outer axis of span s: part_of(i) is the row or plane at
// outer point i (null when missing, which gives 0); outside the axis the end part holds.
template <class PartOf, class Get>
static double blend(const span& s, PartOf part_of, Get get) {
  int32_t lo = s.k == 0 ? 1 : s.k >= s.n ? s.n : s.k;
  const auto* a = part_of(lo);
  if (a == nullptr) return 0;
  double f = get(*a);
  if (!s.inside()) return f;
  const auto* b = part_of(s.k + 1);
  if (b == nullptr) return 0;
  return (1.0 - s.w) * f + s.w * get(*b);
}

// ---- Two axes ---------------------------------------------------------------------------

// Row r of a plane, or null when the plane has no such row.
static const arrays* row_of(const array2s& plane, int32_t r) {
  return (r >= 1 && r <= plane.size) ? &plane(r) : nullptr;
}

// The plane's value at (v1, v2): rows interpolated at v1, then linearly along axis 2.
static double plane_value(lintabs& t, const array2s& plane, const float* c) {
  span s = find_span(c[1], t.axis[1], t.hint[1]);
  if (s.n < 1) return 0;
  return blend(
      s, [&](int32_t r) { return row_of(plane, r); },
      [&](const arrays& row) { return row_value(t.axis[0], row, c[0], t.hint[0]); });
}

// The plane's derivative along axis 1 (slopes of the rows interpolated along axis 2) or
// axis 2 (the difference quotient of the row values; 0 outside axis 2).
static double plane_slope(lintabs& t, const array2s& plane, const float* c, int axis) {
  span s = find_span(c[1], t.axis[1], t.hint[1]);
  if (s.n < 1) return 0;
  if (axis == 2) {
    if (!s.inside()) return 0;
    const arrays* a = row_of(plane, s.k);
    const arrays* b = row_of(plane, s.k + 1);
    if (a == nullptr || b == nullptr) return 0;
    double f = row_value(t.axis[0], *a, c[0], t.hint[0]);
    double g = row_value(t.axis[0], *b, c[0], t.hint[0]);
    return (g - f) * inverse_width(t.axis[1], s.k);
  }
  return blend(
      s, [&](int32_t r) { return row_of(plane, r); },
      [&](const arrays& row) { return row_slope(t.axis[0], row, c[0], t.hint[0]); });
}

// ---- Three axes -------------------------------------------------------------------------

static const array2s* plane_of(const lintabs& t, int32_t p) {
  return (p >= 1 && p <= t.values3.size) ? &t.values3(p) : nullptr;
}

// axis 0 asks for the value; 1, 2 the plane derivative interpolated between the planes;
// 3 the difference quotient of the plane values (0 outside axis 3).
static double volume_eval(lintabs& t, const float* c, int axis) {
  span s = find_span(c[2], t.axis[2], t.hint[2]);
  if (s.n < 1) return 0;
  if (axis == 3) {
    if (!s.inside()) return 0;
    const array2s* a = plane_of(t, s.k);
    const array2s* b = plane_of(t, s.k + 1);
    if (a == nullptr || b == nullptr) return 0;
    return (plane_value(t, *b, c) - plane_value(t, *a, c)) * inverse_width(t.axis[2], s.k);
  }
  return blend(
      s, [&](int32_t p) { return plane_of(t, p); },
      [&](const array2s& plane) {
        return axis == 0 ? plane_value(t, plane, c) : plane_slope(t, plane, c, axis);
      });
}

// ---- Interfaces -------------------------------------------------------------------------

float lintabs_linterp(lintabs& table, const float coords[3]) {
  VEM_TRACE("lintabs_linterp_0");
  switch (table.dims) {
    case 0: return 0;
    case 1:
      return static_cast<float>(row_value(table.axis[0], table.values1, coords[0], table.hint[0]));
    case 2: return static_cast<float>(plane_value(table, table.values2, coords));
    case 3: return static_cast<float>(volume_eval(table, coords, 0));
    default: vem_fatal_text("Illegal Dimensionality");
  }
}

float lintabs_linderiv(lintabs& table, const float coords[3], uint16_t axis) {
  VEM_TRACE("lintabs_linderiv_0");
  if (axis < 1 || axis > table.dims) vem_fatal_text("WRONG DERIVATIVE");
  switch (table.dims) {
    case 1:
      return static_cast<float>(row_slope(table.axis[0], table.values1, coords[0], table.hint[0]));
    case 2: return static_cast<float>(plane_slope(table, table.values2, coords, axis));
    case 3: return static_cast<float>(volume_eval(table, coords, axis));
    default: vem_fatal_text("Illegal Dimensionality");
  }
}

// ---- Checks at definition ---------------------------------------------------------------

[[gnu::format(printf, 2, 3)]] static bool refuse(strings& message, const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  strings_copyto(message, text);
  return false;
}

// A plane of rows: as many rows as axis 2 has points, each as long as axis 1. Plane 0
// stands for the values of a two-axis table.
static bool check_plane(const array2s& plane, const lintabs& t, int32_t p, strings& message) {
  int32_t rows = t.axis[1].size, cols = t.axis[0].size;
  if (plane.size != rows) {
    if (p == 0) return refuse(message, "Table data: expected %d rows, found %d", rows, plane.size);
    return refuse(message, "Table data: expected %d rows in plane %d, found %d", rows, p,
                  plane.size);
  }
  for (int32_t r = 1; r <= rows; ++r) {
    if (plane(r).size == cols) continue;
    if (p == 0)
      return refuse(message, "Table data: expected %d values in row %d, found %d", cols, r,
                    plane(r).size);
    return refuse(message, "Table data: expected %d values in row %d of plane %d, found %d", cols,
                  r, p, plane(r).size);
  }
  return true;
}

bool lintabs_check(const lintabs& t, strings& message) {
  VEM_TRACE("lintabs_check_0");
  if (t.dims < 1 || t.dims > 3)
    return refuse(message, "Table needs one to three axes, found %d", t.dims);
  for (int k = 0; k < t.dims; ++k) {
    const arrays& a = t.axis[k];
    if (a.size < 2)
      return refuse(message, "Table axis %d needs at least 2 points, found %d", k + 1, a.size);
    for (int32_t i = 2; i <= a.size; ++i)
      if (!(a(i) >= a(i - 1)))
        return refuse(message, "Table axis %d must not decrease: point %d (%g) is below %g", k + 1,
                      i, static_cast<double>(a(i)), static_cast<double>(a(i - 1)));
  }
  if (t.dims == 1) {
    if (t.values1.size == t.axis[0].size) return true;
    return refuse(message, "Table data: expected %d values, found %d", t.axis[0].size,
                  t.values1.size);
  }
  if (t.dims == 2) return check_plane(t.values2, t, 0, message);
  if (t.values3.size != t.axis[2].size)
    return refuse(message, "Table data: expected %d planes, found %d", t.axis[2].size,
                  t.values3.size);
  for (int32_t p = 1; p <= t.values3.size; ++p)
    if (!check_plane(t.values3(p), t, p, message)) return false;
  return true;
}

void lintabs_free(lintabs& table) {
  VEM_TRACE("lintabs_free_0");
  for (arrays& a : table.axis) arrays_free(a);
  arrays_free(table.values1);
  array2s_free(table.values2);
  array3s_free(table.values3);
  table.dims = 0;
  for (int32_t& h : table.hint) h = 0;
}

int lintabs_register() {
  VEM_TRACE("lintabs");
  return 0;
}
