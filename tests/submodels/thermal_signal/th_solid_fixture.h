// Fixture of the solid-material tests: the submodel harness with a scratch
// directory for data files, the variable ZEL pointed at it on request, and
// short forms of the registrations the tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/submodel_harness.h"
#include "runtime/propslots.h"
#include "submodels/thermal_signal/th_solid.h"
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"

namespace zeltest {

class SolidTest : public SubmodelTest {
public:
    void SetUp() override {
        SubmodelTest::SetUp();
        dir = zeltest::MakeTempDir("zelsolid");
        ASSERT_FALSE(dir.empty());
        if (const char* z = std::getenv("ZEL")) oldZel = z;
    }
    void TearDown() override {
        SubmodelTest::TearDown();
        if (oldZel) zeltest::SetEnv("ZEL", oldZel->c_str()); else zeltest::UnsetEnv("ZEL");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Writes a file under the scratch directory (subfolders created).
    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static void ClearText() { zeltest::ClearText(); }
    THSystem* Registry() const {
        return static_cast<THSystem*>(sys->propertySlots[ZelGetPropertyIndex("TH_Material")]);
    }
    void PointZelAtScratch() { zeltest::SetEnv("ZEL", dir.string().c_str()); }

    static int Constants(int index, double rho, double cp, double lambda, double tmin = -100.0,
                         double tmax = 660.0) {
        return RegisterThSolidProp2_(rho, cp, lambda, "m", &tmin, &tmax, index);
    }
    // Expressions or tables, linear (1) or cubic (2) splines, zero slopes.
    static int Texts(int index, const std::string& rho, const std::string& cp, const std::string& lambda,
                     int splineType = 1, double tmin = -100.0, double tmax = 660.0) {
        int linear = 1, end = 1, ext = 1;
        double s = 0.0;
        return RegisterThSolidProp3_(rho.c_str(), cp.c_str(), lambda.c_str(), "m", &splineType, &linear, &end,
                                     &ext, &s, &s, &s, &s, &s, &s, &tmin, &tmax, index);
    }
    static THSolid* Rec(int index) { return GetAndCheckTHSolid(&index); }
    static double Prop(int (*f)(int*, double*, int*, double*), int index, double T, int* status = nullptr) {
        int region = 0;
        double v = -1.0;
        const int s = f(&region, &T, &index, &v);
        if (status) *status = s;
        return v;
    }

    std::filesystem::path dir;
    std::optional<std::string> oldZel;
};

// The compiled-in aluminium data.
inline const double kAluminium[12] = {27, 2702, 903, 238, -100, 660, 0, 0, 6.893e-4, -1.694e-7, 6.847e-6, -3.383e-7};

}  // namespace zeltest
