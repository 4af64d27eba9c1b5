// The drawing import: hand-written drawings turned into scripts, compared line for line
// with the script they must give, which then parses with every statement action; arcs from
// bulges, circles and ellipses checked against their geometry; the question before a
// script is replaced; every prefix of a drawing read to an error or to the end.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "action_binding.h"
#include "actions_fixture.h"
#include "domain/regions.h"
#include "mesh/mesh_fixture.h"
#include "mesh/mesher2.h"
#include "mesh/refine2.h"
#include "plots/plot.h"
#include "script/rddxf.h"
#include "script/rdomain.h"
#include "script/rdplot.h"
#include "solve/solvdat.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Group code and value lines of the items, joined with the line end.
std::string items(const std::vector<std::pair<int, std::string>>& list, const char* eol = "\n") {
  std::string s;
  for (const auto& [code, value] : list) s += std::to_string(code) + eol + value + eol;
  return s;
}

using item_list = std::vector<std::pair<int, std::string>>;

item_list line(double x1, double y1, double x2, double y2, const char* layer) {
  return {{0, "LINE"},
          {8, layer},
          {10, std::to_string(x1)},
          {20, std::to_string(y1)},
          {11, std::to_string(x2)},
          {21, std::to_string(y2)}};
}
item_list text(double x, double y, double height, const std::string& t, const char* layer = "0") {
  return {{0, "TEXT"},
          {8, layer},
          {10, std::to_string(x)},
          {20, std::to_string(y)},
          {40, std::to_string(height)},
          {1, t}};
}

