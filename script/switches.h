// switches: the SELECT section's options, the axis aliases and the DEBUG and PRINT
// selectors. The actions only store values in the problem record; the stages read them.
#pragma once

#include <cmath>
#include <cstdint>

#include "script/ppde.h"

// The number the options are set from, in the forms the fields take.
struct switches_value {
  double v;
  int16_t w;      // v truncated toward zero, its low 16 bits
  int32_t l;      // v truncated toward zero as a 32-bit integer, saturated
  uint8_t b;      // the low 8 bits of w plus 1: 1 off, 2 on
  uint8_t onoff;  // 0 when the low 8 bits of w are 0, else 1
};
switches_value switches_value_of(double v);

// The options in the order they are compared; the first match wins. A value outside low
// to high (what the field holds and the option means) is refused; a count by its whole
// part, the part it stores, a real by itself.
struct switches_option {
  const char* name;
  void (*set)(parsectx& pc, const switches_value& value);
  double low = -HUGE_VAL;
  double high = HUGE_VAL;
  bool real = false;
};
extern const switches_option switches_options[];
extern const int switches_option_count;

// Sets the option the name item names; an unknown name is "Undefined SELECTOR" there, a
// value outside the option's range "NAME must be between LOW and HIGH: found VALUE" at the
// value's place (at, the name's own place when the value is implied).
void selectlist(parsectx& pc, const ppde_item& name, double value);
void selectlist(parsectx& pc, const ppde_item& name, double value, const textloc& at);
// Sets the DEBUG selector the flag item names; an unknown one is "BAD DEBUG FLAG" there.
void dbsetter(const ppde_item& flag, uint8_t value);

void switches_selector(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_selectval(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_selectlit(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_selectalias(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_setdebug(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_setdebugint(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_setdbgrid(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_setdbgridint(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_setprint(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void switches_setpgrid(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
