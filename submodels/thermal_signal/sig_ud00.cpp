// UD00: staged duty cycle of up to eight linear stages, cyclic or not.
//
// rp: [0] start time t0, then stage k (1..8): start value [3k-2], end value
// [3k-1], duration [3k].  ip: [0] number of stages n, [1] cyclic (1 no,
// 2 yes).  rs: [k] boundary T_k (k = 0..n), [9] cycle period, [10] end of
// the current stage (cyclic).  is: [0] stage, [1] unused, [2] warning mark.
#include <cmath>
#include <cstdio>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"

namespace {

constexpr int kMaxStages = 8;

// Stage k reads rp[3k-2 .. 3k], so stage 1 uses rp[1..3] and stage 8 uses rp[22..24].
struct Stages {
    const double* rp;
    double start(int k) const { return rp[3 * k - 2]; }
    double end(int k) const { return rp[3 * k - 1]; }
    double duration(int k) const { return rp[3 * k]; }
};

// Linear value of stage k (1..n) at t, from the stage's start instant.
double StageValue(const Stages& s, int k, double t, double stageStart) {
    // Linear ramp over the stage; durations are positive after ud00in_, e.g. start 0, end 10,
    // duration 5 gives 4 at 2 s into the stage.
    return s.start(k) + (s.end(k) - s.start(k)) * (t - stageStart) / s.duration(k);
}

// The stage is chosen only on flag-0 evaluations; other calls reuse is[0], so the output follows
// that stage's line until the next flag-0 call.
void RunNonCyclic(int32_t inst, double* output, const Stages& s, int n, double* rs, int32_t* is, bool flag0,
                  double t) {
    if (flag0) {
        int stage = 0;
        // Before t0 the stage is 0; otherwise it is the first k with T_k > t, or n + 1 past the
        // end, e.g. t0 = 0 and durations 2, 3 give T = 0, 2, 5 and t = 3 lands in stage 2.
        if (!(rs[0] > t)) {
            stage = n + 1;
            for (int k = 1; k <= n; ++k) {
                if (rs[k] > t) {
                    stage = k;
                    break;
                }
            }
            // Printed once per run through is[2], and not at all when all 8 stages are used.
            if (stage == n + 1 && !is[2] && n < kMaxStages) {
                zelfprintf(stderr, "\nEntering into stage %d which has not been defined (t=%gs).", n + 1, t);
                zelfprintf(stderr, "\nThe stages are set for time up to %gs.", rs[n]);
                zelfprintf(stderr, "\nOutput value will remain constant to %g.", s.end(n));
                zelfprintf(stderr, "\nWarning in %s instance %d\n", "UD00", inst);
                is[2] = 1;
            }
        }
        is[0] = stage;
    }
    const int k = is[0];
    // Stage 0 holds the first stage's start value and hands T_0 to distim_ once it is reached; a
    // running stage hands over its end boundary T_k.
    if (k <= 0) {
        *output = s.start(1);
        if (t >= rs[0]) distim_(&rs[0]);
    } else if (k > n) {
        *output = s.end(n);
    } else {
        *output = StageValue(s, k, t, rs[k - 1]);
        if (t >= rs[k]) distim_(&rs[k]);
    }
}

// E (rs[10]) is the end of the current stage and drives every stage change; P (rs[9]) is the cycle
// period.
void RunCyclic(double* output, const Stages& s, int n, double* rs, int32_t* is, bool flag0, double t) {
    const double t0 = s.rp[0];
    double& E = rs[10];
    if (t <= t0) {
        *output = s.start(1);
    } else {
        // A continuation run rebuilds the stage from the time: with t0 = 0, P = 5, durations 2, 3
        // and t = 12, m = 2, E starts at 10, tau = 2, and the loop ends in stage 2 with E = 15.
        if (firstc_() && isconrun_()) {
            const double P = rs[9];
            const double m = std::trunc((t - t0) / P);
            E = t0 + m * P;
            const double tau = t - m * P;
            if (rs[0] > tau) {
                is[0] = 0;
            } else {
                is[0] = n + 1;
                for (int k = 1; k <= n; ++k) {
                    E += s.duration(k);
                    if (rs[k] > tau) {
                        is[0] = k;
                        break;
                    }
                }
            }
        }
        // After the last stage, or from stage 0, the cycle restarts at stage 1; E grows by the new
        // stage's duration.
        if (flag0 && t >= E) {
            is[0] = is[0] >= n ? 1 : is[0] + 1;
            E += s.duration(is[0]);
        }
        const int k = is[0];
        if (k <= 0)
            *output = s.start(1);
        else if (k > n)
            *output = s.end(n);
        else
            *output = s.start(k) + (s.end(k) - s.start(k)) * ((s.duration(k) - E) + t) / s.duration(k);
    }
    if (t >= E) distim_(&E);
}

}  // namespace

extern "C" {

// Boundaries are cumulative, e.g. t0 = 1 and durations 2, 3 give rs = 1, 3, 6; a boundary that
// does not grow stops the loop as fatal.
void ud00in_(int32_t* inst, double* rp, int32_t* ip, double* rs, int32_t* is) {
    const Stages s{rp};
    const int n = ip[0];
    bool fatal = false;
    rs[0] = rp[0];
    // Capped at 8 so rs writes stay within rs[0..8] even when n is out of range; n itself is
    // checked after the loop.
    for (int k = 1; k <= n && k <= kMaxStages; ++k) {
        rs[k] = rs[k - 1] + s.duration(k);
        if (rs[k - 1] >= rs[k]) {
            zelfprintf(stderr, "Stage %d has duration %g\n", k, s.duration(k));
            zelfprintf(stderr, "This is not possible");
            fatal = true;
            break;
        }
    }
    fatal |= zelsig::OutOfRange(n, 1, kMaxStages, "number of stages");
    if (zelsig::OutOfRange(ip[1], 1, 2, "cyclic") || fatal) zelsig::FatalStop("UD00", *inst);
    is[0] = is[1] = is[2] = 0;
    if (ip[1] != 2) return;
    // The cycle period is the total duration, T_n - T_0.
    rs[9] = rs[n] - rs[0];
    const double start = getstarttime_();
    const double delta = rp[0] - start;
    // Starting exactly at t0 begins in stage 1 ending one duration later; a later t0 keeps stage 0
    // with E = t0, so stage 1 starts at t0.
    if (delta == 0) {
        is[0] = 1;
        rs[10] = s.duration(1) + start;
    } else if (delta > 0) {
        rs[10] = rp[0];
    } else if (delta < 0) {
        rs[10] = rp[0];
        if (rs[0] <= 0) {
            for (int k = 1; k <= n; ++k) {
                rs[10] += s.duration(k);
                is[0] = k;
                if (rs[k] > 0) break;
            }
        }
    }
}

void ud00_(int32_t* inst, double* output, double* rp, int32_t* ip, double* rs, int32_t* is, int32_t* flag,
           double* time) {
    const Stages s{rp};
    if (ip[1] == 2)
        RunCyclic(output, s, ip[0], rs, is, *flag == 0, *time);
    else
        RunNonCyclic(*inst, output, s, ip[0], rs, is, *flag == 0, *time);
}

}  // extern "C"
