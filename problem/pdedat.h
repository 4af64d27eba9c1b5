// pdedat: the problem record, the table of open problems and the raising of user errors.
// Every subsystem reaches the problem it works for through pdedat_current or an argument.
// The record holds foundation types only; each higher subsystem keeps its share of a
// problem in a part record of its own, which it makes, clears and frees through the part
// hooks it registers here. The reports of errors and messages live in the application core,
// which installs the error hooks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>

#include "base/filio.h"
#include "base/strings.h"
#include "base/strlist.h"
#include "base/textin.h"
#include "containers/point3d.h"
#include "containers/vector2d.h"
#include "containers/vector2l.h"
#include "containers/vector3d.h"
#include "containers/vectorb.h"
#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "containers/vectorvd.h"
#include "runtime/vem_alloc.h"

// Records of higher subsystems; the problem holds references to them, null until made.
struct symdat;  // symbolic: identifier table, tree pool, definitions, coordinates, labels
struct scrdat;  // script: the problem's text streams
struct domain;
struct meshes;
struct plotdat;  // plots: the plot, plot domain and plot time tables and the plot lists
struct sysdat;   // assembly: the layout of the unknowns, the matrices and their vectors
struct solvdat;  // solve: the solve switches and the drivers' run state
struct windat;   // windows: the status pad and the charts' frames
struct ctrldat;  // the application: the switches only it reads
struct sparsemx;
struct bandmxd;
struct quature;
struct trees;

constexpr int pdedat_max_problems = 10;

// Problem states of the control loop.
enum : uint8_t {
  pdedat_state_free = 0,
  pdedat_state_load = 1,
  pdedat_state_editing = 2,
  pdedat_state_parse = 3,
  pdedat_state_edit = 4,
  pdedat_state_mesh = 5,
  pdedat_state_analyse = 6,
  pdedat_state_solve = 7,
  pdedat_state_plots = 8,
  pdedat_state_stage_end = 9,
  pdedat_state_halted = 10,
  pdedat_state_dxf = 12
};

// Positions of the debug selectors in pde::debug, in the order the DEBUG section names them.
enum : uint8_t {
  pdedat_debug_buildeq,
  pdedat_debug_coupling,
  pdedat_debug_domain,
  pdedat_debug_edges,
  pdedat_debug_feat,
  pdedat_debug_finder,
  pdedat_debug_fitting,
  pdedat_debug_formulas,
  pdedat_debug_grid,
  pdedat_debug_loading,
  pdedat_debug_map,
  pdedat_debug_measure,
  pdedat_debug_modes,
  pdedat_debug_plot,
  pdedat_debug_read,
  pdedat_debug_refine,
  pdedat_debug_solve,
  pdedat_debug_sparsecg,
  pdedat_debug_sparsemx,
  pdedat_debug_symtab,
  pdedat_debug_timedep,
  pdedat_debug_treeclas,
  pdedat_debug_treedif,
  pdedat_debug_treemods,
  pdedat_debug_trees,
  pdedat_debug_treesimp,
  pdedat_debug_treeval,
  pdedat_debug_count
};

// One link of the evaluation scratch chain; the first is embedded in the problem.
struct pdedat_link {
  uint8_t data[160];
  pdedat_link* next;
  void* buffer;
};

// The per-variable real vectors, one entry per variable each, in the order they are freed.
struct pdedat_varvecs {
  vectord range_low, range_high, range_span;  // the declared RANGE: ends and span
  vectord errweight;                          // ERRWEIGHT, 1.0 unless declared
  vectord meanabs, minimum, maximum, range;   // measured from the solution
  vectord resnorm;                            // residual norm
  vectord rowscale;                           // the row scale of the variable's equation
  vectord colfactor, rowfactor;               // the column and second factor of the scaling
  vectord timeestimate;  // largest eigenvalue estimate of the variable's time-term block
  vectord diagestimate;  // the same of its diagonal Jacobian block
  vectord upwindsign;    // +1 or -1: the sign of that estimate, for streamline upwinding
};

// The real vectors of the global system, in the order they are freed.
struct pdedat_mvecs {
  vectord source;                      // f
  vectord operator_;                   // F, of the current iterate
  vectord timeterm;                    // G, of the current iterate (time-dependent problems)
  vectord operator_old, timeterm_old;  // F and G of the old state
  vectord rhs;                         // b
  vectord rowscale, colscale;
  vectord correction;  // x
  vectord diagprecon;  // the diagonal preconditioner
  vectord colnorms;    // reciprocal column norms of the combined time-step matrix
};

// The sparse matrices of the solver, in the order they are freed. Each is made zero-filled by
// vem_alloc when first needed; clearing the problem frees its rows and then the record.
struct pdedat_sparse {
  sparsemx* link;      // node link matrix of the layout
  sparsemx* jacobian;  // the assembled global matrix
  sparsemx* timemx;    // the time-term matrix
  sparsemx* mass;
  sparsemx* precon;   // preconditioner matrix
  sparsemx* factors;  // its incomplete factors
};

