// Fixture of the cell integrand tests: one cell of a given basis code with nodes 1 .. n,
// the problem's rules and basis tables for the codes in use, nodal values of one variable,
// and builders of integral terms.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

#include "eval_fixture.h"
#include "symbolic/treeval_cell.h"

class CellTest : public EvalTest {
 protected:
  using corners = std::vector<std::array<double, 3>>;

  void SetUp() override {
    EvalTest::SetUp();
    vectorb_resize(sym().varbasis, 1, 1);
    point_.cell = &cell_;
    point_.values = &values_;
  }

  void TearDown() override {
    for (int k = 0; k < basisfun_code_count; ++k) {
      for (quature** q : {&problem_->vquad[k], &problem_->squad[k]}) {
        if (*q == nullptr) continue;
        for (quature_table& t : (*q)->tables) quature_free_table(t);
        delete *q;
        *q = nullptr;
      }
    }
    vector2d_free(values_, 1);
    EvalTest::TearDown();
  }

  // The rules of a dimension: a volume rule exact to degree 5 and a surface rule exact to
  // degree 5 on every side.
  void rules(int dim) {
    problem_->dim = static_cast<uint16_t>(dim);
    problem_->vrule = dim == 3 ? 11 : 8;
    problem_->srule = dim == 3 ? 8 : 3;
  }

  // The problem's basis tables of code on its rules.
  void tables(basisfun_code code) {
    const int k = basisfun_index(code);
    if (problem_->vquad[k] != nullptr) return;
    problem_->vquad[k] = new quature{};
    problem_->squad[k] = new quature{};
    quature_vquad_basis(problem_->vquad[k]->tables[0], static_cast<uint8_t>(problem_->vrule), code);
    quature_squad_basis(problem_->squad[k]->tables, static_cast<uint8_t>(problem_->srule), code);
  }

  // The cell of code on the vertices v (straight: every node at its barycentric place),
  // node `bent` (0 none) moved by `shift`. Node k is global node k; the variable uses the
  // cell's code.
  void cell(basisfun_code code, const corners& v, int bent = 0,
            std::array<double, 3> shift = {0, 0, 0}) {
    cell(code, v.data(), v.size(), bent, shift);
  }
  void cell(basisfun_code code, std::initializer_list<std::array<double, 3>> v, int bent = 0,
            std::array<double, 3> shift = {0, 0, 0}) {
    cell(code, v.begin(), v.size(), bent, shift);
  }
  void cell(basisfun_code code, const std::array<double, 3>* v, size_t vertices, int bent,
            std::array<double, 3> shift) {
    code_ = code;
    n_ = basisfun_functions[basisfun_index(code)];
    const basisfun_points& list = basisfun_node_lists[basisfun_index(code)];
    for (int k = 0; k < n_; ++k) {
      for (int i = 0; i < 3; ++i) {
        xyz_[k][i] = 0;
        for (size_t c = 0; c < vertices; ++c)
          xyz_[k][i] += list.points[k].l[c] * v[c][static_cast<size_t>(i)];
      }
      cell_.nodes[k] = k + 1;
    }
    if (bent > 0)
      for (int i = 0; i < 3; ++i) xyz_[bent - 1][i] += shift[static_cast<size_t>(i)];
    elements_localize(cell_.work, xyz_, code, code);
    cell_.region = 1;
    sym().varbasis(1) = static_cast<uint8_t>(code);
    vector2d_resize(values_, 1, 1);
    vectord_resize(values_(1), n_, n_);
    tables(code);
  }

  // u at the nodes.
  void nodal(const std::function<double(const double*)>& u) {
    for (int k = 0; k < n_; ++k) values_(1)(k + 1) = u(xyz_[k]);
  }

  static trees* integral(trees* f, int label = 0) {
    trees* t = tb::op1(trees_op::integral, f);
    t->dlabel[0] = static_cast<uint8_t>(label);
    return t;
  }
  static trees* bintegral(trees* f, int selector = 0) {
    trees* t = tb::op1(trees_op::bintegral, f);
    t->dlabel[0] = static_cast<uint8_t>(selector);
    return t;
  }
  trees* phi(int label = 0) const {
    trees* t = tb::leaf(trees_op::febasis, static_cast<int32_t>(code_));
    t->dlabel[0] = static_cast<uint8_t>(label);
    return t;
  }
  static trees* u(int label = 0) {
    trees* t = tb::var(1);
    t->dlabel[0] = static_cast<uint8_t>(label);
    return t;
  }

  elements_context cell_{};
  vector2d values_{};
  basisfun_code code_ = basisfun_code::no_basis;
  int n_ = 0;
  double xyz_[basisfun_max_functions][3] = {};
};
