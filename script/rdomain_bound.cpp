// rdomain_bound: the BOUNDARIES section. The section keeps a parse state of its own from
// BOUNDARIES to its end: the current region and path, the path's start and last joints,
// the conditions pending for the next segments and the surface conditions in force.
#include "script/rdomain.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "domain/domain.h"
#include "domain/edges.h"
#include "domain/joints.h"
#include "domain/periodic.h"
#include "domain/regions.h"
#include "geometry/bounding.h"
#include "mesh/meshpde3_bounds.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "script/parsectx.h"
#include "script/rdexpr.h"
#include "symbolic/bcs.h"
#include "symbolic/formulas.h"
#include "symbolic/params.h"
#include "symbolic/symdat.h"
#include "symbolic/symtab.h"

namespace {

// Turns the parsed statements of the section into joints, edges, loops and regions of the domain.
// A point item carries an index into the stored points; make_joint turns it into a joint number,
// and line_to and arc_to make an edge from the current joint and pass it to log_seg, which adds it
// to the open path and merges in the pending conditions. rdomain_boundstart must run first, since
// it sizes the condition tables; a region is opened before its paths, and rdomain_moreloop
// attaches a finished path to it.
constexpr double degree = std::numbers::pi / 180;
// A continued arc turns at most a half circle; the slack admits a half circle's rounding.
constexpr double half_turn = 3.1400001;
// The sweep of one piece of a centre-and-angle arc.
constexpr double piece_limit = 0.6 * 3.14159265358979323846;
// The largest sweep of a centre-and-angle arc: a full circle, with slack for its rounding.
constexpr double full_turn = 360 * degree * (1 + 1e-9);

using slot = rdomain_slot;
using table = rdomain_table;

pde* P() { return pdedat_current; }
domain& D() { return *P()->dom; }
formulas& F() {
  symdat& s = *P()->sym;
  if (s.defs == nullptr) s.defs = formulas_new();
  return *s.defs;
}
bcs& conditions() { return F().conditions; }

[[noreturn]] void err(const ppde_item* item, const char* message) {
  pdedat_parse_err(P(), item->value.position, message);
}

// Sizes the table to one row per surface and one slot per variable, all empty. It reads st.rows,
// so the row count has to be set before the call.
void clear_table(parsectx& pc, table& t) {
  rdomain_state& st = pc.bound;
  const size_t v = P()->nvars;
  t.assign(st.rows, std::vector<slot>(v, slot{0, 0}));
}

// A coordinate or corner size of the domain takes its value at the current stage; one that
// varies with the stage makes the geometry staged, so that every stage is meshed from a
// domain of its own. Points outside the section (those of plots) stay constants.
double coordinate(parsectx& pc, ppde_item& item) {
  rdomain_state& st = pc.bound;
  if (!st.in_section) return rdexpr_constize(pc, item);
  bool staged = false;
  const double v = rdexpr_stageize(pc, item, staged);
  if (staged) P()->stagedgeom = 1;
  return v;
}

// The integer handed on is the position counted from 1, so the first point gives 1 and point_of
// reads it back from points[0]; 0 stands for no point.
void store_point(parsectx& pc, ppde_item& result, double x, double y, double z) {
  rdomain_state& st = pc.bound;
  st.points.push_back({x, y, z});
  result.value.integer = static_cast<int32_t>(st.points.size());
}

// The reference points into the vector of stored points, so it must not be held across a
// store_point call, which may move them. A negative integer becomes a huge size_t and is stopped
// by the same test as one past the end.
const std::array<double, 3>& point_of(parsectx& pc, const ppde_item& item) {
  rdomain_state& st = pc.bound;
  const size_t k = static_cast<size_t>(item.value.integer);
  if (k < 1 || k > st.points.size()) vem_fatal_text("NO POINT RECORD");
  return st.points[k - 1];
}

// "(" closes with ")" and "[" with "]".
void check_parens(const ppde_item* open, const ppde_item* close) {
  const char a = static_cast<char>(open->value.character);
  const char b = static_cast<char>(close->value.character);
  if ((a == '(' && b == ']') || (a == '[' && b == ')')) err(close, "PARENTHESIS MISMATCH");
}

// Finds or makes the joint at the point's x and y and records it as reached, for the point
// conditions that may follow. reached is cleared first, so a failure on the way does not leave an
// older joint there.
uint16_t make_joint(parsectx& pc, const ppde_item& point) {
  rdomain_state& st = pc.bound;
  const std::array<double, 3>& p = point_of(pc, point);
  domain& d = D();
  st.reached = 0;
  // Before the extents grow the joint tolerance is 0, which would not reuse even a joint
  // at exactly the same place.
  for (uint16_t k = 1; k <= d.joints.count; ++k)
    if (d.joints(k).x == p[0] && d.joints(k).y == p[1]) return st.reached = k;
  const uint16_t before = d.joints.count;
  uint16_t j = joints_make_joint(d.joints, p[0], p[1], d.bound);
  if (j > before) d.joints(j).position = point.value.position;
  if (P()->dim == 3) meshpde3_check_bounds3(P(), d.bound, p[0], p[1], p[2]);
  st.reached = j;
  return j;
}

// The sign of an edge number gives the direction of travel: +7 runs edge 7 forwards and ends at
// its to joint, -7 runs the same edge backwards and ends at from.
uint16_t far_end(int16_t signed_edge) {
  const edge& e = D().edges(signed_edge > 0 ? signed_edge : -signed_edge);
  return signed_edge > 0 ? e.to : e.from;
}

// Unpacks a condition code into one record number per variable. Code 0 means no conditions and
// gives zeros; a stored combination shorter than nvars is filled up with zeros, and a longer one
// is cut.
std::vector<uint16_t> combination_of(uint16_t code) {
  std::vector<uint16_t> c(P()->nvars, 0);
  if (code == 0) return c;
  const vectorn& k = conditions().codes(code);
  for (int32_t i = 1; i <= k.length && i <= static_cast<int32_t>(c.size()); ++i)
    c[static_cast<size_t>(i - 1)] = k(i);
  return c;
}

// The code of a row of conditions.
uint16_t row_tag(const std::vector<slot>& row) {
  vectorn c{};
  vectorn_resize(c, static_cast<int32_t>(row.size()), static_cast<int32_t>(row.size()));
  for (size_t i = 0; i < row.size(); ++i) c(static_cast<int32_t>(i + 1)) = row[i].record;
  uint16_t tag = bcs_make_bctag(conditions(), c);
  vectorn_free(c);
  return tag;
}

// The code of the old code's conditions with the row's merged in; 0 reports a conflict
// through ok.
uint16_t merged_tag(uint16_t old, const std::vector<slot>& row, bool& ok) {
  const std::vector<uint16_t> have = combination_of(old);
  vectorn dst{}, src{};
  const int32_t v = static_cast<int32_t>(row.size());
  vectorn_resize(dst, v, v);
  vectorn_resize(src, v, v);
  for (int32_t i = 1; i <= v; ++i) {
    dst(i) = have[static_cast<size_t>(i - 1)];
    src(i) = row[static_cast<size_t>(i - 1)].record;
  }
  ok = bcs_merge_bctags(conditions(), dst, src) == 0;
  uint16_t tag = ok ? bcs_make_bctag(conditions(), dst) : 0;
  // Both vectors are freed on the conflict path too, which is why the conflict is passed back
  // through ok and the error is left to the caller.
  vectorn_free(dst);
  vectorn_free(src);
  return tag;
}

// Adds the edge to the open path and gives it the state in force: feature mark, script position,
// periodic link, spacing and conditions. Conditions are merged with those the edge already has,
// which matters when one edge serves two paths; a spacing it already has is kept.
void log_seg(parsectx& pc, int16_t signed_edge, const ppde_item* at) {
  rdomain_state& st = pc.bound;
  VEM_TRACE("log_seg_0");
  if (st.loop == 0) err(at, "START REQUIRED");
  domain& d = D();
  edges_add_to_loop(d.loops, st.loop, signed_edge);
  edge& e = d.edges(signed_edge > 0 ? signed_edge : -signed_edge);
  if (st.feature) e.feature = 1;
  e.position = at->value.position;
  if (st.periodic != 0) {
    e.periodic = st.periodic;
    vectorn_one_more(d.periodics(st.periodic).edges, e.number);
  }
  if (e.spacing == 0) e.spacing = st.spacing;
  bool ok = true;
  // One tag on the edge is enough with a single row, or when no condition was given and the rows
  // are all empty.
  if (st.rows == 1 || !st.given) {
    uint16_t tag = merged_tag(e.bc, st.pending[0], ok);
    if (!ok) err(at, "BOUNDARY CONDITION CONFLICT");
    e.bc = tag;
    return;
  }
  // The list is grown only when short, and the new places are set to 0 because merged_tag reads
  // them as existing codes. On a fresh edge with 3 rows, places 1 to 3 are zeroed; tags from an
  // earlier path stay.
  if (e.layer_bc.length < st.rows) {
    const int32_t old = e.layer_bc.length;
    vectorn_resize(e.layer_bc, st.rows, st.rows);
    for (int32_t r = old + 1; r <= st.rows; ++r) e.layer_bc(r) = 0;
  }
  for (uint16_t r = 1; r <= st.rows; ++r) {
    uint16_t tag = merged_tag(e.layer_bc(r), st.pending[r - 1u], ok);
    if (!ok) err(at, "BOUNDARY CONDITION CONFLICT");
    e.layer_bc(r) = tag;
  }
}

// A target equal to the current joint makes no edge. So a path that has already returned to its
// start can still end with TO FINISH without gaining an edge of no length.
void line_to(parsectx& pc, uint16_t target, const ppde_item* at) {
  rdomain_state& st = pc.bound;
  if (target == st.current) return;
  domain& d = D();
  int16_t k = edges_make_line_edge(d.edges, d.joints, st.current, target, d.bound);
  log_seg(pc, k, at);
  st.current = target;
}

// One arc from the current joint; the far end becomes current and the arc's centre the one
// a further TO point continues about.
void arc_to(parsectx& pc, uint8_t form, uint16_t target, uint16_t third, double angle,
            bool continued, const ppde_item* at) {
  rdomain_state& st = pc.bound;
  domain& d = D();
  int16_t k = edges_make_arc_edge(d.edges, d.joints, st.current, target, third, form, st.cx, st.cy,
                                  st.radius, angle, d.bound);
  if (k == 0) err(at, "BAD ARC SPECIFICATION");
  const edge& e = d.edges(k > 0 ? k : -k);
  if (continued && std::fabs(e.arc.sweep) > half_turn) err(at, "BAD ARC SPECIFICATION");
  log_seg(pc, k, at);
  // The centre is read back from the edge, since an arc given by radius or by three points has its
  // centre worked out there and not in st.cx. The far end also comes from the edge, because an arc
  // given by its angle has no target joint.
  st.last_cx = e.arc.cx;
  st.last_cy = e.arc.cy;
  st.current = far_end(k);
}

// Draws a further arc about the centre of the last one. arc_to takes the centre from cx and cy, so
// the remembered centre is copied there first; the half-turn limit applies because continued is
// true.
void continue_arc(parsectx& pc, uint16_t target, const ppde_item* at) {
  rdomain_state& st = pc.bound;
  if (target == st.current) return;
  st.cx = st.last_cx;
  st.cy = st.last_cy;
  arc_to(pc, edges_arc_about, target, 0, 0, true, at);
}

// Empties the pending segment conditions and puts the surface conditions back to the defaults that
// rdomain_globalize saved. It does not touch given, layer or surface.
void reset_conditions(parsectx& pc) {
  rdomain_state& st = pc.bound;
  clear_table(pc, st.pending);
  st.surfaces = st.defaults;
}

// Opens a region and clears what the last one left behind. Pending conditions, spacing and
// qualifiers start empty, and loop 0 makes log_seg refuse a segment until a START opens a path.
// The new region's number is both the production's result and the context for the definitions that
// follow.
void nextregion(parsectx& pc, ppde_item& result, uint8_t kind) {
  rdomain_state& st = pc.bound;
  VEM_TRACE("nextregion_0");
  domain& d = D();
  uint16_t r = regions_new_region(d.regions, kind, 0, 0);
  // The definitions the script gives in this region are stored under its own number.
  regions_set_param_key(d.regions(r), regions_key{.region = r, .layer = 0});
  d.regions(r).position = result.value.position;
  if (kind == regions_exclude) vectorn_one_more(d.excludes, r);
  st.region = r;
  st.region_kind = kind;
  st.feature = kind == regions_feature;
  reset_conditions(pc);
  st.given = false;
  st.spacing = 0;
  st.loop = 0;
  st.layer = 0;
  st.surface = 0;
  rdexpr_set_context(pc, r, 0);
  result.value.integer = r;
}

// Only an identifier that names a variable is accepted. The number returned counts from 1, so
// users of it subtract 1 to index a row.
uint16_t variable_of(const ppde_item* item) {
  const symtab_idrec* r = item->value.ident;
  if (r == nullptr || r->kind != symtab_idkind::varbnam) err(item, "BAD QUALIFIER");
  return static_cast<uint16_t>(r->number);
}

// Stores a condition according to the qualifiers in force, a surface before a layer. For variable
// 1, surface 3 writes surfaces[2][0], layer 2 writes pending[1][0], and with no qualifier the
// condition goes to slot 0 of each pending row.
void setbc(parsectx& pc, uint16_t variable, uint16_t record, uint16_t kind) {
  rdomain_state& st = pc.bound;
  const slot s{record, kind};
  const size_t v = variable - 1u;
  if (st.surface != 0) {
    st.surfaces[st.surface - 1u][v] = s;
    return;
  }
  // Set only past the surface branch: a surface condition goes into the region's codes at its end
  // and must not make log_seg write layer tags on edges.
  st.given = true;
  if (st.layer != 0) {
    st.pending[st.layer - 1u][v] = s;
    return;
  }
  for (std::vector<slot>& row : st.pending) row[v] = s;
}

// NAME(u) = e: a new condition record of the kind for u, the name item at name and the
// expression after it at name + 3.
uint16_t new_condition(ppde_item* const* items, int name, uint8_t kind, uint16_t& v) {
  v = variable_of(items[name]);
  bcs& t = conditions();
  int32_t number = bcs_new_bc(t);
  trees* tree = items[name + 3]->value.tree;
  items[name + 3]->value.tree = nullptr;
  bcs_define_bc(t, number, tree, kind, v);
  return static_cast<uint16_t>(number);
}

void condition(parsectx& pc, ppde_item* const* items, uint8_t kind) {
  uint16_t v = 0;
  uint16_t record = new_condition(items, 3, kind, v);
  setbc(pc, v, record, kind);
}

// Point conditions wait in a row of their own until rdomain_pointbcs gives them to a joint. Here
// the name is item 4 and the expression item 7, against 3 and 6 for a segment condition.
void point_condition(parsectx& pc, ppde_item* const* items, uint8_t kind) {
  rdomain_state& st = pc.bound;
  if (st.point_pending.size() != P()->nvars) st.point_pending.assign(P()->nvars, slot{0, 0});
  uint16_t v = 0;
  uint16_t record = new_condition(items, 4, kind, v);
  st.point_pending[v - 1u] = slot{record, kind};
}

// A rounded (1) or cut (2) corner at the current joint.
void bevlet(parsectx& pc, ppde_item& size, uint8_t kind) {
  rdomain_state& st = pc.bound;
  joint& j = D().joints(st.current);
  j.kind = kind;
  j.corner = coordinate(pc, size);
  j.bc = row_tag(st.pending[0]);
}

void set_periodicity(const ppde_item* at, double factor) {
  double& f = P()->decl.periodicity;
  if (f == -factor) err(at, "Confilicting Periodic Declaration");
  f = factor;
}

// The next segment is periodic; its image is at the mapping of each of its points.
void new_periodic(parsectx& pc, const ppde_item* at, trees* x, trees* y, trees* z) {
  rdomain_state& st = pc.bound;
  VEM_TRACE("new_periodic_0");
  domain& d = D();
  if (d.extrusion_byte != 0) {
    // The maps are not kept: free them before the error leaves.
    for (trees* t : {x, y, z}) trees_free(t);
    err(at, "Two-Way Periodicity");
  }
  // Conditions given for earlier segments do not carry over to the periodic one. st.periodic, set
  // below, then marks the segments logged until rdomain_flushlayer clears it.
  reset_conditions(pc);
  uint16_t k = periodic_one_more(d.periodics);
  trees* v = trees_new(trees_op::vector, at->value.position);
  v->nargs = 3;
  v->slot[1] = x;
  v->slot[2] = y;
  v->slot[3] = z;
  // The first class byte of the mapping carries the dimension of the images it gives.
  v->rhs_class = static_cast<trees_rhsclass>(P()->dim);
  d.periodics(k).mapping = v;
  st.periodic = k;
}

// Takes the tree out of the item and leaves null, so that the item no longer shares it with its
// new owner.
trees* taken(ppde_item& item) {
  trees* t = item.value.tree;
  item.value.tree = nullptr;
  return t;
}
trees* axis(trees_op op, const ppde_item* at) { return trees_new(op, at->value.position); }

// Lines from the current joint through the listed points.
void line_list(parsectx& pc, const ppde_item* at) {
  rdomain_state& st = pc.bound;
  std::vector<int32_t> listed;
  listed.swap(st.listed);
  for (int32_t index : listed) {
    ppde_item point{};
    point.value.integer = index;
    point.value.position = at->value.position;
    line_to(pc, make_joint(pc, point), at);
  }
}

void spacing_tree(parsectx& pc, ppde_item* const* items, bool density) {
  rdomain_state& st = pc.bound;
  formulas& f = F();
  trees* tree = items[3]->value.tree;
  items[3]->value.tree = nullptr;
  // The sign tells the two meanings apart: tree 3 is stored as 3 for a spacing and as -3 for a
  // density. Outside a region the value goes to field7, which is unsigned, so -3 is held there as
  // 65533 and has to be cast back to int16_t to regain its sign.
  int32_t k = trees_one_more(f.spacings, tree);
  int16_t ref = static_cast<int16_t>(density ? -k : k);
  if (st.region != 0)
    D().regions(st.region).spacing = ref;
  else
    P()->dom->field7 = static_cast<uint16_t>(ref);
}

// Every parameter declared by name alone must be defined in an ordinary region: by the
// region's own definition, or in a layered problem by one for each of its layers. A layer
// the region leaves void takes the parameter as zero.
void check_declared(parsectx& pc, const ppde_item* at) {
  rdomain_state& st = pc.bound;
  params& list = F().parameters;
  for (int32_t n = 1; n <= list.count; ++n) {
    const trees* g = list.at(n).global;
    if (g == nullptr || g->opcode != trees_op::undef) continue;
    if (params_check_definition(list, n, st.region)) continue;
    uint16_t missing = 0;  // the first layer without a definition
    // Layers number one less than rows: with 3 surfaces the loop asks about layers 1 and 2 and
    // stops at the first gap. With one row it does not run, missing stays 0, and the test on rows
    // sends the parameter on to the error without a layer number.
    for (uint16_t j = 1; j < st.rows && missing == 0; ++j) {
      if (params_check_layer_definition(list, n, j, st.region)) continue;
      if (domain_is_void(D(), j, st.region))
        params_define_param(list, n, st.region, j, trees_new_real(0.0));
      else
        missing = j;
    }
    if (st.rows > 1 && missing == 0) continue;
    std::string text = strings_text(list.at(n).name);
    text += " is undefined in region " + std::to_string(st.region);
    if (missing != 0) text += " layer " + std::to_string(missing);
    pdedat_parse_err(P(), at->value.position, text.c_str());
  }
}

void point_reader(parsectx& pc, const ppde_item& item, double xyz[3]) {
  const std::array<double, 3>& p = point_of(pc, item);
  for (int k = 0; k < 3; ++k) xyz[k] = p[static_cast<size_t>(k)];
}

}  // namespace

