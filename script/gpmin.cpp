// gpmin: a macro generator on two arrays of cells: the call stack (frames of calls being
// collected, their arguments as counted texts, results) and the chain of definitions.
#include "script/gpmin.h"

#include <cstdio>
#include <cstring>

#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

bool gpmin_on = false;

namespace {

// Syntax characters, in the order SYNTAX takes them.
enum { s_call, s_open, s_sep, s_close, s_param, s_lquote, s_rquote, s_count };
int syn[s_count];

// A counted text is a cell holding its length plus one, then one cell per character.
// Frame at F: link to the enclosing frame being collected, the count cell of the argument
// being collected, the number of finished arguments, the value level it was opened at;
// argument 0 (the name) starts at F + 4.
constexpr int32_t f_link = 0, f_arg = 1, f_nargs = 2, f_level = 3, f_args = 4;
// Definition at D: link to the older definition, then the name and the value as counted texts.
int32_t* st = nullptr;
int32_t st_cap = 0;
int32_t st_top = 0;
int32_t* df = nullptr;
int32_t df_cap = 0;
int32_t df_top = 0;
int32_t df_head = -1;
int32_t collect = -1;  // innermost frame still being collected
int32_t applied = 0;   // calls applied since the outermost call began

// A macro value being read as input, with the frame that holds its arguments.
struct evalrec {
  int32_t frame, pos, end, defhead, deftop, result;
};
evalrec ev[gpmin_max_depth];
int32_t evn = 0;

// Outside every cell value: a value may hold the binary number -1.
constexpr int end_of_value = INT32_MIN;

strings outbuf{};
int32_t outpos = 1;
int slot = 0;
bool slot_full = false;
bool from_buffer = false;
int last_char = -1;
bool end_back = false;
uint16_t end_stream = 0;
int quote = 0;
bool trace_on = false;
uint16_t cur_stream = 0;
textloc callpos{};
gpmin_error_fn error_hook = nullptr;
void* error_owner = nullptr;  // handed to the hook: the parse that installed it

// ---- Errors ---------------------------------------------------------------------------------

// Appends a printable copy of a counted text, for messages.
void add_shown(strings& dest, const int32_t* cells, int32_t count_cell) {
  int32_t n = cells[count_cell] - 1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t c = cells[count_cell + 1 + i];
    strings_append(dest, c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  }
}

void reset_transient() {
  if (evn > 0) {
    df_head = ev[0].defhead;
    df_top = ev[0].deftop;
  }
  evn = 0;
  collect = -1;
  st_top = 0;
  quote = 0;
  strings_set_length(outbuf, 0);
  outpos = 1;
  slot_full = false;
  end_back = false;
}

[[noreturn]] void fail(int number, const char* description, const char* item) {
  char head[32];
  std::snprintf(head, sizeof head, "Macro error %d: ", number);
  strings message{};
  strings_scope hold_message(message);
  strings_copyto(message, head);
  strings_addto(message, description);
  strings_addto(message, item);
  if (FILE* f = debug_stream()) std::fprintf(f, "\nerror %d\n%s%s\n", number, description, item);
  reset_transient();
  if (error_hook != nullptr) error_hook(error_owner, strings_text(message), callpos);
  pdedat_parse_err(pdedat_current, callpos, message);
}

// Appends the name of the macro whose value is being read, or "input".
void add_reading_name(strings& dest) {
  if (evn > 0)
    add_shown(dest, st, ev[evn - 1].frame + f_args);
  else
    strings_addto(dest, "input");
}

// fail with the counted text at count_cell of the stack as the item.
[[noreturn]] void fail_shown(int number, const char* description, int32_t count_cell) {
  strings item{};
  strings_scope hold_item(item);
  add_shown(item, st, count_cell);
  fail(number, description, strings_text(item));
}

// fail with the reading name as the item.
[[noreturn]] void fail_reading(int number, const char* description) {
  strings item{};
  strings_scope hold_item(item);
  add_reading_name(item);
  fail(number, description, strings_text(item));
}

// ---- Cells ----------------------------------------------------------------------------------

void grow(int32_t*& cells, int32_t& cap, int32_t used) {
  if (cap + gpmin_stack_step > gpmin_stack_limit) fail_reading(11, "stack full in ");
  int32_t* bigger;
  vem_alloc(bigger, static_cast<size_t>(cap + gpmin_stack_step));
  if (used > 0) std::memcpy(bigger, cells, static_cast<size_t>(used) * sizeof(int32_t));
  vem_free(cells);
  cells = bigger;
  cap += gpmin_stack_step;
  vem_xmem += gpmin_stack_step * static_cast<int64_t>(sizeof(int32_t));
}

inline void push(int32_t v) {
  if (st_top == st_cap) grow(st, st_cap, st_top);
  st[st_top++] = v;
}

inline void def_push(int32_t v) {
  if (df_top == df_cap) grow(df, df_cap, df_top);
  df[df_top++] = v;
}

void release(int32_t*& cells, int32_t& cap) {
  if (cells == nullptr) return;
  vem_free(cells);
  vem_xmem -= cap * static_cast<int64_t>(sizeof(int32_t));
  cap = 0;
}

// ---- Frames and arguments -------------------------------------------------------------------

void open_frame() {
  int32_t f = st_top;
  push(collect);
  push(f + f_args);
  push(0);
  push(evn);
  push(0);
  collect = f;
}

void end_arg() {
  int32_t a = st[collect + f_arg];
  st[a] = st_top - a;
  st[collect + f_nargs] += 1;
}

void next_arg() {
  end_arg();
  st[collect + f_arg] = st_top;
  push(0);
}

// Count cell of argument k of the frame at f; -1 when the call has no such argument.
int32_t arg_cell(int32_t f, int32_t k) {
  if (k < 0 || k >= st[f + f_nargs]) return -1;
  int32_t a = f + f_args;
  for (int32_t i = 0; i < k; ++i) a += st[a];
  return a;
}

[[noreturn]] void no_arg(int32_t f, int32_t k) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", k);
  strings item{};
  strings_scope hold_item(item);
  strings_copyto(item, number);
  strings_addto(item, " in call of ");
  add_shown(item, st, f + f_args);
  fail(4, "no arg #", strings_text(item));
}

