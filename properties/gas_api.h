// Gas library: the registry of gases by 1-based index, the gas record, its
// laws (NASA heat-capacity/enthalpy/entropy and transport), the property
// functions at (p in Pa, T in K), the cubic equations of state with their
// residual properties, the user-defined gas entry points and the mixture
// record with its transport mixing rules.
#pragma once

#include <cstdint>
#include <vector>

// Universal gas constant of the library, J/mol/K.
constexpr double SAG_RGAS = 8.3145;

// One nine-coefficient NASA set (dimensionless, divided by r).
struct CphsCoeffs {
    double c[9];
};

// One transport set: E = A ln T + B/T + C/T^2 + D.
struct TransportCoeffs {
    double A, B, C, D;
};

// Equation-of-state parameters of a cubic equation.
struct EosParams {
    double a, b, m, Tc;
};

// A piecewise law: nsets = intervals + 2, bounds = nsets - 1 temperatures.
template <class Set>
struct GasLaw {
    int32_t nsets = 0;
    std::vector<double> bounds;
    std::vector<Set> sets;
};

// The heat-capacity law.  A refitted mixture's law runs wider than the domain
// where all its species hold; that domain {Tmin, Tmax, Tmid} is kept here
// (empty: the domain follows from the bounds).
struct CphsLaw : GasLaw<CphsCoeffs> {
    std::vector<double> domain;
};

// Mixture record owned by a mixture's gas record; arrays owned as listed.
struct MIXTURE_DATA {
    int32_t reserved;
    int32_t speciesCount;
    int32_t* species;
    double* pairScale;
    double* pairMassRatio;
    double* moleFractions;
    double* massFractions;
    double* moleFractionStorage;
    double* massFractionStorage;
    int32_t spareIndex1;
    int32_t liquidActive;
    int32_t spareIndex2;
    int32_t* liquidFluid;
    int32_t liquidSlot;
    double* speciesGasConstant;
    double* speciesMolarMass;
    double* liquidEnthalpy;
    double* liquidEntropy;
    void* liquidLink;
    double* work[8];
    int32_t* indexStorage;
    double* pairScaleStorage;
    double* pairMassRatioStorage;
};

constexpr int SAG_NAME_LEN = 512;
constexpr int SAG_DESC_LEN = 514;

// The gas record of one index.
struct TpGas {
    char name[SAG_NAME_LEN + 1];
    char description[SAG_DESC_LEN + 1];
    int32_t instance;
    int32_t kind;             // 0 free slot; 1, 2, 4, 5, 10..15
    int32_t index;
    double M;                 // molar mass, kg/mol
    double r;                 // specific gas constant, J/kg/K
    double eosTmin, eosTmax;  // equation-of-state validity domain, K
    EosParams eos;
    CphsLaw cphs;
    GasLaw<TransportCoeffs> lambda;
    double lambda1[5];        // single-range conductivity law
    GasLaw<TransportCoeffs> mu;
    double mu1[5];            // single-range viscosity law
    double hform;             // enthalpy of formation
    int32_t exprHandle;
    int32_t cpOrigin;
    int32_t eosKind;          // 0 perfect, 1..4 cubic, 99 user-defined, -1 blank
    int32_t medium;           // two-phase medium number (kind 5)
    double omega;             // acentric factor
    double lastP, lastT, lastV;  // specific-volume cache
    MIXTURE_DATA* mixture;
};

// Registry root, one per system in the slot "PN_Gas_Props".
struct GasPropsRoot {
    std::vector<TpGas> gases;  // element i-1 holds gas i
    int32_t count;
    int32_t minWarnings;
    int32_t maxWarnings;
    int32_t firstIndex;
    double lbda;
    double logLbda;
    int32_t defaultLbda;
};

// Process-wide options of the real-gas volume solver.
struct RGOpts {
    int32_t initialised;
    int32_t cacheDisabled;
    double seriesThreshold;
};

