// Directional derivatives answered by the linear analysis of the test model:
// agreement with the hand-derived Jacobian and with central differences of
// the getters, reuse of the matrices while the point stands still, and a
// fresh linearisation after anything the matrices depend on has changed.
// The FMI functions linked into this program are called directly, so that
// the component's system (its evaluation count, its model) can be inspected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fmi/fmi2_component.h"
#include "fmi/importer/fmi2_loader.h"
#include "runtime/runstats.h"
#include "testmodel/testmodel.h"

namespace {

using zelimport::VrOf;

constexpr int kNx = 2, kNu = 1, kNy = 2;
// Unknowns: both state derivatives, then both outputs; knowns: both states,
// then the input.
const std::vector<fmi2ValueReference> kUnknowns = {VrOf(7, 0), VrOf(7, 1), VrOf(2, 0), VrOf(2, 1)};
const std::vector<fmi2ValueReference> kKnowns = {VrOf(6, 0), VrOf(6, 1), VrOf(1, 0)};
const fmi2ValueReference kInput = VrOf(1, 0), kParK = VrOf(3, TM_P_K), kParN = VrOf(3, TM_P_N);

// A Jacobian [A B; C D] of the unknowns by the knowns, row-major.
using Jac = std::vector<double>;
double& At(Jac& j, size_t row, size_t col) { return j[row * kKnowns.size() + col]; }

class Fmi2Linearize : public ::testing::Test {
protected:
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    std::vector<InternalComponent*> made;

    void TearDown() override {
        for (InternalComponent* c : made) fmi2FreeInstance(c);
    }

    // A component under evaluation after its first event iteration.
    InternalComponent* Start(const char* name = "lin") {
        auto* c = static_cast<InternalComponent*>(
            fmi2Instantiate(name, fmi2ModelExchange, "", "", &cb, fmi2False, fmi2False));
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        made.push_back(c);
        EXPECT_EQ(fmi2SetupExperiment(c, 0, 0, 0.0, 0, 0), fmi2OK);
        EXPECT_EQ(fmi2EnterInitializationMode(c), fmi2OK);
        EXPECT_EQ(fmi2ExitInitializationMode(c), fmi2OK);
        EventIteration(c);
        return c;
    }
    // Event iterations until the model asks for no more.
    static void EventIteration(InternalComponent* c) {
        fmi2EventInfo info{};
        for (int k = 0; k < 10; ++k) {
            ASSERT_EQ(fmi2NewDiscreteStates(c, &info), fmi2OK);
            if (!info.newDiscreteStatesNeeded) return;
        }
        FAIL() << "the event iteration does not settle";
    }
    static void SetStates(InternalComponent* c, double x0, double x1) {
        const double x[2] = {x0, x1};
        ASSERT_EQ(fmi2SetContinuousStates(c, x, 2), fmi2OK);
    }
    static long long Evaluations(InternalComponent* c) {
        return static_cast<long long>(c->system->runStats->numFE);
    }

