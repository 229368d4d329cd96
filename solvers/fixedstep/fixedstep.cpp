// Fixed-step Runge-Kutta and Adams-Bashforth steps, the output interval that
// goes with a step size, and the complete fixed-step run driver.
#include "solvers/fixedstep/fixedstep.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/integration_grid.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/timers.h"

namespace {

// The record and the print grid share one block in the fixed-step slot.
struct FixedStepSlot {
    FixedStepSolverMember member;
    FixedStepPrintGrid grid;
};

FixedStepSlot* SlotOf(ZELSystem* sys) { return sys ? static_cast<FixedStepSlot*>(sys->fixedStepState) : nullptr; }

void FreeSlot(ZELSystem* sys) {
    std::free(sys->fixedStepState);
    sys->fixedStepState = nullptr;
}

int32_t IntermStepOf(ZELSystem* sys) {
    FixedStepSlot* s = SlotOf(sys);
    return s ? s->member.intermStep : 0;
}

constexpr int32_t kCounterWrap = 9999999;
void CountStep(FixedStepSolverMember* m) {
    m->stepCounter = m->stepCounter + 1 == kCounterWrap ? 10 : m->stepCounter + 1;
}

[[noreturn]] void StepFault(const char* routine, const char* what) {
    zelfprintf(stderr, "%s> %s\n", routine, what);
    ZelExit(1);
}

// What a step needs before it touches anything: the record, the evaluator,
// an order of 1 to 4 and the arrays for n states.
FixedStepSolverMember* CheckStep(const char* routine, ZELSystem* sys, int32_t n, int32_t order, const double* t,
                                 const double* y, const double* work) {
    FixedStepSlot* s = SlotOf(sys);
    if (!s) StepFault(routine, "no fixed-step record for this system (InitFixedStepIntegrate not called)");
    if (!sys->funcEval) StepFault(routine, "no function evaluator installed");
    if (order < 1 || order > 4) {
        zelfprintf(stderr, "%s> order %d is not one of 1, 2, 3, 4\n", routine, order);
        ZelExit(1);
    }
    if (!t || n < 0 || (n > 0 && (!y || !work))) StepFault(routine, "missing time, state or work array");
    return &s->member;
}

// out = y + sum of c[k] * blocks[k], k < count (each product formed first).
void Combine(int32_t n, double* out, const double* y, double h, const double* c, const double* const* k, int count) {
    for (int32_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (int j = 0; j < count; ++j) v += c[j] * k[j][i];
        out[i] = y[i] + h * v;
    }
}

}  // namespace

