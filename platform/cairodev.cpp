// cairodev: the Cairo drawing device, its files and its bitmaps.
#include "platform/cairodev.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "runtime/debug.h"
#include "runtime/vem.h"

// Draws lines, fills, text and bitmaps through Cairo onto an in-memory image or into an SVG or PDF
// stream, and supplies such devices to the graphics layer. The constructor opens the output and
// its context; mapping() then sets the transform from logical units to pixels, while pen, text
// style and current point are kept in the device between calls. Calls that work in pixels switch
// to the identity matrix and put the mapping back with set_matrix(). Streamed bytes go through
// write_out into a safefile, and finish() has to run for that file to get its name. Bitmaps come
// from a cache shared between devices, which the release hook empties.
const char* cairodev_extension(uint16_t kind) {
  return kind == cairodev_svg ? "svg" : kind == cairodev_png ? "png" : "pdf";
}

// Compares byte by byte without regard to case, so "plot.PNG" keeps its name when a PNG is asked
// for.
static bool same_text(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Gives the name the extension of its kind: for svg, "plot" and "plot.eps" both become "plot.svg".
// A null name yields just the dot and the extension.
std::string cairodev_file_name(const char* name, uint16_t kind) {
  std::string s = name != nullptr ? name : "";
  size_t slash = s.rfind('/');
  size_t dot = s.rfind('.');
  const char* ext = cairodev_extension(kind);
  // A dot counts only after the last slash, so "run.1/plot" keeps its directory and becomes
  // "run.1/plot.pdf".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    if (same_text(s.substr(dot + 1), ext)) return s;
    s.erase(dot);
  }
  return s + "." + ext;
}

// ---- Files -------------------------------------------------------------------------------

static cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
  // An error status returned here sticks to the surface, so close_file() and write_png() find a
  // failed write later through the surface or the PNG call.
  return safefile_write(*static_cast<safefile*>(closure), data, length) ? CAIRO_STATUS_SUCCESS
                                                                        : CAIRO_STATUS_WRITE_ERROR;
}

// Reports a failure of the device: the debug file and the device layer's last error.
static void report(const std::string& text) {
  gfxdev_set_error(text);
  if (FILE* f = debug_stream()) std::fprintf(f, "PICTURE NOT WRITTEN %s\n", text.c_str());
}

// A failure leaves the device without surface and context, so drawing methods test failed() before
// they touch cr_. Sizes are raised to at least 1. An image only remembers its file name here; the
// other kinds open their file at once, since Cairo streams into it.
cairodev::cairodev(surface_kind kind, int32_t width, int32_t height, const char* file)
    : kind_(kind), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  if (kind == image && file != nullptr) png_name_ = file;
  if (kind != image && !safefile_open(file_, file)) {
    report(file_.error);
    return;
  }
  switch (kind) {
    case image: surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_); break;
    case svg:
      // The stream keeps the address of file_, so the device must stay where it is in memory for
      // as long as the surface lives.
      surface_ = cairo_svg_surface_create_for_stream(write_out, &file_, width_, height_);
      break;
    case pdf:
    case print:
      surface_ = cairo_pdf_surface_create_for_stream(write_out, &file_, width_, height_);
      break;
  }
  // Cairo's create functions return an error surface rather than null, so the status has to be
  // asked for and the error surface still destroyed.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    safefile_fail(file_, cairo_status_to_string(cairo_surface_status(surface_)));
    report(file_.error);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return;
  }
  make_context();
  // A new image is white, as a window's background.
  if (kind == image) {
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
  }
}

