// measures: variable ranges.
#include "assembly/measures.h"

#include <cmath>

#include "runtime/vem.h"

namespace {

void sized(vectord& v, int32_t n) {
  if (v.length < n) vectord_resize(v, n, n);
}

}  // namespace

void measures_get_range(pde* problem, const vector2d& values) {
  VEM_TRACE("measures_get_range");
  pdedat_varvecs& vv = problem->varvec;
  const int32_t n = problem->nvars;
  for (vectord* v : {&vv.meanabs, &vv.minimum, &vv.maximum, &vv.range}) sized(*v, n);
  for (int32_t v = 1; v <= n; ++v) {
    double sum = 0.0, lo = 0.0, hi = 0.0;
    const int32_t count = v <= values.length ? values(v).length : 0;
    for (int32_t k = 1; k <= count; ++k) {
      const double x = values(v)(k);
      sum += std::fabs(x);
      if (k == 1 || x < lo) lo = x;
      if (k == 1 || x > hi) hi = x;
    }
    const double mean = count > 0 ? sum / count : 0.0;
    const double span = v <= vv.range_span.length ? vv.range_span(v) : 0.0;
    double range = hi - lo;
    if (range < 0.1 * span) range = 0.1 * span;
    if (range == 0.0) range = mean;
    if (range < problem->errlim * mean) range = problem->errlim * mean;
    if (range == 0.0) range = 1.0;
    vv.meanabs(v) = mean;
    vv.minimum(v) = lo;
    vv.maximum(v) = hi;
    vv.range(v) = range;
  }
}

int measures_register() {
  VEM_TRACE("measures");
  return 0;
}
