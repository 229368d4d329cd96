// Extended corresponding states (ECS) transport: a fluid's state is mapped
// onto a conformal state of a reference fluid that has composite transport
// correlations and a Helmholtz equation of state; the reference's excess
// viscosity and residual conductivity there are scaled back, and a dilute-gas
// and an internal-energy part come from the fluid's own Lennard-Jones values.
// Also the transport-model selection of a medium, the attachment of the
// reference data and the pool-boiling estimate.
#pragma once

#include <cstdint>

struct TPF_MEDIA;
struct TPF_EOS_HELMHOLTZ;

constexpr int TPF_ECS_RECORDS = 31;
constexpr int TPF_ECS_RECORD_SIZE = 31;

// Memo of the transfer function: its results and the (T, rho) they belong to.
struct TRANSP_ECS_MEMORY {
    double t0, rho0, f, h;
    double f_i[5];
    double h_i[5];
    double key_t, key_rho;
    int32_t unused;
    // Work counters: transfer computations (memo misses) and conformal solves.
    int64_t computations;
    int64_t solves;
};

struct TPF_TRNSP_ECS_DATA {
    double p_max;    // kPa
    double t_min;    // K
    double t_max;    // K
    double rho_max;  // mol/dm3
    double sigma;    // nm
    double eps_k;    // K
    double spare;
    TRANSP_ECS_MEMORY* memory;
    double dilute_factor;
    int32_t n_psi;
    double* psi;
    int32_t n_fint;
    double* fint;
    int32_t n_chi;
    double* chi;
    TPF_EOS_HELMHOLTZ* reference;
};

extern "C" {
TPF_TRNSP_ECS_DATA* tpf_create_TPF_TRNSP_ECS_DATA_instance(void);
// The cached record of an ECS kind (0..30), built on first use; none for a
// kind out of range or not present.  The reference index comes from the table.
TPF_TRNSP_ECS_DATA* tpf_init_transport_ecs(int kind, int* referenceIndex);
// The compiled-in record (31 values), or none when absent.
const double* tpf_trn_ecsinfo_record(int kind);
void tpf_free_TPF_TRNSP_ECS_DATA_instance(TPF_TRNSP_ECS_DATA* record);
TRANSP_ECS_MEMORY* tpf_create_TRANSP_ECS_MEMORY_instance(void);

double shapefactor_(int n, const double* c, double x);
int tpf_conformal_td_(TPF_EOS_HELMHOLTZ* reference, double* rho0, double* T0, double alphaR, double Z);
void transfer_function_ecs_(TPF_MEDIA* media, double T, double rho, double* T0, double* rho0, double* f, double* h,
                            double* fi, double* hi);
double mu_ecs_(TPF_MEDIA* media, double rho, double T);
double lam_ecs_(TPF_MEDIA* media, double rho, double T, double lambdaCrit);

// Model selection: 0; TPF_TRANSPORT_REFUSED after a message when the medium
// cannot have the model (a type or kind that is not listed, a reference code
// that is not listed, a constituent whose models the mixture rules cannot
// use) - the initialisation then refuses the medium; TPF_TRANSPORT_ABSENT
// after a message when a record the model needs is not in this build - the
// medium keeps its thermodynamics and a transport call stops.
enum { TPF_TRANSPORT_REFUSED = 2, TPF_TRANSPORT_ABSENT = 3 };
int media_init_mu(TPF_MEDIA* media, int type, int kind);
int media_init_lambda(TPF_MEDIA* media, int type, int kind);
int media_init_lambda_crit(TPF_MEDIA* media, int type, int kind);
int media_init_reference_transport_ecs_data(TPF_MEDIA* media, int kind, int* lambdaKind, int* muKind);
int media_mixture_init_reference_transport_ecs_data(TPF_MEDIA* media, int* lambdaKind, int* muKind);
TPF_EOS_HELMHOLTZ* create_and_init_helmholtz_reference(int code, int databaseIndex);
// Copies a mixture's validity domain (the medium's four limits, its highest
// pressure in Pa) into the head of its own ECS record (kPa); nothing for a
// medium that does not own its record.
void tpf_mixture_ecs_domain(TPF_MEDIA* media);
// Fills the missing pool-boiling data; 0, or 2 after a message when the
// medium has no saturation lookup or surface tension to estimate from.
int media_calculate_missing_VDI_data(TPF_MEDIA* media);
}

// Builds a record from values laid out as `trn_ecsinfo` (reads beyond
// length give 0); the caller owns it.  The reference index goes to *referenceIndex.
TPF_TRNSP_ECS_DATA* tpf_ecs_from_record(const double* values, int length, int* referenceIndex);
// Reduced residual Helmholtz energy and compressibility factor of a medium
// from its property routines; false when its kind has no formulation built
// (the selection leaves such a medium without corresponding-states transport).
bool tpf_transport_residual(TPF_MEDIA* media, double rho, double T, double* alphaR, double* Z);
// Whether the medium's kind has the formulation that gives its residual
// energy and compressibility factor.
bool tpf_has_residual(const TPF_MEDIA* media);
// Releases the transport records a medium owns (its memo, a mixture's ECS
// record and enhancement record).
void tpf_release_media_transport(TPF_MEDIA* media);