cairodev::~cairodev() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  // Destroying an unfinished surface finishes it, which may still call write_out; file_ is a
  // member and so outlives this body.
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void cairodev::make_context() {
  cr_ = cairo_create(surface_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  set_matrix();
}

// Logical units with y up: one scale for both axes, y = 0 on the bottom edge.
void cairodev::set_matrix() {
  double sx = static_cast<double>(map_.width) / std::max(map_.xext, 1);
  double sy = static_cast<double>(map_.height) / std::max(map_.yext, 1);
  // The smaller scale makes the whole extent fit. With 800 by 600 pixels and an extent of 1000 by
  // 1000, sx is 0.8, sy is 0.6 and the scale 0.6; y = 1000 then lands on pixel row 0 and y = 0 on
  // 600.
  scale_ = std::min(sx, sy);
  // A zero size would give a matrix that cannot be inverted, which puts a Cairo context into a
  // lasting error state.
  if (!(scale_ > 0)) scale_ = 1;
  cairo_matrix_t m;
  cairo_matrix_init(&m, scale_, 0, 0, -scale_, 0, map_.height);
  cairo_set_matrix(cr_, &m);
}

// Only print and image surfaces really change; for svg and pdf just the stored numbers do. An
// unchanged size returns early, which keeps the picture already drawn in an image.
void cairodev::set_size(int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (kind_ == print) {
    // Cairo wants a PDF page's size set before anything is drawn on that page, so page() has to
    // come before the page's drawing.
    cairo_pdf_surface_set_size(surface_, width, height);
    return;
  }
  if (kind_ != image) return;
  // A window that changed its size draws into a new white image of that size.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  // The new context starts with Cairo's defaults, so clip, operator and colour set earlier are
  // gone and must be set again by the caller.
  make_context();
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  cairo_set_source_rgb(cr_, 0, 0, 0);
}

void cairodev::mapping(const gfxdev_mapping& m) {
  if (failed()) return;
  // Stored before set_size(), because a new image's context takes its matrix from map_.
  map_ = m;
  if (kind_ == image) set_size(m.width, m.height);
  set_matrix();
}

void cairodev::pen(int32_t width) { pen_ = width; }

void cairodev::color(uint8_t, uint8_t red, uint8_t green, uint8_t blue, uint8_t mode) {
  if (failed()) return;
  // and, or and exclusive or act per component on the colour drawn over: exact on pure
  // colours, which is what overlaid pictures in two colours rely on.
  static const cairo_operator_t ops[5] = {CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_MULTIPLY,
                                          CAIRO_OPERATOR_LIGHTEN, CAIRO_OPERATOR_DIFFERENCE,
                                          CAIRO_OPERATOR_DIFFERENCE};
  // Mode 1 multiplies, 2 takes the lighter component, 3 and 4 take the difference, and 0 or
  // anything above 4 draws over. Mode 4 uses white whatever colour is passed, which inverts: a
  // component of 1 becomes 0, and a second drawing brings back 1.
  cairo_set_operator(cr_, ops[mode < 5 ? mode : 0]);
  if (mode == 4)
    cairo_set_source_rgb(cr_, 1, 1, 1);
  else
    cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
}

void cairodev::clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (failed()) return;
  pointl a = gfxdev_pixel(map_, x0, y0), b = gfxdev_pixel(map_, x1, y1);
  // The pixels of the rectangle and one more on every side, never left of or above the
  // first pixel.
  int32_t left = std::max(std::min(a.x, b.x) - 1, 0), top = std::max(std::min(a.y, b.y) - 1, 0);
  int32_t right = std::max(a.x, b.x) + 1, bottom = std::max(a.y, b.y) + 1;
  // cairo_clip() intersects with the clip in force, so without this reset successive rectangles
  // could only shrink the area.
  cairo_reset_clip(cr_);
  cairo_identity_matrix(cr_);
  // Both end pixels count: corners at columns 10 and 20 give left 9 and right 21, hence a width of
  // 13.
  cairo_rectangle(cr_, left, top, right - left + 1, bottom - top + 1);
  cairo_clip(cr_);
  set_matrix();
}

void cairodev::fullclip() {
  if (!failed()) cairo_reset_clip(cr_);
}

void cairodev::clear() {
  // Paints the current clip area with the current colour and operator, not with a fixed
  // background.
  if (!failed()) cairo_paint(cr_);
}

void cairodev::moveto(int32_t x, int32_t y) {
  penx_ = x;
  peny_ = y;
}

// Lines are never thinner than one pixel.
void cairodev::stroke() {
  // One pixel is 1 / scale_ logical units: at scale 0.5 a pen of 0 is drawn 2 units wide.
  cairo_set_line_width(cr_, std::max(pen_, 1 / scale_));
  cairo_stroke(cr_);
}

void cairodev::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Set before the failure test, so the current point follows the calls even on a failed device.
  moveto(x1, y1);
  if (failed()) return;
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  stroke();
}

