// fits: fit records and their shared registration.
// Record and entry-array bytes are counted in vem_xmem; trees count themselves.
#include "symbolic/fits.h"

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "symbolic/deflist.h"

// Stores fit records numbered from 1 and lets equal definitions share one. Each registering form
// scans the list from the front, returning the first match or appending a record that takes over
// the trees. Because a match frees the trees passed in, callers should go on with the returned
// number, through which the stored tree can be looked up.
static constexpr int64_t record_bytes = static_cast<int64_t>(sizeof(fits_rec));

static fits_rec& record_of(const fits& list, int32_t n) {
  if (n < 1 || n > list.count) vem_fatal_text("UNDEFINED FIT");
  return *list.data[n - 1];
}

int32_t fits_new_fit(fits& list) {
  VEM_TRACE("fits_new_fit_0");
  return deflist_append(list, 4);
}

void fits_define_fit(fits& list, int32_t n, trees* tree, int16_t number, double param,
                     uint8_t kind) {
  VEM_TRACE("fits_define_fit_0");
  fits_rec& f = record_of(list, n);
  f.tree = trees_free(f.tree);
  f.tree = tree;
  f.number = number;
  f.param = static_cast<float>(param);
  f.kind = kind;
}

// Handles null before trees_compare is reached: two nulls are equal, a null and a tree are not.
static bool equal_trees(const trees* a, const trees* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return trees_compare(a, b);
}

int32_t fits_make_fit(fits& list, trees* tree, int16_t number, double param, uint8_t kind) {
  VEM_TRACE("fits_make_fit_0");
  // Rounded to float first because the record stores a float. A double 0.1 compared with its
  // stored float would differ, and equal fits would never be shared.
  float p = static_cast<float>(param);
  for (int32_t n = 1; n <= list.count; ++n) {
    const fits_rec& f = list.at(n);
    if (f.kind == kind && f.number == number && f.param == p && equal_trees(f.tree, tree)) {
      trees_free(tree);
      return n;
    }
  }
  int32_t n = fits_new_fit(list);
  fits_define_fit(list, n, tree, number, param, kind);
  return n;
}

int32_t fits_make_fit(fits& list, trees* tree, int16_t number, const strings& name, uint8_t kind) {
  VEM_TRACE("fits_make_fit_1");
  for (int32_t n = 1; n <= list.count; ++n) {
    const fits_rec& f = list.at(n);
    // Kind and tree must agree whichever way the fit is identified, so one number used with two
    // different trees gives two records.
    if (f.kind != kind || !equal_trees(f.tree, tree)) continue;
    // A name is the choice only where no number is given.
    bool match = f.number2 == number && (number != 0 || strings_compare(f.name, name) == 0);
    if (match) {
      trees_free(tree);
      return n;
    }
  }
  int32_t n = fits_new_fit(list);
  fits_rec& f = list.at(n);
  f.tree = tree;
  f.number2 = number;
  strings_copyto(f.name, name);
  f.kind = kind;
  return n;
}

int32_t fits_make_fit(fits& list, trees* tree, trees* second, uint8_t kind) {
  VEM_TRACE("fits_make_fit_2");
  for (int32_t n = 1; n <= list.count; ++n) {
    const fits_rec& f = list.at(n);
    // The order of the trees counts: the same pair swapped is a different fit.
    if (f.kind == kind && equal_trees(f.tree, tree) && equal_trees(f.second, second)) {
      trees_free(tree);
      trees_free(second);
      return n;
    }
  }
  int32_t n = fits_new_fit(list);
  fits_rec& f = list.at(n);
  f.tree = tree;
  f.second = second;
  f.number2 = 0;
  f.kind = kind;
  return n;
}

trees* fits_find_fit_tree(const fits& list, int32_t n, int32_t region) {
  VEM_TRACE("fits_find_fit_tree_0");
  const fits_rec& f = record_of(list, n);
  // With two region trees, region 3 falls back to the main tree, as do region 0 and a null entry.
  if (region >= 1 && region <= f.regions.length && f.regions[region] != nullptr)
    return f.regions[region];
  return f.tree;
}

void fits_free(fits_rec*& record) {
  VEM_TRACE("fits_free_0");
  if (record == nullptr) return;
  fits_rec& f = *record;
  strings_free(f.text);
  f.tree = trees_free(f.tree);
  f.second = trees_free(f.second);
  vectorn_free(f.numbers);
  trees_free(f.regions, true);
  strings_free(f.name);
  vem_free(record);
  vem_xmem -= record_bytes;
}

void fits_free(fits& list) {
  VEM_TRACE("fits_free_1");
  deflist_free(list, [](fits_rec*& r) { fits_free(r); });
}

int fits_register() {
  VEM_TRACE("fits");
  return 0;
}
