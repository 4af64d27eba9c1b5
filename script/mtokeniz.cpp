// mtokeniz: the token reader. Characters come through the macro processor; numbers are
// converted from their digits as written, so no accumulation can overflow.
#include "script/mtokeniz.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/gpmin.h"

mtokeniz_value mtokeniz_tok{};
uint16_t mtokeniz_trace = 0;

const char* const mtokeniz_class_names[mtokeniz_class_count] = {
    "EFILE",   "ILL",  "WHITE", "SPEC", "ID0",  "ID1",  "DIG",   "DIGID", "PERIOD", "SQUOTE1",
    "SQUOTE2", "CM1A", "CM1B",  "CM2A", "CM2B", "CM2C", "CM2AC", "CM3",   "CM4",    "NULINE"};

namespace {

uint8_t char_class[256];
uint8_t char_token[256];
bool tables_made = false;

mtokeniz_error_fn error_hook = nullptr;
void* error_owner = nullptr;  // handed to the hook: the parse that installed it
uint16_t stream = 0;

// ".." read right after an integer: the next token, kept with its place.
bool pending_dots = false;
uint16_t pending_stream = 0;
textloc pending_pos{};

// Digits of the number being read, for the conversion: integer part, fraction, exponent.
strings int_digits{};
strings frac_digits{};
strings exp_digits{};
strings canonical{};
// Kinds of the comments open at once: 1 brace, 2 block.
strings nest{};

constexpr const char singles[] = "!#$%&()*+,-./:;<=>?@[\\]^|~";

void make_tables() {
  for (int c = 0; c < 256; ++c) {
    uint8_t k = mtokeniz_ill;
    if (c == 0 || c == 0x1b)
      k = mtokeniz_efile;
    else if (c == '\t' || c == '\n' || c == ' ')
      k = mtokeniz_white;
    else if (c == '\r')
      k = mtokeniz_nuline;
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xa0 && c != 0xe0))
      k = mtokeniz_id0;
    else if (c == '_')
      k = mtokeniz_id1;
    else if (c >= '0' && c <= '9')
      k = mtokeniz_digid;
    else if (c == '.')
      k = mtokeniz_period;
    else if (c == '\'' || c == '`' || c == 0xe0)
      k = mtokeniz_squote1;
    else if (c == '"')
      k = mtokeniz_squote2;
    else if (c >= 0x20 && c < 0x7f)
      k = mtokeniz_special;
    char_class[c] = k;
    char_token[c] = 0;
  }
  for (int i = 0; singles[i] != '\0'; ++i)
    char_token[static_cast<unsigned char>(singles[i])] = static_cast<uint8_t>(mtokeniz_bang + i);
  char_token[static_cast<unsigned char>('{')] = mtokeniz_lbrace;
  char_token[static_cast<unsigned char>('}')] = mtokeniz_rbrace;
  tables_made = true;
}

// Appends one character, growing the block geometrically: a token as long as its line
// then costs time in proportion to its length.
void add(strings& s, char c) {
  if (s.capacity <= s.length + 1) {
    if (s.length > INT32_MAX / 2 - 16) vem_memory_overflow();
    strings_resize(s, s.length, s.length < 56 ? 64 : s.length * 2);
  }
  s.text[s.length++] = c;
  s.text[s.length] = '\0';
}

uint8_t cls(int c) { return c >= 0 && c < 256 ? char_class[c] : uint8_t{mtokeniz_ill}; }

char shown(int c) { return c >= 32 && c < 127 ? static_cast<char>(c) : '?'; }

int get() {
  int c = gpmin_next_mchar(stream);
  if (mtokeniz_trace > 1)
    if (FILE* f = debug_stream())
      std::fprintf(f, "NEXT IS %c(%s)\n", shown(c), mtokeniz_class_names[cls(c)]);
  return c;
}

void unget() { gpmin_munget(stream); }

// The place of the character just read: given back, located, taken again.
textloc place_of_last() {
  textloc loc{};
  unget();
  textin_textloc(loc, stream);
  get();
  return loc;
}

