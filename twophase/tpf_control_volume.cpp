// Control-volume states from (p, rho): saturation at p, the two-phase mixture
// between the saturated densities, a temperature solve otherwise; the state
// is recomputed only when (p, rho) changes.
#include "twophase/tpf_control_volume.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

// Fill value written into every double of a fresh volume, from temperature up to unused_e[0], by
// tpf_cnum_SetAsBlanck.
constexpr double kBlank = -1000.0;

// True when the runtime's iterative-scheme flag reads 1; this decides which starting temperature
// SinglePhase uses and whether t_last is refreshed.
bool Iterating() {
    int flag = 0;
    updateFlagAfterIterativeScheme_(&flag);
    return flag == 1;
}

// The volume of the current system; an undefined number stops the run inside
// tpf_get_STRUCT_VOL_instance.
STRUCT_VOL* Vol(int number) { return tpf_get_STRUCT_VOL_instance(tpf_get_system_(), number); }

// cp = (du/dT)v - T (dp/dT)v^2 / (dp/dv)T; e.g. dudt 1000, T 300, dpdt 2, dpdv -1 gives 1000 +
// 1200 = 2200.
double Cp(double dudt, double T, double dpdt, double dpdv) { return dudt - T * dpdt * dpdt / dpdv; }

// (dp/dT)v, (dp/dv)T, (du/dT)v and cp through the medium's slots at (rho, T).
void SatPhase(TPF_MEDIA* m, double rho, double T, double* dpdt, double* dpdv, double* dudt, double* cp) {
    *dpdt = m->dpdt(m, rho, T);
    *dpdv = m->dpdv(m, rho, T);
    *dudt = m->dudt(m, rho, T);
    *cp = Cp(*dudt, T, *dpdt, *dpdv);
}

// Open interval: a temperature equal to t_min or t_max counts as outside, so the caller falls back
// to t_sat.
bool InsideDomain(const TPF_MEDIA* m, double T) { return T > m->t_min && T < m->t_max; }

// Lever rule between the saturated densities; the caller only comes here for rho_vap < rho <
// rho_liq, so both fractions lie in (0, 1). E.g. rho_liq 1000, rho_vap 50, rho 525: void fraction
// 0.5, quality 50 * 0.5 / 525 ≈ 0.048.
void TwoPhase(STRUCT_VOL* v, TPF_MEDIA* m, double rho, double* u) {
    int fluid = v->medium_number;
    // No constituents means a pure medium; mixtures take the eos_kind 6 branch or the other
    // Helmholtz saturation branch below.
    const bool pure = m->n_constituents == 0;
    v->phase = 1;
    v->void_fraction = (v->rho_liq - rho) / (v->rho_liq - v->rho_vap);
    v->quality = v->rho_vap * v->void_fraction / rho;
    double T = v->t_sat;
    v->temperature = T;
    // Fills u_vap and u_liq at the saturation temperature; T and fluid are copied to locals
    // because the routine takes pointers.
    tpf_unchecked::u_2p(&T, &v->rho_vap, &v->rho_liq, &v->u_vap, &v->u_liq, &fluid);
    // For a pure fluid in the dome, pressure depends on T alone: (dp/dT)v is dpsat/dT and (dp/dv)T
    // is zero.
    if (pure) {
        v->dpdt_value = v->dpsat_dt;
        v->dpdv_value = 0.0;
    } else if (m->eos_kind == 6) {
        v->dpdt_value = helmholtz_mix_sat_dpdt(m, rho, T);
        v->dpdv_value = helmholtz_mix_sat_dpdv(m, rho, T);
    } else {
        v->dpdt_value = helmholtz_sat_dpdt(m, rho, T);
        v->dpdv_value = helmholtz_sat_dpdv(m, rho, T);
    }
    // Single-phase derivatives of each coexisting phase at T; they are stored so tpf_cp_2p_ can
    // answer from the volume without recomputing.
    SatPhase(m, v->rho_vap, T, &v->dpdt_vap, &v->dpdv_vap, &v->dudt_vap, &v->cp_vap);
    SatPhase(m, v->rho_liq, T, &v->dpdt_liq, &v->dpdv_liq, &v->dudt_liq, &v->cp_liq);
    const double x = v->quality;
    if (pure) {
        // Pure fluid: cv of each phase along the saturation line, dudt - T (dpsat/dT - (dp/dT)v)^2
        // / (dp/dv)T, then blended linearly by quality.
        const double dV = v->dpsat_dt - v->dpdt_vap, dL = v->dpsat_dt - v->dpdt_liq;
        const double cvV = v->dudt_vap - T * dV * dV / v->dpdv_vap;
        const double cvL = v->dudt_liq - T * dL * dL / v->dpdv_liq;
        v->dudt_value = cvL + x * (cvV - cvL);
    } else if (m->eos_kind == 6) {
        // Mixture: ideal-gas cv0 of the mixture plus the residual part returned in res.
        double res = 0.0;
        helmholtz_mix_sat_dudt_from_trho(m, T, rho, &res);
        v->dudt_value = mix_ideal_cv0_(m, T) + res;
    } else {
        v->dudt_value = ideal_cv0_(m, T) + helmholtz_sat_dudt(m, rho, T);
    }
    // Slope of u along the straight chord between the two saturated states in specific volume at
    // fixed T.
    v->dudv_value = (v->u_vap - v->u_liq) / (1.0 / v->rho_vap - 1.0 / v->rho_liq);
    v->cp_value = x * v->cp_vap + (1.0 - x) * v->cp_liq;
    *u = v->u_liq + x * (v->u_vap - v->u_liq);
}

