// edges: the edge and loop records of a domain, the makers that reuse an equal edge (arcs
// from their five forms among them), and the plane geometry of edges: curve tracing and
// projection, lengths, distances and moves, crossings with segments and axis-parallel rays,
// and splitting at a joint.
// Points are (x, y) doubles; angles are radians; every edge is measured from its
// from-joint, and an arc's sweep is positive counter-clockwise.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "base/textin.h"
#include "containers/pointd.h"
#include "containers/rect3d.h"
#include "containers/rectd.h"
#include "containers/vector2n.h"
#include "containers/vectord.h"
#include "containers/vectori.h"
#include "containers/vectorn.h"
#include "domain/dtable.h"
#include "domain/joints.h"
#include "geometry/bounding.h"
#include "geometry/lined.h"
#include "symbolic/trees.h"

enum : uint8_t {
  edges_line = 0,
  edges_arc = 1,
  edges_erc = 2,
  edges_conic = 3,
  edges_spline = 4,
  edges_line3 = 5,
  edges_eqn = 6,
  edges_extrud = 7
};
// "line", "arc", "erc", "conic", "spline", "line3", "eqn", "extrud".
extern const char* const edges_shape_names[8];

// An arc (a = b = radius) or an elliptic arc (cx + a cos t, cy + b sin t), from the start
// parameter t0 over the signed sweep.
struct edges_ellipse {
  double cx, cy, a, b, t0, sweep;
};

// The equation tree of f (the curve is f = 0) and the gradient tree, whose children 1 and 2
// are df/dx and df/dy. One record serves every edge of the curve; the last edge released
// frees the trees.
struct edges_curve {
  trees* eqn;
  trees* grad;
  int32_t uses;
};

struct edge {
  int16_t spacing;  // +k spacing expression k, -k density expression k, 0 none
  uint16_t number;
  uint16_t bc;    // boundary-condition code
  uint16_t base;  // extrud: the edge of the base domain it comes from
  uint16_t tag;   // extrud: the value the extrusion gave
  uint16_t periodic, image;
  uint16_t from, to;  // joint numbers; 0 for no joint
  uint16_t field9;
  uint16_t left, right;  // regions on either side
  uint16_t regions2[2];
  uint8_t feature, external;
  uint8_t shape;
  double length;
  rect3d box;
  strings name;
  vectorn faces;
  vectorn layer_bc;  // per-layer boundary-condition codes of an extruded domain
  vectorn regions3;  // extruded domain: the regions of the faces at the edge, each once
  textloc position;
  union {
    line ln;            // line: A x + B y + C = 0 as lined_line_params makes it
    edges_ellipse arc;  // arc, erc
    line3 ln3;          // line3: from-joint and to-joint in space
    double six[6];      // conic
  };
  edges_curve* curve;  // eqn
  pointd_list points;  // eqn: the traced curve, from-joint first, to-joint last
  vectord cumlen;      // eqn: length from point 1 to point i
  vectord bulges;      // eqn: entry i belongs to the segment from point i to point i + 1
  uint16_t spline_count;
  vectord spline[5];
  int32_t extrusion;  // extrud: compared by identity only
};
using edges_table = dtable<edge>;

struct loop {
  uint16_t number;
  uint16_t field2;
  strings name;
  vectori edges;  // signed edge numbers in the order the loop runs
};
using loops_table = dtable<loop>;

int edges_register();

// The shortest edge length of a domain lives in its bounding record.
inline double& edges_shortest(bounds& b) { return b.spare1; }

// ---- Records ----------------------------------------------------------------------------

uint16_t edges_new_edge(edges_table& t, uint16_t from, uint16_t to);
// Appends a full copy of source (which may lie in t): every field and shape datum, with own
// storage for the name, lists, traced curve and spline arrays; an eqn copy shares the curve.
uint16_t edges_copy_edge(edges_table& t, const edge& source);
void edges_free(edges_table& t);
// Frees edge k's storage and closes the gap: every later edge moves down one slot and takes
// its new number. Joint lists, loops and periodic lists are the caller's.
void edges_delete_edge(edges_table& t, uint16_t k);
// Sets the edge's x-y box from its joints and its curve, and lowers the shortest length.
void edges_bound_edge(edge& e, const joints_table& joints, bounds& b);
// The edge number when the joint's edge list holds it, else 0.
uint16_t edges_if_edge(const joint& j, uint16_t edge_number);