int32_t need_arg(int32_t f, int32_t k) {
  int32_t a = arg_cell(f, k);
  if (a < 0) no_arg(f, k);
  return a;
}

// The first cell of argument k, which must not be empty.
int32_t number_arg(int32_t f, int32_t k) {
  int32_t a = need_arg(f, k);
  if (st[a] < 2) no_arg(f, k);
  return st[a + 1];
}

// Copies n cells of the stack (or of the definitions) to the top; by index, since a push
// can move the stack.
void push_cells(bool from_defs, int32_t from, int32_t n) {
  for (int32_t i = 0; i < n; ++i) push(from_defs ? df[from + i] : st[from + i]);
}

void push_text(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) push(static_cast<unsigned char>(*p));
}

int fold(int32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool same_name(const int32_t* a, int32_t acell, const int32_t* b, int32_t bcell) {
  if (a[acell] != b[bcell]) return false;
  for (int32_t i = 1; i < a[acell]; ++i)
    if (fold(a[acell + i]) != fold(b[bcell + i])) return false;
  return true;
}

bool is_name(int32_t cell, const char* word) {
  int32_t n = st[cell] - 1;
  if (n != static_cast<int32_t>(std::strlen(word))) return false;
  for (int32_t i = 0; i < n; ++i)
    if (fold(st[cell + 1 + i]) != word[i]) return false;
  return true;
}

// Newest definition whose name equals the counted text at st[cell], or -1.
int32_t find_def(int32_t cell) {
  for (int32_t d = df_head; d >= 0; d = df[d])
    if (same_name(df, d + 1, st, cell)) return d;
  return -1;
}

int32_t value_cell(int32_t d) { return d + 1 + df[d + 1]; }

// A definition from the counted texts at st[ncell] and st[vcell].
void add_def(int32_t ncell, int32_t vcell) {
  int32_t d = df_top;
  def_push(df_head);
  for (int32_t i = 0; i < st[ncell]; ++i) def_push(st[ncell + i]);
  for (int32_t i = 0; i < st[vcell]; ++i) def_push(st[vcell + i]);
  df_head = d;
}

// ---- Results --------------------------------------------------------------------------------

// The result at st[from..top) replaces the frame at f; at the outermost level it goes to the
// output buffer.
void settle(int32_t f, int32_t from) {
  int32_t n = st_top - from;
  if (from != f) std::memmove(st + f, st + from, static_cast<size_t>(n) * sizeof(int32_t));
  st_top = f + n;
  if (collect >= 0 || evn > 0) return;
  for (int32_t i = f; i < st_top; ++i) {
    int32_t c = st[i];
    // A binary number that no DEC turned into digits would end or garble the script.
    if (c < 1 || c > 255) fail(13, "number out of range in ", "output");
    if (outbuf.capacity <= outbuf.length + 1)
      strings_resize(outbuf, outbuf.length, outbuf.length < 56 ? 64 : outbuf.length * 2);
    outbuf.text[outbuf.length++] = static_cast<char>(c);
    outbuf.text[outbuf.length] = '\0';
  }
  st_top = f;
}

void trace_call(int32_t f) {
  FILE* out = debug_stream();
  if (out == nullptr) return;
  std::fputc(syn[s_call], out);
  std::fputc(syn[s_open], out);
  for (int32_t k = 0; k < st[f + f_nargs]; ++k) {
    if (k > 0) std::fputc(syn[s_sep], out);
    strings arg{};
    strings_scope hold_arg(arg);
    add_shown(arg, st, arg_cell(f, k));
    std::fputs(strings_text(arg), out);
  }
  std::fputc(syn[s_close], out);
  std::fputc('\n', out);
}

void checked_push(int64_t v, const char* who) {
  if (v < INT16_MIN || v > INT16_MAX) fail(13, "number out of range in ", who);
  push(static_cast<int32_t>(v));
}

void builtin_bin(int32_t f) {
  int32_t a = need_arg(f, 1);
  int64_t v = 0;
  bool negative = false, digits = false;
  for (int32_t i = 1; i < st[a]; ++i) {
    int32_t c = st[a + i];
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !digits) {
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') fail_shown(10, "illegal digit in number ", a);
    digits = true;
    v = v * 10 + (c - '0');
    if (v > 32768) fail(13, "number out of range in ", "BIN");
  }
  checked_push(negative ? -v : v, "BIN");
}

void builtin_bar(int32_t f) {
  int32_t op = number_arg(f, 1);
  int64_t a = number_arg(f, 2), b = number_arg(f, 3), r;
  if (op == '+') {
    r = a + b;
  } else if (op == '-') {
    r = a - b;
  } else if (op == '*') {
    r = a * b;
  } else {
    if (b == 0) fail(12, "division by zero in ", "BAR");
    r = op == '/' ? a / b : a % b;
  }
  checked_push(r, "BAR");
}

void builtin_syntax(int32_t f) {
  int32_t a = need_arg(f, 1);
  for (int k = 0; k < s_count && 1 + 2 * k < st[a]; ++k) syn[k] = st[a + 1 + 2 * k] & 0xff;
}

// Runs a builtin named by argument 0; false when the name is no builtin.
bool builtin(int32_t f) {
  int32_t name = f + f_args;
  if (is_name(name, "DEF")) {
    int32_t n = need_arg(f, 1), v = need_arg(f, 2);
    add_def(n, v);
  } else if (is_name(name, "VAL") || is_name(name, "REDEF")) {
    int32_t n = need_arg(f, 1);
    int32_t d = find_def(n);
    if (d < 0) fail_shown(7, "undefined name ", n);
    int32_t vc = value_cell(d);
    if (is_name(name, "VAL")) {
      push_cells(true, vc + 1, df[vc] - 1);
    } else {
      int32_t v = need_arg(f, 2);
      if (st[v] > df[vc]) fail_shown(9, "update too long for ", n);
      for (int32_t i = 0; i < st[v]; ++i) df[vc + i] = st[v + i];
    }
  } else if (is_name(name, "BIN")) {
    builtin_bin(f);
  } else if (is_name(name, "DEC")) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number_arg(f, 1));
    push_text(digits);
  } else if (is_name(name, "BAR")) {
    builtin_bar(f);
  } else if (is_name(name, "TRACE")) {
    int32_t a = need_arg(f, 1);
    if (st[a] >= 2) trace_on = st[a + 1] == '+' ? true : st[a + 1] == '-' ? false : trace_on;
  } else if (is_name(name, "EQ")) {
    int32_t a = need_arg(f, 1), b = need_arg(f, 2), x = need_arg(f, 3), y = need_arg(f, 4);
    bool equal = st[a] == st[b];
    for (int32_t i = 1; equal && i < st[a]; ++i) equal = st[a + i] == st[b + i];
    int32_t pick = equal ? x : y;
    push_cells(false, pick + 1, st[pick] - 1);
  } else if (is_name(name, "SYNTAX")) {
    builtin_syntax(f);
  } else {
    return false;
  }
  return true;
}

