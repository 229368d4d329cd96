// Cavitation and aeration mixtures of models 2 and 3: a liquid carrying air
// (free or dissolved) and its own vapour.  Registration of the model's data,
// vapour enthalpy and entropy, the eight mixture properties and their
// temporary-node forms, and the model's intermediate quantities.
#include <cmath>

#include "properties/liquid_api.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/strobj_api.h"

namespace {

// Offset from degC to kelvin, and also the reference temperature of the polytropic gas and vapour
// volume laws, which scale with Tk / 273.15.
constexpr double kT0 = 273.15;

// x / rho for a mass fraction x of a phase of density rho; an absent phase
// takes no volume even where its density vanishes (p = 0).
double Vol(double x, double rho) { return x == 0.0 ? 0.0 : x / rho; }

// The mean of a and b weighted by wa and wb; a phase of no weight leaves the
// other's value even where that one's weight is infinite (p = 0).
double Blend(double wa, double a, double wb, double b) {
    if (wa == 0.0) return b;
    if (wb == 0.0) return a;
    // Example: wa = 1, a = 2, wb = 3, b = 6 gives (2 + 18) / 4 = 5.
    return (wa * a + wb * b) / (wa + wb);
}

// Pressure regions of the mixture at dissolution equilibrium.
enum class Region { R1, R2, R3, R4 };

// The tests run from high pressure down and the first match wins, which assumes psat >= pvaph >=
// pvapl. Example with psat = 2e5, pvaph = 3000, pvapl = 1000: p = 3000 is R2 (inclusive), p = 2000
// is R3, and p = 1000 is R4 (pvapl itself is excluded from R3).
Region RegionOf(ThhNode* node, double p) {
    const th_fluid* f = node->fluid;
    if (p >= tfpsat_(node)) return Region::R1;
    if (p >= f->pvaph) return Region::R2;
    if (p > f->pvapl) return Region::R3;
    return Region::R4;
}

// p^(1-r) - P^(1-r), the power law of the polytropic gas and vapour.
double PowerDiff(const th_fluid* f, double p, double base) {
    // k = 1 - 1/gamma; for gamma = 1.4, r is about 0.714 and k about 0.286. For gamma = 1, k is 0
    // and the difference is always 0, which is why thh_pressure_integral takes the logarithm in
    // that case.
    const double k = 1.0 - f->rgamma;
    return std::pow(p, k) - std::pow(base, k);
}

// Second temperature derivative of the high vapour-pressure law, in Pa/K^2;
// stops with its messages when the law cannot give it.
double VapourCurvature(ThhNode* node) {
    th_fluid* f = node->fluid;
    double t = *node->t, d2 = 0.0;
    int32_t kl[2] = {1, 1};
    // Any answer other than 1 counts as failure. The message names the submodel and instance when
    // the node has a name, and the fluid index otherwise; then the run stops.
    if (strevald2_(&f->pvaph2T, kl, &t, &d2) != 1) {
        if (node->name[0]) {
            zelfprintf(stderr,
                       "Error in submodel %s instance %d evaluating the high saturated vapor pressure "
                       "second derivative with respect to temperature at %f [degC].\n",
                       node->name, node->instance, t);
        } else {
            zelfprintf(stderr,
                       "\nError in Thermal-Hydraulic Fluid %d evaluating the high saturated vapor "
                       "pressure second derivative with respect to temperature at %f [degC].\n",
                       node->fi, t);
        }
        ZelExit(1);
    }
    // The factor 1e5 scales the law's per-bar result to Pa, as the laws take pressure in bar.
    return d2 * 1e5;
}

// The lower-limit check of a mixture value: fatal through the library's
// report (silent under the no-test flag) when the value is not positive.
double Checked(ThhNode* node, double value, int32_t* state, const char* message) {
    // The value comes back unchanged whenever the run goes on, including a non-positive value that
    // the no-test flag silences.
    if (thh_below_zero(value, state)) display_error_and_exit(node, message);
    return value;
}

// rhoref and xmair from the liquid-only density at 101300 Pa and 0 degC.
void ReferenceFromLiquid(int index) {
    double p = THH_PREF, t = 0.0;
    const double rho = tfrholiqonlypti_(&p, &t, &index);
    th_fluid* f = tfgetfluid_(&index);
    f->rhoref = rho;
    f->xmair = f->xair * f->rhoair / (f->xair * f->rhoair + f->rhoref * (1.0 - f->xair));
}

}  // namespace

