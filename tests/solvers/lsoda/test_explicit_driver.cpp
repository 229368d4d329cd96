// The explicit driver: the residual form of an explicit model (res, Jres),
// the start of a run, output points and restarts over requested intervals,
// and the location of time, smooth and state events.
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "solvers/common/harness.h"
#include "solvers/lsoda/explicit_driver.h"

namespace {

using zelsolve::Problem;
using zelsolve::SolverSystem;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// res with yp = f(t, y) gives 0 in every row, and passes the caller's flag
// cell through to the model.
TEST(ExplicitResidual, ResWithDerivativesGivesZero) {
    SolverSystem s(zelsolve::Hires());
    const int n = s.problem.n;
    std::vector<double> y = {0.3, 0.2, 0.1, 0.4, 0.05, 0.6, 0.01, 0.002}, f(8), delta(8, 99.0);
    int flag = 1;
    s.problem.rhs(1.5, y.data(), f.data(), &flag);
    flag = 1;
    res(s.sys, 1.5, y.data(), f.data(), delta.data(), &flag);
    for (int i = 0; i < n; ++i) EXPECT_EQ(delta[static_cast<size_t>(i)], 0.0) << i;
    EXPECT_EQ(flag, 1);
    ASSERT_FALSE(s.evaluations.empty());
    EXPECT_EQ(s.evaluations.back().flag, 1);
}

// Jres: for every column of HIRES, the rows that depend on the perturbed
// state become f_i(perturbed y) - yp_i (f from the problem's own right-hand
// side), and every other row keeps its entry bits even with a yp of 1e20,
// where adding and subtracting yp would wipe the entry value out.
TEST(ExplicitResidual, JresKeepsIndependentRowsBitForBit) {
    SolverSystem s(zelsolve::Hires());
    const int n = s.problem.n;
    const std::vector<double> y0 = {0.3, 0.2, 0.1, 0.4, 0.05, 0.6, 0.01, 0.002};
    for (int j = 0; j < n; ++j) {
        std::vector<double> y = y0, yp(8), f0(8), f1(8), delta(8);
        for (int i = 0; i < n; ++i) yp[static_cast<size_t>(i)] = (i % 2 ? 1e20 : -3.25) + i;
        int flag = 1;
        s.problem.rhs(0.0, y.data(), f0.data(), &flag);
        for (int i = 0; i < n; ++i) delta[static_cast<size_t>(i)] = f0[static_cast<size_t>(i)] - yp[static_cast<size_t>(i)] + 1e-7 * i;
        const std::vector<double> entry = delta;
        y[static_cast<size_t>(j)] += 1e-3;
        s.problem.rhs(0.0, y.data(), f1.data(), &flag);
        Jres(s.sys, 0.0, y.data(), yp.data(), delta.data(), j);
        std::vector<int> dependent(8, 0);
        for (int i : s.problem.dependents[static_cast<size_t>(j)]) dependent[static_cast<size_t>(i)] = 1;
        for (int i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (dependent[k])
                EXPECT_EQ(delta[k], f1[k] - yp[k]) << "column " << j << " row " << i;
            else
                EXPECT_TRUE(SameBits(delta[k], entry[k])) << "column " << j << " row " << i;
        }
    }
}

}  // namespace

namespace {

// An explicit run of a test problem through the driver, with the options a
// stand-alone run sets: start 0, the given final time and print interval,
// mixed tolerance 1e-6.
struct DriverRun {
    explicit DriverRun(Problem p, double tfinal = 1.0, double print = 0.1) : s(std::move(p)) {
        SimOptions* o = s.sys->simOptions;
        o->startTime = 0.0;
        o->finalTime = tfinal;
        o->printInterval = print;
        o->maxStep = 1e30;
        o->tolerance = 1e-6;
        o->errorType = 0;
        s.sys->firstCall = 1;
        ValidateRuntype(8);   // a dynamic run
    }
    int Init() { return IntegrateInit(s.sys, 0.0, 0.0); }
    ExplicitSolverMember* Member() const { return static_cast<ExplicitSolverMember*>(s.sys->solverMember); }
    std::vector<double> OutputTimes() const {
        std::vector<double> ts;
        for (const auto& o : s.outputs) ts.push_back(o.t);
        return ts;
    }
    // Times of the evaluations with flag 0 after the start (restarts and
    // accepting evaluations).
    std::vector<double> FlagZeroTimes() const {
        std::vector<double> ts;
        for (const auto& e : s.evaluations)
            if (e.flag == 0) ts.push_back(e.t);
        return ts;
    }
    SolverSystem s;
};

}  // namespace

