// pdedat: the problem record, the table of open problems, the part hooks and the raising
// of user errors.
#include "problem/pdedat.h"

#include <unistd.h>

#include <climits>
#include <new>

#include "fem/quature.h"
#include "runtime/outfile.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

pde* pdedat_table[pdedat_max_problems + 1];
uint16_t pdedat_count;
pde* pdedat_current;
char pdedat_separator = '/';

uint8_t pdedat_batch_mode;
FILE* pdedat_batch_log;

static pdedat_part_hooks part_hooks[static_cast<int>(pdedat_part::count)];
static pdedat_parse_hook parse_hook;
static pdedat_exec_hook exec_hook;
static pdedat_freeing_fn freeing_shown;

void pdedat_set_part(pdedat_part part, const pdedat_part_hooks& hooks) {
  part_hooks[static_cast<int>(part)] = hooks;
}

const pdedat_part_hooks& pdedat_get_part(pdedat_part part) {
  return part_hooks[static_cast<int>(part)];
}

static void make_part(pde* problem, pdedat_part part) {
  if (pdedat_part_fn f = pdedat_get_part(part).make) f(problem);
}

static void clear_part(pde* problem, pdedat_part part) {
  if (pdedat_part_fn f = pdedat_get_part(part).clear) f(problem);
}

static void free_part(pde* problem, pdedat_part part) {
  if (pdedat_part_fn f = pdedat_get_part(part).free) f(problem);
}

static void close_part(pde* problem, pdedat_part part) {
  if (pdedat_part_fn f = pdedat_get_part(part).close) f(problem);
}

void pdedat_set_freeing(pdedat_freeing_fn shown) { freeing_shown = shown; }
pdedat_freeing_fn pdedat_get_freeing() { return freeing_shown; }

// ---- The problem table ------------------------------------------------------------------

bool pdedat_live(const pde* problem) {
  return problem != nullptr && problem->state != pdedat_state_free;
}

void pdedat_reset_pde(pde& problem) { problem = pde{}; }

static int32_t mem_k() { return static_cast<int32_t>(vem_xmem / 1024); }

pde* pdedat_new_pde(const strings& path) {
  VEM_TRACE("pdedat_new_pde_0");
  pde* problem = nullptr;
  for (uint16_t i = 1; i <= pdedat_count; ++i) {
    if (pdedat_table[i]->state == pdedat_state_free) {
      problem = pdedat_table[i];
      pdedat_reset_pde(*problem);
      break;
    }
  }
  if (problem == nullptr) {
    if (pdedat_count >= pdedat_max_problems) vem_fatal_text("Too Many Open PDE's");
    // The storage stays with its slot for the rest of the run.
    vem_alloc(problem, 1);
    ::new (static_cast<void*>(problem)) pde{};
    vem_xmem += static_cast<int64_t>(sizeof(pde));
    pdedat_table[++pdedat_count] = problem;
  }
  pdedat_setpdename(problem, path);
  problem->state = pdedat_state_load;
  make_part(problem, pdedat_part::windows);
  problem->lastlink = &problem->chain;
  make_part(problem, pdedat_part::symbolic);
  make_part(problem, pdedat_part::script);
  make_part(problem, pdedat_part::domain);
  make_part(problem, pdedat_part::mesh);  // refers to the domain
  make_part(problem, pdedat_part::plots);
  make_part(problem, pdedat_part::assembly);
  make_part(problem, pdedat_part::control);
  make_part(problem, pdedat_part::solve);
  // A batch list shares its log; a problem started by switch B alone writes its own.
  if (pdedat_batch_mode != 0 && pdedat_batch_log != nullptr) {
    problem->log = pdedat_batch_log;
    problem->logopen = 1;
  } else {
    problem->log = nullptr;
    problem->logopen = 0;
  }
  return problem;
}

pde* pdedat_new_pde(const char* path) {
  strings s{};
  strings_copyto(s, path);
  pde* problem = nullptr;
  try {
    problem = pdedat_new_pde(s);
  } catch (...) {
    strings_free(s);
    throw;
  }
  strings_free(s);
  return problem;
}