// A non-positive pressure is written back as 0 through the node's pointer, so the caller's
// variable changes as well, and stepdn_ is then called. Every mixture property starts here, which
// is how the p = 0 cases of Vol and Blend arise.
double thh_guard_pressure(ThhNode* node) {
    if (*node->p <= 0.0) {
        *node->p = 0.0;
        stepdn_();
    }
    return *node->p;
}

double thh_pressure_integral(const th_fluid* f, double p, double base) {
    // This is the integral of (1/p)^r dp from base to p. For gamma = 1 (r = 1) it is ln(p/base);
    // otherwise it is (p^(1-r) - base^(1-r)) / (1 - r). Example: gamma = 1.4, p = 2e5, base = 1e5
    // gives about (32.9 - 26.9) / 0.286, roughly 21.
    if (f->gamma == 1.0) return std::log(p / base);
    return PowerDiff(f, p, base) / (1.0 - f->rgamma);
}

// The guard makes the evaluation silent and marks it as a reference evaluation until the function
// returns. Models 0, 2 and 3 take the liquid-only density. Any other model runs the full density
// at 101300 Pa and 0 degC; that result is discarded, because the evaluation stores rhoref itself.
void thh_reference_density(int index) {
    ThhReferenceEvaluation silent(index);
    const int s = tfgetfluid_(&index)->scavtype;
    if (s == 0 || s == 2 || s == 3) {
        ReferenceFromLiquid(index);
    } else {
        // The diesel model stores rhoref and xmair itself.
        double p = THH_PREF, t = 0.0;
        tfrhopti_(&p, &t, &index);
    }
}

