// vectori: the vector of signed 16-bit integers over the family's shared operations.
// It has the sorted insert only, and no inlist or histogram.
#include "containers/vectori.h"

#include "containers/vector_impl.h"

VECTORI_FACE(VEC_DEF)
