// Quantities derived from the gas property functions: ratio of specific
// heats, isentropic exponents, critical pressure ratio, orifice flow
// parameter, isentropic temperature, speed of sound, compressibility factor,
// kinematic viscosity, expansion coefficient, temperature from enthalpy, and
// the validity warnings of a gas's laws.
#include <cmath>
#include <cstdio>

#include "gas_api.h"
#include "gas_internal.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

namespace {

// Caps each of the root's two counters, minWarnings and maxWarnings. Once 16 below-range (or
// above-range) lines have been printed, sagptck_ prints no more on that side for any gas that
// shares the root.
constexpr int kWarningLimit = 16;

// The index goes to sagck_ only while firstc_() reports the first evaluation; later calls skip the
// check.
void checkedFirstEvaluation(int* index) {
    if (firstc_()) sagck_(index);
}

// -p (dv/dp)_T / (v gamma) at (p, T).
double inverseExponent(double* p, double* T, int* index) {
    // For a perfect gas (dv/dp)_T = -v/p, so the result reduces to 1/gamma. This is the value the
    // eosKind == 0 shortcuts return directly.
    const double g = sagg_(p, T, index);
    const double v = 1.0 / sagohr_(p, T, index);
    return -*p * sagdvdp_t_(p, T, index) / (v * g);
}

// The minimum-side and maximum-side lines of one validity check.
struct WarningText {
    const char* below;
    const char* above;
};

}  // namespace

