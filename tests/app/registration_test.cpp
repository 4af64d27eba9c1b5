// Module registration: every module below the parser registers once at start-up, each
// pushing and popping its bare module name and answering 0.
#include <gtest/gtest.h>

#include <cstring>

#include "app/except.h"
#include "app/pdedat_report.h"
#include "app/verdat.h"
#include "base/complexd.h"
#include "base/filio.h"
#include "base/math.h"
#include "base/poly.h"
#include "base/strings.h"
#include "base/textin.h"
#include "base/timefun.h"
#include "containers/array2d.h"
#include "containers/array2l.h"
#include "containers/array2n.h"
#include "containers/array2s.h"
#include "containers/array3s.h"
#include "containers/arrayd.h"
#include "containers/arrayl.h"
#include "containers/arrayn.h"
#include "containers/arrays.h"
#include "containers/matrixd.h"
#include "containers/matrixn.h"
#include "containers/point3d.h"
#include "containers/point3s.h"
#include "containers/pointd.h"
#include "containers/pointl.h"
#include "containers/points.h"
#include "containers/rect3d.h"
#include "containers/rect3s.h"
#include "containers/rectd.h"
#include "containers/rectl.h"
#include "containers/rects.h"
#include "containers/vector2d.h"
#include "containers/vector2l.h"
#include "containers/vector2n.h"
#include "containers/vector2t.h"
#include "containers/vector3d.h"
#include "containers/vector3n.h"
#include "containers/vector4d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectori.h"
#include "containers/vectorl.h"
#include "containers/vectorld.h"
#include "containers/vectorll.h"
#include "containers/vectorn.h"
#include "containers/vectors.h"
#include "containers/vectort.h"
#include "containers/vectortf.h"
#include "containers/vectorvd.h"
#include "geometry/bounding.h"
#include "geometry/clipping.h"
#include "geometry/geom3d.h"
#include "geometry/lined.h"
#include "geometry/planed.h"
#include "graphics/display.h"
#include "graphics/gfx.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/scrdat.h"
#include "symbolic/arys.h"
#include "symbolic/bcs.h"
#include "symbolic/constrn.h"
#include "symbolic/eqanalysis.h"
#include "symbolic/eqns.h"
#include "symbolic/fits.h"
#include "symbolic/forloops.h"
#include "symbolic/formulas.h"
#include "symbolic/lintabs.h"
#include "symbolic/metrics.h"
#include "symbolic/params.h"
#include "symbolic/simptree.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"
#include "symbolic/tabledat.h"
#include "symbolic/treeclas.h"
#include "symbolic/treedif.h"
#include "symbolic/treemods.h"
#include "symbolic/trees.h"
#include "symbolic/treesimp.h"
#include "symbolic/treeval.h"
#include "symbolic/xferdat.h"

