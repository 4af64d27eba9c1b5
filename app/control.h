// control: the control loop that steps every open problem through its states, and the
// stages it calls: load, header, parse, the SELECT defaults, sizes, mesh and solve.
// The mesh, analysis, solver and plot stages are hooks their subsystems fill; until one is
// filled its stage ends the problem with an execution error that says what is missing.
#pragma once

#include <cstdint>

#include "problem/pdedat.h"

// Kinds of solve runjob asks for.
enum class control_solve_kind : uint8_t { linear, nonlinear, eigen, timedep };

// Each hook works on one problem and returns its next state.
struct control_stage_hooks {
  // The plane mesh (and, for an extruded domain, the 3D one): 6 when the mesh is done, 4
  // when the mesher stopped after showing the domain.
  uint8_t (*mesh)(pde* problem);
  // The equation builder: 7 normally.
  uint8_t (*analyse)(pde* problem);
  // Initial values, then the solver of the kind: 8 normally; a stopped solver returns the
  // state it was stopped in.
  uint8_t (*solve)(pde* problem, control_solve_kind kind);
  // Histories of staged runs, the plots and the exports of the problem as it stands.
  void (*plots)(pde* problem);
  // Closes the export files of a problem that stops or ends; null while there are none.
  void (*close_exports)(pde* problem);
  // One run of the message pump; wait is 1 only when a whole pass did no work.
  void (*pump)(uint8_t wait);
};
struct solve_observer;
// What the solvers report upward (plots, monitors, histories, status, messages), as the
// application draws and writes it; every solve the solve stage starts is handed this.
const solve_observer& control_solve_observer();
// The solve stage with the given observer: the quadrature and basis tables, the method, the
// initial values, then the driver of the kind.
uint8_t control_solve_stage(pde* problem, control_solve_kind kind, const solve_observer& observer);

// The hooks in force; control_default_hooks() gives those of a fresh start.
extern control_stage_hooks control_hooks;
control_stage_hooks control_default_hooks();

// Entries into the parse that have not left it; the recovery point lowers it.
extern uint16_t control_busy;
// The keep-running flag: the loop runs while it is non-zero.
extern uint8_t control_running;

// A line in the problem's log after the time prefix, flushed; nothing without a log.
void control_log_line(pde& p, const char* text);
uint8_t control_loadup(pde* problem);
void build_header(pde* problem);
void control_parse_file(pde* problem);
void preset(pde* problem);
void set_debug(pde* problem);
void aliases(pde* problem);
uint16_t find_magic(pde* problem, const char* name);
// The error limit in force, from the script's ERRLIM when it has one; a limit below
// control_errlim_floor (or not a number) is refused at its definition.
constexpr double control_errlim_floor = 1e-15;
void check_errlim(pde* problem);
void sizes(pde* problem);
void gridgen(pde* problem);
void runjob(pde* problem);
void show_windows(pde* problem);

// Runs passes while the keep-running flag is set. An error that abandons a job leaves
// through vem_recovery; the main routine calls the loop again.
void control_control_loop();
int control_register();
