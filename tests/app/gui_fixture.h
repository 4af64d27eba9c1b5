// The fixture of the window tests: the headless window layer with recording devices, and
// the user's answers, file names, editor buffers and messages scripted.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/app_fixture.h"
#include "app/control.h"
#include "app/gui.h"
#include "app/quorvex.h"
#include "graphics/gfx.h"
#include "graphics/gfxscren.h"
#include "graphics/gfxview.h"
#include "graphics/windat.h"
#include "platform/recdev.h"
#include "plots/plot.h"

namespace gui_fixture {

// What the user will answer and type, and what was asked.
struct scripted_user {
  std::deque<uint8_t> answers;              // yes/no answers in order; no when they run out
  std::deque<std::string> names;            // file dialog answers; cancel when they run out
  std::vector<std::string> questions;       // every question asked, "title|text"
  std::vector<std::string> dialogs;         // every file dialog, "extension|proposal"
  std::map<uint16_t, std::string> editors;  // the buffer of each editor window
  std::vector<std::string> messages;        // every message shown, "title|text"
};
inline scripted_user* user = nullptr;

inline uint8_t ask(uint16_t, const char* text, const char* title) {
  user->questions.push_back(std::string(title) + "|" + text);
  if (user->answers.empty()) return 0;
  uint8_t a = user->answers.front();
  user->answers.pop_front();
  return a;
}
inline bool dialog(uint16_t, bool, const char* extension, const char*, const char* proposal,
                   strings& out) {
  user->dialogs.push_back(std::string(extension) + "|" + proposal);
  if (user->names.empty()) return false;
  strings_copyto(out, user->names.front().c_str());
  user->names.pop_front();
  return true;
}
inline bool fill(uint16_t window, const char* text, int32_t, int32_t) {
  user->editors[window] = text;
  return true;
}
inline bool read(uint16_t window, strings& out) {
  auto it = user->editors.find(window);
  if (it == user->editors.end()) return false;
  strings_copyto(out, it->second.c_str());
  return true;
}

inline void tell(uint16_t, const char* text, const char* title) {
  user->messages.push_back(std::string(title) + "|" + text);
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace gui_fixture
using namespace gui_fixture;

class GuiTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (program_) start_program();
    gfxdev_set_makers(recdev_window, recdev_export);
    user = &user_;
    gui_register();
    gui_ask = gui_user{ask, dialog, fill, read, tell};
    saved_running_ = control_running;
    control_running = 1;
    gui_graphinit();
  }
  void TearDown() override {
    free_open_problems();
    gui_release();
    gfx_closegraph();
    gfxdev_set_makers(nullptr, nullptr);
    gui_ask = gui_default_user();
    user = nullptr;
    control_running = saved_running_;
    AppTest::TearDown();
  }
  static void command(uint16_t window, uint16_t cmd) {
    winsys_post(gfx_record_of(window)->window, winsys_msg_command, cmd, 0);
    gfxscren_dispatch(0);
  }
  // A problem made by File New, its script in the editor.
  pde* new_problem() {
    command(gui_rootwin, gui_cmd_new);
    const std::string name = "PROB" + std::to_string(gui_new_count);
    pde* p = nullptr;
    for (uint16_t i = 1; i <= pdedat_count; ++i)
      if (pdedat_live(pdedat_table[i]) && name == strings_text(pdedat_table[i]->name))
        p = pdedat_table[i];
    EXPECT_NE(p, nullptr) << name;
    gui_edit_pde(p);
    return p;
  }
  std::string& buffer(const pde* p) { return user_.editors[p->win->editwin]; }

  scripted_user user_;
  uint8_t saved_running_ = 0;
  bool program_ = false;  // every module registered, as the program starts: scripts can run
};
