// Assembly of a mixture's marched raw table into its glide lookup, its top
// points and its parachor surface tension.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_critical.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_mixt_init_sat.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_utils.h"

namespace {

constexpr int kRawRows = 1500;
constexpr int kSpinoCapacity = 3000;
constexpr int kGlidePoints = 400;

double spline(int32_t h, double x) {
    double y = 0.0;
    spleval_(&h, &x, &y);
    return y;
}

void removeRow(SAT_INIT_DATA* t, int k) {
    const int n = t->count;
    auto shift = [&](auto* a) {
        for (int i = k; i < n - 1; ++i) a[i] = a[i + 1];
    };
    shift(t->d_parent);
    for (auto* x : t->x_incipient) shift(x);
    shift(t->t_sat);
    shift(t->p_sat);
    shift(t->d_incipient);
    shift(t->kind_parent);
    shift(t->kind_incipient);
    t->count = n - 1;
}

}  // namespace

extern "C" {

int sat_raw_data_extend_to_low_density(TPF_MEDIA* m, SAT_INIT_DATA* t) {
    const int n = m->n_constituents;
    const int P = static_cast<int>(std::trunc(std::log10(t->d_parent[t->count - 1])));
    if (P <= -10) return 0;
    for (int e = P - 1; e >= -10; --e) {
        const double D = std::pow(10.0, e);
        const int a = t->count - 2, b = t->count - 1;
        const double la = std::log(t->d_parent[a]), lb = std::log(t->d_parent[b]), lq = std::log(D);
        auto lin = [&](const double* c) {
            const double ya = std::log(c[a]), yb = std::log(c[b]);
            return std::exp(yb + (yb - ya) * (lq - lb) / (lb - la));
        };
        double y[TPF_SAT_INIT_COMPONENTS] = {}, s = 0.0;
        for (int i = 0; i < n; ++i) {
            y[i] = lin(t->x_incipient[i]);
            s += y[i];
        }
        if (std::fabs(s) > 1e-10)
            for (int i = 0; i < n; ++i) y[i] /= s;
        if (SAT_INIT_DATA_saveSolution(m, y, TPF_PHASE_VAPOR, lin(t->p_sat), lin(t->t_sat), D,
                                       lin(t->d_incipient), TPF_PHASE_LIQUID, t->count, t))
            return 1;
    }
    return 0;
}

void sat_raw_data_remove_pressure_outliers(SAT_INIT_DATA* t) {
    const int nr = t->count;
    if (nr <= 17) return;
    auto lp = [&](int k) { return std::log(t->p_sat[k]); };
    for (int k = nr - 6; k >= 12; --k) {
        double S = 0.0;
        for (int j : {-5, -4, -3, -2, 1, 2, 3, 4}) S += std::fabs(lp(k + j) - lp(k + j + 1));
        if (std::fabs(lp(k + 1) - lp(k)) > S || std::fabs(lp(k - 1) - lp(k)) > S) removeRow(t, k);
    }
}

void sat_raw_data_keep_density_order(SAT_INIT_DATA* t) {
    for (int i = 1; i < t->count; ++i)
        if (!(t->d_parent[i] > t->d_parent[i - 1])) removeRow(t, i);
}

void sat_raw_data_raise_minimum_temperature(TPF_MEDIA* m, const SAT_INIT_DATA* t) {
    const double* T = t->t_sat;
    int a = 0;
    for (int i = 1; i < t->count; ++i) {
        if (std::fabs(T[i] - T[i - 1]) < 5.0) continue;
        const int hi = T[i] > T[i - 1] ? i : i - 1;
        if (T[hi] > T[a]) a = hi;
    }
    m->t_min = std::max(m->t_min, T[a]);
}

}  // extern "C"

