// The submodels' initialisers refuse a real parameter that is not a finite
// number before their range checks, which such a value passes (every
// comparison with NaN is false): the battery cell, the random signal and the
// sample-and-hold of the measurement chains.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "common/submodel_harness.h"
#include "submodels/electric/ess_cell_rig.h"
#include "submodels/thermal_signal/sig_api.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class NonFiniteInit : public zeltest::SubmodelTest {};

TEST_F(NonFiniteInit, InitialisersRefuseParametersThatAreNotFinite) {
    struct Case {
        const char* what;
        std::function<void(double)> init;
        int position;   // 1-based, as the message gives it
    };
    const Case cases[] = {
        {"cell capacity", [](double v) {
             esstest::CellRig r;
             r.rp[1] = v;
             r.Init();
         }, 2},
        {"cell ambient pressure (runaway off: not range checked)", [](double v) {
             esstest::CellRig r;
             r.rp[30] = v;
             r.Init();
         }, 31},
        {"random signal minimum", [](double v) {
             int32_t inst = 1, ip[2] = {1, 7}, is[1] = {0};
             double rp[5] = {v, 1.0, 0.0, 1.0, 0.5}, rs[1] = {0.0};
             sigrand0in_(&inst, rp, ip, rs, is);
         }, 1},
        {"random signal variance", [](double v) {
             int32_t inst = 1, ip[2] = {2, 7}, is[1] = {0};
             double rp[5] = {0.0, 1.0, 0.0, v, 0.5}, rs[1] = {0.0};
             sigrand0in_(&inst, rp, ip, rs, is);
         }, 4},
        {"sample period", [](double v) {
             int32_t inst = 1;
             double rp[2] = {v, 0.0}, out = 0.0;
             zoh00in_(&inst, rp, &out);
         }, 1},
    };
    for (const Case& k : cases)
        for (double bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(std::string(k.what) + " = " + std::to_string(bad));
            zeltest::ClearText();
            EXPECT_NE(zeltest::FatalStatus([&] { k.init(bad); }), -999);
            EXPECT_NE(zeltest::ErrText().find("real parameter " + std::to_string(k.position) +
                                              " is not a finite number"),
                      std::string::npos)
                << zeltest::ErrText();
        }
}

}  // namespace
