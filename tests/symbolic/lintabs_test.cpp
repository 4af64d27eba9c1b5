// Interpolation tables: exact reproduction of multilinear data in one to three axes, their
// derivatives, values held beyond the ends, steps, and malformed tables refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "symbolic/lintabs.h"
#include "symbolic/tabledat.h"

namespace {

// The arrays count from 1, so points[0] lands in a(1). An empty vector leaves an axis of size 0,
// which the malformed-table test uses for its second axis.
void set_axis(arrays& a, const std::vector<float>& points) {
  arrays_new(a, static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) a(static_cast<int32_t>(i) + 1) = points[i];
}

using field = std::function<double(double, double, double)>;

// A table of the given axes whose values sample f at the grid points.
void fill(lintabs& t, const std::vector<std::vector<float>>& axes, const field& f) {
  // The number of axes decides which of values1, values2 and values3 is filled. A list of neither
  // one nor two axes runs into the three-axis part, so callers pass one to three.
  t.dims = static_cast<uint16_t>(axes.size());
  for (size_t k = 0; k < axes.size(); ++k) set_axis(t.axis[k], axes[k]);
  const arrays& a1 = t.axis[0];
  if (t.dims == 1) {
    arrays_new(t.values1, a1.size);
    for (int32_t i = 1; i <= a1.size; ++i) t.values1(i) = static_cast<float>(f(a1(i), 0, 0));
    return;
  }
  const arrays& a2 = t.axis[1];
  if (t.dims == 2) {
    // The later axis is the outer index: ax1 with 4 points and ax2 with 3 give 3 rows of 4 values.
    // With the two sizes swapped, the loops below would write past the end of the shorter rows.
    array2s_new(t.values2, a2.size, a1.size);
    for (int32_t j = 1; j <= a2.size; ++j)
      for (int32_t i = 1; i <= a1.size; ++i)
        t.values2(j)(i) = static_cast<float>(f(a1(i), a2(j), 0));
    return;
  }
  const arrays& a3 = t.axis[2];
  array3s_new(t.values3, a3.size, a2.size, a1.size);
  for (int32_t k = 1; k <= a3.size; ++k)
    for (int32_t j = 1; j <= a2.size; ++j)
      for (int32_t i = 1; i <= a1.size; ++i)
        t.values3(k)(j)(i) = static_cast<float>(f(a1(i), a2(j), a3(k)));
}

// A multilinear field: every table reproduces it, and its derivatives, exactly.
double trilinear(double x, double y, double z) {
  // Each product holds a variable at most once, so along one axis the field is a straight line and
  // linear interpolation adds no error of its own. The tolerances allow for float rounding.
  // Example: (2, 2, 3) gives 1 + 4 - 6 + 1.5 + 4 - 1.5 + 0.6 + 2.4 = 6.
  return 1 + 2 * x - 3 * y + 0.5 * z + x * y - 0.25 * x * z + 0.1 * y * z + 0.2 * x * y * z;
}
// The coordinate being differentiated has no name because the slope does not depend on it. At y =
// 2, z = 0 the slope along x is 2 + 2 = 4 whatever x is.
double trilinear_dx(double, double y, double z) { return 2 + y - 0.25 * z + 0.2 * y * z; }
double trilinear_dy(double x, double, double z) { return -3 + x + 0.1 * z + 0.2 * x * z; }
double trilinear_dz(double x, double y, double) { return 0.5 - 0.25 * x + 0.1 * y + 0.2 * x * y; }

// The axes have uneven spacing and different lengths, 4, 3 and 5 points, so a mixed-up index order
// shows as a wrong value or count. The refusal messages below quote these lengths and change with
// them.
const std::vector<float> ax1 = {-1.0f, 0.0f, 0.5f, 2.0f};
const std::vector<float> ax2 = {1.0f, 1.5f, 3.0f};
const std::vector<float> ax3 = {0.0f, 2.0f, 2.5f, 4.0f, 5.0f};

// A coordinate on or between the ends passes through; 7 on ax1 becomes 2. The axis must not be
// empty, since front and back are read without a check.
float clamp(float v, const std::vector<float>& axis) {
  return v < axis.front() ? axis.front() : v > axis.back() ? axis.back() : v;
}
// Both comparisons are strict, so a coordinate exactly on an end counts as inside, where the slope
// is that of the end interval and not 0.
bool outside(float v, const std::vector<float>& axis) {
  return v < axis.front() || v > axis.back();
}

class Lintabs : public DefsTest {
 protected:
  void TearDown() override {
    lintabs_free(t_);
    DefsTest::TearDown();
  }
  // The lookup gets three coordinates even when the table has fewer axes; the spare ones are 0. It
  // may change t_, because the search remembers its interval in t_.hint.
  float at(float x, float y = 0, float z = 0) {
    float c[3] = {x, y, z};
    return lintabs_linterp(t_, c);
  }
  float slope(uint16_t axis, float x, float y = 0, float z = 0) {
    float c[3] = {x, y, z};
    return lintabs_linderiv(t_, c, axis);
  }
  lintabs t_{};
};

// ---- One axis -----------------------------------------------------------------------

TEST_F(Lintabs, OneAxisKnownValuesAndSlopes) {
  fill(t_, {{1.0f, 2.0f}}, [](double x, double, double) { return 10 * x; });
  struct point {
    float x, value, slope;
  };
  // The table holds 10 at x = 1 and 20 at x = 2. On the end points the slope is still 10; outside
  // them it is 0 and the value is held. Extending the end interval to 1e30 would give an enormous
  // value instead of 20.
  const point cases[] = {{0.0f, 10, 0}, {1.0f, 10, 10},  {1.5f, 15, 10}, {2.0f, 20, 10},
                         {3.0f, 20, 0}, {-1e30f, 10, 0}, {1e30f, 20, 0}};
  for (const point& c : cases) {
    EXPECT_FLOAT_EQ(at(c.x), c.value) << "x " << c.x;
    EXPECT_FLOAT_EQ(slope(1, c.x), c.slope) << "x " << c.x;
  }
}

TEST_F(Lintabs, OneAxisOnUnevenGridAtAndBetweenPoints) {
  fill(t_, {ax3}, [](double x, double, double) { return 3 - 2 * x; });
  for (float x : ax3) EXPECT_FLOAT_EQ(at(x), 3 - 2 * x) << "grid point " << x;
  // Here 2.2 and 2.49 share the short interval from 2 to 2.5. For 2.2 the fraction is 0.2 / 0.5 =
  // 0.4 between the stored -1 and -2, which gives -1.4 = 3 - 4.4.
  for (float x : {0.3f, 2.2f, 2.49f, 3.7f, 4.9f}) {
    EXPECT_NEAR(at(x), 3 - 2 * x, 2e-6) << "x " << x;
    EXPECT_NEAR(slope(1, x), -2, 2e-6) << "x " << x;
  }
}

// ---- Two and three axes: exact on multilinear data -----------------------------------

TEST_F(Lintabs, TwoAxesReproduceBilinearDataAndItsDerivatives) {
  auto f = [](double x, double y, double) { return trilinear(x, y, 0); };
  fill(t_, {ax1, ax2}, f);
  const float xs[] = {-1.0f, -0.4f, 0.0f, 0.25f, 0.5f, 1.3f, 2.0f};
  const float ys[] = {1.0f, 1.2f, 1.5f, 2.9f, 3.0f};
  for (float y : ys)
    for (float x : xs) {
      EXPECT_NEAR(at(x, y), f(x, y, 0), 1e-5) << x << "," << y;
      EXPECT_NEAR(slope(1, x, y), trilinear_dx(x, y, 0), 1e-5) << x << "," << y;
      if (y > ax2.front() && y < ax2.back()) {
        EXPECT_NEAR(slope(2, x, y), trilinear_dy(x, y, 0), 1e-5) << x << "," << y;
      }
    }
}

TEST_F(Lintabs, ThreeAxesReproduceTrilinearDataAndItsDerivatives) {
  fill(t_, {ax1, ax2, ax3}, trilinear);
  const float xs[] = {-1.0f, -0.7f, 0.0f, 0.3f, 1.9f};
  const float ys[] = {1.0f, 1.25f, 2.0f, 3.0f};
  const float zs[] = {0.0f, 0.5f, 2.0f, 2.2f, 3.3f, 4.75f};
  for (float z : zs)
    for (float y : ys)
      for (float x : xs) {
        EXPECT_NEAR(at(x, y, z), trilinear(x, y, z), 2e-5) << x << "," << y << "," << z;
        EXPECT_NEAR(slope(1, x, y, z), trilinear_dx(x, y, z), 2e-5) << x << "," << y << "," << z;
        if (y > ax2.front() && y < ax2.back()) {
          EXPECT_NEAR(slope(2, x, y, z), trilinear_dy(x, y, z), 2e-5);
        }
        if (z > ax3.front() && z < ax3.back()) {
          EXPECT_NEAR(slope(3, x, y, z), trilinear_dz(x, y, z), 2e-5);
        }
      }
}

// Beyond an end the value is that at the nearest end, the derivative along that axis is 0,
// and the derivatives along the other axes are those of the end row or plane.
TEST_F(Lintabs, ValuesAreHeldBeyondEveryEnd) {
  fill(t_, {ax1, ax2, ax3}, trilinear);
  struct point {
    float x, y, z;
  };
  // The first six points leave the grid along one axis, the next two along all three, the last
  // along x and y. For {7, 2, 3} x is held at 2: the value is 6, the slope along x is 0 and the
  // slope along y is -3 + 2 + 0.3 + 1.2 = 0.5.
  const point cases[] = {{-5, 2, 3},   {7, 2, 3},    {0.2f, -9, 3}, {0.2f, 8, 3}, {0.2f, 2, -1},
                         {0.2f, 2, 9}, {-5, -5, -5}, {9, 9, 9},     {-2, 4, 1}};
  for (const point& c : cases) {
    float x = clamp(c.x, ax1), y = clamp(c.y, ax2), z = clamp(c.z, ax3);
    EXPECT_NEAR(at(c.x, c.y, c.z), trilinear(x, y, z), 2e-5) << c.x << "," << c.y << "," << c.z;
    // The zero is chosen by the coordinate as given, while the other slopes are taken at the held
    // point. Testing the clamped x here would never find it outside.
    double dx = outside(c.x, ax1) ? 0 : trilinear_dx(x, y, z);
    double dy = outside(c.y, ax2) ? 0 : trilinear_dy(x, y, z);
    double dz = outside(c.z, ax3) ? 0 : trilinear_dz(x, y, z);
    EXPECT_NEAR(slope(1, c.x, c.y, c.z), dx, 2e-5) << c.x << "," << c.y << "," << c.z;
    EXPECT_NEAR(slope(2, c.x, c.y, c.z), dy, 2e-5) << c.x << "," << c.y << "," << c.z;
    EXPECT_NEAR(slope(3, c.x, c.y, c.z), dz, 2e-5) << c.x << "," << c.y << "," << c.z;
  }
}

TEST_F(Lintabs, SearchStartsFromThePreviousIntervalAndResultsIgnoreIt) {
  fill(t_, {ax3}, [](double x, double, double) { return x * 4; });
  EXPECT_FLOAT_EQ(at(0.5f), 2.0f);
  // The hint is the one-based number of the interval's lower point: 0.5 lies between points 1 and
  // 2 of ax3, 2.2 between points 2 and 3.
  EXPECT_EQ(t_.hint[0], 1);
  EXPECT_FLOAT_EQ(at(2.2f), 8.8f);
  EXPECT_EQ(t_.hint[0], 2);
  EXPECT_FLOAT_EQ(at(3.0f), 12.0f);
  EXPECT_EQ(t_.hint[0], 3);
  EXPECT_FLOAT_EQ(at(4.5f), 18.0f);
  EXPECT_EQ(t_.hint[0], 4);
  // Back down from the last interval, and from nonsense hints.
  EXPECT_FLOAT_EQ(at(1.0f), 4.0f);
  EXPECT_EQ(t_.hint[0], 1);
  // Five points make four intervals, so -3, 0, 5 and 99 name no interval and 4 names the wrong one
  // for 2.25, which lies in interval 2.
  for (int32_t hint : {-3, 0, 4, 5, 99}) {
    t_.hint[0] = hint;
    EXPECT_FLOAT_EQ(at(2.25f), 9.0f) << "hint " << hint;
  }
}

// A repeated axis point is a jump: beside it the values on each side hold, at it the value
// beyond it, whatever interval the search starts from, and the slope there is 0.
TEST_F(Lintabs, RepeatedPointIsAJumpWithoutDivision) {
  fill(t_, {{0.0f, 1.0f, 1.0f, 2.0f}}, [](double x, double, double) { return 10 * x; });
  // Sampling put 10 at both points with x = 1; raising the second of them makes the jump. Halfway
  // down the last interval the value is then 25 and the slope -10.
  t_.values1(3) = 30;  // 0 .. 10 up to x = 1, then 30 .. 20
  strings why{};
  EXPECT_TRUE(lintabs_check(t_, why)) << strings_text(why);
  strings_free(why);
  EXPECT_FLOAT_EQ(at(0.5f), 5);
  EXPECT_FLOAT_EQ(at(1.5f), 25);
  EXPECT_FLOAT_EQ(slope(1, 0.5f), 10);
  EXPECT_FLOAT_EQ(slope(1, 1.5f), -10);
  for (int32_t hint : {0, 1, 2, 3, 4}) {
    t_.hint[0] = hint;
    EXPECT_FLOAT_EQ(at(1.0f), 30) << "hint " << hint;
    // The hint is set again because the value lookup just before may have moved it.
    t_.hint[0] = hint;
    EXPECT_FLOAT_EQ(slope(1, 1.0f), 0) << "hint " << hint;
  }
  // A jump at the end of the axis, and one of three equal points.
  lintabs_free(t_);
  fill(t_, {{0.0f, 1.0f, 1.0f}}, [](double x, double, double) { return x; });
  t_.values1(3) = 7;
  EXPECT_FLOAT_EQ(at(1.0f), 7);
  EXPECT_FLOAT_EQ(at(0.5f), 0.5f);
  lintabs_free(t_);
  fill(t_, {{0.0f, 1.0f, 1.0f, 1.0f, 2.0f}}, [](double x, double, double) { return x; });
  // Points 2, 3 and 4 coincide at x = 1 and the last one counts. The two before it hold 1, so
  // stopping at either would give 1 rather than 4.
  t_.values1(4) = 4;
  for (int32_t hint : {1, 2, 3, 4}) {
    t_.hint[0] = hint;
    EXPECT_FLOAT_EQ(at(1.0f), 4) << "hint " << hint;
  }
  // The same jump along the outer axis of a plane.
  lintabs_free(t_);
  // Both rows at y = 1 are sampled as x + 101, so the one before the jump is overwritten next.
  // Rows 1 and 2 then hold x and x + 1, which makes 1.0 at (0.5, 0.5); at y = 1 row 3 gives 101.5.
  fill(t_, {{0.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 2.0f}},
       [](double x, double y, double) { return x + (y > 1 || y == 1 ? 100 : 0) + y; });
  t_.values2(2)(1) = 1;
  t_.values2(2)(2) = 2;  // row 2 (y = 1, before the jump) holds x + 1
  EXPECT_FLOAT_EQ(at(0.5f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(at(0.5f, 1.0f), 101.5f);
  EXPECT_FLOAT_EQ(slope(2, 0.5f, 1.0f), 0);
}

// ---- Malformed tables ---------------------------------------------------------------

TEST_F(Lintabs, MalformedTablesAreRefusedWithWhatWasExpected) {
  auto trilin = [](double x, double y, double z) { return trilinear(x, y, z); };
  // Here make receives a zeroed table and spoils it. The message is just the start of the expected
  // text, so what follows it, such as the way a NaN is printed, is left open.
  struct bad {
    const char* what;
    std::function<void(lintabs&)> make;
    const char* message;
  };
  const bad cases[] = {
      {"no axes", [](lintabs& t) { t.dims = 0; }, "Table needs one to three axes, found 0"},
      {"four axes", [](lintabs& t) { t.dims = 4; }, "Table needs one to three axes, found 4"},
      {"one point", [&](lintabs& t) { fill(t, {{1.0f}}, trilin); },
       "Table axis 1 needs at least 2 points, found 1"},
      {"empty second axis",
       [&](lintabs& t) {
         fill(t, {ax1, {}}, trilin);
       },
       "Table axis 2 needs at least 2 points, found 0"},
      {"decreasing",
       [&](lintabs& t) {
         fill(t, {ax1, ax2, {0.0f, 2.0f, 1.0f}}, trilin);
       },
       "Table axis 3 must not decrease: point 3 (1) is below 2"},
      {"not a number",
       [&](lintabs& t) {
         // A NaN compares false with every number, so a plain test for a point below the one
         // before would not catch it.
         fill(t, {{0.0f, NAN, 1.0f}}, trilin);
       },
       "Table axis 1 must not decrease: point 2"},
      {"short values",
       [&](lintabs& t) {
         fill(t, {ax1}, trilin);
         arrays_resize(t.values1, 3);
       },
       "Table data: expected 4 values, found 3"},
      {"no data",
       [&](lintabs& t) {
         set_axis(t.axis[0], ax1);
         set_axis(t.axis[1], ax2);
         t.dims = 2;
       },
       "Table data: expected 3 rows, found 0"},
      {"short row",
       [&](lintabs& t) {
         fill(t, {ax1, ax2}, trilin);
         arrays_resize(t.values2(2), 2);
       },
       "Table data: expected 4 values in row 2, found 2"},
      {"missing plane",
       [&](lintabs& t) {
         fill(t, {ax1, ax2, ax3}, trilin);
         // The replacement keeps 3 rows of 4 values in each plane, which leaves the plane count as
         // the one thing wrong.
         array3s_free(t.values3);
         array3s_new(t.values3, 4, 3, 4);
       },
       "Table data: expected 5 planes, found 4"},
      {"short row in a plane",
       [&](lintabs& t) {
         fill(t, {ax1, ax2, ax3}, trilin);
         arrays_resize(t.values3(5)(3), 1);
       },
       "Table data: expected 4 values in row 3 of plane 5, found 1"},
  };
  strings message{};
  for (const bad& c : cases) {
    lintabs t{};
    c.make(t);
    EXPECT_FALSE(lintabs_check(t, message)) << c.what;
    // With position 0, rfind can match only at the start. As one string serves all the cases, this
    // also shows that a new message replaces the previous one instead of following it.
    EXPECT_EQ(std::string(strings_text(message)).rfind(c.message, 0), 0u)
        << c.what << ": " << strings_text(message);
    lintabs_free(t);
  }
  for (auto axes :
       {std::vector<std::vector<float>>{{0.0f, 1.0f}}, std::vector<std::vector<float>>{ax1, ax2},
        std::vector<std::vector<float>>{ax1, ax2, ax3}}) {
    lintabs t{};
    fill(t, axes, trilin);
    EXPECT_TRUE(lintabs_check(t, message)) << strings_text(message);
    lintabs_free(t);
  }
  strings_free(message);
}

// A table that was never checked still reads nothing outside its arrays.
TEST_F(Lintabs, UncheckedDegenerateTablesStayInside) {
  // One point is fewer than lintabs_check accepts, and there is no interval to take a slope from.
  fill(t_, {{2.0f}}, [](double, double, double) { return 7; });
  EXPECT_FLOAT_EQ(at(-1), 7);
  EXPECT_FLOAT_EQ(at(2), 7);
  EXPECT_FLOAT_EQ(at(5), 7);
  EXPECT_FLOAT_EQ(slope(1, 2), 0);
  lintabs_free(t_);
  set_axis(t_.axis[0], ax1);
  set_axis(t_.axis[1], ax2);
  set_axis(t_.axis[2], ax3);
  t_.dims = 3;  // axes without values
  EXPECT_FLOAT_EQ(at(0, 2, 3), 0);
  EXPECT_FLOAT_EQ(slope(3, 0, 2, 3), 0);
  t_.dims = 2;
  EXPECT_FLOAT_EQ(at(0, 2), 0);
  EXPECT_FLOAT_EQ(slope(1, 0, 2), 0);
}

TEST_F(Lintabs, BadDimensionsAndAxesAreFatal) {
  fill(t_, {ax1}, trilinear);
  EXPECT_EQ(fatal_message([&] { slope(2, 0); }), "WRONG DERIVATIVE");
  EXPECT_EQ(fatal_message([&] { slope(0, 0); }), "WRONG DERIVATIVE");
  t_.dims = 5;
  EXPECT_EQ(fatal_message([&] { at(0); }), "Illegal Dimensionality");
  EXPECT_EQ(fatal_message([&] { slope(4, 0); }), "Illegal Dimensionality");
  // Zero axes are not fatal as five are: the value is 0. One axis is put back afterwards so that
  // TearDown frees the table as fill left it.
  t_.dims = 0;
  EXPECT_FLOAT_EQ(at(0), 0);
  t_.dims = 1;
}

// ---- The table-data list ------------------------------------------------------------

TEST_F(Lintabs, ListMovesItsEntriesAndFreesThem) {
  tabledat list{};
  tabledat_resize(list, 1, 8);
  strings_copyto(list.at(1).name, "k");
  list.at(1).key[0] = 1;
  fill(list.at(1).table, {ax1}, trilinear);
  // The arguments are count and capacity. Entry 1 must come through the growth whole, with its
  // name, key and table, and entry 9 must start empty.
  tabledat_resize(list, 9, 16);
  EXPECT_EQ(list.count, 9);
  EXPECT_EQ(list.capacity, 16);
  EXPECT_STREQ(strings_text(list.at(1).name), "k");
  EXPECT_EQ(list.at(1).key[0], 1);
  EXPECT_EQ(list.at(9).table.dims, 0);
  float c[3] = {0.5f, 0, 0};
  EXPECT_NEAR(lintabs_linterp(list.at(1).table, c), trilinear(0.5, 0, 0), 1e-6);
  strings_copyto(list.at(9).name, "dropped");
  tabledat_resize(list, 2, 4);  // entry 9 no longer fits
  EXPECT_EQ(list.capacity, 4);
  // An entry given up by a lower count comes back empty.
  fill(list.at(2).table, {ax1}, trilinear);
  strings_copyto(list.at(2).name, "given up");
  // The capacity stays at 4, so entry 2 still has its slot and just the count gives it up. Raising
  // the count must not bring back the old table and name.
  tabledat_resize(list, 1, 4);
  tabledat_resize(list, 2, 4);
  EXPECT_EQ(list.at(2).table.dims, 0);
  EXPECT_EQ(list.at(2).table.axis[0].size, 0);
  EXPECT_EQ(list.at(2).name.length, 0);
  fill(list.at(2).table, {ax2}, trilinear);  // a reader can fill it afresh
  tabledat_free(list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 0);
  tabledat_free(list);
}

TEST_F(Lintabs, MalformedTableIsAScriptErrorAtItsDefinition) {
  tabledat list{};
  tabledat_resize(list, 2, 8);
  strings_copyto(list.at(2).name, "conductivity");
  fill(list.at(2).table, {{1.0f, 3.0f, 2.0f}}, trilinear);
  fill(list.at(1).table, {ax1}, trilinear);
  tabledat_check(problem(), list, 1, at_line(4));  // a good table returns
  std::string log = script_error([&](pde* p) { tabledat_check(p, list, 2, at_line(17, 3)); });
  EXPECT_NE(log.find("Line 17 ERROR: Bad table conductivity: Table axis 1 must not decrease"),
            std::string::npos)
      << log;
  // A name of any length reaches the report whole.
  const std::string long_name(400, 'k');
  strings_copyto(list.at(2).name, long_name.c_str());
  log = script_error([&](pde* p) { tabledat_check(p, list, 2, at_line(19)); });
  EXPECT_NE(log.find("Line 19 ERROR: Bad table " + long_name + ": Table axis 1 must not decrease"),
            std::string::npos)
      << log;
  // The capacity is 8 but the count is 2, and the count is the limit. There is no entry 3 to name,
  // so this report carries no table name.
  log = script_error([&](pde* p) { tabledat_check(p, list, 3, at_line(18)); });
  EXPECT_NE(log.find("Line 18 ERROR: Bad table: Table number out of range"), std::string::npos)
      << log;
  tabledat_free(list);
}

}  // namespace
