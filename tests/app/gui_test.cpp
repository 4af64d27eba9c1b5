// The program's windows on the headless window layer: menu commands sent as window
// messages, the user's answers, file names and editor buffer scripted.
#include "app/gui_fixture.h"

#include <algorithm>
#include <cmath>

#include "graphics/gfx1d.h"
#include "graphics/windat.h"
#include "mesh/gromesh2.h"
#include "mesh/mesh2.h"
#include "mesh/meshes.h"
#include "plots/plot.h"
#include "solve/solvdat.h"

using ::testing::HasSubstr;

// The rows trace one rule: x is 150 while 150 + 640 still fits, then shrinks to width - 640, and
// stops at 0, where the editor narrows instead. Width 790 is the last to keep 150 and 789 gives
// 149; 700 gives 60; 600 cannot hold 640, so the editor takes x 0 and all 600 pixels.
TEST(GuiPlacement, TheEditorFitsScreensOf1024_700And600Pixels) {
  struct row {
    int32_t width, x, editor_width;
  };
  for (row t : {row{1024, 150, 640}, row{700, 60, 640}, row{600, 0, 600}, row{790, 150, 640},
                row{789, 149, 640}}) {
    gui_rect r = gui_editor_place(gui_metrics{t.width, 768, 20, 50});
    EXPECT_EQ(r.x, t.x) << t.width;
    EXPECT_EQ(r.width, t.editor_width) << t.width;
    EXPECT_EQ(r.y, 50);
    EXPECT_EQ(r.height, 768 - 50 - 40);
  }
}

TEST_F(GuiTest, EveryMenuIsDefinedAndItsCommandsReachTheirWindows) {
  // The items are compared by pointer, so a menu has to be registered under its name with the very
  // table held in gui_menus; an equal copy would fail.
  for (int i = 0; i < gui_menu_count; ++i)
    EXPECT_EQ(winsys_find_menu(gui_menus[i].name), gui_menus[i].items) << gui_menus[i].name;
  // The menu of a halted problem keeps Close, Save, Save As and Print All in its File popup.
  const winsys_menu_item* m = winsys_find_menu("HaltedMenu");
  ASSERT_EQ(m[0].kind, winsys_menu_popup);
  // Entry 0 is the popup's own header, so collecting starts at 1 and runs to the entry that closes
  // the popup. The match below is ordered: moving a command within the File popup fails as surely
  // as dropping one.
  std::vector<uint16_t> file;
  for (int k = 1; m[k].kind != winsys_menu_close; ++k) file.push_back(m[k].command);
  EXPECT_THAT(file, ::testing::ElementsAre(212, 210, 211, 213));
}

TEST_F(GuiTest, MenuCommandsSetTheFlagsAndStatesOfTheirProblem) {
  // One command and the problem's fields around it. The initialisers are positional, so a new
  // field must be placed in step with every row of the table. The single flags value is written to
  // both stop and halted before the command, while afterwards the two are checked apart.
  struct row {
    const char* what;
    uint16_t command;
    bool domain_window;
    // before: state, stop and halted, domainreq, domaincont
    uint8_t state, flags, domainreq, domaincont;
    // after: state, stop, halted, finish, domainreq, domaincont
    uint8_t a_state, a_stop, a_halted, a_finish, a_domainreq, a_domaincont;
  };
  // Pairs of rows show that the same command depends on the state. 202 clears stop and halted in
  // state 7 but leaves both at 1 in state 10. 201 moves state 10 to 2 and clears the flags, yet in
  // state 5 with a domain request it drops only domainreq and domaincont. The domain window's 410
  // and 411 both end the request, and only 410 sets domaincont.
  const row table[] = {
      {"Stop", 300, false, 7, 0, 0, 0, 7, 1, 0, 0, 0, 0},
      {"Finish", 301, false, 7, 0, 0, 0, 7, 0, 0, 1, 0, 0},
      {"Continue while running", 202, false, 7, 1, 0, 0, 7, 0, 0, 0, 0, 0},
      {"Continue when halted", 202, false, 10, 1, 0, 0, 10, 1, 1, 0, 0, 0},
      {"Modify opens the editor", 201, false, 10, 1, 0, 0, 2, 0, 0, 0, 0, 0},
      {"Modify ends a domain display", 201, false, 5, 1, 1, 1, 5, 1, 1, 0, 0, 0},
      {"domain Run", 410, true, 5, 1, 1, 0, 5, 1, 1, 0, 0, 1},
      {"domain Edit", 411, true, 5, 1, 1, 1, 5, 1, 1, 0, 0, 0},
      {"an unknown command", 999, false, 7, 1, 0, 0, 7, 1, 1, 0, 0, 0},
  };
  pde* p = new_problem();
  for (const row& t : table) {
    // One problem serves all rows, so each compared field is written anew before the command.
    // Without this a row would start from what the row before it left behind.
    p->state = t.state;
    p->stop = p->halted = t.flags;
    p->finish = 0;
    p->win->domainreq = t.domainreq;
    p->win->domaincont = t.domaincont;
    p->scr->editstream = 0;
    command(t.domain_window ? p->win->domainwin : p->win->probwin, t.command);
    EXPECT_EQ(p->state, t.a_state) << t.what;
    EXPECT_EQ(p->stop, t.a_stop) << t.what;
    EXPECT_EQ(p->halted, t.a_halted) << t.what;
    EXPECT_EQ(p->finish, t.a_finish) << t.what;
    EXPECT_EQ(p->win->domainreq, t.a_domainreq) << t.what;
    EXPECT_EQ(p->win->domaincont, t.a_domaincont) << t.what;
  }
  // Continue while running gave the problem the running menu.
  EXPECT_STREQ(gfx_record_of(p->win->probwin)->window->menu, "RunningMenu");
  // The log is opened after the table has run, and then Stop and Finish are sent once more so that
  // their lines land in it. Their positions are compared to show that they are written in the
  // order of the commands.
  pdedat_open_log(p);
  command(p->win->probwin, gui_cmd_stop);
  command(p->win->probwin, gui_cmd_finish);
  std::string log = slurp(strings_text(p->logpath));
  const size_t stop = log.find("| USER STOP\n"), finish = log.find("| USER FINISH\n");
  EXPECT_NE(stop, std::string::npos) << log;
  EXPECT_NE(finish, std::string::npos) << log;
  EXPECT_LT(stop, finish);
  EXPECT_TRUE(user_.questions.empty());
}

