// The battery module's settings that fix its layout, as an importer meets
// them: which values each takes before initialisation, the refusal of the
// others by name, and runs with the values taken.
//
// The values that keep the layout, worked out by hand from the variable
// lists of the cell and the power sensor: each cell has the states soc, U
// and one diffusion drop (diffusion by explicit pairs, N = 1) and no others,
// the sensor its two energies and no activity.  Charge transfer 1 or 2 needs
// no state (3 needs deltaUct); diffusion 2, 3 or 4 needs N drops (1 none);
// ageing 1 or 2 needs no state (3 sohc and sohr, 4 Qloss and rgain); the
// ageing current filter is a state only under ageing 3 or 4, so both of its
// values keep the layout; the sensor's outputs 1 to 6 need only the energies
// (7 the activity).  Hysteresis, the number of lumped states and thermal
// runaway keep it with their compiled value only, and stay constants.
#ifdef ZEL_MORVELLAN_UNIT
#include <string>
#include <vector>

#include "tests/fmi/morvellan_fixture.h"

namespace {

using namespace morvtest;

struct LayoutCase {
    std::string name;   // TYPE_n.setting
    std::string takes;  // the values, as the description and the refusal list them
    int keeps;          // a value other than the compiled one that keeps the layout
    int needsOther;     // a value that needs other states or stores
};

// Each setting in a cell of its own, so that every cell's slice is met.
const std::vector<LayoutCase>& Cases() {
    static const std::vector<LayoutCase> cases{
        {"ESSBATCA01_1.ctModel", "1 or 2", 1, 3},
        {"ESSBATCA01_2.diffModel", "2, 3 or 4", 3, 1},
        {"ESSBATCA01_3.diffModel", "2, 3 or 4", 4, 1},
        {"ESSBATCA01_4.agingModel", "1 or 2", 2, 3},
        {"ESSBATCA01_5.agingModel", "1 or 2", 2, 4},
        {"ESSBATCA01_6.IfiltAging", "1 or 2", 2, 3},
        {"ESSBATCA01_7.ctModel", "1 or 2", 1, 3},
        {"ESSBATCA01_8.diffModel", "2, 3 or 4", 4, 1},
        {"EBPOT1_1.outputCalc", "1, 2, 3, 4, 5 or 6", 1, 7},
    };
    return cases;
}

std::string InstanceOf(const std::string& name) {
    const size_t u = name.find('_'), dot = name.find('.');
    return name.substr(0, u) + " instance " + name.substr(u + 1, dot - u - 1);
}

// Every cell's four settings and the sensor's output are fixed parameters
// whose description names the values; the three others of each cell stay
// constants.
TEST(MorvellanLayout, DescriptionNamesTheValuesEachSettingTakes) {
    const std::vector<std::pair<std::string, std::string>> fixed{
        {"ctModel", "1 or 2"}, {"diffModel", "2, 3 or 4"}, {"agingModel", "1 or 2"}, {"IfiltAging", "1 or 2"}};
    std::vector<std::pair<std::string, std::string>> all{{"EBPOT1_1.outputCalc", "1, 2, 3, 4, 5 or 6"}};
    for (int k = 1; k <= 8; ++k)
        for (const auto& [s, takes] : fixed) all.push_back({"ESSBATCA01_" + std::to_string(k) + "." + s, takes});
    for (const auto& [name, takes] : all) {
        const zelimport::ScalarVariable* v = Description().Find(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->causality, "parameter") << name;
        EXPECT_EQ(v->variability, "fixed") << name;
        EXPECT_NE(v->description.find("it takes " + takes + ", set before initialisation"), std::string::npos)
            << name << ": " << v->description;
    }
    for (int k = 1; k <= 8; ++k)
        for (const char* s : {"hystModel", "Ndiff", "runawayModel"}) {
            const zelimport::ScalarVariable* v = Description().Find("ESSBATCA01_" + std::to_string(k) + "." + s);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->variability, "constant") << v->name;
        }
}

