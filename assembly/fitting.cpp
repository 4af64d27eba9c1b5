// fitting: derived quantities on demand, cached by level. The name checks and the
// dependency closure serve the equation builder too.
#include "assembly/fitting.h"

#include "assembly/buildeq.h"
#include "domain/domain.h"
#include "runtime/vem.h"
#include "symbolic/formulas.h"
#include "symbolic/symdat.h"
#include "symbolic/trees.h"

namespace {

using O = trees_op;

fits& fitlist(pde* problem) { return problem->sym->defs->fitlist; }

// The fit's position for its errors: that of its tree.
trees* where(fits_rec& f) { return f.tree; }

bool same_name(const strings& a, const strings& b) {
  if (a.length != b.length) return false;
  for (int32_t k = 0; k < a.length; ++k) {
    char x = a.text[k], y = b.text[k];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

uint16_t find_region(const domain& d, const strings& name) {
  for (int32_t r = 1; r <= d.regions.count; ++r)
    if (same_name(d.regions(r).name, name)) return static_cast<uint16_t>(r);
  return 0;
}
uint16_t find_path(const domain& d, const strings& name) {
  for (int32_t p = 1; p <= d.loops.count; ++p)
    if (same_name(d.loops(p).name, name)) return static_cast<uint16_t>(p);
  return 0;
}

[[noreturn]] void name_error(pde* problem, fits_rec& f, const char* before, const char* after) {
  strings text{};
  strings_copyto(text, before);
  strings_addto(text, f.name);
  strings_addto(text, after);
  strings_scope keep(text);
  pdedat_parse_err(problem, where(f), text);
}

}  // namespace

uint16_t fitting_check_fit_region(pde* problem, const domain* d, int32_t fit) {
  VEM_TRACE("fitting_check_fit_region");
  fits_rec& f = fitlist(problem).at(fit);
  if (f.name.length == 0) return static_cast<uint16_t>(f.number2);
  if (d != nullptr) {
    if (uint16_t r = find_region(*d, f.name)) return r;
    if (find_path(*d, f.name) != 0) name_error(problem, f, "", " is not a Region name");
  }
  name_error(problem, f, "Can't Find Region ", "");
}

uint16_t fitting_check_fit_path(pde* problem, const domain* d, int32_t fit) {
  VEM_TRACE("fitting_check_fit_path");
  fits_rec& f = fitlist(problem).at(fit);
  if (f.name.length == 0) return static_cast<uint16_t>(f.number2);
  if (d != nullptr) {
    if (uint16_t p = find_path(*d, f.name)) return p;
    if (find_region(*d, f.name) != 0) name_error(problem, f, "", " is not a Boundary name");
  }
  name_error(problem, f, "Can't Find Boundary ", "");
}

void fitting_fit_closure(pde* problem, vectorn& list) {
  VEM_TRACE("fitting_fit_closure");
  if (problem->sym->defs == nullptr) return;
  fits& all = fitlist(problem);
  for (int32_t k = 1; k <= list.length; ++k) {
    const int32_t n = list(k);
    if (n < 1 || n > all.count) continue;
    const vectorn& deps = all.at(n).numbers;
    for (int32_t m = 1; m <= deps.length; ++m) {
      bool present = false;
      for (int32_t i = 1; i <= list.length && !present; ++i) present = list(i) == deps(m);
      if (!present) vectorn_one_more(list, deps(m));
    }
  }
}

void fitting_invalidate_fits(pde* problem, uint8_t level) {
  VEM_TRACE("fitting_invalidate_fits");
  if (problem->sym->defs == nullptr) return;
  fits& all = fitlist(problem);
  for (int32_t k = 1; k <= all.count && k <= problem->fitvalid.length; ++k)
    if (all.at(k).level >= level) problem->fitvalid(k) = 0;
}

namespace {
void patch(trees* t, uint8_t basis, int32_t fit) {
  if (t == nullptr) return;
  if (t->opcode == O::fitfun) t->index = fit;
  if (t->opcode == O::febasis) t->index = basis;
  if (t->group == trees_group::leafop) return;
  for (int k = 1; k <= t->nargs && k <= 3; ++k) patch(t->slot[k], basis, fit);
}
}  // namespace

void fitting_patch_fitrees(uint8_t basis, int32_t fit) {
  VEM_TRACE("fitting_patch_fitrees");
  for (int k = 0; k < 8; ++k) patch(buildeq_fitree(k), basis, fit);
}

int fitting_register() {
  VEM_TRACE("fitting");
  return 0;
}
