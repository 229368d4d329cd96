// Property routines by fluid index: the medium's kind picks the equation of
// state; the density forms go through the medium's property slots.
#include "twophase/tpf_fluidprops.h"

#include <cmath>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

TPF_MEDIA* Medium(const int* fluid) { return tpf_get_TPF_MEDIA_instance(tpf_get_system_(), *fluid); }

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

}  // namespace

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

double tpf_p_(double* v, double* T, int* fluid) { return Plain(Fn::P, Medium(fluid), 1.0 / *v, *T); }
double tpf_dpdv_(double* v, double* T, int* fluid) { return Plain(Fn::Dpdv, Medium(fluid), 1.0 / *v, *T); }
double tpf_dpdt_(double* v, double* T, int* fluid) { return Plain(Fn::Dpdt, Medium(fluid), 1.0 / *v, *T); }
double tpf_dudv_(double* v, double* T, int* fluid) { return Plain(Fn::Dudv, Medium(fluid), 1.0 / *v, *T); }
double tpf_dudt_(double* v, double* T, int* fluid) { return Dudt(Medium(fluid), 1.0 / *v, *T); }
double tpf_u_(double* v, double* T, int* fluid) { return U(Medium(fluid), 1.0 / *v, *T); }
double tpf_s_(double* v, double* T, int* fluid) { return S(Medium(fluid), 1.0 / *v, *T); }
double tpf_h_(double* v, double* T, int* fluid) { return tpf_u_(v, T, fluid) + tpf_p_(v, T, fluid) * *v; }
double tpf_f_(double* v, double* T, int* fluid) { return tpf_u_(v, T, fluid) - *T * tpf_s_(v, T, fluid); }
double tpf_g_(double* v, double* T, int* fluid) { return tpf_h_(v, T, fluid) - *T * tpf_s_(v, T, fluid); }

double tpf_cv_(double* v, double* T, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    return Installed(m->cv, fluid)(m, 1.0 / *v, *T);
}
double tpf_cp_(double* v, double* T, int* fluid) {
    TPF_MEDIA* m = Medium(fluid);
    Installed(m->cv, fluid);
    return Installed(m->cp, fluid)(m, 1.0 / *v, *T);
}

double tpf_dpdrho_(double* v, double* T, int* fluid) { return -*v * *v * tpf_dpdv_(v, T, fluid); }

double tpf_sound_(double* v, double* T, int* fluid) {
    const double cv = tpf_dudt_(v, T, fluid);
    const double dpdt = tpf_dpdt_(v, T, fluid);
    const double dpdv = tpf_dpdv_(v, T, fluid);
    const double X = -dpdv * Cp(cv, *T, dpdt, dpdv) / cv;
    return *v * std::sqrt(X);
}

void tpf_cp2p_(double*, double* T, double* v1, double* v2, double* cp1, double* cp2, int* fluid) {
    *cp2 = Cp(tpf_dudt_(v2, T, fluid), *T, tpf_dpdt_(v2, T, fluid), tpf_dpdv_(v2, T, fluid));
    *cp1 = Cp(tpf_dudt_(v1, T, fluid), *T, tpf_dpdt_(v1, T, fluid), tpf_dpdv_(v1, T, fluid));
}

#define TPF_SLOT_ROUTINE(name, slot)                           \
    double name(double* rho, double* T, int* fluid) {          \
        TPF_MEDIA* m = Medium(fluid);                          \
        return Installed(m->slot, fluid)(m, *rho, *T);         \
    }
TPF_SLOT_ROUTINE(tpf_p_2_, p)
TPF_SLOT_ROUTINE(tpf_dpdv_2_, dpdv)
TPF_SLOT_ROUTINE(tpf_dpdt_2_, dpdt)
TPF_SLOT_ROUTINE(tpf_dudv_2_, dudv)
TPF_SLOT_ROUTINE(tpf_dudt_2_, dudt)
#undef TPF_SLOT_ROUTINE

double tpf_dpdrho_2_(double* rho, double* T, int* fluid) {
    const double v = 1.0 / *rho;
    return -(v * v) * tpf_dpdv_2_(rho, T, fluid);
}
double tpf_u_2_(double* rho, double* T, int* fluid) { return U(Medium(fluid), *rho, *T); }
double tpf_s_2_(double* rho, double* T, int* fluid) { return S(Medium(fluid), *rho, *T); }
double tpf_h_2_(double* rho, double* T, int* fluid) { return tpf_u_2_(rho, T, fluid) + tpf_p_2_(rho, T, fluid) / *rho; }
double tpf_g_2_(double* rho, double* T, int* fluid) { return tpf_h_2_(rho, T, fluid) - *T * tpf_s_2_(rho, T, fluid); }
double tpf_d2pdv2_2_(double* rho, double* T, int* fluid) { return Plain(Fn::D2pdv2, Medium(fluid), *rho, *T); }
double tpf_d2pdrho2_2_(double* rho, double* T, int* fluid) {
    const double v = 1.0 / *rho;
    return v * v * v * (2.0 * tpf_dpdv_2_(rho, T, fluid) + v * tpf_d2pdv2_2_(rho, T, fluid));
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
