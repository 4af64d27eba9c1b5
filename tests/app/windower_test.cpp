// Tiles of the plot windows, the queue of an iconized problem and the rotation angles.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/gui.h"
#include "app/gui_fixture.h"
#include "app/windower.h"
#include "graphics/gfx.h"
#include "graphics/gfx3d.h"
#include "graphics/gfxframe.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "platform/recdev.h"
#include "plots/doplot.h"
#include "plots/plot.h"
#include "solve/solvdat.h"

// The expected shapes are spelled out up to twelve windows, with entry 0 of both tables as filler
// so that n can be the index. Twelve windows still fit 3 x 4; thirteen need a fourth row, which
// leaves three tiles empty.
TEST(WindowerGrid, RowsAndColumnsFollowTheTablesAndTheRuleBeyondTen) {
  const int32_t rows[13] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
  const int32_t columns[13] = {0, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4};
  for (int32_t n = 1; n <= 12; ++n) {
    int32_t r = 0, c = 0;
    windower_grid(n, r, c);
    EXPECT_EQ(r, rows[n]) << n;
    EXPECT_EQ(c, columns[n]) << n;
    EXPECT_GE(r * c, n) << "every window has a tile: " << n;
  }
  int32_t r = 0, c = 0;
  windower_grid(13, r, c);  // 3 x 4 = 12 < 13: a fourth row
  EXPECT_EQ(r, 4);
  EXPECT_EQ(c, 4);
}

TEST(WindowerGrid, TileSizesAgainstTheScreenMetrics) {
  // gui_screen is global and read by the tiling, so it is put back at the end. The checks in
  // between are EXPECT, which do not leave the test early.
  const gui_metrics saved = gui_screen;
  gui_screen = gui_metrics{1024, 740, 18, 40};
  pde p{};
  windat w{};
  p.win = &w;
  struct row {
    int32_t n, width, height;
  };
  // Five windows: 2 rows of 3, 291 x 227, both rows fit in 700. One window would be 874
  // wide and 646 high, which fits; twelve: 3 rows of 4 at 218 x 174.
  for (row t : {row{5, 291, 227}, row{1, 874, 646}, row{12, 218, 174}}) {
    // The area right of 150 is 1024 - 150 = 874 wide. Five windows have three columns of 874 / 3 =
    // 291 and a height of 291 x 100 / 139 + 18 = 227; twelve have four columns, 218 wide and 156 +
    // 18 = 174 high. The divisions drop the remainder.
    windower_get_tile_params(&p, t.n);
    EXPECT_EQ(p.win->tile_width, t.width) << t.n;
    EXPECT_EQ(p.win->tile_height, t.height) << t.n;
    EXPECT_EQ(p.win->tile_left, 150);
    EXPECT_EQ(p.win->tile_top, 40);
  }
  // Two rows that do not fit the height are shrunk to it, the width following the aspect.
  gui_screen = gui_metrics{1024, 400, 18, 40};
  // Of the height of 400, 400 - 40 = 360 is left for two rows, 180 each. The width is worked back
  // from the height without its 18: 162 x 139 / 100 = 225, less than the 437 the columns allow.
  windower_get_tile_params(&p, 3);  // 2 x 2: 437 wide, 332 high > 360 / 2
  EXPECT_EQ(p.win->tile_height, 180);
  EXPECT_EQ(p.win->tile_width, (180 - 18) * 139 / 100);
  gui_screen = saved;
}

