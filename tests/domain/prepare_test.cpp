// Preparing a domain for meshing: splitting and merging edges (checked by the invariants
// after every step), periodic transforms and pairing, materials, and the spacing features
// against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "domain/dfeature.h"
#include "domain/dominpde.h"
#include "domain_invariants.h"
#include "problem_domain.h"
#include "raise_capture.h"
#include "test_support.h"

namespace {

using namespace dfix;

// Builds condition codes and reads back loops and invariant results for the tests below. A typical
// test draws a small domain with at(), line() and polygon(), runs a dominpde step and compares
// joint, edge and loop numbers with fixed values. Those numbers start at 1 and follow the order of
// creation, so adding or moving a construction call shifts the numbers expected further down.
// faults() returns an empty string when the invariants hold.
class Prepare : public ProblemDomain {
 protected:
  bcs& table() { return p->sym->defs->conditions; }
  // Returns the tag of a list with one entry per variable, holding the new condition's number in
  // the slot of `variable` and 0 in the other. For variable 2 and condition n the list is {0, n}.
  // The loop bound 2 has to match the nvars that the fixture sets. The list is scratch and is
  // freed once the tag is made.
  uint16_t code(uint8_t kind, uint16_t variable) {
    int32_t n = bcs_new_bc(table());
    bcs_define_bc(table(), n, nullptr, kind, variable);
    vectorn v{};
    for (uint16_t i = 1; i <= 2; ++i)
      vectorn_one_more(v, i == variable ? uint16_t(n) : uint16_t(0));
    uint16_t k = bcs_make_bctag(table(), v);
    vectorn_free(v);
    return k;
  }
  std::string faults() { return dinv::check(*d, d->bound.tolerance); }
  // Keeps the sign of each entry: a negative number means that the loop runs the edge from its
  // `to` joint back to its `from` joint.
  std::vector<int> loop_of(uint16_t l) {
    std::vector<int> r;
    for (int32_t i = 1; i <= d->loops(l).edges.length; ++i) r.push_back(d->loops(l).edges(i));
    return r;
  }
};

// ---- Splitting ----------------------------------------------------------------------------

TEST_F(Prepare, JointInTheMiddleOfALineSplitsItKeepingCodeAndLoops) {
  // The corners become joints 1 to 4 and the sides edges 1 to 4, so edge 1 runs from joint 1 at
  // (0,0) to joint 2 at (2,0).
  uint16_t l = polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  uint16_t value = code(bcs_value, 1);
  d->edges(1).bc = value;
  // One entry is enough to show that the layer list is carried to both halves along with the
  // edge's own code.
  vectorn_one_more(d->edges(1).layer_bc, 7);
  at(1, 0);                              // on edge 1
  // joints_new_joint adds a record without looking for a near one. Going through at() would give
  // back joint 2 here, and the case of a loose joint beside a corner would not arise.
  joints_new_joint(d->joints, 2, 1e-9);  // within the tolerance of a corner: no split
  ASSERT_EQ(d->joints.count, 6);
  dominpde_split_edges(*d);
  EXPECT_EQ(faults(), "");
  ASSERT_EQ(d->edges.count, 5);
  // The new edge takes the first half, joint 1 to joint 5, and the old number keeps the second
  // half, joint 5 to joint 2. A loop that runs edge 1 forward must therefore meet edge 5 first,
  // which the loop check at the end confirms.
  EXPECT_EQ(d->edges(5).from, 1);
  EXPECT_EQ(d->edges(5).to, 5);
  EXPECT_EQ(d->edges(1).from, 5);
  for (int k : {1, 5}) {
    EXPECT_EQ(d->edges(k).bc, value);
    ASSERT_EQ(d->edges(k).layer_bc.length, 1);
    EXPECT_EQ(d->edges(k).layer_bc(1), 7);
    EXPECT_NEAR(d->edges(k).length, 1, 1e-12);
  }
  EXPECT_EQ(loop_of(l), (std::vector<int>{5, 1, 2, 3, 4}));
}

// Each row is drawn in a cleared domain, split, and compared with counts worked out by hand. A
// crossing inside two lines adds one joint and two edges; an end lying on another line adds one
// edge and no joint.
TEST_F(Prepare, CrossingLinesGiveOneJointEachPairAndAValidGraph) {
  struct row {
    const char* what;
    std::vector<std::vector<double>> lines;
    int joints, edges;
  };
  // For the three lines, 6 ends and 3 crossings, at (0.75,0), (3.25,0) and (2,5/3), give 9 joints;
  // each line is cut twice, so 3 * 3 = 9 edges. In the third row the end (1,0) is already a joint
  // and only the first line is cut, giving 4 joints and 3 edges.
  std::vector<row> rows = {
      {"two crossing lines", {{0, 0, 2, 2}, {0, 2, 2, 0}}, 5, 4},
      {"three lines crossing pairwise", {{0, 0, 4, 0}, {0, -1, 3, 3}, {4, -1, 1, 3}}, 9, 9},
      {"a line ending on another", {{0, 0, 2, 0}, {1, 0, 1, 1}}, 4, 3},
      {"parallel lines", {{0, 0, 2, 0}, {0, 1, 2, 1}}, 4, 2},
  };
  for (const row& r : rows) {
    domain_clear(d);
    for (const auto& ln : r.lines) line(ln[0], ln[1], ln[2], ln[3]);
    dominpde_split_edges(*d);
    EXPECT_EQ(d->joints.count, r.joints) << r.what;
    EXPECT_EQ(d->edges.count, r.edges) << r.what;
    EXPECT_EQ(faults(), "") << r.what;
  }
}

TEST_F(Prepare, ArcCrossingALineAndArcsFarApartAreNotCrossed) {
  // The unit circle's upper half from (1,0) to (-1,0), crossed by the line x = 0.
  uint16_t a = at(1, 0), b = at(-1, 0);
  // With edges_arc_about the next argument is the x of the centre: 0 here, and 10 for the second
  // arc further down.
  int16_t arc =
      edges_make_arc_edge(d->edges, d->joints, a, b, 0, edges_arc_about, 0, 0, 0, 0, d->bound);
  ASSERT_GT(arc, 0);
  line(0, -0.5, 0, 2);
  dominpde_split_edges(*d);
  EXPECT_EQ(faults(), "");
  // Arc and line meet at (0,1) and each is cut once, which makes 2 + 2 edges.
  EXPECT_EQ(d->edges.count, 4);
  bool found = false;
  // The crossing is looked up by position, so the test does not depend on the number its joint was
  // given.
  for (int32_t j = 1; j <= d->joints.count; ++j)
    found |= std::fabs(d->joints(j).x) < 1e-9 && std::fabs(d->joints(j).y - 1) < 1e-9;
  EXPECT_TRUE(found);
  // Two arcs about centres 10 apart with radii 1: nothing is split.
  domain_clear(d);
  // The language does not fix which of the two at() calls runs first, so the joint numbers may
  // differ between compilers. The check below counts edges only and holds either way.
  edges_make_arc_edge(d->edges, d->joints, at(1, 0), at(-1, 0), 0, edges_arc_about, 0, 0, 0, 0,
                      d->bound);
  // The circles cover x from -1 to 1 and from 9 to 11, so the arcs have no point in common.
  edges_make_arc_edge(d->edges, d->joints, at(11, 0), at(9, 0), 0, edges_arc_about, 10, 0, 0, 0,
                      d->bound);
  dominpde_split_edges(*d);
  EXPECT_EQ(d->edges.count, 2);
}

// Checks the graph by its invariants alone, since no joint or edge count is known ahead for random
// segments.
TEST_F(Prepare, RandomSegmentsEndWithoutCrossings) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 10);
  for (int trial = 0; trial < 5; ++trial) {
    domain_clear(d);
    // The fixed seed repeats the number sequence, but the order in which the four arguments are
    // drawn is up to the compiler. Expected coordinates or counts written here would not carry
    // over to another one.
    for (int i = 0; i < 8; ++i) line(u(rng), u(rng), u(rng), u(rng));
    dominpde_split_edges(*d);
    EXPECT_EQ(faults(), "") << trial;
    // Merging runs on the graph that has just been split and must leave it valid as well.
    dominpde_merge_edges(p, *d);
    EXPECT_EQ(faults(), "") << trial;
  }
}

