// rddxf: turns a drawing in the DXF exchange format into a problem script. The segments of
// each layer (lines, arcs, circles, polylines with bulges, ellipses as arcs) are joined
// into chains, condition texts are attached to the nearest segments, and every layer with
// something on it becomes one REGION; free texts become the script's other lines.
#pragma once

#include <cstdint>

// How the import speaks to the user: an error message (in batch mode it goes to the log)
// and a yes/no question (batch mode answers no). The application core installs them;
// without them errors go to the standard error stream and questions are answered no.
struct rddxf_hooks {
  void (*error)(const char* message, const char* title);
  bool (*ask)(const char* question, const char* title);
};
void rddxf_set_hooks(const rddxf_hooks& hooks);
const rddxf_hooks& rddxf_get_hooks();

// Imports the drawing base.dxf (the extension in any case) of the base name (directory and
// name without extension) and writes base.pde. Returns the number of errors found, 0 on
// success. An existing script is replaced only when the user agrees.
int rddxf_scan_dxf(const char* base);
int rddxf_register();
