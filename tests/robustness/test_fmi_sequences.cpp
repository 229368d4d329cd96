// Random FMI call sequences on the test unit: every one of the 35 functions,
// called in any order on one or two live components with value references
// that are valid, out of range or of the wrong kind, counts that are zero or
// too large, arrays that are missing, and extreme values.  Whatever the
// order, every call returns one of the six statuses, hands back no null
// string, and the unit neither crashes nor leaks (the sanitizer pass runs
// this label).  The seed is fixed: a failure repeats with the sequence
// number it prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fmi/importer/fmi2_loader.h"
#include "mutation.h"
#include "testmodel/testmodel.h"

namespace {

using zelimport::VrOf;

// Sequences of this many calls; a longer sweep by hand with
// ZEL_ROBUSTNESS_SEQUENCES=<count> (and ZEL_ROBUSTNESS_SEED).
constexpr int kCallsPerSequence = 40;
// Reads the number of sequences from the environment and falls back to 400; the value is narrowed
// to int, so a very large setting does not survive the cast unchanged.
int Sequences() { return static_cast<int>(robust::FromEnvironment("ZEL_ROBUSTNESS_SEQUENCES", 400)); }
// Added to the fixed seed of both tests below, so each offset gives a different set of calls that
// still repeats from run to run.
uint64_t SeedOffset() { return robust::FromEnvironment("ZEL_ROBUSTNESS_SEED", 0); }

// One component slot with its own log recorder; the callbacks carry a pointer to this slot's own
// recorder, so an Instance must stay where it was built and must not be copied.
struct Instance {
    zelimport::LogRecorder log;
    // The last field hands the recorder to the recording logger as its environment; the three
    // middle entries are passed as null.
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = nullptr;
};

// Drives one sequence over two component slots and draws every choice from a generator shared
// across sequences. Sequence s therefore depends on all earlier draws and repeats only from the
// same seed. The destructor frees whatever is still live, so each sequence ends with no component
// left for the leak check.
class Driver {
public:
    Driver(zelimport::Fmi2Library& lib, robust::Rng& rng) : lib_(lib), rng_(rng) {}
    ~Driver() {
        for (Instance& i : inst_)
            if (i.c) lib_.FreeInstance(i.c);
    }

