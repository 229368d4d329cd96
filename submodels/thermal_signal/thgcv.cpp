// THGCV2 and THGCV0: convective heat exchange between a wall and a fluid, on
// a flat plate, a horizontal cylinder, an imposed coefficient or user Nusselt
// expressions, with moist-air or constant fluid properties.
//
// THGCV0 has the fluid temperature as its parameter 7; every later real
// parameter sits one place further than in THGCV2.
#include <cmath>
#include <cstdio>

#include "params/expr_tree.h"
#include "properties/moist_air.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/th_heat_api.h"

namespace {

// Calculation type, read from ip[0]; Applies() and the geometry and run branches compare against
// these values.
enum Type : int32_t { kPlate = 1, kCylinder = 2, kImposed = 3, kUser = 4 };
// Fluid option, read from ip[1]: moist-air properties computed from pressure and humidity, or the
// constant density, cp, viscosity, conductivity and expansion parameters.
enum Fluid : int32_t { kMoistAir = 1, kConstant = 2 };

// Real parameters by THGCV2 position (0-based); Index() maps them to THGCV0's
// list, which has the fluid temperature inserted before the pressure and the
// velocity before the imposed coefficient.
enum Param : int {
    kArea = 0, kCdim, kTheta, kWidth, kLength, kRadius, kPressure, kHumidity, kDensity, kCp, kViscosity,
    kConductivity, kExpansion, kCoefficient, kVelocity, kRaTrans1, kRaTrans2, kReTrans1, kReTrans2, kGain,
};

// Real store (0-based); kX is THGCV0's humidity ratio of its moist air.
enum Store : int { kA = 0, kL = 1, kRatio = 3, kX = 4 };
// Integer store: [0..3] expression handles, [4] THGCV2's once-only flag.
enum Handle : int { kFreeLaminar = 0, kFreeTurbulent, kForcedLaminar, kForcedTurbulent, kOnceFlag };

// Degrees-to-radians factor (pi/180), used once when theta is converted in place.
constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// The two submodels differ only in the layout of their real parameters; the shared code reaches
// every parameter through Index().
struct Kind {
    const char* name;
    bool fluidTemperatureParam;   // THGCV0
    // Maps a THGCV2 position to this variant's rp slot: positions below kPressure are unchanged,
    // pressure 6 becomes 7, coefficient 13 becomes 15, velocity 14 becomes 14, and gain 19 becomes
    // 20.
    int Index(int p) const {
        if (!fluidTemperatureParam || p < kPressure) return p;
        // THGCV0 gives the velocity (15) before the coefficient (16).
        if (p == kCoefficient) return kVelocity + 1;
        if (p == kVelocity) return kCoefficient + 1;
        return p + 1;
    }
};

const Kind kThgcv2{"THGCV2", false};
const Kind kThgcv0{"THGCV0", true};
// 0-based rp slot of THGCV0's fluid temperature, left in degC because no conversion touches it.
constexpr int kFluidTemperature = 6;   // THGCV0 only

// Which types (bit per type) and fluid option a range check applies to.
constexpr int T(int type) { return 1 << type; }
// Restricts a check to one fluid option; kAny applies it to both.
enum FluidCond { kAny, kIfMoist, kIfConstant };

// One range check, in the user's units, as the checks run before the in-place unit conversion.
struct RangeCheck {
    // The -1 entry is read straight from rp[kFluidTemperature], as it has no Param position.
    int param;   // THGCV2 position, or -1 for THGCV0's fluid temperature
    double lo, hi;
    // When set, both bounds are excluded; otherwise both are included.
    bool strict;
    // Bit mask built with T(), one bit per calculation type 1..4.
    int types;
    FluidCond fluid;
    // A fatal check stops the run; the others only raise a warning.
    bool fatal;
    const char* text;
};

// Failed checks print their message in this table's order, and every check runs before the level
// is acted upon.
const RangeCheck kChecks[] = {
    {kArea, 0.0001, 1e12, false, T(3) | T(4), kAny, false,
     "convective heat exchange area [mm**2] (value = %.6e) is not in range [0.0001 .. 1e+12]\n"},
    {kCdim, 0.0001, 1e6, false, T(4), kAny, false,
     "characteristic length of the heat exchange [mm] (value = %.6e) is not in range [0.0001 .. 1e+06]\n"},
    {kTheta, 0, 180, false, T(1) | T(4), kAny, false,
     "inclination angle with respect to horizontal (fluid is above port 1 if angle = 0) [degree] (value = %.6e) "
     "is not in range [0 .. 180]\n"},
    {kWidth, 0, 1e9, true, T(1), kAny, true, "width [mm] (value = %.6e) is not in range ]0 .. 1e+09]\n"},
    {kLength, 0, 1e9, true, T(1) | T(2), kAny, true, "length [mm] (value = %.6e) is not in range ]0 .. 1e+09]\n"},
    {kRadius, 0, 1e9, false, T(2), kAny, false, "radius [mm] (value = %.6e) is not in range [0 .. 1e+09]\n"},
    // A fluid below absolute zero (or beyond the range) would be computed
    // with as it stands: refused, not only warned of.
    {-1, -273.14, 1e5, false, T(1) | T(2) | T(3) | T(4), kAny, true,
     "temperature of the fluid [degC] (value = %.6e) is not in range [-273.1 .. 1e+05]\n"},
    {kPressure, 1e-6, 1e8, false, T(1) | T(2) | T(4), kIfMoist, false,
     "pressure (absolute) of the fluid [barA] (value = %.6e) is not in range [1e-06 .. 1e+08]\n"},
    {kHumidity, 0, 100, false, T(1) | T(2) | T(4), kIfMoist, false,
     "moist air relative humidity (%%) [null] (value = %.6e) is not in range [0 .. 100]\n"},
    {kDensity, 0, 1e9, false, T(1) | T(2) | T(4), kIfConstant, false,
     "density of the fluid [kg/m**3] (value = %.6e) is not in range [0 .. 1e+09]\n"},
    {kCp, 0, 1e9, false, T(1) | T(2) | T(4), kIfConstant, false,
     "specific heat of the fluid [J/kg/K] (value = %.6e) is not in range [0 .. 1e+09]\n"},
    {kViscosity, 0, 1e9, false, T(1) | T(2) | T(4), kIfConstant, false,
     "absolute viscosity of the fluid [cP] (value = %.6e) is not in range [0 .. 1e+09]\n"},
    {kConductivity, 0, 1e9, false, T(1) | T(2) | T(4), kIfConstant, false,
     "thermal conductivity of the fluid [W/m/degC] (value = %.6e) is not in range [0 .. 1e+09]\n"},
    {kExpansion, 0, 1e9, false, T(1) | T(2) | T(4), kIfConstant, false,
     "volumetric expansion coefficient at constant pressure of the fluid [1/K] (value = %.6e) is not in range "
     "[0 .. 1e+09]\n"},
    {kCoefficient, 0, 1e9, false, T(3), kAny, false, nullptr},   // text by type
    {kVelocity, 0, 1e9, false, T(1) | T(2) | T(4), kAny, false,
     "velocity of the fluid [m/s] (value = %.6e) is not in range [0 .. 1e+09]\n"},
    {kRaTrans1, 0, 1e12, false, T(4), kAny, false,
     "laminar to turbulent transition for free convection: lower Rayleigh number [null] (value = %.6e) is not in "
     "range [0 .. 1e+12]\n"},
    {kRaTrans2, 0, 1e16, false, T(4), kAny, false,
     "laminar to turbulent transition for free convection: upper Rayleigh number [null] (value = %.6e) is not in "
     "range [0 .. 1e+16]\n"},
    {kReTrans1, 0, 1e6, false, T(4), kAny, false,
     "laminar to turbulent transition for forced convection: lower Reynolds number [null] (value = %.6e) is not "
     "in range [0 .. 1e+06]\n"},
    {kReTrans2, 0, 1e9, false, T(4), kAny, false,
     "laminar to turbulent transition for forced convection: upper Reynolds number [null] (value = %.6e) is not "
     "in range [0 .. 1e+09]\n"},
    {kGain, 0, 1e30, false, T(1) | T(2), kAny, false,
     "gain on heat exchange [null] (value = %.6e) is not in range [0 .. 1e+30]\n"},
};

// For example width 0 fails its strict check, while radius 0 passes the non-strict [0 .. 1e9] one
// and is then caught by kZeroChecks.
bool InRange(const RangeCheck& c, double v) {
    return c.strict ? (v > c.lo && v < c.hi) : (v >= c.lo && v <= c.hi);
}

// Parameters the run divides by: a zero value would give infinite or
// undefined groups and coefficients.
struct ZeroCheck {
    // THGCV2 position, mapped through Index() when read.
    int param;
    int types;
    FluidCond fluid;
    const char* name;
};

// Each entry that applies and finds an exact zero makes the instance fatal.
const ZeroCheck kZeroChecks[] = {
    {kCdim, T(4), kAny, "characteristic length of the heat exchange"},
    {kRadius, T(2), kAny, "radius"},
    {kViscosity, T(1) | T(2) | T(4), kIfConstant, "absolute viscosity of the fluid"},
    {kConductivity, T(1) | T(2) | T(4), kIfConstant, "thermal conductivity of the fluid"},
};

// The type range is tested first so that T() is never shifted by a negative or out-of-range type.
bool Applies(int types, FluidCond cond, int32_t type, int32_t fluid) {
    if (type < kPlate || type > kUser || !(types & T(type))) return false;
    return cond == kAny || (cond == kIfMoist && fluid == kMoistAir) || (cond == kIfConstant && fluid == kConstant);
}

// Reports the instance and ends the process through ZelExit(1); it never returns.
[[noreturn]] void Fatal(const Kind& k, int32_t inst) {
    zelfprintf(stderr, "\nFatal error in %s instance %d.\n", k.name, inst);
    zelfprintf(stderr, "Terminating the program.\n");
    ZelExit(1);
}

// Checks the parameters, then converts them in place to SI units and fills rs with the area, the
// characteristic length and the plate ratio. For user Nusselt expressions it also stores the
// expression handles in is, and THGCV0 stores its humidity ratio.
void Initialise(const Kind& k, int32_t inst, double* rp, const int32_t* ip, char** tp, double* rs, int32_t* is) {
    const int32_t type = ip[0], fluid = ip[1];
    // Returns a reference so that the unit conversions below write into the variant's own slots of
    // rp.
    auto P = [&](int p) -> double& { return rp[k.Index(p)]; };
    // Severity so far: 0 none, 1 warning, 2 fatal; checks only raise it.
    int level = 0;

    if (type == kUser) {
        if (P(kRaTrans1) > P(kRaTrans2)) {
            zelfprintf(stderr,
                       "\nError in %s instance %d: parameter RaTrans1 (%f) should be inferior to parameter "
                       "RaTrans2 (%f).\n",
                       k.name, inst, P(kRaTrans1), P(kRaTrans2));
            level = 2;
        }
        if (P(kReTrans1) > P(kReTrans2)) {
            zelfprintf(stderr,
                       "\nError in %s instance %d: parameter ReTrans1 (%f) should be inferior to parameter "
                       "ReTrans2 (%f).\n",
                       k.name, inst, P(kReTrans1), P(kReTrans2));
            level = 2;
        }
    }
    // The kChecks entry for theta only warns; this one makes an angle outside [0, 180] fatal.
    if ((type == kPlate || type == kUser) && (P(kTheta) < 0 || P(kTheta) > 180)) {
        zelfprintf(stderr, "\nError in %s instance %d: parameter theta (%f degree) should be between 0 and 180 degrees.\n",
                   k.name, inst, P(kTheta));
        level = 2;
    }
    for (const RangeCheck& c : kChecks) {
        // THGCV2 has no fluid-temperature parameter, so that entry is skipped.
        if (c.param < 0 && !k.fluidTemperatureParam) continue;
        if (!Applies(c.types, c.fluid, type, fluid)) continue;
        const double v = c.param < 0 ? rp[kFluidTemperature] : P(c.param);
        if (InRange(c, v)) continue;
        // Its text differs by variant, so it is printed here instead of from the table.
        if (c.param == kCoefficient) {
            if (k.fluidTemperatureParam)
                zelfprintf(stderr,
                           "convective heat exchange coefficient [W/m**2/degC] (value = %.6e) is not in range "
                           "[0 .. 1e+09]\n",
                           v);
            else
                zelfprintf(stderr,
                           "imposed convective heat exchange coefficient [W/m**2/degC] (value = %.6e) is not in "
                           "range [0 .. 1e+09]\n",
                           v);
        } else {
            zelfprintf(stderr, c.text, v);
        }
        // A fatal failure forces 2; otherwise the level becomes at least 1 without lowering an
        // earlier 2.
        level = c.fatal ? 2 : (level > 1 ? level : 1);
    }
    for (const ZeroCheck& z : kZeroChecks) {
        if (!Applies(z.types, z.fluid, type, fluid) || P(z.param) != 0) continue;
        zelfprintf(stderr, "\nError in %s instance %d: parameter %s should not be zero.\n", k.name, inst, z.name);
        level = 2;
    }
    // An unknown type has already made Applies() skip every table check, so it is reported here on
    // its own.
    if (type < kPlate || type > kUser) {
        zelfprintf(stderr, "\ncalculation type must be in range [1..4].\n");
        level = 2;
    }
    // An unknown fluid option stops the run at once, before the warning and fatal levels are
    // handled.
    if (fluid < kMoistAir || fluid > kConstant) {
        zelfprintf(stderr, "\nfluid properties must be in range [1..2].\n");
        Fatal(k, inst);
    }
    if (level == 1) zelfprintf(stderr, "\nWarning in %s instance %d.\n", k.name, inst);
    if (level == 2) Fatal(k, inst);

    // Conversions must follow the checks, whose bounds are in mm, degrees, barA and cP; for
    // example a width of 100 mm becomes 0.1 m.
    P(kArea) *= 1e-6;
    P(kCdim) *= 1e-3;
    P(kTheta) *= kDegree;
    P(kWidth) *= 1e-3;
    P(kLength) *= 1e-3;
    P(kRadius) *= 1e-3;
    // Pressure goes from bar to Pa, and viscosity from cP to Pa·s.
    P(kPressure) *= 1e5;
    P(kViscosity) *= 1e-3;

    // Plate: width 0.2 m and length 0.1 m give area 0.02, perimeter 0.6, area/perimeter 0.0333 and
    // ratio 0.333; that 0.0333 is the characteristic length only when the converted angle equals
    // exactly 0 or kPi.
    if (type == kPlate) {
        const double area = P(kWidth) * P(kLength);
        const double perimeter = 2 * P(kWidth) + 2 * P(kLength);
        rs[kA] = area;
        rs[kRatio] = (area / perimeter) / P(kLength);
        rs[kL] = (P(kTheta) == 0 || P(kTheta) == kPi) ? area / perimeter : P(kLength);
    } else if (type == kCylinder) {
        // Cylinder: lateral area 2πrL and characteristic length the diameter; r = 0.01 m and L =
        // 0.5 m give A = 0.0314 m².
        rs[kA] = kTwoPi * P(kRadius) * P(kLength);
        rs[kL] = 2 * P(kRadius);
    } else {
        // Imposed and user types take the area and the characteristic length as given; rs[kRatio]
        // is set only for the plate.
        rs[kA] = P(kArea);
        rs[kL] = P(kCdim);
    }

    bool invalid = false;
    if (type == kUser) {
        static const char* const kInvalid[] = {
            "Invalid expression for the free Nusselt number in laminar flow\n",
            "Invalid expression for the free Nusselt number in turbulent flow\n",
            "Invalid expression for the forced Nusselt number in laminar flow\n",
            "Invalid expression for the forced Nusselt number in turbulent flow\n",
        };
        // The expression checker may tidy the names in place: fresh copies.
        char gr[] = "Gr", pr[] = "Pr", cdim[] = "cdim", theta[] = "theta", tWall[] = "tWall", tFluid[] = "tFluid";
        // Names are listed in the order Run() fills freeVals and forcedVals, so the two must stay
        // aligned.
        char re[] = "Re", pr2[] = "Pr", cdim2[] = "cdim", mu[] = "mu", mus[] = "mus";
        char* freeNames[] = {gr, pr, cdim, theta, tWall, tFluid};
        char* forcedNames[] = {re, pr2, cdim2, mu, mus};
        // Expressions 0 and 1 are the free laminar and turbulent ones, with 6 names; 2 and 3 are
        // the forced ones, with 5; their handles land in is[0..3] in the Handle order.
        for (int e = 0; e < 4; ++e) {
            const bool free = e < 2;
            // A missing text is checked as an empty string; -1 marks an invalid expression.
            is[e] = CheckExpression(tp[e] ? tp[e] : "", free ? 6 : 5, free ? freeNames : forcedNames);
            if (is[e] == -1) {
                zelfprintf(stderr, "%s", kInvalid[e]);
                invalid = true;
            }
        }
        // THGCV2 stops here, while THGCV0 first checks its moist air so that both problems are
        // reported before the fatal call below.
        if (invalid && !k.fluidTemperatureParam) Fatal(k, inst);
    }
    if (!k.fluidTemperatureParam) {
        // Clears the flag that lets the run report an inconsistent moist air only once.
        is[kOnceFlag] = 0;
    } else if (fluid == kMoistAir && type != kImposed) {
        // The fluid's humidity ratio, once: its temperature is a parameter.
        double p = P(kPressure), T = rp[kFluidTemperature] + 273.15, rh = P(kHumidity), h = 0;
        int32_t limit = 0;
        // Writes the humidity ratio into rs[kX], which MoistAir() reuses on every call instead of
        // recomputing it.
        th_ma_rh_to_ah_(&p, &T, &rh, &rs[kX], &h, &limit);
        if (limit == 1) {
            zelfprintf(stderr,
                       "\nInconsistent moist air definition: at temperature = %.3f degC, relative humidity = %.3f "
                       "%%, water vapour partial pressure is superior to the supplied moist air pressure (%.3f "
                       "barA).\n",
                       rp[kFluidTemperature], rh, p * 1e-5);
            invalid = true;
        }
    }
    if (invalid) Fatal(k, inst);
}

// mus is the viscosity at the wall, read only by the user forced-Nusselt expressions.
struct Properties {
    double rho, cp, mu, lambda, beta, mus;
};

// Moist-air properties at the property temperature: the film temperature
// for the plate and the cylinder, the fluid temperature for user Nusselt
// expressions (which also get the viscosity at the wall).
Properties MoistAir(const Kind& k, int32_t inst, int32_t type, double t1, double t2, const double* rp,
                    const double* rs, int32_t* is) {
    // Returns by value, as this function only reads rp.
    auto P = [&](int p) { return rp[k.Index(p)]; };
    // The property temperature is the film temperature unless the type is user: t1 = 80 and t2 =
    // 20 give 50.
    double p = P(kPressure), tProp = type == kUser ? t2 : (t2 + t1) * 0.5, x;
    if (k.fluidTemperatureParam) {
        // THGCV0's fluid temperature is constant, so its ratio comes from Initialise().
        x = rs[kX];
    } else {
        // THGCV2 derives the ratio on each call from the relative humidity at the port-2 fluid
        // temperature.
        double T = t2 + 273.15, rh = P(kHumidity), h = 0;
        int32_t limit = 0;
        th_ma_rh_to_ah_(&p, &T, &rh, &x, &h, &limit);
        if (limit == 1) {
            // The message needs printing enabled and an unset flag; once it is shown, the flag
            // silences it for the rest of the run.
            if (isprint_() && is[kOnceFlag] == 0) {
                zelfprintf(stderr,
                           "\nPort 2, inconsistent moist air definition at t = %f s: at temperature = %.3f degC, "
                           "relative humidity = %.3f %%, water vapour partial pressure is superior to the "
                           "supplied moist air pressure (%.3f barA).\n",
                           zeltim_(), t2, rh, p * 1e-5);
                zelfprintf(stderr, "\nWarning in %s instance %d.\n", k.name, inst);
                zelfprintf(stderr, "\nThis message will not be repeated\n");
                is[kOnceFlag] = 1;
            }
            // The vapour cannot exceed saturation: the limit form would make
            // the air mostly liquid water below boiling.
            double Tk = tProp + 273.15;
            // Replaces the ratio with the saturated one at the property temperature, not at the
            // fluid temperature.
            th_ma_ahsat_(&p, &Tk, &x);
        }
    }
    Properties f{};
    double Tk = tProp + 273.15;
    // Density, expansion coefficient and cp take the temperature in kelvin, while th_ma_trans_
    // below is given degC values.
    th_ma_pxt_to_rhoalfa_(&p, &x, &Tk, &f.rho, &f.beta, &f.cp);
    if (type == kUser) {
        double wallLambda = 0;
        th_ma_trans_(&p, &t1, &x, &f.mus, &wallLambda);
    }
    th_ma_trans_(&p, &tProp, &x, &f.mu, &f.lambda);
    // Without a separate wall evaluation, the wall viscosity equals the bulk one.
    if (type != kUser) f.mus = f.mu;
    return f;
}

// One evaluation; t2 is the fluid temperature.
void Run(const Kind& k, int32_t inst, double* dh1, double t1, double t2, double* Re, double* Pr, double* Gr, double* NuFree,
         double* NuForced, double* hconv, const double* rp, const int32_t* ip, const double* rs, int32_t* is) {
    // Writes dh1, hconv and the Nusselt outputs on every path; Re, Pr and Gr are written only when
    // properties are computed.
    const int32_t type = ip[0], fluid = ip[1];
    auto P = [&](int p) { return rp[k.Index(p)]; };
    const double A = rs[kA];
    // The imposed coefficient is used as given, with no properties and no gain: h = 10, A = 0.5
    // and t2 - t1 = 20 give 100, positive when the fluid is warmer than the wall.
    if (type == kImposed) {
        *NuFree = 0;
        *NuForced = 0;
        *hconv = P(kCoefficient);
        *dh1 = *hconv * A * (t2 - t1);
        return;
    }
    const double L = rs[kL];
    // Constant-fluid viscosity was already converted to Pa·s in Initialise(), and it also serves
    // as the wall viscosity.
    const Properties f = fluid == kMoistAir
                             ? MoistAir(k, inst, type, t1, t2, rp, rs, is)
                             : Properties{P(kDensity), P(kCp), P(kViscosity), P(kConductivity), P(kExpansion),
                                          P(kViscosity)};
    const double rho = f.rho, cp = f.cp, mu = f.mu, lambda = f.lambda, beta = f.beta;
    // Prandtl number mu·cp/lambda, Reynolds number L·v/(mu/rho), and Grashof number from the
    // absolute temperature difference, so the Rayleigh number is never negative.
    double pr = mu * cp / lambda;
    double re = L * P(kVelocity) / (mu / rho);
    double gr = L * L * L * rho * rho * getgravity_() * beta * std::fabs(t1 - t2) / (mu * mu);
    double ra = gr * pr;
    *Pr = pr;
    *Re = re;
    *Gr = gr;
    // Only the plate and the cylinder carry a gain parameter; user expressions keep 1.
    double gain = 1.0;
    if (type == kPlate) {
        // theta is in radians here; the wall and fluid temperatures are passed in degC.
        double theta = P(kTheta), r = rs[kRatio];
        th_Nu_extconv_free_plate_(&pr, &ra, &theta, &t2, &t1, &r, NuFree);
        th_Nu_extconv_forced_plate_(&pr, &re, NuForced);
        gain = P(kGain);
    } else if (type == kCylinder) {
        th_Nu_extconv_free_cyl_(&pr, &ra, NuFree);
        th_Nu_extconv_forced_cyl_(&pr, &re, NuForced);
        gain = P(kGain);
    } else {
        // User expressions see the characteristic length back in mm, theta in radians and both
        // temperatures in kelvin, in freeNames order.
        double freeVals[6] = {gr, pr, 1000 * L, P(kTheta), t1 + 273.15, t2 + 273.15};
        double forcedVals[5] = {re, pr, 1000 * L, mu, f.mus};
        double laminar = 0, turbulent = 0;
        // Initialise() has ensured that each lower transition does not exceed its upper one.
        double x1 = P(kRaTrans1), x2 = P(kRaTrans2);
        expeval_(&is[kFreeLaminar], freeVals, &laminar);
        expeval_(&is[kFreeTurbulent], freeVals, &turbulent);
        *NuFree = smooth_(&laminar, &turbulent, &ra, &x1, &x2);
        // laminar and turbulent are reused for the forced pair, overwritten by the next two
        // evaluations.
        x1 = P(kReTrans1);
        x2 = P(kReTrans2);
        expeval_(&is[kForcedLaminar], forcedVals, &laminar);
        expeval_(&is[kForcedTurbulent], forcedVals, &turbulent);
        *NuForced = smooth_(&laminar, &turbulent, &re, &x1, &x2);
    }
    // Free and forced Nusselt numbers are combined as the cube root of the sum of their cubes: 3
    // and 4 give 91^(1/3) ≈ 4.50.
    const double nu = std::pow(*NuFree * *NuFree * *NuFree + *NuForced * *NuForced * *NuForced, 1.0 / 3.0);
    *hconv = nu * lambda / L;
    *dh1 = gain * *hconv * A * (t2 - t1);
}

}  // namespace