// ---- Arcs -------------------------------------------------------------------------------

// Widens the box by the axis-extreme points of the arc that lie on it (tolerance 0).
void bound_arc(rect3d& box, const edges_ellipse& arc);
// Whether the point's parametric angle falls within the arc. The offset from the start is
// taken in the sweep's sense in [0, 2 pi); tol widens both ends, and with tol = 0 both ends
// are excluded, the start point too.
bool on_arc(const edges_ellipse& arc, double x, double y, double tol);

// ---- Makers -----------------------------------------------------------------------------
// Each returns +k for an edge k of its own shape from `from` to `to`, -k for one from `to`
// to `from` (the first such edge in table order), else the number of a new edge.

void edges_make_line_params(edge& e, const joints_table& joints);
void make_line3_params(edge& e, const joints_table& joints);
int16_t edges_make_line_edge(edges_table& t, const joints_table& joints, uint16_t from, uint16_t to,
                             bounds& b);
int16_t edges_make_line3_edge(edges_table& t, const joints_table& joints, uint16_t from,
                              uint16_t to, bounds& b);
int16_t edges_make_extrud_edge(edges_table& t, const joints_table& joints, uint16_t from,
                               uint16_t to, bounds& b, int32_t extrusion, uint16_t base,
                               uint16_t tag);
// The trees pass to the edges: a new edge shares the record of an edge that already holds
// this very pair, or takes them in a record of its own; trees that no edge ends up holding
// (an equal edge was found) are freed. An equal edge has an equal equation tree
// (trees_compare). A new edge between two joints is traced within rect; one whose two joints
// coincide is refused with an execution error (its trace has no scale). Joint 0 stands for
// a missing joint: no trace, and a length of a tenth of the larger extent of b.
int16_t edges_make_eqn_edge(edges_table& t, const joints_table& joints, uint16_t from, uint16_t to,
                            bounds& b, const rectd& rect, trees* eqn, trees* grad);

// ---- Loops ------------------------------------------------------------------------------

uint16_t edges_new_loop(loops_table& t);
uint16_t edges_copy_loop(loops_table& t, const loop& source);
// Upper-cases name in place; the first named loop equal to it, else 0.
uint16_t edges_find_loop_name(const loops_table& t, strings& name);
// Enters the signed number unless the loop holds it: into the first 0 entry, else appended.
void edges_add_to_loop(loops_table& t, uint16_t number, int16_t signed_edge);
void edges_free(loops_table& t);
void edges_print(FILE* out, const loops_table& t, uint16_t number);

// ---- Curve geometry ---------------------------------------------------------------------

// Newton steps along the gradient onto f = 0. True when the point ends within the rectangle
// enlarged by 2 %; a vanishing gradient leaves the last iterate and returns false; leaving
// the rectangle doubled about its centre, or no convergence within
// edges_newton_limit steps, leaves the point unchanged and returns false.
constexpr int32_t edges_newton_limit = 100;
bool edges_push_to_curve(pointd& p, const trees* eqn, const trees* grad, const rectd& rect);
// Refines the traced points between k and k + 2 until each middle point lies within 0.02 of
// the edge's length of its chord, or edges_adapt_depth levels deep.
constexpr int32_t edges_adapt_depth = 16;
void adapt_curve(edge& e, int32_t k, const rectd& rect);
// Traces an eqn edge between its two joints (which must differ): points, bulges,
// cumulative lengths and length.
void edges_trace_edge(edge& e, const joints_table& joints, const rectd& rect);
// The length of the curve from a to b whose middle point is m; the tracing measures its
// segments by the same rule.
double curve_length(const pointd& a, const pointd& m, const pointd& b);
// Arc length of the ellipse from t0 to t0 + dt by the three-point Gauss-Legendre rule,
// signed like dt.
double erc_length(double t0, double dt, double a, double b);
// Radius of curvature of the edge's ellipse at p (on the ellipse; not its centre).
double edges_erc_rad(const edge& e, const pointd& p);
// The one-line description of an edge, and for an eqn edge its traced points.
void edges_print(FILE* out, const edges_table& t, uint16_t number);

