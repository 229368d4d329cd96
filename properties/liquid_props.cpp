// Property families of a liquid defined by polynomial laws: density,
// specific volume, void content, expansion, bulk moduli, specific heat ratio,
// sound speed, enthalpy, entropy, specific heat, viscosity, conductivity and
// diffusivity, with their id, pti and ptix forms.
#include <cmath>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"
#include "tables/strobj_api.h"

namespace {

using LiquidCav = double (*)(ThhNode*, double);
using LiquidCavWithDensity = double (*)(ThhNode*, double, double);

// scavtype 3 re-evaluates the vapour pressures at the node's temperature.
void ResetVapour(ThhNode* node) {
    // Only scavtype 3 refreshes the vapour pressures; scavtype 2 uses the stored ones as they are.
    if (node->fluid->scavtype == 3) thh_reset_pvap_(node->t, &node->fi);
}

// The gas and cavitation dispatch of a liquid value.
double Dispatch(ThhNode* node, double value, LiquidCav cav, LiquidCav rb) {
    // scavtype 0 returns the liquid value unchanged. Types 2 and 3 go to the cavitation form after
    // ResetVapour. Every other value, including 1, goes to the rb form.
    const int s = node->fluid->scavtype;
    if (s == 0) return value;
    if (s == 2 || s == 3) {
        ResetVapour(node);
        return cav(node, value);
    }
    return rb(node, value);
}

// The same, given first the liquid-only density (fetched only with gas).
double DispatchWithDensity(ThhNode* node, double value, LiquidCavWithDensity cav,
                           LiquidCavWithDensity rb) {
    const int s = node->fluid->scavtype;
    if (s == 0) return value;
    // This is fetched after the scavtype 0 exit, so pure liquids skip the extra density
    // evaluation. Both mixture forms receive it ahead of the liquid value.
    const double rhol = tfrholiqonlynode_(node);
    if (s == 2 || s == 3) {
        ResetVapour(node);
        return cav(node, rhol, value);
    }
    return rb(node, rhol, value);
}

// Runs a node form on the liquid alone: the fluid's cavitation model at 0
// and the node's mixture cache out of the way (it holds the values of the
// fluid's own model), both put back afterwards.
double LiquidOnly(ThhNode* node, double (*form)(ThhNode*)) {
    // Zeroing the four cache flags makes the density, enthalpy, viscosity and kinematic viscosity
    // forms compute their values instead of returning the stored mixture ones. The destructor puts
    // the saved flags back when LiquidOnly returns.
    struct MixtureCacheOff {
        ThhNode* node;
        int32_t rho, h, mu, nu;
        explicit MixtureCacheOff(ThhNode* n)
            : node(n), rho(n->rho_ok), h(n->h_ok), mu(n->mu_ok), nu(n->nu_ok) {
            n->rho_ok = n->h_ok = n->mu_ok = n->nu_ok = 0;
        }
        ~MixtureCacheOff() {
            node->rho_ok = rho;
            node->h_ok = h;
            node->mu_ok = mu;
            node->nu_ok = nu;
        }
    } cacheOff(node);
    // This is constructed after the cache guard, so it is destroyed first. The cavitation setting
    // is restored before the cache flags are.
    ThhLiquidAlone liquid(node->fi);
    return form(node);
}

// The lower-limit check of a law value with its fatal message.
void LowerLimit(ThhNode* node, double value, int32_t* state, const char* message) {
    // Each caller passes its own lock field of the fluid (lock_bm, lock_cp, lock_gamma, lock_lam),
    // so each property keeps separate check state.
    if (thh_below_zero(value, state)) display_error_and_exit(node, message);
}

// Stops after a (T, p) law that cannot be evaluated.
[[noreturn]] void LawFailed(const ThhNode* node, const char* what) {
    // Pressure is printed as stored in Pa and temperature in degC, both read through the node's
    // pointers.
    zelfprintf(stderr,
               "\nError while evaluating the %s law of Thermal-Hydraulic Fluid %d at p = %g [Pa], "
               "T = %g [degC].\nTerminating the program.\n",
               what, node->fi, *node->p, *node->t);
    ZelExit(1);
}

// The law takes temperature first and pressure in bar: p = 2e5 Pa gives x = {T, 2.0}. Any streval_
// result other than 1 ends the run through LawFailed.
double EvalTpLaw(const ThhNode* node, int32_t handle, const char* what) {
    double x[2] = {*node->t, *node->p / 1e5}, y = 0.0;
    if (streval_(&handle, x, &y) != 1) LawFailed(node, what);
    return y;
}

// dv/dT and dv/dp of the volume law.
double DvDt(const th_fluid* f, double dp, double th) {
    // This is the derivative with respect to th, and tau = 2 th comes from d(th^2)/dth. With th =
    // 5, tau = 10, so degree 2 yields vst + 10*vst2 + dp*vspt. The other degree adds pressure
    // powers up to dp^3, each with th and th^2 coefficients.
    const double tau = 2.0 * th;
    if (f->degree == 2.0) return (f->vst + tau * f->vst2) + dp * f->vspt;
    return (f->vst + tau * f->vst2) +
           dp * ((f->vspt + tau * f->vspt2) +
                 dp * ((f->vsp2t + tau * f->vsp2t2) + dp * (f->vsp3t + tau * f->vsp3t2)));
}

double DvDp(const th_fluid* f, double dp, double th) {
    // This is the derivative with respect to dp, so the dp^2 and dp^3 coefficient groups gain
    // factors 2 and 3. Degree 2 keeps only a linear-in-th first term and a constant 2*vsp2.
    if (f->degree == 2.0) return (f->vsp + th * f->vspt) + dp * (2.0 * f->vsp2);
    return (f->vsp + th * (f->vspt + th * f->vspt2)) +
           dp * (2.0 * (f->vsp2 + th * (f->vsp2t + th * f->vsp2t2)) +
                 dp * 3.0 * (f->vsp3 + th * (f->vsp3t + th * f->vsp3t2)));
}

// These are offsets from the equation-of-state reference point, used by the volume, viscosity and
// conductivity polynomials. Enthalpy and entropy use p0/t0 instead, and specific heat uses
// p0cporcs/t0cporcs.
double EosDp(const ThhNode* n) { return *n->p - n->fluid->p0eos; }
double EosDt(const ThhNode* n) { return *n->t - n->fluid->t0eos; }

// The node reads p and t through pointers, so both are locals that live as long as node does. The
// fluid is evaluated at THH_PREF and 20 degC.
template <double (*Form)(ThhNode*)>
double AtStandard(int* fi) {
    double p = THH_PREF, t = 20.0;
    ThhNode node;
    tfnodepti_(&node, &p, &t, fi);
    return Form(&node);
}

// The offset (hoffset or soffset) that makes the liquid's value at the
// fluid's (pref, tref) equal to its reference value (href or sref).
void ComputeOffset(int* index, double th_fluid::*offset, double th_fluid::*ref,
                   double (*pti)(double*, double*, int*)) {
    int fi = *index;
    th_fluid* f = thh_resolve_fluid(&fi);
    // The offset is cleared before evaluating because the h and s node forms add it. For example,
    // href = 1000 with a raw value of 200 stores 800, and the later value at (pref, tref) becomes
    // 1000.
    f->*offset = 0.0;
    double p = f->pref, t = f->tref, value;
    {
        // The value is evaluated with the liquid alone, so the cavitation dispatch does not change
        // the reference value.
        ThhLiquidAlone liquid(fi);
        value = pti(&p, &t, &fi);
    }
    // The fluid record is fetched again after the evaluation, and the offset is written to that
    // record.
    f = tfgetfluid_(&fi);
    f->*offset = f->*ref - value;
}

// -(1/rho^2) d(rho)/dx of a compressibility-law fluid; other fluids stop.
double BodeVolumeSlope(double* p, double* t, int* fi, const char* routine,
                       double (*drho)(ThhNode*)) {
    // Only fluids with bdftype > 0 are accepted. Any other fluid gets a message naming the
    // routine, and the run exits with status 1.
    if (thh_fluid_or_stop(fi)->bdftype <= 0) {
        zelfprintf(stderr, "%s supported only for TFFD4/TFFD04\n", routine);
        ZelExit(1);
    }
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    const double rho = tfrhonode_(&node);
    // d(1/rho)/dx = -(drho/dx)/rho^2. For example, rho = 1000 and drho/dT = -0.8 give 8e-7.
    return -drho(&node) / (rho * rho);
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- density

double tfrhonode_(ThhNode* node) {
    // Precedence is user-defined, then the node callback, the pti callback, the cached value, and
    // finally the built-in law. Because the cache check comes after the callbacks, a cached rho
    // never overrides them.
    th_fluid* f = node->fluid;
    if (f->is_userd == 1) return tfuserdrho_(node->p, node->t, &node->fi);
    if (f->nfn_rho) return f->nfn_rho(node);
    if (f->pfn_rho) return f->pfn_rho(node->p, node->t, &node->fi, &f->scavtype);
    if (node->rho_ok) return node->rho;
    // Only fluids with bdftype > 0 get the (p, T) check here.
    if (f->bdftype > 0) thcheckptnode_(node);
    const double rhol = tfrholiqonlynode_(node);
    // This follows the same order as Dispatch, but the liquid density serves both as the value and
    // as the density argument, so it is passed once.
    const int s = node->fluid->scavtype;
    if (s == 0) return rhol;
    if (s == 2 || s == 3) {
        ResetVapour(node);
        return tfrhocavnode_(node, rhol);
    }
    return rbtfrhocavnode_(node, rhol);
}

// This inherits every branch and the cache of tfrhonode_, so it gives the mixture's specific
// volume.
double tfvsnode_(ThhNode* node) { return 1.0 / tfrhonode_(node); }

double tfvoidcontentnode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->nfn_void) return f->nfn_void(node);
    // Pure liquid has no void. scavtype 3 refreshes the vapour pressures and then falls through
    // like 2; every other non-zero type uses the rb form.
    if (f->scavtype == 0) return 0.0;
    if (f->scavtype == 3) ResetVapour(node);
    else if (f->scavtype != 2) return rbtfvoidcontentcavnode_(node);
    f = node->fluid;
    const double p = *node->p, xg = *node->xg, xu = *node->xu;
    const double vg = 1.0 / tfrhogas_(node), vv = 1.0 / tfrhovap_(node);
    // The result is the gas volume xu*vg plus the vapour share phi of the (1-xg) remainder,
    // divided by that sum plus the remainder's liquid share.
    if (f->aeropt == 3) {
        const double phi = tfphivap_(node), rhol = tfrholiqonlynode_(node);
        return (xu * vg + phi * (1.0 - xg) * vv) /
               (xu * vg + (1.0 - xg) * ((1.0 - phi) / rhol + phi * vv));
    }
    // The pressure bands are as follows. At or above saturation the void is 0. Down to pvaph only
    // gas counts, scaled by tftheta_; for example, xg = 0.01, theta = 1, vg = 1 and rhol = 1000
    // give 0.01/0.01099 ≈ 0.91. Between pvapl and pvaph vapour is added, and at or below pvapl the
    // result is 1.
    if (p >= tfpsat_(node)) return 0.0;
    if (p >= f->pvaph) {
        const double m = tftheta_(node) * xg * vg;
        return m / (m + (1.0 - xg) / tfrholiqonlynode_(node));
    }
    if (p > f->pvapl) {
        const double phi = tfphivap_(node), rhol = tfrholiqonlynode_(node);
        return (xg * vg + phi * (1.0 - xg) * vv) /
               (xg * vg + (1.0 - xg) * (phi * vv + (1.0 - phi) / rhol));
    }
    return 1.0;
}