// The first problem is freed before the third is made, so only one is live at that moment. A name
// built from the number of live problems would be PROB2; PROB3 shows that the counter only goes
// up. new_problem relies on this too, as it finds its problem by the name made from gui_new_count.
TEST_F(GuiTest, TheThirdNewScriptIsProb3AndCountsAreNotReused) {
  pde* first = new_problem();
  new_problem();
  pdedat_free_pde(first);
  pde* third = new_problem();
  EXPECT_STREQ(strings_text(third->name), "PROB3");
  EXPECT_EQ(std::string(strings_text(third->directory)), dir_ + "/");
  EXPECT_EQ(third->state, pdedat_state_editing);
  EXPECT_EQ(third->terminated, 0);
  EXPECT_EQ(std::string(strings_text(*textin_text_name(third->scr->script))), dir_ + "/PROB3.pde");
  VIEWREC* w = gfx_record_of(third->win->probwin);
  EXPECT_STREQ(w->window->caption.text, "PROB3");
}

TEST_F(GuiTest, ExitAsksEveryProblemEvenAfterARefusal) {
  pde* a = new_problem();
  pde* b = new_problem();
  // Both problems are put in a running state, since a halted one with an unchanged script would
  // close without a question and leave the scripted answers unused.
  a->state = b->state = pdedat_state_solve;
  user_.answers = {0, 1};
  command(gui_rootwin, gui_cmd_exit);
  ASSERT_EQ(user_.questions.size(), 2u);
  EXPECT_EQ(user_.questions[0], "Quorvex|Quit PROB1?");
  EXPECT_EQ(user_.questions[1], "Quorvex|Quit PROB2?");
  EXPECT_EQ(a->close, 0);
  EXPECT_EQ(a->stop, 0) << "no leaves the problem running";
  EXPECT_EQ(b->close, 1);
  EXPECT_EQ(b->terminated, 1);
  EXPECT_EQ(control_running, 1);
  // One yes is enough for the second Exit. The scripted user answers no once the queue is empty,
  // so a needless second question about PROB2, already closed and terminated, would be refused.
  user_.answers = {1};
  command(gui_rootwin, gui_cmd_exit);
  EXPECT_EQ(control_running, 0);
}

