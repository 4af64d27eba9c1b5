// gfxlist: display lists of views, their replay into a drawing device, the export of a
// window, and the dumps of view records into the debug file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Drawing calls append records to a chain of fixed-size blocks in a view, and replay walks that
// chain to draw the view again on its window, an export or a print device. next_save opens a
// record stamped with the view's current colours and mode, and the caller fills in the rest
// through gfx_last_record before another record is added. Memory hung on a record belongs to it
// until freelist drops it. Replay swaps the view's dc, so the same screen calls serve each device,
// and it recurses into children and siblings. held_device releases unfinished devices on early
// exits.
uint16_t next_save(VIEWREC* r, uint8_t op) {
  if (r == nullptr) vem_fatal_in("BAD VIEWREC", "next_save");
  // The null test must come first, because an empty view has no current block to ask for its
  // count. A full block is not grown: a new one is linked behind it and becomes current.
  if (r->first == nullptr || r->current->count == gfx_block_records) {
    gfx_block* b = nullptr;
    vem_block_take(b, 1);
    if (r->first == nullptr)
      r->first = b;
    else
      r->current->next = b;
    r->current = b;
  }
  gfx_block* b = r->current;
  gfx_record& rec = b->rec[b->count++];
  rec = gfx_record{};
  rec.op = op;
  rec.color = r->color;
  rec.back = r->background;
  rec.second = r->second;
  return b->count;
}

// The reference is to the last record only until next_save runs again, so it must be fetched anew
// after each one. An empty list trips the assertion.
gfx_record& gfx_last_record(VIEWREC& r) {
  VEM_ASSERT(r.current != nullptr && r.current->count > 0, "a list has a last record");
  return r.current->rec[r.current->count - 1];
}

// The sizes given back must match those taken: 4 floats for a rectangle, 8 for an arc, the stored
// capacity for lists and texts. An ellipse is dropped with 8 like an arc, though play reads only
// its first four.
void gfx_record_free(gfx_record& rec) {
  switch (rec.op) {
    case gfx_op_rect:
    case gfx_op_fillrect: vem_block_drop(rec.box, 4); break;
    case gfx_op_ellipse:
    case gfx_op_arc: vem_block_drop(rec.box, 8); break;
    case gfx_op_polyline:
    case gfx_op_polyfill:
      vem_block_drop(rec.list.data, rec.list.capacity);
      rec.list.count = rec.list.capacity = 0;
      break;
    case gfx_op_text:
      vem_block_drop(rec.text.bytes, rec.text.capacity);
      rec.text.length = rec.text.capacity = 0;
      break;
    default: break;
  }
}

void freelist(VIEWREC& r) {
  gfx_block* b = r.first;
  while (b != nullptr) {
    for (uint16_t i = 0; i < b->count; ++i) gfx_record_free(b->rec[i]);
    // The link is read before the drop, since b must not be touched afterwards.
    gfx_block* next = b->next;
    vem_block_drop(b, 1);
    b = next;
  }
  // With both pointers null the view can record again: next_save then starts a new chain.
  r.first = r.current = nullptr;
}

// The points are copied, so the caller may change or free its own list afterwards. Capacity is set
// to count because gfx_record_free gives back exactly that size.
void glpoly(VIEWREC& r, const points_list& l, uint8_t op) {
  next_save(&r, op);
  gfx_record& rec = gfx_last_record(r);
  vem_block_take(rec.list.data, l.count);
  std::memcpy(rec.list.data, l.data, sizeof(points) * static_cast<size_t>(l.count));
  rec.list.count = rec.list.capacity = l.count;
}

void glarc(VIEWREC& r, const rects& box, const points& start, const points& end) {
  next_save(&r, gfx_op_arc);
  gfx_record& rec = gfx_last_record(r);
  vem_block_take(rec.box, 8);
  // The box sits in slots 0 to 3, the start point in 4 and 5, the end point in 6 and 7. play reads
  // them back by these positions.
  float v[8] = {box.xlo, box.ylo, box.xhi, box.yhi, start.x, start.y, end.x, end.y};
  std::memcpy(rec.box, v, sizeof v);
}

