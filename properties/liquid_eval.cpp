// Validity check of a liquid state, the lower-limit protocol of the laws and
// the density of the liquid alone.
#include <cstdio>

#include "properties/liquid_api.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

// Once-only warning of one bound: message with the bound and the time.
void BoundWarning(ThhNode* node, const char* format, double bound, int32_t* flag) {
    // The buffer holds 512 bytes, so snprintf cuts a longer message short; the format takes the
    // bound first and then the time from zeltim_().
    char buf[512];
    std::snprintf(buf, sizeof buf, format, bound, zeltim_());
    *flag = 1;
    // The flag was set just before, so the caller's test on this warn_ field is false from now on
    // and this bound is neither reported nor flagged as a discontinuity again.
    display_warning(node, buf);
    zelfprintf(stderr, "This warning will not be displayed again.\n");
}

}  // namespace

// The lower-limit protocol: the value goes to llimit_ with the limit 0 and
// the fluid's state for that quantity; true when the state is -1 afterwards.
bool thh_below_zero(double value, int32_t* state) {
    // value is a copy, so whatever llimit_ does to it never reaches the caller's number; only the
    // state written through the pointer is kept.
    double lo = 0.0;
    llimit_(&value, &lo, state);
    // The state lives in the caller's storage (for density, the fluid's lock_rho), so it carries
    // over from one call to the next.
    return *state == -1;
}

extern "C" {

int thcheckptnode_(ThhNode* node) {
    // A nonzero no-test setting is returned as it stands, not as 1, and skips the clamp, the
    // warnings and the discontinuity.
    if (const int noTest = get_no_test()) return noTest;
    // The clamp writes through the node's pointer, so the caller's temperature becomes -273.15
    // degC when it was below.
    if (*node->t < -273.15) *node->t = -273.15;
    th_fluid* f = node->fluid;
    const double p = *node->p, t = *node->t;
    // Each flag is set only for a bound whose once-only warning has not fired yet.
    const bool pmin = !f->warn_pmin && p < f->pmin;
    const bool pmax = !f->warn_pmax && p > f->pmax;
    const bool tmin = !f->warn_tmin && t < f->tmin;
    const bool tmax = !f->warn_tmax && t > f->tmax;
    // When getofg_() is nonzero, no warn_ field is set, so an out-of-range state raises the
    // discontinuity on every call.
    if (getofg_() == 0) {
        // With else-if, a call gives at most one pressure warning and one temperature warning.
        if (pmin) {
            // Pressures are held in Pa and shown in bar: a pmin of 1e5 is printed as 1.
            BoundWarning(node, "\nMinimum pressure (%g [barA]) has been reached (at time t = %g s).\n",
                         f->pmin / 1e5, &f->warn_pmin);
        } else if (pmax) {
            BoundWarning(node, "\nMaximum pressure (%g [barA]) has been reached (at time t = %g s).\n",
                         f->pmax / 1e5, &f->warn_pmax);
        }
        f = node->fluid;
        if (tmin) {
            BoundWarning(node, "\nMinimum temperature (%g [degC]) has been reached (at time t = %g s).\n",
                         f->tmin, &f->warn_tmin);
        } else if (tmax) {
            BoundWarning(node, "\nMaximum temperature (%g [degC]) has been reached (at time t = %g s).\n",
                         f->tmax, &f->warn_tmax);
        }
    }
    // The flags were computed before the warnings set their fields, so the call that warns still
    // reports the discontinuity and returns 1.
    if (pmin || pmax || tmin || tmax) {
        int32_t changed = 1;
        disloc_(&changed);
        return 1;
    }
    return 0;
}

int thcheckpt_(double* p, double* t, int* fi) {
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    return thcheckptnode_(&node);
}

double tfrholiqonlynode_(ThhNode* node) {
    th_fluid* f = node->fluid;
    // A user-defined fluid skips the cache, the tabulated law, the range check and the polynomial.
    if (f->is_userd > 0) {
        // The user tells the liquid alone from the mixture by scavtype 0.
        ThhLiquidAlone guard(node->fi);
        // is_userd 1 goes to tfuserdrho_; other values try the node function before the point
        // function and give 0 when neither is set.
        if (f->is_userd == 1) return tfuserdrho_(node->p, node->t, &node->fi);
        if (f->nfn_rho) return f->nfn_rho(node);
        if (f->pfn_rho) return f->pfn_rho(node->p, node->t, &node->fi, &f->scavtype);
        return 0.0;
    }
    // A cached liquid density is returned without any range check.
    if (node->rholiq_ok) return node->rholiq;
    if (f->bdftype > 0) return tfbdrhonode_(node);
    // The result is ignored; the call is made for the temperature clamp, the warnings and the
    // discontinuity it may raise.
    thcheckptnode_(node);
    // Offsets from the reference point of the equation of state; at p0eos and t0eos both are zero
    // and v equals vs0.
    const double th = *node->t - f->t0eos, dp = *node->p - f->p0eos;
    double v;
    // degree exactly 2.0 gives a quadratic in dp; any other degree adds cubic pressure terms and
    // squared-temperature couplings.
    if (f->degree == 2.0) {
        v = (f->vs0 + th * (f->vst + th * f->vst2)) + dp * ((f->vsp + th * f->vspt) + dp * f->vsp2);
    } else {
        v = (f->vs0 + th * (f->vst + th * f->vst2)) +
            dp * ((f->vsp + th * (f->vspt + th * f->vspt2)) +
                  dp * ((f->vsp2 + th * (f->vsp2t + th * f->vsp2t2)) +
                        dp * (f->vsp3 + th * (f->vsp3t + th * f->vsp3t2))));
    }
    // v is a specific volume; the limit protocol with lock_rho decides whether a non-positive
    // value stops the run.
    if (thh_below_zero(v, &f->lock_rho)) {
        zelfprintf(stderr, "\ndensity should be greater than zero.\n");
        // Without a submodel name the message names the fluid index instead.
        if (node->name[0]) {
            zelfprintf(stderr, "Error in submodel %s instance %d\n", node->name, node->instance);
        } else {
            zelfprintf(stderr, "\nError in Thermal-Hydraulic Fluid %d\n", node->fi);
        }
        ZelExit(1);
    }
    // Density is the reciprocal of specific volume: a v of 0.001 gives 1000.
    return 1.0 / v;
}

double tfrholiqonlypti_(double* p, double* t, int* fi) {
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    return tfrholiqonlynode_(&node);
}

}  // extern "C"
