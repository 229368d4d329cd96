// Battery library: thermal runaway.  Four Arrhenius decomposition reactions
// written per molecule, the gas they release, venting through a vent that
// bursts open once, and a thermally activated self-discharge.
#include <algorithm>
#include <cmath>

#include "ess_api.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"

namespace {

// Boltzmann constant: the Arrhenius factors below take each activation energy in joules per
// molecule, not per mole.
constexpr double kBoltzmann = 1.38064852e-23;  // J/K
// Molar gas constant, used only by the venting law for the ideal-gas pressure, density and sound
// speed.
constexpr double kGas = 8.314;                 // J/mol/K
// Converts Pa to bar: the headspace pressure is computed in Pa, then divided by this so that it
// can be compared with P0, Pamb and Pb, which are in bar.
constexpr double kBar = 1e5;                   // Pa

double Kelvin(double t) { return t + 273.15; }
// Takes the temperature in kelvin. For example, an Ea equal to kBoltzmann * tk gives a factor of
// exp(-1), about 0.368.
double Arrhenius(double ea, double tk) { return std::exp(-ea / (kBoltzmann * tk)); }
// Reaction fractions may overshoot [0, 1] between integrator steps: the power
// laws see them clamped so that no NaN arises.
double Fraction(double x) { return std::clamp(x, 0.0, 1.0); }

}  // namespace

extern "C" {

int32_t QTN_ESS_TR_positive_(double h, double A, double Ea, double n, double m, double g, double* xpos, double* T,
                             double* dxpos, double* Phipos, double* dnpos) {
    const double x = Fraction(*xpos);
    // The rate is symmetric in x and 1 - x, both raised to n. It is zero at x = 0 and at x = 1, so
    // the reaction only runs from an advancement strictly between them.
    const double r = A * std::pow(x, n) * std::pow(1.0 - x, n) * Arrhenius(Ea, Kelvin(*T));
    *dxpos = r;
    *Phipos = r * m * h;
    *dnpos = r * m * g;
    return 1;
}

int32_t QTN_ESS_TR_negative_(double h, double A, double Ea, double n, double m, double g, double z0, double* xneg,
                             double* zsei, double* T, double* dxneg, double* dzsei, double* Phineg, double* dnneg) {
    const double x = Fraction(*xneg);
    // The SEI thickness coefficient damps the rate inside the same exponent. For example, zsei =
    // z0 divides the rate by e, about 2.718.
    const double e = std::exp(-Ea / (kBoltzmann * Kelvin(*T)) - *zsei / z0);
    *dxneg = -A * std::pow(x, n) * e;
    *dzsei = A * x * e;
    *Phineg = -m * h * *dxneg;
    *dnneg = -m * g * *dxneg;
    return 1;
}

namespace {
// SEI and electrolyte: dx = -A x^n K(Ea), heat and gas from the consumed mass.
void Consumption(double h, double A, double Ea, double n, double m, double g, double x, double T, double* dx,
                 double* phi, double* dn) {
    *dx = -A * std::pow(Fraction(x), n) * Arrhenius(Ea, Kelvin(T));
    *phi = -m * h * *dx;
    *dn = -m * g * *dx;
}
}  // namespace

int32_t QTN_ESS_TR_sei_(double h, double A, double Ea, double n, double m, double g, double* xsei, double* T,
                        double* dxsei, double* Phisei, double* dnsei) {
    Consumption(h, A, Ea, n, m, g, *xsei, *T, dxsei, Phisei, dnsei);
    return 1;
}

int32_t QTN_ESS_TR_electrolyte_(double h, double A, double Ea, double n, double m, double g, double* xelec, double* T,
                                double* dxelec, double* Phie, double* dnelec) {
    Consumption(h, A, Ea, n, m, g, *xelec, *T, dxelec, Phie, dnelec);
    return 1;
}

int32_t QTN_ESS_TR_selfdischarge_(double A, double Ea, double* Q, double* T, double* U, double* Itr, double* Phiec) {
    *Itr = -A * Arrhenius(Ea, Kelvin(*T)) * *U * 3600.0 * *Q;
    *Phiec = -*Itr * *U;
    return 1;
}

int32_t QTN_ESS_TR_venting_(double* Mg, double* Pamb, double* gamma, double* Av, double* Vh, double* P0, double* Pb,
                            double* T, double* nsei, double* nneg, double* npos, double* nelec, double* nvent,
                            double* dnsei, double* dnneg, double* dnpos, double* dnelec, double* ventstate,
                            int32_t* machState, double* P, double* M, double* Pvent, double* Tvent, double* Vvent,
                            double* dnvent, double* Phivent) {
    const double tk = Kelvin(*T);
    const double gam = *gamma;
    // Ideal gas law: the net moles still inside (all released minus vented) at tk in the volume Vh
    // give a pressure in Pa. It is converted to bar and added to the initial pressure P0.
    double p = tk * kGas * (*nsei + *nneg + *npos + *nelec - *nvent) / (*Vh * kBar) + *P0;
    // Flooring at ambient keeps the pressure ratio at 1 or above, so the Mach number's square-root
    // argument is not negative when gamma > 1.
    p = std::max(p, *Pamb);
    *P = p;

    double open;
    // Burst test on the overpressure. When getofg_() returns 0, the vent latches open in the
    // stored state. Otherwise a vent that is not yet open signals a discontinuity and keeps its
    // stored state. No path here sets ventstate back to 0.
    if (p - *Pamb >= *Pb) {
        if (getofg_() == 0) {
            *ventstate = 1.0;
            open = 1.0;
        } else if (*ventstate == 1.0) {
            open = 1.0;
        } else {
            essdisloc_();
            open = *ventstate;
        }
    } else {
        open = *ventstate;
    }

    // Isentropic Mach number from the pressure ratio. A closed vent (open = 0) gives zero Mach and
    // so zero flow.
    double m = open * std::sqrt(2.0 / (gam - 1.0) * (std::pow(p / *Pamb, (gam - 1.0) / gam) - 1.0));
    double one = 1.0;
    // ulimit_ bounds the Mach number at one, using its own integer-store slot machState.
    m = ulimit_(&m, &one, machState);
    *M = m;

    // Isentropic factor. For example, gamma = 1.4 and m = 1 give d = 1.2, so Pvent = p / 1.2^3.5,
    // about 0.528 p, and Tvent = tk / 1.2.
    const double d = 1.0 + 0.5 * (gam - 1.0) * m * m;
    *Pvent = p / std::pow(d, gam / (gam - 1.0));
    *Tvent = tk / d;
    *Vvent = std::sqrt(gam * kGas * tk * m / *Mg);
    // Molar flow: velocity times area times the ideal-gas molar density at the vent pressure (in
    // Pa) and the vent temperature.
    const double flow = *Vvent * (*Pvent * kBar) * *Av / (*Tvent * kGas);
    const double generated = *dnsei + *dnneg + *dnpos + *dnelec;
    *dnvent = flow + *ventstate * generated;
    *Phivent = -kGas * tk * (flow + (1.0 - *ventstate) * generated);
    return 1;
}

}  // extern "C"
