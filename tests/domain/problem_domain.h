// A problem with its domain for the tests of the domain preparation: straight polygons,
// regions over loops, and the tables the preparation reads made ready.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "domain/domain.h"
#include "domain_fixture.h"
#include "problem/problem_fixture.h"
#include "symbolic/symdat.h"

namespace dfix {

inline trees* vec(trees* a, trees* b) { return node(trees_op::vector, a, b); }

class ProblemDomain : public ProblemTable {
 protected:
  void SetUp() override {
    ProblemTable::SetUp();
    symdat_register();
    domain_register_part();
    p = pdedat_new_pde((dir_ + "/prep.pde").c_str());
    p->sym->defs = formulas_new();
    p->nvars = 2;
    d = p->dom;
  }
  void TearDown() override {
    edges_free_crossings();
    ProblemTable::TearDown();
  }
  uint16_t at(double x, double y) { return joints_make_joint(d->joints, x, y, d->bound); }
  int16_t line(double x1, double y1, double x2, double y2) {
    uint16_t j1 = at(x1, y1);
    uint16_t j2 = at(x2, y2);
    return edges_make_line_edge(d->edges, d->joints, j1, j2, d->bound);
  }
  // A closed loop of straight edges through the points, in order.
  uint16_t polygon(const std::vector<pointd>& pts) {
    uint16_t l = edges_new_loop(d->loops);
    for (size_t i = 0; i < pts.size(); ++i) {
      const pointd& a = pts[i];
      const pointd& b = pts[(i + 1) % pts.size()];
      edges_add_to_loop(d->loops, l, line(a.x, a.y, b.x, b.y));
    }
    return l;
  }
  uint16_t region(std::vector<uint16_t> loops, uint8_t type = regions_include) {
    uint16_t r = regions_new_region(d->regions, type, 0, 0);
    for (uint16_t l : loops) vectorn_one_more(d->regions(r).loops, l);
    if (type == regions_exclude) vectorn_one_more(d->excludes, r);
    return r;
  }
  // Region boxes, joint-edge lists and edge sides, as the mesher prepares them.
  void ready() {
    domain_bound_regions(*d);
    edges_joinings(d->edges, d->joints);
    domain_tag_edges(*d);
  }
  pde* p = nullptr;
  domain* d = nullptr;
};

}  // namespace dfix
