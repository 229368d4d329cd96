// Saturation curve construction: critical point refinement, coexistence
// solves at falling temperatures (equal pressure and equal area), spline
// assembly, and the tabulated curves of the pseudo-pure blends.
#include "twophase/tpf_eos_sat_curves.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "linalg/newton.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_sat_common.h"
#include "twophase/tpf_eos_sat_converged.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_utils.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Upper end of the converged curve at given pressure, relative to Tc: above
// it the saturated densities change too fast for its cubics, and the states
// are converged on the equation when asked for.
constexpr double kConvergedCurveTop = 0.996;

// ---- the three equations of state behind one work record ----
double helmP(void* e, double rho, double T) { return helmholtz_pressure_(static_cast<TPF_EOS_HELMHOLTZ*>(e), rho, T); }
double helmPv(void* e, double rho, double T) { return helmholtz_dpdv_(static_cast<TPF_EOS_HELMHOLTZ*>(e), rho, T); }
double helmPvv(void* e, double rho, double T) {
    return helmholtz_d2pdv2_(static_cast<TPF_EOS_HELMHOLTZ*>(e), rho, T);
}
double helmI(void* e, double rho, double T) { return helmholtz_intpdv_(static_cast<TPF_EOS_HELMHOLTZ*>(e), rho, T); }

const TPF_EOS_MBWR_DATA* mb(void* e) { return static_cast<const TPF_EOS_MBWR_DATA*>(e); }
double mbwrP(void* e, double rho, double T) { return mbwrx_pressure(mb(e), rho, T); }
double mbwrPv(void* e, double rho, double T) { return mbwrx_dpdv(mb(e), rho, T); }
double mbwrPvv(void* e, double rho, double T) { return mbwrx_d2pdv2(mb(e), rho, T); }
double mbwrI(void* e, double rho, double T) { return mbwrx_intpdv(mb(e), rho, T); }

const TPF_EOS_PR_DATA* pr(void* e) { return static_cast<const TPF_EOS_PR_DATA*>(e); }
double prP(void* e, double rho, double T) { return peng_robinson_pressure(pr(e), rho, T); }
double prPv(void* e, double rho, double T) { return peng_robinson_dpdv(pr(e), rho, T); }
double prPvv(void* e, double rho, double T) { return peng_robinson_d2pdv2(pr(e), rho, T); }
double prI(void* e, double rho, double T) { return peng_robinson_intpdv(pr(e), rho, T); }

TpfSatWork helmWork(TPF_EOS_HELMHOLTZ* eos) { return {eos, helmP, helmPv, helmPvv, helmI, 0.0, 0.0, 0.0, 0.0, nullptr}; }
TpfSatWork mbwrWork(TPF_EOS_MBWR* eos) {
    return {eos->data, mbwrP, mbwrPv, mbwrPvv, mbwrI, 0.0, 0.0, 0.0, 0.0, nullptr};
}
TpfSatWork prWork(TPF_EOS_PR* eos) { return {eos->data, prP, prPv, prPvv, prI, 0.0, 0.0, 0.0, 0.0, eos}; }

// The points live in vectors: released on every way out, a fatal stop included.
using Curve = TpfSatCurvePoints;

struct Critical {
    double T, p, rho;
};

// Newton on the critical conditions from the database point; the database
// values stay when it fails.
Critical refineCritical(TpfSatWork& w, Critical c) {
    double x[2] = {c.T, c.rho}, ftol = 1e-6, xtol = 1e-7;
    int n = 2, maxit = 400, converged = 0, quiet = 0;
    ndnr_quiet_(x, &n, &userfct_find_crit, nullptr, &w, &ftol, &xtol, &maxit, &converged, nullptr, &quiet);
    if (converged) c = {x[0], w.pressure(w.eos, x[1], x[0]), x[1]};
    return c;
}

void setCritical(TPF_EOS_SAT* sat, const Critical& c) {
    sat->t_crit = c.T;
    sat->p_crit = c.p;
    sat->rho_crit = c.rho;
}

