// metrics: coordinate-system names, coordinate registration and the metric trees.
// The record's own bytes are counted in vem_xmem; trees count themselves.
#include "symbolic/metrics.h"

#include <cstring>

#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

// Selects a coordinate system by name, enters its coordinates and derivative operators in the
// symbol table, and builds the trees of its scale factors. Selection writes dims, system, geometry
// and orientation into the record and the axis names into a caller's list; metrics_coords then
// reads both, falling back to cartesian when no geometry is set. The flags coords_set and time_set
// make each registration run once per record, until metrics_clear_metric resets them together with
// the trees.
metrics* metrics_new() {
  VEM_TRACE("metrics_new_0");
  metrics* m = nullptr;
  vem_alloc(m, 1);
  vem_xmem += static_cast<int64_t>(sizeof(metrics));
  return m;
}

void metrics_free(metrics*& record) {
  VEM_TRACE("metrics_free_0");
  if (record == nullptr) return;
  // The record owns its trees, so they go first; once the record is freed their pointers are lost.
  metrics_clear_metric(*record);
  vem_free(record);
  vem_xmem -= static_cast<int64_t>(sizeof(metrics));
}

// ---- Names ------------------------------------------------------------------------------

static void four_names(strlist& names, const char* a, const char* b, const char* c, const char* d) {
  // Passing the present capacity when it is already 4 or more keeps the resize from asking for
  // less room. A longer list keeps its length, and entries past 4 are not touched.
  if (names.count < 4) strings_resize(names, 4, names.capacity < 4 ? 4 : names.capacity);
  strings_copyto(strlist_entry(names, 1), a);
  strings_copyto(strlist_entry(names, 2), b);
  strings_copyto(strlist_entry(names, 3), c);
  strings_copyto(strlist_entry(names, 4), d);
}

void metrics_cartesian_names(strlist& names) {
  VEM_TRACE("metrics_cartesian_names_0");
  four_names(names, "X", "Y", "Z", "T");
}

void metrics_cylinder_names(strlist& names, uint16_t dims, uint8_t orientation) {
  VEM_TRACE("metrics_cylinder_names_0");
  // Orientation matters for two dimensions alone: 1 puts the axis first (Z, R), anything else puts
  // the radius first (R, Z). With one or three dimensions the order is R, PHI, Z whatever the
  // orientation.
  if (dims == 2 && orientation == 1)
    four_names(names, "Z", "R", "PHI", "T");
  else if (dims == 2)
    four_names(names, "R", "Z", "PHI", "T");
  else
    four_names(names, "R", "PHI", "Z", "T");
}

void metrics_sphere_names(strlist& names) {
  VEM_TRACE("metrics_sphere_names_0");
  four_names(names, "R", "THETA", "PHI", "T");
}

// ---- Selection --------------------------------------------------------------------------

namespace {
// One name of the table: dims 0 takes the caller's count; orientation 0 none.
struct system_row {
  const char* name;
  uint16_t dims;
  uint8_t system;
  uint8_t orientation;
};

constexpr system_row systems[] = {
    {"CARTESIAN", 0, 1, 0},  {"CARTESIAN1", 1, 1, 0}, {"CARTESIAN2", 2, 1, 0},
    {"CARTESIAN3", 3, 1, 0}, {"CYLINDER", 0, 2, 1},   {"XCYLINDER", 0, 2, 1},
    {"CYLINDER1", 1, 2, 1},  {"CYLINDER2", 2, 2, 1},  {"XCYLINDER2", 2, 2, 1},
    {"YCYLINDER", 0, 2, 2},  {"YCYLINDER2", 2, 2, 2}, {"CYLINDER3", 3, 2, 1},
    {"XCYLINDER3", 3, 2, 1}, {"YCYLINDER3", 3, 2, 2}, {"SPHERE", 0, 3, 0},
    {"SPHERE1", 1, 3, 0},    {"SPHERE2", 2, 3, 0},    {"SPHERE3", 3, 3, 0},
};
}  // namespace

// Expects dims from 1 to 3, which select_system checks beforehand, so the result lies in 1 to 10.
// SPHERE2 gives 7 + 2 = 9, YCYLINDER2 gives 6, and CYLINDER3 and YCYLINDER3 both give 7.
static uint8_t geometry_code(uint8_t system, uint16_t dims, uint8_t orientation) {
  if (system == 1) return static_cast<uint8_t>(dims);
  if (system == 3) return static_cast<uint8_t>(7 + dims);
  if (dims == 1) return 4;
  if (dims == 2) return orientation == 1 ? 5 : 6;
  return 7;
}

