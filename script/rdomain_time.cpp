// rdomain_time: the TIME section gives the time range; the end of the script checks that the
// problem is complete: a time range for a time-dependent problem, a domain, and no FOR loop
// left open.
#include "script/rdomain.h"

#include <cstdio>

#include "domain/domain.h"
#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/rdexpr.h"
#include "script/rdpde.h"
#include "symbolic/forloops.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"

namespace {

pde* P() { return pdedat_current; }

void start(parsectx& pc, ppde_item& value) {
  if (rdexpr_timerange(pc)) pdedat_parse_err(P(), value.value.position, "TIME RANGE DUPLICATION");
  P()->starttime = rdexpr_constize(pc, value);
  rdexpr_set_timerange(pc, true);
  P()->decl.timedeclared = 1;
}

// The checks of a complete script; at is where the script ends.
void final_checks(parsectx& pc, const textloc& at) {
  VEM_TRACE("final_checks_0");
  pde& p = *P();
  rdexpr_tcheck(pc, at, false);
  if (p.dom == nullptr || p.dom->edges.count == 0)
    pdedat_parse_err(&p, at, "No BOUNDARIES Specified");
  const formulas* f = p.sym->defs;
  if (f != nullptr && f->loops.depth > 0)
    pdedat_parse_err(&p, f->loops.at(f->loops.depth).position, "Unclosed FOR loop");
}

void note(const char* line) {
  if (FILE* d = debug_stream()) std::fputs(line, d);
}

}  // namespace

void rdomain_tstart2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  start(pc, *items[2]);
}
void rdomain_tstart1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  start(pc, *items[1]);
}

void rdomain_tend2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  const textloc at = items[2]->value.position;
  P()->endtime = rdexpr_constize(pc, *items[2]);
  rdexpr_set_timedep(at);
}

// The first step of the run: a step that does not move time forward is refused.
void rdomain_tby2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  const textloc at = rdexpr_start_of(*items[2]);
  const double step = rdexpr_constize(pc, *items[2]);
  if (!(step > 0)) {
    char text[96];
    std::snprintf(text, sizeof text, "The time step BY must be positive: found %g", step);
    pdedat_parse_err(P(), at, text);
  }
  P()->deltat = step;
}

void rdomain_haltdt(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  P()->haltstep = rdexpr_constize(pc, *items[3]);
}

void rdomain_uncoded_end(parsectx&, ppde_item&, ppde_item* const* items, int) {
  P()->decl.endpos = items[1]->value.position;
}

void rdomain_end_key(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  final_checks(pc, items[2]->value.position);
}
void rdomain_end_key1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  final_checks(pc, items[2]->value.position);
}

// A script may end with its file: the same checks run, except while a configuration file
// is read for itself (it need not describe a problem).
void rdomain_eof_end(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  note("EOF END!\n");
  if (!rdpde_reading_configuration(pc)) final_checks(pc, items[2]->value.position);
}

void rdomain_diegasp(parsectx&, ppde_item&, ppde_item* const*, int) { note("DIE,  GASP!\n"); }
