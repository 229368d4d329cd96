// The battery-module unit's FMI functions linked into this program (not
// loaded), so that a component's evaluation count and the allocations of the
// whole process can be watched: the linearisation behind a Jacobian is made
// once per point, an integration step allocates nothing, and instance cycles
// leave the process-wide tables as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fmi/fmi2_component.h"
#include "fmi/importer/fmi2_loader.h"
#include "runtime/runstats.h"
#include "tests/common/malloc_count.h"
#include "tests/common/repeats.h"

namespace {

constexpr int kNx = 41, kNu = 10, kNy = 10;

using zeltest::gAllocations;
using zeltest::gCounting;
using zeltest::LiveBytes;

class MorvellanLinked : public ::testing::Test {
protected:
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    InternalComponent* c = nullptr;
    std::vector<double> x = std::vector<double>(kNx), dx = std::vector<double>(kNx);

    void SetUp() override {
        c = static_cast<InternalComponent*>(
            fmi2Instantiate("linked", fmi2ModelExchange, "", "", &cb, fmi2False, fmi2False));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(fmi2SetupExperiment(c, 0, 0, 0.0, 0, 0), fmi2OK);
        ASSERT_EQ(fmi2EnterInitializationMode(c), fmi2OK);
        ASSERT_EQ(fmi2ExitInitializationMode(c), fmi2OK);
        fmi2EventInfo info{};
        info.newDiscreteStatesNeeded = fmi2True;
        while (info.newDiscreteStatesNeeded) ASSERT_EQ(fmi2NewDiscreteStates(c, &info), fmi2OK);
        ASSERT_EQ(fmi2EnterContinuousTimeMode(c), fmi2OK);
        ASSERT_EQ(fmi2GetContinuousStates(c, x.data(), x.size()), fmi2OK);
    }
    void TearDown() override { fmi2FreeInstance(c); }

    long long Evaluations() const { return static_cast<long long>(c->system->runStats->numFE); }

