// rdomain3: the EXTRUSION section and the LAYER, SURFACE and VOID qualifiers. The surface
// list grows bottom to top; a layer is added below each surface but the first, named when
// the script names it, so the layer count stays one below the surface count.
#include "script/rdomain3.h"

#include <cmath>
#include <numbers>

#include "domain/domain.h"
#include "domain/periodic.h"
#include "problem/pdedat.h"
#include "runtime/vem.h"
#include "script/rdexpr.h"
#include "script/rdomain.h"
#include "symbolic/trees.h"
#include "symbolic/treesimp.h"

namespace {

// Builds the stack of surfaces and layers that extrudes a plane domain, and sets the layer or
// surface that later statements apply to. extrux empties the lists and must run before surfaces
// are added; addsheet and addlayer then grow them together, keeping nlayers equal to the number of
// layer names. At the end of the section rdomain3_endextrud uses the finished surface list to make
// the mapping of a periodic extrusion. The qualifier actions look numbers and names up in these
// lists and hand the result to rdomain_qualify.
constexpr double degree = std::numbers::pi / 180;

pde* P() { return pdedat_current; }
domain& D() { return *P()->dom; }

void addlayer(strings& name) {
  domain& d = D();
  strings_one_more(d.layer_names, name);
  P()->nlayers = static_cast<uint16_t>(d.layer_names.count);
}

void addlayer() {
  strings none{};
  addlayer(none);
}

void addsheet(trees* tree, strings& name, const textloc& position) {
  domain& d = D();
  // The missing layer is added before the surface it ends at. For the first surface 0 < 0 fails
  // and no layer is made; for the second 0 < 1 adds an unnamed one, unless a naming action has
  // already brought the layer count to 1.
  if (d.layer_names.count < d.surfaces.length) addlayer();
  trees_one_more(d.surfaces, tree);
  strings_one_more(d.surface_names, name);
  textin_one_more(d.surface_positions, position);
}

void addsheet(ppde_item& value) {
  strings none{};
  addsheet(rdexpr_take(value), none, value.value.position);
}

void extrux(parsectx& pc, const ppde_item* keyword, uint8_t kind) {
  VEM_TRACE("extrux_0");
  pde& p = *P();
  domain& d = D();
  d.xshear = 0;
  rdexpr_build_coords(pc, &p, keyword->value.position);
  if (p.dim != 3) rdexpr_err(keyword, "Illegal in 2D Geometry");
  trees_free(d.surfaces, true);
  strings_free(d.surface_names, true);
  strings_free(d.layer_names, true);
  d.surface_positions.count = 0;
  p.nlayers = 0;
  d.extrusion_kind = 0;
  pointl_free(d.voids);
  d.extrusion_byte = kind;
  d.extrusion = 1;
}

void periodic_extrusion(parsectx& pc, const ppde_item* keyword, double factor) {
  double& f = P()->decl.periodicity;
  // The factor is 1 or -1 and one value serves the whole problem: repeating the same kind passes,
  // mixing periodic with antiperiodic stops the parse.
  if (f == -factor) rdexpr_err(keyword, "Confilicting Periodic Declaration");
  f = factor;
  extrux(pc, keyword, 1);
}

// Both qualifiers are cleared before an error leaves, so no later segment takes them.
[[noreturn]] void qualifier_err(parsectx& pc, const ppde_item* item, const char* message) {
  rdomain_qualify(pc, 0, 0);
  rdexpr_err(item, message);
}

uint16_t numbered(parsectx& pc, const ppde_item* item, int32_t count) {
  const int32_t n = item->value.integer;
  if (n < 1 || n > count) qualifier_err(pc, item, "Bad Layer Number");
  return static_cast<uint16_t>(n);
}

uint16_t named(parsectx& pc, ppde_item* item, const strlist& names, const char* unknown) {
  // Names are stored in upper case by the naming actions, so the text is raised before comparing;
  // of two equal names the lower one in the stack is found.
  strings_upstring(item->value.text);
  for (int32_t k = 1; k <= names.count; ++k)
    if (strings_compare(strlist_entry(names, k), item->value.text) == 0)
      return static_cast<uint16_t>(k);
  qualifier_err(pc, item, unknown);
}

// Value k of a LAYERED list defines the name in the current region for layer k.
void define_layered(parsectx& pc, ppde_item& result, ppde_item& name, ppde_item& value, int32_t k) {
  if (k > D().layer_names.count) rdexpr_err(&value, "Bad Layer Number");
  const uint16_t region = rdomain_region(pc);
  // The context moves to layer k for this one definition and then returns to the layer in force.
  // The result carries k, from which the next value of the list finds its own layer.
  rdexpr_set_context(pc, region, k);
  rdexpr_define_name(pc, result, name, value);
  rdexpr_set_context(pc, region, rdomain_layer(pc));
  result.value.integer = k;
}

}  // namespace