[[noreturn]] void lex_error(const char* message, const textloc& pos) {
  if (error_hook != nullptr) error_hook(error_owner, message, pos);
  size_t n = std::strlen(message);
  strings text{};
  strings_scope hold_text(text);
  strings_copyto(text, message);
  strings_addto(text, n > 0 && message[n - 1] == ' ' ? "PARSE ERROR" : " PARSE ERROR");
  vem_fatal_text(strings_text(text));
}

// ---- Comments -------------------------------------------------------------------------------

void trace_comment(const char* what, int kind) {
  if (mtokeniz_trace > 0)
    if (FILE* f = debug_stream())
      std::fprintf(f, "%s%d %d\n", what, kind, mtokeniz_tok.comment.line);
}

// Skips a comment whose opener was just read; brace and block comments nest in each other.
void comment(char kind) {
  mtokeniz_tok.comment = mtokeniz_tok.start;
  trace_comment("COMMENT", kind);
  strings_set_length(nest, 0);
  add(nest, kind);
  while (nest.length > 0) {
    int c = get();
    uint8_t k = cls(c);
    char top = nest.text[nest.length - 1];
    if (k == mtokeniz_efile) {
      lex_error("Unterminated Comment", mtokeniz_tok.comment);
    } else if (k == mtokeniz_cm1a) {
      add(nest, 1);
    } else if (k == mtokeniz_cm1b) {
      if (top == 1) strings_set_length(nest, nest.length - 1);
    } else if (k == mtokeniz_cm2b && top == 2) {
      // A run of stars may stand before the closing character.
      int d = get();
      while (cls(d) == mtokeniz_cm2b) d = get();
      if (cls(d) == mtokeniz_cm2c || cls(d) == mtokeniz_cm2ac)
        strings_set_length(nest, nest.length - 1);
      else
        unget();
    } else if (k == mtokeniz_cm2a || k == mtokeniz_cm2ac) {
      int d = get();
      if (cls(d) == mtokeniz_cm2b)
        add(nest, 2);
      else
        unget();
    }
  }
  trace_comment("END COMMENT", kind);
}

// ---- Numbers --------------------------------------------------------------------------------