double tfdrhodx_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // The result is zero for pure liquid, for aeropt 1 and for nodes of type 2. scavtype 1 scales
    // the rb result by the mixture rho.
    if (f->scavtype == 0 || f->aeropt == 1 || node->type == 2) return 0.0;
    const double rho = tfrhonode_(node);
    if (node->fluid->scavtype == 1) return -rho * rbtfdrhodx_(node);
    const double rhol = tfrholiqonlynode_(node);
    ResetVapour(node);
    f = node->fluid;
    const double p = *node->p, xg = *node->xg;
    // A null dxg or dxu pointer counts as a zero derivative.
    const double dxg = node->dxg ? *node->dxg : 0.0, dxu = node->dxu ? *node->dxu : 0.0;
    const double rg = tfrhogas_(node), rv = tfrhovap_(node), phi = tfphivap_(node);
    // Only aeropt 2 goes through the pressure bands. The other options combine dxu and dxg in one
    // expression.
    if (f->aeropt != 2) return -rho * (dxu / rg - dxg * ((1.0 - phi) / rhol + phi / rv));
    if (p >= tfpsat_(node)) return rho * dxg / rhol;
    if (p >= f->pvaph)
        return -rho * dxg * ((tftheta_(node) + xg * tfdthetadxg_(node)) / rg - 1.0 / rhol);
    if (p > f->pvapl) return -rho * dxg * (1.0 / rg - (1.0 - phi) / rhol - phi / rv);
    return -rho * dxg * (1.0 / rg - 1.0 / rv);
}

