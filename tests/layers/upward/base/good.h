// A fixture: a base header that includes only its own layer and the runtime.
#pragma once
#include "runtime/vem.h"
#include "base/strings.h"
