// Fixture of the gas-library tests: a current system (first evaluation over
// unless a test says otherwise) with captured text, and the dry-air and
// water-vapour data of the environmental moist air as given.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/test_system.h"
#include "properties/gas_api.h"

namespace gastest {

// Dry air (gas 201) as the moist-air code gives it.
inline const double kAirEos[8] = {0, 0.0289651159, 132.45, 3790000, 0.037, 67.9, 1790, 0};
// Heat-capacity law: the set count, then count + 1 temperature bounds, then nine coefficients per
// set, so two sets over 200, 1000 and 6000 K fill 1 + 3 + 18 = 22 entries.
inline const double kAirCphs[22] = {
    2, 200, 1000, 6000,
    10099.5, -196.8276, 5.009155, -0.005761014, 1.06686e-05, -7.940298e-09, 2.185232e-12, -176.7967, -3.921504,
    241521.4, -1257.875, 5.144559, -0.0002138542, 7.065228e-08, -1.071483e-11, 6.5778e-16, 6462.263, -8.147412};
// Transport laws use the same layout with four coefficients per set (A ln T + B/T + C/T^2 + D):
// three sets give 1 + 4 + 12 = 17 entries.
inline const double kAirMu[17] = {3, 200, 1000, 5000, 15000,
                                  0.6216316, -36.60056, -1396.818, 1.815022,
                                  0.8388077, 471.4665, -146780.7, -0.04785247,
                                  0.8509112, 781.7794, -639388.8, -0.1933531};
inline const double kAirLambda[17] = {3, 200, 1000, 5000, 15000,
                                      0.8351316, 83.79024, -10912.53, 0.6451952,
                                      0.8943614, 193.1717, -37924.99, 0.1534105,
                                      1.406851, -1354.762, 13532350, -4.438968};
// Water vapour (gas 202).
inline const double kVapEos[8] = {0, 0.01801528, 647.1, 22064000, 0.3443, 273.16, 2000, 0};
inline const double kVapCphs[22] = {
    2, 200, 1000, 6000,
    -39479.61, 575.5731, 0.9317827, 0.007222713, -7.342557e-06, 4.955043e-09, -1.336933e-12, -33039.74, 17.24206,
    1034972, -2412.699, 4.646111, 0.002291998, -6.83683e-07, 9.426469e-11, -4.822381e-15, -13842.87, -7.978149};
inline const double kVapMu[17] = {3, 373.2, 1073.2, 5000, 15000,
                                  0.5001956, -697.128, 88163.89, 3.083651,
                                  0.5898854, -537.6981, 54263.51, 2.338637,
                                  0.6433009, -95.66891, -377422.8, 1.812519};
inline const double kVapLambda[17] = {3, 373.2, 1073.2, 5000, 15000,
                                      1.096639, -555.1343, 106234.1, -0.2466455,
                                      0.3936793, -2252.423, 612174.6, 5.801132,
                                      -0.4185874, -14096.65, 19179190, 14.34561};

// Occurrences of what in text.
inline int Count(const std::string& text, const std::string& what) {
    // Overlapping matches count, because each search resumes one character past the last hit: "aa"
    // occurs twice in "aaa".
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each test gets its own system, so gases registered in one test are not visible to the next.
class GasTest : public ::testing::Test {
protected:
    // sys stays null until SetUp runs, and the tests that call SetIsPrinting(sys) or change sys
    // fields depend on this call.
    void SetUp() override { zeltest::OpenSystem(&sys, 4, true); }
    void TearDown() override { zeltest::CloseSystem(&sys); }

    // Registers a gas the moist-air way (kind 1, owner instance 0).
    TpGas* Define(int index, const double* eos, const double* cphs, const double* mu, const double* lambda,
                  const char* name = "gas") {
        // The blank entry must exist before its data can be filled in; the tests inspect the
        // returned pointer.
        TpGas* g = sag_register_blank_gas_(index, "not applicable", 0, 1);
        // Fills the equation of state and the three laws in one call, from arrays with the layouts
        // above.
        sag_reinit_all_gas_data(eos, cphs, mu, lambda, name, g);
        return g;
    }
    // The defaults 201 and 202 match the indices named in the comments above, and tests pass other
    // indices when they need several copies.
    TpGas* DefineAir(int index = 201) { return Define(index, kAirEos, kAirCphs, kAirMu, kAirLambda, "dry air"); }
    TpGas* DefineVapour(int index = 202) {
        return Define(index, kVapEos, kVapCphs, kVapMu, kVapLambda, "water vapour");
    }

    ZELSystem* sys = nullptr;
};

}  // namespace gastest
