// Directional derivatives: the requested columns of the linearised model
// combined with the seed values, the checks of the references, and the
// importer's comparison with central differences.
#include "fmi2_fixture.h"

namespace fmitest {
namespace {

using Fmi2DirDer = Fmi2Test;

// The test model's partial derivatives (hand-derived from its equations
// x0' = -k x0 + u + step + offset, x1' = n lim, outputs x0 and lim):
// A = [-k 0; n s 0], B = [1; 0], C = [1 0; s 0], D = 0, with s = 1 while x0
// lies inside the limits [-1, 1] (the limiter's branch is taken at events,
// hence the event iteration after each move).  The linearisation by
// differences gives them to 1e-8 relative, and exact zeros exactly.
TEST_F(Fmi2DirDer, ColumnsCombinedWithTheSeeds) {
    Instance& i = Running();
    fmi2EventInfo info{};
    SetStates(i, 0.5, 0.0);
    ASSERT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    struct Case {
        std::vector<fmi2ValueReference> unknowns;
        std::vector<fmi2ValueReference> knowns;
        std::vector<double> seeds;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{kDer0}, {kState0}, {1.0}, {-0.5}},                // A[0][0]
        {{VrOf(7, 1)}, {kState0}, {1.0}, {1.0}},            // A[1][0] = n s
        {{kLim}, {kInput0}, {2.0}, {0.0}},                  // 2 D[1][0]
        {{kDer0}, {kInput0}, {2.0}, {2.0}},                 // 2 B[0][0]
        {{kDer0, VrOf(7, 1), kLim, kLevel},
         {kState0, kInput0, VrOf(6, 1)},
         {1.0, 3.0, 5.0},
         {-0.5 + 3.0, 1.0, 1.0, 1.0}},
        {{}, {kState0}, {1.0}, {}},                          // no unknowns: still OK
    };
    for (const Case& c : cases) {
        std::vector<double> out(c.unknowns.size(), NAN);
        ASSERT_EQ(lib.GetDirectionalDerivative(i.c, c.unknowns.data(), c.unknowns.size(), c.knowns.data(),
                                               c.knowns.size(), c.seeds.data(), out.data()),
                  fmi2OK)
            << i.All();
        for (size_t k = 0; k < out.size(); ++k) {
            if (c.expected[k] == 0.0) EXPECT_EQ(out[k], 0.0) << "unknown " << k;
            else EXPECT_NEAR(out[k], c.expected[k], 1e-8 * std::fabs(c.expected[k])) << "unknown " << k;
        }
    }
    // Outside the limits the limiter's output no longer follows x0.
    SetStates(i, 2.0, 0.0);
    ASSERT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    double v = NAN;
    const double seed = 1.0;
    ASSERT_EQ(lib.GetDirectionalDerivative(i.c, &kLim, 1, &kState0, 1, &seed, &v), fmi2OK);
    EXPECT_EQ(v, 0.0);
    // Values read afterwards are those of the component's own point.
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], -0.75);
    EXPECT_DOUBLE_EQ(Real(i, kLevel), 2.0);
}

