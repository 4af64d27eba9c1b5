// windows: the module's registration; the helpers are all in the header.
#include "base/windows.h"

#include "runtime/vem.h"

int windows_register() {
  VEM_TRACE("windows");
  return 0;
}
