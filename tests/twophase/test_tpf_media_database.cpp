// Fluid database: names, recommended formulations, entries, compositions and
// reference states.  Expected values are the given database tables.
#include <gtest/gtest.h>

#include <string>

#include "twophase/tpf_media_database.h"

namespace {

// Copies the database name into a 512-byte buffer and returns it as a string.
std::string Name(int id) {
    char name[512];
    get_database_name(id, name);
    return name;
}

// One row for each database index from 0 to TPF_DB_FLUIDS - 1, giving the expected name and
// recommended formulation code. C4H10 appears at two indices with different codes.
TEST(TpfDatabase, NameAndRecommendedCodeOfEveryRecord) {
    const struct { const char* name; int code; } records[TPF_DB_FLUIDS] = {
        {"PH2", 3},        {"H2", 3},         {"N2", 19634},    {"O2", 35794},     {"CO2", 3},
        {"H2O", 3},        {"H2O2", 3},       {"NH3", 3},       {"R22", 3},        {"R32", 3},
        {"R123", 35794},   {"R125", 59736},   {"R134A", 3},     {"R13B1", 5},      {"R143A", 3},
        {"R152A", 35794},  {"R236EA", 3},     {"R236FA", 35794}, {"R245FA", 3},    {"R1233ZD", 3},
        {"R1234YF", 59736}, {"R1234ZE", 3},   {"NOVEC649", 3},  {"R404A", 21768},  {"R407C", 21768},
        {"R410A", 21768},  {"R507A", 21768},  {"C2H4", 3},      {"CH4", 35794},    {"C3H8", 3},
        {"C4H10", 35794},  {"C5H10", 3},      {"C7H16", 19634}, {"C8H18", 3},      {"C12H26", 3},
        {"C2H6O", 3},      {"HE", 35794},     {"KR", 19634},    {"XE", 35794},     {"AIR", 21768},
        {"OH2", 3},        {"C4H10", 3},      {"CH4O", 3},      {"R1336MZZ", 3},   {"NOVEC7000", 3},
        {"R227EA", 3},     {"R601A", 3},      {"C2H6", 3},      {"R601", 3},
    };
    for (int i = 0; i < TPF_DB_FLUIDS; ++i) {
        EXPECT_EQ(Name(i), records[i].name) << "index " << i;
        EXPECT_EQ(tpf_get_recommended_idxEos(i), records[i].code) << "index " << i;
        // The recommended code is always one of the record's own entries.
        EXPECT_NE(info_extract_eos_data(i, records[i].code), nullptr) << "index " << i;
    }
    // Ids outside the fluid indices: 476, 548, 552 and 802 name blends. 49, 1521 and -1 all fall
    // back to "Unknown fluid".
    const struct { int id; const char* name; } others[] = {
        {476, "R454C"}, {548, "R450A"}, {552, "R452B"}, {802, "R455A"},
        {49, "Unknown fluid"}, {1521, "Unknown fluid"}, {-1, "Unknown fluid"}};
    for (const auto& o : others) EXPECT_EQ(Name(o.id), o.name) << o.id;
}

TEST(TpfDatabase, FormulationEntries) {
    // Entries 1 to 4 of the formulation record for index 12 with code 19634.
    const double* e = info_extract_eos_data(12, 19634);  // R134A
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[1], 4);  // coefficient set
    EXPECT_EQ(e[2], 4);  // ideal-gas set
    EXPECT_EQ(e[3], 2);  // plain reduction
    EXPECT_EQ(e[4], -1);
    // A code that is not among the record's entries gives null rather than a default entry.
    EXPECT_EQ(info_extract_eos_data(12, 44257), nullptr);
    // Index 16 with code 77777 has a record of its own, with different set and reduction values
    // from R134A's.
    const double* bc = info_extract_eos_data(16, 77777);  // R236EA on the R134A set
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(bc[1], 3);
    EXPECT_EQ(bc[3], 4);
    EXPECT_EQ(bc[4], 0);
    // Index 55 has an empty record, so even code 3 finds nothing.
    EXPECT_EQ(info_extract_eos_data(55, 3), nullptr);  // empty record
}

// Each getter writes a pair of table and kind. The conductivity getter writes a second pair, which
// is 1 and 9 for R134A.
TEST(TpfDatabase, TransportEntriesFollowTheFormulationBlocks) {
    int t = 0, k = 0, ct = 0, ck = 0;
    get_fluid_mu_data(12, &t, &k);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(k, 1);
    get_fluid_lambda_data(12, &t, &k, &ct, &ck);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(ct, 1);
    EXPECT_EQ(ck, 9);
    get_fluid_sigma_data(5, &t, &k);  // H2O
    EXPECT_EQ(t, 2);
    EXPECT_EQ(k, 3);
    get_fluid_mu_data(25, &t, &k);  // R410A: mixture viscosity, no kind
    EXPECT_EQ(t, 6);
    EXPECT_EQ(k, TPF_DB_NO_KIND);
}

