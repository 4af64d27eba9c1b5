// mesh1: the cell count of a segment is the integral of 1/spacing, taken by the trapezoid
// rule over samples no farther apart than the smallest size; the nodes stand where that
// integral passes equal steps.
#include "mesh/mesh1.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/vem.h"

// Wraps the overload below with scratch that lives for one call. That overload works in three
// passes: it samples the spacing into w.s, accumulates the running cell count in w.t, then inverts
// that count by linear interpolation to place the nodes.
void mesh1_spreadout(vectord& positions, vectord& spacings, double s_start, double s_default,
                     double s_end, double length, double growth) {
  mesh1_work w;
  mesh1_spreadout(positions, spacings, s_start, s_default, s_end, length, growth, w);
}

void mesh1_spreadout(vectord& positions, vectord& spacings, double s_start, double s_default,
                     double s_end, double length, double growth, mesh1_work& w) {
  const double a = s_start != 0 ? s_start : s_default;
  const double b = s_end != 0 ? s_end : s_default;
  // s_default takes part even when both ends are given, so a zero default stops here too.
  const double h = std::min({s_default, a, b});
  if (!(h > 0)) vem_fatal_text("mesh1_spreadout: every spacing must be positive");
  const double q = std::trunc(length / h) + 1;
  // Two samples at least, since n - 1 divides below; the cap comes before the cast so that it
  // cannot overflow.
  const int32_t n = q < 2 ? 2 : q > 1e9 ? 1000000000 : static_cast<int32_t>(q);
  const size_t count = static_cast<size_t>(n);
  w.x.resize(count);
  w.s.resize(count);
  w.t.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) * length / static_cast<double>(n - 1);
    w.x[i] = x;
    w.s[i] = std::min({a + growth * x, b + growth * (length - x), s_default});
  }
  w.t[0] = 0;
  for (size_t i = 1; i < count; ++i)
    w.t[i] = w.t[i - 1] + (w.x[i] - w.x[i - 1]) / ((w.s[i] + w.s[i - 1]) / 2);
  const double total = w.t[count - 1];
  // Rounding makes the cells whole: a total of 3.4 gives m = 3, dt = 1.133 and targets 1.133 and
  // 2.267.
  const int32_t m = std::max<int32_t>(1, static_cast<int32_t>(std::floor(total + 0.5)));
  const double dt = total / m;
  vectord_resize(positions, m, std::max(m, positions.capacity));
  vectord_resize(spacings, m, std::max(m, spacings.capacity));
  // Targets only rise, so j carries over between nodes.
  size_t j = 0;
  for (int32_t k = 1; k < m; ++k) {
    const double target = k * dt;
    while (j + 2 < count && w.t[j + 1] <= target) ++j;
    const double f = (target - w.t[j]) / (w.t[j + 1] - w.t[j]);
    positions(k) = w.x[j] + f * (w.x[j + 1] - w.x[j]);
    spacings(k) = w.s[j] + f * (w.s[j + 1] - w.s[j]);
  }
}

int mesh1_register() {
  VEM_TRACE("mesh1");
  return 0;
}
