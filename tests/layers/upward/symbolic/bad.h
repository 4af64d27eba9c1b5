// A fixture: a symbolic header that reaches up into the application layer.
#pragma once
#include "app/pdedat.h"
#include "base/strings.h"