// Quality and void fraction are both 1 on the vapour side (rho <= rho_vap) and 0 on the liquid
// side.
void SinglePhase(STRUCT_VOL* v, TPF_MEDIA* m, double p, double rho, double* u) {
    int fluid = v->medium_number;
    v->quality = v->void_fraction = rho <= v->rho_vap ? 1.0 : 0.0;
    double start;
    // Inside an iteration the stored t_guess is reused so every pass starts from the same point;
    // otherwise t_last becomes the new guess. A candidate outside the domain is replaced by t_sat.
    if (Iterating() || v->iterative == 1) {
        start = InsideDomain(m, v->t_guess) ? v->t_guess : v->t_sat;
    } else {
        start = InsideDomain(m, v->t_last) ? v->t_last : v->t_sat;
        v->t_guess = start;
    }
    // tpf_temp_ takes pointers, so p and rho are copied.
    double pp = p, rr = rho;
    double T = tpf_temp_(m, &pp, &rr, &start);
    v->temperature = T;
    // dp must come before du: tpf_calc_du_1p_ reads dpdt_value and dpdv_value to form cp.
    tpf_calc_dp_1p_(v);
    tpf_calc_du_1p_(v);
    *u = tpf_unchecked::u_2(&rr, &T, &fluid);
    // Phase 3 needs both p >= p_crit (kPa, hence * 1000) and T >= t_crit; else 2 on the vapour
    // side and 0 on the liquid side (TwoPhase sets 1).
    if (p >= m->p_crit * 1000.0 && T >= m->t_crit) v->phase = 3;
    else v->phase = rho <= v->rho_vap ? 2 : 0;
}

// T <= 0 always steps down. Without the discontinuity lock, out-of-domain states are reported once
// per volume through warned; under the lock an error_status of 2 stops the run.
void Validity(STRUCT_VOL* v, TPF_MEDIA* m) {
    const double T = v->temperature, p = v->pressure, rho = v->density;
    if (T <= 0.0) stepdn_();
    TPF_SYSTEM* root = tpf_get_system_();
    if (root->discontinuity_lock == 0) {
        if (v->warned) return;
        // rho_max is per mole and is multiplied by g/mol to compare in kg/m3: e.g. 20 * 102.032 ≈
        // 2040.6.
        const double rhoMax = m->rho_max * m->molar_mass_g;
        const bool hot = T >= m->t_max, high = p >= m->p_max, dense = rho >= rhoMax;
        // Below the triple temperature only liquid-side densities (rho >= rho_vap) are reported.
        const bool cold = T <= m->t_triple && rho >= v->rho_vap;
        if (!(hot || high || dense || cold)) return;
        v->warned = 1;
        v->error_status = tpf_get_TPF_CIRCUIT_PROPS_instance(root, v->medium_number)->validity_code;
        if (hot) {
            zelfprintf(stderr, "\nThe temperature (%6.2f K) exceeds the validity domain", T);
            zelfprintf(stderr, "\nMax = %6.2f K\n", m->t_max);
        }
        if (high) {
            zelfprintf(stderr, "\nThe pressure (%9.2f barA) exceeds the validity domain", p * 0.00001);
            zelfprintf(stderr, "\nMax = %6.2f barA\n", m->p_max * 0.00001);
        }
        if (dense) {
            zelfprintf(stderr, "\nThe density (%6.2f kg/m**3) exceeds the validity domain", rho);
            zelfprintf(stderr, "\nMax = %6.2f kg/m**3\n", rhoMax);
        }
        if (cold) {
            zelfprintf(stderr, "\nThe temperature (%6.2f K) exceeds the validity domain", T);
            zelfprintf(stderr, "\nMin = %6.2f K\n", m->t_triple);
        }
        std::fflush(stderr);
    } else if (v->error_status == 2) {
        zelfprintf(stderr, "\nFatal error !\n");
        zelfprintf(stderr, "\nTerminating the program.\n");
        std::fflush(stderr);
        ZelExit(1);
    }
}