// ---- Distances and moves ----------------------------------------------------------------
// Shapes line, arc, erc and eqn; any other is a fatal internal error.

// The distance along the edge from its from-joint to p (on or near it). On an arc or erc a
// point in the gap beyond the sweep is measured to the nearer end: past the end it goes on
// growing, before the start it is the distance back to the start.
double edges_get_dist(const edge& e, const joints_table& joints, const pointd& p);
double get_curve_dist(const edge& e, const joints_table& joints, const pointd& p);
// The point at distance s along the edge (s past the length gives the to-joint).
void edges_move_dist(const edge& e, const joints_table& joints, double s, pointd& out);
// Moves p onto the edge's curve; a point at an arc's or ellipse's centre stays.
void edges_push_to_bdry(const edge& e, pointd& p);
// The distance from p to the edge, with the nearest point found in q.
double edges_edge_distance(const edge& e, const joints_table& joints, const pointd& p, pointd& q,
                           double tol);
// The parameter increment dt whose ellipse arc from t0 has the length s (Newton on
// erc_length); false when edges_newton_limit steps do not converge.
bool erc_move(double s, double t0, double a, double b, double& dt);

// ---- Arc construction -------------------------------------------------------------------
// Forms of edges_make_arc_edge: the circle through a third joint; a circle or axis-parallel
// ellipse about a centre; a circle of a radius; the from-joint turned about a centre by an
// angle (the end becomes the to-joint); the circle on which the arc turns by an angle.
enum : uint8_t {
  edges_arc_through = 0,
  edges_arc_about = 1,
  edges_arc_radius = 2,
  edges_arc_turned = 3,
  edges_arc_angle = 4
};

// Set by a construction whose input admits no arc; cleared by edges_make_arc_edge only.
bool edges_arc_failed();
// +k for a new arc edge k or an equal one in the same direction, -k for an equal one the
// other way, 0 when no arc can be made (the caller reports the arc as badly given).
// Arguments the form does not use are ignored; the turned form makes its own to-joint.
int16_t edges_make_arc_edge(edges_table& t, joints_table& joints, uint16_t from, uint16_t to,
                            uint16_t third, uint8_t form, double cx, double cy, double radius,
                            double angle, bounds& b);
// The circle through a, b and c, from a to b on the side away from c: the sweep turns the
// way of the triangle (a, b, c), over the angle from a to b in that sense.
void infer_arc3(edges_ellipse& data, const joint& a, const joint& b, const joint& c);
// A circle about (cx, cy) when a and b lie at nearly equal distances, else the ellipse with
// axes along x and y through both; 1 for the circle, 2 for the ellipse (failed when none
// exists). The tolerance is not used.
uint8_t infer_arc2c(edges_ellipse& data, const joint& a, const joint& b, double cx, double cy,
                    double tol);
// The circle of radius |r| through a and b, centre on the left of a -> b for r > 0; the
// fatal "Radius too small for distance." when |r| is shorter than half the chord.
void edges_infer_arc2r(edges_ellipse& data, const joint& a, const joint& b, double r, double tol);
// Whether a circle of radius r passes through both joints (within the tolerance that
// edges_infer_arc2r allows), so that it can be asked for without its fatal stop.
bool edges_radius_spans(const joint& a, const joint& b, double r, double tol);
// The joint `from` turned by theta about (cx, cy) (made or reused) is the result; the sweep
// is theta itself, also beyond half or a whole turn.
uint16_t infer_arcca(edges_ellipse& data, joints_table& joints, uint16_t from, double cx, double cy,
                     double theta, bounds& b);
