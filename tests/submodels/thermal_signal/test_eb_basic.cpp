// Basic electrical submodels: EBPS03 regimes and lag, EBPOT1 powers,
// energies and outputs, EBVT01, EBCT10, EBAS03, and their initialiser checks.
#include <string>

#include "common/submodel_harness.h"
#include "submodels/thermal_signal/eb_basic.h"

using zeltest::FatalStatus;
using zeltest::SubmodelTest;

namespace {

// Fixture for the electrical blocks. ClearText is re-exposed as a static member so that test
// bodies can empty the captured message text between cases and each expected Err() string starts
// fresh.
class EbTest : public SubmodelTest {
public:
    static void ClearText() { zeltest::ClearText(); }
};

// Holds every argument of ebps03_ in one place. rp is Imax 1000 A, Imin -1000 A and time constant
// 0.01 s, which is the tau that Target() uses. is[0] and is[1] are the sign state and the regime.
// Both start at zero, the state before any choice has been made.
struct PowerSource {
    int instance = 1;
    double rp[3] = {1000, -1000, 0.01};
    int is[2] = {0, 0};
    double v1 = 0, v2 = 100, pc = 0, U = 0, P = 0, I = 0, dI = 0;
    // Every field is passed by address, so ebps03_ writes U, P and dI straight back into the
    // struct. flag is taken by value so that its address can be passed on.
    void Run(int flag) { ebps03_(&instance, &v1, &v2, &pc, &U, &P, &I, &dI, rp, is, &flag); }
    // The target current, from dI/dt = (target - I) / tau.
    double Target() const { return I + dI * rp[2]; }
};

}  // namespace

// U = 100 V, Imax 1000 A, Imin -1000 A; with U = -100 V the power bounds
// swap to Pmax = Imin U = 100 kW, Pmin = Imax U = -100 kW.
TEST_F(EbTest, PowerSourceRegimesAndTargets) {
    // Each row gives the voltage, the power command, the expected sign state, the expected regime
    // and the expected target current. For example, 150e3 W at 100 V asks for 1500 A, above Imax,
    // so the regime is 1 and the target is 1000 A. The 100e3 W row lands exactly on Imax and still
    // counts as regime 3.
    struct Case {
        double v2, pc;
        int sign, regime;
        double target;
    } cases[] = {
        {100, 50e3, 1, 3, 500},      {100, 150e3, 1, 1, 1000},   {100, -150e3, 1, 2, -1000},
        {100, 100e3, 1, 3, 1000},    {-100, 150e3, 2, 1, -1000}, {-100, -150e3, 2, 2, 1000},
        {-100, 50e3, 2, 3, -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v2) + " V, " + std::to_string(c.pc) + " W");
        PowerSource s;
        s.v2 = c.v2;
        s.pc = c.pc;
        s.I = 200;
        SetFlag(0);
        s.Run(0);
        EXPECT_EQ(s.is[0], c.sign);
        EXPECT_EQ(s.is[1], c.regime);
        EXPECT_DOUBLE_EQ(s.Target(), c.target);
        EXPECT_DOUBLE_EQ(s.dI, (c.target - 200) / 0.01);
        // U copies the pin voltage, and P uses the present current rather than the target: 100 V *
        // 200 A = 20 kW.
        EXPECT_EQ(s.U, c.v2);
        EXPECT_EQ(s.P, c.v2 * 200);
    }
}

// Once the source has clamped to Imax, a command that moves back inside the bounds is only
// signalled at flags 1 and 2. The regime stays 1 and the target stays 1000 A until the next flag 0
// evaluation picks regime 3, which gives 50e3 / 100 = 500 A.
TEST_F(EbTest, PowerSourceKeepsItsRegimeUntilAFlagZeroEvaluation) {
    PowerSource s;
    s.pc = 150e3;
    SetFlag(0);
    s.Run(0);
    ASSERT_EQ(s.is[1], 1);
    s.pc = 50e3;  // back inside the bounds
    SetFlag(1);
    s.Run(1);
    EXPECT_EQ(Reported(), 1);
    EXPECT_EQ(s.Target(), 1000);
    SetFlag(2);
    s.Run(2);
    EXPECT_GE(Reported(), 3);
    EXPECT_EQ(s.is[1], 1);
    EXPECT_EQ(s.Target(), 1000);
    SetFlag(0);
    s.Run(0);
    EXPECT_EQ(s.is[1], 3);
    EXPECT_DOUBLE_EQ(s.Target(), 500);
}

