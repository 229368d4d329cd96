// The thermal network: capacity THC000, conduction THCD00, a two-capacity
// network against its closed form, and the temperature source's check.
#include <cmath>
#include <string>
#include <vector>

#include "th_solid_fixture.h"
#include "submodels/thermal_signal/thermal_network.h"

using zeltest::FatalStatus;
using zeltest::SolidTest;

namespace {

const double kTwoPi = 2 * M_PI;

// One THC000 instance with its arguments; material 4 has density 1663 and
// cp 1300 (the given "cell" constants), material 2 cp 900.
struct Capacity {
    int instance = 1;
    double rp[3] = {2.0, 0.0, 0.0};   // mass, volume, stored energy
    int ip[3] = {2, 1, 1};             // index, energy option, mass or volume
    int is[1] = {0};
    void* ps[2] = {nullptr, nullptr};
    double t1 = 20, dt1 = -1, q[4] = {0, 0, 0, 0}, se = -7, power = -7, calcmass = -7, x = -7;
    int wantAbs = 0, wantNet = 0;
    double absQ = -7, netQ = -7;
    bool nullWanted = true;

    int Init() {
        return FatalStatus([&] { thc000in_(&instance, rp, ip, is, ps, &t1, nullptr, nullptr); });
    }
    int Run() {
        return FatalStatus([&] {
            thc000_(&instance, &t1, &dt1, &q[0], &q[1], &q[2], &q[3], &se, nullWanted ? nullptr : &wantAbs,
                    nullWanted ? nullptr : &absQ, &power, nullWanted ? nullptr : &wantNet,
                    nullWanted ? nullptr : &netQ, &calcmass, &x, rp, ip, is, ps);
        });
    }
    ~Capacity() { thc000end_(&instance, rp, ip, is, ps, &t1, nullptr, nullptr); }
};

struct Conduction {
    int instance = 1;
    double rp[13] = {500, 1, 1, 500, 0, 10, 5, 10, 1, 1, 9, 8, 6.5};
    int ip[4] = {1, 2, 2, 2};
    void* ps[2] = {nullptr, nullptr};
    double dh1 = -7, t1 = 0, t2 = 0, lambda = -7, lambda1 = -7, lambda2 = -7;

    int Init() { return FatalStatus([&] { thcd00in_(&instance, rp, ip, ps); }); }
    void Run() { thcd00_(&instance, &dh1, &t1, &t2, &lambda, &lambda1, &lambda2, rp, ip, ps); }
    const double* G() const { return static_cast<const double*>(ps[1]); }
    ~Conduction() { thcd00end_(&instance, rp, ip, ps); }
};

class NetworkTest : public SolidTest {
public:
    void SetUp() override {
        SolidTest::SetUp();
        ASSERT_EQ(Constants(4, 1663, 1300, 1.1), 0);
        ASSERT_EQ(Constants(2, 2700, 900, 200), 0);
    }
};

}  // namespace

TEST_F(NetworkTest, CapacityMassFromVolumeAndDerivative) {
    Capacity c;
    c.ip[0] = 4;
    c.ip[2] = 2;
    c.rp[1] = 2e-4;
    ASSERT_EQ(c.Init(), -999) << Err();
    int index = 4;
    EXPECT_DOUBLE_EQ(get_solidmass_(&index), 2e-4 * 1663);
    SetPrinting(true);
    ASSERT_EQ(c.Run(), -999);
    EXPECT_DOUBLE_EQ(c.calcmass, 2e-4 * 1663);
    EXPECT_EQ(c.x, 1.0);

    // Given mass 2 kg of cp 900: (10 - 4) W / (2 * 900) J/K.
    Capacity d;
    d.q[0] = 10;
    d.q[1] = -4;
    ASSERT_EQ(d.Init(), -999);
    ASSERT_EQ(d.Run(), -999);
    EXPECT_DOUBLE_EQ(d.dt1, 6.0 / 1800);
    EXPECT_EQ(d.calcmass, -7);     // mass given: not written
    EXPECT_EQ(d.power, -7);        // no power outputs asked
    SetOutputBits(2);
    ASSERT_EQ(d.Run(), -999);
    EXPECT_EQ(d.power, 6.0);
    EXPECT_EQ(d.absQ, -7);         // null wanted flags: nothing behind them touched
    d.nullWanted = false;
    d.wantAbs = 1;
    d.q[1] = -14;
    ASSERT_EQ(d.Run(), -999);
    EXPECT_EQ(d.absQ, 4.0);
    EXPECT_EQ(d.netQ, -7);
}

