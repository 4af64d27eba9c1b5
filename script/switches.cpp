// switches: the option table and the SELECT, ALIAS, DEBUG and PRINT actions.
#include "script/switches.h"
#include "assembly/sysdat.h"
#include "graphics/windat.h"
#include "script/ctrldat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/textin.h"
#include "graphics/gfxfont.h"
#include "plots/plot.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/rdexpr.h"
#include "script/rdpde.h"
#include "script/scrdat.h"
#include "solve/solvdat.h"
#include "symbolic/symdat.h"
#include "symbolic/trees.h"

namespace {

// The setters and actions that store into the problem go through this reference, looked up afresh
// at each use. pdedat_current must therefore point to a problem, and the parts named in a field
// path (solv, sys, ctl, plt, scr, sym) must exist before the option is set.
pde& P() { return *pdedat_current; }

using V = switches_value;
using C = parsectx;

// A 16-bit count takes 0 to 65535 unless its meaning narrows it; a 32-bit field takes its
// whole value, which the 16-bit form would wrap.
#define W16R(NAME, FIELD, LOW, HIGH)                                                \
  {                                                                                 \
    NAME, [](C&, const V& x) { P().FIELD = static_cast<uint16_t>(x.w); }, LOW, HIGH \
  }
// The bounds are what keeps the trip through the signed x.w lossless: 40000 arrives there as
// -25536, and the cast back to uint16_t restores 40000.
#define W16(NAME, FIELD) W16R(NAME, FIELD, 0, 65535)
// selectlist tests these bounds before the setter runs, so 3000000000 is refused here and not
// stored as the saturated 2147483647.
#define W32(NAME, FIELD)                                                \
  {                                                                     \
    NAME, [](C&, const V& x) { P().FIELD = x.l; }, INT32_MIN, INT32_MAX \
  }
// Leaves low and high at their infinite defaults, so selectlist makes no range test and the setter
// gets the double with its fraction.
#define REAL(NAME, FIELD)                         \
  {                                               \
    NAME, [](C&, const V& x) { P().FIELD = x.v; } \
  }
// The flag comes from the truncated number, so 0.9 stores 0 while 1 stores 1. A bare name counts
// as 1 and switches the option on.
#define ONOFF(NAME, FIELD)                            \
  {                                                   \
    NAME, [](C&, const V& x) { P().FIELD = x.onoff; } \
  }
// Stores 1 for a value of 0 and 2 for a value of 1, so an explicit off is distinct from a field
// that still holds 0.
#define TRI(NAME, FIELD)                          \
  {                                               \
    NAME, [](C&, const V& x) { P().FIELD = x.b; } \
  }
// The value is not looked at; naming the option is enough. CUBIC and ORDER = 3 both leave 3 in the
// same field.
#define SET(NAME, FIELD, VALUE)                   \
  {                                               \
    NAME, [](C&, const V&) { P().FIELD = VALUE; } \
  }

}  // namespace