extern "C" {

// ------------------------------------------------------------ registration

int initializeCavitationAerationModel_(int* scavtype, double* xairPercent, double* gamma,
                                       double* muair, double* pvaph, double* pvapl, double* muvap,
                                       double* mvap, double* rhoair, double* cpair, double* cpvap,
                                       double* lambdaair, double* lambdavap, const char* pvaphLaw,
                                       const char* pvaplLaw, int* aeropt, double* aeratau,
                                       double* disstau, int* index) {
    // Resolution works on a local copy, so the caller's index stays as given, for example -1 for
    // the default fluid.
    int fi = *index;
    th_fluid* f = thh_resolve_fluid(&fi);
    f->scavtype = *scavtype;
    // The percentage becomes a fraction, and model 0 always carries no air whatever was passed.
    f->xair = *scavtype != 0 ? *xairPercent * 0.01 : 0.0;
    f->gamma = *gamma;
    // The reciprocal is kept because every polytropic power law below uses 1/gamma.
    f->rgamma = 1.0 / *gamma;
    f->muair = *muair;
    f->pvaph = *pvaph;
    f->pvapl = *pvapl;
    f->muvap = *muvap;
    f->mvap = *mvap;
    f->rhoair = *rhoair;
    f->cpair = *cpair;
    f->cpvap = *cpvap;
    f->lambdaair = *lambdaair;
    f->lambdavap = *lambdavap;
    // Ideal-gas vapour density at pvaph and 0 degC, with mvap in g/mol turned into kg/mol.
    // Example: pvaph = 3000 Pa, mvap = 18 gives 3000 * 0.018 / 2271.1, about 0.0238 kg/m3.
    f->rhovap = f->pvaph * (f->mvap * 0.001) / THH_RT0;
    // This must come after xair and rhoair are set, since xmair is derived from them.
    thh_reference_density(fi);
    int status = 0;
    if (*scavtype == 3) status = thh_set_pvap_laws_(pvaphLaw, pvaplLaw, fi);
    const int dyn = tfsetaerdyn_(aeropt, aeratau, disstau, &fi);
    // The larger status wins, so an error (2) from either step outweighs the initial-temperature
    // warning (1) or success (0).
    return dyn > status ? dyn : status;
}

void thhpusercav_(int index, int scavtype, double ambt, double pvaph, double pvapl, double mvap,
                  double muair, double muvap, double xairPercent, double gamma, double rhoair) {
    th_fluid* f = thh_resolve_fluid(&index);
    f->ambt = ambt;
    f->pvaph = pvaph;
    f->pvapl = pvapl;
    f->mvap = mvap;
    f->muair = muair;
    f->muvap = muvap;
    f->scavtype = scavtype;
    f->xair = xairPercent / 100.0;
    f->gamma = gamma;
    f->rgamma = 1.0 / gamma;
    f->rhoair = rhoair;
    f->degree = 20;
    f->solub_mode = 1;
    f->rhovap = pvaph * (mvap * 0.001) / THH_RT0;
    f->cpair = 1004;
    f->cpvap = 1850;
    f->lambdaair = 0.026;
    f->lambdavap = 0.017;
    f->solub_coef = 0.09;
    // Cleared so that the test after the evaluation can tell whether the density evaluation stored
    // a reference density.
    f->rhoref = 0;
    // The guard lives to the end of the function, so ReferenceFromLiquid below also runs with the
    // switches set.
    ThhReferenceEvaluation silent(index);
    double p = THH_PREF, t = 0.0;
    tfrhopti_(&p, &t, &index);
    // Fetched again because the evaluation may move the fluid array.
    f = tfgetfluid_(&index);
    // Only the diesel model sets rhoref in that evaluation; every other
    // model (and a user density that bypasses it) takes the liquid alone.
    if (f->scavtype != 1 || f->rhoref == 0.0) {
        ReferenceFromLiquid(index);
    } else {
        f->xmair = f->xair * f->rhoair / (f->xair * f->rhoair + (1.0 - f->xair) * f->rhoref);
    }
}

// *rho is an input here: it is the density used to form c. A user density function with degree 2
// sets every output except *rho to 0 and skips the model.
void cavitationparam_(ThhNode* node, double* rho, double* theta, double* dthetadp, double* phi,
                      double* dphidp, double* rhoref, double* rhovap, double* c, double* d,
                      double* e, double* f) {
    const double p = thh_guard_pressure(node);
    th_fluid* fl = node->fluid;
    if (fl->pfn_rho && fl->degree == 2.0) {
        *theta = *dthetadp = *phi = *dphidp = *rhoref = *rhovap = *c = *d = *e = *f = 0.0;
        return;
    }
    // Model 3 first resets the vapour pressures at the node temperature, because theta and phi
    // depend on them.
    if (fl->scavtype == 3) thh_reset_pvap_(node->t, &node->fi);
    *theta = tftheta_(node);
    *dthetadp = tfdthetadp_(node);
    *phi = tfphivap_(node);
    *dphidp = tfdphivapdp_(node);
    // Fetched again after the calls above, which may move the fluid array.
    fl = node->fluid;
    const double tk = *node->t + kT0, xair = fl->xair;
    *rhoref = fl->rhoref;
    *rhovap = fl->rhovap;
    *c = fl->rhoref * (1.0 - xair) / *rho;
    *d = xair * tk / kT0 * std::pow(THH_PREF / p, fl->rgamma);
    *e = tk * (1.0 - xair) * fl->rhoref / fl->rhovap / kT0 * std::pow(fl->pvaph / p, fl->rgamma);
    *f = (1.0 - xair) * fl->rhoref + xair * fl->rhoair;
}

// ------------------------------------------------------------ vapour

double tfhvapcavnode_(ThhNode* node) {
    // Vapour enthalpy is linear in temperature from href at tref. Model 3 adds a pressure term,
    // because its pvaph varies with temperature.
    const th_fluid* f = node->fluid;
    const double t = *node->t;
    double hv = f->href + f->cpvap * (t - f->tref);
    if (f->scavtype == 3) {
        const double p = *node->p, tk = t + kT0, slope = tfdpvaphdt(node);
        // In the isothermal case (gamma = 1) the power law degenerates into a logarithm.
        const double g = f->gamma == 1.0
                             ? std::log(p / f->pref)
                             : PowerDiff(f, p, f->pref) /
                                   ((f->gamma - 1.0) * std::pow(f->pvaph, 1.0 - f->rgamma));
        hv -= tk * tk * slope / (f->rhovap * kT0) * g;
    }
    return hv;
}

// Vapour entropy: s = sref + cpvap ln(Tk/Tref) minus the integral of dv/dT
// over pressure of the polytropic vapour, v = Tk / (rhovap 273.15)
// (pvaph / p)^r.
double tfsvapcav_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    const double p = *node->p, tk = *node->t + kT0, r = f->rgamma;
    const double gp = thh_pressure_integral(f, p, f->pref);
    double sv = f->sref + f->cpvap * std::log(tk / (f->tref + kT0)) -
                std::pow(f->pvaph, r) / (f->rhovap * kT0) * gp;
    // Model 3 adds the part that comes from pvaph varying with temperature, through its slope
    // tfdpvaphdt.
    if (f->scavtype == 3) {
        const double slope = tfdpvaphdt(node);
        sv -= r * std::pow(f->pvaph, r - 1.0) * slope * tk / (f->rhovap * kT0) * gp;
    }
    return sv;
}