TEST_F(Prepare, SplitOfAPeriodicEdgeCarriesTheRecordAndRefusesASecond) {
  line(0, 0, 2, 0);
  uint16_t rec = periodic_one_more(d->periodics);
  vectorn_one_more(d->periodics(rec).edges, 1);
  d->edges(1).periodic = rec;
  uint16_t mid = at(1, 0);
  // After this call edge 1 runs from (1,0) to (2,0) and edge n from (0,0) to (1,0). Both belong to
  // `rec`, and so does the joint between them.
  uint16_t n = dominpde_split_edge(*d, 1, mid);
  EXPECT_EQ(d->edges(n).periodic, rec);
  EXPECT_EQ(d->joints(mid).periodic, rec);
  ASSERT_EQ(d->periodics(rec).edges.length, 2);
  EXPECT_EQ(d->periodics(rec).edges(2), n);
  uint16_t other = periodic_one_more(d->periodics);
  // Edge 1 is moved to a second record while joint q is marked as lying on the first. Splitting
  // edge 1 at q would put q on two periodic boundaries at once, which is refused with an error.
  d->edges(1).periodic = other;
  uint16_t q = at(1.5, 0);
  d->joints(q).periodic = rec;  // already on the first boundary
  raise_capture capture;
  EXPECT_EQ(recovery_code([&] { dominpde_split_edge(*d, 1, q); }), vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "Intersecting Periodic Boundaries");
  EXPECT_TRUE(raise_capture::last().exec);
}

