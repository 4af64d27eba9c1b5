// The problem table: slots, reuse, the limit of ten, names and log paths, memory in use.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "containers/vectord.h"
#include "runtime/vem_alloc.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"

using PdedatTable = AppTest;

TEST_F(PdedatTable, FreedSlotIsReusedAndTheCountStays) {
  pde* a = pdedat_new_pde("one.pde");
  uint16_t count = pdedat_count;
  EXPECT_EQ(a->state, pde_load);
  pdedat_free_pde(a);
  EXPECT_EQ(a->state, pde_free);
  pde* b = pdedat_new_pde("two.pde");
  EXPECT_EQ(b, a);
  EXPECT_EQ(pdedat_count, count);
  EXPECT_STREQ(strings_text(b->name), "two");
}

TEST_F(PdedatTable, EleventhProblemIsRefusedAndTheTenGoOn) {
  std::string log = batch_log();
  pde* open[pdedat_max_problems + 1] = {};
  for (int i = 1; i <= pdedat_max_problems; ++i)
    open[i] = pdedat_new_pde(("p" + std::to_string(i) + ".pde").c_str());
  EXPECT_EQ(pdedat_count, pdedat_max_problems);
  pdedat_current = open[3];

  // The fatal trap reaches the recovery point as code 99 with its text kept, and the
  // recovery point reports it as an execution error of the current problem.
  EXPECT_EQ(recovery_code([] { pdedat_new_pde("eleven.pde"); }), vem_code_fatal);
  EXPECT_STREQ(strings_text(except_fatal_text), "Too Many Open PDE's");
  EXPECT_EQ(recovery_code([] { pdedat_exec_err(except_fatal_text); }), vem_code_reported);

  EXPECT_EQ(pdedat_count, pdedat_max_problems);
  for (int i = 1; i <= pdedat_max_problems; ++i) {
    EXPECT_EQ(pdedat_table[i], open[i]);
    EXPECT_TRUE(pdedat_live(open[i])) << i;
    EXPECT_EQ(open[i]->terminated, i == 3 ? 1 : 0) << i;
  }
  std::fflush(pdedat_batch_log);
  EXPECT_NE(read_file(log).find("| ERROR: Too Many Open PDE's\n"), std::string::npos);
}

struct name_case {
  const char* path;       // relative to the scratch directory unless absolute
  const char* directory;  // relative to the scratch directory
  const char* name;
};

TEST_F(PdedatTable, NamesDirectoriesAndLogPaths) {
  std::filesystem::create_directories(dir_ + "/sub/deeper");
  std::string abs = dir_ + "/sub/abs.pde";
  const name_case cases[] = {
      {"heat.pde", "/", "heat"},
      {"heat.pde   ", "/", "heat"},  // trailing blanks name the same problem
      {"sub/deeper/flow.pde", "/sub/deeper/", "flow"},
      {"sub/a.b.pde", "/sub/", "a.b"},
      {abs.c_str(), "/sub/", "abs"},
      {"noext", "/", "noext"},
  };
  for (const name_case& c : cases) {
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    pde* p = pdedat_new_pde(c.path);
    std::string want_dir = dir_ + c.directory;
    EXPECT_EQ(strings_text(p->directory), want_dir) << c.path;
    EXPECT_STREQ(strings_text(p->name), c.name) << c.path;
    EXPECT_EQ(strings_text(p->logpath), want_dir + c.name + ".log") << c.path;
    // The problem's directory is now the process directory.
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd) + "/", want_dir) << c.path;
    pdedat_free_pde(p);
  }
}

TEST_F(PdedatTable, RelativeDirectoriesSurviveTheDirectoryChange) {
  std::filesystem::create_directories(dir_ + "/a/a");
  pde* first = pdedat_new_pde("a/one.pde");
  pde* second = pdedat_new_pde("a/two.pde");  // now relative to dir_/a
  EXPECT_EQ(strings_text(first->directory), dir_ + "/a/");
  EXPECT_EQ(strings_text(second->directory), dir_ + "/a/a/");
}

TEST_F(PdedatTable, MemoryInUseReturnsOverNewClearAndFree) {
  int64_t before = vem_xmem;
  pdedat_free_pde(pdedat_new_pde("first.pde"));
  // The record itself stays with its slot; everything it held is given back.
  int64_t with_slot = vem_xmem;
  EXPECT_LE(with_slot - before, static_cast<int64_t>(sizeof(pde)));

  pde* p = pdedat_new_pde("second.pde");
  strings_copyto(p->title, "a title");
  strings_copyto(p->header, "second.pde  10:00:00 1/2/27");
  strings_copyto(p->axisname[0], "X");
  vectord_resize(p->varvec[4], 10, 10);
  vectord_resize(p->eigenvalues, 3, 3);
  vector2d_resize(p->solution, 2, 2);
  vectord_resize(p->solution(1), 50, 50);
  vectord_resize(p->solution(2), 50, 50);
  vectorvd_resize(p->refs, 2, 2);
  p->refs(1) = &p->solution(1);
  p->refs(2) = &p->solution(2);
  strings w{};
  strings_copyto(w, "label");
  strings_one_more(p->labels, w);
  strings_free(w);
  symtab_resize(p->ids, 1, 1);
  symtab_enterid(p->ids.root(1), symtab_newidrec("alpha"));
  EXPECT_GT(vem_xmem, with_slot);

  pdedat_clear_pde(p);
  EXPECT_EQ(p->title.length, 0);
  EXPECT_EQ(p->solution.length, 0);
  EXPECT_STREQ(strings_text(p->name), "second");  // the identity outlives a clear
  pdedat_free_pde(p);
  EXPECT_EQ(vem_xmem, with_slot);
}

