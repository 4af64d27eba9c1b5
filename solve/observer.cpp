// observer: the observer a problem's run was started with.
#include "solve/observer.h"

#include "problem/pdedat.h"

namespace {
const solve_observer none{};
}

const solve_observer& solve_observer_of(const pde* problem) {
  return problem->observer != nullptr ? *problem->observer : none;
}

solve_observer_scope::solve_observer_scope(pde* problem, const solve_observer& observer)
    : problem_(problem), saved_(problem->observer) {
  problem->observer = &observer;
}

solve_observer_scope::~solve_observer_scope() { problem_->observer = saved_; }
