// Mean Nusselt numbers of external convection: cylinder in cross flow,
// horizontal cylinder in free convection, flat plate in forced flow and plate
// of any inclination in free convection.
#include <cmath>
#include <cstdio>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/th_heat_api.h"

namespace {

constexpr double kThird = 1.0 / 3.0;
constexpr double kPi6 = 0.5235987755982988;
constexpr double kPi2 = 1.5707963267948966;
constexpr double k5Pi6 = 2.6179938779914944;
constexpr double kPi = 3.141592653589793;
// Rayleigh number where 0.54 X^(1/4) and 0.15 X^(1/3) coincide (3.6^12).
constexpr double kPlumeTransition = 4738381.34;

// Vertical plate (Churchill-Chu).
double Vertical(double Pr, double X) {
    const double t = 0.825 + 0.387 * std::pow(X, 1.0 / 6.0) / std::pow(1.0 + std::pow(0.492 / Pr, 0.5625), 8.0 / 27.0);
    return t * t;
}

// Rising plume over a horizontal plate.  The laminar/turbulent switch
// compares the number the value is evaluated at, so that the blends stay
// continuous when the length ratio differs from 1.
double Rising(double X) { return X < kPlumeTransition ? 0.54 * std::pow(X, 0.25) : 0.15 * std::pow(X, kThird); }

// Stable layer under or over a horizontal plate.
double Stable(double X) { return 0.27 * std::pow(X, 0.25); }

}  // namespace

extern "C" {

void Nu_extconv_forced_cyl_(double* Pr, double* Re, double* Nu) {
    const double re = *Re;
    double a, m;
    if (re < 4) {
        a = 0.989;
        m = 0.33;
    } else if (re < 40) {
        a = 0.911;
        m = 0.385;
    } else if (re < 4000) {
        a = 0.683;
        m = 0.466;
    } else if (re < 40000) {
        a = 0.193;
        m = 0.618;
    } else {
        a = 0.027;
        m = 0.805;
    }
    *Nu = a * std::pow(re, m) * std::pow(*Pr, kThird);
}

void Nu_extconv_free_cyl_(double* Pr, double* Ra, double* Nu) {
    const double t = 0.6 + 0.387 * std::pow(*Ra, 1.0 / 6.0) / std::pow(1.0 + std::pow(0.559 / *Pr, 0.5625), 8.0 / 27.0);
    *Nu = t * t;
}

void Nu_extconv_forced_plate_(double* Pr, double* Re, double* Nu) {
    const double pr = std::pow(*Pr, kThird);
    *Nu = *Re < 15131.7 ? 0.664 * std::pow(*Re, 0.5) * pr : 0.037 * std::pow(*Re, 0.8) * pr;
}

void Nu_extconv_free_plate_(double* Pr, double* Ra, double* beta, double* tFluid, double* tWall, double* r,
                            double* Nu) {
    const double b = *beta, pr = *Pr, ra = *Ra, rar = ra * *r * *r * *r;
    if (b < 0) {
        zelfprintf(stderr,
                   "\nAn inclination angle inferior to 0 (beta = %f rad) is not allowed for the calculation of "
                   "external free convection for a plate.\n",
                   b);
        ZelExit(1);
    }
    if (!(b <= kPi)) {
        zelfprintf(stderr,
                   "\nAn inclination angle superior to PI (beta = %f rad) is not allowed for the calculation of "
                   "external free convection for a plate.\n",
                   b);
        ZelExit(1);
    }
    const double sin6 = std::sin(kPi6), sin56 = std::sin(k5Pi6), sb = std::sin(b);
    double nu;
    if (*tFluid > *tWall) {   // cold wall: the stable side faces up
        if (b == 0)
            nu = Stable(ra);
        else if (b < kPi6)
            nu = Stable(rar) + (sb / sin6) * (Vertical(pr, ra * sin6) - Stable(rar));
        else if (b <= kPi2)
            nu = Vertical(pr, ra * sb);
        else if (b < kPi)
            nu = Rising(rar) + sb * (Vertical(pr, ra) - Rising(rar));
        else
            nu = Rising(ra);
    } else {                  // hot wall: the rising side faces up
        if (b == 0)
            nu = Rising(ra);
        else if (b < kPi2)
            nu = Rising(rar) + sb * (Vertical(pr, ra) - Rising(rar));
        else if (b <= k5Pi6)
            nu = Vertical(pr, ra * sb);
        else if (b < kPi)
            nu = Stable(rar) + (sb / sin6) * (Vertical(pr, ra * sin56) - Stable(rar));
        else
            nu = Stable(ra);
    }
    *Nu = nu;
}

void th_Nu_extconv_forced_cyl_(double* Pr, double* Re, double* Nu) { Nu_extconv_forced_cyl_(Pr, Re, Nu); }
void th_Nu_extconv_free_cyl_(double* Pr, double* Ra, double* Nu) { Nu_extconv_free_cyl_(Pr, Ra, Nu); }
void th_Nu_extconv_forced_plate_(double* Pr, double* Re, double* Nu) { Nu_extconv_forced_plate_(Pr, Re, Nu); }
void th_Nu_extconv_free_plate_(double* Pr, double* Ra, double* beta, double* tFluid, double* tWall, double* r,
                               double* Nu) {
    Nu_extconv_free_plate_(Pr, Ra, beta, tFluid, tWall, r, Nu);
}

}  // extern "C"
