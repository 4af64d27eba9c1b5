// Fixture of the statement-action tests: scripts parsed by the symbol reader and the
// parser engine with the expression, declaration, COORDINATES and SELECT actions
// installed, as the parse stage will run them, and a text of the trees they build.
#pragma once

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "action_binding.h"
#include "domain/domain.h"
#include "rdpde_fixture.h"
#include "script/ppde.h"
#include "script/rdexpr.h"
#include "script/rdomain.h"
#include "script/switches.h"
#include "solve/solvdat.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"
#include "symbolic/trees.h"
#include "windows_part.h"

class ActionTest : public ReaderTest {
 protected:
  // Points of the point productions, folded by a routine of the test: the (x, y) form
  // (code 148) for the loop tests and the bare forms (150, 151) that VAL reads.
  static inline std::vector<std::vector<double>> points;
  static inline double bare[3] = {0, 0, 0};

  void SetUp() override {
    domain_register_part();
    ReaderTest::SetUp();
    for (int code = 1; code <= ppde_tables_action_count; ++code)
      ppde_set_action(static_cast<uint16_t>(code), nullptr);
    bind_actions(
        {script_actions::expressions, script_actions::coordinates, script_actions::switches});
    points.clear();
    ppde_set_action(148, [](parsectx& pc, ppde_item&, ppde_item* const* items, int) {
      double x = rdexpr_constize(pc, *items[2]);
      double y = rdexpr_constize(pc, *items[3]);
      points.push_back({x, y});
    });
    ppde_set_action(151, [](parsectx& pc, ppde_item&, ppde_item* const* items, int) {
      bare[0] = rdexpr_constize(pc, *items[1]);
      bare[1] = rdexpr_constize(pc, *items[2]);
      bare[2] = 0;
    });
    ppde_set_action(150, [](parsectx& pc, ppde_item&, ppde_item* const* items, int) {
      bare[0] = rdexpr_constize(pc, *items[1]);
      bare[1] = rdexpr_constize(pc, *items[2]);
      bare[2] = rdexpr_constize(pc, *items[3]);
    });
    rdexpr_set_point_reader([](parsectx&, const ppde_item&, double xyz[3]) {
      for (int k = 0; k < 3; ++k) xyz[k] = bare[k];
    });
  }

  void TearDown() override {
    ppde_release(test_context());
    rdpde_enable_name("LAMBDA");
    rdpde_enable_name("VOLJ");
    ReaderTest::TearDown();
  }

  // The steps of a parse: a fresh problem with the SELECT defaults the actions rely on,
  // the script as input, the parse (with the context given, else a fresh one).
  void parse(const std::string& script, parsectx* context = nullptr) {
    pdedat_free_pde(problem_);
    register_windows_part();
    solvdat_register_part();
    problem_ = pdedat_new_pde((dir_ + "/main.pde").c_str());
    pdedat_current = problem_;
    problem_->solv->opt.nodelimit = 100000;
    rdpde_disable_name("LAMBDA");
    rdpde_disable_name("VOLJ");
    symtab_resize(problem_->sym->ids, 1);
    trees_pool_use(&problem_->sym->nodes);
    parsectx& pc = context != nullptr ? *context : test_context();
    rdpde_select_input(pc, stream("main.pde", script), &problem_->sym->ids);
    ppde_parse(pc);
  }

  caught_error parse_error(const std::string& script) {
    return error_of([&] { parse(script); });
  }

  // A script and the parse error it must end in, at its line and column.
  struct error_row {
    std::string script;
    const char* message;
    int line, column;
  };
  void expect_errors(const std::vector<error_row>& rows) {
    for (const error_row& r : rows) {
      caught_error e = parse_error(r.script);
      EXPECT_EQ(e.message, r.message) << r.script;
      EXPECT_EQ(e.where.line, r.line) << r.script;
      EXPECT_EQ(e.where.column, r.column) << r.script;
    }
  }

