// Extended corresponding states: the ECS record, the conformal solver, the
// memoised transfer function and the viscosity and conductivity operations.
#include "twophase/tpf_transport_ecs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/messages.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_system.h"

namespace {

// The dilute factor is compared with this marker after truncation to int.
constexpr int kMissing = static_cast<int>(TPF_DB_MISSING);
// Caps the conformal iteration; the solver never runs more passes than this.
constexpr int kMaxIterations = 50;

// Reads a count at *pos and then that many values, advancing *pos past both. The count is clamped
// to between 0 and the number of entries left after it: a count of 3 with one entry left reads 1.
// Indices outside the array read as 0, and at least one double is always allocated, so the list
// pointer is never null, even for an empty list.
double* readList(const double* v, int length, int* pos, int32_t* count) {
    auto at = [&](int i) { return (i >= 0 && i < length) ? v[i] : 0.0; };
    const int n = std::clamp(static_cast<int>(at(*pos)), 0, std::max(0, length - *pos - 1));
    ++*pos;
    auto* a = static_cast<double*>(std::calloc(static_cast<size_t>(std::max(n, 1)), sizeof(double)));
    if (!a) MemoryError("InitGlobalTPFECS");
    for (int i = 0; i < n; ++i) a[i] = at((*pos)++);
    *count = n;
    return a;
}

// The medium's memo: its own, or the record's (a mixture's bare record).
TRANSP_ECS_MEMORY* memoOf(TPF_MEDIA* media) {
    // A medium's own memo takes priority; otherwise the memo stored on the shared ECS record is
    // used.
    if (media->transport_owned.ecs_memory) return media->transport_owned.ecs_memory;
    return media->ecs_data->memory;
}

struct ConformalStart {
    double t, rho;  // K, mol/dm3
};

// Gas-like state: plain critical-point scaling suffices.
bool gasLike(double z, double R, ConformalStart s, double pc, double rhoc) {
    // Gas-like means Z above 0.3, an ideal-gas pressure estimate R Z T rho below 1.1 times the
    // reference critical pressure, and a density below the reference critical density.
    return z > 0.3 && R * z * s.t * s.rho < 1.1 * pc && s.rho < rhoc;
}

// Dilute-gas viscosity of the fluid from its own Lennard-Jones values, in
// micro Pa s.
double diluteStar(const TPF_MEDIA* media, const TPF_TRNSP_ECS_DATA* e, double T) {
    // Chapman-Enskog dilute-gas form 0.026692 sqrt(M T) / (sigma^2 Omega), with Omega from
    // `omega3_` at T / (eps/k), multiplied by the record's dilute factor.
    return e->dilute_factor * 0.026692 * std::sqrt(media->molar_mass_g * T) /
           (e->sigma * e->sigma * omega3_(T / e->eps_k));
}

}  // namespace

extern "C" {

TPF_TRNSP_ECS_DATA* tpf_create_TPF_TRNSP_ECS_DATA_instance(void) {
    auto* r = static_cast<TPF_TRNSP_ECS_DATA*>(std::calloc(1, sizeof(TPF_TRNSP_ECS_DATA)));
    if (!r) MemoryError("InitGlobalTPFECS");
    // The -1 values mark fields not yet read from a record; calloc leaves every list pointer and
    // the reference EOS null.
    r->p_max = r->t_min = r->t_max = r->rho_max = -1.0;
    r->sigma = r->eps_k = r->spare = r->dilute_factor = -1.0;
    r->n_psi = r->n_fint = r->n_chi = -1;
    return r;
}

TRANSP_ECS_MEMORY* tpf_create_TRANSP_ECS_MEMORY_instance(void) {
    auto* m = static_cast<TRANSP_ECS_MEMORY*>(std::malloc(sizeof(TRANSP_ECS_MEMORY)));
    if (!m) MemoryError("Init_TPF_TranspEcs_memory");
    // Keys of -1 make the first transfer-function call recompute for any physical T and rho.
    m->t0 = m->rho0 = m->f = m->h = -1.0;
    for (int i = 0; i < 5; ++i) m->f_i[i] = m->h_i[i] = -1.0;
    m->key_t = m->key_rho = -1.0;
    m->unused = -1;
    m->computations = m->solves = 0;
    return m;
}

void tpf_free_TPF_TRNSP_ECS_DATA_instance(TPF_TRNSP_ECS_DATA* r) {
    if (!r) return;
    std::free(r->psi);
    std::free(r->fint);
    std::free(r->chi);
    // The reference EOS is reset before it is freed so that its own allocations are released too.
    if (r->reference) {
        tpf_reset_TPF_EOS_HELMHOLTZ_instance(r->reference);
        std::free(r->reference);
    }
    std::free(r->memory);
    std::free(r);
}

TPF_TRNSP_ECS_DATA* tpf_init_transport_ecs(int kind, int* referenceIndex) {
    // Out-of-range kinds and kinds without a database record give nullptr. The reference index is
    // always read from the database record, even when the cached record is reused.
    if (kind < 0 || kind >= TPF_ECS_RECORDS) return nullptr;
    const double* v = tpf_trn_ecsinfo_record(kind);
    if (!v) return nullptr;
    if (referenceIndex) *referenceIndex = static_cast<int>(v[4]);
    // One record per kind is cached in the ECS cache family; every medium of that kind shares it,
    // and `releaseEcs` frees it at system end.
    void*& slot = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_TRANSPORT_ECS) + kind];
    if (!slot) slot = tpf_ecs_from_record(v, TPF_ECS_RECORD_SIZE, nullptr);
    return static_cast<TPF_TRNSP_ECS_DATA*>(slot);
}

