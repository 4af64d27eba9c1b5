// Symbol reader: reserved words and names in any case, switched words, joined operators,
// literals, #INCLUDE and #BODY with their places and refusals, and the error reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rdpde_fixture.h"
#include "script/mtokeniz.h"

namespace {

// One symbol as text: its name, and the value it carries.
struct read_symbol {
  // The symbol's name, with a colon and the value for names, numbers and strings; a code outside
  // the name table shows as ? and the number, such as ?0.
  std::string shown;
  textloc where;
  uint8_t character;
  symtab_idrec* ident;
};

// Turns a stream into a list of readable symbols for comparison. next reads one symbol, read_all
// repeats it after selecting the input, and the symbols helpers keep just the text; read_error
// runs the same loop and returns the report that stopped it.
class SymbolReader : public ReaderTest {
 protected:
  read_symbol next() {
    ppde_item item{};
    uint16_t s = rdpde_readsymbol(test_context(), item);
    // The item keeps the code in a byte while the call returns 16 bits, so the comparison is made
    // on the low byte.
    EXPECT_EQ(item.value.symbol, static_cast<uint8_t>(s));
    std::string shown = s >= 1 && s <= ppde_tables_symbol_count ? ppde_tables_symbol_names[s]
                                                                : "?" + std::to_string(s);
    char buf[64];
    if (s == 2 || s == 37 || s == 38)
      shown += ":" + std::string(strings_text(item.value.ident->name));
    if (s == 3) shown += ":" + std::to_string(item.value.integer);
    if (s == 5) shown += ":" + std::string(strings_text(item.value.text));
    if (s == 6) {
      std::snprintf(buf, sizeof buf, ":%g", item.value.real);
      shown += buf;
    }
    // Adopting puts a fresh name into the table before the next read, which is why a second temp
    // finds the record of the first.
    adopt(item);
    read_symbol r{shown, item.value.position, item.value.character, item.value.ident};
    strings_free(item.value.text);
    return r;
  }

  // The symbols of a stream up to and including <eof>.
  std::vector<read_symbol> read_all(uint16_t s) {
    rdpde_select_input(test_context(), s, &problem_->sym->ids);
    rdpde_init_symbol(test_context());
    std::vector<read_symbol> out;
    // A reader that never reached the end symbol would loop for ever; after 500 symbols the list
    // is returned as it is and the comparison fails.
    for (int guard = 0; guard < 500; ++guard) {
      out.push_back(next());
      if (out.back().shown == "<eof>") break;
    }
    return out;
  }

  std::vector<std::string> symbols_of(uint16_t s) {
    std::vector<std::string> out;
    for (const read_symbol& r : read_all(s)) out.push_back(r.shown);
    return out;
  }

  std::vector<std::string> symbols(const std::string& text) {
    return symbols_of(stream("s.pde", text));
  }

  caught_error read_error(uint16_t s) {
    return error_of([&] { read_all(s); });
  }
};

using list = std::vector<std::string>;

TEST_F(SymbolReader, ReservedWordsAndNamesInAnyCase) {
  EXPECT_EQ(symbols("select Select SELECT sElEcT mesh_spacing End"),
            (list{"SELECT", "SELECT", "SELECT", "SELECT", "MESH_SPACING", "END", "<eof>"}));
  // Names are upper-cased too: one name, one record, however it is written.
  std::vector<read_symbol> r = read_all(stream("n.pde", "Temp temp TEMP"));
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].shown, "<ident>:TEMP");
  EXPECT_EQ(r[1].ident, r[0].ident);
  EXPECT_EQ(r[2].ident, r[0].ident);
}

TEST_F(SymbolReader, UndeclaredNamesGoWithTheirInput) {
  // The reader is called directly here, not through next, so nothing adopts the two names and they
  // stay fresh.
  uint16_t s = stream("u.pde", "alpha beta");
  rdpde_select_input(test_context(), s, &problem_->sym->ids);
  rdpde_init_symbol(test_context());
  for (int k = 0; k < 2; ++k) {
    ppde_item item{};
    EXPECT_EQ(rdpde_readsymbol(test_context(), item), 2);
    EXPECT_EQ(item.value.ident->kind, symtab_idkind::nullid);
  }
  EXPECT_EQ(symtab_fresh_count(), 2);  // no action declared them
  // Selecting an input drops the fresh records left by the one before, so pointers to them must
  // not be kept across it.
  rdpde_select_input(test_context(), s, &problem_->sym->ids);
  EXPECT_EQ(symtab_fresh_count(), 0);
}

