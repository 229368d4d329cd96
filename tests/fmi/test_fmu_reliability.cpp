// The battery-module unit under an importer's demands: an orderly stop by the
// model, directional derivatives against central differences, two instances
// side by side.
#ifdef ZEL_MORVELLAN_UNIT
#include <complex>

#include "tests/fmi/morvellan_fixture.h"

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr,
                       double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr, double* work,
                       const int* lwork, int* info);

namespace {

using namespace morvtest;

// The table block's out-of-range action set to 4 (message and orderly stop)
// and its input, the reset integrator's output, driven past the profile's
// last abscissa (600 s) by a gain of 50: the first status other than OK is
// Discard, the unit then asks to terminate, and no later call hands out
// values as if they were sound.
TEST_F(MorvellanTest, OrderlyStopGivesDiscardThenTerminate) {
    Component a(lib);
    ASSERT_TRUE(a.Instantiate(resources.path));
    ASSERT_TRUE(a.Initialise([](Component& c) {
        return c.SetInt(Ref("SIGFXA01_1.outOfRangeAction"), 4) == fmi2OK &&
               c.SetReal(Ref("RIN00_1.k"), 50.0) == fmi2OK;
    })) << a.Errors();
    fmi2Status s = fmi2OK;
    while (s == fmi2OK && !a.ended && a.t < 30.0) s = a.Step(kStep);
    // 600 s of input at 50 per second: reached between 11.99 and 12.01 s.
    EXPECT_NEAR(a.t, 12.0, 0.02);
    EXPECT_TRUE(s == fmi2Discard || a.ended) << a.All();
    bool sawDiscard = false, sawMessage = false;
    for (const LogRecord& r : a.log.records) {
        sawDiscard |= r.status == fmi2Discard;
        sawMessage |= r.message.find("is out of bounds in SIGFXA01 instance 1") != std::string::npos;
        EXPECT_TRUE(r.status != fmi2Error && r.status != fmi2Fatal) << r.message;
    }
    EXPECT_TRUE(sawDiscard) << a.All();
    EXPECT_TRUE(sawMessage) << a.All();
    // After the stop: event iteration says terminate; derivatives and outputs
    // are never OK again.
    if (!a.ended) {
        fmi2EventInfo info{};
        lib.EnterEventMode(a.c);
        lib.NewDiscreteStates(a.c, &info);
        EXPECT_TRUE(info.terminateSimulation);
    }
    std::vector<double> d(kNx);
    EXPECT_NE(lib.GetDerivatives(a.c, d.data(), d.size()), fmi2OK);
    const fmi2ValueReference out = VrOf(2, 0);
    double y = 0.0;
    EXPECT_NE(lib.GetReal(a.c, &out, 1, &y), fmi2OK);
}

// Directional derivatives agree with central differences of the derivatives
// and outputs for every state and input seed, after initialisation, in the
// middle of the mission and just after an event.  Tolerance: the check's
// relative 1e-4 with steps of 1e-6 (relative): the central difference's
// truncation error is of order h^2 times the third derivative and its
// rounding error of order 1e-16/1e-6 = 1e-10 relative, both far below it;
// a wrong column (a missing coupling, a wrong sign) is off by order 1.
// (That a second Jacobian reuses the linearisation is counted in
// tests/fmi/morvellan, where the component's evaluation count can be read.)
TEST_F(MorvellanTest, DirectionalDerivativesAgreeWithCentralDifferences) {
    Component a(lib);
    ASSERT_TRUE(a.Instantiate(resources.path));
    ASSERT_TRUE(a.Initialise()) << a.Errors();
    std::vector<fmi2ValueReference> unknowns, knowns;
    for (int i = 0; i < kNx; ++i) unknowns.push_back(VrOf(7, i));
    for (int i = 0; i < kNy; ++i) unknowns.push_back(VrOf(2, i));
    for (int i = 0; i < kNx; ++i) knowns.push_back(VrOf(6, i));
    for (int i = 0; i < kNu; ++i) knowns.push_back(VrOf(1, i));

    auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        const double err = zelimport::CheckDirectionalDerivatives(lib, a.c, kNx, kNu, kNy);
        EXPECT_GE(err, 0.0) << a.Errors();
        EXPECT_LE(err, 1e-4);
        // Every value read afterwards is the one read before the check.
        std::vector<double> before(kNx + kNy), after(kNx + kNy);
        ASSERT_EQ(lib.GetReal(a.c, unknowns.data(), unknowns.size(), before.data()), fmi2OK);
        std::vector<double> col(kNx + kNy);
        const double seed = 1.0;
        for (fmi2ValueReference k : knowns)
            ASSERT_EQ(lib.GetDirectionalDerivative(a.c, unknowns.data(), unknowns.size(), &k, 1, &seed, col.data()),
                      fmi2OK);
        ASSERT_EQ(lib.GetReal(a.c, unknowns.data(), unknowns.size(), after.data()), fmi2OK);
        EXPECT_EQ(before, after);
    };
    check("after initialisation");
    const double middle = kSanitized ? 5.0 : 50.0;
    while (a.t < middle - kStep / 2) ASSERT_EQ(a.Step(kStep), fmi2OK) << a.Errors();
    check("mid-mission");
    const int events = a.events;
    while (a.events == events && a.t < middle + 50.0) ASSERT_EQ(a.Step(kStep), fmi2OK) << a.Errors();
    ASSERT_GT(a.events, events);
    check("just after an event");
}

