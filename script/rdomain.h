// rdomain: the statement actions of the domain sections. The COORDINATES section
// (rdomain.cpp) chooses the coordinate system, its names, the time name and the velocities
// of a moving frame. The BOUNDARIES section (rdomain_bound.cpp) turns regions, their paths
// of line and arc segments and the boundary conditions given along them into the domain's
// joints, edges, loops and regions, with the conditions merged into edge and region tags.
// The TIME section and the end of the script (rdomain_time.cpp) give the time range and run
// the final checks of the parse.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/textin.h"
#include "script/ppde.h"

// One condition slot: the record number and the kind of the condition, (0, 0) for none.
struct rdomain_slot {
  uint16_t record, kind;
};
using rdomain_table = std::vector<std::vector<rdomain_slot>>;  // row r - 1, variable v - 1

// The BOUNDARIES section's parse state, in the parse context: the current region and path,
// the path's start and last joints, the conditions pending for the next segments and the
// surface conditions in force.
struct rdomain_state {
  uint16_t region = 0, loop = 0, start = 0, current = 0;
  uint8_t region_kind = 0;
  bool started = false, closed = false, given = false, feature = false;
  bool in_section = false;  // between BOUNDARIES and the end of the section
  uint16_t layer = 0, surface = 0, periodic = 0;
  int16_t spacing = 0;
  uint16_t rows = 1;
  rdomain_table pending, surfaces, defaults;
  std::vector<rdomain_slot> point_pending;  // conditions of the joint just reached
  uint16_t reached = 0;                     // the joint of the last point read on a path
  std::vector<int32_t> listed;              // points of a LINE LIST or SPLINE, by point index
  // The arc being read: its centre and radius, and the centre of the last arc made, which a
  // further TO point continues about.
  double cx = 0, cy = 0, radius = 0, last_cx = 0, last_cy = 0;
  // Points of the point productions; a point item's integer is its index here.
  std::vector<std::array<double, 3>> points;
  textloc section{};  // where BOUNDARIES stands
};

void rdomain_coordspec0(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordspec3(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordeq(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordtime(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordvel1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordvel2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_coordvel3(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);

void rdomain_tstart1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_tstart2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_tend2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_tby2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_haltdt(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_uncoded_end(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_end_key(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_end_key1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_eof_end(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdomain_diegasp(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);

#define RDOMAIN_ACTION(name) \
  void name(parsectx& pc, ppde_item& result, ppde_item* const* items, int n)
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

// Installs the point reader VAL uses.
int rdomain_register();

// The section state the layer and surface qualifiers act on: the current region (0 outside
// one) and the qualifiers in force, which hold until the next segment. Setting them also
// makes the definitions that follow belong to the region in that layer.
uint16_t rdomain_region(parsectx& pc);
uint16_t rdomain_layer(parsectx& pc);
void rdomain_qualify(parsectx& pc, uint16_t layer, uint16_t surface);
