// display: the status pad of a problem window, titled counters and numbers by line.
// A pad with a view draws its lines there, top down; headless it keeps its lines for
// reading back and writes a line to the debug file when forced.
#include "graphics/display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxview.h"
#include "platform/winsys.h"
#include "runtime/debug.h"
#include "runtime/vem.h"

static void copy_text(char* dest, const char* text, size_t size) {
  if (text == nullptr) text = "";
  std::snprintf(dest, size, "%s", text);
}

static bool valid(const display& pad, uint16_t line) {
  return line >= 1 && line <= display_max_lines && pad.line[line].kind != display_none;
}

// The line a report writes: the given one when it is in use, else the first free one.
static uint16_t take_line(display& pad, uint16_t line) {
  if (valid(pad, line)) return line;
  for (uint16_t i = 1; i <= display_max_lines; ++i) {
    if (pad.line[i].kind == display_none) {
      if (i > pad.count) pad.count = i;
      return i;
    }
  }
  return 0;
}

static uint16_t put(display& pad, uint16_t line, uint8_t kind, const char* title) {
  uint16_t n = take_line(pad, line);
  if (n == 0) return 0;
  display_line& l = pad.line[n];
  l.kind = kind;
  copy_text(l.title, title, sizeof l.title);
  l.text[0] = '\0';
  l.num = 0;
  l.real = 0.0;
  pad.counted = 0;
  return n;
}

static FILE* echo_stream = nullptr;

static void put_line(FILE* f, const display& pad, uint16_t line) {
  if (f == nullptr) return;
  strings s{};
  strings_scope hold_s(s);
  display_line_text(s, pad, line);
  std::fprintf(f, "%s\n", strings_text(s));
  std::fflush(f);
}

static void write_line(const display& pad, uint16_t line) { put_line(debug_stream(), pad, line); }

// Text of the pad: the device's font, black on the view's white, one line of text in
// each line of the pad.
constexpr uint8_t pad_ink = 3;
constexpr float pad_aspect = 0.6f;
constexpr double pad_margin = 0.02;

// The pad drawn whole in its view, which it scales to 0..1 across and 0..lines down from
// the top, so that line i sits in the band lines - i .. lines - i + 1. Lines beyond the
// view's room are kept but not drawn.
static void draw_pad(display& pad) {
  if (pad.view == 0 || pad.lines == 0 || gfx_record_of(pad.view) == nullptr) return;
  const uint16_t view = pad.view;
  gfx_fullclip(view);
  gfx_clearview(view);
  gfx_scaleview(view, 0, 0, 1, pad.lines);
  gfx_textcenter(view, 0, 0);
  gfx_textsize(view, static_cast<float>(pad.lines) * 1.25f, pad_aspect);
  pad.textsize = pad.lines * 1.25;
  gfx_setcolor(view, pad_ink);
  strings s{};
  strings_scope hold_s(s);
  const uint16_t last = pad.count < pad.lines ? pad.count : pad.lines;
  for (uint16_t i = 1; i <= last; ++i) {
    if (!valid(pad, i)) continue;
    display_line_text(s, pad, i);
    gfx_printtext(view, pointd{pad_margin, pad.lines - i + 0.2}, s);
  }
  // No pump here: a report must not run window functions under its caller. The window
  // shows the drawing at the next pump.
}

// A reported line shown on the echo stream and in the pad's view; n is 0 when the pad
// was full.
static uint16_t echoed(display& pad, uint16_t n) {
  if (n != 0) {
    put_line(echo_stream, pad, n);
    draw_pad(pad);
  }
  return n;
}

void display_set_echo(FILE* stream) { echo_stream = stream; }

void display_initpad(display& pad, uint16_t lines, uint16_t view) {
  VEM_TRACE("display_initpad_0");
  uint8_t* halt = pad.halt;
  display_clearpad(pad, 0);
  pad.view = view;
  pad.lines = lines;
  pad.halt = halt;
  pad.textsize = 0.0;
  pad.drawn = 0;
}

void display_redisplay(display& pad) {
  VEM_TRACE("display_redisplay_0");
  for (uint16_t i = 1; i <= pad.count; ++i)
    if (valid(pad, i)) write_line(pad, i);
  draw_pad(pad);
  pad.drawn = vem_elapsed_ms(0);
}

void display_clearpad(display& pad, int mode) {
  VEM_TRACE("display_clearpad_0");
  (void)mode;
  for (int i = 0; i <= display_max_lines; ++i) {
    pad.line[i].kind = display_none;
    pad.line[i].title[0] = '\0';
    pad.line[i].text[0] = '\0';
    pad.line[i].num = 0;
    pad.line[i].real = 0.0;
  }
  pad.count = 0;
}

