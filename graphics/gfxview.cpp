// gfxview: the view and class tables, creation and removal of views and windows, the
// coordinate mappings and scales, and the routing of window events to class functions.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/gfx.h"
#include "graphics/gfx1d.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Keeps the views and window classes in two tables indexed by number from 1, where 0 means none
// and a null slot is a free number. A new view starts as a copy of its parent, joins the child and
// sibling chain, and gets its pixel box, relative box and scale from there; the mappings then turn
// user coordinates into the relative ones the driver takes. Window events come back through
// window_func or edit_func to route, which updates the view before calling its class function. A
// class must exist before a window of it is made, and gfx_closegraph releases both tables at the
// end.
VIEWREC** gfx_views = nullptr;
// The count is the highest number handed out and may include freed slots below it. The capacity
// leaves out slot 0, so the block holds capacity + 1 pointers.
uint16_t gfx_view_capacity = 0, gfx_view_count = 0;
gfx_class** gfx_classes = nullptr;
uint16_t gfx_class_capacity = 0, gfx_class_count = 0;
VIEWREC* gfx_cur = nullptr;

// Follows gfx_cur: the two are set and cleared together.
static uint16_t cur_number = 0;
// Read only when a view is created, in vpinit.
static bool recording = true;
static uint16_t gdebug_flags = 0;
static bool started = false;

// Runs its body once. The palette and the event functions are in place before WindowFunc is
// installed, so the first message already finds them.
static void start() {
  if (started) return;
  gfxscren_build_palette();
  gfxscren_set_eventfuncs(window_func, edit_func);
  winsys_set_proc(WindowFunc);
  started = true;
}

// Gives null for 0, for a number above the count and for a freed slot. The loops over child and
// sibling links rely on this to stop at 0.
VIEWREC* gfx_record_of(uint16_t view) {
  return view >= 1 && view <= gfx_view_count ? gfx_views[view] : nullptr;
}

bool checkview(uint16_t view) { return gfx_record_of(view) != nullptr; }

bool goodclass(uint16_t klass) {
  return klass >= 1 && klass <= gfx_class_count && gfx_classes[klass] != nullptr;
}

bool getview(uint16_t view) {
  // The record's own number is compared as well, so the shortcut is taken only when pointer and
  // number still belong together.
  if (view == cur_number && gfx_cur != nullptr && gfx_cur->number == view) return true;
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) vem_fatal_in("Bad View!", "getview");
  gfx_cur = r;
  cur_number = view;
  // A newly selected view has to hand its colour and clip to the driver, or drawing would go on
  // with those of the view before.
  gfxscren_screencolor(*r, r->color);
  gfxscren_screenclip(*r, r->CLIPWIN);
  return true;
}

// ---- Allocation --------------------------------------------------------------------------

// The lowest free slot of a 1-based table grown by 10 slots at a time; count follows it.
template <class T>
static uint16_t take_slot(T**& table, uint16_t& capacity, uint16_t& count, bool tell) {
  // Freed numbers are reused first, so a number kept after its view was killed may later name a
  // different view.
  for (uint16_t i = 1; i <= count; ++i)
    if (table[i] == nullptr) return i;
  if (count == UINT16_MAX) vem_fatal_here("NO VIEW NUMBER LEFT");
  uint16_t n = static_cast<uint16_t>(count + 1);
  if (n > capacity) {
    // The first call takes 11 pointers for the numbers 1 to 10, and the eleventh entry raises that
    // to 21. The cap keeps the capacity within 16 bits.
    int32_t grown = std::min<int32_t>(capacity + 10, UINT16_MAX);
    vem_block_grow(table, capacity == 0 ? 0 : capacity + 1, grown + 1,
                   capacity == 0 ? 0 : capacity + 1);
    capacity = static_cast<uint16_t>(grown);
    if (tell)
      if (FILE* f = debug_stream()) std::fprintf(f, "ALLOCATE %d VIEWPORTS\n", capacity);
  }
  count = n;
  return n;
}

