// Cubic N-dimensional splines: estimation of the slopes and mixed derivatives
// on the whole grid, and the power-basis coefficients of every patch.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "linalg/denselu.h"
#include "runtime/messages.h"
#include "runtime/subrecords.h"
#include "tables/ndspline_basis.h"
#include "tables/ndspline_record.h"

// Each buffer holds maxPoints + 4 values. Akimaderiv needs p + 3 of them, since it keeps the
// slopes m[-2] to m[p] at sec[0] to sec[p + 2].
NDLineWork::NDLineWork(int maxPoints)
    : diag(maxPoints + 4), off(maxPoints + 4), rhs(maxPoints + 4), extra(maxPoints + 4),
      sec(maxPoints + 4) {}

namespace {

// Secant of interval i of a line.
inline double Secant(const double* x, const double* y, int stride, int i) {
    return (y[(i + 1) * stride] - y[i * stride]) / (x[i + 1] - x[i]);
}

// Solves the cyclic system of the periodic slope equations: N unknowns,
// equation i couples z[i-1] (coefficient sub[i]) and z[i+1] (sup[i]), indices
// modulo N.  Elimination with an extra column for the coupling of the rows to
// the last unknown.
void SolveCyclic(int N, std::vector<double>& sub, std::vector<double>& d, std::vector<double>& sup,
                 std::vector<double>& r, std::vector<double>& e, double* z) {
    // With one unknown, the neighbours z[i-1] and z[i+1] are z[0] itself, so all three
    // coefficients add on the diagonal.
    if (N == 1) {
        z[0] = r[0] / (d[0] + sub[0] + sup[0]);
        return;
    }
    // With two unknowns, both neighbours of each row are the other unknown, so sub and sup add up.
    // The 2 x 2 system is then solved by one elimination step.
    if (N == 2) {
        const double c01 = sub[0] + sup[0], c10 = sub[1] + sup[1];
        const double w = c10 / d[0];
        const double d1 = d[1] - w * c01, r1 = r[1] - w * r[0];
        z[1] = r1 / d1;
        z[0] = (r[0] - c01 * z[1]) / d[0];
        return;
    }
    // For N >= 3 the matrix is tridiagonal apart from two corner couplings: row 0 on z[L] through
    // sub[0], and row L on z[0] through sup[L].
    const int L = N - 1;     // the unknown kept in the extra column
    // Rows 0..L-1 are tridiagonal in z[0..L-1] with the column e on z[L].
    for (int i = 0; i < L; ++i) e[i] = 0.0;
    e[0] = sub[0];
    e[L - 1] += sup[L - 1];
    // The last row: f on the pivot column under way, d[L] on z[L].
    double f = sup[L];       // coefficient of z[0] in row L
    double dl = d[L], rl = r[L];
    // Forward elimination without pivoting, so every pivot d[k] must stay nonzero; d, r and e are
    // overwritten. Pivot row k clears its column from row k+1 and from the last row, whose running
    // coefficient f then shifts to column k+1.
    for (int k = 0; k < L; ++k) {
        const double piv = d[k];
        const double upper = (k + 1 < L) ? sup[k] : 0.0;   // row k on z[k+1] (inside the block)
        if (k + 1 < L) {
            const double w = sub[k + 1] / piv;
            d[k + 1] -= w * upper;
            e[k + 1] -= w * e[k];
            r[k + 1] -= w * r[k];
        }
        const double w2 = f / piv;
        dl -= w2 * e[k];
        rl -= w2 * r[k];
        f = -w2 * upper;
        if (k + 1 == L - 1) f += sub[L];   // row L on z[L-1]
    }
    // Back substitution solves z[L] first, then row L-1, whose only other unknown is z[L], then
    // the block rows upward.
    z[L] = rl / dl;
    z[L - 1] = (r[L - 1] - e[L - 1] * z[L]) / d[L - 1];
    for (int k = L - 2; k >= 0; --k) z[k] = (r[k] - sup[k] * z[k + 1] - e[k] * z[L]) / d[k];
}

}  // namespace

