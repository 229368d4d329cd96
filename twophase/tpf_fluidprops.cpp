// Property routines by fluid index: the medium's kind picks the equation of
// state; the density forms go through the medium's property slots.
#include "twophase/tpf_fluidprops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_mbwr_sat.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_system.h"

namespace {

// Every entry by fluid index finds its medium here: a refused one stops.
TPF_MEDIA* Medium(const int* fluid) { return tpf_get_initialised_medium(*fluid); }

// A medium whose initialisation was refused keeps empty slots: calling one
// ends the run instead of jumping through an empty pointer.
template <typename Slot>
Slot Installed(Slot slot, const int* fluid) {
    if (!slot) {
        zelfprintf(stderr, "\nTwo-phase fluid %d is not initialised.", *fluid);
        ZelExit(1);
    }
    return slot;
}

enum class Fn { P, Dpdv, Dpdt, Dudv, DudtRes, URes, SRes, FRes, IntPdv, D2pdv2 };

// The residual or state function of the medium's kind at (rho, T); NaN
// marks an unknown kind (the caller gives its own value then).
double Kernel(Fn f, TPF_MEDIA* m, double rho, double T, bool* known) {
    *known = true;
    switch (m->eos_kind) {
        case 1: {
            const TPF_EOS_MBWR_DATA* d = m->eos_mbwr->data;
            switch (f) {
                case Fn::P: return mbwrx_pressure(d, rho, T);
                case Fn::Dpdv: return mbwrx_dpdv(d, rho, T);
                case Fn::Dpdt: return mbwrx_dpdt(d, rho, T);
                case Fn::Dudv: return mbwrx_dudv(d, rho, T);
                case Fn::DudtRes: return mbwrx_dudt(d, rho, T);
                case Fn::URes: return mbwrx_u(d, rho, T);
                case Fn::SRes: return mbwrx_s(d, rho, T);
                case Fn::FRes: return mbwrx_f(d, rho, T);
                case Fn::IntPdv: return mbwrx_intpdv(d, rho, T);
                case Fn::D2pdv2: return mbwrx_d2pdv2(d, rho, T);
            }
            break;
        }
        case 3: {
            TPF_EOS_HELMHOLTZ* e = m->eos_helmholtz;
            switch (f) {
                case Fn::P: return helmholtz_pressure_(e, rho, T);
                case Fn::Dpdv: return helmholtz_dpdv_(e, rho, T);
                case Fn::Dpdt: return helmholtz_dpdt_(e, rho, T);
                case Fn::Dudv: return helmholtz_dudv_(e, rho, T);
                case Fn::DudtRes: return helmholtz_dudt_(e, rho, T);
                case Fn::URes: return helmholtz_u_(e, rho, T);
                case Fn::SRes: return helmholtz_s_(e, rho, T);
                case Fn::FRes: return helmholtz_f_(e, rho, T);
                case Fn::IntPdv: return helmholtz_intpdv_(e, rho, T);
                case Fn::D2pdv2: return helmholtz_d2pdv2_(e, rho, T);
            }
            break;
        }
        case 5: {
            const TPF_EOS_PR_DATA* d = m->eos_pr->data;
            switch (f) {
                case Fn::P: return peng_robinson_pressure(d, rho, T);
                case Fn::Dpdv: return peng_robinson_dpdv(d, rho, T);
                case Fn::Dpdt: return peng_robinson_dpdt(d, rho, T);
                case Fn::Dudv: return peng_robinson_dudv(d, rho, T);
                case Fn::DudtRes: return peng_robinson_dudt(d, rho, T);
                case Fn::URes: return peng_robinson_u(d, rho, T);
                case Fn::SRes: return peng_robinson_s(d, rho, T);
                case Fn::FRes: return peng_robinson_f(d, rho, T);
                case Fn::IntPdv: return peng_robinson_intpdv(d, rho, T);
                case Fn::D2pdv2: return peng_robinson_d2pdv2(d, rho, T);
            }
            break;
        }
        case 6:
            switch (f) {
                case Fn::P: return helmholtz_pressure_mix_(m, rho, T);
                case Fn::Dpdv: return helmholtz_dpdv_mix_(m, rho, T);
                case Fn::Dpdt: return helmholtz_dpdt_mix_(m, rho, T);
                case Fn::Dudv: return helmholtz_dudv_mix_(m, rho, T);
                case Fn::DudtRes: return helmholtz_dudt_mix_(m, rho, T);
                case Fn::URes: return helmholtz_u_mix_(m, rho, T);
                case Fn::SRes: return helmholtz_s_mix_(m, rho, T);
                case Fn::FRes: return helmholtz_f_mix_(m, rho, T);
                case Fn::IntPdv: return helmholtz_intpdv_mix_(m, rho, T);
                case Fn::D2pdv2: return helmholtz_d2pdv2_mix_(m, rho, T);
            }
            break;
        default: break;
    }
    *known = false;
    return 0.0;
}

double Plain(Fn f, TPF_MEDIA* m, double rho, double T) {
    bool known;
    return Kernel(f, m, rho, T, &known);
}

double Cv0(TPF_MEDIA* m, double T) { return m->eos_kind == 6 ? mix_ideal_cv0_(m, T) : ideal_cv0_(m, T); }

double Dudt(TPF_MEDIA* m, double rho, double T) {
    bool known;
    const double res = Kernel(Fn::DudtRes, m, rho, T, &known);
    return known ? Cv0(m, T) + res : 0.0;
}

double U(TPF_MEDIA* m, double rho, double T) {
    bool known;
    const double res = Kernel(Fn::URes, m, rho, T, &known);
    if (!known) return m->h_offset;
    const double u0 = m->eos_kind == 6 ? mix_ideal_u0_(m, T) : ideal_u0_(m, T);
    return m->h_offset + u0 + res;
}

double S(TPF_MEDIA* m, double rho, double T) {
    bool known;
    const double res = Kernel(Fn::SRes, m, rho, T, &known);
    if (!known) return m->s_offset;
    const double s0 = m->eos_kind == 6 ? mix_ideal_s0_(m, T, rho) : ideal_s0_(m, rho, T);
    return m->s_offset + s0 + res;
}

double Cp(double cv, double T, double dpdt, double dpdv) { return cv - T * dpdt * dpdt / dpdv; }

// The critical point that opens the medium's saturation lookup (K, Pa,
// kg/m3); false for an unknown kind.
bool Critical(const TPF_MEDIA* m, double* T, double* p, double* rho) {
    switch (m->eos_kind) {
        case 1: *T = m->eos_mbwr->sat->t_crit; *p = m->eos_mbwr->sat->p_crit; *rho = m->eos_mbwr->sat->rho_crit; return true;
        case 5: *T = m->eos_pr->sat->t_crit; *p = m->eos_pr->sat->p_crit; *rho = m->eos_pr->sat->rho_crit; return true;
        case 3: case 6: {
            const TPF_EOS_SAT_GLIDE* g = m->eos_kind == 3 ? m->eos_helmholtz->glide : m->mixture_data->glide;
            *T = g->t_crit;
            *p = g->p_crit;
            *rho = g->rho_crit;
            return true;
        }
        default: return false;
    }
}

bool Missing(double item) { return static_cast<long long>(item) == static_cast<long long>(TPF_DB_MISSING); }

// A database row without (part of) its triple point keeps the missing marker
// in those items: the triple point is refused, naming what is absent, rather
// than answered with the marker.
void RequireTripleRow(const TPF_MEDIA* m, int fluid) {
    const bool items[3] = {Missing(m->t_triple), Missing(m->p_triple), Missing(m->rho_triple)};
    const char* names[3] = {"temperature", "pressure", "liquid density"};
    std::string absent;
    int count = 0;
    for (int i = 0; i < 3; ++i) count += items[i];
    if (count == 0) return;
    for (int i = 0, seen = 0; i < 3; ++i) {
        if (!items[i]) continue;
        if (seen++) absent += seen == count ? " and " : ", ";
        absent += names[i];
    }
    zelfprintf(stderr, "\nTwo-phase fluid %d (%s) has no triple-point %s in this build.", fluid, m->name,
               absent.c_str());
    ZelExit(1);
}

// A couple of comparisons: NaN, infinities, zero and negative values fail.
inline bool PositiveFinite(double x) { return x > 0.0 && x <= std::numeric_limits<double>::max(); }

void RequireState(int fluid, const char* state, double x, double T) {
    if (!PositiveFinite(T)) tpf_require_positive_input(fluid, "temperature", T);
    if (!PositiveFinite(x)) tpf_require_positive_input(fluid, state, x);
}

}  // namespace

