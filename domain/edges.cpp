// edges: edge and loop records, the makers, and the plane geometry of edges.
#include "domain/edges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/math.h"
#include "containers/point3d.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem_alloc.h"
#include "symbolic/simptree.h"

const char* const edges_shape_names[8] = {"line",  "arc",   "erc", "conic",
                                          "spline", "line3", "eqn", "extrud"};

// Signed edge numbers are 16-bit, so the table stops at the largest positive one.
constexpr int32_t edge_limit = 32767;

int edges_register() {
  VEM_TRACE("edges");
  return 0;
}

static pointd joint_at(const joints_table& joints, uint16_t k) {
  VEM_ASSERT(k >= 1 && k <= joints.count, "a joint number names a joint of the table");
  return pointd{joints(k).x, joints(k).y};
}

// ---- Records ----------------------------------------------------------------------------

uint16_t edges_new_edge(edges_table& t, uint16_t from, uint16_t to) {
  VEM_TRACE("edges_new_edge_0");
  uint16_t n = dtable_append(t, "NEW_EDGE", edge_limit);
  edge& e = t(n);
  e.number = n;
  e.from = from;
  e.to = to;
  e.shape = edges_line;
  return n;
}

static void release_curve(edges_curve*& c) {
  if (c == nullptr) return;
  if (--c->uses == 0) {
    c->eqn = trees_free(c->eqn);
    c->grad = trees_free(c->grad);
    vem_free(c);
    vem_xmem -= static_cast<int64_t>(sizeof(edges_curve));
  }
  c = nullptr;
}

uint16_t edges_copy_edge(edges_table& t, const edge& source) {
  VEM_TRACE("edges_copy_edge_0");
  edge src = source;  // source may lie in t, which moves as it grows
  uint16_t n = edges_new_edge(t, src.from, src.to);
  edge& e = t(n);
  e = src;
  e.number = n;
  // Owned storage gets its own copy; the copied record still points at the source's.
  e.name = strings{};
  strings_copyto(e.name, src.name);
  e.faces = vectorn{};
  vectorn_copyto(e.faces, src.faces);
  e.layer_bc = vectorn{};
  vectorn_copyto(e.layer_bc, src.layer_bc);
  e.points = pointd_list{};
  pointd_copyto(e.points, src.points);
  e.cumlen = vectord{};
  vectord_copyto(e.cumlen, src.cumlen);
  e.bulges = vectord{};
  vectord_copyto(e.bulges, src.bulges);
  for (int i = 0; i < 5; ++i) {
    e.spline[i] = vectord{};
    vectord_copyto(e.spline[i], src.spline[i]);
  }
  if (e.curve != nullptr) ++e.curve->uses;
  return n;
}

void edges_free(edges_table& t) {
  VEM_TRACE("edges_free_0");
  for (int32_t k = 1; k <= t.count; ++k) {
    edge& e = t(k);
    strings_free(e.name);
    vectorn_free(e.faces);
    vectorn_free(e.layer_bc);
    release_curve(e.curve);
    pointd_free(e.points);
    vectord_free(e.cumlen);
    vectord_free(e.bulges);
    for (vectord& v : e.spline) vectord_free(v);
  }
  dtable_drop(t);
}

void edges_bound_edge(edge& e, const joints_table& joints, bounds& b) {
  VEM_TRACE("edges_bound_edge_0");
  pointd p = joint_at(joints, e.from), q = joint_at(joints, e.to);
  e.box.xlo = std::min(p.x, q.x);
  e.box.ylo = std::min(p.y, q.y);
  e.box.xhi = std::max(p.x, q.x);
  e.box.yhi = std::max(p.y, q.y);
  if (e.shape == edges_arc || e.shape == edges_erc) bound_arc(e.box, e.arc);
  if (e.shape == edges_eqn)
    for (int32_t i = 1; i <= e.points.count; ++i) rect3d_extend_xy(e.box, e.points(i));
  edges_shortest(b) = std::min(edges_shortest(b), e.length);
}

uint16_t edges_if_edge(const joint& j, uint16_t edge_number) {
  VEM_TRACE("edges_if_edge_0");
  return vectorn_inlist(j.edges, edge_number) != 0 ? edge_number : 0;
}

// ---- Arcs -------------------------------------------------------------------------------

static double param_angle(const edges_ellipse& c, double x, double y) {
  return math_rangle(0.0, 0.0, c.b * (x - c.cx), c.a * (y - c.cy));
}

