// Medium initialisation and the property-slot adapters.
#include "twophase/tpf_init_properties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/messages.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_helm_sat.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_mbwr_sat.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mixt_init_sat.h"
#include "twophase/tpf_eos_mixt_init_sat_tables.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_sat_curves.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

bool IsHelmholtzCode(int code) {
    switch (code) {
        case 3: case 19634: case 21768: case 35794: case 44257: case 59736: case 77777: return true;
        default: return false;
    }
}

// Reports a database record that the medium's entry refers to but that could not be loaded, naming
// the fluid by its index, and returns 2, the failure status of these builders, so a caller can end
// with return AbsentRecord(...). With a null table the record is printed as -1.
int AbsentRecord(int index, int code, const char* table, int record) {
    char name[TPF_MEDIA_NAME_LEN];
    get_database_name(index, name);
    zelfprintf(stderr, "\nTwo-phase fluid %s (code %d): record %d of table %s is not available", name, code,
               table ? record : -1, table);
    return 2;
}

// The seven slots of an equation-of-state kind.
struct EosSlots {
    // One slot for each property evaluated at (rho, T). cp is not among them:
    // tpf_install_eos_slots gives every kind the shared tpf_compute_cp, which is built from these
    // slots.
    TpfStateSlot p, dpdv, dpdt, dudv, dudt, cv;
    TpfSatSlot sat_from_trho;
};
// The table for kind 1. The initialisers must follow the field order of EosSlots, because the
// struct is filled by position.
constexpr EosSlots kMbwrSlots{tpf_compute_p_mbwr,    tpf_compute_dpdv_mbwr, tpf_compute_dpdt_mbwr,
                              tpf_compute_dudv_mbwr, tpf_compute_dudt_mbwr, tpf_compute_cv_mbwr,
                              tpf_compute_sat_from_trho_mbwr};
constexpr EosSlots kHelmholtzSlots{tpf_compute_p_helmholtz,    tpf_compute_dpdv_helmholtz,
                                   tpf_compute_dpdt_helmholtz, tpf_compute_dudv_helmholtz,
                                   tpf_compute_dudt_helmholtz, tpf_compute_cv_helmholtz,
                                   tpf_compute_sat_from_trho_helmholtz};
constexpr EosSlots kPengRobinsonSlots{tpf_compute_p_peng_robinson,    tpf_compute_dpdv_peng_robinson,
                                      tpf_compute_dpdt_peng_robinson, tpf_compute_dudv_peng_robinson,
                                      tpf_compute_dudt_peng_robinson, tpf_compute_cv_peng_robinson,
                                      tpf_compute_sat_from_trho_peng_robinson};
constexpr EosSlots kMixtureSlots{tpf_compute_p_helmholtz_mixture,    tpf_compute_dpdv_helmholtz_mixture,
                                 tpf_compute_dpdt_helmholtz_mixture, tpf_compute_dudv_helmholtz_mixture,
                                 tpf_compute_dudt_helmholtz_mixture, tpf_compute_cv_helmholtz_mixture,
                                 tpf_compute_sat_from_trho_helmholtz_mixture};

// The critical point (K, kPa, mol/dm3) into a lookup, in K, Pa and kg/m3.
template <typename Lookup>
void WriteCritical(Lookup* sat, const TPF_MEDIA* m) {
    sat->t_crit = m->t_crit;
    // p_crit arrives in kPa, so 4000 kPa becomes 4.0e6 Pa.
    sat->p_crit = m->p_crit * 1000.0;
    // mol/dm3 times g/mol gives g/dm3, which equals kg/m3; for example 10 mol/dm3 at 44 g/mol
    // gives 440 kg/m3. molar_mass_g must already be set when this runs.
    sat->rho_crit = m->rho_crit * m->molar_mass_g;
}

