// The Cairo device: what its pictures show in every format, print jobs, bitmaps, device
// text and the failures of writing a picture.
#include <gtest/gtest.h>

#include <csignal>

#include "cairo_fixture.h"
#include "graphics/gfxfont.h"

namespace {

const rgb white{255, 255, 255}, red{255, 0, 0}, cyan{0, 255, 255}, black{0, 0, 0},
    blue{22, 72, 230};

// A 600 by 400 window (relative box 1.5 by 1): a red rectangle low on the left, a blue one
// filled through a clip rectangle, and red and cyan overlapping in "and" mode on the right.
uint16_t scene(CairoTest&, uint16_t w) {
  gfx_setcolor(w, 2);
  gfx_fillrect(w, rectd{0.1, 0.05, 0.4, 0.25});
  gfx_setclip(w, 0.6, 0.3, 0.9, 0.6);
  gfx_setcolor(w, 35);
  gfx_fillrect(w, rectd{0.5, 0.2, 1.0, 0.7});
  gfx_fullclip(w);
  gfx_setcolor(w, 2);
  gfx_fillrect(w, rectd{1.1, 0.1, 1.4, 0.4});
  gfx_setcolor(w, 1, 1);
  gfx_fillrect(w, rectd{1.2, 0.2, 1.45, 0.5});
  return w;
}

struct format_case {
  uint16_t kind;
  const char* program;
};

TEST_F(CairoTest, EveryFormatShowsTheScene) {
  scratch_dir dir("cairo");
  uint16_t w = scene(*this, window(600, 400));
  for (format_case c :
       {format_case{cairodev_png, nullptr}, format_case{cairodev_svg, "rsvg-convert"},
        format_case{cairodev_pdf, "pdftoppm"}}) {
    if (c.program != nullptr && !have_program(c.program)) {
      ADD_FAILURE() << c.program << " is not installed";
      continue;
    }
    std::string base = dir.path() + "/scene" + std::to_string(c.kind);
    ASSERT_TRUE(gfx_exportwindow(w, (base + ".EMF").c_str(), c.kind)) << gfxdev_error();
    std::string file = base + "." + cairodev_extension(c.kind);
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    picture p(as_png(file));
    ASSERT_TRUE(p.ok()) << file;
    SCOPED_TRACE(file);
    EXPECT_EQ(p.width(), 600);
    EXPECT_EQ(p.height(), 400);
    for (int x : {0, p.width() - 1})
      for (int y : {0, p.height() - 1}) EXPECT_TRUE(near(p.at(x, y), white)) << x << "," << y;
    // Relative y 0.15 is low in the picture, never high.
    EXPECT_TRUE(near(p.frac(0.25 / 1.5, 0.15), red)) << text_of(p.frac(0.25 / 1.5, 0.15));
    EXPECT_TRUE(near(p.frac(0.25 / 1.5, 0.85), white));
    // The clip: blue inside, white two pixels beyond its one-pixel growth on every side.
    EXPECT_TRUE(near(p.frac(0.75 / 1.5, 0.45), blue)) << text_of(p.frac(0.75 / 1.5, 0.45));
    int left = 240, right = 360, top = 400 - 240, bottom = 400 - 120;
    for (auto [x, y] :
         {std::pair{left - 3, 220}, {right + 3, 220}, {300, top - 3}, {300, bottom + 3}})
      EXPECT_TRUE(near(p.at(x, y), white)) << x << "," << y << ": " << text_of(p.at(x, y));
    EXPECT_TRUE(near(p.at(left + 1, 220), blue));
    // Red and cyan give black where they overlap; each alone keeps its colour.
    EXPECT_TRUE(near(p.frac(1.3 / 1.5, 0.3), black)) << text_of(p.frac(1.3 / 1.5, 0.3));
    EXPECT_TRUE(near(p.frac(1.15 / 1.5, 0.15), red));
    EXPECT_TRUE(near(p.frac(1.42 / 1.5, 0.45), cyan));
  }
}

// A painted picture tiles its area with polygons of one colour that share their edges: the
// cells of a plot mesh, and the bands that meet inside a cell. Along a shared edge the
// picture keeps the colour of the polygons, with no lighter seam left by the anti-aliasing
// of each polygon's edge, in every format; a fill stays inside its outline within a pixel.
TEST_F(CairoTest, PolygonsSharingAnEdgeLeaveNoSeam) {
  scratch_dir dir("cairo");
  uint16_t w = window(400, 400);
  // A square of blue in four triangles meeting at its centre, edges at odd slopes, and a red
  // band over its right part that meets the blue along a slanted line.
  const pointd a{0.1, 0.13}, b{0.83, 0.1}, c{0.9, 0.87}, d{0.13, 0.9}, m{0.47, 0.53};
  gfx_setcolor(w, 35);
  for (auto [p, q] : {std::pair{a, b}, {b, c}, {c, d}, {d, a}}) {
    pointd t[3] = {p, q, m};
    gfx_polyfill(w, pointd_list{3, 3, t});
  }
  gfx_setcolor(w, 2);
  pointd band[4] = {pointd{0.6, 0.1}, b, c, pointd{0.7, 0.88}};
  gfx_polyfill(w, pointd_list{4, 4, band});
  for (uint16_t kind : {cairodev_png, cairodev_svg, cairodev_pdf}) {
    const std::string base = dir.path() + "/tiles" + std::to_string(kind);
    ASSERT_TRUE(gfx_exportwindow(w, base.c_str(), kind)) << gfxdev_error();
    picture p(as_png(base + "." + cairodev_extension(kind)));
    ASSERT_TRUE(p.ok()) << kind;
    SCOPED_TRACE(kind);
    // Every pixel well inside the square is blue or red or, where the two meet, a mixture of
    // both with no white in it. As a mixture of blue, red and white, a pixel's green and
    // blue give its share of blue b and of white w: 72 b + 255 w = green, 230 b + 255 w =
    // blue.
    int light = 0;
    for (int y = 60; y < 340; ++y)
      for (int x = 60; x < 300; ++x) {
        const rgb q = p.at(x, y);
        const double share = (q.b - q.g) / 158.0, white_share = (q.g - 72 * share) / 255;
        if (white_share > 0.1) ++light;
      }
    EXPECT_EQ(light, 0) << "pixels with white in them inside the tiles";
    EXPECT_TRUE(near(p.at(8, 200), white)) << text_of(p.at(8, 200));
    EXPECT_TRUE(near(p.at(200, 392), white)) << text_of(p.at(200, 392));
  }
}

TEST_F(CairoTest, ExclusiveOrAndInvertUndoThemselves) {
  scratch_dir dir("cairo");
  uint16_t w = window(300, 300);
  gfx_setcolor(w, 2);
  gfx_fillrect(w, rectd{0.1, 0.1, 0.9, 0.9});
  for (uint8_t mode : std::initializer_list<uint8_t>{3, 4}) {
    gfx_setcolor(w, 1, mode);
    gfx_fillrect(w, rectd{0.3, 0.3, 0.7, 0.7});
    gfx_fillrect(w, rectd{0.3, 0.3, 0.7, 0.7});
  }
  gfx_setcolor(w, 1, 3);
  gfx_fillrect(w, rectd{0.6, 0.6, 0.8, 0.8});
  std::string file = dir.path() + "/x.png";
  ASSERT_TRUE(gfx_exportwindow(w, file.c_str(), cairodev_png));
  picture p(file);
  EXPECT_TRUE(near(p.frac(0.5, 0.5), red, 0));
  // Red exclusive-or cyan is white.
  EXPECT_TRUE(near(p.frac(0.75, 0.75), white, 0)) << text_of(p.frac(0.75, 0.75));
}

int pages_of(const std::string& pdf) {
  std::string out = pdf + ".info";
  std::string cmd = "pdfinfo '" + pdf + "' > '" + out + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  std::string info = read_file(out);
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

TEST_F(CairoTest, PrintingWritesAPagePerWindow) {
  if (!have_program("pdfinfo") || !have_program("pdftoppm"))
    GTEST_FAIL() << "poppler-utils missing";
  scratch_dir dir("cairo");
  std::string job = dir.path() + "/job.pdf";
  gfxscren_printfile(job.c_str());
  uint16_t a = scene(*this, window(600, 400)), b = window(200, 300);
  gfx_setcolor(b, 24);
  gfx_drawline(b, 0, 0, 1, 1);
  EXPECT_TRUE(gfx_printwindow(a, 2, 0, 1, 0));
  EXPECT_TRUE(gfx_printwindow(b, 2, 0, 0, 0));
  EXPECT_TRUE(gfx_printwindow(a, 2, 0, 0, 0));
  EXPECT_FALSE(std::filesystem::exists(job)) << "written only when the job ends";
  EXPECT_TRUE(gfx_printwindow(0, 2, 0, 0, 1)) << gfxdev_error();
  EXPECT_EQ(pages_of(job), 3);

  // A black print: every pixel of the page black or white, the red one black.
  EXPECT_TRUE(gfx_printwindow(a, 2, 1, 1, 1)) << gfxdev_error();
  EXPECT_EQ(pages_of(job), 1);
  picture p(as_png(job));
  ASSERT_TRUE(p.ok());
  int others = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      others += !near(p.at(x, y), black, 0) && !near(p.at(x, y), white, 0);
  EXPECT_EQ(others, 0);
  EXPECT_TRUE(near(p.frac(0.25 / 1.5, 0.15), black));
  gfxscren_printfile(nullptr);
  gfxscren_printfile("print.pdf");
}

TEST_F(CairoTest, BitmapsAreLoadedOnceAndFreedAtRelease) {
  scratch_dir dir("cairo");
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 7, 5);
  cairo_t* cr = cairo_create(tile);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(tile, (dir.path() + "/grass.png").c_str());
  cairo_surface_destroy(tile);
  cairodev_set_bitmap_dir(dir.path().c_str());

  uint16_t k = gfx_newwindowclass(logging_class, "tiled", nullptr, "grass");
  uint16_t w = gfx_newwindow(0, k, 0, 0, 100, 100, "tiled", 0, 3);
  gfx_drawbitmap(w, rectd{0.5, 0.5, 0.6, 0.6}, "grass");
  gfx_drawbitmap(w, rectd{0.1, 0.1, 0.2, 0.2}, "grass");
  std::string file = dir.path() + "/t.png";
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(gfx_exportwindow(w, file.c_str(), cairodev_png));
  EXPECT_EQ(cairodev_bitmaps_loaded(), 1);
  picture p(file);
  // The class's background is the bitmap laid from the top-left corner.
  for (auto [x, y] : {std::pair{0, 0}, {99, 99}, {50, 3}})
    EXPECT_TRUE(near(p.at(x, y), rgb{0, 255, 0}, 0));
  gfx_closegraph();
  EXPECT_EQ(cairodev_bitmaps_loaded(), 0);
}

TEST_F(CairoTest, DeviceTextTakesTheViewsFontHeightAngleAndCentre) {
  gfxdev_set_makers(recdev_window, recdev_export);
  uint16_t w = window(600, 400);
  gfx_textfont(w, 2);
  gfx_textangle(w, 30);
  gfx_textcenter(w, 0.5, 1);
  gfx_printtext(w, pointd{0.5, 0.5}, "Axis");
  // A line of the default 40 is 10922 / 40 logical units high.
  EXPECT_EQ(dev(w).style, "2 273 30 0.5 1");
  EXPECT_EQ(dev(w).log.back(), "text Axis");

  cairodev_install();
  scratch_dir dir("cairo");
  uint16_t c = window(300, 200);
  gfx_setcolor(c, 3);
  gfx_textsize(c, 10, 1);
  gfx_textcenter(c, 0.5, 0);
  gfx_printtext(c, pointd{0.75, 0.5}, "WWWW");
  std::string file = dir.path() + "/text.png";
  ASSERT_TRUE(gfx_exportwindow(c, file.c_str(), cairodev_png));
  picture p(file);
  // Centred on the pen, above the baseline: dark pixels on both sides of x = 150 in the
  // rows just above y = 100, none below the text.
  int left = 0, right = 0, under = 0;
  for (int y = 80; y < 100; ++y)
    for (int x = 100; x < 200; ++x)
      if (p.at(x, y).r < 128) ++(x < 150 ? left : right);
  for (int y = 104; y < 200; ++y)
    for (int x = 0; x < 300; ++x) under += p.at(x, y).r < 128;
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  EXPECT_EQ(under, 0);
}

// ---- Failures ----------------------------------------------------------------------------

TEST_F(CairoTest, AFailedPictureLeavesNoFileAndTheOlderOneStands) {
  scratch_dir dir("cairo");
  std::string plain = dir.write("plain", "not a directory");
  std::string older = dir.write("pic.pdf", "older");
  uint16_t w = scene(*this, window(60, 40));
  struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {dir.path() + "/missing/pic", "No such file or directory"},
      {plain + "/pic", "Not a directory"},
  };
  for (auto& c : cases)
    for (uint16_t kind : {cairodev_png, cairodev_svg, cairodev_pdf}) {
      SCOPED_TRACE(c.name + " kind " + std::to_string(kind));
      EXPECT_FALSE(gfx_exportwindow(w, c.name.c_str(), kind));
      EXPECT_EQ(gfxdev_error(), c.name + "." + cairodev_extension(kind) + ": " + c.reason);
    }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pic.pdf", "plain"}));
  EXPECT_EQ(read_file(older), "older");
}

