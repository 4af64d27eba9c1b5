// bounding: decimal rounding by a quantum, the power-of-two grid and the tolerance search.
// The constants below (0.499, 9.999999999999998e-08, 0.499999) fix results elsewhere.
#include "geometry/bounding.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/vem.h"

// Keeps a domain's box, tolerance and grid in one bounds record and rounds coordinates by them.
// Points passed to the check functions widen the box, which refreshes the sizes, the tolerance
// and, in 3D, the grid origin. The quantum is not refreshed there: bounding_get_quantum derives it
// from the size, so it must run after the box has grown and before points are snapped. The
// snapping functions only read the record and share one helper that takes the rounding rule as a
// function pointer.
int bounding_register() {
  VEM_TRACE("bounding");
  return 0;
}

[[noreturn]] static void bad_quantum(double q, const char* name) {
  char text[80];
  std::snprintf(text, sizeof text, "QUANTUM %g IS NOT POSITIVE", q);
  vem_fatal_in(text, name);
}

// Steps 2 to 4 of the rounding, for x and q non-zero.
static double decade_round(double x, double q) {
  // Works on the magnitude and restores the sign last, so x and -x round alike. With x =
  // 1234567891 and q = 1, q grows to 100 and the result is 1234567900; with x = 2.5 and q = 1,
  // trunc(2.999) gives 2.
  double a = std::fabs(x);
  while (q * 1e8 < a) q *= 10.0;
  double r = q * std::trunc(a / q + 0.499);
  return x < 0 ? -r : r;
}

double bounding_qround(double x, double q) {
  VEM_TRACE("bounding_qround_0");
  // Written as a negated test so that a quantum that is not a number is trapped too.
  if (!(q >= 0.0)) bad_quantum(q, "bounding_qround_0");
  if (x == 0.0 || q == 0.0) return x;
  return decade_round(x, q);
}

double bounding_xround(double x, double origin, double q) {
  VEM_TRACE("bounding_xround_0");
  if (!(q >= 0.0)) bad_quantum(q, "bounding_xround_0");
  double d = x - origin;
  // Returns x itself, since origin + (x - origin) need not give back the same bits.
  if (d == 0.0 || q == 0.0) return x;
  return origin + decade_round(d, q);
}

bool bounding_size_meshable(const bounds& b) {
  return b.size >= bounding_min_size && b.size <= bounding_max_size;
}

void bounding_get_quantum(bounds& b) {
  VEM_TRACE("bounding_get_quantum_0");
  int e = 0;
  // frexp yields a mantissa in [0.5, 1), so 2^e lies strictly above the scaled size: size 1 gives
  // 2^-20 = 0.5 * 2^-19 and a quantum of 2^-19. A zero size gives 1.
  std::frexp(b.size / 1024 * 0.0009765625, &e);
  b.quantum = std::ldexp(1.0, e);
}

// The decade search of the absolute tolerance for the current size.
static void fit_tolerance(bounds& b) {
  // With a zero size the shrinking loop below would run the tolerance down to 0.
  if (!(b.size > 0.0)) return;
  // Starting from the present tolerance keeps it a decade multiple of its first value. From 0 and
  // size 50, t goes from 1e-6 to 1e-5, which lies between about 5e-6 and 5e-5.
  double t = b.tolerance != 0.0 ? b.tolerance : 1e-6;
  while (t < b.size * 9.999999999999998e-08) t *= 10.0;
  while (t > b.size * 1e-6) t *= 0.1;
  b.tolerance = t;
}

// The tests are independent: if lo starts above hi, a single value between them sets both.
static void widen(double& lo, double& hi, double v) {
  if (lo >= v) lo = v;
  if (hi <= v) hi = v;
}

void bounding_check_bounds(bounds& b, double x, double y) {
  VEM_TRACE("bounding_check_bounds_0");
  if (b.xmin <= x && x <= b.xmax && b.ymin <= y && y <= b.ymax) return;
  widen(b.xmin, b.xmax, x);
  widen(b.ymin, b.ymax, y);
  b.xsize = b.xmax - b.xmin;
  b.ysize = b.ymax - b.ymin;
  b.size = b.xsize > b.ysize ? b.xsize : b.ysize;
  fit_tolerance(b);
  b.reltol = 0.001;
}

void bounding_check_bounds(bounds& b, const rectd& r) {
  VEM_TRACE("bounding_check_bounds_1");
  bounding_check_bounds(b, r.xlo, r.ylo);
  bounding_check_bounds(b, r.xhi, r.yhi);
}

