// edges: the edge and loop records of a domain, the makers that reuse an equal edge, and
// the plane geometry of edges: curve tracing and projection, lengths, distances and moves.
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
#include "containers/vectord.h"
#include "containers/vectori.h"
#include "containers/vectorn.h"
#include "domain/dtable.h"
#include "domain/joints.h"
#include "geometry/bounding.h"
#include "geometry/lined.h"
#include "symbolic/trees.h"

enum : uint8_t {
  edges_line = 0, edges_arc = 1, edges_erc = 2, edges_conic = 3, edges_spline = 4,
  edges_line3 = 5, edges_eqn = 6, edges_extrud = 7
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
  uint16_t bc;      // boundary-condition code
  uint16_t base;    // extrud: the edge of the base domain it comes from
  uint16_t tag;     // extrud: the value the extrusion gave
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
  textloc position;
  union {
    line ln;             // line: A x + B y + C = 0 as lined_line_params makes it
    edges_ellipse arc;   // arc, erc
    line3 ln3;           // line3: from-joint and to-joint in space
    double six[6];       // conic
  };
  edges_curve* curve;      // eqn
  pointd_list points;      // eqn: the traced curve, from-joint first, to-joint last
  vectord cumlen;          // eqn: length from point 1 to point i
  vectord bulges;          // eqn: entry i belongs to the segment from point i to point i + 1
  uint16_t spline_count;
  vectord spline[5];
  int32_t extrusion;       // extrud: compared by identity only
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
int16_t edges_make_line_edge(edges_table& t, const joints_table& joints, uint16_t from,
                             uint16_t to, bounds& b);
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
int16_t edges_make_eqn_edge(edges_table& t, const joints_table& joints, uint16_t from,
                            uint16_t to, bounds& b, const rectd& rect, trees* eqn, trees* grad);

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
double edges_edge_distance(const edge& e, const joints_table& joints, const pointd& p,
                           pointd& q, double tol);
// The parameter increment dt whose ellipse arc from t0 has the length s (Newton on
// erc_length); false when edges_newton_limit steps do not converge.
bool erc_move(double s, double t0, double a, double b, double& dt);