// The outputs and states of a run with the given global parameters, one
// snapshot per second.
using Trajectory = std::vector<std::vector<double>>;
struct Globals {
    double Cn, Tamb, SOCinit;
};
bool SetGlobals(Component& c, const Globals& g) {
    return c.SetReal(Ref("Cn"), g.Cn) == fmi2OK && c.SetReal(Ref("Tamb"), g.Tamb) == fmi2OK &&
           c.SetReal(Ref("SOCinit"), g.SOCinit) == fmi2OK;
}

// Two instances with different capacity, ambient temperature and initial
// state of charge, stepped alternately: each equals its own run alone to the
// last bit, the two differ, and freeing one mid-run leaves the other as it
// would be alone.
TEST_F(MorvellanTest, TwoInstancesSteppedAlternatelyMatchTheirRunsAlone) {
    const double end = kSanitized ? 10.0 : 100.0;
    const int perSnapshot = static_cast<int>(std::lround(1.0 / kStep));
    const Globals ga{40.0, 30.0, 60.0}, gb{45.0, 15.0, 85.0};
    auto start = [&](Component& c, const Globals& g, const char* name) {
        EXPECT_TRUE(c.Instantiate(resources.path, name));
        EXPECT_TRUE(c.Initialise([&](Component& x) { return SetGlobals(x, g); })) << c.Errors();
    };
    auto alone = [&](const Globals& g) {
        Component c(lib);
        start(c, g, "alone");
        Trajectory t{c.Snapshot()};
        for (int k = 1; c.t < end - kStep / 2; ++k) {
            EXPECT_EQ(c.Step(kStep), fmi2OK) << c.Errors();
            if (k % perSnapshot == 0) t.push_back(c.Snapshot());
        }
        return t;
    };
    const Trajectory aAlone = alone(ga), bAlone = alone(gb);
    ASSERT_EQ(aAlone.size(), static_cast<size_t>(end) + 1);
    EXPECT_NE(aAlone, bAlone);

    for (bool freeMidway : {false, true}) {
        SCOPED_TRACE(freeMidway ? "second instance freed midway" : "both to the end");
        auto a = std::make_unique<Component>(lib), b = std::make_unique<Component>(lib);
        start(*a, ga, "a");
        start(*b, gb, "b");
        Trajectory ta{a->Snapshot()}, tb{b->Snapshot()};
        for (int k = 1; a->t < end - kStep / 2; ++k) {
            ASSERT_EQ(a->Step(kStep), fmi2OK) << a->Errors();
            if (b) {
                ASSERT_EQ(b->Step(kStep), fmi2OK) << b->Errors();
            }
            if (k % perSnapshot == 0) {
                ta.push_back(a->Snapshot());
                if (b) tb.push_back(b->Snapshot());
            }
            if (freeMidway && b && a->t >= end / 2) b.reset();
        }
        EXPECT_TRUE(ta == aAlone);
        if (!freeMidway) {
            EXPECT_TRUE(tb == bAlone);
        }
    }
}

