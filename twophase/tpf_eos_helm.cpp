// Helmholtz equation-of-state layer: residual Helmholtz energy per unit mass
// through the plain reduction, the identity or the base change, and the
// state functions built on it.
#include "twophase/tpf_eos_helm.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/messages.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_sat_converged.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_system.h"

namespace {

// Every state function returns this when reduce() fails, so the failure passes through later
// arithmetic as NaN instead of stopping the run.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Base-change table: record 0 maps R236EA onto the R134A set of slot 3.
constexpr int kBaseChangeSize = 33;
// init_eos_base_change reads this record by position. [0] and [1] become tMin and tMax, [2]
// becomes pMax after scaling by 1000, and [3] becomes rhoMax. [4] to [6] give the mode, reference
// fluid and reference set, and [7] to [9] give tCrit, pCrit and rhoCrit. [10] is the molar mass
// and [11] is n_coef. [12] to [20] fill f[0..8], and [21] to [30] fill carried.
const double kBaseChangeInfo[1][kBaseChangeSize] = {
    {242.0, 500.0, 60000.0, 10.465, 4.0, 12.0, 3.0, 412.44, 3501.98, 3.70302, 152.0384, 9.0,
     0.0, 0.9073077296091552, 1.1299345910583711, -0.027510693607199994, 0.0, 2.021890554811638e-05,
     1.3335253534183662, 0.0058408830310998725, 6.415508345992224e-05,
     0.32668, 0.3794, -0.67786992, -0.52182651, 0.0113833347, 1.42369159, 0.0870214752, 0.0195298641, 0.259147,
     0.25855194856021185, 0.0, 0.0}};

// Reduced variables and their (rho, T) derivatives at one state.
struct Reduced {
    // Reduced density and reduced inverse temperature passed to the residual Alphar_ family. In
    // mode 1 they are simply rho and T.
    double delta, tau;
    // First and second derivatives of delta and tau with respect to T and rho. Any that the active
    // mode does not set stay zero.
    double tau_T, delta_T, tau_rho, delta_rho, tau_TT, delta_TT, tau_Trho, delta_Trho;
};

// Returns false when e, its data or its memory is null, when the mode is unknown, or in mode 4
// when base_change is missing; every caller then returns NaN. Zeroing r first matters because mode
// 2 leaves tau_rho, delta_T and the cross terms unset, and the general chain-rule branches rely on
// them being 0.
bool reduce(TPF_EOS_HELMHOLTZ* e, double rho, double T, Reduced* r) {
    if (!e || !e->data || !e->memory) return false;
    *r = Reduced{};
    switch (e->mode) {
        // Identity mode leaves every derivative at zero, even though d(delta)/d(rho) is really 1.
        // The general chain-rule formulas would therefore give 0 here, which is why each
        // derivative function has its own mode 1 branch.
        case 1:
            r->delta = rho;
            r->tau = T;
            return true;
        // Example with t_red = 400 and T = 300: tau = 1.3333, tau_T = -1.3333/300 = -0.004444, and
        // tau_TT = 2*1.3333/90000 = 2.963e-5.
        case 2:
            r->delta = rho * e->inv_rho_red;
            r->tau = e->data->t_red / T;
            r->delta_rho = e->inv_rho_red;
            r->tau_T = -r->tau / T;
            r->tau_TT = 2.0 * r->tau / (T * T);
            return true;
        case 4:
            if (!e->base_change) return false;
            base_change_general_(e->base_change, rho, T, &r->delta, &r->tau, &r->tau_T, &r->delta_T, &r->tau_rho,
                                 &r->delta_rho, &r->tau_TT, &r->delta_TT, &r->tau_Trho, &r->delta_Trho);
            return true;
        default: return false;
    }
}

struct Alpha {
    TPF_EOS_HELMHOLTZ* e;
    const Reduced& r;
    double a() const { return Alphar_(e->data, e->memory, r.delta, r.tau); }
    double d() const { return dAlphar_dDelta_(e->data, e->memory, r.delta, r.tau); }
    double t() const { return dAlphar_dTau_(e->data, e->memory, r.delta, r.tau); }
    double dd() const { return d2Alphar_dDelta2_(e->data, e->memory, r.delta, r.tau); }
    double tt() const { return d2Alphar_dTau2_(e->data, e->memory, r.delta, r.tau); }
    double dt() const { return d2Alphar_dTaudDelta_(e->data, e->memory, r.delta, r.tau); }
    double ddd() const { return d3Alphar_dDelta3_(e->data, e->memory, r.delta, r.tau); }
    double ttt() const { return d3Alphar_dTau3_(e->data, e->memory, r.delta, r.tau); }
    double dtt() const { return d3Alphar_dDeltadTau2_(e->data, e->memory, r.delta, r.tau); }
    double ddt() const { return d3Alphar_dTaudDelta2_(e->data, e->memory, r.delta, r.tau); }
};

}  // namespace

