// Dissolved gas and vapour fraction of a liquid: the smoothing polynomials,
// the saturation pressure of the gas, the undissolved fraction theta, the
// vapour fraction phi, and the gas fractions.
#include "properties/liquid_api.h"

namespace {

// The cached or freshly computed theta of a node may be replaced by the
// user's (p, T) density of a degree-2 fluid: no gas, no vapour.
bool UserDensityWithoutGas(const th_fluid* f) { return f->pfn_rho && f->degree == 2.0; }

}  // namespace

extern "C" {

// Falls from 1 at x=0 to 0 at x=1; at x=0.5 it gives (1/32)*16 = 0.5.
double tfpolyorder9_(double* x) {
    const double v = *x, a = 1.0 - v;
    return a * a * a * a * a * (1.0 + v * (5.0 + v * (15.0 + v * (35.0 + v * 70.0))));
}

// The slope -630 x^4 (1-x)^4 is zero at both ends, so theta joins its constant parts smoothly; at
// x=0.5 it is -630/256.
double tfderivpolyorder9_(double* x) {
    const double b = *x * (1.0 - *x);
    return -630.0 * b * b * b * b;
}

// Also falls from 1 to 0, with value 0.5 at x=0.5; its slope function is written in b = x(1-x) and
// gives -1 at x=0.5.
double tfpolyorder7(double x) {
    const double a = 1.0 - x;
    return a * a * a * (1.0 + x * (3.0 + x * (6.0 + x * (-28.0 + x * 56.0))));
}

double tfderivpolyorder7_(double* x) {
    const double b = *x * (1.0 - *x);
    return 2.0 * b * b * (196.0 * b - 57.0);
}

double tfpsat_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // Only solubility mode 2 makes psat depend on the node's gas fraction; other modes use the
    // fluid's fixed psat.
    if (f->solub_mode != 2) return f->psat;
    const double xg = *node->xg;
    // A gas fraction of 1 or more, and any larger result, is capped at 1e10.
    if (xg >= 1.0) return 1e10;
    const double k = f->solub_coef * f->rhoair / (THH_PREF * f->rhoref);
    const double value = xg / ((1.0 - xg) * k) + f->pvaph;
    return value < 1e10 ? value : 1e10;
}

double tftheta_(ThhNode* node) {
    th_fluid* f = node->fluid;
    // As a side effect this zeroes pvaph in the fluid record itself, not just for this call.
    if (UserDensityWithoutGas(f)) {
        f->pvaph = 0.0;
        return 0.0;
    }
    if (f->nfn_theta) return f->nfn_theta(node);
    const double psat = tfpsat_(node);
    // A cached theta is used only when no user node function is set.
    if (node->theta_ok) return node->theta;
    const double p = *node->p;
    // Above psat all gas is dissolved; at or below pvaph none is; between them the scaled pressure
    // is smoothed: pvaph 0, psat 1e5, p 5e4 gives x 0.5 and theta 0.5.
    if (p >= psat) return 0.0;
    if (p <= f->pvaph) return 1.0;
    double x = (p - f->pvaph) / (psat - f->pvaph);
    // Solubility mode 1 uses the order-9 polynomial; any other mode uses order 7.
    return f->solub_mode == 1 ? tfpolyorder9_(&x) : tfpolyorder7(x);
}

double tfdthetadp_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (UserDensityWithoutGas(f)) {
        f->pvaph = 0.0;
        return 0.0;
    }
    if (f->nfn_dthetadp) return f->nfn_dthetadp(node);
    const double psat = tfpsat_(node), p = *node->p;
    if (p >= psat || p <= f->pvaph) return 0.0;
    const double a = psat - f->pvaph;
    double x = (p - f->pvaph) / a;
    // The slope in x is divided by the pressure span, which gives the derivative with respect to
    // pressure.
    return (f->solub_mode == 1 ? tfderivpolyorder9_(&x) : tfderivpolyorder7_(&x)) / a;
}

double tfphivap_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (UserDensityWithoutGas(f)) {
        f->pvaph = f->pvapl = 0.0;
        return 0.0;
    }
    if (f->nfn_phivap) return f->nfn_phivap(node);
    const double p = *node->p;
    // The vapour fraction uses the pvapl to pvaph span and always the order-9 polynomial.
    if (p >= f->pvaph) return 0.0;
    if (p <= f->pvapl) return 1.0;
    double x = (p - f->pvapl) / (f->pvaph - f->pvapl);
    return tfpolyorder9_(&x);
}

double tfdphivapdp_(ThhNode* node) {
    th_fluid* f = node->fluid;
    if (UserDensityWithoutGas(f)) {
        f->pvaph = f->pvapl = 0.0;
        return 0.0;
    }
    if (f->nfn_dphivapdp) return f->nfn_dphivapdp(node);
    const double p = *node->p;
    if (p >= f->pvaph || p <= f->pvapl) return 0.0;
    const double a = f->pvaph - f->pvapl;
    double x = (p - f->pvapl) / a;
    return tfderivpolyorder9_(&x) / a;
}

double tfgetxgas_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // aeropt 1 gives the fixed xair; cavitation model 0 has no gas, model 1 is delegated, and the
    // rest convert xg with the two reference densities, so xg 0.5 gives rhoref/(rhoref+rhoair).
    if (f->aeropt == 1) return f->xair;
    if (f->scavtype == 0) return 0.0;
    if (f->scavtype == 1) return rbtfgetxgas_(node);
    const double xg = *node->xg;
    return xg * f->rhoref / (xg * f->rhoref + (1.0 - xg) * f->rhoair);
}

double tfgetxmgas_(int* index) { return thh_fluid_or_stop(index)->xmair; }

// Used by the exchange reader to override psat after a block is read.
void thh_reset_psat_(double* psat, int* index) { thh_fluid_or_stop(index)->psat = *psat; }

double tfthetaid_(double* id) { return tftheta_(tfgetnode_(id)); }

double tfpsatid_(double* id) { return tfpsat_(tfgetnode_(id)); }

// The point entries build a temporary node from pressure, temperature and fluid index, so nothing
// is cached between calls.
double tfthetapti_(double* p, double* t, int* fi) {
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    return tftheta_(&node);
}

double tfphipti_(double* p, double* t, int* fi) {
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    return tfphivap_(&node);
}

}  // extern "C"
