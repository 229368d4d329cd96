// Entry points of the thermal-hydraulic liquid library.  Routines with a
// trailing underscore take every argument by address unless noted.
// Pressures are absolute in Pa, temperatures in degC.
#pragma once

#include <cstdint>

#include "properties/liquid_fluid.h"

extern "C" {
// ---- registry (library root in the "THH_Fluid" slot) ----
void InitGlobalThhPropsIfNecessary(void);
ThhFluidRoot* get_thh_props(void);                 // null while no root exists
th_fluid* thCreateFluidProp(int index);             // index by value
void ReInitThhFluidProps(int code, void** slot);
int getNumberOfThFluids(void);
th_fluid* tfgetfluid_(int* index);
int thcheckind_(int* index);
void thcheckfluid_(int* index);
double thambt_(void);
int tfgetaeropt_(int* index);
int tfWarningStatus_(int* index, int flags[4]);
int tfValidityDomainWarningWasRaised_(int* index, int previous[4]);
void registerFluidName_(const char* name, int* index);
int SetCStr(char** owned, const char* text);
th_fluid* setThFluidPtr(th_fluid* fluids);
void ReInitRbThhFluidProps(int code, void** slot);

// ---- no-test flag and reports ----
void set_no_test(int flag);                         // by value
int get_no_test(void);
void display_warning(ThhNode* node, const char* text);
void display_error_and_exit(ThhNode* node, const char* text);
void display_error_or_warning(ThhNode* node, int kind, const char* text);

// ---- settings (0 success, 2 error; 1 for the initial-temperature warning) ----
int tfsetsolubility_(int* law, double* coef, int* index);
int tfsetaerdyn_(int* aeropt, double* aeratau, double* disstau, int* index);
int tfsetmode_(int* index, int* mode);
int tfsetinittemp_(int* index, int* inittemp);
int tfsetdynaeradiss_(int mode, const char* aeration, const char* dissolution, int index);
int initializeTHH2Parameters_(double* ambt, int* mode, int* inittemp, int* index);

// ---- volume and mass totals ----
void tfinit_volume_(double* total, int* index);
void tfinit_mass_(double* total, int* index);
void tfadd_volume_(double* volume, int* index);
void tfadd_mass_(double* mass, int* index);
void tfadd_vmnode_(ThhNode* node, int* index);

// ---- registration from a fluid-characteristic array (arguments by value) ----
void RegisterThFluidProp_(const double* data, const char* name, int index, int scavtype);
void tf_set_name_(th_fluid* f, const char* name);
char* tf_get_name_(th_fluid* f);

// ---- fluid lookups ----
double tfgetambt_(int* fi);
int tfgetinittemp_(int* fi);
int tfgetmode_(int* fi);
double tfgetxmgas_(int* index);
void thh_reset_psat_(double* psat, int* index);

// ---- nodes (root in the "THH_Nodes" slot) ----
ThhNode* GetThhNode(int position);                  // by value
ThhNode* tfgetnode_(double* id);
double* tfnodepti_(ThhNode* node, double* p, double* t, int* fi);
double* tfnodeptix_(ThhNode* node, double* p, double* t, int* fi, double* xg, double* xu);
void tfregisternode_(double* p, double* t, int* fi);
void tfregisternode2_(double* p, double* t, double* xg, double* xu, int* fi, int type,
                      double* id, int* expectedAeropt, int* xuInit, int* status,
                      const char* name, int instance);
void tfregisternode2f_(double* p, double* t, double* xg, double* xu, int* fi, int* type,
                       double* id, int* expectedAeropt, int* xuInit, int* status);
void tfsetnodeadd_(double* id, double* p, double* t, double* xg, double* xu, double* dp,
                   double* dt, double* dxg, double* dxu);
double tfexportnode_(double* p, double* t, double* xg, double* xu, double* id);
double tfexportnode2_(double* p, double* t, double* xg, double* xu, double* id);
void tfnodeupdate_(double* p, double* t, int* fi, double* idIn, double* idOut);
void tfcheckcompfp_(ThhNode* node);
void tftisonode_(ThhNode* node);
void tfmanagetemp_(double* p, double* t, double* pinit, double* tinit, int* fi);
void tfmanagetemps_(int* fi);
void tfmanagetemps2_(void);
double tfxueq_(ThhNode* node);
double tfxueqid_(double* id);
void tfenableState_(double* state);
void tfdisableState_(double* state);
void tfcheckfluidpointers(void);
void tffreethhnodes(int code, void** slot);
int tfcreate_isentropic_temp_node_(ThhNode* node);

// Node accessors.
double tfnode_get_p_(ThhNode* node);
double tfnode_get_t_(ThhNode* node);
double tfnode_get_xg_(ThhNode* node);
double tfnode_get_xu_(ThhNode* node);
th_fluid* tfnode_get_fluid_(ThhNode* node);
int tfnode_get_fi_(ThhNode* node);
int tfnode_get_instance_(ThhNode* node);
double tfnode_get_pinit_(ThhNode* node);
double tfnode_get_tinit_(ThhNode* node);
void* tfnode_get_userptr_(ThhNode* node);
char* tfnode_get_name_(ThhNode* node);
void tfnode_set_dp_(ThhNode* node, double v);
void tfnode_set_dt_(ThhNode* node, double v);
void tfnode_set_dxg_(ThhNode* node, double v);
void tfnode_set_dxu_(ThhNode* node, double v);
void tfnode_set_userptr_(ThhNode* node, void* ptr);
double tfxgnode_(ThhNode* node);
double tfxunode_(ThhNode* node);
double tfxgid_(double* id);
double tfxuid_(double* id);
int tffinodeid_(double* id);
double tfpid_(double* id);
double tftid_(double* id);

// ---- dissolved gas and vapour fraction ----
double tfpolyorder9_(double* x);
double tfderivpolyorder9_(double* x);
double tfpolyorder7(double x);          // P7, evaluated in line by the theta function
double tfderivpolyorder7_(double* x);
double tfpsat_(ThhNode* node);
double tftheta_(ThhNode* node);
double tfdthetadp_(ThhNode* node);
double tfphivap_(ThhNode* node);
double tfdphivapdp_(ThhNode* node);
double tfgetxgas_(ThhNode* node);
double tfthetaid_(double* id);
double tfpsatid_(double* id);
double tfthetapti_(double* p, double* t, int* fi);
double tfphipti_(double* p, double* t, int* fi);

// ---- validity check and liquid-only density ----
int thcheckptnode_(ThhNode* node);
int thcheckpt_(double* p, double* t, int* fi);
double tfrholiqonlynode_(ThhNode* node);
double tfrholiqonlypti_(double* p, double* t, int* fi);

// ---- user-defined liquids (arguments by value) ----
double tfsetuserd_(int index);
void thhpuserd_(int index, ThPtFuncS rho, ThPtFunc aux1, ThPtFunc aux2, ThPtFuncS mu,
                ThPtFunc cp, ThPtFunc lam, ThPtFuncS bm, ThPtFunc alpha, ThPtFunc h);
void thhpuserd2_(int index, ThPtFuncS rho, ThPtFuncS mu, ThPtFunc cp, ThPtFunc lam,
                 ThPtFuncS bm, ThPtFunc alpha, ThPtFunc h);
void thhpuserdnode_(int index, ThNodeFunc rho, ThNodeFunc mu, ThNodeFunc cp, ThNodeFunc lam,
                    ThNodeFunc bm, ThNodeFunc alpha, ThNodeFunc h, ThNodeFunc s,
                    ThNodeFunc bms, ThNodeFunc gamma, ThNodeFunc voidc);
double tfuserdrho_(double* p, double* t, int* fi);
double tfuserdbm_(double* p, double* t, int* fi);
double tfuserdalpha_(double* p, double* t, int* fi);
double tfuserdmu_(double* p, double* t, int* fi);
double tfuserdlam_(double* p, double* t, int* fi);
double tfuserdcp_(double* p, double* t, int* fi);
double tfuserdh_(double* p, double* t, int* fi);
double tfuserds_(double* p, double* t, int* fi);

// ---- isentropic temperature and the cavitation and compressibility-law models ----
double tftsnode_(ThhNode* node);
double tftspti_(double* p, double* p0, double* t0, int* fi);
double tfbdrhonode_(ThhNode* node);
double rbtfgetxgas_(ThhNode* node);
double rbtfrhocavnode_(ThhNode* node, double rhol);   // rhol by value
int thh_reset_pvap_(double* t, int* index);
}