extern "C" {

// calloc zeroes every field, so sat_curve and base_change start null. specific_gas_constant and
// inv_rho_red are then set to -10.0 rather than left at zero.
TPF_EOS_HELMHOLTZ* tpf_create_TPF_EOS_HELMHOLTZ_instance(void) {
    auto* e = static_cast<TPF_EOS_HELMHOLTZ*>(std::calloc(1, sizeof(TPF_EOS_HELMHOLTZ)));
    if (!e) MemoryError("tpf_create_TPF_EOS_HELMHOLTZ_instance");
    e->glide = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    e->memory = tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance();
    e->specific_gas_constant = -10.0;
    e->inv_rho_red = -10.0;
    return e;
}

// Releases the glide, the saturation curve and the memory, but not e itself. Each pointer is
// nulled after release, so a second call skips them. The glide and the memory are reset before
// they are freed.
void tpf_reset_TPF_EOS_HELMHOLTZ_instance(TPF_EOS_HELMHOLTZ* e) {
    if (!e) return;
    if (e->glide) {
        tpf_reset_TPF_EOS_SAT_GLIDE_instance(e->glide);
        std::free(e->glide);
        e->glide = nullptr;
    }
    delete e->sat_curve;
    e->sat_curve = nullptr;
    if (e->memory) {
        tpf_reset_helmholtz_memory(e->memory);
        std::free(e->memory);
        e->memory = nullptr;
    }
}

// Residual Helmholtz energy per unit mass: R*T*alpha(delta, tau).
double Ar_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    Reduced r;
    if (!reduce(e, rho, T, &r)) return kNaN;
    return e->specific_gas_constant * T * Alpha{e, r}.a();
}

// In mode 2, tau does not depend on rho and delta_rho is inv_rho_red, so only the delta term
// survives. Mode 4 applies the full chain rule through tau_rho and delta_rho.
double dAr_dRho_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    Reduced r;
    if (!reduce(e, rho, T, &r)) return kNaN;
    const Alpha al{e, r};
    const double R = e->specific_gas_constant;
    if (e->mode == 2) return R * T * e->inv_rho_red * al.d();
    if (e->mode == 1) return R * T * al.d();
    return R * T * (r.tau_rho * al.t() + r.delta_rho * al.d());
}

// Product rule on R*T*alpha. In mode 2, T*tau_T equals -tau, so R*(alpha + T*tau_T*alpha_tau)
// reduces to R*(alpha - tau*alpha_tau).
double dAr_dT_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    Reduced r;
    if (!reduce(e, rho, T, &r)) return kNaN;
    const Alpha al{e, r};
    const double R = e->specific_gas_constant;
    if (e->mode == 2) return R * (al.a() - r.tau * al.t());
    if (e->mode == 1) return R * (al.a() + T * al.t());
    return R * (al.a() + T * r.tau_T * al.t() + T * r.delta_T * al.d());
}

// The general branch has no d2delta/drho2 or d2tau/drho2 terms. This is exact for the base change,
// where delta and tau are both linear in rho.
double d2Ar_dRho2_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    Reduced r;
    if (!reduce(e, rho, T, &r)) return kNaN;
    const Alpha al{e, r};
    const double R = e->specific_gas_constant;
    if (e->mode == 2) return R * T * e->inv_rho_red * e->inv_rho_red * al.dd();
    if (e->mode == 1) return R * T * al.dd();
    return R * T *
           (r.tau_rho * r.tau_rho * al.tt() + 2.0 * r.tau_rho * r.delta_rho * al.dt() +
            r.delta_rho * r.delta_rho * al.dd());
}

// Mode 2 check: 2*tau_T*alpha_tau + T*(tau_T^2*alpha_tautau + tau_TT*alpha_tau), with tau_T =
// -tau/T and tau_TT = 2*tau/T^2. The alpha_tau terms cancel, leaving tau^2*alpha_tautau/T.
double d2Ar_dT2_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    Reduced r;
    if (!reduce(e, rho, T, &r)) return kNaN;
    const Alpha al{e, r};
    const double R = e->specific_gas_constant;
    if (e->mode == 2) return R * r.tau * r.tau * al.tt() / T;
    if (e->mode == 1) return R * (2.0 * al.t() + T * al.tt());
    return R * ((2.0 * r.tau_T + T * r.tau_TT) * al.t() + (2.0 * r.delta_T + T * r.delta_TT) * al.d() +
                T * r.tau_T * r.tau_T * al.tt() + T * r.delta_T * r.delta_T * al.dd() +
                2.0 * T * r.tau_T * r.delta_T * al.dt());
}

