// Least forms of what the runtime needs of the linear analysis, until the
// real ones land: no analysis is ever active, nothing is perturbed.
#include <cstdlib>
#include "runtime/subrecords.h"

struct ALA_STUDY { int active; };
extern "C" {
ALA_STUDY* new_ALA_STUDY(void) { return static_cast<ALA_STUDY*>(std::calloc(1, sizeof(ALA_STUDY))); }
int ALA_IsActive(void) { return 0; }
void ALA_Init(double, double) {}
void ALA_Finalize(void) {}
void LPerturbIfNecessary(ZELSystem*, int*) {}
}