static uint16_t select_system(metrics& m, const strings& name, uint16_t dims, strlist& names) {
  for (const system_row& row : systems) {
    if (strings_compare(strings_text(name), row.name) != 0) continue;
    uint16_t n = row.dims != 0 ? row.dims : dims;
    // A count in the row wins over the caller's, so SPHERE2 ignores dims. CYLINDER with dims 0 or
    // 4 leaves the loop here and ends in the same return of 0 as an unknown name, before any name
    // is written.
    if (n < 1 || n > 3) break;
    m.dims = n;
    m.system = row.system;
    m.orientation = row.orientation;
    m.geometry = geometry_code(row.system, n, row.orientation);
    if (row.system == 1)
      metrics_cartesian_names(names);
    else if (row.system == 2)
      metrics_cylinder_names(names, n, row.orientation);
    else
      metrics_sphere_names(names);
    return n;
  }
  m.dims = 0;
  return 0;
}

uint16_t metrics_get_metric(metrics& record, const strings& name, uint16_t dims, strlist& names,
                            pde* problem, const textloc& where) {
  VEM_TRACE("metrics_get_metric_0");
  // Done before the name is looked up, so the caller has four entries even when the selection
  // fails.
  if (names.count < 4) strings_resize(names, 4, names.capacity < 4 ? 4 : names.capacity);
  if (std::strcmp(strings_text(name), "SPECIAL") == 0)
    pdedat_parse_err(problem, where, "USER METRIC UNIMPLEMENTED");
  return select_system(record, name, dims, names);
}

// ---- Registration -----------------------------------------------------------------------

// A derivative operator by the coordinate axes: first, then second (0 for none). A name
// taken by another kind is left alone; a name only entered so far becomes the operator.
static void derivative_op(symtab_idrec*& root, const strings& name, uint8_t first, uint8_t second) {
  symtab_idrec* r = symtab_lookupid(root, name, strings_hashfn(name));
  if (r != nullptr && r->kind != symtab_idkind::nullid) return;
  if (r == nullptr) {
    symtab_newop(root, strings_text(name), trees_op::deriv, first, second, symtab_args1, 0, 0,
                 symtab_idkind::difopnam);
    return;
  }
  // The entry already in the table is defined in place. The three assignments after it give the
  // same argument mask and zero flags that symtab_newop receives for a fresh name.
  symtab_defineid(r, symtab_idkind::difopnam, static_cast<int32_t>(trees_op::deriv), first, second,
                  nullptr);
  r->argmask = symtab_args1;
  r->vectorargs = 0;
  r->numeric = 0;
}

// Creates scope 1 on first use. The root comes back by reference, so an insertion that replaces it
// updates the table itself.
static symtab_idrec*& global_scope(symtab& table) {
  if (table.count < 1) symtab_resize(table, 1, table.capacity < 1 ? 1 : table.capacity);
  return table.root(1);
}

// ---- Metric trees -----------------------------------------------------------------------

static trees* one() { return trees_new_real(1.0); }
static trees* xc() { return trees_new(trees_op::xcoord); }
static trees* yc() { return trees_new(trees_op::ycoord); }
static trees* unary(trees_op op, trees* a) {
  trees* t = trees_new(op);
  t->slot[1] = a;
  return t;
}
static trees* product(trees* a, trees* b) {
  trees* t = trees_new(trees_op::mulop);
  t->slot[1] = a;
  t->slot[2] = b;
  return t;
}
static trees* x_sin_y() { return product(xc(), unary(trees_op::sinf, yc())); }
static trees* x2_sin_y() {
  return product(unary(trees_op::square, xc()), unary(trees_op::sinf, yc()));
}

