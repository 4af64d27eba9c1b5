/*
 * Defines the single shared table, with each pointer null at startup.
 */
#include "mesh/mservices.h"

mservices_table mservices = {nullptr, nullptr, nullptr};