void rdomain3_extrusion(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  extrux(pc, items[1], 0);
}
void rdomain3_pextrusion(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  periodic_extrusion(pc, items[1], 1.0);
}
void rdomain3_apextrusion(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  periodic_extrusion(pc, items[1], -1.0);
}

void rdomain3_namedz0(parsectx&, ppde_item&, ppde_item* const* items, int) { addsheet(*items[4]); }
void rdomain3_nextlayer(parsectx&, ppde_item&, ppde_item* const* items, int) {
  addsheet(*items[3]);
}

// 'name' e: the layer ending at the new surface takes the name.
void rdomain3_labelayer(parsectx&, ppde_item&, ppde_item* const* items, int) {
  strings_upstring(items[2]->value.text);
  // The layer has to go in before the surface; otherwise addsheet would find it missing and add an
  // unnamed one below the named one.
  addlayer(items[2]->value.text);
  addsheet(*items[3]);
}

void rdomain3_zsurface(parsectx&, ppde_item&, ppde_item* const* items, int) { addsheet(*items[4]); }

void rdomain3_named_zsurface(parsectx&, ppde_item&, ppde_item* const* items, int) {
  strings_upstring(items[2]->value.text);
  addsheet(rdexpr_take(*items[5]), items[2]->value.text, items[5]->value.position);
}

void rdomain3_named_layer(parsectx&, ppde_item&, ppde_item* const* items, int) {
  strings_upstring(items[2]->value.text);
  addlayer(items[2]->value.text);
}

void rdomain3_shearang(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  D().xshear = std::tan(rdexpr_constize(pc, *items[3]) * degree);
}
void rdomain3_yshearang(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  D().yshear = std::tan(rdexpr_constize(pc, *items[3]) * degree);
}

// A periodic extrusion maps each point to its image one extrusion height lower.
void rdomain3_endextrud(parsectx&, ppde_item&, ppde_item* const* items, int) {
  VEM_TRACE("rdomain3_endextrud_0");
  domain& d = D();
  if (d.extrusion_byte == 0 || d.surfaces.length < 1) return;
  const textloc& at = items[1]->value.position;
  // Height is the top surface less the bottom one, taken from copies because the surface list
  // keeps its own trees. With surfaces at 0 and 2 the mapping is (x, y, z - 2), which takes z = 2
  // to 0.
  trees* height = trees_new(trees_op::subop, at);
  height->slot[1] = trees_copy(d.surfaces[d.surfaces.length]);
  height->slot[2] = trees_copy(d.surfaces[1]);
  uint8_t changed = 0;
  height = treesimp_simplify(height, 0, &changed);
  trees* z = trees_new(trees_op::subop, at);
  z->slot[1] = trees_new(trees_op::zcoord, at);
  z->slot[2] = height;
  const uint16_t k = periodic_one_more(d.periodics);
  trees* v = trees_new(trees_op::vector, at);
  v->nargs = 3;
  v->slot[1] = trees_new(trees_op::xcoord, at);
  v->slot[2] = trees_new(trees_op::ycoord, at);
  v->slot[3] = z;
  v->rhs_class = static_cast<trees_rhsclass>(3);
  d.periodics(k).mapping = v;
}

void rdomain3_layertag(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  // A layer and a surface are not in force together: setting one clears the other.
  rdomain_qualify(pc, numbered(pc, items[2], D().layer_names.count), 0);
}
void rdomain3_layername(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_qualify(pc, named(pc, items[2], D().layer_names, "Unknown Layer Name"), 0);
}
void rdomain3_surfacetag(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_qualify(pc, 0, numbered(pc, items[2], D().surfaces.length));
}
void rdomain3_surfacename(parsectx& pc, ppde_item&, ppde_item* const* items, int) {
  rdomain_qualify(pc, 0, named(pc, items[2], D().surface_names, "Unknown Surface Name"));
}

void rdomain3_voidlayer(parsectx& pc, ppde_item&, ppde_item* const*, int) {
  // Without a layer in force the statement has no effect.
  const uint16_t l = rdomain_layer(pc);
  if (l > 0) domain_add_void(D(), l, rdomain_region(pc));
}

void rdomain3_laydefine1(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  define_layered(pc, result, *items[1], *items[5], 1);
}

void rdomain3_laydefine2(parsectx& pc, ppde_item& result, ppde_item* const* items, int) {
  ppde_item name = *items[1];
  // The copy drops the text, so that it and the original item do not both hold it. The integer of
  // item 1 is the layer last defined, so adding 1 gives the layer for this value.
  name.value.text = strings{};
  define_layered(pc, result, name, *items[3], items[1]->value.integer + 1);
}