extern "C" {

// Both variants share Initialise() and differ only in the Kind they pass.
void thgcv2in_(int32_t* inst, double* rp, int32_t* ip, char** tp, double* rs, int32_t* is) {
    Initialise(kThgcv2, *inst, rp, ip, tp, rs, is);
}

void thgcv0in_(int32_t* inst, double* rp, int32_t* ip, char** tp, double* rs, int32_t* is) {
    Initialise(kThgcv0, *inst, rp, ip, tp, rs, is);
}

// THGCV2 takes the fluid temperature t2 from its second port.
void thgcv2_(int32_t* inst, double* dh1, double* t1, double* t2, double* Re, double* Pr, double* Gr,
             double* NuFree, double* NuForced, double* hconv, double* rp, int32_t* ip, char** /*tp*/, double* rs,
             int32_t* is) {
    Run(kThgcv2, *inst, dh1, *t1, *t2, Re, Pr, Gr, NuFree, NuForced, hconv, rp, ip, rs, is);
}

void thgcv0_(int32_t* inst, double* dh1, double* t1, double* Re, double* Pr, double* Gr, double* NuFree,
             double* NuForced, double* hconv, double* rp, int32_t* ip, char** /*tp*/, double* rs, int32_t* is) {
    // THGCV0 reads its fluid temperature from rp, in degC as entered, in place of t2.
    Run(kThgcv0, *inst, dh1, *t1, rp[kFluidTemperature], Re, Pr, Gr, NuFree, NuForced, hconv, rp, ip, rs, is);
}

}  // extern "C"
