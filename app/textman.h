// textman: moves the text of a text stream into an editor window and back.
#pragma once

#include <cstdint>

#include "base/textin.h"

// Fills the editor with the stream's lines and captions the window with the stream's file
// name (no directory); the caret goes to the position's line and column when one is given.
// False when the stream has no lines to give or the editor refuses them.
bool textman_send_edit_text(uint16_t text, uint16_t window);
bool textman_send_edit_text(uint16_t text, uint16_t window, const textloc& position);
// True when the editor's text differs from the stream's lines; the editor's lines then
// replace them. False also when the stream has no lines or there is no editor to read.
bool textman_get_edit_text(uint16_t text, uint16_t window);