uint16_t display_report(display& pad, uint16_t line, const char* text) {
  VEM_TRACE("display_report_0");
  return echoed(pad, put(pad, line, display_plain, text));
}

uint16_t display_report_str(display& pad, uint16_t line, const char* title, const char* text) {
  VEM_TRACE("display_report_str_0");
  uint16_t n = put(pad, line, display_str, title);
  if (n != 0) copy_text(pad.line[n].text, text, sizeof pad.line[n].text);
  return echoed(pad, n);
}

uint16_t display_report_num(display& pad, uint16_t line, const char* title, int32_t value) {
  VEM_TRACE("display_report_num_0");
  uint16_t n = put(pad, line, display_num, title);
  if (n != 0) pad.line[n].num = value;
  return echoed(pad, n);
}

uint16_t display_report_real(display& pad, uint16_t line, const char* title, double value) {
  VEM_TRACE("display_report_real_0");
  uint16_t n = put(pad, line, display_real, title);
  if (n != 0) pad.line[n].real = value;
  return echoed(pad, n);
}

void display_update_num(display& pad, uint16_t line, int32_t value) {
  VEM_TRACE("display_update_num_0");
  if (!valid(pad, line)) return;
  display_line& l = pad.line[line];
  l.num = value;
  if (echo_stream == nullptr && pad.view == 0) return;
  // Called from long loops, some once per cell: the clock is read every few milliseconds.
  if (line != pad.counted) {
    pad.counted = line;
    pad.skip = 0;
    pad.stride = 1;
  }
  if (pad.skip > 1) {
    --pad.skip;
    return;
  }
  const uint32_t now = vem_elapsed_ms(0);
  const uint32_t apart = now - pad.read;
  uint32_t stride = pad.stride > 0 ? pad.stride : 1;
  if (apart < 2 && stride < 4096)
    stride *= 2;
  else if (apart > 8)
    stride = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{stride} * 4 / apart));
  pad.stride = stride;
  pad.skip = stride;
  pad.read = now;
  if (now - pad.drawn < 500) return;
  // Called from long loops: only every 500 ms does it write or draw.
  if (echo_stream != nullptr) {
    std::fprintf(echo_stream, "%s %d\n", l.title, value);
    std::fflush(echo_stream);
  }
  draw_pad(pad);
  pad.drawn = vem_elapsed_ms(0);
}

uint16_t display_force_num(display& pad, uint16_t line, const char* title, int32_t value) {
  VEM_TRACE("display_force_num_0");
  uint16_t n = put(pad, line, display_num, title);
  if (n != 0) {
    pad.line[n].num = value;
    write_line(pad, n);
  }
  return echoed(pad, n);
}

void display_unreport(display& pad, uint16_t line) {
  VEM_TRACE("display_unreport_0");
  if (!valid(pad, line)) return;
  pad.line[line].kind = display_none;
  pad.line[line].title[0] = '\0';
  pad.line[line].text[0] = '\0';
  while (pad.count > 0 && pad.line[pad.count].kind == display_none) --pad.count;
  draw_pad(pad);
}

bool display_checkkey(display& pad) {
  VEM_TRACE("display_checkkey_0");
  if (vem_stop_signal() != 0) {
    if (pad.halt != nullptr) *pad.halt = 1;
    return true;
  }
  return pad.halt != nullptr && *pad.halt != 0;
}

int display_waitkey(int mode) {
  VEM_TRACE("display_waitkey_0");
  (void)mode;
  // Any key pressed in a window answers; headless nothing is waited for.
  return winsys_wait_key();
}

void display_line_text(strings& dest, const display& pad, uint16_t line) {
  VEM_TRACE("display_line_text_0");
  strings_copyto(dest, "");
  if (!valid(pad, line)) return;
  const display_line& l = pad.line[line];
  strings_copyto(dest, l.title);
  strings value{};
  strings_scope hold_value(value);
  switch (l.kind) {
    case display_str:
      strings_addto(dest, " ");
      strings_addto(dest, l.text);
      break;
    case display_num:
      strings_itos(value, l.num);
      strings_addto(dest, " ");
      strings_addto(dest, value);
      break;
    case display_real:
      // The number's sign column is the separator, except where it holds the minus sign.
      strings_pak(value, l.real);
      if (value.length == 0 || value.text[0] != ' ') strings_addto(dest, " ");
      strings_addto(dest, value);
      break;
    default: break;
  }
}

int display_register() {
  VEM_TRACE("display");
  return 0;
}