namespace tpf_unchecked {

double p(double* v, double* T, int* fluid) { return Plain(Fn::P, Medium(fluid), 1.0 / *v, *T); }
double dpdv(double* v, double* T, int* fluid) { return Plain(Fn::Dpdv, Medium(fluid), 1.0 / *v, *T); }
double dpdt(double* v, double* T, int* fluid) { return Plain(Fn::Dpdt, Medium(fluid), 1.0 / *v, *T); }
double dudv(double* v, double* T, int* fluid) { return Plain(Fn::Dudv, Medium(fluid), 1.0 / *v, *T); }
double dudt(double* v, double* T, int* fluid) { return Dudt(Medium(fluid), 1.0 / *v, *T); }
double u(double* v, double* T, int* fluid) { return U(Medium(fluid), 1.0 / *v, *T); }
double s(double* v, double* T, int* fluid) { return S(Medium(fluid), 1.0 / *v, *T); }
double h(double* v, double* T, int* fluid) { return u(v, T, fluid) + p(v, T, fluid) * *v; }
double f(double* v, double* T, int* fluid) { return u(v, T, fluid) - *T * s(v, T, fluid); }
double g(double* v, double* T, int* fluid) { return h(v, T, fluid) - *T * s(v, T, fluid); }

double cv(double* v, double* T, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    return Installed(m->cv, fluid)(m, 1.0 / *v, *T);
}
double cp(double* v, double* T, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    Installed(m->cv, fluid);
    return Installed(m->cp, fluid)(m, 1.0 / *v, *T);
}

double dpdrho(double* v, double* T, int* fluid) { return -*v * *v * dpdv(v, T, fluid); }

double sound(double* v, double* T, int* fluid) {
    const double c = dudt(v, T, fluid);
    const double pt = dpdt(v, T, fluid);
    const double pv = dpdv(v, T, fluid);
    const double X = -pv * Cp(c, *T, pt, pv) / c;
    return *v * std::sqrt(X);
}

#define TPF_SLOT_ROUTINE(name, slot)                           \
    double name(double* rho, double* T, int* fluid) {          \
        TPF_MEDIA* m = Medium(fluid);                          \
        return Installed(m->slot, fluid)(m, *rho, *T);         \
    }
TPF_SLOT_ROUTINE(p_2, p)
TPF_SLOT_ROUTINE(dpdv_2, dpdv)
TPF_SLOT_ROUTINE(dpdt_2, dpdt)
TPF_SLOT_ROUTINE(dudv_2, dudv)
TPF_SLOT_ROUTINE(dudt_2, dudt)
#undef TPF_SLOT_ROUTINE

double dpdrho_2(double* rho, double* T, int* fluid) {
    const double v = 1.0 / *rho;
    return -(v * v) * dpdv_2(rho, T, fluid);
}
double u_2(double* rho, double* T, int* fluid) { return U(Medium(fluid), *rho, *T); }
double s_2(double* rho, double* T, int* fluid) { return S(Medium(fluid), *rho, *T); }
double h_2(double* rho, double* T, int* fluid) { return u_2(rho, T, fluid) + p_2(rho, T, fluid) / *rho; }
double g_2(double* rho, double* T, int* fluid) { return h_2(rho, T, fluid) - *T * s_2(rho, T, fluid); }
double d2pdv2_2(double* rho, double* T, int* fluid) { return Plain(Fn::D2pdv2, Medium(fluid), *rho, *T); }
double d2pdrho2_2(double* rho, double* T, int* fluid) {
    const double v = 1.0 / *rho;
    return v * v * v * (2.0 * dpdv_2(rho, T, fluid) + v * d2pdv2_2(rho, T, fluid));
}


}  // namespace tpf_unchecked

