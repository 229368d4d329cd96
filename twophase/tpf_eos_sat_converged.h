// A pure fluid's saturation curve at given pressure, built once per medium
// from states converged on its equation of state, so that a state at p costs
// a table read instead of a Newton iteration on the equation.  The medium's
// initialisation fixes its range; the curve is built at the first state
// asked for at given pressure (most media of a run, and of the tests, never
// ask for one, and their initialisation stays as cheap as it was).
//
// The nodes hold x = 1/T against y = ln p, and ln rhoV and ln rhoL against
// s = sqrt(1 - T/Tc), each with its exact slope along the curve (the
// Clausius-Clapeyron slope of ln p over 1/T from the converged state, and
// the density slopes that follow from it).  Between two nodes each is the
// cubic Hermite interpolant of its values and slopes; against s the
// densities stay smooth up to the critical point, where against T or ln p
// they turn like a square root.  Each interval is checked at its middle
// temperature against a converged state when the curve is built, and halved
// while the check fails (its middle state becomes a node); an interval still
// failing at the deepest halving is marked, and a state there is left to the
// Newton iteration on the equation, as is a state outside the nodes' range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "twophase/tpf_eos_sat_common.h"

// Agreement of the interpolated curve with the converged state at the middle
// of an interval: T relative, and the logarithms of the densities (the
// liquid's tighter: its enthalpy moves by its bulk modulus times the error).
// None finer than the converged states resolve: near the triple point their
// pressures round at a few 1e-12, a few 1e-13 in T and 1e-11 in ln rhoV.
constexpr double TPF_SAT_CURVE_T_TOLERANCE = 1e-12;
constexpr double TPF_SAT_CURVE_VAPOUR_TOLERANCE = 5e-11;
constexpr double TPF_SAT_CURVE_LIQUID_TOLERANCE = 5e-12;

struct TpfConvergedCurve {
    struct Node {
        double y, x, dx;  // ln p, 1/T and d(1/T)/d ln p
        double s;         // sqrt(1 - T/Tc)
        double lv, dlv;   // ln rhoV and its slope over s
        double ll, dll;   // ln rhoL and its slope over s
    };
    double tc = 0.0;                  // the equation's critical temperature
    double tlo = 0.0, thi = 0.0;      // the range of temperatures it covers
    bool built = false;               // the nodes below have been built
    std::vector<Node> nodes;          // increasing pressure
    std::vector<unsigned char> good;  // per interval: it passed its check
    int states = 0;                   // converged states solved to build it

    // T, rhoV and rhoL at p; false outside the nodes or in a marked interval.
    bool At(double p, double* T, double* rhoV, double* rhoL) const {
        if (nodes.size() < 2 || !(p > 0.0)) return false;
        const double y = std::log(p);
        if (!(y >= nodes.front().y && y <= nodes.back().y)) return false;
        auto it = std::upper_bound(nodes.begin(), nodes.end(), y, [](double v, const Node& n) { return v < n.y; });
        size_t i = static_cast<size_t>(it - nodes.begin());
        i = i >= nodes.size() ? nodes.size() - 2 : i - 1;
        if (!good[i]) return false;
        const Node &a = nodes[i], &b = nodes[i + 1];
        const double x = Hermite(a.y, b.y, a.x, a.dx, b.x, b.dx, y);
        double lv, ll;
        Densities(a, b, std::sqrt(1.0 - 1.0 / (x * tc)), &lv, &ll);
        *T = 1.0 / x;
        *rhoV = std::exp(lv);
        *rhoL = std::exp(ll);
        return true;
    }

    // The cubic through (u0, f0) and (u1, f1) with the slopes d0 and d1, at u.
    static double Hermite(double u0, double u1, double f0, double d0, double f1, double d1, double u) {
        const double h = u1 - u0, t = (u - u0) / h, r = 1.0 - t;
        return (1.0 + 2.0 * t) * r * r * f0 + t * r * r * h * d0 + t * t * (3.0 - 2.0 * t) * f1 - t * t * r * h * d1;
    }
    static void Densities(const Node& a, const Node& b, double s, double* lv, double* ll) {
        *lv = Hermite(a.s, b.s, a.lv, a.dlv, b.lv, b.dlv, s);
        *ll = Hermite(a.s, b.s, a.ll, a.dll, b.ll, b.dll, s);
    }
};

