// parsectx: what one parse of a script keeps, handed to every statement action: the
// engine's items and stack, the reader's tokenizer, tokens and include levels, and the parse
// state of each section's actions. A parse starts it afresh; nothing in it outlives a parse
// but the macro processor it is handed, which is the read's.
#pragma once

#include "script/gpmin.h"
#include "script/rdexpr.h"
#include "script/rdomain.h"
#include "script/rdpde.h"
#include "script/rdplot.h"

struct parsectx {
  ppde_run engine{};
  rdpde_state reader{};
  rdexpr_state expr{};
  rdomain_state bound{};
  rdplot_state plots{};
  // The macro processor of the read the parse belongs to, whose definitions last from the
  // configuration file into the script; none: the reader's tokenizer has its own, with macro
  // input off. Taken when the input is selected.
  gpmin_state* macros = nullptr;
};

// The start of a parse, called by the engine: every section's state as before the first statement,
// and the problem's tree pool as the one new trees come from.
void parsectx_start(parsectx& pc);
