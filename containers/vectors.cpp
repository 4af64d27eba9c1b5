// vectors: the vector of single floats over the family's shared operations.
// Its min-max forms are the bare "minmax"; the sums and sortix work in double.
#include "containers/vectors.h"

#include "containers/vector_impl.h"

VECTORS_FACE(VEC_DEF)
