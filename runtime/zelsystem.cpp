#include "runtime/zelsystem.h"

extern "C" {
ZELSystem* CurrentGlobalSystem = nullptr;

void SetGlobalSystem(ZELSystem* sys) { CurrentGlobalSystem = sys; }
ZELSystem* GetGlobalSystem(void) { return CurrentGlobalSystem; }

void ZelExit(int status) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (sys && sys->exitHook) sys->exitHook(sys, status);  // the hook throws
    if (sys) sys->exitStatus = status;
    throw ZelFatalStop{status};
}

void famexit_(int* status) { ZelExit(status ? *status : 1); }
}