void rdomain_boundstart(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  VEM_TRACE("rdomain_boundstart_0");
  pde& p = *P();
  if (F().equations.count != p.nvars) err(items[1], "Wrong Number of Equations");
  rdexpr_build_coords(pc, &p, items[1]->value.position);
  domain& d = D();
  // A three-dimensional domain is a plane domain extruded between surfaces.
  if (p.dim == 3 && d.surfaces.length == 0) err(items[1], "EXTRUSION required in 3D");
  // A plane problem gets one constant surface at 0, so the count is at least 1 and the tables have
  // one row. With S surfaces there are S rows, which serve layers 1 to S - 1 for segments and all
  // S surfaces for surface conditions.
  if (d.surfaces.length == 0) trees_one_more(d.surfaces, trees_new_real(0));
  d.nsurfaces = static_cast<uint16_t>(d.surfaces.length);
  st.rows = d.nsurfaces;
  clear_table(pc, st.pending);
  clear_table(pc, st.surfaces);
  clear_table(pc, st.defaults);
  rdexpr_clear_section_flags(pc);
  st.region = 0;
  st.spacing = 0;
  st.in_section = true;
  st.section = items[1]->value.position;
}

void rdomain_endbdry(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  rdomain_state& st = pc.bound;
  VEM_TRACE("rdomain_endbdry_0");
  domain& d = D();
  if (d.joints.count > 0 && !bounding_size_meshable(d.bound)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The domain's size %g is outside what can be meshed (%g to %g)", d.bound.size,
                  bounding_min_size, bounding_max_size);
    pdedat_parse_err(P(), st.section, text);
  }
  // The joints are quantized against the final extents, so this waits until the last joint of the
  // section has been made.
  joints_quantize(d.joints, d.bound);
  rdexpr_set_context(pc, 0, 0);
  st.in_section = false;
}