    // Column j of the Jacobian by one directional derivative with seed 1.
    static bool Column(InternalComponent* c, size_t j, Jac& jac) {
        std::vector<double> col(kUnknowns.size(), NAN);
        const double seed = 1.0;
        if (fmi2GetDirectionalDerivative(c, kUnknowns.data(), kUnknowns.size(), &kKnowns[j], 1, &seed, col.data()) !=
            fmi2OK)
            return false;
        for (size_t i = 0; i < col.size(); ++i) At(jac, i, j) = col[i];
        return true;
    }
    // The whole Jacobian as an importer takes it: one call per known.
    static Jac Linearized(InternalComponent* c) {
        Jac jac(kUnknowns.size() * kKnowns.size(), NAN);
        for (size_t j = 0; j < kKnowns.size(); ++j) EXPECT_TRUE(Column(c, j, jac)) << "known " << j;
        return jac;
    }
    // The hand-derived Jacobian at the component's point (the model's helper,
    // with every input and output selected).
    static Jac Analytic(InternalComponent* c) {
        double A[kNx * kNx], B[kNx * kNu], C[kNy * kNx], D[kNy * kNu];
        EXPECT_EQ(TestModelAnalyticPartials(c->system, A, B, C, D), 1);
        Jac jac(kUnknowns.size() * kKnowns.size(), NAN);
        for (size_t i = 0; i < kUnknowns.size(); ++i)
            for (size_t j = 0; j < kKnowns.size(); ++j) {
                const bool der = i < size_t(kNx), state = j < size_t(kNx);
                const size_t r = der ? i : i - kNx, k = state ? j : j - kNx;
                At(jac, i, j) = der ? (state ? A[k * kNx + r] : B[k * kNx + r])
                                    : (state ? C[k * kNy + r] : D[k * kNy + r]);
            }
        return jac;
    }
    // Central differences of fmi2GetDerivatives and of the outputs, each known
    // moved by 1e-6 (relative beyond 1) and put back.
    static Jac CentralDifferences(InternalComponent* c) {
        Jac jac(kUnknowns.size() * kKnowns.size(), NAN);
        double x[kNx], u = 0.0;
        EXPECT_EQ(fmi2GetContinuousStates(c, x, kNx), fmi2OK);
        EXPECT_EQ(fmi2GetReal(c, &kInput, 1, &u), fmi2OK);
        auto values = [&](std::vector<double>& v) {
            v.assign(kUnknowns.size(), NAN);
            EXPECT_EQ(fmi2GetDerivatives(c, v.data(), kNx), fmi2OK);
            EXPECT_EQ(fmi2GetReal(c, &kUnknowns[kNx], kNy, v.data() + kNx), fmi2OK);
        };
        auto put = [&](size_t j, double v) {
            if (j < size_t(kNx)) {
                double y[kNx] = {x[0], x[1]};
                y[j] = v;
                EXPECT_EQ(fmi2SetContinuousStates(c, y, kNx), fmi2OK);
            } else {
                EXPECT_EQ(fmi2SetReal(c, &kInput, 1, &v), fmi2OK);
            }
        };
        std::vector<double> plus, minus;
        for (size_t j = 0; j < kKnowns.size(); ++j) {
            const double base = j < size_t(kNx) ? x[j] : u;
            const double h = 1e-6 * std::max(1.0, std::fabs(base));
            put(j, base + h);
            values(plus);
            put(j, base - h);
            values(minus);
            put(j, base);
            for (size_t i = 0; i < kUnknowns.size(); ++i) At(jac, i, j) = (plus[i] - minus[i]) / (2.0 * h);
        }
        return jac;
    }
};

// Each element within rel of the reference (relative beyond 1); with
// exactZeros, an exact zero where the reference is exactly zero (a column or
// an entry the model does not depend on).
void ExpectClose(const Jac& got, const Jac& want, double rel, const std::string& what, bool exactZeros = false) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        const size_t i = k / kKnowns.size(), j = k % kKnowns.size();
        if (exactZeros && want[k] == 0.0)
            EXPECT_EQ(got[k], 0.0) << what << ": unknown " << i << ", known " << j;
        else
            EXPECT_NEAR(got[k], want[k], rel * std::max(1.0, std::fabs(want[k])))
                << what << ": unknown " << i << ", known " << j;
    }
}

