// The plot tables: growth keeps records and counts bytes, release frees what each kind owns,
// equal plot domains are shared, and the plot part goes with its problem.
#include <gtest/gtest.h>

#include "assembly/sysdat.h"
#include "plots/plot.h"
#include "problem/pdedat.h"
#include "runtime/vem_alloc.h"
#include "symbolic/trees.h"
#include "test_support.h"
#include "windows_part.h"

namespace {

// Indices returned by plot_one_more start at 1. The first sixteen records fill the first block,
// and the seventeenth moves them to a block of 32. Each record is marked with its own numbers and
// owns a title, so a record lost, shifted or cut off from its string by the move would be seen.
TEST(PlotTables, SeventeenthPlotGrowsTheTableOnceAndKeepsTheFirstSixteen) {
  const int64_t start = vem_xmem;
  plot_table t{};
  EXPECT_EQ(plot_one_more(t), 1);
  EXPECT_EQ(t.capacity, 16);
  // Checked before a title is set, because the strings add their own bytes to the same counter.
  EXPECT_EQ(vem_xmem - start, 16 * static_cast<int64_t>(sizeof(plot)));
  for (uint16_t i = 1; i <= 16; ++i) {
    // Record 1 was already made above, to look at the capacity; the other fifteen are made here.
    if (i > 1) {
      EXPECT_EQ(plot_one_more(t), i);
    }
    t(i).index = i;
    t(i).log_limit = static_cast<uint16_t>(100 + i);
    strings_copyto(t(i).title, "CONTOUR(u)");
  }
  EXPECT_EQ(t.capacity, 16);
  EXPECT_EQ(plot_one_more(t), 17);
  EXPECT_EQ(t.capacity, 32);
  for (uint16_t i = 1; i <= 16; ++i) {
    EXPECT_EQ(t(i).index, i);
    EXPECT_EQ(t(i).log_limit, 100 + i);
    EXPECT_STREQ(strings_text(t(i).title), "CONTOUR(u)");
  }
  EXPECT_EQ(t(17).index, 0);  // zero-filled
  EXPECT_EQ(t(17).flags, 0u);
  // The counter gets back to its start only if the titles are released along with the block.
  plot_free(t);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.capacity, 0);
  EXPECT_EQ(t.data, nullptr);
  EXPECT_EQ(vem_xmem, start);
}

// Growing from 4 to 15 records needs a new block. Since the count was lowered to 1, only record 1
// is carried over: record 2 reads 0 and not its former 8, although the new count takes it in
// again. The byte check then shows that the old block was given back.
TEST(PlotTables, ResizeCopiesTheOldCountNotTheNew) {
  const int64_t start = vem_xmem;
  plot_time_table t{};
  plot_resize(t, 2, 4);
  t(1).cycle = 7;
  t(2).cycle = 8;
  t.count = 1;  // only the first record is live
  plot_resize(t, 3, 15);
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.capacity, 15);
  EXPECT_EQ(t(1).cycle, 7);
  EXPECT_EQ(t(2).cycle, 0);
  EXPECT_EQ(vem_xmem - start, 15 * static_cast<int64_t>(sizeof(plot_time)));
  plot_free(t);
  EXPECT_EQ(vem_xmem, start);
}

TEST(PlotTables, FreeingAnEmptyTableLeavesItEmpty) {
  const int64_t start = vem_xmem;
  plot_domain_table t{};
  plot_free(t);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.capacity, 0);
  EXPECT_EQ(vem_xmem, start);
}