// With a parent the record starts as its copy, so window, device, class and colour are inherited.
// The copied first and current still point to the parent's blocks until vpinit clears them, so
// vpinit must run before the new view's list is used or freed.
static uint16_t vpalloc(uint16_t p, uint16_t w) {
  uint16_t n = take_slot(gfx_views, gfx_view_capacity, gfx_view_count, true);
  VIEWREC* r = nullptr;
  vem_alloc(r, 1);
  vem_xmem += static_cast<int64_t>(sizeof(VIEWREC));
  if (VIEWREC* P = gfx_record_of(p)) {
    *r = *P;
    r->child = r->sibling = 0;
    r->parent = p;
    r->closing = 0;
    if (P->child == 0) {
      P->child = n;
    } else {
      // Appending at the end of the chain keeps siblings in creation order.
      VIEWREC* last = gfx_views[P->child];
      while (last->sibling != 0) last = gfx_views[last->sibling];
      last->sibling = n;
    }
  }
  r->owner = w;
  r->number = n;
  gfx_views[n] = r;
  return n;
}

static void set_text_size(VIEWREC& r, float lines, float aspect) {
  r.tlines = lines;
  r.taspect = aspect;
  r.textchanged = 1;
  textsize_state(r, lines, aspect);
}

// CONTEXT is in the parent's relative units, and pixelunit is the number of pixels in one unit.
// With a parent at pixel 100 and a unit of 400, a context from 0.25 to 0.75 covers pixels 200 to
// 400. The casts cut fractions towards zero.
static void context_pixels(VIEWREC& r, const VIEWREC& P) {
  const rects& c = r.CONTEXT;
  double u = P.pixelunit;
  r.PIXWIN[0] = static_cast<int32_t>(u * c.xlo + P.PIXWIN[0]);
  r.PIXWIN[1] = static_cast<int32_t>(u * c.ylo + P.PIXWIN[1]);
  r.PIXWIN[2] = static_cast<int32_t>(u * c.xhi + P.PIXWIN[0]);
  r.PIXWIN[3] = static_cast<int32_t>(u * c.yhi + P.PIXWIN[1]);
}

static void vpinit(VIEWREC& r, const rects& c, uint8_t transient, uint16_t p) {
  r.CONTEXT = c;
  VIEWREC* P = gfx_record_of(p);
  // Without a parent PIXWIN is taken as it stands. In both cases pixscale comes next, since the
  // clip and user boxes below are copied from the RELBOX it computes.
  if (P != nullptr) context_pixels(r, *P);
  pixscale(r);
  r.CLIPWIN = r.RELBOX;
  // User and relative coordinates are the same until the view is scaled, hence the scale of 1.
  r.USR = rectd{r.RELBOX.xlo, r.RELBOX.ylo, r.RELBOX.xhi, r.RELBOX.yhi};
  r.SCALE = pointd{1, 1};
  r.tsin = 0;
  r.tcos = 1;
  r.tangle = 0;
  if (P != nullptr) {
    r.font = P->font;
    r.altfont = P->altfont;
    set_text_size(r, P->tlines, P->taspect);
    r.tcenter = P->tcenter;
  } else {
    r.font = r.altfont = 1;
    set_text_size(r, 40, 1);
    r.tcenter = points{0, 0};
  }
  r.LASTUSR = points{0, 0};
  // Detaches the view from the list copied with the parent's record; otherwise two views would
  // free the same blocks.
  r.first = r.current = nullptr;
  r.uniform = 0;
  // Drawing is kept only when the view is not transient and recording was on at this moment.
  // write_view writes no drawing records for a view without this mark.
  r.permanent = transient == 0 && recording ? 1 : 0;
}

