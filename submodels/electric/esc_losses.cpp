// Average semiconductor losses of a three-phase, two-level voltage-source
// inverter with a sinusoidal phase current i = I sin(theta - phi), for six
// pulse-width modulation methods.
//
// Conduction: the upper transistor conducts i for the share d(theta) of each
// switching period, the lower diode for 1 - d, over the positive half-wave
// theta in [phi, phi + pi].  Between two breaks of d (corners of the
// triangle, changes of the clamped phase) d = p + q theta + A sin theta +
// B cos theta, so each piece of the half-wave is integrated in closed form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "runtime/messages.h"
#include "submodels/electric/esc_api.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Duty cycle of the upper switch of phase a between two breaks.
struct DutyForm {
    double p, q, A, B;
};

// Unit phase references sin(theta - 2 pi k / 3), k = 0, 1, 2 for a, b, c,
// optionally delayed by `shift`.
void UnitReferences(double theta, double shift, double v[3]) {
    for (int k = 0; k < 3; ++k) v[k] = std::sin(theta - shift - 2.0 * kPi * k / 3.0);
}

// d while phase k is clamped to the upper (rail 1) or lower (rail 0) rail:
// d = rail + (M/2)(sin theta - sin(theta - 2 pi k / 3)).
DutyForm ClampedForm(int k, int rail, double M) {
    const double delta = 2.0 * kPi * k / 3.0;
    if (k == 0) return {static_cast<double>(rail), 0.0, 0.0, 0.0};
    return {static_cast<double>(rail), 0.0, M / 2.0 * (1.0 - std::cos(delta)), M / 2.0 * std::sin(delta)};
}

// Phase with the largest reference magnitude, clamped to the rail of its sign.
DutyForm LargestMagnitudeClamp(double theta, double shift, double M) {
    double v[3];
    UnitReferences(theta, shift, v);
    int k = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(v[j]) > std::fabs(v[k])) k = j;
    return ClampedForm(k, v[k] > 0.0 ? 1 : 0, M);
}

// The form of d on the piece that contains `mid` (a point strictly between
// two breaks).
DutyForm FormAt(int method, double M, double mid) {
    switch (method) {
    case 3: {
        // Triangle (M/4) tri(theta): +1 at pi/6 + 2k pi/3, -1 at pi/2 + 2k pi/3,
        // linear between the corners c_j = pi/6 + j pi/3.
        const double j = std::floor((mid - kPi / 6.0) / (kPi / 3.0));
        const double c = kPi / 6.0 + j * kPi / 3.0;
        const double sgn = std::fmod(std::fabs(j), 2.0) == 0.0 ? 1.0 : -1.0;
        // tri = sgn (1 - 6 (theta - c) / pi); d = 1/2 + (M/2) sin theta + (M/8) tri.
        return {0.5 + M / 8.0 * sgn * (1.0 + 6.0 * c / kPi), -M / 8.0 * sgn * 6.0 / kPi, M / 2.0, 0.0};
    }
    case 4:
        return LargestMagnitudeClamp(mid, 0.0, M);
    case 5:
        return LargestMagnitudeClamp(mid, kPi / 6.0, M);
    default: {  // 6
        double v[3];
        UnitReferences(mid, 0.0, v);
        const int kMax = static_cast<int>(std::max_element(v, v + 3) - v);
        const int kMin = static_cast<int>(std::min_element(v, v + 3) - v);
        if (std::fabs(v[kMax]) < std::fabs(v[kMin])) return ClampedForm(kMax, 1, M);
        return ClampedForm(kMin, 0, M);
    }
    }
}

// First break and spacing of the breaks of d.
void Breaks(int method, double& first, double& step) {
    switch (method) {
    case 3:
    case 5:
        first = kPi / 6.0;
        step = kPi / 3.0;
        break;
    case 4:
        first = 0.0;
        step = kPi / 3.0;
        break;
    default:
        first = 0.0;
        step = kPi / 6.0;
    }
}

