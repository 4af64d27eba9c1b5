// edges: edge and loop records, the makers, and the plane geometry of edges.
#include "domain/edges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/math.h"
#include "base/poly.h"
#include "containers/point3d.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem_alloc.h"
#include "symbolic/simptree.h"

// Keeps the table of plane and spatial edges and the loops that list them, and answers geometric
// questions about one edge at a time. The makers first look for an equal edge and hand back its
// signed number; otherwise they append a record, fill in its geometry and length, and then bound
// it, since bounding reads both. Distances, moves, projections, crossings and splits then dispatch
// on the shape number, which also indexes these names. Equation edges share a counted pair of
// expression trees and are handled through a traced polyline with a bulge per segment. Arc
// construction reports through one shared failure flag, and several crossing routines share one
// point list, so their results must be read before the next call.
const char* const edges_shape_names[8] = {"line",   "arc",   "erc", "conic",
                                          "spline", "line3", "eqn", "extrud"};

// Signed edge numbers are 16-bit, so the table stops at the largest positive one.
constexpr int32_t edge_limit = 32767;

int edges_register() {
  VEM_TRACE("edges");
  return 0;
}

// Joint number 0 stands for no joint, as on an untraced equation edge, so callers that may meet
// one test from and to before asking for coordinates.
static pointd joint_at(const joints_table& joints, uint16_t k) {
  VEM_ASSERT(k >= 1 && k <= joints.count, "a joint number names a joint of the table");
  return pointd{joints(k).x, joints(k).y};
}

// ---- Records ----------------------------------------------------------------------------

uint16_t edges_new_edge(edges_table& t, uint16_t from, uint16_t to) {
  // The fields not set here stay zero, so the edge counts as a line of length 0 until its maker
  // fills in the geometry. The append may move the table, which is why callers take their
  // reference to the new edge afterwards.
  VEM_TRACE("edges_new_edge_0");
  uint16_t n = dtable_append(t, "NEW_EDGE", edge_limit);
  edge& e = t(n);
  e.number = n;
  e.from = from;
  e.to = to;
  e.shape = edges_line;
  return n;
}

// Gives up one edge's hold on a shared curve; the trees and the record go only with the last hold.
// The caller's pointer is cleared either way, so a second release of the same edge does nothing.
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
  // The plain assignment brings over the scalars but also the pointers of the source's strings and
  // lists. Each of those is then reset to empty before it is filled; filling it directly would
  // write into, or resize, storage that the source still owns.
  e = src;
  e.number = n;
  // Owned storage gets its own copy; the copied record still points at the source's.
  e.name = strings{};
  strings_copyto(e.name, src.name);
  e.faces = vectorn{};
  vectorn_copyto(e.faces, src.faces);
  e.layer_bc = vectorn{};
  vectorn_copyto(e.layer_bc, src.layer_bc);
  e.regions3 = vectorn{};
  vectorn_copyto(e.regions3, src.regions3);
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
  // The trees are shared rather than copied, so the copy must count as one more holder. Without
  // this the first of the two edges to be released would free the trees under the other.
  if (e.curve != nullptr) ++e.curve->uses;
  return n;
}

static void release_edge(edge& e) {
  strings_free(e.name);
  vectorn_free(e.faces);
  vectorn_free(e.layer_bc);
  vectorn_free(e.regions3);
  release_curve(e.curve);
  pointd_free(e.points);
  vectord_free(e.cumlen);
  vectord_free(e.bulges);
  for (vectord& v : e.spline) vectord_free(v);
}

void edges_free(edges_table& t) {
  VEM_TRACE("edges_free_0");
  for (int32_t k = 1; k <= t.count; ++k) release_edge(t(k));
  dtable_drop(t);
}

// Closes the gap by moving the later records down one place and renumbering them: deleting 2 of 4
// turns edges 3 and 4 into 2 and 3. Only the table is updated, so edge numbers above k held in
// loops or joint lists name a different record afterwards.
void edges_delete_edge(edges_table& t, uint16_t k) {
  VEM_TRACE("edges_delete_edge_0");
  VEM_ASSERT(k >= 1 && k <= t.count, "an edge number names an edge of the table");
  release_edge(t(k));
  for (int32_t i = k; i < t.count; ++i) {
    t(i) = t(i + 1);
    t(i).number = static_cast<uint16_t>(i);
  }
  // The last slot still points at storage that now belongs to the record before it. Clearing it
  // keeps one owner for that storage and leaves the slot zeroed for the next append.
  t(t.count) = edge{};
  t.count = static_cast<uint16_t>(t.count - 1);
}

// Starts from the box of the two joints and widens it where the shape can leave that box. The
// length must be set beforehand, because it also lowers the shortest edge length recorded in b.
// Both joints must exist.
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
// An angle brought into [0, 2 pi).
static double turn(double d) {
  d = std::fmod(d, math_twopi);
  if (d < 0) d += math_twopi;
  // Adding a full turn to a tiny negative angle can round to exactly 2 pi, which lies outside the
  // half-open range; it is returned as 0 instead.
  return d < math_twopi ? d : 0.0;
}

// Measures forward along the arc whichever way it turns. A counter-clockwise arc starting at 350
// degrees gives a point at 10 degrees the offset 20; a clockwise one starting at 10 gives a point
// at 350 the same 20. A sweep of 0 counts as counter-clockwise.
static double sweep_offset(const edges_ellipse& c, double x, double y) {
  double t = param_angle(c, x, y);
  return turn(c.sweep >= 0 ? t - c.t0 : c.t0 - t);
}

// Here tol is in terms of the parametric angle, not a length. With 0 both ends are left out, a
// positive value widens the sweep and a negative one narrows it, which the crossing code uses to
// drop hits at the joints.
bool on_arc(const edges_ellipse& arc, double x, double y, double tol) {
  VEM_TRACE("on_arc_0");
  double offset = sweep_offset(arc, x, y), s = std::fabs(arc.sweep);
  // Within the sweep, or just before the start when tol widens it.
  auto within = [&](double d) { return !(d * s <= -tol) && std::fabs(d) < s + tol; };
  // A point just before the start has an offset close to 2 pi, so the same offset less a full turn
  // is tried too. With a sweep of 1 and tol 0.01, the offset 2 pi - 0.005 fails the first test and
  // passes the second as -0.005.
  return within(offset) || within(offset - math_twopi);
}

// An arc can reach beyond the box of its ends only at the four axis points, so each is added if
// the arc passes it. The box must already hold the ends, as the tolerance of 0 excludes them. For
// a unit arc from 45 to 135 degrees the joints reach y = 0.707 and the top point raises yhi to 1.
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
    // The negative sign says that the equal edge runs the other way: if edge 5 goes from 2 to 7, a
    // request for 7 to 2 yields -5. The 16-bit sign fits because the table ends at edge_limit.
    if (e.from == to && e.to == from) return static_cast<int16_t>(-k);
  }
  return 0;
}

static bool any_edge(const edge&) { return true; }

