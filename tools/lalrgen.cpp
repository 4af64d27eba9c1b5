// lalrgen: builds the parser tables of the problem language from script/grammar.txt.
// Usage: lalrgen GRAMMAR OUTPUT.cpp [SYMBOLS.h ACTIONS.h] — writes the tables and reports
// every conflict it resolves; with the two headers also the enum of the terminal symbols and
// the declarations of the action routines, whose table by action code then goes into
// OUTPUT.cpp. An action code stands for one routine and a routine for one code; a grammar
// that binds either way twice fails, naming both lines.
//
// The automaton is LR(0) with LALR(1) look-ahead sets. A transition whose target would hold a
// single complete item becomes a read-reduce pair (shift and reduce in one step), so such
// states do not exist in the tables. Each remaining state reduces at most one production, on
// its look-ahead set; symbols it also shifts are shifted (the engine scans pairs first), and
// each such overlap is reported as a resolved shift/reduce conflict. The grammar states how
// many resolved conflicts it expects (%conflicts N); any other number fails the build, so a
// grammar change that adds or removes one is seen and its resolution checked.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int first_nonterminal = 153;
constexpr int name_room = 15;        // characters of a symbol name in the table
constexpr int lookahead_bits = 160;  // symbols a look-ahead set can hold
constexpr int end_symbol = 1;        // <eof> also ends the augmented start production

struct production {
  int number = 0;
  int lhs = 0;
  std::vector<int> rhs;
  int code = 0;
  std::string routine;
  int line = 0;
};

struct grammar {
  std::map<std::string, int> symbol_of;
  std::map<int, std::string> name_of;
  int error_symbol = -1;
  int expected_conflicts = -1;  // from the %conflicts line
  int conflicts_line = 0;
  int last_symbol = 0;
  int last_terminal = 0;
  std::vector<production> prods;  // prods[0] is the augmented start production
  std::map<int, std::vector<int>> by_lhs;
};

[[noreturn]] void die(const std::string& file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
  std::exit(1);
}

bool is_identifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Every action code names one routine and every routine one code: the engine's table by
// code is then a function, and no routine is reached under two codes.
void check_bindings(const std::string& path, const grammar& g) {
  std::map<int, const production*> by_code;
  std::map<std::string, const production*> by_routine;
  for (size_t i = 1; i < g.prods.size(); ++i) {
    const production& p = g.prods[i];
    if (p.code == 0) continue;
    if (!is_identifier(p.routine))
      die(path, p.line, "action code " + std::to_string(p.code) + " names no routine");
    auto [c, fresh_code] = by_code.emplace(p.code, &p);
    if (!fresh_code && c->second->routine != p.routine)
      die(path, p.line,
          "action code " + std::to_string(p.code) + " bound to " + p.routine + " here and to " +
              c->second->routine + " on line " + std::to_string(c->second->line));
    auto [r, fresh_routine] = by_routine.emplace(p.routine, &p);
    if (!fresh_routine && r->second->code != p.code)
      die(path, p.line,
          "routine " + p.routine + " bound to action code " + std::to_string(p.code) +
              " here and to " + std::to_string(r->second->code) + " on line " +
              std::to_string(r->second->line));
  }
}

// The enum name of a terminal, in lower case with "." made "_": ppde_sym_ and the name of a
// token class without its brackets, or what a punctuation mark is; ppde_word_ and a reserved
// word, a leading "@" dropped.
std::string enum_name(const std::string& symbol) {
  static const std::map<std::string, std::string> marks = {
      {"(", "lparen"}, {")", "rparen"}, {"[", "lbracket"},  {"]", "rbracket"}, {",", "comma"},
      {".", "period"}, {":", "colon"},  {";", "semicolon"}, {"^", "caret"}};
  auto m = marks.find(symbol);
  std::string s = m != marks.end() ? m->second : symbol;
  std::string prefix = "ppde_sym_";
  if (s.size() > 2 && s.front() == '<' && s.back() == '>') {
    s = s.substr(1, s.size() - 2);
  } else if (m == marks.end()) {
    prefix = "ppde_word_";
    if (!s.empty() && s[0] == '@') s.erase(0, 1);
  }
  for (char& c : s)
    c = c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return prefix + s;
}