void pdedat_setpdename(pde* problem, const strings& path) {
  VEM_TRACE("pdedat_setpdename_0");
  strings s{};
  strings ext{};
  strings_copyto(s, path);
  int32_t n = s.length;
  while (n > 1 && s.text[n - 1] == ' ') --n;
  strings_set_length(s, n);
  strings_stripname(s, problem->directory, problem->name, ext, pdedat_separator);
  // The process directory changes below and with every problem, so a relative directory
  // is made absolute now, while it still means what the caller meant.
  if (problem->directory.length == 0 || problem->directory.text[0] != pdedat_separator) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) {
      strings here{};
      strings_copyto(here, cwd);
      if (here.length == 0 || here.text[here.length - 1] != pdedat_separator)
        strings_append(here, pdedat_separator);
      strings_addto(here, problem->directory);
      strings_moveto(problem->directory, here);
    }
  }
  if (problem->directory.length > 0 && ::chdir(problem->directory.text) != 0) {
    // A missing directory is found when the script is loaded ("No Input File").
  }
  strings_copyto(problem->logpath, problem->directory);
  strings_addto(problem->logpath, problem->name);
  strings_addto(problem->logpath, ".log");
  strings_free(s);
  strings_free(ext);
}

uint8_t pdedat_setif(uint8_t state, uint8_t fallback) {
  VEM_TRACE("pdedat_setif_0");
  if (state == 2) return 1;
  if (state == 1) return 0;
  return fallback;
}

pdedat_module_selectors pdedat_modules{};
double pdedat_delaminate = 0;

static void free_decls(pdedat_decls& d) {
  strings_free(d.coordnames, true);
  strings_free(d.varnames, true);
  for (vectorb* b : {&d.varscalar, &d.varglobal, &d.varorder, &d.eqntime}) vectorb_free(*b);
  for (vectorn* n : {&d.eqnlist, &d.ieqnlist, &d.resolvefits, &d.jacobians}) vectorn_free(*n);
  d = pdedat_decls{};
}

static void free_varvecs(pdedat_varvecs& v) {
  for (vectord* x : {&v.range_low, &v.range_high, &v.range_span, &v.errweight, &v.meanabs,
                     &v.minimum, &v.maximum, &v.range, &v.resnorm, &v.rowscale, &v.colfactor,
                     &v.rowfactor, &v.timeestimate, &v.diagestimate, &v.upwindsign})
    vectord_free(*x);
}

void pdedat_free_quadrature(pde* problem) {
  for (quature** set : {problem->vquad, problem->squad})
    for (int k = 0; k < 21; ++k) {
      if (set[k] == nullptr) continue;
      for (quature_table& t : set[k]->tables) quature_free_table(t);
      vem_free(set[k]);
      set[k] = nullptr;
    }
}

void pdedat_clear_pde(pde* problem) {
  VEM_TRACE("pdedat_clear_pde_0");
  pde& p = *problem;
  const pdedat_freeing_fn status = freeing_shown;
  auto shown = [&] {
    if (status != nullptr) status(problem, 1, mem_k());
  };
  if (status != nullptr) status(problem, 0, mem_k());
  clear_part(problem, pdedat_part::assembly);  // the system's vectors, layout and matrices
  shown();
  pdedat_free_quadrature(problem);
  shown();
  clear_part(problem, pdedat_part::windows);  // the window lists of the last parse
  shown();
  vectord_free(p.fitglobal);
  point3d_free(p.fitlocs);
  vectorb_free(p.fitvalid);
  vector2d_free(p.fitvecs, 1);
  shown();
  clear_part(problem, pdedat_part::solve);  // the references into the solution, the runs' work
  free_varvecs(p.varvec);
  shown();
  vector3d_free(p.eigvecs, 1);
  vectord_free(p.eigenvalues);
  shown();
  vector2d_free(p.solution, 1);
  for (vector2d& v : p.history) vector2d_free(v, 1);
  shown();
  shown();
  // The plots and the domain first: their trees live in the problem's tree pool, released
  // with the definitions, coordinates, tree labels and identifiers.
  clear_part(problem, pdedat_part::plots);
  clear_part(problem, pdedat_part::domain);
  clear_part(problem, pdedat_part::mesh);  // both meshes; the second with its own domain
  clear_part(problem, pdedat_part::symbolic);
  free_decls(p.decl);  // its streamline tree went with the pool
  shown();  // domain, meshes and basis: their subsystems (transfer data: the symbolic part)
  shown();
  strings_free(p.title);
  shown();
  if (status != nullptr) status(problem, 2, mem_k());
}

