// The specific-heat-ratio spline gamma(p, T) of a liquid and its
// pressure-density spline p(rho).  The pressure grids crowd their points near
// the vapour pressures and the saturation pressure.
#include "properties/liquid_splines.h"

#include <cmath>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "tables/spline_cubic.h"

namespace {

// Side of the square gamma table (50 pressures by 50 temperatures); GammaPressures fills exactly
// p[0..49], and both axes divide their span by 49 = kGammaPoints - 1.
constexpr int kGammaPoints = 50;
constexpr int kPatrhoPoints = 5000;
constexpr double kDensityCeiling = 10000.0;

// Fills p[0..49] in increasing order, ending at top = pmax - 1. For scavtype 0 the grid is uniform
// from 1e4 Pa. Otherwise p[0..2] are 0.1, 0.4 and 0.7 times pvapl, and p[3..14] run from pvapl (at
// k = 3, since r^12 = ph/pl) up to just below pvaph, their steps shrinking towards pvaph. From
// p[15] = pvaph the rest depends on where top lies against psat. With the user defaults (pvapl
// 40000, pvaph 50000, psat 2.5e8, pmax 2.5e8), top is psat - 1, so p[15..49] are geometric from
// 50000 Pa to top.
void GammaPressures(const th_fluid* f, double* p) {
    const double top = f->pmax - 1.0;
    if (f->scavtype == 0) {
        for (int i = 0; i < kGammaPoints; ++i) p[i] = 1e4 + i * (top - 1e4) / 49;
        return;
    }
    const double pl = f->pvapl, ph = f->pvaph, ps = f->psat;
    for (int i = 0; i < 3; ++i) p[i] = 0.1 * pl + i * (0.9 * pl) / 3;
    const double r = std::pow(ph / pl, 1.0 / 12);
    for (int k = 14; k >= 3; --k) p[k] = ph - (std::pow(r, 15 - k) - 1.0) * pl;
    if (top <= ps) {
        const double q = std::pow(top / ph, 1.0 / 34);
        for (int i = 0; i <= 34; ++i) p[15 + i] = ph * std::pow(q, i);
        return;
    }
    // Above psat: p[15..25] are geometric up to the midpoint of pvaph and psat. p[26..34] mirror
    // p[24..16] about that midpoint, so their steps shrink again towards psat.
    const double m = std::pow(((ps + ph) / 2) / ph, 1.0 / 10);
    for (int i = 0; i <= 10; ++i) p[15 + i] = ph * std::pow(m, i);
    for (int i = 1; i <= 9; ++i) p[25 + i] = 2 * p[25] - p[25 - i];
    // When top lies within the span that mirroring p[31..34] about psat would cover, p[35..40] are
    // instead geometric from psat to the midpoint of psat and top. p[40] is then rewritten by the
    // last loop.
    if (top < ps + (ps - p[29])) {
        const double m2 = std::pow(((ps + top) / 2) / ps, 1.0 / 5);
        for (int i = 0; i <= 5; ++i) p[35 + i] = ps * std::pow(m2, i);
    } else {
        p[35] = ps;
        for (int i = 1; i <= 4; ++i) p[35 + i] = ps + (ps - p[35 - i]);
    }
    // The last ten points are geometric from p[39] and end exactly at top, because g^10 = top /
    // p[39].
    const double g = std::pow(top / p[39], 1.0 / 10);
    for (int i = 0; i <= 9; ++i) p[40 + i] = p[39] * std::pow(g, i + 1);
}

[[noreturn]] void PatrhoFailed(int index) {
    zelfprintf(stderr, "\nError while creating spline rho = f(p)");
    zelfprintf(stderr, "\nError in fluid instance %d.\n", index);
    ZelExit(1);
}

}  // namespace

// For scavtype 3 the vapour pressures are reset at the middle of [tmin + 0.01, tmax - 0.01], the
// same temperature span as the gamma table. The record is then fetched again, so the grid reads
// the values thh_reset_pvap_ left.
std::vector<double> thh_gamma_pressures(int index) {
    th_fluid* f = thh_resolve_fluid(&index);
    if (f->scavtype == 3) {
        double t = ((f->tmin + 0.01) + (f->tmax - 0.01)) / 2;
        thh_reset_pvap_(&t, &index);
        f = tfgetfluid_(&index);
    }
    std::vector<double> p(kGammaPoints);
    GammaPressures(f, p.data());
    return p;
}

// The three bands are p[0..1499] from a up to just below pvaph, p[1500..3499] geometric from pvaph
// towards psat, and p[3500..4999] linear from psat towards top. Each band starts where the last
// one stops, so the grid rises strictly. Example: pvaph 50000 gives a = 100 and p[0] = 100,
// because r1^1500 = pvaph / a. The top is 5e8 Pa unless psat exceeds it, in which case it is psat
// + 100.
std::vector<double> thh_patrho_pressures(double pvaph, double psat) {
    // The negated comparisons also reject NaN inputs.
    if (!(pvaph > 0.0) || !(psat > pvaph)) return {};
    std::vector<double> p(kPatrhoPoints);
    const double top = psat > 5e8 ? psat + 100 : 5e8;
    const double a = pvaph <= 100 ? pvaph / 2 : 100;
    const double r1 = std::pow(pvaph / a, 1.0 / 1500);
    for (int k = 1499; k >= 1; --k) p[k - 1] = pvaph - (std::pow(r1, 1501 - k) - 1.0) * a;
    p[1499] = pvaph - (r1 - 1.0) * a;
    const double r2 = std::pow(psat / pvaph, 1.0 / 2000);
    for (int k = 0; k < 2000; ++k) p[1500 + k] = pvaph * std::pow(r2, k);
    for (int k = 0; k < 1500; ++k) p[3500 + k] = psat + k * (top - psat) / 1500;
    return p;
}

