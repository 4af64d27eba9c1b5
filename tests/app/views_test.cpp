// The plot-file viewer on files written by the program's own writer (the file header, the
// group headers and the frames of the plot driver), and on such files cut or garbled.
#include <filesystem>

#include "app/gui_fixture.h"
#include "app/views.h"
#include "app/windower.h"
#include "graphics/gfxfont.h"
#include "mesh/meshes.h"
#include "plots/doplot.h"
#include "solve/solvdat.h"

namespace {

// Reduces a plot to one line. SetUp enters it for plot_contour, write_run sends it through the
// plot driver into a real file, and the tests read that file back in a viewer. The frames written
// here thus hold some drawing and still stay small.
void line_kind(doplot_job& job) { gfx_drawline(job.plotview, 0, 0, 1, 1); }

// A print device that counts its pages.
int pages_printed = 0;
// The count is kept outside the object because the device is made through the maker and the tests
// hold no pointer to it. page returns true, so that printing goes on to the next frame.
class page_counter : public gfxdev {
 public:
  bool page(int32_t, int32_t) override {
    ++pages_printed;
    return true;
  }
  bool finish(uint16_t) override { return true; }
};
gfxdev* page_counter_maker(const char*) { return new page_counter; }

}  // namespace

// Runs each test with the plots, solver and mesh parts registered and the plot driver writing its
// groups through pdedat_put_group. The hooks are global, so SetUp saves them before it registers
// anything and TearDown puts them back.
class ViewsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gfxfont2_register();
    saved_plots_ = pdedat_get_part(pdedat_part::plots);
    saved_mesh_ = pdedat_get_part(pdedat_part::mesh);
    plot_register_part();
    solvdat_register_part();
    meshes_register_part();
    saved_app_ = doplot_app;
    doplot_app.put_group = pdedat_put_group;
    doplot_kinds[plot_contour] = line_kind;
  }
  void TearDown() override {
    doplot_kinds[plot_contour] = nullptr;
    doplot_app = saved_app_;
    gfxdev_set_print_maker(nullptr);
    // Problems a test left open are freed while the plots and mesh parts they were made with are
    // still in place; the earlier hooks come back after that.
    free_open_problems();
    pdedat_set_part(pdedat_part::plots, saved_plots_);
    pdedat_set_part(pdedat_part::mesh, saved_mesh_);
    GuiTest::TearDown();
  }

  // The plot file of a run of "run.pde" with the given plots (per mode with modes), one group
  // per entry of times, written as the program writes it; the problem is closed afterwards.
  std::string write_run(uint16_t plots, uint16_t modes, const std::vector<double>& times,
                        uint8_t timedep = 1) {
    pde* p = pdedat_new_pde((dir_ + "/run.pde").c_str());
    gui_pde_window(p);
    for (int k = 0; k < 3; ++k) meshes_new_node(*p->mesh, k, k * 0.5, 0);
    strings_copyto(p->header, "run.pde  test");
    p->timedep = timedep;
    p->solv->opt.modes = modes;
    // A run with modes is an eigenvalue problem. Modes and plots are set before gui_build_windows,
    // which makes the windows per plot and mode from them.
    p->eigen = modes > 0 ? 1 : 0;
    p->plt->nplots = plots;
    for (uint16_t i = 1; i <= plots; ++i) {
      plot& r = p->plt->plots(plot_one_more(p->plt->plots));
      r.index = i;
      r.kind = plot_contour;
      strings_copyto(r.title, ("CONTOUR(u" + std::to_string(i) + ")").c_str());
      vectorn_one_more(p->plt->list, i);
    }
    for (uint16_t m = 1; m <= modes; ++m) vectord_one_more(p->eigenvalues, 1.5 * m);
    gui_build_windows(p);
    // The header goes first and once; each pass of the loop then appends one group. With empty
    // times the file ends after the header.
    pdedat_plotfile_header(p);
    for (size_t g = 0; g < times.size(); ++g) {
      p->time = times[g];
      p->solv->cycle = static_cast<uint16_t>(g + 1);
      doplot_show_plots(p, p->plt->list);
    }
    filio_close_put(&p->plt->plotfile);
    // The problem has to go before a viewer opens its file: while run.pde is open, views_view_pde
    // answers "RUN is still active" and makes no window.
    pdedat_free_pde(p);
    return dir_ + "/run.pgx";
  }

  // Finds the viewer just opened by searching the table from its last record down for one whose
  // window is not 0; nullptr means that all records are free. Expects that no higher record is in
  // use when a lower one is taken again.
  views_viewer* open(const std::string& path) {
    views_view_pde(path.c_str());
    for (uint16_t i = views_count; i >= 1; --i)
      if (views_table[i]->window != 0) return views_table[i];
    return nullptr;
  }
  // group lists slots in the order of the group's frames, and windows is indexed by slot, so the
  // captions come in the group's order and not in slot order.
  static std::vector<std::string> captions(const views_viewer& v) {
    std::vector<std::string> out;
    for (int32_t k = 1; k <= v.group.length; ++k)
      out.push_back(gfx_record_of(v.windows(v.group(k)))->window->caption.text);
    return out;
  }
  // Looks a line of the viewer's pad up by title and returns its whole text, title included, or an
  // empty string when no line has it. The returned std::string is built before the scope object on
  // s is destroyed, so it does not depend on s.
  static std::string pad_line(const views_viewer& v, const char* title) {
    strings s{};
    strings_scope hold(s);
    for (uint16_t i = 1; i <= v.pad.count; ++i)
      if (std::string(v.pad.line[i].title) == title) {
        display_line_text(s, v.pad, i);
        return strings_text(s);
      }
    return "";
  }
  // Overwrites the bytes at offset with a 16-bit value, or cuts the file there.
  static void patch(const std::string& path, long offset, uint16_t value) {
    // Mode r+b keeps the rest of the file, where a mode that creates it would empty it. The low
    // byte goes first, as the file stores its numbers: 300 becomes the bytes 44 and 1.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    std::fseek(f, offset, SEEK_SET);
    const unsigned char b[2] = {static_cast<unsigned char>(value & 0xff),
                                static_cast<unsigned char>(value >> 8)};
    std::fwrite(b, 1, 2, f);
    std::fclose(f);
  }
  // Where the first group begins: after the two header strings and three numbers.
  static long first_group(const views_viewer& v) { return v.offsets.length > 0 ? v.offsets(1) : 0; }

  pdedat_part_hooks saved_plots_{}, saved_mesh_{};
  doplot_app_hooks saved_app_{};
};

