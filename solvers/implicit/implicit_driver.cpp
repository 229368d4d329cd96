// The implicit drivers over DASSL and DASKR.
#include "solvers/implicit/implicit_driver.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "linalg/la_implicit.h"
#include "linalg/la_select.h"
#include "linalg/la_study.h"
#include "linalg/sparsematrix.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/pacing.h"
#include "runtime/results.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "runtime/slavepipes.h"
#include "runtime/timers.h"
#include "solvers/daskr/daskr.h"
#include "solvers/dassl/dae_protocol.h"
#include "solvers/dassl/ddassl.h"
#include "solvers/implicit/init.h"

namespace {

template <class T>
void Grow(std::vector<T>& v, size_t n, const char* tag) {
    if (v.size() >= n) return;
    try {
        v.resize(n, T{});
    } catch (const std::bad_alloc&) {
        MemoryError(tag);
    }
}

SparseMatrix* MatrixFor(SparseMatrix* m, int n, const char* tag) {
    if (m && m->nCols >= n && m->nCols == n) return m;
    if (m) FreeSparseMatrix(m);
    SparseMatrix* a = GetSparseMatrixPtr(n, n, getusesparse_());
    if (!a) MemoryError(tag);
    return a;
}

void Output(ZELSystem* sys, double t, double* y, double* yp) {
    int one = 1;
    if (sys->outputHook) sys->outputHook(sys, t, y, yp, &one);
}

// DASSL's and DASKR's end-of-step services differ only in the interpolation
// that DASSL's hand on explicitly.
void DaskrTakeSample(ZELSystem* s, double tn, double tlim, int neq, int kold, double* yw, double* ypw, double* dw,
                     double* phi, double* psi, double* tout) {
    DTakeSample(s, tn, tlim, neq, kold, yw, ypw, dw, phi, psi, tout, &ddatrp);
}
void DaskrLACheckLoop(ZELSystem* s, double tn, double tlim, double* y, double* yp, int neq, int kold, double* phi,
                      double* psi) {
    LACheckLoop(s, tn, tlim, y, yp, neq, kold, phi, psi, &ddatrp);
}
void DaskrFindBiggest(int n, const double* a, const double* b, int* index) { *index = findbiggest(n, a, b); }

// No roots are searched (root count 0): never called.
void NoRoots(int* neq, double* t, double* y, double* yp, int* nrt, double* r, double* rpar, int* ipar) {
    notneeded(neq, t, y, yp, nrt, r, rpar, ipar);
}

void ConnectDaskr() { DaskrSetEndOfStepHooks({&DaskrTakeSample, &DaskrLACheckLoop, &DaskrFindBiggest}); }

// n <= 2 cannot use DASKR's iterative methods: DASSL instead.
void SmallSystemSwitch(int n) {
    if (n <= 2 && UseDASKR_()) {
        setDAEsolver_(0);
        zelfprintf(stderr, "Iterative methods can only be used with more than 2 state variables\n");
        zelfprintf(stderr, "An automatic switch to direct algorithm has been processed.\n");
    }
}

struct Arrays {
    int32_t* info;
    std::vector<double>* rwork;
    std::vector<int>* iwork;
    int* lrw;
    int* liw;
    int* ipar;
    double* rpar;
    int* jroot;
    SparseMatrix* matrix;
    double* rtol;
    double* atol;
    double* minStep;
    double* maxStep;
    int64_t* bdf;
    const int* algebraic;
    std::vector<double>* ydisc;
    std::vector<double>* ypdisc;
    OutputGrid* grid = nullptr;   // the caller's output times, kept across the solver's calls
    double lastRow = NAN;         // the time of the last output this driver call wrote
    // The last row written, also by an earlier call of the step-wise driver.
    LastRow* rows = nullptr;
};

// An output at t, remembered as the call's last; none when the last row
// holds the same time and the same states (a print time or a call's end
// that is also an event, a restart that changed no state).
void Row(ZELSystem* sys, Arrays& a, double t, double* y, double* yp) {
    int one = 1;
    if (WriteRow(sys, a.rows, t, y, yp, &one)) a.lastRow = t;
}

// The time a driver call ends at is the time its states belong to: a call
// that a stop ended past its start, short of its end or at it (print time or
// not), gives that time as its last output.
void StopRow(ZELSystem* sys, Arrays& a, double t, double start, double end, double* y, double* yp) {
    if (t <= end && t > start && a.lastRow != t) Row(sys, a, t, y, yp);
}

// After the call, INFO(1) = 1 unless the solver was to start and did not:
// a TOUT within rounding of T ends the call at once (IDID 3, T unchanged)
// before the first step.  The states are then those of TOUT, where the call
// ends, and the next call starts the solver afresh from there.
int CallSolver(ZELSystem* sys, Arrays& a, int n, double* t, double* y, double* yp, double* tout, int* idid,
               double* tdisc) {
    const bool starting = a.info[0] == 0;
    const double from = *t;
    // Outputs written inside the solver's steps advance tout on the driver's
    // grid, for this call only (also when a fatal stop unwinds through it).
    struct GridScope {
        ZELSystem* sys;
        ~GridScope() { DaeSetOutputGrid(sys, nullptr); }
    } scope{sys};
    DaeSetOutputGrid(sys, a.grid);
    if (UseDASKR_()) {
        ConnectDaskr();
        int nrt = 0;
        ddaskr_(sys, &n, t, y, yp, tout, a.info, a.rtol, a.atol, idid, a.rwork->data(), a.lrw, a.iwork->data(),
                a.liw, a.rpar, a.ipar, nullptr, nullptr, &NoRoots, &nrt, a.jroot,
                a.minStep, a.maxStep, a.bdf, tdisc, a.ydisc->data(), a.ypdisc->data());
    } else {
        // The algebraic marks are only read; no marks means every state differential.
        ddassl(sys, a.matrix, &n, t, y, yp, tout, a.info, a.rtol, a.atol, idid, a.rwork->data(), a.lrw,
               a.iwork->data(), a.liw, a.minStep, a.maxStep, a.bdf, const_cast<int*>(a.algebraic), tdisc,
               a.ydisc->data(), a.ypdisc->data());
    }
    if (!(starting && *idid == 3 && *t == from))
        a.info[0] = 1;
    else
        *t = *tout;
    return *idid;
}

// The solver's option arrays for the chosen solver (see the table of INFO).
void Prepare(Arrays& a, int n, int nstates, bool clear) {
    if (UseDASKR_()) {
        FillWorkingArrays(a.ipar, a.rpar, a.info, a.iwork->data(), a.rwork->data(), a.lrw, a.liw, n);
        Grow(*a.rwork, size_t(*a.lrw), "DIntegrate");
        Grow(*a.iwork, size_t(*a.liw), "DIntegrate");
        if (clear) {
            std::fill(a.rwork->begin(), a.rwork->end(), 0.0);
            std::fill(a.iwork->begin(), a.iwork->end(), 0);
        }
        ProcessExtraInitializations(a.iwork->data(), a.rwork->data(), a.info, a.algebraic, n, nstates);
    } else {
        a.info[6] = 1;
    }
}

struct InitArgs {
    int nstates;
    double* span;
    int* iterations;
    int64_t* ndisc;
    int options;
    int minDisHan;
};

int RunInit(ZELSystem* sys, Arrays& a, const InitArgs& i, double t, double* y, double* yp, int n, double uround,
            int first, int result) {
    int nx = i.nstates, neq = n, res = result;
    double tt = t, u = uround;
    DaskrLatchSettings(n, i.minDisHan);
    (*a.iwork)[3] = 2;
    myaini(sys, a.matrix, &nx, &tt, y, yp, &neq, a.rwork->data(), a.iwork->data(), &u, a.rtol, a.atol, i.span,
           a.bdf, a.algebraic, i.iterations, i.ndisc, i.options, &res, i.minDisHan, first);
    return res;
}

void PrintWarning(const char* what) {
    zelfprintf(stderr, "%s", what);
    zelfprintf(stderr, "Examine results carefully!\n\n");
}

Arrays MemberArrays(ImplicitSolverMember* m, const int* algebraic) {
    return Arrays{m->info,       &m->rwork,    &m->iwork,  &m->lrw,        &m->liw,       m->ipar,
                  m->rpar,       m->jroot,     m->matrix,  m->rtol.data(), m->atol.data(), m->minStep,
                  m->maxStep,    m->bdf,       algebraic,  &m->ydisc,      &m->ypdisc,     &m->grid,
                  NAN,           &m->lastRow};
}

// The restart after a discontinuity (both drivers); returns the next output time.
void Restart(ZELSystem* sys, Arrays& a, const InitArgs& ia, double t, double start, double* y, double* yp, int n,
             double uround, double* tout, double* tinc, int eventOutput, OutputGrid* grid) {
    (*a.iwork)[3] = 2;
    DisableMessages();
    RunInit(sys, a, ia, t, y, yp, n, uround, 0, 1);
    UpgradeTout(sys, t, tinc, tout, uround);
    if (*tout - t < *tinc * 1e-6) {
        Row(sys, a, t, y, yp);
        *tout = grid->Next(*tout, *tinc);
    }
    EnableMessages();
    if (eventOutput || t == start) Row(sys, a, t, y, yp);
}

void AtDiscontinuity(ZELSystem* sys, int64_t* ndisc, double tdisc, Arrays& a, int eventOutput, int msgMode) {
    ResetInputSignal();
    if (ndisc) ++*ndisc;
    if (eventOutput) {
        Row(sys, a, tdisc, a.ydisc->data(), a.ypdisc->data());
        if (msgMode != 2) PrintLastMessage(stdout);
    }
    DISCLOG_SaveLastDiscontinuities();
}

double GetToutHook(ZELSystem* sys) { return DGetTout(sys); }
void SetToutHook(ZELSystem* sys, double t) { DSetTout(sys, t); }

// DIntegrate's arrays, shared by the whole process and grown for a larger n.
struct WholeRun {
    std::vector<double> rwork, ydisc, ypdisc;
    std::vector<int> iwork, callerIwork;  // the shared array; the caller's copied for DASSL
    double rpar[4] = {};
    int ipar[30] = {};
    int jroot[1] = {};
    SparseMatrix* matrix = nullptr;
};
WholeRun& Whole() {
    static WholeRun w;
    return w;
}

}  // namespace