// selectlist searches these rows with an exact, case-sensitive comparison, tests the bounds and
// then calls the setter. Several names may write one field, and then the later one in the script
// wins: MONO and GRAY both put 1 in colormode, BLACK puts 2 or 0 there. A new count needs bounds
// that fit its field, because the setters themselves cast without a test.
const switches_option switches_options[] = {
    W16("NGRID", decl.ngrid),
    W16("NGRIDX", decl.ngridx),
    W16("NGRIDY", decl.ngridy),
    W16("NGRIDZ", decl.ngridz),
    W16("STAGES", stages),
    W16("ITERATE", solv->opt.iterate),
    W16("NEWTON", solv->opt.newton),
    W16("NRUPDATE", solv->opt.nrupdate),
    W16("LINUPDATE", solv->opt.linupdate),
    W16("AREA_CUTOFF", sys->opt.area_cutoff),
    W16("GRIDLIMIT", solv->opt.gridlimit),
    W16("INITGRIDLIMIT", solv->opt.initgridlimit),
    W16("CONTOURGRID", scr->opt.contourgrid),
    W16("SURFACEGRID", scr->opt.surfacegrid),
    W16("VECTORGRID", scr->opt.vectorgrid),
    W16("ELEVATIONGRID", scr->opt.elevationgrid),
    W16("EXPORTGRID", plt->opt.exportgrid),
    W16("CDFGRID", plt->opt.cdfgrid),
    W16("COLORCYCLE", plt->opt.colorcycle),
    W16("LOGLIMIT", scr->opt.loglimit),
    W16R("ORDER", order, 1, 3),
    W16("TORDER", ctl->opt.torder),
    W16("CONTOURS", plt->opt.contours),
    W16("SUBSPACE", solv->opt.subspace),
    W16("FINDERBINS", ctl->opt.finderbins),
    W32("DEADTIME", solv->opt.deadtime),
    W32("OPTION", ctl->opt.option),
    {"DELAY", [](C&, const V& x) { P().ctl->opt.delay = static_cast<uint8_t>(x.w & 0xff); }, 0,
     255},
    REAL("ASPECT", decl.aspect),
    REAL("CHANGECLAMP", solv->opt.changeclamp),
    REAL("CHANGELIM", solv->opt.changelim),
    REAL("COERSCE", ctl->opt.coersce),
    REAL("CONTROL2", solv->opt.control2),
    // The first time step; 0 leaves it to the time integration.
    {"DELTAT", [](C&, const V& x) { P().deltat = x.v; }, 0, HUGE_VAL, true},
    {"ENDTIME",
     [](C& pc, const V& x) {
       // Stored ahead of the call, so the new end time is already in the problem when
       // rdexpr_set_timerange runs. This is the one setter in the table that needs the parse
       // context.
       P().endtime = x.v;
       rdexpr_set_timerange(pc, true);
     }},
    REAL("ERRFAC", ctl->opt.errfac),
    REAL("EXTRAP", solv->opt.extrap),
    REAL("GRIDARC", decl.gridarc),
    REAL("HYSTERESIS", sys->opt.hysteresis),
    REAL("MERGERR", solv->opt.mergerr),
    REAL("MINNLSTEP", ctl->opt.minnlstep),
    REAL("NLSLOPE1", ctl->opt.nlslope1),
    REAL("NLSLOPE2", ctl->opt.nlslope2),
    REAL("OVERSHOOT", solv->opt.overshoot),
    REAL("OVERSPLIT", solv->opt.oversplit),
    REAL("SENSITIVITY", sys->opt.sensitivity),
    REAL("STARTTIME", starttime),
    REAL("TCENTER", sys->opt.tcenter),
    REAL("TGROWTH", solv->opt.tgrowth),
    REAL("UPFACTOR", sym->opt.upfactor),
    {"DEADSHARE", [](C&, const V& x) { P().decl.deadshare = static_cast<float>(x.v); }},
    {"DELAMINATE", [](C&, const V& x) { pdedat_delaminate = x.v; }},
    {"LEGLIMIT3", [](C&, const V&) {}},
    ONOFF("AUTOHIST", solv->opt.autohist),
    ONOFF("AUTOSTAGE", ctl->opt.autostage),
    ONOFF("BUSYMON", plt->opt.busymon),
    ONOFF("CDFDOUBLE", plt->opt.cdfdouble),
    ONOFF("CDFEXTEND", ctl->opt.cdfextend),
    ONOFF("CSE", sym->opt.cse),
    ONOFF("CURVEGRID", ctl->opt.curvegrid),
    ONOFF("CURVEALL", ctl->opt.curveall),
    ONOFF("DENSE", sys->opt.dense),
    ONOFF("EISPACK", solv->opt.eispack),
    ONOFF("FILLIN", ctl->opt.fillin),
    ONOFF("FIRSTPARTS", sym->opt.firstparts),
    ONOFF("FIXDT", solv->opt.fixdt),
    ONOFF("FULLERR", sys->opt.fullerr),
    ONOFF("HARDMONITOR", plt->opt.hardmonitor),
    ONOFF("ROOTERR", ctl->opt.rooterr),
    ONOFF("MERGE", solv->opt.merge),
    ONOFF("MOVING", sys->opt.moving),
    ONOFF("NBCMEASURE", sys->opt.nbcmeasure),
    ONOFF("NONLINEAR", sys->opt.nonlinear),
    ONOFF("NOTIFY_DONE", ctl->opt.notify_done),
    ONOFF("NOTIPS", scr->opt.notips),
    ONOFF("PAINTED", scr->opt.painted),
    ONOFF("PAINTGRID", scr->opt.paintgrid),
    ONOFF("PAUSEPLOTS", plt->opt.pauseplots),
    ONOFF("PLANKING", ctl->opt.planking),
    ONOFF("PLOTINTEGRATE", scr->opt.plotintegrate),
    ONOFF("PLOTMESHUPDATE", ctl->opt.plotmeshupdate),
    ONOFF("PRINTMERGE", scr->opt.printmerge),
    ONOFF("QUANTIZE", ctl->opt.quantize),
    ONOFF("REGRID", solv->opt.regrid),
    ONOFF("REORDER", sys->opt.reorder),
    ONOFF("ROLLTABLE", ctl->opt.rolltable),
    ONOFF("SCALING", sys->opt.scaling),
    ONOFF("SMOOTHINIT", solv->opt.smoothinit),
    ONOFF("STATUSGRID", ctl->opt.statusgrid),
    ONOFF("SURFPLOTS", ctl->opt.surfplots),
    ONOFF("SYMSCALE", ctl->opt.symscale),
    ONOFF("THERMAL_COLORS", plt->opt.thermal_colors),
    ONOFF("TRIGINIT", solv->opt.triginit),
    ONOFF("UPWIND", sym->opt.upwind),
    {"DRAWTEXT", [](C&, const V& x) { gfx_setdrawtext(x.onoff); }},
    TRI("ATAPRECON", sys->opt.ataprecon),
    TRI("BIPRECON", sys->opt.biprecon),
    TRI("DIPRECON", sys->opt.diprecon),
    TRI("ICCG", sys->opt.iccg),
    TRI("FILL_LU", sys->opt.fill_lu),
    TRI("FORCEGRID", ctl->opt.forcegrid),
    TRI("LANCZOS", sys->opt.lanczos),
    TRI("PRECONDITION", sys->opt.precondition),
    TRI("VANDENBERG", sys->opt.vandenberg),
    TRI("CURVATURE_ERROR", sys->opt.curvature_error),
    TRI("GALERKIN_ERROR", sys->opt.galerkin_error),
    TRI("CENTER_ERROR", sys->opt.center_error),
    // A script can lower the node limit, never raise it.
    {"NODELIMIT",
     [](C&, const V& x) { P().solv->opt.nodelimit = std::min(P().solv->opt.nodelimit, x.l); }, 1,
     INT32_MAX},
    // The subspace of the modes, eight more than they, is a 16-bit count too.
    {"MODES",
     [](C&, const V& x) {
       // The row's upper bound leaves room for the eight extra: 65527 + 8 = 65535, the largest
       // uint16_t.
       P().solv->opt.modes = static_cast<uint16_t>(x.w);
       P().eigen = x.w > 0 ? 1 : 0;
       rdpde_enable_name("LAMBDA");
     },
     0, 65527},
    {"USEVOLJ", [](C&, const V&) { rdpde_enable_name("VOLJ"); }},
    {"FONT", [](C&, const V& x) { windat_allfonts(*P().win, static_cast<uint8_t>(x.w & 0xff)); }, 0,
     255},
    {"BANDLU",
     [](C&, const V& x) {
       // A count of 0 returns before anything is stored, so the solver choice, the dense flag and
       // the band count stay as they were.
       if (x.w <= 0) return;
       P().sys->opt.bandlu = 2;
       P().sys->opt.dense = 1;
       // A bare BANDLU arrives as 1 and takes the default of 10, while BANDLU = 6 takes 6. An
       // explicit 1 cannot be told from the bare name and gives 10 too.
       P().decl.bandcount = static_cast<uint16_t>(x.w > 1 ? x.w : 10);
     },
     0, 65535},
    {"NONSYMMETRIC", [](C&, const V& x) { P().sys->opt.symmetric = x.onoff != 0 ? 0 : 1; }},
    SET("CUBIC", order, 3),
    SET("QUADRATIC", order, 2),
    SET("SIMPLEX", order, 1),
    SET("RGSTEREO", plt->opt.stereo, 9),
    SET("XSTEREO", plt->opt.stereo, 10),
    SET("MONO", plt->opt.colormode, 1),
    SET("GRAY", plt->opt.colormode, 1),
    {"BLACK", [](C&, const V& x) { P().plt->opt.colormode = x.onoff != 0 ? 2 : 0; }},
    SET("EMF", plt->opt.metafile, 0),
    SET("WMF", plt->opt.metafile, 1),
    SET("OVERLAY", ctl->opt.overlay, 1),
    SET("HEX", ctl->opt.hex, 1),
};
// Computed here because the header declares the array without a size, so sizeof would not work in
// the files that include it.
const int switches_option_count =
    static_cast<int>(sizeof switches_options / sizeof switches_options[0]);

