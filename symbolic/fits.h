// fits: the derived quantities of a problem (fits, integrals, extrema, point values).
// Equal uses share one record; the tree carries the record's number.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "containers/vectorn.h"
#include "symbolic/trees.h"

// kind, number, number2 and param mean what the registering front end makes them mean;
// this module only stores and compares them. All trees and texts are owned.
struct fits_rec {
  strings text;
  trees* tree;
  trees* second;         // weight or companion expression (third form)
  trees_vector regions;  // element r: the tree for region r, when the builder made one
  vectorn numbers;
  float param;      // first form
  int16_t number;   // first form
  int16_t number2;  // second form; 0 in the third
  strings name;     // second form
  uint8_t kind;
  uint8_t level;   // the largest dependence class of its readied trees, at least 1
  uint8_t warned;  // a point value whose point no cell holds has been reported so
};

// Fits 1 .. count; fit n is at(n).
struct fits {
  int32_t count;
  int32_t capacity;
  fits_rec** data;
  fits_rec& at(int32_t n) { return *data[n - 1]; }
  const fits_rec& at(int32_t n) const { return *data[n - 1]; }
};

int32_t fits_new_fit(fits& list);
// Defines fit n by the first form (taking the tree; an earlier tree is freed).
void fits_define_fit(fits& list, int32_t n, trees* tree, int16_t number, double param,
                     uint8_t kind);
// The number of the first fit of the kind that matches, else of a new one. The trees are
// taken in every case: a new fit keeps them, a match frees them.
// First form: same number, same parameter (as a float) and an equal tree.
int32_t fits_make_fit(fits& list, trees* tree, int16_t number, double param, uint8_t kind);
// Second form: number 0 matches a fit without a number by name and tree, any other number
// by number and tree.
int32_t fits_make_fit(fits& list, trees* tree, int16_t number, const strings& name, uint8_t kind);
// Third form: both trees equal (two absent trees are equal).
int32_t fits_make_fit(fits& list, trees* tree, trees* second, uint8_t kind);
// The fit's tree for a region above 0 when it has one, else its main tree.
trees* fits_find_fit_tree(const fits& list, int32_t n, int32_t region);
void fits_free(fits_rec*& record);
void fits_free(fits& list);
int fits_register();
