// Simulation options: the .sim text, parameter blocks, tolerances, the
// maximum step, the recorded output interval and the next output time.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "runtime/simoptions.h"
#include "test_evalservices_support.h"

using evaltest::errText;
using evaltest::fatalStatus;

namespace {
// Fixture whose system is built with SystemTest(3). The tests below index states and tolerances 0
// to 2 and pass 3 as the count.
class Options : public evaltest::SystemTest {
protected:
    Options() : SystemTest(3) {}
    SimOptions* opt() { return sys->simOptions; }
};

// A .sim pair as readsimfromchararrays takes it, eight reals then ten integers. The reals are
// start, final, print interval, maximum step, tolerance, fixed step, fixed-step order and ala
// interval. Among the integers, the first is errorType, the second discPrintMode, the fifth
// runTypeBits and the tenth alaEnabled.
const char* const kEmbedded[2] = {"0 2500 1 1e+30 1e-07 0.001 1 0.1", "0 0 0 0 8 0 0 0 0 0"};
}  // namespace

// A fresh record starts with final time and maximum step at 1e30, and start time and tolerance at
// 0.
TEST_F(Options, FreshRecordDefaults) {
    EXPECT_EQ(opt()->finalTime, 1e30);
    EXPECT_EQ(opt()->maxStep, 1e30);
    EXPECT_EQ(opt()->startTime, 0.0);
    EXPECT_EQ(opt()->tolerance, 0.0);
}

// A successful parse returns 1. isFixedStep 0 and fixedStepIntegrator 1 are not in the text; they
// follow from runTypeBits 8.
TEST_F(Options, EmbeddedLinesGiveTheModelsRun) {
    ASSERT_EQ(readsimfromchararrays(opt(), kEmbedded, 2), 1);
    const SimOptions& o = *opt();
    EXPECT_EQ(o.startTime, 0.0);
    EXPECT_EQ(o.finalTime, 2500.0);
    EXPECT_EQ(o.printInterval, 1.0);
    EXPECT_EQ(o.maxStep, 1e30);
    EXPECT_EQ(o.tolerance, 1e-7);
    EXPECT_EQ(o.fixedStep, 0.001);
    EXPECT_EQ(o.fixedStepOrder, 1);
    EXPECT_EQ(o.alaInterval, 0.1);
    EXPECT_EQ(o.errorType, 0);
    EXPECT_EQ(o.discPrintMode, 0);
    EXPECT_EQ(o.runTypeBits, 8);
    EXPECT_EQ(o.isFixedStep, 0);
    EXPECT_EQ(o.fixedStepIntegrator, 1);
    EXPECT_EQ(o.cautious + o.initOptionBits + o.minDisHan + o.stdOptionBits + o.alaEnabled, 0);
}

// Every malformed pair returns 0, and the byte comparison afterwards shows no field was written. A
// parse therefore has to succeed completely before anything is stored.
TEST_F(Options, UnparsableTextLeavesTheRecordUnchanged) {
    const char* const sevenReals[2] = {"0 2500 1 1e+30 1e-07 0.001 1", "0 0 0 0 8 0 0 0 0 0"};
    const char* const nineInts[2] = {"0 2500 1 1e+30 1e-07 0.001 1 0.1", "0 0 0 0 8 0 0 0 0"};
    const char* const badInt[2] = {"0 2500 1 1e+30 1e-07 0.001 1 0.1", "0 0 0 x 8 0 0 0 0 0"};
    // 99999999999 is beyond the int32 maximum of 2147483647.
    const char* const hugeInt[2] = {"0 2500 1 1e+30 1e-07 0.001 1 0.1", "0 0 0 0 99999999999 0 0 0 0 0"};
    // Every real of the options is finite: a final time beyond the range of
    // a double (written with a negative exponent, 1e320) or written as inf.
    const std::string overflow = "0 1" + std::string(330, '0') + "e-10 1 1e+30 1e-07 0.001 1 0.1";
    const char* const hugeReal[2] = {overflow.c_str(), "0 0 0 0 8 0 0 0 0 0"};
    const char* const infReal[2] = {"0 inf 1 1e+30 1e-07 0.001 1 0.1", "0 0 0 0 8 0 0 0 0 0"};
    const SimOptions before = *opt();
    for (const char* const* lines : {sevenReals, nineInts, badInt, hugeInt, hugeReal, infReal})
        EXPECT_EQ(readsimfromchararrays(opt(), lines, 2), 0) << lines[0] << " / " << lines[1];
    // With a line count of 1 the integer line is missing, so the parse also fails.
    EXPECT_EQ(readsimfromchararrays(opt(), kEmbedded, 1), 0);
    EXPECT_EQ(std::memcmp(&before, opt(), sizeof before), 0);
}

