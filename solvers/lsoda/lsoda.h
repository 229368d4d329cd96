// LSODA: variable-order, variable-step integration of y' = f(t, y) with
// Adams methods (orders 1 to 12) for non-stiff and BDF methods (orders 1 to
// 5) for stiff stretches, switching between them automatically; Nordsieck
// history, functional iteration under Adams and a chord Newton iteration with
// a finite-difference Jacobian (column by column through the model's column
// evaluator) under BDF.  Every quantity that survives a call lives in the
// work record LsodaCommon, one per explicit solver member.
#pragma once

#include <cstdint>

#include "runtime/zelsystem.h"
#include "runtime/integration_grid.h"

struct SparseMatrix;
class LastRow;

struct LsodaCommon {
    int order;             // NQ
    int maxOrder;          // MAXORD
    int lastOrder;         // NQU
    int method;            // 1 Adams, 2 BDF
    int panic;             // the step routine gave up after repeated panic reductions
    int jacRequest;        // IPUP
    int matrixFailure;     // IERPJ
    int stepResult;        // KFLAG: 0, -1 error test, -2 corrector, -4 stop request
    int iterationKind;     // MITER: 0 functional, 2 chord
    int startKind;         // JSTART
    int jacAgeLimit;       // MSBP
    int correctorLimit;    // MXNCF
    double h;
    double lastH;          // HU
    double hmin;
    double h0;             // given initial step; 0: computed
    double tn;
    double rc;
    double uround;
    double crate;
    double el0;
    double hmxi;
    double ccmax;
    double elco[12][13];   // elco[q-1][i]: coefficient i of order q
    double el[13];
    double tesco[12][3];
    int stepsSinceRestart;
    int nst;
    int ialth;
    int nslp;
    double rmax;
    double hold;
    int fullJacobian;
    int n;
    int minimalDisc;
    int consecutiveRestarts;
    int lateWarnings;
    int returnsSincePanic;
    int panicPending;
    int consecutivePanics;
    int illin;
    int ntrep;
    double* column;        // n doubles
    double* stateCopy;     // one per state of the system
    double tsw;
    double pdnorm;
    int jtyp;
    int mused;
    int mxordn;
    int mxords;
    double pdest;
    double pdlast;
    double ratio;
    double cm1[12];
    double cm2[5];
    int icount;
    int irflag;
    OutputGrid outputGrid;  // the print times, from their count (driver and output points inside steps)
    LastRow* rows;          // the driver's last row written (null: every output point is written)
};

extern "C" {
// Allocates the column buffer (n doubles) and the state copy (nStates
// doubles); 0 on failure (the record is then left without buffers).
int LsodaCommonAllocate(LsodaCommon* c, int n, int nStates);
void LsodaCommonFree(LsodaCommon* c);

void lsoda(ZELSystem* sys, SparseMatrix* matrix, int* n, double* y, double* t, double* tout, double* tcrit,
           double* tend, int* itol, double* rtol, double* atol, int* istate, double* yh, double* yp,
           double* acor, double* ewt, double* savf, int64_t* adamsOrders, int64_t* bdfOrders, int* stepCounter,
           double* hminStat, double* hmaxStat, int* stepFlag, double* printInterval, int* eventOutput,
           double* maxStep, int* zeroMarks, int* minimalDisc, int* smoothContinue, double* restartTime,
           LsodaCommon* common);

void stoda(ZELSystem* sys, SparseMatrix* matrix, int* n, double* y, double* yh, double* ewt, double* savf,
           double* acor, double* yp, double* told, double* maxStep, int* zeroMarks, int* stepFlag,
           int* stepCounter, LsodaCommon* common);

void cfode(int method, double elco[12][13], double tesco[12][3]);
void CorrectYHAfterStepFailure(int n, double* yh, int q);
void ewset(int n, const double* rtol, const double* atol, const double* yh, double* ewt, int capped, double t);
void intdy(int n, double t, int k, const double* yh, double* out, int* status, const LsodaCommon* common);
double vmnorm(int n, const double* v, const double* w);
double myvmnorm(int n, const double* v, const double* w, int* index);
}
