// Liquids whose properties the user supplies: the fixed entry points, and
// registration of point-style and node-style functions with their defaults.
#include "properties/liquid_api.h"

namespace {

// The fluid is looked up by index after thCreateFluidProp, and every registration below writes
// into that record.
th_fluid* Create(int index) {
    thCreateFluidProp(index);
    return tfgetfluid_(&index);
}

// Defaults of a liquid given by user functions.
void UserDefaults(th_fluid* f) {
    // thh_mode 1 means tf_create_iso_patrho_ refuses these fluids until the mode is changed.
    // aeropt 1 lets tfcreate_gamma_spline_ build its table.
    f->degree = 2;
    f->thh_mode = 1;
    f->inittemp = 1;
    f->aeropt = 1;
    f->ambt = 20;
    f->psat = 2.5e8;
    f->pmax = 2.5e8;
    f->tmin = 0;
    f->tmax = 100;
    f->rhoref = 1000;
    f->rhoair = 1.2;
    f->rhovap = 1.2;
    f->pvaph = 50000;
    f->pvapl = 40000;
    f->gamma = 1.4;
    // pmax equals psat, so the gamma grid's top (pmax - 1) stays below psat and takes its pure
    // geometric branch above pvaph.
    f->rgamma = 1.0 / 1.4;   // keeps rgamma = 1/gamma for the polytropic gas laws
    f->cpair = 1004;
    f->cpvap = 1850;
    f->lambdaair = 0.026;
    f->lambdavap = 0.017;
    f->xmair = 0.00001;
    f->aeratau = 0.001;
    f->disstau = 0.1;
    f->solub_mode = 1;
    f->solub_coef = 0.09;
    f->p0 = f->p0eos = f->p0cporcs = f->pref = 101300;
    f->tref = 20;
    f->href = 0;
    f->sref = 0;
}

}  // namespace

extern "C" {

// Only marks the record as is_userd 1: no function pointers and none of UserDefaults are set. It
// always returns 0.0.
double tfsetuserd_(int index) {
    Create(index)->is_userd = 1;
    return 0.0;
}

// UserDefaults runs after the pointers are stored and touches no pfn_ or nfn_ field, so it only
// resets the scalar settings. scavtype 2 gives these fluids the crowded gamma pressure grid.
void thhpuserd_(int index, ThPtFuncS rho, ThPtFunc aux1, ThPtFunc aux2, ThPtFuncS mu,
                ThPtFunc cp, ThPtFunc lam, ThPtFuncS bm, ThPtFunc alpha, ThPtFunc h) {
    th_fluid* f = Create(index);
    f->pfn_rho = rho;
    f->pfn_aux1 = aux1;
    f->pfn_aux2 = aux2;
    f->pfn_mu = mu;
    f->pfn_cp = cp;
    f->pfn_lam = lam;
    f->pfn_bm = bm;
    f->pfn_alpha = alpha;
    f->pfn_h = h;
    f->is_userd = 2;
    f->scavtype = 2;
    UserDefaults(f);
}

void thhpuserd2_(int index, ThPtFuncS rho, ThPtFuncS mu, ThPtFunc cp, ThPtFunc lam,
                 ThPtFuncS bm, ThPtFunc alpha, ThPtFunc h) {
    // The two-argument form registers with no auxiliary functions; aux1 and aux2 are null.
    thhpuserd_(index, rho, nullptr, nullptr, mu, cp, lam, bm, alpha, h);
}

// scavtype 0 gives node-style fluids the uniform gamma pressure grid from 1e4 Pa. The record is
// marked is_userd 3.
void thhpuserdnode_(int index, ThNodeFunc rho, ThNodeFunc mu, ThNodeFunc cp, ThNodeFunc lam,
                    ThNodeFunc bm, ThNodeFunc alpha, ThNodeFunc h, ThNodeFunc s,
                    ThNodeFunc bms, ThNodeFunc gamma, ThNodeFunc voidc) {
    th_fluid* f = Create(index);
    f->nfn_rho = rho;
    f->nfn_mu = mu;
    f->nfn_cp = cp;
    f->nfn_lam = lam;
    f->nfn_bm = bm;
    f->nfn_alpha = alpha;
    f->nfn_h = h;
    f->nfn_s = s;
    f->nfn_bms = bms;
    f->nfn_gamma = gamma;
    f->nfn_void = voidc;
    f->is_userd = 3;
    f->scavtype = 0;
    UserDefaults(f);
}

// The fixed entry points stand for the user's laws; here they return 1.
double tfuserdrho_(double*, double*, int*) { return 1.0; }
// Each fixed entry point ignores its three arguments.
double tfuserdbm_(double*, double*, int*) { return 1.0; }
double tfuserdalpha_(double*, double*, int*) { return 1.0; }
double tfuserdmu_(double*, double*, int*) { return 1.0; }
double tfuserdlam_(double*, double*, int*) { return 1.0; }
double tfuserdcp_(double*, double*, int*) { return 1.0; }
double tfuserdh_(double*, double*, int*) { return 1.0; }
double tfuserds_(double*, double*, int*) { return 1.0; }

}  // extern "C"