grammar read_grammar(const std::string& path) {
  std::ifstream in(path);
  if (!in) die(path, 0, "cannot open the grammar");
  grammar g;
  std::string text;
  int line = 0;
  struct pending {
    int number, line, code;
    std::string lhs, routine;
    std::vector<std::string> rhs;
  };
  std::vector<pending> raw;
  while (std::getline(in, text)) {
    ++line;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream ls(text);
    std::string first;
    ls >> first;
    if (first == "%conflicts") {
      if (g.conflicts_line != 0) die(path, line, "%conflicts stated twice");
      if (!(ls >> g.expected_conflicts) || g.expected_conflicts < 0)
        die(path, line, "expected the number of resolved conflicts after %conflicts");
      g.conflicts_line = line;
      continue;
    }
    if (first == "%symbol" || first == "%error") {
      int n;
      std::string name;
      if (!(ls >> n >> name)) die(path, line, "expected a symbol number and a name");
      if (g.symbol_of.count(name)) die(path, line, "symbol " + name + " defined twice");
      g.symbol_of[name] = n;
      g.name_of[n] = name;
      if (first == "%error")
        g.error_symbol = n;
      else if (n >= first_nonterminal)
        die(path, line, "terminal numbers end below 153");
      else
        g.last_symbol = std::max(g.last_symbol, n);
      continue;
    }
    pending p{};
    p.line = line;
    p.number = std::atoi(first.c_str());
    if (p.number <= 0) die(path, line, "expected a production number, found '" + first + "'");
    std::string colon;
    ls >> p.lhs >> colon;
    if (colon != ":") die(path, line, "expected ':' after the left side");
    std::vector<std::string> rest;
    for (std::string w; ls >> w;) rest.push_back(w);
    // The right side ends at the last "=", followed by the code and the routine.
    if (rest.size() < 4 || rest[rest.size() - 3] != "=")
      die(path, line, "expected 'RHS... = CODE ROUTINE'");
    p.code = std::atoi(rest[rest.size() - 2].c_str());
    p.routine = rest.back();
    p.rhs.assign(rest.begin(), rest.end() - 3);
    if (p.rhs.empty()) die(path, line, "empty right side");
    raw.push_back(p);
  }
  g.last_terminal = g.last_symbol;
  // Nonterminals in order of first appearance as a left side.
  int next = first_nonterminal;
  for (const auto& p : raw) {
    if (!g.symbol_of.count(p.lhs)) {
      g.symbol_of[p.lhs] = next;
      g.name_of[next] = p.lhs;
      ++next;
    } else if (g.symbol_of[p.lhs] < first_nonterminal) {
      die(path, p.line, "terminal " + p.lhs + " used as a left side");
    }
  }
  g.last_symbol = next - 1;
  if (g.conflicts_line == 0) die(path, line, "no %conflicts line states the expected conflicts");
  production start;
  start.lhs = next;  // the augmented start symbol has no table entry
  start.rhs = {first_nonterminal};
  g.prods.push_back(start);
  std::set<int> numbers;
  for (const auto& p : raw) {
    production q;
    q.number = p.number;
    q.line = p.line;
    q.lhs = g.symbol_of[p.lhs];
    q.code = p.code;
    q.routine = p.routine;
    if (!numbers.insert(p.number).second) die(path, p.line, "production number used twice");
    for (const auto& s : p.rhs) {
      auto it = g.symbol_of.find(s);
      if (it == g.symbol_of.end()) die(path, p.line, "unknown symbol " + s);
      q.rhs.push_back(it->second);
    }
    if (q.rhs.size() > 255) die(path, p.line, "right side too long");
    g.prods.push_back(q);
  }
  for (int i = 0; i < static_cast<int>(g.prods.size()); ++i) g.by_lhs[g.prods[i].lhs].push_back(i);
  check_bindings(path, g);
  return g;
}

using item = std::pair<int, int>;  // (index into prods, dot position)

struct automaton {
  std::vector<std::vector<item>> kernels;
  std::map<std::vector<item>, int> index;
  std::vector<std::vector<std::pair<int, int>>> moves;  // per state: (symbol, target state)
};

bool is_nonterminal(const grammar& g, int s) {
  return s >= first_nonterminal && s != g.error_symbol;
}

