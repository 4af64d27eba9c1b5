// regions: region records, copy, name search and print.
#include "domain/regions.h"

// Appends, copies, finds and prints region records. The parameter key is written and read through
// its two helpers, also when a region is copied, and regions_new_region sets it together with
// number and type. Each record owns a name and three number lists, which regions_free releases
// before the table goes.
int regions_register() {
  VEM_TRACE("regions");
  return 0;
}

uint16_t regions_new_region(regions_table& t, uint8_t type, uint16_t key_region,
                            uint16_t key_layer) {
  VEM_TRACE("regions_new_region_0");
  uint16_t n = dtable_append(t, "NEW_REGION");
  region& r = t(n);
  r.number = n;
  r.type = type;
  regions_set_param_key(r, regions_key{.region = key_region, .layer = key_layer});
  return n;
}

void regions_set_param_key(region& r, regions_key key) { r.key = key; }

regions_key regions_param_key(const region& r) { return r.key; }

uint16_t regions_copy_region(regions_table& t, const region& source) {
  VEM_TRACE("regions_copy_region_0");
  region src = source;  // source may lie in t, which moves as it grows
  const regions_key key = regions_param_key(src);
  uint16_t n = regions_new_region(t, src.type, key.region, key.layer);
  region& r = t(n);
  // What follows is copied field by field onto a new record; fields not named here keep the values
  // regions_new_region left.
  r.tag = src.tag;
  r.is_void = src.is_void;
  r.spacing = src.spacing;
  strings_copyto(r.name, src.name);
  r.box = src.box;
  r.position = src.position;
  // The loop lists are duplicated because regions_free releases them for each record.
  vectorn_copyto(r.loops, src.loops);
  vectorn_copyto(r.second, src.second);
  return n;
}

void regions_free(regions_table& t) {
  VEM_TRACE("regions_free_0");
  for (int32_t k = 1; k <= t.count; ++k) {
    region& r = t(k);
    strings_free(r.name);
    vectorn_free(r.loops);
    vectorn_free(r.second);
    vectorn_free(r.faces);
  }
  dtable_drop(t);
}

uint16_t regions_find_region_name(const regions_table& t, strings& name) {
  VEM_TRACE("regions_find_region_name_0");
  return dtable_find_name(t, name);
}

// Indexed by region type, so the order must follow the enum; regions_print shows a question mark
// for a type above regions_feature.
static const char* const type_names[] = {"include", "exclude", "feature"};

void regions_print(FILE* out, const regions_table& t, uint16_t number) {
  VEM_TRACE("regions_print_0");
  const region& r = t(number);
  std::fprintf(out, "Region %4d (Tag=%d) has %4d Loops, type=%s", r.number, r.tag, r.loops.length,
               r.type <= regions_feature ? type_names[r.type] : "?");
  if (r.name.length > 0) std::fprintf(out, ", name=%s\n", strings_text(r.name));
  std::fprintf(out, "\n");
  for (int32_t i = 1; i <= r.loops.length; ++i) std::fprintf(out, "%5d", r.loops(i));
  std::fprintf(out, "\n");
}
