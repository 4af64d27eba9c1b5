// bcs: boundary-condition records, code making and merging, region look-up, printing.
// Record and entry-array bytes are counted in vem_xmem; trees and vectors count themselves.
#include "symbolic/bcs.h"

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

// Keeps numbered boundary conditions and the codes that stand for combinations of them. A
// condition is first created empty, then defined with its formula, kind and variable; its number
// can then appear in a combination, where position v holds the condition for variable v.
// Combinations are merged by the kinds of the conditions that meet, and equal ones share one code.
// Merging and printing look kinds up in the table, so conditions should be defined before either.
static constexpr int64_t record_bytes = static_cast<int64_t>(sizeof(bcs_rec));

int32_t bcs_new_bc(bcs& table) {
  VEM_TRACE("bcs_new_bc_0");
  // Combinations hold condition numbers in 16 bits, so 65535 is the largest number that can be
  // given out.
  if (table.count >= 65535) vem_fatal_text("TOO MANY BOUNDARY CONDITIONS");
  return deflist_append(table, 8);
}

void bcs_define_bc(bcs& table, int32_t number, trees* formula, uint8_t kind, uint16_t variable) {
  VEM_TRACE("bcs_define_bc_0");
  if (number < 1 || number > table.count) vem_fatal_text("UNDEFINED BOUNDARY CONDITION");
  bcs_rec& r = table.at(number);
  // The old formula is freed before the new one is stored, so the caller must not pass the tree
  // this record already holds.
  r.formula = trees_free(r.formula);
  r.kind = kind;
  r.variable = variable;
  r.formula = formula;
}

// ---- Codes ------------------------------------------------------------------------------

static bool same(const vectorn& a, const vectorn& b) {
  // Length counts: {3} and {3, 0} put the same condition on the first variable but are different
  // combinations and get different codes.
  if (a.length != b.length) return false;
  for (int32_t i = 1; i <= a.length; ++i)
    if (a(i) != b(i)) return false;
  return true;
}

uint16_t bcs_make_bctag(bcs& table, const vectorn& combination) {
  VEM_TRACE("bcs_make_bctag_0");
  bool any = false;
  for (int32_t i = 1; i <= combination.length && !any; ++i) any = combination(i) != 0;
  // An empty combination also ends here, so code 0 needs no entry in the table.
  if (!any) return 0;
  vector2n& codes = table.codes;
  for (int32_t c = 1; c <= codes.length; ++c)
    if (same(codes(c), combination)) return static_cast<uint16_t>(c);
  if (codes.length >= 65535) vem_fatal_text("TOO MANY BOUNDARY CONDITION CODES");
  int32_t n = codes.length + 1;
  int32_t capacity = codes.capacity;
  // The table gains 8 places when full: with 8 codes in 8 places, the ninth raises the capacity to
  // 16.
  if (n > capacity) capacity += 8;
  vector2n_resize(codes, n, capacity);
  vectorn_copyto(codes(n), combination);
  return static_cast<uint16_t>(n);
}

// The kind of condition number n, 0 for none.
static uint8_t kind_of(const bcs& table, int32_t n) {
  // Numbers outside the table give 0 too, which merge_rule treats as an unknown kind and printing
  // shows as " !@?(n)".
  if (n < 1 || n > table.count) return 0;
  return table.at(n).kind;
}

// Whether s replaces d, and whether that is a conflict, by the kinds of the two.
static void merge_rule(uint8_t ks, uint8_t kd, bool d_empty, bool& replace, bool& conflict) {
  // An empty destination arrives with kind 0, so neither flag is set and nothing can conflict with
  // it.
  bool value_like = kd == bcs_value || kd == bcs_point_value;
  bool any_essential = value_like || kd == bcs_normal || kd == bcs_tangential;
  replace = false;
  conflict = false;
  switch (ks) {
    // A natural condition only fills an empty place; it does not displace a condition already
    // there.
    case bcs_natural: replace = d_empty; break;
    case bcs_value:
    case bcs_point_value:
      replace = true;
      // A value meeting another value or point value is a conflict, but a value over a normal or
      // tangential condition replaces it without one. The reverse order, normal or tangential over
      // a value, does conflict, so the result depends on which side is the source.
      conflict = value_like;
      break;
    case bcs_normal:
    case bcs_tangential:
      replace = true;
      conflict = any_essential;
      break;
    case bcs_point_load: replace = true; break;
    default:  // equation-defined and unknown kinds keep the destination
      break;
  }
}

