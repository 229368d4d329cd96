// Composite viscosity model and the fluid-specific viscosity correlations.
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_mu_comp_terms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/messages.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_utils.h"

namespace {

// Type codes read from a row: 120 and 210 pick the 5- and 9-coefficient collision integrals, 111
// and 222 the general and hydrocarbon residual layouts, 444 and 555 the two initial-density forms;
// any other code leaves the matching function pointer null.
constexpr int kCollision5 = 120;
constexpr int kCollision9 = 210;
constexpr int kResidualGeneral = 111;
constexpr int kResidualHydrocarbon = 222;
constexpr int kInitial12 = 444;
constexpr int kInitial22 = 555;

// Reads a row front to back; positions beyond its data read as 0.
struct RowReader {
    const double* values;
    int length;
    int pos = 0;
    // A null row, or any index outside 0..length-1, reads as 0, so a short or absent row decodes
    // as zero counts instead of reading past its end; pos keeps advancing even beyond length.
    double at(int i) const { return (values && i >= 0 && i < length) ? values[i] : 0.0; }
    double next() { return at(pos++); }
    int nextInt() { return static_cast<int>(next()); }
    // A count limited to what the rest of the row can hold in items of `width`.
    int fit(int count, int width) const {
        // Example: length 120, pos 20, width 5 gives room 20, so a requested 25 becomes 20 and a
        // negative count 0; once pos reaches length, room is 0.
        const int room = std::max(0, (length - pos) / width);
        return std::clamp(count, 0, room);
    }
};

// At least one element is allocated, so n <= 0 still returns a usable block; only the first n
// slots take fill, and a failed allocation goes to MemoryError.
double* newArray(int n, double fill) {
    auto* a = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(std::max(n, 1))));
    if (!a) MemoryError("init_mu_comp_");
    for (int i = 0; i < n; ++i) a[i] = fill;
    return a;
}

// x^e formed as exp(e ln x), left out (1) when e is exactly 0.
double powOrOne(double logBase, double e) { return e == 0.0 ? 1.0 : std::exp(e * logBase); }


// With n_s > 0 the pair terms are summed; with n_s < 0 the first pair's term is divided by 1 plus
// the others, e.g. n_s = -3 gives t0 / (1 + t1 + t2); visc_res_VS1 takes its log only when n_s !=
// 0.
double closePacking(const TPF_MUCOMP_DATA* d, double lt) {
    const int n = std::abs(d->n_s);
    if (d->n_s > 0) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += tpf_transport::PairTerm(d->s_pairs[2 * i], d->s_pairs[2 * i + 1], lt);
        return s;
    }
    double den = 1.0;
    for (int i = 1; i < n; ++i) den += tpf_transport::PairTerm(d->s_pairs[2 * i], d->s_pairs[2 * i + 1], lt);
    return tpf_transport::PairTerm(d->s_pairs[0], d->s_pairs[1], lt) / den;
}

// Each term takes five consecutive values n, t, d, l, g; callers pass n from fit(..., 5), so the
// terms never run past the row.
TPF_MU_POLY_COEFFS* readTerms(RowReader& r, int n) {
    TPF_MU_POLY_COEFFS* terms = create_TPF_MU_POLY_COEFFS_instance(n);
    for (int i = 0; i < n; ++i) {
        terms[i].n = r.next();
        terms[i].t = r.next();
        terms[i].d = r.next();
        terms[i].l = r.next();
        terms[i].g = r.next();
    }
    return terms;
}

