// rdplot: MONITORS, PLOTS and HISTORIES. The records of a statement are the last plot and
// the last plot domain of the problem's tables until the statement ends; the time record
// that new plots join is the last one a time clause made.
#include "script/rdplot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/textin.h"
#include "domain/domain.h"
#include "domain/edges.h"
#include "domain/regions.h"
#include "geometry/bounding.h"
#include "plots/pgrid1.h"
#include "plots/plot.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "script/parsectx.h"
#include "script/ppde_actions.h"
#include "script/rdexpr.h"
#include "script/scrdat.h"
#include "solve/solvdat.h"
#include "symbolic/treemods.h"
#include "symbolic/trees.h"
#include "symbolic/treesimp.h"

namespace {

constexpr double pi = 3.14159265358979323846;

enum : uint8_t { in_monitors = 1, in_plots = 2 };

// These accessors read pdedat_current afresh on each call, so no helper holds on to a problem.
// Records are numbered from 1, which makes the entry numbered count the last one. current() and
// data() therefore mean the statement being parsed only until another record is appended to the
// same table.
pde* P() { return pdedat_current; }
plotdat& T() { return *P()->plt; }
domain& D() { return *P()->dom; }
plot& current() { return T().plots(T().plots.count); }
plot_domain& data() { return T().domains(T().domains.count); }

// Control does not come back from here, so callers go on after a check as if it had passed, with
// no else branch. The item passed in decides the place reported.
[[noreturn]] void err(const ppde_item* item, const char* message) {
  pdedat_parse_err(P(), item->value.position, message);
}

trees* taken(ppde_item& item) { return rdexpr_take(item); }

uint16_t rounded16(parsectx& pc, ppde_item& item) {
  // Rounds to the nearest whole number with halves away from zero: 20.4 gives 20 and 20.5 gives
  // 21. A plain cast would cut a computed 19.9999 down to 19.
  return static_cast<uint16_t>(std::lround(rdexpr_constize(pc, item)));
}

bool three_d() { return P()->dim == 3; }

// ---- Script texts -------------------------------------------------------------------------

// Line `line` of stream `file` while it is buffered, else null.
const strings* line_of(uint16_t file, int32_t line) {
  const textfile* t = textin_file(file);
  if (t == nullptr || line <= t->offset || line > t->last_line) return nullptr;
  return &strlist_entry(t->lines, line - t->offset);
}

// The text between two places of one stream. A statement that reaches into an INCLUDE keeps
// the text of the stream it starts in: up to the end of its first line.
void cut(strings& dest, const textloc& from, textloc to) {
  // The destination is emptied first, so each early return below leaves an empty text and not the
  // one of an earlier call.
  strings_set_length(dest, 0);
  if (to.file != from.file) {
    const strings* first = line_of(from.file, from.line);
    if (first == nullptr) return;
    // Columns count from 1 and the end place is exclusive, so length + 1 takes in the last
    // character of the line.
    to = textloc{from.file, first->length + 1, from.line};
  }
  // An end at or before the start means nothing lies between. Both lines must also still be
  // buffered, or the text stays empty.
  if (to.line < from.line || (to.line == from.line && to.column <= from.column)) return;
  if (line_of(from.file, from.line) == nullptr || line_of(to.file, to.line) == nullptr) return;
  textin_extract(dest, from, to);
}

// Just past the token that starts at the place: a quoted string with its quotes, a name or
// number, or one character.
textloc token_end(textloc at) {
  const strings* text = line_of(at.file, at.line);
  // A place whose line is gone, or that lies outside its line, comes back unchanged. A cut from a
  // place to its own token end is then empty, not an error.
  if (text == nullptr) return at;
  const strings& line = *text;
  int32_t k = at.column - 1;  // 0-based
  if (k < 0 || k >= line.length) return at;
  const char c = line.text[k];
  auto word = [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == '.';
  };
  if (c == '\'' || c == '"') {
    ++k;
    while (k < line.length && line.text[k] != c) ++k;
    // Steps over the closing quote. When the line ends before one is found, k is now length + 1,
    // and the min below brings it back to the line's end.
    ++k;
  } else if (word(c)) {
    while (k < line.length && word(line.text[k])) ++k;
  } else {
    ++k;
  }
  // Turns the 0-based index just past the token into a 1-based column: for a name in columns 1 and
  // 2, k stops at 2 and the result is column 3.
  at.column = std::min(k, line.length) + 1;
  return at;
}

// The end of what the item read, taking in a closing parenthesis that follows it on its line.
textloc end_with_paren(const ppde_item& item) {
  textloc at = token_end(item.value.position);
  const strings* text = line_of(at.file, at.line);
  if (text == nullptr) return at;
  const strings& line = *text;
  int32_t k = at.column - 1;
  while (k < line.length && line.text[k] == ' ') ++k;
  // k is the 0-based index of the parenthesis, so its own column is k + 1 and the place past it is
  // k + 2. In "T )" the token ends at column 2, k moves on to 2, and the result is column 4.
  // Without a parenthesis the skipped blanks are not taken in.
  if (k < line.length && line.text[k] == ')') at.column = k + 2;
  return at;
}

void trim(strings& s) {
  // The right end is found first and bounds the scan from the left, so a text of blanks only ends
  // with n and k both 0 and gives an empty result.
  int32_t n = s.length;
  while (n > 0 && s.text[n - 1] == ' ') --n;
  int32_t k = 0;
  while (k < n && s.text[k] == ' ') ++k;
  strings out{};
  strings_substring(out, s, k + 1, n - k);
  strings_moveto(s, out);
}

// A report label: blanks around it and one pair of enclosing parentheses removed.
void label_text(strings& s) {
  trim(s);
  // The length test keeps a lone parenthesis from counting as both ends. "(U)" becomes "U". Blanks
  // just inside the parentheses stay, because trimming happens before they are removed.
  if (s.length >= 2 && s.text[0] == '(' && s.text[s.length - 1] == ')') {
    strings out{};
    strings_substring(out, s, 2, s.length - 2);
    strings_moveto(s, out);
  }
}

void set_title_to(parsectx& pc, const textloc& end) {
  rdplot_state& st = pc.plots;
  // The title is always cut from the keyword that new_plotrec noted, so it can be set again with a
  // later end as more of the statement is read; each call replaces the previous title.
  cut(current().title, st.keyword, end);
}

// ---- Makers -------------------------------------------------------------------------------

void new_timerec(parsectx& pc) {
  rdplot_state& st = pc.plots;
  plot_time_table& t = T().times;
  // Growth is by a fifth plus 10, so an empty table gets room too: capacity 0 becomes 10 and 10
  // becomes 22.
  if (t.count == t.capacity)
    plot_resize(t, t.count, static_cast<uint16_t>(t.capacity * 6 / 5 + 10));
  ++t.count;
  plot_time& r = t(t.count);
  // The section decides whether the record belongs to monitors, so the section must be set before
  // a time record is made.
  r.monitor = st.section == in_monitors ? 1 : 0;
  // From here on, new plots and added times go to this record. Numbers start at 1, which leaves 0
  // to mean that no time clause has been met. The cycle form is cleared here, so rdplot_fortime
  // sets it only after this call.
  st.time = t.count;
  st.cycle_form = false;
}

void raise_latest(double time) {
  if (time > T().lastplot) T().lastplot = time;
}

void add_time(parsectx& pc, double time, const ppde_item* at) {
  rdplot_state& st = pc.plots;
  plot_time& r = T().times(st.time);
  // The limit holds for one time record and is tested before the append. It also bounds the loop
  // in rdplot_bytime, which adds its times through this function.
  if (r.times.length >= rdplot_max_times) err(at, "More than 100000 Plot Times");
  vectord_one_more(r.times, time);
  raise_latest(time);
}

// A plot record and its plot domain record, as the statement of the item starts them.
void new_plotrec(parsectx& pc, uint8_t kind, uint16_t points, const ppde_item* at, bool painted,
                 uint8_t data_flag) {
  rdplot_state& st = pc.plots;
  pde& p = *P();
  plotdat& t = T();
  // Noted before anything else because the titles of this statement are cut from this place.
  st.keyword = at->value.position;
  // size_work gets this as a dimension, so a problem without variables still counts one field.
  st.fields = p.nvars > 0 ? p.nvars : 1;
  const uint16_t number = plot_one_more(t.plots);
  plot& r = t.plots(number);
  r.index = number;
  r.kind = kind;
  r.owner = &p;
  // The script's options give the starting values here. The modifiers of the statement run later
  // and override them, as LOG(n) does for the limit and NOMERGE for the merge flag.
  r.log_limit = p.scr->opt.loglimit;
  if (p.scr->opt.notips != 0) r.flags |= plot_flag_notips;
  if (p.scr->opt.printmerge != 0) r.flags |= plot_flag_merge;
  if (painted) r.flags |= plot_flag_painted;
  // Each plot goes into one of three lists. Monitors take whatever is declared in their section,
  // export kinds included; exports have a list of their own only in the plots section; anything
  // else falls to the general list.
  vectorn* list = &t.list;
  if (st.section == in_monitors) {
    list = &t.monitors;
    r.flags |= plot_flag_monitor;
  } else if (st.section == in_plots && plot_is_export(kind)) {
    list = &t.exports;
  }
  // Keeps the place in whichever list was chosen. A history is entered a second time, in the
  // histories list, and that place is not kept.
  r.list_position = static_cast<uint16_t>(vectorn_one_more(*list, number));
  if (kind == plot_history) vectorn_one_more(t.histories, number);
  // Work arrays have one slot per mode, and one slot when no modes are set. Only the outer sizes
  // are fixed here: the number of expressions is not known yet, so the inner ones follow in
  // rdplot_onedplot. Histories get data3 in rdplot_packhist.
  const int32_t modes = p.solv->opt.modes > 0 ? p.solv->opt.modes : 1;
  switch (kind) {
    case plot_elevation:
    case plot_grid:
    case plot_vector: vector4d_new(r.data4, modes, modes); break;
    case plot_contour:
    case plot_surface: vector3d_new(r.data3, modes, modes); break;
    default: break;
  }
  plot_domain& d = t.domains(plot_one_more(t.domains));
  // The box comes from the mesh unless a zoom or a cutting plane clears this flag later.
  d.box_from_mesh = 1;
  d.grid[0] = points;
  d.surface_flag = data_flag;
  if (p.timedep != 0) {
    // In a time dependent problem a plot must join a time record, so a FOR clause or its like has
    // to come first. rdplot_starthists makes a record when the script has none.
    if (st.time == 0) err(at, "No Plot Time Specified");
    vectorn_one_more(t.times(st.time).plots, number);
  }
}

// Appends the expression of the item with its script text, which runs from after the item
// before it (an opening parenthesis or a comma) to end.
void add_expression(ppde_item& item, const ppde_item& before, const textloc& end) {
  plot& r = current();
  trees_one_more(r.exprs, taken(item));
  strings text{};
  // The item before the expression is a single character, so one column further on is the first
  // place of the expression's own text. Any blanks there go in the trim.
  textloc from = before.value.position;
  from.column += 1;
  cut(text, from, end);
  trim(text);
  strings_one_more(r.expr_texts, text);
  strings_free(text);
}

textloc after(const ppde_item& item) {
  textloc at = item.value.position;
  at.column += 1;
  return at;
}

// The expressions of a statement written as keyword ( e1, e2, ... ) with all its items, the
// title up to and with the closing parenthesis.
void all_expressions(parsectx& pc, ppde_item* const* items, int count) {
  // Items 1 and 2 are the keyword and the opening parenthesis, then expressions and separators
  // alternate. For two expressions these are items 3 and 5, bounded by items 2, 4 and 6, with the
  // closing parenthesis at 2 + 2 * 2 = 6.
  for (int k = 0; k < count; ++k)
    add_expression(*items[3 + 2 * k], *items[2 + 2 * k], items[4 + 2 * k]->value.position);
  set_title_to(pc, after(*items[2 + 2 * count]));
}

bool integrated(uint8_t kind) {
  // The script-wide option reaches these three kinds only. The INTEGRATE modifier in
  // rdplot_plotmods sets the same flag without looking at the kind.
  return P()->scr->opt.plotintegrate != 0 &&
         (kind == plot_contour || kind == plot_surface || kind == plot_elevation);
}

// An expression of a list whose end the parser has not reached: it ends where the token that
// follows it starts.
void next_listed(parsectx& pc, ppde_item* const* items) {
  add_expression(*items[3], *items[2], token_end(items[3]->value.position));
  // The title is recut for each expression of the list, so after the last one it runs from the
  // keyword through the whole list.
  set_title_to(pc, end_with_paren(*items[3]));
}

void start_listed(parsectx& pc, ppde_item* const* items, uint8_t kind, uint16_t points) {
  new_plotrec(pc, kind, points, items[1], false, 0);
  if (integrated(kind)) current().flags |= plot_flag_integrate;
  next_listed(pc, items);
}

// ---- Statements ---------------------------------------------------------------------------

}  // namespace
void rdplot_startmons(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  rdplot_state& st = pc.plots;
  st.section = in_monitors;
  // The zoom, region and cutting-plane clauses of the section read the domain's bounds and the
  // region boxes, so the bounding call comes ahead of them.
  domain_bound_regions(D());
}