// A call whose name is neither defined nor a builtin yields its own collected text.
void undefined_call(int32_t f) {
  push(syn[s_call]);
  push(syn[s_open]);
  for (int32_t k = 0; k < st[f + f_nargs]; ++k) {
    if (k > 0) push(syn[s_sep]);
    int32_t a = arg_cell(f, k);
    push_cells(false, a + 1, st[a] - 1);
  }
  push(syn[s_close]);
}

void apply() {
  end_arg();
  int32_t f = collect;
  collect = st[f + f_link];
  if (trace_on) trace_call(f);
  if (++applied > gpmin_max_calls) fail_shown(15, "too many calls in ", f + f_args);
  int32_t d = find_def(f + f_args);
  if (d >= 0) {
    if (evn >= gpmin_max_depth) fail_shown(14, "macro nesting too deep in ", f + f_args);
    int32_t vc = value_cell(d);
    ev[evn++] = evalrec{f, vc + 1, vc + df[vc], df_head, df_top, st_top};
    return;
  }
  int32_t from = st_top;
  if (!builtin(f)) undefined_call(f);
  settle(f, from);
}

void finish_value() {
  const evalrec e = ev[evn - 1];
  if (collect > e.frame) {
    strings item{};
    strings_scope hold_item(item);
    add_reading_name(item);
    strings_addto(item, " arg list for ");
    add_shown(item, st, collect + f_args);
    fail(5, "terminator in ", strings_text(item));
  }
  df_head = e.defhead;
  df_top = e.deftop;
  --evn;
  settle(e.frame, e.result);
}

