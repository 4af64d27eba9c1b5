// rdomain3: the statement actions of the EXTRUSION section and of the LAYER, SURFACE and
// VOID qualifiers inside BOUNDARIES. They fill the domain's surface, layer and void lists;
// a domain of S surfaces has S - 1 layers, layer L lying between surfaces L and L + 1.
#pragma once

#include "script/ppde.h"

#define RDOMAIN3_ACTION(name) \
  void name(parsectx& pc, ppde_item& result, ppde_item* const* items, int n)
RDOMAIN3_ACTION(rdomain3_extrusion);
RDOMAIN3_ACTION(rdomain3_pextrusion);
RDOMAIN3_ACTION(rdomain3_apextrusion);
RDOMAIN3_ACTION(rdomain3_namedz0);
RDOMAIN3_ACTION(rdomain3_nextlayer);
RDOMAIN3_ACTION(rdomain3_labelayer);
RDOMAIN3_ACTION(rdomain3_zsurface);
RDOMAIN3_ACTION(rdomain3_named_zsurface);
RDOMAIN3_ACTION(rdomain3_named_layer);
RDOMAIN3_ACTION(rdomain3_shearang);
RDOMAIN3_ACTION(rdomain3_yshearang);
RDOMAIN3_ACTION(rdomain3_endextrud);
RDOMAIN3_ACTION(rdomain3_layertag);
RDOMAIN3_ACTION(rdomain3_layername);
RDOMAIN3_ACTION(rdomain3_surfacetag);
RDOMAIN3_ACTION(rdomain3_surfacename);
RDOMAIN3_ACTION(rdomain3_voidlayer);
RDOMAIN3_ACTION(rdomain3_laydefine1);
RDOMAIN3_ACTION(rdomain3_laydefine2);
#undef RDOMAIN3_ACTION