void rdplot_startplots(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  rdplot_state& st = pc.plots;
  st.section = in_plots;
  domain_bound_regions(D());
  // Starts the latest plot time over, so the times of monitors declared before this point do not
  // count towards it.
  T().lastplot = 0;
}

void rdplot_starthists(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdplot_state& st = pc.plots;
  st.section = in_plots;
  // Histories may stand in a script without any time clause. One record at the start time is then
  // made, so that new_plotrec finds one to join. The section is set above because new_timerec
  // reads it.
  if (T().times.count == 0) {
    new_timerec(pc);
    add_time(pc, P()->starttime, items[1]);
  }
}

void rdplot_startctour(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  pde& p = *P();
  new_plotrec(pc, plot_contour, p.scr->opt.contourgrid, items[1], p.scr->opt.painted != 0,
              p.scr->opt.painted);
  if (integrated(plot_contour)) current().flags |= plot_flag_integrate;
  all_expressions(pc, items, 1);
}

void rdplot_startsurf(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  pde& p = *P();
  new_plotrec(pc, plot_surface, p.scr->opt.surfacegrid, items[1], p.scr->opt.painted != 0, 1);
  plot& r = current();
  if (integrated(plot_surface)) r.flags |= plot_flag_integrate;
  // The default viewpoint is copied when the surface starts, so a default set later through
  // rdplot_plotview0 does not reach this plot, while a view clause of its own replaces the copy.
  for (int k = 0; k < 3; ++k) r.viewpoint[k] = T().viewpoint[k];
  all_expressions(pc, items, 1);
}
namespace {

void grid(parsectx& pc, ppde_item* const* items, uint8_t kind, uint16_t points, int count) {
  new_plotrec(pc, kind, points, items[1], P()->scr->opt.paintgrid != 0, 0);
  all_expressions(pc, items, count);
}

}  // namespace
void rdplot_startgrid(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // Two expressions, one for each coordinate of the plane, put the closing parenthesis at item 6.
  // The three-dimensional form below has three, which puts it at item 8, and asks for no points.
  grid(pc, items, plot_grid, P()->decl.ngrid, 2);
}
void rdplot_startgrid3(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  grid(pc, items, plot_grid3, 0, 3);
}