TEST(WindowerRotation, AnglesAreNormalised) {
  struct row {
    int32_t elevation, azimuth, n_elevation, n_azimuth;
  };
  // An elevation outside 0 to 180 is brought back by 180 and the azimuth is turned by 180 with it:
  // -20 and 300 become 160 and 300 + 180 - 360 = 120. An azimuth out of range wraps by 360. The
  // ends 180 and 360 are kept and not folded to 0.
  for (row t : {row{190, 100, 10, 280}, row{190, 270, 10, 90}, row{-20, 100, 160, 280},
                row{-20, 300, 160, 120}, row{45, 370, 45, 10}, row{45, -10, 45, 350},
                row{180, 360, 180, 360}, row{0, 0, 0, 0}}) {
    windower_angles a = windower_normalise({t.elevation, t.azimuth});
    EXPECT_EQ(a.elevation, t.n_elevation) << t.elevation << " " << t.azimuth;
    EXPECT_EQ(a.azimuth, t.n_azimuth) << t.elevation << " " << t.azimuth;
  }
}

// Works on windows of the recording device with a problem that is just two members, p_ pointing to
// w_. No problem is opened through pdedat_new_pde, so TearDown itself frees the vectors that the
// tiling fills.
class WindowerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    p_.win = &w_;
    gfxdev_set_makers(recdev_window, recdev_export);
    klass_ = gfx_newwindowclass(plotwinfunc, "plotwin", "PlotMenu");
  }
  void TearDown() override {
    vectorn_free(p_.win->pending);
    vectorn_free(p_.win->pendinghide);
    vectorn_free(list_);
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
    AppTest::TearDown();
  }
  // Makes a plot window that stays hidden until something shows it; the tests with an iconized
  // problem rest on that.
  uint16_t window() { return gfx_newwindow(0, klass_, 0, 0, 640, 480, "plot", 0, 2); }
  static winsys_window& native(uint16_t w) { return *gfx_record_of(w)->window; }
  uint16_t klass_ = 0;
  windat w_{};
  pde p_{};
  vectorn list_{};
};

TEST_F(WindowerTest, TilesPlaceWindowsRowByRow) {
  const gui_metrics saved = gui_screen;
  gui_screen = gui_metrics{1024, 740, 18, 40};
  uint16_t w[5];
  for (uint16_t& x : w) vectorn_one_more(list_, x = window());
  // Must come before the tiling, which takes the tile size and origin from p_.win.
  windower_get_tile_params(&p_, 5);
  windower_tile_windows(&p_, list_, 0);
  // Steps of 291 to the right from 150 and of 227 down from 40; the sixth place of the 2 x 3 grid
  // stays empty.
  const int32_t x[5] = {150, 441, 732, 150, 441}, y[5] = {40, 40, 40, 267, 267};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(native(w[k]).x, x[k]) << k;
    EXPECT_EQ(native(w[k]).y, y[k]) << k;
    EXPECT_EQ(native(w[k]).width, 291);
    EXPECT_EQ(native(w[k]).visible, 1);
    EXPECT_EQ(native(w[k]).menu, nullptr) << "a tile 227 high has no menu bar";
  }
  gui_screen = saved;
}

TEST_F(WindowerTest, AnIconizedProblemShowsAndHidesOnlyOnRestoreInOrder) {
  uint16_t a = window(), b = window(), c = window();
  // c is shown beforehand, since hiding a window that was never visible would prove nothing.
  gfx_showwindow(c, 3);
  vectorn_one_more(list_, a);
  vectorn_one_more(list_, b);
  // From here on shows and hides are queued in pending, with pendinghide beside it at the same
  // index, where 1 marks a hide.
  p_.win->iconized = 1;
  windower_get_tile_params(&p_, 2);
  windower_tile_windows(&p_, list_, 0);
  vectorn hide{};
  vectorn_one_more(hide, c);
  windower_hide_windows(&p_, hide);
  vectorn_free(hide);
  EXPECT_EQ(native(a).visible, 0);
  EXPECT_EQ(native(c).visible, 1);
  ASSERT_EQ(p_.win->pending.length, 3);
  EXPECT_EQ(p_.win->pending.data[2], c);
  EXPECT_EQ(p_.win->pendinghide.data[2], 1);
  // Window numbers are queued as they are, whatever their size: no number doubles as a
  // hide request.
  EXPECT_EQ(p_.win->pending.data[0], a);
  p_.win->iconized = 0;
  do_tiling(&p_);
  EXPECT_EQ(native(a).visible, 1);
  EXPECT_EQ(native(b).visible, 1);
  EXPECT_EQ(native(c).visible, 0);
  EXPECT_EQ(p_.win->pending.length, 0);
}

