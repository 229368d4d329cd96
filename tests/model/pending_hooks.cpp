// Stand-ins for the model entries that come with the model's initialiser,
// residual and end hooks, so that the model-control API links against the
// model's tables and parameter loading alone.  They are weak: as soon as the
// model defines an entry itself, its own definition is linked instead.
#include "runtime/generated_model.h"

extern "C" {

[[gnu::weak]] void ModelZelExit(ZELSystem* sys, int status) {
    if (sys) sys->exitStatus = status;
    throw ZelFatalStop{status};
}
[[gnu::weak]] void localFuncEval(ZELSystem*, double, double*, double*, void*, int*) {}
[[gnu::weak]] void localJFuncEval(ZELSystem*, double, double*, double*, void*, int) {}
[[gnu::weak]] char** getssflist(int* count) {
    if (count) *count = 0;
    return nullptr;
}
[[gnu::weak]] void PreInitialize(ZELSystem*, double*) {}
[[gnu::weak]] void Initialize(ZELSystem*, double*) {}
[[gnu::weak]] void zelTerminate(ZELSystem*) {}
[[gnu::weak]] int setLADetailsFromIO(int, int, const int*, const int*, int*) { return -1; }
[[gnu::weak]] int getPartialDerivatives(double*, double*, double*, double*) { return 0; }

}  // extern "C"
