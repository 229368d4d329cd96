// DASKR: variable-order, variable-step BDF integration of G(t, y, y') = 0
// with a direct (dense or banded) or Krylov linear solver, a consistent
// initial-condition calculation with inequality constraints, and root
// finding.  The model is reached through the system record's residual and
// column-residual hooks (EvalRes, daskr_common.h).  The driver's working
// variables survive between calls in one process-wide record: one DASKR
// integration at a time per process.
#pragma once

#include <cstdint>

#include "solvers/daskr/daskr_common.h"

// The end-of-step services shared with the other DAE integrator (samples
// inside a step, linear analyses due inside it, the state that limited the
// step).  A missing service is skipped.
struct DaskrEndOfStepHooks {
    void (*takeSample)(ZELSystem* system, double tn, double tlim, int neq, int kold, double* yw, double* ypw,
                       double* dw, double* phi, double* psi, double* tout) = nullptr;
    void (*laCheckLoop)(ZELSystem* system, double tn, double tlim, double* y, double* yprime, int neq, int kold,
                        double* phi, double* psi) = nullptr;
    void (*findBiggest)(int n, const double* a, const double* b, int* index) = nullptr;
};

// Working variables kept between calls (the process has one DASKR integration).
struct DaskrSaved {
    // driver
    double tn = 0.0, h = 0.0, hmin = 0.0, hmax = 0.0, tstop = 0.0, uround = 0.0;
    double tdisc = 1e30;   // time just after the last discontinuity found
    int pendingDisc = 0;   // a discontinuity found beyond TOUT waits for a later call
    int nli0 = 0, nni0 = 0, ncfn0 = 0, ncfl0 = 0, nwarn = 0;
    // offsets (0-based) into RWORK and IWORK
    long lphi = 0, ldelta = 0, lsavr = 0, le = 0, lwt = 0, lvt = 0, lr0 = 0, lr1 = 0, lrx = 0, lwm = 0;
    long lid = 0, lipvt = 0;
    // step
    double xold = 0.0;
    int64_t stepsSinceStart = 0;   // accepted steps since the last state event that forced a restart
    int consecRestarts = 0;        // consecutive restarts found at the first check after a restart
    int lateWarningPrinted = 0;
    // root search (reverse communication)
    double rootAlpha = 1.0, rootX2 = 0.0;
    int rootImax = 0, rootLast = 0;
    DaskrEndOfStepHooks hooks;
};
DaskrSaved& DaskrSavedState();
// Connects the end-of-step services.
void DaskrSetEndOfStepHooks(const DaskrEndOfStepHooks& hooks);

extern "C" {
// The driver (one call advances from T towards TOUT; IDID as published, with
// 4 for a discontinuity of the model).
void ddaskr_(ZELSystem* system, int* neq, double* t, double* y, double* yprime, double* tout, int* info,
             double* rtol, double* atol, int* idid, double* rwork, int* lrw, int* iwork, int* liw, double* rpar,
             int* ipar, DaskrRoutine jac, DaskrRoutine psol, DaskrRootFn rt, int* nrt, int* jroot,
             double* stepmin, double* stepmax, int64_t* ordercount, double* tdiscl, double* ydiscl,
             double* ypdiscl);

// One step.
void ddstp_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine jac, DaskrRoutine psol,
            double* h, double* wt, double* vt, int* jstart, int* idid, double* rpar, int* ipar, double* phi,
            double* savr, double* delta, double* e, double* wm, int* iwm, double* alpha, double* beta,
            double* gamma, double* psi, double* sigma, double* cj, double* cjold, double* hold, double* s,
            double* hmin, double* uround, double* epli, double* sqrtn, double* rsqrtn, double* epcon, int* iphase,
            int* jcalc, int* jflg, int* k, int* kold, int* ns, int* nonneg, int* ntype, DaskrNls nls,
            double* tdisc, double* stepmin, double* stepmax, int64_t* ordercount, double* tout, double* tdiscl,
            double* ydiscl, double* ypdiscl, int* id);