double d2Ar_dTdRho_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    Reduced r;
    if (!reduce(e, rho, T, &r)) return kNaN;
    const Alpha al{e, r};
    const double R = e->specific_gas_constant;
    if (e->mode == 2) return R * e->inv_rho_red * (al.d() - r.tau * al.dt());
    if (e->mode == 1) return R * (al.d() + T * al.dt());
    return R * ((r.delta_rho + T * r.delta_Trho) * al.d() + (r.tau_rho + T * r.tau_Trho) * al.t() +
                T * r.tau_T * r.tau_rho * al.tt() + T * r.delta_T * r.delta_rho * al.dd() +
                T * (r.tau_T * r.delta_rho + r.delta_T * r.tau_rho) * al.dt());
}

// The general form again assumes delta and tau are linear in rho, so only products of first
// rho-derivatives appear. The 3, 3 and 1 weights are the binomial coefficients.
double d3Ar_dRho3_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    Reduced r;
    if (!reduce(e, rho, T, &r)) return kNaN;
    const Alpha al{e, r};
    const double R = e->specific_gas_constant;
    if (e->mode == 2) return R * T * e->inv_rho_red * e->inv_rho_red * e->inv_rho_red * al.ddd();
    if (e->mode == 1) return R * T * al.ddd();
    const double dr = r.delta_rho, tr = r.tau_rho;
    return R * T *
           (dr * dr * dr * al.ddd() + 3.0 * tr * dr * dr * al.ddt() + 3.0 * tr * tr * dr * al.dtt() +
            tr * tr * tr * al.ttt());
}

// p = rho*R*T + rho^2 * dAr/drho. A failed reduction reaches the result as NaN through dAr_dRho_.
double helmholtz_pressure_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    if (!e) return kNaN;
    return e->specific_gas_constant * rho * T + rho * rho * dAr_dRho_(e, rho, T);
}

double helmholtz_dpdt_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    if (!e) return kNaN;
    return e->specific_gas_constant * rho + rho * rho * d2Ar_dTdRho_(e, rho, T);
}

// dp/dv = -rho^2 * dp/drho, where dp/drho = R*T + 2*rho*Ar_rho + rho^2*Ar_rhorho. Multiplying out
// gives the two terms below.
double helmholtz_dpdv_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    if (!e) return kNaN;
    const double rho2 = rho * rho;
    return -rho2 * e->specific_gas_constant * T -
           rho2 * rho * (2.0 * dAr_dRho_(e, rho, T) + rho * d2Ar_dRho2_(e, rho, T));
}

double helmholtz_d2pdv2_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    if (!e) return kNaN;
    const double rho2 = rho * rho, rho3 = rho2 * rho;
    return 2.0 * rho3 * e->specific_gas_constant * T +
           rho3 * rho * (6.0 * dAr_dRho_(e, rho, T) + 6.0 * rho * d2Ar_dRho2_(e, rho, T) +
                         rho2 * d3Ar_dRho3_(e, rho, T));
}

// Derived from the residual energy only, as is helmholtz_u_. The ideal term R*rho*T appears in
// helmholtz_pressure_ and helmholtz_dpdt_ but not in these energy functions.
double helmholtz_dudt_(TPF_EOS_HELMHOLTZ* e, double rho, double T) { return -T * d2Ar_dT2_(e, rho, T); }

double helmholtz_dudv_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    return rho * rho * (T * d2Ar_dTdRho_(e, rho, T) - dAr_dRho_(e, rho, T));
}

double helmholtz_u_(TPF_EOS_HELMHOLTZ* e, double rho, double T) { return Ar_(e, rho, T) - T * dAr_dT_(e, rho, T); }

double helmholtz_s_(TPF_EOS_HELMHOLTZ* e, double rho, double T) { return -dAr_dT_(e, rho, T); }

double helmholtz_f_(TPF_EOS_HELMHOLTZ* e, double rho, double T) { return Ar_(e, rho, T); }

double helmholtz_h_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    return helmholtz_u_(e, rho, T) + helmholtz_pressure_(e, rho, T) / rho;
}

// Adds -R*T*ln(rho) to -Ar. rho must be positive for the logarithm.
double helmholtz_intpdv_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    if (!e) return kNaN;
    return -e->specific_gas_constant * T * std::log(rho) - Ar_(e, rho, T);
}

