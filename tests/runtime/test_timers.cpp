// Process timer with a fake clock, random-number generators and the
// activity index.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "runtime/timers.h"
#include "test_evalservices_support.h"

using evaltest::errText;
using evaltest::FakeClock;
using evaltest::fatalStatus;
using evaltest::outText;

namespace {
class Timers : public evaltest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        FakeClock::install();
    }
    void TearDown() override {
        FakeClock::remove();
        ZelCallAtEnd(0);  // releases the generator table and the activity list
        SystemTest::TearDown();
    }
};

std::vector<double> draws(int32_t handle, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        double x = 0;
        EXPECT_EQ(zelrandeval_(&handle, &x), 1);
        v.push_back(x);
    }
    return v;
}

int32_t create(int32_t seed, int32_t type, double a, double b) {
    double zero = 0;
    return type == 1 ? zelrandinit_(&seed, &type, &a, &b, &zero, &zero) : zelrandinit_(&seed, &type, &zero, &zero, &a, &b);
}
}  // namespace

TEST_F(Timers, CpuTimeLine) {
    struct Case {
        int64_t cpuSeconds;
        const char* line;
    };
    const Case cases[] = {
        {30, "\nTotal CPU time: 30 seconds.\n"},
        {65, "\nTotal CPU time: 65 seconds (1 min 5 seconds).\n"},
        {3725, "\nTotal CPU time: 3725 seconds (1 hours 2 min 5 seconds).\n"},
    };
    for (const Case& c : cases) {
        FakeClock::cpu() = 1000;
        FakeClock::tick() = 500;
        EXPECT_EQ(ProcessTime(0), 0.0);
        EXPECT_EQ(GetCPUTime(), 0.0);
        FakeClock::cpu() = 1000 + c.cpuSeconds * 10000000;
        FakeClock::tick() = 500 + 4250;
        outText().clear();
        EXPECT_EQ(ProcessTime(2), static_cast<double>(c.cpuSeconds));
        EXPECT_EQ(outText(), c.line);
        EXPECT_EQ(GetWallTime(), 4.25);
    }
}

TEST_F(Timers, GeneratorStepIsTheClassicSequence) {
    // Seed 1 of the textbook linear congruential rand(): 16838, 5758, 10113, 17515.
    uint32_t state = 1;
    EXPECT_EQ(myrand(&state), 16838);
    EXPECT_EQ(state, 1103527590u);
    EXPECT_EQ(myrand(&state), 5758);
    EXPECT_EQ(myrand(&state), 10113);
    EXPECT_EQ(myrand(&state), 17515);
}

TEST_F(Timers, FirstDrawsWorkedOutByHand) {
    // The textbook generator x' = 1103515245 x + 12345 mod 2^32, bits 16..30,
    // from seed 5 gives 18655, 8457, 10616, ...; the table holds the first 100
    // of them.  Draw 1: the 101st number 4593 picks slot
    // trunc(4593 * 100 / 32767) = 14, which holds the 15th number 11241; the
    // 102nd (9041) refills it.  Draw 2: 21685 picks slot 66 (the 67th number,
    // 17160), 4409 refills it.  Draw 3: 18947 picks slot 57 (the 58th, 17665).
    // Each value is lo + r (hi - lo) / 32767.
    const int32_t u = create(-5, 1, -2.0, 6.0);
    const std::vector<double> got = draws(u, 3);
    const double r[3] = {11241, 17160, 17665};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], -2.0 + r[k] * 8.0 / 32767) << k;

    // Gaussian by the polar method from seed 9: the first two uniform draws
    // are 3711 and 6232 (of 32767), so a = 2 * 3711 / 32767 - 1,
    // b = 2 * 6232 / 32767 - 1, s = a^2 + b^2 = 0.98221... < 1 is taken; the
    // pair is mean + sd * b * f, then mean + sd * a * f with
    // f = sqrt(-2 ln s / s).
    const int32_t g = create(9, 2, 1.0, 0.25);
    const std::vector<double> pair = draws(g, 2);
    const double a = 2.0 * 3711 / 32767 - 1, b = 2.0 * 6232 / 32767 - 1, s2 = a * a + b * b;
    const double f = std::sqrt(-2 * std::log(s2) / s2);
    EXPECT_NEAR(s2, 0.982214886185309, 1e-14);
    EXPECT_NEAR(pair[0], 1.0 + 0.5 * b * f, 1e-14);
    EXPECT_NEAR(pair[1], 1.0 + 0.5 * a * f, 1e-14);
}