// ------------------------------------------------------------ mixture

double tfrhocavnode_(ThhNode* node, double rhol) {
    // The specific volume is built phase by phase and inverted. With aeropt 3 the free gas is the
    // node's xu and the regions are not used. Otherwise the region decides what is free: in R1 the
    // gas is dissolved and takes no volume; in R2 a share theta of xg is released; in R3 all xg is
    // free beside the vapour share phi; in R4 no liquid is left. Example in R1: xg = 0.001, rhol =
    // 850 gives rho = 850 / 0.999, about 850.85.
    const double p = thh_guard_pressure(node);
    th_fluid* f = node->fluid;
    const double xg = *node->xg, xu = *node->xu;
    double v;
    if (f->aeropt == 3) {
        const double phi = tfphivap_(node);
        v = (1.0 - xg) * ((1.0 - phi) / rhol + Vol(phi, tfrhovap_(node))) + Vol(xu, tfrhogas_(node));
    } else {
        switch (RegionOf(node, p)) {
        case Region::R1:
            v = (1.0 - xg) / rhol;
            break;
        case Region::R2:
            v = (1.0 - xg) / rhol + Vol(xg * tftheta_(node), tfrhogas_(node));
            break;
        case Region::R3: {
            const double phi = tfphivap_(node);
            v = (1.0 - xg) * ((1.0 - phi) / rhol + Vol(phi, tfrhovap_(node))) +
                Vol(xg, tfrhogas_(node));
            break;
        }
        default:
            v = Vol(xg, tfrhogas_(node)) + Vol(1.0 - xg, tfrhovap_(node));
        }
    }
    // The positivity check uses the fluid's own lock state, lock_rhocav.
    return Checked(node, 1.0 / v, &node->fluid->lock_rhocav, "\ndensity should be greater than zero.\n");
}

// Unlike density, enthalpy splits only at pvaph and pvapl, not at psat. The gas is counted with
// its full mass fraction xg whether it is dissolved or not.
double tfhcavnode_(ThhNode* node, double hl) {
    const double p = thh_guard_pressure(node);
    const th_fluid* f = node->fluid;
    const double xg = *node->xg, hg = tfhgas_(node);
    if (p >= f->pvaph) return (1.0 - xg) * hl + xg * hg;
    const double hv = tfhvapcavnode_(node);
    // The fluid is read again because tfhvapcavnode_ may have moved the array.
    if (p > node->fluid->pvapl) {
        const double phi = tfphivap_(node);
        return (1.0 - xg) * (phi * hv + (1.0 - phi) * hl) + xg * hg;
    }
    return (1.0 - xg) * hv + xg * hg;
}

