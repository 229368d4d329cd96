// How many model evaluations each FMI function costs, and the dirty mark left
// by a directional derivative.  These tests call the FMI functions linked into
// this program (over the test model) so that the component and its system's
// evaluation count can be inspected.
#include <gtest/gtest.h>

#include <cmath>

#include "fmi/fmi2_component.h"
#include "fmi/importer/fmi2_loader.h"
#include "runtime/runstats.h"
#include "testmodel/testmodel.h"

namespace {

class Fmi2EvalCount : public ::testing::Test {
protected:
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    InternalComponent* c = nullptr;

    void SetUp() override {
        c = static_cast<InternalComponent*>(
            fmi2Instantiate("count", fmi2ModelExchange, "", "", &cb, fmi2False, fmi2False));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(fmi2SetupExperiment(c, 0, 0, 0.0, 0, 0), fmi2OK);
        ASSERT_EQ(fmi2EnterInitializationMode(c), fmi2OK);
        ASSERT_EQ(fmi2ExitInitializationMode(c), fmi2OK);
    }
    void TearDown() override { fmi2FreeInstance(c); }

    long long Evaluations() const { return static_cast<long long>(c->system->runStats->numFE); }
    // Evaluations made by one call.
    template <class Call> long long Cost(Call&& call) {
        const long long before = Evaluations();
        EXPECT_EQ(call(), fmi2OK);
        return Evaluations() - before;
    }
};

TEST_F(Fmi2EvalCount, GettersEvaluateOnlyWhenSomethingChanged) {
    double d[2], x[2], y = 0.0;
    const fmi2ValueReference level = zelimport::VrOf(2, 0), input = zelimport::VrOf(1, 0),
                             k = zelimport::VrOf(3, TM_P_K);
    EXPECT_EQ(Cost([&] { return fmi2GetDerivatives(c, d, 2); }), 0);   // fresh from the initialisation
    EXPECT_EQ(Cost([&] { return fmi2SetTime(c, 0.5); }), 0);
    EXPECT_EQ(Cost([&] { return fmi2GetDerivatives(c, d, 2); }), 1);
    EXPECT_EQ(Cost([&] { return fmi2GetDerivatives(c, d, 2); }), 0);
    EXPECT_EQ(Cost([&] { return fmi2GetReal(c, &level, 1, &y); }), 0);
    const double u = 1.0;
    EXPECT_EQ(Cost([&] { return fmi2SetReal(c, &input, 1, &u); }), 0);
    EXPECT_EQ(Cost([&] { return fmi2GetReal(c, &input, 1, &y); }), 0);   // the stored input
    EXPECT_EQ(Cost([&] { return fmi2GetReal(c, &level, 1, &y); }), 1);
    EXPECT_EQ(Cost([&] { return fmi2GetContinuousStates(c, x, 2); }), 0);
    // The indicator always evaluates, and doubles as the fresh evaluation.
    EXPECT_EQ(Cost([&] { return fmi2SetContinuousStates(c, x, 2); }), 0);
    double z = 0.0;
    EXPECT_EQ(Cost([&] { return fmi2GetEventIndicators(c, &z, 1); }), 1);
    EXPECT_EQ(Cost([&] { return fmi2GetEventIndicators(c, &z, 1); }), 1);
    EXPECT_EQ(Cost([&] { return fmi2GetDerivatives(c, d, 2); }), 0);
    fmi2Boolean enter = 0, terminate = 0;
    EXPECT_EQ(Cost([&] { return fmi2CompletedIntegratorStep(c, fmi2True, &enter, &terminate); }), 1);
    // An event iteration: two evaluations with nothing pending, three per
    // accepted round.
    fmi2EventInfo info{};
    EXPECT_EQ(Cost([&] { return fmi2NewDiscreteStates(c, &info); }), 2);
    const double k2 = 0.75;
    EXPECT_EQ(fmi2SetReal(c, &k, 1, &k2), fmi2OK);
    EXPECT_EQ(Cost([&] { return fmi2NewDiscreteStates(c, &info); }), 3);
    EXPECT_EQ(fmi2SetTime(c, 1.0), fmi2OK);   // the time event is pending
    EXPECT_EQ(Cost([&] { return fmi2NewDiscreteStates(c, &info); }), 3 + 2);
}

TEST_F(Fmi2EvalCount, DirectionalDerivativeLeavesTheComponentDirty) {
    double d[2];
    EXPECT_EQ(fmi2GetDerivatives(c, d, 2), fmi2OK);
    EXPECT_EQ(c->dirty, 0);
    const fmi2ValueReference der = zelimport::VrOf(7, 0), state = zelimport::VrOf(6, 0);
    const double seed = 1.0;
    double v = NAN;
    // The linearisation: 10 evaluations for a column with an effect, 6 for
    // one without (three zero attempts), one more per input column.  A: x0
    // 10 + x1 6; B: 1 + 10; C: x0 10 + x1 6; D: 1 + 6 (the outputs do not
    // depend on the input).
    EXPECT_EQ(Cost([&] { return fmi2GetDirectionalDerivative(c, &der, 1, &state, 1, &seed, &v); }), 50);
    EXPECT_EQ(c->dirty, 1);
    // The next getter evaluates afresh.
    EXPECT_EQ(Cost([&] { return fmi2GetDerivatives(c, d, 2); }), 1);
    EXPECT_EQ(d[0], -0.75);
}

}  // namespace