extern "C" {

FixedStepSolverMember* InitFixedStepIntegrate(ZELSystem* sys) {
    if (!sys) {
        zelfprintf(stderr, "InitFixedStepIntegrate> no system\n");
        ZelExit(1);
    }
    if (!sys->fixedStepState) {
        auto* s = static_cast<FixedStepSlot*>(std::calloc(1, sizeof(FixedStepSlot)));
        if (!s) MemoryError("InitFixedStepIntegrate");
        sys->fixedStepState = s;
        sys->solverHooks.freeFixedStepMember = &FreeSlot;
        sys->solverHooks.isIntermStep = &IntermStepOf;
    }
    FixedStepSlot* s = SlotOf(sys);
    s->member = FixedStepSolverMember{};
    return &s->member;
}

FixedStepSolverMember* GetFixedStepMember(ZELSystem* sys) {
    FixedStepSlot* s = SlotOf(sys);
    return s ? &s->member : nullptr;
}

FixedStepPrintGrid* GetFixedStepPrintGrid(ZELSystem* sys) {
    FixedStepSlot* s = SlotOf(sys);
    return s ? &s->grid : nullptr;
}

void DoAnRKStep(ZELSystem* sys, int32_t n, int32_t order, double* t, double h, double* y, double* work) {
    FixedStepSolverMember* m = CheckStep("DoAnRKStep", sys, n, order, t, y, work);
    const size_t N = static_cast<size_t>(n);
    double* k1 = work;
    double* k2 = work + N;
    double* k3 = work + 2 * N;
    double* k4 = work + 3 * N;
    double* ytmp = work + static_cast<size_t>(order) * N;
    int flag = 0;   // one cell for the whole step, never reset or read
    auto f = [&](double tt, double* yy, double* out) { sys->funcEval(sys, tt, yy, out, nullptr, &flag); };
    const double t0 = *t;

    if (m->stepCounter == 0) f(t0, y, k1);
    CountStep(m);
    m->intermStep = 1;
    const bool second = m->rkMode == 1;
    switch (order) {
    case 1: {
        const double c[] = {1.0};
        const double* k[] = {k1};
        Combine(n, y, y, h, c, k, 1);
        break;
    }
    case 2: {
        const double a = second ? 1.0 : 0.5;
        for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (a * h) * k1[i];
        f(t0 + a * h, ytmp, k2);
        if (second) {   // Heun
            for (int32_t i = 0; i < n; ++i) y[i] = y[i] + (h / 2.0) * (k1[i] + k2[i]);
        } else {        // midpoint
            for (int32_t i = 0; i < n; ++i) y[i] = y[i] + h * k2[i];
        }
        break;
    }
    case 3:
        if (second) {   // Ralston's third-order method
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (h / 2.0) * k1[i];
            f(t0 + h / 2.0, ytmp, k2);
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (3.0 * h / 4.0) * k2[i];
            f(t0 + 3.0 * h / 4.0, ytmp, k3);
            for (int32_t i = 0; i < n; ++i) y[i] = y[i] + h * (2.0 * k1[i] + 3.0 * k2[i] + 4.0 * k3[i]) / 9.0;
        } else {        // Heun's third-order method
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (h / 3.0) * k1[i];
            f(t0 + h / 3.0, ytmp, k2);
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (2.0 * h / 3.0) * k2[i];
            f(t0 + 2.0 * h / 3.0, ytmp, k3);
            for (int32_t i = 0; i < n; ++i) y[i] = y[i] + h * (k1[i] / 4.0 + 3.0 * k3[i] / 4.0);
        }
        break;
    default:
        if (second) {   // the classical fourth-order method
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (h / 2.0) * k1[i];
            f(t0 + h / 2.0, ytmp, k2);
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (h / 2.0) * k2[i];
            f(t0 + h / 2.0, ytmp, k3);
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + h * k3[i];
            f(t0 + h, ytmp, k4);
            for (int32_t i = 0; i < n; ++i) y[i] = y[i] + h * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) / 6.0;
        } else {        // Kutta's three-eighths rule with its own stages
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + (h / 3.0) * k1[i];
            f(t0 + h / 3.0, ytmp, k2);
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + h * (k2[i] - k1[i] / 3.0);
            f(t0 + 2.0 * h / 3.0, ytmp, k3);
            for (int32_t i = 0; i < n; ++i) ytmp[i] = y[i] + h * (k1[i] - k2[i] + k3[i]);
            f(t0 + h, ytmp, k4);
            for (int32_t i = 0; i < n; ++i) y[i] = y[i] + h * (k1[i] + 3.0 * k2[i] + 3.0 * k3[i] + k4[i]) / 8.0;
        }
        break;
    }
    *t = t0 + h;
    m->intermStep = 0;
}

void DoAnABStep(ZELSystem* sys, int32_t n, int32_t order, double* t, double h, double* y, double* work) {
    FixedStepSolverMember* m = CheckStep("DoAnABStep", sys, n, order, t, y, work);
    const size_t N = static_cast<size_t>(n);
    int flag = 0;
    CountStep(m);
    const int32_t p = order < m->stepCounter ? order : m->stepCounter;
    if (m->stepCounter == 1) sys->funcEval(sys, *t, y, work, nullptr, &flag);
    const double* f[] = {work, work + N, work + 2 * N, work + 3 * N};
    static constexpr double kCoef[4][4] = {
        {1.0, 0.0, 0.0, 0.0},
        {3.0 / 2.0, -1.0 / 2.0, 0.0, 0.0},
        {23.0 / 12.0, -4.0 / 3.0, 5.0 / 12.0, 0.0},
        {55.0 / 24.0, -59.0 / 24.0, 37.0 / 24.0, -3.0 / 8.0},
    };
    Combine(n, y, y, h, kCoef[p - 1], f, p);
    if (order > 1 && n > 0) {
        const int32_t shift = order - 1 < m->stepCounter ? order - 1 : m->stepCounter;
        std::memmove(work + N, work, static_cast<size_t>(shift) * N * sizeof(double));
    }
    *t = *t + h;
}

double FindNewTinc(double step, double interval) {
    const double T = gettinc_();
    if (T == interval) return T;
    // A step that is not a positive finite number cannot subdivide anything
    // (and would never end the rounding-up below): the interval stays.
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(T)) return T;
    const double r = T / step;
    const double frac = r - std::floor(r);
    if (frac > 0.999999) return (r * step) * 0.99999999;
    if (frac <= 1e-6) return T;
    double k = std::floor(r);
    while (k * step < T) k += 1.0;
    return k * step;
}

