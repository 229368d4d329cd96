// Pseudo-transient continuation towards a steady state or consistent
// starting values: backward-Euler steps in a fictitious time, each solved
// by the Newton search, with step-size control, discontinuity location by
// bisection and a final real-time step for the derivatives of implicit
// variables.
#include <cmath>

#include "linalg/sparsematrix.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/results.h"
#include "runtime/runflags.h"
#include "solvers/dassl/dae_protocol.h"
#include "solvers/dassl/ddassl.h"
#include "solvers/implicit/init.h"
#include "solvers/lsoda/explicit_driver.h"

namespace {

// Reference to the quantity iterated for component i: y[i] in modes 0 and 1, yp[i] in 2 and 3, so
// writes through it land in the right array.
inline double& Unknown(const int* mode, double* y, double* yp, int i) { return mode[i] > 1 ? yp[i] : y[i]; }

// Error weights for ddanrm: rtol 1e-3, u = -20 and atol 1e-6 give 0.020001.
void Weights(int neq, const double* u, const double* rtol, const double* atol, double* wt) {
    for (int i = 0; i < neq; ++i) wt[i] = rtol[i] * std::fabs(u[i]) + atol[i];
}

void UnknownsInto(const int* mode, int neq, double* y, double* yp, double* dst) {
    for (int i = 0; i < neq; ++i) dst[i] = Unknown(mode, y, yp, i);
}

void UnknownsFrom(const int* mode, int neq, double* y, double* yp, const double* src) {
    for (int i = 0; i < neq; ++i) Unknown(mode, y, yp, i) = src[i];
}

// A held explicit state takes the derivative that makes its residual vanish;
// the point becomes the last accepted one, with its weights.
void HoldAndAccept(InitCells* c, int nx, int neq, double* y, double* yp, const double* rtol, const double* atol) {
    const int* mode = c->MODE.data();
    double* delta = c->delta.data();
    for (int i = 0; i < nx; ++i)
        if (mode[i] == 2) {
            yp[i] += delta[i];
            delta[i] = 0.0;
        }
    // phi is the point that rejected steps and LocateDiscontinuity go back to.
    UnknownsInto(mode, neq, y, yp, c->phi.data());
    Weights(neq, c->phi.data(), rtol, atol, c->wt.data());
}

// res may write its flag, so a copy is passed and the caller's value is kept.
void Evaluate(ZELSystem* sys, double t, double* y, double* yp, double* delta, int flag) {
    int f = flag;
    sys->res(sys, t, y, yp, delta, &f);
}

// The located discontinuity between phi and u (the current y, y') is
// narrowed by bisection and accepted at the far end.  A check flag of 4 (the
// model placed the discontinuity itself) accepts u as it stands.
void LocateDiscontinuity(ZELSystem* sys, InitCells* c, int neq, double t, double* y, double* yp, int checkFlag) {
    InitGrow(c->locY, neq, 0.0, "LocateDiscontinuity");
    InitGrow(c->locYp, neq, 0.0, "LocateDiscontinuity");
    const int* mode = c->MODE.data();
    double* Y = c->locY.data();
    double* Yp = c->locYp.data();
    double* phi = c->phi.data();
    double* delta = c->delta.data();
    // Only the half of each component that is not its unknown is copied here. The unknown half is
    // written below.
    for (int i = 0; i < neq; ++i) {
        if (mode[i] > 1) Y[i] = y[i];
        else Yp[i] = yp[i];
    }
    // With minimal discontinuity handling the model is evaluated once at phi, the last accepted
    // point, with flag 0.
    if (c->MINDISHAN) {
        for (int i = 0; i < neq; ++i) (mode[i] <= 1 ? Y[i] : Yp[i]) = phi[i];
        Evaluate(sys, t, Y, Yp, delta, 0);
    }
    if (checkFlag == 4) return;
    // With no unknowns to bisect, one flag-2 evaluation is made at the fixed values.
    if (neq == 0) {
        Evaluate(sys, t, Y, Yp, delta, 2);
        return;
    }
    // Each round evaluates at the midpoint of phi and u. If the flag stays 2 the event lies
    // beyond, so phi moves up; otherwise u moves down. Example: phi = 0, u = 1 and flag 2 at 0.5
    // leave [0.5, 1]. The loop stops when no midpoint differs from both ends in floating point, or
    // when the model returns 4.
    for (;;) {
        bool shrinks = false;
        for (int i = 0; i < neq; ++i) {
            const double u = Unknown(mode, y, yp, i);
            const double mid = (phi[i] + u) / 2.0;
            if (mid != phi[i] && mid != u) shrinks = true;
            (mode[i] <= 1 ? Y[i] : Yp[i]) = mid;
        }
        if (!shrinks) return;
        int flag = 2;
        sys->res(sys, t, Y, Yp, delta, &flag);
        if (flag == 4) return;
        for (int i = 0; i < neq; ++i) {
            const double mid = mode[i] <= 1 ? Y[i] : Yp[i];
            if (flag == 2) phi[i] = mid;
            else Unknown(mode, y, yp, i) = mid;
        }
    }
}

// One backward-Euler step in real time for consistent derivatives of the
// implicit variables; y and y' are left unchanged when it gives up.
void FinalDerivativeStep(ZELSystem* sys, InitCells* c, SparseMatrix* J, int nx, int neq, double t, double* y,
                         double* yp, double* rwork, int* iwork, double uround, const double* rtol,
                         const double* atol, double span) {
    InitGrow(c->ddainiWork, neq, 0.0, "ddaini");
    double* Y = c->ytest.data();
    double* Yp = c->yptest.data();
    double* delta = c->delta.data();
    double* wt = c->wt.data();
    // Steps start at a thousandth of span and halve down to 1e-10 of span; span 10 gives 0.01 and
    // a floor of 1e-9.
    double H = 0.001 * span;
    const double hmin = 1e-10 * span;
    int singular = 0;
    int32_t flag = 1;
    for (;;) {
        for (int i = 0; i < neq; ++i) {
            Y[i] = y[i];
            Yp[i] = yp[i];
        }
        // refresh = -1 forces an iteration matrix on the first Newton iteration and again on every
        // fifth.
        int ier = 0, refresh = -1, k = 0;
        double cj = 1.0 / H;
        double oldnorm = 1e60;
        const double tn = t + H;
        // Explicit Euler predictor for Y at t + H.
        for (int i = 0; i < neq; ++i) Y[i] += H * Yp[i];
        bool converged = false;
        for (;;) {
            flag = 1;
            evalfunc(sys, Y, Yp, tn, delta, &flag);
            if (getredstep()) break;
            for (int i = 0; i < neq; ++i) wt[i] = rtol[i] * std::fabs(Y[i]) + atol[i];
            if (refresh == -1) {
                // iwork[12] counts the iteration matrices built.
                iwork[12] += 1;
                refresh = 0;
                int n = neq, ntemp = 0;
                double x = tn, u = uround;
                ddajac(sys, J, &n, &x, Y, Yp, delta, &cj, &H, &ier, wt, c->ddainiWork.data(), rwork, iwork, &u,
                       &ntemp);
                if (ier != 0) break;
                singular = 0;
            }
            // The correction is damped to three quarters of the Newton step.
            for (int i = 0; i < neq; ++i) delta[i] *= 0.75;
            int n = neq;
            ddaslv(J, &n, delta, rwork, iwork);
            bool bad = !std::isfinite(cj);
            for (int i = 0; i < neq && !bad; ++i) bad = !std::isfinite(delta[i]);
            if (bad) break;
            for (int i = 0; i < neq; ++i) {
                Y[i] -= delta[i];
                Yp[i] -= cj * delta[i];
            }
            const double prev = oldnorm;
            const double ynrm = ddanrm(neq, Y, wt);
            oldnorm = ddanrm(neq, delta, wt);
            // Convergence needs a correction at roundoff relative to the iterate that no longer
            // shrinks; at most 100 iterations are made.
            if (oldnorm <= 100.0 * uround * ynrm && !(oldnorm < prev)) {
                converged = true;
                break;
            }
            if (++k > 99) break;
            if (k % 5 == 0) refresh = -1;
        }
        // Only the derivatives of implicit components in modes 1 and 2 are taken; y and the
        // explicit derivatives keep their values.
        if (converged) {
            for (int i = nx; i < neq; ++i)
                if (c->MODE[size_t(i)] == 1 || c->MODE[size_t(i)] == 2) yp[i] = Yp[i];
            return;
        }
        // Only a failed iteration matrix (ier nonzero) is retried, with half the step; a Newton
        // failure gives up at once. Three failed matrices in a row, or a step below hmin, also end
        // it.
        if (ier == 0) return;
        H /= 2.0;
        if (++singular > 2 || std::fabs(H) < hmin) return;
    }
}

}  // namespace

