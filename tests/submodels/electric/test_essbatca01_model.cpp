// The module's own cell: cell 1 with the values of the model description
// and the given open-circuit-voltage map, in its 51-int store slice.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ess_cell_ocv_data.h"
#include "ess_cell_rig.h"
#include "ess_test_util.h"
#include "params/globalparams.h"
#include "tests/common/portable.h"

using namespace esstest;

namespace {

const std::filesystem::path kDescription = std::filesystem::path(ZEL_SOURCE_DIR) / "model/description";

// The value of a key in one JSON line: a string (no escapes in these
// files' values that matter here) or an integer.
std::string Field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\": ";
    size_t at = line.find(tag);
    if (at == std::string::npos) return "";
    at += tag.size();
    if (line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        return line.substr(at + 1, end - at - 1);
    }
    const size_t end = line.find_first_of(",}", at);
    return line.substr(at, end - at);
}

std::string Instance1(std::string text) {
    for (size_t at; (at = text.find("{k}")) != std::string::npos;) text.replace(at, 3, "1");
    return text;
}

class EssModelCell : public EssTest {
protected:
    void SetUp() override {
        EssTest::SetUp();
        SetFirstCall(false);
        // No data directory holds the map: the registered copy serves.
        const char* old = std::getenv("ZEL");
        savedZel_ = old ? old : "";
        hadZel_ = old != nullptr;
        const auto empty = std::filesystem::temp_directory_path() / "ess_model_cell_no_data";
        std::filesystem::create_directories(empty);
        zeltest::SetEnv("ZEL", empty.string().c_str());
        // Globals the cell's values name.
        std::ifstream g(kDescription / "globals.jsonl");
        ASSERT_TRUE(g.good());
        for (std::string line; std::getline(g, line);) {
            const std::string name = Field(line, "name");
            if (name == "Cn" || name == "Ccoef1" || name == "Rcoef1")
                ChangeOrAddRealGlobalParamValue(name.c_str(), std::stod(Field(line, "value")), 1);
        }
        std::vector<double> axes;
        for (int i = 0; i < kOcvSoc; ++i) axes.push_back(2.0 * i);
        axes.insert(axes.end(), kOcvTemps, kOcvTemps + kOcvTemp);
        const int points[2] = {kOcvSoc, kOcvTemp};
        const char* units[3] = {"V", "%", "degC"};
        rtablend_add("$ZEL/libess/data/NMCCHE40/OCV.data", 2, points, axes.data(), kOcvValues, units);
    }

    void TearDown() override {
        if (hadZel_) zeltest::SetEnv("ZEL", savedZel_.c_str());
        else zeltest::UnsetEnv("ZEL");
        EssTest::TearDown();
    }
    std::string savedZel_;
    bool hadZel_ = false;

    // Cell 1's parameters from the value templates, each value string
    // evaluated ({k} is the instance number).
    void LoadCell(CellRig& r) {
        std::ifstream f(kDescription / "value_templates.jsonl");
        ASSERT_TRUE(f.good());
        std::vector<std::string> texts;
        int counts[3] = {0, 0, 0};
        for (std::string line; std::getline(f, line);) {
            if (Field(line, "type") != "ESSBATCA01") continue;
            std::string text = Instance1(Field(line, "template"));
            const std::string array = Field(line, "array");
            const size_t pos = static_cast<size_t>(std::stoi(Field(line, "position")) - 1);
            if (array == "tp") {
                if (texts.size() <= pos) texts.resize(pos + 1);
                texts[pos] = text;
                ++counts[2];
                continue;
            }
            double v = 0.0;
            ASSERT_EQ(GetRealExpressionValue(text.c_str(), &v), 0) << text;
            if (array == "rp") {
                r.rp.at(pos) = v;
                ++counts[0];
            } else if (array == "ip") {
                r.ip.at(pos) = static_cast<int32_t>(v);
                ++counts[1];
            }
        }
        ASSERT_EQ(counts[0], 66);
        ASSERT_EQ(counts[1], 27);
        ASSERT_EQ(counts[2], 38);
        // The rig keeps the texts in three groups: 0 .. 17, the pairs, the rest.
        const int n = r.ip[kN];
        r.Resize();
        r.fixed.assign(texts.begin(), texts.begin() + 18);
        for (int i = 0; i < n; ++i) {
            r.pairR[static_cast<size_t>(i)] = texts[static_cast<size_t>(18 + i)];
            r.pairC[static_cast<size_t>(i)] = texts[static_cast<size_t>(18 + n + i)];
        }
        r.tail.assign(texts.begin() + 18 + 2 * n, texts.end());
        ASSERT_EQ(r.tail.size(), 18u);
    }
};

TEST_F(EssModelCell, InitialisesSilentlyAndEvaluatesInsideItsSlice) {
    CellRig r;
    LoadCell(r);
    ASSERT_EQ(r.ip[kDiffusion], 2);
    ASSERT_EQ(r.ip[kN], 1);
    // The store slice the model gives each cell: 51 ints, the rest guard.
    r.guard = 51 - (2 * r.ip[kN] + kStoreBase) + 4;
    r.soc = 80.0;
    r.U = 1e4;
    ASSERT_EQ(zeltest::FatalStatus([&] { r.Init(); }), -999) << Err();
    EXPECT_EQ(All(), "");
    // Entropic coefficient from the map: a dU/dT spline was built.
    EXPECT_GE(r.is[16], 0);
    // U from the map at 80 % and 25 degC, between its 9.519 and 44.103 degC
    // columns (3.94487422031555, 3.94274169836414).
    EXPECT_GT(r.U, 3.9427);
    EXPECT_LT(r.U, 3.9449);

    SetFlag(0);
    r.T3 = 23.0;
    r.I2 = -42.0;
    r.Run();
    EXPECT_EQ(All(), "");
    for (double v : {r.dsoc, r.dU, r.dh, r.ocv, r.dUdT, r.Rohm, r.Rct, r.Rdiff[0], r.Cdiff[0], r.ddeltaUdiff[0],
                     r.deltaUtotal, r.powerRSelec})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_LT(r.dsoc, 0.0);
    // Ohmic law at (80 %, 23 degC): 0.93 * 0.4 * (5.038e-3 - 1.779e-5 * 80
    // - 1.763e-4 * 23 + 4.127e-7 * 80 * 23 + 1.996e-6 * 23^2).
    const double poly = 5.038e-3 - 1.779e-5 * 80 - 1.763e-4 * 23 + 4.127e-7 * 80 * 23 + 1.996e-6 * 23 * 23;
    EXPECT_NEAR(r.Rohm, 0.93 * 0.4 * poly, 1e-15);
    // Slope of the map between the 9.519 and 44.103 degC columns at 80 %.
    EXPECT_NEAR(r.dUdT, (3.94274169836414 - 3.94487422031555) / (44.103 - 9.519), 1e-12);
    EXPECT_TRUE(r.GuardIntact());
}

}  // namespace