// The shorter side becomes one relative unit: 800 by 400 pixels gives a unit of 400 and a box of 2
// by 1, and 300 by 600 gives a unit of 300 and a box of 1 by 2. When the pixel height is negative,
// the sign is kept in PSCALE.y and the box height stays positive.
void pixscale(VIEWREC& r) {
  r.RELBOX.xlo = r.RELBOX.ylo = 0;
  r.PIXWID[0] = r.PIXWIN[2] - r.PIXWIN[0];
  r.PIXWID[1] = r.PIXWIN[3] - r.PIXWIN[1];
  int32_t w = r.PIXWID[0], h = r.PIXWID[1];
  // A view without pixels keeps a unit of 0 but divides by 1.
  if (std::abs(w) > std::abs(h)) {
    r.pixelunit = static_cast<int16_t>(std::abs(h));
    r.PSCALE = points{static_cast<float>(std::abs(h)), static_cast<float>(h)};
    r.RELBOX.xhi = static_cast<float>(w) / static_cast<float>(std::max(std::abs(h), 1));
    r.RELBOX.yhi = 1.0f;
  } else {
    r.pixelunit = static_cast<int16_t>(std::abs(w));
    float s = static_cast<float>(std::abs(w));
    r.PSCALE = points{s, h < 0 ? -s : s};
    r.RELBOX.xhi = 1.0f;
    float d = std::max(s, 1.0f);
    // Dividing a negative height by a negative side cancels the sign.
    r.RELBOX.yhi = static_cast<float>(h) / (h < 0 ? -d : d);
  }
}

// Handles the view, its later siblings and their subtrees. Each view is done before its children,
// because context_pixels reads the parent's new pixel box and unit.
void remap(uint16_t view) {
  for (VIEWREC* r = gfx_record_of(view); r != nullptr; r = gfx_record_of(r->sibling)) {
    if (VIEWREC* P = gfx_record_of(r->parent)) context_pixels(*r, *P);
    pixscale(*r);
    textsize_state(*r, r->tlines, r->taspect);
    r->textchanged = 1;
    remap(r->child);
  }
}

// ---- Window classes, windows and views ---------------------------------------------------

uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu,
                            const char* bitmap, const uint32_t* style) {
  VEM_TRACE("gfx_newwindowclass_0");
  start();
  uint16_t k = take_slot(gfx_classes, gfx_class_capacity, gfx_class_count, false);
  gfx_class* c = nullptr;
  vem_alloc(c, 1);
  vem_xmem += static_cast<int64_t>(sizeof(gfx_class));
  gfx_classes[k] = c;
  // The name goes into the class's own string, which gfx_closegraph frees; a null name becomes an
  // empty one.
  strings_copyto(c->name, name != nullptr ? name : "");
  c->style = style != nullptr ? *style : 0;
  c->func = func;
  // The menu and bitmap names are kept as pointers, so the caller's text must last as long as the
  // class.
  c->menu = menu;
  c->bitmap_name = bitmap;
  if ((c->style & gfx_style_editor) != 0)
    gfxscren_editwindowclass(*c);
  else
    gfxscren_screenwindowclass(*c);
  return k;
}
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name) {
  return gfx_newwindowclass(func, name, nullptr, nullptr, nullptr);
}
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu) {
  return gfx_newwindowclass(func, name, menu, nullptr, nullptr);
}
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu,
                            const char* bitmap) {
  return gfx_newwindowclass(func, name, menu, bitmap, nullptr);
}
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const uint32_t* style) {
  return gfx_newwindowclass(func, name, nullptr, nullptr, style);
}
uint16_t gfx_newwindowclass(gfx_eventfunc func, const char* name, const char* menu,
                            const uint32_t* style) {
  return gfx_newwindowclass(func, name, menu, nullptr, style);
}