void cairodev::rectfill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (failed()) return;
  // The fill and its outline in the same colour as one shape, so no pixel is drawn twice
  // (which would undo an exclusive or).
  double h = std::max(pen_, 1 / scale_) / 2;
  double lx = std::min(x0, x1) - h, ly = std::min(y0, y1) - h;
  cairo_rectangle(cr_, lx, ly, std::abs(x1 - x0) + 2 * h, std::abs(y1 - y0) + 2 * h);
  cairo_fill(cr_);
}

static void elliptic_path(cairo_t* cr, double cx, double cy, double rx, double ry, double a0,
                          double a1, bool whole) {
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_path(cr);
  if (whole)
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  else
    cairo_arc(cr, 0, 0, 1, a0, a1);
  // The path is already fixed in device space, so restoring the matrix before the stroke keeps the
  // line width from being stretched by rx and ry.
  cairo_set_matrix(cr, &saved);
}

void cairodev::ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (failed()) return;
  double rx = std::abs(x1 - x0) / 2.0, ry = std::abs(y1 - y0) / 2.0;
  // A zero radius would make the scaling in elliptic_path() singular, so flat ellipses are not
  // drawn.
  if (rx == 0 || ry == 0) return;
  elliptic_path(cr_, (x0 + x1) / 2.0, (y0 + y1) / 2.0, rx, ry, 0, 0, true);
  stroke();
}

void cairodev::arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t sx, int32_t sy,
                   int32_t ex, int32_t ey) {
  if (failed()) return;
  double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
  double rx = std::abs(x1 - x0) / 2.0, ry = std::abs(y1 - y0) / 2.0;
  if (rx == 0 || ry == 0) return;
  // y is up, so growing angles run counter-clockwise on the picture.
  double a0 = std::atan2((sy - cy) / ry, (sx - cx) / rx);
  double a1 = std::atan2((ey - cy) / ry, (ex - cx) / rx);
  // A start at 0 and an end at -90 degrees runs to 270, three quarters of a turn; equal angles
  // give the full ellipse.
  if (a1 <= a0) a1 += 2 * M_PI;
  elliptic_path(cr_, cx, cy, rx, ry, a0, a1, false);
  stroke();
}

static void list_path(cairo_t* cr, const pointl_list& l) {
  cairo_new_path(cr);
  // The list is indexed from 1 to count.
  for (int32_t i = 1; i <= l.count; ++i) {
    if (i == 1)
      cairo_move_to(cr, l(i).x, l(i).y);
    else
      cairo_line_to(cr, l(i).x, l(i).y);
  }
}

void cairodev::polyline(const pointl_list& l) {
  if (failed() || l.count < 2) return;
  list_path(cr_, l);
  stroke();
}