// Plain serves tpf_thermo_ and tpf_thermo2_, Full tpf_thermo_3_, Marked tpf_thermo_4_, Source
// tpf_psource_.
enum class Entry { Plain, Full, Marked, Source };

// Steps shared by the entries: current volume, the initial state, the
// non-positive guard and the recomputation on a new (p, rho).
STRUCT_VOL* Evaluate(int number, double* p, double* rho, Entry entry, double tGuess = 0.0) {
    TPF_SYSTEM* root = tpf_get_system_();
    // Full and Marked go through tpf_thermo_init, which can also split the state into phase parts;
    // the other entries only apply the (p, rho) or (p, quotient) initial values.
    const bool fullInit = entry == Entry::Full || entry == Entry::Marked;
    // A source evaluation leaves the current volume unchanged.
    if (entry != Entry::Source) root->current_volume = number;
    STRUCT_VOL* v = Vol(number);
    tpf_require_state_slots(v->medium, v->medium_number);
    if (fullInit) {
        tpf_thermo_init(&number, p, rho);
    } else if (root->initial_state_mode != 0 && initnec_()) {
        const TPF_CIRCUIT_PROPS* set = tpf_get_TPF_CIRCUIT_PROPS_instance(root, v->medium_number);
        if (set->init_option != 0) {
            if (v->init_p_rho) {
                *p = set->init_pressure;
                *rho = set->init_density;
            } else if (v->init_p_quotient) {
                *p = set->init_pressure;
                *rho = set->init_density_num / set->init_density_den;
            }
        }
    }
    // A pressure or density that is not a finite positive number (NaN
    // included) is refused as a non-positive one.
    if (!(std::isfinite(*p) && *p > 0.0) || !(std::isfinite(*rho) && *rho > 0.0)) {
        // Freezing makes the cached getters (cp, viscosity, conductivity) return their stored
        // values. Marked sets invalid_marker to 1 on the first refusal and to -1 on every later
        // one.
        stepdn_();
        if (entry != Entry::Source) v->frozen = 1;
        if (entry == Entry::Marked) v->invalid_marker = v->invalid_marker == 0 ? 1 : -1;
    } else if (*p != v->pressure || *rho != v->density) {
        // The caller's temperature becomes t_last before recomputation, so a non-iterating
        // SinglePhase starts from it when it is inside the domain.
        if (entry == Entry::Source) {
            v->source_flag = 1;
            v->t_last = tGuess;
        }
        v->pressure = *p;
        v->density = *rho;
        v->specific_volume = 1.0 / *rho;
        tpf_pseudo_2_(v);
        v->frozen = 0;
    }
    // Recorded after the state, for SinglePhase's choice of start on the next evaluation.
    v->iterative = Iterating() ? 1 : 0;
    return v;
}

}  // namespace