extern "C" {

void tpf_max_(double* pMax, double* vMin, double* tMax, int* fluid) {
    const TPF_MEDIA* m = Medium(fluid);
    *pMax = m->p_max;
    *vMin = 1.0 / (m->rho_max * m->molar_mass_g);
    *tMax = m->t_max;
}

void tpf_eosDomain_(double* pMax, double* rhoMax, double* tMax, double* tMin, int* fluid) {
    double vMin;
    tpf_max_(pMax, &vMin, tMax, fluid);
    *rhoMax = 1.0 / vMin;
    *tMin = Medium(fluid)->t_min;
}

void tpf_trip_(double* p, double* v, double* T, int* fluid) {
    const TPF_MEDIA* m = Medium(fluid);
    const int k = m->eos_kind;
    if (k == 1 || k == 3 || k == 5 || k == 6) {
        RequireTripleRow(m, *fluid);
        *p = m->p_triple;
        *v = 1.0 / m->rho_triple;
        *T = m->t_triple;
    } else {
        *p = *v = *T = 0.0;
    }
}

void tpf_crit_(double* p, double* v, double* T, int* fluid) {
    double rho;
    if (Critical(Medium(fluid), T, p, &rho)) {
        *v = 1.0 / rho;
    } else {
        *p = *v = *T = 0.0;
    }
}

void tpf_molar_mass_(double* M, int* fluid) { *M = Medium(fluid)->molar_mass_g; }
void tpf_validity_error_(int* code) { *code = 1; }

// The exported state functions answer only a positive finite temperature
// and volume or density: each stops on anything else with the message of
// tpf_require_positive_input, then runs its unchecked form (which the
// library's own iterations call).
#define TPF_CHECKED_STATE(name, state, fn)                                      \
    double name(double* x, double* T, int* fluid) {                         \
        RequireState(*fluid, state, *x, *T);                                \
        return tpf_unchecked::fn(x, T, fluid);                              \
    }
TPF_CHECKED_STATE(tpf_p_, "volume", p)
TPF_CHECKED_STATE(tpf_dpdv_, "volume", dpdv)
TPF_CHECKED_STATE(tpf_dpdt_, "volume", dpdt)
TPF_CHECKED_STATE(tpf_dudv_, "volume", dudv)
TPF_CHECKED_STATE(tpf_dudt_, "volume", dudt)
TPF_CHECKED_STATE(tpf_u_, "volume", u)
TPF_CHECKED_STATE(tpf_s_, "volume", s)
TPF_CHECKED_STATE(tpf_h_, "volume", h)
TPF_CHECKED_STATE(tpf_f_, "volume", f)
TPF_CHECKED_STATE(tpf_g_, "volume", g)
TPF_CHECKED_STATE(tpf_cv_, "volume", cv)
TPF_CHECKED_STATE(tpf_cp_, "volume", cp)
TPF_CHECKED_STATE(tpf_dpdrho_, "volume", dpdrho)
TPF_CHECKED_STATE(tpf_sound_, "volume", sound)
TPF_CHECKED_STATE(tpf_p_2_, "density", p_2)
TPF_CHECKED_STATE(tpf_dpdv_2_, "density", dpdv_2)
TPF_CHECKED_STATE(tpf_dpdt_2_, "density", dpdt_2)
TPF_CHECKED_STATE(tpf_dudv_2_, "density", dudv_2)
TPF_CHECKED_STATE(tpf_dudt_2_, "density", dudt_2)
TPF_CHECKED_STATE(tpf_dpdrho_2_, "density", dpdrho_2)
TPF_CHECKED_STATE(tpf_u_2_, "density", u_2)
TPF_CHECKED_STATE(tpf_s_2_, "density", s_2)
TPF_CHECKED_STATE(tpf_h_2_, "density", h_2)
TPF_CHECKED_STATE(tpf_g_2_, "density", g_2)
TPF_CHECKED_STATE(tpf_d2pdv2_2_, "density", d2pdv2_2)
TPF_CHECKED_STATE(tpf_d2pdrho2_2_, "density", d2pdrho2_2)
#undef TPF_CHECKED_STATE

void tpf_cp2p_(double*, double* T, double* v1, double* v2, double* cp1, double* cp2, int* fluid) {
    RequireState(*fluid, "volume", *v2, *T);
    RequireState(*fluid, "volume", *v1, *T);
    using namespace tpf_unchecked;
    *cp2 = Cp(dudt(v2, T, fluid), *T, dpdt(v2, T, fluid), dpdv(v2, T, fluid));
    *cp1 = Cp(dudt(v1, T, fluid), *T, dpdt(v1, T, fluid), dpdv(v1, T, fluid));
}

double tpf_z_(TPF_MEDIA* m, double rho, double T) {
    bool known;
    const double p = Kernel(Fn::P, m, rho, T, &known);
    return known ? p / (m->specific_gas_constant * rho * T) : 0.0;
}
double tpf_fres_(TPF_MEDIA* m, double rho, double T) {
    bool known;
    const double f = Kernel(Fn::FRes, m, rho, T, &known);
    return known ? f / (m->specific_gas_constant * T) : 0.0;
}
double tpf_intpdv_(TPF_MEDIA* m, double rho, double T) { return Plain(Fn::IntPdv, m, rho, T); }

}  // extern "C"

// ---- saturation and two-phase states ----