// Library constants: the standard pressure and the gas constant times 273.15 K.
constexpr double THH_PREF = 101300.0;
constexpr double THH_RT0 = 2271.1085977049997;

// The spline-building part of the per-node isentropic-temperature builder.
int tfbuild_isentropic_temp_node(ThhNode* node);

// The one resolver of a fluid index for the entries that stop on an unknown
// one: the index itself when its record is defined, the system's default
// fluid for -1; otherwise thcheckfluid_ reports and stops.  The caller's
// variable is left as it is.
extern "C" int thh_fluid_index(const int* index);
// The record of the resolved index.
extern "C" th_fluid* thh_fluid_or_stop(const int* index);
// The same resolution for the settings and lookups that report an unknown
// fluid instead of stopping: -1 names the default fluid when the system has
// one; every other index stands for itself.
int thh_named_index(int index);
// Resolves the caller's own copy of an index in place and returns its record.
th_fluid* thh_resolve_fluid(int* index);

// Evaluates a fluid as the liquid alone: its cavitation model is 0 while the
// guard lives and is put back on every way out (a fatal stop included).  The
// record is looked up again at the end, as the array may move meanwhile.
class ThhLiquidAlone {
public:
    explicit ThhLiquidAlone(int index) : index_(index), saved_(tfgetfluid_(&index_)->scavtype) {
        tfgetfluid_(&index_)->scavtype = 0;
    }
    ~ThhLiquidAlone() {
        if (th_fluid* f = tfgetfluid_(&index_)) f->scavtype = saved_;
    }
    ThhLiquidAlone(const ThhLiquidAlone&) = delete;
    ThhLiquidAlone& operator=(const ThhLiquidAlone&) = delete;

private:
    int index_;
    int saved_;
};