TEST_F(WindowerTest, RestoringTheProblemWindowReplaysTheQueue) {
  gui_register();
  gui_graphinit();
  strings path{};
  strings_copyto(path, (dir_ + "/a.pde").c_str());
  pde* p = pdedat_new_pde(path);
  strings_free(path);
  gui_pde_window(p);
  uint16_t a = window();
  vectorn_one_more(list_, a);
  // State 4 iconizes the problem window and state 1 below restores it. The flag follows from the
  // window's message, so each call is followed by a dispatch.
  winsys_show(&native(p->win->probwin), 4);
  gfxscren_dispatch(0);
  ASSERT_EQ(p->win->iconized, 1);
  windower_get_tile_params(p, 1);
  windower_tile_windows(p, list_, 0);
  EXPECT_EQ(native(a).visible, 0);
  // Unlike the test before, nothing here clears the flag or calls do_tiling: handling the restore
  // message has to bring about both.
  winsys_show(&native(p->win->probwin), 1);
  gfxscren_dispatch(0);
  EXPECT_EQ(native(a).visible, 1);
  EXPECT_EQ(p->win->iconized, 0);
  EXPECT_EQ(p->win->pending.length, 0);
  pdedat_free_pde(p);
  gui_release();
}

// The plot and monitor lists of an eigenvalue problem in its own plot windows.
class PlotListTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    saved_screen_ = gui_screen;
    saved_plots_ = pdedat_get_part(pdedat_part::plots);
    plot_register_part();
    solvdat_register_part();
    gui_screen = gui_metrics{1024, 740, 18, 40};
    p_ = new_problem();
    // Plots 1 and 2 are plots, plot 3 a monitor; two modes.
    for (uint16_t i = 1; i <= 3; ++i) {
      plot& r = p_->plt->plots(plot_one_more(p_->plt->plots));
      r.index = i;
      r.kind = plot_contour;
      vectorn_one_more(i < 3 ? p_->plt->list : p_->plt->monitors, i);
    }
    // Set before gui_build_windows, which fills mode_views with a window per plot and mode and
    // makes the eigenvalue window.
    p_->solv->opt.modes = 2;
    p_->eigen = 1;
    gui_build_windows(p_);
  }
  void TearDown() override {
    pdedat_free_pde(p_);
    pdedat_set_part(pdedat_part::plots, saved_plots_);
    gui_screen = saved_screen_;
    GuiTest::TearDown();
  }
  uint16_t mode_window(uint16_t plot, int32_t mode) const {
    return static_cast<uint16_t>(p_->plt->plots(plot).mode_views(mode, 1));
  }
  static const winsys_window& shown(uint16_t w) { return *gfx_record_of(w)->window; }

  pde* p_ = nullptr;
  gui_metrics saved_screen_{};
  pdedat_part_hooks saved_plots_{};
};