uint16_t gfx_newwindow(uint16_t owner, uint16_t klass, int16_t x, int16_t y, uint16_t width,
                       uint16_t height, const char* title, uint8_t transient, uint8_t mode) {
  VEM_TRACE("gfx_newwindow_0");
  start();
  if (!goodclass(klass)) {
    if (FILE* f = debug_stream()) std::fprintf(f, "Bad Class\n");
    vem_fatal_here("Bad WindowClass");
  }
  uint16_t n = vpalloc(0, owner);
  VIEWREC& r = *gfx_views[n];
  // Class and current view are set before the window is created, so an event arriving during
  // creation finds its class in route.
  r.klass = klass;
  gfx_cur = &r;
  cur_number = n;
  gfxscren_screenwindow(r, *gfx_classes[klass], x, y, width, height, title);
  vpinit(r, rects{0, 0, 0, 0}, transient, 0);
  // Shown last, when mapping, font and record list are set up, so a paint that follows meets a
  // complete view.
  gfxscren_screenshowwindow(r, mode);
  return n;
}
uint16_t gfx_newwindow(uint16_t owner, uint16_t klass, int16_t x, int16_t y, uint16_t width,
                       uint16_t height, const char* title, uint8_t transient) {
  return gfx_newwindow(owner, klass, x, y, width, height, title, transient, 3);
}
uint16_t gfx_newwindow(uint16_t owner, uint16_t klass, uint16_t width, uint16_t height,
                       const char* title, uint8_t transient) {
  return gfx_newwindow(owner, klass, -1, -1, width, height, title, transient, 3);
}
uint16_t newwindow(uint16_t klass, int16_t x, int16_t y, uint16_t width, uint16_t height,
                   const char* title, uint8_t transient) {
  return gfx_newwindow(0, klass, x, y, width, height, title, transient, 3);
}
uint16_t newwindow(uint16_t klass, uint16_t width, uint16_t height, const char* title,
                   uint8_t transient) {
  return gfx_newwindow(0, klass, -1, -1, width, height, title, transient, 3);
}

uint16_t gfx_newview(uint16_t parent, const rectd& u, uint8_t transient) {
  VEM_TRACE("gfx_newview_0");
  VIEWREC* P = gfx_record_of(parent);
  // Parent 0 is accepted and gives a view with the unit square as context, whatever u holds.
  // Another number without a view is fatal.
  if (parent != 0 && P == nullptr) vem_fatal_here("Invalid Parent Viewport");
  rects c{0, 0, 1, 1};
  if (P != nullptr) {
    // The user rectangle goes through the parent's scale, then its corners are put in order and
    // cut to the parent's box. With a box of 2 by 1 and user axes of 0 to 100, the rectangle 50,
    // 0, 100, 50 becomes 1, 0, 2, 0.5.
    maprect(*P, c, u);
    fixrect(c);
    limitrect(c, P->RELBOX);
  }
  uint16_t n = vpalloc(parent, 0);
  vpinit(*gfx_views[n], c, transient, parent);
  return n;
}
uint16_t gfx_newview(uint16_t parent, double x1, double y1, double x2, double y2,
                     uint8_t transient) {
  return gfx_newview(parent, rectd{x1, y1, x2, y2}, transient);
}

// Frees one record only: unlinking it from the parent and killing its children are left to
// gfx_killview and kill_tree.
static void free_view(uint16_t v) {
  VIEWREC* r = gfx_views[v];
  freelist(*r);
  if (r->parent == 0) {
    gfxscren_screenclose(*r);
    // The queue is drained while the record is still in the table, so the closing events can find
    // their view.
    gfxscren_dispatch(0);
  }
  // Done after the dispatch, since an event function may have selected this view again.
  if (gfx_cur == r) {
    gfx_cur = nullptr;
    cur_number = 0;
  }
  vem_free(gfx_views[v]);
  vem_xmem -= static_cast<int64_t>(sizeof(VIEWREC));
  // Only the last number lowers the count; a hole further down waits for take_slot.
  if (v == gfx_view_count) --gfx_view_count;
}

// Kills the view and its children with their subtrees; its own siblings stay.
static void kill_tree(uint16_t v) {
  VIEWREC* r = gfx_views[v];
  // Set before anything is freed, so a gfx_killview on this view from an event function returns at
  // once instead of freeing it twice.
  r->closing = 1;
  uint16_t c = r->child;
  while (VIEWREC* cr = gfx_record_of(c)) {
    // Read before the child is killed, because its record is gone afterwards.
    uint16_t next = cr->sibling;
    kill_tree(c);
    c = next;
  }
  free_view(v);
}