// ---- Input ----------------------------------------------------------------------------------

int next_in() {
  if (evn > 0) {
    evalrec& e = ev[evn - 1];
    return e.pos < e.end ? df[e.pos++] : end_of_value;
  }
  return textin_next_char(cur_stream);
}

int peek_in() {
  if (evn > 0) {
    const evalrec& e = ev[evn - 1];
    return e.pos < e.end ? df[e.pos] : end_of_value;
  }
  return textin_peek_char(cur_stream);
}

void param_mark() {
  if (evn == 0) fail(2, "unquoted ", "%");
  int c = next_in();
  if (c < '0' || c > '9') fail_reading(3, "bad arg number in ");
  int32_t f = ev[evn - 1].frame;
  int32_t a = arg_cell(f, c - '0');
  if (a < 0) no_arg(f, c - '0');
  push_cells(false, a + 1, st[a] - 1);
}

void quoted(int c) {
  if (c == syn[s_lquote]) {
    ++quote;
    push(c);
  } else if (c == syn[s_rquote]) {
    if (--quote > 0) push(c);
  } else {
    push(c);
  }
}

// Collects and applies calls until the outermost one, whose opener was just read, is done.
void expand() {
  while (collect >= 0 || evn > 0) {
    int c = next_in();
    if (c == end_of_value || (c == 0 && evn == 0)) {
      if (quote > 0) {
        char item[4] = {static_cast<char>(syn[s_lquote]), ' ', '\0', '\0'};
        fail(8, "unmatched ", item);
      }
      if (c == 0) {
        strings item{};
        strings_scope hold_item(item);
        strings_copyto(item, "input arg list for ");
        add_shown(item, st, collect + f_args);
        fail(5, "terminator in ", strings_text(item));
      }
      finish_value();
    } else if (quote > 0) {
      quoted(c);
    } else if (c == syn[s_lquote]) {
      quote = 1;
    } else if (c == syn[s_call] && peek_in() == syn[s_open]) {
      next_in();
      open_frame();
    } else if (c == syn[s_param]) {
      param_mark();
    } else if (collect >= 0 && st[collect + f_level] == evn && c == syn[s_sep]) {
      next_arg();
    } else if (collect >= 0 && st[collect + f_level] == evn && c == syn[s_close]) {
      apply();
    } else if (collect >= 0 && c == syn[s_close]) {
      char item[2] = {static_cast<char>(c), '\0'};
      fail(1, "unmatched ", item);
    } else {
      push(c);
    }
  }
}

void defaults() {
  syn[s_call] = '#';
  syn[s_open] = '(';
  syn[s_sep] = ',';
  syn[s_close] = ')';
  syn[s_param] = '%';
  syn[s_lquote] = '<';
  syn[s_rquote] = '>';
}