TEST_F(Options, OrderTruncatesAndRunBitsSelectTheFixedStepIntegrator) {
    struct Case {
        const char* reals;
        const char* ints;
        int32_t order, isFixed, integrator;
    };
    // Order truncates toward zero: 2.9 gives 2 and -1.5 gives -1. Bit 32 sets isFixedStep (40 and
    // 104), and bit 64 selects integrator 0 (104 and 72, while 40 keeps 1).
    const Case cases[] = {
        {"0 1 1 1 1e-6 0.01 2.9 0", "0 0 0 0 40 0 0 0 0 0", 2, 1, 1},
        {"0 1 1 1 1e-6 0.01 -1.5 0", "0 0 0 0 104 0 0 0 0 0", -1, 1, 0},
        {"0 1 1 1 1e-6 0.01 4 0", "0 0 0 0 72 0 0 0 0 0", 4, 0, 0},
    };
    for (const Case& c : cases) {
        const char* const lines[2] = {c.reals, c.ints};
        ASSERT_EQ(readsimfromchararrays(opt(), lines, 2), 1);
        EXPECT_EQ(opt()->fixedStepOrder, c.order) << c.reals;
        EXPECT_EQ(opt()->isFixedStep, c.isFixed) << c.ints;
        EXPECT_EQ(opt()->fixedStepIntegrator, c.integrator) << c.ints;
    }
}

// The eight reals and ten integers are spread over different lines than the embedded text uses, so
// reading goes number by number. After the file is removed, the call returns 0 and writes the open
// failure into msg.
TEST_F(Options, SimFileIsReadNumberByNumber) {
    char path[] = "/tmp/simoptXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "0 10\n0.5 1e+30\n1e-06 0 1 0\n1 2 0 0 12 0 0 0 0 1\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    char msg[ZEL_SIM_MSG_LEN];
    EXPECT_EQ(readsimfile(opt(), path, msg), 1);
    EXPECT_EQ(opt()->finalTime, 10.0);
    EXPECT_EQ(opt()->printInterval, 0.5);
    EXPECT_EQ(opt()->errorType, 1);
    EXPECT_EQ(opt()->discPrintMode, 2);
    EXPECT_EQ(opt()->runTypeBits, 12);
    EXPECT_EQ(opt()->alaEnabled, 1);
    std::remove(path);
    EXPECT_EQ(readsimfile(opt(), path, msg), 0);
    EXPECT_EQ(std::string(msg), std::string("Unable to open file ") + path + "\n");
}

TEST_F(Options, TolerancesFromTheErrorTest) {
    struct Case {
        int32_t type;
        double abs, rel;
    };
    // Type 0 (mixed) uses the tolerance for both, type 1 (relative) sets absolute to 1e-16, and
    // type 2 (absolute) sets relative to 0. zelSetupTolerance stores the pair in the record, and
    // MapToleranceWithError writes the same pair out.
    const Case cases[] = {{0, 1e-5, 1e-5}, {1, 1e-16, 1e-5}, {2, 1e-5, 0.0}};
    opt()->tolerance = 1e-5;
    for (const Case& c : cases) {
        opt()->errorType = c.type;
        zelSetupTolerance(opt());
        EXPECT_EQ(opt()->absTolerance, c.abs);
        EXPECT_EQ(opt()->relTolerance, c.rel);
        double a = -1, r = -1;
        MapToleranceWithError(sys, &a, &r, c.type);
        EXPECT_EQ(a, c.abs);
        EXPECT_EQ(r, c.rel);
    }
    double a = -1, r = -1;
    MapToleranceWithError(sys, &a, &r, 3);  // unknown type writes nothing
    EXPECT_EQ(a, -1);
    EXPECT_EQ(r, -1);
}

