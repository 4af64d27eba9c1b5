// The quorvex program: the start parameters are the script or batch list and the switches.
#include "app/quorvex.h"

#if defined(__SANITIZE_ADDRESS__)
// The toolkit's text through Xft keeps its font patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) { return quorvex_start(argc, argv, quorvex_modules()); }
