// ppde: the parser engine. A parse's items, stack and lists are the context's (ppde_run);
// what is bound at start-up (reader, error report, action routines) is the engine's.
#include "script/ppde.h"

#include <exception>

#include "runtime/debug.h"
#include "runtime/vem.h"
#include "runtime/vem_alloc.h"
#include "script/parsectx.h"
#include "script/ppde_actions.h"
#include "script/ppde_tables.h"

namespace {

// Drives a shift-reduce parse from the tables: ppde_parse looks up the top symbol in the current
// state's row and then shifts, reduces, accepts, or falls back on the state's look-ahead set
// before it reports an error. Items move between the stack, the waiting list and the free list
// through one link field, so an item can be on only one of them at a time. A second chain, all,
// holds every item for ppde_release. The hooks are shared by all parses, and a reader must be set
// before the first.
constexpr uint16_t action_slots = 1024;

// The hooks installed at start-up; they outlive every parse.
struct hooks_state {
  ppde_reader reader = nullptr;
  void (*reset_reader)(parsectx&) = nullptr;
  ppde_error report = nullptr;
  ppde_action actions[action_slots] = {};
  void (*resets[8])() = {};
};
hooks_state hooks;

void clear_value(ppde_item& it) {
  // The string is freed first, since the assignment below overwrites its pointer.
  strings_free(it.value.text);
  it.value = ppde_value{};
}

ppde_item* take_item(ppde_run& run) {
  ppde_item* it = run.free_items;
  if (it != nullptr) {
    run.free_items = it->link;
    clear_value(*it);
  } else {
    vem_alloc(it, 1);
    // The item stays on this chain whichever list it is on, until ppde_release frees it.
    it->all = run.every_item;
    run.every_item = it;
    ++run.item_count;
  }
  it->link = nullptr;
  return it;
}

void give_back(ppde_run& run, ppde_item* it) {
  it->link = run.free_items;
  run.free_items = it;
}

void next_symbol(parsectx& pc) {
  ppde_run& run = pc.engine;
  ppde_item* it;
  // A look-ahead set aside by ppde_parse comes before anything new from the reader.
  if (run.waiting != nullptr) {
    it = run.waiting;
    run.waiting = it->link;
  } else {
    it = take_item(run);
    it->symbol = hooks.reader(pc, *it);
  }
  it->link = run.stack;
  run.stack = it;
  ++run.depth;
}

// The whole of src, its link included; the copy owns its own string and keeps its place
// in the chain of every item.
void copy_item(ppde_item& dest, const ppde_item& src) {
  // Assigning the whole item would leave two items owning one string, and ppde_release would free
  // it twice; so the string and the chain link of dest are saved and put back.
  strings text = dest.value.text;
  ppde_item* all = dest.all;
  dest = src;
  dest.value.text = text;
  dest.all = all;
  strings_copyto(dest.value.text, src.value.text);
}

void reduce(parsectx& pc, uint16_t p) {
  ppde_run& run = pc.engine;
  const ppde_tables_production& prod = ppde_tables_productions[p];
  int n = prod.length;
  ppde_item* it = run.stack;
  // Walks down from the top: with 3 symbols, rhs[3] is the top and rhs[1] the deepest, and it ends
  // at the item below them. The production needs at least one symbol, because rhs[1] supplies the
  // result.
  for (int k = n; k >= 1; --k) {
    run.rhs[k] = it;
    it = it->link;
  }
  ppde_item* below = it;
  ppde_item* result;
  ppde_action routine = prod.code != 0 ? hooks.actions[prod.code] : nullptr;
  // Without an action code the first item itself becomes the result, with no copy made.
  if (prod.code == 0) {
    for (int k = n; k >= 2; --k) give_back(run, run.rhs[k]);
    result = run.rhs[1];
  } else {
    // Taken before the right side is given back, so the result is never one of the items the
    // action reads.
    result = take_item(run);
    copy_item(*result, *run.rhs[1]);
    if (routine != nullptr) routine(pc, *result, run.rhs, n);
    // The right side goes back as it lay on the stack, the top item first in the free list.
    for (int k = 1; k <= n; ++k) give_back(run, run.rhs[k]);
  }
  result->link = below;
  run.stack = result;
  // The n items give way to one: depth 5 with n = 3 becomes 3.
  run.depth = run.depth - n + 1;
  // Returns to the state in which the first symbol of the right side was met; the main loop then
  // looks up the new symbol there.
  run.state = result->state;
  // Set last, as the result still carries the symbol of rhs[1].
  result->symbol = prod.lhs;
}

// Bits count from the high end of each word: symbol 33 is bit 0x40000000 of word 1. The limit of
// 160 matches five words.
bool in_set(int set, uint16_t symbol) {
  return symbol < 160 &&
         (ppde_tables_lookahead[set][symbol >> 5] & (0x80000000u >> (symbol & 31))) != 0;
}

const char* symbol_name(uint16_t s) {
  if (s >= 1 && s <= ppde_tables_symbol_count) return ppde_tables_symbol_names[s];
  return s == ppde_tables_error_symbol ? "error" : "?";
}

[[noreturn]] void syntax_error(parsectx& pc, const ppde_item& got) {
  const ppde_run& run = pc.engine;
  const ppde_tables_state& st = ppde_tables_states[run.state];
  // Only the first symbol of the state's row is named, though others may fit as well.
  uint16_t wanted = ppde_tables_pair_symbol[st.base + 1];
  if (FILE* dbg = debug_stream())
    std::fprintf(dbg, "ERROR in state %d: GOT: %d(%s) WANTED: %d(%s)\n", run.state, got.symbol,
                 symbol_name(got.symbol), wanted, symbol_name(wanted));
  if (hooks.report != nullptr) hooks.report(pc, run.state, got, wanted);
  vem_fatal_text("PARSER HAS NO ERROR REPORT");
}

}  // namespace

