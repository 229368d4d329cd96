// The battery-module unit as an importer sees it: the committed model
// description read with the importer's expat reader, the unit loaded with
// dlopen, and a small fixed-step Model Exchange driver (explicit Euler, event
// iteration at indicator sign changes and at completed steps) whose every step
// can be interleaved with another component's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fmi/importer/fmi2_loader.h"
#include "fmi/importer/fmu_unit.h"
#include "fmi/importer/unit_platform.h"
#include "fmi/importer/zip_reader.h"
#include "tests/common/scratch_dir.h"

namespace morvtest {

using zelimport::LogRecord;
using zelimport::LogRecorder;
using zelimport::VrOf;

inline constexpr int kNx = 41, kNu = 10, kNy = 10;
// The step of the main job (its justification is in the README).
inline constexpr double kStep = 0.01;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Read once, also when threads ask for it first at the same time.
inline const zelimport::ModelDescription& Description() {
    static const zelimport::ModelDescription md = [] {
        zelimport::ModelDescription m;
        std::string why;
        EXPECT_TRUE(zelimport::ReadModelDescription(ZEL_MORVELLAN_XML, &m, &why)) << why;
        return m;
    }();
    return md;
}

// The value reference of a variable of the model description.
inline fmi2ValueReference Ref(const std::string& name) {
    const zelimport::ScalarVariable* v = Description().Find(name);
    EXPECT_NE(v, nullptr) << name;
    return v ? v->vr : 0;
}

using zeltest::ScratchDir;

// A copy of the package unpacked into dir whose power profile is the given
// one scaled by factor (1: as packed).  The unit's library is then
// dir/binaries/<platform>/Morvellan<suffix> and its resources dir/resources.
#ifdef ZEL_MORVELLAN_FMU
inline bool UnpackScaled(const std::string& dir, double factor, std::string* why) {
    if (!zelimport::UnpackArchive(ZEL_MORVELLAN_FMU, dir, why)) return false;
    if (factor == 1.0) return true;
    const std::string profile = dir + "/resources/Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data";
    std::ifstream in(profile, std::ios::binary);
    std::ostringstream scaled;
    scaled.precision(17);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        double t = 0.0, p = 0.0;
        std::istringstream l(line);
        if (line.empty() || line[0] == '#' || !(l >> t >> p))
            scaled << line << "\n";
        else
            scaled << t << " " << factor * p << "\n";
    }
    in.close();
    std::ofstream(profile, std::ios::binary | std::ios::trunc) << scaled.str();
    return true;
}
inline std::string UnpackedUnit(const std::string& dir) {
    return dir + "/binaries/" + zelimport::kBinariesFolder + "/Morvellan" + zelimport::kLibrarySuffix;
}
#endif

// One component and its fixed-step driver.
struct Component {
    zelimport::Fmi2Library& lib;
    LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = nullptr;
    std::vector<double> x = std::vector<double>(kNx), dx = std::vector<double>(kNx);
    double t = 0.0, z = 0.0;
    bool ended = false;        // terminateSimulation seen
    int events = 0;

    explicit Component(zelimport::Fmi2Library& l) : lib(l) {}
    ~Component() { Free(); }
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    void Free() {
        if (c) lib.FreeInstance(c);
        c = nullptr;
    }

    bool Instantiate(const std::string& resources, const char* name = "morv", bool logging = false) {
        const std::string where = zelimport::FileLocation(resources);
        c = lib.Instantiate(name, fmi2ModelExchange, "", where.c_str(), &cb, fmi2False, logging);
        return c != nullptr;
    }

    // Any message of status Error or Fatal.
    std::string Errors() const {
        std::string s;
        for (const LogRecord& r : log.records)
            if (r.status == fmi2Error || r.status == fmi2Fatal) s += "[" + r.category + "] " + r.message + "\n";
        return s;
    }
    std::string All() const {
        std::string s;
        for (const LogRecord& r : log.records) s += "[" + r.category + "] " + r.message + "\n";
        return s;
    }

    // Event iteration; states read again.
    fmi2Status Events() {
        fmi2EventInfo info{};
        info.newDiscreteStatesNeeded = fmi2True;
        for (int k = 0; k < 100 && info.newDiscreteStatesNeeded && !info.terminateSimulation; ++k) {
            const fmi2Status s = lib.NewDiscreteStates(c, &info);
            if (s != fmi2OK) return s;
        }
        if (info.terminateSimulation) {
            ended = true;
            return fmi2OK;
        }
        return lib.GetContinuousStates(c, x.data(), x.size());
    }