// ---- Merging ------------------------------------------------------------------------------

TEST_F(Prepare, RepeatedLinesMergeAndLoopsRunTheKeptEdge) {
  uint16_t l1 = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // A second loop with the shared side given again the other way, as its own edge.
  uint16_t l2 = edges_new_loop(d->loops);
  uint16_t j = at(1, 0), k = at(1, 1);
  // Made with edges_new_edge because the line maker may hand back the edge that already joins
  // these corners. It runs from (1,1) to (1,0), against edge 2, and becomes edge 5.
  uint16_t dup = edges_new_edge(d->edges, k, j);
  edges_make_line_params(d->edges(dup), d->joints);
  edges_add_to_loop(d->loops, l2, static_cast<int16_t>(dup));
  edges_add_to_loop(d->loops, l2, line(1, 0, 2, 0));
  edges_add_to_loop(d->loops, l2, line(2, 0, 1, 1));
  uint16_t natural = code(bcs_natural, 2);
  d->edges(dup).bc = natural;
  d->edges(dup).spacing = 3;
  ASSERT_EQ(d->edges.count, 7);
  dominpde_merge_edges(p, *d);
  EXPECT_EQ(faults(), "");
  EXPECT_EQ(d->edges.count, 6);
  EXPECT_EQ(loop_of(l1), (std::vector<int>{1, 2, 3, 4}));
  // Edge 5 is dropped in favour of edge 2, which runs the other way, so its entry turns into -2.
  // The edges behind it close the gap: 6 becomes 5 and 7 becomes 6.
  EXPECT_EQ(loop_of(l2), (std::vector<int>{-2, 5, 6}));
  // Edge 2 had neither a condition nor a spacing of its own, so it takes both from the dropped
  // edge.
  EXPECT_EQ(d->edges(2).bc, natural);
  EXPECT_EQ(d->edges(2).spacing, 3);
  // The number stored inside a record has to follow the record when it moves down the table.
  EXPECT_EQ(d->edges(6).number, 6);
}

