// rdbatch: the actions of a batch list, the script form that names other scripts to run.
// They fill the batch list the control loop gives them and switch the system into batch
// mode.
#pragma once

#include "base/strings.h"
#include "base/strlist.h"
#include "containers/vectorb.h"
#include "script/ppde.h"

// What a batch list names: the entries as full script paths in list order, one state per
// entry (0 not started, 1 running, 2 finished) and the directory of the list.
struct rdbatch_list {
  strings dir;
  strlist names;
  vectorb states;
};

// The record the actions fill; the control loop gives it at start-up.
void rdbatch_set_list(rdbatch_list* list);

void rdbatch_batchlist1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchname(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchcat(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchcat2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batchcut(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batcheck1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batcheck2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdbatch_batch(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
// Frees the entries, the states and the directory.
void rdbatch_free(rdbatch_list& list);