// Temperatures of the curve: quadratic spacing from Tc down to tMin.
std::vector<double> temperatureGrid(double Tc, double tMin) {
    std::vector<double> grid(TPF_SAT_CURVE_POINTS);
    polynom_2nd_order_create_range(TPF_SAT_CURVE_POINTS, Tc, tMin, grid.data());
    return grid;
}

// Coexistence at w.T continued from the last two points of the curve (below
// its critical point): the logarithms of the densities extrapolated linearly
// in 1/T, then Newton on equal pressure and equal Gibbs energy in them.  At
// low reduced temperatures, where the vapour density changes by a large
// factor between two temperatures of the grid, the two-density solve from
// its own starts fails; the continued start does not.  True with the
// densities in *rhoVap, *rhoLiq and the vapour side's pressure in w.p_mean
// (the liquid side cannot resolve a pressure of a few millipascal).
bool continuedPoint(TpfSatWork& w, const Curve& curve, double* rhoVap, double* rhoLiq) {
    const int n = curve.size();
    if (n < 3) return false;
    const size_t a = static_cast<size_t>(n - 1), b = static_cast<size_t>(n - 2);
    const double f = (1.0 / w.T - 1.0 / curve.T[a]) / (1.0 / curve.T[a] - 1.0 / curve.T[b]);
    const auto extrapolated = [f](double ya, double yb) { return std::exp(std::log(ya) + (std::log(ya) - std::log(yb)) * f); };
    double rv = extrapolated(curve.rhoVap[a], curve.rhoVap[b]), rl = extrapolated(curve.rhoLiq[a], curve.rhoLiq[b]), p;
    const auto point = [&w](double rho) {
        return TpfIsothermPoint{w.pressure(w.eos, rho, w.T), w.dpdv(w.eos, rho, w.T), w.d2pdv2(w.eos, rho, w.T),
                                w.intpdv(w.eos, rho, w.T)};
    };
    if (!TpfConvergedSaturation(point, &rv, &rl, &p, 3.0)) return false;
    if (!(rl > *rhoLiq && rv < *rhoVap)) return false;
    *rhoVap = rv;
    *rhoLiq = rl;
    w.p_mean = p;
    return true;
}

// Coexistence in the two densities at each temperature (MBWR and Helmholtz).
Curve twoDensityCurve(TpfSatWork& w, const Critical& c, double omega, double tMin, bool expLogCubeRoot) {
    Curve curve;
    curve.add(c.T, c.p, c.rho, c.rho);
    const std::vector<double> grid = temperatureGrid(c.T, tMin);
    double prevVap = c.rho, prevLiq = c.rho;
    bool continuation = false;
    for (int i = 1; i < TPF_SAT_CURVE_POINTS; ++i) {
        w.T = grid[static_cast<size_t>(i)];
        for (;;) {
            double x[2];
            if (continuation) {
                x[0] = 0.99 * prevVap;
                x[1] = 1.01 * prevLiq;
            } else {
                const double a = std::fabs(1.0 - w.T / c.T);
                const double J = (omega + 1.5) * (expLogCubeRoot ? std::exp(std::log(a) / 3.0) : std::cbrt(a));
                x[0] = c.rho * (1.0 - 1.078683 * J + 0.05014057 * J * J);
                if (x[0] < 0.0) x[0] = 1e-6;
                x[1] = c.rho * (1.0 + 1.113614 * J + 0.0804 * J * J);
            }
            double ftol = 1e-7, xtol = 1e-9, f[2];
            int n = 2, maxit = 300, converged = 0, quiet = 0, status = 0;
            ndnr_quiet_(x, &n, &userfct_find_sat, nullptr, &w, &ftol, &xtol, &maxit, &converged, nullptr, &quiet);
            userfct_find_sat(x, &n, &w, f, &status);  // the mean pressure at the solution
            double rv, rl;
            assess_find_sat_data(x[0], x[1], &converged, prevVap, prevLiq, w.p_mean, &rv, &rl);
            if (converged) {
                curve.add(w.T, w.p_mean, rl, rv);
                prevVap = rv;
                prevLiq = rl;
                break;
            }
            if (continuation || curve.size() < 2) {
                if (continuedPoint(w, curve, &prevVap, &prevLiq)) curve.add(w.T, w.p_mean, prevLiq, prevVap);
                break;
            }
            continuation = true;  // and the same temperature once more
        }
    }
    return curve;
}