void rdomain_globalize(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  rdomain_state& st = pc.bound;
  // The surface conditions in force become the defaults, which reset_conditions copies back at the
  // start of each later region and at each periodic segment.
  st.defaults = st.surfaces;
}

void rdomain_startregion(parsectx& pc, ppde_item& r, ppde_item* const*, int) {
  nextregion(pc, r, regions_include);
}
void rdomain_startfeature(parsectx& pc, ppde_item& r, ppde_item* const*, int) {
  nextregion(pc, r, regions_feature);
}
void rdomain_startexclude(parsectx& pc, ppde_item& r, ppde_item* const*, int) {
  nextregion(pc, r, regions_exclude);
}

void rdomain_tagregion(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  D().regions(st.region).tag = static_cast<uint16_t>(items[2]->value.integer);
}

void rdomain_nameregion(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  region& r = D().regions(st.region);
  strings_upstring(items[2]->value.text);
  strings_free(r.name);
  r.name = items[2]->value.text;
  items[2]->value.text = strings{};
}

void rdomain_endregion(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  VEM_TRACE("rdomain_endregion_0");
  if (st.region == 0) return;
  region& r = D().regions(st.region);
  vectorn_resize(r.second, st.rows, st.rows);
  // Each surface gets one code for this region, made from the conditions as they stand at the
  // region's end, so a later statement wins over an earlier one for the same surface and variable.
  for (uint16_t k = 1; k <= st.rows; ++k) r.second(k) = row_tag(st.surfaces[k - 1u]);
  if (st.region_kind == regions_include) check_declared(pc, items[2]);
  rdexpr_set_context(pc, 0, 0);
}

