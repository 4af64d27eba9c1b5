// quorvex: the start of the program. Every module registers once, in a fixed order in which
// each comes after those it uses; then the main routine sets the recovery point and runs the
// control loop until the program ends.
#pragma once

#include <cstdint>
#include <span>

#include "base/strlist.h"

// One module's registration: 0 for success, else the result the program ends with.
struct quorvex_module {
  const char* name;
  int (*reg)();  // null for a module that has no registration in this build
};

// The registrations in their fixed order, the main module last but one: quorvex_start
// calls quorvex_main after them.
std::span<const quorvex_module> quorvex_modules();

// The new-script template, 13 lines from TITLE to END.
extern strlist quorvex_template;

// Starts the runtime with the start arguments, registers the modules in order and runs the
// main routine. A registration that fails prints "<name> returns <result>" on standard
// output and its result is returned at once. After a run, 0 when every problem ended
// normally, 1 when any of them ended in an error.
int quorvex_start(int argc, char** argv, std::span<const quorvex_module> modules);
// The main routine: the process-wide state, the debug file, the floating-point setting, the
// command line, the recovery point and the control loop; 0 when the loop has ended.
int quorvex_main();
// What the recovery point does with a job abandoned by a throw with the code: a fatal
// becomes an execution error of the current problem (or, with none, a report on standard
// error); the busy counter of the parse goes down by one.
void quorvex_recover(int code);
