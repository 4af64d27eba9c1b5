// The EXTRUSION section and the LAYER, SURFACE and VOID qualifiers: scripts parsed with the
// statement actions installed, and the surface, layer and void lists they leave.
#include <string>

#include "action_binding.h"
#include "actions_fixture.h"
#include "domain/periodic.h"
#include "script/rdomain.h"
#include "script/rdomain3.h"
#include "symbolic/formulas.h"
#include "symbolic/params.h"

namespace {

// Feeds small three-dimensional scripts to the parser and checks the domain that results:
// surfaces, layer names, shears, periodic mapping, void layers and parameter values per layer. A
// helper joins an extrusion section, region text and optional definitions into a script, which is
// parsed with the boundary and extrusion actions bound. The tests then read the outcome through
// problem_, or compare an error's message, line and column. Those positions are counted from the
// helper's fixed layout, so a line added there shifts the expected numbers.
class ExtrusionTest : public ActionTest {
 protected:
  // The base set-up runs first; the two action groups are bound on top of it, since the regions
  // and the extrusion are parsed in the same script.
  void SetUp() override {
    ActionTest::SetUp();
    rdomain_register();
    bind_actions({script_actions::boundaries, script_actions::extrusion});
  }
  domain& dom() { return *problem_->dom; }
  // Names are read by a number that starts at 1 for the bottom layer; an unnamed layer reads as an
  // empty string.
  std::string layer(int k) { return strings_text(strlist_entry(dom().layer_names, k)); }
  std::string surface_name(int k) { return strings_text(strlist_entry(dom().surface_names, k)); }
};

const char* square = "  REGION 1\n    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n";

std::string script(const std::string& extrusion, const std::string& region = square,
                   const std::string& definitions = "") {
  return "TITLE 'e'\nCOORDINATES CARTESIAN3\nVARIABLES U\n" + definitions +
         "EQUATIONS\n  U: DIV(GRAD(U)) = 0\n" + extrusion + "BOUNDARIES\n" + region + "END\n";
}

// S surfaces always leave S - 1 layers, whichever form lists them.
TEST_F(ExtrusionTest, SurfacesAndLayersBottomToTop) {
  // Quoted names are expected back in capitals, and an unnamed surface or layer as "". In the
  // third row 'a' stands between the first two surfaces, so it names layer 1 and layer 2 stays
  // unnamed.
  const struct {
    const char* extrusion;
    std::vector<std::string> surfaces, layers;
  } rows[] = {
      {"EXTRUSION SURFACE 'bottom' Z=0 SURFACE 'top' Z=1\n", {"BOTTOM", "TOP"}, {""}},
      {"EXTRUSION SURFACE 'bottom' Z=0 LAYER 'slab' SURFACE 'top' Z=1\n",
       {"BOTTOM", "TOP"},
       {"SLAB"}},
      {"EXTRUSION SURFACE Z=0 LAYER 'a' SURFACE Z=1 SURFACE Z=2\n", {"", "", ""}, {"A", ""}},
      {"EXTRUSION Z = 0, 1\n", {"", ""}, {""}},
      {"EXTRUSION Z = 0; 0.3, 0.6\n", {"", "", ""}, {"", ""}},
      // A named value names the layer that ends at its surface.
      {"EXTRUSION Z = 0, 'upper' 0.6\n", {"", ""}, {"UPPER"}},
      {"EXTRUSION Z = 0, 0.3 'upper' 0.6\n", {"", "", ""}, {"", "UPPER"}},
  };
  for (const auto& r : rows) {
    parse(script(r.extrusion));
    // The two counts are asserted, not just expected, because the loops below index the lists by
    // the expected sizes.
    ASSERT_EQ(dom().surfaces.length, static_cast<int32_t>(r.surfaces.size())) << r.extrusion;
    ASSERT_EQ(dom().layer_names.count, static_cast<int32_t>(r.layers.size())) << r.extrusion;
    EXPECT_EQ(dom().nsurfaces, r.surfaces.size()) << r.extrusion;
    EXPECT_EQ(problem_->nlayers, r.layers.size()) << r.extrusion;
    EXPECT_EQ(dom().surface_positions.count, dom().surfaces.length) << r.extrusion;
    for (size_t k = 0; k < r.surfaces.size(); ++k)
      EXPECT_EQ(surface_name(int(k) + 1), r.surfaces[k]) << r.extrusion;
    for (size_t k = 0; k < r.layers.size(); ++k)
      EXPECT_EQ(layer(int(k) + 1), r.layers[k]) << r.extrusion;
    EXPECT_EQ(dom().extrusion, 1);
    EXPECT_EQ(dom().extrusion_byte, 0);
  }
  parse(script("EXTRUSION Z = 0, 0.5 + 0.1*X\n"));
  // Surfaces are numbered from 1, so index 2 is the upper one; its formula is kept as an
  // expression in X.
  EXPECT_EQ(tree_text(dom().surfaces[2]), "0.5+0.1*X");
}

// Angles are given in degrees: tan 45 = 1, tan 30 = 0.577 and tan(-60) = -1.732. A plain SHEAR
// sets the x shear and leaves the y shear at zero.
TEST_F(ExtrusionTest, ShearAnglesAreStoredAsTangents) {
  parse(script("EXTRUSION Z = 0, 1 SHEAR = 45\n"));
  EXPECT_NEAR(dom().xshear, 1.0, 1e-6);
  EXPECT_EQ(dom().yshear, 0);
  parse(script("EXTRUSION Z = 0, 1 XSHEAR = 30 YSHEAR = -60\n"));
  EXPECT_NEAR(dom().xshear, 0.57735026919, 1e-6);
  EXPECT_NEAR(dom().yshear, -1.73205080757, 1e-6);
}

// The image of a point of a periodic extrusion lies one extrusion height lower.
TEST_F(ExtrusionTest, PeriodicExtrusionsMapTopOntoBottom) {
  parse(script("PERIODIC EXTRUSION Z = 1, 3\n"));
  EXPECT_EQ(dom().extrusion_byte, 1);
  EXPECT_EQ(problem_->decl.periodicity, 1.0);
  ASSERT_EQ(dom().periodics.count, 1);
  // The offset is top minus bottom, 3 - 1, already folded to 2. With surfaces 0 and X, as below,
  // it stays the expression X.
  EXPECT_EQ(tree_text(dom().periodics(1).mapping), "vector(xcoord,ycoord,zcoord-2)");
  parse(script("ANTIPERIODIC EXTRUSION SURFACE Z=0 SURFACE Z=X\n"));
  EXPECT_EQ(problem_->decl.periodicity, -1.0);
  ASSERT_EQ(dom().periodics.count, 1);
  EXPECT_EQ(tree_text(dom().periodics(1).mapping), "vector(xcoord,ycoord,zcoord-X)");
}

TEST_F(ExtrusionTest, QualifiersDirectVoidsAndLayeredValues) {
  // The surfaces 0, 1, 2 and 3 bound three layers, and 'mid' stands before the value 2, so it
  // names layer 2. Region 1 therefore voids its middle layer, while region 2 redefines K in layer
  // 3 alone.
  const std::string region =
      "  REGION 1\n    M = 5 K = LAYERED(1, 2, 3)\n    LAYER 'MID' VOID\n"
      "    START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH\n"
      "  REGION 2\n    LAYER 3 K = 7\n"
      "    START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO FINISH\n";
  parse(script("EXTRUSION Z = 0, 1 'mid' 2, 3\n", region, "DEFINITIONS\n  K = 9\n  M = 0\n"));
  // The layer comes first here and the region second; params_find_param_def below takes the region
  // first and then the layer.
  EXPECT_TRUE(domain_is_void(dom(), 2, 1));
  EXPECT_FALSE(domain_is_void(dom(), 1, 1));
  EXPECT_FALSE(domain_is_void(dom(), 2, 2));
  const int32_t k = name("K")->number;
  const params& p = defs().parameters;
  // LAYERED gives its values to the layers from the bottom up, and layer 2 keeps its value 2
  // although it is void.
  for (int l = 1; l <= 3; ++l)
    EXPECT_EQ(tree_text(params_find_param_def(p, k, 1, l)), std::to_string(l)) << l;
  EXPECT_EQ(tree_text(params_find_param_def(p, k, 2, 3)), "7");
  // Region 2 says nothing about K in layer 1, so the lookup falls back to the value 9 from
  // DEFINITIONS.
  EXPECT_EQ(tree_text(params_find_param_def(p, k, 2, 1)), "9");
}

// A parameter declared without a value is defined in a layered region by the region's own
// definition or by one for every layer; a void layer takes it as zero, and a layer left
// without one is reported with the region and the layer.
TEST_F(ExtrusionTest, DeclaredParametersAreDefinedInEveryLayer) {
  const std::string two = "EXTRUSION Z = 0, 1, 2\n";
  // The caller's lines bring their own indentation and line ends.
  auto in_region = [](const std::string& lines) {
    return "  REGION 1\n" + lines + "    START(0,0) LINE TO (1,0) TO (1,1) TO FINISH\n";
  };
  const std::string declared = "DEFINITIONS\n  K\n";
  parse(script(two, in_region("    K = 3\n"), declared));
  const int32_t k = name("K")->number;
  for (int l = 1; l <= 2; ++l)
    EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, k, 1, l)), "3") << l;
  parse(script(two, in_region("    LAYER 1 K = 1\n    LAYER 2 K = 2\n"), declared));
  for (int l = 1; l <= 2; ++l)
    EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, k, 1, l)), std::to_string(l));
  parse(script(two, in_region("    LAYER 1 K = 1\n    LAYER 2 VOID\n"), declared));
  EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, k, 1, 1)), "1");
  EXPECT_EQ(tree_text(params_find_param_def(defs().parameters, k, 1, 2)), "0");
  expect_errors({
      {script(two, in_region("    LAYER 1 K = 1\n"), declared),
       "K is undefined in region 1 layer 2", 10, 3},
      {script(two, in_region("    LAYER 2 K = 1\n"), declared),
       "K is undefined in region 1 layer 1", 10, 3},
  });
}