TEST_F(GuiTest, RunWithoutChangesWritesNoCopyAndAChangedTextIsCopied) {
  pde* p = new_problem();
  const std::string copy = dir_ + "/PROB1_run_temp.pde";
  command(p->win->editwin, gui_cmd_edit_run);
  EXPECT_EQ(p->state, pdedat_state_parse);
  EXPECT_EQ(p->modified, 0);
  EXPECT_FALSE(std::filesystem::exists(copy));

  // Run has taken the problem out of editing, so the editor is opened again first. The buffer is
  // changed after that call because filling an editor replaces its whole scripted buffer, which
  // would wipe out an earlier change.
  gui_edit_pde(p);
  buffer(p) = "TITLE 'edited'\nEND\n";
  command(p->win->editwin, gui_cmd_edit_run);
  EXPECT_EQ(p->state, pdedat_state_parse);
  EXPECT_EQ(p->modified, 1);
  EXPECT_EQ(slurp(copy), "TITLE 'edited'\nEND\n");
  // The edited text must reach the script in memory as well as the copy on disk. The body holds
  // the two lines of the buffer, and its entries are counted from 1.
  strlist* body = textin_text_body(p->scr->script);
  ASSERT_EQ(body->count, 2);
  EXPECT_STREQ(strlist_entry(*body, 1).text, "TITLE 'edited'");

  // A second problem gets a copy of its own; each goes when its problem closes.
  pde* q = new_problem();
  buffer(q) = "TITLE 'other'\nEND\n";
  command(q->win->editwin, gui_cmd_edit_run);
  EXPECT_EQ(slurp(dir_ + "/PROB2_run_temp.pde"), "TITLE 'other'\nEND\n");
  EXPECT_EQ(slurp(copy), "TITLE 'edited'\nEND\n");
  // Freeing the first problem while the second lives shows that the cleanup goes by the problem's
  // own copy and does not sweep the directory.
  pdedat_free_pde(p);
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/PROB2_run_temp.pde"));
}

TEST_F(GuiTest, SaveAsRenamesTheProblemAndTheNextLogTakesTheNewName) {
  pde* p = new_problem();
  p->state = pdedat_state_halted;
  // The log is opened under the old name before saving. That lets the test see Save As close it,
  // with logopen back at 0, and set the new path without creating the file; heat.log is expected
  // only after the next pdedat_open_log.
  pdedat_open_log(p);
  buffer(p) = "TITLE 'kept'\nEND\n";
  const std::string renamed = dir_ + "/heat.pde";
  user_.names = {renamed};
  command(p->win->probwin, gui_cmd_saveas);
  EXPECT_EQ(slurp(renamed), "TITLE 'kept'\nEND\n") << "the editor's buffer is what is saved";
  EXPECT_STREQ(strings_text(p->name), "heat");
  EXPECT_EQ(p->modified, 0);
  EXPECT_EQ(p->logopen, 0);
  EXPECT_EQ(std::string(strings_text(p->logpath)), dir_ + "/heat.log");
  EXPECT_STREQ(gfx_record_of(p->win->probwin)->window->caption.text, "heat");
  pdedat_open_log(p);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/heat.log"));
}

TEST_F(GuiTest, ClosingAsksOnlyWhatTheProblemNeeds) {
  // A halted problem with its script unchanged closes without a question.
  pde* p = new_problem();
  p->state = pdedat_state_halted;
  EXPECT_EQ(close_pde(p, p->win->probwin), 1);
  EXPECT_TRUE(user_.questions.empty());
  EXPECT_EQ(p->stop, 1);

  // An edit made after the last Run is offered for saving, and the buffer is saved.
  pde* q = new_problem();
  // Run takes the buffer as the script, so the text set after it is the only difference when the
  // problem closes. The state is halted, which is why one question comes, about saving, and none
  // about quitting.
  command(q->win->editwin, gui_cmd_edit_run);
  q->state = pdedat_state_halted;
  buffer(q) = "TITLE 'late edit'\nEND\n";
  user_.answers = {1};
  user_.names = {dir_ + "/late.pde"};
  EXPECT_EQ(close_pde(q, q->win->probwin), 1);
  ASSERT_EQ(user_.questions.size(), 1u);
  EXPECT_EQ(user_.questions[0],
            "Quorvex|PROB2 has been modified.\nDo you want to save the changes?");
  EXPECT_EQ(slurp(dir_ + "/late.pde"), "TITLE 'late edit'\nEND\n");
  EXPECT_EQ(q->modified, 0);

  // A cancelled save dialog still clears the modified flag: the question is not repeated.
  pde* r = new_problem();
  r->state = pdedat_state_solve;
  buffer(r) = "TITLE 'x'\nEND\n";
  user_.questions.clear();
  // Two yes answers are needed here: the solve is still running, so quitting is asked as well as
  // saving. The queue of file names was emptied by the save of late.pde, so the dialog that
  // follows reports a cancel, and the close still returns 1.
  user_.answers = {1, 1};
  EXPECT_EQ(close_pde(r, r->win->probwin), 1);
  EXPECT_EQ(user_.questions.size(), 2u);
  EXPECT_EQ(r->modified, 0);
  EXPECT_EQ(r->terminated, 1);
}

