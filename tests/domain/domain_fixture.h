// Helpers of the domain tests: small trees for equation curves, and edges of every shape
// between joints placed by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "base/math.h"
#include "domain/domain.h"
#include "symbolic/trees.h"

namespace dfix {

inline trees* node(trees_op op, trees* a, trees* b) {
  trees* t = trees_new(op);
  t->slot[1] = a;
  t->slot[2] = b;
  return t;
}
inline trees* X() { return trees_new(trees_op::xcoord); }
inline trees* Y() { return trees_new(trees_op::ycoord); }
inline trees* num(double v) { return trees_new_real(v); }
inline trees* add(trees* a, trees* b) { return node(trees_op::addop, a, b); }
inline trees* sub(trees* a, trees* b) { return node(trees_op::subop, a, b); }
inline trees* mul(trees* a, trees* b) { return node(trees_op::mulop, a, b); }
// The gradient record of an equation curve: children 1 and 2 are df/dx and df/dy.
inline trees* grad(trees* fx, trees* fy) { return node(trees_op::vector, fx, fy); }

// The circle x^2 + y^2 = r^2 and its gradient.
struct curve_trees {
  trees* eqn;
  trees* grad;
};
inline curve_trees circle(double r) {
  return {sub(add(mul(X(), X()), mul(Y(), Y())), num(r * r)),
          grad(mul(num(2), X()), mul(num(2), Y()))};
}
// The line a x + b y + c = 0.
inline curve_trees straight(double a, double b, double c) {
  return {add(add(mul(num(a), X()), mul(num(b), Y())), num(c)), grad(num(a), num(b))};
}

// A domain with the empty bounds of a cleared one, freed with the fixture.
class DomainTest : public ::testing::Test {
 protected:
  void SetUp() override { d = domain_new(); }
  void TearDown() override { domain_free(d); }

  uint16_t joint_at(double x, double y) { return joints_new_joint(d->joints, x, y); }
  pointd where(uint16_t j) const { return pointd{d->joints(j).x, d->joints(j).y}; }
  edge& E(int32_t k) { return d->edges(k); }

  // An arc or elliptic arc about (cx, cy) from parameter t0 over sweep, with its joints.
  uint16_t ellipse_edge(uint8_t shape, double cx, double cy, double a, double b, double t0,
                        double sweep) {
    uint16_t j1 = joint_at(cx + a * std::cos(t0), cy + b * std::sin(t0));
    uint16_t j2 = std::fabs(sweep) >= math_twopi
                      ? j1
                      : joint_at(cx + a * std::cos(t0 + sweep), cy + b * std::sin(t0 + sweep));
    uint16_t n = edges_new_edge(d->edges, j1, j2);
    edge& e = d->edges(n);
    e.shape = shape;
    e.arc = edges_ellipse{cx, cy, a, b, t0, sweep};
    e.length = shape == edges_arc ? a * std::fabs(sweep) : std::fabs(erc_length(t0, sweep, a, b));
    edges_bound_edge(e, d->joints, d->bound);
    return n;
  }
  uint16_t line_edge(double x1, double y1, double x2, double y2) {
    uint16_t j1 = joints_make_joint(d->joints, x1, y1, d->bound);
    uint16_t j2 = joints_make_joint(d->joints, x2, y2, d->bound);
    return static_cast<uint16_t>(edges_make_line_edge(d->edges, d->joints, j1, j2, d->bound));
  }
  // An equation edge along c between the joints at (x1, y1) and (x2, y2), traced in rect.
  uint16_t eqn_edge(curve_trees c, double x1, double y1, double x2, double y2, rectd rect) {
    uint16_t j1 = joint_at(x1, y1), j2 = joint_at(x2, y2);
    int16_t k = edges_make_eqn_edge(d->edges, d->joints, j1, j2, d->bound, rect, c.eqn, c.grad);
    return static_cast<uint16_t>(k);
  }

  domain* d = nullptr;
};

}  // namespace dfix