// The lower-limit protocol of the laws: the value goes to llimit_ with the
// limit 0 and the fluid's state for that quantity; true when that state is -1
// afterwards (fatal for the caller).
bool thh_below_zero(double value, int32_t* state);

// Switches of a reference evaluation during a registration: the root's no-test
// and reference-evaluation flags and the fluid's init_rhoref set to 1, all put
// back on every way out (the caller's no-test value is kept, init_rhoref
// becomes 0).
class ThhReferenceEvaluation {
public:
    explicit ThhReferenceEvaluation(int index) : index_(index) {
        ThhFluidRoot* root = get_thh_props();
        callerNoTest_ = root->noTest;
        root->noTest = 1;
        root->refEval = 1;
        tfgetfluid_(&index_)->init_rhoref = 1;
    }
    ~ThhReferenceEvaluation() {
        if (ThhFluidRoot* root = get_thh_props()) {
            root->noTest = callerNoTest_;
            root->refEval = 0;
        }
        if (th_fluid* f = tfgetfluid_(&index_)) f->init_rhoref = 0;
    }
    ThhReferenceEvaluation(const ThhReferenceEvaluation&) = delete;
    ThhReferenceEvaluation& operator=(const ThhReferenceEvaluation&) = delete;

private:
    int index_;
    int callerNoTest_ = 0;
};
