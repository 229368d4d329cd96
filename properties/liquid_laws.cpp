// Registration of a liquid's laws: viscosity and conductivity polynomials,
// definition points, reference state, validity range, (T, p) laws given as an
// expression or a table, the DIN viscosity fit, the re-basing of the
// polynomials, and the vapour-pressure laws of temperature.
#include <cmath>
#include <cstdio>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/strobj_api.h"

namespace {

// An expression-or-table object over the given input names; -1 on failure.
int32_t BuildLaw(const char* text, int32_t n, const char* const* names, const char* const* units) {
    // The object may rewrite its name and unit texts: hand over copies.
    char nameText[2][4] = {}, unitText[3][16] = {};
    // snprintf truncates to 3 characters per name and 15 per unit, so long texts are cut rather
    // than overflowing; units hold n + 1 entries, the law's result unit first and then one per
    // input.
    for (int k = 0; k < n; ++k) std::snprintf(nameText[k], sizeof nameText[k], "%s", names[k]);
    for (int k = 0; k <= n; ++k) std::snprintf(unitText[k], sizeof unitText[k], "%s", units[k]);
    char* nameList[2] = {nameText[0], nameText[1]};
    char* unitList[3] = {unitText[0], unitText[1], unitText[2]};
    int32_t dim = n, count = n, interp = 2, disc = 0;
    int32_t ends[4] = {1, 1, 1, 1}, modes[4] = {0, 0, 0, 0};
    double slopes[4] = {0, 0, 0, 0};
    // Returns the object's handle, or -1 when the text cannot be built.
    return strinitu_(text, &dim, nameList, &count, &interp, ends, modes, slopes, &disc, unitList);
}

// Re-bases c[i][j] (i <= 3, j <= jmax) by dp, dt: each coefficient becomes
// the sum over k >= i, l >= j of binom(k, i) binom(l, j) c_kl dp^(k-i) dt^(l-j),
// the inner sums in nested form.
void Rebase(double c[4][4], int jmax, double dp, double dt) {
    // Row k holds binom(k, i) for i <= k, the factors of a shift of p^k.
    static constexpr double kBinom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    double out[4][4] = {};
    for (int i = 0; i <= 3; ++i) {
        for (int j = 0; j <= jmax; ++j) {
            double sumK = 0.0;
            for (int k = 3; k >= i; --k) {
                double sumL = 0.0;
                // Horner in dt over l from jmax down to j. With jmax = 1, c00 = a, c01 = b and dt
                // = 2, out00 = a + 2b and out01 = b, which is a + b t rewritten around t - 2.
                for (int l = jmax; l >= j; --l) sumL = sumL * dt + kBinom[l][j] * c[k][l];
                sumK = sumK * dp + kBinom[k][i] * sumL;
            }
            out[i][j] = sumK;
        }
    }
    // Results are built in out and copied back only at the end, because every output reads several
    // input coefficients.
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= jmax; ++j) c[i][j] = out[i][j];
}

// The polynomial coefficients with their powers of p and T (c_00 apart).
struct PolyTerm {
    // Pointer to the th_fluid member that holds the coefficient of p^i T^j.
    double th_fluid::*field;
    int i, j;
};
// Entries follow c[1..15] of registerPolynomialViscosity_, so entry k is c[k + 1].
constexpr PolyTerm kViscosity[15] = {
    {&th_fluid::mut, 0, 1},    {&th_fluid::mut2, 0, 2},   {&th_fluid::mup, 1, 0},
    {&th_fluid::mupt, 1, 1},   {&th_fluid::mup2, 2, 0},   {&th_fluid::mup2t, 2, 1},
    {&th_fluid::mup2t2, 2, 2}, {&th_fluid::mupt2, 1, 2},  {&th_fluid::mup3, 3, 0},
    {&th_fluid::mup3t, 3, 1},  {&th_fluid::mup3t2, 3, 2}, {&th_fluid::mut3, 0, 3},
    {&th_fluid::mupt3, 1, 3},  {&th_fluid::mup2t3, 2, 3}, {&th_fluid::mup3t3, 3, 3}};