TEST_F(PlotListTest, PlotsAndMonitorsTakeTurnsModeByModeWithTheEigenvaluesLast) {
  EXPECT_EQ(doplot_app.enable_plots, windower_enable_plots) << "the plot driver's hook";
  EXPECT_EQ(doplot_app.enable_monitors, windower_enable_monitors);
  windower_enable_monitors(p_);
  EXPECT_EQ(p_->plt->opt.monitorsenabled, 1);
  EXPECT_EQ(p_->plt->opt.plotsenabled, 0);
  // 1 monitor x 2 modes + 1: 2 rows of 2 tiles of 437 x 332.
  const uint16_t monitors[3] = {mode_window(3, 1), mode_window(3, 2), p_->win->eigwin};
  const int32_t mx[3] = {150, 587, 150}, my[3] = {40, 40, 372};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(shown(monitors[k]).visible, 1) << k;
    EXPECT_EQ(shown(monitors[k]).x, mx[k]) << k;
    EXPECT_EQ(shown(monitors[k]).y, my[k]) << k;
    EXPECT_STREQ(shown(monitors[k]).menu, "PlotMenu") << "tiles above 300 keep their bar";
  }
  for (uint16_t plot : {uint16_t{1}, uint16_t{2}})
    for (int32_t m : {1, 2}) EXPECT_EQ(shown(mode_window(plot, m)).visible, 0);

  windower_enable_plots(p_);
  EXPECT_EQ(p_->plt->opt.plotsenabled, 1);
  EXPECT_EQ(p_->plt->opt.monitorsenabled, 0);
  // 2 plots x 2 modes + 1 = 5: mode 1 of both plots, mode 2 of both, the eigenvalues.
  const uint16_t order[5] = {mode_window(1, 1), mode_window(2, 1), mode_window(1, 2),
                             mode_window(2, 2), p_->win->eigwin};
  const int32_t x[5] = {150, 441, 732, 150, 441}, y[5] = {40, 40, 40, 267, 267};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(shown(order[k]).visible, 1) << k;
    EXPECT_EQ(shown(order[k]).x, x[k]) << k;
    EXPECT_EQ(shown(order[k]).y, y[k]) << k;
  }
  EXPECT_EQ(shown(mode_window(3, 1)).visible, 0);
  EXPECT_EQ(shown(mode_window(3, 2)).visible, 0);

  // A time-dependent problem keeps its tiling; only the flags change.
  p_->timedep = 1;
  windower_enable_monitors(p_);
  EXPECT_EQ(shown(mode_window(1, 1)).visible, 1);
  EXPECT_EQ(shown(mode_window(3, 1)).visible, 0);
  EXPECT_EQ(p_->plt->opt.monitorsenabled, 1);
}

TEST_F(PlotListTest, ARunStartsWithItsPlotsTiledAndTheRunningMenu) {
  // SetUp built the windows for two modes. With modes at 0 the plots are shown in their own window
  // field and not in mode_views.
  p_->solv->opt.modes = 0;
  p_->eigen = 0;
  show_windows(p_);
  EXPECT_STREQ(shown(p_->win->probwin).menu, "RunningMenu");
  // Two plots: one row of two tiles, (1024 - 150) / 2 wide.
  EXPECT_EQ(shown(p_->plt->plots(1).window).x, 150);
  EXPECT_EQ(shown(p_->plt->plots(2).window).x, 150 + 437);
  EXPECT_EQ(shown(p_->plt->plots(2).window).width, 437);
  EXPECT_EQ(shown(p_->plt->plots(2).window).visible, 1);
  EXPECT_EQ(shown(p_->plt->plots(3).window).visible, 0) << "a monitor waits for its pass";

  // A time-dependent run: a history of the monitors follows the plots, once.
  p_->timedep = 1;
  // Plot 2 is already in the plot list, so of the histories 3 and 2 just plot 3 is added. Three
  // windows make a 2 x 2 grid, with plot 3 first in the second row.
  vectorn_one_more(p_->plt->histories, 3);
  vectorn_one_more(p_->plt->histories, 2);
  show_windows(p_);
  EXPECT_EQ(p_->win->tile_columns, 2);
  EXPECT_EQ(p_->win->tile_rows, 2);
  EXPECT_EQ(shown(p_->plt->plots(3).window).visible, 1);
  EXPECT_EQ(shown(p_->plt->plots(3).window).x, 150);
  EXPECT_EQ(shown(p_->plt->plots(3).window).y, 40 + p_->win->tile_height);
}

