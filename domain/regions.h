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

// Where the parameter definitions of a region are stored and looked up: the region as the
// script numbers it and the layer, 0 in a plane domain. A region of an extruded layer has
// its base region and its layer (from 1).
struct regions_key {
  uint16_t region;
  uint16_t layer;
};

struct region {
  uint16_t number;
  uint16_t tag;
  regions_key key;   // of its parameter definitions: set and read only through the helpers
  uint16_t cleared;  // the material number
  int16_t spacing;   // +k spacing expression k, -k density expression k, 0 none
  uint8_t type;      // regions_include, regions_exclude or regions_feature
  uint8_t is_void;   // a layer region of an extrusion left without cells
  strings name;      // empty when unnamed
  rect3d box;
  vectorn loops;
  vectorn second;
  vectorn faces;
  textloc position;  // of the statement that began the region
};
using regions_table = dtable<region>;

int regions_register();

// Appends a region of the type with the key (key_region, key_layer) and returns its number.
uint16_t regions_new_region(regions_table& t, uint8_t type, uint16_t key_region,
                            uint16_t key_layer);
// The key of a region's parameter definitions, set by the script for a region it reads and by
// the extrusion for each layer region; parameters, materials and void layers go by it.
void regions_set_param_key(region& r, regions_key key);
regions_key regions_param_key(const region& r);
// Appends a copy of source (which may lie in t); the face list is not copied.
uint16_t regions_copy_region(regions_table& t, const region& source);
void regions_free(regions_table& t);
// Upper-cases name in place; the first named region equal to it, else 0.
uint16_t regions_find_region_name(const regions_table& t, strings& name);
void regions_print(FILE* out, const regions_table& t, uint16_t number);
