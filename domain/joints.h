// joints: the joint records of a domain (the points its edges run between), their reuse
// within the joint tolerance and the coordinate grid of the bounding record they set.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/textin.h"
#include "containers/vectorn.h"
#include "domain/dtable.h"
#include "geometry/bounding.h"

struct joint {
  uint16_t number;
  uint16_t bc;  // boundary-condition code
  uint16_t field3;
  uint16_t periodic;  // periodic partner, 0 for none
  uint16_t image;     // periodic image, 0 for none
  uint8_t made;       // 1 once the joint exists
  uint8_t kind;       // 4 keeps the joint out of the closest-pair search of joints_quantize
  vectorn edges;      // edges at the joint
  vectorn faces;      // faces at the joint
  double x, y, z;
  double corner;     // fillet or bevel size; cleared when the joint is made
  textloc position;  // of the statement that made the joint
};
using joints_table = dtable<joint>;

int joints_register();

uint16_t joints_new_joint(joints_table& t, double x, double y, double z);
uint16_t joints_new_joint(joints_table& t, double x, double y);
// The first joint whose x, y and z each lie strictly within the tolerance of the bounding
// record, else a new joint, entered in the bounding box (the 2D form by the 2D update).
uint16_t joints_make_joint(joints_table& t, double x, double y, double z, bounds& b);
uint16_t joints_make_joint(joints_table& t, double x, double y, bounds& b);
// Sets the decimal resolution (b.spacing) from the closest pair of distinct joints, the
// quantum and the grid origin. The joints themselves are not moved.
void joints_quantize(joints_table& t, bounds& b);
// Appends a copy of source (which may lie in t) with its edge list, BC code, third field
// and periodic numbers; the rest is that of a new joint.
uint16_t joints_copy_joint(joints_table& t, const joint& source);
void joints_free(joints_table& t);
void joints_print(FILE* out, const joints_table& t, uint16_t number);
