// gpmin: a macro generator on two arrays of cells: the call stack (frames of calls being
// collected, their arguments as counted texts, results) and the chain of definitions.
#include "script/gpmin.h"

#include <cstdio>
#include <cstring>

#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

namespace {

// Syntax characters, in the order SYNTAX takes them.
enum { s_call, s_open, s_sep, s_close, s_param, s_lquote, s_rquote, s_count };
static_assert(s_count == gpmin_syntax_count);

// A counted text is a cell holding its length plus one, then one cell per character.
// Frame at F: link to the enclosing frame being collected, the count cell of the argument
// being collected, the number of finished arguments, the value level it was opened at;
// argument 0 (the name) starts at F + 4.
constexpr int32_t f_link = 0, f_arg = 1, f_nargs = 2, f_level = 3, f_args = 4;
// Definition at D: link to the older definition, then the name and the value as counted texts.

using evalrec = gpmin_evalrec;

// Outside every cell value: a value may hold the binary number -1.
constexpr int end_of_value = INT32_MIN;

// ---- Errors ---------------------------------------------------------------------------------

// Appends a printable copy of a counted text, for messages.
void add_shown(strings& dest, const int32_t* cells, int32_t count_cell) {
  int32_t n = cells[count_cell] - 1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t c = cells[count_cell + 1 + i];
    strings_append(dest, c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  }
}

void reset_transient(gpmin_state& g) {
  if (g.evn > 0) {
    g.df_head = g.ev[0].defhead;
    g.df_top = g.ev[0].deftop;
  }
  g.evn = 0;
  g.collect = -1;
  g.st_top = 0;
  g.quote = 0;
  strings_set_length(g.outbuf, 0);
  g.outpos = 1;
  g.slot_full = false;
  g.end_back = false;
}

[[noreturn]] void fail(gpmin_state& g, int number, const char* description, const char* item) {
  char head[32];
  std::snprintf(head, sizeof head, "Macro error %d: ", number);
  strings message{};
  strings_scope hold_message(message);
  strings_copyto(message, head);
  strings_addto(message, description);
  strings_addto(message, item);
  if (FILE* f = debug_stream()) std::fprintf(f, "\nerror %d\n%s%s\n", number, description, item);
  reset_transient(g);
  if (g.error_hook != nullptr) g.error_hook(g.error_owner, strings_text(message), g.callpos);
  pdedat_parse_err(pdedat_current, g.callpos, message);
}

// Appends the name of the macro whose value is being read, or "input".
void add_reading_name(gpmin_state& g, strings& dest) {
  if (g.evn > 0)
    add_shown(dest, g.st, g.ev[g.evn - 1].frame + f_args);
  else
    strings_addto(dest, "input");
}

// fail with the counted text at count_cell of the stack as the item.
[[noreturn]] void fail_shown(gpmin_state& g, int number, const char* description,
                             int32_t count_cell) {
  strings item{};
  strings_scope hold_item(item);
  add_shown(item, g.st, count_cell);
  fail(g, number, description, strings_text(item));
}

// fail with the reading name as the item.
[[noreturn]] void fail_reading(gpmin_state& g, int number, const char* description) {
  strings item{};
  strings_scope hold_item(item);
  add_reading_name(g, item);
  fail(g, number, description, strings_text(item));
}

// ---- Cells ----------------------------------------------------------------------------------

void grow(gpmin_state& g, int32_t*& cells, int32_t& cap, int32_t used) {
  if (cap + gpmin_stack_step > gpmin_stack_limit) fail_reading(g, 11, "stack full in ");
  int32_t* bigger;
  vem_alloc(bigger, static_cast<size_t>(cap + gpmin_stack_step));
  if (used > 0) std::memcpy(bigger, cells, static_cast<size_t>(used) * sizeof(int32_t));
  vem_free(cells);
  cells = bigger;
  cap += gpmin_stack_step;
  vem_xmem += gpmin_stack_step * static_cast<int64_t>(sizeof(int32_t));
}

inline void push(gpmin_state& g, int32_t v) {
  if (g.st_top == g.st_cap) grow(g, g.st, g.st_cap, g.st_top);
  g.st[g.st_top++] = v;
}

inline void def_push(gpmin_state& g, int32_t v) {
  if (g.df_top == g.df_cap) grow(g, g.df, g.df_cap, g.df_top);
  g.df[g.df_top++] = v;
}

void release(int32_t*& cells, int32_t& cap) {
  if (cells == nullptr) return;
  vem_free(cells);
  vem_xmem -= cap * static_cast<int64_t>(sizeof(int32_t));
  cap = 0;
}

// ---- Frames and arguments -------------------------------------------------------------------

void open_frame(gpmin_state& g) {
  int32_t f = g.st_top;
  push(g, g.collect);
  push(g, f + f_args);
  push(g, 0);
  push(g, g.evn);
  push(g, 0);
  g.collect = f;
}

void end_arg(gpmin_state& g) {
  int32_t a = g.st[g.collect + f_arg];
  g.st[a] = g.st_top - a;
  g.st[g.collect + f_nargs] += 1;
}

void next_arg(gpmin_state& g) {
  end_arg(g);
  g.st[g.collect + f_arg] = g.st_top;
  push(g, 0);
}

// Count cell of argument k of the frame at f; -1 when the call has no such argument.
int32_t arg_cell(gpmin_state& g, int32_t f, int32_t k) {
  if (k < 0 || k >= g.st[f + f_nargs]) return -1;
  int32_t a = f + f_args;
  for (int32_t i = 0; i < k; ++i) a += g.st[a];
  return a;
}

[[noreturn]] void no_arg(gpmin_state& g, int32_t f, int32_t k) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", k);
  strings item{};
  strings_scope hold_item(item);
  strings_copyto(item, number);
  strings_addto(item, " in call of ");
  add_shown(item, g.st, f + f_args);
  fail(g, 4, "no arg #", strings_text(item));
}

