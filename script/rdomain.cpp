// rdomain: the COORDINATES section. The system is chosen and its coordinates built in the
// same statement, so a later section that needs them finds them set up.
#include "script/rdomain.h"

#include "assembly/sysdat.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "script/rdexpr.h"
#include "symbolic/metrics.h"
#include "symbolic/symtab.h"

namespace {

// Turns the parsed coordinate statements into the problem's coordinate setup. The
// rdomain_coordspec actions pass through dometric, which fixes the system and its dimension, and
// then build, which creates the coordinates; named stores the script's own axis names between the
// two. The shared name list holds the axes in entries 1 to 3, the time name in 4 and the frame
// velocities from 5, so time and velocity statements add to the same list. The velocity actions
// need the dimension already set.
pde* P() { return pdedat_current; }

[[noreturn]] void err(const ppde_item* item, const char* message) {
  pdedat_parse_err(P(), item->value.position, message);
}

// An n of 0 means that the script gave no dimension, so whatever nonzero dimension the system
// yields is accepted; otherwise the two must agree, and asking for 2 where the system yields 3 is
// an error. A system already set is refused first.
void dometric(parsectx& pc, const ppde_item* system, uint16_t n) {
  VEM_TRACE("dometric_0");
  metrics& m = rdexpr_metrics();
  if (m.coords_set != 0) rdexpr_section_err(system->value.position);
  if (system->value.ident == nullptr) vem_fatal_text("NO IDENTIFIER RECORD");
  uint16_t d = metrics_get_metric(m, system->value.ident->name, n, rdexpr_coordnames(), P(),
                                  system->value.position);
  if (d == 0 || (n > 0 && d != n)) err(system, "BAD COORDINATE SPECIFIER");
  rdexpr_clear_section_flags(pc);
  P()->decl.coordpos = system->value.position;
}

// Quoted names are upper-cased; identifiers arrive upper-cased from the reader.
void set_coordname(int32_t k, ppde_item* item) {
  strings& entry = strlist_entry(rdexpr_coordnames(), k);
  if (item->value.ident != nullptr) {
    strings_copyto(entry, item->value.ident->name);
    return;
  }
  strings_upstring(item->value.text);
  strings_free(entry);
  entry = item->value.text;
  // The entry now owns the characters; emptying the item leaves them a single owner.
  item->value.text = strings{};
}

void build(parsectx& pc, const ppde_item* system) {
  rdexpr_build_coords(pc, P(), system->value.position);
}

void named(parsectx& pc, ppde_item* const* items, uint16_t count) {
  dometric(pc, items[2], count);
  // Names stand at every second item after the system: with three names, k runs over items 4, 6
  // and 8.
  for (uint16_t k = 1; k <= count; ++k) set_coordname(k, items[2 + 2 * k]);
  build(pc, items[2]);
}

void velocities(ppde_item* const* items, int count, int n) {
  VEM_TRACE("velocities_0");
  pde& p = *P();
  if (count != p.dim) err(items[n], "Wrong Number of Velocities");
  for (int k = 1; k <= count; ++k) set_coordname(4 + k, items[2 + 2 * k]);
  p.sys->opt.moving = 1;
  p.decl.velocity = 1;
  symtab& table = rdexpr_ids();
  for (int i = 1; i <= p.dim; ++i) {
    // Velocity i follows the time name in the list, so in two dimensions the names stand in
    // entries 5 and 6.
    const strings& name = strlist_entry(rdexpr_coordnames(), 4 + i);
    const ppde_item* at = items[2 + 2 * i];
    const symtab_idrec* old = rdexpr_find_name(name);
    if (old != nullptr && old->kind != symtab_idkind::nullid) err(at, "MULTIPLY DEFINED");
    symtab_idrec* r =
        symtab_enterid(table.root(table.count), symtab_newidrec(name, strings_hashfn(name)));
    rdexpr_newvar(r, 0, 1, at->value.position);
  }
}

}  // namespace

void rdomain_coordspec0(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  dometric(pc, items[2], 0);
  build(pc, items[2]);
}

void rdomain_coordspec(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  dometric(pc, items[2], static_cast<uint16_t>(items[4]->value.integer));
  build(pc, items[2]);
}

void rdomain_coordspec1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  named(pc, items, 1);
}
void rdomain_coordspec2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  named(pc, items, 2);
}
void rdomain_coordspec3(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  named(pc, items, 3);
}

void rdomain_coordeq(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[4], "UNIMPLEMENTED");
}

void rdomain_coordtime(parsectx&, ppde_item&, ppde_item* const* items, int) {
  VEM_TRACE("rdomain_coordtime_0");
  set_coordname(4, items[4]);
  const strings& name = strlist_entry(rdexpr_coordnames(), 4);
  const symtab_idrec* old = rdexpr_find_name(name);
  // Naming time again is allowed when the name found is already coordinate 4; any other live
  // meaning of it is a duplicate.
  if (old != nullptr && old->kind != symtab_idkind::nullid &&
      !(old->kind == symtab_idkind::coordnam && old->number == 4))
    err(items[4], "DUPLICATE COORDINATE NAME");
  metrics_timecoord(rdexpr_metrics(), rdexpr_ids(), rdexpr_coordnames());
  P()->decl.timedeclared = 1;
}

void rdomain_coordvel1(parsectx&, ppde_item&, ppde_item* const* items, int n) {
  velocities(items, 1, n);
}
void rdomain_coordvel2(parsectx&, ppde_item&, ppde_item* const* items, int n) {
  velocities(items, 2, n);
}
void rdomain_coordvel3(parsectx&, ppde_item&, ppde_item* const* items, int n) {
  velocities(items, 3, n);
}