    // One random call; returns its status (-1 for functions without one).
    int Step(std::string* what) {
        // Either slot may be picked, so two components can be live and interleaved.
        Instance& i = inst_[rng_.Below(2)];
        // About one call in 50 gets a null component even when the slot holds a live one.
        const fmi2Component c = rng_.Below(50) == 0 ? nullptr : i.c;
        const size_t n = Count();
        // Arrays hold n + 1 entries so their data pointer is a real buffer even when the count is
        // zero.
        std::vector<fmi2ValueReference> vr(n + 1);
        for (fmi2ValueReference& r : vr) r = Vr();
        std::vector<double> reals(n + 1);
        for (double& v : reals) v = Real();
        // All entries share one random value, cast from 64 bits to int.
        std::vector<int> ints(n + 1, static_cast<int>(rng_.Next()));
        std::vector<fmi2String> strs(n + 1, rng_.Below(2) ? "text" : "");
        const fmi2ValueReference* vp = Maybe(vr.data());
        double* rp = Maybe(reals.data());
        // Draws 0 to 28 pick a named function; the five draws 29 to 33 fall to the walk below.
        switch (rng_.Below(34)) {
            case 0:
                *what = "Instantiate";
                // The old component is freed before the slot is overwritten, so replacing it does
                // not leak.
                if (i.c) {
                    lib_.FreeInstance(i.c);
                    i.c = nullptr;
                }
                // The name is null one time in ten, co-simulation is asked for one time in ten,
                // and a non-file location is given one time in four.
                i.c = lib_.Instantiate(rng_.Below(10) ? "inst" : nullptr,
                                       rng_.Below(10) ? fmi2ModelExchange : fmi2CoSimulation, "",
                                       rng_.Below(4) ? "file:///tmp" : "http://host/x", &i.cb, fmi2False,
                                       rng_.Below(2) ? fmi2True : fmi2False);
                // Instantiate and FreeInstance return no status, hence -1.
                return -1;
            case 1:
                *what = "FreeInstance";
                // Tests the drawn pointer but frees the slot's pointer, so a null draw or an empty
                // slot frees nothing and the slot is never freed twice.
                if (c) {
                    lib_.FreeInstance(i.c);
                    i.c = nullptr;
                }
                return -1;
            case 2: *what = "SetupExperiment";
                return lib_.SetupExperiment(c, Bool(), Real(), Real(), Bool(), Real());
            case 3: *what = "EnterInitializationMode"; return lib_.EnterInitializationMode(c);
            case 4: *what = "ExitInitializationMode"; return lib_.ExitInitializationMode(c);
            case 5: *what = "Terminate"; return lib_.Terminate(c);
            case 6: *what = "Reset"; return lib_.Reset(c);
            case 7: *what = "GetReal"; return lib_.GetReal(c, vp, n, rp);
            case 8: *what = "SetReal"; return lib_.SetReal(c, vp, n, rp);
            case 9: *what = "GetInteger"; return lib_.GetInteger(c, vp, n, Maybe(ints.data()));
            case 10: *what = "SetInteger"; return lib_.SetInteger(c, vp, n, Maybe(ints.data()));
            case 11: *what = "GetBoolean"; return lib_.GetBoolean(c, vp, n, Maybe(ints.data()));
            case 12: *what = "SetBoolean"; return lib_.SetBoolean(c, vp, n, Maybe(ints.data()));
            case 13: {
                *what = "GetString";
                // Starts every entry as null, so an entry the unit leaves unfilled shows up as a
                // null string.
                std::vector<fmi2String> out(n + 1, nullptr);
                const int s = lib_.GetString(c, vp, n, Maybe(out.data()));
                if (s == fmi2OK && vp) {
                    for (size_t k = 0; k < n; ++k) EXPECT_NE(out[k], nullptr) << "null string handed out";
                }
                return s;
            }
            case 14: *what = "SetString"; return lib_.SetString(c, vp, n, Maybe(strs.data()));
            case 15: {
                *what = "GetDirectionalDerivative";
                // The known references get their own count, independent of n, with every seed set
                // to 1.
                const size_t m = Count();
                std::vector<fmi2ValueReference> known(m + 1);
                for (fmi2ValueReference& r : known) r = Vr();
                std::vector<double> seeds(m + 1, 1.0);
                return lib_.GetDirectionalDerivative(c, vp, n, Maybe(known.data()), m, Maybe(seeds.data()), rp);
            }
            case 16: *what = "EnterEventMode"; return lib_.EnterEventMode(c);
            case 17: {
                *what = "NewDiscreteStates";
                fmi2EventInfo info{};
                // The event info is missing one time in ten.
                return lib_.NewDiscreteStates(c, rng_.Below(10) ? &info : nullptr);
            }
            case 18: *what = "EnterContinuousTimeMode"; return lib_.EnterContinuousTimeMode(c);
            case 19: {
                *what = "CompletedIntegratorStep";
                fmi2Boolean a = 0, b = 0;
                // Only the first output pointer can be null; the second is always given.
                return lib_.CompletedIntegratorStep(c, Bool(), rng_.Below(10) ? &a : nullptr, &b);
            }
            case 20: *what = "SetTime"; return lib_.SetTime(c, Real());
            case 21: *what = "SetContinuousStates"; return lib_.SetContinuousStates(c, rp, n);
            case 22: *what = "GetDerivatives"; return lib_.GetDerivatives(c, rp, n);
            case 23: *what = "GetEventIndicators"; return lib_.GetEventIndicators(c, rp, n);
            case 24: *what = "GetContinuousStates"; return lib_.GetContinuousStates(c, rp, n);
            case 25: *what = "GetNominalsOfContinuousStates"; return lib_.GetNominalsOfContinuousStates(c, rp, n);
            case 26: {
                *what = "SetDebugLogging";
                const fmi2String cats[] = {"error", "debug", "nonsense"};
                // Passes zero, one or two categories.
                return lib_.SetDebugLogging(c, Bool(), rng_.Below(3), Maybe(cats));
            }
            case 27: {
                *what = "FMUstate";
                // Runs the whole state chain on whatever the previous call returned, which may be
                // null; only the final free's status is reported.
                fmi2FMUstate st = nullptr;
                size_t size = 0;
                lib_.GetFMUstate(c, &st);
                lib_.SetFMUstate(c, st);
                lib_.SerializedFMUstateSize(c, st, &size);
                fmi2Byte bytes[8] = {};
                // A fixed eight-byte buffer, whatever size the unit reported.
                lib_.SerializeFMUstate(c, st, bytes, sizeof bytes);
                lib_.DeSerializeFMUstate(c, bytes, sizeof bytes, &st);
                return lib_.FreeFMUstate(c, &st);
            }
            case 28:
                *what = "version";
                EXPECT_NE(lib_.GetVersion(), nullptr);
                EXPECT_NE(lib_.GetTypesPlatform(), nullptr);
                return -1;
            default: {
                // A fresh component walked the usual way into evaluation, so
                // that the sequences also probe the later states.
                *what = "walk";
                // Frees the old component first, as Instantiate does above.
                if (i.c) lib_.FreeInstance(i.c);
                i.c = lib_.Instantiate("inst", fmi2ModelExchange, "", "file:///tmp", &i.cb, fmi2False, fmi2False);
                if (!i.c) return -1;
                // Tolerance undefined, start 0, stop time defined as 5.
                lib_.SetupExperiment(i.c, fmi2False, 0.0, 0.0, fmi2True, 5.0);
                lib_.EnterInitializationMode(i.c);
                // This status decides whether the test counts the sequence as having reached
                // evaluation.
                return lib_.ExitInitializationMode(i.c);
            }
        }
    }

private:
    size_t Count() {
        // Zero and 40 test the empty and oversized counts.
        static const size_t counts[] = {0, 1, 2, 3, 5, 40};
        return counts[rng_.Below(6)];
    }
    fmi2ValueReference Vr() {
        // Mostly references of the test unit: kinds 0..7 with small indices.
        if (rng_.Below(8) == 0) return static_cast<fmi2ValueReference>(rng_.Next());
        // Seven draws in eight give a reference of the test unit; the eighth gives any 32-bit
        // value.
        return VrOf(static_cast<unsigned>(rng_.Below(8)), static_cast<unsigned>(rng_.Below(16)));
    }
    double Real() {
        static const double special[] = {0.0, -1.0, 0.5, 1.0, 2.5, 1e30, -1e30, 1e308,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(), -0.0, 1e-300};
        // NaN, infinities, signed zero and extreme magnitudes are as likely as ordinary numbers.
        return special[rng_.Below(sizeof special / sizeof special[0])];
    }
    fmi2Boolean Bool() { return rng_.Below(2) ? fmi2True : fmi2False; }
    // One pointer in twelve is replaced by null.
    template <class T> T* Maybe(T* p) { return rng_.Below(12) == 0 ? nullptr : p; }

