// Small builders of expression trees for the symbolic tests, and capture of printed text.
// Every node goes to the pool current when it is made.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "symbolic/trees.h"

namespace tb {

inline trees* X() { return trees_new(trees_op::xcoord); }
inline trees* Y() { return trees_new(trees_op::ycoord); }
inline trees* Z() { return trees_new(trees_op::zcoord); }
inline trees* T() { return trees_new(trees_op::tcoord); }
inline trees* num(double v) { return trees_new_real(v); }
inline trees* leaf(trees_op op, int32_t index = 0) {
  trees* t = trees_new(op);
  t->index = index;
  return t;
}
inline trees* var(int32_t k) { return leaf(trees_op::varble, k); }
inline trees* op1(trees_op op, trees* a, int32_t index = 0) {
  trees* t = trees_new(op);
  t->slot[1] = a;
  t->index = index;
  return t;
}
inline trees* op2(trees_op op, trees* a, trees* b) {
  trees* t = trees_new(op);
  t->slot[1] = a;
  t->slot[2] = b;
  return t;
}
inline trees* op3(trees_op op, trees* a, trees* b, trees* c) {
  trees* t = trees_new(op);
  t->nargs = 3;
  t->slot[1] = a;
  t->slot[2] = b;
  t->slot[3] = c;
  return t;
}
inline trees* add(trees* a, trees* b) { return op2(trees_op::addop, a, b); }
inline trees* sub(trees* a, trees* b) { return op2(trees_op::subop, a, b); }
inline trees* mul(trees* a, trees* b) { return op2(trees_op::mulop, a, b); }
inline trees* divide(trees* a, trees* b) { return op2(trees_op::divop, a, b); }
// IF cond THEN a ELSE b: the condition sits in slot 3.
inline trees* ifthen(trees* cond, trees* a, trees* b) { return op3(trees_op::ifthen, a, b, cond); }
inline trees* subref(trees* target) {
  trees* t = trees_new(trees_op::subref);
  t->slot[1] = target;
  return t;
}

// A row of a table of values: the tree, its value and the tolerance.
struct value_case {
  const char* what;
  std::function<trees*()> make;
  double expected;
  double tolerance;  // 0: exactly
};
constexpr double pi = 3.141592653589793;
// A function of constants.
inline trees* fn(trees_op op, double v, int32_t index = 0) { return op1(op, num(v), index); }
inline trees* fn2(trees_op op, double a, double b) { return op2(op, num(a), num(b)); }

// Runs a writer against a temporary stream and returns what it wrote.
template <class F>
std::string capture(F&& write) {
  FILE* f = std::tmpfile();
  write(f);
  std::fflush(f);
  long n = std::ftell(f);
  std::string s(static_cast<size_t>(n), '\0');
  std::rewind(f);
  size_t got = std::fread(s.data(), 1, s.size(), f);
  s.resize(got);
  std::fclose(f);
  return s;
}

inline std::string picture(const trees* t, const char* title = "") {
  return capture([&](FILE* f) { trees_print_tree(f, t, title); });
}

}  // namespace tb
