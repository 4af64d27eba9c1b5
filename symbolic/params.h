// params: the parameter list of a problem, definitions by region and layer, dependencies.
// Region 0 is the whole domain; regions and layers count from 1.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "containers/vectorn.h"
#include "symbolic/tabledat.h"
#include "symbolic/trees.h"

// kind: 4 after a definition by an expression, 8 by a string. All trees are owned.
struct params_rec {
  strings name;
  strings text;      // the value of a string parameter
  trees* global;     // region 0
  trees* expanded;   // rewritten global definition
  uint8_t regional;  // has a region or layer definition, or depends on one that has
  vectorn depends;   // parameter numbers, ascending, no repeats
  uint8_t kind;
  trees_vector regions;  // element r: the definition in region r
  trees_vector2 layers;  // element l, then r: the definition in region r of layer l
  trees_vector expanded_regions;
};

// Parameters 1 .. count; parameter n is at(n). The list owns the problem's tables.
struct params {
  int32_t count;
  int32_t capacity;
  params_rec** data;
  tabledat tables;
  vectorn order;  // every parameter once, after those it depends on
  params_rec& at(int32_t n) { return *data[n - 1]; }
  const params_rec& at(int32_t n) const { return *data[n - 1]; }
};

// Parameter numbers stay below 32768 so that a packed self-reference is positive.
constexpr int32_t params_max_count = 32767;

int32_t params_new_param(params& list, const strings& name);
int32_t params_new_param(params& list, const char* name);
// Stores the definition (taking the tree) and returns 1 when it replaced one in the same
// place (the old tree is freed), else 0. Region 0 is global; layer 0 the region itself.
int params_define_param(params& list, int32_t number, int32_t region, int32_t layer, trees* tree);
// As above with a string leaf holding a copy of the text as the definition; then the text
// moves into the string value (text is left empty) and the kind becomes 8.
int params_define_string_param(params& list, int32_t number, int32_t region, int32_t layer,
                               strings& text);
// The same with the caller's tree of the string body as the definition.
int params_define_string_param(params& list, int32_t number, int32_t region, int32_t layer,
                               trees* tree, strings& text);
void params_define_expanded_param(params& list, int32_t number, int32_t region, trees* tree);
// The definition in force at a place: global, else region, else layer and region.
trees* params_find_param_def(const params& list, int32_t number, int32_t region, int32_t layer);
// The tree to substitute in a region: expanded forms first, layers not consulted.
trees* params_find_param_tree(const params& list, int32_t number, int32_t region);
bool params_check_definition(const params& list, int32_t number, int32_t region);
bool params_check_layer_definition(const params& list, int32_t number, int32_t layer,
                                   int32_t region);

// Rebuilds the dependency lists, the regional flags and the evaluation order, and looks
// for recursion among the definitions in force together at each place (global, each
// region, each layer of a region; a layer definition over the region's, the region's over
// the global one). Returns 0, or number * 65536 + region of the definition to report, its
// layer (0 for a global or region definition) in *layer when layer is given:
// - a global or region definition naming its own parameter (A = A + 1); of several, the
//   highest-numbered parameter and its last such region;
// - else a layer definition naming its own parameter, the lowest-numbered one;
// - else the lowest-numbered parameter on a cycle (A = B, B = A) at some place, at the
//   definition it has in force at the first such place.
int32_t params_param_dependencies(params& list, int32_t* layer = nullptr);
inline int32_t params_packed_param(int32_t packed) { return packed / 65536; }
inline int32_t params_packed_region(int32_t packed) { return packed % 65536; }
// A definition that depends on itself, by parameter, region and layer, with the script
// position of its tree (taken from inside the tree when its top has none); param 0 when
// every definition is sound.
struct params_recursion {
  int32_t param, region, layer;
  textloc where;
};
// params_param_dependencies, and where the definition to report stands. The caller reports
// it as the script error "Recursive Definition".
params_recursion params_check_dependencies(params& list);

void params_print_params(FILE* stream, const params& list);
void params_free(params_rec*& record);
void params_free(params& list);
[[noreturn]] void params_trapparam();
int params_register();