double tfscavnode_(ThhNode* node, double sl) {
    const double p = thh_guard_pressure(node);
    const th_fluid* f = node->fluid;
    const double xg = *node->xg, xu = *node->xu, tk = *node->t + kT0;
    const double sg0 = f->cpair * std::log(tk / (f->tref + kT0)) + f->sref;
    // The gas's share of the pressure term: the integral of dv/dT of the
    // polytropic gas v = Tk / (rhoair 273.15) (p_atm / p)^r.
    const double rg = std::pow(THH_PREF, f->rgamma) / (f->rhoair * kT0);
    // With no gas at all the pressure term is skipped, and so is the power law.
    const double rgg = xg == 0.0 && xu == 0.0 ? 0.0 : rg * thh_pressure_integral(f, p, f->pref);
    if (f->aeropt == 3) {
        const double phi = tfphivap_(node);
        const double sv = phi == 0.0 ? 0.0 : tfsvapcav_(node);
        // Only the free gas xu carries the pressure term, while the temperature part sg0 uses the
        // whole xg.
        return (1.0 - xg) * ((1.0 - phi) * sl + phi * sv) + xg * sg0 - xu * rgg;
    }
    switch (RegionOf(node, p)) {
    case Region::R1:
        return xg * sg0 + (1.0 - xg) * sl;
    case Region::R2:
        return (1.0 - xg) * sl + xg * sg0 - xg * tftheta_(node) * rgg;
    case Region::R3: {
        const double phi = tfphivap_(node);
        return (1.0 - phi) * (1.0 - xg) * sl + xg * sg0 - xg * rgg + phi * (1.0 - xg) * tfsvapcav_(node);
    }
    default:
        return (1.0 - xg) * tfsvapcav_(node) + xg * sg0 - xg * rgg;
    }
}

double tfcpcavnode_(ThhNode* node, double cpl) {
    const double p = thh_guard_pressure(node);
    th_fluid* f = node->fluid;
    const double xg = *node->xg;
    double cp, phi = 0.0;
    if (p >= f->pvaph) {
        cp = (1.0 - xg) * cpl + xg * f->cpair;
    } else if (p > f->pvapl) {
        phi = tfphivap_(node);
        cp = (1.0 - phi) * (1.0 - xg) * cpl + xg * f->cpair + phi * (1.0 - xg) * f->cpvap;
    } else {
        // phi = 1 here so that the model-3 correction below applies to all of the liquid mass as
        // vapour.
        phi = 1.0;
        cp = (1.0 - xg) * f->cpvap + xg * f->cpair;
    }
    // Fetched again after tfphivap_, which may move the fluid array.
    f = node->fluid;
    // Below pvaph, model 3 subtracts the contribution of the vapour pressure law's temperature
    // dependence, using its first and second derivatives.
    if (f->scavtype == 3 && p < f->pvaph) {
        const double tk = *node->t + kT0, r = f->rgamma;
        const double h1 = tfdpvaphdt(node), h2 = VapourCurvature(node);
        f = node->fluid;
        double q, w;
        if (f->gamma != 1.0) {
            q = tk / (f->rhovap * kT0 * (f->gamma - 1.0) * std::pow(f->pvaph, 1.0 - r)) *
                PowerDiff(f, p, f->p0cporcs);
            w = tk * h1 * h1 * (r - 1.0) / f->pvaph + 2.0 * h1 + tk * h2;
        } else {
            q = tk / (f->rhovap * kT0) * std::log(p / f->p0cporcs);
            w = tk * h2 + 2.0 * h1;
        }
        cp -= phi * (1.0 - xg) * q * w;
    }
    // The lock state is updated for every model, but a non-positive cp only stops the run outside
    // model 3.
    if (thh_below_zero(cp, &f->lock_cp) && f->scavtype != 3)
        display_error_and_exit(node, "\nspecific heat should be greater than zero\n");
    return cp;
}

