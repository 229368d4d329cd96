// Property slots and data stores.
#include <gtest/gtest.h>

#include <cstdarg>
#include <set>
#include <string>

#include "common/test_system.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/zelsystem.h"

namespace {
std::string& g_err = zeltest::ErrText();
}  // namespace

TEST(PropertySlots, NamesGiveTheirSlots) {
    struct Case { const char* name; int slot; };
    const Case cases[] = {{"ZEL_STATE_STATUS", 1}, {"THH_Fluid", 9},  {"THH_RB_Props", 10}, {"THH_Nodes", 11},
                          {"PN_Gas_Props", 16},    {"TH_Material", 24}, {"TH_Air", 25},      {"ACTIVITY", 30},
                          {"BINARYTREE", 31},      {"INITIAL_STATE_REGISTER", 32}, {"TPF_system", 40}};
    for (const Case& c : cases) EXPECT_EQ(ZelGetPropertyIndex(c.name), c.slot) << c.name;

    // The table's shape as given: the unused entry 0, 56 names that are all
    // different (a repeated name would leave a slot unreachable), the end mark.
    EXPECT_STREQ(propertylist[0], "Zero position is not used");
    std::set<std::string> names;
    for (int i = 1; i <= 56; ++i) {
        ASSERT_NE(propertylist[i], nullptr);
        names.insert(propertylist[i]);
    }
    EXPECT_EQ(names.size(), 56u);
    EXPECT_EQ(propertylist[57], nullptr);
}

TEST(PropertySlots, UnknownNameIsFatal) {
    zelInstallFprintf(&zeltest::CapturePrinter);
    for (const char* name : {"Zero position is not used", "binarytree", "NO_SUCH_LIB"}) {
        g_err.clear();
        EXPECT_EQ(zeltest::FatalStatus([&] { ZelGetPropertyIndex(name); }), 1) << name;
        EXPECT_EQ(g_err, std::string("ZelGetPropertyIndex: Asked for an unknown property (") + name +
                             ")- probably mismatch in library versions\n");
    }
    zelInstallFprintf(&std::vfprintf);
}

TEST(DataStores, NewFindSetGet) {
    ZELSystem* sys = nullptr;
    ASSERT_EQ(createCommonZelsystem(&sys, 0, 0, 0, 0), 0);
    int a = 1, b = 2, c = 3;
    DataStore* first = ZelNewDataStore(sys, "store", 0, &a);
    DataStore* again = ZelNewDataStore(sys, "store", 0, &b);   // same pair: one node, new data
    EXPECT_EQ(first, again);
    EXPECT_EQ(ZelGetDataStore(sys, "store", 0), &b);
    DataStore* other = ZelNewDataStore(sys, "store", 1, &c);   // another key: a second node
    EXPECT_NE(other, first);
    EXPECT_EQ(sys->dataStores, other);                          // newest first
    EXPECT_EQ(ZelGetDataStore(sys, "store", 1), &c);
    EXPECT_EQ(ZelFindDataStore(sys, "Store", 0), nullptr);      // case-sensitive

    EXPECT_EQ(ZelSetDataStore(sys, "missing", 0, &a), 1);        // nothing is created
    EXPECT_EQ(ZelFindDataStore(sys, "missing", 0), nullptr);
    EXPECT_EQ(ZelGetDataStore(sys, "missing", 0), nullptr);

    EXPECT_EQ(ZelSetDataStore(sys, "store", 0, nullptr), 0);
    EXPECT_NE(ZelFindDataStore(sys, "store", 0), nullptr);      // still there, with NULL data
    EXPECT_EQ(ZelGetDataStore(sys, "store", 0), nullptr);

    char name[] = "copied";
    ZelNewDataStore(sys, name, 5, &a);
    name[0] = 'X';                                               // the node keeps its own copy
    EXPECT_EQ(ZelGetDataStore(sys, "copied", 5), &a);
    deleteCommonZelsystem(&sys);
}