TEST_F(SymbolReader, SwitchedWords) {
  // Both words start switched off and read as plain names. The switch takes the word in any case
  // but without the @ of its symbol name, so enabling @VOLJ changes nothing.
  EXPECT_EQ(symbols("lambda volj"), (list{"<ident>:LAMBDA", "<ident>:VOLJ", "<eof>"}));
  rdpde_enable_name("Lambda");
  EXPECT_EQ(symbols("lambda"), (list{"@LAMBDA", "<eof>"}));
  rdpde_disable_name("LAMBDA");
  EXPECT_EQ(symbols("LAMBDA"), (list{"<ident>:LAMBDA", "<eof>"}));
  rdpde_enable_name("@VOLJ");
  EXPECT_EQ(symbols("volj"), (list{"<ident>:VOLJ", "<eof>"}));
}

TEST_F(SymbolReader, SwitchingAWordLeavesItsHashTwinAlone) {
  // The test rests on this collision: a switch that went by the hash alone would turn NEUMANN off
  // together with NATURAL.
  ASSERT_EQ(strings_hashfn("NATURAL"), strings_hashfn("NEUMANN"));
  rdpde_disable_name("natural");
  EXPECT_EQ(symbols("natural neumann"), (list{"<ident>:NATURAL", "NEUMANN", "<eof>"}));
  rdpde_enable_name("natural");
  EXPECT_EQ(symbols("natural neumann"), (list{"NATURAL", "NEUMANN", "<eof>"}));
}

TEST_F(SymbolReader, OperatorsAreJoinedOnlyFromAdjacentCharacters) {
  EXPECT_EQ(symbols("a**b a* *b a*\n*b"),
            (list{"<ident>:A", "<power>", "<ident>:B", "<ident>:A", "<times>", "<times>",
                  "<ident>:B", "<ident>:A", "<times>", "<times>", "<ident>:B", "<eof>"}));
  // Pairs that form no operator stay apart: <> gives less-than and greater-than, and the spaced <
  // = gives two symbols where <= gives one.
  EXPECT_EQ(symbols("<= < = >= > = <> = ="),
            (list{"<leq>", "<ltn>", "<equal>", "<geq>", "<gtr>", "<equal>", "<ltn>", "<gtr>",
                  "<equal>", "<equal>", "<eof>"}));
  std::vector<read_symbol> r = read_all(stream("o.pde", "  **"));
  // A joined operator carries its first character and the column where it begins, 3 after two
  // blanks.
  EXPECT_EQ(r[0].character, '*');
  EXPECT_EQ(r[0].where.column, 3);
}

TEST_F(SymbolReader, LiteralsAndSingleCharacters) {
  EXPECT_EQ(symbols("0x1F 12 2.5 .5e1 'it''s' \"x\""),
            (list{"<integer>:31", "<integer>:12", "<float>:2.5", "<float>:5", "<string>:it's",
                  "<string>:x", "<eof>"}));
  EXPECT_EQ(symbols("$ % & ( ) + , - . / : ; ? @ [ \\ ] ^ | ~ #x"),
            (list{"<dollar>",   "<percent>", "<and>",   "(",         ")",    "<plus>",
                  ",",          "<minus>",   ".",       "<divide>",  ":",    ";",
                  "<question>", "<at>",      "[",       "<back>",    "]",    "^",
                  "<or>",       "<tilde>",   "<sharp>", "<ident>:X", "<eof>"}));
  // Tokens without a symbol: two periods, an illegal character.
  EXPECT_EQ(symbols("1..2 \x01"), (list{"<integer>:1", "?0", "<integer>:2", "?0", "<eof>"}));
}

TEST_F(SymbolReader, NamesAreClassifiedByTheTables) {
  // The kind in the record decides the symbol: an arraynam reads as an array identifier and an
  // fparamnam as a function identifier, while X, unknown to the table, is a plain name.
  symtab_idrec* arr = symtab_newidrec("ARR");
  symtab_defineid(arr, symtab_idkind::arraynam, 1, 0, 0, nullptr);
  symtab_enterid(problem_->sym->ids.root(1), arr);
  symtab_idrec* f = symtab_newidrec("F");
  symtab_defineid(f, symtab_idkind::fparamnam, 1, 0, 0, nullptr);
  symtab_enterid(problem_->sym->ids.root(1), f);
  EXPECT_EQ(symbols("sin(x) div arr f"),
            (list{"<func.ident>:SIN", "(", "<ident>:X", ")", "<func.ident>:DIV",
                  "<array.ident>:ARR", "<func.ident>:F", "<eof>"}));
  // Declared between two reads, a name is an array from the next token on.
  rdpde_select_input(test_context(), stream("q.pde", "q q"), &problem_->sym->ids);
  read_symbol first = next();
  EXPECT_EQ(first.shown, "<ident>:Q");
  // next has adopted Q, so the second q finds this same record; its kind is looked up when that
  // token is read, not ahead of it.
  first.ident->kind = symtab_idkind::arraynam;
  EXPECT_EQ(next().shown, "<array.ident>:Q");
}

