// harness: what every fuzz target shares. The program is started once, as its main routine
// would start it in batch mode, in a scratch directory of its own; each input then runs
// through the control loop with the recovery point armed, and leaves no problem behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Registers every module, sets up the process-wide state and the stage hooks: the mesh
// stage goes straight on to the analysis and the solve and plot stages do nothing, so a
// script runs through the macro processor, the tokenizer, the parser and its actions and
// the analysis of the equations. Later calls do nothing.
void fuzz_start();
// The full path of a file of the scratch directory.
std::string fuzz_path(const char* name);
// Writes the bytes as that file.
void fuzz_write(const char* name, const uint8_t* data, size_t size);
// Cuts the trace-name stack back to the harness after a throw caught outside the loop.
void fuzz_unwind();
// Runs the script file of the scratch directory as the program runs a script in batch mode.
// An error reported at the recovery point (a fatal trap included) is a clean refusal.
void fuzz_run(const char* name);