extern "C" {

// A null root or an out-of-range number prints a message and stops the run.
STRUCT_VOL* tpf_get_STRUCT_VOL_instance(TPF_SYSTEM* root, int number) {
    if (!root || number < 0 || number >= root->n_volumes) {
        zelfprintf(stderr, "\nTwo-phase control volume %d is not defined.", number);
        ZelExit(1);
    }
    return &root->volumes[number];
}

// Unlike the getter above, returns null instead of stopping when no valid volume is current.
STRUCT_VOL* tpf_get_current_cnum_(void) {
    TPF_SYSTEM* root = tpf_get_system_();
    const int c = root->current_volume;
    return c >= 0 && c < root->n_volumes ? &root->volumes[c] : nullptr;
}

// 0 when the volume carries the given fluid; otherwise 1 with a message.
int tpf_continuity_(int* volume, int* fluid) {
    if (Vol(*volume)->medium_number == *fluid) return 0;
    zelfprintf(stderr, "\nThere are at least two components connected together");
    zelfprintf(stderr, "\nwhich have two different index of fluid ");
    zelfprintf(stderr, "\nThis is not allowed. \n");
    return 1;
}

// Relies on the doubles from temperature to unused_e[0] being contiguous; they are blanked first
// and selected ones then overwritten.
void tpf_cnum_SetAsBlanck(STRUCT_VOL* v, int medium) {
    double* d = &v->temperature;
    const double* dEnd = &v->unused_e[0];
    for (; d < dEnd; ++d) *d = kBlank;
    v->quality = v->void_fraction = -1.0;
    v->phase_part = v->phase_part_total = 0.0;
    v->unused_e[0] = v->unused_e[1] = -1.0;
    v->unused_i1 = v->init_p_rho = v->init_p_quotient = v->source_flag = v->unused_i2 = 0;
    v->init_liquid_part = v->init_vapour_part = 0;
    v->medium_number = medium;
    v->phase = -1;
    v->error_status = v->warned = v->frozen = v->invalid_marker = v->iterative = v->unused_i3 = 0;
    v->unused_i4 = -1000;
    v->medium = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), medium);
}

// Grows the array by one; realloc can move it, so any STRUCT_VOL pointer taken before this call
// may be stale. Returns the zero-based number of the new volume.
int tpf_cnum_(int* medium) {
    TPF_SYSTEM* root = tpf_get_system_();
    const int n = root->n_volumes;
    void* grown = std::realloc(root->volumes, sizeof(STRUCT_VOL) * static_cast<size_t>(n + 1));
    if (!grown) MemoryError("tpf_cnum_");
    root->volumes = static_cast<STRUCT_VOL*>(grown);
    root->n_volumes = n + 1;
    tpf_cnum_SetAsBlanck(&root->volumes[n], *medium);
    return n;
}

// Acts only when initial_state_mode is nonzero, initnec_ agrees and the circuit's init_option is
// nonzero.
void tpf_thermo_init(int* volume, double* p, double* rho) {
    TPF_SYSTEM* root = tpf_get_system_();
    STRUCT_VOL* v = Vol(*volume);
    if (root->initial_state_mode == 0 || !initnec_()) return;
    const TPF_CIRCUIT_PROPS* set = tpf_get_TPF_CIRCUIT_PROPS_instance(root, v->medium_number);
    if (set->init_option == 0) return;
    if (v->init_p_rho) {
        *p = set->init_pressure;
        *rho = set->init_density;
        return;
    }
    // Both the quotient and the phase-part options take the density as init_density_num /
    // init_density_den.
    if (!(v->init_p_quotient || v->init_liquid_part || v->init_vapour_part)) return;
    *p = set->init_pressure;
    *rho = set->init_density_num / set->init_density_den;
    if (v->init_p_quotient) return;
    double rhoV, rhoL, T, x;
    tpf_sat1_p_(v->medium, p, rho, &rhoV, &rhoL, &T, &x);
    const double total = v->phase_part_total;
    const bool liquid = v->init_liquid_part != 0;
    // Inside the dome the liquid part gets total * (rho - rhoV) / (rhoL - rhoV) and rho moves to
    // rhoL; the vapour part gets the rest and rhoV. E.g. total 1, rhoV 50, rhoL 1050, rho 550: 0.5
    // each.
    if (*rho > rhoV && *rho < rhoL) {
        v->phase_part = liquid ? total * (*rho - rhoV) / (rhoL - rhoV) : total * (rhoL - *rho) / (rhoL - rhoV);
        *rho = liquid ? rhoL : rhoV;
    } else if (*rho <= rhoV) {
        // Outside the dome the whole total goes to the phase that matches the density's side.
        v->phase_part = liquid ? 0.0 : total;
    } else {
        v->phase_part = liquid ? total : 0.0;
    }
}