TEST_F(SymbolReader, PlacesCarryTheFileLineAndColumn) {
  uint16_t s = stream("p.pde", "a  bb\n\n   'str' 7");
  std::vector<read_symbol> r = read_all(s);
  ASSERT_EQ(r.size(), 5u);
  const int places[][2] = {{1, 1}, {1, 4}, {3, 4}, {3, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].where.file, s);
    EXPECT_EQ(r[i].where.line, places[i][0]) << r[i].shown;
    EXPECT_EQ(r[i].where.column, places[i][1]) << r[i].shown;
  }
}

std::string file_name(uint16_t s) {
  const strings* name = textin_text_name(s);
  std::string n = name != nullptr ? strings_text(*name) : "";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  return n.substr(n.rfind('/') + 1);
}

TEST_F(SymbolReader, NestedIncludesReturnToTheIncluder) {
  // The d after the directive checks that the includer's place is restored: the quoted name fills
  // columns 12 to 25, so d stands at 27.
  write("inc1.pde", "c #INCLUDE \"sub/inc2.pde\" d");
  write("sub/inc2.pde", "\n  e");
  uint16_t s = stream("main.pde", "a\n#include 'inc1.pde'\nb");
  std::vector<read_symbol> r = read_all(s);
  const char* names[] = {"<ident>:A", "<ident>:C", "<ident>:E", "<ident>:D", "<ident>:B", "<eof>"};
  const char* files[] = {"main.pde", "inc1.pde", "inc2.pde", "inc1.pde", "main.pde"};
  const int places[][2] = {{1, 1}, {1, 1}, {2, 3}, {1, 27}, {3, 1}};
  ASSERT_EQ(r.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i].shown, names[i]);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(file_name(r[i].where.file), files[i]) << i;
    EXPECT_EQ(r[i].where.line, places[i][0]) << i;
    EXPECT_EQ(r[i].where.column, places[i][1]) << i;
  }
  EXPECT_NE(r[1].where.file, s);
  EXPECT_NE(r[2].where.file, r[1].where.file);
}

TEST_F(SymbolReader, IncludePathsAsWrittenThenInTheProblemDirectory) {
  // both.pde exists in two places: the working directory wins over the problem directory, which
  // serves as the fallback for only_here.pde.
  write("only_here.pde", "fromproblemdir");
  write("both.pde", "problemcopy");
  write("elsewhere/both.pde", "workingcopy");
  write("abs.pde", "absolute");
  uint16_t s = stream(
      "main.pde", "#INCLUDE 'only_here.pde' #INCLUDE 'both.pde' #INCLUDE '" + dir_ + "/abs.pde'");
  ASSERT_EQ(::chdir((dir_ + "/elsewhere").c_str()), 0);
  EXPECT_EQ(symbols_of(s),
            (list{"<ident>:FROMPROBLEMDIR", "<ident>:WORKINGCOPY", "<ident>:ABSOLUTE", "<eof>"}));
}

struct include_error {
  const char* main;
  const char* message;
  const char* file;
  int line, column;
};

TEST_F(SymbolReader, AMissingIncludeFileIsNamedWhole) {
  const std::string name = std::string(400, 'q') + ".inc";
  std::string text = "a #INCLUDE '" + name + "'";
  caught_error e = read_error(stream("main.pde", text.c_str()));
  EXPECT_EQ(e.message, "Missing include file " + name);
}

TEST_F(SymbolReader, IncludeErrorsAtTheirPlaces) {
  write("self.pde", "x\n  #INCLUDE 'self.pde'");
  write("ping.pde", "#INCLUDE 'pong.pde'");
  write("pong.pde", "y #INCLUDE 'ping.pde'");
  // The main stream counts as no level: it opens d1 and the chain reaches d5 as the fifth, whose
  // own directive is then refused. d6 exists, so the cause is the depth and not a missing file.
  for (int k = 1; k <= 6; ++k)
    write("d" + std::to_string(k) + ".pde", "#INCLUDE 'd" + std::to_string(k + 1) + ".pde'");
  write("d7.pde", "deepest");
  write("bad.inc", "ok\n  'open");
  write("d6.pde", "six");
  // A bad name is reported at the name, excess depth at the directive. An open string is placed at
  // its line's end but an open comment at its start. The overflow lies at column 12, the tenth
  // digit, where 9999999999 no longer fits 32 bits.
  const include_error cases[] = {
      {"a #INCLUDE 'missing.pde'", "Missing include file missing.pde", "main.pde", 1, 12},
      {"a #INCLUDE x", "File name expected after #INCLUDE", "main.pde", 1, 12},
      {"a\n#INCLUDE", "File name expected after #INCLUDE", "main.pde", 2, 10},
      {"#INCLUDE ''", "Missing include file ", "main.pde", 1, 10},
      {"#INCLUDE 'self.pde'", "File includes itself", "self.pde", 2, 12},
      {"#INCLUDE 'ping.pde'", "File includes itself", "pong.pde", 1, 12},
      {"#INCLUDE 'd1.pde'", "Include nesting too deep", "d5.pde", 1, 1},
      {"#BODY", "#BODY belongs once in a configuration file", "main.pde", 1, 1},
      {"x 'open", "Unterminated String", "main.pde", 1, 8},
      {"x 99999999999", "Integer overflow ", "main.pde", 1, 12},
      {"x\n { comment", "Unterminated Comment", "main.pde", 2, 2},
      {"x #INCLUDE 'bad.inc' y", "Unterminated String", "bad.inc", 2, 8},
  };
  for (const include_error& c : cases) {
    caught_error e = read_error(stream("main.pde", c.main));
    EXPECT_EQ(e.message, c.message) << c.main;
    EXPECT_EQ(file_name(e.where.file), c.file) << c.main;
    EXPECT_EQ(e.where.line, c.line) << c.main;
    EXPECT_EQ(e.where.column, c.column) << c.main;
    // One fault makes one report, and the count starts again between cases; otherwise the second
    // case would show 2.
    EXPECT_EQ(rdpde_error_count(test_context()), 1) << c.main;
  }
}