// se = m (h(T) - h(T0)) with h = cp T: 2 kg * 900 * (35 - 20) = 27000 J.
TEST_F(NetworkTest, CapacityStoredEnergy) {
    Capacity c;
    c.ip[1] = 2;
    ASSERT_EQ(c.Init(), -999);
    double total = -1;
    int index = 2;
    SetFirstCall(true);
    thinit_energy_(&total, &index);
    ASSERT_EQ(c.Run(), -999);
    EXPECT_NEAR(c.se, 0.0, 1e-9);
    c.t1 = 35;
    SetFirstCall(false);
    thinit_energy_(&total, &index);
    ASSERT_EQ(c.Run(), -999);
    EXPECT_NEAR(c.se, 27000, 1e-9);
    EXPECT_NEAR(total, 27000, 1e-9);
}

TEST_F(NetworkTest, CapacityInitialisationErrors) {
    struct Case {
        const char* name;
        double rp0, rp1, t1;
        int ip0, ip1, ip2;
        std::string text;
    } cases[] = {
        {"mass", 0, 0, 20, 2, 1, 1, "\nmass of material must be > 0 \n"},
        {"volume", 1, -1, 20, 2, 1, 2, "\nvolume of material must be > 0 \n"},
        {"absolute zero", 1, 0, -273.15, 2, 1, 1, "\nmaterial temperature below absolute zero \n"},
        {"index", 1, 0, 20, 100, 1, 1,
         "\nSolid with index 100 is not set.\nsolid type index must be in range [1..99].\n"},
        {"energy", 1, 0, 20, 2, 3, 1, "\nadding energy state variable must be in range [1..2].\n"},
        {"mass or volume", 1, 0, 20, 2, 1, 0, "\nmass or volume must be in range [1..2].\n"},
        {"missing material", 1, 0, 20, 9, 1, 1, "\nSolid with index 9 is not set."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClearText();
        Capacity c;
        c.rp[0] = k.rp0;
        c.rp[1] = k.rp1;
        c.t1 = k.t1;
        c.ip[0] = k.ip0;
        c.ip[1] = k.ip1;
        c.ip[2] = k.ip2;
        EXPECT_EQ(c.Init(), 1);
        EXPECT_EQ(Err(), k.text + "\nFatal error in THC000 instance 1.\nTerminating the program.\n");
        EXPECT_EQ(c.ps[0], nullptr);
    }
}

// Density T: 0 at 0 degC, clamped; the mass 0 stops the first evaluation.
TEST_F(NetworkTest, CapacityOfZeroMassStopsInsteadOfAnInfiniteDerivative) {
    ASSERT_EQ(Texts(6, "T", "1000", "1"), 0);
    SetFlag(0);
    Capacity c;
    c.ip[0] = 6;
    c.ip[2] = 2;
    c.rp[1] = 1e-3;
    c.t1 = 0;
    EXPECT_EQ(c.Init(), -999);
    EXPECT_NE(Err().find("\nWarning in THC000 instance 1.\n"), std::string::npos);
    c.q[0] = 5;
    EXPECT_EQ(c.Run(), 1);
    EXPECT_TRUE(std::isfinite(c.dt1));
    EXPECT_NE(Err().find("\nFatal error in THC000 instance 1.\nTerminating the program.\n"), std::string::npos);
}

TEST_F(NetworkTest, ConductionSettingsAndConversion) {
    Conduction c1;  // 500 mm2 at 500 W/m2/K: 0.25 W per degC
    ASSERT_EQ(c1.Init(), -999);
    EXPECT_EQ(c1.rp[0], 500e-6);
    EXPECT_EQ(c1.rp[5], 0.01);
    c1.t1 = 10;
    c1.t2 = 14;
    c1.Run();
    EXPECT_DOUBLE_EQ(c1.dh1, 1.0);
    EXPECT_EQ(c1.lambda, -7);
    EXPECT_EQ(c1.lambda1, -7);
    EXPECT_EQ(c1.lambda2, -7);
    c1.Run();
    EXPECT_EQ(c1.rp[0], 500e-6);  // converted once, at initialisation

    Conduction c3;  // L 10, Di 5, De 10 mm, material 2 (lambda 200)
    c3.ip[0] = 3;
    ASSERT_EQ(c3.Init(), -999);
    EXPECT_DOUBLE_EQ(c3.G()[0], kTwoPi * 0.01 / std::log(2.0));
    c3.t2 = 1;
    c3.Run();
    EXPECT_EQ(c3.lambda, 200);
    EXPECT_DOUBLE_EQ(c3.dh1, 200 * kTwoPi * 0.01 / std::log(2.0));

    Conduction c6;  // d1 9, dc 8, d2 6.5 mm, L 10 mm
    c6.ip[0] = 6;
    c6.ip[3] = 4;
    ASSERT_EQ(c6.Init(), -999);
    const double f1 = std::log(9.0 / 8.0) / (kTwoPi * 0.01), f2 = std::log(8.0 / 6.5) / (kTwoPi * 0.01);
    // The ratios of converted diameters differ from 9/8 and 8/6.5 in the last bits.
    EXPECT_NEAR(c6.G()[1], f1, 1e-14);
    EXPECT_NEAR(c6.G()[2], f2, 1e-14);
    c6.t2 = 3;
    c6.Run();
    EXPECT_NEAR(c6.dh1, 3 / (f1 / 200 + f2 / 1.1), 1e-12);

    Conduction c2;  // plane wall: 200 W/m/K * 500e-6 m2 / 1e-3 m = 100 W/K
    c2.ip[0] = 2;
    ASSERT_EQ(c2.Init(), -999);
    c2.t2 = 0.5;
    c2.Run();
    EXPECT_DOUBLE_EQ(c2.dh1, 50.0);
    SetFlag(0);  // past the domain maximum (660 degC): the warning line
    c2.t1 = c2.t2 = 700;
    c2.Run();
    EXPECT_NE(Err().find("\nWarning in THCD00 instance 1.\n"), std::string::npos);

    Conduction c4;  // shape factor 0: accepted, no heat flow
    c4.ip[0] = 4;
    c4.rp[2] = 0;
    ASSERT_EQ(c4.Init(), -999);
    c4.t2 = 50;
    c4.Run();
    EXPECT_EQ(c4.dh1, 0.0);

    Conduction c5;  // two plane materials: e1 = e2 = 1 mm, A = 500 mm2, Rc 0
    c5.ip[0] = 5;
    c5.ip[3] = 4;
    ASSERT_EQ(c5.Init(), -999);
    c5.t2 = 1;
    c5.Run();
    EXPECT_DOUBLE_EQ(c5.dh1, 1 / (1e-3 / (200 * 5e-4) + 1e-3 / (1.1 * 5e-4)));
}

TEST_F(NetworkTest, ConductionChecksAllRunBeforeTheStop) {
    const std::string fatal = "\nFatal error in THCD00 instance 1.\nTerminating the program.\n";
    Conduction a;  // setting 1 with all three indices 0
    a.ip[1] = a.ip[2] = a.ip[3] = 0;
    EXPECT_EQ(a.Init(), 1);
    EXPECT_EQ(Err(),
              "\nsolid type index must be in range [1..99].\n"
              "\nsolid type index for material at port 1 must be in range [1..99].\n"
              "\nsolid type index for material at port 2 must be in range [1..99].\n" + fatal);
    EXPECT_EQ(a.rp[0], 500);  // nothing converted

    ClearText();
    Conduction b;  // d1 = dc = 8 is not monotonous; setting 6 with Rc < 0
    b.ip[0] = 6;
    b.rp[10] = 8;
    b.rp[4] = -1;
    EXPECT_EQ(b.Init(), 1);
    EXPECT_EQ(Err(),
              "\ncontact thermal resistance must be positive.\n"
              "\n diameter at temperature point for material at port 1, diameter at contact and diameter at "
              "temperature for material at port 2 must be monotonous (either diam1 < diamCt < diam2 or diam1 > "
              "diamCt > diam2).\n" + fatal);

    ClearText();
    Conduction c;
    c.ip[0] = 3;
    c.rp[7] = 5;
    EXPECT_EQ(c.Init(), 1);
    EXPECT_EQ(Err(), "\nexternal diameter (5.000000) must be > internal diameter (5.000000) \n" + fatal);

    ClearText();
    Conduction d;
    d.ip[0] = 7;
    EXPECT_EQ(d.Init(), 1);
    EXPECT_EQ(Err(), "\nsetting must be in range [1..6].\n" + fatal);
}

// Two capacities C1 = 2*900, C2 = 4*900 J/K joined by G = 0.25 W/K relax
// with time constant C1 C2 / (G (C1 + C2)) = 4800 s and keep C1 T1 + C2 T2.
TEST_F(NetworkTest, TwoCapacitiesRelaxWithTheClosedFormTimeConstant) {
    Capacity a, b;
    a.t1 = 80;
    b.t1 = 20;
    b.rp[0] = 4;
    b.instance = 2;
    ASSERT_EQ(a.Init(), -999);
    ASSERT_EQ(b.Init(), -999);
    Conduction g;
    ASSERT_EQ(g.Init(), -999);
    const double C1 = 1800, C2 = 3600, tau = C1 * C2 / (0.25 * (C1 + C2));
    const double energy = C1 * a.t1 + C2 * b.t1, mean = energy / (C1 + C2);
    auto deriv = [&](double T1, double T2, double* d1, double* d2) {
        a.t1 = T1;
        b.t1 = T2;
        g.t1 = T1;
        g.t2 = T2;
        g.Run();
        a.q[0] = g.dh1;   // heat into capacity 1 at its port
        b.q[0] = -g.dh1;  // the in-line sign reversal at port 2
        a.Run();
        b.Run();
        *d1 = a.dt1;
        *d2 = b.dt1;
    };
    double T1 = 80, T2 = 20;
    const double h = 10, tEnd = 4800;
    for (double t = 0; t < tEnd - 1e-9; t += h) {  // classical fourth-order Runge-Kutta
        double k1[2], k2[2], k3[2], k4[2];
        deriv(T1, T2, &k1[0], &k1[1]);
        deriv(T1 + h / 2 * k1[0], T2 + h / 2 * k1[1], &k2[0], &k2[1]);
        deriv(T1 + h / 2 * k2[0], T2 + h / 2 * k2[1], &k3[0], &k3[1]);
        deriv(T1 + h * k3[0], T2 + h * k3[1], &k4[0], &k4[1]);
        T1 += h / 6 * (k1[0] + 2 * k2[0] + 2 * k3[0] + k4[0]);
        T2 += h / 6 * (k1[1] + 2 * k2[1] + 2 * k3[1] + k4[1]);
    }
    EXPECT_NEAR(T1 - T2, 60 * std::exp(-tEnd / tau), 1e-8);
    EXPECT_NEAR(C1 * T1 + C2 * T2, energy, 1e-8 * energy);
    EXPECT_NEAR(T1, mean + 60 * std::exp(-1.0) * C2 / (C1 + C2), 1e-8);
}

TEST_F(NetworkTest, TemperatureSourceAtAbsoluteZero) {
    int instance = 3;
    double t = -273.15;
    EXPECT_EQ(FatalStatus([&] { thts1in_(&instance, &t); }), 1);
    EXPECT_EQ(Err(),
              "\ntemperature at port 1 below absolute zero !\n\nFatal error in THTS1 instance 3.\n"
              "Terminating the program.\n");
    ClearText();
    t = -273.14;
    EXPECT_EQ(FatalStatus([&] { thts1in_(&instance, &t); }), -999);
    EXPECT_EQ(Err(), "");
}
