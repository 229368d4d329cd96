// Diesel cavitation (cavitation and aeration model 1): a liquid with its
// vapour and undissolved gas, no dissolved gas.  Vapour forms between the two
// vapour pressures; gas and vapour follow a polytropic law.  Mixture
// properties, void content, gas and vapour densities, vapour enthalpy and
// entropy, the vapour mass fraction with its derivatives, and the rate and
// balance terms, with the point forms of the mixture properties.
#include <cmath>

#include "properties/liquid_api.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

constexpr double kT0 = 273.15;
constexpr double kRhoAir0 = 1.293;          // air at 0 degC and 101300 Pa
// kC0 divided by the Kelvin temperature gives air density at THH_PREF; at 20 degC that is 1.293 *
// 273.15 / 293.15, about 1.205 kg/m3.
constexpr double kC0 = kRhoAir0 * kT0;      // kg K / m3

enum class Zone { Liquid, Mixed, Vapour };

// The zones are bounded by the two vapour pressures: p at or above pvaph is liquid, p strictly
// between pvapl and pvaph is mixed, and p at or below pvapl is pure vapour, so a pressure equal to
// pvapl already counts as vapour.
Zone ZoneOf(const ThhNode* node) {
    const double p = *node->p;
    if (p >= node->fluid->pvaph) return Zone::Liquid;
    if (p > node->fluid->pvapl) return Zone::Mixed;
    return Zone::Vapour;
}

// The fatal lower-limit check of a mixture value.
double Checked(ThhNode* node, double value, int32_t* state, const char* head, const char* text) {
    // When the lower-limit test reports, the fluid index is printed with the heading, then the
    // message, and the run stops with status 1; otherwise the value passes through unchanged.
    if (thh_below_zero(value, state)) {
        zelfprintf(stderr, head, node->fi);
        zelfprintf(stderr, "%s", text);
        ZelExit(1);
    }
    return value;
}

// Liquid-vapour part of a node: the zone, phi, the liquid and vapour
// densities and the liquid-vapour density rho_m.
struct LiquidVapour {
    Zone zone;
    double phi, rhol, rhov, rhom;
};

// In the liquid zone the vapour density is never evaluated and rhov stays 0, so callers must not
// divide by rhov there. In the mixed zone rho_m is the volume blend, e.g. phi 0.25, rhol 800 and
// rhov 0.1 give 600.025.
LiquidVapour Split(ThhNode* node, double rhol) {
    LiquidVapour lv{ZoneOf(node), 0.0, rhol, 0.0, rhol};
    if (lv.zone == Zone::Liquid) return lv;
    lv.rhov = rbtfrhovapor_(node);
    if (lv.zone == Zone::Vapour) {
        lv.phi = 1.0;
        lv.rhom = lv.rhov;
    } else {
        lv.phi = tfphivap_(node);
        lv.rhom = (1.0 - lv.phi) * rhol + lv.phi * lv.rhov;
    }
    return lv;
}

// Gas volume fraction at the node, f, for the gas volume fraction a at the
// reference state and the expansion E of the liquid-vapour part; 0 without
// gas.
double GasShare(ThhNode* node, double a, double expansion) {
    // The negated test also returns 0 for a NaN share. g is the gas volume at the node per unit
    // reference volume; e.g. a 0.1 with the gas compressed to twice 1.293 gives g 0.05, and with
    // expansion 1 the share is 0.05 / 0.95, about 0.053.
    if (!(a > 0.0)) return 0.0;
    const double g = a * kRhoAir0 / rbtfrhoair_(node);
    return g / (g + (1.0 - a) * expansion);
}

// A gas-weighted mixture value: value_gas f + (1 - f) value_lv.
double WithGas(ThhNode* node, const LiquidVapour& lv, double gasValue, double lvValue) {
    // The expansion of the liquid-vapour part is rhoref / rho_m, so the gas share grows as the
    // liquid-vapour part becomes lighter.
    const double f = GasShare(node, rbtfgetxgas_(node), node->fluid->rhoref / lv.rhom);
    return f == 0.0 ? lvValue : gasValue * f + (1.0 - f) * lvValue;
}

