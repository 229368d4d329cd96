// The two spinodal self-tests: each sets up its own R32/R125 mixture and ends
// its output on the error stream with one line per candidate, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_sat_iterative_spinodal.h"
#include "twophase/tpf_eos_mix_spinodal_selftest.h"

namespace {

using tpftest::TpfTest;

class TpfSpinodalSelfTest : public TpfTest {};

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The candidates that are no spinodal (not an extremum, not the first or the
// last one) are rejected.  The given spinodal densities, 1.78179913224343 and
// 13.2663249410493 mol/dm3, lie within 1e-7 of this build's spinodal, but the
// isotherm is so steep there that dp/dD at them exceeds the assessment's
// 1e-5: the self-tests report those rows as FAILED, one each.
TEST_F(TpfSpinodalSelfTest, BothBranchesReportEveryCandidateInOrder) {
    struct Case {
        int (*run)(void);
        const char* report;
    } cases[] = {
        {&test_vapor_spinodal_assessment,
         "\n'Vapor spinodal' TEST 'is local extremum' SUCCEEDED:\n"
         "\n'Vapor spinodal' TEST 'is first extremum' SUCCEEDED:\n"
         "\n'Vapor spinodal' TEST 'is true spinodal' FAILED:\n"},
        {&test_liquid_spinodal_assessment,
         "\n'Liquid spinodal' TEST 'is local extremum' SUCCEEDED:\n"
         "\n'Liquid spinodal' TEST 'is last extremum' SUCCEEDED:\n"
         "\n'Liquid spinodal' TEST 'is true spinodal' FAILED:\n"},
    };
    for (const Case& c : cases) {
        zeltest::ErrText().clear();
        EXPECT_EQ(c.run(), 1);
        // After what the medium's set-up printed, the report closes the text.
        EXPECT_TRUE(EndsWith(zeltest::ErrText(), c.report)) << zeltest::ErrText();
    }
}

TEST_F(TpfSpinodalSelfTest, GivenSpinodalDensitiesAreCloseButOffTheNullTest) {
    // The same mixture as the self-tests: equal halves by mass.
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    const int indices[2] = {9, 11};   // R32, R125
    const double halves[2] = {0.5, 0.5};
    ASSERT_EQ(tpf_init_media(m, TPF_USER_MIXTURE_ID, 6, 2, indices, halves), 0);
    const double* x = m->mole_fractions;
    // Halves by mass: R32 (52.02 g/mol) takes about 0.6976 of the moles
    // beside R125 (120.02 g/mol).
    EXPECT_NEAR(x[0], (0.5 / 52.024) / (0.5 / 52.024 + 0.5 / 120.022), 1e-5);
    struct Case {
        double start, given;
    } cases[] = {{0.001, 1.78179913224343}, {15.0, 13.2663249410493}};
    for (const Case& c : cases) {
        double D = c.start;
        ASSERT_EQ(find_abscissa_of_derivative_zero(m, x, &D, 293.0), 0);
        EXPECT_NEAR(D / c.given, 1.0, 1e-7) << c.given;
        EXPECT_GT(std::fabs(mix_dp_dDmolL_(m, x, c.given, 293.0)), 1e-5) << c.given;
    }
    tpf_reset_TPF_MEDIA_instance(m);
    std::free(m);
}

}  // namespace
