// The explicit driver: the solver member, the start of a run, the stepping
// over one requested interval with its output points and restarts, and the
// accessors the runtime reaches through the solver hooks.
#include "solvers/lsoda/explicit_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "linalg/denselu.h"
#include "linalg/la_study.h"
#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/sparsematrix.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "runtime/slavepipes.h"
#include "runtime/timers.h"
#include "solvers/lsoda/lsoda_internal.h"

namespace {

double GetToutHook(ZELSystem* sys) { return GetTout(sys); }
void SetToutHook(ZELSystem* sys, double t) { SetTout(sys, t); }

template <typename T>
T* Zeroed(int n) {
    return static_cast<T*>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(T)));
}

ExplicitSolverMember* CreateMember(ZELSystem* sys) {
    const int n = sys->nUnknowns;
    auto* m = Zeroed<ExplicitSolverMember>(1);
    if (!m) MemoryError("Integrate");
    sys->solverMember = m;
    sys->solverHooks.freeExplicitMember = &FreeExplicitSolverMember;
    m->acor = Zeroed<double>(n);
    m->savf = Zeroed<double>(n);
    m->ewt = Zeroed<double>(n);
    m->zeroMarks = Zeroed<int>(n);
    m->absTol = Zeroed<double>(n);
    m->relTol = Zeroed<double>(n);
    m->deriv = Zeroed<double>(n);
    m->endStates = Zeroed<double>(n);
    m->endDeriv = Zeroed<double>(n);
    m->common = Zeroed<LsodaCommon>(1);
    m->rows = new (std::nothrow) LastRow;
    m->matrix = GetSparseMatrixPtr(n, n, getusesparse_());
    if (!m->acor || !m->savf || !m->ewt || !m->zeroMarks || !m->absTol || !m->relTol || !m->deriv || !m->common ||
        !m->matrix || !m->endStates || !m->endDeriv || !m->rows)
        MemoryError("Integrate");
    m->common->rows = m->rows;
    m->machEps = d1mach();
    sys->solverHooks.getTout = &GetToutHook;
    sys->solverHooks.setTout = &SetToutHook;
    sys->res = &res;
    sys->jres = &Jres;
    return m;
}

// An output point, unless it repeats the last row written.
void Output(ZELSystem* sys, ExplicitSolverMember* m, double t, double* y, double* yp, int* flag) {
    WriteRow(sys, m->rows, t, y, yp, flag);
}

// The last call (or the start) ended at t with these states, and an output
// point at t was written (the output hook keeps its time): a restart there
// that writes one would write it twice.
bool PointWrittenAtEnd(const ZELSystem* sys, const ExplicitSolverMember* m, double t) {
    if (!m->endKept || m->endTime != t || sys->lastPrintTime != t) return false;
    for (int i = 0; i < sys->nUnknowns; ++i)
        if (m->endStates[i] != sys->states[i]) return false;
    return true;
}

void KeepEnd(const ZELSystem* sys, ExplicitSolverMember* m, double t) {
    m->endTime = t;
    m->endKept = 1;
    for (int i = 0; i < sys->nUnknowns; ++i) m->endStates[i] = sys->states[i];
}

// A start (atStart) or restart of the integrator at t.
void InitialWorkingState(ZELSystem* sys, ExplicitSolverMember* m, bool atStart, bool noCount, double t,
                         double* tinc) {
    const int n = sys->nUnknowns;
    const SimOptions* opt = sys->simOptions;
    m->itol = 2;
    m->istate = 1;
    if (sys->firstCall) m->tout = t;
    if (!noCount && m->discCounter) ++*m->discCounter;
    int zero = 0;
    if (sys->funcEval) sys->funcEval(sys, t, sys->states, m->deriv, nullptr, &zero);
    const bool afterSwitch = !atStart && m->switchPending && !std::equal(m->deriv, m->deriv + n, m->endDeriv);
    m->switchPending = 0;
    ResetInputSignal();
    UpgradeTout(sys, t, tinc, &m->tout, m->machEps);
    if (!isstabrun_()) {
        if (atStart || opt->resultsAtDiscontinuities) {
            if (opt->discPrintMode != 2) PrintLastMessage(stdout);
            // A restart at a call's start writes no second point where the
            // last call ended with one (the same time and states), unless
            // that call ended at a discontinuity that this restart switches
            // the model at: that row holds the model before the switch, this
            // one the model after it.
            int one = 1;
            if (afterSwitch) m->rows->Forget();
            if (atStart || afterSwitch || !PointWrittenAtEnd(sys, m, t))
                Output(sys, m, t, sys->states, m->deriv, &one);
            if (atStart)
                m->tout = zel_lsoda::NextOutputTime(m->common, m->tout, *tinc);
            else
                DISCLOG_SaveLastDiscontinuities();
        } else {
            DISCLOG_SaveLastDiscontinuities();
        }
    }
    if (t - m->tout >= 2.0 * m->machEps * (1.0 + std::fabs(t)))
        m->tout = zel_lsoda::NextOutputTime(m->common, m->tout, *tinc);
    // The analysis forgets what it was given from the restart time on (the
    // linearisations of a step that went past a discontinuity or an end).
    if (!atStart) zel_lsoda::ForgetAnalysesAfter(t);
    for (int i = 0; i < n; ++i) {
        m->deriv[i] = 0.0;
        m->zeroMarks[i] = 1;
    }
}