void pdedat_free_pde(pde* problem) {
  VEM_TRACE("pdedat_free_pde_0");
  if (problem == nullptr) return;
  pde& p = *problem;
  // First, while the window functions still find the whole problem.
  close_part(problem, pdedat_part::windows);
  pdedat_clear_pde(problem);
  free_part(problem, pdedat_part::plots);
  free_part(problem, pdedat_part::mesh);
  free_part(problem, pdedat_part::domain);
  free_part(problem, pdedat_part::symbolic);
  free_part(problem, pdedat_part::script);
  free_part(problem, pdedat_part::solve);
  free_part(problem, pdedat_part::assembly);
  free_part(problem, pdedat_part::control);
  free_part(problem, pdedat_part::windows);
  for (strings& s : p.axisname) strings_free(s);
  strings_free(p.directory);
  strings_free(p.name);
  strings_free(p.title);
  strings_free(p.header);
  strings_free(p.stamp);
  strings_free(p.logpath);
  for (pdedat_link* link = p.chain.next; link != nullptr;) {
    pdedat_link* next = link->next;
    vem_free(link->buffer);
    vem_free(link);
    link = next;
  }
  p.chain.next = nullptr;
  // The pool is sized again at every parse; it goes with the problem.
  vector2d_free(p.pool, 1);
  // The run copy goes with the problem; whatever else stands at its name (a copy refused
  // there) is not the problem's to remove.
  if (strings_length(p.runcopy) > 0 && outfile_refusal(strings_text(p.runcopy)) == nullptr)
    std::remove(strings_text(p.runcopy));
  strings_free(p.runcopy);
  // The batch log is shared by every problem of the list.
  if (p.log != nullptr && p.log != pdedat_batch_log) std::fclose(p.log);
  p.log = nullptr;
  pdedat_reset_pde(p);
}

void pdedat_construction_trap() {
  VEM_TRACE("pdedat_construction_trap_0");
  vem_fatal_text("UNDER CONSTRUCTION");
}

// ---- Raising user errors ----------------------------------------------------------------

void pdedat_set_error_hooks(pdedat_parse_hook parse, pdedat_exec_hook exec) {
  parse_hook = parse;
  exec_hook = exec;
}

pdedat_parse_hook pdedat_get_parse_hook() { return parse_hook; }
pdedat_exec_hook pdedat_get_exec_hook() { return exec_hook; }

void pdedat_parse_err(pde* problem, const textloc& position, const char* message) {
  VEM_TRACE("pdedat_parse_err_0");
  if (parse_hook != nullptr) parse_hook(problem, position, message);
  vem_fatal_default(message);
}

void pdedat_parse_err(pde* problem, const textloc& position, const strings& message) {
  pdedat_parse_err(problem, position, strings_text(message));
}

void pdedat_exec_err(pde* problem, const char* message) {
  VEM_TRACE("pdedat_exec_err_0");
  if (exec_hook != nullptr) exec_hook(problem, message);
  vem_fatal_default(message);
}

void pdedat_exec_err(pde* problem, const strings& message) {
  pdedat_exec_err(problem, strings_text(message));
}

void pdedat_exec_err(const char* message) {
  VEM_TRACE("pdedat_exec_err_1");
  pdedat_exec_err(pdedat_current, message);
}

void pdedat_exec_err(const strings& message) {
  pdedat_exec_err(pdedat_current, strings_text(message));
}
