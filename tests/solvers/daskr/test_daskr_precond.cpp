// The incomplete-LU preconditioner: the block check and its lengths, the
// Jacobian build by groups of columns, scaling, reordering, ILUT/ILUTP and
// the solve, and the failure codes and texts.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "solvers/sparsekit/sparsekit.h"
#include "test_daskr_krylov_fixture.h"

namespace {

using krytest::Areas;
using krytest::Blocks;
using krytest::LinearDae;

// One set-up at (y, y') with reciprocal weights rewt.
struct PrecondSetUp {
    PrecondSetUp(LinearDae& d, Blocks& b, Areas& ar, std::vector<double> y0, std::vector<double> yp0,
          std::vector<double> w, double h_ = 0.5, double cj_ = 2.0)
        : y(std::move(y0)), yp(std::move(yp0)), rewt(std::move(w)), h(h_), cj(cj_)
    {
        int32_t n = d.n;
        r0.resize(static_cast<size_t>(n));
        d.Eval(y.data(), yp.data(), r0.data());
        std::vector<double> wk(static_cast<size_t>(n));
        double t = 0.0;
        djacilu(d.sys(), &ires, &n, &t, y.data(), yp.data(), rewt.data(), r0.data(), wk.data(), &h,
                &cj, ar.wp.data(), ar.iwp.data(), &ierr, b.rpar, b.ipar);
    }
    std::vector<double> y, yp, rewt, r0;
    double h, cj;
    int32_t ires = 99, ierr = 99;
};

// The solve with the scaled weights the Krylov routines hand it.
std::vector<double> Solve(int32_t n, Blocks& b, Areas& ar, const std::vector<double>& rewt,
                          std::vector<double> rhs)
{
    std::vector<double> wk(static_cast<size_t>(n)), wght(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) wght[static_cast<size_t>(i)] = rewt[static_cast<size_t>(i)] / std::sqrt(double(n));
    double t = 0.0, cj = 0.0, eps = 0.0;
    int32_t ierr = 99;
    dpsolilu(&n, &t, nullptr, nullptr, nullptr, wk.data(), &cj, wght.data(), ar.wp.data(),
             ar.iwp.data(), rhs.data(), &eps, &ierr, b.rpar, b.ipar);
    EXPECT_EQ(ierr, 0);
    return rhs;
}

TEST(DaskrPrecond, CheckCodesAndLengths)
{
    // Drivers' lengths at n = 10: n(3n+2) = 320 and n(5n+7)+1 = 571.
    struct Case {
        const char* what;
        int ipos;     // IPAR position changed (1-based), 0 none
        int ival;
        int rpos;     // RPAR position changed, 0 none
        double rval;
        int32_t lwpmax, liwpmax;
        int32_t code, lwp, liwp;   // -7: not returned
    };
    const Case cases[] = {
        {"drivers", 0, 0, 0, 0, 320, 571, 0, 320, 571},
        {"lbw", 1, 0, 0, 0, 320, 571, 1, -7, -7},
        {"ubw", 2, 0, 0, 0, 320, 571, 2, -7, -7},
        {"lenpfac 1", 3, 1, 0, 0, 320, 571, 3, -7, -7},
        {"lenplufac", 4, 1, 0, 0, 320, 571, 4, -7, -7},
        {"ipremeth 3", 5, 3, 0, 0, 320, 571, 5, -7, -7},
        {"lfililut", 6, -1, 0, 0, 320, 571, 6, -7, -7},
        {"ireorder", 7, 2, 0, 0, 320, 571, 7, -7, -7},
        {"isrnorm", 8, 2, 0, 0, 320, 571, 8, -7, -7},
        {"normtype", 9, 3, 0, 0, 320, 571, 9, -7, -7},
        {"jacout 2", 10, 2, 0, 0, 320, 571, 10, -7, -7},
        {"jscalcol", 11, 2, 0, 0, 320, 571, 11, -7, -7},
        {"jacout 1, no unit", 10, 1, 0, 0, 320, 571, 12, -7, -7},
        {"tolilut", 0, 0, 1, -1e-3, 320, 571, 21, -7, -7},
        {"permtol with ILUTP", 0, 0, 2, -1.0, 320, 571, 22, -7, -7},
        {"real area one short", 0, 0, 0, 0, 319, 571, 30, 320, -7},
        {"integer area one short", 0, 0, 0, 0, 320, 570, 31, 320, 571},
    };
    for (const Case& c : cases) {
        Blocks b(10);
        if (c.ipos) b.ipar[c.ipos - 1] = c.ival;
        if (c.rpos) b.rpar[c.rpos - 1] = c.rval;
        int32_t n = 10, lwpmax = c.lwpmax, liwpmax = c.liwpmax, ierr = -1, lwp = -7, liwp = -7;
        dspsetup(&n, &lwpmax, &liwpmax, b.rpar, b.ipar, &ierr, &lwp, &liwp);
        EXPECT_EQ(ierr, c.code) << c.what;
        EXPECT_EQ(lwp, c.lwp) << c.what;
        EXPECT_EQ(liwp, c.liwp) << c.what;
    }
    // ILUT takes no permutation tolerance: a negative one passes.
    Blocks b(10);
    b.ipar[4] = 1;
    b.rpar[1] = -1.0;
    int32_t n = 10, big = 1 << 30, ierr = -1, lwp = 0, liwp = 0;
    dspsetup(&n, &big, &big, b.rpar, b.ipar, &ierr, &lwp, &liwp);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(liwp, 571 - 2 * 10);   // no ILUTP permutation array
}

TEST(DaskrPrecond, LengthsBeyondTheIntegerRangeAreRefusedNotWrapped)
{
    // n = 30000 with the drivers' factors: n(3n+2) = 2 700 060 000 > 2^31 - 1.
    Blocks b(30000);
    int32_t n = 30000, big = std::numeric_limits<int32_t>::max(), ierr = -1, lwp = -7, liwp = -7;
    dspsetup(&n, &big, &big, b.rpar, b.ipar, &ierr, &lwp, &liwp);
    EXPECT_EQ(ierr, 30);
    EXPECT_EQ(lwp, std::numeric_limits<int32_t>::max());
    // The set-up refuses the same block before touching anything.
    LinearDae d(4);
    Blocks small(4);
    Areas ar(4, small);
    small.ipar[2] = 1 << 29;   // lenpfac: nnzmx = 2^31 would wrap
    PrecondSetUp s(d, small, ar, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1});
    EXPECT_EQ(s.ierr, 30);
    EXPECT_EQ(s.ires, -2);
    EXPECT_TRUE(d.calls.empty());
}