// One-axis Akima spline, linear beyond both ends, no message.
int32_t akima(const std::vector<double>& x, const std::vector<double>& y) {
    int32_t method = 2, axes = 1, points = static_cast<int32_t>(x.size()), disc = 0;
    int32_t ends[2] = {1, 1}, ext[2] = {1, 1};
    double slopes[2] = {0.0, 0.0};
    double* axis = const_cast<double*>(x.data());
    return zelsplinitnd_(&method, &axes, &points, &axis, const_cast<double*>(y.data()), ends, slopes, ext, &disc);
}

// The six splines of a pure-fluid lookup; the message and the end of the run
// when one cannot be built.
void fillPureLookup(TPF_EOS_SAT* sat, const Curve& curve, const char* message) {
    sat->t_from_p = akima(curve.p, curve.T);
    sat->p_from_t = akima(curve.T, curve.p);
    sat->rho_liq_from_p = akima(curve.p, curve.rhoLiq);
    sat->rho_vap_from_p = akima(curve.p, curve.rhoVap);
    sat->rho_liq_from_t = akima(curve.T, curve.rhoLiq);
    sat->rho_vap_from_t = akima(curve.T, curve.rhoVap);
    if (sat->t_from_p < 0 || sat->p_from_t < 0 || sat->rho_liq_from_p < 0 || sat->rho_vap_from_p < 0 ||
        sat->rho_liq_from_t < 0 || sat->rho_vap_from_t < 0) {
        zelfprintf(stderr, "%s", message);
        ZelExit(1);
    }
}

struct BlendCritical {
    int index;
    double T, p, rho;
};
const BlendCritical kBlendCritical[] = {
    {23, 345.27, 3734800.0, 482.162772},  {24, 359.345, 4631703.05354, 453.430936},
    {25, 344.494, 4901200.0, 459.0300696}, {26, 343.765, 3704900.0, 490.7370688},
    {39, 132.6312, 3785020.0, 302.622436},
};

// The arrays of a table with the critical point in front and the rows in
// reverse order: column k of row i at [k][i].
std::vector<std::vector<double>> withCriticalInFront(const double* rows, int n, const double front[5]) {
    std::vector<std::vector<double>> cols(5, std::vector<double>(static_cast<size_t>(n) + 1));
    for (int k = 0; k < 5; ++k) {
        cols[static_cast<size_t>(k)][0] = front[k];
        for (int i = 0; i < n; ++i)
            cols[static_cast<size_t>(k)][static_cast<size_t>(i) + 1] = rows[5 * (n - 1 - i) + k];
    }
    return cols;
}

}  // namespace