namespace {

int FluidIndexOf(const TPF_MEDIA* m);

const TPF_EOS_SAT_GLIDE* Glide(const TPF_MEDIA* m) { return m->mixture_data->glide; }

double Inv(double a) { return 1.0 / a; }

double Quality(double rhoV, double rhoL, double rho) { return rhoV * (rhoL - rho) / (rho * (rhoL - rhoV)); }

// Saturation at p in volumes (vapour, liquid) and temperature; false for an
// unknown kind (all zero then).
bool SatFromP(TPF_MEDIA* m, double p, double* vV, double* vL, double* T) {
    double a = 0.0, b = 0.0;
    switch (m->eos_kind) {
        case 1: mbwrx_sat_from_p_opt(m->eos_mbwr, p, vV, vL, T); return true;
        case 5: peng_robinson_sat_from_p(m->eos_pr, p, vV, vL, T); return true;
        case 3: helmholtz_sat_from_p_opt(m, p, &a, &b, T); break;
        case 6: tpf_eos_sat_glide_from_p_opt(Glide(m), p, &a, &b, T); break;
        default: *vV = *vL = *T = 0.0; return false;
    }
    *vV = Inv(a);
    *vL = Inv(b);
    return true;
}

// Saturation at (p, x) in volumes and temperature.
bool SatFromPx(TPF_MEDIA* m, double p, double x, double* vV, double* vL, double* T) {
    double a = 0.0, b = 0.0;
    switch (m->eos_kind) {
        case 1: mbwrx_sat_from_p_opt(m->eos_mbwr, p, vV, vL, T); return true;
        case 5: peng_robinson_sat_from_p(m->eos_pr, p, vV, vL, T); return true;
        case 3: helmholtz_sat_from_px_opt(m, p, x, &a, &b, T); break;
        case 6: tpf_eos_sat_glide_sat_from_px(Glide(m), p, x, &a, &b, T); break;
        default: *vV = *vL = *T = 0.0; return false;
    }
    *vV = Inv(a);
    *vL = Inv(b);
    return true;
}

// Saturation at (T, x) in volumes and pressure.
bool SatFromTx(TPF_MEDIA* m, double T, double x, double* vV, double* vL, double* p) {
    double a = 0.0, b = 0.0;
    switch (m->eos_kind) {
        case 1: mbwrx_sat_from_tx_opt(m->eos_mbwr, T, x, vV, vL, p); return true;
        case 5: peng_robinson_sat_from_tx_opt(m->eos_pr, T, x, vV, vL, p); return true;
        case 3: helmholtz_sat_from_tx_opt(m, T, x, &a, &b, p); break;
        case 6: tpf_eos_sat_glide_from_tx_opt(Glide(m), T, x, &a, &b, p); break;
        default: *vV = *vL = *p = 0.0; return false;
    }
    *vV = Inv(a);
    *vL = Inv(b);
    return true;
}

// The single volume of quality x between the saturated volumes.
double ChosenVolume(double vV, double vL, double x) {
    if (vL <= 0.0) return vV;
    if (x < 0.0) return vL;
    if (x > 1.0) return vV;
    return vL + x * (vV - vL);
}

double UAt(TPF_MEDIA* m, double v, double T) { return U(m, 1.0 / v, T); }

// Relative rounding allowed at the lowest saturation pressure.
constexpr double kSatRounding = 1e-9;

// How far a glide's two-phase line at t_min may lie above the pressure of
// its curve there (R32/R125 5/95: 8e-5 next to the bubble end): a state
// within it answers the state of its quality at t_min, as a state next to
// an end of a narrow glide answers that end.
constexpr double kLineEndsAtTmin = 1e-4;

// The saturation entries by pressure read their temperature from curves
// that end at t_min: below, the lookups extrapolate, and the answer is no
// state of the medium.  Called only where the answered temperature *T lies
// below t_min, with pMin the pressure of the asked place on the curve at
// t_min: a pressure at or within rounding of pMin answers t_min; a lower one
// ends the run naming both bounds.
void RequireSaturationAboveTmin(int fluid, double p, double pMin, double* T) {
    const TPF_MEDIA* m = tpf_get_initialised_medium(fluid);
    if (p >= pMin * (1.0 - kSatRounding)) {
        *T = m->t_min;
        return;
    }
    zelfprintf(stderr, "\nTwo-phase fluid %d (%s): pressure %g Pa lies below its saturation pressure at the lowest "
               "temperature of its equation of state, %g Pa at %g K.", fluid, m->name, p, pMin, m->t_min);
    ZelExit(1);
}

// The entries by pressure alone: the place is the one the medium reports as
// its saturation pressure at t_min (for a glide, the mean of the bubble and
// the dew pressure).  A pure medium reports two: the equation's own
// (tpf_sat3_t_) and its curve's (tpf_sat2_t_), which the entries by pressure
// read; where the curve ends above t_min and is extended down to it, the two
// differ by more than rounding (0.44 % for R601A), and both are legal input:
// the lower of them is the bound.
void RequireSaturationAboveTmin(int fluid, double p, double* T) {
    int f = fluid;
    TPF_MEDIA* m = Medium(&f);
    double tMin = m->t_min, rhoV = 0.0, rhoL = 0.0, pMin = 0.0;
    tpf_sat3_t_(&tMin, &rhoV, &rhoL, &pMin, &f);
    if (m->eos_kind != 6 && m->n_constituents < 2) {
        double vV = 0.0, vL = 0.0, pCurve = 0.0;
        if (SatFromTx(m, tMin, 0.0, &vV, &vL, &pCurve) && pCurve > 0.0) pMin = std::min(pMin, pCurve);
    }
    RequireSaturationAboveTmin(fluid, p, pMin, T);
}

// The glide object whose two-phase line a blend or mixture reads by (p, x).
const TPF_EOS_SAT_GLIDE* LineOf(const TPF_MEDIA* m) {
    if (m->eos_kind == 6) return Glide(m);
    if (m->eos_kind == 3 && m->n_constituents >= 2 && m->eos_helmholtz) return m->eos_helmholtz->glide;
    return nullptr;
}

// The entries by pressure and quality, where the answered temperature *T
// lies below t_min or is none (NaN: no state of that density lies on the
// glide at p).  Across a glide the saturation temperature at p depends on
// the quality, so the place is the one of that quality at t_min (the bubble
// end for x <= 0, the dew end for x >= 1; where the answer becomes t_min,
// the saturated volumes become those at t_min).  Between the ends a state's
// density is the one of quality x between the ends at p, and the place of
// that density at t_min is the two-phase line's pressure there: at or
// within rounding of it the state answers t_min with its density; the place
// that tpf_sat2_t_ reports for the quality at t_min, or a pressure within
// kLineEndsAtTmin below the line, answers the saturated state of that
// quality there; a lower pressure ends the run naming the bound, a
// higher one without a temperature naming the state.
void RequireSaturationAboveTmin(int fluid, double p, double x, double* vV, double* vL, double* T) {
    int f = fluid;
    TPF_MEDIA* m = Medium(&f);
    double a = 0.0, b = 0.0, pMin = 0.0;
    if (m->eos_kind == 6 || m->n_constituents >= 2) {
        SatFromTx(m, m->t_min, std::min(1.0, std::max(0.0, x)), &a, &b, &pMin);
        const TPF_EOS_SAT_GLIDE* g = LineOf(m);
        if (g && x > 0.0 && x < 1.0 && *vL > 0.0) {
            const double rho = 1.0 / ChosenVolume(*vV, *vL, x);
            const double pLine =
                tpf_eos_sat_glide_get_bPv_from_t(g, m->t_min) + tpf_eos_sat_glide_get_aPv_from_t(g, m->t_min) * rho;
            const bool reached = p >= pLine * (1.0 - kSatRounding);
            if (std::isnan(*T) && reached) {
                zelfprintf(stderr,
                           "\nTwo-phase fluid %d (%s): no state of quality %g lies on its two-phase line at pressure "
                           "%g Pa.",
                           fluid, m->name, x, p);
                ZelExit(1);
            }
            if (reached) {
                *T = m->t_min;
                return;
            }
            // Within the line's own distance below it: the state of quality
            // x at t_min.
            if (p >= pLine * (1.0 - kLineEndsAtTmin))
                pMin = std::fmin(pMin, p);
            else if (std::fabs(p - pMin) > kSatRounding * pMin)
                pMin = pLine;
        }
        RequireSaturationAboveTmin(fluid, p, pMin, T);
    } else {
        RequireSaturationAboveTmin(fluid, p, T);
        SatFromTx(m, m->t_min, x, &a, &b, &pMin);
    }
    *vV = a;
    *vL = b;
}

// Whether the volume v at T lies on the equation's branch that joins the
// saturated volume vEnd with a positive slope dp/drho (the metastable
// liquid or vapour): walked from vEnd in equal steps of density, each point
// with dp/dv < 0 and a pressure that moves with the density (or stays, a
// step within the density's rounding).
bool OnBranchOfEnd(int* fluid, double T, double vEnd, double v) {
    constexpr int kSteps = 16;
    const double rhoEnd = 1.0 / vEnd, rho = 1.0 / v;
    double t = T, vk = vEnd, before = tpf_unchecked::p(&vk, &t, fluid);
    for (int k = 1; k <= kSteps; ++k) {
        vk = 1.0 / (rhoEnd + (rho - rhoEnd) * k / kSteps);
        const double pk = tpf_unchecked::p(&vk, &t, fluid);
        if (!(tpf_unchecked::dpdv(&vk, &t, fluid) < 0.0) || !((pk - before) * (rho - rhoEnd) >= 0.0)) return false;
        before = pk;
    }
    return true;
}

}  // namespace

