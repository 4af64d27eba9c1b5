// appservices: the table of the application core's reports, empty until the core registers.
#include "solve/appservices.h"

appservices_table appservices{};
