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
#include "script/parsectx.h"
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

// Streams opened for #INCLUDE by the current input, closed when the next input is selected:
// the positions of later messages name them, so they outlive the parse that opened them.
uint16_t* opened = nullptr;
int32_t opened_count = 0;
int32_t opened_capacity = 0;

void next_token(rdpde_state& r) {
  if (r.pushed) {
    r.pushed = false;
    std::swap(r.cur, r.back);
    return;
  }
  r.cur.code = mtokeniz_token(r.tokens, r.stream);
  const mtokeniz_value& t = r.tokens.tok;
  strings text = r.cur.value.text;
  r.cur.value = t;
  r.cur.value.text = text;
  strings_copyto(r.cur.value.text, t.text);
}

void push_back(rdpde_state& r) {
  std::swap(r.cur, r.back);
  r.pushed = true;
}

[[noreturn]] void report(rdpde_state& r, const textloc& position, const char* message) {
  ++r.errors;
  r.pushed = false;
  pdedat_parse_err(pdedat_current, position, message);
}

// ---- Misspelt section headings -----------------------------------------------------------

// A section heading misspelt reads as a name: the parse goes on and fails a line or two
// later, at a place that says nothing of the cause. The last fresh name that stood first
// on its line and lies one or two edits from a heading is kept until a true heading comes.
const char* const headings[] = {"TITLE",   "SELECT",    "COORDINATES", "VARIABLES", "DEFINITIONS",
                                "INITIAL", "EQUATIONS", "CONSTRAINTS", "EXTRUSION", "BOUNDARIES",
                                "TIME",    "MONITORS",  "PLOTS",       "HISTORIES"};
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
void note_name(rdpde_state& r, const char* name, const textloc& at) {
  for (const char* h : headings) {
    const size_t allowed = std::strlen(h) <= 5 ? 1 : 2;
    const size_t e = edits(name, h);
    if (e == 0 || e > allowed) continue;
    r.misheading.held = true;
    r.misheading.at = at;
    std::snprintf(r.misheading.name, sizeof r.misheading.name, "%s", name);
    r.misheading.heading = h;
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

uint16_t identifier(rdpde_state& r, ppde_item& item, bool first_on_line) {
  strings& name = r.cur.value.text;
  strings_upstring(name);
  uint16_t hash = strings_hashfn(name);
  if (uint16_t s = reserved(name, hash); s != 0) {
    if (is_heading(words[s])) r.misheading.held = false;
    return s;
  }
  if (symtab_idrec* rec = symtab_lookupid(rdpde_globals, name, hash)) {
    item.value.ident = rec;
    return func_kind(rec->kind, false) ? ppde_sym_func_ident : ppde_sym_ident;
  }
  if (r.table != nullptr) {
    for (int32_t k = r.table->count; k >= 1; --k) {
      symtab_idrec* rec = symtab_lookupid(r.table->root(k), name, hash);
      if (rec == nullptr) continue;
      item.value.ident = rec;
      if (func_kind(rec->kind, true)) return ppde_sym_func_ident;
      return rec->kind == symtab_idkind::arraynam ? ppde_sym_array_ident : ppde_sym_ident;
    }
  }
  // Not yet known: a fresh record, which the action that declares it enters in a table;
  // one that nothing enters is freed when the next input is selected.
  if (first_on_line) note_name(r, strings_text(name), r.cur.value.start);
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

void enter(rdpde_state& r, uint16_t next, const textloc& directive) {
  if (r.depth >= rdpde_include_depth) report(r, directive, "Include nesting too deep");
  r.returns[r.depth++] = r.stream;
  r.stream = next;
}

// #INCLUDE with the file name just read: as written, then in the problem's directory.
void include(rdpde_state& r, const textloc& directive) {
  const textloc at = r.cur.value.start;
  if (r.depth >= rdpde_include_depth) report(r, directive, "Include nesting too deep");
  strings path{};
  strings_scope hold_path(path);
  strings_copyto(path, r.cur.value.text);
  struct stat info;
  bool found = path.length > 0 && regular_file(path, info);
  if (!found && path.length > 0 && path.text[0] != '/' && pdedat_live(pdedat_current)) {
    strings_copyto(path, pdedat_current->directory);
    strings_addto(path, r.cur.value.text);
    found = regular_file(path, info);
  }
  bool loop = false;
  for (uint16_t k = 0; found && k <= r.depth; ++k)
    loop = loop || same_file(info, k < r.depth ? r.returns[k] : r.stream);
  uint16_t next = found && !loop ? textin_open_text(path, false) : 0;
  if (loop) report(r, at, "File includes itself");
  if (next == 0) {
    strings message{};
    strings_scope hold_message(message);
    strings_copyto(message, "Missing include file ");
    strings_addto(message, r.cur.value.text);
    report(r, at, strings_text(message));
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
  enter(r, next, directive);
}

// #BODY: the script goes on inside its configuration file, once.
void body(rdpde_state& r, const textloc& directive) {
  pde* p = pdedat_current;
  const scrdat* s = pdedat_live(p) ? p->scr : nullptr;
  bool allowed = s != nullptr && s->cfg != 0 && r.base_stream == s->cfg && s->script != 0 &&
                 s->script != s->cfg && !r.body_used;
  if (!allowed) report(r, directive, "#BODY belongs once in a configuration file");
  r.body_used = true;
  enter(r, s->script, directive);
  textin_reset_text(s->script);
}

// After "#": a directive, or the symbol <sharp>. Returns 0 when a directive was followed.
uint16_t sharp(rdpde_state& r, ppde_item& item) {
  const textloc directive = r.cur.value.start;
  next_token(r);
  bool word = r.cur.code == mtokeniz_ident;
  if (word) strings_upstring(r.cur.value.text);
  if (word && std::strcmp(strings_text(r.cur.value.text), "INCLUDE") == 0) {
    next_token(r);
    if (r.cur.code != mtokeniz_string)
      report(r, r.cur.value.start, "File name expected after #INCLUDE");
    include(r, directive);
    return 0;
  }
  if (word && std::strcmp(strings_text(r.cur.value.text), "BODY") == 0) {
    body(r, directive);
    return 0;
  }
  push_back(r);
  item.value.character = '#';
  item.value.position = directive;
  return ppde_sym_sharp;
}

// "*" "*", "<" "=" and ">" "=" with nothing between them make one symbol.
uint16_t pair(rdpde_state& r, ppde_item& item, uint16_t single, int second, uint16_t joined) {
  item.value.character = r.cur.value.first;
  item.value.position = r.cur.value.start;
  next_token(r);
  if (r.cur.code == second && r.cur.value.glued) return joined;
  push_back(r);
  return single;
}

uint16_t symbol(rdpde_state& r, ppde_item& item) {
  for (;;) {
    next_token(r);
    item.value.character = r.cur.value.first;
    item.value.position = r.cur.value.start;
    const textloc& at = r.cur.value.start;
    const bool first_on_line = at.file != r.last_start.file || at.line != r.last_start.line;
    r.last_start = at;
    switch (r.cur.code) {
      case mtokeniz_eof:
        if (r.depth == 0) return ppde_sym_eof;
        r.stream = r.returns[--r.depth];
        continue;
      case mtokeniz_ident: return identifier(r, item, first_on_line);
      case mtokeniz_integer:
      case mtokeniz_hex: item.value.integer = r.cur.value.integer; return ppde_sym_integer;
      case mtokeniz_short_real:
      case mtokeniz_long_real: item.value.real = r.cur.value.real; return ppde_sym_float;
      case mtokeniz_string:
        strings_copyto(item.value.text, r.cur.value.text);
        return ppde_sym_string;
      case tok_star: return pair(r, item, ppde_sym_times, tok_star, ppde_sym_power);
      case tok_less: return pair(r, item, ppde_sym_ltn, tok_equal, ppde_sym_leq);
      case tok_greater: return pair(r, item, ppde_sym_gtr, tok_equal, ppde_sym_geq);
      case tok_sharp:
        if (uint16_t s = sharp(r, item); s != 0) return s;
        continue;
      default:
        if (r.cur.code >= mtokeniz_bang && r.cur.code <= mtokeniz_tilde)
          return static_cast<uint16_t>(r.cur.code - mtokeniz_bang + 7);
        return 0;
    }
  }
}

void close_included() {
  for (int32_t i = 0; i < opened_count; ++i) textin_close_text(opened[i]);
  opened_count = 0;
}

void install() {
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

rdpde_state::~rdpde_state() {
  strings_free(cur.value.text);
  strings_free(back.value.text);
}

void rdpde_select_input(parsectx& pc, uint16_t s, symtab* t) {
  VEM_TRACE("rdpde_select_input_0");
  symtab_free_fresh();
  close_included();
  rdpde_state& r = pc.reader;
  r.stream = r.base_stream = s;
  r.misheading = rdpde_misheading{};
  r.last_start = textloc{};
  textin_reset_text(s);
  r.table = t;
  r.errors = 0;
  r.depth = 0;
  r.body_used = false;
  r.pushed = false;
  mtokeniz_set_error(r.tokens, rdpde_texterror, &r);
  r.tokens.macros = pc.macros != nullptr ? pc.macros : &r.tokens.own;
  gpmin_set_error(*r.tokens.macros, rdpde_texterror, &r);
  mtokeniz_reset(r.tokens);
}

void rdpde_init_symbol(parsectx& pc) {
  VEM_TRACE("rdpde_init_symbol_0");
  pc.reader.pushed = false;
  mtokeniz_reset(pc.reader.tokens);
}

uint16_t rdpde_readsymbol(parsectx& pc, ppde_item& item) {
  VEM_TRACE("rdpde_readsymbol_0");
  uint16_t s = symbol(pc.reader, item);
  item.value.symbol = static_cast<uint8_t>(s);
  return s;
}

void rdpde_rpterror(parsectx& pc, uint16_t state, const ppde_item& got, uint16_t wanted) {
  VEM_TRACE("rdpde_rpterror_0");
  (void)state;
  (void)wanted;
  rdpde_misheading_err(pc, got.value.position);
  report(pc.reader, got.value.position, "Illegal Symbol");
}

void rdpde_misheading_err(parsectx& pc, const textloc& at) {
  VEM_TRACE("rdpde_misheading_err_0");
  const rdpde_misheading& m = pc.reader.misheading;
  if (!m.held || m.at.file != at.file || at.line < m.at.line || at.line > m.at.line + 3) return;
  char text[160];
  std::snprintf(text, sizeof text, "Unknown section heading %s (%s?)", m.name, m.heading);
  report(pc.reader, m.at, text);
}

void rdpde_texterror(void* owner, const char* message, const textloc& position) {
  VEM_TRACE("rdpde_texterror_0");
  if (owner == nullptr) pdedat_parse_err(pdedat_current, position, message);
  report(*static_cast<rdpde_state*>(owner), position, message);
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

void rdpde_reclassify(parsectx& pc, ppde_item& item, const strings& name) {
  VEM_TRACE("rdpde_reclassify_0");
  rdpde_state& r = pc.reader;
  strings_copyto(r.cur.value.text, name);
  item.value.ident = nullptr;
  uint16_t s = identifier(r, item, false);
  item.symbol = s;
  item.value.symbol = static_cast<uint8_t>(s);
}

rdpde_mark rdpde_mark_at(const parsectx& pc, const textloc& at) {
  return rdpde_mark{at, pc.reader.depth, pc.reader.stream,
                    gpmin_expanding(*pc.reader.tokens.macros)};
}

bool rdpde_rewind(parsectx& pc, const rdpde_mark& mark) {
  VEM_TRACE("rdpde_rewind_0");
  rdpde_state& r = pc.reader;
  if (mark.macro || gpmin_expanding(*r.tokens.macros) || mark.depth != r.depth ||
      mark.stream != r.stream || mark.at.file != r.stream)
    return false;
  textin_text_seek(mark.at);
  r.pushed = false;
  mtokeniz_reset(r.tokens);
  return true;
}

uint16_t rdpde_error_count(const parsectx& pc) { return pc.reader.errors; }

bool rdpde_reading_configuration(const parsectx& pc) {
  pde* p = pdedat_current;
  const scrdat* s = pdedat_live(p) ? p->scr : nullptr;
  return s != nullptr && s->cfg != 0 && pc.reader.base_stream == s->cfg && !pc.reader.body_used;
}

int rdpde_register() {
  VEM_TRACE("rdpde");
  install();
  return 0;
}