TEST_F(GuiTest, TheGridLimitQuestionGivesCellsAndTheLargestError) {
  pde* p = new_problem();
  user_.answers = {1};
  EXPECT_EQ(gui_warngrid(p, 1234, 0.5), 1);
  ASSERT_EQ(user_.questions.size(), 1u);
  // The message is matched in pieces because the exact layout of the error figure is left open:
  // the text before it, the digits 0.5 and the closing question are each looked for. The cell
  // count is matched exactly.
  EXPECT_THAT(user_.questions[0], HasSubstr("GRID LIMIT|Exceeded Regrid Limit.\n1234 Cells "
                                            "exceed errlim\nMax err is "));
  EXPECT_THAT(user_.questions[0], HasSubstr("0.5"));
  EXPECT_THAT(user_.questions[0], HasSubstr("\nContinue gridding?"));
}

TEST_F(GuiTest, ClosingTheEditorHaltsTheProblem) {
  pde* p = new_problem();
  p->state = pdedat_state_solve;
  // Posting only queues the message; the window's handler runs when gfxscren_dispatch takes it
  // from the queue. Checks made between the two calls would still see the old state.
  winsys_post(gfx_record_of(p->win->editwin)->window, winsys_msg_close, 0, 0);
  gfxscren_dispatch(0);
  EXPECT_EQ(p->state, pdedat_state_halted);
  EXPECT_STREQ(gfx_record_of(p->win->probwin)->window->menu, "HaltedMenu");
  EXPECT_NE(gfx_record_of(p->win->editwin), nullptr) << "the editor is kept for the next edit";
}

TEST_F(GuiTest, PlotWindowsAreBuiltPerPlotAndModeAndGoBeforeTheNextRun) {
  // This fixture does not start the whole program, so the plots and solver parts are registered by
  // hand. It is done before the problem is made, because the test works on the problem's plt and
  // solv. The former plots hooks are kept to be put back at the end.
  const pdedat_part_hooks saved = pdedat_get_part(pdedat_part::plots);
  plot_register_part();
  solvdat_register_part();
  pde* p = new_problem();
  const uint8_t kinds[2] = {plot_contour, plot_surface};
  for (uint8_t kind : kinds) {
    uint16_t i = plot_one_more(p->plt->plots);
    p->plt->plots(i).kind = kind;
    strings_copyto(p->plt->plots(i).title, kind == plot_surface ? "surface" : "contour");
  }
  // Three modes give each plot three windows, so two plots and the eigenvalue window make 2 * 3 +
  // 1 = 7.
  p->solv->opt.modes = 3;
  gui_build_windows(p);
  EXPECT_EQ(p->win->winbuilt, 1);
  ASSERT_NE(p->win->eigwin, 0);
  EXPECT_STREQ(gfx_record_of(p->win->eigwin)->window->caption.text, "Eigenvalues");
  std::vector<uint16_t> windows{p->win->eigwin};
  for (int32_t i = 1; i <= 2; ++i) {
    plot& r = p->plt->plots(i);
    ASSERT_EQ(r.mode_views.rows, 3);
    // Each row of mode_views is one mode; column 1 holds its window and column 3 its label view.
    // Row 1 repeats the numbers kept in the plot itself, so code that closes both must not treat
    // them as two windows.
    EXPECT_EQ(r.mode_views(1, 1), r.window) << "row 1 is the plot's own window";
    EXPECT_EQ(r.mode_views(1, 3), r.label_view);
    for (int32_t m = 1; m <= 3; ++m) {
      uint16_t w = static_cast<uint16_t>(r.mode_views(m, 1));
      windows.push_back(w);
      const winsys_window& n = *gfx_record_of(w)->window;
      EXPECT_EQ(n.visible, 0);
      EXPECT_STREQ(n.caption.text, i == 2 ? "surface" : "contour");
      if (i == 2)
        EXPECT_STREQ(n.menu, "PlotMenu3d");
      else
        EXPECT_STREQ(n.menu, "PlotMenu");
    }
  }
  // The export name proposed for a mode window of the second plot carries its number; the
  // dialog offers the files of the format written (SVG for EMF, PDF for WMF).
  command(static_cast<uint16_t>(p->plt->plots(2).mode_views(3, 1)), gui_cmd_emf);
  // The proposal is the problem's name followed by the plot's number in two digits: PROB1 and plot
  // 2 give PROB102, and the mode number 3 does not enter it. No file names are scripted, so both
  // dialogs are cancelled and only what they proposed is checked.
  p->plt->opt.metafile = 1;
  command(p->plt->plots(1).window, gui_cmd_emf);
  EXPECT_THAT(user_.dialogs, ::testing::ElementsAre("svg|PROB102", "pdf|PROB101"));
  // std::unique finds only neighbouring duplicates, so the numbers are sorted first; getting end()
  // back means that none was dropped.
  std::sort(windows.begin(), windows.end());
  EXPECT_EQ(std::unique(windows.begin(), windows.end()), windows.end()) << "7 distinct windows";
  gui_close_plots(p);
  for (uint16_t w : windows) EXPECT_EQ(gfx_record_of(w), nullptr) << w;
  EXPECT_EQ(p->win->eigwin, 0);
  EXPECT_EQ(p->win->winbuilt, 0);
  // The problem is freed before the hooks are restored, so it is taken down under the same plots
  // hooks it was made with.
  pdedat_free_pde(p);
  pdedat_set_part(pdedat_part::plots, saved);
}

