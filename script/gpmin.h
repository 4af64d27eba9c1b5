// gpmin: the macro processor in front of the tokenizer, a general-purpose macro generator.
// With macro input off it hands the text stream's characters through unchanged.
#pragma once

#include <cstdint>

#include "base/strings.h"
#include "base/textin.h"

// Receives a macro error with the owner given when it was set, its message and the position of the
// outermost call in the text stream; it must not return.
using gpmin_error_fn = void (*)(void* owner, const char* message, const textloc& position);

// Limits that keep a runaway macro (one that calls itself) from taking all memory.
constexpr int32_t gpmin_stack_step = 4096;
constexpr int32_t gpmin_stack_limit = 1 << 20;  // cells of the call stack and of the definitions
constexpr int32_t gpmin_max_depth = 200;        // macro values being read at once
// Calls applied for one call of the script: macros that call each other twice over can take
// exponential time within the depth limit and without filling the stack.
constexpr int32_t gpmin_max_calls = 1 << 20;

// Syntax characters: those SYNTAX sets.
constexpr int gpmin_syntax_count = 7;

// A macro value being read as input, with the frame that holds its arguments.
struct gpmin_evalrec {
  int32_t frame, pos, end, defhead, deftop, result;
};

// The macro processor's state: the syntax, the call stack and the definitions, the values
// being read, and the hand-over to the tokenizer between two characters. A read of a
// problem keeps one for its configuration file and its script; a tokenizer that is handed
// none keeps its own, with macro input off.
struct gpmin_state {
  bool on = false;  // macro input is on
  int syn[gpmin_syntax_count] = {};
  // Call stack and definitions, as cells.
  int32_t* st = nullptr;
  int32_t st_cap = 0;
  int32_t st_top = 0;
  int32_t* df = nullptr;
  int32_t df_cap = 0;
  int32_t df_top = 0;
  int32_t df_head = -1;
  int32_t collect = -1;  // innermost frame still being collected
  int32_t applied = 0;   // calls applied since the outermost call began
  gpmin_evalrec ev[gpmin_max_depth] = {};
  int32_t evn = 0;
  // The expansion of the outermost call, handed out from outpos (1 first).
  strings outbuf{};
  int32_t outpos = 1;
  int slot = 0;  // a given-back character of an expansion
  bool slot_full = false;
  bool from_buffer = false;  // the last character came out of an expansion
  int last_char = -1;
  bool end_back = false;  // the end of end_stream was given back
  uint16_t end_stream = 0;
  int quote = 0;
  bool trace_on = false;
  uint16_t cur_stream = 0;
  textloc callpos{};
  gpmin_error_fn error_hook = nullptr;
  void* error_owner = nullptr;  // handed to the hook: the parse that installed it

  gpmin_state() = default;
  gpmin_state(const gpmin_state&) = delete;
  gpmin_state& operator=(const gpmin_state&) = delete;
  ~gpmin_state();
};

// Sets the syntax characters, empties the output buffer and the definitions, allocates the
// stack when there is none and switches macro input on.
void gpmin_init_gpm(gpmin_state& g);
// Frees the stack and the definitions and switches macro input off.
void gpmin_close_gpm(gpmin_state& g);
// The next character for the tokenizer; 0 at the end of input.
int gpmin_next_mchar(gpmin_state& g, uint16_t stream);
// Gives the last character back (one only).
void gpmin_munget(gpmin_state& g, uint16_t stream);
// Skips to the next line; false at the end of input.
bool gpmin_next_mline(gpmin_state& g, uint16_t stream);
// Characters of an expansion are pending or were the last handed out: the stream's place
// is not where the tokenizer stands.
bool gpmin_expanding(const gpmin_state& g);
// Enters a definition from outside the script.
void gpmin_gpm_def(gpmin_state& g, const char* name, const char* value);
// Where macro errors go; without a hook they are parse errors of the current problem.
void gpmin_set_error(gpmin_state& g, gpmin_error_fn hook, void* owner = nullptr);
int gpmin_register();
