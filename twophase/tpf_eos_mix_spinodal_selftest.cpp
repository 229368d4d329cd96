/*
 * Each branch's three fixed candidate densities at 293 K are run through that branch's assessment
 * on a freshly set-up two-constituent mixture, and every verdict that differs from the expected
 * accept or reject code is counted. One shared runner serves both branches; only the candidate
 * table and the assessment function change. The medium is created, initialised, used and released
 * within a single call, so no state carries over between tests.
 */
#include "twophase/tpf_eos_mix_spinodal_selftest.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/messages.h"
#include "twophase/tpf_eos_mix_sat_iterative_spinodal.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"

namespace {

constexpr int kR32 = 9, kR125 = 11;
constexpr double kT = 293.0;

struct Candidate {
    double D;
    int expected;
    const char* succeeded;
    const char* failed;
};

// The expected code is compared exactly, so any return value other than the listed accept or
// reject code counts as a failure.
const Candidate kVapor[3] = {
    {3.5, TPF_ASSESS_REJECTED, "\n'Vapor spinodal' TEST 'is local extremum' SUCCEEDED:\n",
     "\n'Vapor spinodal' TEST 'is local extremum' FAILED:\n"},
    {5.4985808991422, TPF_ASSESS_REJECTED, "\n'Vapor spinodal' TEST 'is first extremum' SUCCEEDED:\n",
     "\n'Vapor spinodal' TEST 'is first extremum' FAILED:\n"},
    {1.78179913224343, TPF_ASSESS_ACCEPTED, "\n'Vapor spinodal' TEST 'is true spinodal' SUCCEEDED:\n",
     "\n'Vapor spinodal' TEST 'is true spinodal' FAILED:\n"},
};

const Candidate kLiquid[3] = {
    {6.5, TPF_ASSESS_REJECTED, "\n'Liquid spinodal' TEST 'is local extremum' SUCCEEDED:\n",
     "\n'Liquid spinodal' TEST 'is local extremum' FAILED:\n"},
    {8.924477471032, TPF_ASSESS_REJECTED, "\n'Liquid spinodal' TEST 'is last extremum' SUCCEEDED:\n",
     "\n'Liquid spinodal' TEST 'is last extremum' FAILED:\n"},
    {13.2663249410493, TPF_ASSESS_ACCEPTED, "\n'Liquid spinodal' TEST 'is true spinodal' SUCCEEDED:\n",
     "\n'Liquid spinodal' TEST 'is true spinodal' FAILED:\n"},
};

// Runs the three candidates of one branch on a fresh test mixture: R32 and
// R125 in equal halves.  The initialisation takes the halves as mass
// fractions, the composition the candidates' densities belong to.
int RunCandidates(const Candidate (&rows)[3], int (*assess)(TPF_MEDIA*, const double*, double, double)) {
    TPF_MEDIA* m = tpf_create_TPF_MEDIA_instance();
    const int indices[2] = {kR32, kR125};
    const double halves[2] = {0.5, 0.5};
    // The count starts at -1, so a failed set-up reports -1; it is set to 0 only once the mixture
    // is ready.
    int failed = -1;
    if (tpf_init_media(m, TPF_USER_MIXTURE_ID, 6, 2, indices, halves) != 0) {
        zelfprintf(stderr, "\nSpinodal self-test: the R32/R125 test mixture could not be set up.\n");
    } else {
        failed = 0;
        for (const Candidate& c : rows) {
            const bool ok = assess(m, m->mole_fractions, kT, c.D) == c.expected;
            zelfprintf(stderr, "%s", ok ? c.succeeded : c.failed);
            if (!ok) ++failed;
        }
    }
    // Reset and free run on both paths, so the medium is released even when initialisation failed.
    tpf_reset_TPF_MEDIA_instance(m);
    std::free(m);
    return failed;
}

}  // namespace

extern "C" {

int test_vapor_spinodal_assessment(void) { return RunCandidates(kVapor, &assess_vapor_spinodal); }

int test_liquid_spinodal_assessment(void) { return RunCandidates(kLiquid, &assess_liquid_spinodal); }

}  // extern "C"
