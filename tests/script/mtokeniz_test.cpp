// Tokenizer: every token form, comments and their nesting, number limits, and the lexical
// errors with the places they are reported at.
#include "script/mtokeniz.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/textin.h"
#include "runtime/debug.h"
#include "script/gpmin.h"
#include "test_support.h"

namespace {

// Feeds short texts through mtokeniz_token and compares the kind, value, place and glue of each
// token with tables of expected results. All tests share one tokenizer state and one table of
// character classes, so the fixture sets both up again before each test and closes the text
// streams afterwards. Lexical errors arrive through a hook that throws, which ends the read at the
// error and lets error_of hand its message and place to the test.
struct lexical {
  std::string message;
  textloc where;
};

[[noreturn]] void throwing_hook(void*, const char* message, const textloc& where) {
  throw lexical{message, where};
}

// The tokenizer state the tests read with.
mtokeniz_state& test_tokens() {
  // Built on first use and kept for the whole run, so hook, macros and last token would carry over
  // between tests without SetUp and TearDown.
  static mtokeniz_state ts{};
  return ts;
}

// The script's comment characters.
void script_classes() {
  // Braces pair as one comment form and '/' with '*' as another, while '!' runs to the line end. A
  // lone '/' or '*' stays an ordinary token.
  mtokeniz_set_char_class('{', mtokeniz_cm1a);
  mtokeniz_set_char_class('}', mtokeniz_cm1b);
  mtokeniz_set_char_class('!', mtokeniz_cm3);
  mtokeniz_set_char_class('/', mtokeniz_cm2ac);
  mtokeniz_set_char_class('*', mtokeniz_cm2b);
}

uint16_t text_stream(const char* text) {
  strings name{};
  strings_copyto(name, "tokens");
  uint16_t s = textin_preset_text(name, false, text);
  strings_free(name);
  return s;
}

// One token as text: its kind and its value.
std::string shown(int code) {
  // The value is read from the shared state, so this must run before the next token overwrites it.
  const mtokeniz_value& t = test_tokens().tok;
  char buf[64];
  switch (code) {
    case mtokeniz_ident: return "id:" + std::string(strings_text(t.text));
    case mtokeniz_integer: return "int:" + std::to_string(t.integer);
    case mtokeniz_hex: return "hex:" + std::to_string(t.integer);
    case mtokeniz_string: return "str:" + std::string(strings_text(t.text));
    case mtokeniz_short_real:
    case mtokeniz_long_real:
      // Fifteen significant digits keep binary rounding noise out, so 0.0001234567 prints as
      // written, yet still expose a wrong conversion.
      std::snprintf(buf, sizeof buf, "%s:%.15g", code == mtokeniz_short_real ? "short" : "long",
                    t.real);
      return buf;
    case mtokeniz_dots: return "..";
    case mtokeniz_eof: return "eof";
    // Other tokens show their code and first character, as in "ch21:/". Code 0 appears for
    // characters such as '_' that cannot start a token of their own.
    default: std::snprintf(buf, sizeof buf, "ch%d:%c", code, t.first); return buf;
  }
}

class Tokenizer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Restores just the five comment characters. A test that changes another class has to put it
    // back itself.
    script_classes();
    mtokeniz_set_error(test_tokens(), throwing_hook);
    mtokeniz_reset(test_tokens());
  }
  void TearDown() override {
    // Done for every test, so macros defined by one test do not reach the next.
    gpmin_close_gpm(*test_tokens().macros);
    mtokeniz_set_error(test_tokens(), nullptr);
    for (uint16_t s : streams_) textin_close_text(s);
  }

  uint16_t open(const char* text) {
    uint16_t s = text_stream(text);
    streams_.push_back(s);
    return s;
  }

  // Every token of the text up to the end of input, the end left out.
  std::vector<std::string> tokens(const char* text) {
    uint16_t s = open(text);
    std::vector<std::string> out;
    // The bound keeps a tokenizer that never reaches the end from hanging the run; the overlong
    // list then fails the comparison.
    for (int guard = 0; guard < 1000; ++guard) {
      int code = mtokeniz_token(test_tokens(), s);
      if (code == mtokeniz_eof) break;
      out.push_back(shown(code));
    }
    return out;
  }

  // The lexical error that reading the whole text raises.
  lexical error_of(const char* text) {
    uint16_t s = open(text);
    try {
      for (int guard = 0; guard < 1000; ++guard)
        if (mtokeniz_token(test_tokens(), s) == mtokeniz_eof) break;
    } catch (const lexical& e) {
      return e;
    }
    // Reached when the input ends, or the bound is hit, without an error. The text matches no
    // expected message, so the caller's check fails.
    return lexical{"no error", {}};
  }

  std::vector<uint16_t> streams_;
};