// Precedence is as for density, but without a cache. The polynomial branch gives alpha = rho_l *
// dv/dT, and the mixture forms then receive the liquid density along with this value.
double tfalphanode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->is_userd == 1) return tfuserdalpha_(node->p, node->t, &node->fi);
    if (f->nfn_alpha) return f->nfn_alpha(node);
    if (f->pfn_alpha) return f->pfn_alpha(node->p, node->t, &node->fi);
    // Unlike density, the (p, T) check runs for both law kinds.
    thcheckptnode_(node);
    double alpha;
    if (f->bdftype > 0) {
        alpha = tfbdalphanode_(node);
    } else {
        const double rhol = tfrholiqonlynode_(node);
        alpha = rhol * DvDt(node->fluid, EosDp(node), EosDt(node));
    }
    return DispatchWithDensity(node, alpha, tfalphacavnode_, rbtfalphacavnode_);
}

// The liquid modulus is -1/(rho_l dv/dp): rho_l = 1000 and dv/dp = -5e-13 give 2e9. This form has
// no is_userd branch.
double tfbm2node_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->nfn_bm) return f->nfn_bm(node);
    if (f->pfn_bm) return f->pfn_bm(node->p, node->t, &node->fi, &f->scavtype);
    thcheckptnode_(node);
    double b;
    if (f->bdftype > 0) {
        b = tfbdbmnode_(node);
    } else {
        const double rhol = tfrholiqonlynode_(node);
        b = -1.0 / (rhol * DvDp(node->fluid, EosDp(node), EosDt(node)));
    }
    // The check applies to the liquid modulus before dispatch, so the mixture value is not checked
    // here.
    LowerLimit(node, b, &node->fluid->lock_bm, "\nBulk modulus should be greater than zero.\n");
    return DispatchWithDensity(node, b, tfbmcavnode_, rbtfbmcavnode_);
}