// General layout after the residual code: nS, the three term counts, two spare values, three
// reducing values, |nS| pairs, the three term blocks, then m, form, eps, scale and m
// initial-density coefficients; the sign of nS is kept on n_s to select the closePacking form.
void readGeneral(TPF_MUCOMP_DATA* d, RowReader& r) {
    const int nS = r.nextInt();
    const int n1 = r.nextInt(), n2 = r.nextInt(), n3 = r.nextInt();
    r.pos += 2;  // spare values
    d->res_reducing = newArray(3, -1.0);
    for (int i = 0; i < 3; ++i) d->res_reducing[i] = r.next();
    const int nPairs = r.fit(std::abs(nS), 2);
    d->n_s = nS < 0 ? -nPairs : nPairs;
    d->s_pairs = newArray(2 * nPairs, -1.0);
    for (int i = 0; i < 2 * nPairs; ++i) d->s_pairs[i] = r.next();
    d->n_sum1 = r.fit(n1, 5);
    d->sum1 = readTerms(r, d->n_sum1);
    d->n_sum2 = r.fit(n2, 5);
    d->sum2 = readTerms(r, d->n_sum2);
    d->n_sum3 = r.fit(n3, 5);
    d->sum3 = readTerms(r, d->n_sum3);
    auto* id = static_cast<TPF_MU_INITIAL_DENSITY*>(std::malloc(sizeof(TPF_MU_INITIAL_DENSITY)));
    if (!id) MemoryError("init_mu_comp_");
    *id = {-1.0, -1.0, -1.0, nullptr};
    // The initial-density record always exists; its count of -1 makes both init_visc functions
    // return 0 unless coefficients are read below.
    d->initial_density = id;
    const int m = r.nextInt();
    // With m <= 0, initial_density_fn stays null and the initial-density contribution is 0.
    if (m <= 0) return;
    const int form = r.nextInt();
    const double eps = r.next(), scale = r.next();
    const int count = r.fit(m, 1);
    id->count = count;
    id->eps_k = eps;
    id->scale = scale;
    id->coeffs = newArray(count, 0.0);
    for (int i = 0; i < count; ++i) id->coeffs[i] = r.next();
    // An unrecognised form still stores the coefficients but leaves initial_density_fn null.
    if (form == kInitial12) d->initial_density_fn = &init_visc12_;
    else if (form == kInitial22) d->initial_density_fn = &init_visc22_;
}

// Hydrocarbon layout: nF, nJ, the exponent, then nF values of which only the first four are kept
// and nJ of which only the first eight are kept; surplus values are consumed and dropped, and
// missing ones stay 0, so visc_res_VS2_ can always index F[0..3] and j[0..7].
void readHydrocarbon(TPF_MUCOMP_DATA* d, RowReader& r) {
    const int nF = r.nextInt(), nJ = r.nextInt();
    d->vs2_exponent = r.next();
    d->vs2_first_density = newArray(4, 0.0);
    d->vs2_coeffs = newArray(8, 0.0);
    const int f = r.fit(nF, 1);
    for (int i = 0; i < f; ++i) {
        const double v = r.next();
        if (i < 4) d->vs2_first_density[i] = v;
    }
    const int j = r.fit(nJ, 1);
    for (int i = 0; i < j; ++i) {
        const double v = r.next();
        if (i < 8) d->vs2_coeffs[i] = v;
    }
}

// Returns a reference into the root's cache, so assigning through it stores the record for later
// calls.
TPF_MUCOMP_DATA*& cacheSlot(int row) {
    TPF_SYSTEM* root = tpf_get_system_();
    return reinterpret_cast<TPF_MUCOMP_DATA*&>(root->cache[TpfCacheFirst(TPF_CACHE_MU_COMP) + row]);
}

}  // namespace