// The converged saturated state at T from the start densities (*rhoV,
// *rhoL): the narrow window, then, where the phases lie far apart, the wide
// one.  point(rho, T) gives the isotherm point.
template <class PointAt>
bool TpfConvergedStateAtT(PointAt pointAt, double T, double* rhoV, double* rhoL, double* p) {
    const auto point = [&pointAt, T](double rho) { return pointAt(rho, T); };
    if (TpfConvergedSaturation(point, rhoV, rhoL, p)) return true;
    return *rhoL > 4.0 * *rhoV && TpfConvergedSaturation(point, rhoV, rhoL, p, 3.0);
}

// A node from a converged state.  h(rho, T) is the residual enthalpy (the
// ideal part is the same in both phases), dpdt(rho, T) the slope of p over T
// at constant density; pv comes from the isotherm point.
template <class PointAt, class Enthalpy, class Dpdt>
bool TpfCurveNode(PointAt pointAt, Enthalpy h, Dpdt dpdt, double Tc, double T, double p, double rhoV, double rhoL,
                  TpfConvergedCurve::Node* n) {
    const double dh = h(rhoV, T) - h(rhoL, T), dv = 1.0 / rhoV - 1.0 / rhoL;
    const double dlnp = dh / (p * T * dv);  // d ln p / dT
    const double dps = p * dlnp;
    n->s = std::sqrt(1.0 - T / Tc);
    const double dTds = -2.0 * Tc * n->s;
    const auto slope = [&](double rho) {  // d ln rho / ds along the curve
        const double dpdrho = -pointAt(rho, T).pv / (rho * rho);
        return (dps - dpdt(rho, T)) / dpdrho / rho * dTds;
    };
    n->y = std::log(p);
    n->x = 1.0 / T;
    n->dx = -1.0 / (T * T) / dlnp;
    n->lv = std::log(rhoV);
    n->ll = std::log(rhoL);
    n->dlv = slope(rhoV);
    n->dll = slope(rhoL);
    return std::isfinite(n->dx) && std::isfinite(n->dlv) && std::isfinite(n->dll) && n->dx < 0.0;
}

// Builds the curve from Tlo to Thi (below the equation's critical
// temperature Tc).  start(T, &rhoV, &rhoL) gives the start
// densities of the nodes of the first grid (the saturation lookup's).
template <class PointAt, class Enthalpy, class Dpdt, class Start>
TpfConvergedCurve TpfBuildConvergedCurve(PointAt pointAt, Enthalpy h, Dpdt dpdt, Start start, double Tlo,
                                         double Thi, double Tc) {
    using Node = TpfConvergedCurve::Node;
    TpfConvergedCurve c;
    c.tc = Tc;
    if (!(Tc > Thi && Thi > Tlo && Tlo > 0.0)) return c;
    const auto solve = [&](double T, double rV, double rL, Node* n) {
        double p;
        ++c.states;
        return TpfConvergedStateAtT(pointAt, T, &rV, &rL, &p) && TpfCurveNode(pointAt, h, dpdt, Tc, T, p, rV, rL, n);
    };
    // First grid: even in 1/T, rising temperature.
    constexpr int kFirst = 24, kDeepest = 10;
    std::vector<Node> first;
    for (int i = 0; i <= kFirst; ++i) {
        const double x = 1.0 / Tlo + (1.0 / Thi - 1.0 / Tlo) * i / kFirst, T = i == kFirst ? Thi : 1.0 / x;
        double rV, rL;
        start(T, &rV, &rL);
        Node n;
        if (rV > 0.0 && rL > rV && solve(T, rV, rL, &n) && (first.empty() || n.y > first.back().y)) first.push_back(n);
    }
    if (first.size() < 2) return c;
    c.nodes.push_back(first.front());
    // Depth-first halving keeps the nodes in order.
    const auto refine = [&](auto&& self, const Node& a, const Node& b, int depth) -> void {
        // The middle state starts from the interval's own densities there.
        const double xm = 0.5 * (a.x + b.x);
        double lv0, ll0;
        TpfConvergedCurve::Densities(a, b, std::sqrt(1.0 - 1.0 / (xm * Tc)), &lv0, &ll0);
        Node m;
        const bool solved = solve(1.0 / xm, std::exp(lv0), std::exp(ll0), &m) && m.y > a.y && m.y < b.y;
        if (solved) {
            const double x = TpfConvergedCurve::Hermite(a.y, b.y, a.x, a.dx, b.x, b.dx, m.y);
            double lv, ll;
            TpfConvergedCurve::Densities(a, b, m.s, &lv, &ll);
            if (std::fabs(x / m.x - 1.0) <= TPF_SAT_CURVE_T_TOLERANCE &&
                std::fabs(lv - m.lv) <= TPF_SAT_CURVE_VAPOUR_TOLERANCE &&
                std::fabs(ll - m.ll) <= TPF_SAT_CURVE_LIQUID_TOLERANCE) {
                c.nodes.push_back(b);
                c.good.push_back(1);
                return;
            }
        }
        if (!solved || depth >= kDeepest) {
            c.nodes.push_back(b);
            c.good.push_back(0);
            return;
        }
        self(self, a, m, depth + 1);
        self(self, m, b, depth + 1);
    };
    for (size_t i = 0; i + 1 < first.size(); ++i) refine(refine, first[i], first[i + 1], 0);
    return c;
}