namespace {

struct TopPoint {
    double T, p, rho;
};

TopPoint criticalEstimate(TPF_MEDIA* m) {
    double Tc = 0.0, Dc = 0.0;
    mix_crit_point_(m, m->mole_fractions, &Tc, &Dc);
    const double rho = m->molar_mass_g * Dc;
    return {Tc, helmholtz_pressure_mix_(m, rho, Tc), rho};
}

// The point of the raw table's splines at D, or the critical estimate when
// the search failed or left the plausible range.
TopPoint pointAt(TPF_MEDIA* m, const SAT_INIT_DATA* t, bool found, double D, double pLimitKPa) {
    if (found) {
        const double T = spline(t->spline_t, D), p = spline(t->spline_p, D);
        if (T > 1.0 && T < 5000.0 && p < pLimitKPa) return {T, 1000.0 * p, m->molar_mass_g * D};
    }
    return criticalEstimate(m);
}

// The critical point from the criticality conditions, started from the
// curve's: where the mixture is near-azeotropic the incipient phase keeps
// nearly the parent's composition along a long stretch of the curve, and the
// zero of the difference lies kelvins away from the critical point.  The
// curve's point stands when the solve fails or wanders off.
TopPoint criticalPoint(TPF_MEDIA* m, const TopPoint& start) {
    double T = start.T, D = start.rho / m->molar_mass_g;
    if (mix_critical_point_solve(m, m->mole_fractions, &T, &D) != 0) return start;
    if (std::fabs(T - start.T) > 0.05 * start.T || D < 0.5 * start.rho / m->molar_mass_g ||
        D > 2.0 * start.rho / m->molar_mass_g)
        return start;
    const double rho = m->molar_mass_g * D, p = helmholtz_pressure_mix_(m, rho, T);
    if (!(p > 0.0 && p < 5e7)) return start;
    return {T, p, rho};
}

struct Branches {
    int n[2] = {0, 0};  // liquid, vapour
    std::vector<double> d[2], p[2], T[2];
    explicit Branches(int cap) {
        for (int s = 0; s < 2; ++s) d[s].resize(std::size_t(cap)), p[s].resize(std::size_t(cap)), T[s].resize(std::size_t(cap));
    }
};

Branches split(TPF_MEDIA* m, const SAT_INIT_DATA* t, const TopPoint& top) {
    Branches b(t->count + 1);
    sat_raw_data_split_and_convert_tables(t, &b.n[0], b.d[0].data(), top.rho / m->molar_mass_g, top.T, top.p,
                                          b.p[0].data(), b.T[0].data(), &b.n[1], b.d[1].data(), b.p[1].data(),
                                          b.T[1].data());
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < b.n[s]; ++i) b.d[s][std::size_t(i)] *= m->molar_mass_g;
    return b;
}

// The first point where a side of a split reverses in the column (T or p)
// it is to be read from: the liquid side falls from the split point, the
// vapour side rises to it.  side << 24 | index; -1 when both are strictly
// monotonic.
int reversal(const Branches& b, const std::vector<double> (&col)[2]) {
    for (int s = 0; s < 2; ++s) {
        const std::vector<double>& v = col[s];
        const bool rising = s == 1;
        for (int i = 1; i < b.n[s]; ++i)
            if (rising ? !(v[std::size_t(i)] > v[std::size_t(i - 1)]) : !(v[std::size_t(i)] < v[std::size_t(i - 1)]))
                return s << 24 | (i - 1);
    }
    return -1;
}

// The refusal of a curve that is not single-valued in the variable
// ("temperature" or "pressure") of a split; 1 when refused.
int refuseReversal(TPF_MEDIA* m, const SAT_INIT_DATA* t, const Branches& b, const std::vector<double> (&col)[2],
                   const char* variable) {
    const int bend = b.n[0] > 19 && b.n[1] > 19 ? reversal(b, col) : -1;
    if (bend < 0) return 0;
    const int rows = t->count;
    const int top = static_cast<int>(std::max_element(t->p_sat, t->p_sat + rows) - t->p_sat);
    const char* head = "\nmixture saturation curve process error: the phase envelope of the %s is not single-valued in %s ";
    if (top == rows - 1 && variable[0] == 'p') {
        // The bubble branch still rises where the curve ends: liquid-liquid
        // separation that goes on to high pressure.
        zelfprintf(stderr, head, m->name, variable);
        zelfprintf(stderr, "(its bubble branch rises in pressure without a maximum, to %g barA at %g K)",
                   1e-2 * t->p_sat[top], t->t_sat[top]);
    } else {
        const int s = bend >> 24, i = bend & 0xffffff;
        zelfprintf(stderr, head, m->name, variable);
        zelfprintf(stderr, "(its %s branch turns back at %g K, %g barA)", s == 0 ? "bubble" : "dew",
                   b.T[s][std::size_t(i)], 1e-5 * b.p[s][std::size_t(i)]);
    }
    return 1;
}