void gfx_killview(uint16_t view) {
  VEM_TRACE("gfx_killview_0");
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr || r->closing != 0) return;
  // Only the top view has to be unlinked, as the views below it go together with their parents. It
  // is done first so that the surviving chain does not lead to a freed number.
  if (VIEWREC* P = gfx_record_of(r->parent)) {
    if (P->child == view) {
      P->child = r->sibling;
    } else {
      for (VIEWREC* s = gfx_record_of(P->child); s != nullptr; s = gfx_record_of(s->sibling))
        if (s->sibling == view) {
          s->sibling = r->sibling;
          break;
        }
    }
    r->sibling = 0;
  }
  kill_tree(view);
}

// Empties the lists of the view, its subtree and its later siblings with theirs; the views
// themselves stay.
void forget(VIEWREC& r) {
  if (VIEWREC* c = gfx_record_of(r.child)) forget(*c);
  if (VIEWREC* s = gfx_record_of(r.sibling)) forget(*s);
  freelist(r);
}

void gfx_forget(uint16_t view) {
  VEM_TRACE("gfx_forget_0");
  if (VIEWREC* r = gfx_record_of(view)) forget(*r);
}

void gfx_showwindow(uint16_t view, uint8_t mode) {
  VEM_TRACE("gfx_showwindow_0");
  if (VIEWREC* r = gfx_record_of(view))
    gfxscren_screenshowwindow(*r, mode);
  else if (FILE* f = debug_stream())
    std::fprintf(f, "Bad View\n");
}

void gfx_movewindow(uint16_t view, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  VEM_TRACE("gfx_movewindow_0");
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return;
  gfxscren_screenmovewindow(*r, x, y, width, height);
  // The relative boxes and the pixel boxes of the children depend on the window's new size, so
  // they are recomputed before the drawing is replayed.
  remap(view);
  gfx_replay(view);
}

bool gfx_ifvisible(uint16_t view) {
  VIEWREC* r = gfx_record_of(view);
  return r != nullptr && r->hidden == 0;
}

// Affects views created from now on; existing ones keep the choice made in vpinit.
void gfx_setreplay(bool on) { recording = on; }

void gfx_gdebug(uint16_t flags) {
  gdebug_flags = flags;
  gfxscren_screenflags(flags);
}

void gfx_setcaption(uint16_t view, const char* text) {
  if (VIEWREC* r = gfx_record_of(view)) gfxscren_screensetcaption(*r, text);
}
void gfx_scrollseth(uint16_t view, int32_t min, int32_t max, int32_t page, int32_t pos) {
  if (VIEWREC* r = gfx_record_of(view)) gfxscren_hscrollset(*r, min, max, page, pos);
}
void gfx_scrollsetv(uint16_t view, int32_t min, int32_t max, int32_t page, int32_t pos) {
  if (VIEWREC* r = gfx_record_of(view)) gfxscren_vscrollset(*r, min, max, page, pos);
}

int32_t gfx_defaultwinfunc(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("gfx_defaultwinfunc_0");
  VIEWREC* r = gfx_record_of(view);
  return r != nullptr ? gfxscren_screendefaultfunc(*r, event, a1, a2) : 0;
}

// The window is gone: it and the views drawn through it lose their handles.
static void drop_handles(VIEWREC& r, const winsys_window* w) {
  if (r.window == w) {
    r.window = nullptr;
    r.dc = nullptr;
  }
  for (VIEWREC* c = gfx_record_of(r.child); c != nullptr; c = gfx_record_of(c->sibling))
    drop_handles(*c, w);
}

