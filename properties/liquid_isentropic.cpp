// Isentropic-temperature splines of a liquid: the temperature Ts reached by
// an isentropic change from a start state to a pressure, tabulated once per
// node (Ts(p, xg, xu) from the node's start state) or per fluid (Ts(p, p0,
// T0)) and evaluated by spline afterwards.  Each value is estimated by
// integrating dT/T = (dT/dp)_s / T dp along the pressure path and corrected
// with the bracketed root finder on the entropy residual.
#include <cmath>
#include <vector>

#include "linalg/rootfind.h"
#include "properties/liquid_api.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"
#include "properties/liquid_splines.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"

namespace {

constexpr double kT0 = 273.15;
constexpr double kMaxLog = 100.0;

// The target of the entropy residual: one node and its state, shared by the
// builders and refine_T_iso_s (the residual is a plain function handed to
// the root finder); one per thread, so instances that build their splines
// in different threads do not share it.
struct Target {
    ThhNode node;
    double p, t, xg, xu;
    double entropy;
};
thread_local Target g_target;

double EntropyResidual(double* t) {
    *g_target.node.t = *t;
    return g_target.entropy - tfsnode_(&g_target.node);
}

// Corrects the estimate ts with the root finder on the entropy residual of
// the target; the estimate stays when the residuals do not bracket a root or
// the search fails.
double Correct(double ts) {
    double lo = ts - 5.0, hi = ts + 5.0;
    double rlo = EntropyResidual(&lo), rhi = EntropyResidual(&hi);
    if ((rlo < 0.0 && rhi < 0.0) || (rlo > 0.0 && rhi > 0.0)) {
        lo = ts - 10.0;
        hi = ts + 10.0;
        rlo = EntropyResidual(&lo);
        rhi = EntropyResidual(&hi);
    }
    if ((rlo >= 0.0 && rhi <= 0.0) || (rlo <= 0.0 && rhi >= 0.0)) {
        double x = ts;
        int max = 1000, flag = 0;
        nlsolvb_(&lo, &x, &hi, &rlo, &rhi, &EntropyResidual, &max, &flag);
        if (flag == 1) return x;
    }
    return ts;
}

double Estimate(double t0, double s) {
    if (s > kMaxLog) s = kMaxLog;
    return (t0 + kT0) * std::exp(s) - kT0;
}

// (dT/dp)_s / T at the target's pressure p, with the phase-change term of a
// liquid carrying gas and vapour.
double Integrand(ThhNode* n, double p) {
    *n->p = p;
    const double rho = tfrhonode_(n), alpha = tfalphanode_(n), cp = tfcpnode_(n);
    th_fluid* f = n->fluid;
    if (f->scavtype < 1 || p <= f->pvapl || p >= tfpsat_(n)) return alpha / (rho * cp);
    double g = 0.0;
    if (f->scavtype == 1) {
        g = rbtftscav_(n);
    } else {
        if (f->scavtype == 3) thh_reset_pvap_(n->t, &n->fi);
        f = n->fluid;
        const double xg = *n->xg;
        const bool vapour = p > f->pvapl && p < f->pvaph;
        if (vapour) {
            g = tfdphivapdp_(n) * (1.0 - xg) * (tfsvapcav_(n) - tfsliqonlynode_(n));
        } else if (f->aeropt != 3 && p >= f->pvaph) {
            const double l = thh_pressure_integral(f, p, f->p0eos);
            g = tfdthetadp_(n) * xg * (-std::pow(THH_PREF, f->rgamma) / (f->rhoair * kT0)) * l;
        }
    }
    return (alpha / rho - g) / cp;
}

// The integral of the integrand over a path with trapezoid weights.
double PathIntegral(ThhNode* n, const std::vector<double>& path) {
    const size_t m = path.size() - 1;
    double s = 0.0;
    for (size_t l = 0; l <= m; ++l) {
        const double w = l == 0 ? (path[1] - path[0]) / 2
                                : l == m ? (path[m] - path[m - 1]) / 2 : (path[l + 1] - path[l - 1]) / 2;
        s += Integrand(n, path[l]) * w;
    }
    return s;
}

// Builds a 3-axis spline with the builders' ends; -1 on failure.
int32_t Spline3(std::vector<double>* axis, std::vector<double>& values) {
    int32_t n = 3, points[3], ends[6] = {1, 1, 1, 1, 1, 1}, modes[6] = {1, 1, 1, 1, 1, 1}, disc = 0;
    double slopes[6] = {0, 0, 0, 0, 0, 0};
    double* axes[3];
    for (int a = 0; a < 3; ++a) {
        points[a] = static_cast<int32_t>(axis[a].size());
        axes[a] = axis[a].data();
    }
    return splinitnd_(&n, points, axes, values.data(), ends, slopes, modes, &disc);
}

// The pressure axis of a node's spline.
std::vector<double> NodePressures(ThhNode* node) {
    int fi = node->fi;
    th_fluid* f = node->fluid;
    double top = f->pmax - 1.0;
    if (f->scavtype == 0) {
        std::vector<double> p(20);
        const double base = f->pvaph + 1.0;
        for (int k = 0; k < 20; ++k) p[k] = base + k * (top - base) / 19;
        return p;
    }
    if (f->scavtype == 3) {
        double t = ((f->tmin + 0.01) + (f->tmax - 0.01)) / 2;
        thh_reset_pvap_(&t, &fi);
        f = tfgetfluid_(&fi);
    }
    if (top <= f->pvaph) top = f->pvaph + 100.0;
    std::vector<double> p(40);
    const double a = 0.75 * f->pvapl, r = std::pow(f->pvaph / a, 0.05);
    for (int i = 19; i >= 0; --i) p[i] = f->pvaph - (std::pow(r, 20 - i) - 1.0) * a;
    const double q = std::pow(top / f->pvaph, 1.0 / 19);
    for (int k = 0; k < 20; ++k) p[20 + k] = f->pvaph * std::pow(q, k);
    return p;
}

int BuildNodeSpline(ThhNode* node) {
    th_fluid* f = node->fluid;
    int fi = node->fi;
    std::vector<double> axis[3];
    const int aeropt = f->aeropt;
    if (aeropt == 1) {
        axis[1] = {*node->xg};
        axis[2] = {0.0};
    } else {
        for (int i = 0; i < 10; ++i) axis[1].push_back(i / 9000.0);
        if (aeropt == 3) {
            for (int j = 0; j < 5; ++j) axis[2].push_back(j * axis[1].back() / 4);
        } else {
            axis[2] = {*node->xu};
        }
    }
    axis[0] = NodePressures(node);
    std::vector<double>& grid = axis[0];
    const size_t n = grid.size(), nxg = axis[1].size(), nxu = axis[2].size();
    f = tfgetfluid_(&fi);
    const bool global = f->inittemp == 1;
    const double p0 = global ? f->pref : node->pinit;
    const double t0 = global ? f->ambt : *node->t;
    const double pTarget = global ? p0 : *node->p;
    size_t ks = n;
    if (p0 < grid.back()) {
        for (ks = 0; grid[ks] < p0; ++ks) {
        }
        grid[ks] = p0;
    }
    std::vector<double> values(n * nxg * nxu);
    ThhSilentBuild silent;
    ThhNode& target = g_target.node;
    for (size_t k = 0; k < n; ++k) {
        g_target.p = pTarget;
        g_target.t = t0;
        tfnodeptix_(&target, &g_target.p, &g_target.t, &fi, node->xg, node->xu);
        g_target.entropy = tfsnode_(&target);
        std::vector<double> path;
        double direction = 1.0;
        if (k < ks) {
            path.assign(grid.begin() + static_cast<long>(k), grid.begin() + static_cast<long>(ks));
            path.push_back(p0);
            direction = -1.0;
        } else {
            path.push_back(p0);
            path.insert(path.end(), grid.begin() + static_cast<long>(ks), grid.begin() + static_cast<long>(k) + 1);
        }
        for (size_t i = 0; i < nxg; ++i) {
            for (size_t j = 0; j < nxu; ++j) {
                g_target.t = t0;
                g_target.xg = axis[1][i];
                g_target.xu = aeropt == 3 ? static_cast<double>(j) * axis[1][i] / 4 : axis[2][j];
                target.xg = &g_target.xg;
                target.xu = &g_target.xu;
                const double ts = Estimate(t0, direction * PathIntegral(&target, path));
                g_target.p = grid[k];
                values[k + n * (i + nxg * j)] = Correct(ts);
            }
        }
    }
    return Spline3(axis, values);
}

}  // namespace