// w = 1/Tk is the expansion coefficient of an ideal gas. The mixture coefficient is the
// volume-weighted mean of the phases' coefficients.
double tfalphacavnode_(ThhNode* node, double rhol, double alphal) {
    const double p = thh_guard_pressure(node);
    th_fluid* f = node->fluid;
    const double xg = *node->xg, xu = *node->xu, w = 1.0 / (*node->t + kT0);
    if (f->aeropt != 3) {
        switch (RegionOf(node, p)) {
        case Region::R1:
            return alphal;
        case Region::R2: {
            const double theta = tftheta_(node);
            double dtheta = 0.0;
            f = node->fluid;
            if (f->pfn_rho && f->degree == 2.0) {
                f->pvaph = 0.0;
            } else if (f->scavtype == 3) {
                const double psat = tfpsat_(node);
                // dtheta is non-zero only strictly between pvaph and psat, the span over which the
                // release law applies.
                if (p < psat && p > f->pvaph) {
                    const double a = psat - f->pvaph, slope = tfdpvaphdt(node);
                    // Normalised position within [pvaph, psat]: 0 at pvaph and 1 at psat.
                    double x = (p - f->pvaph) / a;
                    // solub_mode 1 selects the order-9 polynomial, and any other mode the order-7
                    // one.
                    const double dp = f->solub_mode == 1 ? tfderivpolyorder9_(&x) : tfderivpolyorder7_(&x);
                    dtheta = dp * slope / (a * a) * (p - psat);
                }
            }
            const double o = (1.0 - xg) / rhol, t = Vol(xg, tfrhogas_(node));
            return (o * alphal + (dtheta + w * theta) * t) / (o + theta * t);
        }
        default:
            break;
        }
    }
    // tfdphivapdt_ returns dphi/dT and stores the vapour-pressure slope in slope.
    double slope = 0.0;
    const double dphi = tfdphivapdt_(node, &slope);
    f = node->fluid;
    const double phi = tfphivap_(node);
    // Vapour expansion coefficient: since v is proportional to Tk pvaph^r, d ln v / dT = 1/Tk + r
    // (dpvaph/dT) / pvaph.
    const double beta = w + slope / (f->gamma * f->pvaph);
    if (f->aeropt == 3) {
        const double g = Vol(xu, tfrhogas_(node)), rv = tfrhovap_(node);
        const double num = w * g + (1.0 - xg) * (Vol(dphi + phi * beta, rv) +
                                                  ((1.0 - phi) * alphal - dphi) / rhol);
        return num / (g + (1.0 - xg) * ((1.0 - phi) / rhol + Vol(phi, rv)));
    }
    const double g = Vol(xg, tfrhogas_(node)), c = Vol(1.0 - xg, tfrhovap_(node));
    if (p > f->pvapl) {
        const double v = (1.0 - xg) / rhol;
        return ((dphi + phi * beta) * c + ((1.0 - phi) * alphal - dphi) * v + w * g) /
               (g + (1.0 - phi) * v + phi * c);
    }
    // Below pvapl only gas and vapour remain, blended by their volumes.
    return Blend(g, w, c, beta);
}

// The mixture modulus is the total specific volume divided by the sum of each phase's volume over
// its modulus. Gas and vapour both use the polytropic modulus kg = gamma p; for example, gamma =
// 1.4 at 1e5 Pa gives 1.4e5 Pa.
double tfbmcavnode_(ThhNode* node, double rhol, double kl) {
    const double p = thh_guard_pressure(node);
    const th_fluid* f = node->fluid;
    const double xg = *node->xg, xu = *node->xu, kg = f->gamma * p;
    if (f->aeropt == 3) {
        const double phi = tfphivap_(node), m = 1.0 - phi, o = 1.0 - xg;
        const double rv = tfrhovap_(node), r = Vol(xu, tfrhogas_(node));
        return (o * (m / rhol + Vol(phi, rv)) + r) /
               (o * (m / (rhol * kl) + Vol(phi, rv * kg)) + Vol(r, kg));
    }
    switch (RegionOf(node, p)) {
    case Region::R1:
        return kl;
    case Region::R2: {
        const double l = (1.0 - xg) / rhol, m = Vol(xg * tftheta_(node), tfrhogas_(node));
        return (l + m) / (l / kl + Vol(m, kg));
    }
    case Region::R3: {
        const double phi = tfphivap_(node);
        const double m = (1.0 - xg) * (1.0 - phi) / rhol, r = Vol(xg, tfrhogas_(node));
        const double u = Vol(phi * (1.0 - xg), tfrhovap_(node));
        return (m + r + u) / (m / kl + Vol(r, kg) + Vol(u, kg));
    }
    default:
        // In R4 both gas and vapour have the modulus kg, so the mixture has it too.
        return kg;
    }
}