void rdomain_moreloop(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  if (st.region == 0 || st.loop == 0) return;
  // A region's path bounds it only when closed; a feature's line may stay open.
  if (st.region_kind != regions_feature && !st.closed && st.current != st.start)
    err(items[2], "The path is not closed: end it with TO FINISH or return to its start");
  vectorn_one_more(D().regions(st.region).loops, st.loop);
}

// Opens a new path: the loop is created because log_seg needs its number, and the joint made from
// the point becomes both start and current. Qualifiers from the path before are dropped, and the
// definition context goes back to region 0, though st.region is unchanged.
void rdomain_startpoint(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  VEM_TRACE("rdomain_startpoint_0");
  domain& d = D();
  st.loop = edges_new_loop(d.loops);
  st.start = make_joint(pc, *items[2]);
  st.current = st.start;
  st.started = true;
  st.closed = false;
  st.layer = 0;
  st.surface = 0;
  rdexpr_set_context(pc, 0, 0);
}

void rdomain_namestart(parsectx& pc, ppde_item& result, ppde_item* const* items, int n) {
  rdomain_state& st = pc.bound;
  // rdomain_startpoint reads its point from item 2, but here item 2 is the name and the point is
  // item 3, so a shifted list is passed. Slot 0 is empty because that action does not read it.
  ppde_item* shifted[3] = {nullptr, items[1], items[3]};
  rdomain_startpoint(pc, result, shifted, n);
  loop& l = D().loops(st.loop);
  strings_upstring(items[2]->value.text);
  strings_free(l.name);
  l.name = items[2]->value.text;
  items[2]->value.text = strings{};
}