TEST_F(ViewsTest, StepsThroughTheGroupsOfABatchRunsFile) {
  const std::string path = write_run(2, 0, {0.5, 1.0, 1.5});
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(gfx_record_of(v->window)->window->menu, "ViewMenuT") << "time dependent: Movie";
  EXPECT_EQ(v->slots, 2);
  EXPECT_EQ(v->current, 1);
  EXPECT_EQ(captions(*v), (std::vector<std::string>{"CONTOUR(u1)", "CONTOUR(u2)"}));
  // Two windows side by side right of the viewer window, each as wide as half the rest.
  const windower_tiles t = windower_tile_size(2);
  for (int32_t k = 1; k <= 2; ++k) {
    const winsys_window& w = *gfx_record_of(v->windows(k))->window;
    EXPECT_EQ(w.visible, 1) << k;
    EXPECT_EQ(w.x, 150 + (k - 1) * t.width) << k;
    EXPECT_EQ(w.width, t.width);
    if (t.height > 300)
      EXPECT_STREQ(w.menu, "PlotMenu") << "a tile above 300 keeps its bar";
    else
      EXPECT_EQ(w.menu, nullptr);
    EXPECT_NE(gfx_record_of(v->windows(k))->child, 0) << "the plot and legend views";
    EXPECT_NE(gfx_record_of(gfx_record_of(v->windows(k))->child)->first, nullptr)
        << "the frame's drawing was read into the plot view";
  }
  EXPECT_EQ(pad_line(*v, "NODES"), "NODES 3");
  EXPECT_EQ(pad_line(*v, "STEP"), "STEP 1");
  EXPECT_NE(pad_line(*v, "TIME").find("0.5"), std::string::npos) << pad_line(*v, "TIME");

  command(v->window, gui_cmd_next);
  EXPECT_EQ(v->current, 2);
  EXPECT_EQ(pad_line(*v, "STEP"), "STEP 2");
  command(v->window, gui_cmd_next);
  command(v->window, gui_cmd_previous);  // a seek back to the start of group 2
  EXPECT_EQ(v->current, 2);
  EXPECT_EQ(pad_line(*v, "STEP"), "STEP 2");
  command(v->window, gui_cmd_restart);
  EXPECT_EQ(v->current, 1);
  EXPECT_EQ(pad_line(*v, "STEP"), "STEP 1");
  EXPECT_TRUE(user_.messages.empty());
  command(v->window, gui_cmd_previous);  // group 1 never seeks
  EXPECT_EQ(user_.messages, (std::vector<std::string>{"RUN|No More Plot Data"}));
  // From group 1 two Nexts reach group 3 and the third finds nothing, which adds one message to
  // the one from Previous.
  for (int k = 0; k < 3; ++k) command(v->window, gui_cmd_next);
  EXPECT_EQ(v->current, 3);
  EXPECT_EQ(user_.messages.size(), 2u) << "the end of the data";
  EXPECT_EQ(user_.messages.back(), "RUN|No More Plot Data");
}

