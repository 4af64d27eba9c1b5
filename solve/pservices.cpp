// pservices: the table of the plot driver's passes, empty until the driver registers.
#include "solve/pservices.h"

pservices_table pservices{};
