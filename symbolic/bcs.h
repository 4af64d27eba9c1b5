// bcs: boundary-condition records and the table of BC codes.
// A code stands for one combination of conditions, one condition number per variable.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "base/strlist.h"
#include "containers/vector2n.h"
#include "containers/vectorn.h"
#include "symbolic/trees.h"

enum : uint8_t {
  bcs_natural = 1,
  bcs_value = 2,
  bcs_equation = 3,
  bcs_normal = 4,
  bcs_tangential = 5,
  bcs_point_value = 6,
  bcs_point_load = 7
};

// The formula and the per-region forms are owned. forms1, forms2 and forms3 run parallel
// to regions: entry k belongs to the k-th listed region.
struct bcs_rec {
  strings text[2];
  trees* formula;
  vectorn regions;
  uint8_t kind;
  uint16_t variable;
  // Set by the analysis: the residual involves other unknowns (or the gradient of its own),
  // so the rows hold the variable minus the value. forms1 holds the prepared values,
  // forms2 the residuals and forms3, per region, the residual's Jacobian per variable.
  uint8_t coupled;
  trees_vector forms1;
  trees_vector forms2;
  trees_vector2 forms3;
};

// Records 1 .. count (record n is at(n)); codes(c) is the combination of code c. Code 0
// means no condition on any variable and is never stored.
struct bcs {
  int32_t count;
  int32_t capacity;
  bcs_rec** data;
  vector2n codes;
  bcs_rec& at(int32_t n) { return *data[n - 1]; }
  const bcs_rec& at(int32_t n) const { return *data[n - 1]; }
};

int32_t bcs_new_bc(bcs& table);
// Takes the formula; an earlier one is freed.
void bcs_define_bc(bcs& table, int32_t number, trees* formula, uint8_t kind, uint16_t variable);
// The code of the combination: 0 for all zeros, else the first equal code, else a new one.
uint16_t bcs_make_bctag(bcs& table, const vectorn& combination);
// Merges source into destination in place (lengthening it with zeros first) and returns
// the number of variables on which two conflicting conditions met.
uint16_t bcs_merge_bctags(const bcs& table, vectorn& destination, const vectorn& source);
// The 1-based position of the region among the record's regions, or 0 when it is not
// listed (an empty list included): the record has no forms for that region and callers
// skip it. An unlisted region is noted in the debug file.
int32_t bcs_find_bc_regix(const bcs_rec& record, int32_t region);
// The code list, then each record's formula; names(v) names variable v.
void bcs_print_bcs(FILE* stream, const bcs& table, const strlist& names);
void bcs_free(bcs_rec*& record);
void bcs_free(bcs& table);
int bcs_register();
