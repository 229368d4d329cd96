// Run flags: run-type validation, guarded queries, the process-wide
// switches and the DASKR work-array preparation.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"
#include "test_evalservices_support.h"

using evaltest::errText;
using evaltest::fatalStatus;

namespace {
// Fixture over evaltest::SystemTest. f() dereferences the fixture system's run-flag record, so it
// is only usable while sys->runFlags is non-null; QueriesWithoutARecord frees that record and
// clears the pointer.
class RunFlags : public evaltest::SystemTest {
protected:
    ZELRunFlags& f() { return *sys->runFlags; }
};

// Exact text that ValidateRuntype appends to the error output when a dynamic run has both bit 1
// and bit 2 set. It is compared whole, newlines included, so any change to the message must be
// mirrored here.
const char* const kWarning =
    "\nWarning: continuation run selected with 'use old final values' option. The second one is not needed.\n";
}  // namespace

TEST_F(RunFlags, ValidateRuntype) {
    // Each case pairs a run-type bit set with the five flags expected after validation. Read
    // across the cases: bit 1 sets conRun, 2 useFinalVal, 4 stabilizingRun, 8 dynamicRun and 16
    // holdInputs.
    struct Case {
        int32_t bits;
        int32_t conRun, useFinalVal, stab, dyn, hold;
        bool warning;
    };
    // 28 = 4 + 8 + 16 sets stabilizing, dynamic and hold together. 8 alone is the plain dynamic
    // run that the later tests validate with.
    const Case cases[] = {
        {8, 0, 0, 0, 1, 0, false},
        {11, 1, 0, 0, 1, 0, true},   // 1 + 2 + 8: the second option is dropped
        {7, 1, 1, 1, 0, 0, false},   // 1 + 2 + 4: both kept, no warning
        {28, 0, 0, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        errText().clear();
        // Set to 1 first so that the zero checked below proves validation cleared it, rather than
        // finding it already zero.
        f().isPrinting = 1;  // reset by validation
        ValidateRuntype(c.bits);
        EXPECT_EQ(f().conRun, c.conRun) << c.bits;
        EXPECT_EQ(f().useFinalVal, c.useFinalVal) << c.bits;
        EXPECT_EQ(f().stabilizingRun, c.stab) << c.bits;
        EXPECT_EQ(f().dynamicRun, c.dyn) << c.bits;
        EXPECT_EQ(f().holdInputs, c.hold) << c.bits;
        EXPECT_EQ(f().isPrinting, 0) << c.bits;
        // These are written on every validation whatever the bits: order 5, fixed step -0.1 and
        // the validated mark that the guarded queries require.
        EXPECT_EQ(f().maxOrder, 5);
        EXPECT_EQ(f().fixedTimeStep, -0.1);
        EXPECT_EQ(f().runtypeValidated, 1);
        EXPECT_EQ(errText(), c.warning ? kWarning : "") << c.bits;
    }
}

TEST_F(RunFlags, RunTypeWithoutStabilisingOrDynamicIsFatal) {
    // Bit 1 alone selects neither stabilizing (4) nor dynamic (8), so validation stops with status
    // 1 and this two-line message.
    EXPECT_EQ(fatalStatus([] { ValidateRuntype(1); }), 1);
    EXPECT_EQ(errText(), "\nThe runtype option is not valid\nDynamic or Stabilizing, or both, needs to be selected\n");
}

// Each guarded query stops while the run type is still unvalidated. Once ValidateRuntype has run,
// the same queries answer normally.
TEST_F(RunFlags, GuardedQueriesBeforeValidationStop) {
    const std::vector<std::pair<const char*, std::function<int32_t()>>> queries = {
        {"holdinputs", holdinputs_}, {"staborcs", staborcs_},   {"initnec", initnec_},
        {"isconstartrun", isconstartrun_}, {"isdynrun", isdynrun_}, {"InitPassed", InitPassed_},
        {"isinit", isinit_},         {"isstabrun", isstabrun_}, {"isusefinval", isusefinval_},
        {"isconrun", isconrun_},     {"isbatchrun", isbatchrun_},
    };
    for (const auto& [name, query] : queries) {
        errText().clear();
        // fatalStatus runs the query and returns the status it stopped with. The message is the
        // same for all eleven queries apart from the embedded name.
        EXPECT_EQ(fatalStatus([&] { query(); }), 1) << name;
        EXPECT_EQ(errText(), std::string("A call has been made to the function ") + name +
                                 " before critical variables have been initialized. \n"
                                 "Do not call this function from the initialization  function of a submodel.\n");
    }
    // 9 = 8 | 1 is a dynamic continuation run. isconrun answers 1, while initnec, staborcs and
    // isbatchrun answer 0.
    ValidateRuntype(8 | 1);
    EXPECT_EQ(isconrun_(), 1);
    EXPECT_EQ(initnec_(), 0);
    EXPECT_EQ(staborcs_(), 0);
    EXPECT_EQ(isbatchrun_(), 0);
}

TEST_F(RunFlags, QueriesWithoutARecord) {
    // With no record, isprint_ and isVisibilityEnforced_ answer 1 instead of stopping.
    // ValidateRuntype then allocates a fresh record, whose isPrinting reads 0.
    FreeZELRunFlags(sys->runFlags);
    sys->runFlags = nullptr;
    EXPECT_EQ(isprint_(), 1);
    EXPECT_EQ(isVisibilityEnforced_(), 1);
    ValidateRuntype(8);  // creates the record
    ASSERT_NE(sys->runFlags, nullptr);
    EXPECT_EQ(isprint_(), 0);
}

TEST_F(RunFlags, OnlyZeroOrOneIsStoredAndVisibility) {
    // The test expects 2 to leave linearization at the earlier 1, and 7 to leave the Jacobian
    // switch at 0.
    setislinearization_(1);
    setislinearization_(2);
    EXPECT_EQ(islinearization_(), 1);
    setisJacobianEvaluation_(7);
    EXPECT_EQ(isJacobianEvaluation_(), 0);

    ValidateRuntype(8);
    // On a validated dynamic run, isvisible_ is 0 until printing is set. It is also 1 inside a
    // perturbation scope.
    EXPECT_EQ(isvisible_(), 0);
    SetIsPrinting(sys);
    EXPECT_EQ(isvisible_(), 1);
    ClearIsPrinting(sys);
    {
        // The scope raises the perturbation switch for its lifetime. The check after the block
        // confirms that leaving the scope lowers it again.
        ZelPerturbationScope perturbing;
        EXPECT_EQ(isvisible_(), 1);
    }
    EXPECT_EQ(PerturbationCall(), 0);
    // After SetConsistSVrun, printing no longer makes variables visible.
    SetConsistSVrun();
    SetIsPrinting(sys);
    EXPECT_EQ(isvisible_(), 0);  // never during a consistent-start run
}

// The scope is destroyed while ZelExit's stop unwinds. So the switch is back to 0 afterwards, and
// fatalStatus reports exit status 3.
TEST_F(RunFlags, PerturbationSwitchIsRestoredWhenAFatalStopUnwinds) {
    ClearPerturbationCall();
    EXPECT_EQ(fatalStatus([] {
                  ZelPerturbationScope perturbing;
                  EXPECT_EQ(PerturbationCall(), 1);
                  ZelExit(3);
              }),
              3);
    EXPECT_EQ(PerturbationCall(), 0);
}

// The switch was process-wide: a linear analysis in one thread made another
// instance's evaluation store its hidden variables as if it were perturbed.
TEST_F(RunFlags, PerturbationSwitchBelongsToItsSystem) {
    ValidateRuntype(8);
    ClearIsPrinting(sys);
    ZelPerturbationScope perturbing;  // this thread's system is being perturbed
    ASSERT_EQ(PerturbationCall(), 1);
    int otherSwitch = -1, otherVisible = -1;
    // The second thread builds, selects and validates its own system. It must read switch 0 and
    // invisibility even though this thread's scope is still open.
    std::thread other([&] {
        ZELSystem* second = nullptr;
        ASSERT_EQ(createCommonZelsystem(&second, 5, 8, 5, 0), 0);
        SetGlobalSystem(second);
        ValidateRuntype(8);
        ClearIsPrinting(second);
        otherSwitch = PerturbationCall();
        otherVisible = isvisible_();
        deleteCommonZelsystem(&second);
        SetGlobalSystem(nullptr);
    });
    other.join();
    EXPECT_EQ(otherSwitch, 0);
    EXPECT_EQ(otherVisible, 0);
    // Nothing the other thread did lowers this thread's switch.
    EXPECT_EQ(PerturbationCall(), 1);
}

// Under the variable-step solver, getfixedtimestep_ stops with status 1. After
// SetIsUsingFixedSolver and SetFixedTimeStep it returns the step, and runStats->step holds the
// same value.
TEST_F(RunFlags, FixedStep) {
    EXPECT_EQ(fatalStatus([] { getfixedtimestep_(); }), 1);
    EXPECT_EQ(errText(), "getfixedtimestep> using variable step solver\n");
    SetIsUsingFixedSolver(104);
    SetFixedTimeStep(0.01);
    EXPECT_EQ(isfixedstepsolver_(), 104);
    EXPECT_EQ(getfixedtimestep_(), 0.01);
    EXPECT_EQ(sys->runStats->step, 0.01);
    // ClearIsInit_ marks initialisation as passed, so initPassed reads 1.
    ClearIsInit_();
    EXPECT_EQ(f().initPassed, 1);
}

// Bit 256 disables integrator optimisation, and validating again without it does not turn it back
// on.
TEST_F(RunFlags, IntegratorOptimisationOffStaysOff) {
    EXPECT_EQ(IsIntOptDisabled(), 0);
    ValidateRuntype(8 | 256);
    EXPECT_EQ(IsIntOptDisabled(), 1);
    ValidateRuntype(8);
    EXPECT_EQ(IsIntOptDisabled(), 1);
}

// FillWorkingArrays fills DASKR's ipar, rpar, info, iwork and rwork for n = 3. It reports the real
// and integer work lengths through lrw and liw.
TEST_F(RunFlags, DaskrWorkArrays) {
    int32_t ipar[11], info[20], iwork[80] = {}, lrw = 0, liw = 0;
    double rpar[2], rwork[40] = {};
    FillWorkingArrays(ipar, rpar, info, iwork, rwork, &lrw, &liw, 3);
    // n = 3: LWP = 3(9 + 2) = 33, LIWP = 3(15 + 2 + 4 + 1) + 1 = 67,
    // lrw = 3 * 9 + 60 + 9 + 3 = 99, liw = 6 + 40 = 46.
    EXPECT_EQ(iwork[26], 33);
    EXPECT_EQ(iwork[27], 67);
    EXPECT_EQ(lrw, 99);
    EXPECT_EQ(liw, 46);
    // ipar and info are compared whole, so changing any entry written for the solver shows up
    // here.
    const int32_t expectedIpar[11] = {2, 2, 3, 3, 2, 2, 1, 1, 1, 0, 1};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ipar[i], expectedIpar[i]) << i;
    const int32_t expectedInfo[20] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(info[i], expectedInfo[i]) << i;
    EXPECT_EQ(rwork[1], 1e30);
    EXPECT_EQ(rwork[2], 0.001);

    // A lower maximum order asks for it and shortens the real work array,
    // never below 7 numbers per equation for the order: with n = 3,
    // lrw = 60 + 3 max(order + 4, 7) + 9 + 3 gives 96 for order 4 and 93
    // for order 2 (and for order 3).
    for (const auto& [order, expected] : {std::pair{4, 96}, std::pair{2, 93}}) {
        // maxOrder is written straight into the record without revalidating. FillWorkingArrays
        // reads it on each call.
        f().maxOrder = order;
        FillWorkingArrays(ipar, rpar, info, iwork, rwork, &lrw, &liw, 3);
        EXPECT_EQ(info[8], 1) << order;
        EXPECT_EQ(lrw, expected) << order;
    }

    // With algebraic flags {0, 1, 0}, iwork[40..42] become 1, -1, 1: differential components get 1
    // and the algebraic one gets -1.
    info[16] = 1;
    const int32_t algebraic[3] = {0, 1, 0};
    ProcessExtraInitializations(iwork, rwork, info, algebraic, 3, 1);
    EXPECT_EQ(iwork[40], 1);
    EXPECT_EQ(iwork[41], -1);
    EXPECT_EQ(iwork[42], 1);
    EXPECT_EQ(iwork[2], 2);
    EXPECT_EQ(iwork[23], 3);
    EXPECT_EQ(iwork[25], 5);
    EXPECT_EQ(iwork[31], 10);
    EXPECT_NEAR(rwork[13], std::cbrt(0x1p-104), 1e-13 * rwork[13]);  // eps^(2/3) = (2^-104)^(1/3)
    EXPECT_EQ(rwork[14], 0.01);
    EXPECT_EQ(rwork[9], 0.05);
}

// Each quantity answers 1 only when its option bit is set and a print evaluation is under way.
TEST_F(RunFlags, EnergyPowerActivityFollowTheirOptionBitAtPrintEvaluations) {
    ASSERT_NE(sys->simOptions, nullptr);
    ValidateRuntype(8);
    struct Case {
        int32_t bits;
        bool printing;
        int32_t energy, power, activity;
    };
    // Bit 4 energy, bit 2 power, bit 1 activity; nothing outside print evaluations.
    const Case cases[] = {
        {0, true, 0, 0, 0}, {1, true, 0, 0, 1}, {2, true, 0, 1, 0},
        {4, true, 1, 0, 0}, {7, true, 1, 1, 1}, {7, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The option bits are written straight into the options record, and printing is set or
        // cleared on the system for each case.
        sys->simOptions->stdOptionBits = c.bits;
        if (c.printing) SetIsPrinting(sys); else ClearIsPrinting(sys);
        EXPECT_EQ(isenergy_(), c.energy) << c.bits;
        EXPECT_EQ(ispower_(), c.power) << c.bits;
        EXPECT_EQ(isactivity_(), c.activity) << c.bits;
    }
}
