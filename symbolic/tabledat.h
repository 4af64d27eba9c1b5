// tabledat: the table-data list of a problem, one entry per TABLE the script defines.
// Each entry says which coordinates, variables or parameters its axes follow.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "base/textin.h"
#include "symbolic/lintabs.h"

struct pde;

// key[k] is what axis k + 1 follows: 0 none, 1 to 4 x, y, z, t, 5 to 99 variable key - 4,
// 100 and above parameter key - 100.
struct tabledat_entry {
  uint16_t key[3];
  strings name;
  lintabs table;
};

// Entries 1 .. count of capacity; entry n is at(n).
struct tabledat {
  int32_t count;
  int32_t capacity;
  tabledat_entry* data;
  tabledat_entry& at(int32_t n) { return data[n - 1]; }
  const tabledat_entry& at(int32_t n) const { return data[n - 1]; }
};

// Moves the entries to a new array of the capacity (at least the count) and sets the
// count; new entries are empty. Entries that no longer fit are freed.
void tabledat_resize(tabledat& list, int32_t count, int32_t capacity);
// Frees every entry's name and table, then the array; count and capacity become 0.
void tabledat_free(tabledat& list);
// The reader of a table calls this once the entry is filled: a table that cannot be looked
// up (see lintabs_check) is a script error of the problem at the position, naming the
// table. Entry numbers outside the list are the same error.
void tabledat_check(pde* problem, const tabledat& list, int32_t n, const textloc& where);
int tabledat_register();
