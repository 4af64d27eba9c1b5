// rdbound: the statement actions of the BOUNDARIES section. Regions, their paths of line
// and arc segments and the boundary conditions given along them become the domain's
// joints, edges, loops and regions, with the conditions merged into edge and region tags.
#pragma once

#include "script/ppde.h"

#define RDBOUND_ACTION(name) void name(ppde_item& result, ppde_item* const* items, int n)
RDBOUND_ACTION(rdomain_boundstart);
RDBOUND_ACTION(rdomain_endbdry);
RDBOUND_ACTION(rdomain_globalize);
RDBOUND_ACTION(rdomain_startregion);
RDBOUND_ACTION(rdomain_startfeature);
RDBOUND_ACTION(rdomain_startexclude);
RDBOUND_ACTION(rdomain_tagregion);
RDBOUND_ACTION(rdomain_nameregion);
RDBOUND_ACTION(rdomain_endregion);
RDBOUND_ACTION(rdomain_moreloop);
RDBOUND_ACTION(rdomain_startpoint);
RDBOUND_ACTION(rdomain_namestart);
RDBOUND_ACTION(rdomain_startline);
RDBOUND_ACTION(rdomain_moreline);
RDBOUND_ACTION(rdomain_tofinish);
RDBOUND_ACTION(rdomain_topoint0);
RDBOUND_ACTION(rdomain_topoint);
RDBOUND_ACTION(rdomain_defpoint);
RDBOUND_ACTION(rdomain_defpoint3);
RDBOUND_ACTION(rdomain_barepoint);
RDBOUND_ACTION(rdomain_barepoint3);
RDBOUND_ACTION(rdomain_flushlayer);
RDBOUND_ACTION(rdomain_meshspace);
RDBOUND_ACTION(rdomain_meshdens);
RDBOUND_ACTION(rdomain_natbc);
RDBOUND_ACTION(rdomain_valbc);
RDBOUND_ACTION(rdomain_neubc);
RDBOUND_ACTION(rdomain_tanbc);
RDBOUND_ACTION(rdomain_bcoff);
RDBOUND_ACTION(rdomain_pointvalue);
RDBOUND_ACTION(rdomain_pointload);
RDBOUND_ACTION(rdomain_pointbcs);
RDBOUND_ACTION(rdomain_fillet);
RDBOUND_ACTION(rdomain_bevel);
RDBOUND_ACTION(rdomain_nodespace);
RDBOUND_ACTION(rdomain_nodedens);
RDBOUND_ACTION(rdomain_perflag);
RDBOUND_ACTION(rdomain_aperflag);
RDBOUND_ACTION(rdomain_periodic1);
RDBOUND_ACTION(rdomain_periodic2);
RDBOUND_ACTION(rdomain_periodic3);
RDBOUND_ACTION(rdomain_fixstart);
RDBOUND_ACTION(rdomain_fixpoint);
RDBOUND_ACTION(rdomain_startpointlist);
RDBOUND_ACTION(rdomain_listpoint);
RDBOUND_ACTION(rdomain_listpoint0);
RDBOUND_ACTION(rdomain_endlinelist);
RDBOUND_ACTION(rdomain_spline);
RDBOUND_ACTION(rdomain_arcc);
RDBOUND_ACTION(rdomain_arcc1);
RDBOUND_ACTION(rdomain_arcr);
RDBOUND_ACTION(rdomain_arcrd);
RDBOUND_ACTION(rdomain_arcrd1);
RDBOUND_ACTION(rdomain_arcrdangle);
RDBOUND_ACTION(rdomain_setradius);
RDBOUND_ACTION(rdomain_setdir);
RDBOUND_ACTION(rdomain_radangle);
RDBOUND_ACTION(rdomain_arcctopoint);
RDBOUND_ACTION(rdomain_arcrtopoint);
RDBOUND_ACTION(rdomain_arccangle);
RDBOUND_ACTION(rdomain_arctoptop);
RDBOUND_ACTION(rdomain_arcstopoint);
#undef RDBOUND_ACTION

// Installs the point reader VAL uses and the reset of the section's parse state.
int rdbound_register();

// The section state the layer and surface qualifiers act on: the current region (0 outside
// one) and the qualifiers in force, which hold until the next segment. Setting them also
// makes the definitions that follow belong to the region in that layer.
uint16_t rdbound_region();
uint16_t rdbound_layer();
void rdbound_qualify(uint16_t layer, uint16_t surface);