// This adds a mass-transfer compliance x to 1/b2, giving 1/B = x + 1/b2; with x = 0 the result
// equals tfbm2node_. x stays 0 for user-defined fluids, fluids with pfn_rho and pure liquids.
double tfbmnode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->nfn_bm) return f->nfn_bm(node);
    if (f->pfn_bm) return f->pfn_bm(node->p, node->t, &node->fi, &f->scavtype);
    const double b2 = tfbm2node_(node);
    f = node->fluid;
    double x = 0.0;
    if (f->is_userd != 1 && !f->pfn_rho && f->scavtype != 0) {
        if (f->scavtype == 1) {
            x = rbtfgasmtransfernode_(node);
        } else {
            ResetVapour(node);
            f = node->fluid;
            const double p = *node->p, xg = *node->xg, xu = *node->xu;
            const double rhol = tfrholiqonlynode_(node), rg = tfrhogas_(node), rv = tfrhovap_(node);
            if (f->aeropt == 3) {
                const double phi = tfphivap_(node);
                x = -(1.0 - xg) * tfdphivapdp_(node) * (1.0 / rv - 1.0 / rhol) /
                    ((1.0 - xg) * ((1.0 - phi) / rhol + phi / rv) + xu / rg);
            } else if (p >= tfpsat_(node)) {
                x = 0.0;
            } else if (p >= f->pvaph) {
                x = -xg * tfdthetadp_(node) / rg / ((1.0 - xg) / rhol + xg * tftheta_(node) / rg);
            } else if (p > f->pvapl) {
                const double phi = tfphivap_(node);
                x = -(1.0 - xg) * tfdphivapdp_(node) * (1.0 / rv - 1.0 / rhol) /
                    ((1.0 - xg) * ((1.0 - phi) / rhol + phi / rv) + xg / rg);
            }
        }
    }
    return 1.0 / (x + 1.0 / b2);
}