// Per setting: the value that keeps the layout is taken before
// initialisation, read back, and the unit initialises and runs a second of
// the mission with finite states; the value that needs other states is
// refused with Error, naming the parameter, its instance and the values it
// takes.  After initialisation even a value it takes is refused.
TEST_F(MorvellanTest, EachSettingTakesTheValuesThatKeepTheLayout) {
    for (const LayoutCase& lc : Cases()) {
        SCOPED_TRACE(lc.name);
        const fmi2ValueReference r = Ref(lc.name);
        {
            Component a(lib);
            ASSERT_TRUE(a.Instantiate(resources.path));
            ASSERT_TRUE(a.Initialise([&](Component& c) { return c.SetInt(r, lc.keeps) == fmi2OK; })) << a.All();
            int back = 0;
            EXPECT_EQ(lib.GetInteger(a.c, &r, 1, &back), fmi2OK);
            EXPECT_EQ(back, lc.keeps);
            fmi2Status s = fmi2OK;
            for (int i = 0; i < 100 && s == fmi2OK && !a.ended; ++i) s = a.Step(kStep);
            EXPECT_EQ(s, fmi2OK) << a.All();
            EXPECT_FALSE(a.ended);
            for (double x : a.x) EXPECT_TRUE(std::isfinite(x));
            EXPECT_EQ(a.Errors(), "");
            // Fixed: not after initialisation.
            EXPECT_EQ(a.SetInt(r, lc.keeps), fmi2Error);
        }
        Component b(lib);
        ASSERT_TRUE(b.Instantiate(resources.path));
        ASSERT_EQ(lib.SetupExperiment(b.c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
        ASSERT_EQ(lib.EnterInitializationMode(b.c), fmi2OK);
        EXPECT_EQ(b.SetInt(r, lc.needsOther), fmi2Error);
        const std::string errors = b.Errors();
        EXPECT_NE(errors.find("#i" + std::to_string(r) + "#"), std::string::npos) << errors;
        EXPECT_NE(errors.find(InstanceOf(lc.name)), std::string::npos) << errors;
        EXPECT_NE(errors.find("takes only " + lc.takes + ","), std::string::npos) << errors;
        EXPECT_NE(errors.find(std::to_string(lc.needsOther) + " is refused"), std::string::npos) << errors;
    }
}

// A constant is refused whatever the value, its compiled one included.
TEST_F(MorvellanTest, LayoutConstantsAreRefusedWhateverTheValue) {
    for (const char* name : {"ESSBATCA01_1.hystModel", "ESSBATCA01_4.Ndiff", "ESSBATCA01_8.runawayModel"})
        for (int value : {1, 2}) {
            SCOPED_TRACE(std::string(name) + " = " + std::to_string(value));
            Component a(lib);
            ASSERT_TRUE(a.Instantiate(resources.path));
            ASSERT_EQ(lib.SetupExperiment(a.c, fmi2False, 0.0, 0.0, fmi2False, 0.0), fmi2OK);
            ASSERT_EQ(lib.EnterInitializationMode(a.c), fmi2OK);
            EXPECT_EQ(a.SetInt(Ref(name), value), fmi2Error);
            EXPECT_NE(a.Errors().find("cannot be set"), std::string::npos) << a.Errors();
        }
}

// The values taken do what they say.  Expected values are the given value
// texts of the cells (limits -300 and 300 A, Warburg lowest pulsation 0.01
// rad/s, capacity ratio of sohc 100 %, diffusion steady-state resistance
// 0.0008 Ohm and time coefficient 100 s) and the sensor's first output form,
// (P - 0) x 1.  A Warburg cell, which has no pair texts, reads its ageing
// and limit texts by their exported names, not two places early.
TEST_F(MorvellanTest, SettingsTakenChangeTheRun) {
    Component a(lib);
    ASSERT_TRUE(a.Instantiate(resources.path));
    ASSERT_TRUE(a.Initialise([](Component& c) {
        return c.SetInt(Ref("ESSBATCA01_3.diffModel"), 3) == fmi2OK &&
               c.SetInt(Ref("ESSBATCA01_3.checkRange"), 2) == fmi2OK &&
               c.SetInt(Ref("ESSBATCA01_3.agingModel"), 2) == fmi2OK &&
               c.SetInt(Ref("ESSBATCA01_3.capAgingSOHc"), 2) == fmi2OK &&
               c.SetInt(Ref("ESSBATCA01_5.diffModel"), 4) == fmi2OK &&
               c.SetInt(Ref("ESSBATCA01_1.ctModel"), 1) == fmi2OK &&
               c.SetInt(Ref("EBPOT1_1.outputCalc"), 1) == fmi2OK;
    })) << a.All();
    fmi2Status s = fmi2OK;
    for (int i = 0; i < 50 && s == fmi2OK; ++i) s = a.Step(kStep);
    ASSERT_EQ(s, fmi2OK) << a.All();
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_3.imin")), -300.0);
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_3.imax")), 300.0);
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_3.wlp")), 0.01);
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_3.ratioQ")), 100.0);
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_5.dssr")), 0.0008);
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_5.dtc")), 100.0);
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_1.deltaUct2")), 0.0);
    const double p = a.Real(Ref("EBPOT1_1.P"));
    EXPECT_NE(p, 0.0);
    EXPECT_EQ(a.Real(Ref("EBPOT1_1.output")), p);
    // The cells left alone keep their explicit pair and charge transfer.
    EXPECT_EQ(a.Real(Ref("ESSBATCA01_4.wlp")), 0.0);
    EXPECT_NE(a.Real(Ref("ESSBATCA01_4.deltaUct2")), 0.0);
    // The column evaluators follow the settings taken: directional
    // derivatives agree with central differences (tolerance as for the
    // compiled settings, tests/fmi/test_fmu_reliability.cpp).
    const double err = zelimport::CheckDirectionalDerivatives(lib, a.c, kNx, kNu, kNy);
    EXPECT_GE(err, 0.0) << a.Errors();
    EXPECT_LE(err, 1e-4);
}

}  // namespace
#endif