// A line or line3 edge: an equal one, else a new edge given its parameters and box.
static int16_t make_straight(edges_table& t, const joints_table& joints, uint16_t from, uint16_t to,
                             bounds& b, uint8_t shape, void (*params)(edge&, const joints_table&)) {
  if (int16_t k = find_equal(t, shape, from, to, any_edge)) return k;
  // The append comes before either call that needs the record, and the parameters before the
  // bounds, because bounding reads the length that params sets.
  uint16_t n = edges_new_edge(t, from, to);
  params(t(n), joints);
  edges_bound_edge(t(n), joints, b);
  return static_cast<int16_t>(n);
}

int16_t edges_make_line_edge(edges_table& t, const joints_table& joints, uint16_t from, uint16_t to,
                             bounds& b) {
  VEM_TRACE("edges_make_line_edge_0");
  return make_straight(t, joints, from, to, b, edges_line, edges_make_line_params);
}

int16_t edges_make_line3_edge(edges_table& t, const joints_table& joints, uint16_t from,
                              uint16_t to, bounds& b) {
  VEM_TRACE("edges_make_line3_edge_0");
  return make_straight(t, joints, from, to, b, edges_line3, make_line3_params);
}

// Equal means the same two joints in either direction and the same extrusion, base and tag, so
// edges that differ in one of these stay apart even between the same joints.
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

// Frees a pair of trees the maker did not use, unless an edge holds it. A caller may pass one pair
// for several edges, and freeing it on a repeat would leave those edges with dead trees.
static void drop_unheld(const edges_table& t, trees* eqn, trees* grad) {
  if (held_curve(t, eqn) != nullptr) return;
  trees_free(eqn);
  trees_free(grad);
}

