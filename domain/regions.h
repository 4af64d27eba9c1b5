// regions: the region records of a domain, each bounded by its loops.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "base/textin.h"
#include "containers/rect3d.h"
#include "containers/vectorn.h"
#include "domain/dtable.h"

enum : uint8_t { regions_include = 0, regions_exclude = 1, regions_feature = 2 };

struct region {
  uint16_t number;
  uint16_t tag;
  uint16_t given[2];  // the two fields given at creation
  uint16_t cleared;   // the material number
  int16_t spacing;    // +k spacing expression k, -k density expression k, 0 none
  uint8_t type;       // regions_include, regions_exclude or regions_feature
  uint8_t is_void;    // a layer region of an extrusion left without cells
  strings name;       // empty when unnamed
  rect3d box;
  vectorn loops;
  vectorn second;
  vectorn faces;
  textloc position;   // of the statement that began the region
};
using regions_table = dtable<region>;

int regions_register();

uint16_t regions_new_region(regions_table& t, uint8_t type, uint16_t given1, uint16_t given2);
// Appends a copy of source (which may lie in t); the face list is not copied.
uint16_t regions_copy_region(regions_table& t, const region& source);
void regions_free(regions_table& t);
// Upper-cases name in place; the first named region equal to it, else 0.
uint16_t regions_find_region_name(const regions_table& t, strings& name);
void regions_print(FILE* out, const regions_table& t, uint16_t number);