int digit_value(int c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The fraction and exponent after the integer part; sig counts the significant digits so far.
int real_number(int32_t int_count, int c) {
  mtokeniz_value& t = mtokeniz_tok;
  int32_t sig = int_count;
  if (c == '.') {
    for (c = get(); c >= '0' && c <= '9'; c = get()) {
      add(t.text, static_cast<char>(c));
      add(frac_digits, static_cast<char>(c));
      if (sig > 0 || c != '0') ++sig;
    }
  }
  int32_t exponent = 0;
  if (c == 'e' || c == 'E') {
    add(t.text, static_cast<char>(c));
    c = get();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      add(t.text, static_cast<char>(c));
      c = get();
    }
    for (; c >= '0' && c <= '9'; c = get()) {
      add(t.text, static_cast<char>(c));
      add(exp_digits, static_cast<char>(c));
      // Only the size class of the exponent matters here; the value comes from the text.
      if (exponent < 1000000) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  unget();
  strings_copyto(canonical, int_digits.length > 0 ? strings_text(int_digits) : "0");
  add(canonical, '.');
  strings_addto(canonical, frac_digits);
  if (exp_digits.length > 0) {
    add(canonical, 'e');
    if (exponent < 0) add(canonical, '-');
    strings_addto(canonical, exp_digits);
  }
  double value = 0;
  auto [end, ec] = std::from_chars(canonical.text, canonical.text + canonical.length, value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // The decimal magnitude tells overflow (an error) from underflow (0).
    int32_t magnitude = int_count + exponent;
    for (int32_t i = 0; int_count == 0 && i < frac_digits.length && frac_digits.text[i] == '0'; ++i)
      --magnitude;
    if (magnitude > 0) lex_error("Number out of range", t.start);
    value = 0;
  }
  t.real = value;
  bool long_real = sig > 6 || (exponent > 0 && int_count + exponent > 36) ||
                   (exponent < 0 && -exponent - int_count > 36);
  return long_real ? mtokeniz_long_real : mtokeniz_short_real;
}

int number(int first) {
  mtokeniz_value& t = mtokeniz_tok;
  strings_set_length(int_digits, 0);
  strings_set_length(frac_digits, 0);
  strings_set_length(exp_digits, 0);
  int base = 10;
  int code = mtokeniz_integer;
  int64_t value = first - '0';
  int32_t count = first != '0' ? 1 : 0;
  bool overflow = false;
  textloc over{};  // the digit that took the value out of range
  add(int_digits, static_cast<char>(first));
  for (;;) {
    int c = get();
    int d = digit_value(c, base);
    if (mtokeniz_trace > 1)
      if (FILE* f = debug_stream()) std::fprintf(f, "next=%c, digit=%d\n", shown(c), d);
    if (d >= 0) {
      add(t.text, static_cast<char>(c));
      if (base == 10) add(int_digits, static_cast<char>(c));
      if (count > 0 || d != 0) ++count;
      if (!overflow) value = value * base + d;
      if (value > INT32_MAX && !overflow) {
        overflow = true;
        over = place_of_last();
      }
      if (mtokeniz_trace > 1)
        if (FILE* f = debug_stream())
          std::fprintf(f, "tokenint=%d\n", static_cast<int>(value & 0x7fffffff));
      continue;
    }
    if (c == '.') {
      textloc dot = place_of_last();
      int n = get();
      if (mtokeniz_trace > 0)
        if (FILE* f = debug_stream())
          std::fprintf(f, "PACKNUM SEES DOT, PEEK IS %c (%d)\n", shown(n), n);
      if (n == '.') {
        // The integer ends before "..", which is the next token.
        pending_dots = true;
        pending_stream = stream;
        pending_pos = dot;
        break;
      }
      unget();
    }
    if (c == '.' || (base == 10 && (c == 'e' || c == 'E'))) {
      if (base == 16) {
        if (overflow) lex_error("Integer overflow ", over);
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits - 1, value);
        *r.ptr = '\0';
        strings_copyto(int_digits, digits);
      }
      if (c == '.') add(t.text, '.');
      return real_number(count, c);
    }
    if ((c == 'x' || c == 'X') && base == 10 && value == 0) {
      add(t.text, static_cast<char>(c));
      base = 16;
      code = mtokeniz_hex;
      count = 0;
      continue;
    }
    unget();
    break;
  }
  if (overflow) lex_error("Integer overflow ", over);
  t.integer = static_cast<int32_t>(value);
  if (mtokeniz_trace > 0)
    if (FILE* f = debug_stream())
      std::fprintf(f, "PACKNUM first=%c, tokenint=%d, baseval=%d\n", first, t.integer, base);
  return code;
}

// ---- Strings --------------------------------------------------------------------------------

int quoted_string(int quote) {
  uint8_t q = cls(quote);
  for (;;) {
    int c = get();
    // A line end or the end of input before the closing quote; a tab is text.
    if (c < ' ' && c != '\t') lex_error("Unterminated String", place_of_last());
    if (cls(c) == q) {
      int d = get();
      if (cls(d) != q) {
        unget();
        return mtokeniz_string;
      }
    }
    add(mtokeniz_tok.text, static_cast<char>(c));
  }
}

// ---- Tokens ---------------------------------------------------------------------------------

// The end of input stands after the last line; an empty text ends on its line 1.
void end_place() {
  textloc& at = mtokeniz_tok.start;
  textin_textloc(at, stream);
  if (at.line < 1) at = textloc{stream, 1, 1};
}

int next_token() {
  mtokeniz_value& t = mtokeniz_tok;
  if (pending_dots && pending_stream == stream) {
    pending_dots = false;
    t.start = pending_pos;
    t.first = '.';
    strings_copyto(t.text, "..");
    return mtokeniz_dots;
  }
  pending_dots = false;
  for (;;) {
    int c = get();
    uint8_t k = cls(c);
    if (k == mtokeniz_white || k == mtokeniz_nuline) {
      t.glued = 0;
      continue;
    }
    t.first = static_cast<uint8_t>(c);
    if (k == mtokeniz_efile) {
      end_place();
      return mtokeniz_eof;
    }
    t.start = place_of_last();
    if (mtokeniz_trace > 0)
      if (FILE* f = debug_stream())
        std::fprintf(f, "START TOKEN char=%c class=%s\n", shown(c), mtokeniz_class_names[k]);
    add(t.text, static_cast<char>(c));
    switch (k) {
      case mtokeniz_id0:
        for (c = get();
             cls(c) == mtokeniz_id0 || cls(c) == mtokeniz_id1 || cls(c) == mtokeniz_digid;
             c = get())
          add(t.text, static_cast<char>(c));
        unget();
        return mtokeniz_ident;
      case mtokeniz_dig:
      case mtokeniz_digid: return number(c);
      case mtokeniz_period: {
        int d = get();
        if (d == '.') {
          add(t.text, '.');
          return mtokeniz_dots;
        }
        if (cls(d) == mtokeniz_dig || cls(d) == mtokeniz_digid) {
          unget();
          strings_set_length(int_digits, 0);
          strings_set_length(frac_digits, 0);
          strings_set_length(exp_digits, 0);
          return real_number(0, '.');
        }
        unget();
        return char_token[c];
      }
      case mtokeniz_squote1:
      case mtokeniz_squote2: strings_set_length(t.text, 0); return quoted_string(c);
      case mtokeniz_cm1a: comment(1); break;
      case mtokeniz_cm2a:
      case mtokeniz_cm2ac: {
        if (cls(get()) == mtokeniz_cm2b) {
          comment(2);
          break;
        }
        unget();
        return char_token[c];
      }
      case mtokeniz_cm4:
        if (get() != c) {
          unget();
          return char_token[c];
        }
        [[fallthrough]];
      case mtokeniz_cm3:
        if (!gpmin_next_mline(stream)) {
          end_place();
          strings_set_length(t.text, 0);
          return mtokeniz_eof;
        }
        break;
      default: return char_token[c];
    }
    // A comment: start again.
    t.glued = 0;
    strings_set_length(t.text, 0);
  }
}

}  // namespace