TEST_F(Fmi2DirDer, RefusedReferences) {
    const std::string id = std::string(kId) + "fmi2GetDirectionalDerivative called with a wrong value reference ";
    struct Case {
        fmi2ValueReference unknown;
        fmi2ValueReference known;
        std::string message;
    };
    const Case cases[] = {
        {kState0, kState0, id + "(805306368)"},                           // a state is no unknown
        {kDer0, kDer0, id + "(939524096)"},                               // a derivative is no known
        {VrOf(0, 1), kState0, id + "(1)"},
        {VrOf(2, kNy), kState0, id + "(268435458) for output 2"},
        {VrOf(7, kNx), kState0, id + "(939524098) for state variable derivative 2"},
        {kDer0, VrOf(1, kNu), id + "(134217729) for input 1"},
        {kDer0, VrOf(6, kNx), id + "(805306370) for state variable 2"},
        {kDer0, kParK, id + "(402653187)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Instance& i = InState(2);
        const double seed = 1.0;
        double out = 0.0;
        EXPECT_EQ(lib.GetDirectionalDerivative(i.c, &c.unknown, 1, &c.known, 1, &seed, &out), fmi2Error);
        EXPECT_EQ(i.Count(c.message, "error", fmi2Error), 1) << i.All();
        EXPECT_EQ(StateName(i), "error");
    }
}

// The refusals before any matrix is computed (missing arrays, the wrong
// state), the failures of the evaluation it needs and of the model's linear
// analysis: each with its status, its text and the state it leaves.
TEST_F(Fmi2DirDer, FailuresWithTheirTexts) {
    const std::string fn = std::string(kId) + "fmi2GetDirectionalDerivative";
    const double seeds[2] = {1.0, 1.0};
    const fmi2ValueReference known[2] = {kState0, kInput0};
    double out[1] = {-9};
    // Test-model stop modes: 1 fails and 2 ends the run from the stop time
    // on; 3, 4 and 5 make its linear analysis refuse the selection, report 3
    // states, or fail.
    const int initialising = -1;
    struct Case {
        const char* what;
        int stopMode;
        const fmi2ValueReference* unknowns;
        const fmi2ValueReference* knowns;
        const double* dv;
        double* result;
        fmi2Status status;
        std::string message;
        const char* state;
    } cases[] = {
        {"no unknown references", 0, nullptr, known, seeds, out, fmi2Error, fn + ": null array for 1 value(s)", "error"},
        {"no result array", 0, &kDer0, known, seeds, nullptr, fmi2Error, fn + ": null array for 1 value(s)", "error"},
        {"no known references", 0, &kDer0, nullptr, seeds, out, fmi2Error, fn + ": null array for 2 value(s)", "error"},
        {"no seeds", 0, &kDer0, known, nullptr, out, fmi2Error, fn + ": null array for 2 value(s)", "error"},
        {"initialisation mode", initialising, &kDer0, known, seeds, out, fmi2Error,
         fn + ": invalid call from initialization state", "error"},
        {"the model fails", 1, &kDer0, known, seeds, out, fmi2Error,
         fn + ": error while computing the Jacobian matrices (setLADetailsFromIO)", "error"},
        {"the model ends the run", 2, &kDer0, known, seeds, out, fmi2Discard,
         fn + ": the model ended the simulation at t=", "under evaluation"},
        {"the selection is refused", 3, &kDer0, known, seeds, out, fmi2Error,
         fn + ": error while computing the Jacobian matrices (setLADetailsFromIO)", "error"},
        {"another state count", 4, &kDer0, known, seeds, out, fmi2Error,
         fn + ": inconsistent number of continuous-time state variables (nstate=3 is different from comp->nstate=2)",
         "error"},
        {"the partial derivatives fail", 5, &kDer0, known, seeds, out, fmi2Error,
         fn + ": error while computing the Jacobian matrices (getPartialDerivatives)", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance& i = c.stopMode == initialising ? InState(1) : Make();
        if (c.stopMode != initialising) {
            EXPECT_EQ(SetInt(i, kParStopMode, c.stopMode), fmi2OK);
            EXPECT_EQ(SetReal(i, kParStopTime, 1.0), fmi2OK);
            EXPECT_EQ(lib.SetupExperiment(i.c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
            EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
            ASSERT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
            EXPECT_EQ(lib.SetTime(i.c, 1.5), fmi2OK);
        }
        out[0] = -9;
        EXPECT_EQ(lib.GetDirectionalDerivative(i.c, c.unknowns, 1, c.knowns, 2, c.dv, c.result), c.status);
        EXPECT_EQ(i.Count(c.message, nullptr, c.status), 1) << i.All();
        EXPECT_EQ(out[0], -9);   // nothing handed out
        EXPECT_EQ(StateName(i), c.state);
    }
}

TEST_F(Fmi2DirDer, AgreesWithCentralDifferences) {
    Instance& i = Running();
    SetStates(i, 0.25, 1.0);
    EXPECT_EQ(SetReal(i, kInput0, 0.75), fmi2OK);
    // The limiter takes its inner branch at the event iteration.
    fmi2EventInfo info{};
    EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    const double err = zelimport::CheckDirectionalDerivatives(lib, i.c, kNx, kNu, kNy);
    EXPECT_GE(err, 0.0);
    EXPECT_LT(err, 1e-6);
    // The check leaves the component at its point.
    double x[2];
    ASSERT_EQ(lib.GetContinuousStates(i.c, x, 2), fmi2OK);
    EXPECT_EQ(x[0], 0.25);
    EXPECT_EQ(x[1], 1.0);
    EXPECT_EQ(Real(i, kInput0), 0.75);
}

}  // namespace
}  // namespace fmitest