TEST_F(GuiTest, TheRootWindowPaintsTheBannerOnce) {
  // The strip's display list: its records, and the fonts it selects.
  auto drawn = [](std::vector<int>& fonts) {
    // Walks the chained blocks of the strip's display list and returns the number of records. A
    // font record carries its font number in the color field, which is what gets collected. A
    // missing strip counts as 0 records and then fails the lower bound below.
    size_t n = 0;
    const VIEWREC* strip = gfx_record_of(gfx_record_of(gui_rootwin)->child);
    for (const gfx_block* b = strip != nullptr ? strip->first : nullptr; b != nullptr; b = b->next)
      for (uint16_t i = 0; i < b->count; ++i, ++n)
        if (b->rec[i].op == gfx_op_textfont) fonts.push_back(b->rec[i].color);
    return n;
  };
  winsys_window* root = gfx_record_of(gui_rootwin)->window;
  std::vector<int> fonts;
  winsys_post(root, winsys_msg_paint, 0, 0);
  gfxscren_dispatch(0);
  const size_t once = drawn(fonts);
  EXPECT_GT(once, 20u) << "the name and the version line, drawn in strokes";
  winsys_post(root, winsys_msg_paint, 0, 0);
  gfxscren_dispatch(0);
  fonts.clear();
  EXPECT_EQ(drawn(fonts), once) << "each paint starts from a cleared strip";
  EXPECT_THAT(fonts, ::testing::Each(3));
}

TEST_F(GuiTest, ViewOpensAPlotFileAndHelpNamesItsFile) {
  user_.names = {dir_ + "/none.pgx"};
  command(gui_rootwin, gui_cmd_view);
  EXPECT_EQ(user_.dialogs, (std::vector<std::string>{"pgx|"}));
  EXPECT_EQ(user_.messages, (std::vector<std::string>{dir_ + "/none.pgx|Can't open file"}))
      << "the viewer opened on the chosen name";
  command(gui_rootwin, gui_cmd_view);  // cancelled: nothing
  EXPECT_EQ(user_.messages.size(), 1u);

  command(gui_rootwin, gui_cmd_help);
  EXPECT_EQ(user_.messages.back(), "HELP|No help viewer could open Quorvex.HLP");
  // The lambda captures nothing, so it can write only to a variable with static storage; a plain
  // local would not compile here.
  static std::string opened;
  gui_show_help = [](uint16_t, const char* file) {
    opened = file;
    return true;
  };
  command(gui_rootwin, gui_cmd_help);
  // The hook is global and would outlive this test, so it is cleared at once. The message count
  // stays at 2 because a viewer that reports success leaves nothing to tell the user.
  gui_show_help = nullptr;
  EXPECT_EQ(opened, "Quorvex.HLP");
  EXPECT_EQ(user_.messages.size(), 2u);
}

TEST_F(GuiTest, APlotWindowClosedByTheUserLeavesNoDanglingWindow) {
  const pdedat_part_hooks saved = pdedat_get_part(pdedat_part::plots);
  plot_register_part();
  solvdat_register_part();
  pde* p = new_problem();
  p->plt->plots(plot_one_more(p->plt->plots)).kind = plot_contour;
  gui_build_windows(p);
  const uint16_t w = p->plt->plots(1).window;
  winsys_post(gfx_record_of(w)->window, winsys_msg_close, 0, 0);
  gfxscren_dispatch(0);
  // The view's record outlives its native window and is left with a null pointer, so code that
  // goes from a view to its window has to allow for null until the view itself is closed.
  EXPECT_EQ(gfx_record_of(w)->window, nullptr);
  gui_close_plots(p);  // kills the view whose window went before
  EXPECT_EQ(gfx_record_of(w), nullptr);
  pdedat_free_pde(p);
  pdedat_set_part(pdedat_part::plots, saved);
}