void glfloodfill(VIEWREC& r, const points& p, uint8_t fill, uint8_t boundary) {
  next_save(&r, gfx_op_flood);
  gfx_record& rec = gfx_last_record(r);
  // Overrides the colours stamped by next_save. replay selects rec.color before it plays a record,
  // so the fill colour has to be there, and play passes rec.back on as the boundary.
  rec.color = fill;
  rec.back = boundary;
  rec.w.x = p.x;
  rec.w.y = p.y;
}

static rects box_at(const float* b) { return rects{b[0], b[1], b[2], b[3]}; }

static void play(VIEWREC& r, const gfx_record& rec) {
  points p{rec.w.x, rec.w.y};
  switch (rec.op) {
    case gfx_op_moveto:
      gfxscren_screenmoveto(r, p);
      r.LASTREL = p;
      break;
    case gfx_op_lineto:
      // A lineto record holds only its end point, so LASTREL carries the pen from record to
      // record. A moveto (0,0) followed by linetos (1,1) and (1,0) draws two joined segments.
      gfxscren_screenline(r, r.LASTREL, p);
      r.LASTREL = p;
      break;
    case gfx_op_rect: gfxscren_screenrect(r, box_at(rec.box)); break;
    case gfx_op_ellipse: gfxscren_screenellipse(r, box_at(rec.box)); break;
    case gfx_op_fillrect: gfxscren_screenrectfill(r, box_at(rec.box)); break;
    case gfx_op_polyline: gfxscren_screenpolyline(r, rec.list.data, rec.list.count); break;
    case gfx_op_polyfill: gfxscren_screenpolyfill(r, rec.list.data, rec.list.count); break;
    case gfx_op_flood: gfxscren_screenflood(r, p, rec.back); break;
    case gfx_op_getimage: vem_fatal_in("GETIMAGE NOT SUPPORTED", "replay");
    case gfx_op_putimage: vem_fatal_in("PUTIMAGE NOT SUPPORTED", "replay");
    case gfx_op_text: gfxscren_screenprint(r, rec.text.bytes, rec.text.length); break;
    case gfx_op_dot:
      // As in the live drawing, the pen moves to the dot.
      gfxscren_screendot(r, p);
      r.LASTREL = p;
      break;
    case gfx_op_arc:
      gfxscren_screenarc(r, box_at(rec.box), points{rec.box[4], rec.box[5]},
                         points{rec.box[6], rec.box[7]});
      break;
    case gfx_op_clip1:
      // A record holds one point, so a clip rectangle takes two. The first only stores the low
      // corner; the clip reaches the device when the second has added the high one.
      r.CLIPWIN.xlo = p.x;
      r.CLIPWIN.ylo = p.y;
      break;
    case gfx_op_clip2:
      r.CLIPWIN.xhi = p.x;
      r.CLIPWIN.yhi = p.y;
      gfxscren_screenclip(r, r.CLIPWIN);
      break;
    case gfx_op_textsize:
      textsize_state(r, rec.w.x, rec.w.y);
      r.textchanged = 1;
      break;
    case gfx_op_textcenter: r.tcenter = p; break;
    case gfx_op_textangle:
      r.tangle = rec.w.x;
      r.textchanged = 1;
      break;
    case gfx_op_textfont:
      // The font number travels in the colour field, so replay has just selected it as a colour
      // too. That does no harm to the next record, which selects its own colour unless it is the
      // same number.
      r.font = rec.color;
      r.textchanged = 1;
      break;
    default: break;
  }
}

