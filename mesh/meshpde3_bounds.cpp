/*
 * Shifts a point to the base plane by its height times the shear, evaluates each non-null surface
 * there and feeds the resulting heights to the box.
 */
#include "mesh/meshpde3_bounds.h"

#include "domain/domain.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "symbolic/treeval.h"

void meshpde3_check_bounds3(pde* problem, bounds& box, double x, double y, double z) {
  VEM_TRACE("meshpde3_check_bounds3_0");
  const domain& d = *problem->dom;
  treeval_point at{};
  // With z = 2 and xshear = 0.5, x = 3 is evaluated at 2.
  at.x = x - z * d.xshear;
  at.y = y - z * d.yshear;
  for (int32_t k = 1; k <= d.surfaces.length; ++k) {
    if (d.surfaces[k] == nullptr) continue;
    const double h = treeval_eval(problem, d.surfaces[k], at);
    bounding_check_bounds(box, x, y, h);
  }
}
