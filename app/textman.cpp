/*
 * Converts between a stream's list of lines and the single newline-separated string that an editor
 * window holds. Both directions reach the editor through the hooks in gui_ask and return false
 * when the hook is absent or declines. Sending joins the lines, fills the editor and then sets the
 * caption; reading joins the old lines for comparison and rebuilds the list only when the text
 * differs.
 */
#include "app/textman.h"

#include "app/gui.h"
#include "base/strlist.h"
#include "graphics/gfx.h"
#include "runtime/vem.h"

static void join_lines(strings& out, const strlist& body) {
  strings_copyto(out, "");
  for (int32_t k = 1; k <= body.count; ++k) {
    strings_addto(out, strlist_entry(body, k));
    strings_append(out, '\n');
  }
}

static bool send(uint16_t text, uint16_t window, int32_t line, int32_t column) {
  const strlist* body = textin_text_body(text);
  if (body == nullptr) return false;
  strings all{};
  strings_scope hold_all(all);
  join_lines(all, *body);
  if (gui_ask.editor_fill == nullptr ||
      !gui_ask.editor_fill(window, strings_text(all), line, column))
    return false;
  strings dir{}, name{}, ext{};
  strings_scope hold_dir(dir), hold_name(name), hold_ext(ext);
  strings_stripname(*textin_text_name(text), dir, name, ext);
  strings_addto(name, ext);
  gfx_setcaption(window, strings_text(name));
  return true;
}

bool textman_send_edit_text(uint16_t text, uint16_t window) {
  VEM_TRACE("textman_send_edit_text_0");
  return send(text, window, 0, 0);
}

bool textman_send_edit_text(uint16_t text, uint16_t window, const textloc& position) {
  VEM_TRACE("textman_send_edit_text_1");
  return send(text, window, position.line, position.column);
}

bool textman_get_edit_text(uint16_t text, uint16_t window) {
  VEM_TRACE("textman_get_edit_text_0");
  strlist* body = textin_text_body(text);
  if (body == nullptr || gui_ask.editor_read == nullptr) return false;
  strings edited{}, old{};
  strings_scope hold_edited(edited), hold_old(old);
  if (!gui_ask.editor_read(window, edited)) return false;
  join_lines(old, *body);
  // An editor may or may not end its last line; either way it is the same text.
  if (strings_length(edited) > 0 && strings_text(edited)[strings_length(edited) - 1] != '\n')
    strings_append(edited, '\n');
  if (strings_compare(edited, old) == 0) return false;
  int32_t count = 0;
  for (int32_t k = 0; k < strings_length(edited); ++k)
    if (strings_text(edited)[k] == '\n') ++count;
  strings_resize(*body, count, count);
  int32_t start = 0;
  for (int32_t k = 1; k <= count; ++k) {
    int32_t end = start;
    while (strings_text(edited)[end] != '\n') ++end;
    // Positions in strings_copy count from 1, the scan from 0. For "ab\ncd\n" the count is 2: the
    // first pass copies 2 characters from position 1, the second 2 from position 4. Each scan is
    // sure to stop, since any non-empty text ends in a newline by now; an empty text gives no
    // lines.
    strings_copy(strlist_entry(*body, k), edited, start + 1, end - start);
    start = end + 1;
  }
  textin_reset_text(text);
  return true;
}