extern "C" {

// Uses |n| and allocates at least one term; every field of each term starts at -1.
TPF_MU_POLY_COEFFS* create_TPF_MU_POLY_COEFFS_instance(int n) {
    const int count = std::abs(n);
    auto* terms =
        static_cast<TPF_MU_POLY_COEFFS*>(std::malloc(sizeof(TPF_MU_POLY_COEFFS) * static_cast<size_t>(std::max(count, 1))));
    if (!terms) MemoryError("init_mu_comp_");
    for (int i = 0; i < count; ++i) terms[i] = {-1.0, -1.0, -1.0, -1.0, -1.0};
    return terms;
}

void reset_TPF_MU_POLY_COEFFS_instance(void) {}

// Frees the owned arrays and the validity domain, taking the coefficient array before the
// initial-density struct that holds it; the record itself is not freed here.
void tpf_reset_TPF_MUCOMP_DATA_instance(TPF_MUCOMP_DATA* d) {
    if (!d) return;
    if (d->validity) tpf_reset_TPF_VALIDITY_DOMAIN_instance(d->validity);
    tpf_transport::FreeField(d->validity);
    tpf_transport::FreeField(d->lj);
    tpf_transport::FreeField(d->res_reducing);
    tpf_transport::FreeField(d->ci_coeffs);
    tpf_transport::FreeField(d->s_pairs);
    tpf_transport::FreeField(d->sum1);
    tpf_transport::FreeField(d->sum2);
    tpf_transport::FreeField(d->sum3);
    if (d->initial_density) std::free(d->initial_density->coeffs);
    tpf_transport::FreeField(d->initial_density);
    tpf_transport::FreeField(d->vs2_first_density);
    tpf_transport::FreeField(d->vs2_coeffs);
}

// Fallback collision integral of the reduced temperature, used by chapman_enskog2_ when no coded
// one was read.
double omega3_(double tStar) {
    return 1.16145 * std::pow(tStar, -0.14874) + 0.52487 * std::exp(-0.77320 * tStar) +
           2.16178 * std::exp(-2.43787 * tStar);
}

// Exponential of a quartic in ln(T / lj[1]); needs the five coefficients that code 120 reads.
double omega12_(TPF_MUCOMP_DATA* d, double T) {
    const double L = std::log(T / d->lj[1]);
    const double* a = d->ci_coeffs;
    return std::exp(a[0] + L * (a[1] + L * (a[2] + L * (a[3] + L * a[4]))));
}

// Reduced temperature over a polynomial in its cube root; needs the nine coefficients of code 210.
double omega22_(TPF_MUCOMP_DATA* d, double T) {
    const double ts = T / d->lj[1];
    const double c = std::cbrt(ts);
    double den = 0.0, p = 1.0;
    for (int i = 0; i < 9; ++i) {
        den += d->ci_coeffs[i] * p;
        p *= c;
    }
    return ts / den;
}

double mu_dg_standard_(TPF_MUCOMP_DATA* d, double T, double omega) {
    return d->lj[2] * std::sqrt(T) / (d->lj[0] * d->lj[0] * omega);
}

// T is raised to vs2_exponent, which stays -1 unless the hydrocarbon layout supplied it.
double mu_dg_VS2_(TPF_MUCOMP_DATA* d, double T, double omega) {
    return 1e-6 * d->lj[2] * std::pow(T, d->vs2_exponent) / (d->lj[0] * d->lj[0] * omega);
}

// This and the next correlation ignore the record and omega and depend on T alone.
double mu_dg_C2H6O_(TPF_MUCOMP_DATA*, double T, double) { return 1e-6 * (-1.03116 + 0.0348379 * T - 6.50264e-6 * T * T); }

double mu_dg_R123_(TPF_MUCOMP_DATA*, double T, double) {
    return 1e-6 * (-2.273638 + 0.05099859 * T - 2.402786e-05 * T * T);
}

// dilute_gas is always set by tpf_mu_comp_from_row, so only the collision integral may be missing
// here.
double chapman_enskog2_(TPF_MUCOMP_DATA* d, double T) {
    const double omega = d->collision_integral ? d->collision_integral(d, T) : omega3_(T / d->lj[1]);
    return d->dilute_gas(d, T, omega);
}

// scale * sum of c_i h^i with h = sqrt(eps/T); e.g. m = 3 gives scale * (c0 + c1 h + c2 h^2).
double init_visc12_(TPF_MUCOMP_DATA* d, double T) {
    const TPF_MU_INITIAL_DENSITY* id = d->initial_density;
    const int m = id ? static_cast<int>(id->count) : 0;
    if (m <= 0) return 0.0;
    const double hx = std::sqrt(id->eps_k / T);
    double sum = 0.0, p = 1.0;
    for (int i = 0; i < m; ++i) {
        sum += id->coeffs[i] * p;
        p *= hx;
    }
    return id->scale * sum;
}

double init_visc22_(TPF_MUCOMP_DATA* d, double T) {
    const TPF_MU_INITIAL_DENSITY* id = d->initial_density;
    const int m = id ? static_cast<int>(id->count) : 0;
    if (m <= 0) return 0.0;
    const double x = id->eps_k / T;
    const double s = std::sqrt(std::sqrt(x));
    // With m >= 3 the last two coefficients form a separate tail; e.g. m = 5 and s = x^0.25 give
    // c0 + c1 s + c2 s^2 + s^2 x (c3 + x^3 c4), all times scale; m < 3 is a plain polynomial in s.
    const int nPoly = m >= 3 ? m - 2 : m;
    double sum = 0.0, p = 1.0, last = 1.0;
    for (int i = 0; i < nPoly; ++i) {
        sum += id->coeffs[i] * p;
        last = p;
        p *= s;
    }
    if (m >= 3) sum += last * x * (id->coeffs[m - 2] + x * x * x * id->coeffs[m - 1]);
    return id->scale * sum;
}

// Terms with n == 0 are skipped; lt, ld and ls are logs of reduced temperature, reduced density
// and the close-packing function, so each factor is a power, and a non-zero g adds a damping
// factor exp(-exp(g ld)).
double visc_res_poly_auto_(int n, const TPF_MU_POLY_COEFFS* terms, double lt, double ld, double ls) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const TPF_MU_POLY_COEFFS& c = terms[i];
        if (c.n == 0.0) continue;
        double v = c.n * powOrOne(lt, c.t) * powOrOne(ld, c.d) * powOrOne(ls, c.l);
        if (c.g != 0.0) v *= std::exp(-std::exp(c.g * ld));
        sum += v;
    }
    return sum;
}

