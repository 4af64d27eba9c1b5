// rdpde: tokens to parser symbols. Identifiers are upper-cased before anything looks at
// them, so reserved words and names alike are matched without regard to case.
#include "script/rdpde.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "problem/pdedat.h"
#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "script/gpmin.h"
#include "script/mtokeniz.h"
#include "script/ppde_symbols.h"
#include "script/ppde_tables.h"
#include "script/scrdat.h"

symtab_idrec* rdpde_globals = nullptr;

namespace {

constexpr uint16_t last_word = ppde_last_terminal;  // reserved words are compared up to here
// Token codes of the single characters that start a directive or a joined operator.
constexpr int tok_sharp = mtokeniz_bang + 1, tok_star = mtokeniz_bang + 7,
              tok_less = mtokeniz_bang + 15, tok_equal = mtokeniz_bang + 16,
              tok_greater = mtokeniz_bang + 17;

// The reserved words as switched now ("@" in front: off), and their hashes.
char words[last_word + 1][16];
uint16_t hashes[last_word + 1];
uint16_t first_word = 0;

// The last token read and a pushed-back one; each owns its text.
struct token {
  int code;
  mtokeniz_value value;
};
token cur{};
token back{};
bool pushed = false;

uint16_t stream = 0;       // the stream being read
uint16_t base_stream = 0;  // the stream selected as input
symtab* table = nullptr;
uint16_t errors = 0;
uint16_t depth = 0;
uint16_t returns[rdpde_include_depth];
bool body_used = false;
// Streams opened for #INCLUDE by the current input, closed when the next input is selected.
uint16_t* opened = nullptr;
int32_t opened_count = 0;
int32_t opened_capacity = 0;

void next_token() {
  if (pushed) {
    pushed = false;
    std::swap(cur, back);
    return;
  }
  cur.code = mtokeniz_token(stream);
  const mtokeniz_value& t = mtokeniz_tok;
  strings text = cur.value.text;
  cur.value = t;
  cur.value.text = text;
  strings_copyto(cur.value.text, t.text);
}

void push_back() {
  std::swap(cur, back);
  pushed = true;
}

[[noreturn]] void report(const textloc& position, const char* message) {
  ++errors;
  pushed = false;
  pdedat_parse_err(pdedat_current, position, message);
}

// ---- Misspelt section headings -----------------------------------------------------------

// A section heading misspelt reads as a name: the parse goes on and fails a line or two
// later, at a place that says nothing of the cause. The last fresh name that stood first
// on its line and lies one or two edits from a heading is kept until a true heading comes.
const char* const headings[] = {"TITLE",   "SELECT",    "COORDINATES", "VARIABLES", "DEFINITIONS",
                                "INITIAL", "EQUATIONS", "CONSTRAINTS", "EXTRUSION", "BOUNDARIES",
                                "TIME",    "MONITORS",  "PLOTS",       "HISTORIES"};
struct misheading_rec {
  bool held = false;
  textloc at{};
  char name[64] = {};
  const char* heading = nullptr;
};
misheading_rec misheading{};
textloc last_start{};  // where the token before the current one started

bool is_heading(const char* word) {
  for (const char* h : headings)
    if (std::strcmp(h, word) == 0) return true;
  return false;
}

// Edits (insertions, deletions, changes, swaps of neighbours) from a to b.
size_t edits(const char* a, const char* b) {
  const size_t n = std::strlen(a), m = std::strlen(b);
  if (n > 40 || m > 40) return 99;
  size_t d[41][41];
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

// A fresh name first on its line: kept when it is a heading misspelt.
void note_name(const char* name, const textloc& at) {
  for (const char* h : headings) {
    const size_t allowed = std::strlen(h) <= 5 ? 1 : 2;
    const size_t e = edits(name, h);
    if (e == 0 || e > allowed) continue;
    misheading.held = true;
    misheading.at = at;
    std::snprintf(misheading.name, sizeof misheading.name, "%s", name);
    misheading.heading = h;
    return;
  }
}

// ---- Reserved words and identifiers -------------------------------------------------------

// Texts longer than the table's 15 characters are cut, as the names of the table are.
void set_word(uint16_t s, const char* text) {
  size_t n = std::min(std::strlen(text), sizeof words[s] - 1);
  std::memcpy(words[s], text, n);
  words[s][n] = '\0';
  hashes[s] = strings_hashfn(words[s]);
}

uint16_t reserved(const strings& upper, uint16_t hash) {
  for (uint16_t s = first_word; s <= last_word; ++s)
    if (hashes[s] == hash && std::strcmp(words[s], strings_text(upper)) == 0) return s;
  return 0;
}

bool func_kind(symtab_idkind k, bool problem) {
  return k == symtab_idkind::funcnam || k == symtab_idkind::difopnam ||
         k == symtab_idkind::diffun || (problem && k == symtab_idkind::fparamnam);
}

uint16_t identifier(ppde_item& item, bool first_on_line) {
  strings& name = cur.value.text;
  strings_upstring(name);
  uint16_t hash = strings_hashfn(name);
  if (uint16_t s = reserved(name, hash); s != 0) {
    if (is_heading(words[s])) misheading.held = false;
    return s;
  }
  if (symtab_idrec* r = symtab_lookupid(rdpde_globals, name, hash)) {
    item.value.ident = r;
    return func_kind(r->kind, false) ? ppde_sym_func_ident : ppde_sym_ident;
  }
  if (table != nullptr) {
    for (int32_t k = table->count; k >= 1; --k) {
      symtab_idrec* r = symtab_lookupid(table->root(k), name, hash);
      if (r == nullptr) continue;
      item.value.ident = r;
      if (func_kind(r->kind, true)) return ppde_sym_func_ident;
      return r->kind == symtab_idkind::arraynam ? ppde_sym_array_ident : ppde_sym_ident;
    }
  }
  // Not yet known: a fresh record, which the action that declares it enters in a table;
  // one that nothing enters is freed when the next input is selected.
  if (first_on_line) note_name(strings_text(name), cur.value.start);
  item.value.ident = symtab_newfresh(name, hash);
  return ppde_sym_ident;
}

// ---- Included texts -----------------------------------------------------------------------

bool same_file(const struct stat& a, uint16_t s) {
  const strings* name = textin_text_name(s);
  struct stat b;
  return name != nullptr && ::stat(strings_text(*name), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool regular_file(const strings& path, struct stat& info) {
  return ::stat(strings_text(path), &info) == 0 && S_ISREG(info.st_mode);
}

void enter(uint16_t next, const textloc& directive) {
  if (depth >= rdpde_include_depth) report(directive, "Include nesting too deep");
  returns[depth++] = stream;
  stream = next;
}

// #INCLUDE with the file name just read: as written, then in the problem's directory.
void include(const textloc& directive) {
  const textloc at = cur.value.start;
  if (depth >= rdpde_include_depth) report(directive, "Include nesting too deep");
  strings path{};
  strings_scope hold_path(path);
  strings_copyto(path, cur.value.text);
  struct stat info;
  bool found = path.length > 0 && regular_file(path, info);
  if (!found && path.length > 0 && path.text[0] != '/' && pdedat_live(pdedat_current)) {
    strings_copyto(path, pdedat_current->directory);
    strings_addto(path, cur.value.text);
    found = regular_file(path, info);
  }
  bool loop = false;
  for (uint16_t k = 0; found && k <= depth; ++k)
    loop = loop || same_file(info, k < depth ? returns[k] : stream);
  uint16_t next = found && !loop ? textin_open_text(path, false) : 0;
  if (loop) report(at, "File includes itself");
  if (next == 0) {
    strings message{};
    strings_scope hold_message(message);
    strings_copyto(message, "Missing include file ");
    strings_addto(message, cur.value.text);
    report(at, strings_text(message));
  }
  if (opened_count == opened_capacity) {
    uint16_t* bigger;
    vem_alloc(bigger, static_cast<size_t>(opened_capacity) + 16);
    if (opened_count > 0)
      std::memcpy(bigger, opened, sizeof(uint16_t) * static_cast<size_t>(opened_count));
    vem_free(opened);
    opened = bigger;
    opened_capacity += 16;
  }
  opened[opened_count++] = next;
  enter(next, directive);
}

// #BODY: the script goes on inside its configuration file, once.
void body(const textloc& directive) {
  pde* p = pdedat_current;
  const scrdat* s = pdedat_live(p) ? p->scr : nullptr;
  bool allowed = s != nullptr && s->cfg != 0 && base_stream == s->cfg && s->script != 0 &&
                 s->script != s->cfg && !body_used;
  if (!allowed) report(directive, "#BODY belongs once in a configuration file");
  body_used = true;
  enter(s->script, directive);
  textin_reset_text(s->script);
}

// After "#": a directive, or the symbol <sharp>. Returns 0 when a directive was followed.
uint16_t sharp(ppde_item& item) {
  const textloc directive = cur.value.start;
  next_token();
  bool word = cur.code == mtokeniz_ident;
  if (word) strings_upstring(cur.value.text);
  if (word && std::strcmp(strings_text(cur.value.text), "INCLUDE") == 0) {
    next_token();
    if (cur.code != mtokeniz_string) report(cur.value.start, "File name expected after #INCLUDE");
    include(directive);
    return 0;
  }
  if (word && std::strcmp(strings_text(cur.value.text), "BODY") == 0) {
    body(directive);
    return 0;
  }
  push_back();
  item.value.character = '#';
  item.value.position = directive;
  return ppde_sym_sharp;
}

// "*" "*", "<" "=" and ">" "=" with nothing between them make one symbol.
uint16_t pair(ppde_item& item, uint16_t single, int second, uint16_t joined) {
  item.value.character = cur.value.first;
  item.value.position = cur.value.start;
  next_token();
  if (cur.code == second && cur.value.glued) return joined;
  push_back();
  return single;
}

uint16_t symbol(ppde_item& item) {
  for (;;) {
    next_token();
    item.value.character = cur.value.first;
    item.value.position = cur.value.start;
    const textloc& at = cur.value.start;
    const bool first_on_line = at.file != last_start.file || at.line != last_start.line;
    last_start = at;
    switch (cur.code) {
      case mtokeniz_eof:
        if (depth == 0) return ppde_sym_eof;
        stream = returns[--depth];
        continue;
      case mtokeniz_ident: return identifier(item, first_on_line);
      case mtokeniz_integer:
      case mtokeniz_hex: item.value.integer = cur.value.integer; return ppde_sym_integer;
      case mtokeniz_short_real:
      case mtokeniz_long_real: item.value.real = cur.value.real; return ppde_sym_float;
      case mtokeniz_string: strings_copyto(item.value.text, cur.value.text); return ppde_sym_string;
      case tok_star: return pair(item, ppde_sym_times, tok_star, ppde_sym_power);
      case tok_less: return pair(item, ppde_sym_ltn, tok_equal, ppde_sym_leq);
      case tok_greater: return pair(item, ppde_sym_gtr, tok_equal, ppde_sym_geq);
      case tok_sharp:
        if (uint16_t s = sharp(item); s != 0) return s;
        continue;
      default:
        if (cur.code >= mtokeniz_bang && cur.code <= mtokeniz_tilde)
          return static_cast<uint16_t>(cur.code - mtokeniz_bang + 7);
        return 0;
    }
  }
}

void close_included() {
  for (int32_t i = 0; i < opened_count; ++i) textin_close_text(opened[i]);
  opened_count = 0;
}

void install() {
  mtokeniz_set_error(rdpde_texterror);
  gpmin_set_error(rdpde_texterror);
  ppde_set_reader(rdpde_readsymbol);
  ppde_set_reset(rdpde_init_symbol);
  ppde_set_error(rdpde_rpterror);
}

}  // namespace

void rdpde_init_parse() {
  VEM_TRACE("rdpde_init_parse_0");
  mtokeniz_set_char_class('{', mtokeniz_cm1a);
  mtokeniz_set_char_class('}', mtokeniz_cm1b);
  mtokeniz_set_char_class('!', mtokeniz_cm3);
  mtokeniz_set_char_class('/', mtokeniz_cm2ac);
  mtokeniz_set_char_class('*', mtokeniz_cm2b);
  first_word = 0;
  for (uint16_t s = 1; s <= last_word; ++s) {
    if (first_word == 0 && ppde_tables_symbol_names[s][0] >= 'A' &&
        ppde_tables_symbol_names[s][0] <= 'Z')
      first_word = s;
    set_word(s, ppde_tables_symbol_names[s]);
  }
  // Words of one hash are told apart by their texts; the pairs are noted for the debug file.
  FILE* dbg = debug_stream();
  for (uint16_t a = first_word; a <= last_word && dbg != nullptr; ++a)
    for (uint16_t b = static_cast<uint16_t>(a + 1); b <= last_word; ++b)
      if (hashes[a] == hashes[b])
        std::fprintf(dbg, "!@*&%%# -- RESWORD HASH DUPLICATION %s = %s (%x)\n", words[a], words[b],
                     hashes[a]);
  rdpde_globals = symtab_deleteall(rdpde_globals);
  symtab_operators(rdpde_globals);
  symtab_builtins(rdpde_globals);
  install();
}

void rdpde_select_input(uint16_t s, symtab* t) {
  VEM_TRACE("rdpde_select_input_0");
  symtab_free_fresh();
  close_included();
  stream = base_stream = s;
  misheading = misheading_rec{};
  last_start = textloc{};
  textin_reset_text(s);
  table = t;
  errors = 0;
  depth = 0;
  body_used = false;
  pushed = false;
  mtokeniz_reset();
}

void rdpde_init_symbol() {
  VEM_TRACE("rdpde_init_symbol_0");
  pushed = false;
  mtokeniz_reset();
}

uint16_t rdpde_readsymbol(ppde_item& item) {
  VEM_TRACE("rdpde_readsymbol_0");
  uint16_t s = symbol(item);
  item.value.symbol = static_cast<uint8_t>(s);
  return s;
}

void rdpde_rpterror(uint16_t state, const ppde_item& got, uint16_t wanted) {
  VEM_TRACE("rdpde_rpterror_0");
  (void)state;
  (void)wanted;
  rdpde_misheading_err(got.value.position);
  report(got.value.position, "Illegal Symbol");
}

void rdpde_misheading_err(const textloc& at) {
  VEM_TRACE("rdpde_misheading_err_0");
  const misheading_rec& m = misheading;
  if (!m.held || m.at.file != at.file || at.line < m.at.line || at.line > m.at.line + 3) return;
  char text[160];
  std::snprintf(text, sizeof text, "Unknown section heading %s (%s?)", m.name, m.heading);
  report(m.at, text);
}

void rdpde_texterror(const char* message, const textloc& position) {
  VEM_TRACE("rdpde_texterror_0");
  report(position, message);
}

void rdpde_disable_name(const char* word) {
  VEM_TRACE("rdpde_disable_name_0");
  char upper[16], off[20];
  std::snprintf(upper, sizeof upper, "%s", word);
  strings_upstring(upper);
  std::snprintf(off, sizeof off, "@%s", upper);
  uint16_t hash = strings_hashfn(upper);
  // The text is compared as well: two words may share a hash.
  for (uint16_t s = first_word; s <= last_word; ++s)
    if (hashes[s] == hash && std::strcmp(words[s], upper) == 0) set_word(s, off);
}

void rdpde_enable_name(const char* word) {
  VEM_TRACE("rdpde_enable_name_0");
  char upper[16], off[20];
  std::snprintf(upper, sizeof upper, "%s", word);
  strings_upstring(upper);
  std::snprintf(off, sizeof off, "@%s", upper);
  uint16_t hash = strings_hashfn(off);
  for (uint16_t s = first_word; s <= last_word; ++s)
    if (hashes[s] == hash && std::strcmp(words[s], off) == 0) set_word(s, upper);
}

void rdpde_reclassify(ppde_item& item, const strings& name) {
  VEM_TRACE("rdpde_reclassify_0");
  strings_copyto(cur.value.text, name);
  item.value.ident = nullptr;
  uint16_t s = identifier(item, false);
  item.symbol = s;
  item.value.symbol = static_cast<uint8_t>(s);
}

rdpde_mark rdpde_mark_at(const textloc& at) {
  return rdpde_mark{at, depth, stream, gpmin_expanding()};
}

bool rdpde_rewind(const rdpde_mark& mark) {
  VEM_TRACE("rdpde_rewind_0");
  if (mark.macro || gpmin_expanding() || mark.depth != depth || mark.stream != stream ||
      mark.at.file != stream)
    return false;
  textin_text_seek(mark.at);
  pushed = false;
  mtokeniz_reset();
  return true;
}

uint16_t rdpde_error_count() { return errors; }

bool rdpde_reading_configuration() {
  pde* p = pdedat_current;
  const scrdat* s = pdedat_live(p) ? p->scr : nullptr;
  return s != nullptr && s->cfg != 0 && base_stream == s->cfg && !body_used;
}

int rdpde_register() {
  VEM_TRACE("rdpde");
  install();
  return 0;
}
