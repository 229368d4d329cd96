// Inputs a control volume cannot take: a pressure or density that is not a
// finite number, a volume number never created, a mixture created without its
// constituent list.  Each ends in the refusal the non-positive case has (or a
// message), never in a crash or a NaN state reported as valid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "runtime/discontinuity.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_control_volume.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

constexpr int kR134a = 12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class TpfCvInputs : public tpftest::TpfTest {
protected:
    struct Out {
        double T = 0.0, h = 0.0, x = 0.0, rhoV = 0.0, rhoL = 0.0, tSat = 0.0;
        int status = -1;
    };
    Out Eval(int vol, double p, double rho) {
        Out o;
        tpf_thermo_2_(&vol, &p, &rho, &o.T, &o.h, &o.x, &o.rhoV, &o.rhoL, &o.tSat, &o.status);
        return o;
    }
};

// Mended: the guard tested p <= 0, which lets NaN through: status 0 came
// back with T = NaN.  A non-finite pressure or density is refused as a
// non-positive one: the state is kept, the volume frozen, a smaller step
// requested.
TEST_F(TpfCvInputs, NonFiniteInputIsRefusedAsANonPositiveOne) {
    int fluid = InitPure(kR134a, 3);
    ASSERT_GT(fluid, 0);
    const int vol = tpf_cnum_(&fluid);
    const Out a = Eval(vol, 1.0e6, 1300.0);  // compressed liquid
    ASSERT_TRUE(std::isfinite(a.T));
    STRUCT_VOL* v = tpf_get_STRUCT_VOL_instance(tpf_get_system_(), vol);
    const struct {
        double p, rho;
    } cases[] = {{kNaN, 1300.0}, {kInf, 1300.0}, {1.0e6, kNaN}, {1.0e6, kInf}, {-kInf, 1300.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + " " + std::to_string(c.rho));
        sys_->discHandling->stepReductionRequested = 0;
        v->frozen = 0;
        const Out o = Eval(vol, c.p, c.rho);
        EXPECT_EQ(o.T, a.T);
        EXPECT_EQ(o.h, a.h);
        EXPECT_EQ(v->frozen, 1);
        EXPECT_EQ(sys_->discHandling->stepReductionRequested, 1);
        EXPECT_EQ(v->pressure, 1.0e6);  // the NaN never reached the memo
    }
}

// Mended: a volume number never created indexed past the volumes (SIGSEGV).
TEST_F(TpfCvInputs, AVolumeNeverCreatedStops) {
    int fluid = InitPure(kR134a, 3);
    ASSERT_GT(fluid, 0);
    const int vol = tpf_cnum_(&fluid);
    ASSERT_EQ(vol, 0);
    for (int bad : {57, -1, 1}) {
        SCOPED_TRACE(bad);
        const std::string message = "\nTwo-phase control volume " + std::to_string(bad) + " is not defined.";
        double rho = 1300.0, T = 280.0, d1, d2, d3;
        for (auto call : {std::function<void()>([&] { Eval(bad, 1.0e6, 1300.0); }),
                          std::function<void()>([&] { tpf_cp_1p_(&rho, &T, &d1, &d2, &d3, &bad); }),
                          std::function<void()>([&] { tpf_mu_1p_(&rho, &T, &bad); }),
                          std::function<void()>([&] { tpf_continuity_(&bad, &fluid); })}) {
            zeltest::ClearText();
            EXPECT_EQ(zeltest::FatalStatus(call), 1);
            EXPECT_EQ(ErrText(), message);
        }
    }
}

// Mended: a mixture created with a null constituent list read through it
// (SIGSEGV); it is refused as null mass fractions are.
TEST_F(TpfCvInputs, AMixtureWithoutItsConstituentListIsRefused) {
    const double w[2] = {0.5, 0.5};
    int number = 0;
    zeltest::ClearText();
    EXPECT_EQ(tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, nullptr, w, 1, 1, &number), 2);
    EXPECT_EQ(ErrText(), "\nthe constituents of a two-phase fluid mixture are missing");
    int fluid = tpf_get_system_()->n_media;
    double v = 0.05, T = 300.0;
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_p_(&v, &T, &fluid); }), 1);
    EXPECT_EQ(ErrText(), "\nTwo-phase fluid " + std::to_string(fluid) + " is not initialised.");
}

}  // namespace
