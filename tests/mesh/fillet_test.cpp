// Fillets and bevels at marked corners: the corner edge against the closed forms of the
// corner's angle (arc centre, radius and length; cut length), the shortened edges, and the
// corners that are refused at the joint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "domain/dominpde.h"
#include "domain/problem_domain.h"
#include "mesh/mesher2.h"
#include "raise_capture.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class Fillet : public dfix::ProblemDomain {
 public:
  using dfix::ProblemDomain::line;
  using dfix::ProblemDomain::polygon;
  // Marks the joint at (x, y) with kind 1 (fillet) or 2 (bevel), the size and a tag.
  uint16_t mark(double x, double y, uint8_t kind, double size) {
    const uint16_t j = at(x, y);
    d->joints(j).kind = kind;
    d->joints(j).corner = size;
    d->joints(j).bc = 9;
    d->joints(j).position = textloc{1, 5, 17};
    return j;
  }

 protected:
  void finish() {
    for (int32_t e = 1; e <= d->edges.count; ++e)
      if (d->edges(e).shape == edges_line) edges_make_line_params(d->edges(e), d->joints);
  }
  // The corner edge: the one edge with both ends at the given joints.
  const edge& between(uint16_t a, uint16_t b) {
    for (int32_t e = 1; e <= d->edges.count; ++e) {
      const edge& ed = d->edges(e);
      if ((ed.from == a && ed.to == b) || (ed.from == b && ed.to == a)) return ed;
    }
    ADD_FAILURE() << "no edge between " << a << " and " << b;
    return d->edges(1);
  }
  // The new joint: the last one made.
  uint16_t made() const { return static_cast<uint16_t>(d->joints.count); }
  std::string refused() {
    const int code = raise_capture_run([&] { filletize(p); });
    if (code == 0) return "accepted";
    EXPECT_EQ(raise_capture::last().where.line, 17);
    EXPECT_EQ(raise_capture::last().where.column, 5);
    return raise_capture::last().message;
  }
};

TEST_F(Fillet, ARightAngleGetsAQuarterCircleInsideTheCorner) {
  const double r = 0.2;
  polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const uint16_t j = mark(1, 0, 1, r);
  finish();
  filletize(p);
  EXPECT_NEAR(d->joints(j).x, 1 - r, 1e-12);
  EXPECT_NEAR(d->joints(j).y, 0, 1e-12);
  const uint16_t n = made();
  EXPECT_NEAR(d->joints(n).x, 1, 1e-12);
  EXPECT_NEAR(d->joints(n).y, r, 1e-12);
  const edge& k = between(j, n);
  ASSERT_EQ(k.shape, edges_arc);
  EXPECT_NEAR(k.arc.cx, 1 - r, 1e-12);
  EXPECT_NEAR(k.arc.cy, r, 1e-12);
  EXPECT_NEAR(k.arc.a, r, 1e-12);
  EXPECT_NEAR(k.length, r * pi / 2, 1e-12);
  EXPECT_EQ(k.bc, 9);
  // The arriving and leaving lines are r shorter and keep their codes.
  EXPECT_NEAR(between(1, j).length, 1 - r, 1e-12);
  EXPECT_NEAR(between(n, 3).length, 1 - r, 1e-12);
  EXPECT_EQ(between(1, j).bc, 0);
  // The joints' edge lists hold the split edges.
  EXPECT_EQ(d->joints(n).edges.length, 2);
  EXPECT_EQ(d->joints(j).edges.length, 2);
}

struct corner_case {
  const char* name;
  std::vector<pointd> polygon;
  pointd corner;
  uint8_t kind;
  double size;
  double distance;  // the corrected distance of the cut from the corner
  double length;    // of the corner edge
};

