// point3d: 3D points of doubles and their lists (node and scene coordinates).
// XMEM counts capacity times 24 bytes, bare blocks their point count times 24.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/point_list.h"

struct point3d {
  double x, y, z;
};
using point3d_list = point_list<point3d>;
struct point3s;

int point3d_register();

void point3d_new(point3d_list& l, int32_t n);
void point3d_resize(point3d_list& l, int32_t count, int32_t capacity);
void point3d_free(point3d_list& l);
int32_t point3d_one_more(point3d_list& l, const point3d& p);
// 1 <= i <= count; other indices (count + 1 too) change nothing.
void point3d_insert(point3d_list& l, int32_t i, const point3d& p);
void point3d_delete_index(point3d_list& l, int32_t i);
void point3d_copyto(point3d_list& dest, const point3d_list& src);
void point3d_print(const char* label, const point3d_list& l);
void point3d_print(FILE* out, const char* label, const point3d_list& l);
void point3d_showdb(const char* label, const point3d& p);
void point3d_showdb(const char* label, const point3d& p, const point3d& q);
double point3d_distance(const point3d& p, const point3d& q);
double point3d_distance(double x1, double y1, double z1, double x2, double y2, double z2);
double point3d_distance2(const point3d& p, const point3d& q);
double point3d_distance2(double x1, double y1, double z1, double x2, double y2, double z2);
void point3d_set(point3d& p, double x, double y, double z);
point3d point3d_from_point3s(const point3s& p);
// A block of n points is replaced by a fresh copy of it; no block gives a zeroed one.
void point3d_reblock(point3d*& block, int32_t n);
// Frees a bare block of n points.
void point3d_unblock(point3d*& block, int32_t n);
