// pdedat reports: messages, the reporting of user errors, the batch list of the control
// loop, status reports, logs, and the eigenvalue and plot files of a problem.
// pdedat_register installs the error reports as the problem table's error hooks and gives
// the batch-list reader the control loop's batch list.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/strings.h"
#include "problem/pdedat.h"
#include "script/rdbatch.h"

// The batch list being run, filled by the batch-list reader, and its current entry
// (1-based, 0 for none). Batch mode and the batch log are the problem table's.
extern rdbatch_list pdedat_batch_list;
extern uint16_t pdedat_batch_entry;
// Set by every report that ends a problem abnormally (a script or execution error, a
// message that terminates a batch problem, an error with no problem): the run then ends
// with a non-zero exit status.
extern uint8_t pdedat_failed;

// ---- Messages ---------------------------------------------------------------------------

void pdedat_error_message(uint16_t window, const strings& message, const strings& title);
void pdedat_error_message(uint16_t window, const char* message, const char* title);
uint8_t pdedat_yesno_message(uint16_t window, const strings& message, const strings& title);
uint8_t pdedat_yesno_message(uint16_t window, const char* message, const char* title);

// The editor link shows a stream in the problem's editor with the caret at (line, column)
// and returns false when it cannot; none is installed while there are no windows.
using pdedat_editor_fn = bool (*)(pde* problem, uint16_t stream, int32_t line, int32_t column);
extern pdedat_editor_fn pdedat_editor;

// ---- Status reports, logs, eigenvalue and plot files ------------------------------------

void pdedat_do_status(pde* problem, uint16_t kind);  // 1 steady, 2 time dependent, 3 eigen
void pdedat_ss_status(pde* problem);
void pdedat_tr_status(pde* problem);
void pdedat_eig_status(pde* problem);
void pdedat_report_time(pde* problem, uint16_t line);
void pdedat_log_time(pde* problem);
void pdedat_log_time(FILE* stream);
// Opens the problem's own log at its log path and writes the version line first.
void pdedat_open_log(pde* problem);
void pdedat_eig_write(pde* problem);
void pdedat_plotfile_header(pde* problem);
void pdedat_put_group(pde* problem, uint16_t group);

int pdedat_register();