// The mixture's own saturated density at (T, p) from the curve's spline
// value rho: Newton in the density along the isotherm, on its stable part.
// The splines through the marched points give densities that put the
// equation's pressure off the curve's (R32/R125 50/50 at 172.52 K: 0.1 % of
// the bubble pressure; 1 % N2 in propane at its t_min, where the points lie
// 5 K apart: 9.7 MPa against 0.40 MPa), so that the equation's own
// compressed liquid read inside the curve and the saturated ends' enthalpy
// lay off the curve's pressure.  The spline's value stands where the
// isotherm turns unstable on the way or the root lies far from it (near the
// top of the curve, where its pressure and the equation's part).
//
// Each step takes the pressure's first and second slopes from the same pass
// over the equation's terms and corrects the Newton step s by its curvature
// (s - p'' s^2 / (2 p')): the error left is of the order of
// (1 + (rho p'' / p')^2) (s / rho)^3 rho, which falls below the rounding of
// the density after the first step where the spline lies within a few 1e-6
// of the root (R32/R125 50/50 at 250 K: the vapour 2.4e-6 off, the liquid
// 7e-9), and the root is taken without a second pass.
double ownSaturatedDensity(void* owner, double T, double p, double rho, TPF_EOS_OWN_POINT* at) {
    constexpr double kStep = 0.1, kWander = 0.05;
    TPF_MEDIA* m = static_cast<TPF_MEDIA*>(owner);
    TPF_EOS_OWN_POINT none;
    if (!at) at = &none;
    at->rho = 0.0;
    if (!(rho > 0.0 && p > 0.0 && T > 0.0)) return rho;
    double r = rho, last = 0.0;  // the step before: none yet
    const auto stands = [&] {
        at->rho = 0.0;
        return rho;
    };
    for (int i = 0; i < 40; ++i) {
        TpfMixPressureSlopes e;
        tpf_mix_pressure_slopes(m, r, T, &e);
        *at = {r, e.p, e.dpdrho, e.d2pdrho2, e.dpdt, e.d2pdtdrho, e.ur, e.sr};
        if (!(e.dpdrho > 0.0)) return stands();
        const double newton = (p - e.p) / e.dpdrho;
        if (!(std::fabs(newton) <= kStep * r)) return stands();
        const double curvature = r * e.d2pdrho2 / e.dpdrho, rel = std::fabs(newton) / r;
        const double step = newton - 0.5 * e.d2pdrho2 / e.dpdrho * newton * newton;
        r += step;
        // Converged when the step reaches the rounding, or when the error
        // left after it lies below the rounding, or once the steps shrink
        // faster than linearly (near the top of the curve, where the
        // isotherm flattens, they shrink only linearly), or when they stop
        // shrinking at the rounding of the pressure (a few 1e-13 of the
        // density there).
        const double a = std::fabs(step);
        if (a <= 1e-13 * r || (1.0 + curvature * curvature) * rel * rel * rel <= 1e-16 ||
            (a <= 1e-9 * r && a <= 1e-3 * last) || (a <= 1e-11 * r && a >= 0.5 * last))
            return std::fabs(r - rho) <= kWander * rho ? r : stands();
        last = a;
    }
    return stands();
}

// The slope over T of the mixture's own density rho at T along a curve of
// pressure slope dpdT: (dpdT - (dp/dT)_rho) / (dp/drho)_T.
double ownSaturatedDensitySlope(void* owner, double T, double rho, double dpdT) {
    TPF_MEDIA* m = static_cast<TPF_MEDIA*>(owner);
    return (dpdT - helmholtz_dpdt_mix_(m, rho, T)) / (-helmholtz_dpdv_mix_(m, rho, T) / (rho * rho));
}

struct RawGuard {
    SAT_INIT_DATA* raw;
    DATA_SPINO* spino;
    ~RawGuard() {
        SAT_INIT_DATA_reset_instance(raw);
        std::free(raw);
        if (spino) {
            reset_DATA_SPINO_instance(spino);
            std::free(spino);
        }
    }
};

}  // namespace

