// A fixture: a symbolic header that reaches up into the application layer.
#pragma once
#include "app/pdedat_report.h"
#include "base/strings.h"