// Edge 1 is the one kept and edge 2 the one dropped. Each row gives them a pair of conditions or
// spacings, and the merge either joins these or raises an error that carries edge 2's position.
TEST_F(Prepare, MergingConflictingConditionsIsAnErrorAtTheDroppedEdge) {
  struct row {
    const char* what;
    uint8_t kind_kept, kind_dropped;
    int16_t spacing_kept, spacing_dropped;
    const char* message;  // nullptr: merges
  };
  // Two value conditions on one variable clash, while a value and a natural condition can stand
  // together. Positive spacings 1 and 2 clash, while a negative one on the dropped edge does not.
  // A kind of 0 leaves the edge without a condition.
  std::vector<row> rows = {
      {"two value conditions on variable 1", bcs_value, bcs_value, 0, 0, "Multiple BC's Declared"},
      {"a value and a natural condition", bcs_value, bcs_natural, 0, 0, nullptr},
      {"two spacing definitions", 0, 0, 1, 2, "Multiple Node Spacing Definitions"},
      {"a density on the dropped edge", 0, 0, 1, -2, nullptr},
  };
  raise_capture capture;
  for (const row& r : rows) {
    domain_clear(d);
    line(0, 0, 1, 0);
    line(0, 0, 1, 0);
    // The maker reused the first edge: give the second by hand.
    if (d->edges.count == 1) {
      uint16_t n = edges_new_edge(d->edges, 1, 2);
      edges_make_line_params(d->edges(n), d->joints);
    }
    // The second member is the column and the third the line, as the checks on `where` show. Only
    // the dropped edge gets this position, so finding 42 and 9 proves which edge was reported.
    d->edges(2).position = textloc{1, 9, 42};
    if (r.kind_kept) d->edges(1).bc = code(r.kind_kept, 1);
    if (r.kind_dropped) d->edges(2).bc = code(r.kind_dropped, 1);
    d->edges(1).spacing = r.spacing_kept;
    d->edges(2).spacing = r.spacing_dropped;
    int rc = recovery_code([&] { dominpde_merge_edges(p, *d); });
    if (r.message == nullptr) {
      EXPECT_EQ(rc, 0) << r.what;
      EXPECT_EQ(d->edges.count, 1) << r.what;
    } else {
      EXPECT_EQ(rc, vem_code_reported) << r.what;
      EXPECT_EQ(raise_capture::last().message, r.message) << r.what;
      EXPECT_EQ(raise_capture::last().where.line, 42) << r.what;
      EXPECT_EQ(raise_capture::last().where.column, 9) << r.what;
    }
  }
}

TEST_F(Prepare, PerLayerCodesMergeLayerByLayer) {
  uint16_t n1 = edges_new_edge(d->edges, at(0, 0), at(1, 0));
  uint16_t n2 = edges_new_edge(d->edges, 1, 2);
  for (uint16_t c : {uint16_t(0), uint16_t(5)}) vectorn_one_more(d->edges(n1).layer_bc, c);
  for (uint16_t c : {uint16_t(4), uint16_t(5), uint16_t(6)})
    vectorn_one_more(d->edges(n2).layer_bc, c);
  // The dropped edge comes first and the kept one second. Layer 1 has 0 against 4 and takes 4,
  // layer 2 has 5 on both sides and keeps it, and layer 3 lies past the end of the kept list,
  // which grows to take 6.
  dominpde_replace_edge(p, *d, static_cast<int16_t>(n2), static_cast<int16_t>(n1));
  ASSERT_EQ(d->edges.count, 1);
  const vectorn& v = d->edges(1).layer_bc;
  ASSERT_EQ(v.length, 3);
  EXPECT_EQ(v(1), 4);
  EXPECT_EQ(v(2), 5);
  EXPECT_EQ(v(3), 6);
}

TEST_F(Prepare, DeleteEdgesDropsZeroLengthEdgesFromLoops) {
  uint16_t l = polygon({{0, 0}, {1, 0}, {1, 1}});
  uint16_t j = at(1, 1);
  // Both ends are joint 3, so edge 4 has no length. It enters the loop once forward and once
  // backward, and both entries must go when the edge is deleted.
  uint16_t z = edges_new_edge(d->edges, j, j);
  edges_add_to_loop(d->loops, l, static_cast<int16_t>(z));
  edges_add_to_loop(d->loops, l, static_cast<int16_t>(-z));
  dominpde_delete_edges(*d);
  EXPECT_EQ(d->edges.count, 3);
  EXPECT_EQ(loop_of(l), (std::vector<int>{1, 2, 3}));
}

// ---- Periodic transforms ------------------------------------------------------------------

