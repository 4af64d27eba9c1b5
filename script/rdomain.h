// rdomain: the statement actions of the domain sections. The COORDINATES section
// (rdomain.cpp) chooses the coordinate system, its names, the time name and the velocities
// of a moving frame. The BOUNDARIES section (rdomain_bound.cpp) turns regions, their paths
// of line and arc segments and the boundary conditions given along them into the domain's
// joints, edges, loops and regions, with the conditions merged into edge and region tags.
// The TIME section and the end of the script (rdomain_time.cpp) give the time range and run
// the final checks of the parse.
#pragma once

#include "script/ppde.h"

void rdomain_coordspec0(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec1(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec2(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec3(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordeq(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordtime(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordvel1(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordvel2(ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordvel3(ppde_item& result, ppde_item* const* items, int n);

void rdomain_tstart1(ppde_item& result, ppde_item* const* items, int n);
void rdomain_tstart2(ppde_item& result, ppde_item* const* items, int n);
void rdomain_tend2(ppde_item& result, ppde_item* const* items, int n);
void rdomain_tby2(ppde_item& result, ppde_item* const* items, int n);
void rdomain_haltdt(ppde_item& result, ppde_item* const* items, int n);
void rdomain_uncoded_end(ppde_item& result, ppde_item* const* items, int n);
void rdomain_end_key(ppde_item& result, ppde_item* const* items, int n);
void rdomain_end_key1(ppde_item& result, ppde_item* const* items, int n);
void rdomain_eof_end(ppde_item& result, ppde_item* const* items, int n);
void rdomain_diegasp(ppde_item& result, ppde_item* const* items, int n);

#define RDOMAIN_ACTION(name) void name(ppde_item& result, ppde_item* const* items, int n)
RDOMAIN_ACTION(rdomain_boundstart);
RDOMAIN_ACTION(rdomain_endbdry);
RDOMAIN_ACTION(rdomain_globalize);
RDOMAIN_ACTION(rdomain_startregion);
RDOMAIN_ACTION(rdomain_startfeature);
RDOMAIN_ACTION(rdomain_startexclude);
RDOMAIN_ACTION(rdomain_tagregion);
RDOMAIN_ACTION(rdomain_nameregion);
RDOMAIN_ACTION(rdomain_endregion);
RDOMAIN_ACTION(rdomain_moreloop);
RDOMAIN_ACTION(rdomain_startpoint);
RDOMAIN_ACTION(rdomain_namestart);
RDOMAIN_ACTION(rdomain_startline);
RDOMAIN_ACTION(rdomain_moreline);
RDOMAIN_ACTION(rdomain_tofinish);
RDOMAIN_ACTION(rdomain_topoint0);
RDOMAIN_ACTION(rdomain_topoint);
RDOMAIN_ACTION(rdomain_defpoint);
RDOMAIN_ACTION(rdomain_defpoint3);
RDOMAIN_ACTION(rdomain_barepoint);
RDOMAIN_ACTION(rdomain_barepoint3);
RDOMAIN_ACTION(rdomain_flushlayer);
RDOMAIN_ACTION(rdomain_meshspace);
RDOMAIN_ACTION(rdomain_meshdens);
RDOMAIN_ACTION(rdomain_natbc);
RDOMAIN_ACTION(rdomain_valbc);
RDOMAIN_ACTION(rdomain_neubc);
RDOMAIN_ACTION(rdomain_tanbc);
RDOMAIN_ACTION(rdomain_bcoff);
RDOMAIN_ACTION(rdomain_pointvalue);
RDOMAIN_ACTION(rdomain_pointload);
RDOMAIN_ACTION(rdomain_pointbcs);
RDOMAIN_ACTION(rdomain_fillet);
RDOMAIN_ACTION(rdomain_bevel);
RDOMAIN_ACTION(rdomain_nodespace);
RDOMAIN_ACTION(rdomain_nodedens);
RDOMAIN_ACTION(rdomain_perflag);
RDOMAIN_ACTION(rdomain_aperflag);
RDOMAIN_ACTION(rdomain_periodic1);
RDOMAIN_ACTION(rdomain_periodic2);
RDOMAIN_ACTION(rdomain_periodic3);
RDOMAIN_ACTION(rdomain_fixstart);
RDOMAIN_ACTION(rdomain_fixpoint);
RDOMAIN_ACTION(rdomain_startpointlist);
RDOMAIN_ACTION(rdomain_listpoint);
RDOMAIN_ACTION(rdomain_listpoint0);
RDOMAIN_ACTION(rdomain_endlinelist);
RDOMAIN_ACTION(rdomain_spline);
RDOMAIN_ACTION(rdomain_arcc);
RDOMAIN_ACTION(rdomain_arcc1);
RDOMAIN_ACTION(rdomain_arcr);
RDOMAIN_ACTION(rdomain_arcrd);
RDOMAIN_ACTION(rdomain_arcrd1);
RDOMAIN_ACTION(rdomain_arcrdangle);
RDOMAIN_ACTION(rdomain_setradius);
RDOMAIN_ACTION(rdomain_setdir);
RDOMAIN_ACTION(rdomain_radangle);
RDOMAIN_ACTION(rdomain_arcctopoint);
RDOMAIN_ACTION(rdomain_arcrtopoint);
RDOMAIN_ACTION(rdomain_arccangle);
RDOMAIN_ACTION(rdomain_arctoptop);
RDOMAIN_ACTION(rdomain_arcstopoint);
#undef RDOMAIN_ACTION

// Installs the point reader VAL uses and the reset of the BOUNDARIES section's parse state.
int rdomain_register();

// The section state the layer and surface qualifiers act on: the current region (0 outside
// one) and the qualifiers in force, which hold until the next segment. Setting them also
// makes the definitions that follow belong to the region in that layer.
uint16_t rdomain_region();
uint16_t rdomain_layer();
void rdomain_qualify(uint16_t layer, uint16_t surface);
