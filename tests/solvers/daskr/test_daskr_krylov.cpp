// The Krylov pieces of DASKR: the Givens QR and least squares of the
// Hessenberg matrix, the orthogonalisation, GMRES cycles and restarts, the
// corrector's outcomes and preconditioner renewal, the initial-condition
// Newton iteration and the line-search tie.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/test_system.h"
#include "solvers/daskr/daskr_krylov_parts.h"
#include "test_daskr_krylov_fixture.h"

namespace {

using krytest::Blocks;
using krytest::LinearDae;

// DASKR's work for the Krylov method: IWORK with the Krylov settings and the
// preconditioner's integer area from position 41, the real work segment with
// the GMRES work followed by the preconditioner's real area.
struct KrylovWork {
    KrylovWork(int n_, int maxl, int kmp, int nrmax, Blocks& blk) : n(n_), b(blk)
    {
        int32_t nn = n, big = 1 << 30, ierr = -1, lenwp = 0, leniwp = 0;
        dspsetup(&nn, &big, &big, b.rpar, b.ipar, &ierr, &lenwp, &leniwp);
        EXPECT_EQ(ierr, 0);
        const int lenpd = (maxl + 3 + std::min(1, maxl - kmp)) * n + (maxl + 3) * maxl + 1 + lenwp;
        wm.assign(size_t(lenpd), 0.0);
        iwork.assign(size_t(40 + leniwp), 0);
        iwork[23] = maxl;
        iwork[24] = kmp;
        iwork[25] = nrmax;
        iwork[28] = lenpd - lenwp + 1;
        iwork[29] = 41;
    }
    double* wp() { return &wm[size_t(iwork[28] - 1)]; }
    int32_t* iwp() { return &iwork[size_t(iwork[29] - 1)]; }
    // A preconditioner set-up at (y, y') with reciprocal weights w.
    void SetUp(LinearDae& d, std::vector<double> y, std::vector<double> yp, std::vector<double> w,
               double cj)
    {
        int32_t nn = n, ires = 0, ierr = 0;
        std::vector<double> r0(static_cast<size_t>(n)), wk(static_cast<size_t>(n));
        d.Eval(y.data(), yp.data(), r0.data());
        double t = 0.0, h = 1.0 / cj;
        djacilu(d.sys(), &ires, &nn, &t, y.data(), yp.data(), w.data(), r0.data(), wk.data(), &h, &cj,
                wp(), iwp(), &ierr, b.rpar, b.ipar);
        ASSERT_EQ(ierr, 0);
        ASSERT_EQ(ires, 0);
    }
    // One linear solve with restarts of the right-hand side x.
    int32_t Solve(LinearDae& d, std::vector<double>& y, std::vector<double>& yp,
                  std::vector<double>& savr, std::vector<double>& x, std::vector<double>& ewt,
                  double cj, double eplin)
    {
        int32_t nn = n, ires = 0, iersl = 99;
        double t = 0.0, sqrtn = std::sqrt(double(n)), rsqrtn = 1.0 / sqrtn;
        dslvk_(d.sys(), &nn, y.data(), &t, yp.data(), savr.data(), x.data(), ewt.data(), wm.data(),
               iwork.data(), &ires, &dpsolilu, &iersl, &cj, &eplin, &sqrtn, &rsqrtn, &rhok, b.rpar, b.ipar);
        EXPECT_EQ(ires, 0);
        return iersl;
    }
    int n;
    Blocks& b;
    std::vector<double> wm;
    std::vector<int32_t> iwork;
    double rhok = -1.0;
};

TEST(DaskrKrylov, GivensQrOfTheHessenbergMatrix)
{
    // |t1| = |t2| takes t = t1/t2 = 1: s = -1/sqrt(2), c = 1/sqrt(2) and the
    // new diagonal c t1 - s t2 = sqrt(2) (hand rotation).
    {
        double a[2] = {1.0, 1.0}, q[2] = {};
        int32_t lda = 2, n = 1, info = -1, job = 1;
        dheqr_(a, &lda, &n, q, &info, &job);
        EXPECT_DOUBLE_EQ(q[0], 1.0 / std::sqrt(2.0));
        EXPECT_DOUBLE_EQ(q[1], -1.0 / std::sqrt(2.0));
        EXPECT_DOUBLE_EQ(a[0], std::sqrt(2.0));
        EXPECT_EQ(info, 0);
    }
    // A zero new column after the update: diagonal exactly 0, info = its index.
    {
        double a[6] = {3.0, 4.0, 0.0, 0.0, 0.0, 0.0}, q[4] = {};
        int32_t lda = 3, n = 1, info = -1, job = 1;
        dheqr_(a, &lda, &n, q, &info, &job);
        EXPECT_EQ(info, 0);
        n = 2;
        job = 2;
        dheqr_(a, &lda, &n, q, &info, &job);
        EXPECT_EQ(info, 2);
    }
    // Least squares: H = [[2, 1], [1, 3], [0, 1]], b = (5, 0, 0); the normal
    // equations H'H y = H'b give y = (17/6, -5/6) (by hand).
    {
        double h[6] = {2.0, 1.0, 0.0, 1.0, 3.0, 1.0}, q[4] = {}, b[3] = {5.0, 0.0, 0.0};
        int32_t lda = 3, n = 2, info = 0, job = 1;
        dheqr_(h, &lda, &n, q, &info, &job);
        dhels_(h, &lda, &n, q, b);
        EXPECT_NEAR(b[0], 17.0 / 6.0, 1e-14);
        EXPECT_NEAR(b[1], -5.0 / 6.0, 1e-14);
    }
}

TEST(DaskrKrylov, SecondOrthogonalisationPassOnlyOnCancellation)
{
    // V1 = (1, 0, 1)/sqrt(2) and V2 = (d, c, 0) with c^2 = 1 + 2^-44, new
    // vector e2: one pass leaves (-c d, 1 - c c, 0).  With d = 1e-14 that is a
    // cancellation, and the second pass moves H(1,2) by -c d/sqrt(2) and takes
    // tem^2 = c^2 d^2 / 2 from the squared norm; with d = 0.5 it is not.
    const double c = std::sqrt(1.0 + std::ldexp(1.0, -44));
    for (double d : {1e-14, 0.5}) {
        double v[9] = {1.0 / std::sqrt(2.0), 0.0, 1.0 / std::sqrt(2.0), d, c, 0.0, 0.0, 0.0, 0.0};
        double vnew[3] = {0.0, 1.0, 0.0}, hes[6] = {}, snormw = 0.0;
        int32_t n = 3, ll = 2, ld = 3, kmp = 2;
        dorth_(vnew, v, hes, &n, &ll, &ld, &kmp, &snormw);
        const double first1 = -c * d, first2 = 1.0 - c * c;
        const double first = std::sqrt(first1 * first1 + first2 * first2);
        EXPECT_EQ(hes[4], c);
        if (d < 1e-3) {
            EXPECT_NEAR(hes[3], -c * d / std::sqrt(2.0), 1e-6 * c * d);
            EXPECT_NEAR(snormw, std::sqrt(first * first - c * c * d * d / 2.0), 1e-6 * first);
        } else {
            EXPECT_EQ(hes[3], 0.0);
            EXPECT_NEAR(snormw, first, 1e-15);
        }
    }
}

TEST(DaskrKrylov, FirstResidualWithinToleranceNeedsNoIteration)
{
    // A = I: the scaled preconditioned residual of r = 1e-3 (1, ..., 1) with
    // unit weights has norm 1e-3 <= eplin.
    const int n = 4;
    LinearDae d(n);
    Blocks b(n);
    KrylovWork kw(n, n, n, 5, b);
    kw.SetUp(d, std::vector<double>(n, 0.0), std::vector<double>(n, 0.0), std::vector<double>(n, 1.0), 1.0);
    std::vector<double> y(n, 0.0), yp(n, 0.0), savr(n, 0.0), x(n, 1e-3), ewt(n, 1.0);
    EXPECT_EQ(kw.Solve(d, y, yp, savr, x, ewt, 1.0, 0.0165), 0);
    EXPECT_EQ(x, std::vector<double>(n, 0.0));
    EXPECT_NEAR(kw.rhok, 1e-3, 1e-15);
    EXPECT_EQ(kw.iwork[19], 0);   // no Krylov iteration
    EXPECT_EQ(kw.iwork[20], 1);   // one preconditioner solve
    EXPECT_EQ(kw.iwork[11], 0);   // no residual
    EXPECT_EQ(ewt, std::vector<double>(n, 1.0));
}

// Rotation-like operator: GMRES(1) on I + aK with K skew reduces the residual
// by a / sqrt(1 + a^2) per cycle without converging.
void Rotation(LinearDae& d, double a)
{
    d.a(0, 0) = d.a(1, 1) = 1.0;
    d.a(0, 1) = a;
    d.a(1, 0) = -a;
}

TEST(DaskrKrylov, RestartsEndAfterSixCycles)
{
    LinearDae d(2);
    Blocks b(2);
    KrylovWork kw(2, 1, 1, 5, b);
    kw.SetUp(d, {0, 0}, {0, 0}, {1, 1}, 1.0);   // preconditioner of I
    Rotation(d, 10.0);
    std::vector<double> y(2, 0.0), yp(2, 0.0), savr(2, 0.0), x = {1.0, 0.0}, ewt(2, 1.0);
    EXPECT_EQ(kw.Solve(d, y, yp, savr, x, ewt, 1.0, 1e-6), 1);
    EXPECT_EQ(kw.iwork[19], 6);   // one iteration in each of 6 cycles
    EXPECT_EQ(kw.iwork[15], 1);   // one failed solve
    EXPECT_EQ(kw.iwork[11], 6);
}

TEST(DaskrKrylov, RestartResidualIsTheTrueResidual)
{
    // With the preconditioner of I and a non-symmetric A, the residual carried
    // to the next cycle (dl) and its norm rho must be those of x itself:
    // D P^-1 (r - A x) computed afresh, for complete and incomplete
    // orthogonalisation.
    const int n = 5;
    for (int kmp : {3, 1}) {
        LinearDae d(n);
        Blocks b(n);
        KrylovWork kw(n, 3, kmp, 0, b);
        kw.SetUp(d, std::vector<double>(n, 0.0), std::vector<double>(n, 0.0), std::vector<double>(n, 1.0), 1.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) d.a(i, j) = (i == j) ? 2.0 + i : 0.3 * (j - i) + 0.1 * ((i * j) % 3);
        const std::vector<double> rhs = {1.0, -1.0, 2.0, 0.5, 0.0};
        std::vector<double> y(n, 0.0), yp(n, 0.0), savr(n, 0.0), x = rhs, ewt(n, 1.0);
        d.Eval(y.data(), yp.data(), savr.data());
        ASSERT_EQ(kw.Solve(d, y, yp, savr, x, ewt, 1.0, 1e-12), 1);
        // The scaled preconditioned residual of x, independently.
        std::vector<double> res = d.Apply(x, 1.0);
        for (int i = 0; i < n; ++i) res[size_t(i)] = rhs[size_t(i)] - res[size_t(i)];
        int32_t nn = n, ierr = 0;
        double t = 0, cj = 1, eps = 0;
        std::vector<double> wght(n, 1.0 / std::sqrt(double(n))), wk(n);
        dpsolilu(&nn, &t, nullptr, nullptr, nullptr, wk.data(), &cj, wght.data(), kw.wp(), kw.iwp(), res.data(),
                 &eps, &ierr, b.rpar, b.ipar);
        const int maxl = 3, ldl = n * maxl + n + 1 + maxl * (maxl + 1) + 2 * maxl + std::min(1, maxl - kmp) * n + 1;
        double norm = 0.0;
        for (int i = 0; i < n; ++i) {
            const double want = res[size_t(i)] * wght[size_t(i)];
            EXPECT_NEAR(kw.wm[size_t(ldl - 1 + i)], want, 1e-12) << "kmp " << kmp << " i " << i;
            norm += want * want;
        }
        EXPECT_NEAR(kw.rhok, std::sqrt(norm), 1e-12) << kmp;
    }
}

TEST(DaskrKrylov, HessenbergSingularityEndsTheCycleWithZeroCorrection)
{
    // Preconditioner of I, then a residual that ignores y1: the direction of a
    // right-hand side e1 is mapped to zero.
    LinearDae d(2);
    Blocks b(2);
    KrylovWork kw(2, 2, 2, 0, b);
    kw.SetUp(d, {0, 0}, {0, 0}, {1, 1}, 1.0);
    d.a(0, 0) = 0.0;
    std::vector<double> y(2, 0.0), yp(2, 0.0), savr(2, 0.0), x = {1.0, 0.0}, ewt(2, 1.0);
    EXPECT_EQ(kw.Solve(d, y, yp, savr, x, ewt, 1.0, 1e-8), 1);
    EXPECT_EQ(x, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(kw.iwork[19], 1);
}

// The corrector with a linear residual A y - c, no y' term: a predictor from
// phi (y = phi1 + phi2, y' = gamma2 phi2).
struct Corrector {
    Corrector(LinearDae& d_, KrylovWork& kw_) : d(d_), kw(kw_), n(d_.n)
    {
        phi.assign(size_t(2 * n), 0.0);
        for (int i = 0; i < n; ++i) phi[size_t(i)] = 1.0 + i;
    }
    void Run(int32_t start, int32_t method = 1)
    {
        y.assign(size_t(n), 0.0);
        yp.assign(size_t(n), 0.0);
        savr.assign(size_t(n), 0.0);
        delta.assign(size_t(n), 0.0);
        e.assign(size_t(n), 0.0);
        std::vector<double> wt(size_t(n), 1.0);
        double gamma[2] = {0.0, 10.0};
        int32_t nn = n, kp1 = 2, nonneg = 0, jflg = 1;
        double x = 0.0, h = 0.1, uround = 0.0, epli = 0.05, sqrtn = std::sqrt(double(n)), rsqrtn = 1.0 / sqrtn,
               epcon = 0.33;
        d.calls.clear();
        dnedk_(d.sys(), &x, y.data(), yp.data(), &nn, nullptr, reinterpret_cast<DaskrRoutine>(&dpsolilu), &h,
               wt.data(), &start, &idid, kw.b.rpar, kw.b.ipar, phi.data(), gamma, savr.data(), delta.data(),
               e.data(), kw.wm.data(), kw.iwork.data(), &cj, &cjold, &cjlast, &s, &uround, &epli, &sqrtn,
               &rsqrtn, &epcon, &jcalc, &jflg, &kp1, &nonneg, &method, &iernls, nullptr);
    }
    LinearDae& d;
    KrylovWork& kw;
    int n;
    std::vector<double> phi, y, yp, savr, delta, e;
    double cj = 10.0, cjold = 10.0, cjlast = 10.0, s = 0.0;
    int32_t idid = 77, jcalc = 0, iernls = 99;
};

TEST(DaskrKrylov, CorrectorOutcomes)
{
    // Another method code: -15 at once, nothing evaluated.
    {
        LinearDae d(2);
        Blocks b(2);
        KrylovWork kw(2, 2, 2, 5, b);
        Corrector c(d, kw);
        c.Run(0, 0);
        EXPECT_EQ(c.iernls, -1);
        EXPECT_EQ(c.idid, -15);
        EXPECT_EQ(c.jcalc, 1);
        EXPECT_TRUE(d.calls.empty());
        EXPECT_EQ(kw.iwork[11], 0);
    }
    // GMRES(1) that only reduces: -14 after the restarts, recoverable, with
    // a preconditioner of pivots only (fill 0) of a rotation-like matrix.
    {
        LinearDae d(2);
        Rotation(d, 10.0);
        Blocks b(2);
        b.ipar[5] = 0;
        KrylovWork kw(2, 1, 1, 5, b);
        Corrector c(d, kw);
        c.Run(0);
        EXPECT_EQ(c.iernls, 1);
        EXPECT_EQ(c.idid, -14);
        EXPECT_EQ(kw.iwork[12], 1);   // one set-up
        EXPECT_EQ(kw.iwork[15], 1);
    }
    // A correction made with an invalid cj: recoverable, IDID left alone.
    {
        LinearDae d(2);
        Blocks b(2);
        KrylovWork kw(2, 2, 2, 5, b);
        Corrector c(d, kw);
        d.custom = [](const double* y, const double*, double* f) { f[0] = y[0], f[1] = y[1]; };
        c.cj = c.cjold = c.cjlast = std::numeric_limits<double>::quiet_NaN();
        c.Run(0);
        EXPECT_EQ(c.iernls, 1);
        EXPECT_EQ(c.idid, 77);
    }
    // A set-up that meets a row of zeros fails recoverably: -5.
    {
        LinearDae d(2);
        d.a(1, 1) = 0.0;
        Blocks b(2);
        KrylovWork kw(2, 2, 2, 5, b);
        Corrector c(d, kw);
        c.Run(0);
        EXPECT_EQ(c.iernls, 1);
        EXPECT_EQ(c.idid, -5);
    }
    // A set-up that refuses its block stops the integration: -11.
    {
        LinearDae d(2);
        Blocks b(2);
        KrylovWork kw(2, 2, 2, 5, b);
        b.ipar[4] = 7;
        Corrector c(d, kw);
        c.Run(0);
        EXPECT_EQ(c.iernls, -1);
        EXPECT_EQ(c.idid, -11);
    }
}

TEST(DaskrKrylov, StalePreconditionerEarnsExactlyOneNewSetUp)
{
    LinearDae d(2);
    Blocks b(2);
    b.ipar[5] = 2;   // fill 2: complete factors of a 2 x 2 matrix
    KrylovWork kw(2, 1, 1, 0, b);
    Corrector c(d, kw);
    c.Run(0);   // A = I: set up and converged
    ASSERT_EQ(c.iernls, 0);
    EXPECT_EQ(kw.iwork[12], 1);
    // The model changes; the stored preconditioner of I cannot carry GMRES(1)
    // without restarts, the fresh one (complete factors) can.
    Rotation(d, 10.0);
    c.Run(1);
    EXPECT_EQ(c.iernls, 0);
    EXPECT_EQ(kw.iwork[12], 2);
    EXPECT_EQ(c.jcalc, 1);
    // The corrected y solves A y = 0 (c = 0) to the Newton tolerance.
    EXPECT_NEAR(c.y[0], 0.0, 1e-3);
    EXPECT_NEAR(c.y[1], 0.0, 1e-3);
}

// The preconditioned residual that a test fixes through RPAR(1): the line
// search sees exactly that norm.
void FixedNorm(int32_t*, double*, double*, double*, double*, double*, double*, double*, double*, int32_t*,
               double* b, double*, int32_t* ier, double* rpar, int32_t*)
{
    b[0] = rpar[0];
    *ier = 0;
}

TEST(DaskrKrylov, LineSearchAcceptsTheTie)
{
    // fnrm = 0.625: f1nrm = 0.1953125, slpi = -0.390625, and the bound
    // f1nrm + 0.0001 slpi = 0.1952734375 is met exactly by fnrmp =
    // 0.6249374968746875 (fnrmp^2/2 in doubles); one step above is refused at
    // lambda 1 and taken at lambda 0.5.
    const double tie = 0.6249374968746875;
    for (int above = 0; above <= 1; ++above) {
        LinearDae d(1);
        int32_t neq = 1, lsoff = 0, iret = -1, ires = 0, icopt = 2, id = 1, icnflg = 0, icnstr = 0;
        int32_t iwm[40] = {}, ipar[30] = {};
        double rpar[4] = {above ? std::nextafter(tie, 1.0) : tie};
        double y = 1.0, yp = 0.0, t = 0.0, savr = 0.0, cj = 1.0, tscale = 0.0, p = 0.5, pnrm = 1.0, wt = 1.0,
               sqrtn = 1.0, rsqrtn = 1.0, stptol = 0.3, rhok = 0.0, fnrm = 0.625, r = 0.0, eplin = 0.0,
               ynew = 0.0, ypnew = 0.0, pwk = 0.0, rlx = 0.4, wm = 0.0;
        dlinsk_(d.sys(), &neq, &y, &t, &yp, &savr, &cj, &tscale, &p, &pnrm, &wt, &sqrtn, &rsqrtn, &lsoff, &stptol,
                &iret, &ires, &FixedNorm, &wm, iwm, &rhok, &fnrm, &icopt, &id, nullptr, nullptr, &r, &eplin, &ynew,
                &ypnew, &pwk, &icnflg, &icnstr, &rlx, rpar, ipar);
        if (above) {
            EXPECT_EQ(iret, 0);          // refused at lambda 1, taken at 0.5
            EXPECT_EQ(y, 0.75);
            EXPECT_EQ(iwm[11], 2);
        } else {
            EXPECT_EQ(iret, 0);
            EXPECT_EQ(fnrm, tie);
            EXPECT_EQ(y, 0.5);           // the full step
            EXPECT_EQ(iwm[11], 1);
            EXPECT_EQ(iwm[20], 1);
        }
    }
}

TEST(DaskrKrylov, InitialConditionsRepairAnAlgebraicValue)
{
    // y1' + y1 - y2 = 0 (differential), y2 - 2 = 0 (algebraic) from y2 = 0:
    // the calculation must find y2 = 2 and y1' = 2 - y1.
    LinearDae d(2);
    d.a(0, 0) = 1.0;
    d.a(0, 1) = -1.0;
    d.b(0, 0) = 1.0;
    d.a(1, 1) = 1.0;
    d.c = {0.0, 2.0};
    Blocks b(2);
    KrylovWork kw(2, 2, 2, 5, b);
    kw.iwork[31] = 15;   // Newton iterations per set-up
    kw.iwork[32] = 2;    // set-ups
    std::vector<double> y = {0.5, 0.0}, yp = {0.0, 0.0}, savr(2), delta(2), r(2), yic(2), ypic(2), pwk(2),
                        wt = {1e3, 1e3};
    int32_t neq = 2, icopt = 1, jskip = 0, jflg = 1, icnflg = 0, iernls = 99;
    int32_t id[2] = {1, -1}, icnstr[2] = {};
    double x = 0.0, h = 1e-3, tscale = 0.0, cj = 1.0 / h, uround = 0.0, epli = 0.05, sqrtn = std::sqrt(2.0),
           rsqrtn = 1.0 / sqrtn, epcon = 0.01 * 0.33, ratemx = 0.8, stptol = std::pow(std::ldexp(1.0, -52), 0.6667);
    ddasik_(d.sys(), &x, y.data(), yp.data(), &neq, &icopt, id, nullptr, reinterpret_cast<DaskrRoutine>(&dpsolilu),
            &h, &tscale, wt.data(), &jskip, b.rpar, b.ipar, savr.data(), delta.data(), r.data(), yic.data(),
            ypic.data(), pwk.data(), kw.wm.data(), kw.iwork.data(), &cj, &uround, &epli, &sqrtn, &rsqrtn, &epcon,
            &ratemx, &stptol, &jflg, &icnflg, icnstr, &iernls);
    EXPECT_EQ(iernls, 0);
    EXPECT_EQ(y[0], 0.5);   // a differential value stays
    EXPECT_NEAR(y[1], 2.0, 1e-5);
    // Converged in the weighted norm (weights 1e3, test 0.0033): to 5e-3.
    EXPECT_NEAR(yp[0], 1.5, 5e-3);
    EXPECT_GE(kw.iwork[12], 1);
}

}  // namespace
