// Shared fixture of the FMI conformance tests: the test model's unit loaded
// with dlopen through the importer's loader, a recording logger per
// component, components walked to a chosen FMI state, and the value
// references of the test model.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fmi/importer/fmi2_loader.h"
#include "testmodel/testmodel.h"
#include "tests/common/file_uri.h"
#include "tests/common/run_program.h"
#include "tests/common/scratch_dir.h"

namespace fmitest {

using zelimport::LogRecord;
using zelimport::LogRecorder;
using zelimport::VrOf;

// Identifier that starts the unit's messages.
inline constexpr const char* kId = "TestModel";

// Counts of the test model.
inline constexpr int kNx = 2, kNu = 1, kNy = 2;

// Value references of the test model.
inline const fmi2ValueReference kInput0 = VrOf(1, 0);
inline const fmi2ValueReference kLevel = VrOf(2, 0);   // output 0: x0
inline const fmi2ValueReference kLim = VrOf(2, 1);     // output 1: x0 limited to [lo, hi]
inline const fmi2ValueReference kParK = VrOf(3, TM_P_K);          // real, tunable
inline const fmi2ValueReference kParLo = VrOf(3, TM_P_LO);        // real
inline const fmi2ValueReference kParN = VrOf(3, TM_P_N);          // int, tunable
inline const fmi2ValueReference kParOrder = VrOf(3, TM_P_ORDER);  // int
inline const fmi2ValueReference kParStopMode = VrOf(3, TM_P_STOPMODE);
inline const fmi2ValueReference kParStopTime = VrOf(3, TM_P_STOPTIME);
inline const fmi2ValueReference kParUnit = VrOf(3, TM_P_UNIT);    // text "V"
inline const fmi2ValueReference kGlobalGk = VrOf(5, 0);           // real global parameter "gk" = 0.5
inline const fmi2ValueReference kGlobalTag = VrOf(5, 0);          // text global parameter "tag" = "alpha"
inline const fmi2ValueReference kState0 = VrOf(6, 0);
inline const fmi2ValueReference kDer0 = VrOf(7, 0);

using zeltest::FileUri;
using zeltest::ProgramRun;
using zeltest::RunProgram;

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A component with its own logger record.
struct Instance {
    LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = nullptr;

    // Messages whose text contains the part (and, when given, of that
    // category and status).
    int Count(const std::string& part, const char* category = nullptr, int status = -1) const {
        int n = 0;
        for (const LogRecord& r : log.records)
            if (Has(r.message, part) && (!category || r.category == category) && (status < 0 || r.status == status))
                ++n;
        return n;
    }
    const LogRecord* Last() const { return log.records.empty() ? nullptr : &log.records.back(); }
    std::string All() const {
        std::string s;
        for (const LogRecord& r : log.records) s += "[" + r.category + "] " + r.message + "\n";
        return s;
    }
};

class Fmi2Test : public ::testing::Test {
protected:
    zelimport::Fmi2Library lib;
    std::vector<std::unique_ptr<Instance>> instances;
    std::string resources;   // an existing temporary directory

    void SetUp() override {
        ASSERT_TRUE(lib.Load(ZEL_TESTMODEL_UNIT)) << lib.error();
        resources = zeltest::MakeTempDir("zelfmi");
        ASSERT_FALSE(resources.empty());
    }
    void TearDown() override {
        for (auto& i : instances)
            if (i->c) lib.FreeInstance(i->c);
        instances.clear();
        std::error_code ec;
        std::filesystem::remove_all(resources, ec);
    }

    // Instantiates a component (state 0); null component when refused.
    Instance& Make(bool logging = false, const char* name = "inst", const char* location = nullptr) {
        instances.push_back(std::make_unique<Instance>());
        Instance& i = *instances.back();
        const std::string where = location ? location : FileUri(resources);
        i.c = lib.Instantiate(name, fmi2ModelExchange, "", where.c_str(), &i.cb, fmi2False,
                              logging ? fmi2True : fmi2False);
        return i;
    }

    // Walks a fresh component to a state: 0 instantiated, 1 initialisation,
    // 2 under evaluation, 3 terminated, 4 error.
    Instance& InState(int state, bool logging = false) {
        Instance& i = Make(logging);
        EXPECT_NE(i.c, nullptr) << i.All();
        if (!i.c) return i;
        if (state == 4) {
            EXPECT_EQ(lib.Reset(i.c), fmi2Error);
            return i;
        }
        if (state >= 1) {
            EXPECT_EQ(lib.SetupExperiment(i.c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
            EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
        }
        if (state >= 2) {
            EXPECT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
        }
        if (state >= 3) {
            EXPECT_EQ(lib.Terminate(i.c), fmi2OK);
        }
        return i;
    }

    // A component under evaluation after the first event iteration, as an
    // importer leaves it before integrating.
    Instance& Running(bool logging = false) {
        Instance& i = InState(2, logging);
        fmi2EventInfo info{};
        EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK) << i.All();
        EXPECT_EQ(lib.EnterContinuousTimeMode(i.c), fmi2OK);
        return i;
    }

    // The FMI state of a component, read from the invalid-call message of a
    // function allowed only under evaluation (which then moves it to error).
    std::string StateName(Instance& i) {
        const size_t before = i.log.records.size();
        if (lib.EnterContinuousTimeMode(i.c) == fmi2OK) return "under evaluation";
        for (size_t k = before; k < i.log.records.size(); ++k) {
            const std::string& m = i.log.records[k].message;
            const size_t from = m.find("invalid call from ");
            if (from == std::string::npos) continue;
            const size_t start = from + std::strlen("invalid call from ");
            const size_t end = m.rfind(" state");
            return m.substr(start, end - start);
        }
        return "?";
    }

    double Real(Instance& i, fmi2ValueReference vr) {
        double v = NAN;
        EXPECT_EQ(lib.GetReal(i.c, &vr, 1, &v), fmi2OK) << i.All();
        return v;
    }
    fmi2Status SetReal(Instance& i, fmi2ValueReference vr, double v) { return lib.SetReal(i.c, &vr, 1, &v); }
    fmi2Status SetInt(Instance& i, fmi2ValueReference vr, int v) { return lib.SetInteger(i.c, &vr, 1, &v); }
    std::vector<double> Derivatives(Instance& i) {
        std::vector<double> d(kNx, NAN);
        EXPECT_EQ(lib.GetDerivatives(i.c, d.data(), d.size()), fmi2OK) << i.All();
        return d;
    }
    double Indicator(Instance& i) {
        double z = NAN;
        EXPECT_EQ(lib.GetEventIndicators(i.c, &z, 1), fmi2OK) << i.All();
        return z;
    }
    void SetStates(Instance& i, double x0, double x1) {
        const double x[2] = {x0, x1};
        EXPECT_EQ(lib.SetContinuousStates(i.c, x, 2), fmi2OK);
    }
};

}  // namespace fmitest