// Ar + rho*dAr/drho, which for the residual part equals Ar + p_res/rho with p_res =
// rho^2*dAr/drho.
double helmholtz_g_(TPF_EOS_HELMHOLTZ* e, double rho, double T) {
    return Ar_(e, rho, T) + rho * dAr_dRho_(e, rho, T);
}

// Only index 0 exists; any other index returns null and leaves every output untouched. The
// base-change object is built once into the system cache slot. Later calls return the cached
// object, so their rhoRedRef and tRedRef are not applied to it.
TPF_EOS_BASE_CHANGE* init_eos_base_change(int index, double rhoRedRef, double tRedRef, double* molarMass,
                                          double* tCrit, double* pCrit, double* rhoCrit, double* tMin,
                                          double* tMax, double* pMax, double* rhoMax) {
    if (index != 0) return nullptr;
    const double* v = kBaseChangeInfo[index];
    *molarMass = v[10];
    *tCrit = v[7];
    *pCrit = v[8];
    *rhoCrit = v[9];
    *tMin = v[0];
    *tMax = v[1];
    *pMax = v[2] * 1000.0;
    *rhoMax = v[3];
    void*& cached = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_BASE_CHANGE) + index];
    if (!cached) {
        auto* b = static_cast<TPF_EOS_BASE_CHANGE*>(std::calloc(1, sizeof(TPF_EOS_BASE_CHANGE)));
        b->mode = static_cast<int32_t>(v[4]);
        b->reference_fluid = static_cast<int32_t>(v[5]);
        b->reference_set = static_cast<int32_t>(v[6]);
        b->n_coef = static_cast<int32_t>(v[11]);
        // Slots 9 to 19 of f are filled with -1.0. Only f[0..8] come from the table, and
        // base_change_general_ reads at most F[n_coef-1].
        for (int i = 0; i < 20; ++i) b->f[i] = i < 9 ? v[12 + i] : -1.0;
        for (int i = 0; i < 10; ++i) b->carried[i] = v[21 + i];
        // Multiplying rho by this scale in base_change_general_ divides it by the molar mass and
        // rhoRedRef.
        b->density_scale = 1.0 / (v[10] * rhoRedRef);
        b->t_red_ref = tRedRef;
        cached = b;
    }
    return static_cast<TPF_EOS_BASE_CHANGE*>(cached);
}

// tau = Tr*N/D with N = F2 + F3*lnT + F4*T + F5*rho and D = F0 + F1*T. delta = s*rho*H, where H is
// built from the last three coefficients; with n_coef = 9 these are F[6..8]. Both are linear in
// rho, so no second rho-derivatives are produced. T must be positive for the logarithm.
void base_change_general_(const TPF_EOS_BASE_CHANGE* bc, double rho, double T, double* delta, double* tau,
                          double* dtau_dT, double* ddelta_dT, double* dtau_drho, double* ddelta_drho,
                          double* d2tau_dT2, double* d2delta_dT2, double* d2tau_dTdrho, double* d2delta_dTdrho) {
    const double* F = bc->f;
    const int n = bc->n_coef;
    const double s = bc->density_scale, Tr = bc->t_red_ref, L = std::log(T);
    const double N = F[2] + F[3] * L + F[4] * T + F[5] * rho;
    const double D = F[0] + F[1] * T, o = 1.0 / D;
    const double H = F[n - 3] + F[n - 2] * L + F[n - 1] * T;
    *tau = Tr * N / D;
    *delta = s * rho * H;
    *dtau_dT = Tr * o * ((F[4] + F[3] / T) - o * F[1] * N);
    *dtau_drho = Tr * o * F[5];
    *d2tau_dT2 = -Tr * o * F[3] / (T * T) - 2.0 * F[1] * o * *dtau_dT;
    *d2tau_dTdrho = -Tr * F[1] * F[5] * o * o;
    *ddelta_drho = s * H;
    *d2delta_dTdrho = s * (F[n - 2] / T + F[n - 1]);
    *ddelta_dT = s * rho * (F[n - 2] / T + F[n - 1]);
    *d2delta_dT2 = -s * rho * F[n - 2] / (T * T);
}

// Does nothing; base-change objects stay in the system cache.
void tpf_reset_helmholtz_base_change(void) {}

// Ten doubles: the first eight start at 0.0 and the last two at -1.0. The caller owns the buffer,
// which comes from malloc.
double* init_ECSMemory_(void) {
    auto* b = static_cast<double*>(std::malloc(10 * sizeof(double)));
    if (!b) MemoryError("InitGlobalTPFECS");
    for (int i = 0; i < 10; ++i) b[i] = i < 8 ? 0.0 : -1.0;
    return b;
}

}  // extern "C"
