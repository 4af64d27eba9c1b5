// rdexpr: the statement actions of expressions, declarations, definitions, equations,
// constraints and script loops, and the helpers the other action modules share. Every
// routine works on the problem being parsed (pdedat_current); every refusal is a parse
// error at the offending item.
#pragma once

#include <cstdint>

#include "base/textin.h"
#include "problem/pdedat.h"
#include "script/ppde.h"
#include "script/rdpde.h"
#include "symbolic/symtab.h"

// What the expression actions keep between the reductions of one parse, in its context.
constexpr int rdexpr_max_loops = 64;
struct eqns;
struct rdexpr_state {
  bool in_equations;
  bool symbolic_integrals;
  bool time_derivative;
  bool timerange;
  int32_t region, layer;   // the definition context, 0 outside a block
  eqns* table;             // the equation table being filled
  bool initial_table;      // it is the initial-equation table
  int32_t eqnum;           // equations read since the section or group began
  symtab_idrec* function;  // the user function being defined
  int32_t argcount;
  int32_t stage_first;  // the parameter of the first value of the STAGED list read
  int32_t stage_count;
  rdpde_mark loops[rdexpr_max_loops];  // where each open loop's body starts in the input
};

// Fit kinds of the fits that are no opcode's: RESOLVE and FRONT expressions.
constexpr uint8_t rdexpr_fit_resolve = 200;
constexpr uint8_t rdexpr_fit_front = 201;

// ---- Helpers for the other action modules ---------------------------------------------

// The item's tree, which the item no longer holds.
trees* rdexpr_take(ppde_item& item);
// The parse error at the item's position.
[[noreturn]] void rdexpr_err(const ppde_item* item, const char* message);
// Simplifies and classifies the item's tree, which must be constant ("CONSTANT REQUIRED"
// at the item), evaluates it, frees it and clears the item's tree.
double rdexpr_constize(parsectx& pc, ppde_item& item);
// The same for a number of the domain, which may also vary with the stage: a tree that
// names a staged parameter or STAGE (directly or through parameters) and nothing else that
// varies takes its value at the current stage, and staged is set; otherwise as above.
double rdexpr_stageize(parsectx& pc, ppde_item& item, bool& staged);
// Where the text of the item's expression starts (the sign of "-5"): its leftmost node;
// the item itself keeps the place of its last symbol.
textloc rdexpr_start_of(const ppde_item& item);
// Sets up the coordinate system once per parse (the one selected so far, else the default
// cartesian one); a coordinate name that another name holds is "DUPLICATE COORDINATE NAME"
// at where.
void rdexpr_build_coords(parsectx& pc, pde* problem, const textloc& where);
void rdexpr_build_coords(parsectx& pc, pde* problem);
// Declares the entered record as the next variable.
void rdexpr_newvar(symtab_idrec* name, uint8_t scalar, uint8_t global, const textloc& where);
void rdexpr_tcheck(parsectx& pc, const textloc& where, bool take_end);
void rdexpr_set_timedep(const textloc& where);
[[noreturn]] void rdexpr_section_err(const textloc& where);
[[noreturn]] void trapargs(const textloc& where);
// Defines the name of the name item by the expression item's tree, as a definition
// statement does; result takes the expression's position.
void rdexpr_define_name(parsectx& pc, ppde_item& result, ppde_item& name, ppde_item& expression);
// The region and layer block the definitions are read in (0 outside), set by the region
// and layer actions.
void rdexpr_set_context(parsectx& pc, int32_t region, int32_t layer);
// The section flags of the expressions and the time-range flag of the time statements.
void rdexpr_clear_section_flags(parsectx& pc);
void rdexpr_set_timerange(parsectx& pc, bool seen);
bool rdexpr_timerange(parsectx& pc);
// The coordinates of a point item (VAL's second argument), given by the point actions.
using rdexpr_point_reader = void (*)(parsectx& pc, const ppde_item& point, double xyz[3]);
void rdexpr_set_point_reader(rdexpr_point_reader reader);
rdexpr_point_reader rdexpr_get_point_reader();
// The coordinates of a point item through the reader; none installed is a fatal trap.
void rdexpr_read_point(parsectx& pc, const ppde_item& point, double xyz[3]);

// The problem's identifier table (with its global scope), coordinate system and the list of
// coordinate names (seven entries), made when first asked for.
struct metrics;
symtab& rdexpr_ids();
metrics& rdexpr_metrics();
strlist& rdexpr_coordnames();
// The entry of a name among the problem's scopes (innermost first) and the globals.
symtab_idrec* rdexpr_find_name(const strings& name);

// ---- Expression actions -----------------------------------------------------------------

#define RDEXPR_ACTION(name) \
  void name(parsectx& pc, ppde_item& result, ppde_item* const* items, int n)