namespace {
int surface_draws = 0;
void surface_kind(doplot_job& job) {
  ++surface_draws;
  gfx_drawline(job.plotview, 0, 0, 1, 1);
}

// The frame count and slots of the plot file's groups after the header.
std::vector<std::vector<uint16_t>> group_slots(const std::string& path) {
  // Reads the file with the plain filio calls and not through a viewer, so the slots are compared
  // as they were written. The result has one inner list per group and is empty if the file cannot
  // be opened.
  std::vector<std::vector<uint16_t>> out;
  IOfile f{};
  if (!filio_open_get(&f, 4096, path.c_str())) {
    strings_free(f.name);
    return out;
  }
  const uint16_t reader = gfx_newwindowclass(gfx_defaultwinfunc, "reader");
  strings s{};
  filio_get_string(&f, s);
  filio_get_string(&f, s);
  for (int k = 0; k < 3; ++k) filio_get_ushort(&f);
  for (;;) {
    // The end shows up after a read beyond it, so the first number of a group is tried and eof is
    // tested next; the failed try adds no group to the result.
    filio_get_long(&f);
    if (filio_eof(&f)) break;
    filio_get_long(&f);
    filio_get_double(&f);
    filio_get_double(&f);
    for (int k = 0; k < 3; ++k) filio_get_ushort(&f);
    std::vector<uint16_t> slots;
    for (uint16_t n = filio_get_ushort(&f); n > 0; --n) {
      slots.push_back(filio_get_ushort(&f));
      filio_get_string(&f, s);
      gfx_readview(&f, gfxframe_window(reader, "read"));
    }
    // A terminator other than 0 is turned into a slot that no expected list contains, so the
    // comparison fails.
    if (filio_get_ushort(&f) != 0) slots.push_back(0xFFFF);
    out.push_back(slots);
  }
  filio_close_get(&f);
  strings_free(f.name);  // the record keeps its name after the close
  strings_free(s);
  return out;
}
}  // namespace

