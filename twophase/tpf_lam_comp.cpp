// Composite thermal conductivity and the critical-enhancement models.
#include "twophase/tpf_lam_comp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "runtime/messages.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_mu_comp_terms.h"
#include "twophase/tpf_system.h"
#include "twophase/tpf_utils.h"

namespace {

// Codes stored in the exponent columns select special terms. The value −99 means one thing in the
// dilute-gas exponents and another in the residual l column.
constexpr double kMethaneRes = -99.0;
constexpr double kSpecialEta = -97.0;
constexpr double kSpecialEucken = -96.0;
constexpr double kSpecialCO2 = -99.0;

// Returns a zero-filled array of at least one element, so a zero count still gets a pointer. A
// failed allocation is reported through MemoryError.
double* newArray(int n) {
    auto* a = static_cast<double*>(std::calloc(static_cast<size_t>(std::max(n, 1)), sizeof(double)));
    if (!a) MemoryError("tpf_init_and_get_lambda");
    return a;
}


}  // namespace

extern "C" {

// Frees the validity domain and the coefficient arrays but not data itself, which the caller
// frees. A null record is ignored.
void tpf_reset_TPF_LAMBDA_DATA_instance(TPF_LAMBDA_DATA* data) {
    if (!data) return;
    if (data->validity) tpf_reset_TPF_VALIDITY_DOMAIN_instance(data->validity);
    tpf_transport::FreeField(data->validity);
    if (TPF_LAMBDA_COEFFS* c = data->coeffs) {
        tpf_transport::FreeField(c->dg_coeffs);
        tpf_transport::FreeField(c->dg_exponents);
        tpf_transport::FreeField(c->res_coeffs);
        tpf_transport::FreeField(c->res_t_exp);
        tpf_transport::FreeField(c->res_d_exp);
        tpf_transport::FreeField(c->res_l_exp);
    }
    tpf_transport::FreeField(data->coeffs);
}

// Returns the cached record when the row has one; otherwise it builds the record from the
// compiled-in row and caches it.
TPF_LAMBDA_DATA* tpf_init_and_get_lambda(int row) {
    if (row < 0 || row >= TPF_LAMBDA_INFO_ROWS) return nullptr;
    TPF_SYSTEM* root = tpf_get_system_();
    if (void* cached = root->cache[TpfCacheFirst(TPF_CACHE_LAMBDA) + row]) return static_cast<TPF_LAMBDA_DATA*>(cached);
    int length = 0;
    const double* values = tpf_lambda_info_row(row, &length);
    if (!values) return nullptr;
    return tpf_init_lambda_row(row, values, length);
}

// Sums the numerator terms in ln(T/T_r), divides by the denominator sum when there is one, then
// scales by dg_scale. A record with no terms gives 0.
double thc_dilute_gas(TPF_MEDIA* media, double T) {
    const TPF_LAMBDA_COEFFS* c = media->lambda_data->coeffs;
    if (c->n_num == 0 && c->n_den == 0) return 0.0;
    const double lt = std::log(T / c->dg_t_reducing);
    double a = 0.0;
    for (int i = 0; i < c->n_num; ++i) {
        const double e = c->dg_exponents[i];
        // Code −97 adds the coefficient times the dilute-gas viscosity from chapman_enskog2_,
        // scaled by 1e6.
        if (e == kSpecialEta) {
            a += c->dg_coeffs[i] * chapman_enskog2_(media->mu_data, T) * 1e6;
        } else if (e == kSpecialEucken) {
            const double eta0 = chapman_enskog2_(media->mu_data, T);
            const double rs = 1000.0 * media->gas_constant / media->molar_mass_g;
            const double cp0R = ideal_cv0_(media, T) / rs + 1.0;
            a = (eta0 * rs / c->dg_scale) * (3.75 + (cp0R - 2.5) * a);
        } else if (e == kSpecialCO2) {
            const double u = T / 100.0;
            a = 0.475598 * std::sqrt(T) * 0.4 *
                (3.5 + std::exp(-183.5 / T) *
                           (0.02387869 * u + 4.350794 - 10.33404 / u + 7.98159 / (u * u) - 1.940558 / (u * u * u)));
        } else {
            a += tpf_transport::PairTerm(c->dg_coeffs[i], e, lt);
        }
    }
    if (c->n_den != 0) {
        double den = 0.0;
        // The denominator entries follow the numerator entries in the same arrays.
        for (int i = c->n_num; i < c->n_num + c->n_den; ++i) den += tpf_transport::PairTerm(c->dg_coeffs[i], c->dg_exponents[i], lt);
        a /= den;
    }
    return a * c->dg_scale;
}

// Sums coef·x^t·y^d·exp(−y^l) with x = T/T_r and y = rho/rho_r; zero exponents skip their factor
// and zero coefficients skip the term. Only the first n_res entries are summed; n_res2 counts only
// in the empty test.
double thc_residual(const TPF_LAMBDA_COEFFS* c, double T, double rhoMolar) {
    if (c->n_res == 0 && c->n_res2 == 0) return 0.0;
    const double x = T / c->res_t_reducing, y = rhoMolar / c->res_rho_reducing;
    const double lx = std::log(x), ly = std::log(y);
    double s = 0.0;
    for (int i = 0; i < c->n_res; ++i) {
        const double coef = c->res_coeffs[i];
        if (coef == 0.0) continue;
        const double l = c->res_l_exp[i];
        // Code −99 in the l column divides the sum accumulated so far by an exponential of a tau
        // series. This happens only when both x and y are below 1, and terms after it are not
        // divided.
        if (l == kMethaneRes) {
            if (x < 1.0 && y < 1.0) {
                const double tau = 1.0 - x;
                const double e = std::exp(-1.880284 * std::pow(std::cbrt(tau), 1.062) - 2.8526531 * std::pow(tau, 5.0 / 6.0) -
                                          3.000648 * std::pow(tau, 1.5) - 5.251169 * std::pow(tau, 2.5) -
                                          13.191869 * std::pow(tau, 25.0 / 6.0) - 37.553961 * std::pow(tau, 43.0 / 6.0));
                s /= e;
            }
            continue;
        }
        double v = coef;
        if (c->res_t_exp[i] != 0.0) v *= std::exp(c->res_t_exp[i] * lx);
        if (c->res_d_exp[i] != 0.0) v *= std::exp(c->res_d_exp[i] * ly);
        if (l != 0.0) v *= std::exp(-std::exp(l * ly));
        s += v;
    }
    return s * c->res_scale;
}

// Dividing by molar_mass_g gives molar density; the result is dilute gas plus residual plus the
// enhancement supplied by the caller.
double lam_comp_(TPF_MEDIA* media, double rho, double T, double lambdaCrit) {
    const double rhoM = rho / media->molar_mass_g;
    return thc_dilute_gas(media, T) + thc_residual(media->lambda_data->coeffs, T, rhoM) + lambdaCrit;
}

// ---- critical enhancement ----

void tpf_reset_LAMBDA_CRIT_instance(LAMBDA_CRIT*) {}

// Kinds outside 0..52, or kinds with no row, give null. The record is allocated once and stays in
// the cache slot.
LAMBDA_CRIT* tpf_init_and_get_lambda_crit(int kind) {
    if (kind < 0 || kind >= TPF_LAMBDACRIT_ROWS) return nullptr;
    TPF_SYSTEM* root = tpf_get_system_();
    void*& slot = root->cache[TpfCacheFirst(TPF_CACHE_LAMBDA_CRIT) + kind];
    if (slot) return static_cast<LAMBDA_CRIT*>(slot);
    const double* row = tpf_lambdacrit_info_row(kind);
    if (!row) return nullptr;
    auto* rec = static_cast<LAMBDA_CRIT*>(std::malloc(sizeof(LAMBDA_CRIT)));
    if (!rec) MemoryError("tpf_init_and_get_lambda_crit");
    tpf_lambda_crit_from_row(row, rec);
    slot = rec;
    return rec;
}

double lam_crit_auto_(TPF_MEDIA* media, double rho, double T, double mu) {
    const auto* rc = static_cast<const LAMBDA_CRIT*>(media->lambda_crit_data);
    const double mm = media->molar_mass;
    const double rhoM = rho / (1000.0 * mm);
    // −rho²/(dp/dv) is dρ/dp at T; the second value is the same quantity at t_ref.
    const double drdp = -rho * rho / media->dpdv(media, rho, T);
    const double drdpRef = -rho * rho / media->dpdv(media, rho, rc->t_ref);
    const double delta = drdp - (rc->t_ref / T) * drdpRef;
    // A non-positive or NaN delta gives no enhancement.
    if (!(delta > 0.0)) return 0.0;
    const double cv = media->cv(media, rho, T) * mm;
    const double cp = media->cp(media, rho, T) * mm;
    const double chi = media->p_crit * rhoM / (media->rho_crit * media->rho_crit * mm) * delta;
    // Correlation length: xi = xi0·(chi/Gamma)^(nu/gamma), using the stored reciprocal of Gamma.
    const double xi = rc->xi0 * std::pow(chi * rc->inv_gamma_amp, rc->nu_over_gamma);
    const double qx = rc->qd * xi;
    // Despite its name, this variable holds 2/pi, the prefactor of both Omega terms.
    const double twoPi = 2.0 / std::numbers::pi;
    const double omega = twoPi * (((cp - cv) / cp) * std::atan(qx) + (cv / cp) * qx);
    const double r = qx * media->rho_crit / rhoM;
    const double omega0 = twoPi * (1.0 - std::exp(-1.0 / (1.0 / qx + r * r / 3.0)));
    const double kB = media->gas_constant * 1.6605401866749387e-24;
    return 1000.0 * rhoM * cp * rc->r0 * kB * T / (6.0 * std::numbers::pi * mu * xi) * (omega - omega0);
}

// A Gaussian in reduced inverse temperature and molar density; mu is not used.
double lam_crit_R123_(TPF_MEDIA* media, double rho, double T, double) {
    const double rhoM = 0.001 * rho / media->molar_mass;
    const double a = 456.831 / T - 1.0, b = rhoM / 3.596417 - 1.0;
    return 0.00486742 * std::exp(-100.0 * a * a * a * a - 7.08535 * b * b);
}

double lam_crit_CH4_(TPF_MEDIA* media, double rho, double T, double mu) {
    constexpr double R = 8.31451;
    const double rhoM = rho / media->molar_mass_g;
    const double tau = media->t_crit / T;
    // Near zero molar density the dp/dT ratio is replaced by 1 to avoid dividing by zero.
    const double x = std::fabs(rhoM) > 1e-12 ? media->dpdt(media, rho, T) * 0.001 / (R * rhoM) : 1.0;
    const double k = (-media->dpdv(media, rho, T) / (rho * rho)) * media->molar_mass_g * 0.001 / (R * T);
    double chi = 0.28631 * (rhoM / media->rho_crit) * tau / k;
    // A negative chi is replaced by 1e5.
    if (chi < 0.0) chi = 1e5;
    const double dr = (media->rho_crit - rhoM) / media->rho_crit;
    return 0.001 * (91.855 / (mu * 1e6 * tau * tau)) * x * x * std::pow(chi, 0.4681) *
           std::exp(-2.646 * std::sqrt(std::fabs(1.0 - T / media->t_crit)) - 2.678 * dr * dr);
}

double lam_crit_NH3_(TPF_MEDIA* media, double rho, double T, double) {
    const double rhoM = rho / media->molar_mass_g;
    const double dT = std::fabs(T - 405.4) / 405.4;
    double y, z;
    const bool outsideBand = rhoM < 9.6 || rhoM > 18.0;
    // Example: T = 405.4 with rhoM = 12 is inside the density band, so dT = 0 takes the fixed y
    // and z. T = 405 with rhoM = 20 is in the temperature window and outside the band, so x =
    // 0.002.
    if (!(404.4 < T && T < 406.5 && outsideBand) && dT == 0.0) {
        y = 1e6;
        z = 1e4;
    } else {
        const double x = (404.4 < T && T < 406.5 && outsideBand) ? 0.002 : dT;
        const double etaC = (1.6 * dT + 2.6) * 1e-5;
        const double b = (2.18 - 0.12 / std::exp(17.8 * dT)) * 1e5;
        const double lam = 1.656792e-23 * T * T * b * b * 4.23e-9 * std::pow(x, -1.24) * (1.0 + 1.429 * std::sqrt(dT)) /
                           (18.849539999999998 * etaC * (1.34e-10 * std::pow(x, -0.63)) * (1.0 + std::sqrt(dT)));
        const double l = lam * std::exp(-36.0 * dT * dT);
        const double g = 16.5 * std::log(x) + 143.35;
        y = l * g * g;
        z = g * g;
    }
    // Below 0.6 reduced density a density-squared factor and a fixed width are used; above it, a
    // Lorentzian in rho − 225.6.
    if (rhoM / media->rho_crit < 0.6) {
        const double r = rho / 141.0;
        return y / (z + 84.6 * 84.6) * r * r;
    }
    const double d = rho - 225.6;
    return y / (z + d * d);
}

double lam_crit_He_(TPF_MEDIA* media, double rho, double T, double mu) {
    // Outside 3.5 to 12 K there is no enhancement.
    if (!(T >= 3.5 && T <= 12.0)) return 0.0;
    const double rhoM = rho / media->molar_mass_g;
    double kappa = 0.0;
    if (rhoM > 0.0) kappa = 0.001 / (rhoM * (-media->dpdv(media, rho, T) / (rho * rho)) * 0.001 * media->molar_mass_g);
    const double dRho = std::fabs(rho - 69.158) / 69.158;
    const double dT = std::fabs(T - 5.18992) / 5.18992;
    const double v = (5.0 * dT) * (5.0 * dT) + (4.0 * dRho) * (4.0 * dRho);
    // Inside the ellipse v < 1 the compressibility is blended with ks. For example, dT = dRho =
    // 0.1 gives v = 0.25 + 0.16 = 0.41, that is 0.41·kappa + 0.59·ks.
    if (v < 1.0 && rhoM > 0.0) {
        const double x = std::pow(dT / dRho, 2.8137310073157007);
        const double y = (x + 0.392) / 0.392;
        const double z = std::pow(y, 0.7108);
        const double w = 1.0 + 0.27156 * z;
        const double q = std::pow(w, 0.24521665728756317);
        const double n = 4.304 * 2.8461 * y * q -
                         x * (2.8461 * q / 0.392 + 0.1742999999999999 * 1.9716502959183673 * z * q / w) / 0.3554;
        const double rr = 69.158 / rho;
        const double ks = rr * rr / (n * std::pow(dRho, 3.304)) / 227460.0;
        kappa = v * kappa + (1.0 - v) * ks;
    }
    // A negative compressibility or a non-positive density gives 0.
    if (kappa < 0.0 || rho <= 0.0) return 0.0;
    const double dpdt = media->dpdt(media, rho, T);
    return 1.2924514424609265e-16 * T * T * std::sqrt(kappa) * dpdt * dpdt / (rho * mu) *
           std::exp(-18.66 * dT * dT - 4.25 * dRho * dRho * dRho * dRho);
}

// Slot filler for fluids with no enhancement; it always returns 0.
double lam_crit_no_calculations(TPF_MEDIA*, double, double, double) { return 0.0; }

}  // extern "C"

