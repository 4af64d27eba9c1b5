// dominpde: boundary-condition codes of joints and edges, and their look-up per variable.
#include "domain/dominpde.h"

#include "containers/vectorn.h"
#include "runtime/vem.h"
#include "runtime/vem_scope.h"
#include "symbolic/symdat.h"

int dominpde_register() {
  VEM_TRACE("dominpde");
  return 0;
}

static const vectorn& combination(const bcs& table, uint16_t code) {
  VEM_ASSERT(code >= 1 && code <= table.codes.length, "a BC code names a combination");
  return table.codes(code);
}

// The work combination: one entry per variable, all 0, then the entity's own code.
static void start_work(vectorn& work, const bcs& table, uint16_t nvars, uint16_t code) {
  vectorn_resize(work, nvars, work.capacity > nvars ? work.capacity : nvars);
  for (int32_t i = 1; i <= work.length; ++i) work(i) = 0;
  if (code != 0) bcs_merge_bctags(table, work, combination(table, code));
}

static void merge_code(const bcs& table, vectorn& work, uint16_t code) {
  if (code != 0) bcs_merge_bctags(table, work, combination(table, code));
}

using work_scope = vem_scope<vectorn, vectorn_free>;

static bool fixes_value(const bcs& table, uint16_t record) {
  if (record == 0) return false;
  const uint8_t kind = table.at(record).kind;
  return kind == bcs_value || kind == bcs_point_value;
}

// At a joint (or, in layered 3D, an edge) a value or point value of its own or of an edge or
// face through it stands against a normal or tangential derivative merged after it. A tangential
// derivative fixes a field along its edge only up to a constant, which the value at an end settles;
// a normal derivative holds through the flux of its edge's sides, while the joint's own equation
// would take the flux of the valued edge beside it as well.
static void keep_values(const bcs& table, vectorn& work, uint16_t code) {
  if (code == 0) return;
  const vectorn& c = combination(table, code);
  for (int32_t v = 1; v <= work.length && v <= c.length; ++v) {
    if (work(v) == 0 || !fixes_value(table, c(v))) continue;
    const uint8_t kind = table.at(work(v)).kind;
    if (kind == bcs_tangential || kind == bcs_normal) work(v) = c(v);
  }
}

static bcs& conditions(pde* problem) { return problem->sym->defs->conditions; }

void dominpde_joint_bcs(pde* problem) {
  VEM_TRACE("dominpde_joint_bcs_0");
  domain& d = *problem->dom;
  if (d.joints.count > 0 && d.joints.data == nullptr)
    pdedat_exec_err(problem, "INVALID JOINT ENTRY");
  if (d.edges.count > 0 && d.edges.data == nullptr) pdedat_exec_err(problem, "INVALID EDGE ENTRY");
  bcs& table = conditions(problem);
  vectorn work{};
  work_scope hold(work);
  for (int32_t j = 1; j <= d.joints.count; ++j) {
    joint& jt = d.joints(j);
    start_work(work, table, problem->nvars, jt.bc);
    for (int32_t i = 1; i <= jt.edges.length; ++i) merge_code(table, work, d.edges(jt.edges(i)).bc);
    for (int32_t i = 1; i <= jt.faces.length; ++i) merge_code(table, work, d.faces(jt.faces(i)).bc);
    keep_values(table, work, jt.bc);
    for (int32_t i = 1; i <= jt.edges.length; ++i)
      keep_values(table, work, d.edges(jt.edges(i)).bc);
    for (int32_t i = 1; i <= jt.faces.length; ++i)
      keep_values(table, work, d.faces(jt.faces(i)).bc);
    jt.bc = bcs_make_bctag(table, work);
  }
}

void dominpde_edge_bcs(pde* problem) {
  VEM_TRACE("dominpde_edge_bcs_0");
  domain& d = *problem->dom;
  if (d.edges.count > 0 && d.edges.data == nullptr) pdedat_exec_err(problem, "INVALID EDGE ENTRY");
  bcs& table = conditions(problem);
  vectorn work{};
  work_scope hold(work);
  for (int32_t k = 1; k <= d.edges.count; ++k) {
    edge& e = d.edges(k);
    start_work(work, table, problem->nvars, e.bc);
    for (int32_t i = 1; i <= e.faces.length; ++i) merge_code(table, work, d.faces(e.faces(i)).bc);
    keep_values(table, work, e.bc);
    for (int32_t i = 1; i <= e.faces.length; ++i) keep_values(table, work, d.faces(e.faces(i)).bc);
    e.bc = bcs_make_bctag(table, work);
  }
}

// The condition for the variable in the code of record `number` of the table.
template <class R>
static uint16_t lookup(const dtable<R>& t, uint16_t number, uint16_t variable, const formulas& f) {
  VEM_ASSERT(number >= 1 && number <= t.count, "the number names a record of the table");
  uint16_t code = t(number).bc;
  if (code == 0) return 0;
  const vectorn& c = combination(f.conditions, code);
  return variable >= 1 && variable <= c.length ? c(variable) : 0;
}

uint16_t dominpde_find_face_bc(const domain& d, uint16_t number, uint16_t variable,
                               const formulas& f) {
  VEM_TRACE("dominpde_find_face_bc_0");
  return lookup(d.faces, number, variable, f);
}

uint16_t dominpde_find_edge_bc(const domain& d, uint16_t number, uint16_t variable,
                               const formulas& f) {
  VEM_TRACE("dominpde_find_edge_bc_0");
  return lookup(d.edges, number, variable, f);
}

uint16_t dominpde_find_joint_bc(const domain& d, uint16_t number, uint16_t variable,
                                const formulas& f) {
  VEM_TRACE("dominpde_find_joint_bc_0");
  return lookup(d.joints, number, variable, f);
}

uint16_t dominpde_find_surf_bc(const domain& d, uint16_t number, uint16_t variable,
                               const formulas& f) {
  VEM_TRACE("dominpde_find_surf_bc_0");
  return d.dim3 != 0 ? dominpde_find_face_bc(d, number, variable, f)
                     : dominpde_find_edge_bc(d, number, variable, f);
}
