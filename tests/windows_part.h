// The windows part of a problem as the application core registers it (a status pad and the
// chart frames; no windows to kill), for the tests and benchmarks of the layers below the
// application.
#pragma once

#include "graphics/windat.h"
#include "problem/pdedat.h"

inline void register_windows_part() {
  pdedat_set_part(pdedat_part::windows, {[](pde* p) {
                                           if (p->win == nullptr) p->win = windat_new(&p->stop);
                                         },
                                         [](pde* p) {
                                           if (p->win != nullptr) windat_clear(*p->win);
                                         },
                                         [](pde* p) { windat_free(p->win); }});
}
