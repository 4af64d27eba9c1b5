// ctrldat: the part hooks of the application part.
#include "script/ctrldat.h"

#include <cstring>

#include "runtime/vem.h"

int ctrldat_register_part() {
  VEM_TRACE("ctrldat_register_part_0");
  // Nothing of the part belongs to a single parse (preset sets its options), so a clear
  // leaves it alone.
  pdedat_set_part(pdedat_part::control, {[](pde* p) {
                                           if (p->ctl != nullptr) return;
                                           pdedat_make_record(p->ctl);
                                           std::memset(static_cast<void*>(&p->ctl->opt), 0,
                                                       sizeof p->ctl->opt);
                                         },
                                         nullptr, [](pde* p) { pdedat_free_record(p->ctl); }});
  return 0;
}
