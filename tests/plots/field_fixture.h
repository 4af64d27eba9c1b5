// A known field on a small mesh for the tests of plots that evaluate it: the rectangle
// 0..2 by 0..1 as two linear triangles with the field's values at its nodes as variable 1,
// and a plot record whose one expression is that variable.
#pragma once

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