#undef W16R
#undef W16
#undef W32
#undef REAL
#undef ONOFF
#undef TRI
#undef SET

namespace {

// The DEBUG flags: the problem's selector (or none, -1) and a selector a module reads.
struct debug_flag {
  const char* name;
  // Index into the current problem's debug array; -1 marks a flag that has no place there.
  int selector;
  // Stores the value outside the problem's array, or is null when the flag has no such copy.
  void (*module)(uint8_t value);
};

// A row may fill the problem's array, a module's flag or both: SOLVE does the first, TEXTIN the
// second, READ both. TRANSFER and XFER are two names for one module flag. A row with -1 and a null
// module would be accepted and do nothing.
const debug_flag debug_flags[] = {
    {"BUILDEQ", pdedat_debug_buildeq, nullptr},
    {"COUPLING", pdedat_debug_coupling, nullptr},
    {"DOMAIN", pdedat_debug_domain, [](uint8_t v) { pdedat_modules.domain = v; }},
    {"EDGES", pdedat_debug_edges, [](uint8_t v) { pdedat_modules.edges = v; }},
    {"FEAT", pdedat_debug_feat, nullptr},
    {"FINDER", pdedat_debug_finder, [](uint8_t v) { pdedat_modules.finder = v; }},
    {"FITTING", pdedat_debug_fitting, nullptr},
    {"FORMULAS", pdedat_debug_formulas,
     [](uint8_t v) { pdedat_modules.formulas[0] = pdedat_modules.formulas[1] = v; }},
    {"GRID", pdedat_debug_grid, nullptr},
    {"LOADING", pdedat_debug_loading, nullptr},
    {"MAP", pdedat_debug_map, nullptr},
    {"MEASURE", pdedat_debug_measure, nullptr},
    {"MODES", pdedat_debug_modes, nullptr},
    {"PLOT", pdedat_debug_plot, nullptr},
    {"READ", pdedat_debug_read, [](uint8_t v) { pdedat_modules.read = v; }},
    {"REFINE", pdedat_debug_refine, nullptr},
    {"SOLVE", pdedat_debug_solve, nullptr},
    {"SPARSECG", pdedat_debug_sparsecg, nullptr},
    {"SPARSEMX", pdedat_debug_sparsemx, nullptr},
    {"SYMTAB", pdedat_debug_symtab, [](uint8_t v) { pdedat_modules.symtab = v; }},
    {"TEXTIN", -1, [](uint8_t v) { textin_debug = v; }},
    {"TIMEDEP", pdedat_debug_timedep, nullptr},
    {"TREECLAS", pdedat_debug_treeclas, [](uint8_t v) { pdedat_modules.treeclas = v; }},
    {"TREEDIF", pdedat_debug_treedif, nullptr},
    {"TREELOCS", -1, [](uint8_t v) { pdedat_modules.treelocs = v; }},
    {"TREEMODS", pdedat_debug_treemods, nullptr},
    {"TREES", pdedat_debug_trees, [](uint8_t v) { pdedat_modules.trees = v; }},
    {"TREESIMP", pdedat_debug_treesimp, [](uint8_t v) { pdedat_modules.treesimp = v; }},
    {"TREEVAL", pdedat_debug_treeval, [](uint8_t v) { pdedat_modules.treeval = v; }},
    {"TRANSFER", -1, [](uint8_t v) { pdedat_modules.transfer = v; }},
    {"XFER", -1, [](uint8_t v) { pdedat_modules.transfer = v; }},
};

// Gives the callers a plain C string to compare. An item without an identifier ends in
// vem_fatal_text with the caller's trap text, and the line after it relies on that call not
// returning.
const char* name_of(const ppde_item& item, const char* trap) {
  if (item.value.ident == nullptr) vem_fatal_text(trap);
  return strings_text(item.value.ident->name);
}

// Writes only when debug_stream yields a stream, so callers need no test of their own. The format
// must hold exactly one %s, for the name.
void debug_line(const char* format, const char* name) {
  if (FILE* d = debug_stream()) std::fprintf(d, format, name);
}

// ERRLIM has no row in switches_options. The actions that take a value must ask this before they
// call selectlist, which would report the name as an undefined selector.
bool is_errlim(const ppde_item& name) {
  return std::strcmp(name_of(name, "BAD SELECT"), "ERRLIM") == 0;
}

// The mask keeps the lowest eight bits whatever the sign: 256 gives 0 and -1 gives 255.
uint8_t low8(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

}  // namespace

// Prepares every form at once, so a setter just picks the one its field takes. For 1.0, w and l
// are 1, b is 2 and onoff is 1; for 0.0, b is 1 and onoff is 0. For 70000, l keeps 70000 while w
// holds 70000 - 65536 = 4464, which is why 16-bit options need their bounds tested first.
switches_value switches_value_of(double v) {
  // Truncated in 64 bits and cut to the field's width, so no value is out of range.
  double t = std::isfinite(v) ? std::trunc(std::clamp(v, -9.2e18, 9.2e18)) : 0.0;
  // An int64_t reaches about 9.22e18, so the clamp keeps this conversion defined. NaN and the
  // infinities have become 0 by now, though v still carries them.
  auto whole = static_cast<int64_t>(t);
  switches_value x{};
  x.v = v;
  x.w = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xffff));
  // A count beyond 32 bits saturates: a wrapped one could turn a huge limit negative.
  x.l = static_cast<int32_t>(std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX));
  x.b = static_cast<uint8_t>(low8(x.w) + 1);
  x.onoff = pdedat_setif(x.b, 1);
  return x;
}

