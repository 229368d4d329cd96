// The model's twelve tables: registered under their exact names, equal to the
// table files of model/data read through the readers, files on disk taking
// precedence, the power profile's given statistics, and the units manager
// built from the registered copy of the units file.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "tables/units.h"
#include "tables/table_readers.h"
#include "tables/table_store.h"
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The source folder is given absolute by the build.
const fs::path kData = fs::path(ZEL_SOURCE_DIR) / "model" / "data";
const fs::path kUnits = fs::path(ZEL_SOURCE_DIR) / "data" / "units" / "ZEL.units";

const char* const kOcv = "$ZEL/libess/data/NMCCHE40/OCV.data";
const char* const kProfile = "Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data";

// An N-D table copied out of the store or read by the reader (malloc'ed arrays).
struct Grid {
    int d = 0;
    int* points = nullptr;
    double* axes = nullptr;
    double* values = nullptr;
    int ok = 0;
    ~Grid() {
        std::free(points);
        std::free(axes);
        std::free(values);
    }
    int Points() const { return points ? points[0] : 0; }
};

// The registered copy (source: compiled into the model).
void FromStore(const char* name, Grid& g, TableHeader* h = nullptr) {
    g.ok = rtablend_from_memory(name, &g.d, &g.points, &g.axes, &g.values, h, TABLE_SOURCE_MODEL) >= 0;
}
void FromReader(const std::string& name, Grid& g) {
    g.ok = rtablend_(name.c_str(), &g.d, &g.points, &g.axes, &g.values, nullptr);
}

int Total(const Grid& g, bool axes) {
    int n = axes ? 0 : 1;
    for (int a = 0; a < g.d; ++a) n = axes ? n + g.points[a] : n * g.points[a];
    return n;
}

