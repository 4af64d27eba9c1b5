// gfx: message boxes and questions of the graphics package.
// Without windows a message goes to standard error and a question is answered no.
#pragma once

#include <cstdint>

// Whether a window system is present; the headless driver has none.
bool gfx_windowed();
void gfx_showmessage(uint16_t view, const char* text, const char* title);
// Non-zero for yes.
uint8_t gfx_yesnomessage(uint16_t view, const char* text, const char* title);

int gfx_register();
