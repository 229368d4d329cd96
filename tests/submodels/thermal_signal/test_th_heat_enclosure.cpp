// Enclosure correlations.  Reference values: hand evaluations of the
// published cavity correlations (computed independently in Python); the
// view-factor table is a small chosen table written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/submodel_harness.h"
#include "submodels/thermal_signal/th_heat_api.h"
#include "tests/common/portable.h"

namespace {

namespace fs = std::filesystem;

TEST(Enclosure, CriticalTilt) {
    struct Case { double A, tau, tol; } cases[] = {
        {1.0, 24.988763425751877 * 3.141592653589793 / 180, 1e-12},
        {3.0, 52.97503984436905 * 3.141592653589793 / 180, 1e-12},
        {20.0, 1.2217304763960306, 0},   // capped at 70 degrees
        {1.6 / 1.614, 0.0, 0},
        {0.5, 0.0, 0},
    };
    for (auto c : cases) EXPECT_NEAR(th_enclosure_tauCrit_(&c.A), c.tau, c.tol) << c.A;
}

TEST(Enclosure, CavityNusseltBranches) {
    struct Case { double ra, tau, tauc, A, nu; const char* what; } cases[] = {
        {1000, 0.5, 1.2217304763960306, 20, 1.0, "Ra cos tau < 1708, A >= 12: conduction"},
        {1e6, 2.0, 1.2217304763960306, 20, 4.986094082683389, "tau > pi/2: 1 + (N90 - 1) sin tau"},
        {1e6, 1.3, 1.2217304763960306, 20, 5.333974737195913, "tauc < tau <= pi/2: N90 sin^(1/4)"},
        {1e6, 3.141592653589793 / 2, 0.5, 5, 6.563261803826256, "vertical, 2 <= A < 10: N90"},
        // No range below a critical tilt of 0: the tilted branch, floored at 1
        // (the blend would divide 0 by 0).
        {1e6, 0.0, 0.0, 5, 1.0, "tauc = 0"},
    };
    for (auto c : cases) {
        double pr = 0.7;
        EXPECT_NEAR(th_enclosure_Nu_(&pr, &c.ra, &c.tau, &c.tauc, &c.A), c.nu, 1e-12) << c.what;
    }
}

// No temperature difference across the cavity (Ra = 0), the most ordinary
// input: below the critical Rayleigh number 1708 the layer conducts only,
// and every branch gives Nu = 1 (the vertical value is 0, raised to 1).
TEST(Enclosure, NoTemperatureDifferenceConducts) {
    struct Case { double tau, tauc, A; const char* what; } cases[] = {
        {0.0, 0.5, 5, "horizontal, A < 12: blend at tau = 0"},
        {0.3, 0.5, 5, "tau < tauc, A < 12: blend"},
        {0.0, 0.5, 20, "horizontal, A >= 12: layer"},
        {0.3, 0.5, 20, "tau < tauc, A >= 12: layer"},
        {1.0, 0.5, 1, "tauc < tau <= pi/2"},
        {2.5, 0.5, 1, "tau > pi/2"},
    };
    for (auto c : cases) {
        double pr = 0.7, ra = 0.0;
        EXPECT_EQ(th_enclosure_Nu_(&pr, &ra, &c.tau, &c.tauc, &c.A), 1.0) << c.what;
    }
}

TEST(Enclosure, ConcentricCylinderConductivityRatio) {
    double pr = 0.7, ra = 1e4, di = 0.05, gap = 0.01, ratio = 0;
    EXPECT_EQ(th_cyl_enclosure_lambdaRatio_(&pr, &ra, &di, &gap, &ratio), 0);
    EXPECT_NEAR(ratio, 1.6843693437919358, 1e-12);
}

class ViewFactorTest : public zeltest::SubmodelTest {
protected:
    void SetUp() override {
        SubmodelTest::SetUp();
        dir = fs::temp_directory_path() / ("zel_vf_" + std::to_string(::getpid()));
        fs::create_directories(dir / "libth" / "data");
        const char* old = std::getenv("ZEL");
        hadZel = old != nullptr;
        if (old) oldZel = old;
        zeltest::SetEnv("ZEL", dir.string().c_str());
    }
    void TearDown() override {
        if (hadZel)
            zeltest::SetEnv("ZEL", oldZel.c_str());
        else
            zeltest::UnsetEnv("ZEL");
        fs::remove_all(dir);
        SubmodelTest::TearDown();
    }
    void WriteTable() {
        // r1r2 in {0, 1}, lr2 in {0, 10}; rows by lr2.
        std::ofstream(dir / "libth" / "data" / "viewFactor_radial_enclosure_M1D.data")
            << "# Table format: 2D\n# axis1_token = r1r2\n# axis2_token = lr2\n"
               "2 2\n0 1\n0 10\n0.2 0.6\n1.02 1.02\n";
    }
    fs::path dir;
    bool hadZel = false;
    std::string oldZel;
};

TEST_F(ViewFactorTest, MissingTableIsRetriedAndValuesAreLimited) {
    double d1 = 0.5, d2 = 1.0, l = 0.0, F = -3;
    EXPECT_EQ(th_cyl_enclosure_viewFactor_(&d1, &d2, &l, &F), 2);
    EXPECT_EQ(F, -3.0);
    WriteTable();
    EXPECT_EQ(th_cyl_enclosure_viewFactor_(&d1, &d2, &l, &F), 0) << Err();
    EXPECT_DOUBLE_EQ(F, 0.4);   // bilinear between 0.2 and 0.6
    l = 5.0;                    // l / (D2 / 2) = 10: the table gives 1.02
    EXPECT_EQ(th_cyl_enclosure_viewFactor_(&d1, &d2, &l, &F), 0);
    EXPECT_EQ(F, 1.0);
}

}  // namespace