TEST_F(ExtrusionTest, ErrorsAtTheirStatements) {
  const std::string two = "EXTRUSION Z = 0, 1\n";
  const std::string two_d =
      "TITLE 'e'\nVARIABLES U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\nEXTRUSION Z = 0, 1\n"
      "BOUNDARIES\n" +
      std::string(square) + "END\n";
  auto in_region = [](const std::string& line) {
    return "  REGION 1\n    " + line + "\n    START(0,0) LINE TO (1,0) TO (1,1) TO FINISH\n";
  };
  // One layer between two surfaces makes LAYER 0, LAYER 2 and SURFACE 3 out of range, and 'top'
  // unknown because nothing is named. Errors in a qualifier point at its number or name: after
  // four blanks and "LAYER " that is column 11. For LAYERED(1, 2) column 26 is the second value,
  // the first one without a layer.
  expect_errors({
      {two_d, "Illegal in 2D Geometry", 5, 1},
      {script("ANTIPERIODIC EXTRUSION Z = 0, 1\nPERIODIC EXTRUSION Z = 0, 1\n"),
       "Confilicting Periodic Declaration", 7, 1},
      {script(""), "EXTRUSION required in 3D", 6, 1},
      {script(two, in_region("LAYER 0 VOID")), "Bad Layer Number", 9, 11},
      {script(two, in_region("LAYER 2 VOID")), "Bad Layer Number", 9, 11},
      {script(two, in_region("LAYER 'top' VOID")), "Unknown Layer Name", 9, 11},
      {script(two, in_region("SURFACE 3 VALUE(U)=0")), "Bad Layer Number", 9, 13},
      {script(two, in_region("SURFACE 'top' VALUE(U)=0")), "Unknown Surface Name", 9, 13},
      {script(two, in_region("M = 1 K = LAYERED(1, 2)"), "DEFINITIONS\n  K = 0\n  M = 0\n"),
       "Bad Layer Number", 12, 26},
      {script("PERIODIC EXTRUSION Z = 0, 1\n",
              "  REGION 1\n    START(0,0) PERIODIC(X-1) LINE TO (1,0) TO (1,1) TO FINISH\n"),
       "Two-Way Periodicity", 9, 16},
  });
}

}  // namespace
