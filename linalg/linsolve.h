// linsolve: what the caller of a linear solve or of a factorization hands it: the settings
// of the iteration, and the monitor that shows how far the work is and may ask it to halt.
#pragma once

#include <cstdint>

// The lines of progress a solve or a factorization shows while it runs, and the halt request
// it polls. The program shows them on the problem's status pad; a null monitor shows nothing
// and never halts. Lines are the monitor's own numbers; 0 asks for a new line.
class linsolve_monitor {
 public:
  // Shows the title with a count, or with a value, on the line (a new one for 0) and
  // returns the line.
  virtual uint16_t report_count(uint16_t line, const char* title, int32_t value) = 0;
  virtual uint16_t report_value(uint16_t line, const char* title, double value) = 0;
  // A new count on a line that report_count showed.
  virtual void update_count(uint16_t line, int32_t value) = 0;
  virtual void remove(uint16_t line) = 0;
  // Whether the user asked the running work to halt.
  virtual bool halt_requested() = 0;

 protected:
  linsolve_monitor() = default;
  linsolve_monitor(const linsolve_monitor&) = default;
  linsolve_monitor& operator=(const linsolve_monitor&) = default;
  ~linsolve_monitor() = default;
};

// The settings of a solve, filled by its caller; a factorization reads only its budget.
struct linsolve_settings {
  uint8_t method = 0;  // sparsecg_orthomin, sparsecg_lanczos or sparsecg_vandenberg
  uint8_t precon = 0;  // sparsecg_noprecon .. sparsecg_bluprecon
  // The iteration stops once its stagnation measure is at most rel G + abs (G the running
  // mean of the solution norms); after maxit iterations (0 taken as 1) both loosen.
  double rel = 0.0;
  double abs = 0.0;
  uint16_t maxit = 1;
  int32_t nunknowns = 0;  // the node unknowns, over which the solution norm is taken
  // On, the products with the matrix, and the incomplete Cholesky branches' triangular
  // solves, run over copies packed once per solve into contiguous rows; off, over the row
  // blocks themselves. Both give the same iterates and results bit for bit.
  bool packing = true;
  // The memory a Cholesky factor may take, in bytes; 0 allows half of the physical memory
  // that is free when the factor is made.
  double budget = 0.0;
};
