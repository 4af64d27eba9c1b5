// The problem table with its parts and reports: the limit of ten, logs, memory in use.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "containers/vectord.h"
#include "graphics/windat.h"
#include "runtime/vem_alloc.h"
#include "solve/solvdat.h"
#include "symbolic/formulas.h"
#include "symbolic/metrics.h"
#include "symbolic/symdat.h"

using PdedatTable = AppTest;

TEST_F(PdedatTable, EleventhProblemIsRefusedAndTheTenGoOn) {
  std::string log = batch_log();
  // One element more than the limit, so that the index matches the table's slots, which count from
  // 1; element 0 stays unused.
  pde* open[pdedat_max_problems + 1] = {};
  for (int i = 1; i <= pdedat_max_problems; ++i)
    open[i] = pdedat_new_pde(("p" + std::to_string(i) + ".pde").c_str());
  EXPECT_EQ(pdedat_count, pdedat_max_problems);
  // Problem 3 is made current so that the report below has one known target; the loop then expects
  // terminated to be 1 for it alone.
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

TEST_F(PdedatTable, MemoryInUseReturnsOverNewClearAndFree) {
  int64_t before = vem_xmem;
  // One create and free beforehand leaves the slot's record allocated. The second problem can then
  // be held to an exact balance instead of an upper bound.
  pdedat_free_pde(pdedat_new_pde("first.pde"));
  // The record itself stays with its slot; everything it held is given back.
  int64_t with_slot = vem_xmem;
  // At most one record may remain. The difference is smaller when the slot already had its record
  // before this test.
  EXPECT_LE(with_slot - before, static_cast<int64_t>(sizeof(pde)));

  pde* p = pdedat_new_pde("second.pde");
  strings_copyto(p->title, "a title");
  strings_copyto(p->header, "second.pde  10:00:00 1/2/27");
  strings_copyto(p->axisname[0], "X");
  vectord_resize(p->varvec.meanabs, 10, 10);
  vectord_resize(p->eigenvalues, 3, 3);
  vector2d_resize(p->solution, 2, 2);
  vectord_resize(p->solution(1), 50, 50);
  vectord_resize(p->solution(2), 50, 50);
  vectorvd_resize(p->solv->refs, 2, 2);
  // These entries are addresses of vectors that belong to the solution. Clearing must release each
  // vector once, through its owner, for the count to come out even.
  p->solv->refs(1) = &p->solution(1);
  p->solv->refs(2) = &p->solution(2);
  strings w{};
  strings_copyto(w, "label");
  strings_one_more(p->sym->labels, w);
  strings_free(w);
  symtab_resize(p->sym->ids, 1, 1);
  symtab_enterid(p->sym->ids.root(1), symtab_newidrec("alpha"));
  EXPECT_GT(vem_xmem, with_slot);

  // Clear empties the contents but keeps the problem and its name, so the free that follows works
  // on a problem that is already emptied.
  pdedat_clear_pde(p);
  EXPECT_EQ(p->title.length, 0);
  EXPECT_EQ(p->solution.length, 0);
  EXPECT_STREQ(strings_text(p->name), "second");  // the identity outlives a clear
  pdedat_free_pde(p);
  EXPECT_EQ(vem_xmem, with_slot);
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
  // The log is opened by this call, not by the creation, and is named after the problem: alone.pde
  // gives alone.log.
  pdedat_open_log(p);
  pdedat_current = p;
  EXPECT_EQ(recovery_code([] { pdedat_exec_err("first words"); }), vem_code_reported);
  std::fflush(p->log);
  std::string text = read_file(dir_ + "/alone.log");
  // A search limited to position 0 tests that the log begins with the version line.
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
    // Nodes made within this scope belong to the problem's pool. The throw unwinds the scope, but
    // the nodes stay in the pool until the problem is cleared.
    trees_pool_scope scope(&p->sym->nodes);
    trees* sum = trees_new(trees_op::addop);
    sum->slot[1] = trees_new_real(1.0);
    sum->slot[2] = trees_new_string("left behind");
    throw vem_recovery{vem_code_reported};  // the pass is abandoned with its tree
  });
  EXPECT_EQ(code, 11);
  // The sum and its two children make three nodes that are still alive after the recovery.
  EXPECT_EQ(trees_live_count(), live + 3);
  EXPECT_GT(vem_xmem, with_problem);
  pdedat_clear_pde(p);
  EXPECT_EQ(trees_live_count(), live);
  // Clearing brings memory back to the level just after creation, so the pool itself must hold on
  // to nothing extra.
  EXPECT_EQ(vem_xmem, with_problem);
  // A problem freed while its pool is current leaves the default pool current.
  trees_pool_use(&p->sym->nodes);
  pdedat_free_pde(p);
  EXPECT_EQ(trees_pool_current(), trees_pool_default());
  EXPECT_LE(vem_xmem - before, static_cast<int64_t>(sizeof(pde)));
}