// Integrals over psi in [a, b] of {1, psi, sin psi, cos psi} times
// {sin psi, sin^2 psi}: the antiderivatives at b less those at a.
struct PieceIntegrals {
    double s1, s2;        // sin, sin^2
    double ps1, ps2;      // psi sin, psi sin^2
    double ss1, ss2;      // sin sin, sin sin^2
    double cs1, cs2;      // cos sin, cos sin^2
};

PieceIntegrals Integrate(double a, double b) {
    auto at = [](double x) {
        const double s = std::sin(x), c = std::cos(x);
        const double s2x = 2.0 * s * c, c2x = c * c - s * s;
        PieceIntegrals r;
        r.s1 = -c;
        r.s2 = x / 2.0 - s2x / 4.0;
        r.ps1 = s - x * c;
        r.ps2 = x * x / 4.0 - x * s2x / 4.0 - c2x / 8.0;
        r.ss1 = r.s2;
        r.ss2 = -c + c * c * c / 3.0;
        r.cs1 = s * s / 2.0;
        r.cs2 = s * s * s / 3.0;
        return r;
    };
    const PieceIntegrals hi = at(b), lo = at(a);
    return {hi.s1 - lo.s1, hi.s2 - lo.s2, hi.ps1 - lo.ps1, hi.ps2 - lo.ps2,
            hi.ss1 - lo.ss1, hi.ss2 - lo.ss2, hi.cs1 - lo.cs1, hi.cs2 - lo.cs2};
}

// Methods 3 to 6: the half-wave integrals piece by piece.
void PiecewiseConduction(int method, double V0T, double rT, double V0D, double rD, double I, double phi, double M,
                         double& PT, double& PD) {
    PT = 0.0;
    PD = 0.0;
    const double sphi = std::sin(phi), cphi = std::cos(phi);
    const double aT = V0T * I, bT = rT * I * I, aD = V0D * I, bD = rD * I * I;
    double first, step;
    Breaks(method, first, step);
    const double end = phi + kPi;
    double lo = phi;
    // The break at or before phi; at most 7 pieces follow.
    double j = std::floor((phi - first) / step);
    while (lo < end) {
        j += 1.0;
        const double hi = std::min(first + j * step, end);
        if (hi <= lo) continue;
        const DutyForm f = FormAt(method, M, 0.5 * (lo + hi));
        // In psi = theta - phi: d = p' + q psi + A' sin psi + B' cos psi.
        const double p = f.p + f.q * phi;
        const double A = f.A * cphi - f.B * sphi;
        const double B = f.A * sphi + f.B * cphi;
        const PieceIntegrals J = Integrate(lo - phi, hi - phi);
        const double dT = aT * (p * J.s1 + f.q * J.ps1 + A * J.ss1 + B * J.cs1) +
                          bT * (p * J.s2 + f.q * J.ps2 + A * J.ss2 + B * J.cs2);
        const double dD = aD * (p * J.s1 + f.q * J.ps1 + A * J.ss1 + B * J.cs1) +
                          bD * (p * J.s2 + f.q * J.ps2 + A * J.ss2 + B * J.cs2);
        PT += dT;
        PD += aD * J.s1 + bD * J.s2 - dD;
        lo = hi;
    }
    PT /= 2.0 * kPi;
    PD /= 2.0 * kPi;
}