extern "C" {

void userfct_find_crit(double* x, int*, void* work, double* f, int* status) {
    auto* w = static_cast<TpfSatWork*>(work);
    const double T = x[0], rho = x[1], v = 1.0 / rho;
    f[0] = v * w->dpdv(w->eos, rho, T);
    f[1] = v * v * w->d2pdv2(w->eos, rho, T);
    *status = 1;
}

void userfct_find_sat(double* x, int*, void* work, double* f, int* status) {
    auto* w = static_cast<TpfSatWork*>(work);
    const double p1 = w->pressure(w->eos, x[0], w->T), p2 = w->pressure(w->eos, x[1], w->T);
    w->p_mean = 0.5 * (p1 + p2);
    f[0] = p1 - p2;
    f[1] = w->intpdv(w->eos, x[0], w->T) - w->intpdv(w->eos, x[1], w->T) - (1.0 / x[0] - 1.0 / x[1]) * w->p_mean;
    *status = 1;
}

void userfct_find_sat_pr(double* x, int*, void* work, double* f, int* status) {
    auto* w = static_cast<TpfSatWork*>(work);
    const double p = x[0];
    if (!(p > 0.0)) {
        // No cubic at a pressure that is not positive: the solve fails.
        f[0] = kNaN;
        *status = 0;
        return;
    }
    double r1, r2, r3;
    tpf_peng_robinson_rhos(w->pr, p, w->T, &r1, &r2, &r3);
    w->rho_vap = r1;
    w->rho_liq = r3;
    f[0] = w->intpdv(w->eos, r1, w->T) - w->intpdv(w->eos, r3, w->T) - (1.0 / r1 - 1.0 / r3) * p;
    *status = 1;
}

void userfct_find_sat_inflexion(double* x, int*, void* work, double* f, int* status) {
    auto* w = static_cast<TpfSatWork*>(work);
    f[0] = w->d2pdv2(w->eos, x[0], w->T);
    *status = 1;
}

void assess_find_sat_data(double rho1, double rho2, int* converged, double prevVap, double prevLiq, double p,
                          double* rhoVap, double* rhoLiq) {
    *rhoLiq = rho1 > rho2 ? rho1 : rho2;
    *rhoVap = rho1 > rho2 ? rho2 : rho1;
    if (*converged != 1 || !(*rhoLiq > prevLiq) || !(*rhoVap < prevVap) || !(p > 0.0)) *converged = 0;
}

void helmholtz_create_saturation_data(TPF_EOS_HELMHOLTZ* eos, double w, double tMin) {
    TPF_EOS_SAT_GLIDE* g = eos->glide;
    const Curve curve = tpf_helmholtz_saturation_points(eos, w, tMin);
    const int n = curve.size();
    if (tpf_eos_sat_glide_init_temperature_driven_splines(g, n, curve.T.data(), curve.p.data(), curve.p.data(),
                                                          curve.rhoLiq.data(), curve.rhoVap.data()) == 2 ||
        tpf_eos_sat_glide_init_pressure_driven_splines(g, n, curve.p.data(), curve.T.data(), curve.T.data(),
                                                       curve.rhoLiq.data(), curve.rhoVap.data()) == 2)
        ZelExit(1);
    delete eos->sat_curve;
    eos->sat_curve = TpfNewConvergedCurve(tMin, kConvergedCurveTop * g->t_crit, g->t_crit);
}

void mbwr_create_saturation_data(TPF_EOS_MBWR* eos, double w, double tMin) {
    const Curve curve = tpf_mbwr_saturation_points(eos, w, tMin);
    fillPureLookup(eos->sat, curve, "\nA problem occurred when creating saturation data for eosMBWR!");
}

void peng_robinson_create_saturation(TPF_EOS_PR* eos, double tMin) {
    const Curve curve = tpf_peng_robinson_saturation_points(eos, tMin);
    fillPureLookup(eos->sat, curve, "\nA problem occurred when creating saturation data for eosPR!");
    delete eos->sat_curve;
    eos->sat_curve = TpfNewConvergedCurve(tMin, kConvergedCurveTop * eos->sat->t_crit, eos->sat->t_crit);
}

int helmholtz_pseudo_create_sat_data(int index, TPF_EOS_SAT_GLIDE* sat) {
    const BlendCritical* c = nullptr;
    for (const BlendCritical& b : kBlendCritical)
        if (b.index == index) c = &b;
    const int nT = c ? tpf_sat_table_rows(index, false) : 0, nP = c ? tpf_sat_table_rows(index, true) : 0;
    if (!c || nT < 1 || nP < 1 || !sat) {
        zelfprintf(stderr, "\nNo tabulated saturation data for fluid database index %d!", index);
        return 2;
    }
    const double frontT[5] = {c->T, c->p, c->p, c->rho, c->rho};
    const auto t = withCriticalInFront(tpf_sat_table(index, false), nT, frontT);
    sat->t_branch_t = c->T;
    sat->t_branch_p = c->p;
    sat->t_branch_rho = c->rho;
    tpf_eos_sat_glide_init_temperature_driven_splines(sat, nT + 1, t[0].data(), t[1].data(), t[2].data(),
                                                      t[3].data(), t[4].data());
    tpf_eos_sat_glide_init_glide_splines(sat, nT + 1, t[0].data(), t[1].data(), t[2].data(), t[3].data(),
                                         t[4].data());
    const double frontP[5] = {c->p, c->T, c->T, c->rho, c->rho};
    const auto p = withCriticalInFront(tpf_sat_table(index, true), nP, frontP);
    sat->p_branch_p = c->p;
    sat->p_branch_t = c->T;
    sat->p_branch_rho = c->rho;
    tpf_eos_sat_glide_init_pressure_driven_splines(sat, nP + 1, p[0].data(), p[1].data(), p[2].data(),
                                                   p[3].data(), p[4].data());
    return 0;
}

}  // extern "C"