// Row layout: values 0–3 are validity, 4–5 the numerator and denominator counts, 6 the T_r, 7 the
// scale, then coefficient–exponent pairs. After those come nRes, nRes2, T_r, rho_r and scale, then
// four values per term.
TPF_LAMBDA_DATA* tpf_lambda_from_row(const double* values, int rowLength) {
    auto at = [&](int i) { return (values && i >= 0 && i < rowLength) ? values[i] : 0.0; };
    // A count limited to what the rest of the row can hold in items of `width`.
    auto fit = [&](double count, int pos, int width) {
        const int room = std::max(0, (rowLength - pos) / width);
        return std::clamp(static_cast<int>(count), 0, room);
    };
    auto* data = static_cast<TPF_LAMBDA_DATA*>(std::calloc(1, sizeof(TPF_LAMBDA_DATA)));
    auto* c = static_cast<TPF_LAMBDA_COEFFS*>(std::calloc(1, sizeof(TPF_LAMBDA_COEFFS)));
    if (!data || !c) MemoryError("tpf_init_and_get_lambda");
    data->coeffs = c;
    data->validity = tpf_create_TPF_VALIDITY_DOMAIN_instance();
    data->validity->t_min = at(0);
    data->validity->t_max = at(1);
    data->validity->p_max = at(2);
    data->validity->rho_max = at(3);
    c->dg_t_reducing = at(6);
    c->dg_scale = at(7);
    int pos = 8;
    // Row 0 is a worked example: counts 2 + 0 give pairs at 8–11. Then nRes = 4 and the terms
    // start at 17; room (33 − 17)/4 = 4 fits all four.
    const int nPairs = fit(at(4) + at(5), pos, 2);
    c->n_num = std::min(static_cast<int>(at(4)), nPairs);
    // The denominator count is whatever of the clamped total exceeds the numerator count.
    c->n_den = std::max(0, nPairs - c->n_num);
    c->dg_coeffs = newArray(nPairs);
    c->dg_exponents = newArray(nPairs);
    for (int i = 0; i < nPairs; ++i, pos += 2) {
        c->dg_coeffs[i] = at(pos);
        c->dg_exponents[i] = at(pos + 1);
    }
    const double nRes = at(pos), nRes2 = at(pos + 1);
    c->res_t_reducing = at(pos + 2);
    c->res_rho_reducing = at(pos + 3);
    c->res_scale = at(pos + 4);
    pos += 5;
    const int nTerms = fit(nRes + nRes2, pos, 4);
    c->n_res = std::min(static_cast<int>(nRes), nTerms);
    c->n_res2 = std::max(0, nTerms - c->n_res);
    c->res_coeffs = newArray(nTerms);
    c->res_t_exp = newArray(nTerms);
    c->res_d_exp = newArray(nTerms);
    c->res_l_exp = newArray(nTerms);
    for (int i = 0; i < nTerms; ++i, pos += 4) {
        c->res_coeffs[i] = at(pos);
        c->res_t_exp[i] = at(pos + 1);
        c->res_d_exp[i] = at(pos + 2);
        c->res_l_exp[i] = at(pos + 3);
    }
    return data;
}

TPF_LAMBDA_DATA* tpf_init_lambda_row(int row, const double* values, int rowLength) {
    if (row < 0 || row >= TPF_LAMBDA_INFO_ROWS) return nullptr;
    void*& slot = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_LAMBDA) + row];
    // The slot is filled only while empty, so later values for the same row are ignored.
    if (!slot) slot = tpf_lambda_from_row(values, rowLength);
    return static_cast<TPF_LAMBDA_DATA*>(slot);
}

void tpf_lambda_crit_from_row(const double* row, LAMBDA_CRIT* rec) {
    rec->nu = row[0];
    rec->gamma_crit = row[1];
    rec->r0 = row[2];
    rec->xi0 = row[3];
    // The reciprocal of Gamma is stored; row values 7 and 8 are not read.
    rec->inv_gamma_amp = 1.0 / row[4];
    rec->qd = row[5];
    rec->t_ref = row[6];
    rec->nu_over_gamma = rec->nu / rec->gamma_crit;
}

// Frees only the record's inner fields, through the reset function.
void tpf_release_lambda_slot(void* record) { tpf_reset_TPF_LAMBDA_DATA_instance(static_cast<TPF_LAMBDA_DATA*>(record)); }