item_list join(std::initializer_list<item_list> parts) {
  item_list all;
  for (const item_list& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

item_list drawing(const item_list& entities, const std::vector<std::string>& layers = {}) {
  item_list all = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"}};
  all.insert(all.end(), {{0, "SECTION"},
                         {2, "TABLES"},
                         {0, "TABLE"},
                         {2, "LTYPE"},
                         {0, "ENDTAB"},
                         {0, "TABLE"},
                         {2, "LAYER"},
                         {70, "2"}});
  for (const std::string& l : layers)
    all.insert(all.end(), {{0, "LAYER"}, {2, l}, {70, "0"}, {62, "7"}});
  all.insert(all.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
  all.insert(all.end(), entities.begin(), entities.end());
  all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  return all;
}

class DxfTest : public ActionTest {
 protected:
  static inline std::vector<std::string> said;
  static inline bool answer = false;

  void SetUp() override {
    plot_register_part();
    solvdat_register_part();
    ActionTest::SetUp();
    rdomain_register();
    bind_actions({script_actions::boundaries, script_actions::time_and_end, script_actions::plots});
    said.clear();
    answer = false;
    rddxf_set_hooks(rddxf_hooks{[](const char* m, const char*) { said.emplace_back(m); },
                                [](const char* q, const char*) {
                                  said.emplace_back(q);
                                  return answer;
                                }});
  }
  void TearDown() override {
    rddxf_set_hooks(rddxf_hooks{});
    ActionTest::TearDown();
  }

  std::string base() { return dir_ + "/plate"; }
  std::string read_script() {
    std::ifstream in(base() + ".pde");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Imports the drawing text (written as plate.DXF) and returns the script written.
  std::string import(const std::string& dxf, int errors = 0, const char* name = "plate.DXF") {
    std::remove((base() + ".pde").c_str());
    write(name, dxf);
    EXPECT_EQ(rddxf_scan_dxf(base().c_str()), errors) << (said.empty() ? "" : said.back());
    std::string s = read_script();
    std::remove((dir_ + "/" + name).c_str());
    return s;
  }
};

const char* const rectangle_script =
    "TITLE 'plate'\n"
    "VARIABLES U\n"
    "EQUATIONS\n"
    "U: DIV(GRAD(U)) = 0\n"
    "BOUNDARIES\n"
    "  REGION 1 'PLATE'\n"
    "    start(0,0)\n"
    "    VALUE(U)=1\n"
    "    line to (2,0)\n"
    "    line to (2,1)\n"
    "    line to (0,1)\n"
    "    line to finish\n"
    "PLOTS\n"
    "CONTOUR(U)\n"
    "END\n";

// Four lines of one layer, the second and fourth drawn the other way round, and the texts
// of the script above and below the drawing.
item_list rectangle() {
  return drawing(
      join({text(0, 10, 0.2, "TITLE 'plate'"), text(0, 9, 0.2, "VARIABLES U"),
            text(0, 8, 0.2, "EQUATIONS"), text(0, 7, 0.2, "U: DIV(GRAD(U)) = 0"),
            line(0, 0, 2, 0, "PLATE"), line(2, 1, 2, 0, "PLATE"), line(2, 1, 0, 1, "PLATE"),
            line(0, 0, 0, 1, "PLATE"), text(1, -0.1, 0.2, "VALUE(U)=1", "PLATE"),
            text(0, -5, 0.2, "PLOTS"), text(0, -6, 0.2, "CONTOUR(U)"), text(0, -7, 0.2, "END")}),
      {"0", "PLATE"});
}

TEST_F(DxfTest, RectangleOfFourLinesBecomesItsScriptWhichParses) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    EXPECT_EQ(import(items(rectangle(), eol)), rectangle_script) << "line end " << int(eol[0]);
  }
  // The extension is found in any case.
  EXPECT_EQ(import(items(rectangle()), 0, "plate.dXf"), rectangle_script);
  parse(rectangle_script);
  domain& d = *problem_->dom;
  ASSERT_EQ(d.regions.count, 1);
  EXPECT_EQ(strings_text(d.regions(1).name), std::string("PLATE"));
  EXPECT_EQ(d.joints.count, 4);
  EXPECT_EQ(d.edges.count, 4);
}

// The imported script goes on through the mesh stage as any script does.
class DxfMeshTest : public DxfTest {
 protected:
  void SetUp() override {
    meshes_register_part();
    DxfTest::SetUp();
    refine2_register();
    mfix::init_fem();
    saved_ = meshes_get_check_hooks();
    meshes_set_check_hooks({[] { return true; },
                            [](uint16_t, const char* text, const char*) -> uint8_t {
                              ADD_FAILURE() << "the mesh check asked: " << text;
                              return 1;
                            }});
  }
  void TearDown() override {
    meshes_set_check_hooks(saved_);
    DxfTest::TearDown();
  }
  meshes_check_hooks saved_{};
};

TEST_F(DxfMeshTest, TheImportedRectangleMeshesToItsArea) {
  ASSERT_EQ(import(items(rectangle(), "\r\n")), rectangle_script);
  for (basisfun_code basis : {basisfun_code::tri3, basisfun_code::tri6}) {
    SCOPED_TRACE(static_cast<int>(basis));
    parse(rectangle_script);
    problem_->basis = static_cast<uint8_t>(basis);
    ASSERT_EQ(mesher2_freshmesh(problem_, 1, 10), pdedat_state_analyse);
    meshes& m = *problem_->mesh;
    EXPECT_NEAR(mfix::measure_sum(m), 2.0, 1e-9);
    EXPECT_EQ(mfix::conformity(m), "");
    EXPECT_EQ(mfix::positive_measures(m), "");
    EXPECT_EQ(mfix::boundary_tagged(m), "");
    EXPECT_EQ(mfix::nodecells_reciprocal(m), "");
  }
}

// Pieces join in the drawing's order whatever the joining looks up: at a point where three
// pieces meet, the end takes the first of them that starts there, then the first that
// ends there (turned round); a piece far off by one coordinate only joins nothing.
TEST_F(DxfTest, PiecesJoinInTheDrawingsOrder) {
  const std::string script = import(items(
      drawing(join({line(0, 0, 1, 0, "A"), line(1, 0, 1, 1, "A"), line(1, 0, 2, 0, "A"),
                    line(3, 3, 1, 1, "A"), line(0, 1, 1, 1, "A"), line(1000, 0, 1001, 0, "A")}),
              {"A"})));
  EXPECT_NE(
      script.find("    start(0,0)\n    line to (1,0)\n    line to (1,1)\n    line to (3,3)\n"),
      std::string::npos)
      << script;
  EXPECT_NE(script.find("    start(1,0)\n    line to (2,0)\n"), std::string::npos) << script;
  EXPECT_NE(script.find("    start(0,1)\n    line to (1,1)\n"), std::string::npos) << script;
  EXPECT_NE(script.find("    start(1000,0)\n    line to (1001,0)\n"), std::string::npos) << script;
}

// A polygon of many sides drawn in shuffled order, every third side backwards, is one closed
// chain that goes round in order.
TEST_F(DxfTest, AShuffledPolygonIsOneChainInOrder) {
  constexpr int sides = 600;
  std::vector<item_list> pieces;
  for (int i = 0; i < sides; ++i) {
    const double a = 2 * pi * i / sides, b = 2 * pi * (i + 1) / sides;
    double x0 = 10 * std::cos(a), y0 = 10 * std::sin(a), x1 = 10 * std::cos(b),
           y1 = 10 * std::sin(b);
    if (i % 3 == 2) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    pieces.push_back(line(x0, y0, x1, y1, "A"));
  }
  std::vector<size_t> order(sides);
  for (size_t i = 0; i < order.size(); ++i) order[i] = (i * 7919) % sides;  // a fixed shuffle
  item_list all;
  for (size_t k : order) all.insert(all.end(), pieces[k].begin(), pieces[k].end());
  const std::string script = import(items(drawing(all, {"A"})));
  size_t starts = 0, lines = 0, finishes = 0;
  for (size_t at = script.find("start("); at != std::string::npos;
       at = script.find("start(", at + 1))
    ++starts;
  for (size_t at = script.find("line to"); at != std::string::npos;
       at = script.find("line to", at + 1))
    ++lines;
  for (size_t at = script.find("to finish"); at != std::string::npos;
       at = script.find("to finish", at + 1))
    ++finishes;
  EXPECT_EQ(starts, 1u);
  EXPECT_EQ(lines, static_cast<size_t>(sides));
  EXPECT_EQ(finishes, 1u);
  parse("TITLE 'p'\nVARIABLES U\nEQUATIONS\n U: DIV(GRAD(U)) = 0\n" +
        script.substr(script.find("BOUNDARIES")) + "END\n");
  EXPECT_EQ(problem_->dom->edges.count, sides);
}

TEST_F(DxfTest, LayersOfTheDrawingAndSegmentsWithoutALayer) {
  // "0_WALLS" is a layer of its own; "HOLE" is missing from the table and still gets its
  // region; the segments on layer 0 come first, in a region without a name.
  const item_list d = drawing(join({line(0, 0, 1, 0, "0_WALLS"), line(1, 0, 0, 0, "0_WALLS"),
                                    line(5, 5, 6, 5, "HOLE"), line(3, 3, 4, 3, "0")}),
                              {"0", "0_WALLS"});
  EXPECT_EQ(import(items(d)),
            "BOUNDARIES\n"
            "  REGION 1\n    start(3,3)\n    line to (4,3)\n"
            "  REGION 2 '0_WALLS'\n    start(0,0)\n    line to (1,0)\n    line to finish\n"
            "  REGION 3 'HOLE'\n    start(5,5)\n    line to (6,5)\n");
  // Without an ENTITIES section: the section line and no region.
  const item_list empty = {{0, "SECTION"}, {2, "TABLES"}, {0, "ENDSEC"}, {0, "EOF"}};
  EXPECT_EQ(import(items(empty)), "BOUNDARIES\n");
}

// Parses "start(x,y)" and the arc and line statements after it, following the path: each
// arc's end from its centre and angle. Returns the points reached.
struct path_step {
  double cx, cy, angle;  // angle 0 for a line
  double x, y;           // the point reached
};
std::vector<path_step> follow(const std::string& script, double& x0, double& y0) {
  std::vector<path_step> steps;
  std::istringstream in(script);
  std::string l;
  double x = 0, y = 0;
  while (std::getline(in, l)) {
    double a, b, c;
    if (std::sscanf(l.c_str(), " start(%lf,%lf)", &a, &b) == 2) {
      x = x0 = a;
      y = y0 = b;
    } else if (std::sscanf(l.c_str(), " arc(center=%lf,%lf) angle=%lf", &a, &b, &c) == 3) {
      const double t = c * pi / 180;
      const double dx = x - a, dy = y - b;
      x = a + dx * std::cos(t) - dy * std::sin(t);
      y = b + dx * std::sin(t) + dy * std::cos(t);
      steps.push_back({a, b, c, x, y});
    } else if (std::sscanf(l.c_str(), " line to (%lf,%lf)", &a, &b) == 2) {
      x = a;
      y = b;
      steps.push_back({0, 0, 0, x, y});
    }
  }
  return steps;
}

TEST_F(DxfTest, BulgesCirclesAndEllipsesBecomeArcsOfTheirGeometry) {
  // A closed polyline: a bulge of 1 is a half circle, counter-clockwise, over the first side.
  const item_list poly = drawing({{0, "LWPOLYLINE"},
                                  {8, "P"},
                                  {90, "3"},
                                  {70, "1"},
                                  {10, "0"},
                                  {20, "0"},
                                  {42, "1"},
                                  {10, "2"},
                                  {20, "0"},
                                  {10, "2"},
                                  {20, "2"},
                                  {42, "-0.41421356237"}});
  double x0, y0;
  std::vector<path_step> s = follow(import(items(poly)), x0, y0);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NEAR(s[0].cx, 1, 1e-7);
  EXPECT_NEAR(s[0].cy, 0, 1e-7);
  EXPECT_NEAR(s[0].angle, 180, 1e-6);
  EXPECT_NEAR(s[0].x, 2, 1e-6);
  EXPECT_NEAR(s[1].y, 2, 1e-12);
  EXPECT_NEAR(s[2].angle, -90, 1e-6);  // 4 atan(tan(-22.5 degrees))
  EXPECT_NEAR(s[2].x, 0, 1e-6);
  EXPECT_NEAR(s[2].y, 0, 1e-6);
  // A circle is one arc of a full turn from its start at angle 0.
  const item_list circle = drawing({{0, "CIRCLE"}, {8, "C"}, {10, "3"}, {20, "4"}, {40, "2"}});
  const std::string cs = import(items(circle));
  EXPECT_NE(cs.find("    start(5,4)\n    arc(center=3,4) angle=360\n"), std::string::npos) << cs;
  // A whole ellipse of half axes 2 and 1: 16 arcs, counter-clockwise, whose ends lie on it
  // and come back to the start.
  const item_list ellipse = drawing({{0, "ELLIPSE"},
                                     {8, "E"},
                                     {10, "0"},
                                     {20, "0"},
                                     {11, "2"},
                                     {21, "0"},
                                     {40, "0.5"},
                                     {41, "0"},
                                     {42, "6.283185307179586"}});
  s = follow(import(items(ellipse)), x0, y0);
  ASSERT_EQ(s.size(), 16u);
  EXPECT_NEAR(x0, 2, 1e-7);
  for (const path_step& p : s) {
    EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1, 1e-5) << p.x << "," << p.y;
    EXPECT_GT(p.angle, 0);
  }
  EXPECT_NEAR(s[3].x, 0, 1e-6);  // a quarter turn after four arcs
  EXPECT_NEAR(s[3].y, 1, 1e-6);
  EXPECT_NEAR(s.back().x, 2, 1e-5);
  EXPECT_NEAR(s.back().y, 0, 1e-5);
  // An end parameter many turns on draws the ellipse once; a huge start parameter ends too,
  // within one turn.
  auto ellipse_from_to = [](const char* t0, const char* t1) {
    return drawing({{0, "ELLIPSE"},
                    {8, "E"},
                    {10, "0"},
                    {20, "0"},
                    {11, "2"},
                    {21, "0"},
                    {40, "0.5"},
                    {41, t0},
                    {42, t1}});
  };
  s = follow(import(items(ellipse_from_to("0", "20283"))), x0, y0);
  EXPECT_EQ(s.size(), 16u);
  EXPECT_NEAR(s.back().x, 2, 1e-5);
  s = follow(import(items(ellipse_from_to("1e300", "0"))), x0, y0);
  EXPECT_GE(s.size(), 1u);
  EXPECT_LE(s.size(), 16u);
}

TEST_F(DxfTest, MtextLinesAndFreeTextsAroundTheBoundaries) {
  const item_list d = drawing(join({{{0, "MTEXT"},
                                     {8, "0"},
                                     {10, "0"},
                                     {20, "9"},
                                     {40, "1"},
                                     {1, "TITLE 'm'\\PVARIABLES U\\P{\\fArial;keep}"}},
                                    text(0, 5, 1, "MONITORS"),
                                    text(0, 4, 1, "END"),
                                    text(0, 8, 1, "EQUATIONS U: DIV(GRAD(U)) = 0"),
                                    line(0, 0, 1, 0, "0")}));
  EXPECT_EQ(import(items(d)),
            "TITLE 'm'\nVARIABLES U\n{\\fArial;keep}\nEQUATIONS U: DIV(GRAD(U)) = 0\n"
            "BOUNDARIES\n  REGION 1\n    start(0,0)\n    line to (1,0)\nMONITORS\nEND\n");
}

TEST_F(DxfTest, ErrorsAndAnExistingScriptAreReportedAndNothingIsReplacedUnasked) {
  // A point whose y does not follow its x, and a group code that is no number.
  const item_list bad = drawing({{0, "LINE"}, {10, "1"}, {30, "2"}});
  import(items(bad), 1);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back().rfind("Invalid Y-coord code", 0), 0u) << said.back();
  EXPECT_NE(said.back().find("plate.DXF"), std::string::npos) << said.back();
  const std::string garbled = "0\nSECTION\nx2\nENTITIES\n";
  import(garbled, 1);
  EXPECT_EQ(said.back().rfind("Illegal Group", 0), 0u);
  EXPECT_NE(said.back().find("line 3, column 1"), std::string::npos) << said.back();
  // No drawing.
  said.clear();
  EXPECT_EQ(rddxf_scan_dxf((dir_ + "/none").c_str()), 1);
  EXPECT_EQ(said.back().rfind("Can't open file", 0), 0u);
  // An existing script is asked about; no keeps it.
  write("plate.pde", "mine\n");
  write("plate.DXF", items(rectangle()));
  said.clear();
  EXPECT_EQ(rddxf_scan_dxf(base().c_str()), 1);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("exists"), std::string::npos);
  EXPECT_EQ(read_script(), "mine\n");
  answer = true;
  EXPECT_EQ(rddxf_scan_dxf(base().c_str()), 0);
  EXPECT_EQ(read_script(), rectangle_script);
}

