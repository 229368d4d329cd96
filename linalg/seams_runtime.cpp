// Least forms of the automatic linear analysis, until the real one lands: no
// analysis is ever active and its switch changes nothing.
#include <cstdlib>
#include "runtime/subrecords.h"

struct ALA_STUDY { int active; };
extern "C" {
ALA_STUDY* new_ALA_STUDY(void) { return static_cast<ALA_STUDY*>(std::calloc(1, sizeof(ALA_STUDY))); }
void delete_ALA_STUDY(ALA_STUDY* study) { std::free(study); }
int ALA_IsActive(void) { return 0; }
void ALA_Init(double, double) {}
void ALA_Finalize(void) {}
void ALA_Setparam(unsigned int, int, double) {}
}
