// rdtable: the actions of TABLE references and TRANSFER definitions, and the readers of
// the table and transfer files they name. Both files are read with the script's tokenizer
// in the middle of the parse, macros off, and the script parses on afterwards as if
// nothing had been read. Errors in a file are parse errors at its own line and column.
#pragma once

#include "script/ppde.h"

// TABLE ( "file"  ,name ...  )   codes 256, 257 and 240
void rdtable_table1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdtable_table2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdtable_tablex(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
// TRANSFER ( "file"  ,name ...  )   codes 258, 259 and 52
void rdtable_transfer1(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdtable_transfer2(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
void rdtable_transferx(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);
