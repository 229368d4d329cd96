// Accessor pairs of the fluid record: tf_get_<field>_(record) and
// tf_set_<field>_(record, value).  Plain record operations: no index check,
// no side effect; the text setters keep a copy of the given text.
#pragma once

#include "properties/liquid_fluid.h"

// Each name expands through a declaring macro into one getter and one setter on the record; adding
// a name here declares its pair.
#define THH_DOUBLE_FIELDS(X)                                                                  \
    X(ambt) X(xair) X(gamma) X(rgamma) X(muair) X(psat) X(pvaph) X(pvapl) X(muvap) X(mvap)   \
    X(rhoair) X(rhovap) X(rhoref) X(degree) X(p0) X(t0) X(vs0) X(mu0) X(cp0) X(lam0)          \
    X(pmin) X(pmax) X(tmin) X(tmax)                                                            \
    X(vst) X(vst2) X(vsp) X(vspt) X(vsp2) X(vsp2t) X(vsp2t2) X(vspt2) X(vsp3) X(vsp3t)        \
    X(vsp3t2)                                                                                  \
    X(ht) X(ht2) X(ht3) X(hp) X(hpt) X(hp2) X(hp2t) X(hp2t2) X(hpt2) X(hp3) X(hp3t) X(hp3t2)  \
    X(hp4) X(hp4t) X(hp4t2)                                                                    \
    X(mup) X(mupt) X(mut) X(mut2) X(mup2) X(mup2t) X(mup2t2) X(mupt2) X(mup3) X(mup3t)        \
    X(mup3t2) X(mut3) X(mupt3) X(mup2t3) X(mup3t3)                                             \
    X(cpt) X(cpt2) X(cpp) X(cppt) X(cpp2) X(cpp2t) X(cpp3) X(cpp3t) X(cpp4) X(cpp4t)          \
    X(lamt) X(lamt2) X(lamp) X(lampt) X(lamp2) X(lamp2t) X(lamp2t2) X(lampt2) X(lamp3)        \
    X(lamp3t) X(lamp3t2)                                                                       \
    X(rhob) X(alph) X(A) X(B1) X(B2) X(B3) X(B4) X(cporcs00) X(cporcs0t) X(cporcs0t2)         \
    X(cpair) X(cpvap) X(lambdaair) X(lambdavap) X(xmair) X(aeratau) X(disstau)                \
    X(p0eos) X(t0eos) X(p0cporcs) X(t0cporcs) X(pref) X(tref) X(href) X(sref)

// The same scheme for integer fields, including runtime handles such as visc_ind, lam_ind and
// gamma_ind.
#define THH_INT_FIELDS(X)                                                                     \
    X(bdftype) X(cporcs) X(visctype) X(viscdata) X(visc_ind) X(lamdata) X(lam_ind)            \
    X(gamma_ind) X(is_userd) X(init_rhoref) X(pvaph2T) X(pvapl2T) X(scavtype) X(thh_mode)     \
    X(inittemp) X(isentropic_temp_ind) X(aeropt)

// Texts whose getter carries the trailing underscore.
#define THH_TEXT_FIELDS(X) X(visc_str) X(lam_str) X(dynaera_str) X(dyndiss_str)

extern "C" {
// For example, X(ambt) yields double tf_get_ambt_(th_fluid* r) and void tf_set_ambt_(th_fluid* r,
// double v).
#define THH_DECL_DOUBLE(f) double tf_get_##f##_(th_fluid* r); void tf_set_##f##_(th_fluid* r, double v);
#define THH_DECL_INT(f) int tf_get_##f##_(th_fluid* r); void tf_set_##f##_(th_fluid* r, int v);
// Text getters return the record's own pointer; setters take a const text.
#define THH_DECL_TEXT(f) char* tf_get_##f##_(th_fluid* r); void tf_set_##f##_(th_fluid* r, const char* v);
// The expansions sit inside extern "C", so every accessor has C linkage and its name appears
// exactly as built by the macro.
THH_DOUBLE_FIELDS(THH_DECL_DOUBLE)
THH_INT_FIELDS(THH_DECL_INT)
THH_TEXT_FIELDS(THH_DECL_TEXT)
#undef THH_DECL_DOUBLE
#undef THH_DECL_INT
#undef THH_DECL_TEXT
// The vapour-pressure law texts: getters without the trailing underscore.
char* tf_get_pvaph2T_str(th_fluid* r);
char* tf_get_pvapl2T_str(th_fluid* r);
// The setters of the two vapour-pressure law texts keep the trailing underscore, unlike their
// getters.
void tf_set_pvaph2T_str_(th_fluid* r, const char* v);
void tf_set_pvapl2T_str_(th_fluid* r, const char* v);
}