void rdplot_startvec2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_plotrec(pc, plot_vector, P()->scr->opt.vectorgrid, items[1], false, 1);
  data().vector = 1;
  all_expressions(pc, items, 2);
  // The two components are one vector, with the text of both.
  plot& r = current();
  trees* v = trees_new(trees_op::vector, items[3]->value.position);
  v->nargs = 2;
  // The vector node takes over both component trees. The list is then cut to one entry without
  // freeing the second tree, which now hangs under the node.
  v->slot[1] = r.exprs[1];
  v->slot[2] = r.exprs[2];
  r.exprs[1] = v;
  r.exprs.length = 1;
  strings text{};
  // The text runs from after the opening parenthesis to the closing one, so VECTOR(U, V) gets the
  // single text "U, V". Texts and expressions must stay equal in number, so the second text is
  // freed and the count set to 1.
  cut(text, after(*items[2]), items[6]->value.position);
  trim(text);
  strings_moveto(strlist_entry(r.expr_texts, 1), text);
  strings_free(strlist_entry(r.expr_texts, 2));
  r.expr_texts.count = 1;
}

void rdplot_startvec1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_plotrec(pc, plot_vector, P()->scr->opt.vectorgrid, items[1], false, 1);
  data().vector = 1;
  all_expressions(pc, items, 1);
}

void rdplot_startflow2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_plotrec(pc, plot_flow, P()->scr->opt.contourgrid, items[1], false, 0);
  all_expressions(pc, items, 2);
}

void rdplot_startsummary(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_plotrec(pc, plot_summary, 0, items[1], false, 0);
  strings_copyto(current().title, "SUMMARY");
}

