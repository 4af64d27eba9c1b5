// treeval_impl: the rules of the point evaluator that the cell integrands apply entry by
// entry to their basis vectors. Internal to symbolic/; untraced kernels like the walk.
#pragma once

#include <cstdint>

#include "symbolic/treeval.h"

namespace treeval_impl {

// Counts a public evaluation (treeval_depth) for its whole life, however it ends.
struct evaluation {
  evaluation();
  ~evaluation();
  evaluation(const evaluation&) = delete;
  evaluation& operator=(const evaluation&) = delete;
};

// The scalar walk and the vector walk behind treeval_eval and treeval_eval_vec, without
// the count of evaluations under way.
double eval(pde* problem, const trees* t, treeval_point& pt);
uint8_t eval_vec(pde* problem, double r[3], const trees* t, treeval_point& pt);
// A leaf other than febasis, fargop and the parameters as the point evaluator gives it.
double leaf(pde* problem, const trees* t, treeval_point& pt);
// The node's operator applied to operand values already evaluated.
double unary_value(pde* problem, const trees* t, double v);
double binary_value(pde* problem, const trees* t, double a, double b);
// The operands a scalar operator of the vector group takes: 1 or 2 vectors or scalars, or
// -1 for one that must be a vector. Any other operator of the group is illegal here.
int vector_operands(pde* problem, const trees* t);
double vector_value(pde* problem, const trees* t, const double a[3], const double b[3],
                    const treeval_point& pt);
[[noreturn]] void divide_by_zero(pde* problem, const trees* node);
// The saved value of a shared subexpression by its number; grow makes room for it.
double* saved_slot(pde* problem, const trees* t, bool grow);
double* saved_vector(pde* problem, const trees* t, bool grow);

// The problem's table of code at the point's quadrature row (its side's table at a side
// point), or null off the quadrature points or when the problem keeps none for the code.
inline const quature_table* rows_of(const pde* problem, const treeval_point& pt,
                                    basisfun_code code) {
  if (pt.qpoint == 0 || !basisfun_known(code) || pt.side > 4) return nullptr;
  const quature* q =
      pt.side == 0 ? problem->vquad[basisfun_index(code)] : problem->squad[basisfun_index(code)];
  if (q == nullptr) return nullptr;
  const quature_table& table = q->tables[pt.side == 0 ? 0 : pt.side - 1];
  return table.values != nullptr ? &table : nullptr;
}

}  // namespace treeval_impl