extern "C" {
// ---------------------------------------------------------------- registry
void InitGlobalPropsIfNecessary(void);
GasPropsRoot* sag_get_root_(void);  // the current system's root, or null
TpGas* get_tp_gas_(int* index);
int getFirstTpGasId_(void);
TpGas* sag_register_blank_gas_(int index, const char* description, int instance, int kind);
TpGas* sagsetuserd_(int index);
void sagseteosuserd_(int index);
int sag_register_pn_gas_using_tpf_properties(const char* name, int index, const char* description,
                                             int instance, int medium_id, int eos_kind,
                                             int* medium_number);
void sag_reinit_eos_(const double eos[8], TpGas* gas);
void sag_reinit_all_gas_data(const double eos[8], const double* cphs, const double* mu,
                             const double* lambda, const char* name, TpGas* gas);
int get_gas_element_(int* selector, double* value, int* index);
int sagval_(int* index);
void sagck_(int* index);
int sagtyp_(int* index);
int sagIsEosPerfect_(int* index);
void ResetTpGas(TpGas* gas);
void sag_reset_gas_(int* index);
void FreeGasProps(int code, void* slot);
double sagGetLbda(void);
double sagGetLogLbda(void);
int sagSetLbda(double* value);

// ----------------------------------------------------------- NASA cp/h/s
void compute_cp_NASA_(double* T, CphsCoeffs* c, double* out);
void compute_dcpdt_NASA_(double* T, CphsCoeffs* c, double* out);
void compute_h_NASA_(double* T, CphsCoeffs* c, double* out);
void compute_s_NASA_(double* T, CphsCoeffs* c, double* out);
void sag_reinit_cphs_(const double* values, int mode, TpGas* gas);
void cast_janaf_coeff_(const double a[7], CphsCoeffs* c);
void sagrjf_(const double rec[19], int index);
int get_cphs_coeff_(double* T, CphsCoeffs** set, int* index);
void get_cphs_validity_domain_(double* Tmin, double* Tmax, double* Tmid, int* index);
double compute_standard_cp_(double* p, double* T, int* index);
double compute_standard_h_(double* p, double* T, int* index);
double compute_standard_s_(double* p, double* T, int* index);
double compute_standard_rho_(double* p, double* T, TpGas* gas);

// ------------------------------------------------------------- transport
void compute_mu_NASA_(double* T, TransportCoeffs* c, double* out);
void compute_lambda_NASA_(double* T, TransportCoeffs* c, double* out);
void sag_reinit_mu_(const double* values, TpGas* gas);
void sag_reinit_lambda_(const double* values, TpGas* gas);
double sag_mu_obsolete_v15_(TpGas* gas, double* T);
double sag_lambda_obsolete_v15_(TpGas* gas, double* T);

// ---------------------------------------------------- property functions
double sagh_(double* p, double* T, int* index);
double sags_(double* p, double* T, int* index);
double sagpc_(double* p, double* T, int* index);
double sagvc_(double* p, double* T, int* index);
double sagohr_(double* p, double* T, int* index);
double sagum_(double* p, double* T, int* index);
double sagmal_(double* p, double* T, int* index);
double sagdvdp_t_(double* p, double* T, int* index);
double sagdvdt_p_(double* p, double* T, int* index);
double sagdpdt_v_(double* p, double* T, int* index);
double sagdhdp_t_(double* p, double* T, int* index);
double sagg_(double* p, double* T, int* index);

// ------------------------------------------------ cubic equations of state
extern RGOpts opts;
int OptsRG_init(void);
void rg2_disableCache_(void);
void v_pti_(double* v, double* p, double* T, TpGas* gas);
double rgZfactor_(double* v, double* p, double* T, int* index);
double dpdt_v_(double* v, double* p, double* T, TpGas* gas);
double dvdp_t_(double* v, double* p, double* T, TpGas* gas);
double dvdt_p_(double* v, double* p, double* T, TpGas* gas);
double asound_(double* v, double* p, double* T, int* index);
double cbrt_loc(double x);

// --------------------------------------------------- residual properties
double ures_(double* v, double* p, double* T, TpGas* gas);
double hres_(double* v, double* p, double* T, TpGas* gas);
double sres_(double* v, double* p, double* T, TpGas* gas);
double Cpres_(double* v, double* p, double* T, TpGas* gas);
double dvdr_(double* v, double* p, double* T, int* index);
double dvda_(double* v, double* p, double* T, int* index);
double dvdb_(double* v, double* p, double* T, int* index);
double dhresdr_(double* v, double* p, double* T, int* index);
double dhresda_(double* v, double* p, double* T, int* index);
double dhresdb_(double* v, double* p, double* T, int* index);

// ------------------------------------------------------ user-defined gas
double tpuserdh_(double* p, double* T, int* index);
double tpuserds_(double* p, double* T, int* index);
double tpuserdcp_(double* p, double* T, int* index);
double tpuserdcv_(double* p, double* T, int* index);
double tpuserdrho_(double* p, double* T, int* index);
double tpuserdmu_(double* p, double* T, int* index);
double tpuserdlam_(double* p, double* T, int* index);
double tpuserdr_(double* p, double* T, int* index);
double tpuserddrhodp_t_(double* p, double* T, int* index);
double tpuserddrhodt_p_(double* p, double* T, int* index);
double tpuserddhdp_t_(double* p, double* T, int* index);

// ---------------------------------------------------- derived quantities
double sagsammag_(double* p, double* T, int* index);
double saggs_(double* x, double* p, double* T, int* index);
double sagcp_(double* p, double* T, int* index);
double sag_Tisentr_(double* p1, double* T, double* p2, int* index);
double sagmc_(double* x, double* p, double* T, int* index);
double sag_calc_cm_(double* p, double* T, double* rho, double* n, double* L);
double sagnosc_(double* p, double* T, int* index);
double sagZ_(double* p, double* T, int* index);
double sagun_(double* p, double* T, int* index);
double sagahpla_(double* p, double* T, int* index);
int sag_hspe_to_temp_(double* p, double* h, int* index, double* T, int* count);
int hspe_to_temp_noFog_(double* p, double* h, int* index, double* T, int* count);
void sagptck_(double* p, double* T, int* index);

// ------------------------------------------- gas definitions from records
void sagrpgp_(double cp, double cv, double mu, double lambda, const char* name, int index);
void sagrpgp3_(double cp, double cv, double mu, double lambda, double Tmin, double Tmax, int index);
void sagrgp_(const double rec[18], const char* name, int index);
void sagrrgp_(const char* name, const double eos[6], const double janaf[19], const double rec[18], int* eos_kind,
              int* index);
int sag_set_as_perfect_at_(double p, double T, TpGas* gas);
int sagrpavp_(const char* file, int* index);

// --------------------------------------------------------------- mixtures
MIXTURE_DATA* get_mixture_(int* index);
void sag_free_mixture_(MIXTURE_DATA* mix);
double sag_mixing_rule_mu_(double p, double T, const double* fractions, const int* species, int n,
                           int mixture);
double sag_mixing_rule_lam_(double p, double T, const double* fractions, const int* species, int n,
                            int mixture);
double sag_mixing_rule_a_(const double* f, const int* species, int n);
double sag_mixing_rule_b_(const double* f, const int* species, int n);
double sag_mixing_rule_w_(const double* f, const int* species, int n);
double sag_mixing_rule_enthform_(const double* f, const int* species, int n);
double sag_mixt_tc_(double a, double b, double R, int kind);
double sag_mixt_pc_(double a, double b, double R, int kind);
double sag_mixt_m_(double w, int index);
// Intersections of the species' validity ranges: 0, or 2 with a message.
int check_mixture_eos_(int* kind, double* Tmin, double* Tmax, int* index);
int check_mixture_cphs_(double* Tmin, double* Tmax, int* index);
int check_mixture_mu_(double* Tmin, double* Tmax, int* index);
int check_mixture_lambda_(double* Tmin, double* Tmax, int* index);
// Sorted breakpoints within [Tmin, Tmax]; *out is malloc'ed, the caller frees.
void ComputeMixtTempRanges(const int* counts, const double* const* bounds, int n, double Tmin, double Tmax,
                           int* count, double** out);
int sag_register_and_init_mixture_(const double* fractions, const int* species, int n, int model, int index,
                                   const char* name, int instance);
int reinit_all_gas_and_mixture_data(const double* fractions, const int* species, int n, TpGas* gas);
}