// gamma = cp / (cp - T_K alpha^2 B / rho). For example, cp = 2000, T = 293.15 K, alpha = 7e-4, B =
// 1.5e9 and rho = 850 give a subtracted term of about 253.5 and gamma ≈ 1.145.
double tfcompgamma_(ThhNode* node, double* b) {
    th_fluid* f = node->fluid;
    double gamma;
    // Compressibility-law fluids without cavitation take gamma from their own law.
    if (f->bdftype > 0 && f->scavtype == 0) {
        gamma = tfbdgammanode_(node);
    } else {
        const double cp = tfcpnode_(node), alpha = tfalphanode_(node), rho = tfrhonode_(node);
        gamma = cp / (cp - (*node->t + 273.15) * alpha * alpha * *b / rho);
    }
    // When get_no_test() returns 1, both the warning and the lower-limit check are skipped.
    if (get_no_test() == 1) return gamma;
    f = node->fluid;
    // The warning for 0 < gamma < 1 appears once per fluid, flagged by warn_gamma, and only when
    // isprint_() is true.
    if (f->warn_gamma == 0 && isprint_() && gamma > 0.0 && gamma < 1.0) {
        display_warning(node,
                        "\nThe specific heat ratio gamma is between 0 and 1. It should be greater than "
                        "one according to the second principle of thermodynamics.\n");
        zelfprintf(stderr, "This warning will not be displayed again\n");
        node->fluid->warn_gamma = 1;
    }
    LowerLimit(node, gamma, &node->fluid->lock_gamma,
               "\nThe specific heat ratio gamma is negative; it should be greater than one according "
               "to the second principle of thermodynamics.\n");
    return gamma;
}

double tfgammanode_(ThhNode* node) {
    if (node->fluid->nfn_gamma) return node->fluid->nfn_gamma(node);
    // b is a local because tfcompgamma_ takes it by pointer. It holds the modulus without the
    // mass-transfer term.
    double b = tfbm2node_(node);
    return tfcompgamma_(node, &b);
}

double tfbms2node_(ThhNode* node) {
    if (node->fluid->nfn_bms) return node->fluid->nfn_bms(node);
    double b = tfbm2node_(node);
    // The isentropic modulus is gamma times the tfbm2node_ modulus.
    return tfcompgamma_(node, &b) * b;
}

double tfbmsnode_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    if (f->nfn_bms) return f->nfn_bms(node);
    // For aeropt 2 or 3, for xg below 1e-7 with cavitation, or for gamma_ind -1, gamma comes from
    // the formula. Otherwise tfgammasplnode_ supplies gamma. Both paths multiply tfbmnode_, which
    // includes the mass-transfer term.
    if (f->aeropt == 2 || f->aeropt == 3 || (f->scavtype > 0 && *node->xg < 1e-7) ||
        f->gamma_ind == -1) {
        double b = tfbmnode_(node);
        return tfcompgamma_(node, &b) * b;
    }
    const double gamma = tfgammasplnode_(node);
    return gamma * tfbmnode_(node);
}

double tfcsnode_(ThhNode* node) {
    const double bms = tfbms2node_(node);
    // Sound speed is sqrt(Bs/rho), using the tfbms2node_ modulus and the mixture density. For
    // example, Bs = 1.7e9 and rho = 850 give about 1414 m/s.
    return std::sqrt(bms / tfrhonode_(node));
}

double tfdvsdtpti_(double* p, double* t, int* fi) {
    return BodeVolumeSlope(p, t, fi, "tfdvsdtpti_", tfbddrhodtnode_);
}

double tfdvsdppti_(double* p, double* t, int* fi) {
    return BodeVolumeSlope(p, t, fi, "tfdvsdppti_", tfbddrhodpnode_);
}

// ------------------------------------------------------- caloric laws

double tfhnode_(ThhNode* node) {
    // Enthalpy is a polynomial about (p0, t0). Its temperature part runs up to th^3, and its
    // pressure part reaches dp^3 for degree 2 or dp^4 with th-dependent coefficients. The offset
    // is added after either law and before the cavitation dispatch.
    th_fluid* f = node->fluid;
    if (f->is_userd == 1) return tfuserdh_(node->p, node->t, &node->fi);
    if (f->nfn_h) return f->nfn_h(node);
    if (f->pfn_h) return f->pfn_h(node->p, node->t, &node->fi);
    if (node->h_ok) return node->h;
    double hl;
    if (f->bdftype > 0) {
        hl = tfbdhnode_(node);
    } else {
        // The (p, T) check here runs only for the polynomial law.
        thcheckptnode_(node);
        f = node->fluid;
        const double dp = *node->p - f->p0, th = *node->t - f->t0;
        const double tpart = th * (f->ht + th * (f->ht2 + th * f->ht3));
        const double first = f->hp + th * (f->hpt + th * f->hpt2);
        if (f->degree == 2.0) {
            hl = tpart + dp * (first + dp * (f->hp2 + dp * f->hp3));
        } else {
            hl = tpart + dp * (first + dp * ((f->hp2 + th * (f->hp2t + th * f->hp2t2)) +
                                             dp * ((f->hp3 + th * (f->hp3t + th * f->hp3t2)) +
                                                   dp * (f->hp4 + th * (f->hp4t + th * f->hp4t2)))));
        }
    }
    hl += node->fluid->h_offset;
    return Dispatch(node, hl, tfhcavnode_, rbtfhcavnode_);
}

