// Bracketed root finder (quadratic interpolation, false position, bisection).
#include "linalg/rootfind.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "linalg/denselu.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"

namespace {

int initialize = 1;     // process-wide: uround not yet computed
double uround = 0.0;    // 1000 machine epsilons

// Strictly positive together or strictly negative together; zero (and NaN)
// has the same sign as nothing.
bool sameSign(double u, double v) { return (u > 0.0 && v > 0.0) || (u < 0.0 && v < 0.0); }

}  // namespace

// Keeps a bracket [a, b] whose ends fa and fb have opposite signs, and moves through three phases
// held in s: 0 fits a quadratic through (a, fa), (x, fx), (b, fb) and steps to its root inside the
// bracket, 1 takes false-position steps, 2 bisects. A phase gives way to the next when a pass
// shrinks the bracket by less than about 0.1%, or at once when its step cannot be taken. flag 1
// means a root or a collapsed bracket; flag 0 means max passes ran out.
void nlsolv_controller(double* xp, NlsolvFunc func, int max, double a, double b, double fa, double fb,
                       int* flag) {
    double x = *xp;
    // a start point outside the open bracket (or not a number) becomes the midpoint
    if (!(x > a && x < b)) x = (a + b) * 0.5;
    *xp = x;
    // Happens when a and b are adjacent doubles, so the midpoint rounds to one of them; the
    // bracket cannot be narrowed and x is reported as found.
    if (x == a || x == b) {
        *flag = 1;
        return;
    }
    // func gets a copy of each abscissa, so a careless residual cannot move it
    auto eval = [func](double at) { return func(&at); };
    double fx = eval(x);
    if (fx == 0.0) {
        *flag = 1;
        return;
    }
    if (max <= 0) {
        *flag = 0;
        return;
    }
    double w0 = b - a;
    int s = 0;
    int k = 0;
    // Replaces the end whose value has the sign of fpx, else the right end, which keeps fa and fb
    // of opposite sign. A zero fpx always goes to b, so the fb == 0 check below returns it.
    auto handToBracket = [&](double px, double fpx) {
        if (sameSign(fpx, fa)) {
            a = px;
            fa = fpx;
        } else {
            b = px;
            fb = fpx;
        }
    };
    for (;;) {
        bool falsePosition = s >= 1;
        if (s == 0) {
            const double d1 = x - a, d2 = b - a, d3 = b - x;
            falsePosition = true;
            if (d1 != 0.0 && d2 != 0.0 && d3 != 0.0) {
                // Lagrange form: the quadratic is q1(t-x)(t-b) + q2(t-a)(t-b) + q3(t-a)(t-x), and
                // c2, c1, c0 are its coefficients of t squared, t and 1.
                const double q1 = fa / d1 / d2, q2 = -fx / d1 / d3, q3 = fb / d2 / d3;
                const double c2 = q1 + q2 + q3;
                if (c2 != 0.0 && !BadNum(c2)) {
                    const double c1 = -(b + x) * q1 - (a + b) * q2 - (a + x) * q3;
                    const double c0 = (b * x) * q1 + (b * a) * q2 + (x * a) * q3;
                    const double disc = c1 * c1 + (-4.0 * c2) * c0;
                    if (!(disc < 0.0) && !BadNum(disc)) {
                        const double sq = std::sqrt(disc);
                        double t = (sq - c1) * 0.5 / c2;
                        if (t < a || t > b) t = (-c1 - sq) * 0.5 / c2;
                        if (!(t < a || t > b)) {
                            handToBracket(x, fx);
                            x = t;
                            fx = eval(x);
                            if (x == a || x == b)
                                handToBracket(x, fx);  // and the false-position step below
                            else
                                falsePosition = false;
                        }
                    }
                }
            }
        }
        if (falsePosition && s <= 1) {
            // Secant through the two ends: xs = a - fa(b - a)/(fb - fa). A step that is not finite
            // or lands on an end cannot narrow the bracket, so bisection (s = 2) takes over for
            // good.
            const double xs = fa * (a - b) / (fb - fa) + a;
            if (std::isfinite(xs) && xs != a && xs != b) {
                const double fs = eval(xs);
                s = 1;
                handToBracket(xs, fs);
                x = (a + b) * 0.5;
                falsePosition = false;
            } else {
                s = 2;
            }
        }
        if (falsePosition && s == 2) {
            const double m = (b + a) * 0.5;
            const double oa = a, ob = b;
            const double fm = eval(m);
            handToBracket(m, fm);
            // Unchanged ends mean the midpoint rounded to one of them, so no smaller bracket
            // exists.
            if (a == oa && b == ob) {
                x = (a + b) * 0.5;
                *xp = x;
                *flag = 1;
                return;
            }
            x = (a + b) * 0.5;
        }
        // checks
        if (fa == 0.0) {
            *xp = a;
            *flag = 1;
            return;
        }
        // fx is a real function value only in phase 0; in later phases x is an unevaluated
        // midpoint.
        if (s == 0 && fx == 0.0) {
            *xp = x;
            *flag = 1;
            return;
        }
        if (fb == 0.0) {
            *xp = b;
            *flag = 1;
            return;
        }
        if (s == 0 && (x == a || x == b)) {
            *xp = x;
            *flag = 1;
            return;
        }
        double w = b - a;
        const double remembered = w;
        // The phase advances when this pass left the bracket wider than w0/1.001; on entering
        // phase 1 the last interpolated point is handed to the bracket, and remembered keeps the
        // width from before that handover.
        if ((s == 0 || s == 1) && w * 1.001 > w0) {
            ++s;
            if (s == 1) {
                handToBracket(x, fx);
                w = b - a;
            }
        }
        if (initialize) {
            uround = 1000.0 * d1mach();
            initialize = 0;
        }
        // Relative stopping test: with a = 2 and b = 2.5 it needs b - a no more than 2.5 * uround.
        if (w <= std::fmax(std::fabs(a), std::fabs(b)) * uround) {
            *xp = (a + b) * 0.5;
            *flag = 1;
            return;
        }
        ++k;
        w0 = remembered;
        if (k == max) {
            *xp = x;
            *flag = 0;
            return;
        }
    }
}