// Points on every branch of the limiter ([-1, 1]), before and after the
// step's time event, with tuned rates: the linearisation agrees with the
// hand-derived Jacobian to 1e-8 and with central differences of the getters.
TEST_F(Fmi2Linearize, AgreesWithTheAnalyticJacobianAndCentralDifferences) {
    struct Case {
        const char* name;
        double t, x0, x1, u;
        double k, n;   // tunable rate and gain, set before the event iteration
    };
    const Case cases[] = {
        {"inside the limits", 0.0, 0.5, 0.0, 0.0, 0.5, 1},
        {"upper bound held", 0.0, 2.0, 1.0, 0.75, 0.5, 1},
        {"lower bound held", 0.5, -3.0, 2.0, -1.0, 0.5, 1},
        {"after the step, large values", 1.5, 0.25, -1e3, 40.0, 2.5, 3},
        {"state at zero", 0.25, 0.0, 0.0, 1e-3, 0.5, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        InternalComponent* c = Start();
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(fmi2SetReal(c, &kParK, 1, &k.k), fmi2OK);
        const int n = static_cast<int>(k.n);
        ASSERT_EQ(fmi2SetInteger(c, &kParN, 1, &n), fmi2OK);
        ASSERT_EQ(fmi2SetTime(c, k.t), fmi2OK);
        SetStates(c, k.x0, k.x1);
        ASSERT_EQ(fmi2SetReal(c, &kInput, 1, &k.u), fmi2OK);
        EventIteration(c);

        const Jac lin = Linearized(c);
        const Jac exact = Analytic(c);
        // The hand-derived values themselves: -k and n s in A, 1 in B.
        const double s = std::fabs(k.x0) < 1.0 ? 1.0 : 0.0;
        EXPECT_EQ(exact[0], -k.k);
        EXPECT_EQ(exact[3], k.n * s);
        EXPECT_EQ(exact[2], 1.0);
        ExpectClose(lin, exact, 1e-8, "analytic", true);
        ExpectClose(lin, CentralDifferences(c), 1e-6, "central differences");
    }
}

// A second call at the same point hands out the kept matrices (the only
// evaluation is the fresh one the first call asked for); whatever moves the
// point makes the next call linearise again.
TEST_F(Fmi2Linearize, ReusedAtTheSamePointRecomputedAfterAChange) {
    InternalComponent* c = Start();
    ASSERT_NE(c, nullptr);
    SetStates(c, 0.5, 0.25);
    EventIteration(c);
    double d[kNx];
    ASSERT_EQ(fmi2GetDerivatives(c, d, kNx), fmi2OK);

    // 50 evaluations for the four matrices (see the evaluation-count tests).
    constexpr long long kLinearisation = 50;
    Jac first(kUnknowns.size() * kKnowns.size(), NAN), again = first;
    long long before = Evaluations(c);
    ASSERT_TRUE(Column(c, 0, first));
    EXPECT_EQ(Evaluations(c) - before, kLinearisation);
    for (size_t j = 1; j < kKnowns.size(); ++j) {
        before = Evaluations(c);
        ASSERT_TRUE(Column(c, j, first));
        EXPECT_EQ(Evaluations(c) - before, 1) << "known " << j;
    }
    before = Evaluations(c);
    for (size_t j = 0; j < kKnowns.size(); ++j) ASSERT_TRUE(Column(c, j, again));
    EXPECT_EQ(Evaluations(c) - before, 3);
    EXPECT_EQ(again, first);   // the very same matrices
    ExpectClose(first, Analytic(c), 1e-8, "analytic", true);

    // Setting the same states again marks the component dirty but leaves
    // the point where it was: still no linearisation.
    SetStates(c, 0.5, 0.25);
    before = Evaluations(c);
    ASSERT_TRUE(Column(c, 0, again));
    EXPECT_EQ(Evaluations(c) - before, 1);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"time", [&] { ASSERT_EQ(fmi2SetTime(c, 0.5), fmi2OK); }},
        {"state", [&] { SetStates(c, 0.5 + 1e-9, 0.25); }},
        {"other state", [&] { SetStates(c, 0.5 + 1e-9, 0.75); }},
        {"input", [&] {
             const double u = 0.125;
             ASSERT_EQ(fmi2SetReal(c, &kInput, 1, &u), fmi2OK);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        Jac jac(kUnknowns.size() * kKnowns.size(), NAN);
        before = Evaluations(c);
        ASSERT_TRUE(Column(c, 0, jac));
        EXPECT_EQ(Evaluations(c) - before, 1 + kLinearisation);
        before = Evaluations(c);
        for (size_t j = 1; j < kKnowns.size(); ++j) ASSERT_TRUE(Column(c, j, jac));
        EXPECT_EQ(Evaluations(c) - before, 2);
        ExpectClose(jac, Analytic(c), 1e-8, "analytic", true);
    }
}

// What an event iteration changes without moving time, states or inputs (the
// limiter's branch, a tuned parameter taking effect) is part of the point:
// the kept matrices are not handed out after it.
TEST_F(Fmi2Linearize, EventsAndParametersAreNotServedStale) {
    InternalComponent* c = Start();   // x0 = 2: the limiter holds its upper bound
    ASSERT_NE(c, nullptr);
    const size_t kLimRow = 3, kDer1Row = 1;
    // Moved inside without an event: the limiter keeps holding, the output
    // does not follow x0, as the getters show too.
    SetStates(c, 0.5, 0.0);
    Jac held = Linearized(c);
    EXPECT_EQ(At(held, kLimRow, 0), 0.0);
    EXPECT_EQ(At(held, kDer1Row, 0), 0.0);
    ExpectClose(held, CentralDifferences(c), 1e-6, "central differences, bound held");
    // The event iteration takes the inner branch at the same time, states and
    // input.
    EventIteration(c);
    Jac inner = Linearized(c);
    EXPECT_NEAR(At(inner, kLimRow, 0), 1.0, 1e-8);
    EXPECT_NEAR(At(inner, kDer1Row, 0), 1.0, 1e-8);
    ExpectClose(inner, CentralDifferences(c), 1e-6, "central differences, inner branch");

    // A tuned rate: the linearisation follows the model before and after the
    // event iteration that brings it in.
    const double k = 0.75;
    ASSERT_EQ(fmi2SetReal(c, &kParK, 1, &k), fmi2OK);
    ExpectClose(Linearized(c), CentralDifferences(c), 1e-6, "central differences, rate set");
    EventIteration(c);
    Jac tuned = Linearized(c);
    EXPECT_NEAR(At(tuned, 0, 0), -0.75, 1e-8);
    ExpectClose(tuned, Analytic(c), 1e-8, "analytic, rate taken in", true);
}

// Two instances at the same time, states and input but different rates,
// asked in turn: each gets its own matrices.
TEST_F(Fmi2Linearize, InstancesDoNotShareMatrices) {
    InternalComponent* a = Start("a");
    InternalComponent* b = Start("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const double k = 2.0;
    ASSERT_EQ(fmi2SetReal(b, &kParK, 1, &k), fmi2OK);
    EventIteration(b);
    for (int round = 0; round < 2; ++round) {
        Jac ja = Linearized(a), jb = Linearized(b);
        EXPECT_NEAR(At(ja, 0, 0), -0.5, 1e-8) << "round " << round;
        EXPECT_NEAR(At(jb, 0, 0), -2.0, 2e-8) << "round " << round;
    }
}

}  // namespace
