// Moist-air library: environmental air as dry air (gas 201) and water vapour
// (gas 202), both perfect gases of the gas library, carrying liquid water
// (liquid 203) as fog.  Pressure in Pa, temperature in K (moist_trans_ and
// th_ma_trans_ take degC), humidity ratio x in kg of water per kg of dry air,
// relative humidity in percent, specific enthalpies in J/kg measured from the
// reference state (611 Pa, 273.16 K, liquid water, vapour carrying L0).
//
// Every routine takes its arguments by address.  The library sets itself up
// lazily per system (first use, and again after each end of run).
#pragma once

#include <cstdint>

// Constants computed at set-up from the gas and liquid data.
struct MoistConstants {
    double r_da, r_wv;        // specific gas constants, J/(kg K)
    double mmol_da, mmol_wv;  // molar masses, kg/mol
    double h0_da, h0_wv;      // gas enthalpies at the reference state
    double h0_lw;             // liquid enthalpy at the reference state
    double cst_a;             // mmol_wv / mmol_da
    double cst_b;             // sqrt(cst_a)
    double cst_c;             // sqrt(cst_b)
    double cst_d;             // sqrt(8 (1 + cst_a)) / cst_c
};

// The library's record in the property slot "TH_Air" of a system.
struct THAir {
    int32_t tsatSpline;  // spline T(psat); negative only while set-up fails
    int32_t setupFlag;   // nonzero: set up again before the next use
    int32_t psatExpr;    // expression-or-table object of psat(T)
    MoistConstants k;    // the constants of the last set-up of this system
};

// Fixed library constants.
constexpr int MOIST_DA_INDEX = 201;  // gas index of dry air
constexpr int MOIST_WV_INDEX = 202;  // gas index of water vapour
constexpr int MOIST_LW_INDEX = 203;  // liquid index of liquid water
constexpr double MOIST_PREF = 611.0;     // reference pressure, Pa
constexpr double MOIST_TREFK = 273.16;   // reference temperature, K
constexpr double MOIST_TREFC = 0.01;     // reference temperature, degC
constexpr double MOIST_L0 = 2500900.0;   // latent heat at the reference state, J/kg

extern "C" {
// ---- state, set-up and saturation ----
THAir* InitGlobalTHAir(void);
void moist_init_(void);
void ResetMoistAirFlag(int code, int arg);
void moist_pressWvSatA_(double* T, double* psat);
void moist_dpressWvSatA_(double* T, double* dpsat);
void moist_tempSatK_(double* p, double* T);
int moist_ahsat_(double* p, double* T, double* xs);
void moist_dahsatdp_(double* p, double* T, double* dxsdp);
void moist_dahsatdt_(double* p, double* T, double* dxsdT);
void moist_rh_to_ah_(double* p, double* T, double* rh, double* x, int32_t* flag);
void moist_ah_to_rh_(double* p, double* T, double* x, double* rh, double* fog);
void moist_ah_to_rh2_(double* p, double* T, double* x, double* rh, double* fog, int32_t* cap);
void retrieve_data2_(double* h0_da, double* h0_wv, double* h0_lw, double* cst_a, double* pRefA,
                     double* tRefK, double* L0, int32_t* exprHandle, int32_t* da, int32_t* wv, int32_t* lw);

// ---- enthalpy, temperature, wet bulb, fog removal ----
double moist_temp_to_hspe_(double* p, double* T, double* x);
void moist_hspe_to_temp_(double* p, double* h, double* x, double* T);
void moist_tempBulb_to_ah_(double* p, double* T, double* Twb, double* x, int32_t* warned);
void moist_ah_to_tempBulb_(double* p, double* T, double* x, double* Twb);
void moist_fog_to_sat_(double* p, double* T, double* x, double* H, double* Ts, double* xsOut);
void moist_fog_to_sat_isodh_(double* p, double* qm, double* Tin, double* xin, double* Tw, double* Tout,
                             double* xout);

// ---- density, derivatives, control volumes, mixing ----
void moist_pxt_to_rhoalfa_(double* p, double* x, double* T, double* rho, double* alpha, double* cp);
void moist_drho_(double* p, double* T, double* x, double* rho, double* drdp, double* drdT, double* drdx);
void moist_dh_(double* p, double* T, double* x, double* rho, double* dhdp, double* dhdT, double* dhdx);
void moist_cvol_(double* p, double* unused, double* xin, double* hin, double* T, double* x, double* h,
                 double* qm, double* Q, double* V, double* c, double* dxdt, double* dTdt);
void moist_cvol2_(double* p, double* T, double* x, double* qm, double* pin, double* Tin, double* xin,
                  int32_t* n, double* c, double* Q, double* V, double* mc, double* mch, double* dpdt,
                  double* dTdt, double* dxdt);
void moist_flow_mixer_(double* p, double* qm, double* h, double* x, int32_t* n, double* total,
                       double* toutC, double* hmix, double* xmix);

// ---- transport ----
void moist_trans_(double* p, double* t, double* x, double* mu, double* lambda);
void moist_Wilke_(double* p, double* T, double* x, double* mu, double* lambda);

// ---- entry points for submodels ----
void th_ma_pxt_to_rhoalfa_(double* p, double* x, double* T, double* rho, double* alpha, double* cp);
void th_ma_cvol_(double* p, double* unused, double* xin, double* hin, double* T, double* x, double* h,
                 double* qm, double* Q, double* V, double* c, double* dxdt, double* dTdt);
void th_ma_cvol2_(double* p, double* T, double* x, double* qm, double* pin, double* Tin, double* xin,
                  int32_t* n, double* c, double* Q, double* V, double* mc, double* mch, double* dpdt,
                  double* dTdt, double* dxdt);
void th_ma_flow_mixer_(double* p, double* qm, double* h, double* x, int32_t* n, double* total,
                       double* toutC, double* hmix, double* xmix);
double th_ma_temp_to_hspe_(double* p, double* T, double* x);
void th_ma_hspe_to_temp_(double* p, double* h, double* x, double* T);
void th_ma_tempBulb_to_ah_(double* p, double* T, double* Twb, double* x, int32_t* warned);
void th_ma_ah_to_tempBulb_(double* p, double* T, double* x, double* Twb);
void th_ma_ah_to_rh_(double* p, double* T, double* x, double* rh, double* fog);
void th_ma_ah_to_rh2_(double* p, double* T, double* x, double* rh, double* fog, int32_t* cap);
void th_ma_trans_(double* p, double* t, double* x, double* mu, double* lambda);
void th_ma_fog_to_sat_(double* p, double* T, double* x, double* h, double* Ts, double* xsOut);
void th_ma_rh_to_ah_(double* p, double* T, double* rh, double* x, double* h, int32_t* flag);
int th_ma_ahsat_(double* p, double* T, double* xs);

// Smooth maximum of a and b with relative width w.
double th_smooth_(double* a, double* b, double* w);
}
