// observer: the observer a problem's run was started with.
#include "solve/observer.h"

#include "problem/pdedat.h"
#include "solve/solvdat.h"

namespace {
const solve_observer none{};
}

const solve_observer& solve_observer_of(const pde* problem) {
  // A problem without an observer yields the static all-null record, so callers test single
  // entries and not the record itself.
  return problem->solv->observer != nullptr ? *problem->solv->observer : none;
}

solve_observer_scope::solve_observer_scope(pde* problem, const solve_observer& observer)
    : problem_(problem), saved_(problem->solv->observer) {
  // Only the address is kept, so the record must outlive this scope.
  problem->solv->observer = &observer;
}

solve_observer_scope::~solve_observer_scope() { problem_->solv->observer = saved_; }