// The item read holds a point index, the result a joint number. The line and arc actions take the
// result as their target.
void rdomain_topoint0(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  result.value.integer = make_joint(pc, *items[1]);
}
void rdomain_topoint(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  result.value.integer = make_joint(pc, *items[2]);
}
// Gives the start joint as the target. closed is set when the target is read, before the closing
// segment is drawn, and lets rdomain_moreloop accept the path.
void rdomain_tofinish(parsectx& pc, ppde_item& result, ppde_item* const*, int) {
  rdomain_state& st = pc.bound;
  result.value.integer = st.start;
  st.closed = true;
}

void rdomain_startline(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  line_to(pc, static_cast<uint16_t>(items[2]->value.integer), items[1]);
}
void rdomain_moreline(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  line_to(pc, static_cast<uint16_t>(items[2]->value.integer), items[2]);
}

void rdomain_defpoint(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  check_parens(items[1], items[4]);
  double x = coordinate(pc, *items[2]);
  double y = coordinate(pc, *items[3]);
  store_point(pc, result, x, y, 0);
}
void rdomain_defpoint3(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  check_parens(items[1], items[5]);
  double x = coordinate(pc, *items[2]);
  double y = coordinate(pc, *items[3]);
  double z = coordinate(pc, *items[4]);
  store_point(pc, result, x, y, z);
}
void rdomain_barepoint(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  double x = coordinate(pc, *items[1]);
  double y = coordinate(pc, *items[2]);
  store_point(pc, result, x, y, 0);
}
void rdomain_barepoint3(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  double x = coordinate(pc, *items[1]);
  double y = coordinate(pc, *items[2]);
  double z = coordinate(pc, *items[3]);
  store_point(pc, result, x, y, z);
}

