// Macro processor: expansion of calls, builtins, scoping and quoting, and every macro error
// reported at the place of the call instead of ending the program.
#include "script/gpmin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/textin.h"
#include "runtime/debug.h"
#include "test_support.h"

namespace {

// Carries a reported macro error out of the processor to the test. The text is held as a
// std::string, so it outlives the processor's own buffer once the throw has unwound it.
struct macro_error {
  std::string message;
  textloc where;
};

// Throwing ends the expansion at the point of the error, so one input yields one error, and
// control goes straight to the catch in error_of.
[[noreturn]] void throwing_hook(void*, const char* message, const textloc& where) {
  throw macro_error{message, where};
}

class MacroProcessor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is set once per test. The table tests call gpmin_init_gpm again without setting it
    // again, so they rely on it surviving a new start.
    gpmin_set_error(macros_, throwing_hook);
    gpmin_init_gpm(macros_);
  }
  void TearDown() override {
    gpmin_close_gpm(macros_);
    gpmin_set_error(macros_, nullptr);
    // Streams are closed here and not in expand, because an error thrown in mid-read leaves expand
    // before it could close its own.
    for (uint16_t s : streams_) textin_close_text(s);
  }

  uint16_t open(const char* text) {
    strings name{};
    strings_copyto(name, "macro");
    uint16_t s = textin_preset_text(name, false, text);
    strings_free(name);
    streams_.push_back(s);
    return s;
  }

  // Every character the tokenizer would get, line ends shown as "|".
  std::string expand(const char* text) {
    uint16_t s = open(text);
    std::string out;
    // A character of 0 marks the end of the input. The size bound stops an expansion that goes on
    // producing characters, so a faulty macro fails the comparison instead of hanging the test.
    for (int c = gpmin_next_mchar(macros_, s); c != 0 && out.size() < 100000;
         c = gpmin_next_mchar(macros_, s))
      out += c == textin_line_end ? '|' : static_cast<char>(c);
    return out;
  }

  // An input that expands without error gives the message "no error" and an empty place, so a row
  // expecting an error fails on its message. Whatever was expanded before the error is lost.
  macro_error error_of(const char* text) {
    try {
      expand(text);
    } catch (const macro_error& e) {
      return e;
    }
    return macro_error{"no error", {}};
  }

  gpmin_state macros_{};
  std::vector<uint16_t> streams_;
};

struct expansion {
  const char* input;
  const char* output;
};

TEST_F(MacroProcessor, ExpandsCalls) {
  // SWAP puts its second argument first, giving "ba", and %0 is the name as the call spells it,
  // hence the "n" of "ban". DEF strips one pair of brackets from <<a>>, so VAL shows the stored
  // <a>, while calling Q strips the second pair and gives a. 7 and 2 give quotient 3 and remainder
  // 1, printed together as "31".
  const expansion cases[] = {
      {"#(DEF,X,<3.5>)v = #(X) + #(x)", "v = 3.5 + 3.5|"},
      {"#(DEC,#(BAR,+,#(BIN,2),#(BIN,3)))", "5|"},
      {"#(DEC,#(BAR,-,#(BIN,2),#(BIN,5)))", "-3|"},
      {"#(DEC,#(BAR,*,#(BIN,-7),#(BIN,6)))", "-42|"},
      {"#(DEC,#(BAR,/,#(BIN,7),#(BIN,2)))#(DEC,#(BAR,R,#(BIN,7),#(BIN,2)))", "31|"},
      {"#(DEC,#(BIN, - 1 2))", "-12|"},
      {"#(DEC,#(BIN,32767))#(DEC,#(BIN,-32768))", "32767-32768|"},
      {"a#b #INCLUDE 'x' (p,q) <r> %", "a#b #INCLUDE 'x' (p,q) <r> %|"},
      {"#(DEF,SWAP,<%2%1>)#(SWAP,a,b)#(DEF,N,<%0>)#(n)", "ban|"},
      {"#(DEF,Q,<<a>>)#(Q)/#(VAL,Q)", "a/<a>|"},
      {"#(DEF,L,<(1,2)>)#(L)", "(1,2)|"},
      {"#(DEF,X,abc)#(REDEF,X,xy)#(X)", "xy|"},
      {"#(EQ,a,a,yes,no)#(EQ,a,b,yes,no)", "yesno|"},
      {"#(DEF,X,<a#(Y)b>)#(VAL,X)", "a#(Y)b|"},
      // A definition made inside a call goes when the call ends; the call of an undefined
      // name stays as it was collected.
      {"#(DEF,OUT,<#(DEF,IN,7)#(IN)>)#(OUT)#(IN)", "7#(IN)|"},
      {"#(DEF,X,1)#(DEF,X,2)#(X)", "2|"},
      {"#(SYNTAX,<$ [ ; ] ~ { }>)$[DEF;X;{1;2}]$[X] #(X)", "1;2 #(X)|"},
      {"#(DEF,F,<[%1]>)#(F,#(F,x))", "[[x]]|"},
      {"#(DEF,X,<a\nb>)#(X)", "a|b|"},
      // Binary numbers are cells of a value like any other, -1 too.
      {"#(DEF,M,#(BIN,-1))#(DEC,#(M))#(DEF,Z,#(BIN,0))#(DEC,#(Z))", "-10|"},
  };
  for (const expansion& c : cases) {
    // A new start drops the names defined by the row before and restores the special characters,
    // which the SYNTAX row changes; the rows after it use # and parentheses again.
    gpmin_init_gpm(macros_);
    EXPECT_EQ(expand(c.input), c.output) << c.input;
  }
}

