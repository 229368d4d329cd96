// The automatic linear analysis of a running simulation: sampling and
// Jacobian-triggered linearisations of the current system, their eigenvalues
// and eigenvectors (LAPACK dgeevx), instantaneous frequency and damping as
// "LA;" lines of the performance-analysis file, and the binary eigenvalue
// file at the end of the run.  ALA_IsActive, ALA_Setparam, ALA_Init and
// ALA_Finalize are declared with the selection (linalg/la_select.h).
#pragma once

#include "linalg/la_select.h"
#include "linalg/la_state.h"

struct SparseMatrix;

extern "C" {
// Attaches the study's owner and the automatic analysis to the runtime, once:
// every system record made afterwards gets its study, and the
// performance-analyser file reaches the analysis.  Called by whoever makes
// system records (the model-control API does at instantiation); linking the
// library attaches nothing.  0, or -1 when the runtime refused.
int ZelAttachLinearAnalysis(void);

ALA_STUDY* new_ALA_STUDY(void);
int ALA_IsFullAnalysisMode(void);
double ALA_GetFinalTime(void);
void ALA_SetFinalTime(double t);
double ALA_GetNextLATime(void);
void ALA_SetNextLATime(void);
int ALA_IsSamplingLinearization(double t);
int ALA_IsJacTriggerALinearization(double t);
int ALA_IsHibernating(void);
void ALA_HibernateStart(void);
void ALA_HibernateStop(void);
// kind 1 implicit (yp used), 2 explicit.
void ALA_TriggerALinearAnalysis(int kind, ZELSystem* sys, int n, double t, double* y, double* yp);
SparseMatrix* ALA_LDoLinearAnalysis(ZELSystem* sys, int n, double t, double* y, int* success);
SparseMatrix* ALA_DDoLinearAnalysis(ZELSystem* sys, int n, double t, double* y, double* yp, int* success);
void ALA_DFinishLinearization(SparseMatrix* m1, SparseMatrix* m2, SparseMatrix* m3, SparseMatrix* m4,
                              SparseMatrix* m5, SparseMatrix* m6, SparseMatrix* m7, SparseMatrix* m8,
                              SparseMatrix* m9, SparseMatrix* m10, SparseMatrix* m11);
ALA_JOB* ALA_SetJob(double t, SparseMatrix* matrix, int success);
void ALA_ExecJob(ALA_JOB* job);
void ALA_AddJobInList(ALA_JOB* job);
int ALA_GetIndex(void);
void ALA_IncrementIndex(void);
void ALA_ResetIndex(int value);
void ALA_PostProcessList(void);
void ALA_PostProcess(ALA_JOB* job);
void ALA_ComputeInstantaneousFrequency(int n, const double* wr, const double* wi, double* frequency,
                                       double* damping);
void ALA_ClearJob_After_Time(double t);
void ALA_ResetTime(double t);
void ALA_ClearJob(ALA_JOB* job);
void ALA_OrderList(void);
int ALA_Compare(const void* a, const void* b);
int ALA_StatusOfList(const ALA_JOB* first);
void printNewALAFile(ALA_STUDY* study);
double ALA_EulerStabilityTimeStep(int n, const double* wr, const double* wi);
}