TEST_F(PdedatTable, ClearShowsFreeingMemoryOnlyWhileItRuns) {
  pde* p = pdedat_new_pde("pad.pde");
  uint16_t mine = display_report_num(p->pad, 0, "KEEP", 7);
  pdedat_clear_pde(p);
  strings s{};
  display_line_text(s, p->pad, mine);
  EXPECT_STREQ(strings_text(s), "KEEP 7");
  display_line_text(s, p->pad, static_cast<uint16_t>(mine + 1));
  EXPECT_STREQ(strings_text(s), "");
  strings_free(s);
}

TEST_F(PdedatTable, SetifGivesTheThreeStateRule) {
  const struct {
    uint8_t state, fallback, want;
  } cases[] = {{2, 0, 1}, {2, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 0}, {7, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(pdedat_setif(c.state, c.fallback), c.want);
}

TEST_F(PdedatTable, ConstructionTrapIsFatal) {
  EXPECT_EQ(recovery_code([] { pdedat_construction_trap(); }), vem_code_fatal);
  EXPECT_STREQ(strings_text(except_fatal_text), "UNDER CONSTRUCTION");
}

TEST_F(PdedatTable, SwitchBAloneLeavesTheLogToTheProblem) {
  pdedat_batch_mode = 1;  // no batch list, so no batch log
  pde* p = pdedat_new_pde("alone.pde");
  EXPECT_EQ(p->logopen, 0);
  EXPECT_EQ(p->log, nullptr);
  pdedat_open_log(p);
  pdedat_current = p;
  EXPECT_EQ(recovery_code([] { pdedat_exec_err("first words"); }), vem_code_reported);
  std::fflush(p->log);
  std::string text = read_file(dir_ + "/alone.log");
  EXPECT_EQ(text.rfind(std::string(strings_text(verdat_line)) + "\n", 0), 0u) << text;
  EXPECT_NE(text.find("| ERROR: first words\n"), std::string::npos) << text;
}

TEST_F(PdedatTable, BatchListProblemsShareTheBatchLog) {
  batch_log();
  pde* p = pdedat_new_pde("listed.pde");
  EXPECT_EQ(p->log, pdedat_batch_log);
  EXPECT_EQ(p->logopen, 1);
  pdedat_free_pde(p);  // must not close the shared log
  EXPECT_EQ(std::fputs("still open\n", pdedat_batch_log) >= 0, true);
}

TEST_F(PdedatTable, TreeNodesOfAnAbandonedPassGoWithTheProblem) {
  int64_t live = trees_live_count();
  int64_t before = vem_xmem;
  pde* p = pdedat_new_pde("trees.pde");
  int64_t with_problem = vem_xmem;
  int code = recovery_code([&] {
    trees_pool_scope scope(&p->nodes);
    trees* sum = trees_new(treeop::addop);
    sum->slot[1] = trees_new_real(1.0);
    sum->slot[2] = trees_new_string("left behind");
    throw vem_recovery{vem_code_reported};  // the pass is abandoned with its tree
  });
  EXPECT_EQ(code, 11);
  EXPECT_EQ(trees_live_count(), live + 3);
  EXPECT_GT(vem_xmem, with_problem);
  pdedat_clear_pde(p);
  EXPECT_EQ(trees_live_count(), live);
  EXPECT_EQ(vem_xmem, with_problem);
  // A problem freed while its pool is current leaves the default pool current.
  trees_pool_use(&p->nodes);
  pdedat_free_pde(p);
  EXPECT_EQ(trees_pool_current(), trees_pool_default());
  EXPECT_LE(vem_xmem - before, static_cast<int64_t>(sizeof(pde)));
}

TEST_F(PdedatTable, ClearFreesTheDefinitionsAndTheirTrees) {
  int64_t live = trees_live_count();
  pde* p = pdedat_new_pde("defs.pde");
  int64_t with_problem = vem_xmem;
  {
    trees_pool_scope scope(&p->nodes);
    p->defs = formulas_new();
    trees_one_more(p->defs->initials, trees_new_real(2.0));
    p->coords = metrics_new();
  }
  EXPECT_GT(trees_live_count(), live);
  pdedat_clear_pde(p);
  EXPECT_EQ(p->defs, nullptr);
  EXPECT_EQ(p->coords, nullptr);
  EXPECT_EQ(trees_live_count(), live);
  EXPECT_EQ(vem_xmem, with_problem);
  pdedat_free_pde(p);
}
