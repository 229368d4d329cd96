// Records of the thermal-hydraulic liquid library: the fluid record
// `th_fluid`, the library root of the "THH_Fluid" slot, the fluid node
// `ThhNode` and the root of the "THH_Nodes" slot.
//
// Fluids are identified by their index, never by record address: the fluid
// array moves whenever a higher index is created.  Node pointers likewise
// stay valid only until the next node is created.
#pragma once

#include <cstdint>

struct ThhNode;

extern "C" {
// Point-style user functions: pressure (Pa), temperature (degC), fluid index.
using ThPtFunc = double (*)(double* p, double* t, int* fi);
// Point-style functions of density, viscosity and bulk modulus: the fourth
// argument is the fluid's cavitation model.
using ThPtFuncS = double (*)(double* p, double* t, int* fi, int* scavtype);
// Node-style user functions.
using ThNodeFunc = double (*)(ThhNode* node);
using ThNodeFreeFunc = void (*)(ThhNode* node);
using ThNodeUpdateFunc = void (*)(double* p, double* t, int* fi, double* idIn, double* idOut);
using ThUserFreeFunc = void (*)(int* fi);
using ThReservedFunc = void (*)(void);
}

struct th_fluid {
    char name[257];
    double ambt, xair, gamma, rgamma, muair, psat, pvaph, pvapl, muvap, mvap;
    double rhoair, rhovap, rhoref, degree;
    double p0, t0;
    double vs0, mu0, cp0, lam0;
    double pmin, pmax, tmin, tmax;
    double vst, vst2, vsp, vspt, vsp2, vsp2t, vsp2t2, vspt2, vsp3, vsp3t, vsp3t2;
    double ht, ht2, ht3, hp, hpt, hp2, hp2t, hp2t2, hpt2, hp3, hp3t, hp3t2, hp4, hp4t, hp4t2;
    double mup, mupt, mut, mut2, mup2, mup2t, mup2t2, mupt2, mup3, mup3t, mup3t2, mut3, mupt3,
        mup2t3, mup3t3;
    double cpt, cpt2, cpp, cppt, cpp2, cpp2t, cpp3, cpp3t, cpp4, cpp4t;
    double lamt, lamt2, lamp, lampt, lamp2, lamp2t, lamp2t2, lampt2, lamp3, lamp3t, lamp3t2;
    int32_t bdftype;
    double rhob, alph, A, B1, B2, B3, B4;
    double cporcs00, cporcs0t, cporcs0t2;
    int32_t cporcs;
    int32_t visctype, viscdata;
    char* visc_str;
    int32_t visc_ind, lamdata;
    char* lam_str;
    int32_t lam_ind, gamma_ind;
    int32_t is_defined, is_userd;
    int32_t warn_pmin, warn_pmax, warn_tmin, warn_tmax;
    int32_t lock_rho, lock_rhocav, lock_mucav, lock_cp, lock_lam, lock_bm, lock_gamma;
    int32_t init_rhoref;
    char* pvaph2T_str;
    char* pvapl2T_str;
    int32_t pvaph2T, pvapl2T;
    ThPtFuncS pfn_rho;
    ThPtFunc pfn_aux1, pfn_aux2;
    ThPtFuncS pfn_mu;
    ThPtFunc pfn_cp, pfn_lam;
    ThPtFuncS pfn_bm;
    ThPtFunc pfn_alpha, pfn_h, pfn_s;
    int32_t scavtype, thh_mode, inittemp, isentropic_temp_ind;
    double cpair, cpvap, lambdaair, lambdavap, xmair, aeratau, disstau;
    int32_t aeropt;
    void* userdata;
    ThUserFreeFunc userdata_free;
    ThNodeFunc nfn_rho, nfn_mu, nfn_cp, nfn_lam, nfn_bm, nfn_alpha, nfn_h, nfn_s, nfn_bms,
        nfn_gamma, nfn_void;
    ThNodeFunc nfn_theta, nfn_dthetadp, nfn_phivap, nfn_dphivapdp, nfn_dxu;
    ThNodeFreeFunc nfn_free;
    ThReservedFunc nfn_res1;
    ThNodeFunc nfn_xueq, nfn_ts;
    ThReservedFunc nfn_res2, nfn_res3, nfn_res4;
    ThNodeUpdateFunc nfn_update;
    ThReservedFunc nfn_res5_19[15];
    int32_t warn_gamma;
    double p0eos, t0eos, p0cporcs, t0cporcs, pref, tref, href, sref;
    double h_offset, s_offset;
    double din_a, din_b, din_c;
    int32_t solub_mode;
    double solub_coef;
    ThReservedFunc nfn_res20, nfn_res21;
    int32_t dyn_mode;
    char* dynaera_str;
    int32_t dynaera_ind;
    char* dyndiss_str;
    int32_t dyndiss_ind;
    double* volume_acc;
    double* mass_acc;
};

// Root of the "THH_Fluid" slot, one per system.
struct ThhFluidRoot {
    th_fluid* fluids;     // indices 0 .. highest; never-created records are zero
    int32_t highest;      // -1 while empty
    int32_t lowest;       // default fluid: the lowest index created; -1 while empty
    int32_t count;
    int32_t noTest;       // nonzero silences range checks, once-only warnings and reports
    int32_t refEval;      // 1 while a registration evaluates the reference density
};

struct ThhNode {
    void* userptr;
    double* p;
    double pinit;
    double* t;
    double tinit;
    double* xg;
    double xg_local;
    double* xu;
    double xu_local;
    double *dp, *dt, *dxg, *dxu;
    int32_t ts_ind;
    int32_t xu_init;
    th_fluid* fluid;
    int32_t fi;
    char name[64];
    int32_t instance;
    int32_t type;   // 0, 3 owner integrates; 1 library sets temperature; 2 point node
    int32_t rho_ok, rholiq_ok, rhogas_ok, rhovap_ok, h_ok, mu_ok, nu_ok, theta_ok;
    double p_last, t_last, xg_last, xu_last;
    double rho, rholiq, rhogas, rhovap, mu, nu, h, theta;
    double volume, mass;
};

// Root of the "THH_Nodes" slot.
struct ThhNodesRoot {
    ThhNode* nodes;
    int32_t count;
};

// Record of the "THH_RB_Props" slot: a copy of the fluid array's address.
struct ThhRbProps {
    th_fluid* fluids;
};