TEST_F(Timers, UniformGenerators) {
    const int32_t a = create(7, 1, -1, 1), b = create(-7, 1, -1, 1), flat = create(3, 1, 2.5, 2.5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(flat, 2);
    const std::vector<double> da = draws(a, 200), db = draws(b, 200);
    EXPECT_EQ(da, db);  // same |seed|, same sequence
    for (double x : da) {
        EXPECT_GE(x, -1.0);
        EXPECT_LE(x, 1.0);
    }
    for (double x : draws(flat, 5)) EXPECT_EQ(x, 2.5);
}

TEST_F(Timers, GaussianGenerator) {
    const int32_t g = create(11, 2, 3.0, 4.0);
    const std::vector<double> v = draws(g, 20000);
    double mean = 0, var = 0;
    for (double x : v) mean += x;
    mean /= v.size();
    for (double x : v) var += (x - mean) * (x - mean);
    var /= v.size() - 1;
    EXPECT_NEAR(mean, 3.0, 0.06);
    EXPECT_NEAR(var, 4.0, 0.15);
    // Reproducible: a second generator with the same seed repeats the draws.
    EXPECT_EQ(draws(create(11, 2, 3.0, 4.0), 50), std::vector<double>(v.begin(), v.begin() + 50));
    // Zero variance gives the mean; a negative one is refused.
    for (double x : draws(create(5, 2, 1.5, 0.0), 3)) EXPECT_EQ(x, 1.5);
    EXPECT_EQ(create(5, 2, 0.0, -1.0), -1);
    EXPECT_EQ(errText(), "Gaussian distribution requires a positive variance.\n");
}

TEST_F(Timers, DefaultGeneratorIsSeededOncePerRun) {
    int32_t seed = 1, other = 99;
    double lo = 0, hi = 1;
    zelsran_(&seed);
    const double first = zelran_(&lo, &hi);
    ZelCallAtEnd(0);
    zelsran_(&seed);
    zelsran_(&other);  // ignored: already seeded in this run
    EXPECT_EQ(zelran_(&lo, &hi), first);
    double mean = 0, var = 0;
    EXPECT_EQ(zelnorm_(&mean, &var), 0.0);
}

TEST_F(Timers, ActivityIntegratesAbsolutePower) {
    ValidateRuntype(8);
    int32_t handle = 0, instance = 3;
    double act = 17, power = 0;
    SetTimeAtThisStep(0.0);
    setactivity_(&handle, &act, &power, "BATTERY", &instance, "electrical", "RS");
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(act, 0.0);  // not a continuation run
    for (double t : {1.0, 2.0, 3.0}) {
        SetTimeAtThisStep(t);
        power = 2;
        setactivity_(&handle, &act, &power, nullptr, &instance, nullptr, nullptr);
    }
    EXPECT_EQ(act, 5.0);  // trapezoids 1 + 2 + 2
    // A second element whose power crosses zero: +1 to -1 over one second adds 0.5.
    int32_t h2 = 0, inst2 = 12345678;
    double act2 = 0, p = 0;
    SetTimeAtThisStep(0.0);
    setactivity_(&h2, &act2, &p, "CONVERTER", &inst2, "electrical", "SWITCH");
    p = 1;
    setactivity_(&h2, &act2, &p, nullptr, &inst2, nullptr, nullptr);  // same time: nothing added
    SetTimeAtThisStep(1.0);
    p = -1;
    setactivity_(&h2, &act2, &p, nullptr, &inst2, nullptr, nullptr);
    EXPECT_EQ(act2, 0.5);
    EXPECT_EQ(getnbactivity_(), 2);
    int32_t i1 = 1;
    EXPECT_EQ(getactivity_(&i1), 0.5);
    outText().clear();
    printactivities_();
    EXPECT_EQ(outText(), "\n INDEX LIST\n1: BATTERY_RS_3\n2: CONVERTER_SWITCH_12345678\n");
    resetactivity_();
    int32_t i0 = 0;
    EXPECT_EQ(getactivity_(&i0), 0.0);
    ZelCallAtEnd(0);
    EXPECT_EQ(getnbactivity_(), 0);
}

TEST_F(Timers, ActivityRefusesMissingTextsAndBadInstances) {
    ValidateRuntype(8);
    int32_t handle = 0, instance = 0;
    double act = 0, p = 0;
    EXPECT_EQ(fatalStatus([&] { setactivity_(&handle, &act, &p, "S", &instance, "d", "e"); }), 1);
    EXPECT_EQ(errText(), "\nInvalid instance in setactivity.\n");
    errText().clear();
    instance = 1;
    EXPECT_EQ(fatalStatus([&] { setactivity_(&handle, &act, &p, "S", &instance, nullptr, "e"); }), 1);
    EXPECT_EQ(errText(), "\nInvalid text string in setactivity.\n");
    // The character-array form copies exactly the given lengths.
    fsetactivity_(&handle, &act, &p, "SUBxx", &instance, "dom", "ELEMyy", 3, 3, 4);
    outText().clear();
    printactivities_();
    EXPECT_EQ(outText(), "\n INDEX LIST\n1: SUB_ELEM_1\n");
}

TEST_F(Timers, ContinuationRunKeepsTheActivity) {
    ValidateRuntype(8 | 1);
    int32_t handle = 0, instance = 1;
    double act = 7, p = 0;
    setactivity_(&handle, &act, &p, "S", &instance, "d", "e");
    EXPECT_EQ(act, 7.0);
    int32_t i0 = 0;
    EXPECT_EQ(getactivity_(&i0), 7.0);
}