// Viscosity is the volume-weighted mean of the phase viscosities. The aeropt 3 branch writes this
// as rho times the sum of x mu / rho.
double tfmucavnode_(ThhNode* node, double rhol, double mul) {
    const double p = thh_guard_pressure(node);
    const th_fluid* f = node->fluid;
    const double xg = *node->xg, xu = *node->xu;
    double mu;
    if (f->aeropt == 3) {
        const double phi = tfphivap_(node), rho = tfrhocavnode_(node, rhol);
        // Fetched again after tfrhocavnode_, which may move the fluid array.
        f = node->fluid;
        mu = rho * ((1.0 - xg) * ((1.0 - phi) * mul / rhol + Vol(phi * f->muvap, tfrhovap_(node))) +
                    Vol(xu * f->muair, tfrhogas_(node)));
    } else {
        switch (RegionOf(node, p)) {
        case Region::R1:
            mu = mul;
            break;
        case Region::R2: {
            const double h = (1.0 - xg) / rhol, l = Vol(xg * tftheta_(node), tfrhogas_(node));
            mu = (h * mul + l * f->muair) / (h + l);
            break;
        }
        case Region::R3: {
            const double phi = tfphivap_(node);
            const double l = (1.0 - xg) * (1.0 - phi) / rhol, o = Vol(xg, tfrhogas_(node));
            const double u = Vol(phi * (1.0 - xg), tfrhovap_(node));
            mu = (l * mul + o * f->muair + u * f->muvap) / (u + l + o);
            break;
        }
        default: {
            const double g = Vol(xg, tfrhogas_(node)), l = Vol(1.0 - xg, tfrhovap_(node));
            mu = Blend(g, f->muair, l, f->muvap);
        }
        }
    }
    return Checked(node, mu, &node->fluid->lock_mucav,
                   "\nabsolute viscosity should be greater than zero.\n");
}

double tflamcavnode_(ThhNode* node, double laml) {
    const double p = thh_guard_pressure(node);
    const th_fluid* f = node->fluid;
    const double xg = *node->xg, xu = *node->xu;
    const bool equilibrium = f->aeropt != 3;
    // With aeropt 3, the R3 formula is used with the free gas xu in place of xg.
    const Region region = equilibrium ? RegionOf(node, p) : Region::R3;
    double lam;
    if (equilibrium && region == Region::R1) {
        lam = laml;
    } else if (equilibrium && region == Region::R4) {
        const double m = Vol(xg, tfrhogas_(node)), v = Vol(1.0 - xg, tfrhovap_(node));
        lam = Blend(m, f->lambdaair, v, f->lambdavap);
    } else {
        // The mixture density is rebuilt from the liquid-only density of the node, not from any
        // density the caller holds.
        const double rhoLiq = tfrholiqonlynode_(node);
        const double rho = tfrhocavnode_(node, rhoLiq);
        f = node->fluid;
        if (equilibrium && region == Region::R2) {
            lam = rho * ((1.0 - xg) * laml / rhoLiq + Vol(xg * tftheta_(node) * f->lambdaair, tfrhogas_(node)));
        } else {
            const double phi = tfphivap_(node);
            const double gas = Vol((equilibrium ? xg : xu) * f->lambdaair, tfrhogas_(node));
            lam = rho * ((1.0 - xg) * ((1.0 - phi) * laml / rhoLiq + Vol(phi * f->lambdavap, tfrhovap_(node))) +
                         gas);
        }
    }
    return Checked(node, lam, &node->fluid->lock_lam, "\nThermal conductivity should be greater than zero");
}

// ------------------------------------------------------------ temporary-node forms

double tfrhocav_(double* p, double* t, int* fi, double rhol) { return thh_at_point(tfrhocavnode_, p, t, fi, rhol); }
// Each of these forms passes the node routine of the same name to thh_at_point, followed by p, t,
// fi and the liquid values in the node routine's order.
double tfhcav_(double* p, double* t, int* fi, double h) { return thh_at_point(tfhcavnode_, p, t, fi, h); }
double tfscav_(double* p, double* t, int* fi, double s) { return thh_at_point(tfscavnode_, p, t, fi, s); }
double tfcpcav_(double* p, double* t, int* fi, double cp) { return thh_at_point(tfcpcavnode_, p, t, fi, cp); }
double tfalphacav_(double* p, double* t, int* fi, double rhol, double alpha) {
    return thh_at_point(tfalphacavnode_, p, t, fi, rhol, alpha);
}
double tfbmcav_(double* p, double* t, int* fi, double rhol, double b) {
    return thh_at_point(tfbmcavnode_, p, t, fi, rhol, b);
}
double tfmucav_(double* p, double* t, int* fi, double rhol, double mu) {
    return thh_at_point(tfmucavnode_, p, t, fi, rhol, mu);
}
double tflamcav_(double* p, double* t, int* fi, double lam) { return thh_at_point(tflamcavnode_, p, t, fi, lam); }

}  // extern "C"