extern "C" {

void tpf_sat1_p_(TPF_MEDIA* m, double* p, double* rho, double* rhoVap, double* rhoLiq, double* T, double* x) {
    switch (m->eos_kind) {
        case 1: mbwrx_sat_props_from_p(m->eos_mbwr, *p, rhoVap, rhoLiq, T); break;
        case 3: helmholtz_sat_from_prho_opt(m, *p, *rho, rhoVap, rhoLiq, T); break;
        case 5: peng_robinson_sat_dsat_from_p_alter(m->eos_pr, *p, rhoVap, rhoLiq, T); break;
        case 6: tpf_eos_sat_glide_from_prho(Glide(m), *p, *rho, rhoVap, rhoLiq, T); break;
        default: *rhoVap = *rhoLiq = *T = *x = 0.0; return;
    }
    *x = Quality(*rhoVap, *rhoLiq, *rho);
}

void tpf_sat4_p_(TPF_MEDIA* m, double* p, double* h, double* rhoVap, double* rhoLiq, double* T) {
    switch (m->eos_kind) {
        case 1: mbwrx_sat_props_from_p(m->eos_mbwr, *p, rhoVap, rhoLiq, T); break;
        case 3: helmholtz_sat_from_ph_opt(m, *p, *h - m->h_offset, rhoVap, rhoLiq, T); break;
        case 5: peng_robinson_sat_dsat_from_p_alter(m->eos_pr, *p, rhoVap, rhoLiq, T); break;
        case 6: helmholtz_mix_sat_from_ph(m, *p, *h - m->h_offset, rhoVap, rhoLiq, T); break;
        default: *rhoVap = *rhoLiq = *T = 0.0; break;
    }
}

void tpf_sat2_t_(double* T, double* x, double* rhoVap, double* rhoLiq, double* p, int* fluid) {
    tpf_require_positive_input(*fluid, "temperature", *T);
    double vV, vL;
    if (SatFromTx(Medium(fluid), *T, *x, &vV, &vL, p)) {
        *rhoVap = Inv(vV);
        *rhoLiq = Inv(vL);
    } else {
        *rhoVap = *rhoLiq = 0.0;
    }
}

void tpf_sat3_(double* T, double* vVap, double* vLiq, double* p, int* fluid) {
    tpf_require_positive_input(*fluid, "temperature", *T);
    TPF_MEDIA* m = Medium(fluid);
    double a, b;
    switch (m->eos_kind) {
        case 1: mbwrx_sat_from_t(m->eos_mbwr, *T, vVap, vLiq, p); return;
        case 5: peng_robinson_sat_from_t(m->eos_pr, *T, vVap, vLiq, p); return;
        case 3: helmholtz_sat_from_t(m, *T, &a, &b, p); break;
        case 6: tpf_eos_sat_glide_from_t_opt(Glide(m), *T, &a, &b, p); break;
        default: *vVap = *vLiq = *p = 0.0; return;
    }
    *vVap = Inv(a);
    *vLiq = Inv(b);
}

void tpf_sat3_t_(double* T, double* rhoVap, double* rhoLiq, double* p, int* fluid) {
    tpf_require_positive_input(*fluid, "temperature", *T);
    TPF_MEDIA* m = Medium(fluid);
    double a, b;
    switch (m->eos_kind) {
        case 1: mbwrx_sat_from_t(m->eos_mbwr, *T, &a, &b, p); break;
        case 5: peng_robinson_sat_from_t(m->eos_pr, *T, &a, &b, p); break;
        case 3: helmholtz_sat_from_t(m, *T, rhoVap, rhoLiq, p); return;
        case 6: tpf_eos_sat_glide_from_t_opt(Glide(m), *T, rhoVap, rhoLiq, p); return;
        default: *rhoVap = *rhoLiq = *p = 0.0; return;
    }
    *rhoVap = Inv(a);
    *rhoLiq = Inv(b);
}

double tpf_dpdtsat_(double* p, double* vVap, double* vLiq, double* T, int* fluid) {
    tpf_require_positive_input(*fluid, "pressure", *p);
    const double slope = tpf_dpdtsat_of_medium(Medium(fluid), p, vVap, vLiq, T);
    if (*T < Medium(fluid)->t_min) RequireSaturationAboveTmin(*fluid, *p, T);
    return slope;
}

double tpf_dpdtsat_of_medium(TPF_MEDIA* m, double* p, double* vVap, double* vLiq, double* T) {
    double a, b;
    switch (m->eos_kind) {
        case 1: return mbwrx_sat_props_from_p_bis(m->eos_mbwr, *p, vVap, vLiq, T);
        case 5: return peng_robinson_sat_dsat_from_p(m->eos_pr, *p, vVap, vLiq, T);
        case 3:
            helmholtz_sat_from_p_opt(m, *p, &a, &b, T);
            *vVap = Inv(a);
            *vLiq = Inv(b);
            return helmholtz_sat_dpdt(m, b, *T);
        case 6:
            tpf_eos_sat_glide_from_p_opt(Glide(m), *p, &a, &b, T);
            *vVap = Inv(a);
            *vLiq = Inv(b);
            return helmholtz_mix_sat_dpdt(m, b, *T);
        default: return 0.0;
    }
}

double tpf_dpdtsat_2_(double* p, double* rhoVap, double* rhoLiq, double* T, int* fluid) {
    tpf_require_positive_input(*fluid, "pressure", *p);
    TPF_MEDIA* m = Medium(fluid);
    double slope = 0.0;
    switch (m->eos_kind) {
        case 1: slope = mbwrx_sat_props_from_p(m->eos_mbwr, *p, rhoVap, rhoLiq, T); break;
        case 5: slope = peng_robinson_sat_dsat_from_p_alter(m->eos_pr, *p, rhoVap, rhoLiq, T); break;
        case 3:
            helmholtz_sat_from_p_opt(m, *p, rhoVap, rhoLiq, T);
            slope = helmholtz_sat_dpdt(m, *rhoLiq, *T);
            break;
        case 6:
            tpf_eos_sat_glide_from_p_opt(Glide(m), *p, rhoVap, rhoLiq, T);
            slope = helmholtz_mix_sat_dpdt(m, *rhoLiq, *T);
            break;
        default: return 0.0;
    }
    if (*T < m->t_min) RequireSaturationAboveTmin(*fluid, *p, T);
    return slope;
}

void tpf_u_2p_(double* T, double* rho1, double* rho2, double* u1, double* u2, int* fluid) {
    RequireState(*fluid, "density", *rho1, *T);
    RequireState(*fluid, "density", *rho2, *T);
    tpf_unchecked::u_2p(T, rho1, rho2, u1, u2, fluid);
}

}  // extern "C"