TpfSatCurvePoints tpf_helmholtz_saturation_points(TPF_EOS_HELMHOLTZ* eos, double w, double tMin) {
    TPF_EOS_SAT_GLIDE* g = eos->glide;
    TpfSatWork work = helmWork(eos);
    const Critical c = refineCritical(work, {g->t_crit, g->p_crit, g->rho_crit});
    g->t_crit = g->t_branch_t = g->p_branch_t = c.T;
    g->p_crit = g->t_branch_p = g->p_branch_p = c.p;
    g->rho_crit = g->t_branch_rho = g->p_branch_rho = c.rho;
    return twoDensityCurve(work, c, w, tMin, false);
}

TpfSatCurvePoints tpf_mbwr_saturation_points(TPF_EOS_MBWR* eos, double w, double tMin) {
    TpfSatWork work = mbwrWork(eos);
    const Critical c = refineCritical(work, {eos->sat->t_crit, eos->sat->p_crit, eos->sat->rho_crit});
    setCritical(eos->sat, c);
    return twoDensityCurve(work, c, w, tMin, true);
}

TpfSatCurvePoints tpf_peng_robinson_saturation_points(TPF_EOS_PR* eos, double tMin) {
    TpfSatWork w = prWork(eos);
    const Critical c = refineCritical(w, {eos->sat->t_crit, eos->sat->p_crit, eos->sat->rho_crit});
    // The roots of the cubic are scaled by the lookup's critical density.
    setCritical(eos->sat, c);
    Curve curve;
    curve.add(c.T, c.p, c.rho, c.rho);
    const std::vector<double> grid = temperatureGrid(c.T, tMin);
    double prevVap = c.rho, prevLiq = c.rho, lastP = c.p, inflexionRho = c.rho, inflexionP = 0.0;
    bool haveInflexion = false;
    for (int i = 1; i < TPF_SAT_CURVE_POINTS; ++i) {
        w.T = grid[static_cast<size_t>(i)];
        double ftol = 1e-6, xtol = 1e-7;
        int n = 1, maxit = 300, converged = 0, quiet = 0, status = 0;
        double rhoI = inflexionRho;
        ndnr_quiet_(&rhoI, &n, &userfct_find_sat_inflexion, nullptr, &w, &ftol, &xtol, &maxit, &converged, nullptr,
                    &quiet);
        const bool inflexionFound = converged == 1;
        if (inflexionFound) {
            inflexionP = peng_robinson_pressure(eos->data, rhoI, w.T);
            haveInflexion = true;
        }
        double p = (haveInflexion && inflexionP > 0.0) ? inflexionP : lastP;
        converged = 0;
        ndnr_quiet_(&p, &n, &userfct_find_sat_pr, nullptr, &w, &ftol, &xtol, &maxit, &converged, nullptr, &quiet);
        double f;
        userfct_find_sat_pr(&p, &n, &w, &f, &status);  // the roots at the solution
        if (!status) converged = 0;
        double rv, rl;
        assess_find_sat_data(w.rho_vap, w.rho_liq, &converged, prevVap, prevLiq, p, &rv, &rl);
        if (!converged) continue;
        curve.add(w.T, p, rl, rv);
        prevVap = rv;
        prevLiq = rl;
        lastP = p;
        if (inflexionFound) inflexionRho = rhoI;
    }
    return curve;
}
