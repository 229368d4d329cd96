// Heat-transfer library: external-convection correlations, gravity, the
// convective-exchange submodels THGCV2 and THGCV0, the effectiveness-NTU
// routines of heat exchangers, the finned-surface correlations, moist air
// against a cooled wall and the enclosure correlations.
//
// Every argument is passed by address; reals are doubles, integers 32-bit.
#pragma once

#include <cstdint>

extern "C" {
// ---- external convection (Nu written through the last argument) ----
void Nu_extconv_forced_cyl_(double* Pr, double* Re, double* Nu);
void Nu_extconv_free_cyl_(double* Pr, double* Ra, double* Nu);
void Nu_extconv_forced_plate_(double* Pr, double* Re, double* Nu);
// beta in radians (0: fluid above a horizontal wall, pi: below); the two
// temperatures only say which side is warmer; r is the ratio of the
// horizontal-plate length (area over perimeter) to the caller's length.
void Nu_extconv_free_plate_(double* Pr, double* Ra, double* beta, double* tFluid, double* tWall, double* r,
                            double* Nu);
void th_Nu_extconv_forced_cyl_(double* Pr, double* Re, double* Nu);
void th_Nu_extconv_free_cyl_(double* Pr, double* Ra, double* Nu);
void th_Nu_extconv_forced_plate_(double* Pr, double* Re, double* Nu);
void th_Nu_extconv_free_plate_(double* Pr, double* Ra, double* beta, double* tFluid, double* tWall, double* r,
                               double* Nu);

// ---- gravity (process-wide) ----
double getgravity_(void);
void setgravity_(double* g);
void get2Dgravity_(double* g);
void set2Dgravity_(double* g);
void set2DgravityMode_(int32_t* mode);
void get3Dgravity_(double* g);
void set3Dgravity_(double* g);
void set3DgravityMode_(int32_t* mode);

// ---- convective exchange ----
void thgcv2in_(int32_t* inst, double* rp, int32_t* ip, char** tp, double* rs, int32_t* is);
void thgcv2_(int32_t* inst, double* dh1, double* t1, double* t2, double* Re, double* Pr, double* Gr, double* NuFree,
             double* NuForced, double* hconv, double* rp, int32_t* ip, char** tp, double* rs, int32_t* is);
void thgcv0in_(int32_t* inst, double* rp, int32_t* ip, char** tp, double* rs, int32_t* is);
void thgcv0_(int32_t* inst, double* dh1, double* t1, double* Re, double* Pr, double* Gr, double* NuFree,
             double* NuForced, double* hconv, double* rp, int32_t* ip, char** tp, double* rs, int32_t* is);

// ---- effectiveness-NTU ----
// Problem kinds: 0 two finite streams, 1 the first stream of infinite
// capacity (Cmin = C2), 2 the second (Cmin = C1).  R1, R2, Rw may be null.
int32_t NTU_calculations_(int32_t* kind, double* T1, double* C1, double* R1, double* T2, double* C2, double* R2,
                          double* Rw, double* NTU, double* Cmin, double* Cr, double* Qmax);
int32_t NTU_efficiency2_(int32_t* kind, int32_t* relation, double* NTU, double* Cr, double* in1, double* q1,
                         double* C1, double* in2, double* q2, double* C2, double* inAlt, double* gain,
                         int32_t* table, int32_t* print, double* eff);
int32_t NTU_efficiency_(int32_t* kind, int32_t* relation, double* NTU, double* Cr, double* in1, double* q1,
                        double* C1, double* in2, double* q2, double* C2, double* inAlt, int32_t* table,
                        double* eff);
int32_t NTU_thermometric_effi_(double* C1, double* C2, double* eff, double* eff1, double* eff2);

// ---- finned surfaces ----
// coef: a, m, n of Nu = a Re^m Pr^n; table: Nu of Re.
void Nu_extconv_simple_(double* coef, double* Pr, double* Re, int32_t* table, double* j, double* Nu);
// Selectors 0 to 7; finType: fin family and variant; geometry: eleven
// values; tables: three handles.  Dh and Re are rewritten by selector 4.
// Returns 1 when a limitation was reported, else 0.
int32_t moist_wall_hconv_(double* G, double* lambda, double* mu, double* cp, double* Dh, double* hImposed,
                          double* NuImposed, double* NuFloor, double* coef, int32_t* selector, int32_t* finType,
                          double* geometry, int32_t* tables, double* ReUpper, double* ReLower, double* F,
                          double* Re, double* Pr, double* Nu, double* j, double* h, int32_t* once);

// ---- moist air against a cooled wall (Pa, K, kg/kg dry air, W) ----
void moist_wall_inlet_conditions_(double* T, double* p, double* x, double* G, double* D, double* rho, double* cp,
                                  double* lambda, double* mu, double* velocity, double* Re, double* Pr);
int32_t moist_wall_conv_cond3_(double* Tin, double* p, double* xin, double* qm, double* Tw, double* A, double* D,
                               double* Af, double* b, double* c, double* hImposed, double* NuImposed,
                               double* NuFloor, double* coef, int32_t* selector, int32_t* finType,
                               double* geometry, int32_t* tables, double* ReUpper, double* ReLower, double* F,
                               double* velocity, double* Re, double* Pr, double* Nu, double* j, double* hc,
                               double* Q, double* hOut, double* xOut, double* xsW, double* mc, double* mch,
                               double* etaF, int32_t* once);
// coef: a, m, n and the Nusselt floor.
void moist_wall_conv_cond2_(double* Tin, double* p, double* xin, double* qm, double* Tw, double* A, double* D,
                            double* Af, double* b, double* c, double* coef, double* velocity, double* Re,
                            double* Pr, double* hc, double* Q, double* hOut, double* xOut, double* xsW, double* mc,
                            double* mch, double* etaF);
void moist_wall_conv_cond_(double* Tin, double* p, double* xin, double* G, double* Tw, double* A, double* D,
                           double* Af, double* b, double* c, double* coef, double* qm, double* velocity, double* Re,
                           double* Pr, double* hc, double* Q, double* Tout, double* xOut, double* rhOut,
                           double* xsW, double* mc, double* mch, double* etaF, int32_t* status);
int32_t moist_fwall_feffic_(double* Tin, double* p, double* xin, double* G, double* Tw, double* A, double* D,
                            double* Af, double* b, double* c, double* F, double* NuImposed, double* hImposed,
                            int32_t* selector, double* qm, double* velocity, double* hc, double* Q, double* Tout,
                            double* xOut, double* rhOut, double* xsW, double* mc, double* mch, double* etaF,
                            int32_t* once);

// ---- enclosures ----
int32_t th_cyl_enclosure_viewFactor_(double* D1, double* D2, double* l, double* F);
double th_enclosure_tauCrit_(double* A);
int32_t th_cyl_enclosure_lambdaRatio_(double* Pr, double* Ra, double* Di, double* L, double* ratio);
double th_enclosure_Nu_(double* Pr, double* Ra, double* tau, double* tauCrit, double* A);
void ReinitStaticVariables(int code, int arg);
}