void tpf_pseudo_2_(STRUCT_VOL* v) {
    TPF_MEDIA* m = v->medium;
    int fluid = v->medium_number;
    tpf_require_state_slots(m, fluid);
    double p = v->pressure, rho = v->density, rhoV, rhoL, tSat;
    // Pure media get dpsat/dT with the saturated states; mixtures solve saturation at (p, rho) and
    // store -1 in dpsat_dt.
    if (m->n_constituents == 0) {
        v->dpsat_dt = tpf_dpdtsat_2_(&p, &rhoV, &rhoL, &tSat, &fluid);
    } else {
        double x;
        tpf_sat1_p_(m, &p, &rho, &rhoV, &rhoL, &tSat, &x);
        v->dpsat_dt = -1.0;
    }
    v->rho_vap = rhoV;
    v->rho_liq = rhoL;
    v->v_vap = 1.0 / rhoV;
    v->v_liq = 1.0 / rhoL;
    v->t_sat = tSat;
    double u;
    // Strict bounds: a density equal to a saturated one is treated as single phase.
    if (rho > rhoV && rho < rhoL) TwoPhase(v, m, rho, &u);
    else SinglePhase(v, m, p, rho, &u);
    const double c = m->additive_ratio;
    // e.g. ratio 0.1: 0.1 / 1.1 ≈ 0.091 at quality 0, 1 at quality 1; a ratio <= 0 gives 0.
    v->additive_fraction = c > 0.0 ? c / (c + 1.0 - v->quality) : 0.0;
    v->enthalpy = p / rho + u;
    // t_last moves only outside iterations, keeping the iteration's start fixed.
    if (!Iterating()) v->t_last = v->temperature;
    Validity(v, m);
}

void tpf_calc_dp_1p_(STRUCT_VOL* v) {
    TPF_MEDIA* m = v->medium;
    tpf_require_state_slots(m, v->medium_number);
    v->dpdt_value = m->dpdt(m, v->density, v->temperature);
    v->dpdv_value = m->dpdv(m, v->density, v->temperature);
}

void tpf_calc_du_1p_(STRUCT_VOL* v) {
    TPF_MEDIA* m = v->medium;
    tpf_require_state_slots(m, v->medium_number);
    v->dudt_value = m->dudt(m, v->density, v->temperature);
    v->dudv_value = m->dudv(m, v->density, v->temperature);
    v->cp_value = Cp(v->dudt_value, v->temperature, v->dpdt_value, v->dpdv_value);
}

// Answers from the volume when (rho, T) match its state or it is frozen; otherwise computes
// without storing.
double tpf_cp_1p_(double* rho, double* T, double* dpdt, double* dpdv, double* dudt, int* volume) {
    STRUCT_VOL* v = Vol(*volume);
    if ((*rho == v->density && *T == v->temperature) || v->frozen) {
        *dpdt = v->dpdt_value;
        *dpdv = v->dpdv_value;
        *dudt = v->dudt_value;
        return v->cp_value;
    }
    int fluid = v->medium_number;
    *dpdt = tpf_unchecked::dpdt_2(rho, T, &fluid);
    *dpdv = tpf_unchecked::dpdv_2(rho, T, &fluid);
    *dudt = tpf_unchecked::dudt_2(rho, T, &fluid);
    return Cp(*dudt, *T, *dpdt, *dpdv);
}

void tpf_cp_2p_(double* rhoVap, double* rhoLiq, double* T, double* dpdtVap, double* dpdtLiq, double* dpdvVap,
                double* dpdvLiq, double* dudtVap, double* dudtLiq, double* cpVap, double* cpLiq, int* volume) {
    STRUCT_VOL* v = Vol(*volume);
    if ((*rhoVap == v->rho_vap && *rhoLiq == v->rho_liq && *T == v->temperature) || v->frozen) {
        *dpdtVap = v->dpdt_vap;
        *dpdtLiq = v->dpdt_liq;
        *dpdvVap = v->dpdv_vap;
        *dpdvLiq = v->dpdv_liq;
        *dudtVap = v->dudt_vap;
        *dudtLiq = v->dudt_liq;
        *cpVap = v->cp_vap;
        *cpLiq = v->cp_liq;
        return;
    }
    tpf_require_state_slots(v->medium, v->medium_number);
    SatPhase(v->medium, *rhoVap, *T, dpdtVap, dpdvVap, dudtVap, cpVap);
    SatPhase(v->medium, *rhoLiq, *T, dpdtLiq, dpdvLiq, dudtLiq, cpLiq);
}