// Loads MBWR record set, which also fills the medium's critical point and range through the
// pointers, then attaches the instance, fills its saturation lookup and installs kind-1 slots;
// returns 0, or 2 when the record is absent.
int BuildMbwr(TPF_MEDIA* m, int index, int code, int set) {
    double R, omega;
    TPF_EOS_MBWR_DATA* d = init_mbwr_residual_(set, &m->t_crit, &m->p_crit, &m->rho_crit, &m->t_min, &m->t_max,
                                               &m->p_max, &m->rho_max, &R, &omega);
    if (!d) return AbsentRecord(index, code, "mbwr_info", set);
    m->eos_mbwr = tpf_create_TPF_EOS_MBWR_instance();
    m->eos_mbwr->data = d;
    m->gas_constant = R;
    m->acentric_factor = omega;
    // Set before WriteCritical, which scales rho_crit by this molar mass.
    m->molar_mass_g = d->molar_mass;
    WriteCritical(m->eos_mbwr->sat, m);
    // Runs after WriteCritical, so the lookup already holds the critical point in SI units when
    // the saturation data is built from omega and t_min.
    mbwr_create_saturation_data(m->eos_mbwr, omega, m->t_min);
    // eos_kind and the slot kind are the same number, so tpf_install_eos_slots picks kMbwrSlots.
    m->eos_kind = 1;
    tpf_install_eos_slots(m, 1);
    return 0;
}

int BuildPengRobinson(TPF_MEDIA* m, int index, int code, int set) {
    double R, omega;
    TPF_EOS_PR_DATA* d = tpf_init_peng_robinson_data(set, &m->t_crit, &m->p_crit, &m->rho_crit, &m->t_min,
                                                     &m->t_max, &m->p_max, &m->rho_max, &R, &omega);
    if (!d) return AbsentRecord(index, code, "pr_residual_info", set);
    m->eos_pr = tpf_create_TPF_EOS_PR_instance();
    m->eos_pr->data = d;
    m->gas_constant = R;
    m->acentric_factor = omega;
    m->molar_mass_g = d->molar_mass;
    WriteCritical(m->eos_pr->sat, m);
    peng_robinson_create_saturation(m->eos_pr, m->t_min);
    m->eos_kind = 5;
    tpf_install_eos_slots(m, 5);
    return 0;
}

int BuildHelmholtz(TPF_MEDIA* m, int index, int code, int set, int mode, int baseChange) {
    double tMin, tMax, pMax, rhoMax, R, omega;
    // A copy is passed because init_helm_residual_ takes a pointer; set itself, stored in
    // h->memory->set_index, stays the value that was asked for.
    int slot = set;
    TPF_EOS_HELMHOLTZ_DATA* d = init_helm_residual_(&slot, &tMin, &tMax, &pMax, &rhoMax, &R, &omega);
    if (!d) return AbsentRecord(index, code, "helm_residual_info", set);
    TPF_EOS_BASE_CHANGE* bc = nullptr;
    // In mode 4 the critical point, range and molar mass come from the base-change record
    // baseChange rather than from the residual record.
    if (mode == 4) {
        bc = init_eos_base_change(baseChange, d->rho_red, d->t_red, &m->molar_mass_g, &m->t_crit, &m->p_crit,
                                  &m->rho_crit, &m->t_min, &m->t_max, &m->p_max, &m->rho_max);
        if (!bc) return AbsentRecord(index, code, "eos_base_change_info", baseChange);
    }
    TPF_EOS_HELMHOLTZ* h = tpf_create_TPF_EOS_HELMHOLTZ_instance();
    m->eos_helmholtz = h;
    h->memory->set_index = set;
    h->data = d;
    h->mode = mode;
    m->gas_constant = R;
    m->acentric_factor = omega;
    m->eos_kind = 3;
    if (mode == 4) {
        h->base_change = bc;
        // Both branches give R*1000/molar_mass_g; for example R = 8.314 and 18 g/mol give 461.9 in
        // either form.
        h->specific_gas_constant = R / (m->molar_mass_g / 1000.0);
        m->molar_mass = m->molar_mass_g / 1000.0;
    } else {
        // Outside mode 4 the residual record alone supplies the critical point, range and molar
        // mass.
        m->t_crit = d->t_crit;
        m->p_crit = d->p_crit;
        m->rho_crit = d->rho_crit;
        m->t_min = tMin;
        m->t_max = tMax;
        m->p_max = pMax;
        m->rho_max = rhoMax;
        m->molar_mass_g = d->molar_mass_g;
        h->specific_gas_constant = R * 1000.0 / m->molar_mass_g;
    }
    // Runs after either branch has set molar_mass_g. The molar reducing density times g/mol gives
    // a mass density, so multiplying a mass density by this value yields the reduced density.
    h->inv_rho_red = 1.0 / (d->rho_red * m->molar_mass_g);
    // Only a pure medium (no constituents) gets its own glide lookup and saturation data here.
    if (m->n_constituents == 0) {
        WriteCritical(h->glide, m);
        helmholtz_create_saturation_data(h, omega, m->t_min);
    }
    tpf_install_eos_slots(m, 3);
    return 0;
}

