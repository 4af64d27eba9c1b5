// except: the fatal-error hook that turns a fatal trap into a reported error of the problem.
// Until the main routine arms its recovery point the hook takes the default fatal end.
#pragma once

#include <string_view>

#include "base/strings.h"

// Set by the main routine once its recovery point catches vem_recovery; tests arm it too.
extern bool except_armed;
// The text of the last fatal trap, reported by the recovery point as an execution error.
extern strings except_fatal_text;

// Writes the message to the debug file, keeps it in except_fatal_text and throws
// vem_recovery{99}; unarmed, it ends the process through vem_fatal_default.
[[noreturn]] void except_uncle(std::string_view message);
[[noreturn]] void except_uncle(const strings& message);
int except_register();
