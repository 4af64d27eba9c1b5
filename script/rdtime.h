// rdtime: the statement actions of the TIME section and of the end of the script, which
// runs the final checks of the parse.
#pragma once

#include "script/ppde.h"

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
