// Fixture of the moist-air tests: a current system with a validated run type
// and captured text, small wrappers that take values instead of addresses,
// and central differences.
#pragma once

#include <cmath>
#include <functional>

#include "common/submodel_harness.h"
#include "properties/gas_api.h"
#include "properties/moist_air.h"

namespace moisttest {

// Molar masses of dry air and water vapour as given (kg/mol); the ratio
// cst_a and the gas constants follow from them with R = 8.3145 J/(mol K).
constexpr double kMda = 0.0289651159;
constexpr double kMwv = 0.01801528;
constexpr double kA = kMwv / kMda;
constexpr double kRda = 8.3145 / kMda;
constexpr double kRwv = 8.3145 / kMwv;

inline double Rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// Central difference of f at v with step h.
inline double Central(const std::function<double(double)>& f, double v, double h) {
    return (f(v + h) - f(v - h)) / (2.0 * h);
}

inline double Psat(double T) {
    double ps;
    moist_pressWvSatA_(&T, &ps);
    return ps;
}
inline double Xs(double p, double T) {
    double xs;
    moist_ahsat_(&p, &T, &xs);
    return xs;
}
inline double Hspe(double p, double T, double x) { return moist_temp_to_hspe_(&p, &T, &x); }
inline double Tsat(double p) {
    double T;
    moist_tempSatK_(&p, &T);
    return T;
}
inline double TempOf(double p, double h, double x) {
    double T;
    moist_hspe_to_temp_(&p, &h, &x, &T);
    return T;
}
struct Rho {
    double rho, alpha, cp;
};
inline Rho RhoOf(double p, double x, double T) {
    Rho r;
    moist_pxt_to_rhoalfa_(&p, &x, &T, &r.rho, &r.alpha, &r.cp);
    return r;
}
// Gas-library enthalpy of gas 201 or 202 at (p, T).
inline double GasH(double p, double T, int index) { return sagh_(&p, &T, &index); }

class MoistTest : public zeltest::SubmodelTest {};

}  // namespace moisttest