// The eigenvalues of A = d(der x)/dx at the component's point, from the
// directional derivatives (LAPACK's dgeev).
std::vector<std::complex<double>> Eigenvalues(zelimport::Fmi2Library& lib, Component& a) {
    std::vector<fmi2ValueReference> ders;
    for (int i = 0; i < kNx; ++i) ders.push_back(VrOf(7, i));
    std::vector<double> A(kNx * kNx), col(kNx);
    const double seed = 1.0;
    for (int j = 0; j < kNx; ++j) {
        const fmi2ValueReference state = VrOf(6, j);
        EXPECT_EQ(lib.GetDirectionalDerivative(a.c, ders.data(), ders.size(), &state, 1, &seed, col.data()), fmi2OK);
        std::copy(col.begin(), col.end(), A.begin() + j * kNx);   // column-major
    }
    std::vector<double> wr(kNx), wi(kNx), work(8 * kNx);
    const int n = kNx, lwork = 8 * kNx, one = 1;
    int info = 0;
    double dummy = 0.0;
    dgeev_("N", "N", &n, A.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
    std::vector<std::complex<double>> out;
    for (int i = 0; i < kNx; ++i) out.emplace_back(wr[i], wi[i]);
    return out;
}

// The main job's fixed step of 0.01 s. Forward Euler is stable while
// |1 + h*lambda| <= 1 for every eigenvalue lambda of A with a negative real
// part: at several points of the mission this holds even for 1.6 times the
// step (the stiffest modes, near -100 to -113 1/s, put the limit at about
// 0.018 s). The few eigenvalues with a real part of 0 or above are slow
// (|h*lambda| <= 1e-4), where Euler follows exp(h*lambda) to second order.
// And halving the step changes the states over a window by less than the
// stated tolerances: 1e-3 % of state of charge, 1e-3 V, 1e-3 degC.
TEST_F(MorvellanTest, FixedStepIsStableWithMarginAndConverged) {
    constexpr double kMargin = 1.6;
    Component a(lib);
    ASSERT_TRUE(a.Instantiate(resources.path));
    ASSERT_TRUE(a.Initialise()) << a.Errors();
    const double points[] = {0.0, kSanitized ? 5.0 : 200.0, kSanitized ? 10.0 : 400.0};
    double stiffest = 0.0;
    for (double tp : points) {
        while (a.t < tp - kStep / 2) ASSERT_EQ(a.Step(kStep), fmi2OK) << a.Errors();
        for (const std::complex<double>& l : Eigenvalues(lib, a)) {
            stiffest = std::max(stiffest, std::abs(l));
            if (l.real() < 0.0) {
                EXPECT_LE(std::abs(1.0 + kMargin * kStep * l), 1.0) << "t=" << tp << " lambda=" << l;
            } else {
                EXPECT_LE(kStep * std::abs(l), 1e-4) << "t=" << tp << " lambda=" << l;
            }
        }
    }
    EXPECT_GT(stiffest, 50.0);   // the measurement filters' modes are there

    const double window = kSanitized ? 5.0 : 50.0;
    Component h(lib), half(lib);
    ASSERT_TRUE(h.Instantiate(resources.path, "h"));
    ASSERT_TRUE(half.Instantiate(resources.path, "half"));
    ASSERT_TRUE(h.Initialise() && half.Initialise());
    while (h.t < window - kStep / 2) ASSERT_EQ(h.Step(kStep), fmi2OK) << h.Errors();
    while (half.t < window - kStep / 4) ASSERT_EQ(half.Step(kStep / 2), fmi2OK) << half.Errors();
    const auto& md = Description();
    double worst[3] = {0, 0, 0};
    for (const zelimport::ScalarVariable& v : md.variables) {
        if ((v.vr >> 27) != 6) continue;
        const int kind = v.unit == "%" ? 0 : v.unit == "V" ? 1 : v.unit == "degC" ? 2 : -1;
        const double d = std::fabs(h.Real(v.vr) - half.Real(v.vr));
        if (kind >= 0) worst[kind] = std::max(worst[kind], d);
    }
    printf("half-step differences after %g s: %.3g %%, %.3g V, %.3g degC\n", window, worst[0], worst[1], worst[2]);
    EXPECT_LE(worst[0], 1e-3);
    EXPECT_LE(worst[1], 1e-3);
    EXPECT_LE(worst[2], 1e-3);
}

// The ambient exchange switched, before initialisation, from the imposed
// coefficient with constant properties to a flat plate in moist air (the
// moist-air library's set-up, humidity and transport paths): the unit
// initialises, 10 s of the mission stay finite without an Error or Fatal
// message, and the instance frees cleanly (leaks show under the sanitizers).
// Expected ranges: air's Prandtl number is about 0.71 near room temperature
// (Incropera, Table A.4), and free convection in gases gives 2 to 25 W/m2/K
// (Incropera, Table 1.1), far below the imposed 1000 W/m2/K replaced.
TEST_F(MorvellanTest, AmbientExchangeInMoistAirRunsFinite) {
    Component a(lib);
    ASSERT_TRUE(a.Instantiate(resources.path));
    ASSERT_TRUE(a.Initialise([](Component& c) {
        return c.SetInt(Ref("THGCV0_1.calcType"), 1) == fmi2OK && c.SetInt(Ref("THGCV0_1.fluidProps"), 1) == fmi2OK;
    })) << a.Errors();
    fmi2Status s = fmi2OK;
    while (s == fmi2OK && !a.ended && a.t < 10.0 - kStep / 2) s = a.Step(kStep);
    ASSERT_EQ(s, fmi2OK) << a.Errors();
    EXPECT_FALSE(a.ended) << a.All();
    EXPECT_NEAR(a.t, 10.0, 1e-9);
    for (double v : a.Snapshot()) EXPECT_TRUE(std::isfinite(v));
    for (const char* name : {"THGCV0_1.dh1", "THGCV0_1.Gr", "THGCV0_1.NuFree"})
        EXPECT_TRUE(std::isfinite(a.Real(Ref(name)))) << name;
    EXPECT_NEAR(a.Real(Ref("THGCV0_1.Pr")), 0.71, 0.03);
    const double h = a.Real(Ref("THGCV0_1.hconv"));
    EXPECT_GE(h, 0.0);
    EXPECT_LE(h, 25.0);
    EXPECT_EQ(a.Errors(), "");
    a.Free();
}

}  // namespace
#endif