// With the zeroed stores, -20e3 W at -100 V gives a 200 A target. At U = 0 the current also starts
// at 0, so dI is exactly 0.
TEST_F(EbTest, PowerSourceBeforeTheFirstChoiceAndWithoutVoltage) {
    PowerSource s;  // stores 0: sign state 2, regime 3
    s.v2 = -100;
    s.pc = -20e3;
    SetFlag(2);
    s.Run(2);
    EXPECT_DOUBLE_EQ(s.Target(), 200);
    EXPECT_EQ(Reported(), 2);  // U < 0 agrees with sign state 2, the command lies inside
    s.v2 = 0;
    s.pc = 0;
    SetFlag(0);
    s.Run(0);
    EXPECT_EQ(s.is[1], 3);
    EXPECT_EQ(s.Target(), 0.0);  // Pc / U has no value at U = 0: target 0
    EXPECT_EQ(s.dI, 0.0);
}

// The bad set breaks both rules at once: -5 is not above 5, and tau is 0. Both messages come out
// before the single fatal line, so every check runs before the stop. -999 is what FatalStatus
// returns when no fatal stop happened.
TEST_F(EbTest, PowerSourceInitialiserChecks) {
    int instance = 1, is[2] = {};
    double I = 0, both[3] = {-5, 5, 0}, good[3] = {1000, -1000, 0.01};
    EXPECT_EQ(FatalStatus([&] { ebps03in_(&instance, good, is, &I); }), -999);
    EXPECT_EQ(FatalStatus([&] { ebps03in_(&instance, both, is, &I); }), 1);
    EXPECT_EQ(Err(),
              " \nmaximum current must be strictly greater than minimum current\n"
              " \n time constant must be strictly positive \n"
              "\nFatal error in EBPS03 instance 1.\nTerminating the program.\n");
}

// Convention 1 (s = -1): V = 10 V, I = 2 A gives P = -20 W.
TEST_F(EbTest, PowerSensorPowersEnergiesAndOutputs) {
    // ip[0] is the output computation and ip[1] the sign convention. The -7 values are sentinels
    // that show which outputs a call writes: out keeps its -7, so ebpot1_ never writes it.
    int instance = 1, ip[2] = {4, 1};
    double rp[6] = {1, 2, 3, 4, 5, 6};
    double I = 2, out = -7, V = 10, P, ppos, pneg, en = -7, enpos = 30, denpos = -7, enneg = -10, denneg = -7;
    ebpot1_(&instance, &I, &out, &V, &P, &ppos, &pneg, &en, &enpos, &denpos, &enneg, &denneg, nullptr, nullptr, rp,
            ip);
    // Convention 1 gives P = -V I = -20 W. All of it goes to the negative part, and each energy
    // derivative equals its part of the power.
    EXPECT_EQ(P, -20);
    EXPECT_EQ(ppos, 0);
    EXPECT_EQ(pneg, -20);
    EXPECT_EQ(denpos, 0);
    EXPECT_EQ(denneg, -20);
    EXPECT_EQ(en, 20);
    EXPECT_EQ(out, -7);
    ip[1] = 2;  // P = +20 W
    ebpot1_(&instance, &I, &out, &V, &P, &ppos, &pneg, &en, &enpos, &denpos, &enneg, &denneg, nullptr, nullptr, rp,
            ip);
    EXPECT_EQ(ppos, 20);
    EXPECT_EQ(pneg, 0);
    EXPECT_EQ(denpos, 20);
    // Computations 1 to 3 hold the energies still (no stale derivatives).
    ip[0] = 2;
    // en is reset to the sentinel so the check below can show that computation 2 leaves the energy
    // untouched.
    en = -7;
    ebpot1_(&instance, &I, &out, &V, &P, &ppos, &pneg, &en, &enpos, &denpos, &enneg, &denneg, nullptr, nullptr, rp,
            ip);
    EXPECT_EQ(denpos, 0);
    EXPECT_EQ(denneg, 0);
    EXPECT_EQ(en, -7);

    // Outputs with offsets a (rp 1, 3, 5) and gains c (rp 2, 4, 6); P = -3 W
    // (V = 3, I = 1, convention 1), activity 9.
    double act = 9;
    I = 1;
    V = 3;
    // Indexed by computation, with entry 0 unused. Computations 1 to 3 take power, positive power
    // and negative power with offset and gain rp 1, 2. Computations 4 to 6 take the sum, positive
    // and negative energy with rp 3, 4, so computation 4 gives (30 - 10 - 3) * 4 = 68. Computation
    // 7 takes the activity with rp 5, 6: (9 - 5) * 6 = 24.
    const double expected[8] = {0, (-3 - 1) * 2, (0 - 1) * 2, (-3 - 1) * 2, (30 - 10 - 3) * 4.0, (30 - 3) * 4.0,
                                (-10 - 3) * 4.0, (9 - 5) * 6.0};
    for (int comp = 1; comp <= 7; ++comp) {
        // The second entry selects sign convention 1, so P = -3 W as stated above.
        int iq[2] = {comp, 1}, zero = 0;
        EXPECT_EQ(ebpot1_output_(&instance, &I, &V, &enpos, &enneg, &act, rp, iq, &zero), expected[comp])
            << "computation " << comp;
    }
}