TEST_F(MacroProcessor, OffPassesEveryCharacter) {
  // TearDown closes the same state a second time, so closing has to be harmless when the processor
  // is already off.
  gpmin_close_gpm(macros_);
  EXPECT_EQ(expand("#(DEF,X,1)#(X)"), "#(DEF,X,1)#(X)|");
}

TEST_F(MacroProcessor, OutsideDefinitionsAreFound) {
  gpmin_gpm_def(macros_, "W", "zz");
  // Defined as W and called as w: names match whatever their case.
  EXPECT_EQ(expand("#(w)"), "zz|");
}

TEST_F(MacroProcessor, GivenBackCharactersComeAgain) {
  uint16_t s = open("#(DEF,X,ab)#(X)c");
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'a');
  // The character given back here came from an expansion, the c further down from the input
  // itself; both must come again.
  gpmin_munget(macros_, s);
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'a');
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'b');
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'c');
  gpmin_munget(macros_, s);
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'c');
  EXPECT_EQ(gpmin_next_mchar(macros_, s), textin_line_end);
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 0);
  // Giving back after the end must not bring the line end again: the next read is still 0.
  gpmin_munget(macros_, s);
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 0);
}

TEST_F(MacroProcessor, NextLineSkipsTheExpansionUpToALineEnd) {
  uint16_t s = open("#(DEF,X,<a\nb>)#(X)c\nd");
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'a');
  // The first skip ends at the newline inside the value of X, so b comes next. The second drops
  // the c left on the source line and reaches d. The last finds no further line and returns false.
  EXPECT_TRUE(gpmin_next_mline(macros_, s));
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'b');
  EXPECT_TRUE(gpmin_next_mline(macros_, s));
  EXPECT_EQ(gpmin_next_mchar(macros_, s), 'd');
  EXPECT_FALSE(gpmin_next_mline(macros_, s));
}

struct error_case {
  const char* input;
  const char* message;
  int line, column;  // of the outermost call
};

TEST_F(MacroProcessor, ErrorsAreReportedAtTheCall) {
  // In the first row the fault lies in the value of A, but column 16 is that of the enclosing call
  // of B. REDEF has only the room of the present value: after abc shrinks to xy, uvw no longer
  // fits. 300*300 = 90000 and -32768/-1 = 32768 both exceed 32767. A BIN result must pass through
  // DEC before it reaches the output.
  const error_case cases[] = {
      {"#(DEF,A,<a)>)x #(B,#(A))", "Macro error 1: unmatched )", 1, 16},
      {"#(X,%1)", "Macro error 2: unquoted %", 1, 1},
      {"  #(DEF,A,<%x>)#(A)", "Macro error 3: bad arg number in A", 1, 16},
      {"#(DEF,A,<%3>)#(A,1)", "Macro error 4: no arg #3 in call of A", 1, 14},
      {"#(EQ,a,b,c)", "Macro error 4: no arg #4 in call of EQ", 1, 1},
      {"#(DEF,A,<#(B,>)#(A)", "Macro error 5: terminator in A arg list for B", 1, 16},
      {"ok\n#(DEF,X", "Macro error 5: terminator in input arg list for DEF", 2, 1},
      {"#(VAL,NONE)", "Macro error 7: undefined name NONE", 1, 1},
      {"#(REDEF,NONE,1)", "Macro error 7: undefined name NONE", 1, 1},
      {"#(DEF,X,<abc", "Macro error 8: unmatched < ", 1, 1},
      {"#(DEF,X,a)#(REDEF,X,abc)", "Macro error 9: update too long for X", 1, 11},
      {"#(DEF,X,abc)#(REDEF,X,xy)#(REDEF,X,uvw)", "Macro error 9: update too long for X", 1, 26},
      {"#(BIN,1x)", "Macro error 10: illegal digit in number 1x", 1, 1},
      {"#(BIN,1-2)", "Macro error 10: illegal digit in number 1-2", 1, 1},
      {"#(BAR,/,#(BIN,1),#(BIN,0))", "Macro error 12: division by zero in BAR", 1, 1},
      {"#(BAR,R,#(BIN,1),#(BIN,0))", "Macro error 12: division by zero in BAR", 1, 1},
      {"#(BIN,32768)", "Macro error 13: number out of range in BIN", 1, 1},
      {"#(BIN,-99999999999999999999)", "Macro error 13: number out of range in BIN", 1, 1},
      {"#(BAR,*,#(BIN,300),#(BIN,300))", "Macro error 13: number out of range in BAR", 1, 1},
      {"#(BAR,/,#(BIN,-32768),#(BIN,-1))", "Macro error 13: number out of range in BAR", 1, 1},
      {"#(BIN,0)", "Macro error 13: number out of range in output", 1, 1},
      {"#(DEC)", "Macro error 4: no arg #1 in call of DEC", 1, 1},
      {"#(DEF,L,<#(L)>)\n  #(L)", "Macro error 14: macro nesting too deep in L", 2, 3},
      {"#(DEF,L,<x#(L)>)#(L)", "Macro error 14: macro nesting too deep in L", 1, 17},
  };
  for (const error_case& c : cases) {
    gpmin_init_gpm(macros_);
    macro_error e = error_of(c.input);
    EXPECT_EQ(e.message, c.message) << c.input;
    EXPECT_EQ(e.where.line, c.line) << c.input;
    EXPECT_EQ(e.where.column, c.column) << c.input;
  }
}