// The Domain command of the editor through the real stages: the domain is drawn for review
// in the domain window's status mesh view, each region's loops in its own colour, and the
// domain menu's answer decides: Run goes on meshing, Edit (or no answer at all, which is
// all a headless review can get once its queue is empty) goes back to the editor.
class GuiMeshTest : public GuiTest {
 protected:
  // The flag is set in the constructor because SetUp reads it to decide whether to start the
  // program; setting it in a test body would be too late.
  GuiMeshTest() { program_ = true; }
  static constexpr const char* script =
      "TITLE 'review'\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) = 0\nBOUNDARIES\n"
      "  REGION 1\n    START(0,0) VALUE(U)=0 LINE TO (2,0) TO (2,1) TO (0,1) TO FINISH\n"
      "  REGION 2\n    START(0.5,0.25) LINE TO (1,0.25) TO (1,0.75) TO (0.5,0.75) TO FINISH\n"
      "END\n";
  struct seg {
    points a, b;
    int color;
  };
  // Replays the display list with a pen: a move only places it, a line adds a segment from the pen
  // and then moves it. Move (0,0), line (2,0), line (2,1) gives two segments, the second starting
  // at (2,0). The pen carries over from block to block, so a line may continue one begun in the
  // block before.
  static std::vector<seg> drawn(uint16_t view) {
    std::vector<seg> out;
    points pen{0, 0};
    for (const gfx_block* k = gfx_record_of(view)->first; k != nullptr; k = k->next)
      for (uint16_t i = 0; i < k->count; ++i) {
        const gfx_record& r = k->rec[i];
        const points q{r.w.x, r.w.y};
        if (r.op == gfx_op_lineto) out.push_back({pen, q, r.color});
        if (r.op == gfx_op_moveto || r.op == gfx_op_lineto) pen = q;
      }
    return out;
  }
  static const winsys_window& native(uint16_t w) { return *gfx_record_of(w)->window; }
};

TEST_F(GuiMeshTest, TheDomainCommandReviewsTheDomainUntilRunOrEdit) {
  struct row {
    uint16_t answer;  // 0: none
    uint8_t state;
  };
  for (const row& t : {row{gui_cmd_domain_edit, pdedat_state_edit}, row{0, pdedat_state_edit},
                       row{gui_cmd_domain_run, pdedat_state_analyse}}) {
    pde* p = new_problem();
    buffer(p) = script;
    command(p->win->editwin, gui_cmd_edit_domain);
    ASSERT_EQ(p->win->domainreq, 1);
    pdedat_open_log(p);
    control_parse_file(p);
    ASSERT_EQ(p->state, pdedat_state_mesh);
    // The answer is posted before the mesh is started, because gridgen holds the review itself and
    // does not return until it is over. The waiting message is then found in the queue; with
    // answer 0 the queue runs empty and the review ends as Edit does.
    if (t.answer != 0)
      winsys_post(gfx_record_of(p->win->domainwin)->window, winsys_msg_command, t.answer, 0);
    sizes(p);
    gridgen(p);
    EXPECT_EQ(p->state, t.state) << t.answer;
    EXPECT_EQ(p->win->domainreq, 0) << "the review is over";
    const gfx1d& frame = p->win->axes[0];
    const std::vector<seg> lines = drawn(p->win->meshview);
    if (t.state == pdedat_state_analyse) {
      EXPECT_GT(p->mesh->cells.count, 0);
      EXPECT_STREQ(native(p->win->domainwin).menu, "DomainMenu") << "the review was held";
      EXPECT_STREQ(native(p->win->probwin).menu, "RunningMenu");
      EXPECT_EQ(native(p->win->domainwin).visible, 0) << "Run hides the domain again";
      // The final mesh replaced the review: every side of every cell in the curve colour.
      int sides = 0;
      for (const seg& s : lines) sides += s.color == frame.curvecolor;
      // The sides are recognised by colour alone. If the axes share the curve colour, the frame's
      // own lines would be counted too, so the count is left out.
      if (frame.curvecolor != frame.axiscolor) {
        // A cell with six or more nodes has a node on each side, so a side is drawn as two pieces.
        // Ten such cells give 3 * 2 * 10 = 60 lines and ten three-node cells give 30. A side
        // shared by two cells is drawn by both and counts twice.
        const int pieces = p->mesh->cells(1).nodes.length >= 6 ? 2 : 1;
        EXPECT_EQ(sides, 3 * pieces * p->mesh->cells.count);
      }
      pdedat_free_pde(p);
      continue;
    }
    EXPECT_EQ(p->mesh->nodes.count, 0) << "no mesh after Edit";
    EXPECT_STREQ(native(p->win->domainwin).menu, "PlotMenu");
    EXPECT_EQ(native(p->win->domainwin).visible, 1);
    // Each region's loop from joint to joint in the colour of its place in the level table.
    const double loops[2][4][2] = {{{0, 0}, {2, 0}, {2, 1}, {0, 1}},
                                   {{0.5, 0.25}, {1, 0.25}, {1, 0.75}, {0.5, 0.75}}};
    for (int r = 0; r < 2; ++r) {
      const int color = gfx1d_tablecolor(frame, r + 1, 2);
      for (int k = 0; k < 4; ++k) {
        points a, b;
        // The corners are given in the problem's coordinates and the drawn lines in the view's, so
        // both ends go through the view's mapping before they are compared.
        mappoint(*gfx_record_of(p->win->meshview), a, pointd{loops[r][k][0], loops[r][k][1]});
        mappoint(*gfx_record_of(p->win->meshview), b,
                 pointd{loops[r][(k + 1) % 4][0], loops[r][(k + 1) % 4][1]});
        // A side matches when colour, both ends and direction agree, with the four coordinate
        // differences summing to less than 1e-3. The modulo closes the loop: side 3 of region 1
        // runs from (0,1) back to (0,0).
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const seg& s) {
          return s.color == color && std::abs(s.a.x - a.x) + std::abs(s.a.y - a.y) +
                                             std::abs(s.b.x - b.x) + std::abs(s.b.y - b.y) <
                                         1e-3;
        });
        EXPECT_TRUE(found) << "region " << r + 1 << ", side " << k;
      }
    }
    // Back in the editor.
    run_loop();
    // Sets the flag again after the loop has run, so that the next row starts with the program
    // marked as running, as SetUp left it.
    control_running = 1;
    EXPECT_EQ(p->state, pdedat_state_editing);
    EXPECT_EQ(native(p->win->editwin).visible, 1);
    pdedat_free_pde(p);
  }
}