// The rows cover a valid set, both initial energies with the wrong sign, a negative activity gain,
// computation 7 without an activity state, and two option indices out of range. Where one row
// breaks several rules, the messages come out in the order shown.
TEST_F(EbTest, PowerSensorInitialiserChecks) {
    struct Case {
        int comp, sign;
        double enpos, enneg, gain;
        bool activity;
        std::string text;
    } cases[] = {
        {4, 1, 0, 0, 1, false, ""},
        {5, 1, -1, 1, 1, false,
         "\ninitial value of positive energy must be > 0\n\ninitial value of negative energy must be < 0\n"},
        {7, 1, 0, 0, -1, true, "\nactivity gain for signal output must be > 0\n"},
        {7, 1, 0, 0, 1, false, "\nactivity state variable is missing: output computation 7 requires it.\n"},
        {8, 3, 0, 0, 1, false,
         "\noutput computation must be in range [1..7].\n\nsign convention: positive from must be in range [1..2].\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearText();
        int instance = 2, ip[2] = {c.comp, c.sign};
        double rp[6] = {0, 1, 0, 1, 0, c.gain}, act = 0;
        double enpos = c.enpos, enneg = c.enneg;
        // The activity state is passed as null when the row has none, which computation 7 refuses.
        const int st =
            FatalStatus([&] { ebpot1in_(&instance, rp, ip, &enpos, &enneg, c.activity ? &act : nullptr); });
        if (c.text.empty()) {
            EXPECT_EQ(st, -999);
            EXPECT_EQ(Err(), "");
        } else {
            EXPECT_EQ(st, 1);
            EXPECT_EQ(Err(), c.text + "\nFatal error in EBPOT1 instance 2.\nTerminating the program.\n");
        }
    }
}

// U = v3 - v1 = 3 V. Convention 2 negates it before the offset and gain: (-3 - 0.5) * 10 = -35.
// Convention 1 gives 25.
TEST_F(EbTest, VoltmeterTransducerAndCurrentSource) {
    int instance = 1, ip[1] = {2};
    double rp[2] = {0.5, 10}, v1 = 1, v3 = 4, vsig, U;
    ebvt01_(&instance, &v1, &vsig, &v3, &U, rp, ip);
    EXPECT_EQ(U, 3);
    EXPECT_EQ(vsig, (-3 - 0.5) * 10);
    ip[0] = 1;
    ebvt01_(&instance, &v1, &vsig, &v3, &U, rp, ip);
    EXPECT_EQ(vsig, (3 - 0.5) * 10);

    double rs[1] = {0}, i1 = 2.5, I = 0;
    for (int conv : {1, 2}) {
        ip[0] = conv;
        ebct10in_(&instance, rp, ip, rs, &U);
        EXPECT_EQ(rs[0], conv == 1 ? 1.0 : -1.0);
    }
    ebct10_(&instance, &i1, &v3, &I, rp, ip, rs);
    EXPECT_EQ(I, 2.5);

    // ebas03_ sets U = v2 - v1 = 6 V and passes the command through as the current.
    double v2 = 7, cmd = -3;
    ebas03_(&instance, &v1, &v2, &cmd, &U, &I);
    EXPECT_EQ(U, 6);
    EXPECT_EQ(I, -3);

    // Convention 3 is out of range for both initialisers. Err is not cleared between the two
    // calls, so the expected text holds both messages in call order.
    ip[0] = 3;
    EXPECT_EQ(FatalStatus([&] { ebvt01in_(&instance, rp, ip, &v1, &v1, &v1); }), 1);
    EXPECT_EQ(FatalStatus([&] { ebct10in_(&instance, rp, ip, rs, &U); }), 1);
    EXPECT_EQ(Err(),
              "\nsign convention: positive pin must be in range [1..2].\n"
              "\nFatal error in EBVT01 instance 1.\nTerminating the program.\n"
              "\nsign convention: positive from must be in range [1..2].\n"
              "\nFatal error in EBCT10 instance 1.\nTerminating the program.\n");
}