double GetNextPrintTime(double* intervalOut, double t, double finalTime, double interval, double step) {
    const double I = FindNewTinc(step, interval);
    if (intervalOut) *intervalOut = I;
    const double next = t + I;
    return next < finalTime ? next : finalTime;
}

void PrintStepSizeMessage(double step, double interval) {
    zelfprintf(stdout, "\n\nFixed step integration:\n");
    zelfprintf(stdout, "   The step size (%g) is not an integer submultiple\n", step);
    zelfprintf(stdout, "   of the communication interval (%g).\n", interval);
    zelfprintf(stdout, "   Output will occur at the next integration step after\n");
    zelfprintf(stdout, "   the communication time.\n\n");
}

int32_t FixedStepIntegrate(ZELSystem* sys, int32_t n, double* t, double finalTime, double interval, double* y,
                           double* work, int32_t integrator, int32_t order, double step) {
    int flag = 0;
    ProcessTime(0);
    if (step > interval) {
        PrintStepSizeMessage(step, interval);
    } else if (step > 0.0) {
        const double r = interval / step;
        const double frac = r - std::floor(r);
        if (frac > 0.999999)
            interval = (r * step) * 0.99999999;
        else if (frac > 1e-6)
            PrintStepSizeMessage(step, interval);
    }
    if (!isconrun_() && sys && sys->resultsWriter) sys->resultsWriter(sys, *t);
    double I = FindNewTinc(step, interval);
    // The time of the run is the count of steps since the step size last
    // changed times that size, and the print times are counted likewise: a
    // running sum of a step that is not exactly representable drifts by many
    // ulps over a long run.
    OutputGrid printGrid{};
    double next = *t + I < finalTime ? printGrid.Next(*t, I) : finalTime;
    double origin = *t, stepsTaken = 0.0, originStep = step;
    auto reached = [&]() { return *t >= next || (next - *t) / I < 1e-10; };
    for (;;) {
        if (!(I > 0.0)) {   // no output grid to step along: nothing would ever end the run
            zelfprintf(stderr, "FixedStepIntegrate> the communication interval (%g) must be positive\n", I);
            return 1;
        }
        // The run ends at the final time, or on a stop (the system's own
        // request, or the coupling master's that stopped before its end); *t
        // is then the time the states belong to.
        if (finalTime < *t || (finalTime - *t) / I <= 1e-10 || IntegrationStopRequested(sys)) return 1;
        const double s = getfixedtimestep_();
        if (s > 0) step = s;
        if (!(step > 0.0)) {
            zelfprintf(stderr, "FixedStepIntegrate> the step size (%g) must be positive\n", step);
            return 1;
        }
        if (step != originStep) {
            origin = *t;
            stepsTaken = 0.0;
            originStep = step;
        }
        if (integrator == 1)
            DoAnABStep(sys, n, order, t, step, y, work);
        else
            DoAnRKStep(sys, n, order, t, step, y, work);
        stepsTaken += 1.0;
        *t = origin + stepsTaken * step;
        if (reached()) {
            ProcessTime(1);
            {
                struct Printing {
                    ZELSystem* s;
                    ~Printing() { ClearIsPrinting(s); }
                } printing{sys};
                SetIsPrinting(sys);
                sys->funcEval(sys, *t, y, work, nullptr, &flag);
            }
            if (sys->resultsWriter) sys->resultsWriter(sys, *t);
            I = FindNewTinc(step, I);
            // Whole intervals passed at once (a step far above the interval),
            // then one at a time; an interval lost below the rounding of the
            // time ends the grid at the final time.
            const double passed = std::floor((*t - next) / I);
            if (passed > 1.0) next += (passed - 1.0) * I;
            while (reached()) {
                const double moved = printGrid.Next(next, I);
                if (moved == next) {
                    next = finalTime;
                    break;
                }
                next = moved;
            }
            if (next > finalTime) next = finalTime;
        } else {
            sys->funcEval(sys, *t, y, work, nullptr, &flag);
        }
    }
}

int32_t isintermstep_(void) { return IntermStepOf(GetGlobalSystem()); }

int32_t setintermstep(ZELSystem* sys, int32_t value) {
    FixedStepSlot* s = SlotOf(sys);
    if (!s) return 0;
    s->member.intermStep = value;
    return 1;
}

int32_t getRKMode(void) {
    FixedStepSlot* s = SlotOf(GetGlobalSystem());
    return s ? s->member.rkMode : 0;
}

void setRKMode(int32_t mode) {
    if (FixedStepSlot* s = SlotOf(GetGlobalSystem())) s->member.rkMode = mode;
}

}  // extern "C"