TEST_F(ViewsTest, ThreeNextsDuringAShowShowTheNextThreeGroups) {
  const std::string path = write_run(1, 0, {1, 2, 3, 4, 5});
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  // Four Nexts wait in the queue: the first shows group 2, the others arrive while its
  // window is shown and are carried out one after another.
  for (int k = 0; k < 4; ++k)
    winsys_post(gfx_record_of(v->window)->window, winsys_msg_command, gui_cmd_next, 0);
  // The whole queue is worked off in this one call. Group 1 was shown by open, so four Nexts end
  // at group 5.
  gfxscren_dispatch(0);
  EXPECT_EQ(v->current, 5);
  EXPECT_EQ(v->nexts, 0);
  EXPECT_EQ(v->busy, 0);
  // offsets gains the start of a group when that group is read, so its length tells that none was
  // skipped on the way.
  EXPECT_EQ(v->offsets.length, 5) << "every group was read";
  EXPECT_EQ(pad_line(*v, "STEP"), "STEP 5");
  EXPECT_TRUE(user_.messages.empty());
}

TEST_F(ViewsTest, EigenvalueFilesHaveASlotPerPlotAndModeAndOneForTheEigenvalues) {
  struct row {
    uint16_t plots, modes, slots;
  };
  // Slots are plots x modes + 1: 2 x 1 + 1 = 3 and 2 x 3 + 1 = 7. A single mode has its own row
  // because it still adds the eigenvalue slot.
  for (row t : {row{2, 1, 3}, row{2, 3, 7}}) {
    const std::string path = write_run(t.plots, t.modes, {0}, 0);
    views_viewer* v = open(path);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->slots, t.slots) << t.modes;
    EXPECT_EQ(v->current, 1) << t.modes << " modes: the group is read, not refused";
    ASSERT_EQ(v->group.length, t.slots);
    EXPECT_EQ(captions(*v)[0], "Eigenvalues:");
    // The eigenvalue list comes first in the group but has the highest slot, so the first entry is
    // 3 or 7 and not 1.
    EXPECT_EQ(v->group(1), t.slots) << "the eigenvalue list in the slot after every mode";
    EXPECT_STREQ(gfx_record_of(v->window)->window->menu, "ViewMenu");
    command(v->window, gui_cmd_next);
    EXPECT_EQ(v->current, 1);
    EXPECT_EQ(user_.messages, (std::vector<std::string>{"RUN|No More Plot Data"}));
    winsys_post(gfx_record_of(v->window)->window, winsys_msg_close, 0, 0);
    gfxscren_dispatch(0);
    EXPECT_EQ(v->window, 0);
    user_.messages.clear();
  }
}

