// The module model under the explicit driver: LSODA over the first 100 s,
// once with the Jacobian's columns from the column evaluators (integrator
// optimisation on) and once from full evaluations (run-type bit 256).  The
// column evaluators recompute exactly what a full evaluation gives, so the
// two runs take the same steps and give the same trajectory bit for bit.
#include <cstring>
#include <vector>

#include "model_fixture.h"
#include "runtime/runstats.h"

namespace {

// The model's column evaluator behind a counter.
ZelJFuncEvalHook g_columnEvaluator = nullptr;
long g_columns = 0;
void CountedColumn(ZELSystem* s, double t, double* y, double* yp, void* work, int k) {
    ++g_columns;
    g_columnEvaluator(s, t, y, yp, work, k);
}

class ModelLsodaTest : public ModelTest {
protected:
    struct Run {
        std::vector<std::vector<double>> states;
        std::vector<std::vector<double>> outputs;
        long steps = 0;
        long columns = 0;
    };
    // 100 s in calls of 10 s, print interval 10 s, tolerance 1e-6.
    Run Integrate(int runBits) {
        Run r;
        SetUpSystem();
        EXPECT_EQ(InitME(1), 0) << zeltest::ErrText();
        g_columnEvaluator = sys->jFuncEval;
        sys->jFuncEval = &CountedColumn;
        g_columns = 0;
        EXPECT_EQ(zelSetOptions(sys, 10.0, 1e30, 1e-6, 0, 2, 0, 0, runBits, 0), 1);
        sys->simOptions->startTime = 0.0;
        sys->simOptions->finalTime = 100.0;
        std::vector<double> in(static_cast<size_t>(sys->nInputs), 0.0), out(static_cast<size_t>(sys->nOutputs));
        for (int i = 0; i < sys->nInputs; ++i) in[static_cast<size_t>(i)] = sys->inputs[i];
        EXPECT_EQ(zeltest::FatalStatus([&] { EXPECT_EQ(zelEvalTstart(sys, in.data(), out.data()), 1); }), -999)
            << zeltest::ErrText();
        for (int k = 1; k <= 10; ++k) {
            EXPECT_EQ(zeltest::FatalStatus([&] { EXPECT_EQ(zelOutputs(sys, 10.0 * k, sys->nOutputs, out.data()), 1); }),
                      -999)
                << zeltest::ErrText();
            r.states.emplace_back(sys->states, sys->states + sys->nExplicit);
            r.outputs.push_back(out);
        }
        r.steps = static_cast<long>(GetNumSteps(sys));
        r.columns = g_columns;
        ZelsysTerminate(sys);
        ZelsysRelease(&sys);
        return r;
    }
};

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The optimised run goes first: switching the optimisation off holds for
// the rest of the process.
TEST_F(ModelLsodaTest, IntegratorOptimisationKeepsTheTrajectory) {
    const Run on = Integrate(8);
    const Run off = Integrate(8 | 256);
    ASSERT_EQ(on.states.size(), 10u);
    ASSERT_EQ(off.states.size(), 10u);
    for (size_t k = 0; k < on.states.size(); ++k) {
        EXPECT_TRUE(SameBits(on.states[k], off.states[k])) << "at " << 10 * (k + 1) << " s";
        // Every output agrees (counts of steps and evaluations are equal too).
        EXPECT_TRUE(SameBits(on.outputs[k], off.outputs[k])) << "at " << 10 * (k + 1) << " s";
    }
    EXPECT_EQ(on.steps, off.steps);
    EXPECT_GT(on.steps, 0);
    EXPECT_GT(on.columns, 0);    // the Jacobians came from the column evaluators
    EXPECT_EQ(off.columns, 0);   // and here from full evaluations
}

}  // namespace