// Ends the qualifiers, the spacing and the periodic link. The pending conditions are kept, so they
// go on to the next segments until changed.
void rdomain_flushlayer(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  rdomain_state& st = pc.bound;
  st.layer = 0;
  st.surface = 0;
  st.spacing = 0;
  st.periodic = 0;
}

void rdomain_meshspace(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  spacing_tree(pc, items, false);
}
void rdomain_meshdens(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  spacing_tree(pc, items, true);
}

void rdomain_natbc(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  condition(pc, items, bcs_natural);
}
void rdomain_valbc(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  condition(pc, items, bcs_value);
}
void rdomain_neubc(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  condition(pc, items, bcs_normal);
}
void rdomain_tanbc(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // Along a plane boundary the tangent is one direction; on a surface the tangential
  // derivative has two components, which one condition cannot fix.
  if (P()->dim != 2) err(items[1], "DTANGENTIAL needs a two-dimensional problem");
  condition(pc, items, bcs_tangential);
}
void rdomain_bcoff(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // Record 0 and kind 0 form the empty slot, so this clears the variable's condition for what
  // follows, within the layer or surface in force.
  setbc(pc, variable_of(items[3]), 0, 0);
}

void rdomain_pointvalue(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  point_condition(pc, items, bcs_point_value);
}
void rdomain_pointload(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  point_condition(pc, items, bcs_point_load);
}
void rdomain_pointbcs(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  // The conditions go to the joint last reached and replace its code; no merge is made as for
  // edges. The row is emptied afterwards even when there was no joint, so nothing passes on to the
  // next point.
  rdomain_state& st = pc.bound;
  if (st.reached != 0 && !st.point_pending.empty())
    D().joints(st.reached).bc = row_tag(st.point_pending);
  st.point_pending.assign(P()->nvars, slot{0, 0});
}
void rdomain_fillet(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  bevlet(pc, *items[2], 1);
}
void rdomain_bevel(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  bevlet(pc, *items[2], 2);
}

