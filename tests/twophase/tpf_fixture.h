// A current system for the two-phase tests, with the printed text captured;
// the system's end releases the root.
#pragma once

#include <gtest/gtest.h>

#include "tests/common/test_system.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace tpftest {

class TpfTest : public ::testing::Test {
protected:
    void SetUp() override { zeltest::OpenSystem(&sys_, 4, false); }
    void TearDown() override { zeltest::CloseSystem(&sys_); }
    // Initialises the pure medium (index, code); its fluid number, 0 when the
    // initialisation failed (a test failure).
    static int InitPure(int index, int code) {
        const int one[1] = {index};
        const double w[1] = {1.0};
        int number = 0;
        const int s = tpfzel_create_and_init_media(index, code, 1, one, w, 1, 1, &number);
        EXPECT_EQ(s, 0) << zeltest::ErrText();
        return s == 0 ? tpf_get_system_()->n_media : 0;
    }
    // Initialises the blend (medium id) with its database composition under
    // code (21768 pseudo-pure, 6 mixture); its fluid number, or 0 as above.
    static int InitBlend(int id, int code) {
        int count = 0, fluids[TPF_MAX_CONSTITUENTS], number = 0;
        double fractions[TPF_MAX_CONSTITUENTS];
        tpf_media_database_get_composition(id, &count, fluids, fractions);
        EXPECT_GT(count, 1);
        const int s = tpfzel_create_and_init_media(id, code, count, fluids, fractions, 1, 1, &number);
        EXPECT_EQ(s, 0) << zeltest::ErrText();
        return s == 0 ? tpf_get_system_()->n_media : 0;
    }
    ZELSystem* sys_ = nullptr;
};

// A state of one phase (v, T) at p comes back from every entry, each within
// tol relative: (p, h) and (p, s) to (v, T), (v, T) to p, and (p, rho) to T
// (from T as guess, or from no guess).
inline void ExpectOnePhaseReadsBack(int f, double v, double T, double p, double tol, bool guessT = true) {
    double h = tpf_h_(&v, &T, &f), s = tpf_s_(&v, &T, &f), vo = 0.0, To = 0.0, memo[4] = {};
    tpf_ph_to_tv_(&p, &h, &vo, &To, memo, &f);
    EXPECT_NEAR(To, T, tol * T) << "(p, h)";
    EXPECT_NEAR(vo, v, tol * v) << "(p, h)";
    double memo2[4] = {};
    tpf_ps_to_tv_(&p, &s, &vo, &To, memo2, &f);
    EXPECT_NEAR(To, T, tol * T) << "(p, s)";
    EXPECT_NEAR(vo, v, tol * v) << "(p, s)";
    double psat = 0.0, vv = v, TT = T;
    EXPECT_NEAR(tpf_vt_to_p_(&psat, &vv, &TT, &f), p, tol * p) << "tpf_vt_to_p_";
    double rho = 1.0 / v, guess = guessT ? T : 0.0, pp = p;
    int useGuess = guessT ? 1 : 0, status = guessT ? -1 : 0;
    EXPECT_NEAR(tpf_pv_to_t_(&pp, &rho, &guess, &useGuess, &status, &f), T, tol * T) << "tpf_pv_to_t_";
}

}  // namespace tpftest