// State 0's pair, with a non-zero relative part, is used as it is. State 1's all-zero pair falls
// back to the errorType 1 mapping of 1e-4. State 2, forced absolute, gets 1e-4 and 0.
TEST_F(Options, PerStateTolerancesOverrideTheGlobalOne) {
    opt()->tolerance = 1e-4;
    opt()->errorType = 1;
    sys->absTol[0] = 0;
    sys->relTol[0] = 1e-3;  // own pair used as it is
    sys->absTol[1] = 0;
    sys->relTol[1] = 0;     // global mapping
    int32_t mode = 2;
    EnforceErrorMode_(&sys->states[2], &mode);  // the global tolerance mapped as absolute
    double abs[3], rel[3];
    AssignTolerances(sys, abs, rel, 3);
    EXPECT_EQ(abs[0], 0.0);
    EXPECT_EQ(rel[0], 1e-3);
    EXPECT_EQ(abs[1], 1e-16);
    EXPECT_EQ(rel[1], 1e-4);
    EXPECT_EQ(abs[2], 1e-4);
    EXPECT_EQ(rel[2], 0.0);
}

// EnforceErrorMode_ finds the state by address, so a double outside sys->states stops with status
// 1. Mode 3, outside 0 to 2, also stops, and the message names rank 1.
TEST_F(Options, EnforceErrorModeRefusals) {
    double notAState = 0;
    int32_t mode = 1, bad = 3;
    EXPECT_EQ(fatalStatus([&] { EnforceErrorMode_(&notAState, &mode); }), 1);
    EXPECT_EQ(errText(), "Unable to locate given variable in state array\nwhile trying to enforce error test mode.\n");
    errText().clear();
    EXPECT_EQ(fatalStatus([&] { EnforceErrorMode_(&sys->states[1], &bad); }), 1);
    EXPECT_EQ(errText(),
              "Trying to enforce invalid mode for error test and var. rank 1.\n"
              "Valid values are 0:mixed, 1:relative, 2:absolute.\n");
}

// setmaxstep_ returns 0 and keeps the stored value for a larger step, 1 when it lowers the
// maximum, and -1 with a message for zero or a negative step.
TEST_F(Options, MaximumStepOnlyEverLowers) {
    opt()->maxStep = 0.5;
    double larger = 1, smaller = 0.1, zero = 0, negative = -1;
    EXPECT_EQ(setmaxstep_(&larger), 0);
    EXPECT_EQ(opt()->maxStep, 0.5);
    EXPECT_EQ(setmaxstep_(&smaller), 1);
    EXPECT_EQ(opt()->maxStep, 0.1);
    for (double* h : {&zero, &negative}) {
        errText().clear();
        EXPECT_EQ(setmaxstep_(h), -1);
        EXPECT_EQ(errText(), "Invalid value for maximum time step in setmaxstep\n");
    }
    EXPECT_EQ(opt()->maxStep, 0.1);
    double step = 3;
    // The requested step of 3 is cut to the stored maximum of 0.1.
    CheckSimParams(sys, &larger, &smaller, &step);
    EXPECT_EQ(step, 0.1);
}

// Both refusals leave tolerance and errorType untouched. Only the positive tolerance with type 1
// is stored.
TEST_F(Options, BadToleranceIsRefusedAndNothingStored) {
    opt()->tolerance = 1e-6;
    opt()->errorType = 0;
    double zero = 0, good = 1e-3;
    int32_t type = 1, badType = 3;
    setintol_(&zero, &type);
    EXPECT_EQ(errText(), "Invalid value for error tolerance in setintol\n");
    errText().clear();
    setintol_(&good, &badType);
    EXPECT_EQ(errText(), "Invalid value error test in setintol\n");
    EXPECT_EQ(opt()->tolerance, 1e-6);
    EXPECT_EQ(opt()->errorType, 0);
    setintol_(&good, &type);
    EXPECT_EQ(opt()->tolerance, 1e-3);
    EXPECT_EQ(opt()->errorType, 1);
}