// Expected triple-point and pool-boiling rows, copied exactly from the tables. TPF_DB_MISSING
// marks an absent value. Index 43 has its last two boiling values but not the first two, and index
// 46 is the other way round.
TEST(TpfDatabase, GivenTriplePointAndPoolBoilingRows) {
    const double M = TPF_DB_MISSING;
    const struct { int index; double triple[3]; double boiling[4]; } rows[] = {
        {5, {273.16, 0.61166, 55.497}, {150000, 25580, 0.72, 1.0037}},
        {4, {216.592, 517.94, 26.78}, {150000, 18890, 0.9995, 1.1073}},
        {12, {169.85, 0.3896, 15.5942}, {20000, 3500, 1.2543, 1.2146}},
        {1, {13.957, 7.357, 38.3}, {10000, 12220, 0.435, 0.789}},
        {23, {200, 22.65, 14.21}, {20000, 3500, 1.2394, 1.2087}},
        {43, {182.65, 0.01808, 9.98}, {M, M, 1.42667380219, 1.28006545708}},
        {44, {150.65, 5.707e-05, 8.886}, {M, M, M, M}},
        {46, {112.65, 8.952e-08, 10.925}, {20000, 2940, M, M}},
    };
    for (const auto& r : rows) {
        const double* tp = get_fluid_triple_point(r.index);
        const double* pb = get_fluid_pool_boiling(r.index);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tp[i], r.triple[i]) << r.index;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pb[i], r.boiling[i]) << r.index;
    }
    // All four blend indices from 23 to 26 share the triple temperature of 200.
    for (int blend = 23; blend <= 26; ++blend) EXPECT_EQ(get_fluid_triple_point(blend)[0], 200.0);
}

// Blend 802 is made of indices 4, 9 and 20, with fractions 0.03 + 0.215 + 0.755 = 1.
TEST(TpfDatabase, BlendCompositions) {
    int count = 0, fluids[3] = {-1, -1, -1};
    double fractions[3] = {-1, -1, -1};
    tpf_media_database_get_composition(802, &count, fluids, fractions);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(fluids[0], 4);
    EXPECT_EQ(fluids[1], 9);
    EXPECT_EQ(fluids[2], 20);
    EXPECT_EQ(fractions[0], 0.03);
    EXPECT_EQ(fractions[1], 0.215);
    EXPECT_EQ(fractions[2], 0.755);
    tpf_media_database_get_composition(25, &count, fluids, fractions);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(fluids[1], 11);
    int untouched[3] = {-7, -7, -7};
    // A pure fluid reports a count of 1 and leaves the fluid array unwritten.
    tpf_media_database_get_composition(12, &count, untouched, fractions);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(untouched[0], -7);
}

TEST(TpfDatabase, ReferenceStates) {
    // For R134A the same default row (kind 2, 0, 1e5, 2e5, 1000) comes back for any code, and
    // blend 802 and user mixture 1521 get it too. Helium, hydrogen and water rows change with the
    // code.
    const struct { int id, code, kind; double t, p, h, s; } cases[] = {
        {12, 3, 2, 0, 1e5, 2e5, 1000},             // R134A: the default row, any code
        {12, 19634, 2, 0, 1e5, 2e5, 1000},
        {802, 6, 2, 0, 1e5, 2e5, 1000},            // blends and user mixtures
        {1521, 6, 2, 0, 1e5, 2e5, 1000},
        {36, 1, 1, 20, 1000, 1527591.37305, 37472.9201148},  // HE
        {36, 3, 1, 25, 1000, 1552219.33138, 37330.1303554},
        {1, 5, 1, 20, 1000, 3880639.21868, 73223.3790951},   // H2, own code row
        {1, 35794, 1, 20, 1000, 3859906.91245, 72183.4653683},
        {5, 5, 1, 20, 1000, 2538243.39916, 9060.61904251},   // H2O
        {5, 1, 1, 20, 1000, 2538199.57583, 9060.47089882},   // H2O, other code: code-3 values
        {6, 3, 2, 20, 208, -379910, -1073.4},
        {6, 5, 2, 151.059516137, 50689.1996142, -65176.7239121, -149.868027496},
    };
    for (const auto& c : cases) {
        int kind = -1;
        double t = -1, p = -1, h = -1, s = -1;
        // Every output starts at -1, so each comparison shows the getter actually wrote that
        // value.
        tpf_media_database_get_reference_state(c.id, c.code, &kind, &t, &p, &h, &s);
        EXPECT_EQ(kind, c.kind) << c.id << "/" << c.code;
        EXPECT_EQ(t, c.t) << c.id << "/" << c.code;
        EXPECT_EQ(p, c.p) << c.id << "/" << c.code;
        EXPECT_EQ(h, c.h) << c.id << "/" << c.code;
        EXPECT_EQ(s, c.s) << c.id << "/" << c.code;
    }
}

}  // namespace