// In a child: a file-size limit cuts every picture short; each failure is reported with
// the name, nothing is left but the older file.
[[noreturn]] void limited_child(const std::string& dir, uint16_t w) {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = {200, 200};
  ::setrlimit(RLIMIT_FSIZE, &lim);
  bool ok = true;
  for (uint16_t kind : {cairodev_png, cairodev_svg, cairodev_pdf}) {
    std::string name = dir + "/big." + cairodev_extension(kind);
    ok = ok && !gfx_exportwindow(w, name.c_str(), kind);
    ok = ok && gfxdev_error() == name + ": File too large";
    if (!ok) std::fprintf(stderr, "%s\n", gfxdev_error().c_str());
  }
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename());
  ok = ok && left == std::vector<std::string>{"big.png"} && read_file(dir + "/big.png") == "older";
  std::fprintf(stderr, ok ? "reported\n" : "not reported\n");
  std::_Exit(ok ? 0 : 1);
}

TEST_F(CairoTest, AFileSizeLimitIsReported) {
  scratch_dir dir("cairo");
  dir.write("big.png", "older");
  uint16_t w = scene(*this, window(600, 400));
  for (int i = 0; i < 50; ++i) gfx_drawline(w, 0, i / 50.0, 1.5, 1 - i / 50.0);
  EXPECT_EXIT(limited_child(dir.path(), w), ::testing::ExitedWithCode(0), "reported");
}

TEST_F(CairoTest, AnErrorUnwindingThroughTheReplayRemovesTheFile) {
  scratch_dir dir("cairo");
  uint16_t w = scene(*this, window(60, 40));
  next_save(&rec(w), gfx_op_getimage);
  for (uint16_t kind : {cairodev_png, cairodev_svg, cairodev_pdf}) {
    std::string name = dir.path() + "/cut";
    EXPECT_EQ(fatal_message([&] { gfx_exportwindow(w, name.c_str(), kind); }),
              "GETIMAGE NOT SUPPORTED IN replay");
  }
  gfxscren_printfile((dir.path() + "/job.pdf").c_str());
  EXPECT_EQ(fatal_message([&] { gfx_printwindow(w, 2, 0, 1, 1); }),
            "GETIMAGE NOT SUPPORTED IN replay");
  gfxscren_printfile("print.pdf");
  EXPECT_TRUE(names_in(dir.path()).empty());
  rec(w).current->count--;
}

}  // namespace