// Vapour mass fraction w of the node: 0 in the liquid zone, 1 in the vapour
// zone.
double MassFraction(ThhNode* node, const LiquidVapour& lv) {
    if (lv.zone == Zone::Liquid) return 0.0;
    if (lv.zone == Zone::Vapour) return 1.0;
    return rbtfmassphivap_(node, lv.rhol, lv.rhov);
}

// Both derivatives are computed and dw/dT is discarded; 1/Tk is passed as the vapour temperature
// slope.
double DwDp(ThhNode* node, double rhol, double rhov) {
    double dwdp = 0.0, dwdt = 0.0;
    rbtfdmassphivap_(node, rhol, rhov, tfalphaliqonlynode_(node), 1.0 / (*node->t + kT0), &dwdp, &dwdt);
    return dwdp;
}

}  // namespace

extern "C" {

// ------------------------------------------------------------ gas and vapour

double rbtfgetxgas_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // With aeropt 1 the fixed registered share is used. Otherwise the node's gas mass fraction xg
    // is turned into a gas volume fraction at the reference state, e.g. xg 0.001 with rhoref 850
    // gives 0.85 / (0.85 + 0.999 * 1.293), about 0.40.
    if (f->aeropt == 1) return f->xair;
    const double xg = *node->xg;
    return xg * f->rhoref / (xg * f->rhoref + (1.0 - xg) * kRhoAir0);
}

double rbtfrhoair_(ThhNode* node) {
    // A density already stored on the node takes precedence. Otherwise the ideal-gas temperature
    // ratio is combined with the polytropic pressure ratio, giving 1.293 at THH_PREF and 0 degC.
    if (node->rhogas_ok) return node->rhogas;
    return kC0 / (*node->t + kT0) * std::pow(*node->p / THH_PREF, node->fluid->rgamma);
}

double rbtfrhovapor_(ThhNode* node) {
    if (node->rhovap_ok) return node->rhovap;
    const th_fluid* f = node->fluid;
    const double d = f->pvaph - THH_PREF;
    // tv is a Kelvin temperature that equals kT0 when pvaph equals THH_PREF. The same expression
    // appears in rbtfsvapcav_ and must stay identical to it, so that the stored vapour density
    // rhovap is returned exactly at p = pvaph and T = tv - kT0.
    const double tv = kT0 + 1.41e-7 * d - 1.98e-16 * d * d;
    return f->rhovap * (tv / (*node->t + kT0)) * std::pow(*node->p / f->pvaph, f->rgamma);
}

double rbtfhvapcav_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // Vapour enthalpy is linear in temperature from href at tref, with slope cpvap and no pressure
    // dependence.
    return f->href + f->cpvap * (*node->t - f->tref);
}

double rbtfsvapcav_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    const double d = f->pvaph - THH_PREF;
    const double tv = kT0 + 1.41e-7 * d - 1.98e-16 * d * d;
    // rho_v * Tk depends only on p, equal to rhovap * tv * (p / pvaph)^rgamma. The second term is
    // therefore minus the integral of dp / (rho T) from pref to p, which keeps the entropy
    // consistent with the density law in rbtfrhovapor_.
    return f->sref + f->cpvap * std::log((*node->t + kT0) / (f->tref + kT0)) -
           std::pow(f->pvaph, f->rgamma) / (f->rhovap * tv) * thh_pressure_integral(f, *node->p, f->pref);
}

double rbtfmassphivap_(ThhNode* node, double rhol, double rhov) {
    const double phi = tfphivap_(node);
    // Vapour volume share turned into a mass share, e.g. phi 0.5, rhov 1 and rhol 800 give 1/801,
    // about 0.00125; phi is taken from tfphivap_ without checking the zone.
    return phi * rhov / (phi * rhov + (1.0 - phi) * rhol);
}

void rbtfdmassphivap_(ThhNode* node, double rhol, double rhov, double alphal, double rtk,
                      double* dwdp, double* dwdt) {
    const double phi = tfphivap_(node), dphi = tfdphivapdp_(node);
    const double s = rhol * (1.0 - phi) + rhov * phi, d = s * s;
    const double both = phi * (1.0 - phi);
    // phi(1 - phi) vanishes at phi 0 or 1. There the density slopes drop out and the liquid bulk
    // modulus is not evaluated.
    if (both == 0.0) {
        // Outside the mixed zone only the slope of phi (zero) is left.
        *dwdp = rhol * rhov * dphi / d;
        *dwdt = 0.0;
        return;
    }
    // From the quotient rule on w = phi rhov / s: dw/dp gains phi(1 - phi) times the difference of
    // the relative pressure slopes of vapour density (1/(gamma p)) and liquid density (1/betal).
    // dw/dT uses the relative temperature slopes -1/Tk and -alphal in the same way.
    const double betal = tfbmliqonlynode_(node);
    *dwdp = rhol * rhov * (dphi + both * (1.0 / (node->fluid->gamma * *node->p) - 1.0 / betal)) / d;
    *dwdt = rhol * rhov * both * (alphal - rtk) / d;
}

