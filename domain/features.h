// features: the spacing-feature block of a domain, filled by the domain preparation before
// a mesh grows and read by the spacing at a point.
#pragma once

#include "containers/array2d.h"
#include "containers/pointd.h"
#include "containers/vectord.h"

struct features {
  array2d table;
  pointd_list points;
  vectord values[2];
};

int features_register();

features* features_new();
// Frees the block and its storage; null is accepted and stored back.
void features_free(features*& block);