// recordtinc_ stores the interval times 1 + 10·2^-52 and marks it recorded.
// SetInitPrintIntervalFromSimOpts applies the same factor to printInterval 0.5.
TEST_F(Options, RecordedIntervalCarriesTenUlps) {
    recordtinc_(1.0);
    EXPECT_EQ(gettinc_(), 1.0 + 10 * 0x1p-52);
    EXPECT_EQ(sys->commIntervalRecorded, 1);
    opt()->printInterval = 0.5;
    SetInitPrintIntervalFromSimOpts(sys);
    EXPECT_EQ(gettinc_(), 0.5 * (1.0 + 10 * 0x1p-52));
}

TEST_F(Options, UpgradeToutMovesTheNextOutputBack) {
    struct Case {
        double tout;
        int32_t recorded;
        double expectedTout;
        int32_t expectedRecorded;
    };
    // With t = 0, interval 1 and margin 0.1: tout 5 moves back four intervals to 1, and 1.05 lies
    // within 1 + 0.1, so only the flag clears. dt is set to the interval in every case.
    const Case cases[] = {
        {5.0, 1, 1.0, 0},     // four intervals back
        {1.05, 1, 1.05, 0},   // within interval plus margin: only the flag clears
        {0.5, 1, 0.5, 1},     // less than one interval ahead: nothing changes
        {5.0, 0, 5.0, 0},     // interval not recorded anew
    };
    for (const Case& c : cases) {
        sys->commInterval = 1.0;
        sys->commIntervalRecorded = c.recorded;
        double dt = 0, tout = c.tout;
        UpgradeTout(sys, 0.0, &dt, &tout, 0.1);
        EXPECT_EQ(dt, 1.0);
        EXPECT_EQ(tout, c.expectedTout) << c.tout;
        EXPECT_EQ(sys->commIntervalRecorded, c.expectedRecorded) << c.tout;
    }
}

// The spacing of doubles near 1e20 is 2^14 = 16384, so subtracting 1e-3 repeatedly would never
// change tout. The result must still land in (0, 2 × interval].
TEST_F(Options, UpgradeToutCountsLargeJumpsInsteadOfLooping) {
    struct Case {
        double interval, tout;
    };
    // 1e15 intervals back; and an interval far below one ulp of tout.
    const Case cases[] = {{1.0, 1e15}, {1e-3, 1e20}};
    for (const Case& c : cases) {
        sys->commInterval = c.interval;
        sys->commIntervalRecorded = 1;
        double dt = 0, tout = c.tout;
        UpgradeTout(sys, 0.0, &dt, &tout, 0.0);
        EXPECT_LE(tout, 2 * c.interval) << c.tout;
        EXPECT_GT(tout, 0.0) << c.tout;
    }
}

// A zero interval stops with status 1, and the message shows the value.
TEST_F(Options, UpgradeToutRefusesANonPositiveInterval) {
    sys->commInterval = 0;
    double dt = 5, tout = 3;
    EXPECT_EQ(fatalStatus([&] { UpgradeTout(sys, 0.0, &dt, &tout, 0.1); }), 1);
    EXPECT_EQ(errText(), "\nIllegal communication interval detected (0).\nValue should be positive.\n");
}

