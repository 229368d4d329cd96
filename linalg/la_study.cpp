// The linear-analysis study of each system record, made and freed through the
// owner attached to the runtime at start-up, and the least forms of the
// automatic linear analysis until the real one lands: no analysis is ever
// active and its switch changes nothing.
#include <new>

#include "linalg/la_state.h"
#include "runtime/subrecords.h"

namespace {
int MakeStudy(ZELSystem* sys) {
    sys->alaStudy = new (std::nothrow) ALA_STUDY();
    return sys->alaStudy ? 0 : -1;
}
void FreeStudy(ZELSystem* sys) {
    delete sys->alaStudy;
    sys->alaStudy = nullptr;
}
[[maybe_unused]] const int kStudyOwnerAttached = ZelAttachSubrecordOwner(ZEL_SUBRECORD_ALA_STUDY, {&MakeStudy, &FreeStudy});
}  // namespace

ALA_STUDY* LACurrentStudy(void) { return LAStudyOf(GetGlobalSystem()); }

extern "C" {
int ALA_IsActive(void) {
    const ALA_STUDY* study = LACurrentStudy();
    return study ? study->active : 0;
}
void ALA_Init(double, double) {}
void ALA_Finalize(void) {}
void ALA_Setparam(unsigned int, int, double) {}
}