static int32_t route(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2, bool editor) {
  VIEWREC* r = gfx_record_of(view);
  FILE* f = debug_stream();
  if (r == nullptr) {
    if (f != nullptr)
      std::fprintf(f, editor ? "GFX Edit_Func: Bad View %d\n" : "GFX Window_Func: Bad View %d\n",
                   view);
    return 0;
  }
  // The recorded drawing is replayed before the class function sees the paint event, so what that
  // function draws lands on top. Editor windows and hidden views skip the replay.
  if (!editor && event == msg_paint && r->hidden == 0) replay(view, r->dc, 0, 0);
  // The handles are cleared before the class function is called, so during its destroy event it no
  // longer finds the old window in the view.
  if (event == msg_destroy && r->window != nullptr) drop_handles(*r, r->window);
  if (event == msg_iconize) {
    if (f != nullptr) std::fprintf(f, "ICONIZE #%d\n", view);
    r->iconized = 1;
  }
  if (goodclass(r->klass) && gfx_classes[r->klass]->func != nullptr)
    return gfx_classes[r->klass]->func(view, event, a1, a2);
  // Reached for an unknown class and also for a class registered without a function; the event
  // then counts as 0.
  if (f != nullptr)
    std::fprintf(f,
                 editor ? "GFX Edit_Func: Bad Class %d in View %d\n"
                        : "GFX Window_Func: Bad Class %d in View %d\n",
                 r->klass, view);
  return 0;
}

int32_t window_func(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("window_func_0");
  return route(view, event, a1, a2, false);
}

int32_t edit_func(uint16_t view, uint32_t event, uint32_t a1, uint32_t a2) {
  VEM_TRACE("edit_func_0");
  return route(view, event, a1, a2, true);
}

void gfx_drawlist_free();

void gfx_closegraph() {
  VEM_TRACE("gfx_closegraph_0");
  // Marks the whole table first, so an event function that runs while windows close cannot kill a
  // view this loop is about to free.
  for (uint16_t v = 1; v <= gfx_view_count; ++v)
    if (VIEWREC* r = gfx_views[v]) r->closing = 1;
  for (uint16_t v = 1; v <= gfx_view_count; ++v) {
    VIEWREC* r = gfx_views[v];
    if (r == nullptr) continue;
    freelist(*r);
    if (r->window != nullptr) gfxscren_screenclose(*r);
    vem_free(gfx_views[v]);
    vem_xmem -= static_cast<int64_t>(sizeof(VIEWREC));
  }
  // An open print job goes before the driver frees what its devices share.
  gfx_printrelease();
  gfx1d_release();
  gfxscren_screenrelease();
  // One more than the capacity, to match the block with its unused slot 0 as taken in take_slot.
  if (gfx_view_capacity != 0) vem_block_drop(gfx_views, gfx_view_capacity + 1);
  // With the count at 0 gfx_record_of refuses old numbers, and new views are numbered from 1
  // again.
  gfx_view_capacity = gfx_view_count = 0;
  for (uint16_t k = 1; k <= gfx_class_count; ++k) {
    if (gfx_class* c = gfx_classes[k]) {
      strings_free(c->name);
      vem_free(gfx_classes[k]);
      vem_xmem -= static_cast<int64_t>(sizeof(gfx_class));
    }
  }
  if (gfx_class_capacity != 0) vem_block_drop(gfx_classes, gfx_class_capacity + 1);
  gfx_class_capacity = gfx_class_count = 0;
  gfx_cur = nullptr;
  cur_number = 0;
  gfx_drawlist_free();
  gfxfont_release();
  gfxscren_free_lists();
}

// ---- Mappings and scales -----------------------------------------------------------------

void mappoint(const VIEWREC& r, points& out, double x, double y) {
  // A point outside the user box is moved to its edge: with users 0 to 100 and a scale of 0.02, x
  // = 150 gives 2, the same as x = 100.
  x = std::max(r.USR.xlo, std::min(x, r.USR.xhi));
  y = std::max(r.USR.ylo, std::min(y, r.USR.yhi));
  out.x = static_cast<float>((x - r.USR.xlo) * r.SCALE.x);
  out.y = static_cast<float>((y - r.USR.ylo) * r.SCALE.y);
}
void mappoint(const VIEWREC& r, points& out, const pointd& p) { mappoint(r, out, p.x, p.y); }

