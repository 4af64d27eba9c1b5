// points: 2D points of single floats and their lists (drawing coordinates).
// Counts are 32-bit like every point list; XMEM counts capacity times 8 bytes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/point_list.h"

struct points {
  float x, y;
};
using points_list = point_list<points>;

int points_register();

void points_new(points_list& l, int32_t n);
void points_resize(points_list& l, int32_t count, int32_t capacity);
void points_free(points_list& l);
int32_t points_one_more(points_list& l, const points& p);
// 1 <= i <= count; other indices (count + 1 too) change nothing.
void points_insert(points_list& l, int32_t i, const points& p);
void points_delete_index(points_list& l, int32_t i);
void points_print(const char* label, const points_list& l);
void points_print(FILE* out, const char* label, const points_list& l);
void points_showdb(const char* label, const points& p);
void points_showdb(const char* label, const points& p, const points& q);
