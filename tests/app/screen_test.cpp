// The program's windows on a screen, as a person meets them: an X server of the test's own
// (Xvfb), without and with a window manager (openbox). A script runs through the control
// loop as `quorvex -R` runs it; the tests then read back the frame of every window and the
// labels of its menu bar, take pictures of the screen, act as a user would (the server for
// sizes, xdotool for clicks) and check what a person would see: no window over another or
// over the root window's menu bar, every label inside its window, Rotate on a surface after
// a resize. The program itself is started to see that a signal ends an idle session.
#include <cairo.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.h"
#include "app/gui.h"
#include "app/views.h"
#include "app/windower.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "platform/winfltk.h"
#include "plots/plot.h"

// Xlib's macros (None, Status) clash with the test framework's names: it comes last.
#include <FL/Fl.H>
#include <FL/x.H>
#include "xserver.h"

#if defined(__SANITIZE_ADDRESS__)
// The toolkit's text through Xft keeps its font patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

using clock_type = std::chrono::steady_clock;

struct box {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
bool overlap(const box& a, const box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool within(const box& inner, const box& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}
std::string text(const box& b) {
  return std::to_string(b.width) + "x" + std::to_string(b.height) + "+" + std::to_string(b.x) +
         "+" + std::to_string(b.y);
}

const char* const heat_script =
    "TITLE 'Heat flow in a plate'\n"
    "VARIABLES\n  TEMP\n"
    "EQUATIONS\n  TEMP: DIV(GRAD(TEMP)) + 4 = 0\n"
    "BOUNDARIES\n  REGION 1\n    START (0,0) VALUE(TEMP) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO "
    "FINISH\n"
    "PLOTS\n  CONTOUR(TEMP)\n  SURFACE(TEMP)\n  ELEVATION(TEMP) FROM (0,0.5) TO (1,0.5)\n"
    "END\n";

const char* const decay_script =
    "TITLE 'monitored decay'\n"
    "VARIABLES\n  U\n"
    "INITIAL VALUES\n  U = SIN(PI*X)*SIN(PI*Y)\n"
    "EQUATIONS\n  U: DIV(GRAD(U)) = DT(U)\n"
    "BOUNDARIES\n  REGION 1\n    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO "
    "FINISH\n"
    "TIME 0 TO 0.01\n"
    "MONITORS\n  FOR CYCLE = 1\n  CONTOUR(U) AS 'watched'\n"
    "PLOTS\n  FOR T = 0.01\n  CONTOUR(U)\n"
    "END\n";

// The test's X server, with the window manager when the parameter says so.
class ScreenTest : public AppTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::string why;
    XSERVER_OR_SKIP(xserver::the().start(why), why);
    if (GetParam()) XSERVER_OR_SKIP(xserver::the().start_manager(why), why);
    ready_ = true;
  }
  void TearDown() override {
    xserver::the().stop_manager();
    AppTest::TearDown();
  }
  bool ready_ = false;  // the server (and the manager) run
};

std::string manager_name(const ::testing::TestParamInfo<bool>& i) {
  return i.param ? "Openbox" : "None";
}