void rdplot_labeledsummary(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_plotrec(pc, plot_summary, 0, items[1], false, 0);
  strings_moveto(current().title, items[3]->value.text);
}

void rdplot_startelev(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  start_listed(pc, items, plot_elevation, P()->scr->opt.elevationgrid);
}
void rdplot_nextelev(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  next_listed(pc, items);
}
void rdplot_startcdf(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  start_listed(pc, items, plot_cdf, P()->plt->opt.cdfgrid);
}
void rdplot_starttecp(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // Refused before start_listed runs, so no plot record is made for it.
  if (P()->order == 3) err(items[1], "Can't Generate TECPLOT Output from CUBIC basis");
  start_listed(pc, items, plot_tecplot, 0);
  current().flags |= plot_flag_merge;
}
void rdplot_starttable(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  start_listed(pc, items, plot_table_export, P()->scr->opt.contourgrid);
}
void rdplot_starttransfer(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  start_listed(pc, items, plot_transfer, P()->scr->opt.contourgrid);
}
void rdplot_nextexport(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  next_listed(pc, items);
}

void rdplot_histarg1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  const pde& p = *P();
  // A staged problem qualifies without time dependence, since either gives the history something
  // to run along. The test comes before the record is made.
  if (p.stages == 0 && p.timedep == 0)
    err(items[1], "Problem is neither time dependent nor staged.");
  start_listed(pc, items, plot_history, 0);
}
void rdplot_histarg2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  next_listed(pc, items);
}
namespace {

void history_point(parsectx& pc, const ppde_item& point) {
  double xyz[3] = {0, 0, 0};
  rdexpr_read_point(pc, point, xyz);
  // Coordinates that the point does not fill in stay 0. The number of points collected here sets
  // the size of the work array in rdplot_packhist.
  point3d_one_more(current().history_points, point3d{xyz[0], xyz[1], xyz[2]});
}
}  // namespace
void rdplot_histat(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  history_point(pc, *items[4]);
}
void rdplot_nextat1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  history_point(pc, *items[2]);
}
void rdplot_nextat2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  history_point(pc, *items[3]);
}
namespace {

// ---- The end of a statement ---------------------------------------------------------------

void share_domain() {
  plot& r = current();
  // Until this runs, the plot and its domain record belong together only by both being the last of
  // their tables; the number stored here is the lasting link. The modifiers write through data(),
  // so it has to come after them.
  r.domain = plot_assign_plot_mesh(T().domains);
}

}  // namespace
void rdplot_packplot(parsectx&, ppde_item&, ppde_item* const* items, int) {
  plot& r = current();
  // In three dimensions a field plot needs a cutting plane or a surface. ON a region alone sets
  // neither, so a contour with just that is still refused. Elevations run along a line, and the
  // other kinds let through are drawn or written without a plane.
  const plot_domain& d = data();
  // A summary lists report values and draws no field, so it needs no plane.
  if (three_d() && d.cut == 0 && d.surface == 0 && r.kind != plot_elevation &&
      r.kind != plot_grid3 && r.kind != plot_summary && !plot_is_export(r.kind))
    err(items[2], "2D Localization Required");
  share_domain();
}
namespace {

// Per expression a list of values per point: history points (at least one) for a history,
// the variables of the problem otherwise.
void size_work(vector3d& w, int32_t expressions, int32_t per) {
  // With 2 expressions and 3 fields, w gets 2 entries with room for 3 lists each.
  vector3d_resize(w, expressions, expressions);
  for (int32_t e = 1; e <= expressions; ++e) vector2d_resize(w(e), per, per);
}

}  // namespace
void rdplot_onedplot(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdplot_state& st = pc.plots;
  set_title_to(pc, after(*items[2]));
  plot& r = current();
  // Runs when the expression list is complete, because its length is a dimension. Kinds that use
  // no data4 have length 0 and pass the loop untouched.
  for (int32_t m = 1; m <= r.data4.length; ++m) size_work(r.data4(m), r.exprs.length, st.fields);
}