int tpf_thermo_3_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* rhoVap,
                  double* rhoLiq, double* tSat, double* dudt, double* cp, int* phase) {
    STRUCT_VOL* v = Evaluate(*volume, p, rho, Entry::Full);
    *T = v->temperature;
    *h = v->enthalpy;
    *x = v->quality;
    *rhoVap = v->rho_vap;
    *rhoLiq = v->rho_liq;
    *tSat = v->t_sat;
    *dudt = v->dudt_value;
    *cp = v->cp_value;
    *phase = v->phase;
    return v->error_status;
}

// Full evaluation with dudt, cp and phase discarded.
int tpf_thermo_2_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* rhoVap,
                  double* rhoLiq, double* tSat, int* status) {
    double dudt, cp;
    int phase;
    *status = tpf_thermo_3_(volume, p, rho, T, h, x, rhoVap, rhoLiq, tSat, &dudt, &cp, &phase);
    return *status;
}

// Reports specific volumes of the saturated phases rather than densities.
int tpf_thermo_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* vVap, double* vLiq,
                double* tSat, int* status) {
    STRUCT_VOL* v = Evaluate(*volume, p, rho, Entry::Plain);
    *T = v->temperature;
    *h = v->enthalpy;
    *x = v->quality;
    *vVap = v->v_vap;
    *vLiq = v->v_liq;
    *tSat = v->t_sat;
    *status = v->error_status;
    return *status;
}

int tpf_thermo2_(int* volume, double* p, double* rho, double* T, double* h, double* x, double* vVap, double* vLiq,
                 double* dpsatdt, int* medium, int* status) {
    STRUCT_VOL* v = Evaluate(*volume, p, rho, Entry::Plain);
    *T = v->temperature;
    *h = v->enthalpy;
    *x = v->quality;
    *vVap = v->v_vap;
    *vLiq = v->v_liq;
    *dpsatdt = v->dpsat_dt;
    *medium = v->medium_number;
    *status = v->error_status;
    return *status;
}

// Each output is read as double* or, for codes 100 and 120, as int*. An unknown code sets
// error_status 2, which under the discontinuity lock stops the run at a later Validity call.
int tpf_thermo_4_(int* volume, double* p, double* rho, int* count, int* codes, void** outputs) {
    STRUCT_VOL* v = Evaluate(*volume, p, rho, Entry::Marked);
    for (int i = 0; i < *count; ++i) {
        double* d = static_cast<double*>(outputs[i]);
        int* n = static_cast<int*>(outputs[i]);
        switch (codes[i]) {
            case 10: *d = v->temperature; break;
            case 20: *d = v->enthalpy; break;
            case 30: *d = v->quality; break;
            case 40: *d = v->void_fraction; break;
            case 50: *d = v->rho_vap; break;
            case 60: *d = v->rho_liq; break;
            case 70: *d = v->t_sat; break;
            case 80: *d = v->dudt_value; break;
            case 90: *d = v->cp_value; break;
            case 100: *n = v->phase; break;
            case 110: *d = v->additive_fraction; break;
            case 120: *n = v->invalid_marker; break;
            default: v->error_status = 2; break;
        }
    }
    return v->error_status;
}

// Regions: 0 below lo, 1 between, 2 above; rebuilt from x on the first call or while region_stage
// <= 2. Unlocked, a region moves by one step at most; locked, it holds. E.g. lo 1, hi 5: x 7 gives
// region 2 and returns 5; x 3 then returns 3 unlocked, or 5 with disloc_ when locked.
double tpf_dlimit_(double* x, double* lo, double* hi, int* region) {
    TPF_SYSTEM* root = tpf_get_system_();
    if (firstc_() || root->region_stage <= 2) *region = *x < *lo ? 0 : (*x > *hi ? 2 : 1);
    const bool locked = root->discontinuity_lock != 0;
    if (!locked) {
        if (*region == 0 && *x > *lo) *region = 1;
        else if (*region == 2 && *x < *hi) *region = 1;
        else if (*region == 1 && *x < *lo) *region = 0;
        else if (*region == 1 && *x > *hi) *region = 2;
    }
    int32_t one = 1;
    switch (*region) {
        case 0:
            if (*x > *lo) disloc_(&one);
            return *lo;
        case 2:
            if (*x < *hi) disloc_(&one);
            return *hi;
        default:
            if (*x < *lo || *x > *hi) disloc_(&one);
            return *x;
    }
}