// The initialisation attached for stabilising runs (process-wide, set once).
ExplicitStabilisingInit& StabilisingInit() {
    static ExplicitStabilisingInit init = nullptr;
    return init;
}

[[noreturn]] void IllegalReturn() {
    zelfprintf(stderr, "Illegal return from lsoda\n");
    ZelExit(1);
}

}  // namespace

// The slot holds this driver's member exactly while its release is attached
// (the system's deletion may already have released the history array).
ExplicitSolverMember* ExplicitMemberOf(ZELSystem* sys) {
    if (!sys || sys->solverHooks.freeExplicitMember != &FreeExplicitSolverMember) return nullptr;
    return static_cast<ExplicitSolverMember*>(sys->solverMember);
}

extern "C" {

int32_t IntegrateInit(ZELSystem* sys, double t, double /*t2*/) {
    if (!sys || !sys->explicitWork || !sys->simOptions || sys->nUnknowns < 1) {
        zelfprintf(stderr, "IntegrateInit: the system has no explicit states to integrate\n");
        return 0;
    }
    ExplicitSolverMember* m = ExplicitMemberOf(sys);
    if (!m) m = CreateMember(sys);
    const int n = sys->nUnknowns;
    SimOptions* opt = sys->simOptions;
    AssignTolerances(sys, m->absTol, m->relTol, n);
    m->tout = t;
    m->resumePending = 0;
    m->switchPending = 0;
    m->endKept = 0;
    m->rows->Reset(n);
    SetStatsVars(sys, &m->discCounter, &m->adamsOrders, &m->bdfOrders, &m->hmaxStat, &m->hminStat);
    ClearStatsVars(sys);
    if (!m->discCounter || !m->adamsOrders || !m->bdfOrders || !m->hmaxStat || !m->hminStat)
        MemoryError("Integrate");
    m->stepCounter = 0;
    *m->hmaxStat = -1e30;
    *m->hminStat = 1e30;
    *m->discCounter = -1;
    for (int i = 0; i < 12; ++i) m->adamsOrders[i] = 0;
    for (int i = 0; i < 5; ++i) m->bdfOrders[i] = 0;
    // A start writes the interval in use (the options' interval widened by
    // 10 machine epsilons) back into the options.  A later start widens the
    // interval the caller gave, not the one written back: widened again and
    // again, the print times drift off the caller's grid.
    if (m->printWritten != 0.0 && opt->printInterval == m->printWritten) opt->printInterval = m->printGiven;
    m->printGiven = opt->printInterval;
    SetInitPrintIntervalFromSimOpts(sys);
    m->common->returnsSincePanic = 100;
    if (!LsodaCommonAllocate(m->common, n, sys->nExplicit)) MemoryError("Integrate");
    ProcessTime(0);
    m->common->outputGrid = OutputGrid{};   // the print times count from this start
    InitialWorkingState(sys, m, true, false, t, &opt->printInterval);
    m->printWritten = opt->printInterval;
    m->finalTime = getfinaltime_();
    KeepEnd(sys, m, t);
    if (!isstabrun_()) return 1;
    ExplicitStabilisingInit init = StabilisingInit();
    if (!init) {
        // No initialisation of state variables is linked in: refuse rather than pretend.
        zelfprintf(stderr, "IntegrateInit: the stabilising run is not available\n");
        ZelExit(1);
    }
    DisableMessages();
    *m->discCounter = 0;
    double* rwork = static_cast<double*>(std::calloc(40, sizeof(double)));
    int* iwork = static_cast<int*>(std::calloc(size_t(n) + 20, sizeof(int)));
    if (!rwork || !iwork) {
        std::free(rwork);
        std::free(iwork);
        MemoryError("Integrate");
    }
    int nn = n, nx = n, rejected = 0, result = 0;
    double tt = t, eps = m->machEps, span = 0.0;
    init(sys, m->matrix, &nx, &tt, sys->states, sys->explicitWork, &nn, rwork, iwork, &eps, m->relTol, m->absTol,
         &span, m->bdfOrders, nullptr, &rejected, m->discCounter, opt->initOptionBits, &result, isMinDisHan(sys), 1);
    EnableMessages();
    std::free(rwork);
    std::free(iwork);
    int one = 1;
    Output(sys, m, t, sys->states, sys->explicitWork, &one);
    m->tout = zel_lsoda::NextOutputTime(m->common, m->tout, opt->printInterval);
    if (ThereIsLA() && CheckForLATime(t) == t) LDoLinearAnalysis(sys, n, t, sys->states);
    KeepEnd(sys, m, t);
    return 1;
}

void SetExplicitStabilisingInit(ExplicitStabilisingInit init) { StabilisingInit() = init; }

int32_t IntegrateStep(ZELSystem* sys, double t, double tend) {
    ExplicitSolverMember* m = ExplicitMemberOf(sys);
    if (!m || !sys->simOptions || !sys->explicitWork) return 0;
    SimOptions* opt = sys->simOptions;
    int n = sys->nUnknowns;
    double* y = sys->states;
    // After a stop the states belong to the time the stop left the run at;
    // a caller that knows no such time passes its own (its last target).  A
    // call that ends at or before that time leaves the states (and the
    // resume) as they are.
    if (m->resumePending) {
        if (std::min(tend, m->finalTime) <= m->resumeTime) return 1;
        t = m->resumeTime;
    }
    m->resumePending = 0;
    // A call that a stop ends: the next one goes on from where it left the
    // states.
    const auto ended = [&](int32_t result) {
        KeepEnd(sys, m, m->timeReached);
        if (zel_lsoda::StopRequested(sys)) {
            m->resumeTime = m->timeReached;
            m->resumePending = 1;
        }
        return result;
    };
    if (IsHydrDPMaster() || tend >= opt->finalTime) m->realTimeEvents = 1;
    SetDistimFlag(&m->realTimeEvents);
    double tinc = gettinc_();
    double tcrit = m->finalTime + tinc;
    m->istate = 1;
    if (!m->smoothContinue) InitialWorkingState(sys, m, false, false, t, &tinc);
    // A call asked beyond the run's final time ends there: output times
    // never pass it, so LSODA could never return beyond it.
    if (tend > m->finalTime) tend = m->finalTime;
    m->timeReached = t;
    const double callStart = t;
    double lastRow = NAN;   // the time of the last output point this call wrote itself
    while (t < tend && !zel_lsoda::StopRequested(sys)) {
        if (IsSlaveSystem() && isStateBackupRequired()) {
            if (sys->slaveResultsFlush) sys->slaveResultsFlush(sys);
            DoBackupOfStatesValues(sys, t);
            resetBackupRequest();
        }
        int stepFlag = 1;
        if (m->tout > m->finalTime) m->tout = m->finalTime;
        // A caller's end within rounding of the next print time is that
        // print time: the output point falls on the caller's own time.
        m->tout = m->common->outputGrid.Snap(m->tout, tend);
        if (m->smoothContinue) {
            t = m->restartTime;
            m->istate = 2;
        }
        m->smoothContinue = 0;
        int minimalDisc = opt->minDisHan;
        lsoda(sys, m->matrix, &n, y, &t, &m->tout, &tcrit, &tend, &m->itol, m->relTol, m->absTol, &m->istate,
              sys->explicitWork, m->deriv, m->acor, m->ewt, m->savf, m->adamsOrders, m->bdfOrders, &m->stepCounter,
              m->hminStat, m->hmaxStat, &stepFlag, &tinc, &opt->resultsAtDiscontinuities, &opt->maxStep,
              m->zeroMarks, &minimalDisc, &m->smoothContinue, &m->restartTime, m->common);
        m->timeReached = t;
        if (ALA_IsActive()) ALA_PostProcessList();
        if (m->istate < 0) return 0;
        if (stepFlag == 1) {
            if (t >= m->tout) {
                Output(sys, m, t, y, m->deriv, &stepFlag);
                lastRow = t;
                m->tout = zel_lsoda::NextOutputTime(m->common, m->tout, tinc);
            } else if (t < tend && !zel_lsoda::StopRequested(sys)) {   // short of both
                IllegalReturn();
            }
        } else if (stepFlag == 4) {
            const double keptTout = m->tout, keptTinc = tinc;
            if (t >= tend) {
                if (!opt->resultsAtDiscontinuities) {
                    int one = 1;
                    if (sys->funcEval) sys->funcEval(sys, t, y, m->deriv, nullptr, &one);
                    // The closing output point passes 1 like every other one.
                    if (t >= opt->finalTime && sys->lastPrintTime < opt->finalTime - 0.5 * tinc) {
                        Output(sys, m, t, y, m->deriv, &one);
                        lastRow = t;
                    }
                }
                for (int i = 0; i < n; ++i) sys->derivatives[i] = m->deriv[i];
                if (!m->smoothContinue) {
                    // A stop raised in the call: its last row is the time
                    // its states belong to, the call's end.
                    if (zel_lsoda::StopRequested(sys) && t > callStart && lastRow != t) {
                        int one = 1;
                        Output(sys, m, t, y, m->deriv, &one);
                    }
                    if (opt->resultsAtDiscontinuities && !isstabrun_() && sys->funcEval) {
                        // The model before the next call's restart switches it.
                        int one = 1;
                        sys->funcEval(sys, t, y, m->endDeriv, nullptr, &one);
                        m->switchPending = 1;
                    }
                    return ended(1);
                }
            }
            InitialWorkingState(sys, m, false, m->smoothContinue != 0, t, &tinc);
            if (opt->resultsAtDiscontinuities && !isstabrun_()) lastRow = t;
            if (keptTout > t && tinc == keptTinc) m->tout = keptTout;
            if (zel_lsoda::StopRequested(sys)) break;
        } else {
            if (zel_lsoda::StopRequested(sys)) break;
            IllegalReturn();
        }
    }
    // A stop ended the call, short of its end or at it: the last output
    // point is the time the states belong to, as the caller is told
    // (GetTimeReached), print time or not.  A call that a stop kept from
    // moving at all writes nothing.
    const bool stoppedEarly = t < tend && zel_lsoda::StopRequested(sys);
    if (zel_lsoda::StopRequested(sys) && t <= tend && t != callStart && lastRow != t) {
        int one = 1;
        Output(sys, m, t, y, m->deriv, &one);
    }
    // The model's variables and outputs belong to the time reached: the last
    // evaluation may have been the check at the end of a step beyond it, and
    // an output hook without an open results stream evaluates nothing.
    if ((t >= tend || stoppedEarly) && sys->lastPrintTime != t && sys->funcEval) {
        int one = 1;
        sys->funcEval(sys, t, y, m->deriv, nullptr, &one);
    }
    return ended(1);
}

double GetTout(ZELSystem* sys) {
    const ExplicitSolverMember* m = ExplicitMemberOf(sys);
    return m ? m->tout : 1e-30;
}

double GetTimeReached(ZELSystem* sys) {
    const ExplicitSolverMember* m = ExplicitMemberOf(sys);
    return m ? m->timeReached : 1e-30;
}

void SetTout(ZELSystem* sys, double tout) {
    // The output time set from outside (a restored state backup): the run
    // goes on from the time the caller gives.
    if (ExplicitSolverMember* m = ExplicitMemberOf(sys)) {
        m->tout = tout;
        m->resumePending = 0;
        m->switchPending = 0;
    }
}

void SetFinalTimeInExplSolver(ZELSystem* sys, double tfinal) {
    if (ExplicitSolverMember* m = ExplicitMemberOf(sys)) m->finalTime = tfinal;
}

void SetAbsFinalTime_(ZELSystem* sys, double t) {
    if (ExplicitSolverMember* m = ExplicitMemberOf(sys)) m->absFinalTime = t;
}

int IntegrateEnd(void) { return 1; }

void FreeExplicitSolverMember(ZELSystem* sys) {
    ExplicitSolverMember* m = ExplicitMemberOf(sys);
    if (!m) return;
    std::free(m->acor);
    std::free(m->savf);
    std::free(m->ewt);
    std::free(m->zeroMarks);
    std::free(m->absTol);
    std::free(m->relTol);
    std::free(m->deriv);
    std::free(m->endStates);
    std::free(m->endDeriv);
    delete m->rows;
    LsodaCommonFree(m->common);
    std::free(m->common);
    FreeSparseMatrix(m->matrix);
    std::free(m);
    sys->solverMember = nullptr;
    sys->solverHooks.freeExplicitMember = nullptr;
    sys->solverHooks.getTout = nullptr;
    sys->solverHooks.setTout = nullptr;
}

}  // extern "C"