// The pair data of a medium with constituents and mole fractions, with its
// reducing values; 2 when the pairs cannot be built.
int BuildMixtureData(TPF_MEDIA* m) {
    TPF_MIXTURE_DATA* d = tpf_mixt_build_binary_coefficients(m);
    if (!d) return 2;
    m->mixture_data = d;
    // vr is the reducing volume; its inverse is the reducing density, and vr / M turns a mass
    // density rho into the reduced density, since rho / M is molar.
    const double vr = Vr_mix_(m, m->mole_fractions);
    d->t_red = Tr_mix_(m, m->mole_fractions);
    d->rho_red = 1.0 / vr;
    d->delta_per_density = vr / m->molar_mass_g;
    return 0;
}

// A present item of the record converted by a factor; the missing marker
// stays as it is.
double Converted(double item, double factor) {
    // The comparison is made on integer truncations, so fractional parts are ignored when matching
    // the marker. Otherwise the item is scaled; for example a triple-point pressure of 0.6117 kPa
    // times 1000 gives 611.7 Pa.
    return static_cast<long long>(item) == static_cast<long long>(TPF_DB_MISSING) ? item : item * factor;
}

// Only a transport model the medium cannot have refuses it; records absent
// from this build leave it without transport (the selection said which).
bool Refused(int selection) { return selection == TPF_TRANSPORT_REFUSED; }

