// Transport-model selection of a medium, attachment of corresponding-states
// reference data and the pool-boiling estimate.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/messages.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_transport_ecs.h"
#include "twophase/tpf_transport_mix.h"

namespace {

// Database index of the reference fluid for every mixture's ECS record; the mixture's viscosity
// and conductivity kinds are also read from this fluid's entry.
constexpr int kNitrogen = 2;
// Medium id that always gets the first set of boiling coefficient triples in the pool-boiling
// estimate, whatever its normal boiling point.
constexpr int kMethane = 28;
// Integer form of the database's missing marker; isMarker compares against it.
constexpr int kMissing = static_cast<int>(TPF_DB_MISSING);
// Pressure in Pa at which the normal boiling point is read from a saturation curve.
constexpr double kAtmosphere = 101325.0;

// Reports a model type or kind that is not listed; REFUSED makes the initialisation refuse the
// whole medium.
int refuse(const char* what, int type, int kind, const TPF_MEDIA* media) {
    zelfprintf(stderr, "\n%s model type %d, kind %d of %s is not available.\n", what, type, kind, media->name);
    return TPF_TRANSPORT_REFUSED;
}

// Reports a table record that this build lacks; ABSENT lets the medium keep its thermodynamics.
int absentRecord(const char* table, int index, const TPF_MEDIA* media) {
    zelfprintf(stderr, "\nNo %s record %d for %s.\n", table, index, media->name);
    return TPF_TRANSPORT_ABSENT;
}

// The corresponding-states models map the medium through its residual
// Helmholtz energy and compressibility factor, which every kind gives.
int needsResidual(const TPF_MEDIA* media) {
    // ABSENT rather than REFUSED, so a medium without the formulation keeps its thermodynamics but
    // gets no corresponding-states transport.
    if (tpf_has_residual(media)) return 0;
    zelfprintf(stderr, "\nCorresponding-states transport of %s needs an equation of state.\n", media->name);
    return TPF_TRANSPORT_ABSENT;
}

// A constituent whose models the mixture rules cannot use refuses the
// medium; one with usable models but records absent from this build leaves
// the mixture without transport.
int unsupportedConstituent(const TPF_MEDIA* media) {
    // If the check fails without naming a constituent, bad stays -1, c is null and the medium is
    // refused with "(none)".
    int bad = -1;
    if (tpf_mix_constituents_supported(media, &bad)) return 0;
    const TPF_MEDIA* c = bad >= 0 ? media->constituents[bad] : nullptr;
    // These are the viscosity models (composite 1, ECS 5) and conductivity models (composite 1,
    // ECS 4) that the mixture check accepts. A constituent using them failed only because a record
    // or reference is missing, so the mixture is left without transport instead of being refused.
    const bool usableModels =
        c && (c->mu_model == 1 || c->mu_model == 5) && (c->lambda_model == 1 || c->lambda_model == 4);
    if (usableModels) {
        zelfprintf(stderr, "\nConstituent %s of %s has no transport data in this build.\n", c->name, media->name);
        return TPF_TRANSPORT_ABSENT;
    }
    zelfprintf(stderr, "\nConstituent %s of %s has transport models that the mixture models cannot use.\n",
               c ? c->name : "(none)", media->name);
    return TPF_TRANSPORT_REFUSED;
}

// Only these codes are looked up in the database. The same list decides whether a reference
// without coefficients is reported as absent (listed) or refused (not listed).
bool listedEosCode(int code) {
    static constexpr int kCodes[] = {3, 19634, 21768, 35794, 44257, 59736, 77777};
    for (int c : kCodes)
        if (c == code) return true;
    return false;
}

// Compares the integer part, so a stored double marker still matches after truncation toward zero.
bool isMarker(double v) { return static_cast<int>(v) == kMissing; }

// Reference object for the ECS record: kept once built; refused without
// coefficients.
int attachReference(TPF_TRNSP_ECS_DATA* record, int r, const TPF_MEDIA* media) {
    // Records from tpf_init_transport_ecs are cached and shared by kind. The first medium builds
    // the reference, and later media reuse it without building another.
    if (record->reference) return 0;
    const int code = tpf_get_recommended_idxEos(r);
    TPF_EOS_HELMHOLTZ* ref = create_and_init_helmholtz_reference(code, r);
    // create_and_init_helmholtz_reference always returns an object. Its data stays null for an
    // unlisted code, an index out of range, a missing entry or a failed initialisation.
    if (ref->data) {
        record->reference = ref;
        return 0;
    }
    // The unused object is reset and then freed, because record->reference was never set to it.
    tpf_reset_TPF_EOS_HELMHOLTZ_instance(ref);
    std::free(ref);
    char name[TPF_MEDIA_NAME_LEN];
    get_database_name(r, name);
    zelfprintf(stderr, "\nReference fluid %s (code %d) of %s has no equation-of-state coefficients.\n", name, code,
               media->name);
    return listedEosCode(code) ? TPF_TRANSPORT_ABSENT : TPF_TRANSPORT_REFUSED;
}

// True when any of the first n_num dilute-gas exponents equals -96.0 or -97.0 exactly.
bool lambdaNeedsViscosity(const TPF_LAMBDA_DATA* d) {
    const TPF_LAMBDA_COEFFS* c = d->coeffs;
    for (int i = 0; i < c->n_num; ++i)
        if (c->dg_exponents[i] == -96.0 || c->dg_exponents[i] == -97.0) return true;
    return false;
}

// A composite conductivity whose dilute-gas terms use the dilute-gas
// viscosity needs the composite viscosity; checked whichever of the two is
// selected last.
int checkViscosityForConductivity(const TPF_MEDIA* media) {
    // Returns 0 unless the conductivity is composite, a viscosity is already chosen and the
    // conductivity needs it. When conductivity is chosen first with no viscosity yet, the check
    // runs again later inside media_init_mu.
    if (media->lambda != &lam_comp_ || !media->mu || !lambdaNeedsViscosity(media->lambda_data)) return 0;
    if (media->mu == &tpf_mu_composite && media->mu_data) return 0;
    zelfprintf(stderr, "\nThe conductivity of %s needs its composite viscosity.\n", media->name);
    // 2 equals TPF_TRANSPORT_REFUSED. Both callers clear the slot they just set, so no mismatched
    // pair stays attached.
    return 2;
}

// The residual check comes first, so no record or reference is built for a medium that cannot map
// its state. lk and vk receive the reference fluid's conductivity and viscosity kinds.
int ecsReference(TPF_MEDIA* media, int kind, int* lk, int* vk) {
    if (const int st = needsResidual(media)) return st;
    return media_init_reference_transport_ecs_data(media, kind, lk, vk);
}

// The mixture rules sum over the constituents: a blend made without them
// would answer zero.
int needsConstituents(const char* what, int type, const TPF_MEDIA* media) {
    if (media->n_constituents > 0) return 0;
    zelfprintf(stderr, "\n%s model type %d of %s needs the constituents of the blend; none were given.\n", what, type,
               media->name);
    return TPF_TRANSPORT_REFUSED;
}

// Each check returns its own status, in order: constituents given, each constituent usable,
// residual formulation present, then the nitrogen record.
int mixtureReference(const char* what, int type, TPF_MEDIA* media, int* lk, int* vk) {
    if (const int st = needsConstituents(what, type, media)) return st;
    if (const int st = unsupportedConstituent(media)) return st;
    if (const int st = needsResidual(media)) return st;
    return media_mixture_init_reference_transport_ecs_data(media, lk, vk);
}

// A constituent with an enhancement model other than the crossover one.
bool otherEnhancement(const TPF_MEDIA* media) {
    // Null constituents and constituents without an enhancement are skipped. Any other function
    // than lam_crit_auto_ counts.
    for (int i = 0; i < media->n_constituents; ++i) {
        const TPF_MEDIA* c = media->constituents[i];
        if (c && c->lambda_crit && c->lambda_crit != &lam_crit_auto_) return true;
    }
    return false;
}

}  // namespace