namespace tpf_unchecked {
void u_2p(double* T, double* rho1, double* rho2, double* u1, double* u2, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    *u1 = U(m, *rho1, *T);
    *u2 = U(m, *rho2, *T);
}
}  // namespace tpf_unchecked

extern "C" {

void tpf_h_2p_(double* T, double* x, double* hVap, double* hLiq, int* fluid) {
    tpf_require_positive_input(*fluid, "temperature", *T);
    double rhoV, rhoL, p, uV, uL;
    tpf_sat2_t_(T, x, &rhoV, &rhoL, &p, fluid);
    tpf_unchecked::u_2p(T, &rhoV, &rhoL, &uV, &uL, fluid);
    *hVap = uV + p / rhoV;
    *hLiq = uL + p / rhoL;
}

void tpf_px_to_vt_(double* p, double* x, double* v, double* T, int* fluid) {
    tpf_require_positive_input(*fluid, "pressure", *p);
    TPF_MEDIA* m = Medium(fluid);
    double vV, vL;
    SatFromPx(m, *p, *x, &vV, &vL, T);
    if (!(*T >= m->t_min)) RequireSaturationAboveTmin(*fluid, *p, *x, &vV, &vL, T);
    *v = ChosenVolume(vV, vL, *x);
}

double tpf_px_h_(double* p, double* x, double* rho, double* T, double*, int* fluid) {
    tpf_require_positive_input(*fluid, "pressure", *p);
    TPF_MEDIA* m = Medium(fluid);
    double vV, vL;
    SatFromPx(m, *p, *x, &vV, &vL, T);
    if (!(*T >= m->t_min)) RequireSaturationAboveTmin(*fluid, *p, *x, &vV, &vL, T);
    const double v = ChosenVolume(vV, vL, *x);
    *rho = 1.0 / v;
    if (vL > 0.0 && *x >= 0.0 && *x <= 1.0) {
        const double uL = UAt(m, vL, *T);
        return uL + *x * (UAt(m, vV, *T) - uL) + *p * v;
    }
    return UAt(m, v, *T) + *p * v;
}

double tpf_hpti_(double* T, double* x, double*, int* fluid) {
    tpf_require_positive_input(*fluid, "temperature", *T);
    TPF_MEDIA* m = Medium(fluid);
    double vV, vL, p;
    SatFromTx(m, *T, *x, &vV, &vL, &p);
    double uV = 0.0, uL = 0.0;
    if (m->eos_kind == 1 || m->eos_kind == 3 || m->eos_kind == 5 || m->eos_kind == 6) {
        uV = Plain(Fn::URes, m, 1.0 / vV, *T);
        uL = Plain(Fn::URes, m, 1.0 / vL, *T);
    }
    const double u0 = m->eos_kind == 6 ? mix_ideal_u0_(m, *T) : ideal_u0_(m, *T);
    return m->h_offset + u0 + uL + *x * (uV - uL) + p * (vL + *x * (vV - vL));
}

void tpf_rhopti_(double* p, double* x, double* rho, double* T, int* status, int* fluid) {
    tpf_require_positive_input(*fluid, "pressure", *p);
    *status = 0;
    TPF_MEDIA* m = Medium(fluid);
    double vV, vL;
    SatFromP(m, *p, &vV, &vL, T);
    if (*T < m->t_min) {
        RequireSaturationAboveTmin(*fluid, *p, T);
        double pMin = 0.0;
        SatFromTx(m, m->t_min, *x, &vV, &vL, &pMin);
    }
    *rho = 1.0 / (vL + *x * (vV - vL));
}

void tpf_trho_to_ph_(double* T, double* rho, double* p, double* h, int* fluid) {
    tpf_require_positive_input(*fluid, "temperature", *T);
    tpf_require_positive_input(*fluid, "density", *rho);
    TPF_MEDIA* m = Medium(fluid);
    double v = 1.0 / *rho, vV = 0.0, vL = 0.0, psat = 0.0, x = 0.0;
    double a, b;
    switch (m->eos_kind) {
        case 1: mbwrx_sat_from_tv(m->eos_mbwr, *T, v, &vV, &vL, &psat, &x); break;
        case 5: peng_robinson_sat_from_tv(m->eos_pr, *T, v, &vV, &vL, &psat, &x); break;
        case 3: case 6:
            if (m->eos_kind == 3) {
                helmholtz_sat_from_trho(m, *T, *rho, &a, &b, &psat);
            } else {
                tpf_eos_sat_glide_from_trho_opt(Glide(m), *T, *rho, &a, &b, &psat);
            }
            vV = Inv(a);
            vL = Inv(b);
            x = Quality(a, b, *rho);
            break;
        default: break;
    }
    if (vL <= 0.0) {
        *p = tpf_p_(&v, T, fluid);
        *h = UAt(m, v, *T) + *p * v;
        return;
    }
    const auto twoPhase = [&](double pp) {
        const double uL = UAt(m, vL, *T);
        return uL + x * (UAt(m, vV, *T) - uL) + pp * v;
    };
    // Next to a saturated end the equation's pressure keeps the state's
    // pressure continuous with the compressed liquid (or the vapour) where
    // the curve's saturated density and the equation's differ; further in,
    // on the equation's unstable stretch, it means nothing (R134A at 250 K,
    // 1000 kg/m3: 2e10 Pa): there the state is the two-phase one.
    if (x > 0.0 && x < 1.0 && (x < 0.01 || x > 0.99) && !OnBranchOfEnd(fluid, *T, x < 0.01 ? vL : vV, v)) {
        *p = psat;
        *h = twoPhase(psat);
        return;
    }
    if (x < 0.01) {
        const double pe = tpf_p_(&v, T, fluid);
        *p = pe > psat ? pe : psat;
        *h = x <= 0.0 ? UAt(m, v, *T) + *p * v : twoPhase(*p);
    } else if (x <= 0.99) {
        *p = psat;
        *h = twoPhase(psat);
    } else {
        const double pe = tpf_p_(&v, T, fluid);
        *p = pe < psat ? pe : psat;
        *h = x < 1.0 ? twoPhase(*p) : UAt(m, v, *T) + *p * v;
    }
}

double tpf_compute_sigma(TPF_MEDIA* m, double T) {
    if (m->eos_kind == 6) {
        int32_t handle = m->mixture_data->sigma_spline;
        double t = T, y = 0.0;
        return spleval_(&handle, &t, &y) == 1 ? y : std::nan("");
    }
    if (!m->sigma_data) {
        zelfprintf(stderr, "\nTwo-phase fluid %d (%s) has no surface tension in this build.", FluidIndexOf(m),
                   m->name);
        ZelExit(1);
    }
    return tpf_sigma_compute_from_t(m->sigma_data, T);
}

// Above the critical temperature the surface tension is 0; below the lowest
// temperature of the equation, or at a temperature that is no number, there
// is none.
double tpf_sigma_(double*, double* T, int* fluid) {
    tpf_require_temperature_in_domain(*fluid, *T);
    return tpf_compute_sigma(Medium(fluid), *T);
}

}  // extern "C"

