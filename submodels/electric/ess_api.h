// Battery library: the law routines the battery cell is assembled from.
//
// Every law that depends on a user characteristic ("filename or expression")
// has a set-up routine, called once by the initialiser, that turns the texts
// into expression-or-table objects whose handles go into the instance's
// integer store, and an evaluation routine called at every model evaluation.
// Set-up routines return 1, or 0 after one message on the error stream;
// evaluation routines return 1, or 0 after one message.
//
// Passing: modes, integer settings, N and texts by value, everything else by
// address (as the generated model calls them).  Characteristic inputs:
//   electrical laws            ("soc", "Temp", "I")     in %, degC, A
//   open-circuit voltage       ("soc") or ("soc", "Temp")
//   operating limits           ("soc", "Temp")
//   ageing ratios              ("sohc") / ("sohr")
//   ageing rates               ("soc", "I", "Temp", "sohc" or "sohr")
//   dynamic ageing             ("soc"), ("I") or ("Temp"), one input each
#pragma once

#include <cstdint>

extern "C" {
// ---- shared helpers ----
// Declares a discontinuity of the battery library (disloc_ with 1).
void essdisloc_(void);
// Sign-preserving power: x^p for x >= 0, -((-x)^p) otherwise.
double powESS_(double x, double p);

// ---- open-circuit voltage, hysteresis, entropic coefficient ----
// Slots 12 .. 18: ocv, charge ocv, discharge ocv, entropic coefficient,
// linearised dU/dT splines of the plain, charge and discharge curves.
int32_t ESSInitOCV3_(int32_t hysteresis, int32_t entropic, const char* ocv, const char* ocvc, const char* ocvd,
                     const char* dUdT, const char* ocv2, const char* ocvc2, const char* ocvd2, int32_t interp,
                     int32_t otherMode, int32_t socMode, int32_t discHandling, int32_t cubicMode, int32_t* s12,
                     int32_t* s13, int32_t* s14, int32_t* s15, int32_t* s16, int32_t* s17, int32_t* s18);
// T in degC, I the reference cell current (A), Q in Ah, width in %.
int32_t ESSOCV3_(int32_t hysteresis, int32_t entropic, int32_t transition, double* Imin, double* width, double* Tref,
                 double* soc, double* T, double* I, double* xhyst, double* Q, double* faradeff, int32_t* s12,
                 int32_t* s13, int32_t* s14, int32_t* s15, int32_t* s16, int32_t* s17, int32_t* s18, int32_t* s0,
                 double* dxhyst, double* ocv, double* ocvc, double* ocvd, double* dUdT, double* ocveq);
// Builds a linear spline of dU/dT from a 2-D (soc, Temp) table; nothing for
// an expression.  spline receives the handle (-1 when none is built).
int32_t ESS_dUdT_linearized_disc2_(const char* text, int32_t* object, char** names, int32_t* nNames,
                                   int32_t* discFlag, char** units, int32_t* spline);

// ---- impedances and faradic efficiency ----
int32_t ESSInitOhmicR2_(int32_t mode, const char* r, const char* rc, const char* rd, int32_t interp, int32_t linMode,
                        int32_t discHandling, int32_t cubicMode, int32_t* s19, int32_t* s20, int32_t* s21);
int32_t ESSOhmicR2_(int32_t mode, int32_t transition, double* Imin, double* soc, double* T, double* I, int32_t* s19,
                    int32_t* s20, int32_t* s21, int32_t* s0, double* Rohm, double* Rohmc, double* Rohmd);
int32_t ESSInitChargeTransfer2_(int32_t mode, const char* r, const char* c, int32_t interp, int32_t linMode,
                                int32_t discHandling, int32_t cubicMode, int32_t* sR, int32_t* sC);
int32_t ESSChargeTransfer2_(int32_t mode, double* soc, double* T, double* I, int32_t* sR, int32_t* sC, double* Rct,
                            double* Cct);
// rTexts, cTexts: N texts each; rSlots, cSlots: N slots each.
int32_t ESSInitDiffusion3_(int32_t mode, int32_t N, const char* dssr, const char* dtc, const char* rwlp,
                           const char* wlp, const char* whp, char** rTexts, char** cTexts, int32_t interp,
                           int32_t linMode, int32_t discHandling, int32_t cubicMode, int32_t* s22, int32_t* s23,
                           int32_t* s24, int32_t* s25, int32_t* s26, int32_t* rSlots, int32_t* cSlots);
int32_t ESSDiffusion3_(int32_t mode, int32_t N, double* soc, double* T, double* I, int32_t* s22, int32_t* s23,
                       int32_t* s24, int32_t* s25, int32_t* s26, int32_t* rSlots, int32_t* cSlots, double* dssr,
                       double* dtc, double* rwlp, double* wlp, double* whp, double* Rdiff, double* Cdiff);
int32_t ESSInitfaradeff_(int32_t mode, const char* text, int32_t interp, int32_t linMode, int32_t discHandling,
                         int32_t cubicMode, int32_t* s11);
int32_t ESSfaradeff_(int32_t transition, double* Imin, double* soc, double* T, double* I, int32_t* s11, int32_t* s0,
                     double* faradeff);

// Warburg reduction.
int32_t warsburg_from_simplified_(double* dssr, double* dtc, double* wlp, double* rwlp, double* whp);
int32_t RC_from_warsburg_(int32_t N, double* wlp, double* rwlp, double* whp, double* Rdiff, double* Cdiff);
double eigen_value_i(int32_t N, int32_t i, double b, double r);
double capacitor_i(int32_t N, int32_t i, double c, double r, double Rinf, double b);
double nij_Bij_on_dij(int32_t N, int32_t i, int32_t j, double c, double r);

// ---- ageing ----
// texts: capacity ratio, ohmic, charge-transfer and diffusion resistance
// ratios, capacity and resistance ageing rates.
int32_t ESSInit_C_and_R_aging_ratios2_(int32_t ageing, int32_t influence, int32_t sohcSetting, int32_t sohrSetting,
                                       const char* ratioQ, const char* ratioRohm, const char* ratioRct,
                                       const char* ratioRdiff, const char* rateC, const char* rateR, int32_t interp,
                                       int32_t linMode, int32_t discHandling, int32_t cubicMode, int32_t* s1,
                                       int32_t* s2, int32_t* s3, int32_t* s4, int32_t* s5, int32_t* s6);
int32_t ESS_C_and_R_aging_ratios2_(int32_t ageing, int32_t influence, int32_t sohcSetting, int32_t sohrSetting,
                                   double* tau, double* Ifilt, double* dIfilt, double* soc, double* I, double* T,
                                   double* sohc, double* sohr, double* eolQ, double* eolRohm, double* eolRct,
                                   double* eolRdiff, int32_t* s1, int32_t* s2, int32_t* s3, int32_t* s4, int32_t* s5,
                                   int32_t* s6, double* dsohc, double* dsohr, double* ratioQ, double* ratioRohm,
                                   double* ratioRct, double* ratioRdiff, double* dsohcvar, double* dsohrvar);
int32_t QTN_ESS_DynAgingInit2_(int32_t* s8, const char* bcal, int32_t* s10, const char* eacal, int32_t* s9,
                               const char* zcal, int32_t* s7, const char* bcyc, int32_t sideReaction, int32_t* sSR0,
                               const char* bcycSR, int32_t* sSR1, const char* alphaSR, int32_t* sSR2,
                               const char* betaSR, int32_t* sSR3, const char* zSR, int32_t interp, int32_t linMode,
                               int32_t discHandling, int32_t cubicMode);
int32_t QTN_ESS_DynAging3_(double* Q, double* Qloss, double* dQloss, double* crateMin, double* qlossMin, double* I,
                           double* Ifilt, double* dIfilt, double* tau, double* T, double* soc, int32_t* s8,
                           double* Bcal, int32_t* s10, double* Eacal, int32_t* s9, double* zcal, int32_t* s7,
                           double* BcycA, double* EaCyc, double* alphaCyc, double* zCyc, int32_t* sideReaction,
                           int32_t* sSR0, double* BcycSR, int32_t* sSR1, double* alphacycSR, int32_t* sSR2,
                           double* betacycSR, int32_t* sSR3, double* zcycSR, int32_t* resistanceAgeing,
                           double* drgain, double* aCal, double* bCal, double* aCyc, double* bCyc);

// ---- thermal runaway, self-discharge, venting (always 1) ----
int32_t QTN_ESS_TR_positive_(double h, double A, double Ea, double n, double m, double g, double* xpos, double* T,
                             double* dxpos, double* Phipos, double* dnpos);
int32_t QTN_ESS_TR_negative_(double h, double A, double Ea, double n, double m, double g, double z0, double* xneg,
                             double* zsei, double* T, double* dxneg, double* dzsei, double* Phineg, double* dnneg);
int32_t QTN_ESS_TR_sei_(double h, double A, double Ea, double n, double m, double g, double* xsei, double* T,
                        double* dxsei, double* Phisei, double* dnsei);
int32_t QTN_ESS_TR_electrolyte_(double h, double A, double Ea, double n, double m, double g, double* xelec, double* T,
                                double* dxelec, double* Phie, double* dnelec);
int32_t QTN_ESS_TR_selfdischarge_(double A, double Ea, double* Q, double* T, double* U, double* Itr, double* Phiec);
// ventstate: the discrete state (0 closed, 1 open), as a double.
int32_t QTN_ESS_TR_venting_(double* Mg, double* Pamb, double* gamma, double* Av, double* Vh, double* P0, double* Pb,
                            double* T, double* nsei, double* nneg, double* npos, double* nelec, double* nvent,
                            double* dnsei, double* dnneg, double* dnpos, double* dnelec, double* ventstate,
                            int32_t* machState, double* P, double* M, double* Pvent, double* Tvent, double* Vvent,
                            double* dnvent, double* Phivent);

// ---- operating limits ----
int32_t ESSInitLimits_(const char* iHigh, const char* iLow, const char* uHigh, const char* uLow, int32_t interp,
                       int32_t linMode, int32_t discHandling, int32_t cubicMode, int32_t* sIHigh, int32_t* sILow,
                       int32_t* sUHigh, int32_t* sULow);
// Returns 0 after a message, 2 when a limit has just become exceeded, else 1.
int32_t ESSLimits2_(double* soc, double* T, double* I, double* U, double* socLow, double* socHigh, double* TLow,
                    double* THigh, int32_t* sILow, int32_t* sIHigh, int32_t* sULow, int32_t* sUHigh,
                    int32_t* fSocLow, int32_t* fSocHigh, int32_t* fTLow, int32_t* fTHigh, int32_t* fILow,
                    int32_t* fIHigh, int32_t* fULow, int32_t* fUHigh, double* imin, double* imax, double* umin,
                    double* umax);

// ---- auxiliary routines ----
int32_t QTN_ESSInitPmax_(const char* text, int32_t* interp, int32_t* discHandling, int32_t* handle);
int32_t QTN_ESS_Pmaxeval_(double* soc, double* Temp, double* tpulse, int32_t* handle, double* Pmax);
int32_t QTN_ESS_SOC_UCAP_(double* U, double Umax, double* soc);
// Charge redistribution of an ultracapacitor ladder element k (0-based):
// u: the two branch voltages; C, q: ladder capacitances and charges; elems
// (out): CP1, CP2, RP1, RP2; du (out): the two branch voltage derivatives;
// dq: ladder derivatives (element k receives the branch currents).
int32_t QTN_ESS_ChRep_UCAP_(double* Rs, double* U, double CP1, double CP2, double RP1, double RP2, double kCP1,
                            double kCP2, double kRP1, double kRP2, int32_t k, double* u, double* C, double* q,
                            double* I, double* elems, double* du, double* dq, double* losses);
// Equal-element diffusion ladder: R, C (out) N values each; u the element
// voltages, du (out) their derivatives; uRest (out) the voltage left across
// the end resistance Rend.
int32_t QTN_ESS_RC_diff_UCAP_(double* U, double* T, double* I, double capa0, double K, double RTref, double gamma,
                              double Tref, double Rend, int32_t N, double* R, double* C, double* u, double* du,
                              double* uRest, double* losses);
int32_t QTN_ESS_dUcell_(double a, double b, double c, double* out);
// out1 = 100 q / p, out2 = 100 - r; 0 without output when p is 0.
int32_t ESSdod_(double* p, double* q, double* r, double* out1, double* out2);

// ---- the battery cell ESSBATCA01 ----
// Initialiser: instance, parameter slices, integer store, then the variables
// that take initial values in declared order (null when absent; deltaUdiff
// points to N doubles) and four further arguments that are not read.
void essbatca01in_(int32_t* n, double* rp, int32_t* ip, char** tp, int32_t* is, double* soc, double* U,
                   double* Ifilt, double* xhyst, double* xpos, double* xneg, double* xsei, double* zsei,
                   double* xelec, double* npos, double* nneg, double* nsei, double* nelec, double* nvent,
                   double* ventstate, double* sohc, double* sohr, double* Qloss, double* rgain, double* deltaUct,
                   double* deltaUdiff, void*, void*, void*, void*);
// Run function (128 arguments): instance, ports V1, I2, dh, T3, the
// variables in declared order with each state as (value, derivative) and
// each optional output as (wanted flag, address), null where absent; then
// the parameter slices, the integer store, the evaluation flag (not read)
// and the time (used in messages).
void essbatca01_(int32_t* n, double* V1, double* I2, double* dh, double* T3, double* soc, double* dsoc, double* U,
                 double* dU, double* I, double* Icellref, double* Ifilt, double* dIfilt, double* Q, double* faradeff,
                 double* xhyst, double* dxhyst, double* ocv, double* ocvc, double* ocvd, double* ocveq, double* dUdT,
                 double* Rohm, double* Rohmc, double* Rohmd, double* Rct, double* Cct, double* dssr, double* dtc,
                 double* rwlp, double* wlp, double* whp, double* Rdiff, double* Cdiff, double* Phipos, double* Phineg,
                 double* Phisei, double* Phie, double* Phivent, double* Phiec, double* Itr, double* xpos,
                 double* dxpos, double* xneg, double* dxneg, double* xsei, double* dxsei, double* zsei, double* dzsei,
                 double* xelec, double* dxelec, double* npos, double* dnpos, double* nneg, double* dnneg,
                 double* nsei, double* dnsei, double* nelec, double* dnelec, double* nvent, double* dnvent, double* P,
                 double* ventstate, double* Pvent, double* Tvent, double* Vvent, double* M, double* fracQtr,
                 double* sohc, double* dsohc, double* sohr, double* dsohr, double* dsohcvar, double* dsohrvar,
                 double* ratioQ, double* ratioRohm, double* ratioRct, double* ratioRdiff, double* Bcal, double* zcal,
                 double* Eacal, double* BcycA, double* BcycSR, double* alphacycSR, double* betacycSR, double* zcycSR,
                 double* dQlossvar, double* drgainvar, double* Qloss, double* dQloss, double* rgain, double* drgain,
                 double* deltaUhyst, double* deltaUohm, double* deltaUct, double* ddeltaUct, double* deltaUct2,
                 double* deltaUdiff, double* ddeltaUdiff, double* deltaUdifftotal, double* deltaUtotal,
                 double* Phifaradeff, double* PhidUdT, double* Phihyst, double* Phiohm, double* Phict,
                 double* Phidiff, double* Phitr, double* imin, double* imax, double* umin, double* umax,
                 double* powerRSelec, double* powerCelec, int32_t* wantRS, double* optPowerRS, int32_t* wantC,
                 double* optPowerC, int32_t* wantActRS, double* actRSelec, int32_t* wantActC, double* actCelec,
                 double* rp, int32_t* ip, char** tp, int32_t* is, int32_t* flag, double* time);
}
