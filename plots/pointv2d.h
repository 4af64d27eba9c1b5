// pointv2d: growable arrays of polylines (each a pointd list), and pointv3d: arrays of
// such arrays, such as one array of polylines per contour level. Elements are 1-based,
// a(k); new element headers are zero (empty lists).
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/pointd.h"

// The list record of the point modules, holding list headers instead of points.
using pointv2d = point_list<pointd_list>;
using pointv3d = point_list<pointv2d>;

int pointv2d_register();
int pointv3d_register();
// A zero-filled block of capacity headers; an array that holds one already is the fatal
// "NEW VECTOR2 ALREADY ALLOCATED" ("NEW VECTOR3 ..." for pointv3d).
void pointv2d_new(pointv2d& a, int32_t count, int32_t capacity);
void pointv3d_new(pointv3d& a, int32_t count, int32_t capacity);
// Grows the block when the capacity asked for is larger, moving headers 1..old count, then
// sets the count. Elements past a lowered count keep their storage for a later regrowth.
void pointv2d_resize(pointv2d& a, int32_t count, int32_t capacity);
void pointv3d_resize(pointv3d& a, int32_t count, int32_t capacity);
// With elements != 0 also frees what every header up to the capacity owns (not just up to
// the count: storage kept past a lowered count goes too).
void pointv2d_free(pointv2d& a, uint8_t elements);
void pointv3d_free(pointv3d& a, uint8_t elements);
// dest gets src's elements, and src's capacity when its own is below src's count.
void pointv2d_copyto(pointv2d& dest, const pointv2d& src);
void pointv3d_copyto(pointv3d& dest, const pointv3d& src);
// Element k under the label name[k].
void pointv2d_print(FILE* out, const pointv2d& a, const char* name);
void pointv3d_print(FILE* out, const pointv3d& a, const char* name);