int32_t need_arg(gpmin_state& g, int32_t f, int32_t k) {
  int32_t a = arg_cell(g, f, k);
  if (a < 0) no_arg(g, f, k);
  return a;
}

// The first cell of argument k, which must not be empty.
int32_t number_arg(gpmin_state& g, int32_t f, int32_t k) {
  int32_t a = need_arg(g, f, k);
  if (g.st[a] < 2) no_arg(g, f, k);
  return g.st[a + 1];
}

// Copies n cells of the stack (or of the definitions) to the top; by index, since a push
// can move the stack.
void push_cells(gpmin_state& g, bool from_defs, int32_t from, int32_t n) {
  for (int32_t i = 0; i < n; ++i) push(g, from_defs ? g.df[from + i] : g.st[from + i]);
}

void push_text(gpmin_state& g, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) push(g, static_cast<unsigned char>(*p));
}

int fold(int32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool same_name(const int32_t* a, int32_t acell, const int32_t* b, int32_t bcell) {
  if (a[acell] != b[bcell]) return false;
  for (int32_t i = 1; i < a[acell]; ++i)
    if (fold(a[acell + i]) != fold(b[bcell + i])) return false;
  return true;
}

bool is_name(gpmin_state& g, int32_t cell, const char* word) {
  int32_t n = g.st[cell] - 1;
  if (n != static_cast<int32_t>(std::strlen(word))) return false;
  for (int32_t i = 0; i < n; ++i)
    if (fold(g.st[cell + 1 + i]) != word[i]) return false;
  return true;
}

// Newest definition whose name equals the counted text at g.st[cell], or -1.
int32_t find_def(gpmin_state& g, int32_t cell) {
  for (int32_t d = g.df_head; d >= 0; d = g.df[d])
    if (same_name(g.df, d + 1, g.st, cell)) return d;
  return -1;
}

int32_t value_cell(gpmin_state& g, int32_t d) { return d + 1 + g.df[d + 1]; }

// A definition from the counted texts at g.st[ncell] and g.st[vcell].
void add_def(gpmin_state& g, int32_t ncell, int32_t vcell) {
  int32_t d = g.df_top;
  def_push(g, g.df_head);
  for (int32_t i = 0; i < g.st[ncell]; ++i) def_push(g, g.st[ncell + i]);
  for (int32_t i = 0; i < g.st[vcell]; ++i) def_push(g, g.st[vcell + i]);
  g.df_head = d;
}

// ---- Results --------------------------------------------------------------------------------

// The result at g.st[from..top) replaces the frame at f; at the outermost level it goes to the
// output buffer.
void settle(gpmin_state& g, int32_t f, int32_t from) {
  int32_t n = g.st_top - from;
  if (from != f) std::memmove(g.st + f, g.st + from, static_cast<size_t>(n) * sizeof(int32_t));
  g.st_top = f + n;
  if (g.collect >= 0 || g.evn > 0) return;
  for (int32_t i = f; i < g.st_top; ++i) {
    int32_t c = g.st[i];
    // A binary number that no DEC turned into digits would end or garble the script.
    if (c < 1 || c > 255) fail(g, 13, "number out of range in ", "output");
    if (g.outbuf.capacity <= g.outbuf.length + 1)
      strings_resize(g.outbuf, g.outbuf.length, g.outbuf.length < 56 ? 64 : g.outbuf.length * 2);
    g.outbuf.text[g.outbuf.length++] = static_cast<char>(c);
    g.outbuf.text[g.outbuf.length] = '\0';
  }
  g.st_top = f;
}

void trace_call(gpmin_state& g, int32_t f) {
  FILE* out = debug_stream();
  if (out == nullptr) return;
  std::fputc(g.syn[s_call], out);
  std::fputc(g.syn[s_open], out);
  for (int32_t k = 0; k < g.st[f + f_nargs]; ++k) {
    if (k > 0) std::fputc(g.syn[s_sep], out);
    strings arg{};
    strings_scope hold_arg(arg);
    add_shown(arg, g.st, arg_cell(g, f, k));
    std::fputs(strings_text(arg), out);
  }
  std::fputc(g.syn[s_close], out);
  std::fputc('\n', out);
}

void checked_push(gpmin_state& g, int64_t v, const char* who) {
  if (v < INT16_MIN || v > INT16_MAX) fail(g, 13, "number out of range in ", who);
  push(g, static_cast<int32_t>(v));
}

void builtin_bin(gpmin_state& g, int32_t f) {
  int32_t a = need_arg(g, f, 1);
  int64_t v = 0;
  bool negative = false, digits = false;
  for (int32_t i = 1; i < g.st[a]; ++i) {
    int32_t c = g.st[a + i];
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !digits) {
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') fail_shown(g, 10, "illegal digit in number ", a);
    digits = true;
    v = v * 10 + (c - '0');
    if (v > 32768) fail(g, 13, "number out of range in ", "BIN");
  }
  checked_push(g, negative ? -v : v, "BIN");
}

void builtin_bar(gpmin_state& g, int32_t f) {
  int32_t op = number_arg(g, f, 1);
  int64_t a = number_arg(g, f, 2), b = number_arg(g, f, 3), r;
  if (op == '+') {
    r = a + b;
  } else if (op == '-') {
    r = a - b;
  } else if (op == '*') {
    r = a * b;
  } else {
    if (b == 0) fail(g, 12, "division by zero in ", "BAR");
    r = op == '/' ? a / b : a % b;
  }
  checked_push(g, r, "BAR");
}

void builtin_syntax(gpmin_state& g, int32_t f) {
  int32_t a = need_arg(g, f, 1);
  for (int k = 0; k < s_count && 1 + 2 * k < g.st[a]; ++k) g.syn[k] = g.st[a + 1 + 2 * k] & 0xff;
}

// Runs a builtin named by argument 0; false when the name is no builtin.
bool builtin(gpmin_state& g, int32_t f) {
  int32_t name = f + f_args;
  if (is_name(g, name, "DEF")) {
    int32_t n = need_arg(g, f, 1), v = need_arg(g, f, 2);
    add_def(g, n, v);
  } else if (is_name(g, name, "VAL") || is_name(g, name, "REDEF")) {
    int32_t n = need_arg(g, f, 1);
    int32_t d = find_def(g, n);
    if (d < 0) fail_shown(g, 7, "undefined name ", n);
    int32_t vc = value_cell(g, d);
    if (is_name(g, name, "VAL")) {
      push_cells(g, true, vc + 1, g.df[vc] - 1);
    } else {
      int32_t v = need_arg(g, f, 2);
      if (g.st[v] > g.df[vc]) fail_shown(g, 9, "update too long for ", n);
      for (int32_t i = 0; i < g.st[v]; ++i) g.df[vc + i] = g.st[v + i];
    }
  } else if (is_name(g, name, "BIN")) {
    builtin_bin(g, f);
  } else if (is_name(g, name, "DEC")) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number_arg(g, f, 1));
    push_text(g, digits);
  } else if (is_name(g, name, "BAR")) {
    builtin_bar(g, f);
  } else if (is_name(g, name, "TRACE")) {
    int32_t a = need_arg(g, f, 1);
    if (g.st[a] >= 2)
      g.trace_on = g.st[a + 1] == '+' ? true : g.st[a + 1] == '-' ? false : g.trace_on;
  } else if (is_name(g, name, "EQ")) {
    int32_t a = need_arg(g, f, 1), b = need_arg(g, f, 2), x = need_arg(g, f, 3),
            y = need_arg(g, f, 4);
    bool equal = g.st[a] == g.st[b];
    for (int32_t i = 1; equal && i < g.st[a]; ++i) equal = g.st[a + i] == g.st[b + i];
    int32_t pick = equal ? x : y;
    push_cells(g, false, pick + 1, g.st[pick] - 1);
  } else if (is_name(g, name, "SYNTAX")) {
    builtin_syntax(g, f);
  } else {
    return false;
  }
  return true;
}