extern "C" {

// Leaves gamma_ind at -1 and returns 0 for aeropt 2 and 3. Otherwise gamma_ind stays -1 unless the
// build returns a handle other than -1. An allocation failure is fatal inside thh_allocating.
int tfcreate_gamma_spline_(int* index) {
    int fi = *index;
    th_fluid* f = thh_resolve_fluid(&fi);
    if (f->aeropt == 2 || f->aeropt == 3) {
        f->gamma_ind = -1;
        return 0;
    }
    ThhSilentBuild silent;
    f->gamma_ind = -1;
    const int32_t handle = thh_allocating("tfcreate_gamma_spline_", [&] {
        std::vector<double> p = thh_gamma_pressures(fi);
        std::vector<double> t(kGammaPoints), table(kGammaPoints * kGammaPoints);
        const th_fluid* g = tfgetfluid_(&fi);
        const double t0 = g->tmin + 0.01, t1 = g->tmax - 0.01;
        for (int j = 0; j < kGammaPoints; ++j) t[j] = t0 + j * (t1 - t0) / 49;
        for (int j = 0; j < kGammaPoints; ++j) {
            for (int i = 0; i < kGammaPoints; ++i) {
                // Each table entry is gamma at a node built from (p, T), with the fluid's xmair
                // and a zero second fraction. The node's bulk modulus is passed in as well.
                double pp = p[i], tt = t[j], xg = tfgetfluid_(&fi)->xmair, xu = 0.0;
                ThhNode node;
                tfnodeptix_(&node, &pp, &tt, &fi, &xg, &xu);
                double b = tfbmnode_(&node);
                // The pressure index runs fastest, matching the axis order {p, t} given to
                // zelsplinitnd_.
                table[i + kGammaPoints * j] = tfcompgamma_(&node, &b);
            }
        }
        int32_t method = 2, n = 2, points[2] = {kGammaPoints, kGammaPoints};
        int32_t ends[4] = {1, 1, 1, 1}, modes[4] = {1, 1, 1, 1}, disc = 0;
        double slopes[4] = {0, 0, 0, 0};
        double* axes[2] = {p.data(), t.data()};
        return zelsplinitnd_(&method, &n, points, axes, table.data(), ends, slopes, modes, &disc);
    });
    if (handle == -1) {
        zelfprintf(stderr, "Error while creating spline for specific heat ratio (gamma)\n");
        zelfprintf(stderr, "Check pressure ranges.\n");
        return 2;
    }
    tfgetfluid_(&fi)->gamma_ind = handle;
    return 0;
}

// Refuses thh_mode 1 with a fatal stop. thh_mode 2 follows the isentrope from (p0, t0) through
// tftspti_, and any other mode keeps t0. The caller's p and t are read only when inittemp is 2;
// otherwise the start state is p0eos and ambt. A result of -1 is fatal, so any value returned is a
// spline handle.
int tf_create_iso_patrho_(double* p, double* t, int* index) {
    int fi = *index;
    th_fluid* f = thh_resolve_fluid(&fi);
    if (f->thh_mode == 1) {
        zelfprintf(stderr, "\nImpossible to create a spline p = f(rho) in full energy balance mode");
        zelfprintf(stderr, "\nError in thermal hydraulic fluid %d.\n", fi);
        ZelExit(1);
    }
    double p0 = f->p0eos, t0 = f->ambt;
    if (f->inittemp == 2) {
        p0 = *p;
        t0 = *t;
    }
    if (f->scavtype == 3) thh_reset_pvap_(&t0, &fi);
    const int32_t handle = thh_allocating("tf_create_iso_patrho_", [&] {
        // The record is fetched again inside the body, after thh_reset_pvap_ may have changed the
        // vapour pressures the grid is built from.
        f = tfgetfluid_(&fi);
        const std::vector<double> grid = thh_patrho_pressures(f->pvaph, f->psat);
        if (grid.empty()) PatrhoFailed(fi);
        const bool isentropic = f->thh_mode == 2;
        std::vector<double> rho, pressure;
        rho.reserve(grid.size());
        pressure.reserve(grid.size());
        for (double pk : grid) {
            double pp = pk, tt = isentropic ? tftspti_(&pp, &p0, &t0, &fi) : t0;
            const double r = tfrhopti_(&pp, &tt, &fi);
            // The spline takes density as its abscissa, so only the leading run of strictly
            // increasing densities at or below kDensityCeiling is kept. The first point that fails
            // ends the table.
            if ((!rho.empty() && !(r > rho.back())) || r > kDensityCeiling) break;
            rho.push_back(r);
            pressure.push_back(pk);
        }
        const int32_t n = static_cast<int32_t>(rho.size()), natural = 1, linear = 1;
        const double zero = 0.0;
        return splinit_(&n, rho.data(), pressure.data(), &natural, &zero, &natural, &zero, &linear,
                        &linear);
    });
    if (handle == -1) PatrhoFailed(fi);
    return handle;
}

}  // extern "C"
