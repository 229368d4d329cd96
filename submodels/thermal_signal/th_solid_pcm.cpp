// Phase-change materials of the solid-material registry: liquid properties,
// melting and freezing zones with hysteresis, the region kept in each user's
// region store, the value by region and the solid mass fraction.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "th_solid.h"
#include "th_solid_internal.h"

namespace {

// Zone temperatures by position in the record.
enum { T_MS = 0, T_ME = 1, T_MM = 2, T_FS = 5, T_FE = 6, T_FM = 7 };
// Transitions by position: up0, down4, up4, down2, up2, down3, up3, down5, up5, down1.
enum { UP0 = 0, DOWN4 = 1, UP4 = 2, DOWN2 = 3, UP2 = 4, DOWN3 = 5, UP3 = 6, DOWN5 = 7, UP5 = 8, DOWN1 = 9 };

// Prints the closing error line that follows every failed check in RegisterThMeltingFreezingZone_.
void printZoneError(int index) {
    zelfprintf(stderr, "\nError during melting/freezing initialization for thermal material with solid type index %d.\n",
               index);
}

// The transition that the region's test gives at T, or -1 when it stays.
int regionTransition(const THSolid* r, int region, double T) {
    const double* th = r->thresholds;
    const int32_t* tr = r->transitions;
    // Each region's exit tests use the same strict or inclusive bounds as the start-up
    // classification in pcm_hyst_get_region, so a temperature exactly on a threshold resolves the
    // same way in both. For example, region 2 is entered only for th[3] < T < th[4], and it is
    // left at T <= th[3] or T >= th[4].
    switch (region) {
    case 0: return T > th[0] ? tr[UP0] : -1;
    case 1: return T < th[9] ? tr[DOWN1] : -1;
    case 2: return T <= th[3] ? tr[DOWN2] : (T >= th[4] ? tr[UP2] : -1);
    case 3: return T <= th[5] ? tr[DOWN3] : (T >= th[6] ? tr[UP3] : -1);
    case 4: return T <= th[1] ? tr[DOWN4] : (T > th[2] ? tr[UP4] : -1);
    case 5: return T < th[7] ? tr[DOWN5] : (T >= th[8] ? tr[UP5] : -1);
    default: return -1;
    }
}

// Zone temperatures of one zone from (t1 pure solid, t2 pure liquid, t3 peak).
void setZone(double* zs, double* ze, double* zm, double t1, double t2, double t3) {
    // Ends closer than 1e-4 degC become a band 1e-4 wide centred on their mean. A peak within 1e-4
    // of an end is moved 5e-5 inside the zone. Both keep the divisors te - ts, tm - ts and tm - te
    // of computeZone away from zero. Example: t1 = 20 and t2 = 20.00005 give 19.999975 ..
    // 20.000075, with the peak at 20.000025.
    if (std::fabs(t1 - t2) >= 1e-4) {
        *zs = t1;
        *ze = t2;
        *zm = t3;
        if (std::fabs(*zm - *zs) < 1e-4)
            *zm = *zs + 5e-5;
        else if (std::fabs(*zm - *ze) < 1e-4)
            *zm = *ze - 5e-5;
    } else {
        const double c = (t1 + t2) / 2.0;
        *zs = c - 5e-5;
        *ze = c + 5e-5;
        *zm = c;
    }
}

// Zone evaluation shared by melting (offset 0) and freezing (offset 5).
int computeZone(THSolid* rec, int p, double T, double* result, int off, int localRegion) {
    // off selects the melting (0..2) or freezing (5..7) temperatures and values. z[0] is the value
    // at the zone start and z[1] the value at its end. z[2] is the value at the peak, and z[3],
    // z[4] are the end slopes used by type 12.
    const double ts = rec->zoneTemps[off], te = rec->zoneTemps[off + 1], tm = rec->zoneTemps[off + 2];
    const double* z = &rec->zoneValues[p][off];
    switch (rec->zoneTypes[p]) {
    // Type 10: a straight line from the start value to the end value.
    case 10: *result = z[0] + (z[1] - z[0]) * (T - ts) / (te - ts); return 0;
    // Type 11: two straight pieces that meet at z[2] at the peak temperature. The specific heat
    // gets this shape at registration.
    case 11:
        *result = T <= tm ? z[0] + (z[2] - z[0]) * (T - ts) / (tm - ts) : z[1] + (z[2] - z[1]) * (T - te) / (tm - te);
        return 0;
    // Type 12: on each side a quadratic with the outer end's value and slope that reaches z[2] at
    // tm. Its slope at tm is 2(z[2] - z[0])/D - z[3]. Registration sets z[2] = z[0] + 0.5(cp_peak
    // + cp_s)D and z[3] = cp_s, so that slope equals cp_peak and the enthalpy integrates the
    // type-11 cp exactly.
    case 12: {
        if (T <= tm) {
            const double d = T - ts, D = tm - ts;
            *result = z[0] + z[3] * d + ((z[2] - z[0]) - z[3] * D) * d * d / (D * D);
        } else {
            const double d = T - te, D = tm - te;
            *result = z[1] + z[4] * d + ((z[2] - z[1]) - z[4] * D) * d * d / (D * D);
        }
        return 0;
    }
    // Type 13: blends the end values by the solid fraction x (x = 1 gives z[0], x = 0 gives z[1]).
    // thxti_ gets a local region set to this zone's region, so the caller's region store is not
    // written.
    case 13: {
        int region = localRegion;
        int index = rec->index;
        double t = T, x = 1.0;
        const int st = thxti_(&region, &t, &index, &x);
        *result = z[1] + (z[0] - z[1]) * x;
        return st;
    }
    // Other zone types leave *result as the caller set it.
    default: return 0;
    }
}

}  // namespace