void cairodev::polyfill(const pointl_list& l) {
  if (failed() || l.count < 3) return;
  list_path(cr_, l);
  cairo_close_path(cr_);
  // Fills that meet along an edge (the cells and bands of a painted plot) each leave that
  // edge's pixels partly uncovered when drawn smooth, and the background shows through as a
  // seam: a line of the fill's own colour, a pixel wide, along the outline closes it.
  cairo_fill_preserve(cr_);
  cairo_save(cr_);
  // The path keeps its device coordinates; the identity matrix only makes the line width of 1 mean
  // one pixel.
  cairo_identity_matrix(cr_);
  cairo_set_line_width(cr_, 1);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void cairodev::dot(int32_t x, int32_t y) {
  moveto(x, y);
  if (failed()) return;
  pointl p = gfxdev_pixel(map_, x, y);
  cairo_identity_matrix(cr_);
  cairo_rectangle(cr_, p.x, p.y, 1, 1);
  cairo_fill(cr_);
  set_matrix();
}

void cairodev::textstyle(uint8_t kind, int32_t height, float angle, float cx, float cy) {
  font_kind_ = kind;
  font_height_ = height;
  font_angle_ = angle;
  font_cx_ = cx;
  font_cy_ = cy;
}

void cairodev::text(const char* text, int32_t length) {
  if (failed() || length <= 0 || font_height_ <= 0) return;
  // Cairo needs terminated text, while the caller passes a length.
  std::string s(text, static_cast<size_t>(length));
  cairo_save(cr_);
  cairo_translate(cr_, penx_, peny_);
  cairo_rotate(cr_, font_angle_ * M_PI / 180);
  // Text is laid out with y down from its baseline.
  cairo_scale(cr_, 1, -1);
  select_font();
  cairo_text_extents_t e;
  cairo_text_extents(cr_, s.c_str(), &e);
  double above = -e.y_bearing, below = e.height + e.y_bearing;
  double v = font_cy_ >= 0 ? above : below;
  // The offsets are fractions of the text's size: cx 0.5 centres it on the current point. If the
  // ink reaches 12 above the baseline and 3 below, cy 1 lowers the baseline by 12, so the top
  // meets the point, and cy -1 raises it by 3, so the bottom does.
  cairo_move_to(cr_, -font_cx_ * e.x_advance, font_cy_ * v);
  cairo_show_text(cr_, s.c_str());
  cairo_restore(cr_);
}

void cairodev::select_font() {
  cairo_select_font_face(
      cr_, font_kind_ == 1 ? "sans-serif" : "serif",
      font_kind_ == 1 || font_kind_ == 2 ? CAIRO_FONT_SLANT_NORMAL : CAIRO_FONT_SLANT_ITALIC,
      CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, font_height_);
}

int32_t cairodev::text_width(const char* text, int32_t length) {
  if (failed() || length <= 0 || font_height_ <= 0) return 0;
  std::string s(text, static_cast<size_t>(length));
  cairo_save(cr_);
  select_font();
  cairo_text_extents_t e;
  cairo_text_extents(cr_, s.c_str(), &e);
  cairo_restore(cr_);
  // The advance is in logical units, without the text angle, and rounded up so that the text fits
  // the width returned.
  return static_cast<int32_t>(std::ceil(e.x_advance));
}

void cairodev::bitmap(int32_t x, int32_t y, const char* name) {
  if (failed()) return;
  cairo_surface_t* b = cairodev_bitmap(name);
  if (b == nullptr) return;
  pointl p = gfxdev_pixel(map_, x, y);
  // The identity matrix makes one bitmap pixel cover one device pixel, upright, with its upper
  // left corner at p.
  cairo_identity_matrix(cr_);
  cairo_set_source_surface(cr_, b, p.x, p.y);
  cairo_rectangle(cr_, p.x, p.y, cairo_image_surface_get_width(b),
                  cairo_image_surface_get_height(b));
  cairo_fill(cr_);
  set_matrix();
}

bool cairodev::tile(const char* name) {
  if (failed()) return false;
  cairo_surface_t* b = cairodev_bitmap(name);
  if (b == nullptr) return false;
  // The extra reference keeps the current colour alive while the tile replaces it as source; it is
  // dropped once the colour is back.
  cairo_pattern_t* saved = cairo_pattern_reference(cairo_get_source(cr_));
  cairo_identity_matrix(cr_);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(b);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_set_source(cr_, p);
  cairo_paint(cr_);
  cairo_pattern_destroy(p);
  cairo_set_source(cr_, saved);
  cairo_pattern_destroy(saved);
  set_matrix();
  return true;
}

bool cairodev::page(int32_t width, int32_t height) {
  if (failed()) return false;
  set_size(width, height);
  return true;
}

bool cairodev::endpage() {
  if (failed()) return false;
  cairo_show_page(cr_);
  return true;
}

// Finishes the surface and renames the file over its name; the first failure is reported.
bool cairodev::close_file() {
  // Finishing writes the rest of the document through write_out, so it has to come before the
  // status test and the commit.
  cairo_surface_finish(surface_);
  cairo_status_t s = cairo_surface_status(surface_);
  if (s != CAIRO_STATUS_SUCCESS) safefile_fail(file_, cairo_status_to_string(s));
  if (file_.error.empty() && safefile_commit(file_)) return true;
  report(file_.error);
  return false;
}

bool cairodev::finish(uint16_t) {
  VEM_TRACE("cairodev_finish_0");
  if (failed()) return false;
  // An image without a file name, such as a window's, has nothing to write and counts as success.
  if (kind_ == image) return png_name_.empty() || write_png(png_name_.c_str());
  return close_file();
}

bool cairodev::write_png(const char* file) {
  VEM_TRACE("cairodev_write_png_0");
  if (failed() || kind_ != image) return false;
  cairo_surface_flush(surface_);
  // Uses a safefile of its own, so an image can be written several times and under different
  // names.
  safefile out;
  if (!safefile_open(out, file)) {
    report(out.error);
    return false;
  }
  cairo_status_t s = cairo_surface_write_to_png_stream(surface_, write_out, &out);
  if (s != CAIRO_STATUS_SUCCESS) safefile_fail(out, cairo_status_to_string(s));
  if (out.error.empty() && safefile_commit(out)) return true;
  report(out.error);
  return false;
}

// ---- Bitmaps -----------------------------------------------------------------------------

static std::string bitmap_dir;
// Every name asked for, with its image or null when it could not be loaded.
static std::map<std::string, cairo_surface_t*> bitmaps;

void cairodev_set_bitmap_dir(const char* dir) { bitmap_dir = dir != nullptr ? dir : ""; }

// The cache keeps ownership, so callers must not destroy the result. The key is the name as asked
// for: a cached name keeps its image after a change of directory until the bitmaps are released.
cairo_surface_t* cairodev_bitmap(const char* name) {
  if (name == nullptr || *name == 0) return nullptr;
  auto found = bitmaps.find(name);
  if (found != bitmaps.end()) return found->second;
  std::string path = bitmap_dir.empty() ? name : bitmap_dir + "/" + name;
  size_t slash = path.rfind('/'), dot = path.rfind('.');
  // With directory "pics", "arrow" is read from "pics/arrow.png"; a name with an extension is used
  // as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".png";
  cairo_surface_t* b = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(b) != CAIRO_STATUS_SUCCESS) {
    if (FILE* f = debug_stream())
      std::fprintf(f, "BITMAP %s: %s\n", path.c_str(),
                   cairo_status_to_string(cairo_surface_status(b)));
    cairo_surface_destroy(b);
    b = nullptr;
  }
  // Failures are stored as null too, so a missing file is tried and reported once, not at each
  // drawing.
  bitmaps.emplace(name, b);
  return b;
}

