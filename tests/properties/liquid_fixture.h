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

    // PlainLiquid that expands (vst 2e-7) and compresses (vsp -5e-13), with
    // cp 4000, conductivity 0.6 and viscosity 1e-3.
    th_fluid* ExpandingLiquid(int index) {
        th_fluid* f = PlainLiquid(index);
        f->vst = 2e-7;
        f->vsp = -5e-13;
        f->cp0 = 4000;
        f->lam0 = 0.6;
        f->mu0 = 1e-3;
        return f;
    }

    // Air and vapour of a cavitating liquid: vapour of 18 g/mol between
    // pvapl 2000 Pa and pvaph 3000 Pa, both polytropic with gamma 1.4;
    // reference state 101300 Pa, 20 degC.
    void AirAndVapour(th_fluid* f, double rhoair) {
        f->pvaph = 3000;
        f->pvapl = 2000;
        f->gamma = 1.4;
        f->rgamma = 1 / 1.4;
        f->rhoair = rhoair;
        f->mvap = 18;
        f->rhovap = 3000 * 0.018 / THH_RT0;
        f->muair = 1.8e-5;
        f->muvap = 1e-5;
        f->cpair = 1004;
        f->cpvap = 1850;
        f->lambdaair = 0.026;
        f->lambdavap = 0.017;
        f->pref = THH_PREF;
        f->tref = 20;
    }
};

}  // namespace zeltest
