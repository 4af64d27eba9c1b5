// A fixture: a problem header that holds a solver matrix and a status pad by value.
#pragma once
#include "base/strings.h"
#include "linalg/sparsemx.h"
#include "graphics/display.h"
