// The automatic linear analysis fed from the integrators' Jacobians: LSODA
// and DASSL on the same stiff linear problem, with the analysis in its full
// mode (every Jacobian) and in its Jacobian-triggered mode, and a step that
// fails after its Jacobian has been analysed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dassl_run.h"
#include "linalg/la_study.h"
#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "solvers/lsoda/lsoda_run.h"

namespace {

using zelsolve::Problem;

// What the model sees: the times of the Jacobians (a run of evaluations
// under the Jacobian mark), and the step it makes fail.
struct Watch {
    double failAfter = 1e30;        // the first Jacobian after this time...
    double failedAt = -1.0;         // ...makes its step fail (at this time)
    size_t failedJacobian = 0;      // its number among the Jacobians
    double stepStart = -1.0;        // the end of the last accepted step before it
    double lastCheck = 0.0;
    bool inJacobian = false;
    std::vector<double> jacobians;
    std::vector<double> checks;     // the ends of accepted steps (their end checks)
};

// y1' = -y1, y2' = y1 - 1000 y2 from (1, 1) on [0, 10]: the Jacobian is
// constant, with eigenvalues -1 and -1000.  At the first evaluation outside
// the Jacobian that follows a Jacobian after `failAfter` (the analysis's
// linearisation or the corrector, at the Jacobian's time), the model asks
// for a step reduction, so that step fails.
Problem Stiff(const std::shared_ptr<Watch>& w) {
    Problem p;
    p.name = "stiff-linear";
    p.n = 2;
    p.t1 = 10.0;
    p.y0 = {1.0, 1.0};
    p.dependents = {{0, 1}, {1}};
    p.rhs = [w](double t, double* y, double* f, int* flag) {
        const bool jac = isJacobianEvaluation_() != 0;
        if (jac && !w->inJacobian) w->jacobians.push_back(t);
        if (!jac && w->inJacobian && w->failedAt < 0.0 && t > w->failAfter && t == w->jacobians.back()) {
            w->failedAt = t;
            w->failedJacobian = w->jacobians.size() - 1;
            w->stepStart = w->lastCheck;
            stepdn_();
        }
        w->inJacobian = jac;
        if (flag && *flag == 2 && w->failedAt < 0.0) w->lastCheck = t;
        if (flag && *flag == 2 && !jac) w->checks.push_back(t);
        f[0] = -y[0];
        f[1] = y[0] - 1000.0 * y[1];
    };
    return p;
}

std::vector<double> JobTimes(ZELSystem* sys) {
    std::vector<double> ts;
    for (const ALA_JOB* j = LAStudyOf(sys)->jobList; j; j = j->nextJob) ts.push_back(j->jobTime);
    return ts;
}

// Every job is a linearisation of the problem: eigenvalues -1 and -1000
// (finite differences: relative 1e-4).
void CheckEigenvalues(ZELSystem* sys) {
    for (const ALA_JOB* j = LAStudyOf(sys)->jobList; j; j = j->nextJob) {
        ASSERT_EQ(j->jobOrder, 2);
        EXPECT_EQ(j->jobStatus, 2) << j->jobTime;
        std::vector<double> ev = {j->eigReal[0], j->eigReal[1]};
        std::sort(ev.begin(), ev.end());
        EXPECT_NEAR(ev[0], -1000.0, 0.1) << j->jobTime;
        EXPECT_NEAR(ev[1], -1.0, 1e-4) << j->jobTime;
        EXPECT_EQ(j->eigImag[0], 0.0);
    }
}

// Full mode: a job at the time of every Jacobian, except those dropped by
// the failed step (made up to its failure, from the start of the step on).  Triggered mode (the
// sampling interval beyond the run, so that no sample adds a job): a job at
// the first Jacobian and at some of the later ones, none at the second, and
// none dropped by the failure left in the list.  LSODA analyses no Jacobian
// after the analysis's final time, and keeps none past the end of the call.
TEST(JacobianAnalyses, LsodaAndDasslFeedTheAutomaticAnalysis) {
    struct Case {
        const char* solver;
        bool full;
        double alaFinal;
    };
    const Case cases[] = {
        {"lsoda", true, 20.0},  {"lsoda", false, 20.0}, {"dassl", true, 20.0},
        {"dassl", false, 20.0}, {"lsoda", true, 5.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.solver) + (k.full ? " full" : " triggered") + " to " + std::to_string(k.alaFinal));
        auto w = std::make_shared<Watch>();
        w->failAfter = 1.0;
        const bool lsoda = std::string(k.solver) == "lsoda";
        std::unique_ptr<zelsolve::LsodaRun> l;
        std::unique_ptr<zeldassl::DasslRun> d;
        ZELSystem* sys = nullptr;
        if (lsoda) {
            l = std::make_unique<zelsolve::LsodaRun>(Stiff(w));
            l->c.returnsSincePanic = 100;
            sys = l->s.sys;
        } else {
            d = std::make_unique<zeldassl::DasslRun>(Stiff(w));
            sys = d->s.sys;
        }
        ALA_Setparam(1, 0, k.full ? 1e-11 : 100.0);
        ALA_Init(0.0, k.alaFinal);
        ASSERT_EQ(ALA_IsFullAnalysisMode(), k.full ? 1 : 0);
        if (lsoda)
            ASSERT_EQ(l->Run(10.0), 2) << zeltest::ErrText();
        else
            ASSERT_EQ(d->Run(10.0), 3) << zeltest::ErrText();
        ASSERT_GT(w->failedAt, 1.0) << "no Jacobian after t = 1";
        EXPECT_EQ(static_cast<size_t>(GetNumJacs(sys)), w->jacobians.size());
        ASSERT_GE(w->jacobians.size(), 3u);

        const std::vector<double> jobs = JobTimes(sys);
        // The Jacobians whose jobs survive: those of attempts that were
        // accepted (an end check at their time; the analysis never drops its
        // first job), made after the failure (the retries start again from
        // the step's start) or before it at times before the step's start.
        std::vector<double> kept;
        for (size_t i = 0; i < w->jacobians.size(); ++i) {
            const double t = w->jacobians[i];
            const bool accepted = i == 0 || std::find(w->checks.begin(), w->checks.end(), t) != w->checks.end();
            // None past the end of the call (10) either: LSODA's last step
            // crosses it, and its Jacobian is not the call's.
            if (accepted && (i > w->failedJacobian || t < w->stepStart) && t <= k.alaFinal && t <= 10.0)
                kept.push_back(t);
        }
        if (k.full) {
            EXPECT_EQ(jobs, kept);
        } else {
            ASSERT_FALSE(jobs.empty());
            EXPECT_EQ(jobs.front(), w->jacobians[0]);
            EXPECT_EQ(std::count(jobs.begin(), jobs.end(), w->jacobians[1]), 0);
            for (double t : jobs) EXPECT_NE(std::find(kept.begin(), kept.end(), t), kept.end()) << t;
            EXPECT_LT(jobs.size(), kept.size());
        }
        EXPECT_EQ(std::count(jobs.begin(), jobs.end(), w->failedAt), 0);
        CheckEigenvalues(sys);
        ALA_Setparam(0, 0, 0.0);
    }
}

}  // namespace