// The spline-building part of the per-node builder (the caller has ruled out
// the fluids that build nothing).
int tfbuild_isentropic_temp_node(ThhNode* node) {
    const int32_t h = thh_allocating("tfcreate_isentropic_temp_node_", [&] { return BuildNodeSpline(node); });
    if (h == -1) {
        zelfprintf(stderr, "Error while creating spline for isentropic temperature\n");
        zelfprintf(stderr, "Check pressure ranges.\n");
        return 2;
    }
    node->ts_ind = h;
    return 0;
}

extern "C" {

double refine_T_iso_s(double t) { return EntropyResidual(&t); }

double tftsnode_(ThhNode* node) {
    if (node->fluid->nfn_ts) return node->fluid->nfn_ts(node);
    if (node->ts_ind == -1) tfcreate_isentropic_temp_node_(node);
    double x[3] = {*node->p, *node->xg, *node->xu}, y = 0.0;
    spleval_(&node->ts_ind, x, &y);
    return y;
}

int tfcreate_isentropic_temp_(int* index) {
    int fi = *index;
    th_fluid* f = thh_resolve_fluid(&fi);
    double pl = THH_PREF, tl = 0.0;
    g_target.p = THH_PREF;
    g_target.t = 0.0;
    tfnodepti_(&g_target.node, &g_target.p, &g_target.t, &fi);
    ThhNode local;
    tfnodepti_(&local, &pl, &tl, &fi);
    if (f->scavtype == 3) thh_reset_pvap_(&tl, &fi);
    f = tfgetfluid_(&fi);
    const double delta = (f->pmax - f->pvaph - 2.0) / 19, base = f->pvaph + 1.0;
    const double tstep = (f->tmax - f->tmin - 0.02) / 19, tbase = f->tmin + 0.01;
    // Axes that do not increase (a validity range too narrow) or have no end
    // (an infinite maximum pressure) give no spline; the pressure steps below
    // divide by delta and count the steps between two pressures.
    const bool axesIncrease = delta > 0.0 && tstep > 0.0 && std::isfinite(delta) && std::isfinite(tstep) &&
                              std::isfinite(base) && std::isfinite(tbase);
    const int32_t h = !axesIncrease ? -1 : thh_allocating("tfcreate_isentropic_temp_", [&] {
        std::vector<double> axis[3];
        for (int k = 0; k < 20; ++k) {
            axis[0].push_back(base + k * delta);
            axis[2].push_back(tbase + k * tstep);
        }
        axis[1] = axis[0];
        std::vector<double> values(8000);
        ThhSilentBuild silent;
        for (int k = 0; k < 20; ++k) {
            for (int j = 0; j < 20; ++j) {
                for (int i = 0; i < 20; ++i) {
                    const double pe = axis[0][i], ps = axis[1][j], t0 = axis[2][k];
                    const double m = std::floor(std::fabs(pe - ps) / delta), step = (pe - ps) / (m + 1);
                    tl = t0;
                    double sum = 0.0;
                    for (int l = 0; l <= static_cast<int>(m); ++l) {
                        pl = ps + l * step;
                        const double w = (l == 0 || l == static_cast<int>(m)) ? 0.5 : 1.0;
                        sum += w * tfalphanode_(&local) / (tfrhonode_(&local) * tfcpnode_(&local));
                    }
                    const double ts = Estimate(t0, step * sum);
                    pl = ps;
                    tl = t0;
                    g_target.entropy = tfsnode_(&local);
                    g_target.p = pe;
                    values[i + 20 * j + 400 * k] = Correct(ts);
                }
            }
        }
        return Spline3(axis, values);
    });
    if (h == -1) {
        zelfprintf(stderr, "Error while creating spline for isentropic temperature for Thermal Hydraulic fluid index %d\n",
                   fi);
        zelfprintf(stderr, "Check pressure ranges.\n");
        return 2;
    }
    tfgetfluid_(&fi)->isentropic_temp_ind = h;
    return 0;
}

}  // extern "C"