// A call whose name is neither defined nor a builtin yields its own collected text.
void undefined_call(gpmin_state& g, int32_t f) {
  push(g, g.syn[s_call]);
  push(g, g.syn[s_open]);
  for (int32_t k = 0; k < g.st[f + f_nargs]; ++k) {
    if (k > 0) push(g, g.syn[s_sep]);
    int32_t a = arg_cell(g, f, k);
    push_cells(g, false, a + 1, g.st[a] - 1);
  }
  push(g, g.syn[s_close]);
}

void apply(gpmin_state& g) {
  end_arg(g);
  int32_t f = g.collect;
  g.collect = g.st[f + f_link];
  if (g.trace_on) trace_call(g, f);
  if (++g.applied > gpmin_max_calls) fail_shown(g, 15, "too many calls in ", f + f_args);
  int32_t d = find_def(g, f + f_args);
  if (d >= 0) {
    if (g.evn >= gpmin_max_depth) fail_shown(g, 14, "macro nesting too deep in ", f + f_args);
    int32_t vc = value_cell(g, d);
    g.ev[g.evn++] = evalrec{f, vc + 1, vc + g.df[vc], g.df_head, g.df_top, g.st_top};
    return;
  }
  int32_t from = g.st_top;
  if (!builtin(g, f)) undefined_call(g, f);
  settle(g, f, from);
}

