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

extern bool gpmin_on;  // macro input is on

// Sets the syntax characters, empties the output buffer and the definitions, allocates the
// stack when there is none and switches macro input on.
void gpmin_init_gpm();
// Frees the stack and the definitions and switches macro input off.
void gpmin_close_gpm();
// The next character for the tokenizer; 0 at the end of input.
int gpmin_next_mchar(uint16_t stream);
// Gives the last character back (one only).
void gpmin_munget(uint16_t stream);
// Skips to the next line; false at the end of input.
bool gpmin_next_mline(uint16_t stream);
// Characters of an expansion are pending or were the last handed out: the stream's place
// is not where the tokenizer stands.
bool gpmin_expanding();
// What the hand-over to the tokenizer holds between two characters. A file the script
// names is read token by token in the middle of a parse with macros off: suspend before,
// resume after, and the script's characters come on as if nothing had been read.
struct gpmin_pause {
  bool on;
  bool end_back;
  uint16_t end_stream;
  int last_char;
  bool from_buffer;
};
gpmin_pause gpmin_suspend();
void gpmin_resume(const gpmin_pause& pause);
// Enters a definition from outside the script.
void gpmin_gpm_def(const char* name, const char* value);
// Where macro errors go; without a hook they are parse errors of the current problem.
void gpmin_set_error(gpmin_error_fn hook, void* owner = nullptr);
gpmin_error_fn gpmin_get_error();
void* gpmin_error_owner();
int gpmin_register();