class OnScreenProgram : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (!ready_) return;
    ASSERT_TRUE(winfltk_start()) << "the display of the test's own X server opens";
    start_program();
    saved_running_ = control_running;
    control_running = 1;
    gui_graphinit();
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      free_open_problems();
      gui_release();
      gfx_closegraph();
      winfltk_stop();
      control_running = saved_running_;
    }
    ScreenTest::TearDown();
  }

  // Runs the script as `quorvex -R` does, until the problem waits for the user.
  pde* run(const std::string& name, const std::string& script) {
    const std::string path = write(name + ".pde", script);
    pde* p = pdedat_new_pde(path.c_str());
    p->noedit = 1;
    watched = p;
    deadline = clock_type::now() + std::chrono::seconds(60);
    const auto pump = control_hooks.pump;
    control_hooks.pump = [](uint8_t) {
      gfxscren_dispatch(0);
      if (!pdedat_live(watched) || watched->halted != 0 || clock_type::now() > deadline)
        control_running = 0;
    };
    run_loop();
    control_hooks.pump = pump;
    control_running = 1;
    EXPECT_TRUE(pdedat_live(p) && p->halted != 0) << name << " ran to its end";
    settle();
    return p;
  }
  // Lets the server and the window manager catch up.
  static void settle(int passes = 30) {
    for (int i = 0; i < passes; ++i) {
      XSync(fl_display, False);
      Fl::wait(0.01);
      gfxscren_dispatch(0);
    }
  }

  static winsys_window* window(uint16_t view) {
    VIEWREC* r = gfx_record_of(view);
    return r != nullptr ? r->window : nullptr;
  }
  static bool shown(uint16_t view) {
    int32_t f[4];
    return window(view) != nullptr && winfltk_frame(window(view), f);
  }
  static box frame(uint16_t view) {
    int32_t f[4] = {0, 0, 0, 0};
    EXPECT_TRUE(window(view) != nullptr && winfltk_frame(window(view), f)) << "window " << view;
    return box{f[0], f[1], f[2], f[3]};
  }
  static std::vector<winfltk_label> labels(uint16_t view) {
    return window(view) != nullptr ? winfltk_menu_labels(window(view))
                                   : std::vector<winfltk_label>{};
  }
  static std::vector<std::string> label_texts(uint16_t view) {
    std::vector<std::string> out;
    for (const winfltk_label& l : labels(view)) out.push_back(l.text);
    return out;
  }
  // The rows of the window's menu bar across its whole width.
  static box bar(uint16_t view) {
    const box f = frame(view);
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (const winfltk_label& l : labels(view)) {
      top = std::min(top, l.y);
      bottom = std::max(bottom, l.y + l.height);
    }
    return top < bottom ? box{f.x, top, f.width, bottom - top} : box{};
  }
  // The shown plot windows of the problem, in the order of its plot records.
  static std::vector<uint16_t> plot_windows(const pde& p) {
    std::vector<uint16_t> out;
    for (int32_t i = 1; i <= p.plt->plots.count; ++i)
      if (p.plt->plots(i).window != 0 && shown(p.plt->plots(i).window))
        out.push_back(p.plt->plots(i).window);
    return out;
  }
  static uint16_t plot_titled(const pde& p, const char* title) {
    for (int32_t i = 1; i <= p.plt->plots.count; ++i)
      if (std::string(strings_text(p.plt->plots(i).title)) == title) return p.plt->plots(i).window;
    return 0;
  }

  // What a person sees wrong with the windows (the root window and these): a window off
  // the work area, over the root's menu bar or over another window, a menu label outside
  // its window. One line each; empty when all is well.
  static std::string faults(const std::vector<uint16_t>& windows) {
    std::string out;
    int32_t area[2];
    winsys_work_area(area);
    const box screen{0, 0, area[0], area[1]};
    const box root_bar = bar(gui_rootwin);
    if (root_bar.height == 0) out += "the root window shows no menu bar\n";
    std::vector<uint16_t> all{gui_rootwin};
    all.insert(all.end(), windows.begin(), windows.end());
    for (uint16_t w : all) {
      const box f = frame(w);
      const std::string name = strings_text(window(w)->caption);
      if (!within(f, screen)) out += name + " " + text(f) + " is not inside the work area\n";
      for (const winfltk_label& l : labels(w))
        if (!within(box{l.x, l.y, l.width, l.height}, f))
          out += name + ": the label " + l.text + " is outside the window\n";
    }
    for (size_t i = 0; i < windows.size(); ++i) {
      const box a = frame(windows[i]);
      const std::string name = strings_text(window(windows[i])->caption);
      if (overlap(a, root_bar)) out += name + " " + text(a) + " covers the root's menu bar\n";
      for (size_t j = i + 1; j < windows.size(); ++j)
        if (overlap(a, frame(windows[j])))
          out += name + " " + text(a) + " overlaps " + strings_text(window(windows[j])->caption) +
                 " " + text(frame(windows[j])) + "\n";
    }
    return out;
  }

  // A picture of the box of the screen, kept in the folder QUORVEX_SCREENSHOTS names (else
  // the scratch folder); the number of colours it shows.
  int picture(const std::string& name, const box& b) {
    const char* dir = std::getenv("QUORVEX_SCREENSHOTS");
    const std::string folder = dir != nullptr && *dir != 0 ? dir : dir_;
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name + (GetParam() ? "_wm" : "") + ".png";
    int32_t area[2];
    winsys_work_area(area);
    const int32_t x = std::max(b.x, 0), y = std::max(b.y, 0);
    const int32_t w = std::min(b.x + b.width, area[0]) - x,
                  h = std::min(b.y + b.height, area[1]) - y;
    EXPECT_TRUE(winfltk_capture(path.c_str(), x, y, w, h)) << path;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    std::set<uint32_t> colours;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(s);
      const unsigned char* data = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      for (int r = 0; r < cairo_image_surface_get_height(s); ++r)
        for (int c = 0; c < cairo_image_surface_get_width(s); ++c)
          colours.insert(reinterpret_cast<const uint32_t*>(data + r * stride)[c] & 0xFFFFFFu);
    }
    cairo_surface_destroy(s);
    return static_cast<int>(colours.size());
  }

  template <class F>
  static void wait_for(F done) {
    for (int i = 0; i < 300 && !done(); ++i) settle(1);
  }

  // Clicks the screen as a user would, through the server's test extension.
  bool click(int32_t x, int32_t y) {
    const pid_t child = fork();
    if (child == 0) {
      const std::string sx = std::to_string(x), sy = std::to_string(y);
      execlp("xdotool", "xdotool", "mousemove", "--sync", sx.c_str(), sy.c_str(), "click", "1",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    const auto until = clock_type::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0 && clock_type::now() < until) settle(1);
    settle(10);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  static inline pde* watched = nullptr;
  static inline clock_type::time_point deadline{};
  uint8_t saved_running_ = 0;
  bool started_ = false;
};

INSTANTIATE_TEST_SUITE_P(WindowManager, OnScreenProgram, ::testing::Values(false, true),
                         manager_name);

TEST_P(OnScreenProgram, TheRunsWindowsLieSideBySideWithEveryMenuLabelInside) {
  pde* p = run("heat", heat_script);
  const std::vector<uint16_t> plots = plot_windows(*p);
  ASSERT_EQ(plots.size(), 3u) << "the three plots are tiled";
  std::vector<uint16_t> windows{p->win->probwin};
  windows.insert(windows.end(), plots.begin(), plots.end());
  EXPECT_EQ(faults(windows), "");
  // Each tile is as high as its row: the footer lines of the upper row stay in sight.
  for (uint16_t w : plots) {
    EXPECT_EQ(frame(w).width, p->win->tile_width) << strings_text(window(w)->caption);
    EXPECT_EQ(frame(w).height, p->win->tile_height) << strings_text(window(w)->caption);
  }
  EXPECT_EQ(label_texts(gui_rootwin),
            (std::vector<std::string>{"New", "Open", "Import", "View", "Exit", "Help"}));
  EXPECT_EQ(label_texts(p->win->probwin), (std::vector<std::string>{"File", "Modify", "Continue"}))
      << "the halted problem's whole menu, on two rows of its narrow window";
  EXPECT_EQ(label_texts(plot_titled(*p, "SURFACE(TEMP)")),
            (std::vector<std::string>{"Setup", "Print", "Black_Print", "Export", "Rotate"}));
  int32_t area[2];
  winsys_work_area(area);
  EXPECT_GT(picture("root", box{0, 0, area[0], area[1]}), 20);
  EXPECT_GT(picture("problem", frame(p->win->probwin)), 2) << "the status pad's text";
  EXPECT_GT(picture("contour", frame(plot_titled(*p, "CONTOUR(TEMP)"))), 10)
      << "the levels' colours";
}

TEST_P(OnScreenProgram, RotateIsOnASurfaceWindowAfterTheUserResizedIt) {
  pde* p = run("heat", heat_script);
  const uint16_t surface = plot_titled(*p, "SURFACE(TEMP)");
  ASSERT_TRUE(shown(surface));
  auto* n = static_cast<Fl_Window*>(winfltk_native(window(surface)));
  const int width = n->w(), height = n->h();
  // As a user would drag it: too low for its menu bar, then higher than its tile (down
  // into the free fourth tile), where the bar comes back.
  XResizeWindow(fl_display, fl_xid(n), 360, 200);
  wait_for([&] { return n->h() == 200; });
  EXPECT_TRUE(labels(surface).empty()) << "no menu bar below 280 pixels";
  XResizeWindow(fl_display, fl_xid(n), static_cast<unsigned>(width),
                static_cast<unsigned>(height + 100));
  wait_for([&] { return n->h() == height + 100 && !labels(surface).empty(); });
  const std::vector<winfltk_label> bar_labels = labels(surface);
  EXPECT_EQ(label_texts(surface),
            (std::vector<std::string>{"Setup", "Print", "Black_Print", "Export", "Rotate"}))
      << "the surface window keeps its own menu";
  auto rotate = std::find_if(bar_labels.begin(), bar_labels.end(),
                             [](const winfltk_label& l) { return l.text == "Rotate"; });
  ASSERT_NE(rotate, bar_labels.end());
  for (const winfltk_label& l : bar_labels)
    EXPECT_TRUE(within(box{l.x, l.y, l.width, l.height}, frame(surface))) << l.text;
  XSERVER_OR_SKIP(std::system("command -v xdotool > /dev/null 2>&1") == 0,
                  "xdotool is not installed (scripts/install-deps installs it)");
  ASSERT_TRUE(click(rotate->x + rotate->width / 2, rotate->y + rotate->height / 2));
  wait_for([] { return gui_rotations[1].window != 0; });
  const gui_rotation& b = gui_rotations[1];
  ASSERT_NE(b.window, 0) << "the click on Rotate opened a rotation box";
  EXPECT_EQ(b.plotwin, surface);
  EXPECT_TRUE(within(frame(b.window), frame(surface))) << "the box lies over its plot";
  EXPECT_EQ(label_texts(b.window), (std::vector<std::string>{"Cancel", "Redraw"}));
  for (const winfltk_label& l : labels(b.window))
    EXPECT_TRUE(within(box{l.x, l.y, l.width, l.height}, frame(b.window))) << l.text;
  EXPECT_GT(picture("rotation", frame(surface)), 10);
  EXPECT_TRUE(winfltk_pick(window(b.window), gui_cmd_cancel));
  settle();
  EXPECT_EQ(gui_rotations[1].window, 0) << "Cancel closed the box";
}

TEST_P(OnScreenProgram, TheViewerShowsItsWholeMenuAndItsPlotsBesideIt) {
  pde* p = run("heat", heat_script);
  pdedat_free_pde(p);  // its windows go, and its plot file is whole
  settle();
  views_view_pde((dir_ + "/heat.pgx").c_str());
  settle();
  ASSERT_GE(views_count, 1);
  const views_viewer& v = *views_table[1];
  ASSERT_NE(v.window, 0);
  std::vector<uint16_t> windows{v.window};
  for (int32_t k = 1; k <= v.group.length; ++k) windows.push_back(v.windows(v.group(k)));
  ASSERT_EQ(windows.size(), 4u) << "the viewer and the group's three plots";
  EXPECT_EQ(faults(windows), "");
  EXPECT_EQ(label_texts(v.window),
            (std::vector<std::string>{"Restart", "Previous", "Next", "Print All"}))
      << "the whole menu in the viewer's 150 pixels";
  EXPECT_GT(picture("viewer", frame(v.window)), 2);
}

TEST_P(OnScreenProgram, ATimeRunShowsItsMonitorsBesideItsPlots) {
  pde* p = run("decay", decay_script);
  const uint16_t monitor = plot_titled(*p, "watched");
  ASSERT_NE(monitor, 0);
  EXPECT_TRUE(shown(monitor)) << "the monitor is drawn at every step where it can be seen";
  const std::vector<uint16_t> plots = plot_windows(*p);
  EXPECT_EQ(plots.size(), 2u) << "the plot and the monitor";
  std::vector<uint16_t> windows{p->win->probwin};
  windows.insert(windows.end(), plots.begin(), plots.end());
  EXPECT_EQ(faults(windows), "");
  if (shown(monitor)) {
    EXPECT_GT(picture("monitor", frame(monitor)), 10);
  }
}

// ---- Signals ----------------------------------------------------------------------------

// A started program: its windows are looked for by title on the test's display.
class program {
 public:
  program(const std::vector<std::string>& args, const std::string& dir) {
    const std::string exe = std::filesystem::canonical("/proc/self/exe").parent_path() / "quorvex";
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int out = ::open("session.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
  }
  ~program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  program(const program&) = delete;
  program& operator=(const program&) = delete;
  // The exit status after the signal, or -1 when it has not ended within the time.
  int end_by(int signal, std::chrono::seconds within) {
    kill(pid_, signal);
    const auto until = clock_type::now() + within;
    int status = 0;
    while (clock_type::now() < until) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// A top-level window with the title is on the screen (mapped), at any depth below the root.
bool mapped(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) != 0 && name != nullptr) {
    const bool same = title == name;
    XFree(name);
    XWindowAttributes a{};
    if (same && XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable) return true;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  bool found = false;
  if (XQueryTree(d, w, &root, &parent, &children, &n) != 0 && children != nullptr) {
    for (unsigned int k = 0; k < n && !found; ++k) found = mapped(d, children[k], title);
    XFree(children);
  }
  return found;
}

// The titles of the mapped windows, for a failure's message.
std::string titles(Display* d, Window w) {
  std::string out;
  char* name = nullptr;
  XWindowAttributes a{};
  if (XFetchName(d, w, &name) != 0 && name != nullptr) {
    if (XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable)
      out += std::string("'") + name + "' ";
    XFree(name);
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n) != 0 && children != nullptr) {
    for (unsigned int k = 0; k < n; ++k) out += titles(d, children[k]);
    XFree(children);
  }
  return out;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program started on the test's server (and its window manager), watched from a
// connection of the test's own.
class SessionOnScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (!ready_) return;
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    ScreenTest::TearDown();
  }
  Display* display_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(WindowManager, SessionOnScreen, ::testing::Values(false, true),
                         manager_name);

// An idle session ends on SIGTERM or SIGINT with the status its problems ended with: 0 for
// the root window alone, a script in the editor, a run that is done and the viewer; 1 for a
// run that failed (its error still on the screen). The log is whole, closed with END.
TEST_P(SessionOnScreen, ASignalEndsAnIdleSessionWithTheStatusOfItsProblems) {
  write("good.pde", heat_script);
  write("bad.pde", "TITLE 'bad'\nVARIABLES\n  U\nEQUATIONS\n  U: DIV(GRAD(U) = 0\nEND\n");
  {
    // The plot file for the viewer.
    program make({"-B", "-X", "good.pde"}, dir_);
    for (int i = 0; i < 600 && file_text(dir_ + "/good.log").find("| END") == std::string::npos;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::filesystem::copy_file(dir_ + "/good.pgx", dir_ + "/seen.pgx");
  struct row {
    const char* what;
    std::vector<std::string> args;
    const char* window;  // shown when the session waits for the user
    const char* log;     // the problem's log, whole at the end; null without a run
    const char* done;    // the log's line of a run that has ended, or null
    int signal, status;
  };
  const row table[] = {
      {"the root window alone", {}, "Quorvex", nullptr, nullptr, SIGTERM, 0},
      {"a script in the editor", {"good.pde"}, "good.pde", nullptr, nullptr, SIGTERM, 0},
      {"a run that is done",
       {"-R", "good.pde"},
       "CONTOUR(TEMP)",
       "good.log",
       "| --DONE--",
       SIGTERM,
       0},
      {"a run that failed", {"-R", "bad.pde"}, "ERROR", "bad.log", nullptr, SIGTERM, 1},
      {"the viewer", {"-V", "seen.pgx"}, "CONTOUR(TEMP)", nullptr, nullptr, SIGTERM, 0},
      {"a script in the editor", {"good.pde"}, "good.pde", nullptr, nullptr, SIGINT, 0},
      {"the viewer", {"-V", "seen.pgx"}, "CONTOUR(TEMP)", nullptr, nullptr, SIGINT, 0},
  };
  for (const row& t : table) {
    if (t.log != nullptr) std::filesystem::remove(dir_ + "/" + t.log);
    program session(t.args, dir_);
    bool waiting = false;
    for (int i = 0; i < 600 && !waiting; ++i) {
      waiting =
          mapped(display_, DefaultRootWindow(display_), t.window) &&
          (t.done == nullptr || file_text(dir_ + "/" + t.log).find(t.done) != std::string::npos);
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(waiting) << t.what << ": the session did not come to wait for the user; shown: "
                         << titles(display_, DefaultRootWindow(display_))
                         << "; it said: " << file_text(dir_ + "/session.out");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(session.end_by(t.signal, std::chrono::seconds(5)), t.status)
        << t.what << ", signal " << t.signal;
    if (t.log != nullptr) {
      const std::string written = file_text(dir_ + "/" + t.log);
      EXPECT_TRUE(written.ends_with("| END\n")) << t.what << ": " << written;
    }
  }
}

}  // namespace