int cairodev_bitmaps_loaded() {
  int n = 0;
  for (auto& e : bitmaps) n += e.second != nullptr ? 1 : 0;
  return n;
}

void cairodev_release_bitmaps() {
  for (auto& e : bitmaps)
    if (e.second != nullptr) cairo_surface_destroy(e.second);
  bitmaps.clear();
}

void cairodev_release() {
  // Cairo allows this reset only when none of its objects is in use, so the devices must be gone
  // and the bitmaps released first. Fontconfig comes last because Cairo's font caches hold its
  // patterns.
  cairodev_release_bitmaps();
  // The font caches of device text; both libraries build them again when text comes.
  cairo_debug_reset_static_data();
  FcFini();
}

// ---- Makers ------------------------------------------------------------------------------

static gfxdev* made_or_null(cairodev* d) {
  if (!d->failed()) return d;
  delete d;
  return nullptr;
}

gfxdev* cairodev_window(int32_t width, int32_t height) {
  // Not passed through made_or_null(), so the caller gets a device even if its surface failed; its
  // drawing calls then do nothing.
  return new cairodev(cairodev::image, width, height, nullptr);
}

gfxdev* cairodev_export(const char* name, uint16_t kind, int32_t width, int32_t height) {
  std::string file = cairodev_file_name(name, kind);
  // A PNG is drawn in memory and written when finished.
  cairodev::surface_kind k = kind == cairodev_svg   ? cairodev::svg
                             : kind == cairodev_png ? cairodev::image
                                                    : cairodev::pdf;
  return made_or_null(new cairodev(k, width, height, file.c_str()));
}

gfxdev* cairodev_print(const char* name) {
  // The 1 by 1 size is a placeholder until page() gives the real one; the name is used without
  // adding an extension.
  return made_or_null(new cairodev(cairodev::print, 1, 1, name));
}

void cairodev_install() {
  gfxdev_set_makers(cairodev_window, cairodev_export);
  gfxdev_set_print_maker(cairodev_print);
  gfxdev_set_release_hook(cairodev_release);
}

void cairodev_install_files() {
  // Without a window maker, this setup offers just exports and printing.
  gfxdev_set_makers(nullptr, cairodev_export);
  gfxdev_set_print_maker(cairodev_print);
  gfxdev_set_release_hook(cairodev_release);
}
