// A unit loaded as an importer loads it, for the benchmarks of the FMI
// functions: an empty resource folder, initialised and in continuous-time
// mode, with the value references of every state derivative and output
// (unknowns) and of every state and input (knowns), and a full Jacobian
// taken through fmi2GetDirectionalDerivative one seed at a time.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fmi/importer/fmi2_loader.h"
#include "fmi/importer/fmu_unit.h"

namespace zelbench {

struct BenchUnit {
    zelimport::Fmi2Library lib;
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component c = nullptr;
    std::string resources;
    std::vector<fmi2ValueReference> unknowns, knowns;

    BenchUnit() = default;
    BenchUnit(const BenchUnit&) = delete;
    BenchUnit& operator=(const BenchUnit&) = delete;
    ~BenchUnit() {
        if (c) lib.FreeInstance(c);
        std::error_code ec;
        if (!resources.empty()) std::filesystem::remove_all(resources, ec);
    }

    bool Start(const char* path, int states, int inputs, int outputs) {
        using zelimport::VrOf;
        if (!lib.Load(path)) return false;
        char templ[] = "/tmp/zelbench.XXXXXX";
        if (!mkdtemp(templ)) return false;
        resources = templ;
        const std::string where = zelimport::FileLocation(resources);
        c = lib.Instantiate("bench", fmi2ModelExchange, "", where.c_str(), &cb, fmi2False, fmi2False);
        if (!c) return false;
        if (lib.SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0) != fmi2OK) return false;
        if (lib.EnterInitializationMode(c) != fmi2OK || lib.ExitInitializationMode(c) != fmi2OK) return false;
        fmi2EventInfo info{};
        info.newDiscreteStatesNeeded = fmi2True;
        while (info.newDiscreteStatesNeeded)
            if (lib.NewDiscreteStates(c, &info) != fmi2OK) return false;
        if (lib.EnterContinuousTimeMode(c) != fmi2OK) return false;
        for (int i = 0; i < states; ++i) unknowns.push_back(VrOf(7, unsigned(i)));
        for (int i = 0; i < outputs; ++i) unknowns.push_back(VrOf(2, unsigned(i)));
        for (int i = 0; i < states; ++i) knowns.push_back(VrOf(6, unsigned(i)));
        for (int i = 0; i < inputs; ++i) knowns.push_back(VrOf(1, unsigned(i)));
        return true;
    }

    // Every column of [A B; C D], one seed at a time.
    bool Jacobian(std::vector<double>& out) {
        out.assign(unknowns.size() * knowns.size(), 0.0);
        for (size_t j = 0; j < knowns.size(); ++j) {
            const double seed = 1.0;
            if (lib.GetDirectionalDerivative(c, unknowns.data(), unknowns.size(), &knowns[j], 1, &seed,
                                             out.data() + j * unknowns.size()) != fmi2OK)
                return false;
        }
        return true;
    }
};

}  // namespace zelbench