// The circle on which the arc from a to b turns by theta; the fatal "ANGLE ERROR" when the
// shorter way does not turn by theta within angle_tol.
void infer_arc2a(edges_ellipse& data, const joint& a, const joint& b, double theta,
                 double angle_tol);
// The start parameter of a and the sweep to b the shorter way about the data's centre.
void make_angles(edges_ellipse& data, const joint& a, const joint& b);
// Reuses an arc or erc between the two joints with centre and axes within 1 % of the
// smaller of its radius and the chord, else appends one of the shape.
int16_t finish_arc_edge(edges_table& t, const edges_ellipse& data, const joints_table& joints,
                        uint16_t from, uint16_t to, bounds& b, uint8_t shape);

// ---- Crossings --------------------------------------------------------------------------
// A crossing list holds points, first crossing at 1.

// The crossings of the segment a-b with the edge, into list; their count. A line crosses
// when lined_insect does; an arc or ellipse where a + u (b - a) meets it with
// tol <= u <= 1 - tol within the sweep shortened by tol at both ends (the one nearer the
// edge's from-joint first); a traced curve where the segment meets the parabola of a
// segment, as the chord point (in curve order). Other shapes give 0.
int32_t edges_cross_edge(pointd_list& list, const edge& e, const joints_table& joints,
                         const pointd& a, const pointd& b, double tol);
// Whether a-b crosses an edge of the table; out is the first crossing of the first one.
bool edges_cross_boundary(const edges_table& t, const joints_table& joints, const pointd& a,
                          const pointd& b, pointd& out, double tol);
// The distances from p of the crossings of p-q with every edge, ascending (equal ones once).
void edges_list_crossings(vectord& out, const edges_table& t, const joints_table& joints,
                          const pointd& p, const pointd& q, double tol);
// The first crossing of e2 along the middle part of e1 (from f L to (1 - f) L), as the single
// entry of list: 1, else 0 (also when that part has no length).
int32_t edges_cross_arc_arc(pointd_list& list, const edge& e1, const edge& e2,
                            const joints_table& joints, double f);
// A new joint where f changes sign between the distances s0 and s1 along the edge (f0 and
// f1 its values there), found by bisection down to tol; 0 when there is none or the joint
// found already existed.
uint16_t find_intersection(const edge& e, joints_table& joints, double s0, double s1, double f0,
                           double f1, double tol, bounds& b, const trees* f);
// Splits every edge with both joints where the curve f = 0 crosses it. new_edges(i) lists
// the edges split off edge i, joints_out the joints made.
void edges_intersect_eqn_edge(vector2n& new_edges, vectorn& joints_out, edges_table& t,
                              joints_table& joints, bounds& b, const trees* f);
// Frees the crossing list the module keeps for the crossings above and the region clip.
void edges_free_crossings();
// That list, emptied, with room for two crossings.
pointd_list& edges_crossing_list();

// ---- Splitting and joint-edge lists -----------------------------------------------------

// Cuts edge k at joint j (on it): a new edge from k's from-joint to j is appended and is the
// result, k runs on from j. Both halves keep the curve, sweep sense and attributes of k. Joint
// lists and loops are the caller's.
uint16_t edges_split(edges_table& t, uint16_t k, const joints_table& joints, uint16_t j, bounds& b);
// Rebuilds every joint's edge list: ascending, each edge once.
void edges_joinings(const edges_table& t, joints_table& joints);

// ---- Axis-parallel rays -----------------------------------------------------------------
// Crossings (0, 1 or 2) of a line, arc or erc with the ray from p towards smaller x (yline)
// or smaller y (xline); an end joint at the ray's height is not counted. Other shapes: 0.

int32_t edges_cross_yline(const edge& e, const joints_table& joints, const pointd& p);
int32_t edges_cross_xline(const edge& e, const joints_table& joints, const pointd& p);