namespace {

// The print times the driver produces: the interval in use is the options'
// interval times 1 + 10 machine epsilons, added up from the start.
std::vector<double> PrintTimes(double dt, int count) {
    const double d = dt * (1.0 + 10.0 * 2.220446049250313e-16);
    std::vector<double> ts;
    double t = 0.0;
    for (int k = 0; k < count; ++k) {
        ts.push_back(t);
        t += d;
    }
    return ts;
}

// Without a member the accessors do nothing and a step fails cleanly.
TEST(ExplicitDriver, WithoutMember) {
    DriverRun r(zelsolve::Lambda());
    EXPECT_EQ(GetTout(r.s.sys), 1e-30);
    SetTout(r.s.sys, 5.0);
    SetFinalTimeInExplSolver(r.s.sys, 5.0);
    SetAbsFinalTime_(r.s.sys, 5.0);
    EXPECT_EQ(GetTout(r.s.sys), 1e-30);
    EXPECT_EQ(IntegrateStep(r.s.sys, 0.0, 0.5), 0);
    EXPECT_EQ(IntegrateStep(nullptr, 0.0, 0.5), 0);
    EXPECT_EQ(GetTout(nullptr), 1e-30);
    EXPECT_EQ(IntegrateEnd(), 1);
}

// After the start: no discontinuity counted, one output point at t0, the
// next output time one interval on, the residual hooks installed and the
// panic bookkeeping primed; the member is released with the system.
TEST(ExplicitDriver, StartOfRun) {
    DriverRun r(zelsolve::Lambda());
    ASSERT_EQ(r.Init(), 1);
    ASSERT_NE(r.Member(), nullptr);
    EXPECT_EQ(GetNumDisc(r.s.sys), 0);
    EXPECT_EQ(r.OutputTimes(), std::vector<double>{0.0});
    EXPECT_EQ(GetTout(r.s.sys), PrintTimes(0.1, 2)[1]);
    EXPECT_EQ(r.s.sys->res, &res);
    EXPECT_EQ(r.s.sys->jres, &Jres);
    EXPECT_EQ(r.Member()->common->returnsSincePanic, 100);
    SetTout(r.s.sys, 0.7);
    EXPECT_EQ(GetTout(r.s.sys), 0.7);
    // A second start keeps the member.
    ExplicitSolverMember* first = r.Member();
    ASSERT_EQ(r.Init(), 1);
    EXPECT_EQ(r.Member(), first);
    FreeExplicitSolverMember(r.s.sys);
    EXPECT_EQ(r.s.sys->solverMember, nullptr);
}

// A call for the empty interval [t, t] restarts (one discontinuity counted)
// but takes no step.
TEST(ExplicitDriver, EmptyIntervalRestartsWithoutStep) {
    DriverRun r(zelsolve::Lambda());
    ASSERT_EQ(r.Init(), 1);
    EXPECT_EQ(IntegrateStep(r.s.sys, 0.0, 0.0), 1);
    EXPECT_EQ(GetNumDisc(r.s.sys), 1);
    EXPECT_EQ(r.Member()->stepCounter, 0);
    EXPECT_EQ(r.OutputTimes().size(), 1u);
}

// Output points fall exactly on the print times, the last one is clamped to
// the final time, and the states there follow exp(-t) (closed form).  Calls
// over the print intervals restart at each start and reach the same values.
TEST(ExplicitDriver, OutputsAtPrintTimesUpToTheFinalTime) {
    const std::vector<std::vector<double>> plans = {{0.0, 0.25}, {0.0, 0.1, 0.2, 0.25}};
    for (const auto& ends : plans) {
        const int calls = static_cast<int>(ends.size()) - 1;
        DriverRun r(zelsolve::Lambda(), 0.25, 0.1);
        ASSERT_EQ(r.Init(), 1);
        for (int k = 0; k < calls; ++k) ASSERT_EQ(IntegrateStep(r.s.sys, ends[k], ends[k + 1]), 1);
        std::vector<double> expected = PrintTimes(0.1, 3);
        expected.push_back(0.25);
        EXPECT_EQ(r.OutputTimes(), expected) << calls;
        for (const auto& o : r.s.outputs) EXPECT_NEAR(o.y[0], std::exp(-o.t), 1e-6) << o.t;
        for (const auto& o : r.s.outputs) EXPECT_EQ(o.flag, 1);
        EXPECT_EQ(GetNumDisc(r.s.sys), calls);
        EXPECT_NEAR(r.s.sys->states[0], std::exp(-0.25), 1e-6);
    }
}

// A print interval of zero is fatal at the start.
TEST(ExplicitDriver, ZeroPrintIntervalIsFatal) {
    DriverRun r(zelsolve::Lambda(), 1.0, 0.0);
    EXPECT_EQ(zeltest::FatalStatus([&] { r.Init(); }), 1);
    EXPECT_NE(zeltest::ErrText().find("Illegal communication interval"), std::string::npos);
}

}  // namespace