// Entropy has no cache check. The log term comes from integrating cp/T with cp = cp0 + cpt th +
// cpt2 th^2 rewritten in kelvin. The pressure part is minus the dp-integral of the dv/dT terms,
// which produces the 1/2, 1/3 and 1/4 factors.
double tfsnode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->is_userd == 1) return tfuserds_(node->p, node->t, &node->fi);
    if (f->nfn_s) return f->nfn_s(node);
    if (f->pfn_s) return f->pfn_s(node->p, node->t, &node->fi);
    double sl;
    if (f->bdftype > 0) {
        sl = tfbdsnode_(node);
    } else {
        thcheckptnode_(node);
        f = node->fluid;
        const double dp = *node->p - f->p0, th = *node->t - f->t0;
        const double tk = *node->t + 273.15, t0k = f->t0 + 273.15;
        const double a = f->cp0 + t0k * (t0k * f->cpt2 - f->cpt);
        const double tpart = a * std::log(tk / t0k) + th * ((f->cpt - t0k * f->cpt2) + th * 0.5 * f->cpt2);
        const double s1 = -(f->vst + 2.0 * f->vst2 * th);
        double ppart;
        if (f->degree == 2.0) {
            ppart = dp * (s1 + dp * (-f->vspt / 2.0 + dp * (-f->vsp2t / 3.0)));
        } else {
            ppart = dp * (s1 + dp * (-(f->vspt + 2.0 * f->vspt2 * th) / 2.0 +
                                     dp * (-(f->vsp2t + 2.0 * f->vsp2t2 * th) / 3.0 +
                                           dp * (-(f->vsp3t + 2.0 * f->vsp3t2 * th) / 4.0))));
        }
        sl = tpart + ppart;
    }
    sl += node->fluid->s_offset;
    return Dispatch(node, sl, tfscavnode_, rbtfscavnode_);
}

// cp uses its own reference point, p0cporcs/t0cporcs. Degree 2 keeps only dp*(cpp + th*cppt) as
// its pressure part, while the other degree adds dp^2 through dp^4. The lower-limit check guards
// only the polynomial branch.
double tfcpnode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->is_userd == 1) return tfuserdcp_(node->p, node->t, &node->fi);
    if (f->nfn_cp) return f->nfn_cp(node);
    if (f->pfn_cp) return f->pfn_cp(node->p, node->t, &node->fi);
    thcheckptnode_(node);
    f = node->fluid;
    double cp;
    if (f->bdftype > 0) {
        cp = tfbdcpnode_(node);
    } else {
        const double dp = *node->p - f->p0cporcs, th = *node->t - f->t0cporcs;
        double poly = f->cpp + th * f->cppt;
        if (f->degree != 2.0) {
            poly += dp * ((f->cpp2 + th * f->cpp2t) +
                          dp * ((f->cpp3 + th * f->cpp3t) + dp * (f->cpp4 + th * f->cpp4t)));
        }
        cp = dp * poly + (f->cp0 + th * (f->cpt + th * f->cpt2));
        LowerLimit(node, cp, &f->lock_cp, "\nspecific heat should be greater than zero.\n");
    }
    return Dispatch(node, cp, tfcpcavnode_, rbtfcpcavnode_);
}

double tfdhdx_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // The zero cases match tfdrhodx_. The gas enthalpy is read before ResetVapour, and the liquid
    // and vapour values after it.
    if (f->scavtype == 0 || f->aeropt == 1 || node->type == 2) return 0.0;
    if (f->scavtype == 1) return rbtfdhdx_(node);
    const double hg = tfhgas_(node);
    ResetVapour(node);
    const double hl = tfhliqonlynode_(node), hv = tfhvapcavnode_(node);
    f = node->fluid;
    const double p = *node->p, dxg = node->dxg ? *node->dxg : 0.0;
    // The bands use pvaph and pvapl without psat. At or above pvaph gas replaces liquid, and p
    // equal to pvapl falls into the mixed band.
    if (p >= f->pvaph) return dxg * (hg - hl);
    if (p >= f->pvapl) {
        const double phi = tfphivap_(node);
        return dxg * (hg - phi * hv - (1.0 - phi) * hl);
    }
    return dxg * (hg - hv);
}