TEST_F(PdedatTable, ClearFreesTheDefinitionsAndTheirTrees) {
  int64_t live = trees_live_count();
  pde* p = pdedat_new_pde("defs.pde");
  int64_t with_problem = vem_xmem;
  {
    // The scope has to close before the clear, so that the problem's pool is no longer the current
    // one when its trees are released.
    trees_pool_scope scope(&p->sym->nodes);
    p->sym->defs = formulas_new();
    trees_one_more(p->sym->defs->initials, trees_new_real(2.0));
    p->sym->coords = metrics_new();
  }
  EXPECT_GT(trees_live_count(), live);
  pdedat_clear_pde(p);
  // The pointers are reset as well as freed, so the later free finds nothing left to release
  // twice.
  EXPECT_EQ(p->sym->defs, nullptr);
  EXPECT_EQ(p->sym->coords, nullptr);
  EXPECT_EQ(trees_live_count(), live);
  EXPECT_EQ(vem_xmem, with_problem);
  pdedat_free_pde(p);
}

TEST_F(PdedatTable, SixAxisFramesWithTheirTickTypesAndOneFont) {
  pde* p = pdedat_new_pde("axes.pde");
  // Frames 0, 2 and 3 start with tick type 3, and frames 1, 4 and 5 with 5; the other defaults are
  // the same for all six.
  const uint8_t types[6] = {3, 5, 3, 3, 5, 5};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(p->win->axes[i].ticktype, types[i]) << i;
    EXPECT_EQ(p->win->axes[i].xmajor, 5) << i;
    EXPECT_EQ(p->win->axes[i].namesize, 30) << i;
    EXPECT_EQ(p->win->axes[i].axiscolor, 37) << i;
    EXPECT_EQ(p->win->axes[i].font, 1) << i;
  }
  windat_allfonts(*p->win, 3);
  for (const gfx1d& f : p->win->axes) EXPECT_EQ(f.font, 3);
  // A reused slot starts from the defaults again.
  p->win->axes[2].ticktype = 0;
  pdedat_free_pde(p);
  // With no other problem opened here, the new one reuses the freed slot, so the tick type 0 and
  // font 3 set above must not show through.
  pde* q = pdedat_new_pde("again.pde");
  EXPECT_EQ(q->win->axes[2].ticktype, 3);
  EXPECT_EQ(q->win->axes[4].font, 1);
}

TEST_F(PdedatTable, ClearShowsFreeingMemoryOnlyWhileItRuns) {
  pde* p = pdedat_new_pde("pad.pde");
  // The returned number identifies this line on the pad, and its text is made of the label and the
  // value: "KEEP 7".
  uint16_t mine = display_report_num(p->win->pad, 0, "KEEP", 7);
  pdedat_clear_pde(p);
  strings s{};
  display_line_text(s, p->win->pad, mine);
  EXPECT_STREQ(strings_text(s), "KEEP 7");
  // The line after ours is where a message added during the clear would stand. It must be empty
  // again, while the line written before is kept.
  display_line_text(s, p->win->pad, static_cast<uint16_t>(mine + 1));
  EXPECT_STREQ(strings_text(s), "");
  strings_free(s);
}