// The offset of the point's parametric angle from the start, in the sweep's sense, in
// [0, 2 pi).
static double sweep_offset(const edges_ellipse& c, double x, double y) {
  double t = param_angle(c, x, y);
  double d = std::fmod(c.sweep >= 0 ? t - c.t0 : c.t0 - t, math_twopi);
  if (d < 0) d += math_twopi;
  return d < math_twopi ? d : 0.0;
}

bool on_arc(const edges_ellipse& arc, double x, double y, double tol) {
  VEM_TRACE("on_arc_0");
  double offset = sweep_offset(arc, x, y), s = std::fabs(arc.sweep);
  // Within the sweep, or just before the start when tol widens it.
  auto within = [&](double d) { return !(d * s <= -tol) && std::fabs(d) < s + tol; };
  return within(offset) || within(offset - math_twopi);
}

void bound_arc(rect3d& box, const edges_ellipse& arc) {
  VEM_TRACE("bound_arc_0");
  if (on_arc(arc, arc.cx + arc.a, arc.cy, 0)) box.xhi = std::max(box.xhi, arc.cx + arc.a);
  if (on_arc(arc, arc.cx - arc.a, arc.cy, 0)) box.xlo = std::min(box.xlo, arc.cx - arc.a);
  if (on_arc(arc, arc.cx, arc.cy + arc.b, 0)) box.yhi = std::max(box.yhi, arc.cy + arc.b);
  if (on_arc(arc, arc.cx, arc.cy - arc.b, 0)) box.ylo = std::min(box.ylo, arc.cy - arc.b);
}

// ---- Makers -----------------------------------------------------------------------------

void edges_make_line_params(edge& e, const joints_table& joints) {
  VEM_TRACE("edges_make_line_params_0");
  pointd p = joint_at(joints, e.from), q = joint_at(joints, e.to);
  e.shape = edges_line;
  lined_line_params(e.ln, p, q);
  e.length = pointd_distance(p, q);
}

void make_line3_params(edge& e, const joints_table& joints) {
  VEM_TRACE("make_line3_params_0");
  const joint& p = joints(e.from);
  const joint& q = joints(e.to);
  e.shape = edges_line3;
  lined_line3_params(e.ln3, point3d{p.x, p.y, p.z}, point3d{q.x, q.y, q.z});
  e.length = point3d_distance(p.x, p.y, p.z, q.x, q.y, q.z);
}

// The first edge of the shape that also satisfies same, as +k or -k; 0 when none.
template <class Same>
static int16_t find_equal(const edges_table& t, uint8_t shape, uint16_t from, uint16_t to,
                          Same same) {
  for (int32_t k = 1; k <= t.count; ++k) {
    const edge& e = t(k);
    if (e.shape != shape || !same(e)) continue;
    if (e.from == from && e.to == to) return static_cast<int16_t>(k);
    if (e.from == to && e.to == from) return static_cast<int16_t>(-k);
  }
  return 0;
}

static bool any_edge(const edge&) { return true; }

// A line or line3 edge: an equal one, else a new edge given its parameters and box.
static int16_t make_straight(edges_table& t, const joints_table& joints, uint16_t from,
                             uint16_t to, bounds& b, uint8_t shape,
                             void (*params)(edge&, const joints_table&)) {
  if (int16_t k = find_equal(t, shape, from, to, any_edge)) return k;
  uint16_t n = edges_new_edge(t, from, to);
  params(t(n), joints);
  edges_bound_edge(t(n), joints, b);
  return static_cast<int16_t>(n);
}

int16_t edges_make_line_edge(edges_table& t, const joints_table& joints, uint16_t from,
                             uint16_t to, bounds& b) {
  VEM_TRACE("edges_make_line_edge_0");
  return make_straight(t, joints, from, to, b, edges_line, edges_make_line_params);
}

int16_t edges_make_line3_edge(edges_table& t, const joints_table& joints, uint16_t from,
                              uint16_t to, bounds& b) {
  VEM_TRACE("edges_make_line3_edge_0");
  return make_straight(t, joints, from, to, b, edges_line3, make_line3_params);
}