// A working directory and a $ZEL of the test's own, both empty at first.
class ModelTablesTest : public ModelTest {
protected:
    fs::path home, zel, cwd;
    std::string oldZel;
    bool hadZel = false;
    void SetUp() override {
        ModelTest::SetUp();
        home = zeltest::MakeTempDir("zelmodel");
        ASSERT_FALSE(home.empty());
        zel = home / "zel";
        fs::create_directories(home / "work");
        fs::create_directories(zel);
        cwd = fs::current_path();
        fs::current_path(home / "work");
        if (const char* z = std::getenv("ZEL")) hadZel = true, oldZel = z;
        zeltest::SetEnv("ZEL", zel.string().c_str());
        Instantiate();
        zeltest::ClearText();
    }
    void TearDown() override {
        ModelTest::TearDown();
        fs::current_path(cwd);
        if (hadZel) zeltest::SetEnv("ZEL", oldZel.c_str());
        else zeltest::UnsetEnv("ZEL");
        fs::remove_all(home);
    }
    static void Write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

TEST_F(ModelTablesTest, RegisteredCopiesEqualTheTableFiles) {
    load_subdata_tables();
    EXPECT_EQ(zeltest::AllText(), "");   // registration prints nothing
    const struct {
        const char* name;
        const char* file;
        std::vector<int> points;
        std::vector<std::string> units;   // table values, then each axis
    } grids[] = {
        {kOcv, "NMCCHE40_OCV.data", {51, 3}, {"V", "%", "degC"}},
        {"$ZEL/libess/data/LFPC2v3/aging/Bcyc.data", "Bcyc.data", {6}, {"null", "A"}},
        {"$ZEL/libess/data/LFPC2v3/aging/Bcal.data", "Bcal.data", {4}, {"null", "%"}},
        {"$ZEL/libess/data/LFPC2v3/aging/Eacal.data", "Eacal.data", {4}, {"null", "%"}},
        {"$ZEL/libess/data/LFPC2v3/aging/zcal.data", "zcal.data", {4}, {"null", "%"}},
        {"$ZEL/libess/data/NiRichNMCCHE/aging/BcycSR.data", "BcycSR.data", {3}, {"null", "degC"}},
        {"$ZEL/libess/data/NiRichNMCCHE/aging/alphacycSR.data", "alphacycSR.data", {4}, {"null", "%"}},
        {"$ZEL/libess/data/NiRichNMCCHE/aging/betacycSR.data", "betacycSR.data", {4}, {"null", "%"}},
        {"$ZEL/libess/data/NiRichNMCCHE/aging/zcycSR.data", "zcycSR.data", {4}, {"null", "A"}},
        {kProfile, "module_power.data", {3001}, {"W", "s"}},
    };
    for (const auto& t : grids) {
        SCOPED_TRACE(t.name);
        Grid stored, read;
        TableHeader* h = NewTableHeader();
        FromStore(t.name, stored, h);
        ASSERT_TRUE(stored.ok);
        ASSERT_EQ(std::vector<int>(stored.points, stored.points + stored.d), t.points);
        ASSERT_EQ(h->nUnits, static_cast<int>(t.units.size()));
        for (size_t k = 0; k < t.units.size(); ++k) EXPECT_EQ(h->units[k], t.units[k]);
        FreeTableHeader(h);
        FromReader((kData / t.file).string(), read);
        ASSERT_TRUE(read.ok);
        ASSERT_EQ(read.d, stored.d);
        const int na = Total(stored, true), nv = Total(stored, false);
        EXPECT_EQ(std::vector<double>(read.axes, read.axes + na), std::vector<double>(stored.axes, stored.axes + na));
        EXPECT_EQ(std::vector<double>(read.values, read.values + nv),
                  std::vector<double>(stored.values, stored.values + nv));
    }

    // Table 2, pure aluminium: the twelve given values, as the file holds them.
    const std::vector<double> aluminium = {27, 2702, 903, 238, -100, 660, 0, 0, 6.893e-4, -1.694e-7, 6.847e-6, -3.383e-7};
    int n = 0, m = 0;
    double* stored = nullptr;
    double* read = nullptr;
    ASSERT_GE(rtable0d_from_memory("$ZEL/libth/data/pure_aluminum.data", &n, &stored, TABLE_SOURCE_MODEL), 0);
    ASSERT_EQ(rtable0d_((kData / "pure_aluminum.data").string().c_str(), &m, &read), 0);   // 0: read
    EXPECT_EQ(std::vector<double>(stored, stored + n), aluminium);
    EXPECT_EQ(std::vector<double>(read, read + m), aluminium);
    std::free(stored);
    std::free(read);

    // Table 3: the units file, byte for byte, one line per entry.
    const int keep = 0;
    int lines = 0;
    char** copy = rtableml_from_memory("$ZEL/ZEL.units", &lines, &keep, TABLE_SOURCE_MODEL);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(lines, 577);
    std::ifstream units(kUnits, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(units)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file.size(), 14313u);
    std::string joined;
    for (int k = 0; k < lines; ++k) joined += std::string(copy[k]) + "\n";
    EXPECT_EQ(joined, file);
    EXPECT_STREQ(copy[0], "#dimensionless [0,0,0,0,0,0,0]");
    for (int k = 0; k < lines; ++k) std::free(copy[k]);
    std::free(copy);
}

TEST_F(ModelTablesTest, OcvGridAndPowerProfileAsGiven) {
    load_subdata_tables();
    Grid ocv;
    FromStore(kOcv, ocv);
    ASSERT_TRUE(ocv.ok);
    // Axis 1: 0 to 100 % in steps of 2; axis 2: the three temperatures.
    for (int i = 0; i < 51; ++i) EXPECT_EQ(ocv.axes[i], 2.0 * i);
    EXPECT_EQ(ocv.axes[51], -0.467);
    EXPECT_EQ(ocv.axes[53], 44.103);
    EXPECT_EQ(ocv.values[17 + 51 * 0], 3.62370702357989);   // 34 %, -0.467 degC
    EXPECT_EQ(ocv.values[25 + 51 * 2], 3.68488883764326);   // 50 %, 44.103 degC
    EXPECT_EQ(ocv.values[50 + 51 * 2], 4.188);

    Grid p;
    FromStore(kProfile, p);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.Points(), 3001);
    const double* v = p.values;
    int negative = 0;
    double sum = 0;
    for (int k = 0; k <= 3000; ++k) {
        ASSERT_EQ(p.axes[k], k / 5.0) << k;   // the double nearest k/5
        negative += v[k] < 0;
        sum += v[k];
    }
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[3000], 0.0);
    EXPECT_EQ(v[1], 11.5980012349444);
    EXPECT_EQ(v[2999], 11.7373392892944);
    const auto [lo, hi] = std::minmax_element(v, v + 3001);
    EXPECT_EQ(*lo, -1008.5715653266);
    EXPECT_EQ(lo - v, 173);   // 34.6 s
    EXPECT_EQ(*hi, 2747.31533989657);
    EXPECT_EQ(hi - v, 1498);  // 299.6 s
    EXPECT_EQ(negative, 466);
    EXPECT_EQ(std::round(sum / 3001 * 100) / 100, 629.56);
    const double quiet[][2] = {{0.2, 4.8}, {40.4, 47.8}, {127.6, 134.8}, {493, 500}, {560, 567}, {594.2, 599.8}};
    for (const auto& q : quiet)
        for (int k = static_cast<int>(std::lround(q[0] * 5)); k <= std::lround(q[1] * 5); ++k)
            EXPECT_TRUE(v[k] >= 11.5 && v[k] <= 12.0) << k / 5.0 << " s: " << v[k];
}

