// Exported parameter names act on what they name: a real parameter set by its
// name in the unit's model description, before initialisation, lands in the
// slot of the instance's real-parameter array that the submodel reads for it.
// The positions below come from the submodels' own parameter lists (the order
// their initialisers and run functions read), not from the table of names
// that the description is generated from.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fmi/fmi2_component.h"
#include "fmi/importer/fmi2_loader.h"
#include "fmi/importer/fmu_unit.h"
#include "runtime/generated_model.h"

namespace {

struct Slot {
    const char* type;
    const char* name;   // exported as TYPE_1.<name>
    int position;       // 1-based in the instance's real parameters
};

// At least one parameter of every submodel type with exported real
// parameters, away from the first position where the type has more than one.
const Slot kSlots[] = {
    {"ESSBATCA01", "Qcell", 2},          // cell capacity
    {"ESSBATCA01", "xposTr", 39},        // advancement before thermal runaway
    {"ESSBATCA01", "tauIfilt", 40},      // current filtering time constant
    {"ESSBATCA01", "Rmin", 64},          // minimum admissible resistance
    {"ESCSDCDCI06", "UinMin", 2},        // minimum input voltage
    {"THSD00", "cp", 4},                 // specific heat
    {"THC000", "volume", 2},
    {"THCD00", "hc", 4},                 // thermal contact conductance
    {"THGCV2", "hconvImposed", 14},      // imposed coefficient (type 3)
    {"THGCV2", "v", 15},                 // fluid velocity
    {"THGCV0", "tFluid", 7},             // fluid temperature
    {"THGCV0", "v", 15},                 // fluid velocity
    {"THGCV0", "hconvImposed", 16},      // coefficient of type 3
    {"THGCV0", "gain", 21},
    {"THTS0", "p2", 2},                  // gain of the output signal
    {"ZOH00", "offset", 2},
    {"SIGRAND0", "variance", 4},
    {"UD00", "d2", 7},                   // duration of stage 2: 3k + 1
    {"UD00", "e3", 9},                   // end value of stage 3: 3k
    {"RIN00", "smin", 3},                // lower limit
    {"SW00", "vabove", 3},               // output above the threshold
    {"QUAN0", "resol", 1},
    {"CONS00", "k", 1},
    {"SIGFXA01", "bc2", 2},              // second cubic end value
    {"EBVT01", "gain", 2},
    {"EBCT10", "gain", 2},
    {"EBPS03", "tau", 3},                // time constant
    {"EBPOT1", "energyGain", 4},
};

// Start of instance 1's slice of the real-parameter array: the lowest index
// of its real records, or -1.
int RealSliceStart(const std::string& type) {
    const std::string who = type + " instance 1";
    int start = INT_MAX;
    for (int i = 0; i < GmodelDef.nParamRecords; ++i) {
        const ParamInfo& r = GParamInfo[i];
        if (r.kind == 1 && who == GsubmodelNameArray[r.submodel] && r.index < start) start = r.index;
    }
    return start == INT_MAX ? -1 : start;
}

TEST(MorvellanParameterSlots, EachExportedRealParameterSetsTheSlotItNames) {
    zelimport::ModelDescription md;
    std::string why;
    ASSERT_TRUE(zelimport::ReadModelDescription(ZEL_MORVELLAN_XML, &md, &why)) << why;

    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    auto* c = static_cast<InternalComponent*>(
        fmi2Instantiate("slots", fmi2ModelExchange, "", "", &cb, fmi2False, fmi2False));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(fmi2SetupExperiment(c, 0, 0, 0.0, 0, 0), fmi2OK);
    ASSERT_EQ(fmi2EnterInitializationMode(c), fmi2OK);

    double value = 7000.0;
    for (const Slot& s : kSlots) {
        const std::string name = std::string(s.type) + "_1." + s.name;
        SCOPED_TRACE(name);
        const zelimport::ScalarVariable* v = md.Find(name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->causality, "parameter");
        const int start = RealSliceStart(s.type);
        ASSERT_GE(start, 0);
        value += 1.25;   // a value no other slot of the instance holds
        ASSERT_EQ(fmi2SetReal(c, &v->vr, 1, &value), fmi2OK);
        EXPECT_EQ(c->system->model->realParams[start + s.position - 1], value);
    }
    fmi2FreeInstance(c);
}

}  // namespace