// Takes over eqn and grad: they end up in a curve record or are freed when an equal edge exists,
// so the caller must not free them. With both joints given the curve is traced between them; with
// either joint 0 the edge has no points and only a nominal length, a tenth of the larger domain
// size.
int16_t edges_make_eqn_edge(edges_table& t, const joints_table& joints, uint16_t from, uint16_t to,
                            bounds& b, const rectd& rect, trees* eqn, trees* grad) {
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
  // The new edge is counted before it points at the curve. Nothing here sets the count first, so a
  // new curve record has to start out zeroed.
  ++curve->uses;
  uint16_t n = edges_new_edge(t, from, to);
  edge& e = t(n);
  e.shape = edges_eqn;
  e.curve = curve;
  if (traced) {
    edges_trace_edge(e, joints, rect);
    edges_bound_edge(e, joints, b);
    // The box later serves as the region for projections onto this curve, and a projection that
    // leaves it fails. The margin gives those iterations room: an edge of length 5 gets 0.5 on
    // every side.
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

// Only the name and the signed edge list are copied, each into storage of its own; the number is
// that of the new record.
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

// Newton's method along the gradient: each step moves p by f * grad / |grad|^2. For x^2 + y^2 - 1
// from (2, 0), f = 3 and the gradient is (4, 0), so the first step is 12/16 and lands on 1.25.
// Returns true with p on the curve. When the iteration leaves the region or runs out of steps, p
// is left as it was.
bool edges_push_to_curve(pointd& p, const trees* eqn, const trees* grad, const rectd& rect) {
  VEM_TRACE("edges_push_to_curve_0");
  double cx = 0.5 * (rect.xlo + rect.xhi), cy = 0.5 * (rect.ylo + rect.yhi);
  double w = rect.xhi - rect.xlo, h = rect.yhi - rect.ylo;
  // Compared with the squared step length, so iteration ends once a step is shorter than a
  // millionth of the region's larger side: for a region 10 wide, 1e-5.
  double tau = 1e-12 * std::max(w, h) * std::max(w, h);
  double at[7] = {p.x, p.y, 0, 0, 0, 0, 0};
  for (int32_t step = 0; step < edges_newton_limit; ++step) {
    double f = simptree_simpeval(eqn, at);
    double fx = simptree_simpeval(grad->slot[1], at), fy = simptree_simpeval(grad->slot[2], at);
    double g = fx * fx + fy * fy;
    // A nearly flat function gives no usable direction and would make the division blow up. This
    // is the one failure that does move p, to the place reached so far.
    if (g < 1e-06) {
      p = pointd{at[0], at[1]};
      return false;
    }
    double dx = f * fx / g, dy = f * fy / g;
    at[0] -= dx;
    at[1] -= dy;
    // While iterating, the point may roam a region twice as wide and high as rect, so a passing
    // overshoot is not fatal. The final test is stricter: it lets the point stand at most one
    // hundredth of the width or height outside.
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

// Ignores whether the projection worked. On failure tracing goes on with the point it has, usually
// the chord's midpoint.
static void project(pointd& p, const edge& e, const rectd& rect) {
  edges_push_to_curve(p, e.curve->eqn, e.curve->grad, rect);
}

// The length of a segment of chord c whose middle point stands bulge * c off the chord:
// the parabola through the three points.
static double segment_length(double c, double bulge) {
  // The slope of the parabola at its ends. A bulge of 0.25 gives s = 1 and a length of 1.148
  // chords. For small s the series is used, because asinh(s) / s is 0/0 on a straight segment.
  double s = 4.0 * std::fabs(bulge);
  if (s <= 0.01) return c * (1.0 + s * s / 6.0);
  return 0.5 * c * (std::sqrt(1.0 + s * s) + std::asinh(s) / s);
}

// Signed by the side of the chord on which m lies, and 0 when the ends coincide, since there is
// then no chord to measure against.
static double bulge_of(const pointd& m, const pointd& a, const pointd& b) {
  return pointd_distance2(a, b) > 0 ? lined_line_elevation(m, a, b) : 0.0;
}

double curve_length(const pointd& a, const pointd& m, const pointd& b) {
  VEM_TRACE("curve_length_0");
  return segment_length(pointd_distance(a, b), bulge_of(m, a, b));
}

static void adapt(edge& e, int32_t k, const rectd& rect, int32_t depth) {
  pointd a = e.points(k), b = e.points(k + 1), c = e.points(k + 2);
  // When the outer two points coincide there is no chord, so the distance from the first to the
  // middle point takes its place.
  double d =
      pointd_distance2(a, c) > 0 ? std::fabs(lined_line_distance(b, a, c)) : pointd_distance(a, b);
  if (d <= 0.02 * e.length || depth >= edges_adapt_depth) return;
  pointd m1 = midpoint(a, b), m2 = midpoint(b, c);
  project(m1, e, rect);
  project(m2, e, rect);
  // The later midpoint goes in first, so the numbers before it stay valid.
  pointd_insert(e.points, k + 2, m2);
  // At this point the order is a, b, m2, c, so k + 1 starts the half b, m2, c. However many points
  // this call inserts, they fall after b, and the place for m1 is unaffected.
  adapt(e, k + 1, rect, depth + 1);
  pointd_insert(e.points, k + 1, m1);
  adapt(e, k, rect, depth + 1);
}

void adapt_curve(edge& e, int32_t k, const rectd& rect) {
  VEM_TRACE("adapt_curve_0");
  adapt(e, k, rect, 0);
}

static void measure_curve(edge& e, const rectd& rect);

void edges_trace_edge(edge& e, const joints_table& joints, const rectd& rect) {
  VEM_TRACE("edges_trace_edge_0");
  pointd a = joint_at(joints, e.from), b = joint_at(joints, e.to);
  // During tracing the length is only the straight distance between the joints, which sets the
  // scale of the flatness test in adapt. measure_curve replaces it with the length along the curve
  // at the end.
  e.length = pointd_distance(a, b);
  VEM_ASSERT(e.length > 0, "a traced edge runs between two distinct points");
  pointd_resize(e.points, 3, std::max(e.points.capacity, 10));
  pointd m = midpoint(a, b);
  project(m, e, rect);
  e.points(1) = a;
  e.points(2) = m;
  e.points(3) = b;
  adapt_curve(e, 1, rect);
  measure_curve(e, rect);
}

// The bulges, cumulative lengths and length of the traced points.
static void measure_curve(edge& e, const rectd& rect) {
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
// The weights add up to almost exactly 2, the width of the rule's interval, so scaling by half the
// range gives that range back for a constant speed of 1.
static const double gauss_w[3] = {0.5555555555999999, 0.8888888888, 0.5555555555999999};

// The length covered per unit of parametric angle on the ellipse (a cos t, b sin t); on a circle
// it is the radius.
static double speed(double t, double a, double b) {
  double s = std::sin(t), c = std::cos(t);
  return std::sqrt(a * a * s * s + b * b * c * c);
}

// Always three evaluations, whatever the range, so the result is an approximation that suits short
// or nearly round arcs best. It carries the sign of dt, which is why callers that want a length
// take the absolute value.
double erc_length(double t0, double dt, double a, double b) {
  VEM_TRACE("erc_length_0");
  double hs = 0.5 * dt, tm = t0 + hs, sum = 0;
  for (int k = 0; k < 3; ++k) sum += gauss_w[k] * speed(tm + hs * gauss_x[k], a, b);
  return hs * sum;
}

// The radius of curvature of the ellipse where p stands. On a circle q is 1 and it reduces to the
// distance from the centre. With a = 2, b = 1 at (2, 0): the power term is 0.25^1.5 = 0.125, the
// divisor 0.25, the radius 0.5, which is b^2 / a. For a point off the ellipse the result grows
// with its distance from the centre.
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
    case edges_line: return pointd_distance(p, joint_at(joints, e.from));
    case edges_arc:
    case edges_erc: {
      double d = sweep_offset(e.arc, p.x, p.y), s = std::fabs(e.arc.sweep);
      // A point outside the sweep belongs to whichever end is nearer by angle. On a unit circle
      // with sweep 1 and offset 6, the end is 5 away and the start 0.28, so the distance is 0.28
      // and not 6.
      if (d <= s || d - s < math_twopi - d) return arc_dist(e, d);
      return arc_dist(e, math_twopi - d);  // before the start: measured back to it
    }
    case edges_eqn: return get_curve_dist(e, joints, p);
    default: vem_fatal_here("BAD EDGE SHAPE");
  }
}

// Points that project onto the joint-to-joint line before its start or past its end count as the
// ends. For the others the first traced segment that p projects into gives the distance: the
// length stored at its first point plus the piece of curve up to p, measured through a projected
// midpoint.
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

// Finds the parametric turn dt that covers the arc length s from t0, by Newton's method on the
// same three-point rule as erc_length, so the two agree. A negative s turns clockwise. For a = b =
// 2 and s = 1 the first guess of 0.5 is already the answer.
bool erc_move(double s, double t0, double a, double b, double& dt) {
  VEM_TRACE("erc_move_0");
  double d = s / std::max(a, b);
  for (int32_t step = 0; step < edges_newton_limit; ++step) {
    double h = 0.5 * d, sum = 0, slope = 0;
    for (int k = 0; k < 3; ++k) {
      double tk = t0 + h * (1.0 + gauss_x[k]);
      double fk = speed(tk, a, b);
      sum += gauss_w[k] * fk;
      if (fk > 0)
        slope +=
            gauss_w[k] * (1.0 + gauss_x[k]) * (a * a - b * b) * std::sin(tk) * std::cos(tk) / fk;
    }
    double derivative = 0.5 * sum + h * 0.5 * slope;
    if (!(derivative != 0)) return false;
    double delta = (s - h * sum) / derivative;
    d += delta;
    // Written as a negated comparison so that a NaN step also ends the loop; the finiteness test
    // then turns it into a failure.
    if (!(std::fabs(delta) >= 1e-06)) {
      dt = d;
      return std::isfinite(d);
    }
  }
  return false;
}

[[noreturn]] static void lost_curve() { vem_fatal_here("Lost Curve"); }

// Distances beyond the length stop at the end of the edge, while smaller ones are used as given.
// Failing to reach the curve is fatal here, so a caller always gets a point back.
void edges_move_dist(const edge& e, const joints_table& joints, double s, pointd& out) {
  VEM_TRACE("edges_move_dist_0");
  double s1 = std::min(s, e.length);
  pointd j = joint_at(joints, e.from);
  switch (e.shape) {
    // Relies on a * a + b * b = 1: (-b, a) is then the unit direction from the from-joint to the
    // to-joint. For a line from (0, 0) to (2, 0) it is (1, 0), and s moves x alone.
    case edges_line: out = pointd{j.x - s1 * e.ln.b, j.y + s1 * e.ln.a}; return;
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
      // Sends untraced edges and distances at or past the end straight to the to-joint. It also
      // guarantees that the search below stops, because s is then smaller than the last stored
      // length.
      if (n < 2 || !(s < e.cumlen(n))) {
        out = joint_at(joints, e.to);
        return;
      }
      int32_t i = 1;
      while (!(s < e.cumlen(i + 1))) ++i;
      // With stored lengths 0, 2, 5 and s = 3 the search stops at segment 2 and lambda is 1/3. The
      // point is taken on the chord, so it must still be pushed onto the curve.
      double lambda = (s - e.cumlen(i)) / (e.cumlen(i + 1) - e.cumlen(i));
      pointd a = e.points(i), b = e.points(i + 1);
      out = pointd{(1 - lambda) * a.x + lambda * b.x, (1 - lambda) * a.y + lambda * b.y};
      if (!edges_push_to_curve(out, e.curve->eqn, e.curve->grad, edge_rect(e))) lost_curve();
      return;
    }
    default: vem_fatal_here("BAD CURVETYPE");
  }
}

void edges_push_to_bdry(const edge& e, pointd& p) {
  VEM_TRACE("edges_push_to_bdry_0");
  switch (e.shape) {
    case edges_line: {
      double a = e.ln.a, b = e.ln.b, c = e.ln.c;
      // The foot of the perpendicular, p less its signed distance times the normal, rearranged
      // with a * a + b * b = 1. It lies on the endless line and may fall outside the edge.
      p = pointd{b * (b * p.x - a * p.y) - a * c, a * (a * p.y - b * p.x) - b * c};
      return;
    }
    case edges_arc: {
      double dx = p.x - e.arc.cx, dy = p.y - e.arc.cy, d = std::sqrt(dx * dx + dy * dy);
      // The centre has no direction to move in, so a point there is left where it is.
      if (d > 0) p = pointd{e.arc.cx + e.arc.a / d * dx, e.arc.cy + e.arc.a / d * dy};
      return;
    }
    case edges_erc: {
      double dx = p.x - e.arc.cx, dy = p.y - e.arc.cy;
      // Scales the point along its ray from the centre, which puts it on the ellipse but not in
      // general at the nearest place. With a = 2, b = 1 the point (2, 1) has k = 1.414 and goes to
      // (1.414, 0.707).
      double k = std::sqrt(dx * dx / (e.arc.a * e.arc.a) + dy * dy / (e.arc.b * e.arc.b));
      if (k > 0) p = pointd{e.arc.cx + dx / k, e.arc.cy + dy / k};
      return;
    }
    case edges_eqn:
      if (!edges_push_to_curve(p, e.curve->eqn, e.curve->grad, edge_rect(e))) lost_curve();
      return;
    default: vem_fatal_here("ILLEGAL CURVE TYPE");
  }
}

// The nearer joint (the to-joint on a tie) into q, and its distance.
static double nearest_joint(const edge& e, const joints_table& joints, const pointd& p, pointd& q) {
  pointd a = joint_at(joints, e.from), b = joint_at(joints, e.to);
  double d1 = pointd_distance(p, a), d2 = pointd_distance(p, b);
  q = d1 < d2 ? a : b;
  return d1 < d2 ? d1 : d2;
}

// Returns the distance and puts the point it was measured to into q. When the projection falls
// outside the edge, the nearer joint is used instead.
double edges_edge_distance(const edge& e, const joints_table& joints, const pointd& p, pointd& q,
                           double tol) {
  VEM_TRACE("edges_edge_distance_0");
  switch (e.shape) {
    case edges_line: {
      q = p;
      edges_push_to_bdry(e, q);
      double reach = (e.length + tol) * (e.length + tol);
      // The foot lies within the edge, give or take tol, exactly when it is less than length + tol
      // from both joints. Comparing squares avoids the roots.
      if (pointd_distance2(q, joint_at(joints, e.from)) < reach &&
          pointd_distance2(q, joint_at(joints, e.to)) < reach)
        return std::fabs(e.ln.a * p.x + e.ln.b * p.y + e.ln.c);
      return nearest_joint(e, joints, p, q);
    }
    case edges_arc:
    case edges_erc: {
      // Near the centre the direction of p is meaningless, and so is its projection onto the arc;
      // the joints still give a definite answer.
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
      // An edge without joints has no traced points to measure along, so it returns before
      // edges_get_dist could look for them.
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

// ---- Arc construction -------------------------------------------------------------------

// One flag for the whole program: arc construction is not reentrant.
static bool arc_failed = false;

// Reports the latest construction only. The infer functions raise the flag and do not clear it;
// edges_make_arc_edge clears it on entry, so ask before making the next arc.
bool edges_arc_failed() { return arc_failed; }

static const joint& joint_rec(const joints_table& joints, uint16_t k) {
  VEM_ASSERT(k >= 1 && k <= joints.count, "a joint number names a joint of the table");
  return joints(k);
}

// Needs the centre and axes in data. Picks the shorter way round, so the sweep never exceeds half
// a turn: from 350 to 10 degrees the difference of -340 becomes +20.
void make_angles(edges_ellipse& data, const joint& a, const joint& b) {
  VEM_TRACE("make_angles_0");
  data.t0 = param_angle(data, a.x, a.y);
  double dt = param_angle(data, b.x, b.y) - data.t0;
  if (dt > math_pi)
    dt -= math_twopi;
  else if (dt < -math_pi)
    dt += math_twopi;
  data.sweep = dt;
}

void infer_arc3(edges_ellipse& data, const joint& a, const joint& b, const joint& c) {
  VEM_TRACE("infer_arc3_0");
  // D is the orientation of the triangle (a, b, c): twice its signed area.
  double d = (b.x - c.x) * (b.y - a.y) - (a.x - b.x) * (c.y - b.y);
  // Three points in line, or two that coincide, have no circle through them, and every later
  // formula divides by this value.
  if (d == 0) {
    arc_failed = true;
    return;
  }
  data.cx = ((a.y - c.y) * (c.y - b.y) * (b.y - a.y) + (b.x * b.x - c.x * c.x) * (b.y - a.y) -
             (a.x * a.x - b.x * b.x) * (c.y - b.y)) /
            (2 * d);
  // Either pair of points would give cy; the one with the larger difference in y is used as
  // divisor. Both differences cannot be 0, since d would be 0 too. For (1, 0), (0, 1), (-1, 0), d
  // is 2, the centre (0, 0) and the sweep a quarter turn from the first point to the second.
  if (std::fabs(b.y - a.y) > std::fabs(c.y - b.y))
    data.cy = 0.5 * ((a.y + b.y) - (a.x + b.x - 2 * data.cx) * (a.x - b.x) / (b.y - a.y));
  else
    data.cy = 0.5 * ((b.y + c.y) - (b.x + c.x - 2 * data.cx) * (b.x - c.x) / (c.y - b.y));
  data.a = data.b = pointd_distance(pointd{a.x, a.y}, pointd{data.cx, data.cy});
  // Points on a circle follow each other counter-clockwise exactly when their triangle does:
  // turning that way from a meets b before c, so the arc to b leaves c for the next arc.
  data.t0 = param_angle(data, a.x, a.y);
  double tb = param_angle(data, b.x, b.y);
  data.sweep = d > 0 ? turn(tb - data.t0) : -turn(data.t0 - tb);
}

// Returns the shape that fits two joints about a given centre: a circle when the squared radii
// agree to about a millionth, otherwise an ellipse with axes parallel to x and y.
uint8_t infer_arc2c(edges_ellipse& data, const joint& a, const joint& b, double cx, double cy,
                    double) {
  VEM_TRACE("infer_arc2c_0");
  double x1 = (a.x - cx) * (a.x - cx), y1 = (a.y - cy) * (a.y - cy);
  double x2 = (b.x - cx) * (b.x - cx), y2 = (b.y - cy) * (b.y - cy);
  double ra = x1 + y1, rb = x2 + y2;
  data.cx = cx;
  data.cy = cy;
  if (std::fabs(ra - rb) <= 1e-06 * (ra + rb)) {
    if (rb == 0) arc_failed = true;  // both joints at the centre: no radius
    data.a = data.b = std::sqrt(rb);
    make_angles(data, a, b);
    return edges_arc;
  }
  // The two axes come from dividing by these differences, so equal offsets in x or y leave an axis
  // undetermined.
  if (y1 == y2 || x1 == x2) {
    arc_failed = true;
    return edges_erc;
  }
  // x^2/a^2 + y^2/b^2 = 1 at both joints; a quotient <= 0 means no such ellipse exists.
  double n = x2 * y1 - x1 * y2;
  // For joints (2, 0) and (0, 1) about the origin n is -4, giving a2 = -4 / -1 = 4 and b2 = -4 /
  // -4 = 1, hence axes 2 and 1.
  double a2 = n / (y1 - y2), b2 = n / (x2 - x1);
  if (!(a2 > 0) || !(b2 > 0)) {
    arc_failed = true;
    return edges_erc;
  }
  data.a = std::sqrt(a2);
  data.b = std::sqrt(b2);
  make_angles(data, a, b);
  return edges_erc;
}

// Tells whether a circle of radius r can reach both joints, that is, whether r is at least half
// their distance. The radius may fall short by a fraction of about tol: for a half distance of 1
// and tol 0.001, 0.999 still passes. Coincident joints pass as well and are caught by
// edges_infer_arc2r.
bool edges_radius_spans(const joint& a, const joint& b, double r, double tol) {
  double hx = 0.5 * (b.x - a.x), hy = 0.5 * (b.y - a.y), h2 = hx * hx + hy * hy;
  return h2 == 0 || r * r / h2 - 1 >= -2 * std::fabs(tol);
}

void edges_infer_arc2r(edges_ellipse& data, const joint& a, const joint& b, double r, double tol) {
  VEM_TRACE("edges_infer_arc2r_0");
  double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
  double hx = mx - a.x, hy = my - a.y, h2 = hx * hx + hy * hy;
  if (h2 == 0) {
    arc_failed = true;
    return;
  }
  if (!edges_radius_spans(a, b, r, tol)) vem_fatal_here("Radius too small for distance.");
  double q = r * r / h2 - 1;
  // A radius accepted within the tolerance can make q slightly negative; the absolute value keeps
  // the root real and the centre close to the middle of the chord.
  double s = std::sqrt(std::fabs(q));
  // A positive radius puts the centre to the left of the way from a to b, which makes the arc
  // counter-clockwise; a negative one mirrors it. From (0, 0) to (2, 0) with r = 1.414, s is 1,
  // the centre (1, 1) and the sweep 90 degrees.
  data.cx = r > 0 ? mx - s * hy : mx + s * hy;
  data.cy = r > 0 ? my + s * hx : my - s * hx;
  data.a = data.b = std::fabs(r);
  make_angles(data, a, b);
}

// Turns the from-joint about the centre by theta and returns the number of the joint at the other
// end. The sweep is theta itself, so it can exceed half a turn, unlike the arcs that go through
// make_angles. The end joint is made even when the arc then fails.
uint16_t infer_arcca(edges_ellipse& data, joints_table& joints, uint16_t from, double cx, double cy,
                     double theta, bounds& b) {
  VEM_TRACE("infer_arcca_0");
  const joint& a = joint_rec(joints, from);
  double dx = a.x - cx, dy = a.y - cy;  // read before the table may grow
  double c = std::cos(theta), s = std::sin(theta);
  uint16_t end = joints_make_joint(joints, cx + dx * c - dy * s, cy + dx * s + dy * c, b);
  double r = std::sqrt(dx * dx + dy * dy);
  // A turn about the from-joint itself has no radius, a turn through no angle no length.
  if (r == 0 || theta == 0) arc_failed = true;
  data = edges_ellipse{cx, cy, r, r, math_rangle(0.0, 0.0, dx, dy), theta};
  return end;
}

void infer_arc2a(edges_ellipse& data, const joint& a, const joint& b, double theta,
                 double angle_tol) {
  VEM_TRACE("infer_arc2a_0");
  double t = std::tan(0.5 * theta);
  if (t == 0) {
    arc_failed = true;
    return;
  }
  double wx = 0.5 * (b.x - a.x), wy = 0.5 * (b.y - a.y);
  // The centre stands on the chord's perpendicular bisector, half a chord divided by tan(theta /
  // 2) from its middle. From (0, 0) to (2, 0) with 90 degrees the tangent is 1 and the centre (1,
  // 1).
  data.cx = 0.5 * (a.x + b.x) - wy / t;
  data.cy = 0.5 * (a.y + b.y) + wx / t;
  data.a = data.b = pointd_distance(pointd{b.x, b.y}, pointd{data.cx, data.cy});
  make_angles(data, a, b);
  // make_angles yields at most half a turn, so a larger angle shows up here as a mismatch: 270
  // degrees in the example above would come back as -90 and end in the fatal report.
  if (std::fabs(theta - data.sweep) > angle_tol) vem_fatal_here("ANGLE ERROR");
}

// Returns 0 when the construction failed, else the signed number of an arc between the same joints
// with nearly the same centre and axes, else that of a new edge. The arc must be in the record
// before its length, and the length before the bounds.
int16_t finish_arc_edge(edges_table& t, const edges_ellipse& data, const joints_table& joints,
                        uint16_t from, uint16_t to, bounds& b, uint8_t shape) {
  VEM_TRACE("finish_arc_edge_0");
  if (arc_failed) return 0;
  pointd pf = joint_at(joints, from), pt = joint_at(joints, to);
  double chord = pointd_distance(pt, pf);
  for (int32_t k = 1; k <= t.count; ++k) {
    const edge& e = t(k);
    if (e.shape != edges_arc && e.shape != edges_erc) continue;
    bool forward = e.from == from && e.to == to;
    if (!forward && !(e.from == to && e.to == from)) continue;
    // One percent of the smaller of mean radius and chord. For an arc that returns to its own
    // start the chord is 0, nothing is strictly below that tolerance, and a new edge is made each
    // time.
    double r = std::sqrt(e.arc.a * e.arc.b), tol = 0.01 * (r < chord ? r : chord);
    if (std::fabs(e.arc.cx - data.cx) < tol && std::fabs(e.arc.cy - data.cy) < tol &&
        std::fabs(e.arc.a - data.a) < tol && std::fabs(e.arc.b - data.b) < tol)
      return static_cast<int16_t>(forward ? k : -k);
  }
  uint16_t n = edges_new_edge(t, from, to);
  edge& e = t(n);
  e.shape = shape;
  e.arc = data;
  e.length = shape == edges_arc ? std::fabs(data.a * data.sweep)
                                : std::fabs(edges_get_dist(e, joints, pt));
  edges_bound_edge(e, joints, b);
  bounding_check_bounds(b, e.box);
  return static_cast<int16_t>(n);
}

// Here form decides which of third, centre, radius and angle are read; the others are ignored. For
// edges_arc_turned the given to is replaced by the joint that the turn ends at. An unknown form
// counts as a failed arc and gives 0.
int16_t edges_make_arc_edge(edges_table& t, joints_table& joints, uint16_t from, uint16_t to,
                            uint16_t third, uint8_t form, double cx, double cy, double radius,
                            double angle, bounds& b) {
  VEM_TRACE("edges_make_arc_edge_0");
  arc_failed = false;
  edges_ellipse data{};
  uint8_t shape = edges_arc;
  switch (form) {
    case edges_arc_through:
      infer_arc3(data, joint_rec(joints, from), joint_rec(joints, to), joint_rec(joints, third));
      break;
    case edges_arc_about:
      shape =
          infer_arc2c(data, joint_rec(joints, from), joint_rec(joints, to), cx, cy, b.tolerance);
      break;
    case edges_arc_radius:
      edges_infer_arc2r(data, joint_rec(joints, from), joint_rec(joints, to), radius, b.tolerance);
      break;
    case edges_arc_turned: to = infer_arcca(data, joints, from, cx, cy, angle, b); break;
    case edges_arc_angle:
      infer_arc2a(data, joint_rec(joints, from), joint_rec(joints, to), angle, b.reltol);
      break;
    default: arc_failed = true;
  }
  return finish_arc_edge(t, data, joints, from, to, b, shape);
}

// ---- Crossings --------------------------------------------------------------------------

static pointd_list crossings;  // the module's list

void edges_free_crossings() { pointd_free(crossings); }

static void start_list(pointd_list& list) { pointd_resize(list, 0, std::max(2, list.capacity)); }

// Hands out the shared list emptied. edges_cross_boundary and edges_list_crossings fill the same
// list, so a caller must be done with its points before calling them.
pointd_list& edges_crossing_list() {
  start_list(crossings);
  return crossings;
}

static pointd along(const pointd& a, const pointd& b, double u) {
  return pointd{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
}

// Scaling x by 1/a and y by 1/b turns the ellipse into a unit circle and leaves a quadratic in u.
// For the unit circle and the segment from (-2, 0) to (2, 0) it is 16u^2 - 16u + 3 = 0, with roots
// 0.25 and 0.75.
static void cross_ellipse(pointd_list& list, const edge& e, const joints_table& joints,
                          const pointd& a, const pointd& b, double tol) {
  const edges_ellipse& c = e.arc;
  if (!(c.a > 0) || !(c.b > 0)) return;
  // a + u (b - a) on ((x - cx)/a)^2 + ((y - cy)/b)^2 = 1.
  double dx = (b.x - a.x) / c.a, dy = (b.y - a.y) / c.b;
  double ex = (a.x - c.cx) / c.a, ey = (a.y - c.cy) / c.b;
  double roots[2];
  int n = poly_quadsolve(roots, dx * dx + dy * dy, 2 * (ex * dx + ey * dy), ex * ex + ey * ey - 1);
  pointd from = joint_at(joints, e.from), found[2];
  double far[2] = {1e300, 1e300};
  int m = 0;
  for (int i = 0; i < n; ++i) {
    // Here tol is a fraction of the segment, dropping hits at its ends; negated in on_arc, it
    // drops hits at the ends of the arc.
    if (roots[i] < tol || roots[i] > 1 - tol) continue;
    pointd p = along(a, b, roots[i]);
    if (!on_arc(c, p.x, p.y, -tol)) continue;
    found[m] = p;
    far[m++] = pointd_distance2(p, from);
  }
  // With two hits, the one nearer the edge's from-joint goes first, whichever way the segment
  // runs.
  if (m == 2 && far[1] < far[0]) std::swap(found[0], found[1]);
  for (int i = 0; i < m; ++i) pointd_one_more(list, found[i]);
}

// Each segment of the traced curve is the parabola h = 4 beta s (1 - s) over its chord, in
// the chord's frame (s along, h across, both in chord lengths).
static void cross_curve(pointd_list& list, const edge& e, const pointd& a, const pointd& b) {
  constexpr double none = 9.999999999999998e+36;
  for (int32_t i = 1; i < e.points.count; ++i) {
    pointd p = e.points(i), q = e.points(i + 1);
    if (pointd_distance2(p, q) == 0) continue;
    double beta = i <= e.bulges.length ? e.bulges(i) : 0.0;
    double s0, h0, s1, h1;
    lined_line_relative(s0, h0, a, p, q);
    lined_line_relative(s1, h1, b, p, q);
    // In the chord's frame the end points are (s0, h0) and (s1, h1); sm is the middle of their s
    // range, used at the end to keep only roots that lie on the segment itself.
    double ds = s1 - s0, dh = h1 - h0, sm = 0.5 * (s0 + s1);
    double cand[2] = {none, none};
    if (std::fabs(ds) < 0.001 * std::fabs(dh) || ds == 0) {
      // Standing across the chord: it crosses where its ends lie on either side of the
      // parabola (not of the chord, which the bulge leaves).
      double hp = 4 * beta * s0 * (1 - s0);
      if ((h0 - hp) * (h1 - hp) < 0) cand[0] = s0;
      sm = s0;
    } else {
      // Setting the line c + m s equal to the parabola gives 4 beta s^2 + k s + c = 0. With beta =
      // 0.25 and a level line at h = 0.1875, k is -1, disc 0.25, and the roots are 0.25 and 0.75.
      double m = dh / ds, c = h0 - m * s0, k = m - 4 * beta;
      double disc = k * k - 16 * beta * c;
      if (beta == 0 && k == 0) {
        // parallel to a straight segment: no crossing
      } else if (disc < 0) {
        // misses the parabola
      } else if (std::fabs(4 * beta * c) < 0.001 * k * k) {
        // On a straight segment this is plainly -c / k; the general formula divides by beta and
        // would fail there.
        cand[0] = (-c / k) * (1 + 4 * beta * c / (k * k));
      } else {
        double r = std::sqrt(disc);
        cand[0] = (-k - r) / (8 * beta);
        cand[1] = (-k + r) / (8 * beta);
      }
    }
    // A crossing at a curve point belongs to the segment that ends there; the same margin
    // at both ends keeps a root rounded just past 0 from being counted again.
    for (double s : cand)
      if (std::fabs(s - sm) <= 0.5 * std::fabs(ds) && s > 1e-8 && s <= 1.00000001)
        pointd_one_more(list, along(p, q, s));
  }
}

// Empties the list first, so it holds this edge's crossings alone, and returns their number. A
// segment of no length, and shapes other than the four plane ones, give 0.
int32_t edges_cross_edge(pointd_list& list, const edge& e, const joints_table& joints,
                         const pointd& a, const pointd& b, double tol) {
  VEM_TRACE("edges_cross_edge_0");
  start_list(list);
  if (pointd_distance2(a, b) == 0) return 0;
  switch (e.shape) {
    case edges_line: {
      pointd x{};
      if (lined_insect(a, b, joint_at(joints, e.from), joint_at(joints, e.to), x, tol))
        pointd_one_more(list, x);
      break;
    }
    case edges_arc:
    case edges_erc: cross_ellipse(list, e, joints, a, b, tol); break;
    case edges_eqn: cross_curve(list, e, a, b); break;
    default: break;
  }
  return list.count;
}

// Stops at the first edge in table order that the segment crosses, so out is a crossing but not
// necessarily the one nearest to a. The shared list is overwritten.
bool edges_cross_boundary(const edges_table& t, const joints_table& joints, const pointd& a,
                          const pointd& b, pointd& out, double tol) {
  VEM_TRACE("edges_cross_boundary_0");
  for (int32_t k = 1; k <= t.count; ++k)
    if (edges_cross_edge(crossings, t(k), joints, a, b, tol) > 0) {
      out = crossings(1);
      return true;
    }
  return false;
}

void edges_list_crossings(vectord& out, const edges_table& t, const joints_table& joints,
                          const pointd& p, const pointd& q, double tol) {
  VEM_TRACE("edges_list_crossings_0");
  vectord_resize(out, 0, out.capacity);
  for (int32_t k = 1; k <= t.count; ++k) {
    int32_t n = edges_cross_edge(crossings, t(k), joints, p, q, tol);
    for (int32_t i = 1; i <= n; ++i) vectord_insert(out, pointd_distance(crossings(i), p));
  }
}

// More than the scan ever takes (ten coarse steps, ten fine ones per refinement).
constexpr int32_t arc_arc_steps = 1000;

// Walks along e1 and tests each short chord against e2, leaving out the fraction f at both ends.
// It returns 1 with the first crossing found as the list's only point, or 0.
int32_t edges_cross_arc_arc(pointd_list& list, const edge& e1, const edge& e2,
                            const joints_table& joints, double f) {
  VEM_TRACE("edges_cross_arc_arc_0");
  start_list(list);
  double length = e1.length, w = (1 - 2 * f) * length;
  if (!(w > 0)) return 0;  // an edge of length 0 (or f >= 1/2) leaves nothing to scan
  // The first step is a tenth of the scanned stretch and the finest a hundredth. The tiny surplus
  // lets a step reduced by 0.1 pass as fine in spite of rounding, instead of being refined once
  // more.
  double s = f * length, h = 0.1 * w, fine = 0.01 * w * (1 + 1e-9), end = (1 - f) * length;
  pointd p{};
  edges_move_dist(e1, joints, s, p);
  for (int32_t step = 0; step < arc_arc_steps; ++step) {
    pointd prev = p;
    edges_move_dist(e1, joints, s + h, p);
    if (edges_cross_edge(list, e2, joints, prev, p, 0) > 0) {
      // A hit with a coarse step is not accepted: the walk goes back to the start of that step and
      // repeats it with steps a tenth as long, for which s has to stay where it was.
      if (h > fine) {
        h *= 0.1;
        p = prev;
        continue;
      }
      pointd c = list(1);
      // The hit lies on a chord of e1, not on either curve. Projecting in turn onto the two edges
      // draws it towards their common point; the last projection leaves it on e2.
      edges_push_to_bdry(e1, c);
      edges_push_to_bdry(e2, c);
      edges_push_to_bdry(e1, c);
      edges_push_to_bdry(e2, c);
      pointd_resize(list, 1, list.capacity);
      list(1) = c;
      return 1;
    }
    s += h;
    if (s > end) return 0;
  }
  return 0;
}

static double value_at(const trees* f, const pointd& p) {
  double at[7] = {p.x, p.y, 0, 0, 0, 0, 0};
  return simptree_simpeval(f, at);
}

// Bisection that can follow both halves; the depth and the number of evaluations are
// bounded, so a tolerance of 0 or a wildly oscillating f still ends.
struct bisection {
  const edge& e;
  joints_table& joints;
  double tol;
  bounds& b;
  const trees* f;
  // Evaluations still allowed. The record is passed down by reference, so both halves draw on the
  // same allowance.
  int32_t budget;
};
constexpr int32_t bisection_depth = 64;
constexpr int32_t bisection_budget = 100000;

// Searches the earlier half first, so the first joint found is the one nearest s0 among the halves
// it follows. Returns the new joint's number, or 0.
static uint16_t bisect(bisection& w, double s0, double s1, double f0, double f1, int32_t depth) {
  if (s1 - s0 < w.tol || depth >= bisection_depth || w.budget <= 0) {
    if (f0 * f1 > 0) return 0;
    // Both values 0 leave no slope to interpolate with: the middle is taken.
    double s = f1 == f0 ? 0.5 * (s0 + s1) : (f1 * s0 - f0 * s1) / (f1 - f0);
    pointd p{};
    edges_move_dist(w.e, w.joints, s, p);
    uint16_t before = w.joints.count;
    uint16_t j = joints_make_joint(w.joints, p.x, p.y, w.b);
    // A number no larger than the old count means that the zero fell on an existing joint, such as
    // an end of the edge; that is no new place to cut, so it counts as nothing found.
    return j > before ? j : 0;
  }
  double sm = 0.5 * (s0 + s1);
  pointd pm{};
  edges_move_dist(w.e, w.joints, sm, pm);
  double fm = value_at(w.f, pm);
  --w.budget;
  // Besides a change of sign, a half is followed when the line through the other two values would
  // reach zero in it, which catches a dip that touches or crosses twice. With values 1, 0.4, 1
  // both halves qualify: 0.4 * (0.8 - 1) is negative.
  if (f0 * fm < 0 || fm * (2 * fm - f1) <= 0)
    if (uint16_t j = bisect(w, s0, sm, f0, fm, depth + 1)) return j;
  if (fm * f1 < 0 || fm * (2 * fm - f0) <= 0) return bisect(w, sm, s1, fm, f1, depth + 1);
  return 0;
}

uint16_t find_intersection(const edge& e, joints_table& joints, double s0, double s1, double f0,
                           double f1, double tol, bounds& b, const trees* f) {
  VEM_TRACE("find_intersection_0");
  bisection w{e, joints, tol, b, f, bisection_budget};
  return bisect(w, s0, s1, f0, f1, 0);
}

// These are the shapes that edges_move_dist can walk along; any other would end in its fatal
// report.
static bool plane_shape(uint8_t shape) {
  return shape == edges_line || shape == edges_arc || shape == edges_erc || shape == edges_eqn;
}

// Cuts the edges with two joints wherever f is zero along them. joints_out receives the new
// joints, and new_edges(i) the numbers of the edges cut from edge i. The count n is taken before
// any split, so edges appended on the way are not scanned themselves.
void edges_intersect_eqn_edge(vector2n& new_edges, vectorn& joints_out, edges_table& t,
                              joints_table& joints, bounds& b, const trees* f) {
  VEM_TRACE("edges_intersect_eqn_edge_0");
  vectorn_resize(joints_out, 0, joints_out.capacity);
  int32_t n = t.count;
  vector2n_resize(new_edges, n, std::max(n, new_edges.capacity));
  for (int32_t i = 1; i <= n; ++i) vectorn_resize(new_edges(i), 0, new_edges(i).capacity);
  for (int32_t i = 1; i <= n; ++i) {
    // Each split makes a new joint, so the edges cut from one are bounded by the table.
    while (t(i).from != 0 && t(i).to != 0 && plane_shape(t(i).shape)) {
      const edge& e = t(i);
      double f0 = value_at(f, joint_at(joints, e.from)), f1 = value_at(f, joint_at(joints, e.to));
      uint16_t j = find_intersection(e, joints, 0, e.length, f0, f1, 10 * b.tolerance, b, f);
      if (j == 0 || vectorn_inlist(joints_out, j) != 0) break;
      vectorn_one_more(joints_out, j);
      // The new edge takes the part before j, and edge i keeps the part after it, so the next
      // round continues from j. The split may move the table, so e must not be used after it.
      uint16_t k = edges_split(t, static_cast<uint16_t>(i), joints, j, b);
      vectorn_one_more(new_edges(i), k);
    }
  }
}

// ---- Splitting and joint-edge lists -----------------------------------------------------

// The offset of p from the arc's start in its sense, held within the sweep (a point just
// outside goes to the nearer end).
static double offset_within(const edges_ellipse& c, const pointd& p) {
  double d = sweep_offset(c, p.x, p.y), s = std::fabs(c.sweep);
  if (d <= s) return d;
  // For a sweep of 1, an offset of 1.1 becomes 1 and an offset of 6.2 becomes 0, so neither half
  // can end up with a sweep against the whole.
  return d - s < math_twopi - d ? s : 0.0;
}

static double ellipse_length(uint8_t shape, const edges_ellipse& c) {
  return shape == edges_arc ? std::fabs(c.a * c.sweep)
                            : std::fabs(erc_length(c.t0, c.sweep, c.a, c.b));
}

// Both halves keep the centre, the axes and the sense of the whole: the new edge runs from
// the old start to j, the old edge on from j.
static void split_ellipse(edge& rest, edge& head, const pointd& j) {
  edges_ellipse c = rest.arc;
  double d = offset_within(c, j), sense = c.sweep < 0 ? -1.0 : 1.0;
  head.arc = c;
  head.arc.sweep = sense * d;
  rest.arc.t0 = param_angle(c, j.x, j.y);
  rest.arc.sweep = sense * (std::fabs(c.sweep) - d);
  head.length = ellipse_length(head.shape, head.arc);
  rest.length = ellipse_length(rest.shape, rest.arc);
}

// The traced points are shared out at j: the head takes those before it, the rest those
// after, both with j as an end; the two segments beside j are measured again.
static void split_curve(edge& rest, edge& head, const pointd& j, double s) {
  // Taken from the box of the whole edge, before anything changes, so that both parts are measured
  // in a region known to contain the curve.
  rectd rect = edge_rect(rest);
  int32_t n = rest.points.count;
  int32_t i = 1;
  while (i < n - 1 && !(s < rest.cumlen(i + 1))) ++i;
  pointd_resize(head.points, 0, std::max(i + 1, 10));
  for (int32_t k = 1; k <= i; ++k)
    if (k == 1 || pointd_distance2(rest.points(k), j) > 0)
      pointd_one_more(head.points, rest.points(k));
  // With five points at lengths 0 to 4 and s = 2.5, the search stops at i = 3: head gets points 1,
  // 2, 3 and j, rest gets j, 4 and 5. Inner points that coincide with j are skipped, so j does not
  // start or end an extra segment of no length.
  pointd_one_more(head.points, j);
  pointd_list after{};
  pointd_resize(after, 0, std::max(n - i + 1, 10));
  pointd_one_more(after, j);
  for (int32_t k = i + 1; k <= n; ++k)
    if (k == n || pointd_distance2(rest.points(k), j) > 0) pointd_one_more(after, rest.points(k));
  pointd_free(rest.points);
  // Hands over the list's storage rather than copying it, so after must not be freed.
  rest.points = after;
  head.curve = rest.curve;
  ++head.curve->uses;
  measure_curve(head, rect);
  measure_curve(rest, rect);
}

// Returns the number of a new edge from the old start to j; edge k itself becomes the part from j
// to the old end. The name, condition and other listed attributes are copied to the new edge.
uint16_t edges_split(edges_table& t, uint16_t k, const joints_table& joints, uint16_t j,
                     bounds& b) {
  VEM_TRACE("edges_split_0");
  VEM_ASSERT(k >= 1 && k <= t.count, "an edge number names an edge of the table");
  if (t(k).shape == edges_eqn && t(k).points.count < 2)
    vem_fatal_here("CANNOT SPLIT AN UNTRACED EQUATION EDGE");
  uint16_t n = edges_new_edge(t, t(k).from, j);
  edge& rest = t(k);  // after the append, which may move the table
  edge& head = t(n);
  pointd at = joint_at(joints, j);
  // Where j lies along a traced curve, measured while the edge still starts at its old joint.
  double s = rest.shape == edges_eqn ? get_curve_dist(rest, joints, at) : 0.0;
  // From here on the old start is known only to head, so anything that needs the whole edge has to
  // be worked out above.
  rest.from = j;
  head.shape = rest.shape;
  head.bc = rest.bc;
  strings_copyto(head.name, rest.name);
  head.feature = rest.feature;
  head.external = rest.external;
  head.spacing = rest.spacing;
  head.position = rest.position;
  switch (rest.shape) {
    case edges_line:
      edges_make_line_params(head, joints);
      edges_make_line_params(rest, joints);
      break;
    case edges_arc:
    case edges_erc: split_ellipse(rest, head, at); break;
    case edges_eqn: split_curve(rest, head, at, s); break;
    default: break;
  }
  edges_bound_edge(head, joints, b);
  if (head.shape == edges_eqn) {
    // As the maker does: room about the curve for the projections onto it.
    double w = 0.1 * head.length;
    head.box.xlo -= w;
    head.box.ylo -= w;
    head.box.xhi += w;
    head.box.yhi += w;
  }
  return n;
}

// Rebuilds the edge lists of all joints from the table. They are emptied first, keeping their
// capacity, so it can be run again after edges were added, split or deleted.
void edges_joinings(const edges_table& t, joints_table& joints) {
  VEM_TRACE("edges_joinings_0");
  for (int32_t j = 1; j <= joints.count; ++j)
    vectorn_resize(joints(j).edges, 0, joints(j).edges.capacity);
  for (int32_t i = 1; i <= t.count; ++i) {
    const edge& e = t(i);
    auto edge_number = static_cast<uint16_t>(i);
    for (uint16_t end : {e.from, e.to}) {
      if (end == 0) continue;
      VEM_ASSERT(end <= joints.count, "an edge's joint names a joint of the table");
      vectorn_insert(joints(end).edges, edge_number);
    }
  }
}

// ---- Axis-parallel rays -----------------------------------------------------------------

// The ray from p towards smaller u at the level v = v(p): u is x and v is y for the
// horizontal ray, the other way round for the vertical one.
static int32_t cross_ray(const edge& e, const joints_table& joints, const pointd& p,
                         bool vertical) {
  auto u = [&](const pointd& q) { return vertical ? q.y : q.x; };
  auto v = [&](const pointd& q) { return vertical ? q.x : q.y; };
  double pu = u(p), pv = v(p);
  switch (e.shape) {
    case edges_line: {
      pointd f = joint_at(joints, e.from), g = joint_at(joints, e.to);
      double fv = v(f), gv = v(g);
      // Both comparisons are strict, so an edge lying along the ray drops out here as well, before
      // the division by gv - fv. For the line (0, 0) to (2, 2) and p = (3, 1), x is 1 and the ray
      // crosses once.
      if (!((fv < pv && pv < gv) || (gv < pv && pv < fv))) return 0;
      double x = u(f) + (pv - fv) * (u(g) - u(f)) / (gv - fv);
      return x <= pu ? 1 : 0;
    }
    case edges_arc:
    case edges_erc: {
      const edges_ellipse& c = e.arc;
      pointd centre{c.cx, c.cy};
      double au = vertical ? c.b : c.a, av = vertical ? c.a : c.b;
      double dv = pv - v(centre);
      double disc =
          e.shape == edges_arc ? c.a * c.a - dv * dv : au * au * (1 - (dv / av) * (dv / av));
      if (!(disc > 0)) return 0;
      double r = std::sqrt(disc);
      auto on = [&](double at) {
        pointd q = vertical ? pointd{pv, at} : pointd{at, pv};
        return on_arc(c, q.x, q.y, 0);
      };
      // The two places where the level meets the full ellipse, the smaller first; if even that one
      // is not before p, neither is. On a unit circle about the origin p = (0.5, 0) can meet only
      // -1, while p = (2, 0) can meet both -1 and 1, each counted if it lies on the arc.
      double u1 = u(centre) - r;
      if (u1 >= pu) return 0;
      int32_t n = on(u1) ? 1 : 0;
      double u2 = u(centre) + r;
      if (u2 < pu && on(u2)) ++n;
      return n;
    }
    default: return 0;
  }
}

int32_t edges_cross_yline(const edge& e, const joints_table& joints, const pointd& p) {
  VEM_TRACE("edges_cross_yline_0");
  return cross_ray(e, joints, p, false);
}

int32_t edges_cross_xline(const edge& e, const joints_table& joints, const pointd& p) {
  VEM_TRACE("edges_cross_xline_0");
  return cross_ray(e, joints, p, true);
}