    // Set-up, start values (applied by the caller's function in initialisation
    // mode), initialisation and the first event iteration.
    template <class Starts> bool Initialise(Starts&& starts) {
        if (lib.SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0) != fmi2OK) return false;
        if (lib.EnterInitializationMode(c) != fmi2OK) return false;
        if (!starts(*this)) return false;
        if (lib.ExitInitializationMode(c) != fmi2OK) return false;
        if (Events() != fmi2OK || ended) return false;
        if (lib.EnterContinuousTimeMode(c) != fmi2OK) return false;
        return lib.GetEventIndicators(c, &z, 1) == fmi2OK;
    }
    bool Initialise() {
        return Initialise([](Component&) { return true; });
    }

    // One explicit Euler step of h; the first status other than OK ends it.
    fmi2Status Step(double h) {
        fmi2Status s = lib.GetDerivatives(c, dx.data(), dx.size());
        if (s != fmi2OK) return s;
        for (int i = 0; i < kNx; ++i) x[i] += h * dx[i];
        if ((s = lib.SetTime(c, t + h)) != fmi2OK) return s;
        t += h;
        if ((s = lib.SetContinuousStates(c, x.data(), x.size())) != fmi2OK) return s;
        double zn = 0.0;
        if ((s = lib.GetEventIndicators(c, &zn, 1)) != fmi2OK) return s;
        bool event = (zn > 0.0) != (z > 0.0);
        fmi2Boolean enter = fmi2False, terminate = fmi2False;
        if ((s = lib.CompletedIntegratorStep(c, fmi2True, &enter, &terminate)) != fmi2OK) return s;
        if (terminate) {
            ended = true;
            return fmi2OK;
        }
        if (event || enter) {
            ++events;
            if ((s = lib.EnterEventMode(c)) != fmi2OK) return s;
            if ((s = Events()) != fmi2OK || ended) return s;
            if ((s = lib.EnterContinuousTimeMode(c)) != fmi2OK) return s;
        }
        return lib.GetEventIndicators(c, &z, 1);
    }

    // Outputs and states at the present point.
    std::vector<double> Snapshot() {
        std::vector<double> v(kNy + kNx);
        std::vector<fmi2ValueReference> refs;
        for (int k = 0; k < kNy; ++k) refs.push_back(VrOf(2, k));
        EXPECT_EQ(lib.GetReal(c, refs.data(), refs.size(), v.data()), fmi2OK) << Errors();
        std::copy(x.begin(), x.end(), v.begin() + kNy);
        return v;
    }

    // Every Real variable of the model description, internal ones included.
    std::vector<double> Internals() {
        static const std::vector<fmi2ValueReference> refs = [] {
            std::vector<fmi2ValueReference> r;
            for (const zelimport::ScalarVariable& v : Description().variables)
                if (v.type == "Real") r.push_back(v.vr);
            return r;
        }();
        std::vector<double> v(refs.size());
        EXPECT_EQ(lib.GetReal(c, refs.data(), refs.size(), v.data()), fmi2OK) << Errors();
        return v;
    }

    // The derivatives' directional derivative along the first state; OK or
    // the first other status.
    fmi2Status DirectionalDerivative(std::vector<double>* out) {
        static const auto refs = [] {
            const zelimport::ModelDescription& md = Description();
            std::vector<fmi2ValueReference> ders;
            fmi2ValueReference state = 0;
            for (int d : md.derivatives) {
                const zelimport::ScalarVariable& v = md.variables[static_cast<size_t>(d - 1)];
                if (ders.empty()) state = md.variables[static_cast<size_t>(v.derivative - 1)].vr;
                ders.push_back(v.vr);
            }
            return std::pair{ders, state};
        }();
        const double seed = 1.0;
        out->assign(refs.first.size(), 0.0);
        return lib.GetDirectionalDerivative(c, refs.first.data(), refs.first.size(), &refs.second, 1, &seed,
                                            out->data());
    }

    double Real(fmi2ValueReference vr) {
        double v = NAN;
        EXPECT_EQ(lib.GetReal(c, &vr, 1, &v), fmi2OK) << Errors();
        return v;
    }
    fmi2Status SetReal(fmi2ValueReference vr, double v) { return lib.SetReal(c, &vr, 1, &v); }
    fmi2Status SetInt(fmi2ValueReference vr, int v) { return lib.SetInteger(c, &vr, 1, &v); }
};

// A fixture with the bare unit loaded and an empty resource folder.
class MorvellanTest : public ::testing::Test {
protected:
    zelimport::Fmi2Library lib;
    ScratchDir resources;

    void SetUp() override {
        ASSERT_TRUE(lib.Load(ZEL_MORVELLAN_UNIT)) << lib.error();
        ASSERT_FALSE(resources.path.empty());
    }
};

}  // namespace morvtest