class Periodic : public Prepare {
 protected:
  // Adds a periodic record that holds only its mapping. The transform stays unset until
  // dominpde_get_transforms runs, and the test itself adds the source edges when it needs them.
  uint16_t image(trees* map) {
    uint16_t n = periodic_one_more(d->periodics);
    d->periodics(n).mapping = map;
    return n;
  }
  // Multiplies 4 by 4 matrices stored row by row, so entry (i, j) is at i * 4 + j and the shift of
  // a transform sits at 3, 7 and 11.
  static std::vector<double> product(const double a[16], const double b[16]) {
    std::vector<double> c(16, 0);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) c[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return c;
  }
};

TEST_F(Periodic, ShiftRotationAndReflectionInvertAndMapPointsBack) {
  struct row {
    const char* what;
    trees* map;
    double a11, a12, a21, a22, tx, ty;
  };
  std::vector<row> rows = {
      {"shift (x + 10, y)", vec(add(X(), num(10)), Y()), 1, 0, 0, 1, 10, 0},
      {"quarter turn (-y, x)", vec(mul(num(-1), Y()), X()), 0, -1, 1, 0, 0, 0},
      {"reflection (2 - x, y + 1)", vec(add(num(2), mul(num(-1), X())), add(Y(), num(1))), -1, 0, 0,
       1, 2, 1},
  };
  for (const row& r : rows) image(r.map);
  for (int32_t k = 1; k <= d->periodics.count; ++k) {
    // The fourth column of the product taken below adds inverse[a * 4 + 3] * transform[15]. With a
    // corner of 0 the shift of the inverse would drop out and the check against the identity would
    // fail for a mapping that moves points.
    d->periodics(k).transform[15] = 1;
    d->periodics(k).inverse[15] = 1;
  }
  dominpde_get_transforms(p, 2);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-5, 5);
  for (size_t i = 0; i < rows.size(); ++i) {
    const row& r = rows[i];
    const periodic_image& img = d->periodics(static_cast<int32_t>(i + 1));
    const double* m = img.transform;
    EXPECT_DOUBLE_EQ(m[0], r.a11) << r.what;
    EXPECT_DOUBLE_EQ(m[1], r.a12) << r.what;
    EXPECT_DOUBLE_EQ(m[4], r.a21) << r.what;
    EXPECT_DOUBLE_EQ(m[5], r.a22) << r.what;
    EXPECT_DOUBLE_EQ(m[3], r.tx) << r.what;
    EXPECT_DOUBLE_EQ(m[7], r.ty) << r.what;
    // The mappings name x and y only, so z has to pass through unchanged.
    EXPECT_DOUBLE_EQ(m[10], 1) << r.what;
    // Only the top three rows are compared with the identity. For the reflection the x row gives
    // -1 * -1 = 1 and a shift of -1 * 2 + 2 = 0.
    std::vector<double> c = product(img.inverse, img.transform);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 4; ++b) EXPECT_NEAR(c[a * 4 + b], a == b ? 1 : 0, 1e-14) << r.what;
    for (int t = 0; t < 20; ++t) {
      pointd q{u(rng), u(rng)};
      pointd img_q = dominpde_map(m, q);
      EXPECT_NEAR(img_q.x, r.a11 * q.x + r.a12 * q.y + r.tx, 1e-12) << r.what;
      EXPECT_NEAR(img_q.y, r.a21 * q.x + r.a22 * q.y + r.ty, 1e-12) << r.what;
      pointd back = dominpde_map(img.inverse, img_q);
      EXPECT_NEAR(back.x, q.x, 1e-12) << r.what;
      EXPECT_NEAR(back.y, q.y, 1e-12) << r.what;
    }
  }
}