extern "C" {

// Ends the run modes set for the search and, unless the run was interrupted, evaluates the model
// once more with flag 0 at the final point.
void FinishMyaini(ZELSystem* sys, double* y, double* yp, double t, double* delta) {
    ClearStabilizingRun();
    ClearConsistSVrun();
    if (!sys->runInterrupt) Evaluate(sys, t, y, yp, delta, 0);
}

// Pseudo-time steps of size h are solved by NewtonSearch. Each accepted step is checked for a
// discontinuity with a flag-2 evaluation. h grows tenfold after runs of easy steps and shrinks
// after rejections.
void myaini(ZELSystem* sys, SparseMatrix* J, int* nxp, double* tp, double* y, double* yp, int* neqp, double* rwork,
            int* iwork, double* uroundp, double* rtol, double* atol, double* span, int64_t* bdf1,
            const int* algebraic, int* nrejected, int64_t* ndisc, int optionBits, int* result, int mindishan,
            int firstCallArg) {
    InitCells* c = InitGetCells();
    const int neq = *neqp, nx = *nxp;
    const double t = *tp, uround = *uroundp;
    const bool stab = isstabrun_() != 0;
    if (!stab) SetConsistSVrun();
    for (std::vector<double>* v : {&c->wt, &c->phi, &c->delta, &c->ytest, &c->yptest}) InitGrow(*v, neq, 0.0, "myaini");
    InitGrowInt(c->FIXED, neq, 1, "myaini");
    // FIXED starts all 1; NewtonSearch clears a component once its residual is nonzero, and only
    // cleared components are updated.
    for (int i = 0; i < neq; ++i) c->FIXED[size_t(i)] = 1;
    double oldynorm = 0.0, x = 0.0, xold = 0.0;
    bool done = false;
    int jcalc = -1;
    iwork[3] = 2;
    if (firstCallArg) c->firstCall = 1;
    // Progress output is written only on the first call and when isconrun_ returns 0.
    const bool periodic = c->firstCall && !isconrun_();
    // The last-step time is always set before t: t = 5 and t = -5 both give -10.1.
    SetTimeAtLastStep(-2.0 * std::fabs(t) - 0.1);
    SetTimeAtThisStep(t);
    // The option bits are read once per process, since modeMade lives in the shared cells. Bit 0
    // is LOCKNONPROP, bit 1 DIAGNOSTICS and bit 2 CAUTIOUSBIS, so 5 turns on the first and third.
    if (!c->modeMade) {
        c->modeMade = 1;
        c->LOCKNONPROP = optionBits & 1 ? 1 : 0;
        c->DIAGNOSTICS = optionBits & 2 ? 1 : 0;
        c->CAUTIOUSBIS = optionBits & 4 ? 1 : 0;
        c->MINDISHAN = mindishan ? 1 : 0;
        c->NEQ = neq;
    }
    InitGrowInt(c->MODE, neq, 0, "myaini");
    InitGrow(c->factor, neq, 0.0, "myaini");
    DaeSetMinimalDiscHandling(sys, c->MINDISHAN);
    ClearStatesChanged(sys);
    double* wt = c->wt.data();
    double* phi = c->phi.data();
    double* delta = c->delta.data();
    double* factor = c->factor.data();
    int* mode = c->MODE.data();
    // A first call starts from zero derivatives. A later call evaluates with flags 1, 0, 1 around
    // the copy of the variables. If AreVarsChanged reports no change, it only brings the explicit
    // derivatives to zero residual and returns 0 without a search.
    if (c->firstCall) {
        for (int i = 0; i < neq; ++i) yp[i] = 0.0;
        Evaluate(sys, t, y, yp, delta, 0);
    } else {
        CopyVars(sys);
        Evaluate(sys, t, y, yp, delta, 1);
        Evaluate(sys, t, y, yp, delta, 0);
        Evaluate(sys, t, y, yp, delta, 1);
        if (!AreVarsChanged(sys)) {
            for (int i = 0; i < nx; ++i) yp[i] += delta[i];
            FinishMyaini(sys, y, yp, t, delta);
            *result = 0;
            return;
        }
    }
    // -1 makes ComputeMode's first rank test run at h = 1e30; a cautious run starts from h = 1
    // instead.
    double h = c->CAUTIOUSBIS ? 1.0 : -1.0;
    const int impStates = ComputeMode(sys, J, neq, nx, t, y, yp, delta, phi, mode, factor, algebraic, &h, &jcalc);
    // Value-sought components start from a zero derivative.
    for (int i = 0; i < neq; ++i)
        if (mode[i] == 0) yp[i] = 0.0;
    // After a failed analysis or a non-positive h, the search starts at h = 1 with a fresh matrix.
    if (jcalc == -1 || h <= 0.0) h = 1.0;
    HoldAndAccept(c, nx, neq, y, yp, rtol, atol);

    int divergeCount = 0, consecEasy = 0, consecRestarts = 0, stepsSameH = 0, stepsSinceRestart = 0, reductions = 0;
    const double fact = 1.01;
    // x is the pseudo time; xold holds the end of the last accepted step, and rejections go back
    // to it.
    for (int goes = 1; goes <= 10000; ++goes) {
        if (sys->runInterrupt) break;
        x = xold + h;
        // Locking of non-propagating states is turned on for the rest of the process and the
        // matrix is rebuilt when four things hold. These are more than 1000 steps, some zero
        // column, more than 100 steps since the last restart, and h below 1e6.
        if (!c->LOCKNONPROP && c->ZEROCOLUMN && goes > 1000 && stepsSinceRestart > 100 && h < 1e6) {
            zelfprintf(stderr, "\n\tConvergence is very slow. The run will continue\n");
            zelfprintf(stderr, "\twith non-propagating states locked.\n");
            c->LOCKNONPROP = 1;
            jcalc = -1;
        }
        int m = 0, conv = 0, isDone = 0;
        NewtonSearch(sys, J, &m, neqp, y, yp, phi, delta, wt, factor, iwork, tp, &h, &jcalc, goes, result, &isDone,
                     &conv, uroundp, rtol, atol, nxp);
        // isDone means the residual was already at roundoff at the start of the step.
        if (isDone) {
            *bdf1 += 1;
            *result = 0;
            done = true;
            break;
        }
        if (conv) {
            // Progress of a long search, every hundred iterations.  Not at
            // the first: the driver writes the start's output at the same
            // time once the search is done, with the values it found.
            if (periodic && goes > 1 && (goes - 1) % 100 == 0) {
                if (!stab && sys->outputHook) sys->outputHook(sys, t, y, delta, &c->printFlag);
                PerfAnalyzer_SaveStateCount(sys);
            }
            *bdf1 += 1;
            ++stepsSinceRestart;
            ++stepsSameH;
            int flag = 2;
            evalfunc(sys, y, yp, t, delta, &flag);
            // Flag 5 or any value up to 2 means no discontinuity was crossed.
            if (flag == 5 || flag <= 2) {
                consecRestarts = 0;
                UnknownsInto(mode, neq, y, yp, phi);
                // In the first nine steps of a non-cautious run, the modes and the stabilising
                // matrix are recomputed at each accepted point.
                if (!c->CAUTIOUSBIS && goes <= 9) {
                    Evaluate(sys, t, y, yp, delta, 0);
                    ComputeMode(sys, J, neq, nx, t, y, yp, delta, c->ytest.data(), mode, factor, algebraic, &h,
                                &jcalc);
                }
                // Once the pseudo time passes 1e30 after the first step, the search ends as
                // converged.
                if (goes > 1 && x > 1e30) {
                    *result = 0;
                    done = true;
                    break;
                }
                const double ynorm = ddanrm(neq, phi, wt);
                // The norm of the unknowns must fall below 1.01 times its last value. Ten misses
                // in a row rebuild the matrix and 200 end the search.
                if (ynorm < fact * oldynorm) {
                    divergeCount = 0;
                } else {
                    ++divergeCount;
                    if (divergeCount == 10) jcalc = -1;
                    if (divergeCount >= 200) {
                        *result = 2;
                        break;
                    }
                }
                oldynorm = ynorm;
                xold = x;
                const int M = c->MAXIT;
                // With MAXIT = 50, a step of at most 12 iterations counts as easy, and one of more
                // than 25 requests a new matrix.
                const bool easy = m <= M / 4 || m <= 4;
                // h grows tenfold on an easy step after more than ten easy ones in a row, or after
                // more than 25 steps at the same h. A new matrix is requested only while h is
                // below 1e10.
                if ((easy && consecEasy > 10) || stepsSameH > 25) {
                    h *= 10.0;
                    divergeCount = consecEasy = stepsSameH = 0;
                    if (h < 1e10) jcalc = -1;
                } else if (m > M / 2) {
                    jcalc = -1;
                    consecEasy = 0;
                } else {
                    ++consecEasy;
                }
                reductions = 0;
            } else {
                *ndisc += 1;
                // consecRestarts counts discontinuities met on the step right after a restart.
                // From the second in a row, the evaluation at the located point runs with
                // EnableForce.
                consecRestarts = stepsSinceRestart == 1 ? consecRestarts + 1 : 0;
                stepsSinceRestart = 0;
                LocateDiscontinuity(sys, c, neq, t, y, yp, flag);
                jcalc = -1;
                stepsSameH = divergeCount = consecEasy = 0;
                // The step restarts from the located point: explicit derivatives are cleared,
                // FIXED is reset, and the modes and matrix are recomputed.
                x = xold;
                for (int i = 0; i < nx; ++i) yp[i] = 0.0;
                for (int i = 0; i < neq; ++i) c->FIXED[size_t(i)] = 1;
                if (consecRestarts > 1) EnableForce(sys);
                Evaluate(sys, t, y, yp, delta, 0);
                DisableForce(sys);
                HoldAndAccept(c, nx, neq, y, yp, rtol, atol);
                ComputeMode(sys, J, neq, nx, t, y, yp, delta, c->ytest.data(), mode, factor, algebraic, &h, &jcalc);
                reductions = 0;
            }
        } else {
            *nrejected += 1;
            x = xold;
            jcalc = -1;
            consecRestarts = 0;
            bool give = false;
            // With no step accepted at this h, the first cut divides by 10 and later ones by 1000.
            // The fifth turns on cautious mode and the 51st gives up. A first step with h above 1
            // drops straight to 1 without counting.
            if (stepsSameH <= 0) {
                ++reductions;
                if (reductions > 50) {
                    *result = 2;
                    give = true;
                } else {
                    if (reductions == 5 && !c->CAUTIOUSBIS) c->CAUTIOUSBIS = 1;
                    if (goes == 1 && h > 1.0) {
                        h = 1.0;
                        reductions = 0;
                    } else {
                        h = reductions == 1 ? h / 10.0 : h / 1000.0;
                    }
                }
            } else {
                // After accepted steps at this h the cut is gentler: by 2 when more than three
                // easy steps preceded it, else by 10.
                h = consecEasy <= 3 ? h / 10.0 : h / 2.0;
                reductions = 0;
            }
            stepsSinceRestart = divergeCount = consecEasy = stepsSameH = 0;
            // The unknowns go back to the last accepted point.
            UnknownsFrom(mode, neq, y, yp, phi);
            Weights(neq, phi, rtol, atol, wt);
            if (give) break;
        }
    }
    // Every exit without convergence ends with result 1 unless the run was interrupted, including
    // the give-ups that set 2 above.
    if (!done) {
        if (!sys->runInterrupt) {
            zelfprintf(stderr, "No good solution obtained for stabilizing/consistent");
            zelfprintf(stderr, " starting values run.\n");
            *result = 1;
        }
    } else if (!sys->runInterrupt) {
        bool header = false;
        for (int i = 0; i < neq; ++i) {
            // Any state beyond ±1e10 sets the result to 2 and is listed; a NaN compares false both
            // ways and is not listed.
            if (!(y[i] > 1e10 || y[i] < -1e10)) continue;
            if (!header) {
                header = true;
                *result = 2;
                zelfprintf(stderr, "\n\tExtreme value(s) detected in state variables vector.\n");
                zelfprintf(stderr, "\tConfidence in the results is low.\n");
            }
            zelfprintf(stderr, "The following state variable has reached: %e \n", y[i]);
            PrintStateTitle(stderr, i + 1);
        }
        // The real-time derivative step runs only after a converged first call of a
        // consistent-value run with implicit states.
        if (!stab && c->firstCall && impStates)
            FinalDerivativeStep(sys, c, J, nx, neq, t, y, yp, rwork, iwork, uround, rtol, atol, *span);
    }
    c->firstCall = 0;
    FinishMyaini(sys, y, yp, t, delta);
}

}  // extern "C"

// Registers myaini as the stabilising initialisation of the explicit driver.
extern "C" void AttachInitialisationToExplicitDriver(void) { SetExplicitStabilisingInit(&myaini); }