std::vector<item> closure(const grammar& g, const std::vector<item>& kernel) {
  std::vector<item> out(kernel);
  std::set<item> seen(kernel.begin(), kernel.end());
  for (size_t i = 0; i < out.size(); ++i) {
    auto [p, d] = out[i];
    const auto& rhs = g.prods[static_cast<size_t>(p)].rhs;
    if (d < static_cast<int>(rhs.size()) && is_nonterminal(g, rhs[static_cast<size_t>(d)])) {
      for (int q : g.by_lhs.at(rhs[static_cast<size_t>(d)]))
        if (seen.insert({q, 0}).second) out.push_back({q, 0});
    }
  }
  return out;
}

automaton build_lr0(const grammar& g) {
  automaton a;
  a.kernels.push_back({{0, 0}});
  a.index[a.kernels[0]] = 0;
  for (size_t s = 0; s < a.kernels.size(); ++s) {
    auto items = closure(g, a.kernels[s]);
    std::vector<int> order;
    std::map<int, std::vector<item>> next;
    for (auto [p, d] : items) {
      const auto& rhs = g.prods[static_cast<size_t>(p)].rhs;
      if (d >= static_cast<int>(rhs.size())) continue;
      int x = rhs[static_cast<size_t>(d)];
      if (!next.count(x)) order.push_back(x);
      next[x].push_back({p, d + 1});
    }
    a.moves.emplace_back();
    for (int x : order) {
      auto k = next[x];
      std::sort(k.begin(), k.end());
      auto it = a.index.find(k);
      int t;
      if (it == a.index.end()) {
        t = static_cast<int>(a.kernels.size());
        a.index[k] = t;
        a.kernels.push_back(k);
      } else {
        t = it->second;
      }
      a.moves[s].push_back({x, t});
    }
  }
  return a;
}

// LALR(1) look-aheads of the kernel items by spontaneous generation and propagation.
std::map<std::pair<int, item>, std::set<int>> lookaheads(const grammar& g, const automaton& a) {
  const int probe = -1;
  std::map<int, std::set<int>> first;
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& p : g.prods) {
      int x = p.rhs[0];
      std::set<int> add = is_nonterminal(g, x) ? first[x] : std::set<int>{x};
      for (int s : add) changed |= first[p.lhs].insert(s).second;
    }
  }
  std::map<std::pair<int, item>, std::set<int>> la;
  std::map<std::pair<int, item>, std::vector<std::pair<int, item>>> prop;
  la[{0, {0, 0}}].insert(end_symbol);
  for (size_t s = 0; s < a.kernels.size(); ++s) {
    std::map<int, int> target;
    for (auto [x, t] : a.moves[s]) target[x] = t;
    for (const auto& k : a.kernels[s]) {
      // LR(1) closure of one kernel item with the probe look-ahead.
      std::map<item, std::set<int>> cl;
      std::vector<std::pair<item, int>> work{{k, probe}};
      while (!work.empty()) {
        auto [it, sym] = work.back();
        work.pop_back();
        if (!cl[it].insert(sym).second) continue;
        const auto& rhs = g.prods[static_cast<size_t>(it.first)].rhs;
        size_t d = static_cast<size_t>(it.second);
        if (d < rhs.size() && is_nonterminal(g, rhs[d])) {
          std::set<int> follow;
          if (d + 1 < rhs.size())
            follow = is_nonterminal(g, rhs[d + 1]) ? first[rhs[d + 1]] : std::set<int>{rhs[d + 1]};
          else
            follow = {sym};
          for (int q : g.by_lhs.at(rhs[d]))
            for (int f : follow) work.push_back({{q, 0}, f});
        }
      }
      for (const auto& [it, syms] : cl) {
        const auto& rhs = g.prods[static_cast<size_t>(it.first)].rhs;
        if (it.second >= static_cast<int>(rhs.size())) continue;
        int t = target[rhs[static_cast<size_t>(it.second)]];
        std::pair<int, item> dst{t, {it.first, it.second + 1}};
        for (int sym : syms) {
          if (sym == probe)
            prop[{static_cast<int>(s), k}].push_back(dst);
          else
            la[dst].insert(sym);
        }
      }
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [src, dsts] : prop) {
      const auto from = la[src];
      for (const auto& d : dsts)
        for (int sym : from) changed |= la[d].insert(sym).second;
    }
  }
  return la;
}

