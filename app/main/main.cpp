// The quorvex program: the start parameters are the script or batch list and the switches.
#include "app/quorvex.h"

int main(int argc, char** argv) { return quorvex_start(argc, argv, quorvex_modules()); }