void finish_value(gpmin_state& g) {
  const evalrec e = g.ev[g.evn - 1];
  if (g.collect > e.frame) {
    strings item{};
    strings_scope hold_item(item);
    add_reading_name(g, item);
    strings_addto(item, " arg list for ");
    add_shown(item, g.st, g.collect + f_args);
    fail(g, 5, "terminator in ", strings_text(item));
  }
  g.df_head = e.defhead;
  g.df_top = e.deftop;
  --g.evn;
  settle(g, e.frame, e.result);
}

// ---- Input ----------------------------------------------------------------------------------

int next_in(gpmin_state& g) {
  if (g.evn > 0) {
    evalrec& e = g.ev[g.evn - 1];
    return e.pos < e.end ? g.df[e.pos++] : end_of_value;
  }
  return textin_next_char(g.cur_stream);
}

int peek_in(gpmin_state& g) {
  if (g.evn > 0) {
    const evalrec& e = g.ev[g.evn - 1];
    return e.pos < e.end ? g.df[e.pos] : end_of_value;
  }
  return textin_peek_char(g.cur_stream);
}

void param_mark(gpmin_state& g) {
  if (g.evn == 0) fail(g, 2, "unquoted ", "%");
  int c = next_in(g);
  if (c < '0' || c > '9') fail_reading(g, 3, "bad arg number in ");
  int32_t f = g.ev[g.evn - 1].frame;
  int32_t a = arg_cell(g, f, c - '0');
  if (a < 0) no_arg(g, f, c - '0');
  push_cells(g, false, a + 1, g.st[a] - 1);
}