ImplicitSolverMember* ImplicitMemberOf(ZELSystem* sys) {
    if (!sys || sys->solverHooks.freeImplicitMember != &FreeImplicitSolverMember) return nullptr;
    return static_cast<ImplicitSolverMember*>(sys->solverMember);
}

extern "C" {

int notneeded(int*, double*, double*, double*, int*, double*, double*, int*) { return 0; }
int notneeded2(void) { return 0; }
int U_res(void) { return 0; }
int DIntegrateEnd(void) { return 1; }

double DGetTout(ZELSystem* sys) {
    ImplicitSolverMember* m = ImplicitMemberOf(sys);
    return m ? m->tout : 1e-30;
}
void DSetTout(ZELSystem* sys, double t) {
    // The output time set from outside (a restored state backup): the run
    // goes on from the time the caller gives.
    if (ImplicitSolverMember* m = ImplicitMemberOf(sys)) {
        m->tout = t;
        m->resumePending = false;
    }
}
void SetFinalTimeInImplSolver(ZELSystem* sys, double t) {
    if (ImplicitSolverMember* m = ImplicitMemberOf(sys)) m->finalTime = t;
}

void FreeImplicitSolverMember(ZELSystem* sys) {
    ImplicitSolverMember* m = ImplicitMemberOf(sys);
    if (!m) return;
    if (m->matrix) FreeSparseMatrix(m->matrix);
    delete m;
    sys->solverMember = nullptr;
    sys->solverHooks.freeImplicitMember = nullptr;
    sys->solverHooks.dGetTout = nullptr;
    sys->solverHooks.dSetTout = nullptr;
}

int32_t DIntegrateInit(ZELSystem* sys, int nstates, double t, double tout, double, double* y, double* yp,
                       double hmax, int n, int*, double, double*, int, int liw, int lrw, int, int initOptions, int,
                       int minDisHan, const int* algebraic) {
    ALA_HibernateStart();
    InitAttachAssembly(sys);
    ImplicitSolverMember* m = ImplicitMemberOf(sys);
    if (!m) {
        m = new (std::nothrow) ImplicitSolverMember;
        if (!m) MemoryError("DIntegrateInit");
        sys->solverMember = m;
        sys->solverHooks.freeImplicitMember = &FreeImplicitSolverMember;
        sys->solverHooks.dGetTout = &GetToutHook;
        sys->solverHooks.dSetTout = &SetToutHook;
    }
    Grow(m->rwork, 40, "DIntegrateInit");
    Grow(m->iwork, size_t(n) + 40, "DIntegrateInit");
    Grow(m->ydisc, size_t(n), "DIntegrateInit");
    Grow(m->ypdisc, size_t(n), "DIntegrateInit");
    Grow(m->atol, size_t(n), "DIntegrateInit");
    Grow(m->rtol, size_t(n), "DIntegrateInit");
    m->matrix = MatrixFor(m->matrix, n, "DIntegrateInit");
    m->n = n;
    AssignTolerances(sys, m->atol.data(), m->rtol.data(), n);
    SetInitPrintIntervalFromSimOpts(sys);
    m->lrw = lrw;
    m->liw = liw;
    m->tout = t;
    m->startTime = t;
    m->resumePending = false;
    m->lastRow.Reset(n);   // the start's row is the hook's own
    SetStatsVars(sys, &m->discCounter, &m->adams, &m->bdf, &m->maxStep, &m->minStep);
    ClearStatsVars(sys);
    if (!m->discCounter || !m->adams || !m->bdf || !m->maxStep || !m->minStep) MemoryError("DIntegrateInit");
    *m->adams = -1;
    for (int i = 0; i < 5; ++i) m->bdf[i] = 0;
    *m->discCounter = 0;
    *m->minStep = 1e30;
    *m->maxStep = -1e30;
    for (int i = 0; i < 15; ++i) m->info[i] = 0;
    m->finalTime = getfinaltime_();
    m->span = tout - t;
    SmallSystemSwitch(n);
    Arrays a = MemberArrays(m, algebraic);
    Prepare(a, n, nstates, true);
    if (UseDASKR_()) m->rwork[1] = 1e30;
    m->iwork[3] = 2;
    DisableMessages();
    ProcessTime(0);
    SetIsInit_();
    const InitArgs ia{nstates, &m->span, &m->iterations, m->discCounter, initOptions, minDisHan};
    const int result = RunInit(sys, a, ia, t, y, yp, n, sys->machEps, 1, 0);
    double tinc = gettinc_();
    EnableMessages();
    Output(sys, t, y, yp);
    ClearIsInit_();
    if (isstabrun_()) {
        if (result != 0) PrintWarning("Warning stabilizing run may have been unsuccessful.\n");
        if (ThereIsLA() && CheckForLATime(t) == t) DDoLinearAnalysis(sys, n, t, y, yp);
        m->iwork[13] = m->iwork[14] = 0;
    }
    m->rwork[1] = hmax;
    m->grid = OutputGrid{};   // the output times count from this start
    m->tout = m->grid.Next(t, tinc);
    ALA_HibernateStop();
    return 1;
}

int32_t DIntegrateStep(ZELSystem* sys, int nstates, double t, double tend, double, double* y, double* yp,
                       double hmax, int n, int*, double, double*, int eventOutput, int, int, int, int initOptions,
                       int msgMode, int minDisHan, int consistentStart, const int* algebraic, int* stop) {
    ImplicitSolverMember* m = ImplicitMemberOf(sys);
    if (!m) return 0;
    const double uround = sys->machEps;
    Grow(m->ydisc, size_t(n), "DIntegrateStep");
    Grow(m->ypdisc, size_t(n), "DIntegrateStep");
    Grow(m->rwork, 40, "DIntegrateStep");
    Grow(m->iwork, size_t(n) + 21, "DIntegrateStep");
    if (m->lastRow.Size() != (n > 0 ? n : 0)) m->lastRow.Reset(n);
    m->matrix = MatrixFor(m->matrix, n, "DIntegrateStep");
    if (m->atol.size() < size_t(n) || m->rtol.size() < size_t(n)) {
        zelfprintf(stderr, "DIntegrateStep> solver->atol=NULL\n");
        Grow(m->atol, size_t(n), "DIntegrateStep");
        Grow(m->rtol, size_t(n), "DIntegrateStep");
    }
    // A call asked beyond the run's final time ends there.
    if (tend > m->finalTime) tend = m->finalTime;
    // After a stop the states belong to the time the stop left the run at;
    // a caller that knows no such time passes its own (its last target).  A
    // consistent start with states of its own (not those the stop left) is
    // the caller saying that y and y' belong to its t.  A call that ends at
    // or before the stop's time leaves the states (and the resume) as they
    // are.
    const auto stopsStates = [&] {
        return m->resumeStates.size() == 2 * size_t(n) && std::equal(y, y + n, m->resumeStates.begin()) &&
               std::equal(yp, yp + n, m->resumeStates.begin() + n);
    };
    if (m->resumePending && (!consistentStart || stopsStates())) {
        if (tend <= m->resumeTime) return 1;
        t = m->resumeTime;
    }
    m->resumePending = false;
    double tinc = 0.0;
    UpgradeTout(sys, t, &tinc, &m->tout, uround);
    int idid = 1;
    m->rwork[1] = hmax;
    Arrays a = MemberArrays(m, algebraic);
    const InitArgs ia{nstates, &m->span, &m->iterations, m->discCounter, initOptions, minDisHan};
    if (consistentStart) {
        m->iwork[3] = 2;
        DisableMessages();
        const int result = RunInit(sys, a, ia, t, y, yp, n, uround, 0, 0);
        EnableMessages();
        if (result != 0) PrintWarning("Warning consistent starting values run may have been unsuccessful.\n");
        m->info[0] = 0;
        idid = 1;
        m->rwork[1] = hmax;
    } else if (m->info[0] != 0) {
        m->info[0] = 1;
    }
    // INFO(1) = 0 left by the last call (a restart after a discontinuity
    // that a stop ended the call on) starts the solver afresh here, at the
    // restart time.
    double& tdisc = m->discTime;
    const double callStart = t;
    // A call that a stop ends: its row at the time its states belong to, and
    // the next call goes on from there.
    const auto stopped = [&] {
        StopRow(sys, a, t, callStart, tend, y, yp);
        m->resumeTime = t;
        m->resumePending = true;
        m->resumeStates.assign(y, y + n);
        m->resumeStates.insert(m->resumeStates.end(), yp, yp + n);
        return 1;
    };
    for (;;) {
        // A stop requested by the model ends the loop as well as the caller's flag.
        if (!isdynrun_()) return 1;
        if (!(t < tend)) return (stop && *stop) || IntegrationStopRequested(sys) ? stopped() : 1;
        if ((stop && *stop) || IntegrationStopRequested(sys)) return stopped();
        if (IsSlaveSystem() && isStateBackupRequired()) {
            if (sys->slaveResultsFlush) sys->slaveResultsFlush(sys);
            DDoBackupOfStatesValues(sys, t);
            resetBackupRequest();
        }
        if (m->tout > m->finalTime) m->tout = m->finalTime;
        if (m->tout < t) m->tout = t;
        // DASKR refuses to start afresh with TOUT = T (a caller's own start at
        // an output time the run has not written): the output there is
        // written now, as DASSL's return at once writes it, and the next
        // output time lies past t.
        if (UseDASKR_() && m->info[0] == 0 && m->tout == t) {
            Row(sys, a, t, y, yp);
            m->tout = m->grid.Next(m->tout, tinc);
            if (m->tout > m->finalTime) m->tout = m->finalTime;
        }
        // An output time that rounding puts just past or just short of the
        // caller's end (the widened interval, a master that accumulates its
        // time) is that end: the output falls on the caller's time, and the
        // next one an interval after it.
        if (std::fabs(m->tout - tend) < tinc * 1e-6) m->tout = tend;
        // A caller's end within rounding of the output time is that time.
        m->tout = m->grid.Snap(m->tout, tend);
        m->rwork[0] = tend;
        m->info[3] = 1;
        // DASKR refuses a TOUT beyond TSTOP: an output time past the
        // caller's end is not reached in this call, and DASKR is asked for
        // the end itself (reaching it is the end of the call, not an output).
        double callEnd = tend;
        const bool outputBeyond = UseDASKR_() && m->tout > tend;
        CallSolver(sys, a, n, &t, y, yp, outputBeyond ? &callEnd : &m->tout, &idid, &tdisc);
        if (outputBeyond && idid == 3) idid = 2;
        if (ALA_IsActive()) ALA_PostProcessList();
        if (idid == 4) {
            m->info[0] = 0;
            AtDiscontinuity(sys, m->discCounter, tdisc, a, eventOutput, msgMode);
            // The restart comes before the call returns, also at the call's
            // end: the model takes its new branch there, the output due at
            // the end is written, and the next call starts the solver afresh.
            Restart(sys, a, ia, t, m->startTime, y, yp, n, uround, &m->tout, &tinc, eventOutput, &m->grid);
            m->rwork[1] = hmax;
            if (IntegrationStopRequested(sys)) return stopped();
        } else if (idid == 3) {
            Row(sys, a, t, y, yp);
            m->tout = m->grid.Next(m->tout, tinc);
        } else if (idid == 2) {
            // The solver stopped at the caller's end.  When outputs written
            // inside its steps moved the next output time to within rounding
            // of it, the output there falls on the caller's time, as when
            // the call starts with that output time.
            if (m->grid.Snap(m->tout, tend) == tend) {
                Row(sys, a, t, y, yp);
                m->tout = m->grid.Next(m->tout, tinc);
            } else if (eventOutput) {
                Row(sys, a, t, y, yp);
            }
        } else if (idid == -1) {
            // 500000 steps in this solver call: the next call goes on from
            // where they left the time (a step that cannot move it fails).
        } else if (idid < 0 || !IntegrationStopRequested(sys)) {
            // A failed step is a failure also when a stop was asked for in
            // it; the solver's other returns under a stop end the call above.
            zelfprintf(stderr, "Did not complete the solution\n");
            PerfAnalyzer_SaveStateCount(sys);
            PerfAnalyzer_SaveDiscontinuities(sys);
            PerfAnalyzer_Close(sys);
            return 0;
        }
    }
}

int32_t DIntegrate(ZELSystem* sys, int nstates, double t, double tfinal, double, double* y, double* yp,
                   double hmax, int n, int* iworkIn, double uround, double** tolerances, int eventOutput, int* liw,
                   int* lrw, int, int initOptions, int msgMode, int minDisHan, const int* algebraic) {
    WholeRun& w = Whole();
    InitAttachAssembly(sys);
    int iterations = 0;
    const double start = t;
    Grow(w.rwork, 40, "DIntegrate");
    Grow(w.iwork, size_t(n) + 40, "DIntegrate");
    Grow(w.ydisc, size_t(n), "DIntegrate");
    Grow(w.ypdisc, size_t(n), "DIntegrate");
    w.matrix = MatrixFor(w.matrix, n, "DIntegrate");
    int64_t *ndisc = nullptr, *adams = nullptr, *bdf = nullptr;
    double *maxStep = nullptr, *minStep = nullptr;
    SetStatsVars(sys, &ndisc, &adams, &bdf, &maxStep, &minStep);
    if (!ndisc || !adams || !bdf || !maxStep || !minStep) MemoryError("DIntegrate");
    // A fresh run (the first evaluation has not finished yet) starts its
    // statistics afresh; a later run on the same system adds to them.
    if (firstc_()) {
        *adams = -1;
        for (int i = 0; i < 5; ++i) bdf[i] = 0;
        *ndisc = 0;
        *minStep = 1e30;
        *maxStep = -1e30;
    }
    int32_t info[20] = {};
    SmallSystemSwitch(n);
    // DASSL runs on the caller's integer work array; DASKR on the shared one.
    std::vector<int>* iwork = &w.iwork;
    if (!UseDASKR_() && iworkIn) {
        Grow(w.callerIwork, size_t(*liw), "DIntegrate");
        std::copy(iworkIn, iworkIn + *liw, w.callerIwork.begin());
        iwork = &w.callerIwork;
    }
    Arrays a{info,  &w.rwork, iwork,   lrw,     liw,       w.ipar,    w.rpar,   w.jroot, w.matrix,
             tolerances[0], tolerances[1], minStep, maxStep, bdf, algebraic, &w.ydisc, &w.ypdisc, nullptr};
    LastRow rows;
    rows.Reset(n);
    a.rows = &rows;
    Prepare(a, n, nstates, false);
    if (!UseDASKR_()) (*iwork)[3] = 2;
    double span = tfinal - t;
    DisableMessages();
    int idid = 1;
    ProcessTime(0);
    SetIsInit_();
    const InitArgs ia{nstates, &span, &iterations, ndisc, initOptions, minDisHan};
    const bool ala = ALA_IsActive() != 0;
    if (ala) ALA_HibernateStart();
    if (!(UseDASKR_() && info[10] > 0)) idid = RunInit(sys, a, ia, t, y, yp, n, uround, 1, idid);
    if (ala) ALA_HibernateStop();
    double tinc = gettinc_();
    OutputGrid grid{};   // the output times, from their count
    a.grid = &grid;
    double tout = grid.Next(t, tinc);
    EnableMessages();
    Row(sys, a, t, y, yp);
    ClearIsInit_();
    if (idid != 0) {
        zelfprintf(stderr, "Warning stabilizing/consistent starting values run may have");
        zelfprintf(stderr, " been unsuccessful.\n");
        zelfprintf(stderr, "Examine results carefully!\n\n");
    }
    if (ThereIsLA() && CheckForLATime(t) == t) {
        DDoLinearAnalysis(sys, n, t, y, yp);
        if (ala) ALA_TriggerALinearAnalysis(1, sys, n, t, y, yp);
    }
    (*iwork)[13] = (*iwork)[14] = 0;
    idid = 1;
    w.rwork[1] = hmax;
    double tdisc = 0.0;
    // The solver never steps past the final time: samples beyond it, the
    // outputs written before them and the states there are no part of the run.
    if (tout > tfinal) tout = tfinal;
    while (isdynrun_() && t < tfinal && !IntegrationStopRequested(sys)) {
        info[3] = 1;
        w.rwork[0] = tfinal;
        CallSolver(sys, a, n, &t, y, yp, &tout, &idid, &tdisc);
        if (ala) ALA_PostProcessList();
        if (idid == 4) {
            info[0] = 0;
            info[10] = 0;
            AtDiscontinuity(sys, ndisc, tdisc, a, eventOutput, msgMode);
            Restart(sys, a, ia, t, start, y, yp, n, uround, &tout, &tinc, eventOutput, &grid);
            w.rwork[1] = hmax;
            if (IntegrationStopRequested(sys)) break;
        } else if (idid == 3) {
            Row(sys, a, t, y, yp);
            tout = grid.Next(tout, tinc);
        } else if (idid == 2) {   // the final time, within rounding of the last output time
            Row(sys, a, t, y, yp);
        } else if (idid == -1) {
            if (IntegrationStopRequested(sys)) break;
        } else if (idid >= 0 && IntegrationStopRequested(sys)) {
            break;
        } else {
            // A failed step is a failure also when a stop was asked for in it.
            zelfprintf(stderr, "Did not complete the solution\n");
            break;
        }
        if (tout > tfinal || tfinal - tout < tinc * 1e-4) tout = tfinal;
    }
    if (IntegrationStopRequested(sys)) StopRow(sys, a, t, start, tfinal, y, yp);
    if (iworkIn && iwork == &w.callerIwork)
        for (int i = 0; i < *liw && size_t(i) < w.callerIwork.size(); ++i) iworkIn[i] = w.callerIwork[size_t(i)];
    return idid >= 0 ? 1 : 0;
}

}  // extern "C"