// Horner evaluation of c0 + c1 x + ... + c(n-1) x^(n-1); for n <= 0 the result is 0. Example: n =
// 3, c = {1, 2, 3}, x = 2 gives (3*2 + 2)*2 + 1 = 17.
double shapefactor_(int n, const double* c, double x) {
    double s = 0.0;
    for (int i = n - 1; i >= 0; --i) s = s * x + c[i];
    return s;
}

// Newton iteration in (tau, delta) on the reference EOS so that its residual Helmholtz energy
// equals alphaR and delta times its delta derivative equals Z - 1. *T0 and *rho0 are written only
// on convergence; otherwise they keep the caller's start values.
int tpf_conformal_td_(TPF_EOS_HELMHOLTZ* ref, double* rho0, double* T0, double alphaR, double Z) {
    TPF_EOS_HELMHOLTZ_DATA* s = ref->data;
    TPF_EOS_HELMHOLTZ_MEMORY* m = ref->memory;
    double tau = s->t_red / *T0, delta = *rho0 / s->rho_red;
    for (int it = 0; it < kMaxIterations; ++it) {
        const double a = Alphar_(s, m, delta, tau);
        const double ad = dAlphar_dDelta_(s, m, delta, tau);
        const double add = d2Alphar_dDelta2_(s, m, delta, tau);
        const double A = delta * ad, B = delta * delta * add;
        // 1 + 2A + B is proportional to dp/drho at constant T, so a negative value means a
        // mechanically unstable state. Above the critical density the density is raised by 4%;
        // otherwise tau is lowered by 4%, which raises T.
        if (1.0 + 2.0 * A + B < 0.0) {
            if (s->rho_red * delta > s->rho_crit) delta *= 1.04;
            else tau *= 0.96;
            continue;
        }
        const double r1 = alphaR - a, r2 = (Z - 1.0) - A;
        bool found = std::fabs(r1) + std::fabs(r2) < 1e-7;
        if (!found) {
            // Jacobian rows: row 1 is the derivative of alpha_r with respect to tau and delta; row
            // 2 is the derivative of delta times its delta derivative. The step solves J (dt, dd)
            // = (r1, r2) by Cramer's rule.
            const double j11 = dAlphar_dTau_(s, m, delta, tau), j12 = ad;
            const double j21 = delta * d2Alphar_dTaudDelta_(s, m, delta, tau), j22 = j12 + delta * add;
            const double det = j11 * j22 - j21 * j12;
            double dt, dd;
            // For a near-singular Jacobian, it takes a fixed 5% step that raises tau and lowers
            // delta.
            if (std::fabs(det) < 1e-16) {
                dt = 0.05 * tau;
                dd = -0.05 * delta;
            } else {
                dt = (r1 * j22 - r2 * j12) / det;
                dd = (r2 * j11 - r1 * j21) / det;
            }
            // Each step is clipped to 20% of the current value: tau = 1 with dt = 0.5 moves only
            // to 1.2.
            tau += std::copysign(std::min(std::fabs(dt), 0.2 * tau), dt >= 0.0 ? 1.0 : -1.0);
            delta += std::copysign(std::min(std::fabs(dd), 0.2 * delta), dd >= 0.0 ? 1.0 : -1.0);
            found = std::fabs(dt) + std::fabs(dd) < 1e-12;
        }
        if (found) {
            *T0 = s->t_red / tau;
            *rho0 = s->rho_red * delta;
            return 0;
        }
    }
    return 0;
}

