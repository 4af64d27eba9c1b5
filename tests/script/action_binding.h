// A test's share of the statement actions: the routines the grammar names for the sections
// a test reads, bound under their codes as the program binds all of them.
#pragma once

#include <cstring>
#include <initializer_list>

#include "script/parsectx.h"
#include "script/ppde.h"
#include "script/ppde_actions.h"
#include "script/ppde_tables.h"

enum class script_actions {
  batch,
  coordinates,
  expressions,
  switches,
  boundaries,
  extrusion,
  time_and_end,
  plots,
  tables
};

inline script_actions section_of_routine(const char* routine) {
  auto starts = [&](const char* prefix) {
    return std::strncmp(routine, prefix, std::strlen(prefix)) == 0;
  };
  static const char* const time_and_end[] = {
      "rdomain_tstart1",     "rdomain_tstart2", "rdomain_tend2",    "rdomain_tby2",
      "rdomain_haltdt",      "rdomain_end_key", "rdomain_end_key1", "rdomain_eof_end",
      "rdomain_uncoded_end", "rdomain_diegasp"};
  for (const char* r : time_and_end)
    if (std::strcmp(routine, r) == 0) return script_actions::time_and_end;
  if (starts("rdbatch_")) return script_actions::batch;
  if (starts("rdomain_coord")) return script_actions::coordinates;
  if (starts("rdexpr_")) return script_actions::expressions;
  if (starts("switches_")) return script_actions::switches;
  if (starts("rdomain3_")) return script_actions::extrusion;
  if (starts("rdplot_")) return script_actions::plots;
  if (starts("rdtable_")) return script_actions::tables;
  return script_actions::boundaries;
}

// Every code without a routine.
inline void unbind_actions() {
  for (int code = 1; code <= ppde_tables_action_count; ++code)
    ppde_set_action(static_cast<uint16_t>(code), nullptr);
}

// Binds the grammar's routines of the sections, leaving the other codes as they are.
inline void bind_actions(std::initializer_list<script_actions> sections) {
  for (int code = 1; code <= ppde_tables_action_count; ++code) {
    if (ppde_tables_actions[code] == nullptr) continue;
    const script_actions s = section_of_routine(ppde_tables_routine_names[code]);
    for (script_actions wanted : sections)
      if (s == wanted) ppde_set_action(static_cast<uint16_t>(code), ppde_tables_actions[code]);
  }
}

// The tests' macro processor, handed to every parse of the tests' context as a read hands
// the program's to its parses.
inline gpmin_state& test_macros() {
  static gpmin_state macros{};
  return macros;
}

// The tests' parse context; every parse starts it afresh, as the program's do theirs.
inline parsectx& test_context() {
  static parsectx pc{};
  pc.macros = &test_macros();
  return pc;
}

// A parse of the reader's input in the tests' context.
inline void parse_fresh() { ppde_parse(test_context()); }
