// faces: face records, copy, print and membership.
#include "domain/faces.h"

// Appends face records to a dtable, copies and prints them, and tests whether a joint or a region
// lists a given face. A record keeps the number that dtable_append returned for it. Copying goes
// through faces_new_face, so a copy takes over type, base, level, box and name, while bc, regions,
// flat and image stay as a new record has them.
int faces_register() {
  VEM_TRACE("faces");
  return 0;
}

uint16_t faces_new_face(faces_table& t, uint8_t type, uint16_t base, uint16_t level) {
  VEM_TRACE("faces_new_face_0");
  uint16_t n = dtable_append(t, "NEW_FACE");
  face& f = t(n);
  f.number = n;
  f.type = type;
  f.base = base;
  f.level = level;
  return n;
}

uint16_t faces_copy_face(faces_table& t, const face& source) {
  VEM_TRACE("faces_copy_face_0");
  face src = source;  // source may lie in t, which moves as it grows
  uint16_t n = faces_new_face(t, src.type, src.base, src.level);
  t(n).box = src.box;
  strings_copyto(t(n).name, src.name);
  return n;
}

void faces_free(faces_table& t) {
  VEM_TRACE("faces_free_0");
  // Names are released while the records can still be reached. Record numbers start at 1.
  for (int32_t k = 1; k <= t.count; ++k) strings_free(t(k).name);
  dtable_drop(t);
}

// Indexed by face type, so the order must follow the enum in the header.
static const char* const type_names[] = {"ext.face", "ext.edge", "plane3", "conic3"};

void faces_print(FILE* out, const faces_table& t, uint16_t number) {
  VEM_TRACE("faces_print_0");
  const face& f = t(number);
  std::fprintf(out, "Face %5d  BC=%d (type=%s ", f.number, f.bc,
               f.type <= faces_conic3 ? type_names[f.type] : "?");
  if (f.type == faces_ext_face)
    std::fprintf(out, "%2d) (surface %2d)", f.base, f.level);
  else
    std::fprintf(out, "%2d) (layer %4d)", f.base, f.level);
  std::fprintf(out, " (regions=%d,%d) ", f.regions[0], f.regions[1]);
  if (f.name.length > 0) std::fprintf(out, " (name=%s)", strings_text(f.name));
  std::fprintf(out, " image=%d\n", f.image);
}

uint16_t faces_if_face(const joint& j, uint16_t face_number) {
  VEM_TRACE("faces_if_face_0");
  // 0 can stand for a miss because face numbers start at 1.
  return vectorn_inlist(j.faces, face_number) != 0 ? face_number : 0;
}

uint16_t faces_if_face(const region& r, uint16_t face_number) {
  VEM_TRACE("faces_if_face_1");
  return vectorn_inlist(r.faces, face_number) != 0 ? face_number : 0;
}