// ------------------------------------------------------------ mixture

double rbtfrhocavnode_(ThhNode* node, double rhol) {
    thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, rhol);
    th_fluid* f = node->fluid;
    // The first density evaluation of a registration fixes rhoref at this node's liquid-vapour
    // density and clears the flag. It also derives the gas mass fraction xmair from the volume
    // share xair, e.g. xair 0.01 with rho_m 850 gives about 1.5e-5.
    if (f->init_rhoref == 1) {
        f->rhoref = lv.rhom;
        f->init_rhoref = 0;
        f->xmair = f->xair * kRhoAir0 / (f->xair * kRhoAir0 + lv.rhom * (1.0 - f->xair));
    }
    // Density is the gas-volume-weighted blend of gas and liquid-vapour densities.
    const double rho = WithGas(node, lv, rbtfrhoair_(node), lv.rhom);
    return Checked(node, rho, &node->fluid->lock_rhocav, "\nError in thermal hydraulic fluid %d\n",
                   "\ndensity should be greater than zero.\n");
}

double rbtfmucavnode_(ThhNode* node, double rhol, double mul) {
    thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, rhol);
    const th_fluid* f = node->fluid;
    // Viscosity is blended linearly by the vapour volume share, then by the gas share; it is not a
    // mixing rule on inverse values.
    const double lvmu = (1.0 - lv.phi) * mul + lv.phi * f->muvap;
    const double mu = WithGas(node, lv, f->muair, lvmu);
    return Checked(node, mu, &node->fluid->lock_mucav, "\nError in thermal hydraulic fluid %d\n",
                   "\nabsolute viscosity should be greater than zero.\n");
}

double rbtflamcavnode_(ThhNode* node, double laml) {
    thh_guard_pressure(node);
    // Unlike the other mixture functions, the liquid density is taken from the node, not passed
    // in.
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    const th_fluid* f = node->fluid;
    const double lvlam = (1.0 - lv.phi) * laml + lv.phi * f->lambdavap;
    const double lam = WithGas(node, lv, f->lambdaair, lvlam);
    return Checked(node, lam, &node->fluid->lock_lam, "\nError in ThermoFluid %d\n",
                   "\nthermal conductivity should be greater than zero");
}

double rbtfalphacavnode_(ThhNode* node, double rhol, double alphal) {
    thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, rhol);
    const double w = 1.0 / (*node->t + kT0);
    double value = alphal, expansion = node->fluid->rhoref / lv.rhom;
    if (lv.zone == Zone::Mixed) {
        // In the mixed zone the liquid and vapour coefficients are weighted by their mass shares
        // (1 - phi) rhol / rho_m and phi rhov / rho_m; 1/Tk is the ideal-gas value used for the
        // vapour and the gas.
        value = ((1.0 - lv.phi) * rhol * alphal + lv.phi * lv.rhov * w) / lv.rhom;
    } else if (lv.zone == Zone::Vapour) {
        value = w;
        // In pure vapour the expansion of the non-gas part is taken as 1 rather than rhoref /
        // rhov.
        expansion = 1.0;
    }
    const double f = GasShare(node, rbtfgetxgas_(node), expansion);
    return f * w + (1.0 - f) * value;
}