void rdplot_packhist(parsectx&, ppde_item&, ppde_item* const*, int) {
  plot& r = current();
  if (r.kind == plot_history) {
    // A history without AT points still needs one slot for its values.
    const int32_t points = r.history_points.count > 0 ? r.history_points.count : 1;
    size_work(r.data3, r.exprs.length, points);
  }
  share_domain();
}
namespace {

// ---- Modifiers ----------------------------------------------------------------------------

bool elevation_like(const plot& r) { return r.kind == plot_elevation || r.kind == plot_history; }

uint8_t log_code(const plot& r, const char* word, bool& known) {
  known = true;
  const bool line = elevation_like(r);
  // The codes are three bits, the first axis in the highest: LOGLINLOG is entry 5, binary 101. The
  // short words depend on the plot. On a line plot LOG is 2, the second axis, while on a field
  // plot it is 1, the third. LOGLIN is 4 on a line plot and 6, both plane axes, on a field plot.
  const std::string w = word;
  if (w == "LOG" || w == "LINLOG") return line ? 2 : 1;
  if (w == "LOGLIN") return line ? 4 : 6;
  if (w == "LINLIN" || w == "LINLINLIN") return 0;
  if (w == "LOGLOG" || w == "LOGLOGLOG") return 7;
  static const char* const three[] = {"LINLINLIN", "LINLINLOG", "LINLOGLIN", "LINLOGLOG",
                                      "LOGLINLIN", "LOGLINLOG", "LOGLOGLIN", "LOGLOGLOG"};
  for (uint8_t k = 0; k < 8; ++k)
    if (w == three[k]) return k;
  known = false;
  return 0;
}

}  // namespace
void rdplot_plotmods(parsectx&, ppde_item&, ppde_item* const* items, int) {
  plot& r = current();
  const char* word = strings_text(items[2]->value.ident->name);
  static const struct {
    const char* name;
    uint32_t flag;
  } flags[] = {
      {"INTEGRATE", plot_flag_integrate},
      {"RGSTEREO", plot_flag_rgstereo},
      {"XSTEREO", plot_flag_xstereo},
      {"PSTEREO", plot_flag_pstereo},
      {"MESH", plot_flag_mesh},
      {"NORM", plot_flag_norm},
      {"INTERACTIVE", plot_flag_interactive},
      {"NOTIPS", plot_flag_notips},
      {"PAINTED", plot_flag_painted},
      {"PAINT", plot_flag_painted},
      {"EMF", plot_flag_emf},
      {"MERGE", plot_flag_merge},
  };
  const std::string w = word;
  for (const auto& f : flags) {
    // The comparison is exact, so the identifier's name has to be in capitals by now. Words are
    // tried in turn as flags, colours and scales, and a word that fits none ends in the error.
    if (w == f.name) {
      r.flags |= f.flag;
      return;
    }
  }
  if (w == "NOMERGE") {
    // Takes back the merge flag that new_plotrec may have set from the script's options.
    r.flags &= ~static_cast<uint32_t>(plot_flag_merge);
    return;
  }
  if (w == "MONO" || w == "GRAY") {
    r.color_mode = 1;
    return;
  }
  if (w == "BLACK") {
    r.color_mode = 2;
    return;
  }
  bool known = false;
  uint8_t code = log_code(r, word, known);
  // Tested before the code is stored, since log_code also returns 0, a valid linear code, for an
  // unknown word.
  if (!known) err(items[2], "Illegal Name");
  r.log_code = code;
}

void rdplot_pplotmods(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  plot& r = current();
  if (std::string(strings_text(items[2]->value.ident->name)) != "LOG")
    err(items[2], "Illegal Name");
  bool known = false;
  // The word is known to be LOG here, so only the code matters. The value in parentheses replaces
  // the limit taken from the script's options.
  r.log_code = log_code(r, "LOG", known);
  r.log_limit = rounded16(pc, *items[4]);
}

void rdplot_plotvals(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[2], "Illegal Name");
}
namespace {

// The text of an AS item: a string, or an identifier's name.
void string_or_name(strings& dest, const ppde_item& item) {
  // The ident pointer tells the two forms apart: when it is set the name comes from the identifier
  // record, otherwise from the item's own text.
  if (item.value.ident != nullptr)
    strings_copyto(dest, item.value.ident->name);
  else
    strings_copyto(dest, item.value.text);
}

}  // namespace
void rdplot_plotas(parsectx&, ppde_item&, ppde_item* const* items, int) {
  string_or_name(current().title, *items[3]);
}

void rdplot_printformat(parsectx&, ppde_item&, ppde_item* const* items, int) {
  plot& r = current();
  strings_copyto(r.format, items[3]->value.text);
  r.format_pos = items[3]->value.position;
  r.flags |= plot_flag_format;
}

void rdplot_plotprint(parsectx&, ppde_item&, ppde_item* const*, int) {
  current().flags |= plot_flag_print;
}
void rdplot_pronly(parsectx&, ppde_item&, ppde_item* const*, int) {
  // Sets the print flag as well, so that a FILE clause after it passes the test in
  // rdplot_printfile.
  current().flags |= plot_flag_print_only | plot_flag_print;
}
namespace {

void print_counts(uint16_t n, uint16_t m) {
  plot& r = current();
  r.flags |= plot_flag_print;
  r.print_counts[0] = n;
  r.print_counts[1] = m;
  r.print_counts[2] = 0;
}
}  // namespace
void rdplot_printnum(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  uint16_t n = rounded16(pc, *items[4]);
  // A single count serves both directions, so PRINT(20) means 20 by 20.
  print_counts(n, n);
}
void rdplot_printnum2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  uint16_t n = rounded16(pc, *items[4]);
  print_counts(n, rounded16(pc, *items[6]));
}
void rdplot_printstar(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[3], "* option no longer supported.\nUse PRINT or TRANSFER");
}

void rdplot_printfile(parsectx&, ppde_item&, ppde_item* const* items, int) {
  plot& r = current();
  const bool own = r.kind == plot_cdf || r.kind == plot_table_export || r.kind == plot_transfer;
  // PRINT has to stand before FILE in the statement, because the flag is tested as the clause is
  // read. The three kinds named above may take a file name without it.
  if ((r.flags & plot_flag_print) == 0 && !own) err(items[2], "PRINT not specified");
  strings_copyto(r.file_name, items[3]->value.text);
  r.flags |= plot_flag_file;
}

