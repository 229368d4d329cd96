// The jobs that the automatic linear analysis left on a run sampled every
// `sample` from 0 to `final`: one at every sample time j * sample, the last
// one at the final time itself (also where j * sample misses it by a
// rounding, as 3 * 0.1 misses 0.3).  Other jobs (those a Jacobian triggers)
// may lie between.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "linalg/la_study.h"

namespace zelsolve {

inline void ExpectOneJobPerSampleTime(const ALA_STUDY* st, double final, double sample) {
    std::map<double, int> jobs;
    for (const ALA_JOB* j = st->jobList; j; j = j->nextJob) ++jobs[j->jobTime];
    const int samples = int(std::lround(final / sample));
    ASSERT_NEAR(samples * sample, final, 1e-12 * final);
    int wrong = 0;
    for (int j = 1; j <= samples && wrong < 5; ++j) {
        const double at = j == samples ? final : j * sample;
        const auto found = jobs.find(at);
        const int count = found == jobs.end() ? 0 : found->second;
        if (count != 1) {
            ADD_FAILURE() << count << " jobs at " << at;
            ++wrong;
        }
    }
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.rbegin()->first, final);
}

}  // namespace zelsolve
