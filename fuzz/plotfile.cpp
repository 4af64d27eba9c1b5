// Fuzz target: the bytes as a plot file opened in the viewer, which shows its first group and
// then steps through the rest, back once and from the start again. A refused file or group
// ("GARBLED PLOTFILE", "No More Plot Data", a file it cannot read) is a clean refusal; the
// viewers are closed with their windows after each input.
#include <cstddef>
#include <cstdint>

#include "app/gui.h"
#include "app/views.h"
#include "fuzz/harness.h"
#include "graphics/gfxscren.h"
#include "runtime/vem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_start();
  fuzz_write("in.pgx", data, size);
  try {
    views_view_pde(fuzz_path("in.pgx").c_str());
    for (uint16_t k = 1; k <= views_count; ++k) {
      const views_viewer* v = views_table[k];
      if (v == nullptr || v->window == 0) continue;
      const uint16_t window = v->window;
      for (uint32_t cmd : {gui_cmd_next, gui_cmd_next, gui_cmd_next, gui_cmd_previous,
                           gui_cmd_restart, gui_cmd_next}) {
        if (views_table[k]->window != window) break;
        viewwinfunc(window, msg_menu, cmd, 0);
      }
    }
    // Closed as the user closes a viewer, so that its windows go with it.
    for (uint16_t k = 1; k <= views_count; ++k)
      if (views_table[k] != nullptr && views_table[k]->window != 0)
        viewwinfunc(views_table[k]->window, msg_close, 0, 0);
  } catch (const vem_recovery&) {
    fuzz_unwind();
  }
  // The closed viewers' records and the window classes are kept for the next input, as in
  // the program: releasing them would register the classes anew each time.
  return 0;
}
