// Coordinate systems: selection by name, the metric trees of every geometry against the
// closed-form scale factors, and the names and operators entered in the identifier table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "defs_fixture.h"
#include "symbolic/metrics.h"
#include "symbolic/simptree.h"
#include "symbolic/symtab.h"

namespace {

// Joins up to four names with single spaces and stops at the count, so an empty list gives an
// empty string. The entries are numbered from 1.
std::string names_of(const strlist& names) {
  std::string s;
  for (int32_t i = 1; i <= 4 && i <= names.count; ++i) {
    if (i > 1) s += " ";
    s += strings_text(strlist_entry(names, i));
  }
  return s;
}

class Metrics : public DefsTest {
 protected:
  void TearDown() override {
    metrics_clear_metric(m_);
    symtab_free(table_, true);
    strings_free(names_, true);
    strings_free(name_);
    DefsTest::TearDown();
  }
  // Passes no problem and an empty position, which serves as long as no script error is raised.
  // The test of SPECIAL calls metrics_get_metric itself because its report needs both.
  uint16_t select(const char* system, uint16_t dims) {
    strings_copyto(name_, system);
    return metrics_get_metric(m_, name_, dims, names_, nullptr, textloc{});
  }
  const symtab_idrec* find(const char* name) { return symtab_lookupid(table_.root(1), name); }

