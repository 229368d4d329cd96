// Fixture of the liquid-library tests: a current system with a validated
// run type and captured text, the given 71-number characteristic of liquid
// water, and a small law-based liquid whose every field a test may set.
#pragma once

#include <array>
#include <string>

#include "common/submodel_harness.h"
#include "properties/liquid_api.h"

namespace zeltest {

// The characteristic array of liquid water (degree 2) as given for index 203.
inline std::array<double, 71> WaterArray() {
    std::array<double, 71> d{};
    const double head[26] = {20, 2, 100000, 20, 1.0 / 998, 0.001005, 4183, 0.598, 0, 5e7, -1, 100,
                             0.0002115, 3.831e-06, -4.6e-10, 0, 1.058e-19, -0.01059, 4.522e-05,
                             4.6e-10, -0.0001922, 3.437e-06, -1.836e-12, -5.381e-10, 0.002952,
                             -1.448e-05};
    for (int i = 0; i < 26; ++i) d[i] = head[i];
    const double tail[11] = {1.4, 2e-05, 50000, 40000, 2e-05, 200, 1.2, 1004, 1850, 0.026, 0.017};
    for (int i = 0; i < 11; ++i) d[60 + i] = tail[i];
    return d;
}

class LiquidTest : public SubmodelTest {
protected:
    void RegisterWater() { RegisterThFluidProp_(WaterArray().data(), "water", 203, 0); }

    // A law-based liquid with a plain specific volume vs0 (degree 2), no gas
    // and a wide validity range; index given.
    th_fluid* PlainLiquid(int index, double vs0 = 0.001) {
        thCreateFluidProp(index);
        th_fluid* f = tfgetfluid_(&index);
        f->degree = 2;
        f->vs0 = vs0;
        f->pmin = 0;
        f->pmax = 1e9;
        f->tmin = -100;
        f->tmax = 500;
        return f;
    }
    th_fluid* Fluid(int index) { return tfgetfluid_(&index); }
};

}  // namespace zeltest