std::string name(const grammar& g, int s) {
  auto it = g.name_of.find(s);
  return it == g.name_of.end() ? "$start" : it->second;
}

std::string describe(const grammar& g, const production& p) {
  std::string s = "production " + std::to_string(p.number) + " " + name(g, p.lhs) + " :";
  for (int x : p.rhs) s += " " + name(g, x);
  return s;
}

std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool closed(FILE* out, const char* path) {
  if (std::fclose(out) == 0) return true;
  std::fprintf(stderr, "lalrgen: write to %s failed\n", path);
  return false;
}

FILE* open_output(const char* path) {
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) std::fprintf(stderr, "lalrgen: cannot write %s\n", path);
  return out;
}

bool write_symbols(const char* path, const grammar& g) {
  FILE* out = open_output(path);
  if (out == nullptr) return false;
  std::fprintf(out,
               "// Generated by tools/lalrgen from script/grammar.txt. Do not edit.\n"
               "// The terminal symbols of the problem language, numbered as the grammar "
               "numbers them.\n#pragma once\n\n#include <cstdint>\n\n"
               "enum ppde_symbol : uint16_t {\n");
  std::set<std::string> used;
  for (int s = 1; s <= g.last_terminal; ++s) {
    auto it = g.name_of.find(s);
    if (it == g.name_of.end()) continue;
    const std::string e = enum_name(it->second);
    if (!is_identifier(e) || !used.insert(e).second) {
      std::fprintf(stderr, "lalrgen: symbol %s has no enum name of its own\n", it->second.c_str());
      std::fclose(out);
      return false;
    }
    std::fprintf(out, "  %s = %d,  // %s\n", e.c_str(), s, it->second.c_str());
  }
  std::fprintf(out,
               "};\n\n// The highest terminal symbol number.\n"
               "constexpr uint16_t ppde_last_terminal = %d;\n",
               g.last_terminal);
  return closed(out, path);
}