// Overwrites the slots without freeing what they held, so they must be empty on entry. The
// coords_set test in metrics_coords keeps a second build from happening before a clear.
static void build_trees(metrics& m) {
  trees** h = m.metric;
  switch (m.geometry) {
    case 1:
    case 2:
    case 3:
      for (int k = 0; k < 7; ++k) h[k] = one();
      break;
    case 4:
    case 7:  // R PHI Z: h = (1, r, 1)
      h[0] = one();
      // The last four slots are products of the first three: h2 h3 = r * 1, h1 h3 = 1, h1 h2 = r
      // and h1 h2 h3 = r.
      h[1] = xc();
      h[2] = one();
      h[3] = xc();
      h[4] = one();
      h[5] = xc();
      h[6] = xc();
      break;
    case 5:  // Z R PHI: h = (1, 1, r), r the second coordinate
      h[0] = one();
      h[1] = one();
      h[2] = yc();
      h[3] = yc();
      h[4] = yc();
      h[5] = one();
      h[6] = yc();
      break;
    case 6:  // R Z PHI: h = (1, 1, r)
      h[0] = one();
      h[1] = one();
      h[2] = xc();
      h[3] = xc();
      h[4] = xc();
      h[5] = one();
      h[6] = xc();
      break;
    case 8:  // R alone: the angular factors fold into r squared
      h[0] = one();
      h[1] = unary(trees_op::square, xc());
      h[2] = one();
      h[3] = unary(trees_op::square, xc());
      h[4] = one();
      h[5] = unary(trees_op::square, xc());
      h[6] = unary(trees_op::square, xc());
      break;
    case 9:
    case 10:  // R THETA PHI: h = (1, r, r sin theta)
      h[0] = one();
      h[1] = xc();
      // With x as r and y as theta, h2 h3 = r * r sin theta gives the square in the next slot,
      // while h1 h3 stays r sin theta.
      h[2] = x_sin_y();
      h[3] = x2_sin_y();
      h[4] = x_sin_y();
      h[5] = xc();
      h[6] = x2_sin_y();
      break;
    case 11:
    case 12:
    case 13: vem_fatal_text("USER METRIC UNIMPLEMENTED");
    default: vem_fatal_text("NO COORDINATE SYSTEM");
  }
}

uint16_t metrics_coords(symtab& table, metrics& record, strlist& names, uint16_t dims) {
  VEM_TRACE("metrics_coords_0");
  if (record.coords_set != 0) return record.dims;
  if (record.geometry == 0) {
    strings cartesian{};
    strings_scope hold_cartesian(cartesian);
    strings_copyto(cartesian, "CARTESIAN");
    if (names.count < 4) strings_resize(names, 4, names.capacity < 4 ? 4 : names.capacity);
    // A dims outside 1 to 3 fails here too and leaves geometry at 0, which the next check turns
    // into a fatal error.
    select_system(record, cartesian, dims, names);
  }
  // Called here just for its fatal branches, before anything enters the symbol table. Geometries 1
  // to 10 skip it and get their trees at the end.
  if (record.geometry == 0 || record.geometry > 10) build_trees(record);  // traps
  symtab_idrec*& root = global_scope(table);
  strings text{};
  strings_scope hold_text(text);
  for (uint16_t i = 1; i <= record.dims; ++i) symtab_new_coord(root, strlist_entry(names, i), i);
  for (uint8_t i = 1; i <= record.dims; ++i) {
    trees_dlabel(text, "D", i, 0, 0, 0, &names, nullptr);
    derivative_op(root, text, i, 0);
  }
  // The time operator uses axis 4 whatever the dimension count, and is entered even if
  // metrics_timecoord never runs.
  trees_dlabel(text, "D", 4, 0, 0, 0, &names, nullptr);
  derivative_op(root, text, 4, 0);
  // Both orders of a mixed derivative get an operator: X and Y give DXX, DXY, DYX and DYY.
  for (uint8_t i = 1; i <= record.dims; ++i)
    for (uint8_t j = 1; j <= record.dims; ++j) {
      trees_dlabel(text, "D", i, j, 0, 0, &names, nullptr);
      derivative_op(root, text, i, j);
    }
  record.coords_set = 1;
  build_trees(record);
  return record.dims;
}

void metrics_timecoord(metrics& record, symtab& table, strlist& names) {
  VEM_TRACE("metrics_timecoord_0");
  if (record.time_set != 0) return;
  if (names.count < 4) strings_resize(names, 4, names.capacity < 4 ? 4 : names.capacity);
  strings& name = strlist_entry(names, 4);
  if (name.length == 0) strings_copyto(name, "T");
  symtab_idrec*& root = global_scope(table);
  symtab_new_coord(root, name, 4);
  // Covers a time coordinate with another name: TAU gets DTAU. If metrics_coords has already
  // entered that operator, derivative_op leaves it alone.
  if (std::strcmp(strings_text(name), "T") != 0) {
    strings text{};
    strings_scope hold_text(text);
    strings_copyto(text, "D");
    strings_addto(text, name);
    derivative_op(root, text, 4, 0);
  }
  record.time_set = 1;
}

// Returns the record to its unselected state, so a new system can be selected and registered.
// Symbol table entries and the name list are not touched.
void metrics_clear_metric(metrics& record) {
  VEM_TRACE("metrics_clear_metric_0");
  for (trees*& t : record.metric) t = trees_free(t);
  record.coords_set = 0;
  record.time_set = 0;
  record.dims = 0;
  record.system = 0;
  record.geometry = 0;
  record.orientation = 0;
}

int metrics_register() {
  VEM_TRACE("metrics");
  return 0;
}