void rdplot_pointspec1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  data().grid[0] = rounded16(pc, *items[3]);
}
void rdplot_pointspec2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  data().grid[0] = rounded16(pc, *items[4]);
  data().grid[1] = rounded16(pc, *items[6]);
}
void rdplot_pointspec3(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // The first two counts sit at the same items in both forms. The second argument only fills the
  // parameter list, as the callee does not use it.
  rdplot_pointspec2(pc, *items[1], items, 0);
  data().grid[2] = rounded16(pc, *items[8]);
}
namespace {

// The clause from item first to the end of item last.
void clause_text(const ppde_item* first, const ppde_item* last) {
  plot& r = current();
  // The first clause that yields a text keeps its place; later ones of the same statement leave it
  // alone. With ZOOM followed by ON, the text is that of ZOOM.
  if (r.zoom_text.length > 0) return;
  cut(r.zoom_text, first->value.position, token_end(last->value.position));
  trim(r.zoom_text);
}

}  // namespace
void rdplot_zoomonly(parsectx&, ppde_item&, ppde_item* const*, int) {
  current().flags |= plot_flag_zoom_only;
}
namespace {

// The zoom box lo .. lo + size in the first axes; the boxes touching counts as overlapping.
void zoom(parsectx& pc, ppde_item* const* items, int axes) {
  double v[6];
  // The values come as all the low corners, then all the sizes. ZOOM(1, 2, 3, 4) reads v = 1, 2,
  // 3, 4 and gives x from 1 to 4 and y from 2 to 6.
  for (int k = 0; k < 2 * axes; ++k) v[k] = rdexpr_constize(pc, *items[4 + k]);
  plot_domain& d = data();
  const bounds& b = D().bound;
  const double lo[3] = {b.xmin, b.ymin, b.zmin};
  const double hi[3] = {b.xmax, b.ymax, b.zmax};
  // Entries 0 to 2 are the low corner and 3 to 5 the high one. All are cleared first, so with two
  // axes the third holds no values from an earlier clause.
  for (int k = 0; k < 3; ++k) d.box[k] = d.box[k + 3] = 0;
  for (int k = 0; k < axes; ++k) {
    d.box[k] = v[k];
    d.box[k + 3] = v[k] + v[k + axes];
  }
  // The 2-axis box is checked in a plane domain only; the 3-axis box (refused in a plane
  // domain) in all three axes.
  if (!three_d() || axes == 3) {
    for (int k = 0; k < axes; ++k)
      if (d.box[k] > hi[k] || d.box[k + 3] < lo[k]) err(items[2], "Empty ZOOM Box");
  }
  d.zoomed = 1;
  d.box_from_mesh = 0;
  plot& r = current();
  r.flags |= plot_flag_zoom_x | plot_flag_zoom_y;
  if (axes == 3) r.flags |= plot_flag_zoom_z;
  clause_text(items[2], items[4 + 2 * axes]);
}

}  // namespace
void rdplot_plotzoom(parsectx& pc, ppde_item&, ppde_item* const* items, int) { zoom(pc, items, 2); }
void rdplot_plotzoom3(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  if (!three_d()) err(items[2], "3D ZOOM Box in 2D geometry");
  zoom(pc, items, 3);
}
namespace {

void view(parsectx& pc, double target[3], ppde_item* const* items) {
  target[0] = rdexpr_constize(pc, *items[4]);
  target[1] = rdexpr_constize(pc, *items[5]);
  // The third angle is given in degrees and stored in radians, measured from the other end of the
  // quarter circle: 30 becomes pi/2 - pi/6, about 1.047. The first two values are stored as they
  // come.
  target[2] = pi / 2 - rdexpr_constize(pc, *items[6]) * pi / 180;
}
}  // namespace
void rdplot_plotview(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  view(pc, current().viewpoint, items);
}
void rdplot_plotview0(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  view(pc, T().viewpoint, items);
}
namespace {

// RANGE(a, b) with its trees at lo and hi.
void range(ppde_item* const* items, int lo, bool fixed) {
  plot& r = current();
  // A second range in the same statement replaces the first, so the trees already held are freed
  // before the new ones are taken.
  r.range_low = trees_free(r.range_low);
  r.range_high = trees_free(r.range_high);
  r.range_low = taken(*items[lo]);
  r.range_high = taken(*items[lo + 1]);
  if (fixed) r.flags |= plot_flag_fixed_range;
}
}  // namespace
void rdplot_plotrange(parsectx&, ppde_item&, ppde_item* const* items, int) {
  range(items, 3, false);
}
void rdplot_ploterange(parsectx&, ppde_item&, ppde_item* const* items, int) {
  range(items, 4, false);
}
void rdplot_plotfrange(parsectx&, ppde_item&, ppde_item* const* items, int) {
  range(items, 4, true);
}
void rdplot_plotefrange(parsectx&, ppde_item&, ppde_item* const* items, int) {
  range(items, 5, true);
}
namespace {

void report(trees* tree, strings& label) {
  plot& r = current();
  // Works on the caller's string in place. Label and tree are then appended together, which keeps
  // entry k of both lists on the same report; a null tree stands for a line of text without a
  // value.
  label_text(label);
  strings_one_more(r.report_labels, label);
  trees_one_more(r.reports, tree);
}

}  // namespace
void rdplot_plotreport0(parsectx&, ppde_item&, ppde_item* const* items, int) {
  strings label{};
  // Without an AS name the label is the script text between the keyword and the end of the
  // expression; label_text then strips the parentheses around it.
  cut(label, token_end(items[1]->value.position), token_end(items[2]->value.position));
  report(taken(*items[2]), label);
  strings_free(label);
}
void rdplot_plotreport(parsectx&, ppde_item&, ppde_item* const* items, int) {
  strings label{};
  string_or_name(label, *items[4]);
  report(taken(*items[2]), label);
  strings_free(label);
}
void rdplot_stringreport1(parsectx&, ppde_item&, ppde_item* const* items, int) {
  report(nullptr, items[2]->value.text);
}
void rdplot_stringreport2(parsectx&, ppde_item&, ppde_item* const* items, int) {
  report(nullptr, items[3]->value.text);
}
namespace {

// ---- Where a plot lies --------------------------------------------------------------------

}  // namespace
void rdplot_fromto1d(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  plot_domain& d = data();
  plot_path& l = d.path;
  d.line = 1;
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
  rdexpr_read_point(pc, *items[3], a);
  rdexpr_read_point(pc, *items[5], b);
  const bounds& g = D().bound;
  // Both ends go through bounding_in_grid with the domain's box before the path is built. The
  // arrays start at 0, so a point in a plane domain carries z = 0.
  point3d pa = bounding_in_grid(g, point3d{a[0], a[1], a[2]});
  point3d pb = bounding_in_grid(g, point3d{b[0], b[1], b[2]});
  const double from[3] = {pa.x, pa.y, pa.z}, to[3] = {pb.x, pb.y, pb.z};
  pgrid1_set_path(l, from, to, three_d());
}
namespace {

void upper(strings& s) {
  for (int32_t k = 0; k < s.length; ++k)
    s.text[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.text[k])));
}