// The script's name taken by what is not a regular file: a link (to nothing, so that
// following it would make a file) or a FIFO is refused without a question, even with yes
// as the answer, and left as it was.
TEST_F(DxfTest, AScriptNameTakenByALinkOrAFifoIsRefused) {
  write("plate.DXF", items(rectangle()));
  answer = true;
  const std::string script = base() + ".pde";
  std::filesystem::create_symlink(dir_ + "/made.pde", script);
  said.clear();
  EXPECT_EQ(rddxf_scan_dxf(base().c_str()), 1);
  EXPECT_EQ(said, std::vector<std::string>{"Can't Open PDE Output File " + script +
                                           ": Is a symbolic link"});
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(script)));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/made.pde"));
  std::filesystem::remove(script);
  ASSERT_EQ(::mkfifo(script.c_str(), 0666), 0);
  said.clear();
  EXPECT_EQ(rddxf_scan_dxf(base().c_str()), 1);
  EXPECT_EQ(said, std::vector<std::string>{"Can't Open PDE Output File " + script + ": Is a FIFO"});
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(script)));
}

TEST_F(DxfTest, EveryPrefixOfADrawingEndsInAnErrorAtItsLineOrAScript) {
  const std::string full = items(rectangle(), "\r\n");
  for (size_t n = 0; n <= full.size(); ++n) {
    said.clear();
    std::remove((base() + ".pde").c_str());
    write("plate.DXF", full.substr(0, n));
    const int errors = rddxf_scan_dxf(base().c_str());
    EXPECT_LE(errors, 1) << n;
    if (errors > 0) {
      ASSERT_FALSE(said.empty()) << n;
      int line = 0;
      const size_t at = said.back().find("at line ");
      ASSERT_NE(at, std::string::npos) << said.back();
      line = std::atoi(said.back().c_str() + at + 8);
      int lines = 1;
      for (size_t i = 0; i < n; ++i) lines += full[i] == '\n';
      EXPECT_GE(line, 1) << n;
      EXPECT_LE(line, lines) << n << ": " << said.back();
    } else {
      EXPECT_NE(read_script().find("BOUNDARIES\n"), std::string::npos) << n;
    }
  }
}

}  // namespace