// What the statement actions declare beyond the fields of the record: names, per-variable
// flags, equation numbers and the fit lists that the later stages read.
struct pdedat_decls {
  strlist coordnames;   // 1-3 the space coordinates, 4 time, 5-7 the velocities
  strlist varnames;     // variable k at entry k
  vectorb varscalar;    // per variable: declared SCALAR
  vectorb varglobal;    // per variable: global (a velocity of a moving frame)
  vectorb varorder;     // per variable: the basis order SIMPLEX forces, 0 none
  vectorn eqnlist;      // entry n: the equation record defined under equation number n
  vectorb eqntime;      // entry n: a time derivative was seen in equation n
  vectorn ieqnlist;     // entry n: the initial equation defined under number n
  vectorn resolvefits;  // fits of RESOLVE and FRONT in script order
  vectorn jacobians;    // fits of JACOBIAN(u, v)
  trees* streamline;    // the STREAMLINE argument; its nodes are the problem's
  textloc coordpos;     // the system's name in the COORDINATES statement
  textloc timepos;      // the first use of time
  textloc endpos;       // the END of the script
  double periodicity;   // 0 none, 1.0 periodic, -1.0 antiperiodic
  double aspect, gridarc;
  // Mesh spacing limits: the turn allowed per cell along a curve (degrees) and the ratio of
  // cell size to the gap between boundaries; 0 leaves the limit out.
  double curveangle, gapfactor;
  float deadshare;
  uint16_t ngrid, ngridx, ngridy, ngridz;
  uint16_t bandcount;    // bands of the banded LU
  uint8_t tagged;        // equations must be tagged with their variable
  uint8_t timedeclared;  // TIME(t) or a TIME section named the time
  uint8_t velocity;      // the velocities of a moving frame are declared
  uint8_t printmatrix;
  // Set by the analysis from the classes of the built trees. linearsource: an eigenvalue
  // problem whose sources are linear and homogeneous in the unknowns, so that a mass matrix
  // forms them. fixedoperator: the residual and time terms of every equation (flux
  // conditions included) are linear in the unknowns with coefficients that depend neither
  // on the time nor on values formed from the solution, and there are no SCALAR unknowns
  // or constraints; a time run may then keep its matrices and form the residual by
  // products. sourcetime: bit e - 1 set when the source of equation e depends on the time
  // or on values formed from the solution.
  uint8_t linearsource;
  uint8_t fixedoperator;
  uint64_t sourcetime;
};

// Debug selectors that modules read directly (DEBUG section), for the whole program.
struct pdedat_module_selectors {
  uint8_t domain, edges, finder, read, symtab, treeclas, trees, treesimp, treeval;
  uint8_t formulas[2];
  uint8_t treelocs;  // tracing of script positions in trees
  uint8_t transfer;
};
extern pdedat_module_selectors pdedat_modules;
// A program-wide setting of the mesh's delamination step (SELECT DELAMINATE).
extern double pdedat_delaminate;

// One open problem. Fields are reset by value (pdedat_reset_pde), never by memset.
struct pde {
  // ---- identity, requests and state
  uint8_t stop, halted, terminated, close, finish, noedit;
  uint8_t state;        // a problem state; 0 is a free slot
  uint8_t basis;        // element basis code
  strings directory;    // ends with the separator
  strings name;         // script file name without extension
  strings title;        // TITLE of the script
  strings header;       // script file name, two blanks, time and date of the parse
  strings stamp;        // time and date of the start
  strings logpath;      // directory + name + ".log"
  strings axisname[4];  // X, Y, Z, T
  std::tm start;        // start time; elapsed times count from it
  FILE* log;            // own log, or the batch log of a batch list

  // ---- counts and sizes
  uint16_t stages, stage, dim, nvars;
  uint16_t nvcount[3];  // variable counters of the parser
  uint16_t nregions, nlayers;
  uint16_t order;
  uint16_t mode;  // the current eigenmode, 0 when there is none

  // ---- numbers of the run
  double stageval, tolerance, starttime, endtime, deltat, haltstep;
  double time;

  // ---- mesh and domain
  meshes* mesh;   // current mesh and its domain
  meshes* mesh2;  // mesh kept for transfer and comparison
  domain* dom;

  // ---- definitions and symbols
  symdat* sym;  // the symbolic part
  scrdat* scr;  // the script part
  uint8_t modified, logopen;
  pdedat_decls decl;

  // ---- the kind of problem (eigenvalue, time dependent, staged geometry) and the DEBUG
  // selectors
  uint8_t eigen, timedep, stagedgeom;
  uint8_t debug[pdedat_debug_count];

  // ---- solution and solver data
  vector2d solution;
  vector2d history[6];
  vector3d eigvecs;
  pdedat_varvecs varvec;  // scales, limits and norms per variable
  vectord eigenvalues;
  uint16_t vrule, srule;
  quature* vquad[21];
  quature* squad[21];
  vector2d fitvecs;
  vectorb fitvalid;
  vectord fitglobal;
  point3d_list fitlocs;

  // ---- windows and plots
  strings runcopy;  // the problem's copy of an edited script, removed when it closes
  windat* win;      // the windows part
  plotdat* plt;     // the plot part