void quoted(gpmin_state& g, int c) {
  if (c == g.syn[s_lquote]) {
    ++g.quote;
    push(g, c);
  } else if (c == g.syn[s_rquote]) {
    if (--g.quote > 0) push(g, c);
  } else {
    push(g, c);
  }
}

// Collects and applies calls until the outermost one, whose opener was just read, is done.
void expand(gpmin_state& g) {
  while (g.collect >= 0 || g.evn > 0) {
    int c = next_in(g);
    if (c == end_of_value || (c == 0 && g.evn == 0)) {
      if (g.quote > 0) {
        char item[4] = {static_cast<char>(g.syn[s_lquote]), ' ', '\0', '\0'};
        fail(g, 8, "unmatched ", item);
      }
      if (c == 0) {
        strings item{};
        strings_scope hold_item(item);
        strings_copyto(item, "input arg list for ");
        add_shown(item, g.st, g.collect + f_args);
        fail(g, 5, "terminator in ", strings_text(item));
      }
      finish_value(g);
    } else if (g.quote > 0) {
      quoted(g, c);
    } else if (c == g.syn[s_lquote]) {
      g.quote = 1;
    } else if (c == g.syn[s_call] && peek_in(g) == g.syn[s_open]) {
      next_in(g);
      open_frame(g);
    } else if (c == g.syn[s_param]) {
      param_mark(g);
    } else if (g.collect >= 0 && g.st[g.collect + f_level] == g.evn && c == g.syn[s_sep]) {
      next_arg(g);
    } else if (g.collect >= 0 && g.st[g.collect + f_level] == g.evn && c == g.syn[s_close]) {
      apply(g);
    } else if (g.collect >= 0 && c == g.syn[s_close]) {
      char item[2] = {static_cast<char>(c), '\0'};
      fail(g, 1, "unmatched ", item);
    } else {
      push(g, c);
    }
  }
}

void defaults(gpmin_state& g) {
  g.syn[s_call] = '#';
  g.syn[s_open] = '(';
  g.syn[s_sep] = ',';
  g.syn[s_close] = ')';
  g.syn[s_param] = '%';
  g.syn[s_lquote] = '<';
  g.syn[s_rquote] = '>';
}

void allocate(gpmin_state& g) {
  if (g.st == nullptr) grow(g, g.st, g.st_cap, 0);
  if (g.df == nullptr) grow(g, g.df, g.df_cap, 0);
}

}  // namespace

gpmin_state::~gpmin_state() {
  release(st, st_cap);
  release(df, df_cap);
  strings_free(outbuf);
}

void gpmin_init_gpm(gpmin_state& g) {
  VEM_TRACE("gpmin_init_gpm_0");
  defaults(g);
  allocate(g);
  reset_transient(g);
  g.df_head = -1;
  g.df_top = 0;
  g.trace_on = false;
  g.last_char = -1;
  g.on = true;
}