// A layered domain shows its tetrahedra when meshed: the outer faces as filled patches in
// the status mesh view, in place of the picture of the plane base mesh.
TEST_F(GuiMeshTest, ALayeredMeshIsShownInSpace) {
  pde* p = new_problem();
  buffer(p) =
      "TITLE 'layered'\nCOORDINATES\n  CARTESIAN3\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U)) = "
      "0\n"
      "EXTRUSION Z = 0, 1\nBOUNDARIES\n  REGION 1\n    START(0,0) VALUE(U)=0 LINE TO (1,0) TO "
      "(1,1) "
      "TO (0,1) TO FINISH\nEND\n";
  command(p->win->editwin, gui_cmd_edit_run);
  pdedat_open_log(p);
  control_parse_file(p);
  ASSERT_EQ(p->state, pdedat_state_mesh);
  sizes(p);
  gridgen(p);
  ASSERT_EQ(p->state, pdedat_state_analyse);
  int fills = 0;
  for (const gfx_block* k = gfx_record_of(p->win->meshview)->first; k != nullptr; k = k->next)
    for (uint16_t i = 0; i < k->count; ++i) fills += k->rec[i].op == gfx_op_polyfill;
  // A neighbour of 0 marks a face with no cell behind it. Two tetrahedra sharing one face would
  // count 8 - 2 = 6. The check that some were found keeps the comparison from passing as 0 equals
  // 0.
  int faces = 0;
  for (int32_t c = 1; c <= p->mesh->cells.count; ++c)
    for (int s = 0; s < 4; ++s) faces += p->mesh->cells(c).nabor[s] == 0;
  EXPECT_GT(faces, 0);
  EXPECT_EQ(fills, faces) << "one patch per outer face";
  EXPECT_TRUE(drawn(p->win->meshview).empty()) << "the base mesh's outlines were replaced";
  pdedat_free_pde(p);
}

// Under the GRID selector the domain window is in sight: the advancing front draws the two
// new sides of each triangle there in the debug colour, region by region on a cleared
// window, the relaxation draws each swapped diagonal, and above 1 the front waits for a key
// after its closing and its protonode steps. Without the selector nobody sees the window
// and nothing is drawn into it while the mesh grows.
namespace front_watch {
// sides, regions, swaps and waits count calls of the hooks; lines and swap_lines count what those
// calls added to the display list. Keeping them apart shows whether a hook was called but drew
// nothing.
struct seen {
  int sides = 0, debug_sides = 0, lines = 0, regions = 0, swaps = 0, swap_lines = 0, waits = 0;
};
// The hooks are plain functions with no argument for the test's data, so the counters, the watched
// problem and the hooks to call on to are kept at namespace scope. problem must point to a live
// problem whenever a side or a swap is drawn.
seen counts;
pde* problem = nullptr;
gromesh2_view_hooks front{};
mesh2_draw_fn swap = nullptr;
// The lines of the mesh view's display list, and the colour of the last one.
size_t lines(int* colour = nullptr) {
  size_t n = 0;
  for (const gfx_block* k = gfx_record_of(problem->win->meshview)->first; k != nullptr; k = k->next)
    for (uint16_t i = 0; i < k->count; ++i)
      if (k->rec[i].op == gfx_op_lineto) {
        ++n;
        if (colour != nullptr) *colour = k->rec[i].color;
      }
  return n;
}
void draw_side(meshes& mesh, double x1, double y1, double x2, double y2) {
  // The list is measured right around the call passed on to the real hook. Clearing the window
  // between regions therefore does not disturb the count, as no total is carried from one side to
  // the next.
  const size_t before = lines();
  front.draw_side(mesh, x1, y1, x2, y2);
  ++counts.sides;
  int colour = -1;
  const size_t after = lines(&colour);
  counts.lines += static_cast<int>(after - before);
  // The colour is looked at only if the list grew; otherwise it would be that of an older line.
  if (after > before && colour == 2) ++counts.debug_sides;
}
void show_region(pde* p, uint16_t region) {
  front.show_region(p, region);
  ++counts.regions;
}
void wait_key() {
  front.wait_key();
  ++counts.waits;
}
void draw_swap(const meshes& mesh, double x1, double y1, double x2, double y2) {
  const size_t before = lines();
  swap(mesh, x1, y1, x2, y2);
  ++counts.swaps;
  counts.swap_lines += static_cast<int>(lines() - before);
}
}  // namespace front_watch