double rbtfbmcavnode_(ThhNode* node, double rhol, double betal) {
    const double p = thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, rhol);
    const th_fluid* f = node->fluid;
    // The gas share here is the fixed registered mass fraction xmair, not the node's xg. The
    // result is mixture specific volume divided by the sum of each part's specific volume over its
    // modulus, with gamma p as the modulus of gas and vapour.
    const double m = f->xmair, h = MassFraction(node, lv), l = 1.0 - h;
    const double kg = f->gamma * p, ra = rbtfrhoair_(node);
    // The guard matters in the liquid zone, where rhov is 0 and h / rhov would be 0/0.
    const double vv = h == 0.0 ? 0.0 : h / lv.rhov;
    const double num = (m == 0.0 ? 0.0 : m / ra) + (1.0 - m) * (l / rhol + vv);
    const double den = (m == 0.0 ? 0.0 : m / (ra * kg)) + (1.0 - m) * (l / (rhol * betal) + (vv == 0.0 ? 0.0 : vv / kg));
    return num / den;
}

double rbtfcpcavnode_(ThhNode* node, double cpl) {
    thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    const th_fluid* f = node->fluid;
    const double xg = *node->xg, w = MassFraction(node, lv);
    // Specific heat is a pure mass blend: gas by xg, then liquid and vapour by w.
    const double cp = xg * f->cpair + (1.0 - xg) * ((1.0 - w) * cpl + w * f->cpvap);
    return Checked(node, cp, &node->fluid->lock_cp, "\nError in ThermoFluid %d\n",
                   "\nspecific heat should be greater than zero\n");
}

double rbtfhcavnode_(ThhNode* node, double hl) {
    thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    const double xg = *node->xg, w = MassFraction(node, lv);
    // The vapour enthalpy is evaluated only when vapour is present, while the gas enthalpy is
    // always evaluated.
    const double hv = w == 0.0 ? 0.0 : rbtfhvapcav_(node);
    return xg * tfhgas_(node) + (1.0 - xg) * ((1.0 - w) * hl + w * hv);
}

double rbtfscavnode_(ThhNode* node, double sl) {
    thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    const th_fluid* f = node->fluid;
    const double xg = *node->xg, w = MassFraction(node, lv);
    const double sv = w == 0.0 ? 0.0 : rbtfsvapcav_(node);
    double sa = 0.0;
    if (xg != 0.0) {
        // As for the vapour, 1/(rho_air Tk) equals THH_PREF^rgamma / (kC0 p^rgamma), so this is
        // minus the integral of dp / (rho T). The temperature part is added only in the vapour
        // zone.
        sa = -std::pow(THH_PREF, f->rgamma) / kC0 * thh_pressure_integral(f, *node->p, f->pref);
        if (lv.zone == Zone::Vapour) sa += f->sref + f->cpair * std::log((*node->t + kT0) / (f->tref + kT0));
    }
    return (1.0 - xg) * ((1.0 - w) * sl + w * sv) + xg * sa;
}

double rbtfvoidcontentcavnode_(ThhNode* node) {
    thh_guard_pressure(node);
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    if (lv.zone == Zone::Vapour) return 1.0;
    const double a = rbtfgetxgas_(node), rhoref = node->fluid->rhoref;
    // v is the gas volume per unit reference volume. It is 0 without gas, so a gas-free liquid
    // gives void content 0 and a gas-free mixture gives phi.
    const double v = a > 0.0 ? a * kRhoAir0 / rbtfrhoair_(node) : 0.0;
    if (lv.zone == Zone::Liquid) return v / (v + (1.0 - a) * rhoref / lv.rhol);
    const double w = (1.0 - a) * rhoref / lv.rhom;
    return (v + lv.phi * w) / (v + w);
}

// ------------------------------------------------------------ rate and balance terms

double rbtfdhdx_(ThhNode* node) {
    // A missing rate pointer is read as zero rate. The result is the rate times the enthalpy of
    // gas minus that of the non-gas part in the current zone.
    const double dxg = node->dxg ? *node->dxg : 0.0;
    const double ha = tfhgas_(node), hl = tfhliqonlynode_(node);
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    if (lv.zone == Zone::Liquid) return dxg * (ha - hl);
    const double hv = rbtfhvapcav_(node);
    if (lv.zone == Zone::Vapour) return dxg * (ha - hv);
    const double w = MassFraction(node, lv);
    return dxg * (ha - (1.0 - w) * hl - w * hv);
}