// The density at T where the pressure reaches pMax, marched up the isotherm
// from start (kg/m3, a density whose pressure lies below pMax) while the
// pressure rises, then bisected onto pMax, the bracket's upper end kept (its
// pressure is not below pMax); 0 where no such density is found.
double DensityAtHighestPressure(const TPF_MEDIA* m, double T, double start) {
    const double pMax = m->p_max;
    auto P = [&](double rho) { return m->p(const_cast<TPF_MEDIA*>(m), rho, T); };
    double lo = start, pLo = P(lo);
    // The start must give a finite pressure below pMax; otherwise there is nothing to march and 0
    // is returned.
    if (!std::isfinite(pLo) || pLo >= pMax) return 0.0;
    // The first trial step is 5% of the start; for example 1000 kg/m3 gives a first trial at 1050.
    double hi = lo, step = 0.05 * lo;
    bool bracket = false;
    // The march ends on a bracket, after 400 trials, or once the step shrinks below 1e-12 of lo.
    for (int i = 0; i < 400 && !bracket && step > 1e-12 * lo; ++i) {
        hi = lo + step;
        const double pHi = P(hi);
        if (std::isfinite(pHi) && pHi >= pMax) {
            bracket = true;
        } else if (std::isfinite(pHi) && pHi > pLo) {
            lo = hi;
            pLo = pHi;
            step *= 2.0;
        } else {
            step *= 0.25;
        }
    }
    if (!bracket) return 0.0;
    // Bisection keeps P(lo) < pMax <= P(hi) and stops at a relative width of 1e-15 or after 200
    // halvings.
    for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        // Stops once the midpoint is no longer distinct from either end in floating point.
        if (mid <= lo || mid >= hi) break;
        if (P(mid) >= pMax)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// The highest density of a medium's range: the equation's own densest state
// at its highest pressure, at its lowest temperature where its liquid is
// densest (or, for an equation that expands on cooling there, where the
// isobar is densest), or the given value where that lies higher.  Most
// files give no highest density, and the saturated liquid at the first
// temperature of a file's saturation table, which stands in for it, lies
// below the compressed liquid of the range (and, where that table starts
// above t_min, below the medium's own saturated liquid).  start (kg/m3) is
// a liquid density at t_min below the one sought.
void RaiseHighestDensity(TPF_MEDIA* m, double start) {
    const double T0 = m->t_min, pMax = m->p_max, M = m->molar_mass_g;
    if (!m->p || !(start > 0.0) || !(T0 > 0.0) || !(pMax > 0.0)) return;
    double rho = start;
    // A start whose pressure already reaches pMax is used as it is, without marching.
    if (m->p(m, start, T0) < pMax) {
        rho = DensityAtHighestPressure(m, T0, start);
        if (!(rho > 0.0)) return;
    }
    // An equation taken to high pressures may expand on cooling there
    // (hydrogen's at 2 GPa grows denser from 177.4 kg/m3 at t_min to 183.4
    // kg/m3 near 50 K): the isobar is followed up from t_min while its
    // density rises, and the densest state bracketed is narrowed by golden
    // section in T.
    const double up = 1.02;
    // Each temperature starts 1% below the last density found, keeping the start below the sought
    // density while that density rises.
    auto At = [&](double T, double guess) { return DensityAtHighestPressure(m, T, 0.99 * guess); };
    double tA = T0, tB = T0, rhoB = rho;
    // Temperature steps by 2% each time, for example 20 K, then 20.4 K, then 20.808 K. The march
    // stops when the density no longer rises or the next step would pass t_max.
    for (int k = 0; k < 400 && tB * up <= m->t_max; ++k) {
        const double r = At(tB * up, rhoB);
        if (!(r > rhoB)) break;
        tA = tB;
        tB *= up;
        rhoB = r;
    }
    // tB exceeds T0 only if at least one step raised the density; the densest state then lies
    // between tA and tB*up.
    if (tB > T0) {
        double a = tA, b = std::fmin(tB * up, m->t_max);
        const double g = 0.5 * (std::sqrt(5.0) - 1.0);
        // g is about 0.618. c and d are the two interior golden-section points of [a, b].
        double c = b - g * (b - a), d = a + g * (b - a);
        double rc = At(c, rhoB), rd = At(d, rhoB);
        for (int i = 0; i < 80 && b - a > 1e-9 * b; ++i) {
            // Keeps the side holding the larger density and reuses one probe, so each iteration
            // costs one new evaluation.
            if (rc >= rd) {
                b = d;
                d = c;
                rd = rc;
                c = b - g * (b - a);
                rc = At(c, rhoB);
            } else {
                a = c;
                c = d;
                rc = rd;
                d = a + g * (b - a);
                rd = At(d, rhoB);
            }
        }
        // Takes the best of the marched density and the last two probes.
        rho = std::fmax(rhoB, std::fmax(rc, rd));
    }
    // rho is in kg/m3; dividing by g/mol gives mol/dm3, the unit of rho_max. The stored value is
    // only ever raised here.
    if (rho / M > m->rho_max) m->rho_max = rho / M;
}

// A pure medium's start: its saturated liquid at t_min, or the given
// highest density where that lies higher.
void RaisePureHighestDensity(TPF_MEDIA* m) {
    // A medium without a saturation slot keeps its given highest density.
    if (!m->sat_from_trho) return;
    // Converts the molar rho_max to kg/m3 and passes it as the density argument of the saturation
    // call.
    const double given = m->rho_max * m->molar_mass_g;
    // rhoL starts at 0, so if the call leaves it unset, the given density is used as the start.
    double rhoV = 0.0, rhoL = 0.0, p = 0.0;
    m->sat_from_trho(m, m->t_min, given, &rhoV, &rhoL, &p);
    RaiseHighestDensity(m, rhoL > given ? rhoL : given);
}

int InitMixture(TPF_MEDIA* m) {
    m->eos_kind = 6;
    tpf_install_eos_slots(m, 6);
    // The bitwise | makes all three transport initialisers run even when an earlier one refuses.
    if (Refused(media_init_lambda(m, 5, TPF_DB_NO_KIND)) | Refused(media_init_lambda_crit(m, 3, TPF_DB_NO_KIND)) |
        Refused(media_init_mu(m, 6, TPF_DB_NO_KIND)))
        return 2;
    if (tpf_mix_setup_medium(m) != 0) return 2;
    // Runs after tpf_mix_setup_medium and after the kind-6 slots are installed, since the march
    // evaluates m->p.
    RaiseHighestDensity(m, m->rho_max * m->molar_mass_g);
    tpf_mixture_ecs_domain(m);
    // A return value of 1 from the curve builder is the failure reported here.
    if (tpf_mixt_create_saturation_curves(m) == 1) {
        zelfprintf(stderr, "\nmixture saturation curve process error: unable to determine saturation curve");
        zelfprintf(stderr, "\ntwo-phase fluid mixture initialization error");
        return 2;
    }
    media_calculate_missing_VDI_data(m);
    return 0;
}

// A medium id whose database composition has several constituents.
bool IsBlend(int mediumId) {
    // count starts at 1, so an id the lookup leaves unset counts as pure.
    int count = 1, fluids[TPF_MAX_CONSTITUENTS];
    double fractions[TPF_MAX_CONSTITUENTS];
    tpf_media_database_get_composition(mediumId, &count, fluids, fractions);
    return count > 1;
}

// A refused medium keeps no property slot, so that every use of it stops
// with the not-initialised message instead of evaluating a half-built
// formulation.
void ClearSlots(TPF_MEDIA* m) {
    m->p = m->dpdv = m->dpdt = m->dudv = m->dudt = m->cv = m->cp = m->mu = nullptr;
    m->lambda = nullptr;
    m->lambda_crit = nullptr;
    m->sat_from_trho = nullptr;
}

// Pure media go straight to the pure path. Otherwise the composition is checked, each constituent
// is built with its recommended equation, mass fractions become mole fractions, and the medium is
// named. The worse of the constituent status and the medium's own status is returned.
int InitMedia(TPF_MEDIA* m, int mediumId, int code, int count, const int* indices,
              const double* massFractions) {
    m->medium_id = mediumId;
    int status = 0;
    if (count == 1) {
        m->n_constituents = 0;
    } else {
        // A composition is accepted only for code 6 or for an id that the database lists as a
        // blend.
        if (code != 6 && !IsBlend(mediumId)) {
            char name[TPF_MEDIA_NAME_LEN];
            get_database_name(mediumId, name);
            zelfprintf(stderr, "\nTwo-phase fluid %s (code %d) is a pure fluid: it takes no composition", name, code);
            return 2;
        }
        if (tpf_mix_check_composition(count, massFractions) != 0) return 2;
        if (!indices) {
            zelfprintf(stderr, "\nthe constituents of a two-phase fluid mixture are missing");
            return 2;
        }
        // The mole fractions are zeroed here and filled by mix_massFrac_to_xConsti only after
        // every constituent has been initialised.
        m->mole_fractions = static_cast<double*>(std::calloc(static_cast<size_t>(count), sizeof(double)));
        if (!m->mole_fractions) MemoryError("tpf_init_media");
        m->n_constituents = count;
        for (int i = 0; i < count; ++i) {
            m->constituents[i] = tpf_create_TPF_MEDIA_instance();
            m->constituents[i]->medium_id = indices[i];
        }
        for (int i = 0; i < count; ++i) {
            TPF_MEDIA* c = m->constituents[i];
            // The name is set before initialisation so that the constituent's own error messages
            // can name it.
            get_database_name(indices[i], c->name);  // named before its messages
            const int s = tpf_init_pure_and_pseudo_media(c, indices[i], tpf_get_recommended_idxEos(indices[i]));
            // status keeps the worst constituent result. A 2 aborts at once; a smaller nonzero
            // value is carried to the final return.
            if (s > status) status = s;
            if (status == 2) {
                zelfprintf(stderr, "\nTwo-phase fluid initialization failure");
                return 2;
            }
        }
        mix_massFrac_to_xConsti(m, massFractions);
    }

    if (mediumId == TPF_USER_MIXTURE_ID) {
        char text[TPF_MEDIA_NAME_LEN] = "";
        double total = 0.0;
        // Percentages are taken relative to the total of the given fractions; for example 0.3 and
        // 0.9 print as 25 and 75.
        for (int i = 0; i < m->n_constituents; ++i) total += massFractions[i];
        std::snprintf(text, sizeof text, "user defined mixture of ");
        for (int i = 0; i < m->n_constituents; ++i) {
            if (i > 0) std::strncat(text, ", ", sizeof text - std::strlen(text) - 1);
            append_constituent_percentage_and_name(text, indices[i], 100.0 * massFractions[i] / total);
        }
        std::snprintf(m->name, sizeof m->name, "%s", text);
    } else {
        get_database_name(mediumId, m->name);
    }

    // Code 6 goes through the mixture path, and any other code goes through the pure path on the
    // medium itself.
    const int s = code == 6 ? InitMixture(m) : tpf_init_pure_and_pseudo_media(m, mediumId, code);
    return s > status ? s : status;
}

}  // namespace