extern "C" {

double sagsammag_(double* p, double* T, int* index) {
    checkedFirstEvaluation(index);
    TpGas* g = sag_gas_in_range(*index);
    if (g->eosKind == 0) return 1.0 / sagg_(p, T, index);
    return inverseExponent(p, T, index);
}

double saggs_(double* x, double* p, double* T, int* index) {
    checkedFirstEvaluation(index);
    TpGas* g = sag_gas_in_range(*index);
    // A perfect gas returns 1/gamma at the inlet state only. The inlet/outlet average below is
    // used only for equations of state.
    if (g->eosKind == 0) return 1.0 / sagg_(p, T, index);
    const double gin = sagg_(p, T, index);
    const double nin = inverseExponent(p, T, index);
    // Exponent of the isentropic temperature ratio, p (gamma-1) / (gamma T (dp/dT)_v). With p =
    // rT/v it becomes (gamma-1)/gamma, e.g. 0.2857 for gamma = 1.4.
    const double e = *p * (gin - 1.0) / (gin * *T * sagdpdt_v_(p, T, index));
    // Outlet state of the expansion. With x = 0.5 and e = 0.2857, Tout is about 0.820 T.
    double pout = *x * *p, Tout = *T * std::pow(*x, e);
    const double nout = inverseExponent(&pout, &Tout, index);
    return (nin + nout) / 2.0;
}

double sagcp_(double* p, double* T, int* index) {
    const double g = sagg_(p, T, index);
    // Critical pressure ratio (2/(gamma+1))^(gamma/(gamma-1)). Gamma = 1.4 gives 0.8333^3.5, about
    // 0.528.
    return std::pow(2.0 / (g + 1.0), g / (g - 1.0));
}

double sag_Tisentr_(double* p1, double* T, double* p2, int* index) {
    checkedFirstEvaluation(index);
    TpGas* g = sag_gas_in_range(*index);
    const double gamma = sagg_(p1, T, index);
    double e = (gamma - 1.0) / gamma;
    // The correction factor T (dp/dT)_v / p equals 1 for a perfect gas, so only real gases need
    // it.
    if (g->eosKind != 0) e /= *T * sagdpdt_v_(p1, T, index) / *p1;
    return *T * std::pow(*p2 / *p1, e);
}

double sag_calc_cm_(double* p, double* T, double* rho, double* n, double* L) {
    const double k = *n;
    // With L = ln x this is x^(2k) - x^(k+1). For k = 1/1.4 and x = 0.5 it is 0.3716 - 0.3048 =
    // 0.0668; times 2/(1-k) = 7 this gives 0.468, then scaled by rho T / p.
    const double a = std::exp(2.0 * k * *L) - std::exp((k + 1.0) * *L);
    // fabs keeps the square root defined when a and 1-k have opposite signs.
    return std::sqrt(std::fabs(a * 2.0 / (1.0 - k) * *rho * *T / *p));
}

double sagmc_(double* x, double* p, double* T, int* index) {
    // Mean inverse exponent over the expansion; rho is taken at the inlet.
    double n = saggs_(x, p, T, index);
    double rho = sagohr_(p, T, index);
    double L = std::log(*x);
    return sag_calc_cm_(p, T, &rho, &n, &L);
}

double sagnosc_(double* p, double* T, int* index) {
    checkedFirstEvaluation(index);
    double v = 1.0 / sagohr_(p, T, index);
    return asound_(&v, p, T, index);
}

double sagZ_(double* p, double* T, int* index) {
    double v = 1.0 / sagohr_(p, T, index);
    return rgZfactor_(&v, p, T, index);
}

double sagun_(double* p, double* T, int* index) { return sagum_(p, T, index) / sagohr_(p, T, index); }

double sagahpla_(double* p, double* T, int* index) {
    return sagdvdt_p_(p, T, index) * sagohr_(p, T, index);
}

// Newton iteration on h(p, T) = h from the T given.  A zero heat capacity or
// a step that is not finite ends the iteration as a failure, leaving the last
// finite temperature rather than writing NaN back.
int sag_hspe_to_temp_(double* p, double* h, int* index, double* T, int* count) {
    *count = 0;
    double t = *T;
    for (;;) {
        double hk = sagh_(p, &t, index);
        double cpk = sagpc_(p, &t, index);
        *count += 1;
        // dT is formed before the cp test; a zero cp gives an infinite or NaN step, which the next
        // check catches.
        const double dT = (*h - hk) / cpk;
        if (cpk == 0.0 || !std::isfinite(dT) || !std::isfinite(t + dT)) {
            *T = t;
            return 1;
        }
        t += dT;
        // Stops when the step is below 1e-12 of T. For a constant cp the second pass gives dT = 0.
        if (std::fabs(dT / t) < 1e-12) break;
        // Gives up after the 11th evaluation; the convergence test runs first, so the 11th step
        // can still succeed.
        if (*count > 10) {
            *T = t;
            return 1;
        }
    }
    *T = t;
    return 0;
}

int hspe_to_temp_noFog_(double* p, double* h, int* index, double* T, int* count) {
    return sag_hspe_to_temp_(p, h, index, T, count);
}

void sagptck_(double* p, double* T, int* index) {
    const bool first = firstc_() != 0;
    // Outside the first evaluation, a non-positive T or negative p calls stepdn_ with no warning.
    // During the first evaluation such states go on to the checks.
    if ((*T <= 0.0 || *p < 0.0) && !first) {
        stepdn_();
        return;
    }
    TpGas* g = sag_gas_in_range(*index);
    if (g->kind == 4 || g->kind == 5 || g->kind == 12 || g->kind == 13) return;
    // With printing off, nothing is printed and the warning counters are not advanced.
    if (!isprint_()) return;
    GasPropsRoot* root = sag_get_root_();
    const char* word = (g->kind == 10 || g->kind == 11) ? "gas mixture" : "pneumatic gas";

    // At most one line per call: below takes precedence, and each side counts against its own
    // limit.
    auto check = [&](double lo, double hi, const WarningText& text) {
        const char* line = nullptr;
        double bound = 0.0;
        if (*T < lo && root->minWarnings < kWarningLimit) {
            line = text.below;
            bound = lo;
            root->minWarnings += 1;
        } else if (*T > hi && root->maxWarnings < kWarningLimit) {
            line = text.above;
            bound = hi;
            root->maxWarnings += 1;
        }
        if (!line) return;
        zelfprintf(stderr, line, *T, bound, zeltim_());
        zelfprintf(stderr, "\nusing %s %d (%s).\n", word, g->index, g->name);
    };

    check(g->eosTmin, g->eosTmax,
          {"\nWarning: minimum temperature of validity domain for equation of state has been reached "
           "(T = %.3fK < Tmin = %.3fK) at t = %f s",
           "\nWarning: maximum temperature of validity domain for equation of state has been reached "
           "(T = %.3fK > Tmax = %.3fK) at t = %f s"});
    double cmin, cmax, cmid;
    int idx = g->index;
    get_cphs_validity_domain_(&cmin, &cmax, &cmid, &idx);
    check(cmin, cmax,
          {"\nWarning: minimum temperature of validity domain for Cp, h and s has been reached "
           "(T = %.3fK < Tmin = %.3fK) at t = %f s",
           "\nWarning: maximum temperature of validity domain for Cp, h and s has been reached "
           "(T = %.3fK > Tmax = %.3fK) at t = %f s"});
    // A real gas checks the equation-of-state bounds a second time, so one out-of-range T uses two
    // warnings on that side.
    if (g->eosKind != 0)
        check(g->eosTmin, g->eosTmax,
              {"\nWarning: minimum temperature of validity domain for Cp, h and s has been reached for residual "
               "part that depends on the equation of state (T = %.3fK < Tmin = %.3fK) at t = %f s",
               "\nWarning: maximum temperature of validity domain for Cp, h and s has been reached for residual "
               "part that depends on the equation of state (T = %.3fK > Tmax = %.3fK) at t = %f s"});
    // Transport checks use the outermost bounds of the tabulated law and are skipped when that law
    // has no bounds.
    if (!g->mu.bounds.empty())
        check(g->mu.bounds.front(), g->mu.bounds.back(),
              {"\nWarning: minimum temperature of validity domain for mu has been reached "
               "(T = %.3fK < Tmin = %.3fK) at t = %f s",
               "\nWarning: maximum temperature of validity domain for mu has been reached "
               "(T = %.3fK > Tmax = %.3fK) at t = %f s"});
    if (!g->lambda.bounds.empty())
        check(g->lambda.bounds.front(), g->lambda.bounds.back(),
              {"\nWarning: minimum temperature of validity domain for lambda has been reached "
               "(T = %.3fK < Tmin = %.3fK) at t= %f s",
               "\nWarning: maximum temperature of validity domain for lambda has been reached "
               "(T = %.3fK > Tmax = %.3fK) at t = %f s"});
}

}  // extern "C"