// No conductivity term has T^3, which is why its re-basing uses jmax = 2.
constexpr PolyTerm kConductivity[11] = {
    {&th_fluid::lamt, 0, 1},    {&th_fluid::lamt2, 0, 2},  {&th_fluid::lamp, 1, 0},
    {&th_fluid::lampt, 1, 1},   {&th_fluid::lamp2, 2, 0},  {&th_fluid::lamp2t, 2, 1},
    {&th_fluid::lamp2t2, 2, 2}, {&th_fluid::lampt2, 1, 2}, {&th_fluid::lamp3, 3, 0},
    {&th_fluid::lamp3t, 3, 1},  {&th_fluid::lamp3t2, 3, 2}};

// Builds a (T, p) law into a fluid's text and handle; keeps the previous law
// (kind, text, handle) when the law cannot be built.
int RegisterTpLaw(const char* text, const char* unit, const char* tag, int32_t* kind,
                  int32_t newKind, char** str, int32_t* handle) {
    const char* units[3] = {unit, "degC", "barA"};
    const int32_t h = tfbdcreatesplorexppti_(text, units);
    // On failure the kind, text and handle stay as they were; tfbdcreatesplorexppti_ has already
    // printed the message.
    if (h == -1) return 2;
    // The text is stored only after the law has been built; an allocation failure goes to
    // MemoryError.
    if (SetCStr(str, text) != 0) MemoryError(tag);
    *kind = newKind;
    *handle = h;
    return 0;
}

}  // namespace