TEST_F(ViewsTest, GarbledCountsAndSlotsAreRefusedAndTheGroupBeforeStays) {
  // Offsets within the second group: its frame count (after nodes, cells, two reals and
  // three numbers), the slot of its first frame, and its terminator two bytes before the
  // file's end.
  struct row {
    const char* what;
    long at;  // from the start of group 2; -1: the terminator
    uint16_t value;
  };
  // A group starts with two 4-byte counts, two 8-byte reals and three 2-byte numbers, 4 + 4 + 8 +
  // 8 + 6 = 30 bytes, so the frame count is at 30 and the first slot at 32. The file has two
  // slots, which makes 3 the smallest value too high in both places.
  const row table[] = {
      {"a frame count above the slots", 30, 3},
      {"slot 0", 32, 0},
      {"a slot above the count", 32, 3},
      {"a terminator that is not 0", -1, 7},
  };
  for (const row& t : table) {
    const std::string path = write_run(2, 0, {1, 2});
    views_viewer* v = open(path);
    ASSERT_NE(v, nullptr) << t.what;
    // Group 2 is read once while it is whole, to learn its offset. Restart then goes back to group
    // 1, so that the following Next has to read the patched bytes.
    command(v->window, gui_cmd_next);
    ASSERT_EQ(v->current, 2) << t.what;
    const long second = v->offsets(2);
    command(v->window, gui_cmd_restart);
    const long size = static_cast<long>(std::filesystem::file_size(path));
    patch(path, t.at < 0 ? size - 2 : second + t.at, t.value);
    user_.messages.clear();
    command(v->window, gui_cmd_next);
    EXPECT_EQ(user_.messages, (std::vector<std::string>{"ERROR|GARBLED PLOTFILE"})) << t.what;
    EXPECT_EQ(v->current, 1) << t.what;
    command(v->window, gui_cmd_next);  // read again from the group's start: refused again
    EXPECT_EQ(user_.messages.size(), 2u) << t.what;
    EXPECT_EQ(v->current, 1) << t.what;
    command(v->window, gui_cmd_restart);
    EXPECT_EQ(v->current, 1) << t.what;
    EXPECT_EQ(user_.messages.size(), 2u) << t.what << ": group 1 is still whole";
    winsys_post(gfx_record_of(v->window)->window, winsys_msg_close, 0, 0);
    gfxscren_dispatch(0);
  }
  EXPECT_EQ(views_count, 1) << "a closed viewer's record is reused";
}

TEST_F(ViewsTest, AHeaderWhoseSlotCountOverflowsIsGarbled) {
  const std::string path = write_run(1, 0, {1});
  // The plot count follows the two strings; the modes follow it.
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  // Three 16-bit numbers, 6 bytes, stand between the header strings and the first group. The first
  // is the plot count; the modes are 2 bytes further on.
  const long plots_at = first_group(*v) - 6;
  winsys_post(gfx_record_of(v->window)->window, winsys_msg_close, 0, 0);
  gfxscren_dispatch(0);
  // 300 x 300 + 1 slots do not fit 16 bits; 65535 x 65535 does not fit 32 either.
  for (uint16_t count : {uint16_t{300}, uint16_t{65535}}) {
    SCOPED_TRACE(count);
    user_.messages.clear();
    // With 300 in both places the slot count is 90001; cut to 16 bits it would be 24465 and pass
    // for a real one.
    patch(path, plots_at, count);
    patch(path, plots_at + 2, count);
    v = open(path);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(user_.messages, (std::vector<std::string>{"ERROR|GARBLED PLOTFILE"}));
    EXPECT_EQ(v->current, 0);
    command(v->window, gui_cmd_next);
    EXPECT_EQ(user_.messages.size(), 1u) << "a viewer without a file does nothing";
    winsys_post(gfx_record_of(v->window)->window, winsys_msg_close, 0, 0);
    gfxscren_dispatch(0);
  }
}

TEST_F(ViewsTest, ATruncatedLastGroupIsTheEndOfTheData) {
  const std::string path = write_run(2, 0, {1, 2});
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, size - 40);  // inside the last frame's drawing
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->current, 1);
  user_.messages.clear();
  command(v->window, gui_cmd_next);
  EXPECT_EQ(v->current, 1);
  ASSERT_FALSE(user_.messages.empty());
  EXPECT_EQ(user_.messages.back(), "RUN|No More Plot Data");
  command(v->window, gui_cmd_restart);
  EXPECT_EQ(v->current, 1) << "the file is read again from its first group";
}

TEST_F(ViewsTest, AFileWithoutGroupsAndTheFailuresToOpen) {
  // A run that ends before its first plot leaves the header alone.
  const std::string path = write_run(2, 0, {});
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(user_.messages, (std::vector<std::string>{"RUN|No More Plot Data"}));
  command(v->window, gui_cmd_previous);
  EXPECT_EQ(user_.messages.size(), 2u);
  EXPECT_EQ(user_.messages.back(), "RUN|No More Plot Data");

  user_.messages.clear();
  const std::string missing = dir_ + "/none.pgx";
  v = open(missing);
  ASSERT_NE(v, nullptr) << "the empty viewer window stays";
  EXPECT_EQ(user_.messages, (std::vector<std::string>{missing + "|Can't open file"}));

  user_.messages.clear();
  pde* p = pdedat_new_pde((dir_ + "/run.pde").c_str());
  const uint16_t count = views_count;
  views_view_pde(path.c_str());
  EXPECT_EQ(user_.messages, (std::vector<std::string>{"ERROR|RUN is still active"}));
  // The two viewers opened above still hold their records, so a new one is added to the table. As
  // the viewing is refused, it gets no window.
  EXPECT_EQ(views_count, count + 1);
  EXPECT_EQ(views_table[views_count]->window, 0) << "the record stays free";
  pdedat_free_pde(p);
}