// Draws a view, then its child and its sibling, on device d. Only a root view clears the
// background, and only a view with permanent set has its records played, but the walk goes on to
// child and sibling either way. A null device returns before anything is changed.
void replay(uint16_t view, gfxdev* d, uint8_t printing, uint8_t monochrome) {
  if (d == nullptr) return;
  VIEWREC* rp = gfx_record_of(view);
  if (rp == nullptr) {
    if (FILE* f = debug_stream()) std::fprintf(f, "BAD VIEWPORT\n");
    return;
  }
  VIEWREC& r = *rp;
  // The screen calls draw through r.dc, so d takes its place for the walk and the view's own
  // device is put back at the end.
  gfxdev* own = r.dc;
  r.dc = d;
  r.printing = printing;
  if (r.parent == 0) {
    gfxscren_screenfullclip(r);
    gfxscren_screenclear(r, r.background);
  }
  r.textchanged = 1;
  if (r.permanent != 0) {
    gfxscren_screenclip(r, r.RELBOX);
    // No record carries -1, so the first record always selects its colour; a change of
    // the drawing mode alone selects it again too.
    int last = -1, last_mode = -1;
    uint8_t white = gfxscren_colors[11], black = gfxscren_colors[12];
    for (gfx_block* b = r.first; b != nullptr; b = b->next) {
      for (uint16_t i = 0; i < b->count; ++i) {
        const gfx_record& rec = b->rec[i];
        if (rec.color != last || rec.second != last_mode) {
          // In monochrome the white index is kept and every other index becomes black: with the
          // built palette, colour 2 is drawn as index 3 and colour 0 stays 0. last keeps the
          // recorded colour rather than c, so the test above compares recorded values with each
          // other.
          uint8_t c = monochrome == 0 ? rec.color : (rec.color == white ? white : black);
          gfxscren_screencolor(r, c, rec.second);
          last = rec.color;
          last_mode = rec.second;
        }
        play(r, rec);
      }
    }
  }
  if (r.child != 0) replay(r.child, d, printing, monochrome);
  if (r.sibling != 0) replay(r.sibling, d, printing, monochrome);
  // The children and siblings have set clips of their own on the device, so this view's clip is
  // applied once more.
  gfxscren_screenclip(r, r.CLIPWIN);
  r.printing = 0;
  r.dc = own;
}

void gfx_replay(uint16_t view) {
  VEM_TRACE("gfx_replay_0");
  if (VIEWREC* r = gfx_record_of(view))
    replay(view, r->dc, 0, 0);
  else if (FILE* f = debug_stream())
    std::fprintf(f, "BAD VIEWPORT\n");
}

// Releases a device that is still held, also while an error unwinds through a replay, so
// its unfinished file is removed; restores the client size the export saved.
struct held_device {
  // A reference to the caller's pointer: setting that pointer to null takes the device out of this
  // guard's hands.
  gfxdev*& d;
  // Null when there is no client size to restore, as for print jobs.
  VIEWREC* r;
  int32_t client[2];
  ~held_device() {
    if (d != nullptr) gfxdev_release(d);
    d = nullptr;
    if (r != nullptr) {
      r->client[0] = client[0];
      r->client[1] = client[1];
    }
  }
};

bool gfx_exportwindow(uint16_t view, const char* name, uint16_t kind) {
  VEM_TRACE("gfx_exportwindow_0");
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) {
    if (FILE* f = debug_stream()) std::fprintf(f, "BAD VIEWPORT\n");
    return false;
  }
  gfxdev* d = gfxscren_exportstart(*r, name, kind);
  held_device hold{d, r, {r->client[0], r->client[1]}};
  if (d == nullptr) return false;
  replay(view, d, 0, 0);
  // gfxscren_exportfinish releases the device itself, so d is cleared first; otherwise the guard
  // would release it a second time.
  gfxdev* finishing = d;
  d = nullptr;
  return gfxscren_exportfinish(*r, finishing, kind);
}

// The open print job, from the call with the first-page flag to the one with the last flag.
static gfxdev* print_job = nullptr;

// Prints a root view as one page of a job that can span several calls. An unknown view or a
// subview adds no page but leaves the job usable. Without an open job the call returns false
// unless first is set.
bool gfx_printwindow(uint16_t view, uint8_t mode, uint8_t black, uint8_t first, uint8_t last) {
  VEM_TRACE("gfx_printwindow_0");
  (void)mode;
  if (first != 0 && print_job == nullptr) {
    print_job = gfxdev_make_print(gfxscren_printname());
    if (print_job == nullptr) return false;
  }
  if (print_job == nullptr) return false;
  // An error unwinding through a page ends the job without a file.
  gfxdev* job = print_job;
  // The guard owns the job while the page is drawn; print_job gets it back only when more pages
  // are to follow.
  print_job = nullptr;
  held_device hold{job, nullptr, {0, 0}};
  VIEWREC* r = gfx_record_of(view);
  if (r != nullptr && r->parent == 0) {
    job->page(r->client[0], r->client[1]);
    isomapping(*r, job);
    job->pen(gfxscren_pen_width());
    replay(view, job, 1, black);
    job->endpage();
  }
  if (last == 0) {
    print_job = job;
    job = nullptr;
    return true;
  }
  // The result of finish is computed before the guard's destructor releases the job.
  return job->finish(0);
}

