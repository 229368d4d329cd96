// The R32/R125 mixture test and a synthetic glide lookup.
#pragma once

#include <cmath>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "tests/twophase/tpf_mix_media.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_utils.h"

namespace tpftest {

// A two-phase medium test with the R32/R125 binary at x = (0.7, 0.3).
class TpfMixTest : public TpfTest {
protected:
    void SetUp() override {
        TpfTest::SetUp();
        int status = -1;
        mix_ = MakeMixture({kR32, kR125}, {0.7, 0.3}, &status);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override {
        FreeMixture(mix_);
        TpfTest::TearDown();
    }
    TPF_MEDIA* mix_ = nullptr;
};

// Synthetic glide near the R32/R125 binary: dew pressure
// pc exp(7 (1 - Tc/T)), bubble pressure 0.5 % above, straight-line
// densities; grid from the critical point down.
struct SyntheticGlide {
    static constexpr int kN = 41;
    static constexpr double kTc = 345.0, kPc = 4.9e6;
    static double pDew(double T) { return kPc * std::exp(7.0 * (1.0 - kTc / T)); }
    static double pBub(double T) { return 1.005 * pDew(T); }
    static double rhoL(double T) { return 460.0 + 9.0 * (kTc - T); }
    static double rhoV(double T) { return 460.0 - 4.3 * (kTc - T); }
    // Bubble temperature at p (closed form of pBub(T) = p).
    static double tBub(double p) { return 7.0 * kTc / (7.0 - std::log(p / (1.005 * kPc))); }

    static TPF_EOS_SAT_GLIDE* Make() {
        TPF_EOS_SAT_GLIDE* g = tpf_create_TPF_EOS_SAT_GLIDE_instance();
        std::vector<double> T(kN), pV(kN), pL(kN), rL(kN), rV(kN), tB(kN), rLp(kN), rVp(kN);
        polynom_2nd_order_create_range(kN, kTc, 230.0, T.data());
        for (int i = 0; i < kN; ++i) {
            pV[i] = pDew(T[i]);
            pL[i] = pBub(T[i]);
            rL[i] = rhoL(T[i]);
            rV[i] = rhoV(T[i]);
            tB[i] = tBub(pV[i]);
            rLp[i] = rhoL(tB[i]);
            rVp[i] = rhoV(T[i]);
        }
        EXPECT_EQ(tpf_eos_sat_glide_init_pressure_driven_splines(g, kN, pV.data(), tB.data(), T.data(), rLp.data(),
                                                                 rVp.data()),
                  0);
        EXPECT_EQ(tpf_eos_sat_glide_init_temperature_driven_splines(g, kN, T.data(), pL.data(), pV.data(), rL.data(),
                                                                    rV.data()),
                  0);
        EXPECT_EQ(tpf_eos_sat_glide_init_glide_splines(g, kN, T.data(), pL.data(), pV.data(), rL.data(), rV.data()),
                  0);
        g->t_branch_t = kTc;
        g->t_branch_p = kPc;
        g->t_branch_rho = 460.0;
        g->p_branch_t = kTc;
        g->p_branch_p = kPc;
        g->p_branch_rho = 460.0;
        return g;
    }
};

}  // namespace tpftest