// Results are memoised on the exact (T, rho) pair, and any difference recomputes them. The fi and
// hi arrays, when given, need max(n, 1) elements; the callers here pass five.
void transfer_function_ecs_(TPF_MEDIA* media, double T, double rho, double* T0, double* rho0, double* f, double* h,
                            double* fi, double* hi) {
    TPF_TRNSP_ECS_DATA* e = media->ecs_data;
    TRANSP_ECS_MEMORY* mem = memoOf(media);
    const int n = std::clamp(media->n_constituents, 0, TPF_MAX_CONSTITUENTS);
    if (T != mem->key_t || rho != mem->key_rho) {
        ++mem->computations;
        const TPF_EOS_HELMHOLTZ_DATA* r = e->reference->data;
        const double rhoM = rho / media->molar_mass_g;
        double alpha = 0.0, z = 0.0;
        // If the medium has no residual formulation, alpha and z stay 0. Z = 0 then fails the
        // gas-like test, so the solver runs with alphaR 0 and Z 0.
        tpf_transport_residual(media, rho, T, &alpha, &z);
        // The start scales T and the molar density by critical ratios: T = 300 with reference Tc
        // 374.21 and medium Tc 304.128 starts at t0 = 369.13 K.
        ConformalStart s{T * r->t_crit / media->t_crit, rhoM * r->rho_crit / media->rho_crit};
        mem->t0 = s.t;
        mem->rho0 = s.rho;
        const double R = media->gas_constant;
        if (gasLike(z, R, s, r->p_crit, r->rho_crit)) {
            mem->f = media->t_crit / r->t_crit;
            mem->h = r->rho_crit / media->rho_crit;
        } else {
            ++mem->solves;
            tpf_conformal_td_(e->reference, &mem->rho0, &mem->t0, alpha, z);
            // f = T / T0 and h = rho0 / rho, the ratios the viscosity and conductivity scalings
            // use.
            mem->f = T / mem->t0;
            mem->h = mem->rho0 / rhoM;
        }
        // A pure fluid has no constituents, so element 0 receives the overall f and h and the copy
        // loop below copies that one element.
        if (n == 0) {
            mem->f_i[0] = mem->f;
            mem->h_i[0] = mem->h;
        }
        for (int i = 0; i < n; ++i) {
            TPF_MEDIA* c = media->constituents[i];
            ConformalStart si{T * c->t_crit / media->t_crit, rhoM * c->rho_crit / media->rho_crit};
            // In the gas-like case a constituent's factors are scaled from the mixture's f and h
            // by critical ratios instead of being solved.
            if (gasLike(z, R, si, c->p_crit, c->rho_crit)) {
                mem->f_i[i] = mem->f * c->t_crit / media->t_crit;
                mem->h_i[i] = mem->h * media->rho_crit / c->rho_crit;
            } else {
                ++mem->solves;
                tpf_conformal_td_(c->eos_helmholtz, &si.rho, &si.t, alpha, z);
                mem->f_i[i] = mem->f * si.t / T;
                mem->h_i[i] = mem->h * rhoM / si.rho;
            }
        }
        mem->key_t = T;
        mem->key_rho = rho;
    }
    *T0 = mem->t0;
    *rho0 = mem->rho0;
    *f = mem->f;
    *h = mem->h;
    for (int i = 0; i < std::max(n, 1); ++i) {
        if (fi) fi[i] = mem->f_i[i];
        if (hi) hi[i] = mem->h_i[i];
    }
}

double mu_ecs_(TPF_MEDIA* media, double rho, double T) {
    const TPF_TRNSP_ECS_DATA* e = media->ecs_data;
    // rho in kg/m3 divided by the molar mass in g/mol gives mol/dm3, the unit of the conformal
    // start.
    const double rhoM = rho / media->molar_mass_g;
    double t0, rho0, f, h, fi[5], hi[5];
    transfer_function_ecs_(media, T, rho, &t0, &rho0, &f, &h, fi, hi);
    const double psi = shapefactor_(e->n_psi, e->psi, rhoM / media->rho_crit);
    const double dEta0 = mu_comp_B2_(media->mu_data, t0, rhoM * h * psi);
    const double m0 = e->reference->data->molar_mass_g;
    const double fEta = std::sqrt(f * media->molar_mass_g / m0) * std::pow(h, -2.0 / 3.0);
    // The scaled reference residual part is added to the fluid's own dilute part, which is
    // converted from micro Pa s to Pa s.
    return fEta * dEta0 + 1e-6 * diluteStar(media, e, T);
}

