// Medium record: one fluid as the property routines see it (pure fluid,
// pseudo-pure blend or multi-fluid mixture), with the constants of its
// formulation, its equation-of-state object, its transport and
// surface-tension data, pool-boiling reference data and eleven property slots.
#pragma once

#include <cstdint>

struct TPF_EOS_PR;
struct TPF_EOS_MBWR;
struct TPF_EOS_HELMHOLTZ;
struct TPF_MIXTURE_DATA;
struct TPF_MUCOMP_DATA;
struct TPF_LAMBDA_DATA;
struct TPF_TRNSP_ECS_DATA;
struct TPF_SIGMA_DATA;
struct TPF_MEDIA;

// Property slots: (medium, density kg/m3, temperature K).
using TpfStateSlot = double (*)(TPF_MEDIA*, double rho, double T);
// (medium, density, temperature, viscosity) -> critical enhancement.
using TpfLambdaCritSlot = double (*)(TPF_MEDIA*, double rho, double T, double mu);
// (medium, density, temperature, enhancement) -> conductivity.
using TpfLambdaSlot = double (*)(TPF_MEDIA*, double rho, double T, double enhancement);
// (medium, temperature, density) -> vapour density, liquid density, pressure.
using TpfSatSlot = void (*)(TPF_MEDIA*, double T, double rho, double* rhoVap, double* rhoLiq, double* p);

struct TRANSP_ECS_MEMORY;
struct TpfMixTransportPairs;
// Transport records of one medium, released with it: its own memo of the
// corresponding-states transfer function (a cached ECS record is shared by the
// media of one fluid, the memo is not), and whether the medium owns its
// `ecs_data` and `lambda_crit_data` (mixtures build their own).
struct TpfMediaTransportOwned {
    TRANSP_ECS_MEMORY* ecs_memory;
    int32_t owns_ecs_data;
    int32_t owns_lambda_crit_data;
    // A mixture's binary transport interaction tables (none: no interaction).
    TpfMixTransportPairs* mix_pairs;
};

constexpr int TPF_MEDIA_NAME_LEN = 512;
constexpr int TPF_MAX_CONSTITUENTS = 5;

struct TPF_MEDIA {
    char name[TPF_MEDIA_NAME_LEN];
    int32_t medium_id;             // database index, blend id or 1521
    int32_t eos_kind;              // 1 MBWR, 3 Helmholtz, 5 Peng-Robinson, 6 mixture; 0 none
    double h_offset;               // J/kg
    double s_offset;               // J/(kg K)
    double molar_mass;             // kg/mol
    double molar_mass_g;           // g/mol
    double gas_constant;           // J/(mol K)
    double specific_gas_constant;  // J/(kg K)
    double acentric_factor;
    double unused_dbl[2];
    double additive_ratio;         // mass of liquid additive per mass of fluid; <= 0: none
    double additive_viscosity;     // Pa s
    double p_max;                  // Pa
    double t_min;                  // K
    double t_max;                  // K
    double rho_max;                // mol/dm3
    double t_crit;                 // K
    double p_crit;                 // kPa
    double rho_crit;               // mol/dm3
    double p_triple;               // Pa
    double t_triple;               // K
    double rho_triple;             // kg/m3
    int32_t n_constituents;
    TPF_MEDIA* constituents[TPF_MAX_CONSTITUENTS];  // owned
    double* mole_fractions;                         // owned, n_constituents values
    int32_t lambda_model;
    int32_t mu_model;
    TPF_MIXTURE_DATA* mixture_data;  // owned
    TPF_EOS_PR* eos_pr;              // owned
    TPF_EOS_MBWR* eos_mbwr;          // owned
    TPF_EOS_HELMHOLTZ* eos_helmholtz;  // owned
    void* cp0_data;                  // root cache
    TPF_LAMBDA_DATA* lambda_data;    // root cache
    void* lambda_crit_data;          // root cache
    TPF_MUCOMP_DATA* mu_data;        // root cache
    TPF_TRNSP_ECS_DATA* ecs_data;
    const TPF_SIGMA_DATA* sigma_data;  // compiled-in record
    int32_t unused_int;
    double boiling_q0;               // W/m2
    double boiling_alpha0;           // W/(m2 K)
    double boiling_c1;
    double boiling_a1, boiling_a2, boiling_a3;
    double boiling_c2;
    double boiling_b1, boiling_b2, boiling_b3;
    TpfStateSlot p;
    TpfStateSlot dpdv;
    TpfStateSlot dpdt;
    TpfStateSlot dudv;
    TpfStateSlot dudt;
    TpfStateSlot cv;
    TpfStateSlot cp;
    TpfStateSlot mu;
    TpfLambdaSlot lambda;
    TpfLambdaCritSlot lambda_crit;
    TpfSatSlot sat_from_trho;
    TpfMediaTransportOwned transport_owned;
};

extern "C" {
// A new blank medium (allocation failure ends the run).
TPF_MEDIA* tpf_create_TPF_MEDIA_instance(void);
// Releases what the medium owns, then makes it blank.
void tpf_reset_TPF_MEDIA_instance(TPF_MEDIA* media);
// Sets the additive ratio (element 27) or the additive viscosity (element 45)
// of the medium with that number; 2 with a message for any other element.
int setPropsTPF_(int* mediumNumber, int* elementId, double* value);
// Critical or branch-end value of the medium's saturation lookup (items 10,
// 11, 12, 20, 21, 22); nothing is written for another item or kind.
void tpf_media_get_data(int mediumNumber, int item, double* value);
}

// Writes the blank values (the constants of the formulation, the model types,
// the pool-boiling data and the conductivity slots keep theirs).
void tpf_reinit_media_as_blank(TPF_MEDIA* media);
