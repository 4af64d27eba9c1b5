// Contour pictures of a batch run: the drawing side set up as the application sets it,
// and the bands of a painted picture, found as the largest painted part of the first and
// of the highest band in the plot view's display list, its centre carried to the pixels of
// the window's PNG picture, where the band's colour must show.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "graphics/cairo_fixture.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxframe.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "mesh/meshes.h"
#include "plots/doplot.h"
#include "plots/plot.h"
#include "plots/plot2d.h"
#include "plots/plotfile_fixture.h"
#include "plots/trimesh.h"
#include "problem/pdedat.h"
#include "runtime/vem_scope.h"

// Fonts, the contour drawing, the Cairo device, the screen palette and the application's
// plot-file group header; finish undoes it and closes the problem's plot file.
class picture_run {
 public:
  void start() {
    gfxfont2_register();
    trimesh_register();
    plot2d_register();
    cairodev_install();
    gfxscren_build_palette();
    saved_app_ = doplot_app;
    doplot_app = doplot_app_hooks{plotfile_put_group, nullptr, nullptr, nullptr};
    klass_ = gfx_newwindowclass(paint_only, "plot");
  }
  void finish(pde* problem) {
    if (problem->plt->plotfile.state == filio_putting) filio_close_put(&problem->plt->plotfile);
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
    doplot_kinds[plot_contour] = nullptr;
    doplot_app = saved_app_;
    pdedat_batch_mode = 0;
  }
  // The problem's plot list drawn by the driver in batch mode, with the SELECT presets and
  // plot windows the application makes, into the plot file, read back.
  std::string draw_plots(pde* problem, const std::string& file) const {
    problem->contours = 15;
    problem->colorcycle = 64;
    plotdat& d = *problem->plt;
    for (int32_t i = 1; i <= d.plots.count; ++i) give_window(d.plots(i));
    pdedat_batch_mode = 1;
    plotfile_open(problem, file);
    doplot_show_plots(problem, d.list);
    return plotfile_read_back(problem, file);
  }
  // The plot's window with its plot view and label view, as the application makes them.
  void give_window(plot& p) const {
    p.window = gfxframe_window(klass_, "plot");
    p.plot_view = static_cast<uint16_t>(p.window + 1);
    p.label_view = static_cast<uint16_t>(p.window + 2);
  }

 private:
  static int32_t paint_only(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
    return event == msg_paint ? gfx_defaultwinfunc(view, event, a1, a2) : 0;
  }
  doplot_app_hooks saved_app_{};
  uint16_t klass_ = 0;
};

// A known field in place of a solve: variable 1 at every mesh node.
inline void known_field(pde* problem, double (*f)(double x, double y, double z)) {
  const meshes& m = *problem->mesh;
  vector2d_resize(problem->solution, 1, 1);
  vectord_resize(problem->solution(1), m.nodes.count, m.nodes.count);
  for (int32_t n = 1; n <= m.nodes.count; ++n)
    problem->solution(1)(n) = f(m.nodes(n).x, m.nodes(n).y, m.nodes(n).z);
}

// The PNG picture of the directory whose name holds part; empty when there is none.
inline std::string picture_in(const std::string& dir, const char* part) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".png" &&
        e.path().filename().string().find(part) != std::string::npos)
      return e.path().string();
  return "";
}

struct band_spot {
  bool any = false;
  double area = 0;
  pointl at{};
};

// The spots of the parts painted in the colours low and high, in a picture of width by
// height pixels of the window win holding view.
inline void band_spots(const VIEWREC& view, const VIEWREC& win, int width, int height,
                       uint8_t low_color, uint8_t high_color, band_spot& low, band_spot& high) {
  for (gfx_block* b = view.first; b != nullptr; b = b->next)
    for (uint16_t i = 0; i < b->count; ++i) {
      const gfx_record& r = b->rec[i];
      if (r.op != gfx_op_polyfill || r.list.count < 3) continue;
      band_spot* f = r.color == low_color ? &low : r.color == high_color ? &high : nullptr;
      if (f == nullptr) continue;
      // Centroid and area of the part's polygon.
      double a = 0, cx = 0, cy = 0;
      const int32_t n = r.list.count;
      for (int32_t k = 0; k < n; ++k) {
        const auto& p = r.list.data[k];
        const auto& q = r.list.data[(k + 1) % n];
        const double w = static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
        a += w;
        cx += (p.x + q.x) * w;
        cy += (p.y + q.y) * w;
      }
      if (a == 0 || std::fabs(a) <= f->area) continue;
      f->area = std::fabs(a);
      const points c{static_cast<float>(cx / (3 * a)), static_cast<float>(cy / (3 * a))};
      // Logical window units to the picture's pixels; relative y runs up, rows down.
      pointl logical{};
      pixelize(logical, view, c);
      f->at.x = static_cast<int32_t>(static_cast<double>(logical.x) * width / win.PIXWIN[2]);
      f->at.y = height - 1 -
                static_cast<int32_t>(static_cast<double>(logical.y) * height / win.PIXWIN[3]);
      f->any = true;
    }
}

// Checks the picture png of the painted plot: its first band's colour under low, its
// highest band's under high (the spots are returned for the caller's checks of the sides).
inline void expect_band_colours(pde* problem, const plot& painted, const std::string& png,
                                band_spot& low, band_spot& high) {
  ASSERT_FALSE(png.empty());
  ::picture pic(png);
  ASSERT_TRUE(pic.ok());
  // The bands as the plot drew them: its range, its level count, enclosing levels.
  vectord levels{};
  vem_scope<vectord, vectord_free> free_levels(levels);
  gfx1d_getlevels(painted.range[0], painted.range[2], problem->contours, levels, 1);
  const int32_t bands = levels.length - 1;
  ASSERT_GT(bands, 2);
  const gfx1d& frame = problem->win->axes[2];
  // The highest band the field enters (an enclosing top level lies above its maximum); a
  // maximum that passes a level by rounding alone paints no visible part above it.
  const double rounding = 1e-6 * (painted.range[3] - painted.range[1]);
  int32_t top = 1;
  while (top < bands && levels(top + 1) < painted.range[3] - rounding) ++top;
  band_spots(*gfx_record_of(painted.plot_view), *gfx_record_of(painted.window), pic.width(),
             pic.height(), gfx1d_tablecolor(frame, 1, bands), gfx1d_tablecolor(frame, top, bands),
             low, high);
  ASSERT_TRUE(low.any);
  ASSERT_TRUE(high.any);
  for (const band_spot* f : {&low, &high}) {
    ASSERT_GE(f->at.x, 0);
    ASSERT_LT(f->at.x, pic.width());
    ASSERT_GE(f->at.y, 0);
    ASSERT_LT(f->at.y, pic.height())
        << f->at.x << "," << f->at.y << " of " << pic.width() << "x" << pic.height();
  }
  auto colour_of = [](uint8_t index) {
    uint8_t c[3];
    gfxscren_screenreadcolor(index, c);
    return rgb{c[0], c[1], c[2]};
  };
  EXPECT_TRUE(near(pic.at(low.at.x, low.at.y), colour_of(gfx1d_tablecolor(frame, 1, bands))))
      << text_of(pic.at(low.at.x, low.at.y));
  EXPECT_TRUE(near(pic.at(high.at.x, high.at.y), colour_of(gfx1d_tablecolor(frame, top, bands))))
      << text_of(pic.at(high.at.x, high.at.y));
}
