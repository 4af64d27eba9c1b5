// arys: the named ARRAY lists of a problem, which expressions index.
// Values are held 1-based in a vector of doubles.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/vectord.h"

struct arys_entry {
  strings name;
  vectord values;
};

// Arrays 1 .. count; array n is at(n).
struct arys {
  int32_t count;
  int32_t capacity;
  arys_entry* data;
  arys_entry& at(int32_t n) { return data[n - 1]; }
  const arys_entry& at(int32_t n) const { return data[n - 1]; }
};

int32_t arys_new_array(arys& list, const strings& name);
// The values become the single value. Numbers outside the list are the fatal
// "Bad Array Identifier", here and below.
void arys_define_array(arys& list, int32_t n, double value);
// Appends the value and returns the new length.
int32_t arys_next_array(arys& list, int32_t n, double value);
const vectord& arys_find_array_def(const arys& list, int32_t n);
void arys_free(arys& list);
int arys_register();
