// Instances of the battery-module unit that live at the same time stay
// apart: several copies of the unit loaded from several folders at once,
// instances whose resources folders hold different power profiles, and one
// instance's directional derivatives taken in a thread while another
// instance initialises and steps in another.  Each run equals the same run
// made alone, outputs, states and internal variables alike, to the last bit.
#ifdef ZEL_MORVELLAN_FMU
#include <atomic>
#include <memory>
#include <thread>

#include "tests/fmi/morvellan_fixture.h"

namespace {

using namespace morvtest;

// Outputs, states and every Real variable, one record a half second.
using Trace = std::vector<std::vector<double>>;

void Record(Component& c, Trace& trace) {
    std::vector<double> v = c.Snapshot();
    const std::vector<double> in = c.Internals();
    v.insert(v.end(), in.begin(), in.end());
    trace.push_back(std::move(v));
}

// Steps an initialised component to end, recording as it goes; empty
// failure when every call was OK.
std::string StepTo(Component& c, double end, Trace& trace) {
    const int perRecord = static_cast<int>(std::lround(0.5 / kStep));
    for (int s = 1; c.t < end - kStep / 2; ++s) {
        if (c.Step(kStep) != fmi2OK) return "step failed at t = " + std::to_string(c.t) + ":\n" + c.Errors();
        if (s % perRecord == 0) Record(c, trace);
    }
    return "";
}

// Instantiates with the resources folder, initialises and records the start.
std::string Start(Component& c, const std::string& resources, const char* name, Trace& trace) {
    if (!c.Instantiate(resources, name)) return "instantiation failed";
    if (!c.Initialise()) return "initialisation failed:\n" + c.All();
    Record(c, trace);
    return "";
}

// A whole run alone: instantiate, initialise, step to end, free.
Trace Solo(zelimport::Fmi2Library& lib, const std::string& resources, double end) {
    Trace trace;
    Component c(lib);
    std::string failure = Start(c, resources, "solo", trace);
    if (failure.empty()) failure = StepTo(c, end, trace);
    EXPECT_EQ(failure, "");
    return trace;
}

// An importer that couples eight modules unpacks eight copies of the package
// and loads each copy's library: all eight are loaded at once, each
// instantiates, initialises and runs a short mission beside the others (the
// steps interleaved), and each run equals the run of the first copy alone.
// Before, the unit's thread-local data used the static TLS model and the
// fourth copy failed to load ("cannot allocate memory in static TLS block").
TEST(MorvellanCopies, EightCopiesFromEightFoldersLoadedAtOnce) {
    constexpr int kCopies = 8;
    const double end = kSanitized ? 1.0 : 3.0;
    ScratchDir dir;
    std::vector<std::string> folders;
    for (int k = 0; k < kCopies; ++k) {
        folders.push_back(dir.path + "/copy" + std::to_string(k));
        std::string why;
        ASSERT_TRUE(UnpackScaled(folders.back(), 1.0, &why)) << why;
    }
    std::vector<std::unique_ptr<zelimport::Fmi2Library>> libs;
    for (int k = 0; k < kCopies; ++k) {
        libs.push_back(std::make_unique<zelimport::Fmi2Library>());
        ASSERT_TRUE(libs.back()->Load(UnpackedUnit(folders[static_cast<size_t>(k)])))
            << "copy " << k << ": " << libs.back()->error();
    }
    // The copies are distinct libraries, not one library found eight times.
    EXPECT_NE(libs[0]->Instantiate, libs[1]->Instantiate);

    const Trace solo = Solo(*libs[0], folders[0] + "/resources", end);
    ASSERT_GT(solo.size(), 1u);

    std::vector<std::unique_ptr<Component>> comps;
    std::vector<Trace> traces(kCopies);
    for (int k = 0; k < kCopies; ++k) {
        comps.push_back(std::make_unique<Component>(*libs[static_cast<size_t>(k)]));
        const std::string name = "copy" + std::to_string(k);
        ASSERT_EQ(Start(*comps.back(), folders[static_cast<size_t>(k)] + "/resources", name.c_str(),
                        traces[static_cast<size_t>(k)]),
                  "")
            << name;
    }
    const int perRecord = static_cast<int>(std::lround(0.5 / kStep));
    for (int s = 1; comps[0]->t < end - kStep / 2; ++s)
        for (int k = 0; k < kCopies; ++k) {
            Component& c = *comps[static_cast<size_t>(k)];
            ASSERT_EQ(c.Step(kStep), fmi2OK) << "copy " << k << " at t = " << c.t << "\n" << c.Errors();
            if (s % perRecord == 0) Record(c, traces[static_cast<size_t>(k)]);
        }
    for (int k = 0; k < kCopies; ++k) EXPECT_TRUE(traces[static_cast<size_t>(k)] == solo) << "copy " << k;
    comps.clear();
}

// Two instances whose resources folders hold different power profiles (the
// second one's powers doubled, under the same relative name).  The second is
// instantiated and initialised while the first lives, then both step in
// turn: each equals its own run alone, and the two differ.  Before, the
// readers kept files by their relative name, and the second instance ran on
// the first one's profile with every status OK.
TEST(MorvellanApart, InstancesWithTheirOwnProfilesInResources) {
    const double end = kSanitized ? 2.0 : 20.0;
    ScratchDir dir;
    const std::string a = dir.path + "/a", b = dir.path + "/b";
    std::string why;
    ASSERT_TRUE(UnpackScaled(a, 1.0, &why)) << why;
    ASSERT_TRUE(UnpackScaled(b, 2.0, &why)) << why;
    zelimport::Fmi2Library lib;
    ASSERT_TRUE(lib.Load(ZEL_MORVELLAN_UNIT)) << lib.error();

    const Trace soloA = Solo(lib, a + "/resources", end);
    const Trace soloB = Solo(lib, b + "/resources", end);
    ASSERT_EQ(soloA.size(), soloB.size());
    EXPECT_NE(soloA.back()[0], soloB.back()[0]);   // the module power output

    // Either order of initialisation.
    for (const bool firstA : {true, false}) {
        SCOPED_TRACE(firstA ? "a first" : "b first");
        Component first(lib), second(lib);
        Trace t1, t2;
        ASSERT_EQ(Start(first, (firstA ? a : b) + "/resources", "first", t1), "");
        ASSERT_EQ(StepTo(first, 1.0, t1), "");
        ASSERT_EQ(Start(second, (firstA ? b : a) + "/resources", "second", t2), "");
        ASSERT_EQ(StepTo(second, 1.0, t2), "");
        ASSERT_EQ(StepTo(first, end, t1), "");
        ASSERT_EQ(StepTo(second, end, t2), "");
        EXPECT_TRUE(t1 == (firstA ? soloA : soloB));
        EXPECT_TRUE(t2 == (firstA ? soloB : soloA));
    }
}

// One instance takes directional derivatives over and over in one thread
// while other instances are instantiated, initialised and stepped in another:
// those runs equal the run alone, internal variables included.  Before, the
// perturbation switch of the linear analysis was one for the process, and
// the other instance's evaluations took it for their own (they then stored
// variables that only a printed point stores).
TEST(MorvellanApart, DirectionalDerivativesBesideAnotherInstance) {
    const double end = 0.5;
    const int runs = kSanitized ? 10 : 40;
    zelimport::Fmi2Library lib;
    ASSERT_TRUE(lib.Load(ZEL_MORVELLAN_UNIT)) << lib.error();
    ScratchDir resources;

    std::atomic<bool> stop{false};
    std::atomic<int> derivatives{0};
    std::string derivativeFailure;
    std::thread linearising;
    {
        Component d(lib);
        ASSERT_TRUE(d.Instantiate(resources.path, "linearised"));
        ASSERT_TRUE(d.Initialise()) << d.All();
        std::vector<double> first, again;
        ASSERT_EQ(d.DirectionalDerivative(&first), fmi2OK) << d.Errors();
        linearising = std::thread([&] {
            while (!stop.load()) {
                if (d.DirectionalDerivative(&again) != fmi2OK || again != first) {
                    derivativeFailure = "derivative changed or failed:\n" + d.Errors();
                    break;
                }
                derivatives.fetch_add(1);
            }
        });
        std::vector<Trace> traces;
        for (int r = 0; r < runs; ++r) {
            Trace t;
            Component c(lib);
            std::string failure = Start(c, resources.path, "stepped", t);
            if (failure.empty()) failure = StepTo(c, end, t);
            EXPECT_EQ(failure, "") << "run " << r;
            traces.push_back(std::move(t));
        }
        stop = true;
        linearising.join();
        EXPECT_EQ(derivativeFailure, "");
        EXPECT_GT(derivatives.load(), 0);
        const Trace alone = Solo(lib, resources.path, end);
        for (int r = 0; r < runs; ++r) EXPECT_TRUE(traces[static_cast<size_t>(r)] == alone) << "run " << r;
    }
}

}  // namespace
#endif