void allocate() {
  if (st == nullptr) grow(st, st_cap, 0);
  if (df == nullptr) grow(df, df_cap, 0);
}

}  // namespace

void gpmin_init_gpm() {
  VEM_TRACE("gpmin_init_gpm_0");
  defaults();
  allocate();
  reset_transient();
  df_head = -1;
  df_top = 0;
  trace_on = false;
  last_char = -1;
  gpmin_on = true;
}

void gpmin_close_gpm() {
  VEM_TRACE("gpmin_close_gpm_0");
  reset_transient();
  release(st, st_cap);
  release(df, df_cap);
  strings_free(outbuf);
  df_head = -1;
  df_top = 0;
  gpmin_on = false;
}

int gpmin_next_mchar(uint16_t stream) {
  VEM_TRACE("gpmin_next_mchar_0");
  if (end_back && end_stream == stream) {
    end_back = false;
    last_char = 0;
    return 0;
  }
  end_back = false;
  if (!gpmin_on) {
    from_buffer = false;
    last_char = textin_next_char(stream);
    return last_char;
  }
  if (slot_full) {
    slot_full = false;
    from_buffer = true;
    last_char = slot;
    return slot;
  }
  for (;;) {
    if (outpos <= outbuf.length) {
      from_buffer = true;
      last_char = static_cast<unsigned char>(outbuf.text[outpos - 1]);
      ++outpos;
      return last_char;
    }
    strings_set_length(outbuf, 0);
    outpos = 1;
    int c = textin_next_char(stream);
    if (c != 0 && c == syn[s_call] && textin_peek_char(stream) == syn[s_open]) {
      textin_textloc(callpos, stream);
      callpos.column -= 1;
      textin_next_char(stream);
      cur_stream = stream;
      applied = 0;
      open_frame();
      expand();
      continue;
    }
    from_buffer = false;
    last_char = c;
    return c;
  }
}

void gpmin_munget(uint16_t stream) {
  VEM_TRACE("gpmin_munget_0");
  if (last_char < 0) return;
  // The end of a text cannot be given back to the stream; it is kept here.
  if (last_char == 0) {
    end_back = true;
    end_stream = stream;
  } else if (gpmin_on && from_buffer) {
    slot = last_char;
    slot_full = true;
  } else {
    textin_unget(stream);
  }
  last_char = -1;
}

bool gpmin_next_mline(uint16_t stream) {
  VEM_TRACE("gpmin_next_mline_0");
  slot_full = false;
  if (end_back && end_stream == stream) return false;
  end_back = false;
  last_char = -1;
  if (gpmin_on && outpos <= outbuf.length) {
    while (outpos <= outbuf.length) {
      char c = outbuf.text[outpos - 1];
      ++outpos;
      if (c == textin_line_end) return true;
    }
    // The expansion ended inside the line: the rest of the stream's line goes too.
  }
  return textin_next_line(stream);
}

bool gpmin_expanding() { return gpmin_on && (from_buffer || slot_full || outpos <= outbuf.length); }

gpmin_pause gpmin_suspend() {
  gpmin_pause pause{gpmin_on, end_back, end_stream, last_char, from_buffer};
  gpmin_on = false;
  end_back = false;
  last_char = -1;
  from_buffer = false;
  return pause;
}

void gpmin_resume(const gpmin_pause& pause) {
  gpmin_on = pause.on;
  end_back = pause.end_back;
  end_stream = pause.end_stream;
  last_char = pause.last_char;
  from_buffer = pause.from_buffer;
}

void gpmin_gpm_def(const char* name, const char* value) {
  VEM_TRACE("gpmin_gpm_def_0");
  allocate();
  int32_t d = df_top;
  def_push(df_head);
  int32_t n = static_cast<int32_t>(std::strlen(name));
  def_push(n + 1);
  for (int32_t i = 0; i < n; ++i) def_push(static_cast<unsigned char>(name[i]));
  int32_t v = static_cast<int32_t>(std::strlen(value));
  def_push(v + 1);
  for (int32_t i = 0; i < v; ++i) def_push(static_cast<unsigned char>(value[i]));
  df_head = d;
}

void gpmin_set_error(gpmin_error_fn hook, void* owner) {
  error_hook = hook;
  error_owner = owner;
}
gpmin_error_fn gpmin_get_error() { return error_hook; }
void* gpmin_error_owner() { return error_owner; }

int gpmin_register() {
  VEM_TRACE("gpmin");
  return 0;
}