void ppde_set_reader(ppde_reader r) { hooks.reader = r; }
void ppde_set_reset(void (*r)(parsectx&)) { hooks.reset_reader = r; }
void ppde_set_error(ppde_error e) { hooks.report = e; }

void ppde_add_reset(void (*r)()) {
  VEM_TRACE("ppde_add_reset_0");
  for (auto& slot : hooks.resets) {
    // Slots fill from the front, so the first empty one proves that the reset is not yet there.
    if (slot == r) return;
    if (slot == nullptr) {
      slot = r;
      return;
    }
  }
  vem_fatal_text("TOO MANY PARSE RESETS");
}

ppde_item* ppde_pending(parsectx& pc) { return pc.engine.waiting; }

void ppde_set_action(uint16_t code, ppde_action routine) {
  VEM_TRACE("ppde_set_action_0");
  if (code == 0 || code >= action_slots) vem_fatal_text("BAD ACTION CODE");
  hooks.actions[code] = routine;
}

void ppde_bind_actions() {
  VEM_TRACE("ppde_bind_actions_0");
  if (ppde_tables_action_count >= action_slots) vem_fatal_text("BAD ACTION CODE");
  for (int code = 1; code <= ppde_tables_action_count; ++code)
    hooks.actions[code] = ppde_tables_actions[code];
}

ppde_action ppde_get_action(uint16_t code) {
  return code < action_slots ? hooks.actions[code] : nullptr;
}

void ppde_release(parsectx& pc) {
  VEM_TRACE("ppde_release_0");
  ppde_run& run = pc.engine;
  while (run.every_item != nullptr) {
    ppde_item* it = run.every_item;
    // The next item is read before this one is freed.
    run.every_item = it->all;
    strings_free(it->value.text);
    vem_free(it);
  }
  run = ppde_run{};
}

int32_t ppde_item_count(const parsectx& pc) { return pc.engine.item_count; }

namespace {
// A parse left by a throw (a reported error, the end of a batch list) keeps no items.
struct release_on_throw {
  parsectx& pc;
  // Compared with the count at the end, this tells a throw out of this parse from one that was
  // already under way when it began.
  int pending = std::uncaught_exceptions();
  ~release_on_throw() {
    if (std::uncaught_exceptions() > pending) ppde_release(pc);
  }
};
}  // namespace

void ppde_parse(parsectx& pc) {
  VEM_TRACE("ppde_parse_0");
  if (hooks.reader == nullptr) vem_fatal_text("PARSER HAS NO SYMBOL READER");
  // Items of an earlier parse that ended in an error are released here.
  ppde_release(pc);
  release_on_throw release{pc};
  ppde_run& run = pc.engine;
  // The reader forgets its old token before the first symbol is read below.
  if (hooks.reset_reader != nullptr) hooks.reset_reader(pc);
  parsectx_start(pc);
  for (auto* r : hooks.resets)
    if (r != nullptr) r();
  run.state = 1;
  next_symbol(pc);
  for (;;) {
    ppde_item* top = run.stack;
    uint16_t x = top->symbol;
    // Kept in the item so that a later reduce can return to this state.
    top->state = run.state;
    const ppde_tables_state& st = ppde_tables_states[run.state];
    int found = 0;
    // A row's reductions come before its shifts: with base 10, count 5 and reduces 2, entries 11
    // and 12 reduce and 13 to 15 shift.
    for (int i = st.base + 1; i <= st.base + st.count; ++i) {
      if (ppde_tables_pair_symbol[i] == x) {
        found = i;
        break;
      }
    }
    if (found != 0 && found - st.base <= st.reduces) {
      uint16_t p = ppde_tables_pair_target[found];
      // Production 0 accepts the input.
      if (p == 0) {
        ppde_release(pc);
        return;
      }
      reduce(pc, p);
    } else if (found != 0) {
      run.state = ppde_tables_pair_target[found];
      next_symbol(pc);
    } else {
      // Set the look-ahead aside; the state may reduce on it.
      run.stack = top->link;
      // The reduction must not include this symbol, so it waits; next_symbol puts it back on the
      // stack after the next shift.
      top->link = run.waiting;
      run.waiting = top;
      --run.depth;
      if (st.lookahead != 0 && in_set(st.lookahead, x)) {
        reduce(pc, st.lookahead_production);
      } else {
        syntax_error(pc, *top);
      }
    }
  }
}

int ppde_register() {
  VEM_TRACE("ppde");
  ppde_bind_actions();
  return 0;
}
