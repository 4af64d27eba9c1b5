// rdomain: the statement actions of the domain sections; here the COORDINATES section,
// which chooses the coordinate system, its names, the time name and the velocities of a
// moving frame.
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