  metrics m_{};
  symtab table_{};
  strlist names_{};
  strings name_{};
};

// ---- Selection ----------------------------------------------------------------------

TEST_F(Metrics, SystemNamesSetDimensionGeometryAndNames) {
  struct row {
    const char* name;
    uint16_t dims;  // given by the caller
    uint16_t result;
    uint8_t system, geometry, orientation;
    const char* names;
  };
  // A digit at the end of the name overrides the caller's count: CARTESIAN1 with 3 gives 1.
  // Without a digit the count decides. A leading Y gives orientation 2, while X or no letter gives
  // 1. That changes the geometry in two dimensions, 5 or 6, but in three both are geometry 7 and
  // the orientation alone tells them apart.
  const row rows[] = {
      {"CARTESIAN", 1, 1, 1, 1, 0, "X Y Z T"},      {"CARTESIAN", 2, 2, 1, 2, 0, "X Y Z T"},
      {"CARTESIAN", 3, 3, 1, 3, 0, "X Y Z T"},      {"CARTESIAN1", 3, 1, 1, 1, 0, "X Y Z T"},
      {"CARTESIAN2", 0, 2, 1, 2, 0, "X Y Z T"},     {"CARTESIAN3", 1, 3, 1, 3, 0, "X Y Z T"},
      {"CYLINDER", 1, 1, 2, 4, 1, "R PHI Z T"},     {"CYLINDER", 2, 2, 2, 5, 1, "Z R PHI T"},
      {"CYLINDER", 3, 3, 2, 7, 1, "R PHI Z T"},     {"XCYLINDER", 2, 2, 2, 5, 1, "Z R PHI T"},
      {"CYLINDER1", 2, 1, 2, 4, 1, "R PHI Z T"},    {"CYLINDER2", 3, 2, 2, 5, 1, "Z R PHI T"},
      {"XCYLINDER2", 0, 2, 2, 5, 1, "Z R PHI T"},   {"YCYLINDER", 2, 2, 2, 6, 2, "R Z PHI T"},
      {"YCYLINDER", 3, 3, 2, 7, 2, "R PHI Z T"},    {"YCYLINDER2", 0, 2, 2, 6, 2, "R Z PHI T"},
      {"CYLINDER3", 2, 3, 2, 7, 1, "R PHI Z T"},    {"XCYLINDER3", 2, 3, 2, 7, 1, "R PHI Z T"},
      {"YCYLINDER3", 2, 3, 2, 7, 2, "R PHI Z T"},   {"SPHERE", 1, 1, 3, 8, 0, "R THETA PHI T"},
      {"SPHERE", 2, 2, 3, 9, 0, "R THETA PHI T"},   {"SPHERE", 3, 3, 3, 10, 0, "R THETA PHI T"},
      {"SPHERE1", 3, 1, 3, 8, 0, "R THETA PHI T"},  {"SPHERE2", 0, 2, 3, 9, 0, "R THETA PHI T"},
      {"SPHERE3", 2, 3, 3, 10, 0, "R THETA PHI T"},
  };
  for (const row& r : rows) {
    metrics_clear_metric(m_);
    EXPECT_EQ(select(r.name, r.dims), r.result) << r.name << " " << r.dims;
    EXPECT_EQ(m_.dims, r.result) << r.name;
    EXPECT_EQ(m_.system, r.system) << r.name;
    EXPECT_EQ(m_.geometry, r.geometry) << r.name << " " << r.dims;
    EXPECT_EQ(m_.orientation, r.orientation) << r.name;
    EXPECT_EQ(names_of(names_), r.names) << r.name << " " << r.dims;
  }
}

TEST_F(Metrics, UnknownNamesAndMissingCountsGiveZero) {
  // Matching is by exact case, and a final digit must be 1 to 3. The count of 2 is valid in
  // itself, so the zero result comes from the name.
  for (const char* name : {"POLAR", "cartesian", "CARTESIAN4", "", "SPHERE0"}) {
    metrics_clear_metric(m_);
    EXPECT_EQ(select(name, 2), 0) << name;
    EXPECT_EQ(m_.dims, 0);
    EXPECT_EQ(m_.geometry, 0);
  }
  // Geometry 4 belongs to the one-dimensional cylinder, so a Cartesian count of 4 taken over as a
  // geometry would select the wrong system.
  for (uint16_t dims : {uint16_t{0}, uint16_t{4}}) {
    metrics_clear_metric(m_);
    EXPECT_EQ(select("CARTESIAN", dims), 0) << dims;
    EXPECT_EQ(m_.geometry, 0) << "a count above 3 must not pass for a cylinder code";
  }
  EXPECT_EQ(names_.count, 4) << "the names vector is made four long";
}

TEST_F(Metrics, SpecialCoordinatesAreAScriptErrorAtTheStatement) {
  // A system is selected first so that there is something to keep: the error must come before the
  // record or the names are changed.
  select("CARTESIAN2", 0);
  strings_copyto(name_, "SPECIAL");
  std::string log =
      script_error([&](pde* p) { metrics_get_metric(m_, name_, 2, names_, p, at_line(6, 13)); });
  EXPECT_NE(log.find("Line 6 ERROR: USER METRIC UNIMPLEMENTED"), std::string::npos) << log;
  EXPECT_EQ(m_.geometry, 2) << "the record keeps the earlier system";
  EXPECT_EQ(names_of(names_), "X Y Z T");
}

// ---- Metric trees -------------------------------------------------------------------

struct scale {
  // h1, h2, h3 in terms of the first (a) and second (b) coordinate values
  double (*h1)(double, double);
  double (*h2)(double, double);
  double (*h3)(double, double);
};

double one(double, double) { return 1; }
double first(double a, double) { return a; }
double second(double, double b) { return b; }
// The one-dimensional sphere carries its whole r squared in the second factor, so the product of
// the three, tree 7, is r squared.
double first_squared(double a, double) { return a * a; }
double first_sin_second(double a, double b) { return a * std::sin(b); }

TEST_F(Metrics, MetricTreesOfEverySystemMatchTheirScaleFactors) {
  struct system {
    const char* name;
    uint16_t dims;
    uint8_t geometry;
    scale h;
  };
  const system systems[] = {
      {"CARTESIAN1", 0, 1, {one, one, one}},
      {"CARTESIAN2", 0, 2, {one, one, one}},
      {"CARTESIAN3", 0, 3, {one, one, one}},
      {"CYLINDER1", 0, 4, {one, first, one}},    // R PHI Z
      {"XCYLINDER2", 0, 5, {one, one, second}},  // Z R PHI
      {"YCYLINDER2", 0, 6, {one, one, first}},   // R Z PHI
      {"CYLINDER3", 0, 7, {one, first, one}},    // R PHI Z
      {"YCYLINDER3", 0, 7, {one, first, one}},
      {"SPHERE1", 0, 8, {one, first_squared, one}},       // R, the angles folded in
      {"SPHERE2", 0, 9, {one, first, first_sin_second}},  // R THETA PHI
      {"SPHERE3", 0, 10, {one, first, first_sin_second}},
  };
  // The last sample has a negative second coordinate. The third factor of XCYLINDER2 is then -0.7,
  // so the trees must keep the sign and not take a magnitude.
  const double samples[][2] = {{0.5, 0.3}, {2.0, 1.2}, {3.5, 2.8}, {1.25, -0.7}};
  for (const system& s : systems) {
    metrics_clear_metric(m_);
    // The identifier table is emptied along with the record, because one name changes its number
    // between systems: R is coordinate 1 in CYLINDER1 and 2 in XCYLINDER2.
    symtab_free(table_, true);
    select(s.name, s.dims);
    ASSERT_EQ(m_.geometry, s.geometry) << s.name;
    metrics_coords(table_, m_, names_, 2);
    for (const auto& p : samples) {
      double point[7] = {p[0], p[1], 0.7, 0, 0, 0, 0};
      double h1 = s.h.h1(p[0], p[1]), h2 = s.h.h2(p[0], p[1]), h3 = s.h.h3(p[0], p[1]);
      // Trees 1 to 3 are the scale factors, 4 to 6 each the product of the other two, and 7 the
      // product of all three. XCYLINDER2 at (0.5, 0.3) has factors 1, 1, 0.3, so the seven values
      // are 1, 1, 0.3, 0.3, 0.3, 1, 0.3.
      const double expected[7] = {h1, h2, h3, h2 * h3, h1 * h3, h1 * h2, h1 * h2 * h3};
      for (int k = 1; k <= 7; ++k) {
        ASSERT_NE(metrics_tree(m_, k), nullptr) << s.name << " tree " << k;
        EXPECT_NEAR(simptree_simpeval(metrics_tree(m_, k), point), expected[k - 1], 1e-12)
            << s.name << " tree " << k << " at (" << p[0] << ", " << p[1] << ")";
      }
    }
  }
}

// The volume element of the sphere in two dimensions is r^2 sin(theta); its first and
// third scale factors together give the theta-face factor r sin(theta).
TEST_F(Metrics, SphericalProductsAreTheVolumeAndFaceElements) {
  select("SPHERE2", 0);
  metrics_coords(table_, m_, names_, 2);
  // With r = 2 and sin(theta) = 0.5, tree 7 is 4 * 0.5 = 2 and tree 5 is 2 * 0.5 = 1.
  double point[7] = {2.0, M_PI / 6, 0, 0, 0, 0, 0};
  EXPECT_NEAR(simptree_simpeval(metrics_tree(m_, 7), point), 4.0 * 0.5, 1e-12);
  EXPECT_NEAR(simptree_simpeval(metrics_tree(m_, 5), point), 2.0 * 0.5, 1e-12);
}

// ---- Registration -------------------------------------------------------------------

TEST_F(Metrics, CoordinatesAndTheirDerivativeOperatorsAreEntered) {
  select("XCYLINDER2", 0);
  // The count of 3 passed here loses to the system already selected, which has two dimensions; the
  // result is the count in use.
  EXPECT_EQ(metrics_coords(table_, m_, names_, 3), 2);
  EXPECT_EQ(m_.coords_set, 1);
  struct entry {
    const char* name;
    symtab_idkind kind;
    int32_t number;
    uint8_t subcode, flag;
  };
  const int32_t deriv = static_cast<int32_t>(trees_op::deriv);
  // For an operator the subcode is the coordinate differentiated first and the flag the second, or
  // 0 for a first derivative: DZR has 1 and 2. DT is entered with coordinate 4 although T itself
  // is not.
  const entry entries[] = {
      {"Z", symtab_idkind::coordnam, 1, 0, 0},       {"R", symtab_idkind::coordnam, 2, 0, 0},
      {"DZ", symtab_idkind::difopnam, deriv, 1, 0},  {"DR", symtab_idkind::difopnam, deriv, 2, 0},
      {"DT", symtab_idkind::difopnam, deriv, 4, 0},  {"DZZ", symtab_idkind::difopnam, deriv, 1, 1},
      {"DZR", symtab_idkind::difopnam, deriv, 1, 2}, {"DRZ", symtab_idkind::difopnam, deriv, 2, 1},
      {"DRR", symtab_idkind::difopnam, deriv, 2, 2},
  };
  for (const entry& e : entries) {
    const symtab_idrec* r = find(e.name);
    ASSERT_NE(r, nullptr) << e.name;
    EXPECT_EQ(r->kind, e.kind) << e.name;
    EXPECT_EQ(r->number, e.number) << e.name;
    EXPECT_EQ(r->subcode, e.subcode) << e.name;
    EXPECT_EQ(r->flag, e.flag) << e.name;
    if (e.kind == symtab_idkind::difopnam) {
      EXPECT_EQ(r->argmask, symtab_args1) << e.name;
    }
  }
  EXPECT_EQ(find("PHI"), nullptr) << "only the space coordinates of the dimension count";
  EXPECT_EQ(find("T"), nullptr) << "time is registered on its own";
  // A second build leaves everything as it is.
  EXPECT_EQ(metrics_coords(table_, m_, names_, 3), 2);
}

TEST_F(Metrics, WithoutASystemCartesianIsSelected) {
  // The record is still zeroed, so this time the count passed in is used and gives geometry 3.
  EXPECT_EQ(metrics_coords(table_, m_, names_, 3), 3);
  EXPECT_EQ(m_.system, 1);
  EXPECT_EQ(m_.geometry, 3);
  EXPECT_EQ(names_of(names_), "X Y Z T");
  ASSERT_NE(find("Z"), nullptr);
  EXPECT_EQ(find("Z")->number, 3);
  EXPECT_EQ(find("DYZ")->flag, 3);
}

TEST_F(Metrics, TakenDerivativeNamesKeepTheirMeaning) {
  symtab_resize(table_, 1, 1);
  symtab_operators(table_.root(1));
  // "DR" was met before the coordinates were built; "DEL2" is the Laplacian.
  symtab_idrec* early = symtab_enterid(table_.root(1), symtab_newidrec("DR"));
  select("CYLINDER2", 0);
  // Operator names are a D before the coordinate name, so a coordinate called EL2 asks for DEL2,
  // which symtab_operators has already entered. The Laplacian must win while EL2 itself still
  // becomes a coordinate.
  strings_copyto(strlist_entry(names_, 1), "EL2");  // COORDINATES CYLINDER2('EL2', 'R')
  metrics_coords(table_, m_, names_, 2);
  // The record entered earlier is completed in place, so a pointer taken before the build sees the
  // new meaning. R is the second coordinate here, hence subcode 2.
  EXPECT_EQ(early->kind, symtab_idkind::difopnam);
  EXPECT_EQ(early->subcode, 2);
  EXPECT_EQ(find("DEL2")->number, static_cast<int32_t>(trees_op::del2));
  EXPECT_EQ(find("EL2")->kind, symtab_idkind::coordnam);
}

TEST_F(Metrics, TimeCoordinateIsRegisteredOnce) {
  select("CARTESIAN2", 0);
  metrics_coords(table_, m_, names_, 2);
  metrics_timecoord(m_, table_, names_);
  EXPECT_EQ(m_.time_set, 1);
  ASSERT_NE(find("T"), nullptr);
  EXPECT_EQ(find("T")->kind, symtab_idkind::coordnam);
  EXPECT_EQ(find("T")->number, 4);
  metrics_timecoord(m_, table_, names_);  // no duplicate

  metrics_clear_metric(m_);
  symtab_free(table_, true);
  select("CARTESIAN2", 0);
  // Slot 4 of the names holds the time name. It is changed before metrics_timecoord reads it, and
  // the later build must form its operator from the new name, DS.
  strings_copyto(strlist_entry(names_, 4), "S");  // TIME('S') before the build
  metrics_timecoord(m_, table_, names_);
  metrics_coords(table_, m_, names_, 2);
  EXPECT_EQ(find("S")->number, 4);
  ASSERT_NE(find("DS"), nullptr);
  EXPECT_EQ(find("DS")->subcode, 4);
}

TEST_F(Metrics, ClearingFreesTheTreesAndResetsTheRecord) {
  select("SPHERE3", 0);
  metrics_coords(table_, m_, names_, 3);
  metrics_timecoord(m_, table_, names_);
  // The pool counts live tree nodes. Seven trees with more than one node in some of them give more
  // than 7, which shows that there is something to free.
  EXPECT_GT(pool_.live, 7);
  metrics_clear_metric(m_);
  EXPECT_EQ(pool_.live, 0);
  EXPECT_EQ(m_.dims, 0);
  EXPECT_EQ(m_.system, 0);
  EXPECT_EQ(m_.geometry, 0);
  EXPECT_EQ(m_.coords_set, 0);
  EXPECT_EQ(m_.time_set, 0);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(metrics_tree(m_, k), nullptr);
  metrics* owned = metrics_new();
  // The pointer is set to null by the call itself, so the caller is not left holding a freed
  // record.
  metrics_free(owned);
  EXPECT_EQ(owned, nullptr);
}

}  // namespace
