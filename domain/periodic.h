// periodic: the periodic image table of a domain, one record per periodic statement. The
// transforms are computed and the edges paired by the domain preparation.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/vectorn.h"
#include "domain/dtable.h"
#include "symbolic/trees.h"

struct periodic_image {
  vectorn images;  // entry k: the image edge of the k-th listed edge
  vectorn edges;   // the source edges of the statement
  vectorn extra[2];
  trees* mapping;      // owned
  double inverse[16];  // 4 x 4, row by row
  double transform[16];
};
using periodic_table = dtable<periodic_image>;

int periodic_register();

// Grows the table to hold count images (the count becomes count). A count below the
// current one or beyond 16 bits is the fatal "INVALID VECTOR".
void periodic_resize(periodic_table& t, int32_t count);
// Appends an empty image and returns its number.
uint16_t periodic_one_more(periodic_table& t);
void periodic_free(periodic_table& t);
// Writes nothing: the images have no picture of their own.
void periodic_print(FILE* out, const periodic_table& t);