// Names in macro errors are shown whole, however long.
TEST_F(MacroProcessor, LongNamesInErrorsAreNotCut) {
  const std::string name(150, 'N');
  // The three inputs make the long name pass through different messages: an undefined name, a
  // value asking for %2 when one argument is given, and a call that the input ends before closing.
  const std::string inputs[] = {"#(VAL," + name + ")", "#(DEF," + name + ",<%2>)#(" + name + ",a)",
                                "#(" + name + ",a"};
  const std::string messages[] = {"Macro error 7: undefined name " + name,
                                  "Macro error 4: no arg #2 in call of " + name,
                                  "Macro error 5: terminator in input arg list for " + name};
  for (int k = 0; k < 3; ++k) {
    gpmin_init_gpm(macros_);
    EXPECT_EQ(error_of(inputs[k].c_str()).message, messages[k]) << k;
  }
}

TEST_F(MacroProcessor, ARunawayExpansionStopsAtTheStackLimit) {
  // Each level doubles its argument, so the stack fills long before the depth limit.
  macro_error e = error_of("#(DEF,D,<#(D,%1%1)>)#(D,x)");
  // Only the start of the message is compared, so text after the name is allowed. The definition
  // takes 20 columns, which puts the call at 21.
  EXPECT_EQ(e.message.rfind("Macro error 11: stack full in D", 0), 0u) << e.message;
  EXPECT_EQ(e.where.column, 21);
}

TEST_F(MacroProcessor, AnExponentialExpansionStopsAtTheCallLimit) {
  // Each macro calls the one below twice and nothing is produced: neither the depth nor the
  // stack limit is reached, but 2^40 calls would never end.
  std::string text = "#(DEF,A0,<>)";
  // A1 calls A0 twice, A2 calls A1 twice, and so on, so calling A40 would reach A0 2^40 times
  // while nesting only about 40 deep.
  for (int i = 1; i <= 40; ++i)
    text += "#(DEF,A" + std::to_string(i) + ",<#(A" + std::to_string(i - 1) + ")#(A" +
            std::to_string(i - 1) + ")>)";
  text += "\n #(A40)";
  macro_error e = error_of(text.c_str());
  EXPECT_EQ(e.message.rfind("Macro error 15: too many calls in A", 0), 0u) << e.message;
  EXPECT_EQ(e.where.line, 2);
  EXPECT_EQ(e.where.column, 2);
  // A long but finite expansion of the same kind is not cut: 2^15 calls.
  gpmin_init_gpm(macros_);
  // The definitions stay as they are and only the final call changes; A40 is called nowhere else
  // in the text.
  text.replace(text.rfind("#(A40)"), 6, "#(A15)");
  EXPECT_EQ(error_of(text.c_str()).message, "no error");
}

TEST_F(MacroProcessor, TraceWritesEveryAppliedCall) {
  std::string path = ::testing::TempDir() + "gpmin_trace.dbg";
  ASSERT_TRUE(debug_debug_on(path.c_str()));
  // The call that turns tracing on is not in the expected file, the one that turns it off is, and
  // the DEC and BIN after it are not. BIN precedes DEC because arguments are expanded before the
  // call that takes them.
  std::string out = expand("#(TRACE,+)#(DEC,#(BIN,12))#(TRACE,-)#(DEC,#(BIN,3))");
  // Debug output is turned off before the file is read back and removed.
  debug_debug_off();
  EXPECT_EQ(out, "123|");
  // The binary number in the argument of DEC is no character.
  EXPECT_EQ(read_file(path), "#(BIN,12)\n#(DEC,?)\n#(TRACE,-)\n");
  std::remove(path.c_str());
}

TEST_F(MacroProcessor, WorksAgainAfterAnError) {
  EXPECT_EQ(error_of("#(BIN,x)").message, "Macro error 10: illegal digit in number x");
  // There is no new start between the two inputs, unlike in the tables above: the processor itself
  // must drop the abandoned call when an error is thrown out of it.
  EXPECT_EQ(expand("#(DEC,#(BIN,4))"), "4|");
}

}  // namespace
