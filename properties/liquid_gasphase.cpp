// Gas-phase quantities of a liquid that carries air and may cavitate: the
// derivatives of theta and phi, the temperature derivatives of the vapour
// pressures, the gas and vapour densities and enthalpy, and the rate of
// change of the free gas fraction.
#include <cmath>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "params/expr_tree.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/strobj_api.h"

namespace {

constexpr double kPsatBound = 1e10;
constexpr double kReleaseRate = 1e4;

// d(pvap)/dT in Pa/K from a law in barA; stops with the given messages.
double VapourSlope(ThhNode* node, int32_t* law, const char* which) {
    // The temperature is read in degC from the node, and strevald_ must return 1; any other result
    // prints a message naming the submodel instance, or the fluid index when the node has no name,
    // and stops the program.
    double t = *node->t, dy = 0.0;
    int32_t k = 1;
    if (strevald_(law, &k, &t, &dy) != 1) {
        if (node->name[0]) {
            zelfprintf(stderr,
                       "Error in submodel %s instance %d evaluating the %s saturated vapor pressure "
                       "derivative with respect to temperature at %f [degC].\n",
                       node->name, node->instance, which, t);
        } else {
            zelfprintf(stderr,
                       "\nError in Thermal-Hydraulic Fluid %d evaluating the %s saturated vapor "
                       "pressure derivative with respect to temperature at %f [degC].\n",
                       node->fi, which, t);
        }
        ZelExit(1);
    }
    // The law gives barA per kelvin, so the result is scaled to Pa per kelvin; a slope of 0.02
    // barA/K returns 2000 Pa/K.
    return dy * 1e5;
}

// rho0 * 273.15 / (T + 273.15) * (p / pbase)^rgamma.
double Polytropic(const th_fluid* f, double rho0, double p, double t, double pbase) {
    // At t = 0 degC and p = pbase this returns rho0 exactly; the exponential of rgamma times the
    // log is the power (p / pbase)^rgamma, so p must be positive.
    return rho0 * 273.15 / (t + 273.15) * std::exp(f->rgamma * std::log(p / pbase));
}

// A node form evaluated on a temporary node.
template <double (*Form)(ThhNode*)>
double AtPoint(double* p, double* t, int* fi) {
    // The node lives on the stack only for this call, and its pressure and temperature point at
    // the caller's p and t.
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    return Form(&node);
}

}  // namespace

extern "C" {

double tfdthetadxg_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // Only solubility mode 2 has a nonzero derivative; every other mode returns 0.
    if (f->solub_mode != 2) return 0.0;
    const double p = *node->p, xg = *node->xg, psat = tfpsat_(node);
    // The derivative is 0 outside the band pvaph < p < psat, and also when there is no gas.
    if (p >= psat || p <= f->pvaph || xg == 0.0) return 0.0;
    const double k = f->solub_coef * f->rhoair / (THH_PREF * f->rhoref);
    const double bound = (kPsatBound - f->pvaph) * k;
    // Gas fractions at or above bound / (bound + 1) are treated as the saturated end of the law,
    // and the derivative there is 0.
    if (xg >= bound / (bound + 1.0)) return 0.0;
    const double a = psat - f->pvaph;
    double x = (p - f->pvaph) / a;
    // x is the position of p inside the band [pvaph, psat]; the polynomial's slope at x is chained
    // with the derivative of x with respect to xg and scaled by 1 / a.
    return tfderivpolyorder7_(&x) * (-x / (k * (1.0 - xg) * (1.0 - xg))) / a;
}

double tfdpvaphdt(ThhNode* node) {
    th_fluid* f = node->fluid;
    // The high vapour pressure depends on temperature only for scavtype 3, and only while the node
    // is below psat; every other case returns 0.
    if (f->scavtype != 3 || !(*node->p < tfpsat_(node))) return 0.0;
    return VapourSlope(node, &f->pvaph2T, "high");
}

