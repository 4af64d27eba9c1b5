// mtokeniz: the token reader. Characters come through the macro processor; numbers are
// converted from their digits as written, so no accumulation can overflow.
#include "script/mtokeniz.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "script/gpmin.h"

// Cuts the characters from the macro processor into one token per call of mtokeniz_token, which
// clears the value in ts.tok and leaves the choice of scanner to next_token, by the class of the
// first character. Scanners often learn that a token has ended by reading one character too many,
// which they return with unget. The macro processor keeps only one returned character, so code
// that has read two ahead must remember something itself, as pending_dots does. The class and
// token tables are shared by all tokenizer states and are filled on first use.
uint16_t mtokeniz_trace = 0;

const char* const mtokeniz_class_names[mtokeniz_class_count] = {
    "EFILE",   "ILL",  "WHITE", "SPEC", "ID0",  "ID1",  "DIG",   "DIGID", "PERIOD", "SQUOTE1",
    "SQUOTE2", "CM1A", "CM1B",  "CM2A", "CM2B", "CM2C", "CM2AC", "CM3",   "CM4",    "NULINE"};

namespace {

uint8_t char_class[256];
// Code returned for a character that is a token by itself; 0 marks an illegal one.
uint8_t char_token[256];
bool tables_made = false;
// The order must follow the token codes, since the index is added to mtokeniz_bang: '!' at 0 gives
// 9 and '~' at 25 gives 34.
constexpr const char singles[] = "!#$%&()*+,-./:;<=>?@[\\]^|~";

// Gives every character its class again, so it has to run before a class is changed; a later run
// would wipe the change out. No character gets a comment class here: comments are recognised only
// after mtokeniz_set_char_class has assigned those classes.
void make_tables() {
  for (int c = 0; c < 256; ++c) {
    uint8_t k = mtokeniz_ill;
    // Character 0 is what the macro processor returns at the end of input, so it must have the
    // class that ends a token stream.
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
  // Leaves room for the closing zero too: at length 63 a capacity of 64 is too small, as the zero
  // would go to index 64, so the block grows to 126.
  if (s.capacity <= s.length + 1) {
    // Keeps the doubled length below within 32 bits.
    if (s.length > INT32_MAX / 2 - 16) vem_memory_overflow();
    strings_resize(s, s.length, s.length < 56 ? 64 : s.length * 2);
  }
  s.text[s.length++] = c;
  s.text[s.length] = '\0';
}

// Values outside the table count as illegal, so callers may pass any int.
uint8_t cls(int c) { return c >= 0 && c < 256 ? char_class[c] : uint8_t{mtokeniz_ill}; }

char shown(int c) { return c >= 32 && c < 127 ? static_cast<char>(c) : '?'; }

int get(mtokeniz_state& ts) {
  int c = gpmin_next_mchar(*ts.macros, ts.stream);
  if (mtokeniz_trace > 1)
    if (FILE* f = debug_stream())
      std::fprintf(f, "NEXT IS %c(%s)\n", shown(c), mtokeniz_class_names[cls(c)]);
  return c;
}

// Works for one character only; another get must come before the next unget.
void unget(mtokeniz_state& ts) { gpmin_munget(*ts.macros, ts.stream); }

// The place of the character just read: given back, located, taken again.
textloc place_of_last(mtokeniz_state& ts) {
  textloc loc{};
  // With the character given back, the stream's place is that of the character itself. The get
  // afterwards restores the reading position, so the caller may still unget the same character.
  unget(ts);
  textin_textloc(loc, ts.stream);
  get(ts);
  return loc;
}

[[noreturn]] void lex_error(const mtokeniz_state& ts, const char* message, const textloc& pos) {
  // The hook does not return; the fatal exit below serves a tokenizer without one.
  if (ts.error_hook != nullptr) ts.error_hook(ts.error_owner, message, pos);
  size_t n = std::strlen(message);
  strings text{};
  strings_scope hold_text(text);
  strings_copyto(text, message);
  // Some messages already end in a blank, such as "Integer overflow ", and get no second one.
  strings_addto(text, n > 0 && message[n - 1] == ' ' ? "PARSE ERROR" : " PARSE ERROR");
  vem_fatal_text(strings_text(text));
}

// ---- Comments -------------------------------------------------------------------------------

void trace_comment(mtokeniz_state& ts, const char* what, int kind) {
  if (mtokeniz_trace > 0)
    if (FILE* f = debug_stream()) std::fprintf(f, "%s%d %d\n", what, kind, ts.tok.comment.line);
}

// Skips a comment whose opener was just read; brace and block comments nest in each other.
void comment(mtokeniz_state& ts, char kind) {
  // Stays at the outermost opener, so an unterminated comment is reported where it began and not
  // where the input ended.
  ts.tok.comment = ts.tok.start;
  trace_comment(ts, "COMMENT", kind);
  strings_set_length(ts.nest, 0);
  // The nest string is a stack of open kinds. A block inside a brace comment makes it 1, 2; the
  // loop ends when both have been closed, the 2 first.
  add(ts.nest, kind);
  while (ts.nest.length > 0) {
    int c = get(ts);
    uint8_t k = cls(c);
    char top = ts.nest.text[ts.nest.length - 1];
    if (k == mtokeniz_efile) {
      lex_error(ts, "Unterminated Comment", ts.tok.comment);
    } else if (k == mtokeniz_cm1a) {
      add(ts.nest, 1);
    } else if (k == mtokeniz_cm1b) {
      // A closing brace counts only when a brace comment is innermost; inside a block comment it
      // is plain text.
      if (top == 1) strings_set_length(ts.nest, ts.nest.length - 1);
    } else if (k == mtokeniz_cm2b && top == 2) {
      // A run of stars may stand before the closing character.
      int d = get(ts);
      while (cls(d) == mtokeniz_cm2b) d = get(ts);
      // Class CM2AC is for a character that both opens and closes a block comment, so it is
      // accepted here as well as in the opener test below.
      if (cls(d) == mtokeniz_cm2c || cls(d) == mtokeniz_cm2ac)
        strings_set_length(ts.nest, ts.nest.length - 1);
      else
        unget(ts);
    } else if (k == mtokeniz_cm2a || k == mtokeniz_cm2ac) {
      // A character that does not complete an opener is given back, because it may itself open or
      // close a comment or end the input.
      int d = get(ts);
      if (cls(d) == mtokeniz_cm2b)
        add(ts.nest, 2);
      else
        unget(ts);
    }
  }
  trace_comment(ts, "END COMMENT", kind);
}

// ---- Numbers --------------------------------------------------------------------------------

int digit_value(int c, int base) {
  // The result is -1 for anything that is no digit in this base. Thus 'e' ends the digits of a
  // decimal number, where it may start an exponent, but is 14 in a hexadecimal one.
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The fraction and exponent after the integer part; sig counts the significant digits so far.
int real_number(mtokeniz_state& ts, int32_t int_count, int c) {
  mtokeniz_value& t = ts.tok;
  int32_t sig = int_count;
  if (c == '.') {
    for (c = get(ts); c >= '0' && c <= '9'; c = get(ts)) {
      add(t.text, static_cast<char>(c));
      add(ts.frac_digits, static_cast<char>(c));
      // Leading zeros of the fraction do not count while no other digit has been seen: 0.00123 has
      // 3 significant digits.
      if (sig > 0 || c != '0') ++sig;
    }
  }
  int32_t exponent = 0;
  if (c == 'e' || c == 'E') {
    add(t.text, static_cast<char>(c));
    c = get(ts);
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      add(t.text, static_cast<char>(c));
      c = get(ts);
    }
    // The exponent stops growing once it reaches 1000000, so it stays below 10000000 and cannot
    // overflow, however many digits follow.
    for (; c >= '0' && c <= '9'; c = get(ts)) {
      add(t.text, static_cast<char>(c));
      add(ts.exp_digits, static_cast<char>(c));
      // Only the size class of the exponent matters here; the value comes from the text.
      if (exponent < 1000000) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  unget(ts);
  // The text for the conversion is built apart from t.text, which keeps the number as written:
  // ".5" is converted as "0.5", and a hexadecimal integer part arrives here already in decimal.
  strings_copyto(ts.canonical, ts.int_digits.length > 0 ? strings_text(ts.int_digits) : "0");
  add(ts.canonical, '.');
  strings_addto(ts.canonical, ts.frac_digits);
  // An 'e' without digits after it adds no exponent: "1e+" is converted as "1." and gives 1.
  if (ts.exp_digits.length > 0) {
    add(ts.canonical, 'e');
    if (exponent < 0) add(ts.canonical, '-');
    strings_addto(ts.canonical, ts.exp_digits);
  }
  double value = 0;
  auto [end, ec] =
      std::from_chars(ts.canonical.text, ts.canonical.text + ts.canonical.length, value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // The decimal magnitude tells overflow (an error) from underflow (0).
    int32_t magnitude = int_count + exponent;
    // Zeros after the point lower the magnitude when the integer part has no significant digit.
    // 1e400 gives 1 + 400 = 401, an error; 0.001e-400 gives -400 - 2 = -402 and becomes 0.
    for (int32_t i = 0;
         int_count == 0 && i < ts.frac_digits.length && ts.frac_digits.text[i] == '0'; ++i)
      --magnitude;
    if (magnitude > 0) lex_error(ts, "Number out of range", t.start);
    value = 0;
  }
  t.real = value;
  // More than 6 significant digits, trailing zeros included, or a large or small magnitude make a
  // long real. 1e35 gives 36 and stays short, 1e36 gives 37 and is long. The value is the same
  // double in both cases; only the token code differs.
  bool long_real = sig > 6 || (exponent > 0 && int_count + exponent > 36) ||
                   (exponent < 0 && -exponent - int_count > 36);
  return long_real ? mtokeniz_long_real : mtokeniz_short_real;
}

int number(mtokeniz_state& ts, int first) {
  mtokeniz_value& t = ts.tok;
  strings_set_length(ts.int_digits, 0);
  strings_set_length(ts.frac_digits, 0);
  strings_set_length(ts.exp_digits, 0);
  int base = 10;
  int code = mtokeniz_integer;
  int64_t value = first - '0';
  // Counts digits from the first nonzero one on, so "007" counts 1; real_number goes on from this
  // count.
  int32_t count = first != '0' ? 1 : 0;
  bool overflow = false;
  textloc over{};  // the digit that took the value out of range
  add(ts.int_digits, static_cast<char>(first));
  for (;;) {
    int c = get(ts);
    int d = digit_value(c, base);
    if (mtokeniz_trace > 1)
      if (FILE* f = debug_stream()) std::fprintf(f, "next=%c, digit=%d\n", shown(c), d);
    if (d >= 0) {
      add(t.text, static_cast<char>(c));
      if (base == 10) add(ts.int_digits, static_cast<char>(c));
      if (count > 0 || d != 0) ++count;
      // Accumulation stops at the first value above INT32_MAX, so 64 bits are enough for any
      // number of digits.
      if (!overflow) value = value * base + d;
      if (value > INT32_MAX && !overflow) {
        overflow = true;
        // The error waits until the number ends, because it may still turn out to be a real:
        // 3000000000 fails at its last digit, while 3000000000.5 is converted from its digits.
        over = place_of_last(ts);
      }
      if (mtokeniz_trace > 1)
        if (FILE* f = debug_stream())
          std::fprintf(f, "tokenint=%d\n", static_cast<int>(value & 0x7fffffff));
      continue;
    }
    if (c == '.') {
      // The place of the dot is taken before the next character is read, as only the last
      // character can be given back.
      textloc dot = place_of_last(ts);
      int n = get(ts);
      if (mtokeniz_trace > 0)
        if (FILE* f = debug_stream())
          std::fprintf(f, "PACKNUM SEES DOT, PEEK IS %c (%d)\n", shown(n), n);
      // Both dots are consumed by now and cannot be returned, so the next call delivers them from
      // the pending fields: "1..5" gives 1, ".." and 5.
      if (n == '.') {
        // The integer ends before "..", which is the next token.
        ts.pending_dots = true;
        ts.pending_stream = ts.stream;
        ts.pending_pos = dot;
        break;
      }
      unget(ts);
    }
    if (c == '.' || (base == 10 && (c == 'e' || c == 'E'))) {
      // The conversion text is decimal, so the hexadecimal value is rewritten first: 0x1F gives
      // 31, and 0x1F.5 then reads as 31.5.
      if (base == 16) {
        if (overflow) lex_error(ts, "Integer overflow ", over);
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits - 1, value);
        *r.ptr = '\0';
        strings_copyto(ts.int_digits, digits);
      }
      if (c == '.') add(t.text, '.');
      return real_number(ts, count, c);
    }
    // Only zeros may stand before the x. The count starts again, so that it covers the hexadecimal
    // digits alone.
    if ((c == 'x' || c == 'X') && base == 10 && value == 0) {
      add(t.text, static_cast<char>(c));
      base = 16;
      code = mtokeniz_hex;
      count = 0;
      continue;
    }
    unget(ts);
    break;
  }
  if (overflow) lex_error(ts, "Integer overflow ", over);
  t.integer = static_cast<int32_t>(value);
  if (mtokeniz_trace > 0)
    if (FILE* f = debug_stream())
      std::fprintf(f, "PACKNUM first=%c, tokenint=%d, baseval=%d\n", first, t.integer, base);
  return code;
}

// ---- Strings --------------------------------------------------------------------------------

int quoted_string(mtokeniz_state& ts, int quote) {
  uint8_t q = cls(quote);
  for (;;) {
    int c = get(ts);
    // A line end or the end of input before the closing quote; a tab is text.
    if (c < ' ' && c != '\t') lex_error(ts, "Unterminated String", place_of_last(ts));
    // Quotes are compared by class, so ' and ` can close each other. Two in a row stand for one
    // character of text, the first of them: 'it''s' gives it's.
    if (cls(c) == q) {
      int d = get(ts);
      if (cls(d) != q) {
        unget(ts);
        return mtokeniz_string;
      }
    }
    add(ts.tok.text, static_cast<char>(c));
  }
}

// ---- Tokens ---------------------------------------------------------------------------------

// The end of input stands after the last line; an empty text ends on its line 1.
void end_place(mtokeniz_state& ts) {
  textloc& at = ts.tok.start;
  textin_textloc(at, ts.stream);
  if (at.line < 1) at = textloc{ts.stream, 1, 1};
}

int next_token(mtokeniz_state& ts) {
  mtokeniz_value& t = ts.tok;
  // The held-back dots belong to the stream they were read from; a call for another stream drops
  // them below.
  if (ts.pending_dots && ts.pending_stream == ts.stream) {
    ts.pending_dots = false;
    t.start = ts.pending_pos;
    t.first = '.';
    strings_copyto(t.text, "..");
    return mtokeniz_dots;
  }
  ts.pending_dots = false;
  for (;;) {
    int c = get(ts);
    uint8_t k = cls(c);
    if (k == mtokeniz_white || k == mtokeniz_nuline) {
      t.glued = 0;
      continue;
    }
    t.first = static_cast<uint8_t>(c);
    if (k == mtokeniz_efile) {
      end_place(ts);
      return mtokeniz_eof;
    }
    t.start = place_of_last(ts);
    if (mtokeniz_trace > 0)
      if (FILE* f = debug_stream())
        std::fprintf(f, "START TOKEN char=%c class=%s\n", shown(c), mtokeniz_class_names[k]);
    add(t.text, static_cast<char>(c));
    switch (k) {
      case mtokeniz_id0:
        // An identifier may go on with '_' or a DIGID character but not with one of class DIG,
        // though both digit classes start a number.
        for (c = get(ts);
             cls(c) == mtokeniz_id0 || cls(c) == mtokeniz_id1 || cls(c) == mtokeniz_digid;
             c = get(ts))
          add(t.text, static_cast<char>(c));
        unget(ts);
        return mtokeniz_ident;
      case mtokeniz_dig:
      case mtokeniz_digid: return number(ts, c);
      case mtokeniz_period: {
        int d = get(ts);
        if (d == '.') {
          add(t.text, '.');
          return mtokeniz_dots;
        }
        if (cls(d) == mtokeniz_dig || cls(d) == mtokeniz_digid) {
          // The digit is given back because real_number reads the fraction itself; the integer
          // digits stay empty.
          unget(ts);
          strings_set_length(ts.int_digits, 0);
          strings_set_length(ts.frac_digits, 0);
          strings_set_length(ts.exp_digits, 0);
          return real_number(ts, 0, '.');
        }
        unget(ts);
        return char_token[c];
      }
      case mtokeniz_squote1:
      // Drops the opening quote, which was added to the text above.
      case mtokeniz_squote2: strings_set_length(t.text, 0); return quoted_string(ts, c);
      case mtokeniz_cm1a: comment(ts, 1); break;
      case mtokeniz_cm2a:
      case mtokeniz_cm2ac: {
        if (cls(get(ts)) == mtokeniz_cm2b) {
          comment(ts, 2);
          break;
        }
        unget(ts);
        return char_token[c];
      }
      case mtokeniz_cm4:
        // A line comment of class CM4 needs the same character twice, one of class CM3 only one.
        if (get(ts) != c) {
          unget(ts);
          return char_token[c];
        }
        [[fallthrough]];
      case mtokeniz_cm3:
        if (!gpmin_next_mline(*ts.macros, ts.stream)) {
          end_place(ts);
          strings_set_length(t.text, 0);
          return mtokeniz_eof;
        }
        break;
      // Gives 0 for a character without a token code, among them a leading '_', since only class
      // ID0 starts an identifier.
      default: return char_token[c];
    }
    // A comment: start again.
    t.glued = 0;
    // The opener was added to the text and must not start the next token.
    strings_set_length(t.text, 0);
  }
}

}  // namespace

// The macros pointer is left alone, as it may point to a processor that belongs to the reader.
mtokeniz_state::~mtokeniz_state() {
  strings_free(tok.text);
  strings_free(int_digits);
  strings_free(frac_digits);
  strings_free(exp_digits);
  strings_free(canonical);
  strings_free(nest);
}

int mtokeniz_token(mtokeniz_state& ts, uint16_t s) {
  VEM_TRACE("mtokeniz_token_0");
  if (!tables_made) make_tables();
  ts.stream = s;
  mtokeniz_value& t = ts.tok;
  // The value of the previous token is overwritten here, so a caller that still needs it must have
  // copied it.
  strings_set_length(t.text, 0);
  t.integer = 0;
  t.real = 0;
  // Assumed glued until next_token skips a blank, a line end or a comment.
  t.glued = 1;
  int code = next_token(ts);
  if (mtokeniz_trace > 0)
    if (FILE* f = debug_stream()) std::fprintf(f, "RETURN TOKEN %d\n", code);
  return code;
}

// Takes effect for every tokenizer state at once; a character or class out of range is ignored.
void mtokeniz_set_char_class(int character, uint8_t k) {
  VEM_TRACE("mtokeniz_set_char_class_0");
  if (!tables_made) make_tables();
  if (character >= 0 && character < 256 && k < mtokeniz_class_count) char_class[character] = k;
}

uint8_t mtokeniz_char_class(int character) {
  if (!tables_made) make_tables();
  return cls(character);
}

void mtokeniz_set_error(mtokeniz_state& ts, mtokeniz_error_fn hook, void* owner) {
  ts.error_hook = hook;
  ts.error_owner = owner;
}

void mtokeniz_reset(mtokeniz_state& ts) { ts.pending_dots = false; }

int mtokeniz_register() {
  VEM_TRACE("mtokeniz");
  if (!tables_made) make_tables();
  return 0;
}