void tpf_install_eos_slots(TPF_MEDIA* m, int kind) {
    const EosSlots* set = kind == 1   ? &kMbwrSlots
                          : kind == 3 ? &kHelmholtzSlots
                          : kind == 5 ? &kPengRobinsonSlots
                          : kind == 6 ? &kMixtureSlots
                                      : nullptr;
    // cp is installed even for an unknown kind; the other slots are then left as they were.
    m->cp = tpf_compute_cp;
    if (!set) return;
    m->p = set->p;
    m->dpdv = set->dpdv;
    m->dpdt = set->dpdt;
    m->dudv = set->dudv;
    m->dudt = set->dudt;
    m->cv = set->cv;
    m->sat_from_trho = set->sat_from_trho;
}

extern "C" {

int tpf_init_pure_and_pseudo_media(TPF_MEDIA* m, int index, int code) {
    // The unsigned cast also rejects negative indices, because -1 becomes a huge value.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(TPF_DB_FLUIDS)) {
        zelfprintf(stderr, "\nfluid database index is not a valid two-phase fluid index");
        return 2;
    }
    m->medium_id = index;
    m->cp = tpf_compute_cp;
    const double* e = info_extract_eos_data(index, code);
    if (!e) {
        char name[TPF_MEDIA_NAME_LEN];
        get_database_name(index, name);
        zelfprintf(stderr, "\nTwo-phase fluid %s has no equation-of-state entry with code %d", name, code);
        return 2;
    }
    // e[1] is the equation's record set and e[2] the ideal-gas cp record. e[3] and e[4] are read
    // only for Helmholtz codes, as the mode and the base-change record.
    const int set = static_cast<int>(e[1]);
    const int cpSet = static_cast<int>(e[2]);
    int status;
    if (code == 1) {
        status = BuildMbwr(m, index, code, set);
    } else if (code == 5) {
        status = BuildPengRobinson(m, index, code, set);
    } else if (IsHelmholtzCode(code)) {
        status = BuildHelmholtz(m, index, code, set, static_cast<int>(e[3]), static_cast<int>(e[4]));
    } else {
        char name[TPF_MEDIA_NAME_LEN];
        get_database_name(index, name);
        zelfprintf(stderr, "\nTwo-phase fluid %s: code %d names no equation of state", name, code);
        return 2;
    }
    // A failed builder has already printed its message, so its status is passed straight back.
    if (status != 0) return status;

    m->cp0_data = init_cp_info_(cpSet);
    if (!m->cp0_data) return AbsentRecord(index, code, "cp_info", cpSet);
    // The molar mass in kg/mol makes the specific gas constant R / M, for example 8.314 / 0.018 =
    // 461.9.
    m->molar_mass = m->molar_mass_g / 1000.0;
    m->specific_gas_constant = m->gas_constant / m->molar_mass;

    const double* triple = get_formulation_triple_point(index, code);
    m->t_triple = triple[0];
    // The triple pressure goes from kPa to Pa and the density from molar to mass units, while a
    // missing marker is kept as it is.
    m->p_triple = Converted(triple[1], 1000.0);
    m->rho_triple = Converted(triple[2], m->molar_mass_g);

    int type, kind, critType, critKind;
    get_fluid_lambda_data(index, &type, &kind, &critType, &critKind);
    m->lambda_model = type;
    // Using |= on a separate call keeps every transport initialiser running; any refusal fails the
    // medium.
    bool refused = Refused(media_init_lambda(m, type, kind));
    refused |= Refused(media_init_lambda_crit(m, critType, critKind));
    get_fluid_mu_data(index, &type, &kind);
    m->mu_model = type;
    refused |= Refused(media_init_mu(m, type, kind));
    if (refused) return 2;

    // Viscosity model 6 needs the mixture pair data, so it is built here and its failure fails the
    // medium.
    if (m->mu_model == 6 && BuildMixtureData(m) != 0) return 2;

    const double* boiling = get_fluid_pool_boiling(index);
    m->boiling_q0 = boiling[0];
    m->boiling_alpha0 = boiling[1];
    m->boiling_c1 = boiling[2];
    m->boiling_c2 = boiling[3];
    get_fluid_sigma_data(index, &type, &kind);
    m->sigma_data = tpf_get_sigma_data(type, kind);

    if (code == 21768) toBeRemoved_old_satcurve_creation(m);
    // Runs after the slots and the saturation slot are installed, because the march evaluates m->p
    // and m->sat_from_trho.
    RaisePureHighestDensity(m);
    media_calculate_missing_VDI_data(m);
    return 0;
}

