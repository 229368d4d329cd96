// Constructors and destructors of the records that the system record owns but
// that belong to other parts of the runtime or to other folders.  The system
// record (zelsystem.cpp) calls only these; each owner implements them.
#pragma once

#include "runtime/zelsystem.h"

struct SparseMatrix;

extern "C" {
// simulation options (runtime/simoptions.cpp)
SimOptions* CreateSimOptions(void);
void FreeSimOptions(SimOptions* opt);
void ZeroSimOptions(SimOptions* opt);      // "zeroed whole" by ClearGlobalSystem

// run flags (runtime/runflags.cpp)
ZELRunFlags* CreateZELRunFlags(void);
void FreeZELRunFlags(ZELRunFlags* flags);
void CleanRunFlags(ZELRunFlags* flags);

// run statistics (runtime/runstats.cpp)
RunStatsStruct* CreateRunStatsStruct(void);
void FreeRunStatsStruct(RunStatsStruct* stats);

// discontinuity handling and its log (runtime/discontinuity.cpp); the handling
// record registers its own at-end release on the current system.
DiscontinuityHandling* InitDiscontinuityHandling(ZELSystem* sys);
void FreeDiscontinuityHandling(DiscontinuityHandling* dh);
DISCLOG* DISCLOG_Create(void);
void DISCLOG_Free(DISCLOG* log);

// wall-clock pacing (runtime/pacing.cpp)
WallClockSyncHandling* InitWallClockSyncHandling(void);
void FreeWallClockSyncHandling(WallClockSyncHandling* wc);

// results output (runtime/results.cpp)
ZELResOutputRecord* InitZELResOutput(int n);
void FreeZELResOutput(ZELResOutputRecord* rec);
void ZELResOutput(ZELSystem* sys, double t, double* y, double* yp, int* flag);
void ZELResOutputResults(ZELSystem* sys, double t);
void ZELResOutputResultsSlave(ZELSystem* sys, double t);
void ZELResFlushResultsSlave(ZELSystem* sys);
int ZelReadFile(ZELSystem* sys, double* tstart, void* unused);
int CloseResultsFile(ZELSystem* sys);

// global-parameter store (params/)
ZELGlobalParams* CreateZELGlobalParams(void);
void FreeZELGlobalParams(ZELGlobalParams* gp);

// linear algebra and linear analysis (linalg/)
double d1mach(void);
ALA_STUDY* new_ALA_STUDY(void);
int ALA_IsActive(void);
void ALA_Init(double tstart, double tfinal);
void ALA_Finalize(void);
void LPerturbIfNecessary(ZELSystem* sys, int* flag);
SparseMatrix* GetSparseMatrixPtr(int columns, int rows, int flag);
int SparseMatVectMultiply(SparseMatrix* a, const double* x, double* y);
int matsol_(int* n, double* a, double* b, double* x);

// integrators (solvers/)
int createCosimSlave(CosimSlave** rec, int nInputs);
int deleteCosimSlave(CosimSlave** rec);
int setTciCosimSlave(CosimSlave* rec, double t);
void FreeExplicitSolverMember(ZELSystem* sys);
void FreeImplicitSolverMember(ZELSystem* sys);
double GetTout(ZELSystem* sys);
void SetTout(ZELSystem* sys, double t);
double DGetTout(ZELSystem* sys);
void DSetTout(ZELSystem* sys, double t);
int32_t isintermstep_(void);
}