// Method 1: C2 cubic spline in slope form.
void SplineCub(const double* x, const double* y, double* yp, int p, int stride, int lo, int hi,
               NDLineWork& w) {
    if (p < 2) return;
    auto Y = [&](int i) { return y[i * stride]; };
    auto YP = [&](int i) -> double& { return yp[i * stride]; };
    // Fewer than two points leave yp untouched. With two points and no given lower slope, both
    // slopes are the secant. With a given lower slope, the upper one follows from a zero (NATURAL)
    // or constant (CONST2) second derivative: secant 2 and YP(0) = 1 give YP(1) = 2.5 or 3.
    if (p == 2) {
        const double m0 = (Y(1) - Y(0)) / (x[1] - x[0]);
        if (lo != ND_END_GIVEN) {
            YP(0) = m0;
            YP(1) = m0;
        } else if (hi == ND_END_NATURAL) {
            YP(1) = (3.0 * m0 - YP(0)) / 2.0;
        } else if (hi == ND_END_CONST2) {
            YP(1) = 2.0 * m0 - YP(0);
        }
        return;
    }
    std::vector<double>& b = w.sec;   // b_i = 1/h_i
    std::vector<double>& c = w.extra; // c_i = b_i^2 (y_{i+1} - y_i), kept apart from the solve
    // With b = 1/h and c = secant/h, interior row i reads b[i-1] YP(i-1) + 2 (b[i-1] + b[i]) YP(i)
    // + b[i] YP(i+1) = 3 (c[i-1] + c[i]), which makes the second derivative continuous at x[i].
    // Example: h = 2 and a rise of 4 give b = 0.5 and c = 1.
    for (int i = 0; i < p - 1; ++i) {
        b[i] = 1.0 / (x[i + 1] - x[i]);
        c[i] = b[i] * b[i] * (Y(i + 1) - Y(i));
    }
    // A cyclic lower end makes the whole line periodic. The p - 1 distinct points are the
    // unknowns, index im wraps interval 0 back to interval p-2, and the last slope copies the
    // first.
    if (lo == ND_END_CYCLIC) {
        const int N = p - 1;
        std::vector<double> sub(N), d(N), sup(N), r(N), e(N), z(N);
        for (int i = 0; i < N; ++i) {
            const int im = (i + N - 1) % N;
            sub[i] = b[im];
            d[i] = 2.0 * (b[im] + b[i]);
            sup[i] = b[i];
            r[i] = 3.0 * (c[im] + c[i]);
        }
        SolveCyclic(N, sub, d, sup, r, e, z.data());
        for (int i = 0; i < N; ++i) YP(i) = z[i];
        YP(p - 1) = z[0];
        return;
    }
    // Given end slopes are not unknowns. Their rows are left out, and their known terms move to
    // the right side of the neighbouring row.
    const int first = (lo == ND_END_GIVEN) ? 1 : 0;
    const int last = (hi == ND_END_GIVEN) ? p - 2 : p - 1;
    std::vector<double>& d = w.diag;
    std::vector<double>& off = w.off;   // coupling of rows i and i+1
    std::vector<double>& r = w.rhs;
    for (int i = first; i <= last; ++i) {
        // At an end, the natural row 2 b YP(0) + b YP(1) = 3 c sets the second derivative to zero.
        // The CONST2 row b YP(0) + b YP(1) = 2 c removes the cubic term, so the end interval
        // becomes a quadratic.
        if (i == 0) {
            if (lo == ND_END_CONST2) {
                d[0] = b[0];
                r[0] = 2.0 * c[0];
            } else {
                d[0] = 2.0 * b[0];
                r[0] = 3.0 * c[0];
            }
            // The matrix is symmetric, so off[i] is both the entry of row i on column i+1 and the
            // entry of row i+1 on column i; off[last] is never read.
            off[0] = b[0];
        } else if (i == p - 1) {
            if (hi == ND_END_CONST2) {
                d[i] = b[p - 2];
                r[i] = 2.0 * c[p - 2];
            } else {
                d[i] = 2.0 * b[p - 2];
                r[i] = 3.0 * c[p - 2];
            }
        } else {
            d[i] = 2.0 * (b[i - 1] + b[i]);
            off[i] = b[i];
            r[i] = 3.0 * (c[i - 1] + c[i]);
            if (i - 1 == 0 && lo == ND_END_GIVEN) r[i] -= b[0] * YP(0);
            if (i + 1 == p - 1 && hi == ND_END_GIVEN) r[i] -= b[p - 2] * YP(p - 1);
        }
    }
    // Thomas algorithm on rows first to last. The given end slopes are read but never written.
    for (int i = first + 1; i <= last; ++i) {
        const double f = off[i - 1] / d[i - 1];
        d[i] -= f * off[i - 1];
        r[i] -= f * r[i - 1];
    }
    YP(last) = r[last] / d[last];
    for (int i = last - 1; i >= first; --i) YP(i) = (r[i] - off[i] * YP(i + 1)) / d[i];
}