extern "C" {

void sat_raw_data_analysis_get_minimum_temperature_and_minimum_pressure(const SAT_INIT_DATA* t, double* T,
                                                                        double* p) {
    const int l = t->count - 1;
    *T = std::min(t->t_sat[0], t->t_sat[l]);
    *p = 1000.0 * std::min(t->p_sat[0], t->p_sat[l]);
}

void sat_raw_data_split_and_convert_tables(const SAT_INIT_DATA* t, int* nLiq, double* dLiq, double Ds, double Ts,
                                           double ps, double* pLiq, double* tLiq, int* nVap, double* dVap,
                                           double* pVap, double* tVap) {
    int l = 0, v = 0;
    dLiq[l] = Ds;
    pLiq[l] = ps;
    tLiq[l++] = Ts;
    for (int i = 0; i < t->count; ++i) {
        const double D = t->d_parent[i];
        if (D > Ds) {
            dLiq[l] = D;
            pLiq[l] = 1000.0 * t->p_sat[i];
            tLiq[l++] = t->t_sat[i];
        } else if (D < Ds) {
            dVap[v] = D;
            pVap[v] = 1000.0 * t->p_sat[i];
            tVap[v++] = t->t_sat[i];
        }
    }
    dVap[v] = Ds;
    pVap[v] = ps;
    tVap[v++] = Ts;
    *nLiq = l;
    *nVap = v;
}

double sat_direct_spline_get_DIncipient_from_D(const SAT_INIT_DATA* t, double D) {
    return spline(t->spline_d_incipient, D);
}

void sat_direct_spline_get_Xincipient_from_D(const SAT_INIT_DATA* t, double* x, double D) {
    for (int i = 0; i < t->medium->n_constituents; ++i) x[i] = spline(t->spline_x_incipient[i], D);
}

void create_sigma_curve_from_saved_data(TPF_MEDIA* m, const SAT_INIT_DATA* t) {
    const int n = m->n_constituents;
    double Tmin = 0.0, pmin = 0.0;
    sat_raw_data_analysis_get_minimum_temperature_and_minimum_pressure(t, &Tmin, &pmin);
    int32_t parachor[TPF_SAT_INIT_COMPONENTS];
    std::vector<double> Tp(50), P(50);
    for (int i = 0; i < n; ++i) {
        const TPF_MEDIA* c = m->constituents[i];
        const TPF_EOS_SAT_GLIDE* g = c->eos_helmholtz ? c->eos_helmholtz->glide : nullptr;
        if (!g || !c->sigma_data) return;  // a constituent without its own curve: no surface tension
        polynom_2nd_order_create_range(50, 0.99 * g->t_branch_t, Tmin, Tp.data());
        for (int k = 0; k < 50; ++k) {
            const double s = tpf_sigma_compute_from_t(c->sigma_data, Tp[std::size_t(k)]);
            const double rv = tpf_eos_sat_glide_get_rhoVap_from_t(g, Tp[std::size_t(k)]);
            const double rl = tpf_eos_sat_glide_get_rhoLiq_from_t(g, Tp[std::size_t(k)]);
            P[std::size_t(k)] = std::pow(s, 1.0 / 3.87) / ((rl - rv) / c->molar_mass_g);
        }
        parachor[i] = zel_init_Akima_cubic_spline(50, Tp.data(), P.data(), "parachor=f(tK)");
    }
    const TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;
    const double* z = m->mole_fractions;
    const double M = m->molar_mass_g;
    std::vector<double> T(kGlidePoints), sig(kGlidePoints);
    polynom_2nd_order_create_range(kGlidePoints, g->t_branch_t, Tmin, T.data());
    auto S = [&](const double* P2, const double* x) {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) s += 0.5 * (P2[i] + P2[j]) * x[i] * x[j];
        return s;
    };
    for (int k = 0; k < kGlidePoints; ++k) {
        const double Tk = T[std::size_t(k)];
        double Pi[TPF_SAT_INIT_COMPONENTS], y[TPF_SAT_INIT_COMPONENTS], x[TPF_SAT_INIT_COMPONENTS];
        for (int i = 0; i < n; ++i) Pi[i] = spline(parachor[i], Tk);
        const double DL = tpf_eos_sat_glide_get_rhoLiq_from_t(g, Tk) / M;
        const double DV = tpf_eos_sat_glide_get_rhoVap_from_t(g, Tk) / M;
        sat_direct_spline_get_Xincipient_from_D(t, y, DL);
        const double Dy = sat_direct_spline_get_DIncipient_from_D(t, DL);
        sat_direct_spline_get_Xincipient_from_D(t, x, DV);
        const double Dx = sat_direct_spline_get_DIncipient_from_D(t, DV);
        const double Sz = S(Pi, z), Sy = S(Pi, y), Sx = S(Pi, x);
        const double A = Sx * Dx - Sz * DV, B = Sz * DL - Sy * Dy;
        const double dew = A >= 0.0 ? std::pow(A, 3.87) : 0.0, bub = B >= 0.0 ? std::pow(B, 3.87) : 0.0;
        sig[std::size_t(k)] = 0.5 * (dew + bub);
    }
    m->mixture_data->sigma_spline = zel_init_Akima_cubic_spline(kGlidePoints, T.data(), sig.data(), "sigma=f(tK)");
}

