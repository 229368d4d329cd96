// One step of the LSODA method: prediction with the Nordsieck history,
// corrector iteration (functional under Adams, chord Newton with the
// iteration matrix I - h l0 J under BDF), local error test, acceptance or
// retry, and the choice of the next order, step size and method.  The
// labels follow the step routine of the published method so that its
// control flow can be read side by side.
#include <cmath>
#include <cstdio>

#include "linalg/denselu.h"
#include "linalg/equilibrate.h"
#include "linalg/firststep.h"
#include "linalg/la_study.h"
#include "linalg/sparsematrix.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/statelock.h"
#include "solvers/lsoda/lsoda_internal.h"

namespace {

// Indexed by order minus one; under Adams a step ratio rh is cut back so that rh times |h| times
// the Lipschitz estimate stays below the entry for the order in use.
constexpr double kSm1[12] = {0.5, 0.575, 0.55, 0.45, 0.35, 0.25, 0.2, 0.15, 0.1, 0.075, 0.05, 0.025};

// The Jacobian-evaluation mark for the model, cleared also when a fatal stop
// unwinds through the columns.
struct JacobianMark {
    JacobianMark() { setisJacobianEvaluation_(1); }
    ~JacobianMark() { setisJacobianEvaluation_(0); }
    JacobianMark(const JacobianMark&) = delete;
    JacobianMark& operator=(const JacobianMark&) = delete;
};

// The first-call-of-step mark around the prediction's evaluation.
struct FirstCallMark {
    FirstCallMark() { SetFirstCallOfStep(); }
    ~FirstCallMark() { ClearFirstCallOfStep(); }
    FirstCallMark(const FirstCallMark&) = delete;
    FirstCallMark& operator=(const FirstCallMark&) = delete;
};

// A model evaluation of the step (see evalfunc).
void evalfunc(ZELSystem* sys, double t, double* y, double* f, int* flag, LsodaCommon* c) {
    // Reorders the arguments into the zel_lsoda form and adds the size, discontinuity and
    // state-copy settings from the common block.
    zel_lsoda::evalfunc(sys, f, y, t, flag, c->n, c->minimalDisc, c->stateCopy);
}

// Forms the iteration matrix I - h l0 J (J by differences, full evaluations
// or one column evaluation per enabled state) and factorises it; 0 on success.
int FormMatrix(ZELSystem* sys, SparseMatrix* m, int n, double* y, const double* ewt, const double* savf,
               LsodaCommon* c) {
    const double srur = std::sqrt(c->uround);
    // Sets the flag in the shared block rather than locally, so later calls see it as well.
    if (n <= 3 || IsIntOptDisabled()) c->fullJacobian = 1;
    ResetSparseMatrix(m);
    UpJacCount(sys);
    const double hl0 = c->h * c->el0;
    // Floor for each column's increment; when f or h is zero the product is zero and 1 is used, so
    // r0 / ewt[j] stays positive.
    double r0 = 1000.0 * std::fabs(c->h) * c->uround * n * vmnorm(n, savf, ewt);
    if (r0 == 0.0) r0 = 1.0;
    double* col = c->column;
    {
        JacobianMark mark;
        for (int j = 0; j < n; ++j) {
            // The column starts as savf, so a state that is disabled, or a missing evaluation
            // function, yields a zero column of J.
            for (int i = 0; i < n; ++i) col[i] = savf[i];
            const double yj = y[j];
            const double r = std::fmax(srur * std::fabs(yj), r0 / ewt[j]);
            y[j] += r;
            // The difference quotient (f(y + r e_j) - f(y)) / r times -h l0 gives column j of -h
            // l0 J; for example r = 1e-8 and hl0 = 0.1 give fac = -1e7.
            const double fac = -hl0 / r;
            if (c->fullJacobian) {
                int one = 1;
                if (sys->funcEval) sys->funcEval(sys, c->tn, y, col, nullptr, &one);
            } else if (getStateStatus_(j) && sys->jFuncEval) {
                sys->jFuncEval(sys, c->tn, y, col, nullptr, j);
            }
            for (int i = 0; i < n; ++i) col[i] = (col[i] - savf[i]) * fac;
            if (m->isSparse)
                IncludeExpandedColumnToSparseMatrix(m, col, j);
            else
                for (int i = 0; i < n; ++i) m->dense[static_cast<size_t>(j) * static_cast<size_t>(n) + i] = col[i];
            // Restores the perturbed state before the next column, so y leaves unchanged apart
            // from roundoff.
            y[j] = yj;
        }
    }
    // Taken before the identity is added, so dividing by |h l0| leaves a weighted norm of J, which
    // the BDF-to-Adams test uses as pdnorm.
    c->pdnorm = MatrixNorm(m, ewt) / std::fabs(hl0);
    for (int i = 0; i < n; ++i) SetMatValue(m, i, i, GetMatValue(m, i, i) + 1.0);
    int info = 0;
    if (m->isSparse) {
        // Equilibration records row and column scales that Solve applies around each solve.
        EquilibrateSparseMatrix(m);
        SparseLU(m, &info);
    } else {
        EquilibrateDenseMatrix(m);
        int nn = n;
        dgefa(m->dense, &nn, m->pivots, &info);
    }
    // A nonzero info comes from the LU routine and makes the caller treat the step as a corrector
    // failure.
    return info;
}

// The automatic linear analysis hears of every Jacobian: in its full mode
// each one, otherwise those its trigger picks, is linearised at tn (up to the
// analysis's final time) from the states there, interpolated into the
// member's derivative array.
void LinearAnalysisFromJacobian(ZELSystem* sys, int n, const double* yh, double* ybuf, const LsodaCommon* c) {
    if (!ALA_IsActive() || !(ALA_IsFullAnalysisMode() || ALA_IsJacTriggerALinearization(c->tn))) return;
    if (c->tn > ALA_GetFinalTime()) return;
    int status = 0;
    // Order 0 of intdy evaluates the interpolated state at tn from the history; the returned
    // status is not checked.
    intdy(n, c->tn, 0, yh, ybuf, &status, c);
    ALA_TriggerALinearAnalysis(2, sys, n, c->tn, ybuf, nullptr);
}

// Solves with the factorised iteration matrix, with the equilibration scaling.
void Solve(SparseMatrix* m, int n, double* b) {
    // Row scaling before and column scaling after the solve match the scaling applied to the
    // matrix when it was factorised.
    if (m->rowScaled) VectorScaling(n, b, m->rowScale);
    if (m->isSparse) {
        SparseSolve(m, b);
    } else {
        int nn = n;
        dgesl(m->dense, &nn, m->pivots, b);
    }
    if (m->colScaled) VectorScaling(n, b, m->colScale);
}

}  // namespace

