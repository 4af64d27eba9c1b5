// display: the status pad of a problem window, titled counters and numbers by line.
// Headless it keeps its lines for reading back and writes a line to the debug file when forced.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"

constexpr int display_max_lines = 32;
constexpr int display_title_size = 64;
constexpr int display_text_size = 64;

enum : uint8_t { display_none = 0, display_plain, display_str, display_num, display_real };

struct display_line {
  uint8_t kind;  // display_none for a free line
  char title[display_title_size];
  char text[display_text_size];
  int32_t num;
  double real;
};

// A pad is a plain record embedded in its owner; all zero is a pad without lines.
struct display {
  uint16_t view;    // the view it draws in, 0 headless
  uint16_t lines;   // lines the view has room for
  uint16_t count;   // highest line number in use
  uint8_t* halt;    // the owner's stop request, polled by long computations
  double textsize;  // text size factor of the last report layout
  uint32_t drawn;   // clock of the last redraw, for the 500 ms rule
  // Number updates read the clock only every stride-th call: skip counts down to the next
  // reading, and stride doubles (to at most 4096) while readings come less than 2 ms apart
  // and shrinks in proportion while they come more than 8 ms apart (0 counts as 1). A
  // report, or an update of another line than the last (counted), starts it again at 1.
  uint32_t skip, stride, read;
  uint16_t counted;
  display_line line[display_max_lines + 1];  // 1-based
};

// A pad without a window can echo its lines to a stream (a batch run's standard error):
// each report writes its line there, and an update of a number at most every 500 ms, as
// a pad in a window redraws. Null, the start, echoes nothing.
void display_set_echo(FILE* stream);

void display_initpad(display& pad, uint16_t lines, uint16_t view);
void display_redisplay(display& pad);
void display_clearpad(display& pad, int mode);
// Each report returns its line number; a later report with that number overwrites the
// line, and 0 asks for a new one. A full pad returns 0 and shows nothing.
uint16_t display_report(display& pad, uint16_t line, const char* text);
uint16_t display_report_str(display& pad, uint16_t line, const char* title, const char* text);
uint16_t display_report_num(display& pad, uint16_t line, const char* title, int32_t value);
uint16_t display_report_real(display& pad, uint16_t line, const char* title, double value);
// New value on an existing line; allocation-free, redrawn at most every 500 ms.
void display_update_num(display& pad, uint16_t line, int32_t value);
uint16_t display_force_num(display& pad, uint16_t line, const char* title, int32_t value);
void display_unreport(display& pad, uint16_t line);
// True when the owner asked to halt, or when an interrupt or termination signal came: the
// signal becomes the owner's stop request here, so that every long loop that polls its
// pad stops at once rather than at the end of its stage.
bool display_checkkey(display& pad);
int display_waitkey(int mode);

// The shown text of a line ("" for a free or absent line): the title, then the value.
void display_line_text(strings& dest, const display& pad, uint16_t line);
int display_register();
