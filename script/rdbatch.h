// rdbatch: the actions of a batch list, the script form that names other scripts to run.
// They fill the batch state of the problem table and switch the system into batch mode.
#pragma once

#include "script/ppde.h"

void rdbatch_batchlist1(ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchname(ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchcat(ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchcat2(ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchcut(ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batcheck1(ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batcheck2(ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batch(ppde_item& result, ppde_item* const* items, int n);
// Installs the actions in the parser's dispatch.
int rdbatch_register();
