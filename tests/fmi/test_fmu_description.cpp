// The generated modelDescription.xml against the built unit: counts, every
// reference served by its getter, starts equal to the values the unit loads
// at set-up, the causality/variability/initial combinations of the standard,
// units, indices, and the parameter rules after initialisation.
#ifdef ZEL_MORVELLAN_XML
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "tests/fmi/morvellan_fixture.h"

namespace {

using namespace morvtest;
using zelimport::ScalarVariable;

unsigned KindOf(fmi2ValueReference vr) { return vr >> 27; }
unsigned IndexOf(fmi2ValueReference vr) { return vr & ((1u << 27) - 1); }

TEST(MorvellanDescription, HeaderCountsAndStructure) {
    const auto& md = Description();
    EXPECT_EQ(md.fmiVersion, "2.0");
    EXPECT_EQ(md.modelName, "Morvellan");
    EXPECT_EQ(md.modelIdentifier, "Morvellan");
    EXPECT_EQ(md.namingConvention, "flat");
    EXPECT_EQ(md.numberOfEventIndicators, 1);
    EXPECT_TRUE(md.providesDirectionalDerivative);
    EXPECT_FALSE(md.canGetAndSetFMUstate);
    EXPECT_FALSE(md.canBeInstantiatedOnlyOncePerProcess);
    EXPECT_EQ(md.guid.size(), 38u);
    ASSERT_TRUE(md.hasExperiment);
    EXPECT_EQ(md.startTime, 0.0);
    EXPECT_EQ(md.stopTime, 2500.0);
    EXPECT_EQ(md.tolerance, 1e-7);

    // Counts per kind, as the model defines them (10 inputs and outputs, 41
    // states, 2274 parameter records, 92 global parameters, 1345 visible
    // internal variables that no other kind exports).
    std::map<unsigned, int> perKind;
    std::set<fmi2ValueReference> refs;
    for (const ScalarVariable& v : md.variables) {
        ++perKind[KindOf(v.vr)];
        EXPECT_TRUE(refs.insert(v.vr).second) << "reference of " << v.name << " used twice";
    }
    EXPECT_EQ(perKind, (std::map<unsigned, int>{{0, 1345}, {1, 10}, {2, 10}, {3, 2274}, {5, 92}, {6, 41}, {7, 41}}));
    EXPECT_EQ(md.byName.size(), md.variables.size());   // names unique (the reader also refuses a repeat)

    // Outputs and derivatives listed in ModelStructure, each exactly once;
    // every derivative names its state of the same index; the initial
    // unknowns are the outputs, the states and the derivatives (all of
    // initial "calculated"), in ascending order.
    std::vector<int> outputs, derivatives, states;
    for (size_t k = 0; k < md.variables.size(); ++k) {
        const ScalarVariable& v = md.variables[k];
        const int index = static_cast<int>(k) + 1;
        if (v.causality == "output") outputs.push_back(index);
        if (KindOf(v.vr) == 6) states.push_back(index);
        if (v.derivative) {
            derivatives.push_back(index);
            const ScalarVariable& s = md.variables[v.derivative - 1];
            EXPECT_EQ(KindOf(v.vr), 7u) << v.name;
            EXPECT_EQ(KindOf(s.vr), 6u) << v.name;
            EXPECT_EQ(IndexOf(s.vr), IndexOf(v.vr)) << v.name;
            EXPECT_EQ(v.name, "der(" + s.name + ")");
        }
    }
    EXPECT_EQ(md.outputs, outputs);
    EXPECT_EQ(md.derivatives, derivatives);
    std::vector<int> initial = outputs;
    initial.insert(initial.end(), states.begin(), states.end());
    initial.insert(initial.end(), derivatives.begin(), derivatives.end());
    std::sort(initial.begin(), initial.end());
    EXPECT_EQ(md.initialUnknowns, initial);
}

// The combinations of causality, variability and initial that the FMI 2.0
// standard allows (its table of combinations, with initial's defaults), and
// whether each needs or forbids a start value.
TEST(MorvellanDescription, CombinationsUnitsAndStarts) {
    // causality/variability -> allowed initial values ("" = none allowed)
    const std::map<std::string, std::set<std::string>> allowed = {
        {"parameter/fixed", {"exact"}},         {"parameter/tunable", {"exact"}},
        {"calculatedParameter/fixed", {"calculated", "approx"}},
        {"calculatedParameter/tunable", {"calculated", "approx"}},
        {"input/discrete", {""}},               {"input/continuous", {""}},
        {"output/constant", {"exact"}},         {"output/discrete", {"calculated", "exact", "approx"}},
        {"output/continuous", {"calculated", "exact", "approx"}},
        {"local/constant", {"exact"}},          {"local/fixed", {"calculated", "approx"}},
        {"local/tunable", {"calculated", "approx"}},
        {"local/discrete", {"calculated", "exact", "approx"}},
        {"local/continuous", {"calculated", "exact", "approx"}},
        {"independent/continuous", {""}}};
    const auto& md = Description();
    const std::set<std::string> units(md.units.begin(), md.units.end());
    std::map<std::string, int> seen;
    for (const ScalarVariable& v : md.variables) {
        const std::string key = v.causality + "/" + v.variability;
        auto it = allowed.find(key);
        ASSERT_NE(it, allowed.end()) << v.name << ": " << key;
        EXPECT_TRUE(it->second.count(v.initial)) << v.name << ": " << key << " initial=" << v.initial;
        ++seen[key + "/" + v.initial];
        // exact and input need a start; calculated forbids one.
        if (v.initial == "exact" || v.causality == "input") {
            EXPECT_TRUE(v.hasStart) << v.name;
        }
        if (v.initial == "calculated") {
            EXPECT_FALSE(v.hasStart) << v.name;
        }
        if (!v.unit.empty()) {
            EXPECT_TRUE(units.count(v.unit)) << v.name << ": unit " << v.unit << " not defined";
        }
        // Kind-0 variables are locals; inputs start at 0.
        if (KindOf(v.vr) == 0) {
            EXPECT_EQ(v.causality, "local") << v.name;
        }
        if (v.causality == "input") {
            EXPECT_EQ(v.start, "0") << v.name;
        }
    }
    // The tunable parameters are the 75 the model flags.
    EXPECT_EQ(seen["parameter/tunable/exact"], 75);
    EXPECT_EQ(seen["input/continuous/"], 10);
    EXPECT_EQ(seen["output/continuous/calculated"], 10);
}

class MorvellanReferences : public MorvellanTest {};

// Every start equals what the unit's getter gives before initialisation; after
// initialisation every reference is served by the getter of its type.
TEST_F(MorvellanReferences, StartsEqualGettersAndEveryReferenceIsServed) {
    const auto& md = Description();
    Component a(lib);
    ASSERT_TRUE(a.Instantiate(resources.path)) << a.All();
    int compared = 0;
    for (const ScalarVariable& v : md.variables) {
        if (!v.hasStart) continue;
        ++compared;
        if (v.type == "Real") {
            double got = NAN;
            ASSERT_EQ(lib.GetReal(a.c, &v.vr, 1, &got), fmi2OK) << v.name << a.Errors();
            EXPECT_EQ(got, std::strtod(v.start.c_str(), nullptr)) << v.name << " start " << v.start;
        } else if (v.type == "Integer") {
            fmi2Integer got = 0;
            ASSERT_EQ(lib.GetInteger(a.c, &v.vr, 1, &got), fmi2OK) << v.name << a.Errors();
            EXPECT_EQ(std::to_string(got), v.start) << v.name;
        } else {
            ASSERT_EQ(v.type, "String") << v.name;
            fmi2String got = nullptr;
            ASSERT_EQ(lib.GetString(a.c, &v.vr, 1, &got), fmi2OK) << v.name << a.Errors();
            EXPECT_EQ(std::string(got ? got : "(null)"), v.start) << v.name;
        }
    }
    EXPECT_EQ(compared, 10 + 2274 + 92);

    ASSERT_TRUE(a.Initialise()) << a.Errors();
    for (const ScalarVariable& v : md.variables) {
        fmi2Status s;
        if (v.type == "Real") {
            double got = NAN;
            s = lib.GetReal(a.c, &v.vr, 1, &got);
        } else if (v.type == "Integer") {
            fmi2Integer got = 0;
            s = lib.GetInteger(a.c, &v.vr, 1, &got);
        } else {
            fmi2String got = nullptr;
            s = lib.GetString(a.c, &v.vr, 1, &got);
        }
        ASSERT_EQ(s, fmi2OK) << v.name << " (" << v.vr << ")\n" << a.Errors();
    }
}

// After initialisation a fixed parameter is refused and a tunable one taken;
// a state is settable only through fmi2SetContinuousStates.
TEST_F(MorvellanReferences, FixedRefusedTunableAcceptedAfterInitialisation) {
    const auto& md = Description();
    const ScalarVariable *fixed = nullptr, *tunable = nullptr, *state = nullptr;
    for (const ScalarVariable& v : md.variables) {
        if (v.type != "Real") continue;
        if (!fixed && v.causality == "parameter" && v.variability == "fixed" && KindOf(v.vr) == 3) fixed = &v;
        if (!tunable && v.variability == "tunable") tunable = &v;
        if (!state && KindOf(v.vr) == 6) state = &v;
    }
    ASSERT_TRUE(fixed && tunable && state);
    Component a(lib);
    ASSERT_TRUE(a.Instantiate(resources.path));
    ASSERT_TRUE(a.Initialise()) << a.Errors();
    const double value = a.Real(tunable->vr);
    EXPECT_EQ(a.SetReal(tunable->vr, value), fmi2OK) << tunable->name << a.Errors();
    EXPECT_EQ(a.SetReal(state->vr, 1.0), fmi2Error) << state->name;

    Component b(lib);
    ASSERT_TRUE(b.Instantiate(resources.path));
    ASSERT_TRUE(b.Initialise()) << b.Errors();
    EXPECT_EQ(b.SetReal(fixed->vr, 1.0), fmi2Error) << fixed->name;
}

}  // namespace
#endif
