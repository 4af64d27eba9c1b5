// strlist: the growable 1-based list of string records beside the string record itself.
// Its operations share the string operations' names; entry i is data[i - 1].
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"

// count entries in use of capacity records. Entries past a lowered count keep their texts
// and come back when the count grows again. All zero is an empty list.
struct strlist {
  int32_t count;
  int32_t capacity;
  strings* data;
};

// Entry i, 1 <= i <= capacity (unchecked, for loops over the entries).
inline strings& strlist_entry(strlist& list, int32_t i) { return list.data[i - 1]; }
inline const strings& strlist_entry(const strlist& list, int32_t i) { return list.data[i - 1]; }

// Grows the array to capacity when that is above the current one (the records move, their
// texts are not copied), then sets the count. Never shrinks.
void strings_resize(strlist& list, int32_t count, int32_t capacity);
// With free_entries every entry's text is freed first; then the array. Without it the texts
// are left to their other owner.
void strings_free(strlist& list, bool free_entries);
// Appends a copy of source (growing to capacity * 5 / 4 + 10) and returns the new count.
int32_t strings_one_more(strlist& list, const strings& source);
// Index of the entry equal to s; else s is copied into the first empty entry or appended.
int32_t strings_enlist(strlist& list, const strings& s);
// Ascending in string order (length first, then bytes).
void strings_sort(strlist& list);
void strings_print(FILE* out, const strlist& list, const strings& title);
// Empties the entry equal to s (it becomes reusable by enlist); its index, or 0.
int32_t strings_unlist(strlist& list, const strings& s);
// Removes the entry equal to s, the later ones moving down; its index, or 0.
int32_t strings_delete(strlist& list, const strings& s);
// Removes entry index (1 .. count), the later ones moving down; out of range does nothing.
void strings_delete_index(strlist& list, int32_t index);
// Inserts a copy of s as entry index (1 .. count + 1), the later ones moving up.
void strings_insert(strlist& list, const strings& s, int32_t index);