void gpmin_close_gpm(gpmin_state& g) {
  VEM_TRACE("gpmin_close_gpm_0");
  reset_transient(g);
  release(g.st, g.st_cap);
  release(g.df, g.df_cap);
  strings_free(g.outbuf);
  g.df_head = -1;
  g.df_top = 0;
  g.on = false;
}

int gpmin_next_mchar(gpmin_state& g, uint16_t stream) {
  VEM_TRACE("gpmin_next_mchar_0");
  if (g.end_back && g.end_stream == stream) {
    g.end_back = false;
    g.last_char = 0;
    return 0;
  }
  g.end_back = false;
  if (!g.on) {
    g.from_buffer = false;
    g.last_char = textin_next_char(stream);
    return g.last_char;
  }
  if (g.slot_full) {
    g.slot_full = false;
    g.from_buffer = true;
    g.last_char = g.slot;
    return g.slot;
  }
  for (;;) {
    if (g.outpos <= g.outbuf.length) {
      g.from_buffer = true;
      g.last_char = static_cast<unsigned char>(g.outbuf.text[g.outpos - 1]);
      ++g.outpos;
      return g.last_char;
    }
    strings_set_length(g.outbuf, 0);
    g.outpos = 1;
    int c = textin_next_char(stream);
    if (c != 0 && c == g.syn[s_call] && textin_peek_char(stream) == g.syn[s_open]) {
      textin_textloc(g.callpos, stream);
      g.callpos.column -= 1;
      textin_next_char(stream);
      g.cur_stream = stream;
      g.applied = 0;
      open_frame(g);
      expand(g);
      continue;
    }
    g.from_buffer = false;
    g.last_char = c;
    return c;
  }
}

void gpmin_munget(gpmin_state& g, uint16_t stream) {
  VEM_TRACE("gpmin_munget_0");
  if (g.last_char < 0) return;
  // The end of a text cannot be given back to the stream; it is kept here.
  if (g.last_char == 0) {
    g.end_back = true;
    g.end_stream = stream;
  } else if (g.on && g.from_buffer) {
    g.slot = g.last_char;
    g.slot_full = true;
  } else {
    textin_unget(stream);
  }
  g.last_char = -1;
}

bool gpmin_next_mline(gpmin_state& g, uint16_t stream) {
  VEM_TRACE("gpmin_next_mline_0");
  g.slot_full = false;
  if (g.end_back && g.end_stream == stream) return false;
  g.end_back = false;
  g.last_char = -1;
  if (g.on && g.outpos <= g.outbuf.length) {
    while (g.outpos <= g.outbuf.length) {
      char c = g.outbuf.text[g.outpos - 1];
      ++g.outpos;
      if (c == textin_line_end) return true;
    }
    // The expansion ended inside the line: the rest of the stream's line goes too.
  }
  return textin_next_line(stream);
}

bool gpmin_expanding(const gpmin_state& g) {
  return g.on && (g.from_buffer || g.slot_full || g.outpos <= g.outbuf.length);
}

void gpmin_gpm_def(gpmin_state& g, const char* name, const char* value) {
  VEM_TRACE("gpmin_gpm_def_0");
  allocate(g);
  int32_t d = g.df_top;
  def_push(g, g.df_head);
  int32_t n = static_cast<int32_t>(std::strlen(name));
  def_push(g, n + 1);
  for (int32_t i = 0; i < n; ++i) def_push(g, static_cast<unsigned char>(name[i]));
  int32_t v = static_cast<int32_t>(std::strlen(value));
  def_push(g, v + 1);
  for (int32_t i = 0; i < v; ++i) def_push(g, static_cast<unsigned char>(value[i]));
  g.df_head = d;
}

void gpmin_set_error(gpmin_state& g, gpmin_error_fn hook, void* owner) {
  g.error_hook = hook;
  g.error_owner = owner;
}

int gpmin_register() {
  VEM_TRACE("gpmin");
  return 0;
}
