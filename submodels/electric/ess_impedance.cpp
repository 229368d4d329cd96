// Battery library: ohmic resistance, charge-transfer branch, diffusion
// impedance (explicit RC pairs, Warburg, simplified Warburg) and faradic
// efficiency.
#include <cmath>
#include <cstdio>

#include "ess_api.h"
#include "ess_internal.h"
#include "runtime/messages.h"

using namespace ess;

namespace {

// log|e^z - 1| for z != 0, without overflow for large |z| and without loss of
// precision for small |z|.
double LogAbsExpm1(double z) {
    if (z > 0.5) return z + std::log1p(-std::exp(-z));
    if (z < -0.5) return std::log1p(-std::exp(z));
    return std::log(std::fabs(std::expm1(z)));
}

// log((1 - c^x) / (1 - c^y)) with lc = log c, x and y of the same sign; its
// limit log(x / y) when c is 1.
double LogRatio(double x, double y, double lc) {
    if (std::fabs(lc) < 1e-200) return std::log(x / y);
    return LogAbsExpm1(x * lc) - LogAbsExpm1(y * lc);
}

// Factor pair of distance d = i - k (d != 0) in the resistance of pair i.
double PairTerm(int32_t d, double lc) { return d == 0 ? 0.0 : LogRatio(2.0 * d - 1.0, 2.0 * d, lc); }

// Resistances of the N pairs (N >= 2) as fractions of R-infinity, for the rate
// ratio r = c^2 with lc = log c. The reduction is the partial-fraction
// expansion of R-infinity prod_k (1 + s/z_k) / prod_k (1 + s/p_k) with the
// poles p_k = b r^k (k < N) and the zeros z_k = b c r^k (k < N-1) between
// them, so that
//   frac_i = prod_{k<N-1} (1 - c^(2(i-k)-1)) / prod_{k<N, k!=i} (1 - c^(2(i-k))).
// Each factor of the numerator is paired with the factor of the same k in the
// denominator (the numerator's k = i with the denominator's k = N-1), and the
// logarithms of the pairs, which depend only on i - k, are summed over a window
// that slides with i: O(N) work, no intermediate overflow or underflow at any
// N, and the limit r -> 1 taken factor by factor.
void PairFractions(int32_t N, double lc, double* frac) {
    long double window = 0.0L;   // sum of PairTerm(d) for d in [i-N+2, i]
    for (int32_t d = -(N - 2); d <= 0; ++d) window += PairTerm(d, lc);
    for (int32_t i = 0; i < N; ++i) {
        double extra = 0.0;
        if (i <= N - 2) extra = LogRatio(-1.0, 2.0 * (i - N + 1), lc);
        frac[i] = std::exp(static_cast<double>(window) + extra);
        window += static_cast<long double>(PairTerm(i + 1, lc)) - PairTerm(i - N + 2, lc);
    }
}

// The fraction of pair i alone, by the same factors.
double PairFraction(int32_t N, int32_t i, double lc) {
    long double sum = 0.0L;
    for (int32_t k = 0; k <= N - 2; ++k) sum += PairTerm(i - k, lc);
    if (i <= N - 2) sum += LogRatio(-1.0, 2.0 * (i - N + 1), lc);
    return std::exp(static_cast<double>(sum));
}

}  // namespace

