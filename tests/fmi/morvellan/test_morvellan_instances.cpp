// Instances that come and go beside one that stays, with the battery-module
// unit's FMI functions linked in, so that the process-wide tables can be
// counted.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fmi/fmi2_component.h"
#include "fmi/importer/fmi2_loader.h"
#include "tests/common/repeats.h"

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
// expression-or-table objects, generators, units) after 1000 cycles (100
// under emulation) are no more than after 10: each cycle's instance takes its
// own entries along.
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
    const int cycles = zeltest::Repeats(1000, 100);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;   // fewer cycles; the sanitizer's own memory is not the unit's
#else
constexpr bool kSanitized = false;
#endif

// The process's resident memory in bytes (Linux; 0 elsewhere, where the
// table's size alone is checked).
long ResidentBytes() {
#if defined(__linux__)
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4096;
#else
    return 0;
#endif
}

// An importer that restarts by initialising the next instance before it frees
// the previous one (lifetimes that overlap, one thread): over 3000 cycles (300
// under emulation) the process-wide tables and the process's memory stay flat.  Before, the
// random generators' table only dropped freed entries at its top, so each
// cycle left the 27 generators of the freed instance below the live one's
// (540,156 entries and 0.9 GB after 20,000 cycles).
TEST(MorvellanInstances, OverlappingRestartsKeepTheTablesAndMemoryFlat) {
    zelimport::LogRecorder log;
    fmi2CallbackFunctions cb{&zelimport::RecordingLogger, nullptr, nullptr, nullptr, &log};
    fmi2Component previous = Started("cycle", &cb);
    ASSERT_NE(previous, nullptr);
    std::vector<double> first(kNx), d(kNx);
    ASSERT_EQ(fmi2GetDerivatives(previous, first.data(), first.size()), fmi2OK);
    const int cycles = kSanitized ? 600 : zeltest::Repeats(3000, 300), early = cycles / 10;
    long entriesEarly = 0, residentEarly = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        fmi2Component next = Started("cycle", &cb);
        ASSERT_NE(next, nullptr) << "cycle " << cycle;
        fmi2FreeInstance(previous);
        previous = next;
        ASSERT_EQ(fmi2GetDerivatives(next, d.data(), d.size()), fmi2OK) << "cycle " << cycle;
        ASSERT_EQ(d, first) << "cycle " << cycle;
        log.records.clear();
        if (cycle == early) {
            entriesEarly = ZelSharedStoreEntries();
            residentEarly = ResidentBytes();
        }
    }
    EXPECT_LE(ZelSharedStoreEntries(), entriesEarly);
    // Before, the 2700 cycles after the 300th took more than 60 MB (the full
    // count only).
    if (cycles == 3000) {
        EXPECT_LT(ResidentBytes() - residentEarly, 16L << 20);
    }
    fmi2FreeInstance(previous);
    EXPECT_EQ(ZelSharedStoreEntries(), 0);
}

}  // namespace