extern "C" {

// The caller always gets a fresh instance that it owns. Entry slot 1 is the coefficient set, slot
// 3 the mode and slot 4 the base-change index.
TPF_EOS_HELMHOLTZ* create_and_init_helmholtz_reference(int code, int d) {
    TPF_EOS_HELMHOLTZ* eos = tpf_create_TPF_EOS_HELMHOLTZ_instance();
    // The database is asked only for a listed code and an index in range; otherwise the instance
    // is returned without data.
    const double* entry = (listedEosCode(code) && d >= 0 && d < TPF_DB_FLUIDS) ? info_extract_eos_data(d, code) : nullptr;
    if (!entry) return eos;
    int set = static_cast<int>(entry[1]);
    const int mode = static_cast<int>(entry[3]);
    const int baseChange = static_cast<int>(entry[4]);
    eos->memory->set_index = set;
    double tMin, tMax, pMax, rhoMax, gasConstant, acentric;
    // Only the gas constant from these outputs is used; the limits and acentric factor are
    // discarded.
    eos->data = init_helm_residual_(&set, &tMin, &tMax, &pMax, &rhoMax, &gasConstant, &acentric);
    // The mode is stored even when the coefficients could not be initialised.
    eos->mode = mode;
    if (!eos->data) return eos;
    // gasConstant * 1000 / molar mass; for example 8.314 * 1000 / 28 ≈ 296.9.
    eos->specific_gas_constant = gasConstant * 1000.0 / eos->data->molar_mass_g;
    // The reduced density times the molar mass gives this reciprocal; for example rho_red 11.18
    // and molar mass 28 give 1/313.0 ≈ 0.0032.
    eos->inv_rho_red = 1.0 / (eos->data->rho_red * eos->data->molar_mass_g);
    // The base change is set up only for mode 4. Its eight extra outputs are collected in scratch
    // and dropped.
    if (mode == 4) {
        double o[8];
        eos->base_change = init_eos_base_change(baseChange, eos->data->rho_red, eos->data->t_red, &o[0], &o[1], &o[2],
                                                &o[3], &o[4], &o[5], &o[6], &o[7]);
    }
    return eos;
}

int media_init_reference_transport_ecs_data(TPF_MEDIA* media, int kind, int* lambdaKind, int* muKind) {
    int r = -1;
    TPF_TRNSP_ECS_DATA* record = tpf_init_transport_ecs(kind, &r);
    if (!record) return absentRecord("trn_ecsinfo", kind, media);
    if (r < 0 || r >= TPF_DB_FLUIDS) return absentRecord("reference fluid of trn_ecsinfo", kind, media);
    int type, ct, ck;
    // The kinds are filled even when the medium already has ECS data. This way the second
    // selection (viscosity after conductivity, or the reverse) still learns its reference kind.
    // type, ct and ck are discarded.
    get_fluid_mu_data(r, &type, muKind);
    get_fluid_lambda_data(r, &type, lambdaKind, &ct, &ck);
    // A medium that already has ECS data keeps its first record and memo, and no second memo is
    // created.
    if (media->ecs_data) return 0;
    if (const int st = attachReference(record, r, media)) return st;
    // The memo belongs to the medium while the record stays shared in the cache. ecs_data is set
    // only after the reference is attached, so a failure leaves it null.
    media->transport_owned.ecs_memory = tpf_create_TRANSP_ECS_MEMORY_instance();
    media->ecs_data = record;
    return 0;
}

// Every mixture is mapped onto the nitrogen reference. Its record is created here and owned by the
// medium, and its memo lives inside the record. tpf_mixture_ecs_domain fills the domain limits
// later.
int media_mixture_init_reference_transport_ecs_data(TPF_MEDIA* media, int* lambdaKind, int* muKind) {
    int type, ct, ck;
    get_fluid_mu_data(kNitrogen, &type, muKind);
    get_fluid_lambda_data(kNitrogen, &type, lambdaKind, &ct, &ck);
    if (media->ecs_data) return 0;
    TPF_TRNSP_ECS_DATA* record = tpf_create_TPF_TRNSP_ECS_DATA_instance();
    if (const int st = attachReference(record, kNitrogen, media)) {
        // The fresh record is freed on failure, so the medium holds no half-built record.
        tpf_free_TPF_TRNSP_ECS_DATA_instance(record);
        return st;
    }
    record->memory = tpf_create_TRANSP_ECS_MEMORY_instance();
    media->ecs_data = record;
    media->transport_owned.owns_ecs_data = 1;
    return 0;
}

int media_init_mu(TPF_MEDIA* media, int type, int kind) {
    // Through the unsigned cast a negative kind becomes huge, so the bound checks also reject it;
    // a negative type falls to default.
    const unsigned t = static_cast<unsigned>(type), k = static_cast<unsigned>(kind);
    int lk = 0, vk = 0;
    switch (t) {
        case 1:
            if (!(media->mu_data = init_mu_comp_(kind))) return absentRecord("mu_info", kind, media);
            media->mu = &tpf_mu_composite;
            break;
        case 2: {
            // Indexed by kind: kinds 1, 2 and 3 share one function.
            static constexpr TpfStateSlot kSpecific[] = {&mu_spec_He_, &mu_spec_H2_, &mu_spec_H2_,
                                                         &mu_spec_H2_, &mu_spec_CH4O_, &mu_spec_C2H4_};
            if (k >= 6) return refuse("Viscosity", type, kind, media);
            media->mu = kSpecific[k];
            break;
        }
        case 4: media->mu = &mu_poly_; break;
        case 5:
            // The reference fluid's viscosity kind vk supplies the composite viscosity data that
            // mu_ecs_ scales.
            if (const int st = ecsReference(media, kind, &lk, &vk)) return st;
            if (!(media->mu_data = init_mu_comp_(vk))) return absentRecord("mu_info", vk, media);
            media->mu = &mu_ecs_;
            break;
        case 6:
            if (const int st = mixtureReference("Viscosity", type, media, &lk, &vk)) return st;
            if (!(media->mu_data = init_mu_comp_(vk))) return absentRecord("mu_info", vk, media);
            media->mu = &mu_mix_;
            break;
        default: return refuse("Viscosity", type, kind, media);
    }
    // Runs after every successful case. On failure mu is cleared and mu_model is left as it was.
    if (checkViscosityForConductivity(media)) {
        media->mu = nullptr;
        return 2;
    }
    // Recorded only on success. The mixture support check reads mu_model on constituents.
    media->mu_model = type;
    return 0;
}

int media_init_lambda(TPF_MEDIA* media, int type, int kind) {
    const unsigned t = static_cast<unsigned>(type), k = static_cast<unsigned>(kind);
    int lk = 0, vk = 0;
    switch (t) {
        case 1:
            if (!(media->lambda_data = tpf_init_and_get_lambda(kind))) return absentRecord("lambda_info", kind, media);
            media->lambda = &lam_comp_;
            // Checked right away against whichever viscosity is already selected.
            if (checkViscosityForConductivity(media)) {
                media->lambda = nullptr;
                return 2;
            }
            break;
        case 3:
            if (k != 0) return refuse("Thermal-conductivity", type, kind, media);
            media->lambda = &lam_poly_;
            break;
        case 4:
            // Uses the reference fluid's conductivity kind lk, not the medium's own kind.
            if (const int st = ecsReference(media, kind, &lk, &vk)) return st;
            if (!(media->lambda_data = tpf_init_and_get_lambda(lk))) return absentRecord("lambda_info", lk, media);
            media->lambda = &lam_ecs_;
            break;
        case 5:
            if (const int st = mixtureReference("Thermal-conductivity", type, media, &lk, &vk)) return st;
            if (!(media->lambda_data = tpf_init_and_get_lambda(lk))) return absentRecord("lambda_info", lk, media);
            media->lambda = &lam_mix_;
            break;
        case 6: {
            static constexpr TpfLambdaSlot kSpecific[] = {&lambda_spec_HE_, &lambda_spec_XE_, &lambda_spec_C2H4_};
            if (k >= 3) return refuse("Thermal-conductivity", type, kind, media);
            media->lambda = kSpecific[k];
            break;
        }
        default: return refuse("Thermal-conductivity", type, kind, media);
    }
    // Recorded only on success. Types 2 and 7 and above, and negative types, are refused.
    media->lambda_model = type;
    return 0;
}

int media_init_lambda_crit(TPF_MEDIA* media, int type, int kind) {
    const unsigned t = static_cast<unsigned>(type), k = static_cast<unsigned>(kind);
    switch (t) {
        case 1:
            if (!(media->lambda_crit_data = tpf_init_and_get_lambda_crit(kind)))
                return absentRecord("lambdacrit_info", kind, media);
            media->lambda_crit = &lam_crit_auto_;
            return 0;
        case 2: {
            // Kinds 4 and 5 both select no enhancement calculation.
            static constexpr TpfLambdaCritSlot kSpecific[] = {&lam_crit_CH4_, &lam_crit_NH3_,
                                                              &lam_crit_He_,  &lam_crit_R123_,
                                                              &lam_crit_no_calculations, &lam_crit_no_calculations};
            if (k >= 6) return refuse("Critical-enhancement", type, kind, media);
            media->lambda_crit = kSpecific[k];
            return 0;
        }
        case 3: {
            if (const int st = needsConstituents("Critical-enhancement", type, media)) return st;
            // The crossover record is built from the constituents, and the medium owns it.
            LAMBDA_CRIT* rec = tpf_mixt_build_lambda_crit(media);
            if (!rec) {
                zelfprintf(stderr, "\nA constituent of %s has no crossover enhancement record.\n", media->name);
                // If a constituent uses another enhancement model, the medium is refused;
                // otherwise its records are only missing from this build.
                return otherEnhancement(media) ? TPF_TRANSPORT_REFUSED : TPF_TRANSPORT_ABSENT;
            }
            media->lambda_crit_data = rec;
            media->transport_owned.owns_lambda_crit_data = 1;
            media->lambda_crit = &lam_crit_auto_;
            return 0;
        }
        default: return refuse("Critical-enhancement", type, kind, media);
    }
}

void tpf_mixture_ecs_domain(TPF_MEDIA* media) {
    TPF_TRNSP_ECS_DATA* e = media->ecs_data;
    if (!e || !media->transport_owned.owns_ecs_data) return;
    // Pa to kPa; for example 2e7 Pa becomes 20000 kPa. Shared pure-fluid records are untouched
    // because only owned records reach here.
    e->p_max = media->p_max / 1000.0;
    e->t_min = media->t_min;
    e->t_max = media->t_max;
    e->rho_max = media->rho_max;
}

// For a mixture every estimated value is recomputed; for a pure fluid only values holding the
// marker are filled. The a and b triples are always overwritten.
int media_calculate_missing_VDI_data(TPF_MEDIA* media) {
    // The estimate's mixture is the multi-fluid medium; a pseudo-pure blend
    // keeps the data of its record.
    const bool mixture = media->eos_kind == 6;
    // Molar mass divided by 2.01594 is the base of the c1 and c2 power laws. For example 44.0
    // gives m ≈ 21.83, so c1 ≈ 1.000 and c2 ≈ 1.108.
    const double m = media->molar_mass_g / 2.01594;
    if (mixture || isMarker(media->boiling_c1)) media->boiling_c1 = 0.435 * std::pow(m, 0.27);
    if (mixture || isMarker(media->boiling_c2)) media->boiling_c2 = 0.789 * std::pow(m, 0.11);
    // A tenth of the critical pressure, times 1000 to match the Pa scale of the saturation calls;
    // for example p_crit 4600 gives 460000.
    const double pStar = 0.1 * media->p_crit * 1000.0;
    const TPF_EOS_SAT_GLIDE* glide = nullptr;
    const TPF_EOS_SAT* sat = nullptr;
    // Mixture and Helmholtz media give a glide curve, while MBWR and Peng-Robinson media give a
    // pure saturation curve. Any other kind gives neither.
    if (media->eos_kind == 6 && media->mixture_data) glide = media->mixture_data->glide;
    else if (media->eos_kind == 3 && media->eos_helmholtz) glide = media->eos_helmholtz->glide;
    else if (media->eos_kind == 1 && media->eos_mbwr) sat = media->eos_mbwr->sat;
    else if (media->eos_kind == 5 && media->eos_pr) sat = media->eos_pr->sat;
    // The normal boiling point picks the coefficient triples; without a curve
    // the critical temperature bounds it from above.
    double tNb = media->t_crit;
    // When the curve's branch pressure is below one atmosphere, the branch temperature bounds the
    // boiling point instead.
    if (glide) tNb = glide->p_branch_p >= kAtmosphere ? tpf_eos_sat_glide_get_tVapK_from_p(glide, kAtmosphere) : glide->p_branch_t;
    else if (sat) tNb = sat->p_crit >= kAtmosphere ? tpf_eos_sat_get_t_from_p(sat, kAtmosphere) : sat->t_crit;
    // For example a normal boiling point of 111 K selects the second triples, unless the medium is
    // methane.
    if (tNb > 180.0 || media->medium_id == kMethane) {
        media->boiling_a1 = 0.8, media->boiling_a2 = 0.1, media->boiling_a3 = 0.76;
        media->boiling_b1 = 0.8, media->boiling_b2 = 0.13, media->boiling_b3 = 0.66;
    } else {
        media->boiling_a1 = 0.7, media->boiling_a2 = 0.13, media->boiling_a3 = 0.48;
        media->boiling_b1 = 0.7, media->boiling_b2 = 0.18, media->boiling_b3 = 0.38;
    }
    if (!(mixture || isMarker(media->boiling_alpha0))) return 0;
    // The c1, c2 and triples are already set when this returns 2.
    if (!glide && !sat) {
        zelfprintf(stderr, "\nPool-boiling data of %s: no saturation curve to estimate from.\n", media->name);
        return 2;
    }
    // Only a multi-fluid mixture may go on without its own surface-tension data.
    if (!media->sigma_data && media->eos_kind != 6) {
        zelfprintf(stderr, "\nPool-boiling data of %s: no surface tension to estimate from.\n", media->name);
        return 2;
    }
    // Temperature on the curve at pStar; slope is dp/dT there.
    const double tStar = glide ? tpf_eos_sat_glide_get_tVapK_from_p(glide, pStar) : tpf_eos_sat_get_t_from_p(sat, pStar);
    const double slope =
        glide ? tpf_eos_sat_glide_get_dpVapdt_from_t(glide, tStar) : tpf_eos_sat_get_dpdt_from_t(sat, tStar);
    const double sigma = tpf_compute_sigma(media, tStar);
    media->boiling_q0 = 20000.0;
    // q0 is fixed. For example, slope 10000 and sigma 0.01 give a ratio of 10/10 = 1, so alpha0 =
    // 3580.
    media->boiling_alpha0 = 3580.0 * std::pow((0.001 * slope) / (1000.0 * sigma), 0.6);
    return 0;
}

}  // extern "C"
