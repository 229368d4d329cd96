// The data register: every present record has a line, and no line calls a
// present record absent (or an absent one present).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_ideal.h"
#include "twophase/tpf_eos_mbwr.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_eos_peng_robinson.h"
#include "twophase/tpf_eos_sat_curves.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_mu_comp.h"
#include "twophase/tpf_sigma.h"
#include "twophase/tpf_transport_ecs.h"

namespace {

// Record key ("triple 2", "sigma 1/0") -> status cell.
std::map<std::string, std::string> ReadRegister() {
    // The register is read from the source tree, so ZEL_SOURCE_DIR has to name the directory
    // holding twophase/data.
    const auto path = std::filesystem::path(ZEL_SOURCE_DIR) / "twophase/data/REGISTER.md";
    std::ifstream in(path);
    // EXPECT rather than ASSERT: an unreadable file records one failure and yields an empty map,
    // after which every ExpectLine reports its key as having no line.
    EXPECT_TRUE(in.good()) << path;
    std::map<std::string, std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Only table rows starting with a bar and a space are read; prose and headings are
        // skipped.
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes the key the first cell, and a closing bar leaves no empty
        // trailing cell: "| triple 2 | a | b | c | absent |" gives five cells, key "triple 2",
        // status "absent".
        std::stringstream ss(line.substr(1));
        std::string cell;
        while (std::getline(ss, cell, '|')) {
            // Only spaces are trimmed, and a cell of spaces alone becomes empty.
            const auto a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        }
        // Rows with fewer than five cells are ignored, and a later row with the same key replaces
        // the earlier one.
        if (cells.size() >= 5) lines[cells[0]] = cells[4];
    }
    return lines;
}

// A record counts as present when any of its n values differs from the missing marker once both
// are truncated to int, so a value within the marker's integer still counts as missing.
bool AnyPresent(const double* items, int n) {
    for (int i = 0; i < n; ++i)
        if (static_cast<int>(items[i]) != static_cast<int>(TPF_DB_MISSING)) return true;
    return false;
}

// A status beginning with "absent" means absent and any other text means present; the ASSERT
// leaves only this helper, so the loop goes on with the next key.
void ExpectLine(const std::map<std::string, std::string>& reg, const std::string& key, bool present) {
    const auto it = reg.find(key);
    ASSERT_NE(it, reg.end()) << "no register line for " << key;
    const bool absent = it->second.rfind("absent", 0) == 0;
    EXPECT_EQ(absent, !present) << key << ": " << it->second;
}

TEST(TpfRegister, EveryRecordHasItsLine) {
    const auto reg = ReadRegister();
    for (int i = 0; i < TPF_DB_FLUIDS; ++i) {
        // A triple point has three values and a pool-boiling row four; fluid 44's row is expected
        // to have a line even though every value is missing.
        ExpectLine(reg, "triple " + std::to_string(i), AnyPresent(get_fluid_triple_point(i), 3));
        const double* b = get_fluid_pool_boiling(i);
        // The given all-missing row of NOVEC7000 is listed as given.
        ExpectLine(reg, "boiling " + std::to_string(i), AnyPresent(b, 4) || i == 44);
    }
    // Surface-tension records are keyed by type 1 or 2 and each kind up to that type's list size.
    for (int type = 1; type <= 2; ++type)
        for (int kind = 0; kind < tpf_sigma_list_size(type); ++kind)
            ExpectLine(reg, "sigma " + std::to_string(type) + "/" + std::to_string(kind),
                       tpf_get_sigma_data(type, kind) != nullptr);
    for (int slot = 0; slot < TPF_HELM_SLOTS; ++slot)
        ExpectLine(reg, "helm " + std::to_string(slot), tpf_helm_residual_slot(slot) != nullptr);
    for (int set = 0; set < TPF_CP0_SETS; ++set)
        ExpectLine(reg, "cp " + std::to_string(set), tpf_cp_info_record(set) != nullptr);
    for (int row = 0; row < TPF_MIX_PAIR_ROWS; ++row)
        ExpectLine(reg, "pair " + std::to_string(row), tpf_mix_pair_row(row) != nullptr);
    for (int index = 0; index < TPF_DEPARTURE_FUNCTIONS; ++index)
        ExpectLine(reg, "departure " + std::to_string(index), tpf_departure_record(index) != nullptr);
    // Saturation tables are checked only at these five indices, each once by temperature and once
    // by pressure.
    for (int index : {23, 24, 25, 26, 39}) {
        ExpectLine(reg, "sat_t " + std::to_string(index), tpf_sat_table_rows(index, false) > 0);
        ExpectLine(reg, "sat_p " + std::to_string(index), tpf_sat_table_rows(index, true) > 0);
    }
}

TEST(TpfRegister, EveryTransportRecordHasItsLine) {
    const auto reg = ReadRegister();
    for (int i = 0; i < TPF_MU_INFO_ROWS; ++i) ExpectLine(reg, "mu " + std::to_string(i), tpf_mu_info_row(i) != nullptr);
    for (int i = 0; i < TPF_LAMBDA_INFO_ROWS; ++i)
        ExpectLine(reg, "lambda " + std::to_string(i), tpf_lambda_info_row(i, nullptr) != nullptr);
    for (int i = 0; i < TPF_LAMBDACRIT_ROWS; ++i)
        ExpectLine(reg, "lambdacrit " + std::to_string(i), tpf_lambdacrit_info_row(i) != nullptr);
    for (int i = 0; i < TPF_ECS_RECORDS; ++i)
        ExpectLine(reg, "ecs " + std::to_string(i), tpf_trn_ecsinfo_record(i) != nullptr);
}

// The tables read through the root's cache: Peng-Robinson rows, MBWR
// records and base changes.
class TpfRegisterCached : public tpftest::TpfTest {};

TEST_F(TpfRegisterCached, EveryCachedRecordHasItsLine) {
    const auto reg = ReadRegister();
    // These are scratch outputs that every call overwrites; only whether the returned pointer is
    // null is checked.
    double a, b, c, d, e, f, g, h, k;
    for (int row = 0; row < TPF_PR_ROWS; ++row)
        ExpectLine(reg, "pr " + std::to_string(row),
                   tpf_init_peng_robinson_data(row, &a, &b, &c, &d, &e, &f, &g, &h, &k) != nullptr);
    for (int row = 0; row < TPF_MBWR_ROWS; ++row)
        ExpectLine(reg, "mbwr " + std::to_string(row),
                   init_mbwr_residual_(row, &a, &b, &c, &d, &e, &f, &g, &h, &k) != nullptr);
    // Base change 0 onto R134A's reducing state (slot 3: 374.18 K, 4.978830171 mol/dm3).
    ExpectLine(reg, "base 0", init_eos_base_change(0, 4.978830171, 374.18, &a, &b, &c, &d, &e, &f, &g, &h) != nullptr);
}

TEST(TpfRegister, SourcedTriplePointMatchesItsPublication) {
    // Span et al., J. Phys. Chem. Ref. Data 29 (2000): nitrogen triple point
    // 63.151 K, 12.5198 kPa, saturated liquid 30.957 mol/dm3.
    const double* n2 = get_fluid_triple_point(2);
    // The temperature must match exactly; the other two may differ by half a unit in their last
    // published digit (5e-5 for 12.5198, 5e-4 for 30.957).
    EXPECT_EQ(n2[0], 63.151);
    EXPECT_NEAR(n2[1], 12.5198, 5e-5);
    EXPECT_NEAR(n2[2], 30.957, 5e-4);
}

}  // namespace