extern "C" void stoda(ZELSystem* sys, SparseMatrix* matrix, int* n_, double* y, double* yh, double* ewt,
                      double* savf, double* acor, double* yp, double* told, double* maxStep, int* zeroMarks,
                      int* stepFlag, int* stepCounter, LsodaCommon* c) {
    const int n = *n_;
    // Column j of the Nordsieck array holds h^j times the j-th derivative over j!, with n values
    // per column.
    auto col = [&](int j) { return yh + static_cast<size_t>(j) * static_cast<size_t>(n); };
    int m = 0, iret = 0, iredo = 0, ncf = 0, newq = 0, lmax = 0, nqm1 = 0, nqm2 = 0, stateIndex = 1;
    double del = 0, delp = 0, dsm = 0, dcon = 0, rate = 0, rh = 0, rhup = 0, rhsm = 0, rhdn = 0, pnorm = 0,
           pdh = 0, conit = 0, exsm = 0, rh1 = 0, rh2 = 0, rh1it = 0, dm1 = 0, dm2 = 0, exm1 = 0, r = 0;
    bool jacRetried = false, panicBlock = false;
    // Number of history columns in use, one more than the order.
    int l = c->order + 1;
    lmax = c->maxOrder + 1;
    conit = 0.5 / (c->order + 2);

    c->stepResult = 0;
    *told = c->tn;
    c->matrixFailure = 0;
    c->panic = 0;
    if (c->lastOrder == 0) c->lastOrder = 1;
    // A positive startKind continues from the prediction, -1 resumes after changed settings, and
    // any other value starts afresh at order 1.
    if (c->startKind > 0) goto L200;
    if (c->startKind == -1) goto L100;
    // First step after a start.
    lmax = c->maxOrder + 1;
    c->order = 1;
    l = 2;
    c->ialth = 2;
    c->rmax = 10000.0;
    c->rc = 0.0;
    c->el0 = 1.0;
    c->crate = 0.7;
    c->hold = c->h;
    c->nslp = 0;
    // Requests a matrix for the first step whenever Newton iteration is in use.
    c->jacRequest = c->iterationKind;
    iret = 3;
    c->icount = 20;
    c->irflag = 0;
    c->pdest = 0.0;
    c->pdlast = 0.0;
    c->ratio = 5.0;
    // BDF coefficients are loaded first to fill cm2 for orders 1 to 5, then the Adams set is
    // loaded last and left in elco and tesco.
    cfode(2, c->elco, c->tesco);
    for (int i = 0; i < 5; ++i) c->cm2[i] = c->tesco[i][1] * c->elco[i][i + 1];
    cfode(1, c->elco, c->tesco);
    for (int i = 0; i < 12; ++i) c->cm1[i] = c->tesco[i][1] * c->elco[i][i + 1];
    // iret 3 makes L150 continue straight to the prediction once el is loaded.
    goto L150;

L100:
    c->jacRequest = c->iterationKind;
    lmax = c->maxOrder + 1;
    if (c->ialth == 1) c->ialth = 2;
    // When the method differs from the last one used, its coefficients are reloaded and ialth = l
    // holds off an order change.
    if (c->method == c->mused) goto L160;
    cfode(c->method, c->elco, c->tesco);
    c->ialth = l;
    iret = 1;

L150:
    for (int i = 0; i < l; ++i) c->el[i] = c->elco[c->order - 1][i];
    // Keeps rc relative to the el0 that was in force when the matrix was formed.
    c->rc = c->rc * c->el[0] / c->el0;
    c->el0 = c->el[0];
    conit = 0.5 / (c->order + 2);
    if (iret == 2) goto L170;
    if (iret == 3) goto L200;

L160:
    // A step size changed by the caller is handled by rescaling from hold; iredo 3 then leads on
    // to the prediction rather than returning.
    if (c->h == c->hold) goto L200;
    rh = c->h / c->hold;
    c->h = c->hold;
    iredo = 3;
    goto L175;

L170:
    rh = std::fmax(rh, c->hmin / std::fabs(c->h));
L175:
    // Each new step size allows one Jacobian retry again, unless a panic has blocked it.
    jacRetried = panicBlock;
    rh = std::fmin(rh, c->rmax);
    if (c->method == 1) {
        c->irflag = 0;
        pdh = std::fmax(std::fabs(c->h) * c->pdlast, 0.000001);
        // Example: order 1 with pdh = 0.1 and rh = 10 gives 1.0 >= 0.5, so rh becomes 5; irflag
        // records that stability set the step.
        if (rh * pdh * 1.00001 >= kSm1[c->order - 1]) {
            rh = kSm1[c->order - 1] / pdh;
            c->irflag = 1;
        }
    }
    // At maxStep h is set directly and rh recomputed from it, so the history is rescaled by the
    // ratio actually taken.
    if (std::fabs(rh * c->h) > *maxStep) {
        rh = *maxStep / std::fabs(c->h);
        c->h = std::copysign(*maxStep, c->h);
    } else {
        c->h *= rh;
    }
    r = 1.0;
    // Column j is scaled by rh^j, which keeps the Nordsieck scaling for the new h.
    for (int j = 1; j < l; ++j) {
        r *= rh;
        double* cj = col(j);
        for (int i = 0; i < n; ++i) cj[i] *= r;
    }
    c->rc *= rh;
    c->ialth = l;
    // iredo 0 means the size change follows an accepted step, so the call ends at L700 with growth
    // allowed up to 10 times.
    if (iredo == 0) {
        c->rmax = 10.0;
        goto L700;
    }

L200:
    // Prediction.
    if (std::fabs(c->rc - 1.0) > c->ccmax) c->jacRequest = c->iterationKind;
    if (c->nst >= c->nslp + c->jacAgeLimit) c->jacRequest = c->iterationKind;
    {
        const double tnew = c->tn + c->h;
        // When h is too small to change tn in floating point, tn comes from nextnum instead of
        // staying equal to told.
        c->tn = tnew == c->tn ? nextnum(c->tn, 2.0 * std::fabs(c->tn) + 0.1) : tnew;
    }
    // These repeated additions multiply the history by the Pascal triangle; at order 2 they give
    // col0 = y + col1 + col2 and col1 += 2 col2, the prediction at the new tn.
    for (int j = c->order - 1; j >= 0; --j)
        for (int k = j; k < c->order; ++k) {
            double* ck = col(k);
            const double* cn = col(k + 1);
            for (int i = 0; i < n; ++i) ck[i] += cn[i];
        }
    // The norm of the predicted state sets the roundoff level in the convergence and switch tests.
    pnorm = vmnorm(n, yh, ewt);

L220:
    m = 0;
    rate = 0.0;
    del = 0.0;
    for (int i = 0; i < n; ++i) y[i] = yh[i];
    {
        FirstCallMark first;
        evalfunc(sys, c->tn, y, savf, stepFlag, c);
    }
    // A fresh matrix matches the current h el0, so rc is 1 and crate returns to its start value;
    // nslp records when it was formed.
    if (c->jacRequest > 0) {
        c->crate = 0.7;
        c->rc = 1.0;
        c->jacRequest = 0;
        c->nslp = c->nst;
        if (FormMatrix(sys, matrix, n, y, ewt, savf, c) != 0) {
            c->matrixFailure = 1;
            goto L430;
        }
        // yp serves only as a buffer for the interpolated state here.
        LinearAnalysisFromJacobian(sys, n, yh, yp, c);
    }
    for (int i = 0; i < n; ++i) acor[i] = 0.0;

L270:
    if (c->iterationKind == 0) {
        for (int i = 0; i < n; ++i) {
            // A component whose derivative is exactly zero and is still marked keeps a zero
            // correction; a mark that is cleared is never set again in this routine.
            if (savf[i] == 0.0 && zeroMarks[i]) {
                savf[i] = 0.0;
            } else {
                savf[i] = c->h * savf[i] - col(1)[i];
                zeroMarks[i] = 0;
            }
            // y holds the change in the correction, and its norm del measures convergence.
            y[i] = savf[i] - acor[i];
        }
        if (ContainsBadNum(n_, y)) {
            goto L690;
        }
        del = vmnorm(n, y, ewt);
        for (int i = 0; i < n; ++i) {
            y[i] = yh[i] + c->el[0] * savf[i];
            acor[i] = savf[i];
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (savf[i] == 0.0 && zeroMarks[i]) {
                y[i] = 0.0;
            } else {
                // Newton residual h f - (col1 + acor), solved with I - h l0 J for the increment to
                // the correction.
                y[i] = c->h * savf[i] - (col(1)[i] + acor[i]);
                zeroMarks[i] = 0;
            }
        }
        Solve(matrix, n, y);
        if (ContainsBadNum(n_, y)) {
            goto L690;
        }
        del = vmnorm(n, y, ewt);
        for (int i = 0; i < n; ++i) {
            if (!(savf[i] == 0.0 && zeroMarks[i])) acor[i] += y[i];
            y[i] = yh[i] + c->el[0] * acor[i];
        }
    }
    // Convergence test.
    if (del <= 100.0 * pnorm * c->uround) goto L450;
    // A first Adams iteration has no rate yet, so it iterates again without testing.
    if (m == 0 && c->method == 1) goto L405;
    if (m != 0) {
        // The ratio of successive changes is capped at 1024, which also covers a previous change
        // of zero; del = 0.02 after delp = 0.1 gives 0.2.
        const double rm = del <= 1024.0 * delp ? del / delp : 1024.0;
        rate = std::fmax(rate, rm);
        c->crate = std::fmax(0.2 * c->crate, rm);
    }
    // Example: del = 0.01, crate = 0.5, tesco = 2 and conit = 0.125 give dcon = 0.04, which counts
    // as converged.
    dcon = del * std::fmin(1.0, 1.5 * c->crate) / (c->tesco[c->order - 1][1] * conit);
    if (dcon <= 1.0) {
        // The Lipschitz estimate is rate / |h el0|; pdlast keeps the last nonzero value for the
        // Adams stability limits.
        c->pdest = std::fmax(c->pdest, rate / std::fabs(c->h * c->el[0]));
        if (c->pdest != 0.0) c->pdlast = c->pdest;
        goto L450;
    }
L405:
    ++m;
    // At most three passes; after the second, a change more than double the previous one counts as
    // divergence.
    if (m == 3) goto L410;
    if (m >= 2 && del > 2.0 * delp) goto L410;
    delp = del;
    evalfunc(sys, c->tn, y, savf, stepFlag, c);
    goto L270;

L410:
    // Corrector failure: once per step size with a fresh Jacobian.
    if (c->iterationKind != 0 && !jacRetried) {
        jacRetried = true;
        c->jacRequest = c->iterationKind;
        goto L220;
    }
L430:
    ++ncf;
    // After a failure the next step may grow at most twofold.
    c->rmax = 2.0;
    c->tn = *told;
    // Time goes back to told and the history is handed to CorrectYHAfterStepFailure before any
    // retry.
    CorrectYHAfterStepFailure(n, yh, c->order);
    zel_lsoda::ForgetAnalysesAfter(c->tn);
    // The step's failure comes first: a stop asked for in its last attempt
    // does not turn it into an ordinary return.
    if (std::fabs(c->h) <= c->hmin * 1.00001 || ncf >= c->correctorLimit) {
        c->stepResult = -2;
        goto L720;
    }
    if (zel_lsoda::StopRequested(sys)) {
        c->stepResult = -4;
        goto L720;
    }
    rh = 0.25;
    if (c->panicPending) {
        rh = 0.1;
        c->panicPending = 0;
    }
    c->jacRequest = c->iterationKind;
    // iredo 1 makes L175 continue to a new prediction after rescaling instead of returning.
    iredo = 1;
    goto L170;

L450:
    // Error test.
    if (m == 0) {
        dsm = del / c->tesco[c->order - 1][1];
        // Called for its effect on stateIndex, which upcount receives, as dsm already comes from
        // del.
        myvmnorm(n, acor, ewt, &stateIndex);
    } else {
        dsm = myvmnorm(n, acor, ewt, &stateIndex) / c->tesco[c->order - 1][1];
    }
    // Example: a weighted error of 3 against a test coefficient of 2 gives dsm = 1.5, which fails
    // the test.
    if (dsm > 1.0) goto L500;
    upcount(sys, stateIndex);
    *stepFlag = 2;
    SetTimeAtThisStep(c->tn);
    evalfunc(sys, c->tn, y, savf, stepFlag, c);
    SetStep(sys, c->h);
    if (getredstep()) goto L690;

    c->stepResult = 0;
    iredo = 0;
    ++c->nst;
    c->lastH = c->h;
    c->lastOrder = c->order;
    c->mused = c->method;
    // The converged correction is added to every history column, weighted by el.
    for (int j = 0; j < l; ++j) {
        double* cj = col(j);
        for (int i = 0; i < n; ++i) cj[i] += c->el[j] * acor[i];
    }
    // The early return leaves out order selection and the acor scaling of L700.
    if (*stepFlag > 2) {
        c->hold = c->h;
        ++c->returnsSincePanic;
        return;
    }
    *stepFlag = 1;
    pnorm = vmnorm(n, yh, ewt);
    // A method switch is considered only once icount, set to 20 at each start or switch, has
    // counted down.
    if (--c->icount >= 0) goto L488;
    if (c->method == 2) goto L480;
    // Adams: consider a switch to BDF.
    if (c->order > 5) goto L488;
    if (std::fabs(c->h) == *maxStep) goto L488;
    {
        // Not worth a switch when the next known event is only a few steps away.
        const double steps = EstimateNumberOfSteps(c->tn, c->h);
        // Example: with 10 steps to the next event, a system of more than 52 states stays with
        // Adams.
        if (steps > 0.0 && n > 5.25 * steps) goto L488;
    }
    if (dsm > 100.0 * pnorm * c->uround && c->pdest != 0.0) goto L470;
    // Estimates polluted by roundoff: switch (doubling the step) when the
    // last step was limited by stability; otherwise stay with Adams except
    // at every hundredth step of the member.
    if (c->irflag == 0 && *stepCounter % 100 != 0) goto L488;
    // BDF at a doubled step, at the current order but no higher than its maximum.
    rh2 = 2.0;
    nqm2 = std::min(c->order, c->mxords);
    goto L478;
L470:
    exsm = 1.0 / l;
    // rh1 is the Adams ratio that accuracy allows, capped by its stability bound; rh2 is the BDF
    // ratio from the error scaled by the ratio of error constants.
    rh1 = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
    rh1it = 2.0 * rh1;
    pdh = c->pdlast * std::fabs(c->h);
    if (pdh * rh1 > 0.00001) rh1it = kSm1[c->order - 1] / pdh;
    rh1 = std::fmin(rh1, rh1it);
    // Above the BDF maximum order, the BDF error comes from history column mxords + 1.
    if (c->order > c->mxords) {
        nqm2 = c->mxords;
        const int lm2 = c->mxords + 1;
        dm2 = vmnorm(n, col(lm2), ewt) / c->cm2[c->mxords - 1];
        rh2 = 1.0 / (1.2 * std::pow(dm2, 1.0 / lm2) + 0.0000012);
    } else {
        dm2 = dsm * (c->cm1[c->order - 1] / c->cm2[c->order - 1]);
        rh2 = 1.0 / (1.2 * std::pow(dm2, exsm) + 0.0000012);
        nqm2 = c->order;
    }
    // The switch is taken only if BDF could step at least ratio times as far; with ratio 5 and rh1
    // = 1.1 that needs rh2 >= 5.5.
    if (rh2 < c->ratio * rh1) goto L488;
L478:
    rh = rh2;
    c->icount = 20;
    c->method = 2;
    c->iterationKind = c->jtyp;
    c->pdlast = 0.0;
    c->order = nqm2;
    l = c->order + 1;
    goto L170;
L480:
    // BDF: consider a switch back to Adams.
    exsm = 1.0 / l;
    if (c->mxordn < c->order) {
        nqm1 = c->mxordn;
        const int lm1 = c->mxordn + 1;
        exm1 = 1.0 / lm1;
        dm1 = vmnorm(n, col(lm1), ewt) / c->cm1[c->mxordn - 1];
        rh1 = 1.0 / (1.2 * std::pow(dm1, exm1) + 0.0000012);
    } else {
        dm1 = dsm * (c->cm2[c->order - 1] / c->cm1[c->order - 1]);
        rh1 = 1.0 / (1.2 * std::pow(dm1, exsm) + 0.0000012);
        nqm1 = c->order;
        exm1 = exsm;
    }
    rh1it = 2.0 * rh1;
    pdh = c->pdnorm * std::fabs(c->h);
    // The stability limit for returning to Adams uses pdnorm, the Jacobian norm from the last
    // matrix.
    if (pdh * rh1 > 0.00001) rh1it = kSm1[nqm1 - 1] / pdh;
    rh1 = std::fmin(rh1, rh1it);
    rh2 = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
    // With ratio 5, Adams must allow a step at least as large as BDF does.
    if (rh1 * c->ratio < 5.0 * rh2) goto L488;
    dm1 = std::pow(std::fmax(0.001, rh1), exm1) * dm1;
    // No return to Adams when its scaled error estimate is at roundoff level.
    if (dm1 <= 1000.0 * c->uround * pnorm) goto L488;
    rh = rh1;
    c->icount = 20;
    c->method = 1;
    c->iterationKind = 0;
    c->pdlast = 0.0;
    c->order = nqm1;
    l = c->order + 1;
    goto L170;

L488:
    // ialth counts steps since the last change; at zero the order is reconsidered, and at one acor
    // is saved in the last column for the next step's higher-order estimate.
    if (--c->ialth == 0) goto L520;
    if (c->ialth > 1) goto L700;
    if (l == lmax) goto L700;
    for (int i = 0; i < n; ++i) col(lmax - 1)[i] = acor[i];
    goto L700;

L500:
    // Error test failed.
    --c->stepResult;
    c->tn = *told;
    CorrectYHAfterStepFailure(n, yh, c->order);
    // The analysis forgets the linearisations of the rejected attempt, as
    // after a corrector failure.
    zel_lsoda::ForgetAnalysesAfter(c->tn);
    c->rmax = 2.0;
    // As after a corrector failure: the step fails at the smallest step and
    // at the tenth failed test, stop or not.
    if (std::fabs(c->h) <= c->hmin * 1.00001 || c->stepResult == -10) {
        c->stepResult = -1;
        goto L720;
    }
    if (zel_lsoda::StopRequested(sys)) {
        c->stepResult = -4;
        goto L720;
    }
    // From the third failure on, the history is rebuilt at order 1.
    if (c->stepResult <= -3) goto L640;
    // iredo 2 and rhup 0 rule out raising the order right after a failure.
    iredo = 2;
    rhup = 0.0;
    goto L540;

L520:
    rhup = 0.0;
    if (l != lmax) {
        // The difference between this correction and the saved one estimates the error one order
        // higher.
        for (int i = 0; i < n; ++i) savf[i] = acor[i] - col(lmax - 1)[i];
        const double dup = vmnorm(n, savf, ewt) / c->tesco[c->order - 1][2];
        rhup = 1.0 / (1.4 * std::pow(dup, 1.0 / (l + 1)) + 0.0000014);
    }
L540:
    exsm = 1.0 / l;
    rhsm = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
    rhdn = 0.0;
    if (c->order != 1) {
        const double ddn = vmnorm(n, col(l - 1), ewt) / c->tesco[c->order - 1][0];
        rhdn = 1.0 / (1.3 * std::pow(ddn, 1.0 / c->order) + 0.0000013);
    }
    // Under Adams each candidate ratio is further capped by the stability bound for its own order.
    if (c->method == 1) {
        pdh = std::fmax(std::fabs(c->h) * c->pdlast, 0.000001);
        if (l < lmax) rhup = std::fmin(rhup, kSm1[l - 1] / pdh);
        rhsm = std::fmin(rhsm, kSm1[c->order - 1] / pdh);
        if (c->order > 1) rhdn = std::fmin(rhdn, kSm1[c->order - 2] / pdh);
        c->pdest = 0.0;
    }
    // The largest ratio picks the order; when rhsm ties with rhup the order stays, and when rhup
    // ties with rhdn above rhsm it goes down.
    if (rhsm >= rhup) {
        if (rhsm >= rhdn) {
            newq = c->order;
            rh = rhsm;
            goto L620;
        }
    } else if (rhup > rhdn) {
        newq = l;
        rh = rhup;
        // A gain under 10% is not worth an order increase; the step is kept and ialth 3 delays the
        // next look.
        if (rh < 1.1) goto L610;
        r = c->el[l - 1] / l;
        // The new top column is built from the correction scaled by el[l-1] / l.
        for (int i = 0; i < n; ++i) col(newq)[i] = acor[i] * r;
        goto L630;
    }
    newq = c->order - 1;
    rh = rhdn;
    // After a failure a lower order may not enlarge the step.
    if (c->stepResult < 0 && rh > 1.0) rh = 1.0;
    goto L620;
L610:
    c->ialth = 3;
    goto L700;
L620:
    // After a success, a gain under 10% keeps h unless Adams stability forces the change.
    if (c->method == 2 || rh * pdh * 1.00001 < kSm1[newq - 1])
        if (c->stepResult == 0 && rh < 1.1) goto L610;
    if (c->stepResult <= -2) rh = std::fmin(rh, 0.2);
    // Same order only rescales; otherwise el is reloaded and iret 2 leads on to the rescaling.
    if (newq == c->order) goto L170;
L630:
    c->order = newq;
    l = c->order + 1;
    iret = 2;
    goto L150;

L640:
    // Three to nine error-test failures: restart at order 1.
    rh = std::fmax(0.1, c->hmin / std::fabs(c->h));
    c->h = std::fabs(c->h * rh) > *maxStep ? std::copysign(*maxStep, c->h) : c->h * rh;
    for (int i = 0; i < n; ++i) y[i] = yh[i];
    evalfunc(sys, c->tn, y, savf, stepFlag, c);
    // The history is rebuilt from the current state and h f, dropping the higher columns.
    for (int i = 0; i < n; ++i) col(1)[i] = c->h * savf[i];
    c->jacRequest = c->iterationKind;
    c->ialth = 5;
    if (c->order == 1) goto L200;
    c->order = 1;
    l = 2;
    iret = 3;
    goto L150;

L690:
    // Panic: a non-finite iterate or a step reduction asked for by the model.
    *stepFlag = 1;
    // A panic within one to four returns of the previous one counts as consecutive; the twentieth
    // sets the panic flag and ends the call.
    if (c->returnsSincePanic >= 1 && c->returnsSincePanic <= 4) {
        if (++c->consecutivePanics >= 20) {
            c->panic = 1;
            return;
        }
    } else if (c->returnsSincePanic > 4) {
        c->consecutivePanics = 0;
    }
    c->returnsSincePanic = 0;
    c->panicPending = 1;
    // The panic also blocks the Jacobian retry for the coming attempts.
    panicBlock = jacRetried = true;
    goto L430;

L700:
    // The scale uses the order of the last accepted step.
    r = 1.0 / c->tesco[c->lastOrder - 1][1];
    for (int i = 0; i < n; ++i) acor[i] *= r;
L720:
    c->hold = c->h;
    // The next call continues from the prediction.
    c->startKind = 1;
    ++c->returnsSincePanic;
}
