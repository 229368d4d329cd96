// Least forms of the co-simulation input record and the solver members until
// the integrators land.
#include <cstdlib>
#include "runtime/subrecords.h"

struct CosimSlave { int nInputs; double tci; };
extern "C" {
int createCosimSlave(CosimSlave** rec, int nInputs) {
    // A null out-parameter and a failed allocation both return -3.
    if (!rec) return -3;
    // Zero-initialised, so tci starts at zero.
    auto* r = static_cast<CosimSlave*>(std::calloc(1, sizeof(CosimSlave)));
    if (!r) return -3;
    r->nInputs = nInputs;
    *rec = r;
    return 0;
}
int deleteCosimSlave(CosimSlave** rec) {
    // Returns 0 whether or not there was a record to free.
    if (rec && *rec) std::free(*rec);
    return 0;
}
int setTciCosimSlave(CosimSlave* rec, double t) { if (rec) rec->tci = t; return 0; }
void FreeExplicitSolverMember(ZELSystem* sys) { if (sys) sys->solverMember = nullptr; }
void FreeImplicitSolverMember(ZELSystem* sys) { if (sys) sys->solverMember = nullptr; }
// The getters return a fixed 1e-30 and the setters ignore their value.
double GetTout(ZELSystem*) { return 1e-30; }
void SetTout(ZELSystem*, double) {}
double DGetTout(ZELSystem*) { return 1e-30; }
void DSetTout(ZELSystem*, double) {}
int32_t isintermstep_(void) { return 0; }
}