// Returns 1e-6 * multiplier * (sum1 + sum2 / sum3), and 0 when no reducing values were read; a
// zero sum3, as from an empty block, drops sum2 entirely.
double visc_res_VS1(TPF_MUCOMP_DATA* d, double T, double rhoMolar) {
    if (!d->res_reducing) return 0.0;
    const double lt = std::log(T / d->res_reducing[0]);
    const double ld = std::log(rhoMolar / d->res_reducing[1]);
    const double ls = d->n_s != 0 ? std::log(closePacking(d, lt)) : 0.0;
    const double g = visc_res_poly_auto_(d->n_sum1, d->sum1, lt, ld, ls);
    const double h = visc_res_poly_auto_(d->n_sum3, d->sum3, lt, ld, ls);
    const double mult = 1e-6 * d->res_reducing[2];
    if (h == 0.0) return mult * g;
    return mult * (g + visc_res_poly_auto_(d->n_sum2, d->sum2, lt, ld, ls) / h);
}

double visc_res_VS2_(TPF_MUCOMP_DATA* d, double T, double rho) {
    const double* F = d->vs2_first_density;
    const double* j = d->vs2_coeffs;
    double eta1 = F[0];
    // F[3] == 0 leaves the first-density term as the constant F[0].
    if (F[3] != 0.0) {
        const double u = F[2] - std::log(T / F[3]);
        eta1 = F[0] + F[1] * u * u;
    }
    const double f = j[0] + j[1] / T;
    const double theta = (rho - j[7]) / j[7];
    const double e = std::pow(rho, 0.1) * (j[2] + j[3] * std::pow(T, -1.5)) +
                     theta * std::sqrt(rho) * (j[4] + j[5] / T + j[6] / (T * T));
    return 1e-6 * (rho * eta1 + std::exp(f) * (std::exp(e) - 1.0));
}

// Mass density over molar_mass_g gives mol/dm3 (kg/m3 divided by g/mol); the result is residual +
// eta0 (1 + B rhoM), and media->mu_data must already be set.
double tpf_mu_composite(TPF_MEDIA* media, double rho, double T) {
    TPF_MUCOMP_DATA* d = media->mu_data;
    const double rhoM = rho / media->molar_mass_g;
    const double eta0 = chapman_enskog2_(d, T);
    const double b = d->initial_density_fn ? d->initial_density_fn(d, T) : 0.0;
    const double res = d->residual ? d->residual(d, T, rhoM) : 0.0;
    return res + eta0 * (1.0 + b * rhoM);
}

