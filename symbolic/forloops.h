// forloops: the stack of open REPEAT loops while a script is read.
// Each record remembers where its loop began so that the body can be read again.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "base/textin.h"

// second and third are the REPEAT actions' own (the end and the step of the loop).
struct forloops_rec {
  strings name;
  double value;
  double start;
  double second;
  double third;
  textloc position;
};

// Loops 1 .. depth, the innermost at(depth); the array stays for reuse after a pop.
struct forloops {
  int32_t depth;
  int32_t capacity;
  forloops_rec* data;
  forloops_rec& at(int32_t n) { return data[n - 1]; }
  const forloops_rec& at(int32_t n) const { return data[n - 1]; }
};

void forloops_new_forloop(forloops& stack, const strings& name, double value, double second,
                          double third, const textloc& position);
// Frees the innermost loop's name; an empty stack is left as it is.
void forloops_pop(forloops& stack);
void forloops_free(forloops& stack);
int forloops_register();