    zelimport::Fmi2Library& lib_;
    robust::Rng& rng_;
    Instance inst_[2];
};

TEST(FmiSequences, EveryCallEndsInAStatus) {
    zelimport::Fmi2Library lib;
    ASSERT_TRUE(lib.Load(ZEL_TESTMODEL_UNIT)) << lib.error();
    robust::Rng rng(0xF312u + SeedOffset());
    int reachedEvaluation = 0;
    const int sequences = Sequences();
    for (int s = 0; s < sequences; ++s) {
        // A fresh driver per sequence, so no component outlives its sequence.
        Driver d(lib, rng);
        for (int k = 0; k < kCallsPerSequence; ++k) {
            std::string what;
            const int status = d.Step(&what);
            // The trace is opened after the call, so it labels the status checks below, not the
            // checks made inside Step.
            SCOPED_TRACE("sequence " + std::to_string(s) + " call " + std::to_string(k) + " " + what);
            // Accepts -1 or one of the six statuses from fmi2OK to fmi2Pending.
            ASSERT_GE(status, -1);
            ASSERT_LE(status, fmi2Pending);
            if (what == "walk" && status == fmi2OK) ++reachedEvaluation;
        }
    }
    // The sequences do reach the evaluation state, not only its refusals.
    EXPECT_GT(reachedEvaluation, sequences / 4);
}

// The texts an importer hands to the unit: instance names, resource
// locations (percent-encoded, with or without a host) and string values
// (Latin-1 to UTF-8 and back), mutated.  Each mutant runs a component
// through initialisation to evaluation and its release.
TEST(FmiTexts, MutantsOfNamesLocationsAndStrings) {
    zelimport::Fmi2Library lib;
    ASSERT_TRUE(lib.Load(ZEL_TESTMODEL_UNIT)) << lib.error();
    const std::vector<std::string> seeds = {"file:///tmp/res%20dir/", "file://localhost/tmp/a", "file:/tmp",
                                            "tank-\xe9t\xe9 #1 %s", "inst"};
    // A string variable of the test unit that receives each mutant as its value.
    const fmi2ValueReference unit = VrOf(3, TM_P_UNIT);
    robust::Rng rng(0x7E57u + SeedOffset());
    for (size_t k = 0; k < seeds.size(); ++k)
        for (int i = 0; i < 150; ++i) {
            // The mutants of all seeds come from one generator, so mutant i of seed k depends on
            // every earlier mutant.
            const std::string text = robust::Mutate(seeds[k], rng);
            SCOPED_TRACE("seed " + std::to_string(k) + " mutant " + std::to_string(i));
            Instance in;
            // The same mutant serves as both instance name and resource location.
            in.c = lib.Instantiate(text.c_str(), fmi2ModelExchange, "", text.c_str(), &in.cb, fmi2False,
                                   rng.Below(2) ? fmi2True : fmi2False);
            // A refused instantiation is acceptable; only accepted mutants go on.
            if (!in.c) continue;
            const fmi2String value = text.c_str();
            // Statuses along the walk are ignored; only crashes, leaks and null strings fail here.
            lib.SetString(in.c, &unit, 1, &value);
            lib.SetupExperiment(in.c, fmi2False, 0.0, 0.0, fmi2False, 0.0);
            lib.EnterInitializationMode(in.c);
            lib.ExitInitializationMode(in.c);
            fmi2String back = nullptr;
            // A successful read must hand back a non-null string.
            if (lib.GetString(in.c, &unit, 1, &back) == fmi2OK) {
                EXPECT_NE(back, nullptr);
            }
            // Every accepted component is released at the end of its own iteration.
            lib.FreeInstance(in.c);
        }
}

}  // namespace