// Maps the corners separately and does not sort them, so callers that need low before high use
// fixrect afterwards.
void maprect(const VIEWREC& r, rects& out, const rectd& u) {
  points a, b;
  mappoint(r, a, u.xlo, u.ylo);
  mappoint(r, b, u.xhi, u.yhi);
  out = rects{a.x, a.y, b.x, b.y};
}

// Unlike mappoint it does not clamp, so a line that leaves the view keeps its slope. Storage is
// enlarged only when too small, and the lists are indexed from 1.
void maplist(const VIEWREC& r, points_list& out, const pointd_list& in) {
  if (out.capacity < in.count) points_resize(out, in.count, in.count);
  out.count = in.count;
  for (int32_t i = 1; i <= in.count; ++i) {
    out(i).x = static_cast<float>((in(i).x - r.USR.xlo) * r.SCALE.x);
    out(i).y = static_cast<float>((in(i).y - r.USR.ylo) * r.SCALE.y);
  }
}

void fixrect(rects& r) {
  if (r.xlo > r.xhi) std::swap(r.xlo, r.xhi);
  if (r.ylo > r.yhi) std::swap(r.ylo, r.yhi);
}
void fixrect(rectd& r) {
  if (r.xlo > r.xhi) std::swap(r.xlo, r.xhi);
  if (r.ylo > r.yhi) std::swap(r.ylo, r.yhi);
}

// Rectangles that do not meet come out with low above high: 0 to 1 limited to 2 to 3 gives 2 to 1.
void limitrect(rects& r, const rects& limit) {
  r.xlo = std::max(r.xlo, limit.xlo);
  r.ylo = std::max(r.ylo, limit.ylo);
  r.xhi = std::min(r.xhi, limit.xhi);
  r.yhi = std::min(r.yhi, limit.yhi);
}

void gfx_scaleview(uint16_t view, rectd& u) {
  VEM_TRACE("gfx_scaleview_0");
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return;
  // Sorts the caller's own rectangle. The overload with four numbers works on a local copy.
  fixrect(u);
  // An empty range would divide by zero, so the old scale stays.
  if (u.xhi == u.xlo || u.yhi == u.ylo) return;
  // A relative box of 2 by 1 with users 0 to 100 and 0 to 50 gives a scale of 0.02 on both axes.
  r->SCALE = pointd{r->RELBOX.xhi / (u.xhi - u.xlo), r->RELBOX.yhi / (u.yhi - u.ylo)};
  r->USR = u;
  r->LASTUSR = points{static_cast<float>(u.xlo), static_cast<float>(u.ylo)};
}
void gfx_scaleview(uint16_t view, double x1, double y1, double x2, double y2) {
  rectd u{x1, y1, x2, y2};
  gfx_scaleview(view, u);
}

// Chooses the scale so that user rectangle b falls on relative rectangle a. Both arguments are
// sorted in place, and an empty one leaves the view as it was.
void gfx_scalerect(uint16_t view, rectd& a, rectd& b) {
  VEM_TRACE("gfx_scalerect_0");
  VIEWREC* r = gfx_record_of(view);
  if (r == nullptr) return;
  fixrect(a);
  fixrect(b);
  if (a.xhi == a.xlo || a.yhi == a.ylo || b.xhi == b.xlo || b.yhi == b.ylo) return;
  double sx = (a.xhi - a.xlo) / (b.xhi - b.xlo), sy = (a.yhi - a.ylo) / (b.yhi - b.ylo);
  r->SCALE = pointd{sx, sy};
  // Extends b to the user values at relative 0 and 1. With a from 0.25 to 0.75 and b from 0 to 100
  // the scale is 0.005 and the user range becomes -50 to 150. mappoint clamps to this range.
  r->USR = rectd{b.xlo - a.xlo / sx, b.ylo - a.ylo / sy, b.xhi + (1 - a.xhi) / sx,
                 b.yhi + (1 - a.yhi) / sy};
  r->LASTUSR = points{static_cast<float>(b.xlo), static_cast<float>(b.ylo)};
}