extern "C" {

int compute_liquid_ptr(THSolid* rec, int* prop, double* T, double* result) {
    const int p = *prop;
    int phase = 1;
    // Validity-domain warnings for the liquid phase (phase 1); a negative status counts as 0.
    const int validity = std::max(check_validity_domain_ptr(rec, prop, &phase, T), 0);
    const int type = rec->liquidTypes[p];
    // Only types 3 to 5 are evaluated here; any other type leaves *result unchanged.
    if (type >= 3 && type <= 5) {
        if (!thEvalDefinition(type, rec->liquidHandles[p], nullptr, *T, result)) return 2;
    }
    // The offset set by RegisterThMeltingFreezingZone_ shifts every liquid enthalpy. Density, cp
    // and conductivity are not shifted.
    if (p == TH_ENTHALPY) *result += rec->latentOffset;
    int limiter = 0;
    // Enthalpy is never clamped. Each other property has its own limiter state in
    // liquidWarnings[5..7].
    if (p < TH_ENTHALPY) limiter = thClampAtZero(result, &rec->liquidWarnings[5 + p], "Liquid", p, *T);
    return std::max(validity, limiter);
}

int compute_melting_ptr(THSolid* rec, int* prop, double* T, double* result) {
    // Melting uses zone slots 0..4 and region 2.
    return computeZone(rec, *prop, *T, result, 0, 2);
}

int compute_freezing_ptr(THSolid* rec, int* prop, double* T, double* result) {
    // Freezing uses zone slots 5..9 and region 3.
    return computeZone(rec, *prop, *T, result, 5, 3);
}

int pcm_hyst_get_region(THSolid* rec, int* region, double* T, int* out) {
    const double t = *T;
    const double* th = rec->thresholds;
    // When firstc_() is nonzero, the region is classified afresh from T alone and stored in
    // *region. Otherwise the stored region is used as it stands.
    if (firstc_()) {
        int s;
        if (t <= th[0])
            s = 0;
        else if (t >= th[9])
            s = 1;
        else if (th[3] < t && t < th[4])
            s = 2;
        else if (th[5] < t && t < th[6])
            s = 3;
        else if (th[1] < t && t <= th[2])
            s = 4;
        else if (th[7] <= t && t < th[8])
            s = 5;
        else {
            // Reached only when T passes none of the six tests. Nothing is written to *region or
            // *out.
            zelfprintf(stderr,
                       "\nThe initial phase-change region of the thermal material with solid type index %d cannot be "
                       "determined at T = %f degC.\n",
                       rec->index, t);
            return 2;
        }
        *region = s;
    }
    const int s = *region;
    *out = s;
    // At most one transition per call, and only when getofg_() returns 0. *region changes only if
    // the caller passes the same address as out, as thxti_ does.
    if (getofg_() == 0) {
        const int next = regionTransition(rec, s, t);
        if (next >= 0) *out = next;
    }
    return 0;
}

int pcm_hyst_compute_disc(THSolid* rec, int* region, double* T) {
    // Uses the same tests as pcm_hyst_get_region and calls disloc_ with 1 only when the region
    // would change at T. The region itself is not modified.
    int32_t changed = regionTransition(rec, *region, *T) >= 0 ? 1 : 0;
    if (changed) disloc_(&changed);
    return 0;
}

int pcm_hyst_get_value(THSolid* rec, int* region, int* prop, double* T, double* result) {
    int st = 0;
    // Regions 4 and 5 (inside the hysteresis bands) use the plain solid and liquid evaluators. An
    // unknown region leaves *result unchanged with status 0.
    switch (*region) {
    case 0:
    case 4: st = compute_solid_ptr(rec, prop, T, result); break;
    case 2: st = compute_melting_ptr(rec, prop, T, result); break;
    case 3: st = compute_freezing_ptr(rec, prop, T, result); break;
    case 1:
    case 5: st = compute_liquid_ptr(rec, prop, T, result); break;
    default: break;
    }
    return std::max(st, 0);
}

int thxti_(int* region, double* T, int* index, double* x) {
    THSolid* rec = GetAndCheckTHSolid(index);
    // A material without melting/freezing zones is always fully solid.
    if (rec->kind != 2) {
        *x = 1.0;
        return 0;
    }
    // The region is both input and output here, so the caller's store advances to the region at T
    // before x is read from it.
    int st = std::max(pcm_hyst_get_region(rec, region, T, region), 0);
    int p = TH_ENTHALPY;
    double h = 0.0;
    switch (*region) {
    case 0:
    case 4: *x = 1.0; break;
    case 1:
    case 5: *x = 0.0; break;
    case 2: {
        st = std::max(st, compute_melting_ptr(rec, &p, T, &h));
        const double* z = rec->zoneValues[TH_ENTHALPY];
        *x = (h - z[1]) / (z[0] - z[1]);
        break;
    }
    case 3: {
        st = std::max(st, compute_freezing_ptr(rec, &p, T, &h));
        const double* z = rec->zoneValues[TH_ENTHALPY];
        *x = (h - z[6]) / (z[5] - z[6]);
        break;
    }
    default: break;
    }
    // The discontinuity test runs on the region just updated.
    return std::max(st, pcm_hyst_compute_disc(rec, region, T));
}

int RegisterThLiquidProps_(const char* rhoText, const char* cpText, const char* lambdaText, int* options,
                           double* slopes, double* domain, int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    const char* texts[3] = {rhoText, cpText, lambdaText};
    std::vector<double*> owned;
    // Frees every table array that thDefineFromText collected, on every return path including the
    // failures.
    struct Release {
        std::vector<double*>& v;
        ~Release() {
            for (double* p : v) std::free(p);
        }
    } release{owned};
    double* cpAxis = nullptr;
    int cpCount = 0;
    // options[0] = 2 selects linear splines (type 3) and 3 selects cubic splines (type 4). Other
    // values give type 0, for which no spline is built.
    const int tableType = options[0] == 2 ? 3 : (options[0] == 3 ? 4 : 0);
    // Only density, specific heat and conductivity come from texts. The liquid enthalpy is built
    // afterwards from the specific heat's axis.
    for (int p = 0; p < 3; ++p) {
        const auto spline = [&](int n, double* x, double* y) {
            int32_t dim = 1, pts = n, disc = 0;
            int32_t ends[2] = {options[1], options[2]};
            // options[1], options[2] are the end modes for both spline kinds. Cubic splines also
            // take the extrapolation modes options[3], options[4] and the start/end slopes
            // slopes[2p], slopes[2p+1] of property p.
            if (tableType == 3) return lsplinitnd_(&dim, &pts, &x, y, ends, &disc);
            int32_t ext[2] = {options[3], options[4]};
            double sl[2] = {slopes[2 * p], slopes[2 * p + 1]};
            return splinitnd_(&dim, &pts, &x, y, ends, sl, ext, &disc);
        };
        if (!thDefineFromText(texts[p], p, *index, "liquid", tableType, spline, &rec->liquidTypes[p],
                              &rec->liquidHandles[p], owned, &cpAxis, &cpCount))
            return 2;
    }
    // The domain is stored before it is checked, so a rejected domain still stays in the record.
    rec->liquidDomain[0] = domain[0];
    rec->liquidDomain[1] = domain[1];
    if (!(domain[0] < domain[1])) {
        zelfprintf(stderr,
                   "\nMinimal temperature should be lower than maximal temperature for liquid validity domain.\n");
        return 2;
    }
    return initialize_hspe_ptr(rec, 1, cpAxis, cpCount);
}

int RegisterThMeltingFreezingZone_(double* latent, double* melting, double* freezing, void* /*unused*/,
                                   int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    const int idx = *index;
    // At least one liquid property type must be nonzero.
    if (rec->liquidTypes[0] == 0 && rec->liquidTypes[1] == 0 && rec->liquidTypes[2] == 0 &&
        rec->liquidTypes[3] == 0) {
        zelfprintf(stderr, "\nLiquid properties should be defined before setting melting/freezing!\n");
        zelfprintf(stderr, "\nConsider using RegisterThLiquidProps_.\n");
        printZoneError(idx);
        return 2;
    }
    bool error = false;
    const char* names[2] = {"Melting", "Freezing"};
    const double* zs[2] = {melting, freezing};
    // For each zone the start a (pure solid) must not exceed the peak c, and c must not exceed the
    // end b. Equal values pass. Every violation is printed before the single failure return.
    for (int k = 0; k < 2; ++k) {
        const double a = zs[k][0], b = zs[k][1], c = zs[k][2];
        if (b < a) {
            zelfprintf(stderr,
                       "\n%s: minimal temperature (pure solid) (%f degC) should be lower than maximal temperature "
                       "(pure liquid) (%f degC)!\n",
                       names[k], a, b);
            error = true;
        }
        if (c < a) {
            zelfprintf(stderr,
                       "\n%s: temperature for max Cp (%f degC) should be higher than minimal temperature (pure "
                       "solid) (%f degC)!\n",
                       names[k], c, a);
            error = true;
        }
        if (b < c) {
            zelfprintf(stderr,
                       "\n%s: temperature for max Cp (%f degC) should be lower than maximal temperature (pure "
                       "liquid) (%f degC)!\n",
                       names[k], c, b);
            error = true;
        }
    }
    const double L = *latent;
    if (L < 0) {
        zelfprintf(stderr, "\nA positive latent heat should be provided!\n");
        error = true;
    } else if (!error) {
        // Each zone end in its phase's validity domain (bounds included).
        const struct {
            double value;
            const double* domain;
            const char *bound, *zone, *phase;
        } ends[4] = {{melting[0], rec->solidDomain, "Minimal", "melting", "solid"},
                     {melting[1], rec->liquidDomain, "Maximal", "melting", "liquid"},
                     {freezing[0], rec->solidDomain, "Minimal", "freezing", "solid"},
                     {freezing[1], rec->liquidDomain, "Maximal", "freezing", "liquid"}};
        for (const auto& e : ends) {
            if (e.domain[0] <= e.value && e.value <= e.domain[1]) continue;
            zelfprintf(stderr,
                       "\n%s temperature for %s should be in temperature validity domain for %s (%f .. %f degC)!\n",
                       e.bound, e.zone, e.phase, e.domain[0], e.domain[1]);
            error = true;
        }
    }
    if (error) {
        printZoneError(idx);
        return 2;
    }

    rec->kind = 2;
    double* zt = rec->zoneTemps;
    // Slots 3, 4 and 8, 9 receive copies of each zone's adjusted start and end.
    setZone(&zt[T_MS], &zt[T_ME], &zt[T_MM], melting[0], melting[1], melting[2]);
    zt[3] = zt[T_MS];
    zt[4] = zt[T_ME];
    setZone(&zt[T_FS], &zt[T_FE], &zt[T_FM], freezing[0], freezing[1], freezing[2]);
    zt[8] = zt[T_FS];
    zt[9] = zt[T_FE];
    const double tms = zt[T_MS], tme = zt[T_ME], tmm = zt[T_MM];
    const double tfs = zt[T_FS], tfe = zt[T_FE], tfm = zt[T_FM];

    double* th = rec->thresholds;
    int32_t* tr = rec->transitions;
    // Example: melting 20..30 and freezing 15..25 degC give th = {15,15,20,20,30,15,25,25,30,30}.
    // Region 0 above 15 goes to 4, 4 above 20 to melting, melting at 30 to liquid, liquid below 30
    // to 5, and 5 below 25 to freezing.
    th[3] = tms;
    th[5] = tfs;
    th[4] = tme;
    th[6] = tfe;
    tr[DOWN4] = 0;
    tr[UP5] = 1;
    if (tfs < tms) {
        th[0] = th[1] = tfs;
        th[2] = tms;
        tr[UP0] = 4;
        tr[UP4] = 2;
        tr[DOWN2] = 4;
        tr[DOWN3] = 0;
    } else {
        th[0] = th[1] = tms;
        th[2] = tfs;
        tr[UP0] = 2;
        tr[UP4] = 3;
        tr[DOWN2] = 0;
        // With equal starts, region 4 (th[1] < T <= th[2]) is empty, so freezing falls straight
        // back to region 0.
        tr[DOWN3] = tfs != tms ? 4 : 0;
    }
    if (tfe < tme) {
        th[9] = th[8] = tme;
        th[7] = tfe;
        tr[DOWN1] = 5;
        tr[DOWN5] = 3;
        tr[UP2] = 1;
        tr[UP3] = 5;
    } else {
        th[9] = th[8] = tfe;
        th[7] = tme;
        tr[DOWN1] = 3;
        tr[DOWN5] = 2;
        tr[UP3] = 1;
        // With equal ends, region 5 is empty, so melting rises straight to region 1.
        tr[UP2] = tfe != tme ? 5 : 1;
    }

    int status = 0;
    // Both helpers keep the highest status of all evaluations for the final return.
    auto solid = [&](int p, double T) {
        double v = 0.0;
        status = std::max(status, compute_solid_ptr(rec, &p, &T, &v));
        return v;
    };
    auto liquid = [&](int p, double T) {
        double v = 0.0;
        status = std::max(status, compute_liquid_ptr(rec, &p, &T, &v));
        return v;
    };
    // Density and conductivity blend by solid fraction (type 13), taking their zone-edge values
    // from the phase at each edge. The peaks z[2], z[7] are placeholders for cp and are replaced
    // below.
    for (int p = 0; p < 3; ++p) {
        double* z = rec->zoneValues[p];
        z[0] = solid(p, tms);
        z[5] = solid(p, tfs);
        z[1] = liquid(p, tme);
        z[6] = liquid(p, tfe);
        z[2] = (z[0] + z[1]) / 2.0;
        z[7] = (z[5] + z[6]) / 2.0;
        z[3] = z[4] = z[8] = z[9] = 0.0;
        rec->zoneTypes[p] = 13;
    }
    rec->zoneTypes[TH_SPECIFIC_HEAT] = 11;
    rec->zoneTypes[TH_ENTHALPY] = 12;

    // tlo is the lower zone start and thi the higher zone end. Both paths are measured across this
    // same span.
    const double tlo = std::min(tms, tfs), thi = std::max(tme, tfe);
    double* cpz = rec->zoneValues[TH_SPECIFIC_HEAT];
    const double hsLo = solid(TH_ENTHALPY, tlo), hlHi = liquid(TH_ENTHALPY, thi);
    // This is the enthalpy rise from tlo to thi along the melting path with zero peak cp: the
    // solid part, the cp triangle without its peak, and the liquid part. The peak adds 0.5 *
    // cp_peak * (tme - tms), which the latent heat must supply.
    const double lminMelt = (solid(TH_ENTHALPY, tms) - hsLo) + 0.5 * cpz[0] * (tmm - tms) +
                            0.5 * cpz[1] * (tme - tmm) + (hlHi - liquid(TH_ENTHALPY, tme));
    const double lminFreeze = (solid(TH_ENTHALPY, tfs) - hsLo) + 0.5 * cpz[5] * (tfm - tfs) +
                              0.5 * cpz[6] * (tfe - tfm) + (hlHi - liquid(TH_ENTHALPY, tfe));
    const double lmin = std::max(lminMelt, lminFreeze);
    // A latent heat below lmin would need a negative peak specific heat on at least one path.
    if (L < lmin) {
        zelfprintf(stderr,
                   "\nGiven latent heat (%f J/kg) is inconsistent with melting/freezing setting. It should be higher "
                   "than %f J/kg to ensure a positive specific heat.\n",
                   L, lmin);
        printZoneError(idx);
        return 2;
    }
    // Example: tms = 20, tme = 30 and L - lminMelt = 100000 J/kg give a peak cp of 100000 / 5 =
    // 20000 J/kg/K.
    cpz[2] = (L - lminMelt) / (0.5 * (tme - tms));
    cpz[7] = (L - lminFreeze) / (0.5 * (tfe - tfs));
    // If the offset was zero before, the liquid enthalpy at thi now lies L above the solid
    // enthalpy at tlo.
    rec->latentOffset = L + hsLo - hlHi;
    double* hz = rec->zoneValues[TH_ENTHALPY];
    // These are re-evaluated after the offset changed, so the liquid end values include it.
    hz[0] = solid(TH_ENTHALPY, tms);
    hz[5] = solid(TH_ENTHALPY, tfs);
    hz[1] = liquid(TH_ENTHALPY, tme);
    hz[6] = liquid(TH_ENTHALPY, tfe);
    // Peak enthalpy = start enthalpy plus the trapezoid of cp from the zone start to the peak. The
    // slots that follow give type 12 its end slopes.
    hz[2] = hz[0] + 0.5 * (cpz[2] + cpz[0]) * (tmm - tms);
    hz[7] = hz[5] + 0.5 * (cpz[7] + cpz[5]) * (tfm - tfs);
    hz[3] = cpz[0];
    hz[4] = cpz[1];
    hz[8] = cpz[5];
    hz[9] = cpz[6];
    // A warning from any evaluation is passed back as status 1.
    return status;
}

}  // extern "C"