// Each kind's data and the common parts are released: the byte count returns to its start
// and the sanitizer build finds no leak.
TEST(PlotTables, ReleaseFreesEveryKindsOwnData) {
  const int64_t start = vem_xmem;
  // Expression trees have a live count of their own, so a leaked node is looked for there as well
  // as in the bytes.
  const int64_t nodes = trees_live_count();
  plot_table t{};
  for (uint8_t kind : {plot_history, plot_cdf, plot_table_export, plot_elevation, plot_contour}) {
    // The reference points into the table's block and must not be used once a later append has
    // moved it.
    plot& r = t(plot_one_more(t));
    r.kind = kind;
    trees_one_more(r.exprs, trees_new_real(1.0));
    r.range_low = trees_new_real(0.0);
    strings_copyto(r.title, "a title");
    strings_copyto(r.file_name, "out.txt");
    strings one{};
    // One local string goes into two lists and is freed right after, so the lists must hold their
    // own copies; otherwise the release of the record would free it again.
    strings_copyto(one, "u");
    strings_one_more(r.expr_texts, one);
    strings_one_more(r.report_labels, one);
    strings_free(one);
    trees_one_more(r.reports, nullptr);  // a bare string report
    vectorn_one_more(r.fits, 3);
    // The outer table holds a vector with storage of its own, so releasing only the outer block
    // would leave the inner one behind.
    vector2d_new(r.integrals, 1, 1);
    vectord_new(r.integrals(1), 2, 2);
    matrixn_new(r.mode_views, 1, 3);
    // The storage used depends on the kind: history and contour share data3, elevation has data4
    // and the distribution has its own array. The table export adds nothing to the common parts.
    switch (kind) {
      case plot_history:
        vector3d_new(r.data3, 1, 1);
        point3d_one_more(r.history_points, point3d{1, 2, 3});
        break;
      case plot_cdf:
        for (vectord& v : r.cdf) vectord_new(v, 5, 5);
        break;
      case plot_elevation: vector4d_new(r.data4, 1, 1); break;
      case plot_contour: vector3d_new(r.data3, 2, 2); break;
      default: break;
    }
  }
  plot_free(t);
  EXPECT_EQ(vem_xmem, start);
  EXPECT_EQ(trees_live_count(), nodes);
}

// A plot domain as the script actions start it: box from the mesh, the first grid count.
plot_domain& fresh(plot_domain_table& t, uint16_t grid) {
  // The returned reference is good only until the next append or the next plot_assign_plot_mesh,
  // which may drop this last record.
  plot_domain& d = t(plot_one_more(t));
  d.box_from_mesh = 1;
  d.grid[0] = grid;
  return d;
}

// plot_assign_plot_mesh looks at the last record of the table. If an earlier one is equal, the
// last is dropped and the earlier index returned; otherwise the last stays and its own index is
// returned. Each step therefore appends one record and settles it before the next.
TEST(PlotDomains, EqualDomainsAreSharedAndDifferentOnesKept) {
  plot_domain_table t{};
  fresh(t, 51);
  EXPECT_EQ(plot_assign_plot_mesh(t), 1);
  fresh(t, 51);  // a second contour, no modifiers
  EXPECT_EQ(plot_assign_plot_mesh(t), 1);
  EXPECT_EQ(t.count, 1);

  fresh(t, 51).grid[1] = 20;  // POINTS=(51, 20)
  EXPECT_EQ(plot_assign_plot_mesh(t), 2);
  plot_domain& z = fresh(t, 51);  // a zoom box
  z.zoomed = 1;
  z.box[3] = 1;
  EXPECT_EQ(plot_assign_plot_mesh(t), 3);
  plot_domain& z2 = fresh(t, 51);  // another zoom box
  z2.zoomed = 1;
  z2.box[3] = 2;
  EXPECT_EQ(plot_assign_plot_mesh(t), 4);
  // It matches record 3 although only this one has an axis label, so labels take no part in the
  // comparison.
  plot_domain& z3 = fresh(t, 51);  // the first zoom again
  z3.zoomed = 1;
  z3.box[3] = 1;
  strings_copyto(z3.axis_labels[0], "X");  // released with the dropped record
  EXPECT_EQ(plot_assign_plot_mesh(t), 3);
  EXPECT_EQ(t.count, 4);

  // Unzoomed boxes are not compared; lines compare their ends, cuts their planes.
  fresh(t, 51).box[0] = 9;
  EXPECT_EQ(plot_assign_plot_mesh(t), 1);
  // A second table starts the numbering again. The line ends 1, 2, 1 give records 1, 2 and 1
  // again, so two records remain and the first cut becomes number 3.
  plot_domain_table s{};
  uint16_t got[3];
  for (int k = 0; k < 3; ++k) {
    plot_domain& l = fresh(s, 51);
    l.line = 1;
    l.path.to[0] = k == 1 ? 2.0 : 1.0;
    got[k] = plot_assign_plot_mesh(s);
  }
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 2);
  EXPECT_EQ(got[2], 1);
  for (int k = 0; k < 2; ++k) {
    plot_domain& c = fresh(s, 51);
    c.cut = 1;
    c.cutplane.plane[3] = -0.5;
    got[k] = plot_assign_plot_mesh(s);
  }
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(got[1], 3);
  // With neither line nor cut set, the vector flag alone sets this record apart from the three
  // before it; the surface flag does the same in the next step.
  fresh(s, 51).vector = 1;
  EXPECT_EQ(plot_assign_plot_mesh(s), 4);
  fresh(s, 51).surface_flag = 1;
  EXPECT_EQ(plot_assign_plot_mesh(s), 5);
  plot_free(t);
  plot_free(s);
}