TEST_F(ViewsTest, AMovieRunsToTheEndOrUntilStop) {
  const std::string path = write_run(1, 0, {1, 2, 3});
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  command(v->window, gui_cmd_movie);
  EXPECT_EQ(v->current, 3);
  EXPECT_EQ(v->movie, 0);
  EXPECT_TRUE(user_.messages.empty()) << "a movie stops at the end without a message";
  EXPECT_STREQ(gfx_record_of(v->window)->window->menu, "ViewMenuT");

  // Stop arrives while the first group of the movie is shown.
  winsys_window* w = gfx_record_of(v->window)->window;
  // Posted and not sent with command, which would play the movie to its end before Stop could join
  // the queue. The viewer stands on group 3 here, so ending on group 1 also shows that a movie
  // starts from the first group.
  winsys_post(w, winsys_msg_command, gui_cmd_movie, 0);
  winsys_post(w, winsys_msg_command, gui_cmd_movie_stop, 0);
  gfxscren_dispatch(0);
  EXPECT_EQ(v->current, 1);
  EXPECT_EQ(v->movie, 0);
  EXPECT_STREQ(w->menu, "ViewMenuT");
}

TEST_F(ViewsTest, PrintAllPrintsTheGroupAndExportsAreNumberedPerViewer) {
  const std::string path = write_run(3, 0, {1});
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  gfxdev_set_print_maker(page_counter_maker);
  pages_printed = 0;
  command(v->window, gui_cmd_view_printall);
  EXPECT_EQ(pages_printed, 3);

  // Two names answer the first two dialogs. A cancelled export does not use up its number, so
  // RUN03 is offered again, even from another window, since the count belongs to the viewer.
  user_.names = {dir_ + "/a.svg", dir_ + "/b.svg"};
  for (int k = 0; k < 3; ++k) command(v->windows(1), gui_cmd_emf);  // the third is cancelled
  command(v->windows(2), gui_cmd_emf);
  EXPECT_EQ(user_.dialogs,
            (std::vector<std::string>{"svg|RUN01", "svg|RUN02", "svg|RUN03", "svg|RUN03"}));
  vplotwinfunc(v->window, msg_menu, gui_cmd_emf, 0);  // a window that holds no frame
  EXPECT_EQ(user_.messages, (std::vector<std::string>{"ERROR|Unidentifiable Plot"}));
}

TEST_F(ViewsTest, AFrameWindowClosedByTheUserIsMadeAgain) {
  const std::string path = write_run(2, 0, {1, 2});
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  const uint16_t first = v->windows(1);
  winsys_post(gfx_record_of(first)->window, winsys_msg_close, 0, 0);
  gfxscren_dispatch(0);
  ASSERT_NE(gfx_record_of(first), nullptr);
  EXPECT_EQ(gfx_record_of(first)->window, nullptr) << "the view forgot the window that went";
  EXPECT_EQ(v->windows(1), 0);
  command(v->window, gui_cmd_next);
  EXPECT_EQ(v->current, 2);
  ASSERT_NE(v->windows(1), 0);
  EXPECT_EQ(gfx_record_of(v->windows(1))->window->visible, 1);
  EXPECT_EQ(captions(*v), (std::vector<std::string>{"CONTOUR(u1)", "CONTOUR(u2)"}));
}

TEST_F(ViewsTest, AViewerClosedWhileItsGroupIsShownEndsTheShow) {
  const std::string path = write_run(2, 0, {1, 2});
  views_viewer* v = open(path);
  ASSERT_NE(v, nullptr);
  winsys_window* w = gfx_record_of(v->window)->window;
  // Both messages are queued before either is handled, so the close is met inside the show that
  // Next starts.
  winsys_post(w, winsys_msg_command, gui_cmd_next, 0);
  winsys_post(w, winsys_msg_close, 0, 0);  // arrives while the group is laid out
  gfxscren_dispatch(0);
  EXPECT_EQ(v->window, 0);
  // The show has to clear busy on its way out although its window is gone; otherwise the record
  // would stay taken and the open below would get another one.
  EXPECT_EQ(v->busy, 0);
  EXPECT_EQ(v->file.state, filio_closed);
  views_viewer* again = open(path);
  EXPECT_EQ(again, v) << "the record is free again once the show has returned";
  EXPECT_EQ(again->current, 1);
}
