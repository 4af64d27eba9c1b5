// point3s: 3D points of single floats and their lists.
// XMEM counts capacity times 12 bytes; distances are computed in double.
#pragma once

#include <cstdint>

#include "containers/point3d.h"
#include "containers/point_list.h"

struct point3s {
  float x, y, z;
};
using point3s_list = point_list<point3s>;

int point3s_register();

void point3s_new(point3s_list& l, int32_t n);
void point3s_resize(point3s_list& l, int32_t count, int32_t capacity);
void point3s_free(point3s_list& l);
int32_t point3s_one_more(point3s_list& l, const point3s& p);
// 1 <= i <= count; other indices (count + 1 too) change nothing.
void point3s_insert(point3s_list& l, int32_t i, const point3s& p);
void point3s_delete_index(point3s_list& l, int32_t i);
void point3s_showdb(const char* label, const point3s& p);
void point3s_showdb(const char* label, const point3s& p, const point3s& q);
double point3s_distance(const point3s& p, const point3s& q);
double point3s_distance2(const point3s& p, const point3s& q);
void point3s_set(point3s& p, float x, float y, float z);
// Rounds each coordinate to float.
point3s point3s_from_point3d(const point3d& p);