// ---- transport accessors ----

namespace {

// The fluid index of a medium (its 1-based place in the root's list), for the
// messages of routines that are handed the medium itself.
int FluidIndexOf(const TPF_MEDIA* m) {
    const TPF_SYSTEM* root = tpf_get_system_();
    for (int i = 0; root && i < root->n_media; ++i)
        if (root->media[i] == m) return i + 1;
    return 0;
}

// The property a transport slot serves, for the message of an absent one (the
// critical enhancement is a part of the conductivity).
constexpr const char* kViscosity = "viscosity";
constexpr const char* kConductivity = "thermal conductivity";

// A transport slot left empty: a refused medium is not initialised; an
// initialised one lacks the record of that property, which this build does
// not hold (its initialisation named it).
template <typename Slot>
Slot TransportSlot(Slot slot, const TPF_MEDIA* m, int fluid, const char* property) {
    if (slot) return slot;
    if (!m->p)
        zelfprintf(stderr, "\nTwo-phase fluid %d is not initialised.", fluid);
    else
        zelfprintf(stderr, "\nTwo-phase fluid %d (%s) has no %s in this build.", fluid, m->name, property);
    ZelExit(1);
    return slot;
}

template <typename Slot>
Slot TransportSlot(Slot slot, const TPF_MEDIA* m, const char* property) {
    return slot ? slot : TransportSlot(slot, m, FluidIndexOf(m), property);
}

double SlotMu(TPF_MEDIA* m, double rho, double T) { return TransportSlot(m->mu, m, kViscosity)(m, rho, T); }

// The transport entries by fluid index answer only inside the range of the
// medium's equation of state: below its lowest temperature or above its
// highest density the correlations give values of no meaning (negative
// viscosities among them).
void RequireTransportState(int fluid, double v, double T) {
    tpf_require_temperature_in_domain(fluid, T);
    tpf_require_volume_in_domain(fluid, v);
}

double WithAdditive(const TPF_MEDIA* m, double mu, double w) {
    return std::pow(m->additive_viscosity, w) * std::pow(mu, 1.0 - w);
}

double Conductivity(TPF_MEDIA* m, const int* fluid, double v, double T) {
    double rho = 1.0 / v, w = 0.0;
    int flag = 2;
    double mu = tpfmu1p_(m, &rho, &T, &w, &flag);
    const double e = TransportSlot(m->lambda_crit, m, *fluid, kConductivity)(m, rho, T, mu);
    return TransportSlot(m->lambda, m, *fluid, kConductivity)(m, rho, T, e);
}

}  // namespace

