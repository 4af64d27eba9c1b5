// pointd: 2D points of doubles and their lists, the model of the point modules.
// Lists are 1-based; their blocks count in XMEM by capacity times 16 bytes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "containers/point_list.h"
#include "containers/vectorl.h"

struct pointd {
  double x, y;
};
using pointd_list = point_list<pointd>;

int pointd_register();

// new traps "NEW VECTOR ALREADY ALLOCATED" on a list that holds a block.
void pointd_new(pointd_list& l, int32_t n);
void pointd_resize(pointd_list& l, int32_t count, int32_t capacity);
void pointd_free(pointd_list& l);
// Appends a copy of p (growing to 6/5 of the capacity plus 10) and returns the new count.
int32_t pointd_one_more(pointd_list& l, const pointd& p);
// 1 <= i <= count + 1; count + 1 appends. Other indices change nothing.
void pointd_insert(pointd_list& l, int32_t i, const pointd& p);
// 1 <= i <= count; other indices change nothing. delete is the same operation.
void pointd_delete_index(pointd_list& l, int32_t i);
void pointd_delete(pointd_list& l, int32_t i);
void pointd_copyto(pointd_list& dest, const pointd_list& src);
void pointd_print(const char* label, const pointd_list& l);
void pointd_print(FILE* out, const char* label, const pointd_list& l);
// Into the debug file, when it is open.
void pointd_showdb(const char* label, const pointd& p);
void pointd_showdb(const char* label, const pointd& p, const pointd& q);
double pointd_distance(const pointd& p, const pointd& q);
double pointd_distance(double x1, double y1, double x2, double y2);
double pointd_distance2(const pointd& p, const pointd& q);
double pointd_distance2(double x1, double y1, double x2, double y2);
// index becomes 1..count ordered so that the points taken in index order ascend in x
// (key 1) or y (any other key); a heap sort, so equal keys keep no particular order. An
// empty list leaves index as it was.
void pointd_sortix(vectorl& index, const pointd_list& l, int key);