TEST_F(Fillet, TheCutLiesAtTheDistanceTheCornerAngleGives) {
  const double s = 0.2, h = std::sqrt(3.0) / 2;
  const corner_case cases[] = {
      {"right-angle bevel", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0}, 2, s, s / std::sqrt(2.0), s},
      // A turn of 60 degrees: the edges meet at 120 degrees (c = -0.5); the arc turns by 60.
      {"120-degree fillet",
       {{0, 0}, {1, 0}, {1.5, h}, {0, h}},
       {1, 0},
       1,
       s,
       s / std::sqrt(3.0),
       s * pi / 3},
      {"120-degree bevel", {{0, 0}, {1, 0}, {1.5, h}, {0, h}}, {1, 0}, 2, s, s / std::sqrt(3.0), s},
      {"straight-through bevel", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, {1, 0}, 2, s, s / 2, s},
  };
  for (const corner_case& c : cases) {
    SCOPED_TRACE(c.name);
    d->joints.count = 0;
    d->edges.count = 0;
    d->loops.count = 0;
    polygon(c.polygon);
    const uint16_t j = mark(c.corner.x, c.corner.y, c.kind, c.size);
    finish();
    const pointd next = c.polygon[2];
    const double out = std::hypot(next.x - c.corner.x, next.y - c.corner.y);
    filletize(p);
    const uint16_t n = made();
    EXPECT_NEAR(std::hypot(d->joints(j).x - c.corner.x, d->joints(j).y - c.corner.y), c.distance,
                1e-12);
    EXPECT_NEAR(std::hypot(d->joints(n).x - c.corner.x, d->joints(n).y - c.corner.y), c.distance,
                1e-12);
    EXPECT_NEAR(d->joints(j).y, 0, 1e-12) << "moved back along the arriving edge";
    const edge& k = between(j, n);
    EXPECT_EQ(k.shape, c.kind == 1 ? edges_arc : edges_line);
    EXPECT_NEAR(k.length, c.length, 1e-12);
    if (c.kind == 1) {
      // Every point of the arc's ends lies on its circle, whose centre is r from both lines.
      EXPECT_NEAR(std::hypot(d->joints(n).x - k.arc.cx, d->joints(n).y - k.arc.cy), c.size, 1e-12);
      EXPECT_NEAR(k.arc.cy, c.size, 1e-12);
    }
    EXPECT_NEAR(between(1, j).length, 1 - c.distance, 1e-12);
    EXPECT_NEAR(between(n, 3).length, out - c.distance, 1e-12);
  }
}

TEST_F(Fillet, FaultyCornersAreRefusedAtTheJoint) {
  struct refusal {
    const char* name;
    const char* message;
    void (*build)(Fillet& f);
  };
  const refusal cases[] = {
      {"three edges", "Can't Fillet a T-joint",
       [](Fillet& f) {
         f.polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
         f.line(1, 0, 1, -1);
         f.mark(1, 0, 1, 0.1);
       }},
      {"one edge", "Can't Fillet a T-joint",
       [](Fillet& f) {
         f.line(0, 0, 1, 0);
         f.mark(1, 0, 2, 0.1);
       }},
      {"both edges start there", "Confusing Fillet",
       [](Fillet& f) {
         f.line(1, 0, 0, 0);
         f.line(1, 0, 1, 1);
         f.mark(1, 0, 1, 0.1);
       }},
      {"zero angle fillet", "Can't Fillet a corner of zero angle",
       [](Fillet& f) {
         f.line(0, 0, 1, 0);
         f.line(1, 0, 0.5, 0);
         f.mark(1, 0, 1, 0.1);
       }},
      {"zero angle bevel", "Can't Bevel a corner of zero angle",
       [](Fillet& f) {
         f.line(0, 0, 1, 0);
         f.line(1, 0, 0.5, 0);
         f.mark(1, 0, 2, 0.1);
       }},
      {"straight-through fillet", "Can't Fillet a joint where the edges run straight on",
       [](Fillet& f) {
         f.polygon({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}});
         f.mark(1, 0, 1, 0.1);
       }},
      {"fillet past an edge's end", "Fillet too large: it reaches past the end of an edge",
       [](Fillet& f) {
         f.polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
         f.mark(1, 0, 1, 1.0);
       }},
      {"bevels past the middle of an edge cut at both ends",
       "Bevel too large: it reaches past the end of an edge",
       [](Fillet& f) {
         f.polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
         f.mark(1, 0, 2, 0.75);
         f.mark(1, 1, 2, 0.1);
       }},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    d->joints.count = 0;
    d->edges.count = 0;
    d->loops.count = 0;
    c.build(*this);
    finish();
    EXPECT_EQ(refused(), c.message);
  }
  // The same bevel at one end only fits.
  d->joints.count = 0;
  d->edges.count = 0;
  d->loops.count = 0;
  polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  mark(1, 0, 2, 0.75);
  finish();
  EXPECT_EQ(refused(), "accepted");
}

TEST_F(Fillet, AFilletArcThatCannotSpanItsCutIsRefused) {
  // The leaving edge is a circle of radius 2r leaving the corner backwards over the
  // arriving line and curling away: at arc length r the corner's cosine is 2 sin(1/2), so
  // the cut lies about 6.9 r along both edges, whose ends are then more than 2r apart.
  const double r = 0.1;
  line(0, 0, 1, 0);
  const uint16_t from = at(1, 0);
  edges_make_arc_edge(d->edges, d->joints, from, 0, 0, edges_arc_turned, 1, -2 * r, 0, 1.5 * pi,
                      d->bound);
  mark(1, 0, 1, r);
  finish();
  EXPECT_EQ(refused(), "Can't build the Fillet arc between the cut ends");
}

}  // namespace