extern "C" {

void tpf_require_state_slots(TPF_MEDIA* m, int fluid) {
    if (m->p && m->dpdv && m->dpdt && m->dudv && m->dudt && m->cv && m->cp && m->sat_from_trho) return;
    zelfprintf(stderr, "\nTwo-phase fluid %d is not initialised.", fluid);
    ZelExit(1);
}

void tpf_require_transport_slots(TPF_MEDIA* m, int fluid, int conductivity) {
    TransportSlot(m->mu, m, fluid, kViscosity);
    if (!conductivity) return;
    TransportSlot(m->lambda_crit, m, fluid, kConductivity);
    TransportSlot(m->lambda, m, fluid, kConductivity);
}

double tpfmu1p_(TPF_MEDIA* m, double* rho, double* T, double* w, int* phase) {
    const double mu = SlotMu(m, *rho, *T);
    return *phase != 0 ? mu : WithAdditive(m, mu, *w);
}

void tpfmu2p_(TPF_MEDIA* m, double* rho1, double* rho2, double* T, double* w, double* mu1, double* mu2) {
    *mu2 = WithAdditive(m, SlotMu(m, *rho2, *T), *w);
    *mu1 = SlotMu(m, *rho1, *T);
}

double tpf_mu_(double*, double* v, double* T, double*, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    TransportSlot(m->mu, m, *fluid, kViscosity);
    RequireTransportState(*fluid, *v, *T);
    double rho = 1.0 / *v, w = 0.0;
    int flag = 2;
    return tpfmu1p_(m, &rho, T, &w, &flag);
}

double tpf_nu_(double* p, double* v, double* T, double* unused, int* fluid) {
    return tpf_mu_(p, v, T, unused, fluid) * *v;
}

double tpf_lambda_(double*, double* v, double* T, double*, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    tpf_require_transport_slots(m, *fluid, 1);
    RequireTransportState(*fluid, *v, *T);
    return Conductivity(m, fluid, *v, *T);
}

void tpf_mu2p_(double*, double* T, double* v1, double* v2, double* mu1, double* mu2, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    TransportSlot(m->mu, m, *fluid, kViscosity);
    RequireTransportState(*fluid, *v1, *T);
    RequireTransportState(*fluid, *v2, *T);
    double rho1 = 1.0 / *v1, rho2 = 1.0 / *v2, w = 0.0;
    tpfmu2p_(m, &rho1, &rho2, T, &w, mu1, mu2);
}

void tpf_nu2p_(double* unused, double* T, double* v1, double* v2, double* nu1, double* nu2, int* fluid) {
    tpf_mu2p_(unused, T, v1, v2, nu1, nu2, fluid);
    *nu1 *= *v1;
    *nu2 *= *v2;
}

void tpf_lam2p_(double*, double* T, double* v1, double* v2, double* l1, double* l2, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    tpf_require_transport_slots(m, *fluid, 1);
    RequireTransportState(*fluid, *v1, *T);
    RequireTransportState(*fluid, *v2, *T);
    *l1 = Conductivity(m, fluid, *v1, *T);
    *l2 = Conductivity(m, fluid, *v2, *T);
}

}  // extern "C"

void tpf_require_finite_input(int fluid, const char* what, double value) {
    if (std::isfinite(value)) return;
    tpf_get_initialised_medium(fluid);
    zelfprintf(stderr, "\nTwo-phase fluid %d: %s %s is not a finite number.", fluid, what,
               std::isnan(value) ? "NaN" : value > 0.0 ? "inf" : "-inf");
    ZelExit(1);
}

void tpf_require_temperature_in_domain(int fluid, double T) {
    tpf_require_positive_input(fluid, "temperature", T);
    const TPF_MEDIA* m = tpf_get_initialised_medium(fluid);
    if (T >= m->t_min) return;
    zelfprintf(stderr, "\nTwo-phase fluid %d (%s): temperature %g K lies below the lowest temperature of its equation "
               "of state, %g K.", fluid, m->name, T, m->t_min);
    ZelExit(1);
}

namespace {
// A Peng-Robinson cubic has its pole where the translated volume meets the
// covolume; at and beyond it the pressure turns negative and the entropy
// undefined, while some tables give a highest density beyond it.  Zero for
// other media.
double PoleVolume(const TPF_MEDIA* m) {
    if (m->eos_kind != 5 || !m->eos_pr || !m->eos_pr->data) return 0.0;
    return m->eos_pr->data->covolume - m->eos_pr->data->volume_shift;
}

// The highest density of the range: the table's, or the pole's where that
// lies lower.
double HighestDensity(const TPF_MEDIA* m) {
    const double table = m->rho_max * m->molar_mass_g, pole = PoleVolume(m);
    return pole > 0.0 ? std::min(table, 1.0 / pole) : table;
}
}  // namespace

double tpf_volume_floor(const TPF_MEDIA* m) {
    const double table = 1.0 / (m->rho_max * m->molar_mass_g) * (1.0 - TPF_DENSITY_ROUNDING);
    return std::max(table, PoleVolume(m) * (1.0 + TPF_DENSITY_ROUNDING));
}

void tpf_require_volume_in_domain(int fluid, double v) {
    tpf_require_positive_input(fluid, "volume", v);
    const TPF_MEDIA* m = tpf_get_initialised_medium(fluid);
    if (v >= tpf_volume_floor(m)) return;
    zelfprintf(stderr, "\nTwo-phase fluid %d (%s): density %g kg/m3 lies above the highest density of its equation "
               "of state, %g kg/m3.", fluid, m->name, 1.0 / v, HighestDensity(m));
    ZelExit(1);
}

void tpf_require_pressure_in_domain(int fluid, double p) {
    tpf_require_positive_input(fluid, "pressure", p);
    const TPF_MEDIA* m = tpf_get_initialised_medium(fluid);
    // A rounding above p_max is still p_max: the pressure a state at p_max
    // gives back from its own density (tpf_vt_to_p_) lies a few units of the
    // last place above or below it.
    if (p <= m->p_max * (1.0 + 1e-12)) return;
    zelfprintf(stderr, "\nTwo-phase fluid %d (%s): pressure %g Pa lies above the highest pressure of its equation "
               "of state, %g Pa.", fluid, m->name, p, m->p_max);
    ZelExit(1);
}

void tpf_require_positive_input(int fluid, const char* what, double value) {
    if (std::isfinite(value) && value > 0.0) return;
    tpf_get_initialised_medium(fluid);  // an undefined or refused medium says so first
    char text[40];
    if (std::isnan(value))
        std::snprintf(text, sizeof text, "NaN");
    else
        std::snprintf(text, sizeof text, "%g", value);
    zelfprintf(stderr, "\nTwo-phase fluid %d: %s %s is not a positive finite number.", fluid, what, text);
    ZelExit(1);
}