int16_t edges_make_extrud_edge(edges_table& t, const joints_table& joints, uint16_t from,
                               uint16_t to, bounds& b, int32_t extrusion, uint16_t base,
                               uint16_t tag) {
  VEM_TRACE("edges_make_extrud_edge_0");
  auto same = [&](const edge& e) {
    return e.extrusion == extrusion && e.base == base && e.tag == tag;
  };
  if (int16_t k = find_equal(t, edges_extrud, from, to, same)) return k;
  uint16_t n = edges_new_edge(t, from, to);
  edge& e = t(n);
  edges_bound_edge(e, joints, b);  // still a line of length 0
  e.shape = edges_extrud;
  e.extrusion = extrusion;
  e.base = base;
  e.tag = tag;
  return static_cast<int16_t>(n);
}

// The curve record of an edge that holds this very pair of trees, or null.
static edges_curve* held_curve(const edges_table& t, const trees* eqn) {
  for (int32_t k = 1; k <= t.count; ++k)
    if (t(k).shape == edges_eqn && t(k).curve != nullptr && t(k).curve->eqn == eqn)
      return t(k).curve;
  return nullptr;
}

static void drop_unheld(const edges_table& t, trees* eqn, trees* grad) {
  if (held_curve(t, eqn) != nullptr) return;
  trees_free(eqn);
  trees_free(grad);
}

int16_t edges_make_eqn_edge(edges_table& t, const joints_table& joints, uint16_t from,
                            uint16_t to, bounds& b, const rectd& rect, trees* eqn, trees* grad) {
  VEM_TRACE("edges_make_eqn_edge_0");
  auto same = [&](const edge& e) { return e.curve != nullptr && trees_compare(e.curve->eqn, eqn); };
  if (int16_t k = find_equal(t, edges_eqn, from, to, same)) {
    drop_unheld(t, eqn, grad);
    return k;
  }
  bool traced = from != 0 && to != 0;
  if (traced && pointd_distance(joint_at(joints, from), joint_at(joints, to)) == 0) {
    drop_unheld(t, eqn, grad);
    std::string m = "An equation edge needs two distinct joints: joints " + std::to_string(from) +
                    " and " + std::to_string(to) + " lie at the same point";
    pdedat_exec_err(m.c_str());
  }
  edges_curve* curve = held_curve(t, eqn);
  if (curve == nullptr) {
    vem_alloc(curve, 1);
    vem_xmem += static_cast<int64_t>(sizeof(edges_curve));
    curve->eqn = eqn;
    curve->grad = grad;
  }
  ++curve->uses;
  uint16_t n = edges_new_edge(t, from, to);
  edge& e = t(n);
  e.shape = edges_eqn;
  e.curve = curve;
  if (traced) {
    edges_trace_edge(e, joints, rect);
    edges_bound_edge(e, joints, b);
    double w = 0.1 * e.length;
    e.box.xlo -= w;
    e.box.ylo -= w;
    e.box.xhi += w;
    e.box.yhi += w;
  } else {
    e.length = 0.1 * std::max(b.xsize, b.ysize);
  }
  return static_cast<int16_t>(n);
}

// ---- Loops ------------------------------------------------------------------------------

uint16_t edges_new_loop(loops_table& t) {
  VEM_TRACE("edges_new_loop_0");
  uint16_t n = dtable_append(t, "NEW_LOOP");
  t(n).number = n;
  return n;
}

uint16_t edges_copy_loop(loops_table& t, const loop& source) {
  VEM_TRACE("edges_copy_loop_0");
  loop src = source;  // source may lie in t, which moves as it grows
  uint16_t n = edges_new_loop(t);
  strings_copyto(t(n).name, src.name);
  vectori_copyto(t(n).edges, src.edges);
  return n;
}

uint16_t edges_find_loop_name(const loops_table& t, strings& name) {
  VEM_TRACE("edges_find_loop_name_0");
  return dtable_find_name(t, name);
}

void edges_add_to_loop(loops_table& t, uint16_t number, int16_t signed_edge) {
  VEM_TRACE("edges_add_to_loop_0");
  vectori_enlist(t(number).edges, signed_edge);
}

void edges_free(loops_table& t) {
  VEM_TRACE("edges_free_1");
  for (int32_t k = 1; k <= t.count; ++k) {
    strings_free(t(k).name);
    vectori_free(t(k).edges);
  }
  dtable_drop(t);
}

