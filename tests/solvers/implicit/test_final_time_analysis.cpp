// The whole-run implicit driver with the automatic linear analysis sampling
// on a grid that ends on the run's final time.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "driver_fixture.h"
#include "solvers/common/analysis_jobs.h"
#include "linalg/la_select.h"
#include "linalg/la_state.h"
#include "linalg/la_study.h"

namespace {

// Robertson's DAE under DASSL through the whole-run driver, sampled every s
// on a run to a final time that s divides (k s equal to it in doubles: 2000
// times 0.01 is 20, 40 times 0.25 is 10): every sampling time up to and with
// the final time has its one job.  The job at the final time used to be
// lost: the solver never steps past the final time, and a step's sampling
// takes only the times before the time it reached (1999 jobs of 2000 for
// 0.01 on [0, 20]).  0.1 divides 0.3 only in decimals: its third sample time
// is the final time, not 3 x 0.1 a rounding past it.  (DASKR's step has no
// sampling of its own.)
TEST(ImplicitDriverAnalysis, JobAtTheFinalTime) {
    struct Case {
        double final, sample, print;
    };
    for (const Case& c : {Case{20.0, 0.01, 0.1}, Case{10.0, 0.25, 0.1}, Case{0.3, 0.1, 0.1}}) {
        SCOPED_TRACE(std::to_string(c.sample) + " on [0, " + std::to_string(c.final) + "]");
        zelinit::ImplicitDriverRun d(zelsolve::Robertson(), c.final, c.print, 0);
        ALA_Setparam(1, 0, c.sample);
        ALA_Init(0.0, c.final);
        const ALA_STUDY* st = LAStudyOf(d.r.s.sys);
        ASSERT_NE(st, nullptr);
        ASSERT_EQ(d.Whole(c.final), 1) << zeltest::ErrText();
        zelsolve::ExpectOneJobPerSampleTime(st, c.final, c.sample);
        ALA_Setparam(0, 0, 0.0);
    }
}

}  // namespace
