// Instances that come and go beside one that stays, with the battery-module
// unit's FMI functions linked in, so that the process-wide tables can be
// counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmi/fmi2_component.h"
#include "fmi/importer/fmi2_loader.h"

namespace {

constexpr int kNx = 41;

// Instantiates and initialises a component; null after a failed step.
fmi2Component Started(const char* name, const fmi2CallbackFunctions* cb) {
    fmi2Component c = fmi2Instantiate(name, fmi2ModelExchange, "", "", cb, fmi2False, fmi2False);
    if (!c) return nullptr;
    if (fmi2SetupExperiment(c, 0, 0, 0.0, 0, 0) != fmi2OK || fmi2EnterInitializationMode(c) != fmi2OK ||
        fmi2ExitInitializationMode(c) != fmi2OK) {
        fmi2FreeInstance(c);
        return nullptr;
    }
    return c;
}

// One instance stays alive; each further cycle instantiates, initialises,
// evaluates and frees another.  The entries of the process-wide tables (the
// in-memory tables registered at every initialisation, splines,
// expression-or-table objects, generators, units) after 1000 cycles are no
// more than after 10: each cycle's instance takes its own entries along.
// Before, every cycle left its twelve embedded tables and its handles behind
// for as long as the first instance lived (about 290 KB a cycle).
TEST(MorvellanInstances, CyclesBesideALiveInstanceLeaveTheTablesFlat) {
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component stays = Started("stays", &cb);
    ASSERT_NE(stays, nullptr) << log.records.size();
    std::vector<double> before(kNx), after(kNx);
    ASSERT_EQ(fmi2GetDerivatives(stays, before.data(), before.size()), fmi2OK);
    const long alone = ZelSharedStoreEntries();
    EXPECT_GT(alone, 0);

    long after10 = 0;
    std::vector<double> first;
    for (int cycle = 1; cycle <= 1000; ++cycle) {
        zelimport::LogRecorder quiet;
        fmi2CallbackFunctions qcb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &quiet};
        fmi2Component o = Started("cycle", &qcb);
        ASSERT_NE(o, nullptr) << "cycle " << cycle;
        std::vector<double> d(kNx);
        ASSERT_EQ(fmi2GetDerivatives(o, d.data(), d.size()), fmi2OK) << "cycle " << cycle;
        if (cycle == 1) first = d;
        ASSERT_EQ(d, first) << "cycle " << cycle;
        fmi2FreeInstance(o);
        if (cycle == 10) after10 = ZelSharedStoreEntries();
    }
    EXPECT_LE(ZelSharedStoreEntries(), after10);
    // The instance that stayed is as it was.
    ASSERT_EQ(fmi2SetTime(stays, 0.0), fmi2OK);
    ASSERT_EQ(fmi2GetDerivatives(stays, after.data(), after.size()), fmi2OK);
    EXPECT_EQ(after, before);
    fmi2FreeInstance(stays);
    EXPECT_EQ(ZelSharedStoreEntries(), 0);
}

}  // namespace