void compute_enthalpy_offset_for_liquid_(int* index) {
    // Afterwards, the liquid-alone tfhpti_ at (pref, tref) returns href; the entropy form below
    // does the same for sref.
    ComputeOffset(index, &th_fluid::h_offset, &th_fluid::href, tfhpti_);
}

void compute_entropy_offset_for_liquid_(int* index) {
    ComputeOffset(index, &th_fluid::s_offset, &th_fluid::sref, tfspti_);
}

// ---------------------------------------------------- transport laws

double tfmunode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->is_userd == 1) return tfuserdmu_(node->p, node->t, &node->fi);
    if (f->nfn_mu) return f->nfn_mu(node);
    if (f->pfn_mu) return f->pfn_mu(node->p, node->t, &node->fi, &f->scavtype);
    if (node->mu_ok) return node->mu;
    thcheckptnode_(node);
    f = node->fluid;
    double mu;
    // For viscdata 3, nu in cSt is 10^(10^din_a * T_K^-din_b) - din_c. The 1e-6 converts it to
    // m^2/s, and it is multiplied by the liquid density at THH_PREF and the node temperature, not
    // the node pressure.
    if (f->viscdata == 3) {
        const double tk = *node->t + 273.15;
        const double nu = std::pow(10.0, std::pow(10.0, f->din_a) * std::pow(tk, -f->din_b)) - f->din_c;
        double p = THH_PREF, t = *node->t;
        int fi = node->fi;
        mu = nu * 1e-6 * tfrholiqonlypti_(&p, &t, &fi);
    } else if (f->viscdata == 2) {
        const int type = f->visctype;
        // A law in cP (type 1) or, for every other type, in cSt: the
        // kinematic viscosity times the liquid's density.
        mu = EvalTpLaw(node, f->visc_ind, "viscosity") / 1000.0;
        // Dividing by 1000/rho equals multiplying by 1e-6*rho: 46 cSt with rho = 870 gives about
        // 0.04 Pa s.
        if (type != 1) mu /= 1000.0 / tfrholiqonlynode_(node);
    } else {
        thcheckptnode_(node);
        f = node->fluid;
        const double dp = EosDp(node), th = EosDt(node);
        double l;
        // Degree 2 keeps only the linear mup*dp pressure term.
        if (f->degree == 2.0) {
            l = f->mup * dp + th * (f->mut + th * f->mut2);
        } else {
            l = th * (f->mut + th * (f->mut2 + th * f->mut3)) +
                dp * ((f->mup + th * (f->mupt + th * (f->mupt2 + th * f->mupt3))) +
                      dp * ((f->mup2 + th * (f->mup2t + th * (f->mup2t2 + th * f->mup2t3))) +
                            dp * (f->mup3 + th * (f->mup3t + th * (f->mup3t2 + th * f->mup3t3)))));
        }
        // l is log10(mu/mu0); 2.302585092994046 is ln 10, so this is mu0 * 10^l.
        mu = f->mu0 * std::exp(2.302585092994046 * l);
    }
    return DispatchWithDensity(node, mu, tfmucavnode_, rbtfmucavnode_);
}

double tfnunode_(ThhNode* node) {
    // A cached nu returns first. Otherwise mu is divided by the mixture density, so both caches
    // and all dispatches of those forms apply.
    if (node->nu_ok) return node->nu;
    const double mu = tfmunode_(node);
    return mu / tfrhonode_(node);
}

double tflamnode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (f->is_userd == 1) return tfuserdlam_(node->p, node->t, &node->fi);
    if (f->nfn_lam) return f->nfn_lam(node);
    if (f->pfn_lam) return f->pfn_lam(node->p, node->t, &node->fi);
    thcheckptnode_(node);
    f = node->fluid;
    double lam;
    // Tabulated laws skip the lower-limit check, which guards only the polynomial. Degree 2
    // ignores pressure entirely.
    if (f->lamdata == 2) {
        lam = EvalTpLaw(node, f->lam_ind, "thermal conductivity");
    } else {
        const double dp = EosDp(node), th = EosDt(node);
        lam = f->lam0 + th * (f->lamt + th * f->lamt2);
        if (f->degree != 2.0) {
            lam += dp * ((f->lamp + th * (f->lampt + th * f->lampt2)) +
                         dp * ((f->lamp2 + th * (f->lamp2t + th * f->lamp2t2)) +
                               dp * (f->lamp3 + th * (f->lamp3t + th * f->lamp3t2))));
        }
        LowerLimit(node, lam, &f->lock_lam, "\nThermal conductivity should be greater than zero.\n");
    }
    return Dispatch(node, lam, tflamcavnode_, rbtflamcavnode_);
}