namespace {

// Quadratic through three conditions, in the variable s = x - x0.  Rows of the
// 3 x 3 system are (1, s, s^2) for a value and (0, 1, 2 s) for a slope.
struct Quadratic {
    double q[3] = {0.0, 0.0, 0.0};
    double x0 = 0.0;
    double operator()(double x) const {
        const double s = x - x0;
        return q[0] + s * (q[1] + s * q[2]);
    }
};

// The unknowns are power coefficients in s = x - x0, so q[0] is the value at x0. The column-major
// matrix a and the right side b go to matsol_, with quad.q passed for the result.
Quadratic FitQuadratic(double x0, const double rowS[3], const bool slopeRow[3], const double rhs[3]) {
    Quadratic quad;
    quad.x0 = x0;
    double a[9];   // by columns
    double b[3];
    for (int i = 0; i < 3; ++i) {
        const double s = rowS[i] - x0;
        if (slopeRow[i]) {
            a[i] = 0.0;
            a[3 + i] = 1.0;
            a[6 + i] = 2.0 * s;
        } else {
            a[i] = 1.0;
            a[3 + i] = s;
            a[6 + i] = s * s;
        }
        b[i] = rhs[i];
    }
    int32_t three = 3;
    matsol_(&three, a, b, quad.q);
    return quad;
}

}  // namespace