double lam_ecs_(TPF_MEDIA* media, double rho, double T, double lambdaCrit) {
    const TPF_TRNSP_ECS_DATA* e = media->ecs_data;
    const double rhoM = rho / media->molar_mass_g;
    const double M = media->molar_mass_g, R = media->gas_constant;
    double t0, rho0, f, h, fi[5], hi[5];
    transfer_function_ecs_(media, T, rho, &t0, &rho0, &f, &h, fi, hi);
    const double chi = shapefactor_(e->n_chi, e->chi, rhoM / media->rho_crit);
    const double m0 = e->reference->data->molar_mass_g;
    const double fLam = std::sqrt(f * m0 / M) * std::pow(h, -2.0 / 3.0);
    const double dLam0 = thc_residual(media->lambda_data->coeffs, t0, rhoM * h * chi);
    const double etaStar = diluteStar(media, e, T);
    // 0.015 / 4 equals 15/4 times 1e-3, the translational dilute conductivity factor applied to
    // eta* R / M.
    const double lTr = 0.015 * R * etaStar / (4.0 * M);
    // The molar ideal cp is the molar ideal cv from `ideal_cv0_` times M/1000, plus R.
    const double cp0 = ideal_cv0_(media, T) * M * 0.001 + R;
    const double lInt = etaStar * shapefactor_(e->n_fint, e->fint, T) / M * (cp0 - 2.5 * R);
    const double background = fLam * dLam0 + lTr + lInt;
    // The critical contribution is capped at the background, so the result is at most twice the
    // background: lambdaCrit 0.05 with background 0.02 gives 0.04.
    return background + std::min(lambdaCrit, background);
}

}  // extern "C"

TPF_TRNSP_ECS_DATA* tpf_ecs_from_record(const double* v, int length, int* referenceIndex) {
    // A null or short record reads as zeros, so it yields zero limits and three empty lists.
    auto at = [&](int i) { return (v && i >= 0 && i < length) ? v[i] : 0.0; };
    TPF_TRNSP_ECS_DATA* r = tpf_create_TPF_TRNSP_ECS_DATA_instance();
    r->t_min = at(0);
    r->t_max = at(1);
    r->p_max = at(2);
    r->rho_max = at(3);
    if (referenceIndex) *referenceIndex = static_cast<int>(at(4));
    // A dilute factor marked missing becomes 1, which leaves the Lennard-Jones dilute viscosity
    // unscaled.
    r->dilute_factor = static_cast<int>(at(5)) == kMissing ? 1.0 : at(5);
    r->sigma = at(6);
    r->eps_k = at(7);
    r->spare = at(8);
    int pos = 9;
    // After the nine fixed fields, the record holds three counted lists in the order fint, psi,
    // chi, each being a count followed by its values.
    r->fint = readList(v, length, &pos, &r->n_fint);
    r->psi = readList(v, length, &pos, &r->n_psi);
    r->chi = readList(v, length, &pos, &r->n_chi);
    return r;
}

bool tpf_has_residual(const TPF_MEDIA* media) {
    // Kind 6 reports a residual here regardless of its mixture data; `tpf_transport_residual` adds
    // that check.
    switch (media->eos_kind) {
        case 1: return media->eos_mbwr != nullptr;
        case 3: return media->eos_helmholtz && media->eos_helmholtz->data;
        case 5: return media->eos_pr != nullptr;
        case 6: return true;
        default: return false;
    }
}

// On false, *alphaR and *Z are left untouched, so callers must initialise them.
bool tpf_transport_residual(TPF_MEDIA* media, double rho, double T, double* alphaR, double* Z) {
    // Every kind gives its residual energy and Z through the property
    // routines; a kind without its formulation gives none.
    if (!tpf_has_residual(media) || (media->eos_kind == 6 && !media->mixture_data)) return false;
    *alphaR = tpf_fres_(media, rho, T);
    *Z = tpf_z_(media, rho, T);
    return true;
}

// The memo is always freed; the ECS record and critical data are freed only when the owned flags
// are set. The flags are cleared at the end, so a second call frees nothing again.
void tpf_release_media_transport(TPF_MEDIA* media) {
    TpfMediaTransportOwned& own = media->transport_owned;
    std::free(own.ecs_memory);
    own.ecs_memory = nullptr;
    if (own.owns_ecs_data) tpf_free_TPF_TRNSP_ECS_DATA_instance(media->ecs_data);
    if (own.owns_lambda_crit_data) std::free(media->lambda_crit_data);
    if (own.owns_ecs_data) media->ecs_data = nullptr;
    if (own.owns_lambda_crit_data) media->lambda_crit_data = nullptr;
    own.owns_ecs_data = own.owns_lambda_crit_data = 0;
}