// Each growth of the box recentres the origin, so points snapped earlier may lie off the new grid.
// While the tolerance is still 0, bounding_qround returns the midpoints unrounded.
void bounding_check_bounds(bounds& b, double x, double y, double z) {
  VEM_TRACE("bounding_check_bounds_2");
  if (b.xmin <= x && x <= b.xmax && b.ymin <= y && y <= b.ymax && b.zmin <= z && z <= b.zmax)
    return;
  widen(b.xmin, b.xmax, x);
  widen(b.ymin, b.ymax, y);
  widen(b.zmin, b.zmax, z);
  b.xsize = b.xmax - b.xmin;
  b.ysize = b.ymax - b.ymin;
  b.zsize = b.zmax - b.zmin;
  double s = b.xsize > b.ysize ? b.xsize : b.ysize;
  b.size = s > b.zsize ? s : b.zsize;
  // The origin is rounded with the tolerance from before this update.
  b.xorigin = bounding_qround((b.xmin + b.xmax) * 0.5, b.tolerance);
  b.yorigin = bounding_qround((b.ymin + b.ymax) * 0.5, b.tolerance);
  b.zorigin = bounding_qround((b.zmin + b.zmax) * 0.5, b.tolerance);
  fit_tolerance(b);
  b.reltol = 1e-6;
}

void bounding_check_bounds(bounds& b, const rect3d& r) {
  VEM_TRACE("bounding_check_bounds_3");
  bounding_check_bounds(b, r.xlo, r.ylo, r.zlo);
  bounding_check_bounds(b, r.xhi, r.yhi, r.zhi);
}

// ---- Grid functions: x and q > 0 give the signed grid value ------------------------------

// |x| / q as a whole count of quanta after adding half, checked against the limit.
static uint32_t quanta(double x, double q, double half, const char* name) {
  if (!(q > 0.0)) bad_quantum(q, name);
  double t = std::fabs(x / q);
  // Also traps a ratio that is not a number. The limit is 15 below the largest uint32_t, so the
  // cast still fits after half is added.
  if (!(t <= bounding_limit)) vem_fatal_in("Quantize failure", name);
  return static_cast<uint32_t>(t + half);
}

static double ong(double x, double q) {
  VEM_TRACE("ong_0");
  double r = quanta(x, q, 0.5, "ong_0") * q;
  return x < 0 ? -r : r;
}

static double ing(double x, double q) {
  VEM_TRACE("ing_0");
  double r = quanta(x, q, 0.0, "ing_0") * q;
  return x < 0 ? -r : r;
}

static double offg(double x, double q) {
  VEM_TRACE("offg_0");
  double r = (quanta(x, q, 0.5, "offg_0") + 0.499999) * q;
  return x < 0 ? -r : r;
}

using grid_fn = double (*)(double, double);

// The rule sees offsets from the origin, so its symmetry about zero becomes symmetry about the
// grid origin.
static void snap(const bounds& b, point3d& p, grid_fn f) {
  p.x = f(p.x - b.xorigin, b.quantum) + b.xorigin;
  p.y = f(p.y - b.yorigin, b.quantum) + b.yorigin;
  p.z = f(p.z - b.zorigin, b.quantum) + b.zorigin;
}

static void snap(const bounds& b, pointd& p, grid_fn f) {
  p.x = f(p.x - b.xorigin, b.quantum) + b.xorigin;
  p.y = f(p.y - b.yorigin, b.quantum) + b.yorigin;
}

void bounding_off_grid(const bounds& b, point3d& p) {
  VEM_TRACE("bounding_off_grid_0");
  snap(b, p, offg);
}

void bounding_off_grid(const bounds& b, pointd& p) {
  VEM_TRACE("bounding_off_grid_1");
  snap(b, p, offg);
}

void bounding_on_grid(const bounds& b, point3d& p) {
  VEM_TRACE("bounding_on_grid_0");
  snap(b, p, ong);
}

void bounding_on_grid(const bounds& b, pointd& p) {
  VEM_TRACE("bounding_on_grid_1");
  snap(b, p, ong);
}

void bounding_in_grid(const bounds& b, point3d& p) {
  VEM_TRACE("bounding_in_grid_0");
  snap(b, p, ing);
}

void bounding_in_grid(const bounds& b, pointd& p) {
  VEM_TRACE("bounding_in_grid_1");
  snap(b, p, ing);
}

// A modifiable point3d variable selects the in-place overload instead; const points and
// temporaries come here.
point3d bounding_in_grid(const bounds& b, const point3d& p) {
  VEM_TRACE("bounding_in_grid_2");
  point3d q = p;
  snap(b, q, ing);
  return q;
}