namespace {

// "NGRID must be between 0 and 65535: found -5"; a bound that is not finite is left out.
[[noreturn]] void out_of_range(const switches_option& o, double value, const textloc& at) {
  // snprintf cuts a longer message at this size instead of writing past it.
  char text[160];
  // A one-sided range takes one of the shorter forms below: DELTAT = -1 reads "DELTAT must be at
  // least 0: found -1".
  if (std::isfinite(o.low) && std::isfinite(o.high))
    std::snprintf(text, sizeof text, "%s must be between %.15g and %.15g: found %.15g", o.name,
                  o.low, o.high, value);
  else if (std::isfinite(o.low))
    std::snprintf(text, sizeof text, "%s must be at least %.15g: found %.15g", o.name, o.low,
                  value);
  else
    std::snprintf(text, sizeof text, "%s must be at most %.15g: found %.15g", o.name, o.high,
                  value);
  // The function is declared noreturn, so this call must not come back.
  pdedat_parse_err(pdedat_current, at, text);
}

}  // namespace

// For a value that the script does not spell out: a range error then points at the name.
void selectlist(parsectx& pc, const ppde_item& name, double value) {
  selectlist(pc, name, value, name.value.position);
}

// Scans the table in order and tests the bounds before the setter is called, so a refused value
// leaves the problem unchanged. The name's own position serves the unknown-name error, while at
// serves the range error.
void selectlist(parsectx& pc, const ppde_item& name, double value, const textloc& at) {
  VEM_TRACE("selectlist_0");
  const char* text = name_of(name, "BAD SELECT");
  for (int k = 0; k < switches_option_count; ++k) {
    const switches_option& o = switches_options[k];
    if (std::strcmp(o.name, text) != 0) continue;
    // A value that is not a number fits no range.
    const bool ranged = std::isfinite(o.low) || std::isfinite(o.high);
    // Counts are judged by what they will store: ORDER = 3.9 becomes 3 and passes, and NGRID =
    // -0.5 becomes 0 and passes. DELTAT is marked real, so -0.5 is compared as it stands and
    // refused.
    const double stored = o.real ? value : std::trunc(value);
    if (ranged && !(stored >= o.low && stored <= o.high)) out_of_range(o, value, at);
    // Receives the untruncated value, because the options set from v need the fraction; the
    // integer forms are truncated again inside.
    o.set(pc, switches_value_of(value));
    return;
  }
  // Reached only when no row matched. The name goes to the debug stream first, since the error
  // message itself does not contain it.
  debug_line("BAD SELECT: %s\n", text);
  pdedat_parse_err(pdedat_current, name.value.position, "Undefined SELECTOR");
}

