// vectorvd: the vector of references to vectord records owned elsewhere.
// Core and print only; free with the inner flag releases the referred blocks.
#include "containers/vectorvd.h"

#include "containers/vector_impl.h"

VECTORVD_FACE(VEC_DEF)