// Method 2: Akima's rule.
void Akimaderiv(const double* x, const double* y, double* yp, int p, int stride, int lo, int hi,
                NDLineWork& w) {
    if (p < 2) return;
    auto Y = [&](int i) { return y[i * stride]; };
    auto YP = [&](int i) -> double& { return yp[i * stride]; };
    // Two points give both slopes as the secant, overriding given end slopes.
    if (p == 2) {
        const double m0 = (Y(1) - Y(0)) / (x[1] - x[0]);
        YP(0) = m0;
        YP(1) = m0;
        return;
    }
    // Akima's weights at point i use the four secants m[i-2] to m[i+1], so two ghost secants are
    // made beyond each end.
    double* m = w.sec.data() + 2;   // m[-2] .. m[p]
    for (int i = 0; i < p - 1; ++i) m[i] = Secant(x, y, stride, i);
    // Lower ghosts.
    if (lo == ND_END_CYCLIC) {
        // Periodic ghosts: the point before x[0] is x[p-2] shifted back by the period x[p-1] -
        // x[0], and the one before that is x[p-3] shifted the same way.
        const double xm1 = x[0] - (x[p - 1] - x[p - 2]), ym1 = Y(p - 2);
        const double xm2 = x[0] - (x[p - 1] - x[p - 3]), ym2 = Y(p - 3);
        m[-1] = (Y(0) - ym1) / (x[0] - xm1);
        m[-2] = (ym1 - ym2) / (xm1 - xm2);
    } else if (lo == ND_END_GIVEN) {
        // With a given first slope, the ghost comes from the quadratic through y0 and y1 with that
        // slope at x0. It is sampled one mirrored spacing x[2] - x[1] before x[0].
        const double xs[3] = {x[0], x[1], x[0]};
        const bool slope[3] = {false, false, true};
        const double rhs[3] = {Y(0), Y(1), YP(0)};
        const Quadratic q = FitQuadratic(x[0], xs, slope, rhs);
        const double xm1 = x[0] - (x[2] - x[1]);
        m[-1] = (Y(0) - q(xm1)) / (x[0] - xm1);
        m[-2] = m[-1];   // not used: the first slope is given
    } else {
        // Otherwise the quadratic through the first three points is sampled at two ghost abscissae
        // whose spacings mirror those of these points.
        const double xs[3] = {x[0], x[1], x[2]};
        const bool slope[3] = {false, false, false};
        const double rhs[3] = {Y(0), Y(1), Y(2)};
        const Quadratic q = FitQuadratic(x[0], xs, slope, rhs);
        const double xm1 = x[0] - (x[2] - x[1]), xm2 = x[0] - (x[2] - x[0]);
        const double ym1 = q(xm1), ym2 = q(xm2);
        m[-1] = (Y(0) - ym1) / (x[0] - xm1);
        m[-2] = (ym1 - ym2) / (xm1 - xm2);
    }
    // Upper ghosts.
    if (hi == ND_END_CYCLIC) {
        const double xp = x[p - 1] + (x[1] - x[0]), yp0 = Y(1);
        const double xp1 = x[p - 1] + (x[2] - x[0]), yp1 = Y(2);
        m[p - 1] = (yp0 - Y(p - 1)) / (xp - x[p - 1]);
        m[p] = (yp1 - yp0) / (xp1 - xp);
    } else {
        // The upper ghosts likewise come from the quadratic through the last three points. A given
        // upper slope is not used here, since that point is skipped below.
        const double xs[3] = {x[p - 3], x[p - 2], x[p - 1]};
        const bool slope[3] = {false, false, false};
        const double rhs[3] = {Y(p - 3), Y(p - 2), Y(p - 1)};
        const Quadratic q = FitQuadratic(x[p - 1], xs, slope, rhs);
        const double xp = x[p - 2] + (x[p - 1] - x[p - 3]);
        const double xp1 = x[p - 1] + (x[p - 1] - x[p - 3]);
        const double yp0 = q(xp), yp1 = q(xp1);
        m[p - 1] = (yp0 - Y(p - 1)) / (xp - x[p - 1]);
        m[p] = (yp1 - yp0) / (xp1 - xp);
    }
    for (int i = 0; i < p; ++i) {
        if (i == 0 && lo == ND_END_GIVEN) continue;
        if (i == p - 1 && hi == ND_END_GIVEN) continue;
        // Akima's weighted mean weights each secant next to x[i] by the change of the secants on
        // the far side. For m[i-2..i+1] = 0, 0, 1, 2 this gives w1 = 1, w2 = 0 and YP(i) = 0. When
        // both weights vanish, the plain mean is taken.
        const double w1 = std::fabs(m[i + 1] - m[i]);
        const double w2 = std::fabs(m[i - 1] - m[i - 2]);
        const double den = w1 + w2;
        YP(i) = (den > 0.0) ? (w1 * m[i - 1] + w2 * m[i]) / den : (m[i - 1] + m[i]) / 2.0;
    }
    // Both end slopes of a cyclic line come from the same periodic ghosts;
    // the copy keeps them equal to the last bit.
    if (lo == ND_END_CYCLIC) YP(p - 1) = YP(0);
}