// Looks the flag up in debug_flags and passes the same value to both destinations the row names.
// With READ and 3, the problem's entry and the module flag both become 3.
void dbsetter(const ppde_item& flag, uint8_t value) {
  VEM_TRACE("dbsetter_0");
  const char* text = name_of(flag, "BAD DEBUG");
  for (const debug_flag& f : debug_flags) {
    if (std::strcmp(f.name, text) != 0) continue;
    // The test keeps the -1 of module-only flags from being used as an array index.
    if (f.selector >= 0) P().debug[f.selector] = value;
    if (f.module != nullptr) f.module(value);
    return;
  }
  debug_line("BAD DEBUG: %s\n", text);
  pdedat_parse_err(pdedat_current, flag.value.position, "BAD DEBUG FLAG");
}

// The action for a name without a value: the name is the item at index 2, and 1.0 stands for on.
void switches_selector(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  selectlist(pc, *items[2], 1.0);
}

// The action for a name with an expression, at index 4. ERRLIM is turned into a definition and
// returns early; for other names the expression is reduced to a constant at once, so later changes
// to what it refers to have no effect on the option.
void switches_selectval(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("switches_selectval_0");
  if (is_errlim(*items[2])) {
    // The error limit is an ordinary definition, evaluated where it is used.
    rdexpr_define_name(pc, result, *items[2], *items[4]);
    return;
  }
  // Taken in a statement of its own, so the position is read before rdexpr_constize works on the
  // same item. As arguments of one call the two would have no fixed order.
  const textloc at = rdexpr_start_of(*items[4]);
  selectlist(pc, *items[2], rdexpr_constize(pc, *items[4]), at);
}

