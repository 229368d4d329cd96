// The battery-module unit as a parallel co-simulation uses it: one instance
// per thread, each with its own resources folder and through its own short
// mission with directional derivatives, several rounds, and every message at
// the logger of the instance that printed it.
#if defined(ZEL_MORVELLAN_UNIT) && defined(ZEL_MORVELLAN_FMU)
#include <thread>

#include "tests/fmi/morvellan_fixture.h"

namespace {

using namespace morvtest;

constexpr int kThreads = 8;

// Global parameters of instance k: each instance runs its own case.
struct Case {
    double Cn, Tamb, SOCinit;
};
Case CaseOf(int k) { return {40.0 + k, 15.0 + 2.0 * k, 55.0 + 4.0 * k}; }

// One instance runs with layout settings other than the compiled ones (a
// Warburg diffusion, a charge transfer, an ageing form and the sensor's first
// output form, each a value the description allows), beside instances with
// the compiled ones: its settings live in its own parameter slices.
constexpr int kLayoutInstance = 3;
const std::pair<const char*, int> kLayoutSettings[] = {
    {"ESSBATCA01_2.diffModel", 4}, {"ESSBATCA01_7.ctModel", 1}, {"ESSBATCA01_4.agingModel", 2},
    {"EBPOT1_1.outputCalc", 1}};

struct Mission {
    // Outputs, states, the directional derivative along the first state and
    // every Real variable, one record per half second.
    std::vector<std::vector<double>> snapshots;
    std::string failure;                          // empty when every call was OK
    std::string misrouted;                        // records that name another instance
    int instantiations = 0;                       // "Instantiating a system" lines received
};

// The outputs, states, directional derivative and Real variables now.
std::vector<double> Record(Component& c, std::string& failure) {
    std::vector<double> v = c.Snapshot(), d;
    if (c.DirectionalDerivative(&d) != fmi2OK) failure = "directional derivative failed:\n" + c.Errors();
    const std::vector<double> in = c.Internals();
    v.insert(v.end(), d.begin(), d.end());
    v.insert(v.end(), in.begin(), in.end());
    return v;
}

// Instantiate (debug logging on, so that the runtime's progress lines reach
// the logger), initialise with the case's global parameters, step, free.
Mission RunMission(zelimport::Fmi2Library& lib, const std::string& resources, int k, double end) {
    Mission m;
    const std::string name = "inst" + std::to_string(k);
    const Case g = CaseOf(k);
    {
        Component c(lib);
        if (!c.Instantiate(resources, name.c_str(), true)) {
            m.failure = "instantiation failed";
            return m;
        }
        const bool ok = c.Initialise([&](Component& x) {
            bool set = x.SetReal(Ref("Cn"), g.Cn) == fmi2OK && x.SetReal(Ref("Tamb"), g.Tamb) == fmi2OK &&
                       x.SetReal(Ref("SOCinit"), g.SOCinit) == fmi2OK;
            if (k == kLayoutInstance)
                for (const auto& [setting, value] : kLayoutSettings) set = set && x.SetInt(Ref(setting), value) == fmi2OK;
            return set;
        });
        if (!ok) {
            m.failure = "initialisation failed:\n" + c.All();
            return m;
        }
        m.snapshots.push_back(Record(c, m.failure));
        const int perSnapshot = static_cast<int>(std::lround(0.5 / kStep));
        for (int s = 1; c.t < end - kStep / 2; ++s) {
            if (c.Step(kStep) != fmi2OK) {
                m.failure = "step failed at t = " + std::to_string(c.t) + ":\n" + c.Errors();
                return m;
            }
            if (s % perSnapshot == 0) m.snapshots.push_back(Record(c, m.failure));
        }
        c.Free();
        for (const LogRecord& r : c.log.records) {
            if (r.instance != name) m.misrouted += r.instance + ": " + r.message + "\n";
            if (r.message.find("Instantiating a system with 41 unknowns.") != std::string::npos) ++m.instantiations;
        }
    }
    return m;
}

// Eight threads, each with its own instance, case and resources folder (a
// copy of the package whose power profile is scaled by 1 + k/8), two rounds,
// started cold (the unit's first instances are those of the threads): every
// trajectory, directional derivative and internal variable equals the same
// case run alone afterwards to the last bit, and each instance's logger
// receives its own runtime lines and nobody else's.  Before instances were
// kept apart, two threads were enough to corrupt the heap (AddressSanitizer:
// double free in the expression store); later, one instance's directional
// derivative changed the internal variables of another, and an instance
// initialised while another lived ran on the other's profile.  One instance
// runs with layout settings other than the compiled ones.
TEST(MorvellanThreads, EightThreadsWithTheirOwnInstancesMatchSoloRuns) {
    const double end = kSanitized ? 1.0 : 5.0;
    const int rounds = 2;
    ScratchDir dir;
    std::vector<std::string> resources;
    for (int k = 0; k < kThreads; ++k) {
        const std::string folder = dir.path + "/p" + std::to_string(k);
        std::string why;
        ASSERT_TRUE(UnpackScaled(folder, 1.0 + k / 8.0, &why)) << why;
        resources.push_back(folder + "/resources");
    }
    zelimport::Fmi2Library lib;
    ASSERT_TRUE(lib.Load(ZEL_MORVELLAN_UNIT)) << lib.error();

    std::vector<std::vector<Mission>> parallel(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            for (int r = 0; r < rounds; ++r) parallel[k].push_back(RunMission(lib, resources[k], k, end));
        });
    for (std::thread& t : threads) t.join();

    std::vector<Mission> solo;
    for (int k = 0; k < kThreads; ++k) {
        solo.push_back(RunMission(lib, resources[static_cast<size_t>(k)], k, end));
        ASSERT_TRUE(solo.back().failure.empty()) << solo.back().failure;
        ASSERT_EQ(solo.back().snapshots.size(), static_cast<size_t>(std::lround(end / 0.5)) + 1);
    }
    EXPECT_NE(solo[0].snapshots, solo[1].snapshots);
    // The layout settings were taken: the instance reads them back.
    {
        Component c(lib);
        ASSERT_TRUE(c.Instantiate(resources[kLayoutInstance]));
        ASSERT_TRUE(c.Initialise([&](Component& x) {
            for (const auto& [setting, value] : kLayoutSettings)
                if (x.SetInt(Ref(setting), value) != fmi2OK) return false;
            return true;
        })) << c.All();
        for (const auto& [setting, value] : kLayoutSettings) {
            const fmi2ValueReference r = Ref(setting);
            int back = 0;
            EXPECT_EQ(lib.GetInteger(c.c, &r, 1, &back), fmi2OK);
            EXPECT_EQ(back, value) << setting;
        }
    }

    for (int k = 0; k < kThreads; ++k)
        for (int r = 0; r < rounds; ++r) {
            SCOPED_TRACE("instance " + std::to_string(k) + ", round " + std::to_string(r));
            const Mission& m = parallel[k][static_cast<size_t>(r)];
            ASSERT_TRUE(m.failure.empty()) << m.failure;
            EXPECT_TRUE(m.snapshots == solo[static_cast<size_t>(k)].snapshots);
            EXPECT_EQ(m.misrouted, "");
            EXPECT_EQ(m.instantiations, 1);
        }
}

}  // namespace
#endif