int tpf_init_media(TPF_MEDIA* m, int mediumId, int code, int count, const int* indices,
                   const double* massFractions) {
    const int status = InitMedia(m, mediumId, code, count, indices, massFractions);
    // On failure the slots are cleared, so the half-built medium cannot be evaluated.
    if (status != 0) ClearSlots(m);
    return status;
}

int tpfzel_create_and_init_media(int mediumId, int code, int count, const int* indices,
                                 const double* massFractions, int fluidIndex, int instance, int* number) {
    TPF_SYSTEM* root = tpf_get_system_();
    TPF_CIRCUIT_PROPS* set = tpf_create_circuit_props_into_system(root, number);
    set->fluid_index = fluidIndex;
    set->instance = instance;
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    const int status = tpf_init_media(m, mediumId, code, count, indices, massFractions);
    // The medium is appended to the system even when initialisation fails, with its slots cleared;
    // the caller must check the returned status.
    tpf_append_media_into_system(root, m);
    return status;
}

int toBeRemoved_old_satcurve_creation(TPF_MEDIA* m) {
    // Only a Helmholtz medium with constituents gets the pseudo-fluid tables. The glide's critical
    // point is then replaced by the values at its branch point.
    if (m->eos_kind == 3 && m->eos_helmholtz && m->n_constituents > 0) {
        TPF_EOS_SAT_GLIDE* g = m->eos_helmholtz->glide;
        helmholtz_pseudo_create_sat_data(m->medium_id, g);
        g->t_crit = g->t_branch_t;
        g->p_crit = g->t_branch_p;
        g->rho_crit = g->t_branch_rho;
    }
    // The six blends' tables also go into their mixture data's lookup.
    return tpf_mix_load_tabulated_sat_curves(m);
}