// The action for a name followed directly by a number, at index 3, which needs no evaluation.
void switches_selectlit(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("switches_selectlit_0");
  ppde_item& literal = *items[3];
  if (is_errlim(*items[2])) {
    // rdexpr_define_name is handed an expression item in switches_selectval, so the bare number is
    // wrapped in a constant tree first. The number and its position are read before the tree is
    // stored.
    literal.value.tree = trees_new_real(literal.value.real, literal.value.position);
    rdexpr_define_name(pc, result, *items[2], literal);
    return;
  }
  selectlist(pc, *items[2], literal.value.real, literal.value.position);
}

// The axis is the item at index 4 and its new name the text at index 6. An axis other than X, Y, Z
// or T matches nothing, and the text then stays with its item.
void switches_selectalias(parsectx&, ppde_item&, ppde_item* const* items, int) {
  const char* axis = name_of(*items[4], "BAD SELECT");
  // The order is that of the problem's axisname array: Z is found at k = 2 and renames
  // axisname[2].
  const char* const axes[4] = {"X", "Y", "Z", "T"};
  for (int k = 0; k < 4; ++k) {
    if (std::strcmp(axis, axes[k]) != 0) continue;
    strings& alias = P().axisname[k];
    // Releases the name from an earlier alias of the same axis, which the assignment below would
    // otherwise lose.
    strings_free(alias);
    alias = items[6]->value.text;
    // The text now belongs to the problem; emptying the item leaves a single owner.
    items[6]->value.text = strings{};
    return;
  }
}

void switches_setdebug(parsectx&, ppde_item&, ppde_item* const* items, int) {
  dbsetter(*items[2], 1);
}

// The integer is cut to eight bits, so 256 switches the flag off just as 0 does.
void switches_setdebugint(parsectx&, ppde_item&, ppde_item* const* items, int) {
  dbsetter(*items[2], low8(items[4]->value.integer));
}

// Stores straight into the problem's array, with the same result as dbsetter with GRID and 1,
// since that row has no module flag.
void switches_setdbgrid(parsectx&, ppde_item&, ppde_item* const*, int) {
  P().debug[pdedat_debug_grid] = 1;
}

void switches_setdbgridint(parsectx&, ppde_item&, ppde_item* const* items, int) {
  P().debug[pdedat_debug_grid] = low8(items[4]->value.integer);
}

// MATRIX is the one name known here. Another name is noted on the debug stream and parsing goes
// on, whereas an unknown DEBUG flag is a parse error.
void switches_setprint(parsectx&, ppde_item&, ppde_item* const* items, int) {
  const char* text = name_of(*items[2], "BAD PRINT");
  if (std::strcmp(text, "MATRIX") == 0)
    P().decl.printmatrix = 1;
  else
    debug_line("BAD PRINT: %s\n", text);
}

void switches_setpgrid(parsectx&, ppde_item&, ppde_item* const*, int) {
  P().solv->opt.printgrid = 1;
}
