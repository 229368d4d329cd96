// RSTAT: the runtime's run statistics as model variables, carried across
// continuation runs.
//
// rs: [0] CPU time, [1] log10 minimum step, [2] log10 maximum step,
// [3] evaluations, [4] Jacobians, [5] discontinuities, [6] steps,
// [7..18] Adams steps by order, [19..23] BDF steps by order, [24] elapsed
// time, [25]/[26] log10 minimum/maximum step since the last print.
#include <algorithm>

#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/timers.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/sig_api.h"

namespace {

// Twelve Adams orders and five BDF orders are carried in the store and in the adams and bdf output
// arrays; the index constants below must agree with these counts (kBDF0 = kAdams0 + kAdams = 19,
// kWall = kBDF0 + kBDF = 24).
constexpr int kAdams = 12, kBDF = 5;
constexpr int kCpu = 0, kMinH = 1, kMaxH = 2, kFE = 3, kJac = 4, kDisc = 5, kSteps = 6, kAdams0 = 7,
              kBDF0 = 19, kWall = 24, kMinHPrint = 25, kMaxHPrint = 26, kStoreSize = 27;

}  // namespace

extern "C" {

// Nothing is set up here; rs is filled on the first call of rstat_.
void rstatin_(int32_t* /*inst*/, double* /*rs*/) {}

void rstat_(int32_t* /*inst*/, double* cpu, double* wallTime, double* step, double* minh, double* maxh,
            double* minhprint, double* maxhprint, double* njacs, double* nfes, double* ndisc, double* nsteps,
            double* fetime, double* stime, double* nadams, double* nbdf, double* adams, double* bdf,
            double* rs) {
    ZELSystem* sys = GetGlobalSystem();
    const bool fixed = isfixedstepsolver_() != 0;
    // On the first call a continuation run loads the store from the values the output variables
    // arrive with; a fresh run zeroes all 27 slots and seeds log10 minima with 3 and maxima with
    // -20, so the first real step wins both comparisons, e.g. a step of 1e-4 gives min(3, -4) =
    // -4.
    if (firstc_()) {
        if (isconrun_()) {
            rs[kCpu] = *cpu;
            rs[kMinH] = *minh;
            rs[kMaxH] = *maxh;
            rs[kMinHPrint] = *minhprint;
            rs[kMaxHPrint] = *maxhprint;
            rs[kFE] = *nfes;
            rs[kJac] = *njacs;
            rs[kDisc] = *ndisc;
            rs[kSteps] = *nsteps;
            std::copy(adams, adams + kAdams, rs + kAdams0);
            std::copy(bdf, bdf + kBDF, rs + kBDF0);
            rs[kWall] = *wallTime;
        } else {
            std::fill(rs, rs + kStoreSize, 0.0);
            rs[kMinH] = *minh = 3;
            rs[kMaxH] = *maxh = -20;
            if (fixed) {
                *minhprint = *maxhprint = GetLog10Step(sys);
            } else {
                rs[kMinHPrint] = *minhprint = 3;
                rs[kMaxHPrint] = *maxhprint = -20;
            }
        }
    }
    const bool stepped = GetNumSteps(sys) > 0;
    const bool printing = isprint_() != 0;
    // Variable-step only: the extremes since the last print are tracked on every call, and at a
    // print the outputs keep the interval's extremes while the store restarts from the current
    // step.
    if (!fixed && stepped) {
        const double o = GetLog10Step(sys);
        *minhprint = std::min(rs[kMinHPrint], o);
        *maxhprint = std::max(rs[kMaxHPrint], o);
        rs[kMinHPrint] = *minhprint;
        rs[kMaxHPrint] = *maxhprint;
        if (printing) rs[kMinHPrint] = rs[kMaxHPrint] = o;   // the next interval starts here
    }
    // The totals below are refreshed only on printing calls; each is the carried offset in rs plus
    // this run's counter.
    if (!printing) return;

    *cpu = rs[kCpu] + GetCPUTime();
    *wallTime = rs[kWall] + GetWallTime();
    *step = GetLog10Step(sys);
    // Before any step the minimum and maximum keep their seeded or restored values.
    if (stepped) {
        *minh = std::min(GetLog10MinStep(sys), rs[kMinH]);
        *maxh = std::max(GetLog10MaxStep(sys), rs[kMaxH]);
    }
    *nfes = rs[kFE] + static_cast<double>(GetNumFE(sys));
    // With a fixed-step solver the solver counts are reported as zero, and the time per evaluation
    // only once more than 2 evaluations exist.
    if (fixed) {
        *stime = *nbdf = *nadams = *nsteps = *ndisc = *njacs = 0;
        std::fill(adams, adams + kAdams, 0.0);
        std::fill(bdf, bdf + kBDF, 0.0);
        *fetime = 0;
        if (*nfes > 2) *fetime = *cpu / *nfes;
        return;
    }
    *njacs = rs[kJac] + static_cast<double>(GetNumJacs(sys));
    *ndisc = rs[kDisc] + static_cast<double>(GetNumDisc(sys));
    *nsteps = rs[kSteps] + static_cast<double>(GetNumSteps(sys));
    // One buffer sized for the larger of the two counts serves both queries.
    double counts[kAdams > kBDF ? kAdams : kBDF];
    GetAdams(sys, counts);
    *nadams = 0;
    for (int i = 0; i < kAdams; ++i) {
        adams[i] = counts[i] + rs[kAdams0 + i];
        *nadams += adams[i];
    }
    GetBDF(sys, counts);
    *nbdf = 0;
    for (int i = 0; i < kBDF; ++i) {
        bdf[i] = counts[i] + rs[kBDF0 + i];
        *nbdf += bdf[i];
    }
    // Below 10 steps both per-evaluation and per-step times are reported as zero, which also keeps
    // nsteps out of a zero division.
    if (*nsteps < 10) {
        *stime = *fetime = 0;
    } else {
        *fetime = *cpu / *nfes;
        *stime = *cpu / *nsteps;
    }
}

}  // extern "C"