TEST_F(GuiMeshTest, UnderTheGridSelectorTheFrontAndTheSwapsAreDrawnInTheDomainWindow) {
  namespace w = front_watch;
  w::front = gromesh2_get_view_hooks();
  w::swap = mesh2_get_draw_hook();
  // The wrappers call these saved hooks without a check of their own, so the test stops here if
  // one is missing, before the wrappers are installed.
  ASSERT_NE(w::front.draw_side, nullptr) << "the windows install the front's drawing";
  ASSERT_NE(w::front.show_region, nullptr);
  ASSERT_NE(w::front.wait_key, nullptr);
  ASSERT_NE(w::swap, nullptr);
  gromesh2_set_view_hooks({w::draw_side, w::show_region, w::wait_key});
  mesh2_set_draw_hook(w::draw_swap);
  for (int grid : {0, 1, 2}) {
    pde* p = new_problem();
    std::string text = script;
    text.insert(
        text.find("VARIABLES"),
        "SELECT ORDER=1" + (grid > 0 ? " DEBUG(GRID=" + std::to_string(grid) + ")" : "") + "\n");
    buffer(p) = text;
    command(p->win->editwin, gui_cmd_edit_run);
    pdedat_open_log(p);
    control_parse_file(p);
    ASSERT_EQ(p->state, pdedat_state_mesh) << grid;
    w::problem = p;
    w::counts = {};
    sizes(p);
    gridgen(p);
    ASSERT_EQ(p->state, pdedat_state_analyse) << grid;
    const int cells = p->mesh->cells.count;
    // The front calls the side hook with or without the selector; it is the drawing behind the
    // hook that stays silent for a hidden window. That is why sides is 2 * cells even for grid 0
    // while lines is 0 there.
    EXPECT_EQ(w::counts.sides, 2 * cells) << "two new sides for each triangle of the front";
    if (grid == 0) {
      EXPECT_EQ(native(p->win->domainwin).visible, 0);
      EXPECT_EQ(w::counts.lines, 0) << "nothing drawn into the hidden window";
      EXPECT_EQ(w::counts.regions, 0);
    } else {
      EXPECT_EQ(native(p->win->domainwin).visible, 1) << grid;
      EXPECT_EQ(w::counts.lines, 2 * cells) << grid;
      EXPECT_EQ(w::counts.debug_sides, 2 * cells) << "in the debug colour";
      EXPECT_EQ(w::counts.regions, 2) << "each region started on a cleared window";
    }
    // The front's meshes seldom need a swap: flattened to a fifth of their height, many
    // pairs of triangles take the other diagonal, each drawn only under the selector.
    for (int32_t n = 1; n <= p->mesh->nodes.count; ++n) p->mesh->nodes(n).y *= 0.2;
    // Only the swap counters are cleared, to drop swaps made while meshing; waits must keep what
    // gridgen counted, as it is checked further down.
    w::counts.swaps = w::counts.swap_lines = 0;
    vector2d none{};
    // Returns the number of diagonals swapped. Unlike the side hook, the swap hook is not even
    // called without the selector, so the call count itself is 0 for grid 0.
    const int32_t swaps = mesh2_best_leg(*p->mesh, basisfun_code::tri3, none);
    EXPECT_GT(swaps, 0);
    EXPECT_EQ(w::counts.swaps, grid > 0 ? swaps : 0) << grid;
    EXPECT_EQ(w::counts.swap_lines, grid > 0 ? swaps : 0) << "one line per swapped diagonal";
    if (grid == 2)
      EXPECT_GE(w::counts.waits, 2) << "a key after each step of a pass";
    else
      EXPECT_EQ(w::counts.waits, 0) << grid;
    pdedat_free_pde(p);
  }
  // The real hooks go back before other tests draw. The wrappers measure through problem, which
  // still points to the last problem, already freed.
  gromesh2_set_view_hooks(w::front);
  mesh2_set_draw_hook(w::swap);
}