TEST(DaskrPrecond, RefusedBlockStopsTheSetUpCleanly)
{
    for (int method : {0, 3}) {
        LinearDae d(3);
        Blocks b(3);
        Areas ar(3, b);
        b.ipar[4] = method;   // outside the name table
        PrecondSetUp s(d, b, ar, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        EXPECT_EQ(s.ierr, 5);
        EXPECT_EQ(s.ires, -2);
        EXPECT_TRUE(d.calls.empty());
        EXPECT_EQ(b.ipar[20], 0);
    }
}

// The build alone, into arrays of its own.
struct Build {
    Build(LinearDae& d, int32_t lbw, int32_t ubw, int32_t nnzmx_, std::vector<double> y0,
          std::vector<double> yp0, std::vector<double> w, double h_ = 0.5, double cj_ = 2.0)
        : nnzmx(nnzmx_), y(std::move(y0)), yp(std::move(yp0)), rewt(std::move(w)), h(h_), cj(cj_)
    {
        int32_t n = d.n;
        const size_t un = static_cast<size_t>(n), um = static_cast<size_t>(nnzmx);
        r0.resize(un);
        r1.resize(un);
        d.Eval(y.data(), yp.data(), r0.data());
        jac.assign(std::max(um, 2 * un), 0.0);
        ja.assign(um, 0);
        ia.assign(un + 1, 0);
        rc.assign(um, 0.0);
        jc.assign(um, 0);
        ic.assign(um, 0);
        double t = 0.0;
        djcalc(d.sys(), &n, &t, y.data(), yp.data(), r0.data(), &lbw, &ubw, r1.data(), rewt.data(),
               nullptr, &h, &cj, &nnzmx, jac.data(), ja.data(), ia.data(), rc.data(), jc.data(),
               ic.data(), ipar, rpar, &ires, &nre, &ierr);
    }
    std::vector<int> RowColumns(int i) const
    {
        std::vector<int> cols;
        for (int k = ia[static_cast<size_t>(i - 1)]; k < ia[static_cast<size_t>(i)]; ++k) cols.push_back(ja[static_cast<size_t>(k - 1)]);
        return cols;
    }
    double At(int i, int j) const
    {
        for (int k = ia[static_cast<size_t>(i - 1)]; k < ia[static_cast<size_t>(i)]; ++k)
            if (ja[static_cast<size_t>(k - 1)] == j) return jac[static_cast<size_t>(k - 1)];
        return 0.0;
    }
    int32_t nnzmx;
    std::vector<double> y, yp, rewt, r0, r1, jac, rc;
    std::vector<int32_t> ja, ia, jc, ic;
    double h, cj;
    int32_t ipar[30] = {}, ires = 99, nre = 0, ierr = 99;
    double rpar[4] = {};
};

// Which components a recorded evaluation perturbed (1-based).
std::vector<int> Perturbed(const krytest::Call& c, const std::vector<double>& y)
{
    std::vector<int> k;
    for (size_t i = 0; i < y.size(); ++i)
        if (c.y[i] != y[i]) k.push_back(static_cast<int>(i) + 1);
    return k;
}

TEST(DaskrPrecond, BandedBuildPerturbsGroupsOfColumns)
{
    // Tridiagonal A and diagonal B, every entry non-zero: the iteration
    // matrix A + cj B within the band, by hand.
    LinearDae d(7);
    for (int i = 0; i < 7; ++i) {
        d.a(i, i) = 3.0 + i;
        if (i > 0) d.a(i, i - 1) = -1.0 - 0.1 * i;
        if (i < 6) d.a(i, i + 1) = 0.5 + 0.2 * i;
        d.b(i, i) = 1.0;
    }
    const std::vector<double> y0 = {1, 2, 3, 4, 5, 6, 7};
    Build bl(d, 1, 1, 49, y0, std::vector<double>(7, 0.1), std::vector<double>(7, 10.0), 0.01, 100.0);
    EXPECT_EQ(bl.ierr, 0);
    EXPECT_EQ(bl.ires, 0);
    EXPECT_EQ(bl.nre, 3);
    ASSERT_EQ(d.calls.size(), 3u);
    const std::vector<std::vector<int>> groups = {{1, 4, 7}, {2, 5}, {3, 6}};
    for (size_t g = 0; g < 3; ++g) EXPECT_EQ(Perturbed(d.calls[g], y0), groups[g]) << g;
    EXPECT_EQ(bl.y, y0);                          // restored
    EXPECT_EQ(bl.RowColumns(4), (std::vector<int>{4, 5, 3}));
    for (int i = 1; i <= 7; ++i)
        for (int j = std::max(1, i - 1); j <= std::min(7, i + 1); ++j) {
            const double want = d.a(i - 1, j - 1) + 100.0 * d.b(i - 1, j - 1);
            EXPECT_NEAR(bl.At(i, j), want, 1e-6 * std::fabs(want)) << i << "," << j;
        }
}

TEST(DaskrPrecond, DriversBandBuildsOneColumnPerEvaluation)
{
    const int n = 5;
    LinearDae d(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) d.a(i, j) = (i == j) ? 10.0 : 1.0 / (1 + i + 2 * j);
    Blocks b(n);
    Areas ar(n, b);
    const std::vector<double> y0 = {1, -2, 3, -4, 5};
    for (int round = 1; round <= 2; ++round) {
        d.calls.clear();
        PrecondSetUp s(d, b, ar, y0, std::vector<double>(n, 0.0), std::vector<double>(n, 1.0));
        EXPECT_EQ(s.ierr, 0);
        ASSERT_EQ(d.calls.size(), size_t(n));
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(d.calls[size_t(j)].column, j);   // the group number handed on
            EXPECT_EQ(Perturbed(d.calls[size_t(j)], y0), std::vector<int>{j + 1});
        }
        EXPECT_EQ(b.ipar[29], round * n);
        EXPECT_EQ(b.ipar[19], 1);
    }
    // Without reordering and scaling the rows come in increasing column order.
    Build bl(d, n - 1, n - 1, n * n, y0, std::vector<double>(n, 0.0), std::vector<double>(n, 1.0));
    for (int i = 1; i <= n; ++i) EXPECT_EQ(bl.RowColumns(i), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(DaskrPrecond, IncrementDirectionAndSize)
{
    // squr = 2^-26; a zero component moves by squr/w = squr * 0.5 upwards, one
    // with h y' < 0 by squr * max(|y|, |h y'|, 1/w) = squr downwards.
    LinearDae d(2);
    Build bl(d, 1, 1, 4, {0.0, 1.0}, {0.0, -1.0}, {2.0, 2.0}, 0.1, 4.0);
    ASSERT_EQ(d.calls.size(), 2u);
    const double squr = std::ldexp(1.0, -26);
    EXPECT_EQ(d.calls[0].y[0], 0.5 * squr);
    EXPECT_EQ(d.calls[0].yp[0], 4.0 * 0.5 * squr);
    EXPECT_EQ(d.calls[1].y[1], 1.0 - squr);
    EXPECT_EQ(d.calls[1].yp[1], -1.0 - 4.0 * squr);
}

TEST(DaskrPrecond, NanStoredExactZeroDropped)
{
    LinearDae d(3);
    d.custom = [](const double* y, const double*, double* f) {
        f[0] = 2.0 * y[0];
        f[1] = y[1] != 0.0 ? std::nan("") : 0.0;   // NaN once column 2 moves
        f[2] = 5.0 * y[0];                          // column 3 acts on nothing
    };
    Build bl(d, 2, 2, 9, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(bl.ierr, 0);
    EXPECT_EQ(bl.RowColumns(1), std::vector<int>{1});
    EXPECT_EQ(bl.RowColumns(2), std::vector<int>{2});
    EXPECT_TRUE(std::isnan(bl.At(2, 2)));
    EXPECT_EQ(bl.RowColumns(3), std::vector<int>{1});
}

TEST(DaskrPrecond, JacobianStorageExactFitAndOverflow)
{
    // n = 4, lenpfac 2: room for 8 entries.  Produced column by column with
    // rows increasing: the ninth non-zero is (4,4) once a(1,4) is added.
    for (bool extra : {false, true}) {
        LinearDae d(4);
        d.a(0, 1) = d.a(1, 2) = d.a(2, 3) = 1.0;
        d.a(3, 0) = 1.0;
        if (extra) d.a(0, 3) = 1.0;
        Blocks b(4);
        b.ipar[2] = 2;
        Areas ar(4, b);
        zeltest::ClearText();
        PrecondSetUp s(d, b, ar, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1});
        if (!extra) {
            EXPECT_EQ(s.ierr, 0);
            EXPECT_EQ(s.ires, 0);
            EXPECT_EQ(zeltest::ErrText(), "");
            continue;
        }
        EXPECT_EQ(s.ierr, 1);
        EXPECT_EQ(s.ires, -2);
        EXPECT_EQ(zeltest::ErrText(), "\nDJCAL -- More storage neeeded for Jacobian\n"
                                      "\nIncrease LENPFAC\n"
                                      "\nStorage exceeded at (i,j)=(4,4)\n\n");
        EXPECT_EQ(b.ipar[29], 0);   // no build counted
    }
}

TEST(DaskrPrecond, ZeroRowAndMatrixOutput)
{
    // A residual row that depends on nothing: its number, nothing printed.
    {
        LinearDae d(3);
        d.a(2, 2) = 0.0;
        Blocks b(3);
        Areas ar(3, b);
        zeltest::ClearText();
        PrecondSetUp s(d, b, ar, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        EXPECT_EQ(s.ierr, 3);
        EXPECT_EQ(s.ires, 0);
        EXPECT_EQ(zeltest::ErrText(), "");
        EXPECT_EQ(b.ipar[20], 3);   // the last group evaluated
        EXPECT_EQ(b.ipar[21], 0);   // no factorisation positions
    }
    // Matrix output: r0 scaled by the reciprocal row sums and permuted by the
    // reversed level order of a tridiagonal graph (3, 2, 1): by hand.
    {
        LinearDae d(3);
        d.a(0, 0) = 2;
        d.a(0, 1) = -1;
        d.a(1, 0) = 1;
        d.a(1, 1) = 4;
        d.a(1, 2) = 3;
        d.a(2, 1) = -2;
        d.a(2, 2) = 6;
        d.c = {1, 1, 1};
        Blocks b(3);
        b.ipar[9] = 1;    // jacout
        b.ipar[28] = 6;   // its unit
        b.ipar[10] = 0;   // no column scaling
        Areas ar(3, b);
        zeltest::ClearText();
        PrecondSetUp s(d, b, ar, {1, 2, 3}, {0, 0, 0}, {1, 1, 1});
        EXPECT_EQ(s.ierr, 1);
        EXPECT_EQ(s.ires, -2);
        EXPECT_EQ(zeltest::ErrText(), "");
        // r0 = A y - 1 = (-1, 17, 13); row sums 3, 8, 8.
        EXPECT_NEAR(s.r0[2], -1.0 / 3.0, 1e-7);
        EXPECT_NEAR(s.r0[1], 17.0 / 8.0, 1e-7);
        EXPECT_NEAR(s.r0[0], 13.0 / 8.0, 1e-7);
    }
}

// Matrices for the solve: one diagonally dominant (no column exchange), one
// whose off-diagonal entries are 30 times the diagonal (ILUTP exchanges).
void FillDominant(LinearDae& d)
{
    for (int i = 0; i < d.n; ++i)
        for (int j = 0; j < d.n; ++j)
            if (std::abs(i - j) <= 2) d.a(i, j) = i == j ? 8.0 : (i > j ? -1.0 : 1.5);
}
void FillExchanging(LinearDae& d)
{
    for (int i = 0; i < d.n; ++i)
        for (int j = 0; j < d.n; ++j) d.a(i, j) = i == j ? 1.0 : (std::abs(i - j) == 1 ? 30.0 : 0.0);
}

bool IlutpExchanged(const Blocks& b, const Areas& ar, int n)
{
    const int lenplumx = (b.ipar[2] + b.ipar[3]) * n;
    const int liperm = b.ipar[22] + lenplumx + (b.ipar[6] == 1 ? 2 * n : 0) + 2 * n;
    for (int k = 1; k <= n; ++k)
        if (ar.iwp[size_t(liperm - 1 + k - 1)] != k) return true;
    return false;
}

TEST(DaskrPrecond, CompleteFactorsInvertTheIterationMatrix)
{
    // y = y' = 0 and weights 2 make every increment 2^-27 and every difference
    // quotient exact, so the Jacobian is A itself; with tolilut 0 and fill
    // n - 1 the factors are complete and M^-1 (A x) = x to rounding.
    const int n = 6;
    const std::vector<double> x = {1.0, -2.0, 0.5, 3.0, -1.25, 2.0};
    for (int matrix = 0; matrix < 2; ++matrix)
        for (int method = 1; method <= 2; ++method)
            for (int flags = 0; flags < 8; ++flags) {
                LinearDae d(n);
                matrix == 0 ? FillDominant(d) : FillExchanging(d);
                Blocks b(n);
                b.ipar[4] = method;
                b.ipar[6] = flags & 1;          // reordering
                b.ipar[7] = (flags >> 1) & 1;   // row scaling
                b.ipar[10] = (flags >> 2) & 1;  // column scaling
                b.rpar[0] = 0.0;
                Areas ar(n, b);
                const std::vector<double> w(n, 2.0);
                PrecondSetUp s(d, b, ar, std::vector<double>(n, 0.0), std::vector<double>(n, 0.0), w);
                ASSERT_EQ(s.ierr, 0);
                ASSERT_EQ(s.ires, 0);
                if (method == 2) {
                    EXPECT_EQ(IlutpExchanged(b, ar, n), matrix == 1);
                }
                const std::vector<double> got = Solve(n, b, ar, w, d.Apply(x, 2.0));
                for (int i = 0; i < n; ++i)
                    EXPECT_NEAR(got[size_t(i)], x[size_t(i)], 1e-12 * 30)
                        << "matrix " << matrix << " method " << method << " flags " << flags << " i " << i;
            }
}

TEST(DaskrPrecond, SolveWithoutScalingOrReorderingIsTheTriangularSolve)
{
    const int n = 5;
    LinearDae d(n);
    FillDominant(d);
    Blocks b(n);
    b.ipar[4] = 1;
    b.ipar[6] = b.ipar[7] = b.ipar[10] = 0;
    Areas ar(n, b);
    const std::vector<double> w(n, 3.0);
    PrecondSetUp s(d, b, ar, std::vector<double>(n, 1.0), std::vector<double>(n, 0.0), w);
    ASSERT_EQ(s.ierr, 0);
    std::vector<double> rhs = {0.3, -1.0, 2.0, 0.0, 7.0}, want(n);
    int32_t nn = n;
    lusol_(&nn, rhs.data(), want.data(), &ar.wp[size_t(b.ipar[20] - 1)], &ar.iwp[size_t(b.ipar[22] - 1)],
           &ar.iwp[size_t(b.ipar[21] - 1)]);
    const std::vector<double> got = Solve(n, b, ar, w, rhs);
    for (int i = 0; i < n; ++i) EXPECT_EQ(got[size_t(i)], want[size_t(i)]);
}

TEST(DaskrPrecond, FactorisationFailures)
{
    // A zero row reaches ILUT when rows are not scaled: -5, the run goes on.
    {
        LinearDae d(3);
        d.a(1, 1) = 0.0;
        Blocks b(3);
        b.ipar[4] = 1;
        b.ipar[7] = 0;
        Areas ar(3, b);
        zeltest::ClearText();
        PrecondSetUp s(d, b, ar, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        EXPECT_EQ(s.ierr, -5);
        EXPECT_EQ(s.ires, 0);
        EXPECT_EQ(zeltest::ErrText(), "\n\nDJILU -- Error return from ILUT:ierr=-5\n\n"
                                      "ierr=-5 --> Zero row encountered.\n");
        EXPECT_GT(b.ipar[20], 0);   // positions set in every case
        EXPECT_GT(b.ipar[21], 0);
    }
    // An arrow matrix fills completely: its factors cannot fit n(lenpfac +
    // lenplufac) = 50 entries, and the integration must stop.
    {
        const int n = 10;
        LinearDae d(n);
        for (int i = 0; i < n; ++i) {
            d.a(i, i) = 4.0;
            d.a(0, i) = d.a(i, 0) = i == 0 ? 4.0 : 1.0;
        }
        Blocks b(n);
        b.ipar[2] = 3;
        b.ipar[3] = 2;
        b.ipar[4] = 1;
        b.ipar[6] = 0;
        b.rpar[0] = 0.0;
        Areas ar(n, b);
        zeltest::ClearText();
        PrecondSetUp s(d, b, ar, std::vector<double>(n, 0.0), std::vector<double>(n, 0.0), std::vector<double>(n, 1.0));
        ASSERT_TRUE(s.ierr == -2 || s.ierr == -3) << s.ierr;
        EXPECT_EQ(s.ires, -2);
        const std::string which = s.ierr == -2 ? "ierr=-2 --> Matrix L overflows.\n" : "ierr=-3 --> Matrix U overflows.\n";
        EXPECT_EQ(zeltest::ErrText(), "\n\nDJILU -- Error return from ILUT:ierr=" + std::to_string(s.ierr) + "\n\n" +
                                          which + "Increase value of LENPLUFAC if possible.\n"
                                                  "Otherwhise decrease the value of LFILILUT.\n");
        EXPECT_GT(b.ipar[20], 0);
    }
    // A negative fill limit straight into the factorisation: -4 with its text.
    {
        int32_t n = 2, neqp1 = 3, nnzmx = 4, lenplumx = 8, lfil = -1, ierr = 0;
        double jac[2] = {1.0, 1.0}, plu[8] = {}, rwk[3] = {}, tol = 0.0, ptol = 0.05;
        int32_t ja[2] = {1, 2}, ia[3] = {1, 2, 3}, ju[2] = {}, jlu[8] = {}, iwk[4] = {}, iperm[4] = {};
        char method[9] = "ILUTP   ";
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
        djilu_(&n, &neqp1, &nnzmx, jac, ja, ia, ju, plu, jlu, rwk, iwk, &lenplumx, &tol, &lfil, &ptol,
               method, iperm, &ierr);
        EXPECT_EQ(ierr, -4);
        EXPECT_EQ(zeltest::ErrText(), "\n\nDJILU -- Error return from ILUTP:ierr=-4\n\n"
                                      "ierr=-4 --> Illegal value for LFILILUT.\n");
        zelInstallFprintf(&std::vfprintf);
    }
}

}  // namespace