  // The text of the example shipped with the program; empty when it cannot be read.
  static std::string shipped_example() {
    const char* data = std::getenv("QUORVEX_TEST_DATA");
    if (data == nullptr) return {};
    std::ifstream in(std::string(data) + "/../examples/heat.pde");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  formulas& defs() { return *problem_->sym->defs; }
  symtab_idrec* name(const char* text) {
    strings s{};
    strings_copyto(s, text);
    symtab_idrec* r = rdexpr_find_name(s);
    strings_free(s);
    return r;
  }
  // The global definition of a parameter by name.
  const trees* definition(const char* text) {
    const symtab_idrec* r = name(text);
    if (r == nullptr) return nullptr;
    return params_find_param_def(defs().parameters, r->number, 0, 0);
  }
  const trees* initial(int variable) {
    const trees_vector& v = defs().initials;
    return variable <= v.length ? v[variable] : nullptr;
  }
};

// One line of a tree: infix operators with the parentheses their order needs, names of
// variables and parameters as the script wrote them, numbers, and every other node as its
// operator name with its children; an index other than 0 follows the name in brackets.
inline std::string tree_text(const trees* t) {
  if (t == nullptr) return "nil";
  auto strength = [](const trees* c) {
    switch (c->opcode) {
      case trees_op::logor: return 1;
      case trees_op::logand: return 2;
      case trees_op::ltnop:
      case trees_op::leqop:
      case trees_op::equop:
      case trees_op::neqop:
      case trees_op::geqop:
      case trees_op::gtrop: return 3;
      case trees_op::addop:
      case trees_op::subop: return 4;
      case trees_op::mulop:
      case trees_op::divop: return 5;
      case trees_op::negateop: return 6;
      case trees_op::powerop: return 7;
      default: return 9;
    }
  };
  const char* infix = nullptr;
  switch (t->opcode) {
    case trees_op::addop: infix = "+"; break;
    case trees_op::subop: infix = "-"; break;
    case trees_op::mulop: infix = "*"; break;
    case trees_op::divop: infix = "/"; break;
    case trees_op::powerop: infix = "^"; break;
    case trees_op::ltnop: infix = "<"; break;
    case trees_op::leqop: infix = "<="; break;
    case trees_op::equop: infix = "="; break;
    case trees_op::neqop: infix = "<>"; break;
    case trees_op::geqop: infix = ">="; break;
    case trees_op::gtrop: infix = ">"; break;
    case trees_op::logor: infix = " OR "; break;
    case trees_op::logand: infix = " AND "; break;
    default: break;
  }
  const int s = strength(t);
  if (infix != nullptr) {
    const trees* a = t->slot[1];
    const trees* b = t->slot[2];
    const bool power = t->opcode == trees_op::powerop;
    std::string left = tree_text(a), right = tree_text(b);
    if (power ? strength(a) <= s : strength(a) < s) left = "(" + left + ")";
    if (power ? strength(b) < s : strength(b) <= s) right = "(" + right + ")";
    return left + infix + right;
  }
  switch (t->opcode) {
    case trees_op::negateop: {
      std::string a = tree_text(t->slot[1]);
      return strength(t->slot[1]) == 9 ? "-" + a : "-(" + a + ")";
    }
    case trees_op::realval: {
      char buf[40];
      auto r = std::to_chars(buf, buf + sizeof buf, t->value);
      return std::string(buf, r.ptr);
    }
    case trees_op::varble:
    case trees_op::eigvec:
    case trees_op::param:
    case trees_op::stageparam:
    case trees_op::xcoord:
    case trees_op::ycoord:
    case trees_op::zcoord:
    case trees_op::tcoord:
      if (t->ref != nullptr) return strings_text(*t->ref);
      break;
    case trees_op::ifthen:
      return "IF " + tree_text(t->slot[3]) + " THEN " + tree_text(t->slot[1]) + " ELSE " +
             tree_text(t->slot[2]);
    default: break;
  }
  std::string r = trees_opname(t->opcode);
  if (t->index != 0) r += "[" + std::to_string(t->index) + "]";
  for (int k = 0; k < 4; ++k)
    if (t->dlabel[k] != 0) r += "{" + std::to_string(k) + ":" + std::to_string(t->dlabel[k]) + "}";
  if (t->group == trees_group::leafop || t->opcode == trees_op::treestring) return r;
  r += "(";
  for (int k = 1; k <= t->nargs && k <= 3; ++k) r += (k > 1 ? "," : "") + tree_text(t->slot[k]);
  return r + ")";
}
