// vectorn: the vector of unsigned 16-bit integers over the family's shared operations.
// Beyond the list operations it has inlist and the histogram.
#include "containers/vectorn.h"

#include "containers/vector_impl.h"

VECTORN_FACE(VEC_DEF)