void not_a_name(const ppde_item* at, const strings& name, const char* what) {
  std::string text = strings_text(name);
  text += what;
  err(at, text.c_str());
}

// The plot domain box in x and y from region k's bounding box.
void region_box(uint16_t k) {
  plot_domain& d = data();
  // Only x and y are taken over; entries 2 and 5, the z range, are left as they were.
  const rect3d& b = D().regions(k).box;
  d.region = k;
  d.box[0] = b.xlo;
  d.box[1] = b.ylo;
  d.box[3] = b.xhi;
  d.box[4] = b.yhi;
}

}  // namespace
void rdplot_ploton(parsectx&, ppde_item&, ppde_item* const* items, int) {
  const ppde_item* at = items[3];
  strings name{};
  strings_copyto(name, at->value.text);
  strings_scope hold(name);
  // The same clause names a boundary for an elevation and a region for other kinds. Both searches
  // return a number from 1, with 0 for no match, and the error shows the name as the script has
  // it.
  if (current().kind == plot_elevation) {
    uint16_t k = edges_find_loop_name(D().loops, name);
    if (k == 0) not_a_name(at, at->value.text, " is not a Boundary Name.");
    data().boundary = k;
  } else {
    uint16_t k = regions_find_region_name(D().regions, name);
    if (k == 0) not_a_name(at, at->value.text, " is not a Region Name.");
    region_box(k);
  }
  clause_text(items[2], items[3]);
}

void rdplot_plotonnum(parsectx&, ppde_item&, ppde_item* const* items, int) {
  if (current().kind == plot_elevation) err(items[2], "Illegal PLOT Qualifier");
  const int32_t k = items[4]->value.integer;
  // Checked as a 32-bit number before the cast below, which would otherwise fold a large number
  // into the valid range.
  if (k < 1 || k > D().regions.count) {
    strings number{};
    strings_scope hold(number);
    strings_copyto(number, std::to_string(k).c_str());
    not_a_name(items[4], number, " is not a Region Name.");
  }
  region_box(static_cast<uint16_t>(k));
  clause_text(items[2], items[4]);
}
namespace {

void surface_forms_allowed(const ppde_item* at) {
  if (current().kind == plot_elevation || !three_d()) err(at, "Illegal PLOT Qualifier");
}

void horizontal(plot_domain& d) {
  plot_cut& c = d.cutplane;
  // Resets the whole cut first, so nothing of an earlier cutting plane remains. The axes are then
  // plain x and y under an upward normal.
  c = plot_cut{};
  c.plane[2] = 1;
  c.axis1[0] = 1;
  c.axis2[1] = 1;
}

}  // namespace
void rdplot_plotonsurfnum(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  surface_forms_allowed(items[2]);
  data().surface = rounded16(pc, *items[4]);
  horizontal(data());
  clause_text(items[2], items[4]);
}

