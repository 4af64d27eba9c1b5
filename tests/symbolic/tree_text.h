// A one-line text of a tree for the symbolic tests: script syntax where the script has a
// form for the node (x+y, SIN(x), VECTOR(u,v), IF c THEN a ELSE b), and lower-case names
// for the node forms a script cannot write itself (ipow(u,-1), sqr(u), vector0, complex0,
// magnitude2(v), def#1(...), ref#1). Variables 1 to 3 are u, v, w; parameter k is pk.
#pragma once

#include <charconv>
#include <string>

#include "symbolic/trees.h"

namespace tb {

namespace text_detail {

// Without a precision argument to_chars writes the shortest digits that read back as the same
// double, whatever the locale, so 3.0 becomes "3" and 0.5 becomes "0.5". It writes no terminator,
// so the string is built from the start of the buffer up to r.ptr.
inline std::string number(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Binding strength of the node as an operand: 9 for names, numbers and calls.
inline int strength(const trees* t) {
  // A missing operand counts as a name, so inside an infix expression it appears as a bare nil
  // without parentheses.
  if (t == nullptr) return 9;
  switch (t->opcode) {
    case trees_op::logor: return 1;
    case trees_op::logand: return 2;
    case trees_op::ltnop:
    case trees_op::leqop:
    case trees_op::equop:
    case trees_op::neqop:
    case trees_op::geqop:
    case trees_op::gtrop: return 3;
    case trees_op::addop:
    case trees_op::subop: return 4;
    case trees_op::mulop:
    case trees_op::divop: return 5;
    // Negation binds tighter than a product but looser than a power: -u*v needs no parentheses
    // around -u, while a negated base gives (-u)^2.
    case trees_op::negateop: return 6;
    case trees_op::powerop: return 7;
    // The weakest form of all: an IF used as an operand of any infix operator is put in
    // parentheses, as in (IF c THEN u ELSE v)+w.
    case trees_op::ifthen: return 0;
    default: return 9;
  }
}

// A null result tells text() that the node is not written between its operands. The blanks around
// OR and AND belong to the returned string; the other operators are set without spaces.
inline const char* infix(trees_op op) {
  switch (op) {
    case trees_op::addop: return "+";
    case trees_op::subop: return "-";
    case trees_op::mulop: return "*";
    case trees_op::divop: return "/";
    case trees_op::powerop: return "^";
    case trees_op::ltnop: return "<";
    case trees_op::leqop: return "<=";
    case trees_op::equop: return "=";
    case trees_op::neqop: return "<>";
    case trees_op::geqop: return ">=";
    case trees_op::gtrop: return ">";
    case trees_op::logor: return " OR ";
    case trees_op::logand: return " AND ";
    default: return nullptr;
  }
}

inline const char* call_name(trees_op op) {
  switch (op) {
    case trees_op::intpower: return "ipow";
    case trees_op::square: return "sqr";
    case trees_op::sqrt: return "SQRT";
    case trees_op::absf: return "ABS";
    case trees_op::acosf: return "ARCCOS";
    case trees_op::asinf: return "ARCSIN";
    case trees_op::atanf: return "ARCTAN";
    case trees_op::cosf: return "COS";
    case trees_op::coshf: return "COSH";
    case trees_op::erfcf: return "ERFC";
    case trees_op::erff: return "ERF";
    case trees_op::expf: return "EXP";
    case trees_op::log10: return "LOG10";
    case trees_op::logf: return "LN";
    case trees_op::recipf: return "recip";
    case trees_op::signf: return "SIGN";
    case trees_op::sinf: return "SIN";
    case trees_op::sinhf: return "SINH";
    case trees_op::tanf: return "TAN";
    case trees_op::tanhf: return "TANH";
    case trees_op::ustepf: return "USTEP";
    case trees_op::modf: return "MOD";
    case trees_op::atan2f: return "ATAN2";
    case trees_op::minf: return "MIN";
    case trees_op::maxf: return "MAX";
    case trees_op::urampf: return "URAMP";
    case trees_op::upulsef: return "UPULSE";
    case trees_op::integral: return "INTEGRAL";
    case trees_op::bintegral: return "BINTEGRAL";
    case trees_op::vdiv: return "DIV";
    case trees_op::grad: return "GRAD";
    case trees_op::vcurl: return "CURL";
    case trees_op::del2: return "DEL2";
    case trees_op::complexf: return "COMPLEX";
    case trees_op::vector: return "VECTOR";
    case trees_op::vdot: return "DOT";
    case trees_op::vcross: return "CROSS";
    case trees_op::vlength: return "MAGNITUDE";
    case trees_op::vlength2: return "magnitude2";
    case trees_op::vxcomp: return "XCOMP";
    case trees_op::vycomp: return "YCOMP";
    case trees_op::vzcomp: return "ZCOMP";
    case trees_op::vncomp: return "NORMAL";
    case trees_op::vtcomp: return "TANGENTIAL";
    // Opcodes without an entry above print under their trees_opname, so a new opcode still gets a
    // text before it is added here.
    default: return trees_opname(op);
  }
}

// Turns derivative labels into axis letters: 1 to 4 give X, Y, Z, T, and the first zero ends the
// list, so labels {1, 2, 0} give "XY". The mask keeps the index inside the four letters for any
// label value.
inline std::string axes(const trees* t) {
  std::string s;
  for (int k = 0; k < 3 && t->dlabel[k] != 0; ++k) s += "XYZT"[(t->dlabel[k] - 1) & 3];
  return s;
}

inline std::string leaf(const trees* t) {
  switch (t->opcode) {
    case trees_op::realzero: return "0";
    case trees_op::realval: return number(t->value);
    case trees_op::xcoord: return "x";
    case trees_op::ycoord: return "y";
    case trees_op::zcoord: return "z";
    case trees_op::tcoord: return "t";
    case trees_op::lambda: return "LAMBDA";
    case trees_op::complex0: return "complex0";
    case trees_op::nullvec: return "vector0";
    // Index 2 prints as v and index 4 as u4. Labels on the variable itself follow a dot, so u.XY
    // is a labelled leaf and stays distinct from DXY(u), which is a derivative node over u.
    case trees_op::varble: {
      std::string s = t->index >= 1 && t->index <= 3 ? std::string(1, "uvw"[t->index - 1])
                                                     : "u" + std::to_string(t->index);
      return t->dlabel[0] != 0 ? s + "." + axes(t) : s;
    }
    case trees_op::param: return "p" + std::to_string(t->index);
    // The index is not printed on this path, so two such leaves that differ only in their index
    // have the same text.
    default: return trees_opname(t->opcode);
  }
}

}  // namespace text_detail

// Recurses from the root and tries the forms in order: infix operators, special forms, leaves,
// then calls. It reads opcodes, slots, indexes, values and labels but no class fields, so
// classifying a tree cannot change its text.
inline std::string text(const trees* t) {
  using namespace text_detail;
  if (t == nullptr) return "nil";
  auto operand = [](const trees* c, bool parens) { return parens ? "(" + text(c) + ")" : text(c); };
  const int s = strength(t);
  if (const char* op = infix(t->opcode)) {
    const trees* a = t->slot[1];
    const trees* b = t->slot[2];
    const bool right_assoc = t->opcode == trees_op::powerop;
    // At equal strength the parentheses go on the side that would otherwise regroup. Subtraction
    // groups to the left: u-v-w is (u-v)-w, and the other grouping prints as u-(v-w). A power
    // groups to the right, so u^v^w is u^(v^w) and the other grouping prints as (u^v)^w.
    return operand(a, right_assoc ? strength(a) <= s : strength(a) < s) + op +
           operand(b, right_assoc ? strength(b) < s : strength(b) <= s);
  }
  switch (t->opcode) {
    case trees_op::negateop: {
      const trees* a = t->slot[1];
      // Only names and calls follow the minus sign directly. A number is wrapped, so negating the
      // node 3 gives -(3) and cannot be confused with a single constant of value -3.
      const bool name = a != nullptr && strength(a) == 9 && a->opcode != trees_op::realval &&
                        a->opcode != trees_op::realzero;
      return "-" + operand(a, !name);
    }
    case trees_op::ifthen:
      return "IF " + text(t->slot[3]) + " THEN " + text(t->slot[1]) + " ELSE " + text(t->slot[2]);
    case trees_op::deriv: return "D" + axes(t) + "(" + text(t->slot[1]) + ")";
    case trees_op::subdef: return "def#" + std::to_string(t->index) + "(" + text(t->slot[1]) + ")";
    // Only the number is printed and slot 1 is not followed, so a shared body is written out where
    // its def# stands and not at each reference.
    case trees_op::subref: return "ref#" + std::to_string(t->index);
    default: break;
  }
  if (t->nargs == 0) return leaf(t);
  std::string r = std::string(call_name(t->opcode)) + "(" + text(t->slot[1]);
  // The exponent of an integer power is stored in the node's index and not in a slot, hence the
  // extra argument here.
  if (t->opcode == trees_op::intpower) r += "," + std::to_string(t->index);
  // The argument count comes from nargs and not from which slots are filled: a counted but empty
  // slot prints as nil, and a filled slot beyond nargs is not shown.
  for (int k = 2; k <= t->nargs && k <= 3; ++k) r += "," + text(t->slot[k]);
  return r + ")";
}

}  // namespace tb