int mtokeniz_token(uint16_t s) {
  VEM_TRACE("mtokeniz_token_0");
  if (!tables_made) make_tables();
  stream = s;
  mtokeniz_value& t = mtokeniz_tok;
  strings_set_length(t.text, 0);
  t.integer = 0;
  t.real = 0;
  t.glued = 1;
  int code = next_token();
  if (mtokeniz_trace > 0)
    if (FILE* f = debug_stream()) std::fprintf(f, "RETURN TOKEN %d\n", code);
  return code;
}

void mtokeniz_set_char_class(int character, uint8_t k) {
  VEM_TRACE("mtokeniz_set_char_class_0");
  if (!tables_made) make_tables();
  if (character >= 0 && character < 256 && k < mtokeniz_class_count) char_class[character] = k;
}

uint8_t mtokeniz_char_class(int character) {
  if (!tables_made) make_tables();
  return cls(character);
}

void mtokeniz_set_error(mtokeniz_error_fn hook, void* owner) {
  error_hook = hook;
  error_owner = owner;
}
mtokeniz_error_fn mtokeniz_get_error() { return error_hook; }

void mtokeniz_reset() { pending_dots = false; }

mtokeniz_saved mtokeniz_save() {
  mtokeniz_saved saved{mtokeniz_tok, pending_dots, pending_stream, pending_pos};
  mtokeniz_tok.text = strings{};
  pending_dots = false;
  return saved;
}

void mtokeniz_restore(mtokeniz_saved& saved) {
  strings_free(mtokeniz_tok.text);
  mtokeniz_tok = saved.tok;
  saved.tok.text = strings{};
  pending_dots = saved.pending_dots;
  pending_stream = saved.pending_stream;
  pending_pos = saved.pending_pos;
}

int mtokeniz_register() {
  VEM_TRACE("mtokeniz");
  if (!tables_made) make_tables();
  return 0;
}