void rdomain_nodespace(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  st.spacing = static_cast<int16_t>(trees_one_more(F().spacings, taken(*items[3])));
}
void rdomain_nodedens(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  st.spacing = static_cast<int16_t>(-trees_one_more(F().spacings, taken(*items[3])));
}

void rdomain_perflag(parsectx&, ppde_item&, ppde_item* const* items, int) {
  set_periodicity(items[1], 1.0);
}
void rdomain_aperflag(parsectx&, ppde_item&, ppde_item* const* items, int) {
  set_periodicity(items[1], -1.0);
}
void rdomain_periodic1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // Only x has a mapping here; y and z map to themselves. With x + 2 for the expression, the point
  // (0, 1, z) has its image at (2, 1, z).
  new_periodic(pc, items[1], taken(*items[3]), axis(trees_op::ycoord, items[1]),
               axis(trees_op::zcoord, items[1]));
}
void rdomain_periodic2(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_periodic(pc, items[1], taken(*items[3]), taken(*items[5]), axis(trees_op::zcoord, items[1]));
}
void rdomain_periodic3(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  new_periodic(pc, items[1], taken(*items[3]), taken(*items[5]), taken(*items[7]));
}

void rdomain_fixstart(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  uint16_t j = make_joint(pc, *items[3]);
  // Kind 3 marks the joint itself. Loop 0, set below, means that no path is open, so a segment
  // straight after it is refused with START REQUIRED.
  D().joints(j).kind = 3;
  D().joints(j).position = items[3]->value.position;
  st.start = st.current = j;
  st.loop = 0;
  result.value.integer = j;
}
void rdomain_fixpoint(parsectx&, ppde_item&, ppde_item* const*, int) {}

void rdomain_startpointlist(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  st.listed.assign(1, items[2]->value.integer);
}
void rdomain_listpoint(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  st.listed.push_back(items[3]->value.integer);
}
void rdomain_listpoint0(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  st.listed.push_back(items[2]->value.integer);
}
void rdomain_endlinelist(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  line_list(pc, items[1]);
}
// The domain has no spline geometry.
void rdomain_spline(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[1], "UNIMPLEMENTED");
}

namespace {
// ARC (CENTER ...): the centre is the point item, the parentheses items 2 and close.
void arc_centre(parsectx& pc, ppde_item* const* items, int point, int close) {
  rdomain_state& st = pc.bound;
  check_parens(items[2], items[close]);
  const std::array<double, 3>& c = point_of(pc, *items[point]);
  st.cx = c[0];
  st.cy = c[1];
}
}  // namespace