    // One explicit Euler step as an importer makes it (event handling aside:
    // the count below is taken over steps that complete without one).
    bool Step(double t, double h, bool* event) {
        fmi2Boolean enter = fmi2False, terminate = fmi2False;
        double z = 0.0;
        bool ok = fmi2GetDerivatives(c, dx.data(), dx.size()) == fmi2OK;
        for (int i = 0; i < kNx; ++i) x[i] += h * dx[i];
        ok = ok && fmi2SetTime(c, t + h) == fmi2OK && fmi2SetContinuousStates(c, x.data(), x.size()) == fmi2OK &&
             fmi2GetEventIndicators(c, &z, 1) == fmi2OK &&
             fmi2CompletedIntegratorStep(c, fmi2True, &enter, &terminate) == fmi2OK;
        *event = enter || terminate;
        return ok;
    }
};

// A full Jacobian (every state and input seed) linearises once: the first
// costs the linearisation, at least one evaluation per state, on top of the
// one evaluation per call that confirms the point; a second Jacobian at the
// same point costs only those confirmations.
TEST_F(MorvellanLinked, SecondJacobianAtTheSamePointMakesNoNewLinearisation) {
    std::vector<fmi2ValueReference> unknowns, knowns;
    for (int i = 0; i < kNx; ++i) unknowns.push_back(zelimport::VrOf(7, i));
    for (int i = 0; i < kNy; ++i) unknowns.push_back(zelimport::VrOf(2, i));
    for (int i = 0; i < kNx; ++i) knowns.push_back(zelimport::VrOf(6, i));
    for (int i = 0; i < kNu; ++i) knowns.push_back(zelimport::VrOf(1, i));
    std::vector<double> col(unknowns.size()), first, second;
    const double seed = 1.0;
    long long cost[2];
    for (int pass = 0; pass < 2; ++pass) {
        const long long before = Evaluations();
        for (fmi2ValueReference k : knowns) {
            ASSERT_EQ(fmi2GetDirectionalDerivative(c, unknowns.data(), unknowns.size(), &k, 1, &seed, col.data()),
                      fmi2OK);
            (pass ? second : first).insert((pass ? second : first).end(), col.begin(), col.end());
        }
        cost[pass] = Evaluations() - before;
    }
    const long long calls = static_cast<long long>(knowns.size());
    EXPECT_EQ(cost[1], calls);
    EXPECT_GE(cost[0], calls + kNx);
    EXPECT_EQ(first, second);
}

// 1000 integration steps of 0.01 s allocate nothing.
TEST_F(MorvellanLinked, IntegrationStepsAllocateNothing) {
    bool event = false;
    double t = 0.0;
    for (int k = 0; k < 10; ++k, t += 0.01) ASSERT_TRUE(Step(t, 0.01, &event));   // caches filled
    // The count sees the unit's allocations: a second component costs some.
    gAllocations = 0;
    gCounting = true;
    fmi2FreeInstance(fmi2Instantiate("other", fmi2ModelExchange, "", "", &cb, fmi2False, fmi2False));
    gCounting = false;
    EXPECT_GT(gAllocations.load(), 0);

    int steps = 0;
    gAllocations = 0;
    gCounting = true;
    for (int k = 0; k < 1000; ++k, t += 0.01) {
        const bool ok = Step(t, 0.01, &event);
        if (!ok) break;
        ++steps;
        if (event) {
            // An event iteration is no integration step: leave the count out.
            gCounting = false;
            fmi2EventInfo info{};
            info.newDiscreteStatesNeeded = fmi2True;
            fmi2EnterEventMode(c);
            while (info.newDiscreteStatesNeeded) ASSERT_EQ(fmi2NewDiscreteStates(c, &info), fmi2OK);
            ASSERT_EQ(fmi2EnterContinuousTimeMode(c), fmi2OK);
            ASSERT_EQ(fmi2GetContinuousStates(c, x.data(), x.size()), fmi2OK);
            gCounting = true;
        }
    }
    gCounting = false;
    EXPECT_EQ(steps, 1000);
    EXPECT_EQ(gAllocations.load(), 0);
}

// Instantiate, initialise, evaluate and free, 1000 times (100 under
// emulation) on the one unit (no other instance alive, so each cycle's end is
// the last system's end, which hands the process-wide tables back): every
// cycle is clean and gives the same derivatives, and the process-wide tables
// (store, generators, splines, units) hold no more after the last cycle than
// after cycle 10.
TEST(MorvellanCycles, ThousandInstanceCyclesLeaveTheProcessTablesAlone) {
    long long after10 = 0;
    std::vector<double> first;
    const int cycles = zeltest::Repeats(1000, 100);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        zelimport::LogRecorder quiet;
        fmi2CallbackFunctions qcb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &quiet};
        fmi2Component o = fmi2Instantiate("cycle", fmi2ModelExchange, "", "", &qcb, fmi2False, fmi2False);
        ASSERT_NE(o, nullptr) << "cycle " << cycle;
        ASSERT_EQ(fmi2SetupExperiment(o, 0, 0, 0.0, 0, 0), fmi2OK);
        ASSERT_EQ(fmi2EnterInitializationMode(o), fmi2OK);
        ASSERT_EQ(fmi2ExitInitializationMode(o), fmi2OK) << "cycle " << cycle;
        std::vector<double> d(kNx);
        ASSERT_EQ(fmi2GetDerivatives(o, d.data(), d.size()), fmi2OK) << "cycle " << cycle;
        if (cycle == 1) first = d;
        ASSERT_EQ(d, first) << "cycle " << cycle;
        for (const zelimport::LogRecord& r : quiet.records)
            ASSERT_TRUE(r.status != fmi2Error && r.status != fmi2Fatal) << "cycle " << cycle << ": " << r.message;
        fmi2FreeInstance(o);
        quiet.records.clear();
        quiet.records.shrink_to_fit();
        if (cycle == 10) after10 = LiveBytes();
    }
    EXPECT_LE(LiveBytes(), after10);
}

}  // namespace