TEST_F(SymbolReader, FiveLevelsOfIncludeAreAllowed) {
  for (int k = 1; k <= 4; ++k)
    write("e" + std::to_string(k) + ".pde", "#INCLUDE 'e" + std::to_string(k + 1) + ".pde'");
  write("e5.pde", "bottom");
  // Five nested files are the limit that d5 runs into above; the name after the directive shows
  // that the five are left again.
  EXPECT_EQ(symbols("#INCLUDE 'e1.pde' top"), (list{"<ident>:BOTTOM", "<ident>:TOP", "<eof>"}));
}

TEST_F(SymbolReader, BodyPlacesTheScriptIntoTheConfigurationOnce) {
  problem_->scr->script = stream("main.pde", "s1\ns2");
  problem_->scr->cfg = stream("main.cfg", "a\n#BODY\nb");
  std::vector<read_symbol> r = read_all(problem_->scr->cfg);
  ASSERT_EQ(r.size(), 5u);
  const char* names[] = {"<ident>:A", "<ident>:S1", "<ident>:S2", "<ident>:B", "<eof>"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].shown, names[i]);
  EXPECT_EQ(r[2].where.file, problem_->scr->script);
  EXPECT_EQ(r[2].where.line, 2);
  EXPECT_EQ(r[3].where.file, problem_->scr->cfg);

  problem_->scr->cfg = stream("twice.cfg", "#BODY\n  #BODY");
  caught_error e = read_error(problem_->scr->cfg);
  EXPECT_EQ(e.message, "#BODY belongs once in a configuration file");
  EXPECT_EQ(e.where.file, problem_->scr->cfg);
  EXPECT_EQ(e.where.line, 2);
  EXPECT_EQ(e.where.column, 3);

  // A script that holds #BODY itself would read itself again.
  problem_->scr->script = stream("main2.pde", "x #BODY");
  problem_->scr->cfg = stream("main2.cfg", "#BODY");
  // The configuration's single #BODY has already opened the script, so the one inside the script
  // counts as the second and the place lies in the script.
  e = read_error(problem_->scr->cfg);
  EXPECT_EQ(e.message, "#BODY belongs once in a configuration file");
  EXPECT_EQ(e.where.file, problem_->scr->script);
  EXPECT_EQ(e.where.column, 3);
}

TEST_F(SymbolReader, SyntaxAndMacroErrorsArePlaced) {
  caught_error e = error_of([] {
    ppde_item got{};
    got.value.position = textloc{3, 7, 12};
    rdpde_rpterror(test_context(), 5, got, 47);
  });
  EXPECT_EQ(e.message, "Illegal Symbol");
  EXPECT_EQ(e.where.file, 3);
  EXPECT_EQ(e.where.line, 12);
  EXPECT_EQ(e.where.column, 7);

  gpmin_init_gpm(test_macros());
  // The division of 1 by 0 is found inside the call, but the place is the # that opens the outer
  // call, column 5.
  uint16_t s = stream("m.pde", "x\n  y #(BAR,/,#(BIN,1),#(BIN,0))");
  e = read_error(s);
  EXPECT_EQ(e.message, "Macro error 12: division by zero in BAR");
  EXPECT_EQ(e.where.file, s);
  EXPECT_EQ(e.where.line, 2);
  EXPECT_EQ(e.where.column, 5);
  // The problem keeps going after the report: the next input reads cleanly.
  EXPECT_EQ(symbols("#(DEF,K,<**>)2#(K)3"),
            (list{"<integer>:2", "<power>", "<integer>:3", "<eof>"}));
}

}  // namespace