// Method 3: constrained cubic spline.
void ConstrainedCubicderiv(const double* x, const double* y, double* yp, int p, int stride, int lo,
                           int hi) {
    if (p < 2) return;
    auto YP = [&](int i) -> double& { return yp[i * stride]; };
    // An interior slope is the harmonic mean of its adjacent secants when they share a strict
    // sign, else zero; secants 1 and 3 give 1.5.
    auto interior = [](double ml, double mr) {
        return (ml * mr > 0.0) ? 2.0 * ml * mr / (ml + mr) : 0.0;
    };
    const double m0 = Secant(x, y, stride, 0);
    // With two points, free ends take the secant. One given end fixes the other through the
    // natural-end formula, and two given ends are left as they are.
    if (p == 2) {
        const bool gl = lo == ND_END_GIVEN, gh = hi == ND_END_GIVEN;
        if (!gl && !gh) {
            YP(0) = m0;
            YP(1) = m0;
        } else if (gl && !gh) {
            YP(1) = (3.0 * m0 - YP(0)) / 2.0;
        } else if (!gl && gh) {
            YP(0) = (3.0 * m0 - YP(1)) / 2.0;
        }
        return;
    }
    for (int i = 1; i <= p - 2; ++i) YP(i) = interior(Secant(x, y, stride, i - 1), Secant(x, y, stride, i));
    const double mlast = Secant(x, y, stride, p - 2);
    if (lo == ND_END_CYCLIC) {
        YP(0) = interior(mlast, m0);
        YP(p - 1) = YP(0);
        return;
    }
    // A free end takes the natural-end formula from its neighbouring slope: first secant 2 and
    // YP(1) = 1 give YP(0) = 2.5.
    if (lo != ND_END_GIVEN) YP(0) = (3.0 * m0 - YP(1)) / 2.0;
    if (hi != ND_END_GIVEN) YP(p - 1) = (3.0 * mlast - YP(p - 2)) / 2.0;
}