RDEXPR_ACTION(rdexpr_plus);
RDEXPR_ACTION(rdexpr_minus);
RDEXPR_ACTION(rdexpr_plusterm);
RDEXPR_ACTION(rdexpr_minusterm);
RDEXPR_ACTION(rdexpr_times);
RDEXPR_ACTION(rdexpr_divide);
RDEXPR_ACTION(rdexpr_power);
RDEXPR_ACTION(rdexpr_groupex);
RDEXPR_ACTION(rdexpr_groupif);
RDEXPR_ACTION(rdexpr_equalex);
RDEXPR_ACTION(rdexpr_commex);
RDEXPR_ACTION(rdexpr_relation1);
RDEXPR_ACTION(rdexpr_reland);
RDEXPR_ACTION(rdexpr_relor);
RDEXPR_ACTION(rdexpr_relnot);
RDEXPR_ACTION(rdexpr_ifex);
RDEXPR_ACTION(rdexpr_ifthenelse);
RDEXPR_ACTION(rdexpr_ifthenex);
RDEXPR_ACTION(rdexpr_vec2);
RDEXPR_ACTION(rdexpr_vec3);
RDEXPR_ACTION(rdexpr_variable);
RDEXPR_ACTION(rdexpr_indexed);
RDEXPR_ACTION(rdexpr_litint);
RDEXPR_ACTION(rdexpr_litflt);
RDEXPR_ACTION(rdexpr_onval);
RDEXPR_ACTION(rdexpr_offval);
RDEXPR_ACTION(rdexpr_literal);
RDEXPR_ACTION(rdexpr_lambdavar);
RDEXPR_ACTION(rdexpr_stagevar);
RDEXPR_ACTION(rdexpr_voljvar);
RDEXPR_ACTION(rdexpr_fcall1);
RDEXPR_ACTION(rdexpr_fcall2);
RDEXPR_ACTION(rdexpr_fcall2s);
RDEXPR_ACTION(rdexpr_fcall3);
RDEXPR_ACTION(rdexpr_valpt);
RDEXPR_ACTION(rdexpr_sumheader);
RDEXPR_ACTION(rdexpr_sumend);
RDEXPR_ACTION(rdexpr_sumstring);
RDEXPR_ACTION(rdexpr_intstring);
RDEXPR_ACTION(rdexpr_copystring);

// ---- Declarations, definitions, equations, constraints and loops ------------------------

RDEXPR_ACTION(rdexpr_titlestring);
RDEXPR_ACTION(rdexpr_startvar);
RDEXPR_ACTION(rdexpr_newvar1);
RDEXPR_ACTION(rdexpr_scalarvar);
RDEXPR_ACTION(rdexpr_newvarrg1);
RDEXPR_ACTION(rdexpr_newvarrg2);
RDEXPR_ACTION(rdexpr_newvarex1);
RDEXPR_ACTION(rdexpr_newvarex2);
RDEXPR_ACTION(rdexpr_buggervar);
RDEXPR_ACTION(rdexpr_errwtvar);
RDEXPR_ACTION(rdexpr_endvar);
RDEXPR_ACTION(rdexpr_startdef);
RDEXPR_ACTION(rdexpr_declare);
RDEXPR_ACTION(rdexpr_define);
RDEXPR_ACTION(rdexpr_deffunc);
RDEXPR_ACTION(rdexpr_defarg1);
RDEXPR_ACTION(rdexpr_defarg2);
RDEXPR_ACTION(rdexpr_lastarg);
RDEXPR_ACTION(rdexpr_fdefine);
RDEXPR_ACTION(rdexpr_sdefine);
RDEXPR_ACTION(rdexpr_stage1);
RDEXPR_ACTION(rdexpr_stage2);
RDEXPR_ACTION(rdexpr_stagex);
RDEXPR_ACTION(rdexpr_array1);
RDEXPR_ACTION(rdexpr_array2);
RDEXPR_ACTION(rdexpr_arrayx);
RDEXPR_ACTION(rdexpr_startiv);
RDEXPR_ACTION(rdexpr_startiniteq);
RDEXPR_ACTION(rdexpr_initial);
RDEXPR_ACTION(rdexpr_starteq);
RDEXPR_ACTION(rdexpr_groupeq);
RDEXPR_ACTION(rdexpr_equation);
RDEXPR_ACTION(rdexpr_equation2);
RDEXPR_ACTION(rdexpr_eqnum);
RDEXPR_ACTION(rdexpr_eqnum1);
RDEXPR_ACTION(rdexpr_startconstraint);
RDEXPR_ACTION(rdexpr_constraint1);
RDEXPR_ACTION(rdexpr_constraint2);
RDEXPR_ACTION(rdexpr_resolve1);
RDEXPR_ACTION(rdexpr_resolvewt);
RDEXPR_ACTION(rdexpr_frontdef);
RDEXPR_ACTION(rdexpr_repeater);
RDEXPR_ACTION(rdexpr_repeattoby);
RDEXPR_ACTION(rdexpr_repeatbyto);
RDEXPR_ACTION(rdexpr_endrepeat);
#undef RDEXPR_ACTION