// For an unknown view out keeps its old value, as in the other ask functions here.
void gfx_asksize(uint16_t view, rectd& out) {
  if (VIEWREC* r = gfx_record_of(view)) out = r->USR;
}
void gfx_askrelsize(uint16_t view, pointd& out) {
  if (VIEWREC* r = gfx_record_of(view)) out = pointd{r->RELBOX.xhi, r->RELBOX.yhi};
}
void gfx_askcontext(uint16_t view, rectd& out) {
  if (VIEWREC* r = gfx_record_of(view))
    out = rectd{r->CONTEXT.xlo, r->CONTEXT.ylo, r->CONTEXT.xhi, r->CONTEXT.yhi};
}
void gfx_askpixsize(uint16_t view, int32_t out[2]) {
  if (VIEWREC* r = gfx_record_of(view)) gfxscren_screenpixsize(out, *r);
}
// Same formula as mappoint but without the clamp and in double, so positions outside the view are
// reported as such.
void gfx_askpos(uint16_t view, pointd& out, const pointd& p) {
  if (VIEWREC* r = gfx_record_of(view))
    out = pointd{(p.x - r->USR.xlo) * r->SCALE.x, (p.y - r->USR.ylo) * r->SCALE.y};
}
void gfx_askdot(uint16_t) {}

// Goes through relative coordinates, which are taken as equal in both views wherever they lie on
// the screen. From users 0 to 10 at scale 0.1 to users 100 to 200 at 0.01, x = 5 becomes 0.5 and
// then 150. The point is first clamped to the source's user box.
void gfx_remappoint(uint16_t dest, pointd& out, uint16_t source, const pointd& p) {
  VIEWREC* d = gfx_record_of(dest);
  VIEWREC* s = gfx_record_of(source);
  if (d == nullptr || s == nullptr) return;
  points q;
  mappoint(*s, q, p);
  out = pointd{q.x / d->SCALE.x + d->USR.xlo, q.y / d->SCALE.y + d->USR.ylo};
}
void gfx_remappoint(uint16_t dest, pointd& out, uint16_t source, double x, double y) {
  gfx_remappoint(dest, out, source, pointd{x, y});
}

void rotate(points& out, const float m[4], const points& p, const points& o) {
  // The matrix is stored by columns: m[0], m[1] is where the x axis goes and m[2], m[3] the y
  // axis. The temporary lets out be the same object as p or o.
  points q{m[0] * p.x + m[2] * p.y + o.x, m[1] * p.x + m[3] * p.y + o.y};
  out = q;
}

void rotate(points_list& out, const float m[4], const points_list& in, const points& o) {
  if (out.capacity < in.count) points_resize(out, in.count, in.count);
  out.count = in.count;
  for (int32_t i = 1; i <= in.count; ++i) rotate(out(i), m, in(i), o);
}

// Divides the first column by a and the second by b, neither of which may be 0. Building m first
// allows out and base to be the same array.
void makerot2(float out[4], float a, float b, const float base[4]) {
  float m[4] = {base[0] / a, base[1] / a, base[2] / b, base[3] / b};
  std::copy(m, m + 4, out);
}

// Finds the point that the transform carries to the aligned position: p is transformed, aligned,
// then taken back through the inverse matrix. With a matrix that doubles, o at 0 and p.x = 1.1,
// the image 2.2 aligned to 2 gives back 1.
void nudge(const VIEWREC& r, points& out, const float m[4], const points& p, const points& o) {
  points q;
  rotate(q, m, p, o);
  gfxscren_screenalign(r, q);
  float det = m[0] * m[3] - m[2] * m[1];
  // A singular transform has nothing to undo: the point stays as given.
  if (det == 0) {
    out = p;
    return;
  }
  float x = q.x - o.x, y = q.y - o.y;
  out = points{(m[3] * x - m[2] * y) / det, (-m[1] * x + m[0] * y) / det};
}
