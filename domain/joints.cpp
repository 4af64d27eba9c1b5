// joints: joint records, reuse within the tolerance, quantization, copy and print.
#include "domain/joints.h"

#include <cmath>

#include "base/strings.h"
#include "containers/point3d.h"

// Keeps the joint table of a domain: it appends joints, reuses one that lies close enough to a
// wanted point, and derives the coordinate grid from the joint distances. The joints_make_joint
// forms search first and touch the bounds only when they add a joint. joints_quantize reads the
// finished table and box, so it belongs after the joints are made.
int joints_register() {
  VEM_TRACE("joints");
  return 0;
}

uint16_t joints_new_joint(joints_table& t, double x, double y, double z) {
  VEM_TRACE("joints_new_joint_0");
  uint16_t n = dtable_append(t, "NEW_JOINT");
  joint& j = t(n);
  j.number = n;
  j.made = 1;
  j.kind = 0;
  j.corner = 0;
  j.x = x;
  j.y = y;
  j.z = z;
  return n;
}

uint16_t joints_new_joint(joints_table& t, double x, double y) {
  VEM_TRACE("joints_new_joint_1");
  return joints_new_joint(t, x, y, 0.0);
}

// The tolerance applies per axis, so the match region is a cube: a joint 0.9 tol away on each axis
// matches although its distance is about 1.56 tol. The lowest number wins, and 0 means no match.
static uint16_t find_joint(const joints_table& t, double x, double y, double z, double tol) {
  for (int32_t k = 1; k <= t.count; ++k) {
    const joint& j = t(k);
    if (std::fabs(j.x - x) < tol && std::fabs(j.y - y) < tol && std::fabs(j.z - z) < tol)
      return static_cast<uint16_t>(k);
  }
  return 0;
}

uint16_t joints_make_joint(joints_table& t, double x, double y, double z, bounds& b) {
  VEM_TRACE("joints_make_joint_0");
  if (uint16_t k = find_joint(t, x, y, z, b.tolerance)) return k;
  bounding_check_bounds(b, x, y, z);
  return joints_new_joint(t, x, y, z);
}

uint16_t joints_make_joint(joints_table& t, double x, double y, bounds& b) {
  VEM_TRACE("joints_make_joint_1");
  // The search uses z = 0, so a joint off the plane by the tolerance or more is not reused.
  if (uint16_t k = find_joint(t, x, y, 0.0, b.tolerance)) return k;
  bounding_check_bounds(b, x, y);
  return joints_new_joint(t, x, y, 0.0);
}

void joints_quantize(joints_table& t, bounds& b) {
  VEM_TRACE("joints_quantize_0");
  double closest = 1e300;
  for (int32_t i = 1; i <= t.count; ++i) {
    if (t(i).kind == 4) continue;
    for (int32_t j = i + 1; j <= t.count; ++j) {
      if (t(j).kind == 4) continue;
      double d2 = point3d_distance2(t(i).x, t(i).y, t(i).z, t(j).x, t(j).y, t(j).z);
      // Coinciding joints say nothing of the resolution (and log10 of 0 has no value).
      if (d2 > 0 && d2 < closest) closest = d2;
    }
  }
  // A thousandth of the closest distance, cut to a power of ten. Distance 0.5 gives 0.0005, log10
  // about -3.3, k = -3 and a spacing of 0.001; distance 2000 gives 2, k = 0 and a spacing of 1.
  double k = std::trunc(std::log10(0.001 * std::sqrt(closest)));
  b.spacing = std::pow(10.0, k);
  // The quantum has to be set before the three origins, which are rounded with it.
  bounding_get_quantum(b);
  b.xorigin = bounding_qround(0.5 * (b.xmin + b.xmax), b.quantum);
  b.yorigin = bounding_qround(0.5 * (b.ymin + b.ymax), b.quantum);
  b.zorigin = bounding_qround(0.5 * (b.zmin + b.zmax), b.quantum);
  // The joints stay where the script put them: moved onto the grid they would leave the
  // arcs and curves made through them, and the domain would no longer be the one drawn.
}

uint16_t joints_copy_joint(joints_table& t, const joint& source) {
  VEM_TRACE("joints_copy_joint_0");
  joint src = source;  // source may lie in t, which moves as it grows
  uint16_t n = joints_new_joint(t, src.x, src.y, src.z);
  joint& j = t(n);
  // The list is copied by vectorn_copyto because joints_free releases the lists of each record
  // separately.
  vectorn_copyto(j.edges, src.edges);
  j.bc = src.bc;
  j.field3 = src.field3;
  j.periodic = src.periodic;
  j.image = src.image;
  return n;
}

void joints_free(joints_table& t) {
  VEM_TRACE("joints_free_0");
  for (int32_t k = 1; k <= t.count; ++k) {
    vectorn_free(t(k).edges);
    vectorn_free(t(k).faces);
  }
  dtable_drop(t);
}

void joints_print(FILE* out, const joints_table& t, uint16_t number) {
  VEM_TRACE("joints_print_0");
  const joint& j = t(number);
  strings text{};
  strings_scope hold(text);
  // One buffer serves x, y and z in turn, so each value must be printed before the next is
  // formatted.
  strings_fmt(text, j.x);
  std::fprintf(out, "Joint%5d x=%s", j.number, strings_text(text));
  strings_fmt(text, j.y);
  std::fprintf(out, " y=%s", strings_text(text));
  strings_fmt(text, j.z);
  std::fprintf(out, " z=%s  BC code=%d", strings_text(text), j.bc);
  if (j.periodic != 0) std::fprintf(out, " periodic=%d", j.periodic);
  if (j.image != 0) std::fprintf(out, " image=%d", j.image);
  std::fprintf(out, "\n");
  dtable_print_numbers(out, j.edges, "Edges");
  dtable_print_numbers(out, j.faces, "Faces");
}
