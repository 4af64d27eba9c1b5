// pointl: 2D points of 32-bit integers (pixel coordinates) and their lists.
// XMEM counts capacity times 8 bytes.
#pragma once

#include <cstdint>

#include "containers/point_list.h"

struct pointl {
  int32_t x, y;
};
using pointl_list = point_list<pointl>;

int pointl_register();

void pointl_new(pointl_list& l, int32_t n);
void pointl_resize(pointl_list& l, int32_t count, int32_t capacity);
void pointl_free(pointl_list& l);
int32_t pointl_one_more(pointl_list& l, const pointl& p);
// 1 <= i <= count; other indices (count + 1 too) change nothing.
void pointl_insert(pointl_list& l, int32_t i, const pointl& p);
void pointl_delete_index(pointl_list& l, int32_t i);
void pointl_showdb(const char* label, const pointl& p);
void pointl_set(pointl& p, int32_t x, int32_t y);