TEST_F(Periodic, SingularAndNonCoordinateMappingsAreErrorsAtTheMapping) {
  raise_capture capture;
  // A constant point sends the whole plane to (1,2). Its linear part is all zeros, so no inverse
  // exists.
  trees* point = vec(num(1), num(2));
  point->loc = textloc{1, 3, 17};
  image(point);
  EXPECT_EQ(recovery_code([&] { dominpde_get_transforms(p, 2); }), vem_code_reported);
  EXPECT_EQ(raise_capture::last().message, "Singular Transformation");
  EXPECT_EQ(raise_capture::last().where.line, 17);
  // Removes the singular record, so the next error can come only from the second mapping.
  domain_clear(d);
  trees* t = trees_new(trees_op::tcoord);
  t->loc = textloc{1, 8, 21};
  image(vec(add(X(), t), Y()));
  EXPECT_EQ(recovery_code([&] { dominpde_get_transforms(p, 2); }), vem_code_reported);
  EXPECT_EQ(raise_capture::last().message,
            "Periodic mapping may depend on coordinates and constants only");
  EXPECT_EQ(raise_capture::last().where.line, 21);
}

TEST_F(Periodic, PairingFindsImageEdgesAndJoints) {
  // The square [0,1]^2, left side periodic with the right side.
  polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});  // edges 1 bottom, 2 right, 3 top, 4 left
  uint16_t rec = image(vec(add(X(), num(1)), Y()));
  vectorn_one_more(d->periodics(rec).edges, 4);
  // Pairing looks for the mapped ends of an edge, so the transforms have to be worked out first.
  dominpde_get_transforms(p, 2);
  dominpde_periodic_edges(p, *d);
  // Edge 4 runs from (0,1) to (0,0), so its image runs from joint 3 to joint 2, while edge 2 runs
  // from joint 2 to joint 3. The pair is found although the directions differ.
  EXPECT_EQ(d->edges(4).image, 2);
  ASSERT_EQ(d->periodics(rec).images.length, 1);
  EXPECT_EQ(d->periodics(rec).images(1), 2);
  EXPECT_EQ(d->joints(4).image, 3);  // (0,1) -> (1,1)
  EXPECT_EQ(d->joints(1).image, 2);  // (0,0) -> (1,0)
  EXPECT_EQ(d->joints(1).periodic, rec);
  // Joint 3 is the target of the mapping and not a source, and asking for it under this record
  // gives 0.
  EXPECT_EQ(periodic_joint(*d, 3, rec), 0);
}

TEST_F(Periodic, PairingErrors) {
  struct row {
    const char* what;
    double shift;
    bool twice;             // the image edge given twice
    bool second_statement;  // a corner in a second statement mapping it elsewhere
    const char* message;
  };
  // A shift of 0.5 sends the left corners to (0.5,0) and (0.5,1), where there is no joint. The
  // other rows shift by 1 and reach the right side; the last one shows that the same setup passes
  // when nothing is added to it.
  std::vector<row> rows = {
      {"images off every joint", 0.5, false, false, "Periodic Boundaries Don't Match"},
      {"two image edges", 1, true, false, "Multiple Periodic Images of Segment"},
      {"a corner with two images", 1, false, true, "Multiple Periodic Images of One Point"},
      {"a clean pair", 1, false, false, nullptr},
  };
  raise_capture capture;
  for (const row& r : rows) {
    domain_clear(d);
    polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    if (r.twice) {
      uint16_t n = edges_new_edge(d->edges, 3, 2);  // the right side again
      edges_make_line_params(d->edges(n), d->joints);
    }
    uint16_t rec = image(vec(add(X(), num(r.shift)), Y()));
    vectorn_one_more(d->periodics(rec).edges, 4);
    if (r.second_statement) {
      // (x, y) -> (x, y + 1) for the bottom: its corner (0,0) goes to (0,1), not (1,0).
      uint16_t up = image(vec(X(), add(Y(), num(1))));
      vectorn_one_more(d->periodics(up).edges, 1);
    }
    int rc = recovery_code([&] {
      dominpde_get_transforms(p, 2);
      dominpde_periodic_edges(p, *d);
    });
    if (r.message == nullptr) {
      EXPECT_EQ(rc, 0) << r.what;
    } else {
      EXPECT_EQ(rc, vem_code_reported) << r.what;
      EXPECT_EQ(raise_capture::last().message, r.message) << r.what;
    }
  }
}

// ---- Materials ----------------------------------------------------------------------------