void rdomain_arcc(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  arc_centre(pc, items, 4, 5);
}
void rdomain_arcc1(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  arc_centre(pc, items, 5, 6);
}
void rdomain_arcr(parsectx&, ppde_item&, ppde_item* const* items, int) {
  check_parens(items[2], items[4]);
}
void rdomain_arcrd(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[1], "UNIMPLEMENTED");
}
void rdomain_arcrd1(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[1], "UNIMPLEMENTED");
}
void rdomain_arcrdangle(parsectx&, ppde_item&, ppde_item* const* items, int) {
  err(items[1], "UNIMPLEMENTED");
}
void rdomain_setradius(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  st.radius = rdexpr_constize(pc, *items[2]);
}
void rdomain_setdir(parsectx&, ppde_item&, ppde_item* const*, int) {}

// The angle is read in degrees: a radian angle is turned into degrees here.
void rdomain_radangle(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  const textloc at = items[1]->value.position;
  double a = rdexpr_constize(pc, *items[1]);
  // An angle of pi / 2 becomes 90, which rdomain_arccangle multiplies by degree again.
  result.value.tree = trees_new_real(a / degree, at);
}

void rdomain_arcctopoint(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  uint16_t target = static_cast<uint16_t>(items[2]->value.integer);
  // Naming the current joint as the end draws nothing, so a full circle cannot be made in one step
  // this way; an angle of 360 does it.
  if (target != st.current) arc_to(pc, edges_arc_about, target, 0, 0, false, items[1]);
}
void rdomain_arcrtopoint(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  uint16_t target = static_cast<uint16_t>(items[2]->value.integer);
  if (target == st.current) return;
  // A radius shorter than half the chord is the script's error, reported at the arc.
  domain& d = D();
  if (!edges_radius_spans(d.joints(st.current), d.joints(target), st.radius, d.bound.tolerance))
    err(items[1], "Radius too small for distance.");
  arc_to(pc, edges_arc_radius, target, 0, 0, false, items[1]);
}

void rdomain_arccangle(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  VEM_TRACE("rdomain_arccangle_0");
  // The test below is written as a negated <=, so that an angle that is not a number is refused
  // too.
  const double angle = rdexpr_constize(pc, *items[3]) * degree;
  // Beyond a full turn the arc runs over itself (and a huge angle would take as many pieces).
  if (!(std::fabs(angle) <= full_turn)) err(items[3], "BAD ARC SPECIFICATION");
  // The count is the smallest that keeps each piece within 108 degrees: 90 degrees stays one arc,
  // 180 makes two of 90 and 360 makes four of 90.
  int pieces = 1;
  while (std::fabs(angle) / pieces > piece_limit) ++pieces;
  // Each piece starts at the far end of the one before. They share a centre because arc_to updates
  // last_cx and last_cy and leaves cx and cy alone.
  for (int k = 0; k < pieces; ++k)
    arc_to(pc, edges_arc_turned, 0, 0, angle / pieces, false, items[1]);
}

void rdomain_arctoptop(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_state& st = pc.bound;
  uint16_t p = static_cast<uint16_t>(items[2]->value.integer);
  uint16_t q = static_cast<uint16_t>(items[3]->value.integer);
  if (p == st.current) return;
  // The first arc runs to p with q as the third point that fixes the circle, the second from p to
  // q about the same centre. From (1, 0) with p at (0, 1) and q at (-1, 0), both are quarter arcs
  // about (0, 0).
  arc_to(pc, edges_arc_through, p, q, 0, false, items[1]);
  continue_arc(pc, q, items[3]);
}

void rdomain_arcstopoint(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  continue_arc(pc, static_cast<uint16_t>(items[2]->value.integer), items[2]);
}

uint16_t rdomain_region(parsectx& pc) {
  rdomain_state& st = pc.bound;
  return st.region;
}
uint16_t rdomain_layer(parsectx& pc) {
  rdomain_state& st = pc.bound;
  return st.layer;
}
// Both qualifiers are replaced together, so a caller passes 0 for the one it does not want. Only
// the layer reaches the definition context; the surface is kept in the state, where setbc reads
// it.
void rdomain_qualify(parsectx& pc, uint16_t layer, uint16_t surface) {
  rdomain_state& st = pc.bound;
  st.layer = layer;
  st.surface = surface;
  rdexpr_set_context(pc, st.region, layer);
}

int rdomain_register() {
  VEM_TRACE("rdomain");
  rdexpr_set_point_reader(point_reader);
  return 0;
}
