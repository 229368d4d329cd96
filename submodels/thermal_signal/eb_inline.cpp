// Initialisers of the elements whose equations the model writes in line
// (electrical nodes, the zero-volt reference, the zero-current source,
// summing junctions, products, splitters, sign reversers and signal sinks),
// and the run function of the zero-current source; none of them does
// anything.
#include "eb_basic.h"

extern "C" {

void eb3n01in_(int* /*instance*/) {}
void eb3n02in_(int* /*instance*/) {}
void eb3n03in_(int* /*instance*/) {}
void eb4n01in_(int* /*instance*/) {}
void ebzv01in_(int* /*instance*/, double* /*v1*/) {}
void ebzc01in_(int* /*instance*/, double* /*i1*/) {}
void ebzc01_(int* /*instance*/) {}
void jun3pin_(int* /*instance*/) {}
void mul00in_(int* /*instance*/) {}
void splt0in_(int* /*instance*/) {}
void sgn10in_(int* /*instance*/) {}
void ssinkin_(int* /*instance*/) {}

}  // extern "C"