// Share of the mean absolute current that falls outside phase a's clamp
// windows (methods 4 to 6).
double SwitchingShare(int method, double phi) {
    if (std::isnan(phi)) return kNaN;
    if (method == 4 || method == 5) {
        const double o = method == 4 ? phi : phi - kPi / 6.0;
        double t = 0.0;
        if (o > 2.0 * kPi / 3.0)
            t = 1.0 - std::cos(o - 2.0 * kPi / 3.0);
        else if (o < kPi / 3.0)
            t = 1.0 - std::cos(kPi / 3.0 - o);
        const double w = std::cos(std::max(o - kPi / 3.0, 0.0)) - std::cos(std::min(o + kPi / 3.0, kPi));
        return (t + w) / 2.0;
    }
    double u = phi > kPi / 2.0 ? phi - kPi / 2.0 : phi;
    if (u > kPi / 4.0) u = kPi / 2.0 - u;
    if (u < kPi / 6.0)
        return 0.5 * ((1.0 - std::cos(kPi / 6.0 - u)) + (std::cos(kPi / 3.0 - u) - std::cos(2.0 * kPi / 3.0 - u)) +
                      (1.0 + std::cos(5.0 * kPi / 6.0 - u)));
    return 0.5 * ((std::cos(kPi / 3.0 - u) - std::cos(2.0 * kPi / 3.0 - u)) +
                  (std::cos(5.0 * kPi / 6.0 - u) - std::cos(7.0 * kPi / 6.0 - u)));
}

bool KnownMethod(const int32_t* method) { return method && *method >= 1 && *method <= 6; }

void ReportUnknown(const int32_t* method) {
    if (method) zelfprintf(stderr, "Unknown modulation method %i.\n", *method);
}

}  // namespace

extern "C" {

int32_t ESCSemConLossMethFree_(double* V0T, double* rT, double* V0D, double* rD, double* Ipeak, double* cosphi,
                               double* M, int32_t* method, double* PT, double* PD) {
    if (!KnownMethod(method) || !V0T || !rT || !V0D || !rD || !Ipeak || !cosphi || !M || !PT || !PD) return 0;
    const double c = *cosphi;
    // Outside [-1, 1] the angle, and with it every loss, is not a number.
    if (!(std::fabs(c) <= 1.0)) {
        *PT = kNaN;
        *PD = kNaN;
        return 1;
    }
    const double I = *Ipeak, m = *M;
    if (*method <= 2) {
        double rTerm = m * c / (3.0 * kPi);
        if (*method == 2) rTerm -= m * std::cos(3.0 * std::acos(c)) / (90.0 * kPi);
        *PT = *V0T * I * (1.0 / (2.0 * kPi) + m * c / 8.0) + *rT * I * I * (1.0 / 8.0 + rTerm);
        *PD = *V0D * I * (1.0 / (2.0 * kPi) - m * c / 8.0) + *rD * I * I * (1.0 / 8.0 - rTerm);
        return 1;
    }
    PiecewiseConduction(*method, *V0T, *rT, *V0D, *rD, I, std::acos(c), m, *PT, *PD);
    return 1;
}

int32_t ESCSemSwLossMeth2Free_(double* Vref, double* Iref, double* K1, double* K2, double* cosphi, int32_t* method,
                               double* K3, double* Irms, double* Psw) {
    if (!KnownMethod(method) || !Vref || !Iref || !K1 || !K2 || !cosphi || !K3 || !Irms || !Psw) return 0;
    double p = 3.0 * *K1 * *K2 * *K3 / *Vref * (2.0 * std::sqrt(2.0) / kPi) * *Irms / *Iref;
    if (*method >= 4) p *= SwitchingShare(*method, std::acos(*cosphi));
    *Psw = p;
    return 1;
}

int32_t ESCSemConLossMeth_(double* V0T, double* rT, double* V0D, double* rD, double* Ipeak, double* cosphi,
                           double* M, int32_t* method, double* PT, double* PD) {
    const int32_t r = ESCSemConLossMethFree_(V0T, rT, V0D, rD, Ipeak, cosphi, M, method, PT, PD);
    if (r == 0 && !KnownMethod(method)) ReportUnknown(method);
    return r;
}

int32_t ESCSemSwLossMeth2_(double* Vref, double* Iref, double* K1, double* K2, double* cosphi, int32_t* method,
                           double* K3, double* Irms, double* Psw) {
    const int32_t r = ESCSemSwLossMeth2Free_(Vref, Iref, K1, K2, cosphi, method, K3, Irms, Psw);
    if (r == 0 && !KnownMethod(method)) ReportUnknown(method);
    return r;
}

}  // extern "C"