  // ---- matrices of the solver
  sysdat* sys;         // the assembly part
  ctrldat* ctl;        // the application part
  solvdat* solv;       // the solve part
  vector2d_pool pool;  // work-vector pool

  // ---- evaluation scratch chain (the transfer data are in the symbolic part)
  pdedat_link chain;
  pdedat_link* lastlink;
};

// ---- The problem table ------------------------------------------------------------------

extern pde* pdedat_table[pdedat_max_problems + 1];  // 1-based
extern uint16_t pdedat_count;
// The problem the control loop is stepping; null before the first problem.
extern pde* pdedat_current;
extern char pdedat_separator;

// The two batch facts the table needs, written by the control loop and the batch-list
// reader: whether batch mode is on, and the batch log that the problems of a batch list
// share (a new problem takes it; freeing a problem never closes it).
extern uint8_t pdedat_batch_mode;
extern FILE* pdedat_batch_log;

// Opens a problem for the script at path in the first free slot; more than ten open
// problems is the fatal "Too Many Open PDE's". Every registered part is made with it.
pde* pdedat_new_pde(const strings& path);
pde* pdedat_new_pde(const char* path);
void pdedat_setpdename(pde* problem, const strings& path);
uint8_t pdedat_setif(uint8_t state, uint8_t fallback);
void pdedat_clear_pde(pde* problem);
// Frees the basis tables at the problem's quadrature points (pde::vquad, pde::squad).
void pdedat_free_quadrature(pde* problem);
void pdedat_free_pde(pde* problem);
[[noreturn]] void pdedat_construction_trap();
// Every field back to its value in a new record.
void pdedat_reset_pde(pde& problem);
// A problem that is open: not null and not a free slot.
bool pdedat_live(const pde* problem);

// ---- Parts of higher subsystems ---------------------------------------------------------
// Each part is made by new_pde, cleared where pdedat_clear_pde frees that subsystem's
// share (before every parse) and freed by pdedat_free_pde, which must leave its reference
// null. A part without hooks is never made; a null hook is skipped. Close is called first
// by pdedat_free_pde, while every part is still whole (the windows go there).

enum class pdedat_part : uint8_t {
  symbolic,
  script,
  domain,
  mesh,
  plots,
  assembly,
  solve,
  windows,
  control,
  count
};
using pdedat_part_fn = void (*)(pde* problem);
struct pdedat_part_hooks {
  pdedat_part_fn make;
  pdedat_part_fn clear;
  pdedat_part_fn free;
  pdedat_part_fn close = nullptr;
};
void pdedat_set_part(pdedat_part part, const pdedat_part_hooks& hooks);

// A part's record, made value-initialized on the traced heap into a null reference and
// counted in the problem memory figure; freeing it destroys it and leaves the reference null.
// A reference already made is left as it is.
template <class T>
void pdedat_make_record(T*& ref) {
  if (ref != nullptr) return;
  vem_alloc(ref, 1);
  ::new (static_cast<void*>(ref)) T{};
  vem_xmem += static_cast<int64_t>(sizeof(T));
}
template <class T>
void pdedat_free_record(T*& ref) {
  if (ref == nullptr) return;
  ref->~T();
  vem_free(ref);
  vem_xmem -= static_cast<int64_t>(sizeof(T));
}
const pdedat_part_hooks& pdedat_get_part(pdedat_part part);

// The status shown while pdedat_clear_pde frees a problem's memory: step 0 opens it, 1
// updates it, 2 closes it; kbytes is the memory still held. Installed with the windows
// part; with none nothing is shown.
using pdedat_freeing_fn = void (*)(pde* problem, uint8_t step, int32_t kbytes);
void pdedat_set_freeing(pdedat_freeing_fn shown);
pdedat_freeing_fn pdedat_get_freeing();

// ---- Raising user errors ----------------------------------------------------------------
// Any layer raises parse and execution errors here; the reporting hooks, installed by the
// application core, report them and end the current job by throwing vem_recovery{11} to
// the main routine's recovery point. With no hook installed, or one that returns, the
// error takes the default fatal end with its message. The tree form of parse errors is
// with the trees (symbolic/symdat.h).

using pdedat_parse_hook = void (*)(pde* problem, const textloc& position, const char* message);
using pdedat_exec_hook = void (*)(pde* problem, const char* message);
void pdedat_set_error_hooks(pdedat_parse_hook parse, pdedat_exec_hook exec);
pdedat_parse_hook pdedat_get_parse_hook();
pdedat_exec_hook pdedat_get_exec_hook();

[[noreturn]] void pdedat_parse_err(pde* problem, const textloc& position, const strings& message);
[[noreturn]] void pdedat_parse_err(pde* problem, const textloc& position, const char* message);
[[noreturn]] void pdedat_exec_err(pde* problem, const strings& message);
[[noreturn]] void pdedat_exec_err(pde* problem, const char* message);
// The same for the current problem.
[[noreturn]] void pdedat_exec_err(const strings& message);
[[noreturn]] void pdedat_exec_err(const char* message);
