// A known field on a small mesh for the tests of plots that evaluate it: the rectangle
// 0..2 by 0..1 as two linear triangles with the field's values at its nodes as variable 1,
// and a plot record whose one expression is that variable.
#pragma once

#include <initializer_list>

#include "mesh/mesh_fixture.h"
#include "plots/plot.h"
#include "problem/pdedat.h"
#include "symbolic/tree_build.h"

inline void field_rectangle(pde* problem, double (*field)(double, double)) {
  if (problem->plt == nullptr) problem->plt = plotdat_new();
  const double xy[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  for (const auto& p : xy) mfix::add_node(*problem->mesh, p[0], p[1]);
  mfix::add_cell(*problem->mesh, basisfun_code::tri3, {1, 2, 3});
  mfix::add_cell(*problem->mesh, basisfun_code::tri3, {1, 3, 4});
  vector2d_resize(problem->solution, 1, 1);
  vectord_resize(problem->solution(1), 4, 4);
  for (int32_t n = 1; n <= 4; ++n) problem->solution(1)(n) = field(xy[n - 1][0], xy[n - 1][1]);
}

// A new plot of the kind (no plot domain), in the plot list at its index, with one tree per
// expression for region 1 and the expressions' texts.
inline plot& expression_plot(pde* problem, uint8_t kind, std::initializer_list<trees*> exprs,
                             std::initializer_list<const char*> texts) {
  plotdat& d = *problem->plt;
  const uint16_t i = plot_one_more(d.plots);
  plot& p = d.plots(i);
  p.index = i;
  p.list_position = i;
  p.kind = kind;
  const int32_t n = static_cast<int32_t>(exprs.size());
  trees_new(p.compiled, n, n);
  int32_t e = 0;
  for (trees* t : exprs) {
    trees_new(p.compiled[++e], 1, 1);
    p.compiled[e][1] = t;
  }
  strings s{};
  for (const char* text : texts) {
    strings_copyto(s, text);
    strings_one_more(p.expr_texts, s);
  }
  strings_free(s);
  vectorn_one_more(d.list, i);
  return p;
}

// A new plot of the kind on a new plot domain, plotting variable 1.
inline plot& field_plot(pde* problem, uint8_t kind) {
  plotdat& d = *problem->plt;
  plot& p = d.plots(plot_one_more(d.plots));
  p.index = static_cast<uint16_t>(d.plots.count);
  p.kind = kind;
  p.domain = plot_one_more(d.domains);
  trees_new(p.compiled, 1, 1);
  trees_new(p.compiled[1], 1, 1);
  p.compiled[1][1] = tb::var(1);
  return p;
}