uint16_t bcs_merge_bctags(const bcs& table, vectorn& destination, const vectorn& source) {
  VEM_TRACE("bcs_merge_bctags_0");
  if (destination.length < source.length) {
    int32_t old = destination.length;
    int32_t capacity = destination.capacity < source.length ? source.length : destination.capacity;
    vectorn_resize(destination, source.length, capacity);
    // Storage past the old length may hold stale entries.
    for (int32_t i = old + 1; i <= destination.length; ++i) destination(i) = 0;
  }
  int32_t conflicts = 0;
  for (int32_t i = 1; i <= source.length; ++i) {
    uint16_t s = source(i), d = destination(i);
    // A zero in the source says nothing about that variable, and the same condition on both sides
    // is not a conflict.
    if (s == 0 || s == d) continue;
    bool replace, conflict;
    // A conflict is counted but does not stop the replacement, so the source wins. With conditions
    // 2 and 5 both values and 3 natural, merging {5, 3} into {2, 0} leaves {5, 3} and returns 1.
    merge_rule(kind_of(table, s), d == 0 ? 0 : kind_of(table, d), d == 0, replace, conflict);
    if (conflict) ++conflicts;
    if (replace) destination(i) = s;
  }
  return static_cast<uint16_t>(conflicts);
}

int32_t bcs_find_bc_regix(const bcs_rec& record, int32_t region) {
  VEM_TRACE("bcs_find_bc_regix_0");
  const vectorn& list = record.regions;
  for (int32_t k = 1; k <= list.length; ++k)
    if (list(k) == region) return k;
  if (FILE* debug = debug_stream()) {
    std::fprintf(debug, "UNLISTED REGION %d OF %d:", region, list.length);
    for (int32_t k = 1; k <= list.length; ++k) std::fprintf(debug, " %d", list(k));
    std::fprintf(debug, "\n");
  }
  return 0;
}

// ---- Printing ---------------------------------------------------------------------------

static const char* code_text(uint8_t kind) {
  switch (kind) {
    case bcs_natural: return " nat(%d)";
    case bcs_value: return " val(%d)";
    case bcs_normal: return " nrm(%d)";
    case bcs_tangential: return " tan(%d)";
    case bcs_point_value: return " vpt(%d)";
    case bcs_point_load: return " lpt(%d)";
    default: return " !@?(%d)";
  }
}

static const char* formula_text(uint8_t kind) {
  switch (kind) {
    case bcs_natural: return " NAT(";
    case bcs_value: return " VAL(";
    case bcs_normal: return " NRM(";
    case bcs_tangential: return " TAN(";
    case bcs_point_value: return " VPT(";
    case bcs_point_load: return " LPT(";
    default: return " ?[";
  }
}

void bcs_print_bcs(FILE* stream, const bcs& table, const strlist& names) {
  VEM_TRACE("bcs_print_bcs_0");
  std::fprintf(stream, "\nBOUNDARY CONDITION CODES\n");
  for (int32_t c = 1; c <= table.codes.length; ++c) {
    std::fprintf(stream, "BC code %3d:", c);
    const vectorn& combination = table.codes(c);
    for (int32_t i = 1; i <= combination.length; ++i) {
      uint16_t n = combination(i);
      if (n == 0)
        std::fprintf(stream, " nat(0)");
      else
        std::fprintf(stream, code_text(kind_of(table, n)), n);
    }
    std::fprintf(stream, "\n");
  }
  std::fprintf(stream, "\nBOUNDARY CONDITION FORMULAS\n");
  for (int32_t n = 1; n <= table.count; ++n) {
    const bcs_rec& r = table.at(n);
    char number[16];
    std::snprintf(number, sizeof number, "%d", n);
    strings label{};
    strings_scope hold_label(label);
    strings_copyto(label, "BC FORMULA ");
    strings_addto(label, number);
    strings_addto(label, formula_text(r.kind));
    // A variable number outside the name list leaves the parentheses empty instead of reading past
    // the names.
    if (r.variable >= 1 && r.variable <= names.count)
      strings_addto(label, strlist_entry(names, r.variable));
    strings_addto(label, ")");
    trees_print_tree(stream, r.formula, strings_text(label));
  }
}

// ---- Freeing ----------------------------------------------------------------------------

void bcs_free(bcs_rec*& record) {
  VEM_TRACE("bcs_free_0");
  if (record == nullptr) return;
  bcs_rec& r = *record;
  for (strings& s : r.text) strings_free(s);
  r.formula = trees_free(r.formula);
  vectorn_free(r.regions);
  trees_free(r.forms1, true);
  trees_free(r.forms2, true);
  trees_free(r.forms3, true);
  vem_free(record);
  // Takes back the bytes that deflist_append counted for this record.
  vem_xmem -= record_bytes;
}

void bcs_free(bcs& table) {
  VEM_TRACE("bcs_free_1");
  vector2n_free(table.codes, 1);
  // The lambda is needed because bcs_free is overloaded and its bare name could not be deduced as
  // a template argument.
  deflist_free(table, [](bcs_rec*& r) { bcs_free(r); });
}

int bcs_register() {
  VEM_TRACE("bcs");
  return 0;
}
