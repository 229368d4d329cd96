// Entry points of the cavitation and aeration models and of the
// compressibility-law (Bode) liquid beyond those the property families call
// (liquid_props.h).  Arguments by address unless noted; pressures in Pa,
// temperatures in degC.
#pragma once

#include "properties/liquid_api.h"
#include "properties/liquid_fluid.h"

extern "C" {
// ---- models 2 and 3: registration and intermediate quantities ----
int initializeCavitationAerationModel_(int* scavtype, double* xairPercent, double* gamma,
                                       double* muair, double* pvaph, double* pvapl, double* muvap,
                                       double* mvap, double* rhoair, double* cpair, double* cpvap,
                                       double* lambdaair, double* lambdavap, const char* pvaphLaw,
                                       const char* pvaplLaw, int* aeropt, double* aeratau,
                                       double* disstau, int* index);
// Arguments by value.
void thhpusercav_(int index, int scavtype, double ambt, double pvaph, double pvapl, double mvap,
                  double muair, double muvap, double xairPercent, double gamma, double rhoair);
void cavitationparam_(ThhNode* node, double* rho, double* theta, double* dthetadp, double* phi,
                      double* dphidp, double* rhoref, double* rhovap, double* c, double* d,
                      double* e, double* f);
double tfsvapcav_(ThhNode* node);

// Temporary-node forms of the mixture functions: (p, T, fluid index) by
// address, the liquid values by value.
double tfrhocav_(double* p, double* t, int* fi, double rhol);
double tfhcav_(double* p, double* t, int* fi, double h);
double tfscav_(double* p, double* t, int* fi, double s);
double tfcpcav_(double* p, double* t, int* fi, double cp);
double tfalphacav_(double* p, double* t, int* fi, double rhol, double alpha);
double tfbmcav_(double* p, double* t, int* fi, double rhol, double b);
double tfmucav_(double* p, double* t, int* fi, double rhol, double mu);
double tflamcav_(double* p, double* t, int* fi, double lam);

// ---- model 1 (diesel cavitation) ----
double rbtfhvapcav_(ThhNode* node);
double rbtfsvapcav_(ThhNode* node);
// Vapour mass fraction of the liquid-vapour part from the liquid and vapour
// densities (by value).
double rbtfmassphivap_(ThhNode* node, double rhol, double rhov);
// Its derivatives in p and T, given the liquid and vapour densities, the
// liquid expansion coefficient and 1/Tk (by value).
void rbtfdmassphivap_(ThhNode* node, double rhol, double rhov, double alphal, double rtk,
                      double* dwdp, double* dwdt);
double rbtftscav_(ThhNode* node);
void rbtfaddcav_(ThhNode* node, double* out1, double* out2, double* out3);

// Point forms: (p, T, fluid index) by address, the liquid values by value.
double rbtfrhocav_(double* p, double* t, int* fi, double rhol);
double rbtfmucav_(double* p, double* t, int* fi, double rhol, double mu);
double rbtflamcav_(double* p, double* t, int* fi, double lam);
double rbtfalphacav_(double* p, double* t, int* fi, double rhol, double alpha);
double rbtfbmcav_(double* p, double* t, int* fi, double rhol, double b);
double rbtfcpcav_(double* p, double* t, int* fi, double cp);
double rbtfhcav_(double* p, double* t, int* fi, double h);
double rbtfscav_(double* p, double* t, int* fi, double s);

// ---- compressibility-law (Bode) liquid ----
void registerBodeThermodynamicProp_(double bode[7], int* cporcs, double cp[3], int* index);
// point: p, T, pmin, pmax, tmin, tmax.
int RegisterThFluidBdProp_(int* index, const char* name, double point[6], double bode[7],
                           double cp[3], int* cporcs, int* visctype, int* viscdata,
                           const char* viscosity, int* lamdata, const char* conductivity,
                           int* bdftype);
double tfbdd2rhodt2node_(ThhNode* node);
double tfbdvsnode_(ThhNode* node);
double tfbdcppnode_(ThhNode* node);
}

// The pressure guard of the cavitation models: a node pressure at or below 0
// is replaced by 0 in the caller's variable and a step reduction is
// requested; the evaluation goes on at the returned pressure.
double thh_guard_pressure(ThhNode* node);

// The pressure integral of a polytropic gas or vapour (exponent 1/gamma):
// the integral of p'^(-1/gamma) dp' from base to p, ln(p / base) for gamma 1.
double thh_pressure_integral(const th_fluid* f, double p, double base);

// The reference density of a registration, evaluated silently: for scavtype
// 0, 2 and 3 rhoref is the liquid-only density at 101300 Pa and 0 degC and
// xmair follows from it; the diesel model stores both itself during the
// density evaluation.  The caller's no-test flag is kept.
void thh_reference_density(int index);

// A node form with liquid values evaluated on a temporary node at (p, T,
// fluid index).
template <typename... Liquid>
double thh_at_point(double (*form)(ThhNode*, Liquid...), double* p, double* t, int* fi, Liquid... v) {
    ThhNode node;
    tfnodepti_(&node, p, t, fi);
    return form(&node, v...);
}
