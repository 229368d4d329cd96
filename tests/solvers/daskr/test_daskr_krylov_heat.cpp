// DASKR's Krylov method end to end on the 2-D heat DAE of the published
// Krylov demonstration (10 x 10 interior of a 12 x 12 grid, the boundary as
// algebraic equations, 144 unknowns): against the matrix exponential of the
// semi-discrete system and against the dense direct method, with the
// drivers' preconditioner and with a band of half-width 12, the Krylov
// initial-condition calculation, and the refusal of the direct lengths.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "reference/heat_dae_reference.h"
#include "runtime/runflags.h"
#include "solvers/daskr/daskr.h"
#include "solvers/daskr/daskr_precond.h"
#include "test_daskr_krylov_fixture.h"

namespace {

using krytest::Blocks;
using krytest::LinearDae;

// The 10 x 10 interior plus a one-point boundary ring gives a 12 x 12 grid of kN = 144 unknowns;
// with kDx = 1/11, indices 0 and 11 fall on x = 0 and x = 1.
constexpr int kM = 10, kMM = kM + 2, kN = kMM * kMM;
constexpr double kDx = 1.0 / (kM + 1);

// True on the outer ring only: 4 * 12 - 4 = 44 points, which leaves 100 interior points.
bool Boundary(int i, int j) { return i == 0 || j == 0 || i == kMM - 1 || j == kMM - 1; }

// Interior: u' - (Laplacian of u); boundary: u.  Index k = i + 12 j, i along x.
void HeatResidual(const double* u, const double* up, double* r)
{
    // With kDx = 1/11 the stencil weight is 121.
    const double coeff = 1.0 / (kDx * kDx);
    for (int j = 0; j < kMM; ++j)
        for (int i = 0; i < kMM; ++i) {
            const int k = i + kMM * j;
            if (Boundary(i, j)) {
                r[k] = u[k];
                continue;
            }
            // An interior point has i and j in 1..10, so all four neighbours k - 1, k + 1 and k
            // -/+ 12 are inside the array; boundary points leave earlier through the continue.
            const double lap = u[k - 1] + u[k + 1] + u[k - kMM] + u[k + kMM] - 4.0 * u[k];
            r[k] = up[k] - coeff * lap;
        }
}

struct Outcome {
    std::vector<std::vector<double>> interior;   // at each output time
    int idid = 0;
    int nst = 0, nre = 0, nje = 0, nni = 0, nli = 0, nps = 0, ncfl = 0;
    std::string text;
};

// Options of one run.
struct Options {
    bool krylov = true;
    int band = kN - 1;          // preconditioner half-bandwidths (drivers: n - 1)
    bool initialCalc = false;   // INFO(11) = 1 from wrong boundary values
};

// Runs the heat DAE through the fixture's LinearDae, whose hooks pass the state to HeatResidual,
// then calls ddaskr_ once per output time and gathers the interior values, the final idid, the
// captured text and the counters.
Outcome HeatRun(const Options& o)
{
    LinearDae d(kN);
    d.custom = [](const double* y, const double* yp, double* f) { HeatResidual(y, yp, f); };
    int32_t n = kN;
    std::vector<double> y(kN, 0.0), yp(kN, 0.0);
    for (int j = 0; j < kMM; ++j)
        for (int i = 0; i < kMM; ++i) {
            const double x = i * kDx, yy = j * kDx;
            // 16 x(1-x) y(1-y) is 0 on the ring (x or y is 0 or 1) and at most 1, reached at the
            // centre.
            y[size_t(i + kMM * j)] = 16.0 * x * (1.0 - x) * yy * (1.0 - yy);
        }
    // Consistent derivatives: y' = -(residual at y' = 0) inside.
    std::vector<double> r(kN);
    HeatResidual(y.data(), yp.data(), r.data());
    for (int k = 0; k < kN; ++k) yp[size_t(k)] = y[size_t(k)] - r[size_t(k)];
    // Boundary equations are algebraic, so their derivatives are 0.
    for (int j = 0; j < kMM; ++j)
        for (int i = 0; i < kMM; ++i)
            if (Boundary(i, j)) yp[size_t(i + kMM * j)] = 0.0;
    // The wrong boundary values 0.1 make the boundary residual u = 0.1 nonzero, which the
    // initial-condition calculation must drive back to 0.
    if (o.initialCalc)
        for (int j = 0; j < kMM; ++j)
            for (int i = 0; i < kMM; ++i)
                if (Boundary(i, j)) y[size_t(i + kMM * j)] = 0.1;   // wrong: must be 0

    Blocks b(kN);
    // Both half-bandwidths of the preconditioner; kMM = 12 just covers the k -/+ 12 coupling of
    // the five-point stencil.
    b.ipar[0] = b.ipar[1] = o.band;
    int32_t info[20] = {};
    // 1 selects the Krylov method, 0 the dense direct method.
    info[11] = o.krylov ? 1 : 0;
    info[12] = 1;   // Krylov settings given
    info[14] = 1;   // preconditioner set-up routine supplied
    info[10] = o.initialCalc ? 1 : 0;
    // With maxl = kmp, min(1, maxl - kmp) is 0 in lenpd below.
    const int maxl = kN, kmp = kN, maxord = 5;
    int32_t big = 1 << 30, ierr = 0, lenwp = 0, leniwp = 0;
    dspsetup(&n, &big, &big, b.rpar, b.ipar, &ierr, &lenwp, &leniwp);
    EXPECT_EQ(ierr, 0);
    int32_t lrw = 0, liw = 0;
    if (o.krylov) {
        // At maxl = 144 this is 147 * 144 + 147 * 144 + 1 + lenwp = 42337 + lenwp, so lrw = 60 +
        // 10 * 144 + 42337 + lenwp = 43837 + lenwp.
        const int lenpd = (maxl + 3 + std::min(1, maxl - kmp)) * kN + (maxl + 3) * maxl + 1 + lenwp;
        lrw = 60 + (maxord + 5) * kN + lenpd;
        liw = 40 + leniwp + (o.initialCalc ? kN : 0);
    } else {
        // Dense storage: 60 + (6 + 3) * 144 + 144 * 144 = 22092 reals.
        lrw = 60 + (std::max(maxord + 1, 4) + 3) * kN + kN * kN;
        liw = 40 + kN + (o.initialCalc ? kN : 0);
    }
    std::vector<double> rwork(size_t(lrw), 0.0);
    std::vector<int32_t> iwork(size_t(liw), 0);
    // These 0-based slots are DASKR's 1-based IWORK(24) to IWORK(28): maxl, kmp, the restart count
    // and the preconditioner lengths from dspsetup.
    iwork[23] = maxl;
    iwork[24] = kmp;
    iwork[25] = 5;
    iwork[26] = lenwp;
    iwork[27] = leniwp;
    rwork[9] = 0.05;
    if (o.initialCalc)
        for (int j = 0; j < kMM; ++j)
            for (int i = 0; i < kMM; ++i) iwork[size_t(40 + i + kMM * j)] = Boundary(i, j) ? -1 : 1;
    double t = 0.0, rtol = 1e-6, atol = 1e-8, stepmin = 1e30, stepmax = -1e30, tdiscl = 0.0;
    int64_t ordercount[5] = {};
    std::vector<double> ydiscl(kN), ypdiscl(kN);
    int32_t nrt = 0, jroot = 0, idid = 0;
    Outcome out;
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    for (int k = 0; k < zelsolve::kHeatDaeTimes; ++k) {
        // Output times double from 0.01: 0.01, 0.02, 0.04, ...; t and info carry over, so each
        // call resumes where the last one stopped.
        double tout = 0.01 * std::ldexp(1.0, k);
        ddaskr_(d.sys(), &n, &t, y.data(), yp.data(), &tout, info, &rtol, &atol, &idid, rwork.data(), &lrw,
                iwork.data(), &liw, b.rpar, b.ipar, reinterpret_cast<DaskrRoutine>(&djacilu),
                reinterpret_cast<DaskrRoutine>(&dpsolilu), nullptr, &nrt, &jroot, &stepmin, &stepmax, ordercount,
                &tdiscl, ydiscl.data(), ypdiscl.data());
        out.idid = idid;
        // An error ends the run early, leaving fewer than kHeatDaeTimes entries in interior; the
        // tests assert on that size and print idid and the captured text.
        if (idid < 0) break;
        std::vector<double> in;
        // Rows j = 1..10 and columns i = 1..10 in index order, 100 values per time, matching the
        // layout of the reference table.
        for (int j = 1; j <= kM; ++j)
            for (int i = 1; i <= kM; ++i) in.push_back(y[size_t(i + kMM * j)]);
        out.interior.push_back(in);
        // After the first output the repaired boundary must be 0 to within 1e-6.
        if (o.initialCalc && k == 0)
            for (int j = 0; j < kMM; ++j)
                for (int i = 0; i < kMM; ++i)
                    if (Boundary(i, j)) {
                        EXPECT_NEAR(y[size_t(i + kMM * j)], 0.0, 1e-6);
                    }
    }
    out.text = zeltest::ErrText();
    // Restores the standard printer so that later tests print normally.
    zelInstallFprintf(&std::vfprintf);
    // Step, residual, set-up, Newton, linear-iteration, solve and linear-failure counters, read
    // after the last call.
    out.nst = iwork[10];
    out.nre = iwork[11];
    out.nje = iwork[12];
    out.ncfl = iwork[15];
    out.nni = iwork[18];
    out.nli = iwork[19];
    out.nps = iwork[20];
    return out;
}

// Largest absolute deviation of the interior at output index k from the tabulated
// matrix-exponential solution.
double MaxInteriorError(const Outcome& o, int k)
{
    double e = 0.0;
    for (int m = 0; m < kM * kM; ++m)
        e = std::max(e, std::fabs(o.interior[size_t(k)][size_t(m)] - zelsolve::kHeatDaeInterior[k][m]));
    return e;
}

TEST(DaskrKrylovHeat, MatchesTheMatrixExponentialAndTheDirectMethod)
{
    const Outcome direct = HeatRun({false, kN - 1, false});
    ASSERT_EQ(direct.interior.size(), size_t(zelsolve::kHeatDaeTimes)) << direct.idid << direct.text;
    // The full band n - 1 and the band of 12 that the stencil needs must both keep within 2e-4 of
    // the reference and of the direct run.
    for (int band : {kN - 1, kMM}) {
        const Outcome kry = HeatRun({true, band, false});
        ASSERT_EQ(kry.interior.size(), size_t(zelsolve::kHeatDaeTimes)) << kry.idid << kry.text;
        EXPECT_EQ(kry.text.find("Warning in DASKR"), std::string::npos) << kry.text;
        for (int k = 0; k < zelsolve::kHeatDaeTimes; ++k) {
            // Global error of a 1e-6/1e-8 run on values of at most 1.
            EXPECT_LT(MaxInteriorError(kry, k), 2e-4) << "band " << band << " t index " << k;
            double diff = 0.0;
            for (int m = 0; m < kM * kM; ++m)
                diff = std::max(diff, std::fabs(kry.interior[size_t(k)][size_t(m)] - direct.interior[size_t(k)][size_t(m)]));
            EXPECT_LT(diff, 2e-4) << "band " << band << " t index " << k;
        }
        std::printf("band %d: %d steps, %d residuals, %d set-ups, %d Newton, %d linear iterations "
                    "(%.3f per Newton iteration), %d solves, %d linear failures\n",
                    band, kry.nst, kry.nre, kry.nje, kry.nni, kry.nli, double(kry.nli) / kry.nni, kry.nps, kry.ncfl);
        EXPECT_GE(kry.nje, 1);
        EXPECT_GT(kry.nli, 0);
    }
}

TEST(DaskrKrylovHeat, InitialConditionCalculationRepairsTheBoundary)
{
    // Krylov run with the band of 12, starting from the 0.1 boundary.
    const Outcome kry = HeatRun({true, kMM, true});
    ASSERT_EQ(kry.interior.size(), size_t(zelsolve::kHeatDaeTimes)) << kry.idid << kry.text;
    for (int k = 0; k < zelsolve::kHeatDaeTimes; ++k) EXPECT_LT(MaxInteriorError(kry, k), 2e-4) << k;
}

TEST(DaskrKrylovHeat, DirectLengthsAreRefusedForTheKrylovMethod)
{
    LinearDae d(kN);
    d.custom = [](const double* y, const double* yp, double* f) { HeatResidual(y, yp, f); };
    int32_t n = kN, info[20] = {}, ipar[30] = {}, lrw = 0, liw = 0, idid = 0, nrt = 0, jroot = 0;
    double rpar[4] = {};
    // Arrays sized for the direct method: 60 + 10 n + n^2 + n reals; FillWorkingArrays sets lrw
    // and liw.
    std::vector<double> rwork(size_t(60 + 10 * kN + kN * kN + kN), 0.0);
    std::vector<int32_t> iwork(size_t(2 * kN + 40), 0);
    FillWorkingArrays(ipar, rpar, info, iwork.data(), rwork.data(), &lrw, &liw, n);
    ProcessExtraInitializations(iwork.data(), rwork.data(), info, nullptr, n, n);
    // Switching to Krylov after the direct lengths were set; the test expects idid -33 and the
    // storage message.
    info[11] = 1;
    std::vector<double> y(kN, 0.0), yp(kN, 0.0), ydiscl(kN), ypdiscl(kN);
    double t = 0.0, tout = 0.01, rtol = 1e-6, atol = 1e-8, stepmin = 1e30, stepmax = -1e30, tdiscl = 0.0;
    int64_t ordercount[5] = {};
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    ddaskr_(d.sys(), &n, &t, y.data(), yp.data(), &tout, info, &rtol, &atol, &idid, rwork.data(), &lrw,
            iwork.data(), &liw, rpar, ipar, reinterpret_cast<DaskrRoutine>(&djacilu),
            reinterpret_cast<DaskrRoutine>(&dpsolilu), nullptr, &nrt, &jroot, &stepmin, &stepmax, ordercount, &tdiscl,
            ydiscl.data(), ypdiscl.data());
    zelInstallFprintf(&std::vfprintf);
    EXPECT_EQ(idid, -33);
    EXPECT_NE(zeltest::ErrText().find("\n\nNot enough real storage space\n\n"), std::string::npos)
        << zeltest::ErrText();
}

}  // namespace