using list = std::vector<std::string>;

struct token_case {
  const char* input;
  list expected;
};

TEST_F(Tokenizer, TokensOfEveryForm) {
  // In "1...3" the integer stops before two dots, ".." is taken next, and the rest reads as .3.
  // Reals are short up to six significant digits and long from seven, so 123456.7 is long; 1e36
  // and 1e-38 are long by size alone. A doubled quote stands for one quote inside a string. The
  // literals with \x01 and \x1b are split because a following 'b' would be read as another hex
  // digit.
  const token_case cases[] = {
      {"abc A_1 x9", {"id:abc", "id:A_1", "id:x9"}},
      {"_a", {"ch0:_", "id:a"}},
      {"0x1F 0X1f 0x7FFFFFFF", {"hex:31", "hex:31", "hex:2147483647"}},
      {"5x", {"int:5", "id:x"}},
      {"0xg", {"hex:0", "id:g"}},
      {"1..3", {"int:1", "..", "int:3"}},
      {"1...3", {"int:1", "..", "short:0.3"}},
      {".5 0.5 5. 5e-1 5E+0", {"short:0.5", "short:0.5", "short:5", "short:0.5", "short:5"}},
      {"1.2345678 1.5 123456.7 0.0001234567 0.000123456",
       {"long:1.2345678", "short:1.5", "long:123456.7", "long:0.0001234567", "short:0.000123456"}},
      {"1e35 1e36 1e-37 1e-38", {"short:1e+35", "long:1e+36", "short:1e-37", "long:1e-38"}},
      {"2147483647 0000000001 1000000000", {"int:2147483647", "int:1", "int:1000000000"}},
      {"6371000000.5", {"long:6371000000.5"}},
      {"0x1F.5", {"short:31.5"}},
      {"1e-999999999", {"long:0"}},
      {"'it''s' \"say \"\"hi\"\"\" 'a\"b'", {"str:it's", "str:say \"hi\"", "str:a\"b"}},
      {"'a`` b' `c'", {"str:a` b", "str:c"}},
      {"''", {"str:"}},
      {"'tab\there'", {"str:tab\there"}},
      {"a { b { c } d } e", {"id:a", "id:e"}},
      {"a /* b { c } */ e", {"id:a", "id:e"}},
      {"a { /* } */ } e", {"id:a", "id:e"}},
      {"a /* /* x */ */ e", {"id:a", "id:e"}},
      {"a /*** b ***/ e", {"id:a", "id:e"}},
      {"a ! b c\nd", {"id:a", "id:d"}},
      {"a { ! } b", {"id:a", "id:b"}},
      {"a / b", {"id:a", "ch21:/", "id:b"}},
      {"a*b", {"id:a", "ch16:*", "id:b"}},
      {"} .", {"ch36:}", "ch20:."}},
      {"# $ % & ( ) + , - : ; < = > ? @ [ \\ ] ^ | ~",
       {"ch10:#", "ch11:$",  "ch12:%", "ch13:&", "ch14:(", "ch15:)", "ch17:+", "ch18:,",
        "ch19:-", "ch22::",  "ch23:;", "ch24:<", "ch25:=", "ch26:>", "ch27:?", "ch28:@",
        "ch29:[", "ch30:\\", "ch31:]", "ch32:^", "ch33:|", "ch34:~"}},
      {"a\x01"
       "b",
       {"id:a", "ch0:\x01", "id:b"}},
      {"a\x1b"
       "b",
       {"id:a"}},
  };
  for (const token_case& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << c.input;
}

TEST_F(Tokenizer, InitialCharacterClasses) {
  // 0xe0 is the exception among the bytes from 0xa0 up shown here: it opens a string as the
  // backquote does. The comment characters have the classes SetUp gave them.
  const std::pair<int, uint8_t> cases[] = {
      {0x00, mtokeniz_efile},  {0x1b, mtokeniz_efile},   {0x01, mtokeniz_ill},
      {0x7f, mtokeniz_ill},    {0x85, mtokeniz_ill},     {0x9f, mtokeniz_ill},
      {'\t', mtokeniz_white},  {'\n', mtokeniz_white},   {' ', mtokeniz_white},
      {'\r', mtokeniz_nuline}, {'a', mtokeniz_id0},      {'Z', mtokeniz_id0},
      {0xa0, mtokeniz_id0},    {0xff, mtokeniz_id0},     {0xe0, mtokeniz_squote1},
      {'`', mtokeniz_squote1}, {'\'', mtokeniz_squote1}, {'"', mtokeniz_squote2},
      {'_', mtokeniz_id1},     {'7', mtokeniz_digid},    {'.', mtokeniz_period},
      {'~', mtokeniz_special}, {'$', mtokeniz_special},  {'{', mtokeniz_cm1a},
      {'}', mtokeniz_cm1b},    {'!', mtokeniz_cm3},      {'/', mtokeniz_cm2ac},
      {'*', mtokeniz_cm2b},
  };
  for (const auto& [c, k] : cases) EXPECT_EQ(mtokeniz_char_class(c), k) << c;
  // Bytes of UTF-8 letters from 0xa0 up are letters of names.
  EXPECT_EQ(tokens("caf\xc3\xa9 x"), (list{"id:caf\xc3\xa9", "id:x"}));
}

TEST_F(Tokenizer, ExclamationAtTheStartIsACommentToTheLineEnd) {
  // "!" is the line comment character, so the table above cannot show its token.
  EXPECT_EQ(tokens("! all of this\nx"), (list{"id:x"}));
  // The end of input closes a line comment without an error, unlike an open brace comment.
  EXPECT_EQ(tokens("x ! last line"), (list{"id:x"}));
}

TEST_F(Tokenizer, LongTokensGrowTheirText) {
  std::string name(5000, 'q');
  std::string text = name + " '" + std::string(3000, 's') + "'";
  list got = tokens(text.c_str());
  // Stops the test here on a wrong count, before the list is indexed.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "id:" + name);
  EXPECT_EQ(got[1], "str:" + std::string(3000, 's'));
}

TEST_F(Tokenizer, ManyDigitsConvertCorrectlyRounded) {
  // The 1 is the 401st decimal, so the exponent 401 brings the value to exactly 1. 1e-401 is below
  // the range of a double, so converting the digits before applying the exponent would give 0.
  std::string digits = "0." + std::string(400, '0') + "1e401";
  EXPECT_EQ(tokens(digits.c_str()), (list{"long:1"}));
  // Far past the integer limit, yet no overflow is raised because the fraction makes it a real.
  std::string wide = "1" + std::string(300, '0') + ".0";
  EXPECT_EQ(tokens(wide.c_str()), (list{"long:1e+300"}));
}

struct place_case {
  const char* input;
  std::vector<std::array<int, 2>> places;  // line, column of every token
};

TEST_F(Tokenizer, TokensStartWhereTheirFirstCharacterStands) {
  // In the second text {c} fills columns 1 to 3, putting x at 4; the second comment fills 6 to 10,
  // so 1 stands at 12, ".." at 13 and 2 at 15.
  const place_case cases[] = {
      {"ab  12\n  'x'", {{1, 1}, {1, 5}, {2, 3}}},
      {"{c}x /*c*/ 1..2", {{1, 4}, {1, 12}, {1, 13}, {1, 15}}},
      {"a\n! note\n  b", {{1, 1}, {3, 3}}},
  };
  for (const place_case& c : cases) {
    uint16_t s = open(c.input);
    for (const auto& p : c.places) {
      // The end of input has no place to compare, so an early end stops the test.
      ASSERT_NE(mtokeniz_token(test_tokens(), s), mtokeniz_eof) << c.input;
      EXPECT_EQ(test_tokens().tok.start.file, s);
      EXPECT_EQ(test_tokens().tok.start.line, p[0]) << c.input;
      EXPECT_EQ(test_tokens().tok.start.column, p[1]) << c.input;
    }
    EXPECT_EQ(mtokeniz_token(test_tokens(), s), mtokeniz_eof) << c.input;
  }
}

TEST_F(Tokenizer, GluedTellsWhetherAnythingStoodBetweenTokens) {
  // The first token counts as glued. Blanks, a comment and a line end each clear the mark, even
  // where {c} touches the stars on both sides.
  uint16_t s = open("**  * *{c}*\n*");
  std::vector<int> glued;
  while (mtokeniz_token(test_tokens(), s) != mtokeniz_eof) glued.push_back(test_tokens().tok.glued);
  EXPECT_EQ(glued, (std::vector<int>{1, 1, 0, 0, 0, 0}));
}

struct error_case {
  const char* input;
  // Compared in full, including the blank that ends "Integer overflow ".
  const char* message;
  int line, column;
};

TEST_F(Tokenizer, LexicalErrorsAndTheirPlaces) {
  // An unterminated string is reported just past its last character: the quote in "x = 'abc" is at
  // column 5, the place at 9. A comment is reported where the outermost one opens, and a number
  // out of range at its first digit. In 0x100000000.5 the ninth hex digit, at column 11, overflows
  // although a fraction follows; decimal 6371000000.5 is accepted.
  const error_case cases[] = {
      {"x = 'abc", "Unterminated String", 1, 9},
      {"x = \"abc\ny\"", "Unterminated String", 1, 9},
      {"a\n  { b\n c", "Unterminated Comment", 2, 3},
      {"  { /* } */", "Unterminated Comment", 1, 3},
      {"/* { */ }", "Unterminated Comment", 1, 1},
      {"x /* a /* b */", "Unterminated Comment", 1, 3},
      // An integer overflows at the digit that takes it past 2147483647.
      {"y = 2147483648", "Integer overflow ", 1, 14},
      {"  0x80000000", "Integer overflow ", 1, 12},
      {"0xFFFFFFFFFFFFFFFFFFFF", "Integer overflow ", 1, 10},
      {"0x100000000.5", "Integer overflow ", 1, 11},
      {"99999999999999999999", "Integer overflow ", 1, 10},
      {"z 1e999999999", "Number out of range", 1, 3},
      {"1"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000.5",
       "Number out of range", 1, 1},
  };
  for (const error_case& c : cases) {
    lexical e = error_of(c.input);
    EXPECT_EQ(e.message, c.message) << c.input;
    EXPECT_EQ(e.where.line, c.line) << c.input;
    EXPECT_EQ(e.where.column, c.column) << c.input;
  }
}

TEST_F(Tokenizer, WithoutAHookALexicalErrorIsFatal) {
  // Takes out the throwing hook from SetUp, so the error goes the fatal way, with " PARSE ERROR"
  // added to the message.
  mtokeniz_set_error(test_tokens(), nullptr);
  uint16_t s = open("'open");
  EXPECT_EQ(fatal_message([&] { mtokeniz_token(test_tokens(), s); }),
            "Unterminated String PARSE ERROR");
}

TEST_F(Tokenizer, CharacterClassesCanBeChanged) {
  // With this class a single '#' is still a token, and "##" starts a comment that ends with the
  // line.
  mtokeniz_set_char_class('#', mtokeniz_cm4);
  EXPECT_EQ(tokens("a # b ## c\nd"), (list{"id:a", "ch10:#", "id:b", "id:d"}));
  // Put back because the class table outlives the test and SetUp does not reset '#' or '$'.
  mtokeniz_set_char_class('#', mtokeniz_special);
  // The class of '_': allowed inside a name but not as its first character, so "a$b" is one name.
  mtokeniz_set_char_class('$', mtokeniz_id1);
  EXPECT_EQ(tokens("a$b"), (list{"id:a$b"}));
  mtokeniz_set_char_class('$', mtokeniz_special);
  EXPECT_EQ(mtokeniz_char_class('$'), mtokeniz_special);
}

TEST_F(Tokenizer, TraceLevelOneWritesTokensAndComments) {
  std::string path = ::testing::TempDir() + "mtokeniz_trace.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  mtokeniz_trace = 1;
  list got = tokens("a {c} 1");
  // The level is global, so it goes back to 0 before the trace is closed and other tests run.
  mtokeniz_trace = 0;
  debug_debug_off();
  EXPECT_EQ(got, (list{"id:a", "int:1"}));
  // The brace has a START TOKEN but no RETURN TOKEN, since the comment is skipped within the same
  // call that returns 1. The last line is the end of input, which the token list leaves out.
  EXPECT_EQ(read_file(path),
            "START TOKEN char=a class=ID0\nRETURN TOKEN 2\nSTART TOKEN char={ class=CM1A\n"
            "COMMENT1 1\nEND COMMENT1 1\nSTART TOKEN char=1 class=DIGID\n"
            "PACKNUM first=1, tokenint=1, baseval=10\nRETURN TOKEN 3\nRETURN TOKEN 1\n");
  std::remove(path.c_str());
}

TEST_F(Tokenizer, MacroExpansionFeedsTheTokens) {
  gpmin_init_gpm(*test_tokens().macros);
  // The definition itself yields no text, so the first token is a; #(X) is then read as if 3.5
  // stood there.
  EXPECT_EQ(tokens("#(DEF,X,<3.5>)a=#(X)"), (list{"id:a", "ch25:=", "short:3.5"}));
  // A line comment that starts inside an expansion runs on to the end of the line.
  EXPECT_EQ(tokens("#(DEF,C,<a ! b>)#(C) c\nd"), (list{"id:a", "id:d"}));
  // The expansion joins the text around it: "1..1" splits into integer, dots and integer just as
  // when typed.
  EXPECT_EQ(tokens("#(DEF,N,<1>)#(N)..#(N)"), (list{"int:1", "..", "int:1"}));
}

}  // namespace
