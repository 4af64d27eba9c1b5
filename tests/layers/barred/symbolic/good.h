// A fixture: a symbolic header may include the layers below problem.
#pragma once
#include "graphics/display.h"
#include "linalg/sparsemx.h"
