// ctrldat: the part hooks of the application part.
#include "script/ctrldat.h"

#include <cstring>
#include <new>

#include "runtime/vem.h"
#include "runtime/vem_alloc.h"

int ctrldat_register_part() {
  VEM_TRACE("ctrldat_register_part_0");
  // Nothing of the part belongs to a single parse (preset sets its options), so a clear
  // leaves it alone.
  pdedat_set_part(pdedat_part::control, {[](pde* p) {
                                           if (p->ctl != nullptr) return;
                                           vem_alloc(p->ctl, 1);
                                           ::new (static_cast<void*>(p->ctl)) ctrldat{};
                                           std::memset(static_cast<void*>(&p->ctl->opt), 0,
                                                       sizeof p->ctl->opt);
                                           vem_xmem += static_cast<int64_t>(sizeof(ctrldat));
                                         },
                                         nullptr,
                                         [](pde* p) {
                                           if (p->ctl == nullptr) return;
                                           vem_free(p->ctl);
                                           vem_xmem -= static_cast<int64_t>(sizeof(ctrldat));
                                         }});
  return 0;
}