int tpf_psource_(int* volume, double* p, double* rho, double* tGuess, int* status) {
    *status = Evaluate(*volume, p, rho, Entry::Source, *tGuess)->error_status;
    return *status;
}

// Viscosity has its own (rho, T) key, separate from the state's, and frozen volumes return the
// stored value.
double tpf_mu_1p_(double* rho, double* T, int* volume) {
    STRUCT_VOL* v = Vol(*volume);
    if ((*rho == v->mu_1p_rho && *T == v->mu_1p_t) || v->frozen) return v->mu_1p;
    tpf_require_transport_slots(v->medium, v->medium_number, 0);
    int phase = v->phase;
    v->mu_1p = tpfmu1p_(v->medium, rho, T, &v->additive_fraction, &phase);
    v->mu_1p_rho = *rho;
    v->mu_1p_t = *T;
    return v->mu_1p;
}

void tpf_mu_2p_(double* rho1, double* rho2, double* T, double* mu1, double* mu2, int* volume) {
    STRUCT_VOL* v = Vol(*volume);
    if (!((*rho1 == v->mu_2p_rho1 && *rho2 == v->mu_2p_rho2 && *T == v->mu_2p_t) || v->frozen)) {
        tpf_require_transport_slots(v->medium, v->medium_number, 0);
        tpfmu2p_(v->medium, rho1, rho2, T, &v->additive_fraction, &v->mu_2p_first, &v->mu_2p_second);
        v->mu_2p_rho1 = *rho1;
        v->mu_2p_rho2 = *rho2;
        v->mu_2p_t = *T;
    }
    *mu1 = v->mu_2p_first;
    *mu2 = v->mu_2p_second;
}

// The medium comes from the fluid argument, while viscosity comes from the volume's cache; the
// critical enhancement is computed first and passed to lambda.
double tpflam1p_(double* rho, double* T, int* fluid, int* volume) {
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), *fluid);
    tpf_require_transport_slots(m, *fluid, 1);
    const double mu = tpf_mu_1p_(rho, T, volume);
    const double e = m->lambda_crit(m, *rho, *T, mu);
    return m->lambda(m, *rho, *T, e);
}

// Both calls share the volume's single-phase viscosity cache, so the second density replaces the
// first in it.
void tpflam2p_(double* rho1, double* rho2, double* T, double* lam1, double* lam2, int* fluid, int* volume) {
    *lam1 = tpflam1p_(rho1, T, fluid, volume);
    *lam2 = tpflam1p_(rho2, T, fluid, volume);
}

// Conductivity is cached separately from viscosity, keyed on its own (rho, T).
double tpf_lam_1p_(double* rho, double* T, int* volume) {
    STRUCT_VOL* v = Vol(*volume);
    if ((*rho == v->lam_1p_rho && *T == v->lam_1p_t) || v->frozen) return v->lam_1p;
    int fluid = v->medium_number;
    v->lam_1p = tpflam1p_(rho, T, &fluid, volume);
    v->lam_1p_rho = *rho;
    v->lam_1p_t = *T;
    return v->lam_1p;
}

void tpf_lam_2p_(double* rho1, double* rho2, double* T, double* lam1, double* lam2, int* volume) {
    STRUCT_VOL* v = Vol(*volume);
    if (!((*rho1 == v->lam_2p_rho1 && *rho2 == v->lam_2p_rho2 && *T == v->lam_2p_t) || v->frozen)) {
        int fluid = v->medium_number;
        tpflam2p_(rho1, rho2, T, &v->lam_2p_first, &v->lam_2p_second, &fluid, volume);
        v->lam_2p_rho1 = *rho1;
        v->lam_2p_rho2 = *rho2;
        v->lam_2p_t = *T;
    }
    *lam1 = v->lam_2p_first;
    *lam2 = v->lam_2p_second;
}

}  // extern "C"