// Method 4: monotonicity-preserving piecewise cubic.
void MonotonicityPreservingderiv(const double* x, const double* y, double* yp, int p, int stride,
                                 int lo, int hi) {
    if (p < 2) return;
    auto YP = [&](int i) -> double& { return yp[i * stride]; };
    // Weighted harmonic mean of the secants, zero unless their product is positive (a NaN product
    // also gives zero). With equal widths it reduces to 2 ml mr / (ml + mr).
    auto interior = [](double hl, double hr, double ml, double mr) {
        if (!(ml * mr > 0.0)) return 0.0;
        return 3.0 * (hl + hr) * ml * mr / ((2.0 * hr + hl) * mr + (hr + 2.0 * hl) * ml);
    };
    auto H = [&](int i) { return x[i + 1] - x[i]; };
    auto M = [&](int i) { return Secant(x, y, stride, i); };
    if (p == 2) {
        const double m0 = M(0);
        if (lo != ND_END_GIVEN) YP(0) = m0;
        if (hi != ND_END_GIVEN) YP(1) = m0;
        return;
    }
    for (int i = 1; i <= p - 2; ++i) YP(i) = interior(H(i - 1), H(i), M(i - 1), M(i));
    if (lo == ND_END_CYCLIC) {
        YP(0) = interior(H(p - 2), H(0), M(p - 2), M(0));
        YP(p - 1) = YP(0);
        return;
    }
    // A three-point end formula, then limited. A sign opposite to the end secant gives 0, and if
    // the secants change sign, a slope above 3 times the end secant is cut back to 3 m0. Widths 1,
    // 1 and secants 2, 1 give d = 2.5.
    auto endSlope = [](double h0, double h1, double m0, double m1) {
        const double d = ((2.0 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
        if (m0 * d <= 0.0) return 0.0;
        if (m0 * m1 <= 0.0 && std::fabs(d) > 3.0 * std::fabs(m0)) return 3.0 * m0;
        return d;
    };
    if (lo != ND_END_GIVEN) YP(0) = endSlope(H(0), H(1), M(0), M(1));
    if (hi != ND_END_GIVEN) YP(p - 1) = endSlope(H(p - 2), H(p - 3), M(p - 2), M(p - 3));
}

namespace {

// Calls f(base) for the table position of every combination of the indices
// of the used axes outside the mask 'skip', the others at index 0.
template <class F>
void ForEachBase(const NDSpline& s, uint32_t skip, F&& f) {
    // Odometer over the axes not in skip, with axis 0 fastest. Skipped axes stay at 0, and f still
    // runs once when every axis is skipped.
    int idx[ND_MAX_AXES] = {0};
    for (;;) {
        int64_t base = 0;
        for (int a = 0; a < s.m; ++a) base += int64_t(idx[a]) * s.strides[a];
        f(base);
        int a = 0;
        for (; a < s.m; ++a) {
            if (skip & (1u << a)) continue;
            if (++idx[a] < s.points[a]) break;
            idx[a] = 0;
        }
        if (a == s.m) return;
    }
}

// Slopes of the line of values y along axis a into yp, by the spline's method.
void LineSlopes(const NDSpline& s, int a, const double* y, double* yp, int lo, int hi, int method,
                NDLineWork& w) {
    const double* x = s.axes[a].data();
    const int p = s.points[a], st = s.strides[a];
    // Method codes 2 to 4 select the local rules; any other code uses the C2 spline.
    switch (method) {
        case 2: Akimaderiv(x, y, yp, p, st, lo, hi, w); break;
        case 3: ConstrainedCubicderiv(x, y, yp, p, st, lo, hi); break;
        case 4: MonotonicityPreservingderiv(x, y, yp, p, st, lo, hi); break;
        default: SplineCub(x, y, yp, p, st, lo, hi, w); break;
    }
}

// Mixed derivative R over the axes of P and Q plus (c, d): P lacks the
// derivative along d, Q the one along c.
void CrossPass(const NDSpline& s, const double* P, const double* Q, double* R, int c, int d,
               NDLineWork& w) {
    // R is filled in two steps. First, on the lines along c at the low and high ends of axis d, Q
    // is differentiated along c with natural or cyclic ends. Those values then serve as given end
    // slopes when P is differentiated along d on every line along d.
    const int pc = s.points[c], pd = s.points[d];
    const int sc = s.strides[c], sd = s.strides[d];
    const int endC = s.cyclic(c) ? ND_END_CYCLIC : ND_END_NATURAL;
    ForEachBase(s, (1u << c) | (1u << d), [&](int64_t base) {
        const int64_t top = base + int64_t(pd - 1) * sd;
        SplineCub(s.axes[c].data(), Q + base, R + base, pc, sc, endC, endC, w);
        SplineCub(s.axes[c].data(), Q + top, R + top, pc, sc, endC, endC, w);
        for (int i = 0; i < pc; ++i) {
            const int64_t line = base + int64_t(i) * sc;
            // The d-direction always uses the C2 spline with given ends, whatever the spline's
            // method or the cyclic flag of axis d.
            SplineCub(s.axes[d].data(), P + line, R + line, pd, sd, ND_END_GIVEN, ND_END_GIVEN, w);
        }
    });
}

}  // namespace

// Returns false when the derivative tables cannot be allocated, and true on completion. deriv is
// indexed by axis mask; mask 0 stands for the table itself and gets no storage.
bool NCubicSpline(NDSpline& s, const double* slopes) {
    const int m = s.m;
    const int64_t grid = static_cast<int64_t>(s.table.size());
    const int nsets = 1 << m;
    const std::vector<uint32_t> sets = NDDerivativeSetOrder(m);
    int maxP = 2;
    for (int a = 0; a < m; ++a) maxP = std::max(maxP, s.points[a]);

    std::vector<std::vector<double>> deriv;
    try {
        deriv.resize(nsets);
        for (int j = 1; j < nsets; ++j) deriv[sets[j]].assign(grid, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto data = [&](uint32_t set) -> double* {
        return set == 0 ? s.table.data() : deriv[set].data();
    };
    {
        NDLineWork* wp = nullptr;
        try {
            wp = new NDLineWork(maxP);
        } catch (const std::bad_alloc&) {
            MemoryError("NCubicSpline");
        }
        std::unique_ptr<NDLineWork> work(wp);

        // Slopes along each used axis.
        for (int a = 0; a < m; ++a) {
            double* D = deriv[1u << a].data();
            const int lo = s.ends[2 * a], hi = s.ends[2 * a + 1];
            const int caller = s.order[a];
            const int64_t last = int64_t(s.points[a] - 1) * s.strides[a];
            ForEachBase(s, 1u << a, [&](int64_t base) {
                // Given end slopes come from the caller's list, two per caller axis. They are
                // written at the ends of each line before the solve reads them.
                if (lo == ND_END_GIVEN) D[base] = slopes[2 * caller];
                if (hi == ND_END_GIVEN) D[base + last] = slopes[2 * caller + 1];
                LineSlopes(s, a, s.table.data() + base, D + base, lo, hi, s.method, *work);
            });
        }
        // Mixed derivatives, by increasing order: the set {s1 < ... < sk}
        // from the sets without sk and without s(k-1).
        for (int j = m + 1; j < nsets; ++j) {
            // Positions past m hold the sets of two or more axes by increasing size, so both
            // smaller sets are already filled. For set 0b1011 the top axes are 3 and 1, so P is
            // set 0b0011 and Q is set 0b1001.
            const uint32_t set = sets[j];
            int hiAxis = 31 - __builtin_clz(set);
            int loAxis = 31 - __builtin_clz(set & ~(1u << hiAxis));
            CrossPass(s, data(set & ~(1u << hiAxis)), data(set & ~(1u << loAxis)), data(set), loAxis,
                      hiAxis, *work);
        }
    }

    // Patch assembly.
    const NDBasisMatrix& B = NDBasisMatrixOf(m);
    std::vector<double> v(B.size);
    int idx[ND_MAX_AXES] = {0};
    double h[ND_MAX_AXES];
    // hprod and cornerOffset hold 2^m entries, so m cannot exceed ND_MAX_CUBIC_AXES.
    double hprod[1 << ND_MAX_CUBIC_AXES];
    int64_t cornerOffset[1 << ND_MAX_CUBIC_AXES];
    for (int q = 0; q < nsets; ++q) {
        cornerOffset[q] = 0;
        for (int a = 0; a < m; ++a)
            if (q & (1 << a)) cornerOffset[q] += s.strides[a];
    }
    for (;;) {
        int64_t base = 0;
        for (int a = 0; a < m; ++a) {
            base += int64_t(idx[a]) * s.strides[a];
            h[a] = s.axes[a][idx[a] + 1] - s.axes[a][idx[a]];
        }
        // Each derivative set is scaled by the product of the widths of its axes, the chain-rule
        // factor of the unit-cell variables. With widths 0.5 and 2, the set of both axes is
        // multiplied by 1.
        for (int j = 0; j < nsets; ++j) {
            double prod = 1.0;
            for (int a = 0; a < m; ++a)
                if (sets[j] & (1u << a)) prod *= h[a];
            hprod[j] = prod;
        }
        for (int j = 0; j < nsets; ++j) {
            const double* D = data(sets[j]);
            // v is laid out as the basis matrix columns: slot j * 2^m + q holds the datum of set
            // sets[j] at corner q.
            for (int q = 0; q < nsets; ++q) v[j * nsets + q] = D[base + cornerOffset[q]] * hprod[j];
        }
        // The coefficients are stored at the table rank of the cell's lower corner, the same rank
        // CubicSplineEval uses.
        NDBasisMultiply(B, v.data(), s.patch(base));
        int a = 0;
        for (; a < m; ++a) {
            if (++idx[a] < s.points[a] - 1) break;
            idx[a] = 0;
        }
        if (a == m) break;
    }
    return true;
}
