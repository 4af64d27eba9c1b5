// complexd: module registration; the arithmetic is inline in the header.
// Nothing to set up: the module keeps no state.
#include "base/complexd.h"

#include "runtime/vem.h"

int complexd_register() {
  VEM_TRACE("complexd");
  return 0;
}