double tfalpha2node_(ThhNode* node) {
    const double lam = tflamnode_(node);
    const double cp = tfcpnode_(node);
    const double rho = tfrhonode_(node);
    // This is the thermal diffusivity lam/(cp rho): 0.13/(2000*850) ≈ 7.6e-8 m^2/s.
    return lam / (cp * rho);
}

// ---------------------------------------------------- liquid-only forms

double tfsliqonlynode_(ThhNode* node) { return LiquidOnly(node, tfsnode_); }
// Each of these runs the full node form with cavitation set to 0 and the mixture caches bypassed.
// The bulk modulus form uses tfbm2node_, so it has no mass-transfer term.
double tfhliqonlynode_(ThhNode* node) { return LiquidOnly(node, tfhnode_); }
double tfalphaliqonlynode_(ThhNode* node) { return LiquidOnly(node, tfalphanode_); }
double tfbmliqonlynode_(ThhNode* node) { return LiquidOnly(node, tfbm2node_); }

// A stack node is built from p, t and fi, and the liquid-only modulus is evaluated on it.
double tfbmliqonlypti_(double* p, double* t, int* fi) {
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    return tfbmliqonlynode_(&node);
}

// These are values at THH_PREF and 20 degC. Density and kinematic viscosity keep the fluid's
// cavitation model, while the modulus is liquid-only.
double tfrho0_(int* fi) { return AtStandard<tfrhonode_>(fi); }
double tfbm0_(int* fi) { return AtStandard<tfbmliqonlynode_>(fi); }
double tfnu0_(int* fi) { return AtStandard<tfnunode_>(fi); }

// ---------------------------------------------------- calling forms

#define THH_FAMILY_DEF(name)                                                               \
    double tf##name##id_(double* id) { return tf##name##node_(tfgetnode_(id)); }           \
    double tf##name##pti_(double* p, double* t, int* fi) {                                 \
        ThhNode node;                                                                      \
        tfnodepti_(&node, p, t, fi);                                                       \
        return tf##name##node_(&node);                                                     \
    }
// THH_FAMILY_DEF gives each name an id form, which looks the node up through tfgetnode_, and a pti
// form on a stack node. This macro adds a ptix form that also passes xg and xu to the node.
#define THH_PTIX_DEF(name)                                                                 \
    double tf##name##ptix_(double* p, double* t, int* fi, double* xg, double* xu) {        \
        ThhNode node;                                                                      \
        tfnodeptix_(&node, p, t, fi, xg, xu);                                              \
        return tf##name##node_(&node);                                                     \
    }
// The listed families expand here, so the names in THH_FAMILIES and THH_PTIX_FAMILIES must each
// have a matching tf<name>node_ defined above or declared in the headers.
THH_FAMILIES(THH_FAMILY_DEF)
THH_PTIX_FAMILIES(THH_PTIX_DEF)
#undef THH_FAMILY_DEF
#undef THH_PTIX_DEF

double tfcstix_(double* p, double* t, int* fi, double* xg, double* xu) {
    // This is the ptix form of the sound speed, named without the "p".
    ThhNode node;
    tfnodeptix_(&node, p, t, fi, xg, xu);
    return tfcsnode_(&node);
}

// These are id forms of the void content and the two mass-fraction derivatives, which have no pti
// forms.
double tfvoidcontentid_(double* id) { return tfvoidcontentnode_(tfgetnode_(id)); }
double tfdrhodxid_(double* id) { return tfdrhodx_(tfgetnode_(id)); }
double tfdhdxid_(double* id) { return tfdhdx_(tfgetnode_(id)); }

// These short names forward unchanged to the tf-prefixed pti forms.
double hpti_(double* p, double* t, int* fi) { return tfhpti_(p, t, fi); }
double cppti_(double* p, double* t, int* fi) { return tfcppti_(p, t, fi); }
double alphapti_(double* p, double* t, int* fi) { return tfalphapti_(p, t, fi); }
double lampti_(double* p, double* t, int* fi) { return tflampti_(p, t, fi); }
double alpha2pti_(double* p, double* t, int* fi) { return tfalpha2pti_(p, t, fi); }

}  // extern "C"