class PlotPart : public ::testing::Test {
 protected:
  // The hooks are registered for the whole process, so the earlier ones are put back for the tests
  // that follow.
  void SetUp() override { saved_ = pdedat_get_part(pdedat_part::plots); }
  void TearDown() override { pdedat_set_part(pdedat_part::plots, saved_); }
  pdedat_part_hooks saved_{};
  scratch_dir scratch_{"plots", true};
};

TEST_F(PlotPart, TablesAreMadeWithTheProblemAndFreedWithIt) {
  plot_register_part();
  register_windows_part();
  sysdat_register_part();
  pde* p = pdedat_new_pde("run.pde");
  // Taken after the problem is made, so the baseline includes its empty plot tables; clearing must
  // come back to exactly that.
  const int64_t start = vem_xmem;
  ASSERT_NE(p->plt, nullptr);
  plotdat& d = *p->plt;
  plot& r = d.plots(plot_one_more(d.plots));
  strings_copyto(r.title, "CONTOUR(u)");
  plot_one_more(d.domains);
  plot_resize(d.times, 1, 10);
  vectord_one_more(d.times(1).times, 0.5);
  vectorn_one_more(d.times(1).plots, 1);
  vectorn_one_more(d.list, 1);
  vectorn_one_more(d.histories, 1);
  vectord_one_more(d.abscissa, 0.5);
  pdedat_clear_pde(p);  // before a parse
  EXPECT_EQ(vem_xmem, start);
  ASSERT_NE(p->plt, nullptr);
  // Read through the problem again and not through d, since clearing may have replaced the tables
  // that d refers to.
  EXPECT_EQ(p->plt->plots.count, 0);
  pdedat_free_pde(p);
  EXPECT_EQ(p->plt, nullptr);
}

// ---- Frame colours by colour mode --------------------------------------------------------

struct ColorCase {
  uint8_t mode;
  // Expected values. spare2 equals the axis colour in gray and black, but not in colour, where it
  // is 5 against 37.
  uint8_t curve, spare2, axis, label, background, rampcount, rampbase;
};

TEST(PlotColors, EachModeSetsItsColoursAndKeepsSpareOneAndTheFont) {
  const ColorCase cases[] = {
      {0, 3, 5, 37, 3, 0, 32, 11},  // colour: the full ramp from 11
      {1, 3, 5, 5, 3, 0, 5, 3},     // gray
      {2, 3, 3, 3, 3, 0, 1, 3},     // black: a one-colour ramp at the curve colour
  };
  for (const ColorCase& c : cases) {
    gfx1d f{};
    // Neither value occurs in the table above, so a write to either field would be noticed.
    f.spare1 = 99;
    f.font = 7;
    // Only the low byte fits the expected limit: 0x1234 leaves 0x34, which is 52.
    plot_fixcolors(f, c.mode, 0x1234, 1);
    EXPECT_EQ(f.curvecolor, c.curve) << int(c.mode);
    EXPECT_EQ(f.spare2, c.spare2) << int(c.mode);
    EXPECT_EQ(f.axiscolor, c.axis) << int(c.mode);
    EXPECT_EQ(f.labelcolor, c.label) << int(c.mode);
    EXPECT_EQ(f.background, c.background) << int(c.mode);
    EXPECT_EQ(f.rampcount, c.rampcount) << int(c.mode);
    EXPECT_EQ(f.rampbase, c.rampbase) << int(c.mode);
    EXPECT_EQ(f.ramplimit, 0x34) << "the low byte of the cycle";
    EXPECT_EQ(f.reversed, 1);
    EXPECT_EQ(f.spare1, 99);
    EXPECT_EQ(f.font, 7);
  }
  gfx1d black{};
  plot_fixcolors(black, 2, 0, 0);
  EXPECT_EQ(black.rampcount, 1);
  EXPECT_EQ(black.rampbase, black.curvecolor);
}

TEST(PlotColors, AnotherModeKeepsTheColoursButStoresCycleAndThermal) {
  gfx1d f{};
  gfx1d_init(f);
  gfx1d before = f;
  // Set beforehand, so that the 0 found at the end proves that the argument was stored and not
  // just left as it was.
  f.reversed = 1;
  plot_fixcolors(f, 3, 20, 0);
  EXPECT_EQ(f.curvecolor, before.curvecolor);
  EXPECT_EQ(f.axiscolor, before.axiscolor);
  EXPECT_EQ(f.rampcount, before.rampcount);
  EXPECT_EQ(f.rampbase, before.rampbase);
  EXPECT_EQ(f.ramplimit, 20);
  EXPECT_EQ(f.reversed, 0);
}

}  // namespace
