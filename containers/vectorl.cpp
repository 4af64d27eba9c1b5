// vectorl: the vector of signed 32-bit integers over the family's shared operations.
// Beyond the list operations it has inlist, the histogram and compress.
#include "containers/vectorl.h"

#include "containers/vector_impl.h"

VECTORL_FACE(VEC_DEF)
void vectorl_compress(vectorl& v) { vector_impl::compress(v); }