extern "C" {

// mu0 must be positive, because adapt_viscosity_polycoeffs_to_new_definition_point_ takes its
// log10.
void registerPolynomialViscosity_(double c[16], int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    f->mu0 = c[0];
    f->mut = c[1];
    f->mut2 = c[2];
    f->mup = c[3];
    f->mupt = c[4];
    f->mup2 = c[5];
    f->mup2t = c[6];
    f->mup2t2 = c[7];
    f->mupt2 = c[8];
    f->mup3 = c[9];
    f->mup3t = c[10];
    f->mup3t2 = c[11];
    f->mut3 = c[12];
    f->mupt3 = c[13];
    f->mup2t3 = c[14];
    f->mup3t3 = c[15];
}

void registerPolynomialThermalConductivity_(double c[12], int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    f->lam0 = c[0];
    // The 11 coefficients come relative to c[0] and are stored scaled by it: c[0] = 0.6 and c[1] =
    // 0.01 store lamt = 0.006.
    for (int k = 0; k < 11; ++k) f->*kConductivity[k].field = c[k + 1] * c[0];
}

void setReferenceState_(double* p, double* t, double* h, double* s, int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    f->pref = *p;
    f->tref = *t;
    f->href = *h;
    f->sref = *s;
}

void registerDefinitionPointEos_(double pt[2], int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    // The equation-of-state copies p0eos and t0eos are set together with p0 and t0.
    f->p0 = f->p0eos = pt[0];
    f->t0 = f->t0eos = pt[1];
}

void registerDefinitionPointCporcs_(double pt[2], int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    f->p0cporcs = pt[0];
    f->t0cporcs = pt[1];
}

void registerBoundaries_(double b[4], int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    f->pmin = b[0];
    f->pmax = b[1];
    f->tmin = b[2];
    f->tmax = b[3];
}

int tfbdcreatesplorexppti_(const char* text, const char* units[3]) {
    // Inputs are named T then P, so units[1] is the temperature unit and units[2] is the pressure
    // unit, after the result unit in units[0].
    static const char* const kNames[2] = {"T", "P"};
    const int32_t h = BuildLaw(text, 2, kNames, units);
    if (h == -1) zelfprintf(stderr, "Error while interpreting expression or table %s\n", text);
    return h;
}

int registerViscosityAsFilenameOrExpression_(int* visctype, const char* text, int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    // visctype 1 declares dynamic viscosity in cP; any other value declares kinematic viscosity in
    // cSt.
    const int rc = RegisterTpLaw(text, *visctype == 1 ? "cP" : "cSt",
                                 "registerFilenameOrExpressionAsViscosity", &f->viscdata, 2,
                                 &f->visc_str, &f->visc_ind);
    // visctype changes only when the law was built, so it stays consistent with visc_ind.
    if (rc == 0) f->visctype = *visctype;
    return rc;
}

int registerThermalConductivityAsFilenameOrExpression_(const char* text, int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    return RegisterTpLaw(text, "W/m/degC", "registerThermalConductivityAsFilenameOrExpression",
                         &f->lamdata, 2, &f->lam_str, &f->lam_ind);
}

int initializeDINViscosity_(double* t1, double* nu1, double* t2, double* nu2, double* c, int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    // x is log10 of the absolute temperature; y is the double log10 of the viscosity times 1e6
    // (m2/s to cSt) plus c.
    const double x1 = std::log10(*t1 + 273.15), x2 = std::log10(*t2 + 273.15);
    const double y1 = std::log10(std::log10(*nu1 * 1e6 + *c));
    const double y2 = std::log10(std::log10(*nu2 * 1e6 + *c));
    // A viscosity with nu * 1e6 + c <= 1 makes the inner log non-positive and y non-finite.
    if (x1 == x2 || !std::isfinite(y1) || !std::isfinite(y2)) {
        // Two points at one temperature (or a viscosity whose double
        // logarithm does not exist) define no law: keep the previous one.
        zelfprintf(stderr,
                   "\nThe DIN viscosity law of Thermal-Hydraulic Fluid %d needs two points at "
                   "different temperatures with kinematic viscosities above 1 cSt.\n",
                   *index);
        return 2;
    }
    f->din_c = *c;
    f->viscdata = 3;
    // The fit is the line y = din_a - din_b x through both points.
    f->din_b = (y1 - y2) / (x2 - x1);
    f->din_a = y1 + x1 * f->din_b;
    return 0;
}

void adapt_viscosity_polycoeffs_to_new_definition_point_(int* index, double oldPt[2], double newPt[2]) {
    th_fluid* f = thh_fluid_or_stop(index);
    // Degree 20 keeps every term; otherwise only mup, mut and mut2 take part, and every other
    // viscosity field is written back as 0.
    const bool full = f->degree == 20.0;
    double c[4][4] = {};
    // The constant term is handled as log10 of mu0 and turned back into a viscosity at the end.
    c[0][0] = std::log10(f->mu0);
    for (const PolyTerm& term : kViscosity) {
        const bool kept = full || (term.i == 1 && term.j == 0) || (term.i == 0 && term.j <= 2);
        c[term.i][term.j] = kept ? f->*term.field : 0.0;
    }
    // The shift is newPt minus oldPt, pressure first and temperature second, matching the i (p)
    // and j (T) powers.
    Rebase(c, 3, newPt[0] - oldPt[0], newPt[1] - oldPt[1]);
    for (const PolyTerm& term : kViscosity) f->*term.field = c[term.i][term.j];
    f->mu0 = std::pow(10.0, c[0][0]);
}

void adapt_thermalcond_polycoeffs_to_new_definition_point_(int* index, double oldPt[2],
                                                           double newPt[2]) {
    th_fluid* f = thh_fluid_or_stop(index);
    const bool full = f->degree == 20.0;
    double c[4][4] = {};
    c[0][0] = f->lam0;
    for (const PolyTerm& term : kConductivity) {
        // Without degree 20 only the pure temperature terms are kept, so every pressure term of
        // the conductivity comes back as 0.
        const bool kept = full || term.i == 0;
        c[term.i][term.j] = kept ? f->*term.field : 0.0;
    }
    Rebase(c, 2, newPt[0] - oldPt[0], newPt[1] - oldPt[1]);
    for (const PolyTerm& term : kConductivity) f->*term.field = c[term.i][term.j];
    // Unlike viscosity, the conductivity constant is re-based directly with no logarithm.
    f->lam0 = c[0][0];
}

int thh_set_pvap_laws_(const char* pvaph, const char* pvapl, int index) {
    th_fluid* f = thh_resolve_fluid(&index);
    // Both texts are stored before building, so they are kept even when a law fails to build.
    if (SetCStr(&f->pvaph2T_str, pvaph) != 0 || SetCStr(&f->pvapl2T_str, pvapl) != 0)
        MemoryError("thh_set_pvap_laws_");
    static const char* const kNames[1] = {"T"};
    static const char* const kUnits[2] = {"barA", "degC"};
    f->pvaph2T = BuildLaw(pvaph, 1, kNames, kUnits);
    // A failed high law is only noted here, so the low law is still built and reports its own
    // error before the return.
    const bool highFailed = f->pvaph2T == -1;
    if (highFailed) zelfprintf(stderr, "Error while loading pvaph2T string\n");
    f = tfgetfluid_(&index);
    f->pvapl2T = BuildLaw(pvapl, 1, kNames, kUnits);
    if (f->pvapl2T == -1) {
        zelfprintf(stderr, "Error while loading pvapl2T string\n");
        return 2;
    }
    // The vapour pressures and rhovap are refreshed only when both laws were built.
    if (highFailed) return 2;
    double t0 = 0.0;
    // The laws are evaluated at 0 degC to set pvaph and pvapl; rhovap is pvaph times mvap / 1000
    // divided by THH_RT0.
    thh_reset_pvap_(&t0, &index);
    f = tfgetfluid_(&index);
    f->rhovap = f->pvaph * (f->mvap * 0.001) / THH_RT0;
    return 0;
}

int thh_reset_pvap_(double* t, int* index) {
    const ThhFluidRoot* root = get_thh_props();
    // When refEval is 1 this returns at once and leaves pvaph and pvapl unchanged.
    if (root && root->refEval == 1) return 0;
    th_fluid* f = thh_fluid_or_stop(index);
    double temp = *t, high = 0.0, low = 0.0;
    // Both laws take degC and return barA; a failed evaluation of either one stops the program.
    if (streval_(&f->pvaph2T, &temp, &high) != 1 || streval_(&f->pvapl2T, &temp, &low) != 1) {
        zelfprintf(stderr,
                   "\nError while evaluating the vapor pressure laws of Thermal-Hydraulic Fluid %d "
                   "at %f [degC].\nTerminating the program.\n",
                   *index, *t);
        ZelExit(1);
    }
    // The range checks are skipped when get_no_test() returns 1.
    if (get_no_test() != 1) {
        if (low > high || low < 0.0) {
            zelfprintf(stderr, "Error in vapor pressure definition for fluid with thermal hydraulic index %d\n",
                       *index);
            zelfprintf(stderr,
                       "Expressions or databases given for pvapl and pvaph should guarantee 0 <= pvapl "
                       "<= pvaph for every temperature reachable in the system\n");
            zelfprintf(stderr, "Though, for T = %f degC, pvapl = %f barA and pvaph = %f barA.\n", *t, low,
                       high);
            zelfprintf(stderr, "Terminating the program.\n");
            ZelExit(1);
        }
        // psat is held in Pa, so it is divided by 1e5 before comparing it with the barA result.
        if (high > f->psat / 1e5) {
            zelfprintf(stderr,
                       "Error in vapor/saturation pressure definition for fluid with thermal hydraulic "
                       "index %d\n",
                       *index);
            zelfprintf(stderr,
                       "Expression or database given for pvaph should guarantee pvaph <= psat for every "
                       "temperature reachable in the system\n");
            zelfprintf(stderr, "Though, for T = %f degC, pvaph (%f barA) is greater than psat (%f barA).\n",
                       *t, high, f->psat / 1e5);
            zelfprintf(stderr, "Terminating the program.\n");
            ZelExit(1);
        }
    }
    // The stored vapour pressures are in Pa.
    f->pvaph = high * 1e5;
    f->pvapl = low * 1e5;
    return 0;
}

}  // extern "C"