// The saturated state at p converged on the equation, where the curve above
// does not serve: from the start (*T, *rhoV, *rhoL), Newton on ln psat over
// 1/T with the Clausius-Clapeyron slope d ln p / d(1/T) = -T (hV - hL) /
// (p (1/rhoV - 1/rhoL)), each psat the converged saturation at that
// temperature.  The steps end at the rounding of T: after one of at most
// 1e-15 T, or, below 1e-6 T, one no smaller than the one before.  The state
// returned is the one solved at the last temperature.  False, with the start
// left, when a saturation on the way does not converge or the temperature
// reaches tTop.
template <class PointAt, class Enthalpy>
bool TpfConvergedStateAtP(PointAt pointAt, Enthalpy h, double p, double tTop, double* rhoV, double* rhoL,
                          double* T) {
    double t = *T, rV = *rhoV, rL = *rhoL, last = HUGE_VAL;
    for (int i = 0; i < 40; ++i) {
        double ps;
        if (!(t < tTop) || !TpfConvergedStateAtT(pointAt, t, &rV, &rL, &ps)) return false;
        const double dh = h(rV, t) - h(rL, t);
        const double slope = -t * dh / (ps * (1.0 / rV - 1.0 / rL));
        const double next = 1.0 / (1.0 / t - std::log(ps / p) / slope);
        if (!(next > 0.0 && std::isfinite(next))) return false;
        const double step = std::fabs(next - t);
        if (step <= 1e-15 * t || (step < 1e-6 * t && step >= last)) {
            *T = t;
            *rhoV = rV;
            *rhoL = rL;
            return true;
        }
        last = step;
        t = next;
    }
    return false;
}

// The state at p from the curve c, built first if it has not been; false
// where the curve does not serve (or there is none).
template <class PointAt, class Enthalpy, class Dpdt, class Start>
bool TpfConvergedCurveAt(TpfConvergedCurve* c, PointAt pointAt, Enthalpy h, Dpdt dpdt, Start start, double p,
                         double* T, double* rhoV, double* rhoL) {
    if (!c) return false;
    if (!c->built) {
        TpfConvergedCurve b = TpfBuildConvergedCurve(pointAt, h, dpdt, start, c->tlo, c->thi, c->tc);
        b.tlo = c->tlo;
        b.thi = c->thi;
        b.built = true;
        *c = std::move(b);
    }
    return c->At(p, T, rhoV, rhoL);
}

// A curve to be built over [Tlo, Thi] below the critical temperature Tc.
inline TpfConvergedCurve* TpfNewConvergedCurve(double Tlo, double Thi, double Tc) {
    auto* c = new TpfConvergedCurve;
    c->tlo = Tlo;
    c->thi = Thi;
    c->tc = Tc;
    return c;
}
