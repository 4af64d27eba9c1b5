// faces: the face records of an extruded domain, and the membership tests the mesh uses to
// find the face shared by the nodes of a cell side.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "containers/rect3d.h"
#include "domain/dtable.h"
#include "domain/joints.h"
#include "domain/regions.h"

enum : uint8_t { faces_ext_face = 0, faces_ext_edge = 1, faces_plane3 = 2, faces_conic3 = 3 };

struct face {
  uint16_t number;
  uint16_t bc;
  uint16_t regions[2];  // on its two sides
  uint8_t type;
  uint8_t flat;  // a surface face whose surface is a constant height
  strings name;
  rect3d box;
  uint16_t base;   // the base entity it was made from
  uint16_t level;  // its surface (type faces_ext_face) or layer (the other types)
  uint16_t image;  // periodic image
};
using faces_table = dtable<face>;

int faces_register();

uint16_t faces_new_face(faces_table& t, uint8_t type, uint16_t base, uint16_t level);
// A face made with source's type, base and level, then its box and name.
uint16_t faces_copy_face(faces_table& t, const face& source);
void faces_free(faces_table& t);
void faces_print(FILE* out, const faces_table& t, uint16_t number);
// The face number when the joint's (region's) face list holds it, else 0.
uint16_t faces_if_face(const joint& j, uint16_t face_number);
uint16_t faces_if_face(const region& r, uint16_t face_number);