// The result is the rate times the specific volume of gas minus that of the non-gas part. In the
// liquid zone 1/rhov is avoided because rhov is 0 there.
double rbtfdrhodx_(ThhNode* node) {
    const double dxg = node->dxg ? *node->dxg : 0.0;
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    const double va = 1.0 / rbtfrhoair_(node);
    if (lv.zone == Zone::Liquid) return dxg * (va - 1.0 / lv.rhol);
    if (lv.zone == Zone::Vapour) return dxg * (va - 1.0 / lv.rhov);
    const double w = MassFraction(node, lv);
    return dxg * (va - (1.0 - w) / lv.rhol - w / lv.rhov);
}

double rbtfgasmtransfernode_(ThhNode* node) {
    // The result is zero outside the mixed zone. In that zone it is the non-gas share times dw/dp
    // times the specific-volume jump of evaporation, divided by the mixture specific volume built
    // with xmair.
    if (ZoneOf(node) != Zone::Mixed) return 0.0;
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    const double m = node->fluid->xmair, w = MassFraction(node, lv);
    const double dwdp = DwDp(node, lv.rhol, lv.rhov);
    return (1.0 - m) * dwdp * (1.0 / lv.rhol - 1.0 / lv.rhov) /
           ((1.0 - m) * ((1.0 - w) / lv.rhol + w / lv.rhov) + m / rbtfrhoair_(node));
}

double rbtftscav_(ThhNode* node) {
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    if (lv.zone != Zone::Mixed) return 0.0;   // w is constant outside the mixed zone
    const double dwdp = DwDp(node, lv.rhol, lv.rhov);
    return (1.0 - *node->xg) * dwdp * (rbtfsvapcav_(node) - tfsliqonlynode_(node));
}

void rbtfaddcav_(ThhNode* node, double* out1, double* out2, double* out3) {
    // Outside the mixed zone none of the three outputs is written, so the caller's prior values
    // remain.
    if (ZoneOf(node) != Zone::Mixed) return;
    const LiquidVapour lv = Split(node, tfrholiqonlynode_(node));
    const double xg = *node->xg, tk = *node->t + kT0, alphal = tfalphaliqonlynode_(node);
    const double w = MassFraction(node, lv);
    double dwdp = 0.0, dwdt = 0.0;
    rbtfdmassphivap_(node, lv.rhol, lv.rhov, alphal, 1.0 / tk, &dwdp, &dwdt);
    // out2 and out3 are the latent enthalpy of the non-gas part times dw/dp and dw/dT.
    const double dh = (1.0 - xg) * (rbtfhvapcav_(node) - tfhliqonlynode_(node));
    *out2 = dh * dwdp;
    *out3 = dh * dwdt;
    *out1 = tk * ((1.0 - w) * (1.0 - xg) * alphal / lv.rhol + w * (1.0 - xg) / (tk * lv.rhov) +
                  xg * std::pow(THH_PREF / *node->p, node->fluid->rgamma) / kC0);
}

// ------------------------------------------------------------ point forms

double rbtfrhocav_(double* p, double* t, int* fi, double rhol) { return thh_at_point(rbtfrhocavnode_, p, t, fi, rhol); }
// Each point form builds a temporary node with tfnodepti_ and calls the node form, so the first
// density call through any of them can still fix rhoref on the fluid.
double rbtfmucav_(double* p, double* t, int* fi, double rhol, double mu) {
    return thh_at_point(rbtfmucavnode_, p, t, fi, rhol, mu);
}
double rbtflamcav_(double* p, double* t, int* fi, double lam) { return thh_at_point(rbtflamcavnode_, p, t, fi, lam); }
double rbtfalphacav_(double* p, double* t, int* fi, double rhol, double alpha) {
    return thh_at_point(rbtfalphacavnode_, p, t, fi, rhol, alpha);
}
// Here b is the liquid bulk modulus, passed through as betal.
double rbtfbmcav_(double* p, double* t, int* fi, double rhol, double b) {
    return thh_at_point(rbtfbmcavnode_, p, t, fi, rhol, b);
}
// The specific heat, enthalpy and entropy forms take the liquid density from the temporary node
// itself.
double rbtfcpcav_(double* p, double* t, int* fi, double cp) { return thh_at_point(rbtfcpcavnode_, p, t, fi, cp); }
double rbtfhcav_(double* p, double* t, int* fi, double h) { return thh_at_point(rbtfhcavnode_, p, t, fi, h); }
double rbtfscav_(double* p, double* t, int* fi, double s) { return thh_at_point(rbtfscavnode_, p, t, fi, s); }

}  // extern "C"