void edges_print(FILE* out, const loops_table& t, uint16_t number) {
  VEM_TRACE("edges_print_1");
  const loop& l = t(number);
  std::fprintf(out, "Loop%5d has %4d Edges", l.number, l.edges.length);
  if (l.name.length > 0) std::fprintf(out, ", name=%s", strings_text(l.name));
  std::fprintf(out, "\n");
  for (int32_t i = 1; i <= l.edges.length; ++i) {
    std::fprintf(out, "%5d", l.edges(i));
    if (i % 10 == 0 || i == l.edges.length) std::fprintf(out, "\n");
  }
}

// ---- Curve geometry ---------------------------------------------------------------------

static pointd midpoint(const pointd& a, const pointd& b) {
  return pointd{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
}

bool edges_push_to_curve(pointd& p, const trees* eqn, const trees* grad, const rectd& rect) {
  VEM_TRACE("edges_push_to_curve_0");
  double cx = 0.5 * (rect.xlo + rect.xhi), cy = 0.5 * (rect.ylo + rect.yhi);
  double w = rect.xhi - rect.xlo, h = rect.yhi - rect.ylo;
  double tau = 1e-12 * std::max(w, h) * std::max(w, h);
  double at[7] = {p.x, p.y, 0, 0, 0, 0, 0};
  for (int32_t step = 0; step < edges_newton_limit; ++step) {
    double f = simptree_simpeval(eqn, at);
    double fx = simptree_simpeval(grad->slot[1], at), fy = simptree_simpeval(grad->slot[2], at);
    double g = fx * fx + fy * fy;
    if (g < 1e-06) {
      p = pointd{at[0], at[1]};
      return false;
    }
    double dx = f * fx / g, dy = f * fy / g;
    at[0] -= dx;
    at[1] -= dy;
    bool inside = std::fabs(at[0] - cx) < w && std::fabs(at[1] - cy) < h;
    if (dx * dx + dy * dy >= tau && inside) continue;
    if (std::fabs(at[0] - cx) < 0.51 * w && std::fabs(at[1] - cy) < 0.51 * h) {
      p = pointd{at[0], at[1]};
      return true;
    }
    return false;
  }
  return false;
}

static void project(pointd& p, const edge& e, const rectd& rect) {
  edges_push_to_curve(p, e.curve->eqn, e.curve->grad, rect);
}

// The length of a segment of chord c whose middle point stands bulge * c off the chord:
// the parabola through the three points.
static double segment_length(double c, double bulge) {
  double s = 4.0 * std::fabs(bulge);
  if (s <= 0.01) return c * (1.0 + s * s / 6.0);
  return 0.5 * c * (std::sqrt(1.0 + s * s) + std::asinh(s) / s);
}

static double bulge_of(const pointd& m, const pointd& a, const pointd& b) {
  return pointd_distance2(a, b) > 0 ? lined_line_elevation(m, a, b) : 0.0;
}

double curve_length(const pointd& a, const pointd& m, const pointd& b) {
  VEM_TRACE("curve_length_0");
  return segment_length(pointd_distance(a, b), bulge_of(m, a, b));
}

static void adapt(edge& e, int32_t k, const rectd& rect, int32_t depth) {
  pointd a = e.points(k), b = e.points(k + 1), c = e.points(k + 2);
  double d = pointd_distance2(a, c) > 0 ? std::fabs(lined_line_distance(b, a, c))
                                        : pointd_distance(a, b);
  if (d <= 0.02 * e.length || depth >= edges_adapt_depth) return;
  pointd m1 = midpoint(a, b), m2 = midpoint(b, c);
  project(m1, e, rect);
  project(m2, e, rect);
  // The later midpoint goes in first, so the numbers before it stay valid.
  pointd_insert(e.points, k + 2, m2);
  adapt(e, k + 1, rect, depth + 1);
  pointd_insert(e.points, k + 1, m1);
  adapt(e, k, rect, depth + 1);
}

void adapt_curve(edge& e, int32_t k, const rectd& rect) {
  VEM_TRACE("adapt_curve_0");
  adapt(e, k, rect, 0);
}

void edges_trace_edge(edge& e, const joints_table& joints, const rectd& rect) {
  VEM_TRACE("edges_trace_edge_0");
  pointd a = joint_at(joints, e.from), b = joint_at(joints, e.to);
  e.length = pointd_distance(a, b);
  VEM_ASSERT(e.length > 0, "a traced edge runs between two distinct points");
  pointd_resize(e.points, 3, std::max(e.points.capacity, 10));
  pointd m = midpoint(a, b);
  project(m, e, rect);
  e.points(1) = a;
  e.points(2) = m;
  e.points(3) = b;
  adapt_curve(e, 1, rect);
  int32_t n = e.points.count;
  vectord_resize(e.cumlen, n, e.points.capacity);
  vectord_resize(e.bulges, n, e.points.capacity);
  double sum = 0;
  e.cumlen(1) = 0;
  for (int32_t i = 1; i < n; ++i) {
    pointd p = e.points(i), q = e.points(i + 1);
    pointd mid = midpoint(p, q);
    project(mid, e, rect);
    e.bulges(i) = bulge_of(mid, p, q);
    sum += segment_length(pointd_distance(p, q), e.bulges(i));
    e.cumlen(i + 1) = sum;
  }
  e.bulges(n) = 0;  // the last point starts no segment
  e.length = sum;
}

// The three-point Gauss-Legendre rule as stored.
static const double gauss_x[3] = {-0.7745966692000001, 0.0, 0.7745966692000001};
static const double gauss_w[3] = {0.5555555555999999, 0.8888888888, 0.5555555555999999};

static double speed(double t, double a, double b) {
  double s = std::sin(t), c = std::cos(t);
  return std::sqrt(a * a * s * s + b * b * c * c);
}

double erc_length(double t0, double dt, double a, double b) {
  VEM_TRACE("erc_length_0");
  double hs = 0.5 * dt, tm = t0 + hs, sum = 0;
  for (int k = 0; k < 3; ++k) sum += gauss_w[k] * speed(tm + hs * gauss_x[k], a, b);
  return hs * sum;
}

double edges_erc_rad(const edge& e, const pointd& p) {
  VEM_TRACE("edges_erc_rad_0");
  double dx = p.x - e.arc.cx, dy = p.y - e.arc.cy, q = e.arc.b / e.arc.a;
  double q2 = q * q, q4 = q2 * q2;
  double den = q2 * dy * dy + q4 * dx * dx;
  VEM_ASSERT(den > 0, "the point is not the ellipse's centre");
  return std::pow(dy * dy + q4 * dx * dx, 1.5) / den;
}

void edges_print(FILE* out, const edges_table& t, uint16_t number) {
  VEM_TRACE("edges_print_0");
  const edge& e = t(number);
  std::fprintf(out, "Edge %5d  Joints %4d to %4d BC=%d ", e.number, e.from, e.to, e.bc);
  if (e.layer_bc.length > 0) {
    std::fprintf(out, "(");
    for (int32_t i = 1; i <= e.layer_bc.length; ++i) std::fprintf(out, " %d", e.layer_bc(i));
    std::fprintf(out, ")");
  }
  std::fprintf(out, " type=");
  auto shape_name = [](uint8_t s) { return s < 8 ? edges_shape_names[s] : "?"; };
  if (e.shape == edges_extrud)
    std::fprintf(out, "lifted(%d %s) ", e.base,
                 e.base >= 1 && e.base <= t.count ? shape_name(t(e.base).shape) : "?");
  else
    std::fprintf(out, "%s ", shape_name(e.shape));
  strings text{};
  strings_scope hold(text);
  strings_fmt(text, e.length);
  std::fprintf(out, "length=%s regions %d,%d", strings_text(text), e.left, e.right);
  if (e.regions2[0] + e.regions2[1] > 0) std::fprintf(out, ",%d,%d", e.regions2[0], e.regions2[1]);
  if (e.name.length > 0) std::fprintf(out, " name=%s", strings_text(e.name));
  std::fprintf(out, e.feature ? " feature" : e.external ? " external" : " interior");
  if (e.periodic > 0) std::fprintf(out, " periodic=%d", e.periodic);
  if (e.image > 0) std::fprintf(out, " image=%d", e.image);
  std::fprintf(out, "\n");
  dtable_print_numbers(out, e.faces, "Faces");
  if (e.shape == edges_eqn)
    for (int32_t i = 1; i <= e.points.count; ++i)
      std::fprintf(out, "%6d (%g,%g) Bulge=%g\n", i, e.points(i).x, e.points(i).y,
                   i <= e.bulges.length ? e.bulges(i) : 0.0);
}

// ---- Distances and moves ----------------------------------------------------------------

static rectd edge_rect(const edge& e) { return rect3d_xy(e.box); }

// The distance along an arc or ellipse to the parametric offset d in the sweep's sense.
static double arc_dist(const edge& e, double d) {
  const edges_ellipse& c = e.arc;
  double signed_d = c.sweep >= 0 ? d : -d;
  if (e.shape == edges_arc) return c.a * d;
  return std::fabs(erc_length(c.t0, signed_d, c.a, c.b));
}

double edges_get_dist(const edge& e, const joints_table& joints, const pointd& p) {
  VEM_TRACE("edges_get_dist_0");
  switch (e.shape) {
    case edges_line:
      return pointd_distance(p, joint_at(joints, e.from));
    case edges_arc:
    case edges_erc: {
      double d = sweep_offset(e.arc, p.x, p.y), s = std::fabs(e.arc.sweep);
      if (d <= s || d - s < math_twopi - d) return arc_dist(e, d);
      return arc_dist(e, math_twopi - d);  // before the start: measured back to it
    }
    case edges_eqn:
      return get_curve_dist(e, joints, p);
    default:
      vem_fatal_here("BAD EDGE SHAPE");
  }
}

double get_curve_dist(const edge& e, const joints_table& joints, const pointd& p) {
  VEM_TRACE("get_curve_dist_0");
  double u = lined_line_projection(p, joint_at(joints, e.from), joint_at(joints, e.to));
  if (u <= 0) return 0;
  if (u >= 1) return e.length;
  int32_t nearest = 1;
  for (int32_t i = 1; i < e.points.count; ++i) {
    pointd a = e.points(i);
    double v = lined_line_projection(p, a, e.points(i + 1));
    if (v >= 0 && v <= 1) {
      pointd m = midpoint(a, p);
      project(m, e, edge_rect(e));
      return e.cumlen(i) + curve_length(a, m, p);
    }
    if (pointd_distance2(p, a) < pointd_distance2(p, e.points(nearest))) nearest = i;
  }
  // Past a convex corner of the polyline no segment holds p: its nearest curve point does.
  if (pointd_distance2(p, e.points(e.points.count)) < pointd_distance2(p, e.points(nearest)))
    nearest = e.points.count;
  return e.cumlen(nearest);
}

bool erc_move(double s, double t0, double a, double b, double& dt) {
  VEM_TRACE("erc_move_0");
  double d = s / std::max(a, b);
  for (int32_t step = 0; step < edges_newton_limit; ++step) {
    double h = 0.5 * d, sum = 0, slope = 0;
    for (int k = 0; k < 3; ++k) {
      double tk = t0 + h * (1.0 + gauss_x[k]);
      double fk = speed(tk, a, b);
      sum += gauss_w[k] * fk;
      if (fk > 0) slope += gauss_w[k] * (1.0 + gauss_x[k]) * (a * a - b * b) *
                           std::sin(tk) * std::cos(tk) / fk;
    }
    double derivative = 0.5 * sum + h * 0.5 * slope;
    if (!(derivative != 0)) return false;
    double delta = (s - h * sum) / derivative;
    d += delta;
    if (!(std::fabs(delta) >= 1e-06)) {
      dt = d;
      return std::isfinite(d);
    }
  }
  return false;
}

[[noreturn]] static void lost_curve() { vem_fatal_here("Lost Curve"); }

void edges_move_dist(const edge& e, const joints_table& joints, double s, pointd& out) {
  VEM_TRACE("edges_move_dist_0");
  double s1 = std::min(s, e.length);
  pointd j = joint_at(joints, e.from);
  switch (e.shape) {
    case edges_line:
      out = pointd{j.x - s1 * e.ln.b, j.y + s1 * e.ln.a};
      return;
    case edges_arc: {
      double theta = e.arc.sweep < 0 ? -s1 / e.arc.a : s1 / e.arc.a;
      double dx = j.x - e.arc.cx, dy = j.y - e.arc.cy, c = std::cos(theta), sn = std::sin(theta);
      out = pointd{e.arc.cx + dx * c - dy * sn, e.arc.cy + dx * sn + dy * c};
      return;
    }
    case edges_erc: {
      double dt = 0;
      if (!erc_move(e.arc.sweep < 0 ? -s1 : s1, e.arc.t0, e.arc.a, e.arc.b, dt)) lost_curve();
      out = pointd{e.arc.cx + e.arc.a * std::cos(e.arc.t0 + dt),
                   e.arc.cy + e.arc.b * std::sin(e.arc.t0 + dt)};
      edges_push_to_bdry(e, out);
      return;
    }
    case edges_eqn: {
      int32_t n = e.points.count;
      if (n < 2 || !(s < e.cumlen(n))) {
        out = joint_at(joints, e.to);
        return;
      }
      int32_t i = 1;
      while (!(s < e.cumlen(i + 1))) ++i;
      double lambda = (s - e.cumlen(i)) / (e.cumlen(i + 1) - e.cumlen(i));
      pointd a = e.points(i), b = e.points(i + 1);
      out = pointd{(1 - lambda) * a.x + lambda * b.x, (1 - lambda) * a.y + lambda * b.y};
      if (!edges_push_to_curve(out, e.curve->eqn, e.curve->grad, edge_rect(e))) lost_curve();
      return;
    }
    default:
      vem_fatal_here("BAD CURVETYPE");
  }
}

void edges_push_to_bdry(const edge& e, pointd& p) {
  VEM_TRACE("edges_push_to_bdry_0");
  switch (e.shape) {
    case edges_line: {
      double a = e.ln.a, b = e.ln.b, c = e.ln.c;
      p = pointd{b * (b * p.x - a * p.y) - a * c, a * (a * p.y - b * p.x) - b * c};
      return;
    }
    case edges_arc: {
      double dx = p.x - e.arc.cx, dy = p.y - e.arc.cy, d = std::sqrt(dx * dx + dy * dy);
      if (d > 0) p = pointd{e.arc.cx + e.arc.a / d * dx, e.arc.cy + e.arc.a / d * dy};
      return;
    }
    case edges_erc: {
      double dx = p.x - e.arc.cx, dy = p.y - e.arc.cy;
      double k = std::sqrt(dx * dx / (e.arc.a * e.arc.a) + dy * dy / (e.arc.b * e.arc.b));
      if (k > 0) p = pointd{e.arc.cx + dx / k, e.arc.cy + dy / k};
      return;
    }
    case edges_eqn:
      if (!edges_push_to_curve(p, e.curve->eqn, e.curve->grad, edge_rect(e))) lost_curve();
      return;
    default:
      vem_fatal_here("ILLEGAL CURVE TYPE");
  }
}

// The nearer joint (the to-joint on a tie) into q, and its distance.
static double nearest_joint(const edge& e, const joints_table& joints, const pointd& p,
                            pointd& q) {
  pointd a = joint_at(joints, e.from), b = joint_at(joints, e.to);
  double d1 = pointd_distance(p, a), d2 = pointd_distance(p, b);
  q = d1 < d2 ? a : b;
  return d1 < d2 ? d1 : d2;
}

double edges_edge_distance(const edge& e, const joints_table& joints, const pointd& p,
                           pointd& q, double tol) {
  VEM_TRACE("edges_edge_distance_0");
  switch (e.shape) {
    case edges_line: {
      q = p;
      edges_push_to_bdry(e, q);
      double reach = (e.length + tol) * (e.length + tol);
      if (pointd_distance2(q, joint_at(joints, e.from)) < reach &&
          pointd_distance2(q, joint_at(joints, e.to)) < reach)
        return std::fabs(e.ln.a * p.x + e.ln.b * p.y + e.ln.c);
      return nearest_joint(e, joints, p, q);
    }
    case edges_arc:
    case edges_erc: {
      if (pointd_distance(p, pointd{e.arc.cx, e.arc.cy}) <= tol)
        return nearest_joint(e, joints, p, q);
      double d = sweep_offset(e.arc, p.x, p.y);
      if (d == 0 || d > std::fabs(e.arc.sweep)) return nearest_joint(e, joints, p, q);
      q = p;
      edges_push_to_bdry(e, q);
      return pointd_distance(p, q);
    }
    case edges_eqn: {
      q = p;
      if (!edges_push_to_curve(q, e.curve->eqn, e.curve->grad, edge_rect(e))) lost_curve();
      double d = pointd_distance(p, q);
      if (e.from == 0 || e.to == 0) return d;
      double s = edges_get_dist(e, joints, q);
      if (s <= 0 || s >= e.length) return nearest_joint(e, joints, p, q);
      return d;
    }
    default:
      if (FILE* f = debug_stream()) std::fprintf(f, "ILLEGAL SHAPE=%d\n", e.shape);
      vem_fatal_here("ILLEGAL SHAPE");
  }
}