TEST_F(Prepare, MaterialsShareEqualDefinitionsAndSkipFeatureRegions) {
  params& list = p->sym->defs->parameters;
  int32_t k = params_new_param(list, "K");
  int32_t c = params_new_param(list, "C");
  // Region 0 and layer 0 stand for the global definition, used by a region that has none of its
  // own under its key.
  params_define_param(list, k, 0, 0, num(1));
  params_define_param(list, c, 0, 0, num(5));
  // Regions keyed 1 .. 5: region 2 has K = 2, region 3 is a feature region with K = 3,
  // region 4 repeats region 3's definitions (it must not take the feature's material 0),
  // region 5 repeats region 2's.
  for (uint16_t r = 1; r <= 5; ++r)
    regions_new_region(d->regions, r == 3 ? regions_feature : regions_include, r, 0);
  params_define_param(list, k, 2, 0, num(2));
  params_define_param(list, k, 3, 0, num(3));
  params_define_param(list, k, 4, 0, num(3));
  params_define_param(list, k, 5, 0, num(2));
  vectorn_resize(d->shorts, 5, 5);
  // A marker for the feature region: the sort must leave this entry as it is.
  d->shorts(3) = 99;
  dominpde_sort_materials(*d, list);
  std::vector<int> got;
  for (int32_t r = 1; r <= 5; ++r) got.push_back(d->regions(r).cleared);
  // Region 1 has K = 1 and opens material 1, region 2 with K = 2 opens material 2, and region 3 is
  // a feature and gets 0. Region 4 opens material 3, and region 5 finds the definitions of region
  // 2 and shares its material.
  EXPECT_EQ(got, (std::vector<int>{1, 2, 0, 3, 2}));
  EXPECT_EQ(d->shorts(3), 99);
  EXPECT_EQ(d->shorts(5), 2);
  EXPECT_EQ(d->plotcount, 3);
  // With no parameters every non-feature region is material 1.
  params empty{};
  dominpde_sort_materials(*d, empty);
  for (int32_t r : {1, 2, 4, 5}) EXPECT_EQ(d->regions(r).cleared, 1);
  EXPECT_EQ(d->plotcount, 1);
}

// Region 1 is keyed by the script as region 1, region 2 by an extrusion as layer 2 of base
// region 1, region 3 by nobody; K is 1 globally, 2 in region 1, 7 in its layer 2 and 4 in
// region 3.
TEST_F(Prepare, RegionKeysNameTheDefinitionsOfTheirRegions) {
  params& list = p->sym->defs->parameters;
  const int32_t k = params_new_param(list, "K");
  trees* global = num(1);
  trees* own = num(2);
  trees* layer2 = num(7);
  trees* third = num(4);
  params_define_param(list, k, 0, 0, global);
  params_define_param(list, k, 1, 0, own);
  params_define_param(list, k, 1, 2, layer2);
  params_define_param(list, k, 3, 0, third);
  regions_new_region(d->regions, regions_include, 1, 0);
  regions_new_region(d->regions, regions_include, 1, 2);
  regions_new_region(d->regions, regions_include, 0, 0);
  // A region with key 0 falls back to its own number, so region 3 gets key (3, 0). Number 4 is
  // beyond the table and keys as itself, which leaves it the global definition. Without a domain
  // the number is the key as well, so 2 no longer leads to layer 2 of region 1.
  const struct {
    const domain* dom;
    int32_t r;
    uint16_t region, layer;
    const trees* def;
  } rows[] = {{d, 1, 1, 0, own},        {d, 2, 1, 2, layer2},    {d, 3, 3, 0, third},
              {d, 4, 4, 0, global},     {nullptr, 1, 1, 0, own}, {nullptr, 2, 2, 0, global},
              {nullptr, 3, 3, 0, third}};
  for (const auto& row : rows) {
    const regions_key key = domain_region_key(row.dom, row.r);
    EXPECT_EQ(key.region, row.region) << row.r << (row.dom != nullptr ? "" : " without a domain");
    EXPECT_EQ(key.layer, row.layer) << row.r << (row.dom != nullptr ? "" : " without a domain");
    // Compares pointers, so the tree returned must be the very one that was defined and not an
    // equal copy.
    EXPECT_EQ(domain_region_param(row.dom, list, k, row.r), row.def) << row.r;
  }
}

}  // namespace