bool write_actions(const char* path, const std::vector<std::string>& routines) {
  FILE* out = open_output(path);
  if (out == nullptr) return false;
  std::fprintf(out,
               "// Generated by tools/lalrgen from script/grammar.txt. Do not edit.\n"
               "// The action routines the grammar names, and the engine's table of them "
               "by action code.\n#pragma once\n\n#include \"script/ppde.h\"\n\n");
  std::set<std::string> declared;
  for (const auto& r : routines)
    if (!r.empty() && declared.insert(r).second)
      std::fprintf(out,
                   "void %s(parsectx& pc, ppde_item& result, ppde_item* const* items, int n);\n",
                   r.c_str());
  std::fprintf(out,
               "\n// Entry k is the routine of action code k (1 .. ppde_tables_action_count); null "
               "for a code\n// no production of the grammar has.\n"
               "extern const ppde_action ppde_tables_actions[];\n");
  return closed(out, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: lalrgen GRAMMAR OUTPUT.cpp [SYMBOLS.h ACTIONS.h]\n");
    return 2;
  }
  const bool headers = argc == 5;
  grammar g = read_grammar(argv[1]);
  automaton a = build_lr0(g);
  auto la = lookaheads(g, a);

  // A state is read-reduce when its kernel is one complete item.
  auto complete = [&](const item& it) {
    return it.second == static_cast<int>(g.prods[static_cast<size_t>(it.first)].rhs.size());
  };
  int nstates = static_cast<int>(a.kernels.size());
  std::vector<int> number(static_cast<size_t>(nstates), 0);
  std::vector<int> kept;
  for (int s = 0; s < nstates; ++s) {
    const auto& k = a.kernels[static_cast<size_t>(s)];
    if (k.size() == 1 && complete(k[0])) continue;
    kept.push_back(s);
    number[static_cast<size_t>(s)] = static_cast<int>(kept.size());
  }

  struct state_row {
    int count, reduces, set, prod, base;
  };
  std::vector<state_row> rows;
  std::vector<std::pair<int, int>> pairs;
  std::vector<std::vector<int>> sets;
  std::vector<std::string> conflicts;
  for (int s : kept) {
    std::vector<std::pair<int, int>> rr, sh;
    for (auto [x, t] : a.moves[static_cast<size_t>(s)]) {
      const auto& k = a.kernels[static_cast<size_t>(t)];
      if (k.size() == 1 && complete(k[0]))
        rr.push_back({x, g.prods[static_cast<size_t>(k[0].first)].number});
      else
        sh.push_back({x, number[static_cast<size_t>(t)]});
    }
    std::sort(rr.begin(), rr.end());
    std::sort(sh.begin(), sh.end());
    state_row row{static_cast<int>(rr.size() + sh.size()), static_cast<int>(rr.size()), 0, 0,
                  static_cast<int>(pairs.size())};
    pairs.insert(pairs.end(), rr.begin(), rr.end());
    pairs.insert(pairs.end(), sh.begin(), sh.end());
    std::vector<item> reducing;
    for (const auto& it : a.kernels[static_cast<size_t>(s)])
      if (complete(it)) reducing.push_back(it);
    if (!reducing.empty()) {
      const item& it = reducing[0];
      const production& p = g.prods[static_cast<size_t>(it.first)];
      for (size_t r = 1; r < reducing.size(); ++r)
        conflicts.push_back("state " + std::to_string(number[static_cast<size_t>(s)]) +
                            ": reduce/reduce conflict, " + describe(g, p) + " kept over " +
                            describe(g, g.prods[static_cast<size_t>(reducing[r].first)]));
      std::set<int> shifted;
      for (auto [x, t] : a.moves[static_cast<size_t>(s)]) shifted.insert(x);
      std::vector<int> set;
      for (int sym : la[{s, it}]) {
        if (sym == g.error_symbol) continue;
        if (sym >= lookahead_bits) {
          std::fprintf(stderr, "lalrgen: look-ahead symbol %d outside the set room\n", sym);
          return 1;
        }
        set.push_back(sym);
        if (shifted.count(sym))
          conflicts.push_back("state " + std::to_string(number[static_cast<size_t>(s)]) +
                              ": shift/reduce conflict on " + name(g, sym) +
                              " resolved as shift over " + describe(g, p));
      }
      if (!set.empty()) {
        auto found = std::find(sets.begin(), sets.end(), set);
        row.set = static_cast<int>(found - sets.begin()) + 1;
        if (found == sets.end()) sets.push_back(set);
        row.prod = p.number;
      }
    }
    rows.push_back(row);
  }

  if (static_cast<int>(conflicts.size()) != g.expected_conflicts) {
    for (const auto& c : conflicts) std::fprintf(stderr, "lalrgen: %s\n", c.c_str());
    std::fprintf(stderr, "%s:%d: expected %d resolved conflicts, found %zu\n", argv[1],
                 g.conflicts_line, g.expected_conflicts, conflicts.size());
    return 1;
  }

  int max_prod = 0;
  for (const auto& p : g.prods) max_prod = std::max(max_prod, p.number);
  int max_code = 0;
  for (const auto& p : g.prods) max_code = std::max(max_code, p.code);

  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "lalrgen: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Generated by tools/lalrgen from script/grammar.txt. Do not edit.\n");
  std::fprintf(out, "#include \"script/ppde_tables.h\"\n");
  if (headers) std::fprintf(out, "#include \"script/ppde_actions.h\"\n");
  std::fprintf(out, "\n");
  std::fprintf(out, "const int ppde_tables_state_count = %zu;\n", rows.size());
  std::fprintf(out, "const int ppde_tables_pair_count = %zu;\n", pairs.size());
  std::fprintf(out, "const int ppde_tables_production_count = %zu;\n", g.prods.size() - 1);
  std::fprintf(out, "const int ppde_tables_last_production = %d;\n", max_prod);
  std::fprintf(out, "const int ppde_tables_lookahead_count = %zu;\n", sets.size());
  std::fprintf(out, "const int ppde_tables_symbol_count = %d;\n", g.last_symbol);
  std::fprintf(out, "const int ppde_tables_action_count = %d;\n", max_code);
  std::fprintf(out, "const int ppde_tables_error_symbol = %d;\n\n", g.error_symbol);
  std::fprintf(out, "const ppde_tables_state ppde_tables_states[] = {\n  {0, 0, 0, 0, 0},\n");
  for (const auto& r : rows)
    std::fprintf(out, "  {%d, %d, %d, %d, %d},\n", r.count, r.reduces, r.set, r.prod, r.base);
  std::fprintf(out, "};\n\nconst uint16_t ppde_tables_pair_symbol[] = {0");
  for (size_t i = 0; i < pairs.size(); ++i)
    std::fprintf(out, "%s%d", i % 16 == 0 ? ",\n  " : ", ", pairs[i].first);
  std::fprintf(out, "};\n\nconst uint16_t ppde_tables_pair_target[] = {0");
  for (size_t i = 0; i < pairs.size(); ++i)
    std::fprintf(out, "%s%d", i % 16 == 0 ? ",\n  " : ", ", pairs[i].second);
  std::fprintf(out, "};\n\nconst ppde_tables_production ppde_tables_productions[] = {\n");
  std::vector<const production*> by_number(static_cast<size_t>(max_prod) + 1, nullptr);
  for (size_t i = 1; i < g.prods.size(); ++i)
    by_number[static_cast<size_t>(g.prods[i].number)] = &g.prods[i];
  for (int n = 0; n <= max_prod; ++n) {
    const production* p = by_number[static_cast<size_t>(n)];
    if (p == nullptr)
      std::fprintf(out, "  {0, 0, 0},  // %d: none\n", n);
    else
      std::fprintf(out, "  {%d, %zu, %d},  // %d\n", p->code, p->rhs.size(), p->lhs, n);
  }
  std::fprintf(out, "};\n\nconst uint32_t ppde_tables_lookahead[][5] = {\n  {0, 0, 0, 0, 0},\n");
  for (const auto& set : sets) {
    uint32_t w[5] = {0, 0, 0, 0, 0};
    for (int sym : set) w[sym >> 5] |= 0x80000000u >> (sym & 31);
    std::fprintf(out, "  {0x%08xu, 0x%08xu, 0x%08xu, 0x%08xu, 0x%08xu},\n", w[0], w[1], w[2], w[3],
                 w[4]);
  }
  std::fprintf(out, "};\n\nconst char ppde_tables_symbol_names[][%d] = {\n  \"\",\n",
               name_room + 1);
  for (int s = 1; s <= g.last_symbol; ++s) {
    auto it = g.name_of.find(s);
    std::string n = it == g.name_of.end() ? "" : it->second.substr(0, name_room);
    std::fprintf(out, "  %s,\n", quote(n).c_str());
  }
  std::fprintf(out, "};\n\nconst char* const ppde_tables_routine_names[] = {\n  \"\",\n");
  std::vector<std::string> routines(static_cast<size_t>(max_code) + 1);
  for (size_t i = 1; i < g.prods.size(); ++i)
    if (g.prods[i].code > 0) routines[static_cast<size_t>(g.prods[i].code)] = g.prods[i].routine;
  for (int c = 1; c <= max_code; ++c)
    std::fprintf(out, "  %s,\n", quote(routines[static_cast<size_t>(c)]).c_str());
  if (headers) {
    std::fprintf(out, "};\n\nconst ppde_action ppde_tables_actions[] = {\n  nullptr,\n");
    for (int c = 1; c <= max_code; ++c) {
      const std::string& r = routines[static_cast<size_t>(c)];
      std::fprintf(out, "  %s,  // %d\n", r.empty() ? "nullptr" : r.c_str(), c);
    }
  }
  std::fprintf(out, "};\n\nconst int ppde_tables_conflict_count = %zu;\n", conflicts.size());
  std::fprintf(out, "const char* const ppde_tables_conflicts[] = {\n");
  for (const auto& c : conflicts) std::fprintf(out, "  %s,\n", quote(c).c_str());
  std::fprintf(out, "  nullptr,\n};\n");
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "lalrgen: write to %s failed\n", argv[2]);
    return 1;
  }
  if (headers && (!write_symbols(argv[3], g) || !write_actions(argv[4], routines))) return 1;
  for (const auto& c : conflicts) std::printf("lalrgen: %s\n", c.c_str());
  std::printf(
      "lalrgen: %zu states, %zu look-ahead sets, %zu pairs, %zu productions, %zu conflicts "
      "resolved\n",
      rows.size(), sets.size(), pairs.size(), g.prods.size() - 1, conflicts.size());
  return 0;
}