void rdplot_plotonsurfname(parsectx&, ppde_item&, ppde_item* const* items, int) {
  surface_forms_allowed(items[2]);
  const strlist& names = D().surface_names;
  strings name{};
  strings_scope hold(name);
  strings_copyto(name, items[4]->value.text);
  upper(name);
  uint16_t found = 0;
  // Stops at the first match, so of two surfaces with one name the lower number wins. Surfaces are
  // numbered from 1, and 0 is left for not found.
  for (int32_t k = 1; k <= names.count && found == 0; ++k)
    if (strings_compare_case(strlist_entry(names, k), name) == 0) found = static_cast<uint16_t>(k);
  if (found == 0) err(items[4], "UNKNOWN SURFACE NAME.");
  data().surface = found;
  horizontal(data());
  clause_text(items[2], items[4]);
}
namespace {

// The plane e1 - e2 = 0 of a cut: parameters put in, simplified, reduced to a x + b y + c z
// + d = 0 with a unit normal; it must be linear in the coordinates and meet the grid box.
void cut_by(ppde_item* const* items, int lhs, const ppde_item* clause) {
  pde& p = *P();
  trees* t = trees_new(trees_op::subop, items[lhs]->value.position);
  t->nargs = 2;
  t->slot[1] = taken(*items[lhs]);
  t->slot[2] = taken(*items[lhs + 2]);
  t = treemods_copy_params(&p, t, 0);
  uint8_t changed = 0;
  t = treesimp_simplify(t, 0, &changed);
  double c[4] = {0, 0, 0, 0};
  // The coefficients go to c, with the constant last: Z = 2 gives 0, 0, 1, -2. A result other than
  // null means the equation is not linear in the coordinates.
  const trees* bad = treemods_planar_fault(c, t, 1.0);
  // Freed before the test because err does not return. After this bad is only compared with null
  // and must not be followed.
  trees_free(t);
  const double norm = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  // Written as a negation so that a norm that is not a number fails too. A norm of 0 means no
  // coordinate is left in the equation, as in 1 = 2.
  if (bad != nullptr || !(norm > 0)) err(clause, "Illegal PLOT Qualifier");
  // The constant is divided as well, which keeps the plane in place: 2*X = 1 goes from 2, 0, 0, -1
  // to 1, 0, 0, -0.5.
  for (double& v : c) v /= norm;
  const bounds& b = D().bound;
  double low = 0, high = 0;
  bool first = true;
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of corner choose the high or low bound per axis: corner 5, binary 101, is
    // xmax, ymin, zmax. A linear function takes its extremes at the corners, so eight values are
    // enough.
    const double x = corner & 1 ? b.xmax : b.xmin, y = corner & 2 ? b.ymax : b.ymin,
                 z = corner & 4 ? b.zmax : b.zmin;
    const double s = c[0] * x + c[1] * y + c[2] * z + c[3];
    low = first || s < low ? s : low;
    high = first || s > high ? s : high;
    first = false;
  }
  // The plane misses the box when all corners lie strictly on one side. For z from 0 to 1 and Z =
  // 2 the values run from -2 to -1, so the clause is refused; a plane that just touches passes.
  if (low > 0 || high < 0) err(clause, "Illegal PLOT Qualifier");
  plot_domain& d = data();
  plot_cut& k = d.cutplane;
  k = plot_cut{};
  for (int i = 0; i < 4; ++i) k.plane[i] = c[i];
  // Exact comparison with 0 decides whether the plane stands across a coordinate axis. plane_axis
  // is then 1, 2 or 3, and 0 for a slanting plane.
  const bool fx = c[1] == 0 && c[2] == 0, fy = c[0] == 0 && c[2] == 0, fz = c[0] == 0 && c[1] == 0;
  d.plane_axis = fx ? 1 : fy ? 2 : fz ? 3 : 0;
  if (fx) {
    k.axis1[1] = 1, k.axis2[2] = 1;
  } else if (fy) {
    k.axis1[0] = 1, k.axis2[2] = 1;
  } else if (fz) {
    k.axis1[0] = 1, k.axis2[1] = 1;
  } else {
    // The second axis is the upward direction in the plane, the first completes a right-hand
    // frame with the normal.
    double up[3] = {-c[2] * c[0], -c[2] * c[1], 1 - c[2] * c[2]};
    // Cannot be 0 here, since a vertical normal was handled as the z case. For the normal 0.6, 0,
    // 0.8 the upward vector is -0.48, 0, 0.36 with length 0.6, so axis2 is -0.8, 0, 0.6 and axis1
    // comes out as 0, 1, 0.
    const double u = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    for (int i = 0; i < 3; ++i) k.axis2[i] = up[i] / u;
    const double* a = k.axis2;
    k.axis1[0] = a[1] * c[2] - a[2] * c[1];
    k.axis1[1] = a[2] * c[0] - a[0] * c[2];
    k.axis1[2] = a[0] * c[1] - a[1] * c[0];
  }
  // This flag is what satisfies the plane test in rdplot_packplot.
  d.cut = 1;
  d.box_from_mesh = 0;
  clause_text(clause, items[lhs + 2]);
}

}  // namespace
void rdplot_plotonsurfeqn(parsectx&, ppde_item&, ppde_item* const* items, int) {
  surface_forms_allowed(items[2]);
  // The word SURFACE moves the equation one item to the right, hence 4 here and 3 in the form
  // without it.
  cut_by(items, 4, items[2]);
}
void rdplot_plotoneqn(parsectx&, ppde_item&, ppde_item* const* items, int) {
  cut_by(items, 3, items[2]);
}
namespace {

// ---- Plot times ---------------------------------------------------------------------------

bool is_time_name(const strings& name) {
  const strlist& names = rdexpr_coordnames();
  // Time is the fourth coordinate name, and the list is read at each call, so the word accepted
  // follows the names in force.
  return names.count >= 4 && strings_compare_case(strlist_entry(names, 4), name) == 0;
}

}  // namespace
void rdplot_fortime(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdplot_state& st = pc.plots;
  const strings& name = items[2]->value.ident->name;
  if (strings_compare_case(strings_text(name), "CYCLE") == 0) {
    new_timerec(pc);
    T().times(st.time).cycle = rounded16(pc, *items[3]);
    // Set after new_timerec, which clears it. A cycle record holds a step count and no times, so
    // rdplot_nextime and rdplot_bytime refuse to add to it.
    st.cycle_form = true;
    return;
  }
  if (!is_time_name(name)) err(items[2], "Illegal name");
  new_timerec(pc);
  add_time(pc, rdexpr_constize(pc, *items[3]), items[3]);
}

void rdplot_fortimet(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_timerec(pc);
  add_time(pc, rdexpr_constize(pc, *items[3]), items[3]);
}

void rdplot_nextime(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdplot_state& st = pc.plots;
  if (st.cycle_form) err(items[2], "Mixed Plot Time Forms");
  add_time(pc, rdexpr_constize(pc, *items[2]), items[2]);
}

// BY d TO e: from the last time, steps of d while short of e by more than a tenth of a step,
// then e. A step that does not bring the times nearer e would never end.
void rdplot_bytime(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdplot_state& st = pc.plots;
  if (st.cycle_form) err(items[2], "Mixed Plot Time Forms");
  const double step = rdexpr_constize(pc, *items[3]);
  const double end = rdexpr_constize(pc, *items[5]);
  if (step == 0) err(items[3], "ZERO INTERVAL");
  plot_time& r = T().times(st.time);
  const double last = r.times.length > 0 ? r.times(r.times.length) : 0;
  // Also catches a step of the wrong sign, an end equal to the last time, and a step too small to
  // change the last time. The negation lets a value that is not a number fail as well.
  if (!(std::fabs(end - (last + step)) < std::fabs(end - last)))
    err(items[3], "BY Interval Does Not Lead To The TO Time");
  const double sign = step > 0 ? 1 : -1;
  // Multiplying by the sign lets one test serve both directions. From 0 BY 1 TO 3.05 adds 1 and 2;
  // 3 is not below 2.95, so it is dropped and 3.05 follows, which avoids two times almost on top
  // of each other.
  for (double t = last + step; sign * t < sign * end - 0.1 * std::fabs(step); t += step)
    add_time(pc, t, items[3]);
  add_time(pc, end, items[3]);
}