namespace {

// Pairs a module's registration function with the exact name that it is expected to push. The name
// is compared as text, so a path or a file extension in front of or behind it would fail the test.
struct module {
  const char* name;
  // Takes no arguments and answers with a status, where 0 means that the module registered.
  int (*reg)();
};

// Checks each module by the trace it leaves on the name stack. A known name is first put into the
// next free slot, then the registration runs, and afterwards the answer, the depth and the slot
// are compared. A popped name is not erased, which is what makes the push visible after the fact.
TEST(Registration, EveryModulePushesItsBareNameAndAnswersZero) {
  // The loop covers just the modules listed here, so a new module needs its own row. The rows do
  // not depend on each other's stack use, because the depth is read and the slot is refilled for
  // each one.
  const module modules[] = {
      {"debug", debug_register},       {"strings", strings_register},
      {"timefun", timefun_register},   {"math", math_register},
      {"filio", filio_register},       {"textin", textin_register},
      {"complexd", complexd_register}, {"poly", poly_register},
      {"array2d", array2d_register},   {"array2l", array2l_register},
      {"array2n", array2n_register},   {"array2s", array2s_register},
      {"array3s", array3s_register},   {"arrayd", arrayd_register},
      {"arrayl", arrayl_register},     {"arrayn", arrayn_register},
      {"arrays", arrays_register},     {"matrixd", matrixd_register},
      {"matrixn", matrixn_register},   {"point3d", point3d_register},
      {"point3s", point3s_register},   {"pointd", pointd_register},
      {"pointl", pointl_register},     {"points", points_register},
      {"rect3d", rect3d_register},     {"rect3s", rect3s_register},
      {"rectd", rectd_register},       {"rectl", rectl_register},
      {"rects", rects_register},       {"vector2d", vector2d_register},
      {"vector2l", vector2l_register}, {"vector2n", vector2n_register},
      {"vector2t", vector2t_register}, {"vector3d", vector3d_register},
      {"vector3n", vector3n_register}, {"vector4d", vector4d_register},
      {"vectorb", vectorb_register},   {"vectord", vectord_register},
      {"vectori", vectori_register},   {"vectorl", vectorl_register},
      {"vectorld", vectorld_register}, {"vectorll", vectorll_register},
      {"vectorn", vectorn_register},   {"vectors", vectors_register},
      {"vectort", vectort_register},   {"vectortf", vectortf_register},
      {"vectorvd", vectorvd_register}, {"bounding", bounding_register},
      {"lined", lined_register},       {"planed", planed_register},
      {"clipping", clipping_register}, {"geom3d", geom3d_register},
      {"trees", trees_register},       {"symtab", symtab_register},
      {"simptree", simptree_register}, {"lintabs", lintabs_register},
      {"tabledat", tabledat_register}, {"xferdat", xferdat_register},
      {"treeval", treeval_register},   {"treemods", treemods_register},
      {"treesimp", treesimp_register}, {"treeclas", treeclas_register},
      {"treedif", treedif_register},   {"eqanalysis", eqanalysis_register},
      {"params", params_register},     {"eqns", eqns_register},
      {"bcs", bcs_register},           {"constrn", constrn_register},
      {"fits", fits_register},         {"arys", arys_register},
      {"forloops", forloops_register}, {"formulas", formulas_register},
      {"metrics", metrics_register},   {"symdat", symdat_register},
      {"scrdat", scrdat_register},     {"display", display_register},
      {"gfx", gfx_register},           {"except", except_register},
      {"pdedat", pdedat_register},     {"verdat", verdat_register},
  };
  // One static array has one address, so the check in the loop can compare pointers and be sure
  // that it sees this very entry and not an equal text from elsewhere.
  static const char untouched[] = "untouched";
  for (const module& m : modules) {
    // Taken afresh for each module, so a registration that leaves the stack unbalanced is reported
    // under its own name and does not make the following modules fail too.
    int32_t depth = vem_depth();
    // The slot below the top keeps the last name pushed there, so it shows what the
    // registration pushed after it has popped it again.
    vem_push(untouched);
    // The pop only moves the top back and leaves the name in its slot. With vem_top at 100, the
    // push fills slot 99 and the pop returns the top to 100, so the name is then found at vem_top
    // - 1.
    vem_pop(untouched);
    // An assertion that stops the test, because the last check below proves nothing unless the
    // slot is known to hold the marker before the registration runs.
    ASSERT_EQ(vem_base[vem_top - 1], untouched);
    // The module's name is added to the message here and below, since a failure inside the loop
    // would otherwise not tell which row caused it.
    EXPECT_EQ(m.reg(), 0) << m.name;
    // Equal depth means that each push was matched by a pop. It must hold before the slot is read,
    // as vem_top - 1 would point at another slot if the top had moved.
    EXPECT_EQ(vem_depth(), depth) << m.name;
    // Compares the text and not the address, since the pushed string belongs to the module. For
    // the first row the slot must have changed from "untouched" to "debug"; a registration that
    // pushes nothing leaves "untouched" and fails here, even though its answer and depth are
    // right.
    EXPECT_STREQ(vem_base[vem_top - 1], m.name);
  }
}

}  // namespace