extern "C" {

// Stops with flag 1 if either end is already a root, before checking that the ends differ;
// otherwise rejects equal ends and same-signed values, orders the bracket (swapping the values
// with it) and hands over to the controller, with *x as the start guess.
void nlsolv_(double* xl, double* x, double* xr, NlsolvFunc func, int* max, int* flag) {
    if (*max < 1) {
        zelfprintf(stderr, "Error detected in nlsolv. max must be positive.\n");
        *flag = 0;
        return;
    }
    double fl = func(xl);
    if (fl == 0.0) {
        *x = *xl;
        *flag = 1;
        return;
    }
    double fr = func(xr);
    if (fr == 0.0) {
        *x = *xr;
        *flag = 1;
        return;
    }
    if (*xl == *xr) {
        zelfprintf(stderr, "Error detected in nlsolv. xl and xr must be distinct.\n");
        *flag = 0;
        return;
    }
    double lo = *xl, hi = *xr;
    if (hi < lo) {
        std::swap(lo, hi);
        std::swap(fl, fr);
    }
    if (sameSign(fl, fr)) {
        zelfprintf(stderr, "Error detected in nlsolv.\n");
        zelfprintf(stderr, "func(xl) and func(xr) have the same sign.\n");
        *flag = 0;
        return;
    }
    nlsolv_controller(x, func, *max, lo, hi, fl, fr, flag);
    if (*flag == 0) zelfprintf(stderr, "Convergence not obtained in nlsolv using %d iterations\n", *max);
}

// Takes the caller's bracket as given: no max, distinctness, order or sign check is made here, and
// xl and xr go to the controller as a and b.
void nlsolvb_(double* xl, double* x, double* xr, double* fl, double* fr, NlsolvFunc func, int* max, int* flag) {
    if (*fl == 0.0) {
        *x = *xl;
        *flag = 1;
        return;
    }
    if (*fr == 0.0) {
        *x = *xr;
        *flag = 1;
        return;
    }
    nlsolv_controller(x, func, *max, *xl, *xr, *fl, *fr, flag);
    if (*flag == 0) zelfprintf(stderr, "Convergence not obtained in nlsolvb using %d iterations\n", *max);
}

}  // extern "C"