// Only the part beyond the dilute gas: initial-density term plus the general residual, called
// regardless of which residual the record selected (0 when it has no reducing values).
double mu_comp_B2_(TPF_MUCOMP_DATA* d, double T, double rhoMolar) {
    const double eta0 = chapman_enskog2_(d, T);
    const double b = d->initial_density_fn ? d->initial_density_fn(d, T) : 0.0;
    return eta0 * b * rhoMolar + visc_res_VS1(d, T, rhoMolar);
}

// A cached record is returned without reading the row again; an absent row gives null and caches
// nothing.
TPF_MUCOMP_DATA* init_mu_comp_(int row) {
    if (row < 0 || row >= TPF_MU_INFO_ROWS) return nullptr;
    TPF_MUCOMP_DATA* cached = cacheSlot(row);
    if (cached) return cached;
    const double* values = tpf_mu_info_row(row);
    if (!values) return nullptr;
    return tpf_init_mu_comp_row(row, values, TPF_MU_ROW_SIZE);
}

}  // extern "C"

// calloc leaves every pointer null that the row does not set; counts start at -1 so a record
// without the general layout reads as not loaded. Values are consumed in a fixed order: four
// validity limits, three lj values, the collision code and its coefficients, then the residual
// code and its block.
TPF_MUCOMP_DATA* tpf_mu_comp_from_row(int row, const double* values, int rowLength) {
    auto* d = static_cast<TPF_MUCOMP_DATA*>(std::calloc(1, sizeof(TPF_MUCOMP_DATA)));
    if (!d) MemoryError("init_mu_comp_");
    d->n_s = d->n_sum1 = d->n_sum2 = d->n_sum3 = -1;
    d->vs2_exponent = -1.0;
    d->validity = tpf_create_TPF_VALIDITY_DOMAIN_instance();
    d->lj = newArray(3, -1.0);
    RowReader r{values, rowLength};
    d->validity->t_min = r.next();
    d->validity->t_max = r.next();
    d->validity->p_max = r.next();
    d->validity->rho_max = r.next();
    for (int i = 0; i < 3; ++i) d->lj[i] = r.next();
    const int ci = r.nextInt();
    if (ci == kCollision5 || ci == kCollision9) {
        const int n = ci == kCollision5 ? 5 : 9;
        d->ci_coeffs = newArray(n, 0.0);
        for (int i = 0; i < n; ++i) d->ci_coeffs[i] = r.next();
        d->collision_integral = ci == kCollision5 ? &omega12_ : &omega22_;
    }
    const int res = r.nextInt();
    if (res == kResidualGeneral) {
        readGeneral(d, r);
        d->residual = &visc_res_VS1;
    } else if (res == kResidualHydrocarbon) {
        readHydrocarbon(d, r);
        d->residual = &visc_res_VS2_;
    }
    // The dilute-gas form follows the table row, not the row contents; rows 12 and 15 rely on an
    // exponent from the hydrocarbon block.
    switch (row) {
        case 7: d->dilute_gas = &mu_dg_C2H6O_; break;
        case 9: d->dilute_gas = &mu_dg_R123_; break;
        case 12:
        case 15: d->dilute_gas = &mu_dg_VS2_; break;
        default: d->dilute_gas = &mu_dg_standard_; break;
    }
    return d;
}

TPF_MUCOMP_DATA* tpf_init_mu_comp_row(int row, const double* values, int rowLength) {
    if (row < 0 || row >= TPF_MU_INFO_ROWS) return nullptr;
    TPF_MUCOMP_DATA*& slot = cacheSlot(row);
    // Later calls for a cached row ignore the values they pass.
    if (!slot) slot = tpf_mu_comp_from_row(row, values, rowLength);
    return slot;
}

// Only the fields are released; the record's memory itself is not freed by this hook.
void tpf_release_mu_comp_slot(void* record) {
    tpf_reset_TPF_MUCOMP_DATA_instance(static_cast<TPF_MUCOMP_DATA*>(record));
}