void append_constituent_percentage_and_name(char* text, int index, double percentage) {
    char share[64];
    // The share is printed without decimals and kept to its first two characters; for example 25.4
    // appends "25% " followed by the name.
    std::snprintf(share, sizeof share, "%2.0f", percentage);
    share[2] = '\0';
    char name[TPF_MEDIA_NAME_LEN];
    get_database_name(index, name);
    const size_t used = std::strlen(text);
    // Appends after the existing text, bounded by TPF_MEDIA_NAME_LEN in total.
    std::snprintf(text + used, TPF_MEDIA_NAME_LEN - used, "%s%% %s", share, name);
}

// ---- property-slot adapters ----

double tpf_compute_cp(TPF_MEDIA* m, double rho, double T) {
    // Uses cp = cv - T (dp/dT)^2 / (dp/dv). It works for any kind with installed slots; dp/dv is
    // negative in stable states, so cp exceeds cv there.
    const double dpdt = m->dpdt(m, rho, T);
    return m->cv(m, rho, T) - T * dpdt * dpdt / m->dpdv(m, rho, T);
}

double tpf_compute_p_mbwr(TPF_MEDIA* m, double rho, double T) { return mbwrx_pressure(m->eos_mbwr->data, rho, T); }
double tpf_compute_dpdv_mbwr(TPF_MEDIA* m, double rho, double T) { return mbwrx_dpdv(m->eos_mbwr->data, rho, T); }
double tpf_compute_dpdt_mbwr(TPF_MEDIA* m, double rho, double T) { return mbwrx_dpdt(m->eos_mbwr->data, rho, T); }
double tpf_compute_dudv_mbwr(TPF_MEDIA* m, double rho, double T) { return mbwrx_dudv(m->eos_mbwr->data, rho, T); }
double tpf_compute_dudt_mbwr(TPF_MEDIA* m, double rho, double T) {
    // The ideal-gas cv0 plus the residual part gives du/dT at fixed volume, which is cv; this is
    // why the cv slot calls this function.
    return ideal_cv0_(m, T) + mbwrx_dudt(m->eos_mbwr->data, rho, T);
}
double tpf_compute_cv_mbwr(TPF_MEDIA* m, double rho, double T) { return tpf_compute_dudt_mbwr(m, rho, T); }