extern "C" {

// ---- ohmic resistance ----

int32_t ESSInitOhmicR2_(int32_t mode, const char* r, const char* rc, const char* rd, int32_t interp, int32_t linMode,
                        int32_t discHandling, int32_t cubicMode, int32_t* s19, int32_t* s20, int32_t* s21) {
    const InterpSettings s{interp, linMode, discHandling, cubicMode, 0};
    if (mode == 1)
        return CreateInto(s19, r, kElectrical, "Ohm", s,
                          "\nError in strinitu initialization of ohmic resistance filename or expression.\n");
    return CreateInto(s20, rc, kElectrical, "Ohm", s,
                      "\nError in strinitu initialization of charge ohmic resistance filename or expression.\n") &&
           CreateInto(s21, rd, kElectrical, "Ohm", s,
                      "\nError in strinitu initialization of discharge ohmic resistance filename or expression.\n");
}

int32_t ESSOhmicR2_(int32_t mode, int32_t transition, double* Imin, double* soc, double* T, double* I, int32_t* s19,
                    int32_t* s20, int32_t* s21, int32_t* s0, double* Rohm, double* Rohmc, double* Rohmd) {
    double x[3] = {*soc, *T, *I};
    if (mode == 1) {
        return Eval(s19, x, Rohm, "\nError in evaluation of ohmic resistance filename or expression.\n") &&
               CheckRange(!(*Rohm > 0.0), "\nohmic resistance must be strictly positive.\n");
    }
    if (!Eval(s20, x, Rohmc, "\nError in evaluation of charge ohmic resistance filename or expression.\n") ||
        !CheckRange(!(*Rohmc > 0.0), "\ncharge ohmic resistance must be strictly positive.\n") ||
        !Eval(s21, x, Rohmd, "\nError in evaluation of discharge ohmic resistance filename or expression.\n") ||
        !CheckRange(!(*Rohmd > 0.0), "\ndischarge ohmic resistance must be strictly positive.\n"))
        return 0;
    if (transition == 1) {
        *Rohm = ChargeState(*I, s0) ? *Rohmc : *Rohmd;
    } else {
        *Rohm = *Rohmc + (*Rohmd - *Rohmc) * TransitionWeight(*I, *Imin);
    }
    return 1;
}

// ---- charge transfer ----

int32_t ESSInitChargeTransfer2_(int32_t mode, const char* r, const char* c, int32_t interp, int32_t linMode,
                                int32_t discHandling, int32_t cubicMode, int32_t* sR, int32_t* sC) {
    if (mode == 1) {
        zelfprintf(stderr, "\nUseless call to ESSInitChargeTransfer2_.\n");
        return 1;
    }
    const InterpSettings s{interp, linMode, discHandling, cubicMode, 0};
    if (!CreateInto(sR, r, kElectrical, "Ohm", s,
                    "\nError in strinitu initialization of charge transfer resistance filename or expression.\n"))
        return 0;
    return mode != 3 ||
           CreateInto(sC, c, kElectrical, "F", s,
                      "\nError in strinitu initialization of charge transfer capacitance filename or expression.\n");
}

int32_t ESSChargeTransfer2_(int32_t mode, double* soc, double* T, double* I, int32_t* sR, int32_t* sC, double* Rct,
                            double* Cct) {
    if (mode == 1) {
        zelfprintf(stderr, "\nUseless call to ESSChargeTransfer2_.\n");
        return 1;
    }
    double x[3] = {*soc, *T, *I};
    if (!Eval(sR, x, Rct, "\nError in evaluation of charge transfer resistance filename or expression.\n") ||
        !CheckRange(*Rct < 0.0 || std::isnan(*Rct), "\ncharge transfer resistance must be positive.\n"))
        return 0;
    if (mode != 3) return 1;
    return Eval(sC, x, Cct, "\nError in evaluation of charge transfer capacitance filename or expression.\n") &&
           CheckRange(!(*Cct > 0.0), "\ncharge transfer capacitance must be strictly positive.\n");
}

// ---- diffusion ----

int32_t ESSInitDiffusion3_(int32_t mode, int32_t N, const char* dssr, const char* dtc, const char* rwlp,
                           const char* wlp, const char* whp, char** rTexts, char** cTexts, int32_t interp,
                           int32_t linMode, int32_t discHandling, int32_t cubicMode, int32_t* s22, int32_t* s23,
                           int32_t* s24, int32_t* s25, int32_t* s26, int32_t* rSlots, int32_t* cSlots) {
    const InterpSettings s{interp, linMode, discHandling, cubicMode, 0};
    switch (mode) {
    case 4:
        return CreateInto(s22, dssr, kElectrical, "Ohm", s,
                          "\nError in strinitu initialization of diffusion steady-state resistance filename or "
                          "expression.\n") &&
               CreateInto(s23, dtc, kElectrical, "s", s,
                          "\nError in strinitu initialization of diffusion time coefficient filename or "
                          "expression.\n");
    case 3:
        return CreateInto(s24, rwlp, kElectrical, "Ohm", s,
                          "\nError in strinitu initialization of diffusion impedance imaginary part at Warburg "
                          "lowest pulsation filename or expression.\n") &&
               CreateInto(s25, wlp, kElectrical, "rad/s", s,
                          "\nError in strinitu initialization of ddiffusion Warburg lowest pulsation filename or "
                          "expression.\n") &&
               CreateInto(s26, whp, kElectrical, "rad/s", s,
                          "\nError in strinitu initialization of diffusion Warburg highest pulsation filename or "
                          "expression.\n");
    case 2:
        for (int32_t i = 0; i < N; ++i) {
            const int32_t hr = Create(rTexts[i], kElectrical, "Ohm", s);
            if (hr < 0) {
                zelfprintf(stderr, "\nError in strinitu initialization of diffusion resistance %d filename or expression.\n", i);
                return 0;
            }
            rSlots[i] = hr;
            const int32_t hc = Create(cTexts[i], kElectrical, "F", s);
            if (hc < 0) {
                zelfprintf(stderr, "\nError in strinitu initialization of diffusion capacitance %d filename or expression.\n", i);
                return 0;
            }
            cSlots[i] = hc;
        }
        return 1;
    default:
        zelfprintf(stderr, "\nUseless call to ESSInitDiffusion3_.\n");
        return 1;
    }
}

int32_t ESSDiffusion3_(int32_t mode, int32_t N, double* soc, double* T, double* I, int32_t* s22, int32_t* s23,
                       int32_t* s24, int32_t* s25, int32_t* s26, int32_t* rSlots, int32_t* cSlots, double* dssr,
                       double* dtc, double* rwlp, double* wlp, double* whp, double* Rdiff, double* Cdiff) {
    double x[3] = {*soc, *T, *I};
    switch (mode) {
    case 4:
        if (!Eval(s22, x, dssr, "\nError in evaluation of diffusion steady-state resistance filename or expression.\n") ||
            !CheckRange(!(*dssr > 0.0), "\ndiffusion steady-state resistance must be strictly positive.\n") ||
            !Eval(s23, x, dtc, "\nError in evaluation of diffusion time coefficient filename or expression.\n") ||
            !CheckRange(!(*dtc > 0.0), "\ndiffusion time coefficient must be strictly positive.\n"))
            return 0;
        warsburg_from_simplified_(dssr, dtc, wlp, rwlp, whp);
        return RC_from_warsburg_(N, wlp, rwlp, whp, Rdiff, Cdiff);
    case 3:
        *dssr = *dtc = 0.0;
        if (!Eval(s24, x, rwlp,
                  "\nError in evaluation of diffusion impedance imaginary part at Warburg lowest pulsation filename "
                  "or expression.\n") ||
            !CheckRange(!(*rwlp > 0.0), "") ||
            !Eval(s25, x, wlp, "\nError in evaluation of diffusion Warburg lowest pulsation filename or expression.\n") ||
            !CheckRange(!(*wlp > 0.0), "\ndiffusion Warburg lowest pulsation must be strictly positive.\n") ||
            !Eval(s26, x, whp, "\nError in evaluation of diffusion Warburg highest pulsation filename or expression.\n") ||
            !CheckRange(!(*whp > 0.0), ""))
            return 0;
        return RC_from_warsburg_(N, wlp, rwlp, whp, Rdiff, Cdiff);
    case 2:
        *dssr = *dtc = *rwlp = *wlp = *whp = 0.0;
        for (int32_t i = 0; i < N; ++i) {
            if (!Eval(&rSlots[i], x, &Rdiff[i],
                      "\nError in strinitu initialization of diffusion resistance %d filename or expression.\n", i) ||
                !CheckRange(!(Rdiff[i] > 0.0), "\ndiffusion resistance %d must be strictly positive.\n", i) ||
                !Eval(&cSlots[i], x, &Cdiff[i],
                      "\nError in strinitu initialization of diffusion capacitance %d filename or expression.\n", i) ||
                !CheckRange(!(Cdiff[i] > 0.0), "\ndiffusion capacitance %d must be strictly positive.\n", i))
                return 0;
        }
        return 1;
    default:
        zelfprintf(stderr, "\nUseless call to ESSDiffusion3_.\n");
        return 1;
    }
}

// ---- Warburg reduction ----

int32_t warsburg_from_simplified_(double* dssr, double* dtc, double* wlp, double* rwlp, double* whp) {
    *wlp = 100.0 / *dtc;
    *rwlp = *dssr / 6.1;
    *whp = 1.0;
    return 1;
}

double eigen_value_i(int32_t /*N*/, int32_t i, double b, double r) { return -b * std::pow(r, i); }

double capacitor_i(int32_t N, int32_t i, double c, double r, double Rinf, double b) {
    // 1 / (Rinf b S_i) with S_i = r^i frac_i; the alternating sum that gives
    // S_i from nij_Bij_on_dij cancels and overflows for large N, the factored
    // fraction does not.
    if (N == 1) return 1.0 / (Rinf * b);
    return 1.0 / (Rinf * b * PairFraction(N, i, std::log(c)) * std::pow(r, i));
}

double nij_Bij_on_dij(int32_t N, int32_t i, int32_t j, double c, double r) {
    // The products are formed as a sign and a sum of logarithms, so that the
    // value is finite whenever B itself is representable.
    const int32_t m = N - i - 1;
    const int32_t L = N - j - 1;
    const bool lower = i > 0 && j < i;
    double logB = 0.0;
    bool negative = false;
    auto mul = [&](double f) {
        if (f < 0.0) negative = !negative;
        logB += std::log(std::fabs(f));
    };
    auto div = [&](double f) {
        if (f < 0.0) negative = !negative;
        logB -= std::log(std::fabs(f));
    };
    for (int32_t p = 1; p <= m; ++p) mul(c - std::pow(r, p));
    int32_t u = m;
    if (lower) {
        u = N - i;
        mul(c - r);
    }
    for (int32_t q = 0; q <= i - 2; ++q) {
        if (u < L) {
            mul(c * std::pow(r, q) - 1.0);
            ++u;
        }
    }
    for (int32_t p = 1; p <= m; ++p) div(std::pow(r, p) - 1.0);
    int32_t v = N - i;
    if (lower) {
        for (int32_t k = 0; k < i - j; ++k) div(r - 1.0);
    } else {
        v = m;
    }
    for (int32_t k = 1; k <= i - 1; ++k) {
        if (v < L) {
            double sum = 1.0, rk = 1.0;
            for (int32_t p = 1; p <= k; ++p) {
                rk *= r;
                sum += rk;
            }
            div(sum);
            ++v;
        }
    }
    if (i - j > 1) logB += (i - j - 1) * std::log(r);
    const double B = std::exp(logB);
    return negative ? -B : B;
}

int32_t RC_from_warsburg_(int32_t N, double* wlp, double* rwlp, double* whp, double* Rdiff, double* Cdiff) {
    if (N <= 0) {
        zelfprintf(stderr, "number of diffusion lumped states must greater than 1.\n");
        return 0;
    }
    const double rinf = 6.1 * *rwlp;
    const double b = *wlp / 11.6;
    if (N == 1) {
        Rdiff[0] = rinf;
        Cdiff[0] = 1.0 / (rinf * b);
    } else {
        const double r = std::pow(*whp / b, 1.0 / (N - 1));
        PairFractions(N, 0.5 * std::log(*whp / b) / (N - 1), Rdiff);
        for (int32_t i = 0; i < N; ++i) Rdiff[i] *= rinf;
        // Time constant of pair i: -1 / lambda_i = 1 / (b r^i).
        for (int32_t i = 0; i < N; ++i) Cdiff[i] = -1.0 / (Rdiff[i] * eigen_value_i(N, i, b, r));
    }
    // Pulsations whose ratio (or whose product with the resistance) leaves
    // the range of the numbers give pairs that are not finite positive
    // numbers: the evaluation fails rather than go on with them.
    for (int32_t i = 0; i < N; ++i)
        if (!(std::isfinite(Rdiff[i]) && std::isfinite(Cdiff[i]) && Rdiff[i] > 0.0 && Cdiff[i] > 0.0)) {
            zelfprintf(stderr,
                       "\nThe diffusion RC pair %d derived from the Warburg impedance is not finite (R = %g Ohm, C = %g "
                       "F): check the Warburg pulsations and impedance.\n",
                       i, Rdiff[i], Cdiff[i]);
            return 0;
        }
    return 1;
}

// ---- faradic efficiency ----

int32_t ESSInitfaradeff_(int32_t mode, const char* text, int32_t interp, int32_t linMode, int32_t discHandling,
                         int32_t cubicMode, int32_t* s11) {
    if (mode != 2) {
        zelfprintf(stderr, "\nUseless call to ESSInitfaradeff_.\n");
        return 1;
    }
    const InterpSettings s{interp, linMode, discHandling, cubicMode, 0};
    return CreateInto(s11, text, kElectrical, "%", s,
                      "\nError in strinitu initialization of faradic efficiency filename or expression.\n");
}

int32_t ESSfaradeff_(int32_t transition, double* Imin, double* soc, double* T, double* I, int32_t* s11, int32_t* s0,
                     double* faradeff) {
    double x[3] = {*soc, *T, *I};
    double eta = 0.0;
    if (!Eval(s11, x, &eta, "\nError in evaluation of faradic efficiency filename or expression.\n")) return 0;
    if (transition == 1) {
        *faradeff = ChargeState(*I, s0) ? eta : 1.0;
    } else {
        *faradeff = eta + (1.0 - eta) * TransitionWeight(*I, *Imin);
    }
    return CheckRange(!(*faradeff >= 0.0 && *faradeff <= 1.0),
                      "\nError: faradic efficiency should be in the range [0,1].\n");
}

}  // extern "C"
