// ppde tables: the parser tables of the problem language, generated at build time by
// tools/lalrgen from script/grammar.txt. Every table is 1-based; entry 0 is unused.
#pragma once

#include <cstdint>

struct ppde_tables_state {
  uint16_t count;     // pairs of the state
  uint16_t reduces;   // the first this-many pairs are read-reduce pairs, the rest shifts
  uint8_t lookahead;  // look-ahead set number, 0 for none
  uint16_t lookahead_production;
  uint16_t base;  // the pairs are entries base+1 .. base+count
};

struct ppde_tables_production {
  uint16_t code;   // action code, 0 for none
  uint8_t length;  // symbols on the right side
  uint16_t lhs;    // left-side symbol
};

extern const int ppde_tables_state_count;
extern const int ppde_tables_pair_count;
extern const int ppde_tables_production_count;  // productions that exist
extern const int ppde_tables_last_production;   // highest production number
extern const int ppde_tables_lookahead_count;
extern const int ppde_tables_symbol_count;  // entries of the symbol-name table
extern const int ppde_tables_action_count;
extern const int ppde_tables_error_symbol;

extern const ppde_tables_state ppde_tables_states[];
extern const uint16_t ppde_tables_pair_symbol[];
extern const uint16_t ppde_tables_pair_target[];  // production (0 accept) or next state
extern const ppde_tables_production ppde_tables_productions[];
extern const uint32_t ppde_tables_lookahead[][5];  // symbol k: word k/32, bit 0x80000000 >> k%32
extern const char ppde_tables_symbol_names[][16];  // names cut to 15 characters
extern const char* const ppde_tables_routine_names[];  // by action code
extern const int ppde_tables_conflict_count;
extern const char* const ppde_tables_conflicts[];  // the conflicts the generator resolved