double tfdphivapdt_(ThhNode* node, double* dpvaphdt) {
    th_fluid* f = node->fluid;
    // For this fluid setup both vapour pressures are forced to 0 and *dpvaphdt is not written.
    if (f->pfn_rho && f->degree == 2.0) {
        f->pvaph = f->pvapl = 0.0;
        return 0.0;
    }
    const double p = *node->p;
    if (f->scavtype != 3 || p >= f->pvaph) {
        *dpvaphdt = 0.0;
        return 0.0;
    }
    *dpvaphdt = tfdpvaphdt(node);
    // *dpvaphdt is already set before this return, so callers get the high slope even when p is at
    // or below pvapl.
    if (p <= f->pvapl) return 0.0;
    const double dl = VapourSlope(node, &f->pvapl2T, "low");
    const double h = f->pvaph, l = f->pvapl, dh = *dpvaphdt;
    double x = (p - l) / (h - l);
    // This is the derivative of x = (p - l) / (h - l) with respect to T, since dx/dT = -(dl (h -
    // p) + dh (p - l)) / (h - l)^2, chained with the slope of the order-9 polynomial at x.
    return -(dl * (h - p) + dh * (p - l)) / ((h - l) * (h - l)) * tfderivpolyorder9_(&x);
}

double tfrhogas_(ThhNode* node) {
    // tfcheckcompfp_ stores rhogas and sets this flag, so a cached node returns without
    // recomputing.
    if (node->rhogas_ok) return node->rhogas;
    const th_fluid* f = node->fluid;
    const double p = *node->p;
    // The gas follows the polytropic law referenced to THH_PREF when aeropt is 3, or when a
    // scavtype 2 or 3 fluid is at or below psat.
    if (f->aeropt == 3 || ((f->scavtype == 2 || f->scavtype == 3) && p <= tfpsat_(node)))
        return Polytropic(f, f->rhoair, p, *node->t, THH_PREF);
    // scavtype 1 uses the air-density routine; every other case returns 1.0.
    return f->scavtype == 1 ? rbtfrhoair_(node) : 1.0;
}

double tfrhovap_(ThhNode* node) {
    if (node->rhovap_ok) return node->rhovap;
    // For scavtype 3, pvaph is first re-evaluated at the node's temperature, because the
    // comparison below and the law's reference pressure both read it.
    if (node->fluid->scavtype == 3) thh_reset_pvap_(node->t, &node->fi);
    const th_fluid* f = node->fluid;
    const double p = *node->p;
    if (f->aeropt == 3 || ((f->scavtype == 2 || f->scavtype == 3) && p <= f->pvaph))
        return Polytropic(f, f->rhovap, p, *node->t, f->pvaph);
    return f->scavtype == 1 ? rbtfrhovapor_(node) : 1.0;
}

double tfhgas_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    // The enthalpy is linear in temperature and equals href at tref.
    return f->cpair * (*node->t - f->tref) + f->href;
}

double tfdxunode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    // A fluid hook replaces the whole built-in rate law.
    if (f->nfn_dxu) return f->nfn_dxu(node);
    const double xueq = tfxueq_(node), xu = *node->xu, xg = *node->xg;
    if (f->dyn_mode == 1) {
        double d = xueq - xu;
        // Below pvaph, dissolved gas that the liquid share can no longer hold is released at
        // kReleaseRate.
        if (*node->p < f->pvaph) {
            if (d == 0.0) return 0.0;
            // For example, phivap = 0.5 and xg = 0.01 give liquidShare = 0.495 * 0.5 = 0.495.
            const double liquidShare = (1.0 - tfphivap_(node)) * (1.0 - xg);
            if (xg - xu > liquidShare) return kReleaseRate * (xg - liquidShare - xu);
        }
        // A positive gap toward equilibrium relaxes with time constant aeratau, and a negative gap
        // relaxes with disstau.
        if (d > 0.0) return d / f->aeratau;
        if (d < 0.0) return d / f->disstau;
        return 0.0;
    }
    // Both pressures are divided by 1e5 before the expression sees them; the temperature is passed
    // as stored.
    double vars[5] = {*node->p / 1e5, tfpsat_(node) / 1e5, xu, xueq, *node->t};
    // The aeration expression is used when xu is at or below equilibrium, and the dissolution
    // expression is used otherwise.
    int h = xueq - xu >= 0.0 ? f->dynaera_ind : f->dyndiss_ind;
    double value = 0.0;
    expeval_(&h, vars, &value);
    return value;
}

double tfdthetadpid_(double* id) { return tfdthetadp_(tfgetnode_(id)); }
double tfdxuid_(double* id) { return tfdxunode_(tfgetnode_(id)); }
double tfhoffsetid_(double* id) { return tfgetnode_(id)->fluid->h_offset; }

double tfrhogaspti_(double* p, double* t, int* fi) { return AtPoint<tfrhogas_>(p, t, fi); }
double tfrhovappti_(double* p, double* t, int* fi) { return AtPoint<tfrhovap_>(p, t, fi); }

}  // extern "C"
