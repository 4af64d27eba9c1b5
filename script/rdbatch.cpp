// rdbatch: batch-list actions. Each entry is checked as it is read: it must name an
// existing script, whose path is kept with the extension "pde".
#include "script/rdbatch.h"

#include <cstdio>

#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "symbolic/symtab.h"

namespace {

constexpr int batch_step = 10;

rdbatch_list* target;

rdbatch_list& list() {
  if (target == nullptr) vem_fatal_text("BATCH LIST NOT SET UP");
  return *target;
}

// Appends an empty entry, growing the names and states ten at a time.
strings& new_entry() {
  strlist& names = list().names;
  vectorb& states = list().states;
  if (names.count >= names.capacity) {
    strings_resize(names, names.count, names.capacity + batch_step);
    vectorb_resize(states, states.length, names.capacity);
  }
  strings_resize(names, names.count + 1, names.capacity);
  vectorb_resize(states, names.count, names.capacity);
  states.data[names.count - 1] = 0;
  strings& e = strlist_entry(names, names.count);
  strings_set_length(e, 0);
  return e;
}

strings& last_entry() { return strlist_entry(list().names, list().names.count); }

// An unquoted name is written with ":" and "\" as a drive and folder separators; on this
// system a backslash separates folders as "/" does.
void add_separator(strings& e, char c) { strings_append(e, c == '\\' ? '/' : c); }

// Rebuilds the last entry as a full script path and checks that the script exists.
void check_entry(const ppde_item& name) {
  VEM_TRACE("check_entry_0");
  strings& e = last_entry();
  strings dir{}, base{}, ext{}, path{};
  strings_scope hold_dir(dir), hold_base(base), hold_ext(ext), hold_path(path);
  strings_stripname(e, dir, base, ext);
  // Relative entries are taken from the directory of the batch list.
  if (dir.length == 0 || dir.text[0] != '/') strings_copyto(path, list().dir);
  strings_addto(path, dir);
  strings_addto(path, base);
  strings_addto(path, ".pde");
  strings_copyto(e, path);
  FILE* f = std::fopen(e.text, "r");
  if (f == nullptr) pdedat_parse_err(pdedat_current, name.value.position, "Missing File");
  std::fclose(f);
}

}  // namespace

void rdbatch_batchlist1(parsectx&, ppde_item&, ppde_item* const* items, int) {
  VEM_TRACE("rdbatch_batchlist1_0");
  // A running list shares its log with its entries; batch mode alone (switch B) only
  // means that no questions are asked, and a list may start under it.
  if (pdedat_batch_log != nullptr)
    pdedat_parse_err(pdedat_current, items[1]->value.position, "Nested Batch lists");
  pde* p = pdedat_current;
  rdbatch_list& l = list();
  strings_copyto(l.dir, p->directory);
  pdedat_batch_log = p->log;
  strings_free(l.names, true);
  vectorb_free(l.states);
  strings_resize(l.names, 0, batch_step);
  vectorb_resize(l.states, 0, batch_step);
}

void rdbatch_batchname(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdbatch_batchname_0");
  const ppde_item& it = *items[1];
  strings& e = new_entry();
  if (it.value.ident != nullptr)
    strings_copyto(e, it.value.ident->name);
  else
    strings_copyto(e, it.value.text);
  result.value.position = it.value.position;
}

void rdbatch_batchcat(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdbatch_batchcat_0");
  strings& e = last_entry();
  add_separator(e, static_cast<char>(items[2]->value.character));
  if (items[3]->value.ident != nullptr) strings_addto(e, items[3]->value.ident->name);
  result.value.position = items[3]->value.position;
}

void rdbatch_batchcat2(parsectx&, ppde_item& result, ppde_item* const* items, int) {
  VEM_TRACE("rdbatch_batchcat2_0");
  strings& e = last_entry();
  add_separator(e, ':');
  add_separator(e, '\\');
  if (items[4]->value.ident != nullptr) strings_addto(e, items[4]->value.ident->name);
  result.value.position = items[4]->value.position;
}

// An unquoted name that runs into a number ("run.5b") cannot be rebuilt from its tokens;
// running the part before the number would run another script.
void rdbatch_batchcut(parsectx&, ppde_item&, ppde_item* const* items, int) {
  VEM_TRACE("rdbatch_batchcut_0");
  pdedat_parse_err(pdedat_current, items[2]->value.position,
                   "Batch name broken by a number: write the name in quotes");
}

void rdbatch_batcheck1(parsectx&, ppde_item&, ppde_item* const* items, int) {
  VEM_TRACE("rdbatch_batcheck1_0");
  check_entry(*items[2]);
}

void rdbatch_batcheck2(parsectx&, ppde_item&, ppde_item* const* items, int) {
  VEM_TRACE("rdbatch_batcheck2_0");
  check_entry(*items[3]);
}

void rdbatch_batch(parsectx&, ppde_item&, ppde_item* const*, int) {
  VEM_TRACE("rdbatch_batch_0");
  pdedat_batch_mode = 1;
  pdedat_free_pde(pdedat_current);
  // The parse is over: the control loop takes over and runs the entries in order.
  throw vem_recovery{vem_code_reported};
}

void rdbatch_set_list(rdbatch_list* list) { target = list; }

void rdbatch_free(rdbatch_list& list) {
  VEM_TRACE("rdbatch_free_0");
  strings_free(list.names, true);
  vectorb_free(list.states);
  strings_free(list.dir);
}