int tpf_mixt_assemble_saturation_curves(TPF_MEDIA* m, SAT_INIT_DATA* t) {
    const int n = m->n_constituents;
    const double* z = m->mole_fractions;
    const double rc = m->rho_crit;
    TPF_EOS_SAT_GLIDE* g = m->mixture_data->glide;

    SAT_INIT_DATA_flipTables(t);
    if (sat_raw_data_extend_to_low_density(m, t)) {
        SAT_INIT_DATA_flipTables(t);
        return 1;
    }
    SAT_INIT_DATA_flipTables(t);
    sat_raw_data_remove_pressure_outliers(t);
    sat_raw_data_keep_density_order(t);
    sat_raw_data_raise_minimum_temperature(m, t);
    int result = 0;
    double Tmin = 0.0, pmin = 0.0;
    sat_raw_data_analysis_get_minimum_temperature_and_minimum_pressure(t, &Tmin, &pmin);

    const int rows = t->count;
    t->spline_p = zel_init_Akima_cubic_spline(rows, t->d_parent, t->p_sat, "P=f(D)");
    t->spline_t = zel_init_Akima_cubic_spline(rows, t->d_parent, t->t_sat, "T=f(D)");
    t->spline_d_incipient = zel_init_Akima_cubic_spline(rows, t->d_parent, t->d_incipient, "Dincipient=f(D)");
    for (int i = 0; i < n; ++i)
        t->spline_x_incipient[i] =
            zel_init_Akima_cubic_spline(rows, t->d_parent, t->x_incipient[i], "Xincipient[i]=f(D)");

    // Maximum temperature.
    double D = 0.25 * rc;
    bool found = find_abscissa_of_spline_maximum(&t->spline_t, &D) == 0;
    const TopPoint tTop = pointAt(m, t, found, D, HUGE_VAL);
    g->t_branch_t = tTop.T;
    g->t_branch_p = tTop.p;
    g->t_branch_rho = tTop.rho;

    // Maximum pressure.
    D = rc;
    found = find_abscissa_of_spline_maximum(&t->spline_p, &D) == 0;
    if (!found && rows > 0) {
        D = t->d_parent[std::max_element(t->p_sat, t->p_sat + rows) - t->p_sat];
        found = find_abscissa_of_spline_maximum(&t->spline_p, &D) == 0;
    }
    const TopPoint pTop = pointAt(m, t, found, D, HUGE_VAL);
    g->p_branch_t = pTop.T;
    g->p_branch_p = pTop.p;
    g->p_branch_rho = pTop.rho;

    // Critical point: first where the incipient phase takes the parent's
    // composition, then from the criticality conditions.
    const int k = static_cast<int>(std::max_element(z, z + n) - z);
    std::vector<double> dy(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) dy[std::size_t(i)] = t->x_incipient[k][i] - z[k];
    int32_t hk = zel_init_Akima_cubic_spline(rows, t->d_parent, dy.data(), "Xincipient[constiIsMax]=f(D)");
    D = rc;
    found = find_abscissa_of_spline_zero(&hk, &D) == 0;
    if (!found) {
        D = 0.5 * rc;
        found = find_abscissa_of_spline_zero(&hk, &D) == 0;
    }
    const TopPoint crit = criticalPoint(m, pointAt(m, t, found, D, 50000.0));
    g->t_crit = crit.T;
    g->p_crit = crit.p;
    g->rho_crit = crit.rho;

    // Branches by temperature, then by pressure.
    Branches bt = split(m, t, tTop);
    const bool tRefused = refuseReversal(m, t, bt, bt.T, "temperature") != 0;
    if (tRefused) {
        result = 1;
    } else if (bt.n[0] > 19 && bt.n[1] > 19) {
        g->p_liq_from_t = zel_init_Akima_cubic_spline(bt.n[0], bt.T[0].data(), bt.p[0].data(), "(liquid) pSatA=f(tSatK)");
        g->p_vap_from_t = zel_init_Akima_cubic_spline(bt.n[1], bt.T[1].data(), bt.p[1].data(), "(vapor) pSatA=f(tSatK)");
        g->rho_liq_from_t = zel_init_Akima_cubic_spline(bt.n[0], bt.T[0].data(), bt.d[0].data(), "(liquid) rhoSat=f(tSatK)");
        g->rho_vap_from_t = zel_init_Akima_cubic_spline(bt.n[1], bt.T[1].data(), bt.d[1].data(), "(vapor) rhoSat=f(tSatK)");
    } else {
        result = 1;
    }
    Branches bp = split(m, t, pTop);
    if (tRefused || refuseReversal(m, t, bp, bp.p, "pressure")) {
        result = 1;
    } else if (bp.n[0] > 19 && bp.n[1] > 19) {
        g->t_liq_from_p = zel_init_Akima_cubic_spline(bp.n[0], bp.p[0].data(), bp.T[0].data(), "(liquid) T=f(P)");
        g->t_vap_from_p = zel_init_Akima_cubic_spline(bp.n[1], bp.p[1].data(), bp.T[1].data(), "(vapor) T=f(P)");
        g->rho_liq_from_p = zel_init_Akima_cubic_spline(bp.n[0], bp.p[0].data(), bp.d[0].data(), "(liquid) D=f(P)");
        g->rho_vap_from_p = zel_init_Akima_cubic_spline(bp.n[1], bp.p[1].data(), bp.d[1].data(), "(vapor) D=f(P)");
    } else {
        result = 1;
    }
    for (int32_t h : {g->p_liq_from_t, g->p_vap_from_t, g->rho_liq_from_t, g->rho_vap_from_t, g->t_liq_from_p,
                      g->t_vap_from_p, g->rho_liq_from_p, g->rho_vap_from_p})
        if (h < 0) result = 1;
    // The reads by pressure invert the curves by temperature: the spline
    // over pressure, through the same marched points, only agrees with them
    // to about 1e-5 T between the points, and a state made at T (the bubble
    // liquid, a dew vapour) must come back from its pressure at that T.
    g->p_reads_invert_t = result == 0 ? 1 : 0;
    // The saturated densities (and their slopes) are the equation's own at
    // the curve's (T, p), the two-phase line's ends below included.
    if (result == 0) {
        g->own_density = ownSaturatedDensity;
        g->own_density_slope = ownSaturatedDensitySlope;
        g->density_owner = m;
    }

    // Two-phase line (none without the temperature-driven branches).
    if (tRefused) return result;
    std::vector<double> T(kGlidePoints), pl(kGlidePoints), pv(kGlidePoints), rl(kGlidePoints), rv(kGlidePoints);
    polynom_2nd_order_create_range(kGlidePoints, g->t_branch_t - 1e-4, Tmin, T.data());
    for (int i = 0; i < kGlidePoints; ++i) {
        const double Ti = T[std::size_t(i)];
        pl[std::size_t(i)] = tpf_eos_sat_glide_get_pLiqA_from_t(g, Ti);
        pv[std::size_t(i)] = tpf_eos_sat_glide_get_pVapA_from_t(g, Ti);
        rl[std::size_t(i)] = tpf_eos_sat_glide_get_rhoLiq_from_t(g, Ti);
        rv[std::size_t(i)] = tpf_eos_sat_glide_get_rhoVap_from_t(g, Ti);
    }
    if (tpf_eos_sat_glide_init_glide_splines(g, kGlidePoints, T.data(), pl.data(), pv.data(), rl.data(), rv.data()) ==
        2)
        ZelExit(1);
    create_sigma_curve_from_saved_data(m, t);
    return result;
}

int tpf_mixt_create_saturation_curves(TPF_MEDIA* m) {
    RawGuard guard{SAT_INIT_DATA_create_instance(m, kRawRows), create_DATA_SPINO_instance(m, kSpinoCapacity)};
    if (create_spinodal(m, m->mole_fractions, guard.spino) ||
        sat_raw_data_calc_tables_with_density_marching_algo(m, guard.spino, guard.raw))
        return 1;
    return tpf_mixt_assemble_saturation_curves(m, guard.raw);
}

int tpf_mixt_init_saturation_step(TPF_MEDIA* m) {
    if (tpf_mixt_create_saturation_curves(m) == 0) return 0;
    zelfprintf(stderr, "\nmixture saturation curve process error: unable to determine saturation curve");
    zelfprintf(stderr, "\ntwo-phase fluid mixture initialization error");
    return 2;
}

}  // extern "C"