TEST_F(ModelTablesTest, FilesOnDiskTakePrecedence) {
    load_subdata_tables();
    // The profile from the working directory, the OCV map from under $ZEL.
    Write(fs::current_path() / kProfile, "# Table format: 1D\n0 5\n1 7\n");
    Write(zel / "libess/data/NMCCHE40/OCV.data", "# Table format: 2D\n2 2\n0 100\n0 40\n3 4 3.1 4.1\n");
    Grid profile, ocv;
    FromReader(kProfile, profile);
    FromReader(kOcv, ocv);
    ASSERT_TRUE(profile.ok && ocv.ok);
    EXPECT_EQ(profile.Points(), 2);
    EXPECT_EQ(profile.values[1], 7.0);
    ASSERT_EQ(ocv.d, 2);
    EXPECT_EQ(ocv.values[3], 4.1);

    // The expanded name is another name: the registered copy is not found under it.
    const std::string expanded = (zel / "libess/data/NMCCHE40/OCV.data").string();
    int d = 0;
    EXPECT_EQ(rtablend_exist(kOcv, &d), 1);
    EXPECT_EQ(rtablend_exist(expanded.c_str(), &d), 0);
}

TEST_F(ModelTablesTest, SecondInitialisationLeavesTheValuesUnchanged) {
    load_subdata_tables();
    Grid first;
    FromReader(kOcv, first);   // no file: the registered copy
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(Input(sys), 0);   // initialisation: tables again, then the parameters
    load_subdata_tables();
    Grid second;
    FromReader(kOcv, second);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(std::vector<double>(first.values, first.values + 153),
              std::vector<double>(second.values, second.values + 153));
    EXPECT_EQ(second.values[17], 3.62370702357989);
    EXPECT_EQ(zeltest::ErrText(), "");
}

TEST_F(ModelTablesTest, UnitsManagerBuildsSilentlyFromTheCopy) {
    // Neither ./ZEL.units nor $ZEL/ZEL.units exists here.
    load_subdata_tables();
    zeltest::ClearText();
    double f = 0, o = 0;
    ASSERT_EQ(GetConvFactFromU1toU2("degC", "K", &f, &o), 1);
    EXPECT_EQ(f, 1.0);
    EXPECT_EQ(o, 273.15);   // "degC -> K *1+273.15"
    ASSERT_EQ(GetConvFactFromU1toU2("Hz", "rad/s", &f, &o), 1);
    EXPECT_DOUBLE_EQ(f, 2.0 * M_PI);   // "Hz -> rad/s *2.0*M_PI"
    EXPECT_EQ(zeltest::AllText(), "");
    ASSERT_NE(GetUnitsManager(), nullptr);
}

}  // namespace