// ---- Printing a text ---------------------------------------------------------------------

namespace {

// A page of a printed text in points: A4 with margins, lines of 10 points 12 apart.
constexpr int32_t page_width = 595, page_height = 842, page_margin = 56;
constexpr int32_t text_height = 10, text_pitch = 12;
// 842 less two margins of 56 leaves 730, which holds 60 lines; less 2 makes 58. The last of them
// lies at 842 - 56 - 58 * 12 = 90, clear of the footer at 28.
constexpr int32_t lines_per_page = (page_height - 2 * page_margin) / text_pitch - 2;

int32_t width_of(gfxdev& d, const std::string& s) {
  const int32_t w = d.text_width(s.data(), static_cast<int32_t>(s.size()));
  // A device that cannot measure: a wide letter's share of the height per character.
  return w > 0 || s.empty() ? w : static_cast<int32_t>(s.size()) * text_height * 3 / 5;
}

// The text's lines, tabs set to every eighth column, each broken where it no longer fits
// the width: after its last blank that fits, else before the character that does not fit
// (never inside a character of several bytes).
std::vector<std::string> break_lines(gfxdev& d, const char* text, int32_t width) {
  std::vector<std::string> out;
  std::string line;
  auto flush = [&](std::string& l) {
    while (width_of(d, l) > width) {
      size_t fit = 0, blank = 0;
      for (size_t k = 1; k <= l.size(); ++k) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so a prefix that ends just
        // before one is no place to cut.
        if (k < l.size() && (static_cast<unsigned char>(l[k]) & 0xC0) == 0x80) continue;
        if (width_of(d, l.substr(0, k)) > width) break;
        fit = k;
        if (l[k - 1] == ' ') blank = k;
      }
      // At least one byte is cut, so the loop ends even when not a single character fits. A blank
      // that is cut after stays at the end of the finished line.
      const size_t cut = blank > 0 ? blank : std::max<size_t>(fit, 1);
      out.push_back(l.substr(0, cut));
      l.erase(0, cut);
    }
    out.push_back(l);
    l.clear();
  };
  for (const char* c = text; *c != 0; ++c) {
    // Dropped so that a CR LF pair ends a line once.
    if (*c == '\r') continue;
    if (*c == '\n')
      flush(line);
    else if (*c == '\t')
      line.append(8 - line.size() % 8, ' ');
    else
      line += *c;
  }
  // Only a last line without a newline is still pending here, so a text ending in a newline gets
  // no extra empty line.
  if (!line.empty()) flush(line);
  return out;
}