double tpf_compute_p_helmholtz(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_pressure_(m->eos_helmholtz, rho, T);
}
double tpf_compute_dpdv_helmholtz(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_dpdv_(m->eos_helmholtz, rho, T);
}
double tpf_compute_dpdt_helmholtz(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_dpdt_(m->eos_helmholtz, rho, T);
}
double tpf_compute_dudv_helmholtz(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_dudv_(m->eos_helmholtz, rho, T);
}
double tpf_compute_dudt_helmholtz(TPF_MEDIA* m, double rho, double T) {
    return ideal_cv0_(m, T) + helmholtz_dudt_(m->eos_helmholtz, rho, T);
}
double tpf_compute_cv_helmholtz(TPF_MEDIA* m, double rho, double T) { return tpf_compute_dudt_helmholtz(m, rho, T); }

double tpf_compute_p_peng_robinson(TPF_MEDIA* m, double rho, double T) {
    return peng_robinson_pressure(m->eos_pr->data, rho, T);
}
double tpf_compute_dpdv_peng_robinson(TPF_MEDIA* m, double rho, double T) {
    return peng_robinson_dpdv(m->eos_pr->data, rho, T);
}
double tpf_compute_dpdt_peng_robinson(TPF_MEDIA* m, double rho, double T) {
    return peng_robinson_dpdt(m->eos_pr->data, rho, T);
}
double tpf_compute_dudv_peng_robinson(TPF_MEDIA* m, double rho, double T) {
    return peng_robinson_dudv(m->eos_pr->data, rho, T);
}
double tpf_compute_dudt_peng_robinson(TPF_MEDIA* m, double rho, double T) {
    return ideal_cv0_(m, T) + peng_robinson_dudt(m->eos_pr->data, rho, T);
}
double tpf_compute_cv_peng_robinson(TPF_MEDIA* m, double rho, double T) {
    return tpf_compute_dudt_peng_robinson(m, rho, T);
}

double tpf_compute_p_helmholtz_mixture(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_pressure_mix_(m, rho, T);
}
double tpf_compute_dpdv_helmholtz_mixture(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_dpdv_mix_(m, rho, T);
}
double tpf_compute_dpdt_helmholtz_mixture(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_dpdt_mix_(m, rho, T);
}
double tpf_compute_dudv_helmholtz_mixture(TPF_MEDIA* m, double rho, double T) {
    return helmholtz_dudv_mix_(m, rho, T);
}
double tpf_compute_dudt_helmholtz_mixture(TPF_MEDIA* m, double rho, double T) {
    return mix_ideal_cv0_(m, T) + helmholtz_dudt_mix_(m, rho, T);
}
double tpf_compute_cv_helmholtz_mixture(TPF_MEDIA* m, double rho, double T) {
    return tpf_compute_dudt_helmholtz_mixture(m, rho, T);
}

void tpf_compute_sat_from_trho_mbwr(TPF_MEDIA* m, double T, double rho, double* rhoVap, double* rhoLiq, double* p) {
    double vV, vL, x;
    // The MBWR saturation routine works in specific volume, so rho goes in as 1/rho and the
    // volumes come back as densities; x is not used.
    mbwrx_sat_from_tv(m->eos_mbwr, T, 1.0 / rho, &vV, &vL, p, &x);
    *rhoVap = 1.0 / vV;
    *rhoLiq = 1.0 / vL;
}
void tpf_compute_sat_from_trho_helmholtz(TPF_MEDIA* m, double T, double rho, double* rhoVap, double* rhoLiq,
                                         double* p) {
    helmholtz_sat_from_trho(m, T, rho, rhoVap, rhoLiq, p);
}
void tpf_compute_sat_from_trho_peng_robinson(TPF_MEDIA* m, double T, double rho, double* rhoVap, double* rhoLiq,
                                             double* p) {
    double vV, vL, x;
    // As for MBWR: volumes go in and out, and x is not used.
    peng_robinson_sat_from_tv(m->eos_pr, T, 1.0 / rho, &vV, &vL, p, &x);
    *rhoVap = 1.0 / vV;
    *rhoLiq = 1.0 / vL;
}
void tpf_compute_sat_from_trho_helmholtz_mixture(TPF_MEDIA* m, double T, double rho, double* rhoVap,
                                                 double* rhoLiq, double* p) {
    // Reads the glide of mixture_data, so this slot needs the medium's mixture data to be built.
    tpf_eos_sat_glide_from_trho_opt(m->mixture_data->glide, T, rho, rhoVap, rhoLiq, p);
}

}  // extern "C"