// Direct method: nonlinear solver, Newton iteration, matrix, solve.
void dnedd_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine jac, DaskrRoutine psol,
            double* h, double* wt, int* jstart, int* idid, double* rpar, int* ipar, double* phi, double* gamma,
            double* savr, double* delta, double* e, double* wm, int* iwm, double* cj, double* cjold,
            double* cjlast, double* s, double* uround, double* epli, double* sqrtn, double* rsqrtn,
            double* epcon, int* jcalc, int* jflg, int* kp1, int* nonneg, int* ntype, int* iernls, int* id);
void dnsd_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, DaskrRoutine psol, double* wt,
           double* rpar, int* ipar, double* savr, double* delta, double* e, double* wm, int* iwm, double* cj,
           double* dums, double* dumr, double* dume, double* epcon, double* s, double* confac, double* tolnew,
           int* muldel, int* maxit, int* ires, int* idum, int* iernew, int* id);
void dmatd_(ZELSystem* system, int* neq, double* x, double* y, double* yprime, double* delta, double* cj,
            double* h, int* ier, double* ewt, double* e, double* wm, int* iwm, int* ires, double* uround,
            DaskrRoutine jac, double* rpar, int* ipar);
void dslvd_(int* neq, double* delta, double* wm, int* iwm);
// LINPACK band LU (ABD(LDA, N), 2*ML+MU+1 rows used) and its solve.
void dgbfa_(double* abd, int* lda, int* n, int* ml, int* mu, int* ipvt, int* info);
void dgbsl_(double* abd, int* lda, int* n, int* ml, int* mu, int* ipvt, double* b, int* job);

// Message unit and flag settings (kept, never read by the solver).
int ixsav_(int* which, int* value, int* set);
void xsetun_(int* unit);
void xsetf_(int* flag);

// Initial-condition calculation (direct method).
void ddasic_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id,
             DaskrRoutine jac, DaskrRoutine psol, double* h, double* tscale, double* wt, int* nic, int* idid,
             double* rpar, int* ipar, double* phi, double* savr, double* delta, double* e, double* yic,
             double* ypic, double* pwk, double* wm, int* iwm, double* uround, double* epli, double* sqrtn,
             double* rsqrtn, double* epconi, double* stptol, int* jflg, int* icnflg, int* icnstr,
             DaskrNlsIc nlsic);
void ddasid_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id,
             DaskrRoutine jac, DaskrRoutine psol, double* h, double* tscale, double* wt, int* jskip, double* rpar,
             int* ipar, double* savr, double* delta, double* r, double* yic, double* ypic, double* pwk, double* wm,
             int* iwm, double* cj, double* uround, double* epli, double* sqrtn, double* rsqrtn, double* epcon,
             double* ratemx, double* stptol, int* jflg, int* icnflg, int* icnstr, int* iernls);
void dnsid_(ZELSystem* system, double* x, double* y, double* yprime, int* neq, int* icopt, int* id, double* wt,
            double* rpar, int* ipar, double* delta, double* r, double* yic, double* ypic, double* wm, int* iwm,
            double* cj, double* tscale, double* epcon, double* ratemx, int* maxit, double* stptol, int* icnflg,
            int* icnstr, int* iernew);
void dlinsd_(ZELSystem* system, int* neq, double* y, double* t, double* yprime, double* cj, double* tscale,
             double* p, double* pnrm, double* wt, int* lsoff, double* stptol, int* iret, int* ires, double* wm,
             int* iwm, double* fnrm, int* icopt, int* id, double* r, double* ynew, double* ypnew, int* icnflg,
             int* icnstr, double* rlx, double* rpar, int* ipar);
void dfnrmd_(ZELSystem* system, int* neq, double* y, double* t, double* yprime, double* r, double* cj,
             double* tscale, double* wt, int* ires, double* fnorm, double* wm, int* iwm, double* rpar, int* ipar);

// Root finding.
void drchek_(int* job, DaskrRootFn rt, int* nrt, int* neq, double* tn, double* tout, double* y, double* yprime,
             double* phi, double* psi, int* kold, double* r0, double* r1, double* rx, int* jroot, int* irt,
             double* uround, int* info3, double* rwork, int* iwork, double* rpar, int* ipar);
void droots_(int* nrt, double* hmin, int* jflag, double* x0, double* x1, double* r0, double* r1, double* rx,
             double* x, int* jroot);
}