void page_text(gfxdev& d, int32_t x, int32_t y, const std::string& s, float align) {
  d.textstyle(1, text_height, 0, align, 0);
  d.moveto(x, y);
  d.text(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace

bool gfx_printlines(const char* title, const char* text) {
  VEM_TRACE("gfx_printlines_0");
  gfxdev* job = gfxdev_make_print(gfxscren_printname());
  held_device hold{job, nullptr, {0, 0}};
  if (job == nullptr) return false;
  const gfxdev_mapping page{page_width, page_height, page_width, page_height};
  job->page(page_width, page_height);
  job->mapping(page);
  // break_lines measures on the device, so the style the lines are printed in must be set before
  // it runs.
  job->textstyle(1, text_height, 0, 0, 0);
  const std::vector<std::string> lines = break_lines(*job, text, page_width - 2 * page_margin);
  const size_t count = lines.size();
  // Rounds up, with at least one page: 58 lines take one page, 59 take two, and an empty text
  // still gets a page with its title and number.
  const size_t pages = std::max<size_t>(1, (count + lines_per_page - 1) / lines_per_page);
  for (size_t p = 0; p < pages; ++p) {
    if (p > 0) {
      job->page(page_width, page_height);
      job->mapping(page);
    }
    job->color(0, 0, 0, 0, 0);
    for (size_t k = 0; k < static_cast<size_t>(lines_per_page) && p * lines_per_page + k < count;
         ++k)
      page_text(*job, page_margin,
                page_height - page_margin - static_cast<int32_t>(k + 1) * text_pitch,
                lines[p * lines_per_page + k], 0);
    const std::string number = "Page " + std::to_string(p + 1) + " of " + std::to_string(pages);
    page_text(*job, page_margin, page_margin / 2, title, 0);
    page_text(*job, page_width - page_margin, page_margin / 2, number, 1);
    job->endpage();
  }
  return job->finish(0);
}

// A failed print is reported to the user with the device's reason, while a view without a window,
// or one whose text cannot be had, just returns false.
bool gfx_printedit(uint16_t view) {
  VEM_TRACE("gfx_printedit_0");
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr || r->window == nullptr) return false;
  strings text{};
  strings_scope hold(text);
  if (!winsys_edit_text(r->window, text)) return false;
  if (gfx_printlines(strings_text(r->window->caption), strings_text(text))) return true;
  const std::string why = "The text was not printed: " + gfxdev_error();
  winsys_message(r->window, why.c_str(), "PRINT");
  return false;
}

// Drops a job whose last page never came. It is released without finish.
void gfx_printrelease() {
  if (print_job != nullptr) gfxdev_release(print_job);
  print_job = nullptr;
}

void gfx_printsetup(uint16_t view, uint8_t mode) {
  VEM_TRACE("gfx_printsetup_0");
  if (VIEWREC* r = gfx_record_of(view)) gfxscren_printsetup(*r, mode);
}
void gfx_printsetup(uint16_t view) { gfx_printsetup(view, 0); }

// ---- Dumps -------------------------------------------------------------------------------

static unsigned long address(const void* p) { return reinterpret_cast<unsigned long>(p); }

static void showview(const VIEWREC& r) {
  FILE* f = debug_stream();
  if (f == nullptr) return;
  std::fprintf(f, "\nVIEWREC #%d @ %lx owner=%d permanent=%d\n", r.number, address(&r), r.owner,
               r.permanent);
  std::fprintf(f, "parent=%d child=%d, sibling=%d\n", r.parent, r.child, r.sibling);
  rectd_print(f, "USR =", r.USR);
  rects_showdb("CONTEXT = ", r.CONTEXT);
  std::fprintf(f, "SCALE,PSCALE= (%g %g) (%g %g)\n", r.SCALE.x, r.SCALE.y, r.PSCALE.x, r.PSCALE.y);
  rects_showdb("CLIPWIN =", r.CLIPWIN);
  points_showdb("LASTUSR, LASTREL=", r.LASTUSR, r.LASTREL);
  std::fprintf(f, "PIXWIN (%d %d %d %d)\n", r.PIXWIN[0], r.PIXWIN[1], r.PIXWIN[2], r.PIXWIN[3]);
  std::fprintf(f, "PIXWID (%d %d)\n", r.PIXWID[0], r.PIXWID[1]);
  std::fprintf(f, "FONTS: %d(%lx) %d(%lx)\n", r.font, address(r.fontptr), r.altfont,
               address(r.altfontptr));
  rects_showdb("RELBOX", r.RELBOX);
  // Flushed so the dump is in the file even if the program stops soon after.
  std::fflush(f);
}

void gfx_showview(uint16_t view) {
  VEM_TRACE("gfx_showview_0");
  if (VIEWREC* r = gfx_record_of(view)) showview(*r);
}

void gfx_dbview(const VIEWREC& r, const char* label) {
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s View=%lx font=%lx alt=%lx\n", label, address(&r), address(r.fontptr),
                 address(r.altfontptr));
}

void gfxdat_showdb(const pointd& d, const points& s, const char* label) {
  if (FILE* f = debug_stream())
    std::fprintf(f, "%s (%g %g) (%g %g)\n", label, d.x, d.y, static_cast<double>(s.x),
                 static_cast<double>(s.y));
}