TEST_F(PlotListTest, RotationBoxesTurnASurfacePlotAndRedrawItIntoThePlotFile) {
  plot& surface = p_->plt->plots(2);
  surface.kind = plot_surface;
  plot_domain& d = p_->plt->domains(plot_one_more(p_->plt->domains));
  d.box[0] = 0;  // x 0..4, y 0..2: centre (2, 1), diagonal sqrt(20)
  d.box[1] = 0;
  d.box[3] = 4;
  d.box[4] = 2;
  surface.domain = 1;
  // The first two values are a point in x and y, the third an elevation in radians. From the
  // centre (2, 1) the point lies at (0, 3), which is 90 degrees and is held in the box as 90 + 180
  // = 270.
  surface.viewpoint[0] = 2;
  surface.viewpoint[1] = 4;    // 3 above the centre: azimuth 90 degrees, + 180
  surface.viewpoint[2] = 0.6;  // 34.4 degrees
  const uint16_t w = mode_window(2, 2);

  command(mode_window(1, 1), gui_cmd_rotate);
  EXPECT_EQ(user_.messages, (std::vector<std::string>{"ERROR|BAD ROTATE"})) << "a contour plot";
  command(w, gui_cmd_rotate);
  gui_rotation& b = gui_rotations[1];
  ASSERT_NE(b.window, 0);
  const winsys_window& box = shown(b.window);
  EXPECT_EQ(box.visible, 1);
  EXPECT_EQ(box.width, 200);
  EXPECT_STREQ(box.menu, "RotateEigMenu");
  EXPECT_EQ(b.number, 2);
  EXPECT_EQ(b.mode, 2);
  EXPECT_EQ(box.hbar.pos, 270);
  EXPECT_EQ(box.vbar.pos, 34);
  EXPECT_NEAR(b.ratio, 3 / std::sqrt(20.0), 1e-12);
  // Four boxes at most: the fifth Rotate does nothing.
  for (int k = 0; k < 4; ++k) command(w, gui_cmd_rotate);
  for (uint16_t k = 2; k <= 4; ++k) {
    ASSERT_NE(gui_rotations[k].window, 0) << k;
    command(gui_rotations[k].window, gui_cmd_cancel);
    EXPECT_EQ(gui_rotations[k].window, 0) << k;
  }

  // A line right, a page down, then the thumb to 190 degrees of elevation: shown as 10 with
  // the azimuth turned by 180.
  winsys_window* native_box = gfx_record_of(b.window)->window;
  // Code 1 moves by one degree and code 3 by a page of ten: 270 + 1 = 271 and 34 + 10 = 44.
  winsys_post(native_box, winsys_msg_hscroll, 1, 0);
  winsys_post(native_box, winsys_msg_vscroll, 3, 0);
  gfxscren_dispatch(0);
  EXPECT_EQ(b.azimuth, 271);
  EXPECT_EQ(b.elevation, 44);
  // Code 4 carries the thumb position and code 8 ends the scroll. The elevation becomes 190 - 180
  // = 10 and the azimuth 271 + 180 - 360 = 91.
  winsys_post(native_box, winsys_msg_vscroll, winsys_pack(4, 190), 0);
  winsys_post(native_box, winsys_msg_vscroll, 8, 0);
  gfxscren_dispatch(0);
  EXPECT_EQ(b.elevation, 10);
  EXPECT_EQ(b.azimuth, 91);
  EXPECT_EQ(native_box->vbar.pos, 10);
  EXPECT_EQ(native_box->hbar.pos, 91);

  // Redraw: the plot seen from there, its mode drawn and written as one frame.
  p_->plt->nplots = 3;
  pdedat_plotfile_header(p_);
  const doplot_app_hooks saved = doplot_app;
  doplot_app.put_group = pdedat_put_group;
  doplot_kinds[plot_surface] = surface_kind;
  surface_draws = 0;
  command(b.window, gui_cmd_redraw);
  // The box's azimuth is 180 degrees from the direction in which the viewpoint lies, so it is
  // turned back: 91 - 180 = -89 degrees puts the viewpoint near (2.05, -2.00), still 3 from the
  // centre.
  const double az = (91 - 180) * std::numbers::pi / 180;
  EXPECT_NEAR(surface.viewpoint[0], 2 + 3 * std::cos(az), 1e-9);
  EXPECT_NEAR(surface.viewpoint[1], 1 + 3 * std::sin(az), 1e-9);
  EXPECT_NEAR(surface.viewpoint[2], 10 * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(p_->mode, 2);
  EXPECT_EQ(gui_rotations[1].window, 0) << "the box is free again";
  EXPECT_EQ(surface_draws, 1);
  // All_Modes draws every mode into one group.
  command(w, gui_cmd_rotate);
  ASSERT_NE(gui_rotations[1].window, 0);
  command(gui_rotations[1].window, gui_cmd_allmodes);
  EXPECT_EQ(surface_draws, 3);
  filio_close_put(&p_->plt->plotfile);
  const std::string file =
      strings_text(p_->directory) + std::string(strings_text(p_->name)) + ".pgx";
  // Slots run through the modes of one plot before the next plot: (2 - 1) x 2 + 2 = 4 for plot 2
  // in mode 2, and 3 for its mode 1. Redraw wrote the first group, All_Modes the second.
  EXPECT_EQ(group_slots(file), (std::vector<std::vector<uint16_t>>{{4}, {3, 4}}));
  doplot_kinds[plot_surface] = nullptr;
  doplot_app = saved;

  user_.messages.clear();
  // The problem window is no rotation box, so a command given to the box procedure under its
  // number matches no entry and is reported.
  rotationwinfunc(p_->win->probwin, msg_menu, gui_cmd_redraw, 0);
  EXPECT_EQ(user_.messages, (std::vector<std::string>{"ERROR|Lost Rotation Box"}));
}

// The preview of a rotation box is the unit cube through the 3D mapping of the plots: its
// lines run between the mapping's projections of the cube's corners, at the box's distance
// ratio, or at two diagonals when the box's distance is nearer (as the plot will be drawn).
TEST_F(PlotListTest, TheRotationPreviewIsTheCubeProjectedByThe3DMapping) {
  plot& surface = p_->plt->plots(2);
  surface.kind = plot_surface;
  plot_domain& d = p_->plt->domains(plot_one_more(p_->plt->domains));
  d.box[3] = 4;  // x 0..4, y 0..2
  d.box[4] = 2;
  surface.domain = 1;
  surface.viewpoint[0] = 2;
  surface.viewpoint[1] = 4;
  surface.viewpoint[2] = 0.6;
  command(mode_window(2, 1), gui_cmd_rotate);
  gui_rotation& b = gui_rotations[1];
  ASSERT_NE(b.window, 0);
  const VIEWREC& box = *gfx_record_of(b.window);
  struct seg {
    points a, b;
  };
  // Turns the recorded operations into segments: a moveto sets the pen, a lineto adds a segment
  // from the pen and moves it there. Other operations are passed over.
  auto drawn = [&] {
    std::vector<seg> out;
    points pen{0, 0};
    for (const gfx_block* k = box.first; k != nullptr; k = k->next)
      for (uint16_t i = 0; i < k->count; ++i) {
        const gfx_record& r = k->rec[i];
        const points q{r.w.x, r.w.y};
        if (r.op == gfx_op_moveto) pen = q;
        if (r.op == gfx_op_lineto) out.push_back({pen, q});
        if (r.op == gfx_op_lineto) pen = q;
      }
    return out;
  };
  const rect3d cube{0, 0, 0, 1, 1, 1};
  const double corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // An index of -1 stands for the apex, the centre of the top face, which is joined to the four
  // bottom corners.
  const int edge[16][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5},  {5, 6},  {6, 7},  {7, 4},
                           {0, 4}, {1, 5}, {2, 6}, {3, 7}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}};
  for (double ratio : {-1.0, 5.0}) {  // -1: the box's own, 3 / sqrt(20)
    if (ratio > 0) {
      b.ratio = ratio;
      // Draws box 1 again with the changed ratio. The count of 25 holds on this pass too, so the
      // old lines are replaced and not added to.
      showrotation(1);
    }
    gfx1d frame{};
    // The box's own ratio is 3 / sqrt(20) = 0.67, nearer than two diagonals, so 2 is used on the
    // first pass; on the second 5 is kept.
    gfx3d_plotmap3(frame, cube, std::max(b.ratio, 2.0), b.el, b.az, 0, 1, 0, 0, 1.1);
    auto at = [&](const double* c) {
      pointd q;
      gfx3d_project(q, frame, point3d{c[0], c[1], c[2]});
      points r;
      mappoint(box, r, q);
      return r;
    };
    const double apex[3] = {0.5, 0.5, 1};
    const std::vector<seg> lines = drawn();
    EXPECT_EQ(lines.size(), 25u) << "12 edges, 4 lines from the top centre, 3 arrows of 3";
    for (const auto& e : edge) {
      const points p = at(e[0] < 0 ? apex : corner[e[0]]), q = at(corner[e[1]]);
      // A line has to run from p to q and not the other way. The four coordinate differences
      // together must stay below 0.001, which leaves room for rounding.
      const bool found = std::any_of(lines.begin(), lines.end(), [&](const seg& s) {
        return std::abs(s.a.x - p.x) + std::abs(s.a.y - p.y) + std::abs(s.b.x - q.x) +
                   std::abs(s.b.y - q.y) <
               1e-3;
      });
      EXPECT_TRUE(found) << "ratio " << b.ratio << ", line " << e[0] << "-" << e[1];
    }
  }
  command(b.window, gui_cmd_cancel);
}