TEST_F(Options, ParameterBlocksRoundTrip) {
    // A fixed-step block sets run bit 32. The variable-step block afterwards clears that bit and
    // stores its maximum step of 0.2.
    SolverParam fixed{1, 0.01, 3, 1, 0, 0, 0};
    simOptSetSolverParam(opt(), &fixed);
    EXPECT_EQ(opt()->runTypeBits & 32, 32);
    SolverParam back{};
    simOptGetSolverParam(opt(), &back);
    EXPECT_EQ(back.fixedStep, 1);
    EXPECT_EQ(back.step, 0.01);
    EXPECT_EQ(back.order, 3);
    SolverParam variable{0, 0, 0, 0, 0.2, 1e-5, 2};
    simOptSetSolverParam(opt(), &variable);
    EXPECT_EQ(opt()->runTypeBits & 32, 0);
    EXPECT_EQ(opt()->maxStep, 0.2);

    // simOptSetOneOfSimParam returns 0 for flag 4, which sets discPrintMode to 0, and returns 1
    // for flag 16.
    SimParam sim{1, 2, 0.5, 1 | 8};
    simOptSetSimParam(opt(), &sim);
    EXPECT_EQ(opt()->discPrintMode, 2);  // flag 4 clear: messages not printed
    SimParam simBack{};
    simOptGetSimParam(opt(), &simBack);
    EXPECT_EQ(simBack.flags, 1 | 8);
    EXPECT_EQ(simOptSetOneOfSimParam(opt(), 4, 1), 0);
    EXPECT_EQ(opt()->discPrintMode, 0);
    EXPECT_EQ(simOptSetOneOfSimParam(opt(), 16, 1), 1);

    // Sampled patterns from 0 to 1023 in steps of 73 read back unchanged, together with run type
    // 3.
    for (int32_t bits = 0; bits < 1024; bits += 73) {
        StdParam std{3, bits};
        simOptSetStdParam(opt(), &std);
        StdParam stdBack{};
        simOptGetStdParam(opt(), &stdBack);
        EXPECT_EQ(stdBack.runType, 3);
        EXPECT_EQ(stdBack.optionBits, bits);
    }
    // Run type 1 leaves bit 4 set within mask 12, and option bits 128 | 512 become stdOptionBits 1
    // | 2. Setting 3 returns 1; setting 256 returns 0 and adds 4.
    StdParam stab{1, 128 | 512};
    simOptSetStdParam(opt(), &stab);
    EXPECT_EQ(opt()->runTypeBits & 12, 4);
    EXPECT_EQ(opt()->stdOptionBits, 1 | 2);
    EXPECT_EQ(simOptSetOneOfStdParam(opt(), 3, 1), 1);
    EXPECT_EQ(simOptSetOneOfStdParam(opt(), 256, 1), 0);
    EXPECT_EQ(opt()->stdOptionBits, 1 | 2 | 4);
}

TEST_F(Options, CosimulationRunParameters) {
    const int32_t local[11] = {0, 3, 1, 0, 1, 1, 1, 1, 0, 1, 42};
    int32_t block[8];
    const double in[3] = {0.1, 1e-6, 0.5};
    double out[3];
    setcosimrunparams(local, block, in, out);
    // block[6] = 27 and block[7] = local[10]. out is in reordered as in[2], in[0], in[1].
    const int32_t expected[8] = {2, 0, 1, 1, 0, 0, 9 + 2 + 16, 42};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], expected[i]) << i;
    EXPECT_EQ(out[0], 0.5);
    EXPECT_EQ(out[1], 0.1);
    EXPECT_EQ(out[2], 1e-6);

    int32_t master[11] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(fatalStatus([&] { setcosimrunparams(master, block, in, out); }), 1);
    EXPECT_EQ(errText(),
              "Impossible to load master run parameters when using this cosimulation\n"
              "interface. Change slave settings to use local run parameters.\n");
    // While the master record holds its defaults, master loading stops. Once it is set, block[6]
    // becomes 9 (13 with bit 4 dropped) and the master tolerance replaces in[1].
    sys->masterSimOptions->tolerance = 1e-4;
    sys->masterSimOptions->runTypeBits = 4 | 8 | 1;
    setcosimrunparams(master, block, in, out);
    EXPECT_EQ(block[6], 9);
    EXPECT_EQ(block[7], 7);
    EXPECT_EQ(out[2], 1e-4);
}

// Start and final time act on the current system. EnforceZELInitStep prints a notice and stores
// the initial step that getZELInitStep returns.
TEST_F(Options, CurrentSystemAccessors) {
    setstarttime_(3);
    setfinaltime_(9);
    EXPECT_EQ(getstarttime_(), 3.0);
    EXPECT_EQ(getfinaltime_(), 9.0);
    EnforceZELInitStep(1e-4);
    EXPECT_EQ(evaltest::outText(), "Setting time stepping initial value to 0.0001...\n");
    EXPECT_EQ(getZELInitStep(sys), 1e-4);
    EnableMinDisHan(sys);
    EXPECT_EQ(isMinDisHan(sys), 1);
}
