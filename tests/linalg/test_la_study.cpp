// The automatic linear analysis: switch, schedule, Jacobian trigger, jobs,
// eigenvalues, frequency and damping, "LA;" lines and the eigenvalue file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "linalg/la_linearize.h"
#include "linalg/la_study.h"
#include "runtime/filenames.h"
#include "test_dae_model.h"

namespace {

using daetest::MatrixOf;
using Values = std::vector<double>;
constexpr double kTwoPi = 6.283185307179586;

class Study : public ::testing::Test {
protected:
    void SetUp() override {
        zeltest::OpenSystem(&sys, 1, false);
        st = LAStudyOf(sys);
        ASSERT_NE(st, nullptr);
    }
    void TearDown() override {
        LAFailAllocationsAfter(-1);
        zeltest::CloseSystem(&sys);
    }
    void Start(double interval, double t0, double tf) {
        ALA_Setparam(1, 1, interval);
        ALA_Init(t0, tf);
    }
    // A job at t on the row-major matrix, eigenvalues computed, in the list.
    ALA_JOB* AddJob(double t, int n, const Values& m, bool sparse = false) {
        ALA_JOB* job = ALA_SetJob(t, MatrixOf(n, n, m, sparse), 1);
        ALA_ExecJob(job);
        ALA_AddJobInList(job);
        return job;
    }
    ZELSystem* sys = nullptr;
    ALA_STUDY* st = nullptr;
};

TEST_F(Study, SwitchAndStart) {
    EXPECT_EQ(ALA_IsActive(), 0);
    EXPECT_EQ(zeltest::FatalStatus([] { ALA_Setparam(2, 0, 1.0); }), 1);
    EXPECT_EQ(zeltest::ErrText(), "Invalid value for Automatic Linear analysis mode in LASetParam\n");
    EXPECT_EQ(ALA_IsActive(), 0);

    // Inactive: Init does nothing.
    zeltest::ClearText();
    ALA_Init(0.0, 10.0);
    EXPECT_EQ(zeltest::ErrText(), "");

    struct Case {
        double interval, t0, tf;
        int full;
        double next;
        int cap;
    } cases[] = {
        {1e-11, 0.0, 10.0, 1, 0.0, 0},   // full mode
        {1.0, 0.0, 10.0, 0, 1.0, 100},   // 20 raised to 100
        {0.25, 0.0, 100.0, 0, 0.25, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        zeltest::ClearText();
        Start(c.interval, c.t0, c.tf);
        EXPECT_EQ(zeltest::ErrText(), "Automatic linearization is active and this will slow down the simulation.\n");
        EXPECT_EQ(ALA_IsActive(), 1);
        EXPECT_EQ(ALA_IsFullAnalysisMode(), c.full);
        EXPECT_EQ(ALA_GetNextLATime(), c.next);
        EXPECT_EQ(st->jacCap, c.cap);
        EXPECT_EQ(ALA_GetFinalTime(), c.tf);
        if (c.full) {
            for (double t : {0.0, 5.0, 10.0}) EXPECT_EQ(ALA_IsSamplingLinearization(t), 0);
        }
    }
    ALA_Setparam(0, 1, 1.0);
    EXPECT_EQ(ALA_IsActive(), 0);
    EXPECT_EQ(st->eigenFile, 0);
}

TEST_F(Study, SamplingSchedule) {
    Start(1.0, 0.0, 2.5);
    EXPECT_EQ(ALA_IsSamplingLinearization(0.5), 0);
    EXPECT_EQ(ALA_IsSamplingLinearization(1.0), 1);
    ALA_SetNextLATime();
    ALA_SetNextLATime();
    EXPECT_EQ(ALA_GetNextLATime(), 3.0);
    EXPECT_EQ(ALA_IsSamplingLinearization(2.4), 0);
    EXPECT_EQ(ALA_IsSamplingLinearization(2.5), 1);   // the final time, though beyond the grid
    ALA_HibernateStart();
    EXPECT_EQ(ALA_IsSamplingLinearization(2.5), 0);
    ALA_HibernateStop();

    // ResetTime onto the grid after t.
    struct {
        double next, t, want;
    } resets[] = {{5.0, 2.5, 3.0}, {5.0, 7.0, 6.0}, {5.0, 5.0, 6.0}, {1e9, 0.5, 1.0}};
    for (const auto& r : resets) {
        st->nextTime = r.next;
        ALA_ResetTime(r.t);
        EXPECT_EQ(ALA_GetNextLATime(), r.want) << r.next << " " << r.t;
    }
}

// Samples on a print grid whose interval is not exactly representable: the
// sample due at each print time k P is taken there, over 10^4 samples.  A
// running sum of P fell ulps above k P (first at k = 627 for 0.01), and the
// sample waited for the next step.
TEST_F(Study, SampleTimesStayOnTheirGrid) {
    for (double interval : {0.01, 0.1, 0.3}) {
        SCOPED_TRACE(interval);
        Start(interval, 0.0, 1e4 * interval);
        int missed = 0;
        for (int k = 1; k <= 10000; ++k) {
            if (!ALA_IsSamplingLinearization(k * interval)) ++missed;
            ALA_SetNextLATime();
        }
        EXPECT_EQ(missed, 0);
        ALA_ResetTime(250 * interval);   // back onto the grid after a restart
        EXPECT_EQ(ALA_IsSamplingLinearization(251 * interval), 1);
        EXPECT_EQ(ALA_IsSamplingLinearization(std::nextafter(251 * interval, 0.0)), 0);
    }
}

TEST_F(Study, JacobianTrigger) {
    Start(1.0, 0.0, 100.0);
    // All evaluations 1e-6 apart near t = 1: the first eleven alternate, then
    // among the closely spaced ones the 1st, 6th, 7th, 12th and 13th trigger.
    std::vector<int> got;
    for (int k = 0; k < 24; ++k) got.push_back(ALA_IsJacTriggerALinearization(1.0 + 1e-6 * k));
    const std::vector<int> want = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,      // 0 .. 10
                                   1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1};  // 11 .. 23
    EXPECT_EQ(got, want);
    EXPECT_EQ(st->jacCount, 24);

    // Spread-out evaluations do not trigger; hibernation and the cap stop it.
    EXPECT_EQ(ALA_IsJacTriggerALinearization(50.0), 0);
    ALA_HibernateStart();
    EXPECT_EQ(ALA_IsJacTriggerALinearization(50.0), 0);
    EXPECT_EQ(st->jacCount, 26);
    ALA_HibernateStop();
    Start(1.0, 0.0, 10.0);   // counts start afresh
    st->jacTriggered = 101;
    EXPECT_EQ(ALA_IsJacTriggerALinearization(0.0), 0);
}

TEST_F(Study, FrequencyAndDamping) {
    const Values wr = {-1.0, -2.0, -2.0}, wi = {0.0, kTwoPi, -kTwoPi};
    double f = 0.0, d = 0.0;
    ALA_ComputeInstantaneousFrequency(3, wr.data(), wi.data(), &f, &d);
    // sqrt(4 + 4 pi^2) / 2 pi and 2 / sqrt(4 + 4 pi^2).
    EXPECT_NEAR(f, 1.049439, 1e-6);
    EXPECT_NEAR(d, 0.303314, 1e-6);
    ALA_ComputeInstantaneousFrequency(0, nullptr, nullptr, &f, &d);
    EXPECT_EQ(f, -1.0);
    const Values zero = {0.0};
    ALA_ComputeInstantaneousFrequency(1, zero.data(), zero.data(), &f, &d);
    EXPECT_EQ(d, -1.0);
    // Euler limit: -2 wr / |l|^2, smallest: -1 gives 2, -2 +- 2 pi i gives 4 / (4 + 4 pi^2).
    EXPECT_NEAR(ALA_EulerStabilityTimeStep(3, wr.data(), wi.data()), 4.0 / (4.0 + kTwoPi * kTwoPi), 1e-15);
    EXPECT_EQ(ALA_EulerStabilityTimeStep(1, zero.data(), zero.data()), 1e30);

    // Through the eigenvalues of [[0, 1], [-4, -0.4]]: -0.2 +- i sqrt(3.96), |l| = 2.
    Start(1.0, 0.0, 10.0);
    for (bool sparse : {false, true}) {
        ALA_JOB* job = AddJob(1.0, 2, {0, 1, -4, -0.4}, sparse);
        EXPECT_EQ(job->jobStatus, 2);
        ALA_PostProcess(job);
        EXPECT_EQ(job->jobStatus, 3);
        EXPECT_NEAR(job->instFrequency, 2.0 / kTwoPi, 1e-12);   // 0.318310 Hz
        EXPECT_NEAR(job->instDamping, 0.1, 1e-12);
    }
}

TEST_F(Study, EigenvaluesAndVectorsOfACompanionMatrix) {
    // (s + 1)(s^2 + 2 s + 5) = s^3 + 3 s^2 + 7 s + 5: eigenvalues -1, -1 +- 2i.
    const Values M = {0, 1, 0, 0, 0, 1, -5, -7, -3};
    Start(1.0, 0.0, 10.0);
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        ALA_JOB* job = AddJob(0.5, 3, M, sparse);
        std::vector<std::complex<double>> lambda;
        for (int k = 0; k < 3; ++k) lambda.emplace_back(job->eigReal[k], job->eigImag[k]);
        int real = 0, pairs = 0;
        for (const auto& l : lambda) {
            if (std::abs(l - std::complex<double>(-1, 0)) < 1e-12) ++real;
            if (std::abs(std::abs(l.imag()) - 2.0) < 1e-12 && std::abs(l.real() + 1.0) < 1e-12) ++pairs;
        }
        EXPECT_EQ(real, 1);
        EXPECT_EQ(pairs, 2);
        // || M v - l v || small for each eigenvector (complex pairs in two columns).
        const double* V = job->eigVectors;
        for (int k = 0; k < 3; ++k) {
            std::vector<std::complex<double>> v(3);
            for (int i = 0; i < 3; ++i) {
                if (job->eigImag[k] == 0.0) v[i] = V[k * 3 + i];
                else if (job->eigImag[k] > 0.0) v[i] = {V[k * 3 + i], V[(k + 1) * 3 + i]};
                else v[i] = {V[(k - 1) * 3 + i], -V[k * 3 + i]};
            }
            double res = 0.0;
            for (int i = 0; i < 3; ++i) {
                std::complex<double> s = 0.0;
                for (int j = 0; j < 3; ++j) s += M[size_t(i * 3 + j)] * v[j];
                res += std::norm(s - lambda[size_t(k)] * v[i]);
            }
            EXPECT_LT(std::sqrt(res), 1e-12) << k;
        }
    }
}

TEST_F(Study, ClearingJobsAfterATime) {
    struct Case {
        double t;
        std::vector<double> kept;
    } cases[] = {{2.5, {1, 2}}, {0.5, {1}}, {5.0, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Start(1.0, 0.0, 10.0);
        for (double t : {1.0, 2.0, 3.0}) AddJob(t, 1, {-1.0});
        st->nextTime = 4.0;
        ALA_ClearJob_After_Time(c.t);
        std::vector<double> kept;
        for (ALA_JOB* j = st->jobList; j; j = j->nextJob) kept.push_back(j->jobTime);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(ALA_StatusOfList(st->jobList), int(c.kept.size()));
        EXPECT_EQ(ALA_GetIndex(), int(c.kept.size()));
        EXPECT_EQ(ALA_GetNextLATime(), c.kept.back() + 1.0);
    }
}

TEST_F(Study, LALinesWhileThePerformanceFileIsOpen) {
    Start(1.0, 0.0, 10.0);
    AddJob(2.0, 1, {-3.0});
    ALA_PostProcessList();   // no performance file: no line, still post-processed
    EXPECT_EQ(st->jobList->jobStatus, 3);
    AddJob(1.0, 2, {0, 1, -4, -0.4});
    AddJob(3.0, 1, {-0.5 * kTwoPi});
    FILE* perf = std::tmpfile();
    ASSERT_NE(perf, nullptr);
    sys->perfAnalyzer = perf;
    ALA_PostProcessList();
    ALA_PostProcessList();   // nothing left to post-process
    sys->perfAnalyzer = nullptr;
    std::rewind(perf);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, perf)) text += buf;
    std::fclose(perf);
    // Reference: the C library's "%025.14e"; the maximum carries over from the first job.
    auto line = [](double t, double f, double m, double d) {
        char out[256];
        std::snprintf(out, sizeof out, "LA;%025.14e;%025.14e;%025.14e;%025.14e\n", t, f, m, d);
        return std::string(out);
    };
    const double f1 = 2.0 / kTwoPi, f3 = 0.5;
    EXPECT_EQ(text, line(1.0, f1, 3.0 / kTwoPi, 0.1) + line(3.0, f3, f3, 1.0));
}

// An eigenvalue whose magnitude overflows gives an infinite frequency: the
// line pads it with blanks, as the C library's "%025.14e" does, not with
// zeros.
TEST_F(Study, InfiniteFrequencyIsPaddedAsPrintfPadsIt) {
    Start(1.0, 0.0, 10.0);
    AddJob(1.0, 1, {-1.5e308});
    FILE* perf = std::tmpfile();
    ASSERT_NE(perf, nullptr);
    sys->perfAnalyzer = perf;
    ALA_PostProcessList();
    sys->perfAnalyzer = nullptr;
    std::rewind(perf);
    char buf[512] = "";
    ASSERT_NE(std::fgets(buf, sizeof buf, perf), nullptr);
    std::fclose(perf);
    char want[256];
    std::snprintf(want, sizeof want, "LA;%025.14e;%025.14e;%025.14e;%025.14e\n", 1.0, HUGE_VAL, HUGE_VAL, 0.0);
    EXPECT_STREQ(buf, want);
}

class EigenFile : public Study {
protected:
    void SetUp() override {
        Study::SetUp();
        ASSERT_FALSE(dir.path.empty());
        ConstructFileNames(sys, (dir / "m").c_str(), nullptr);
        sys->version = 20200100;
    }
    std::string read() { return daetest::TempDir::Read(GetEigenFileName()); }
    static int32_t Int(const std::string& b, size_t at) {
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= uint32_t(uint8_t(b[at + size_t(k)])) << (8 * k);
        return int32_t(u);
    }
    static double Double(const std::string& b, size_t at) {
        uint64_t u = 0;
        for (int k = 0; k < 8; ++k) u |= uint64_t(uint8_t(b[at + size_t(k)])) << (8 * k);
        double d;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    daetest::TempDir dir;
};

TEST_F(EigenFile, WithoutJobs) {
    Start(1.0, 0.0, 10.0);
    ALA_Finalize();
    const std::string b = read();
    ASSERT_EQ(b.size(), 13u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(Int(b, 1), 100);
    EXPECT_EQ(Int(b, 5), 20200100);
    EXPECT_EQ(Int(b, 9), 0);
}

TEST_F(EigenFile, OneTwoByTwoJobWithAComplexPair) {
    Start(1.0, 0.0, 10.0);
    ALA_JOB* job = AddJob(1.25, 2, {0, 1, -4, -0.4});
    const Values wr(job->eigReal, job->eigReal + 2), wi(job->eigImag, job->eigImag + 2);
    const Values v(job->eigVectors, job->eigVectors + 4);
    ASSERT_GT(wi[0], 0.0);
    ALA_Finalize();
    EXPECT_EQ(st->jobList, nullptr);
    const std::string b = read();
    ASSERT_EQ(b.size(), 117u);   // 13 + 8 + 16 n + 16 n^2
    EXPECT_EQ(Int(b, 9), 2);
    EXPECT_EQ(Double(b, 13), 1.25);
    Values got;
    for (size_t at = 21; at < 117; at += 8) got.push_back(Double(b, at));
    const Values want = {wr[0], wr[1], wi[0], wi[1],
                         v[0],  v[1],  v[2],  v[3],      // first of the pair: columns 0 and 1
                         v[0],  v[1],  -v[2], -v[3]};    // second: column 0 and column 1 negated
    EXPECT_EQ(got, want);
}

TEST_F(EigenFile, JobsAreWrittenInTimeOrderAndRealEigenvaluesGetZeros) {
    Start(1.0, 0.0, 10.0);
    AddJob(3.0, 1, {-3.0});
    AddJob(1.0, 1, {-1.0});
    ALA_Finalize();
    const std::string b = read();
    ASSERT_EQ(b.size(), 13u + 2 * 40u);
    EXPECT_EQ(Double(b, 13), 1.0);
    EXPECT_EQ(Double(b, 21), -1.0);
    EXPECT_EQ(Double(b, 29), 0.0);
    EXPECT_EQ(Double(b, 45), 0.0);   // imaginary part of the vector
    EXPECT_EQ(Double(b, 53), 3.0);
}

TEST_F(Study, TriggeredLinearisations) {
    zeltest::CloseSystem(&sys);   // the model below brings its own system
    // An implicit model E x' = A x with E = [[2, 0], [0, 1]], A = [[-2, 2], [0, -3]]:
    // the state matrix is E^-1 A = [[-1, 1], [0, -3]].
    daetest::DAEModel m;
    m.create(2, 2);
    m.linear({2, 0, 0, 1}, {-2, 2, 0, -3}, {}, {});
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    ALA_Setparam(1, 0, 1.0);
    ALA_Init(0.0, 10.0);
    ALA_TriggerALinearAnalysis(1, m.sys, 2, 0.5, m.y.data(), m.yp.data());
    ALA_STUDY* s = m.study();
    ASSERT_NE(s->jobList, nullptr);
    EXPECT_EQ(s->lastKind, 2);
    ALA_JOB* job = s->jobList;
    EXPECT_EQ(job->jobStatus, 2);
    Values ev = {job->eigReal[0], job->eigReal[1]};
    std::sort(ev.begin(), ev.end());
    EXPECT_NEAR(ev[0], -3.0, 1e-8);
    EXPECT_NEAR(ev[1], -1.0, 1e-8);
    // Explicit, before any selection is made: every state is free.
    // f = [[-1, 1], [0, -2]] x has eigenvalues -1 and -2.
    m.sys->funcEval = [](ZELSystem*, double, double* x, double* f, void*, int*) {
        f[0] = -x[0] + x[1];
        f[1] = -2.0 * x[1];
    };
    ALA_TriggerALinearAnalysis(2, m.sys, 2, 0.6, m.y.data(), nullptr);
    EXPECT_EQ(s->lastKind, 1);
    ASSERT_EQ(ALA_StatusOfList(s->jobList), 2);
    job = s->jobList->nextJob;
    EXPECT_EQ(job->jobStatus, 2);
    ev = {job->eigReal[0], job->eigReal[1]};
    std::sort(ev.begin(), ev.end());
    EXPECT_NEAR(ev[0], -2.0, 1e-8);
    EXPECT_NEAR(ev[1], -1.0, 1e-8);
    // No free state: no job.
    m.select({0, 0}, {}, {});
    ALA_TriggerALinearAnalysis(2, m.sys, 2, 0.7, m.y.data(), nullptr);
    EXPECT_EQ(s->lastKind, 1);
    EXPECT_EQ(ALA_StatusOfList(s->jobList), 2);
    ALA_Finalize();
    m.destroy();
    zelInstallFprintf(&std::vfprintf);
}

TEST_F(Study, AllocationFailuresStopThroughTheRecoveryPoint) {
    Start(1.0, 0.0, 10.0);
    zeltest::ClearText();
    LAFailAllocationsAfter(0);
    EXPECT_EQ(zeltest::FatalStatus([] { ALA_SetJob(1.0, MatrixOf(1, 1, {1.0}, false), 1); }), -1);
    EXPECT_EQ(zeltest::OutText(), "Malloc failed in ALA_SetJob\n");
    LAFailAllocationsAfter(-1);
    ALA_JOB* job = ALA_SetJob(1.0, MatrixOf(1, 1, {1.0}, false), 1);
    zeltest::ClearText();
    LAFailAllocationsAfter(0);
    EXPECT_EQ(zeltest::FatalStatus([job] { ALA_ExecJob(job); }), -1);
    EXPECT_EQ(zeltest::OutText(), "Malloc failed in ALA_ExecJob\n");
    LAFailAllocationsAfter(-1);
    ALA_ClearJob(job);
}

}  // namespace

namespace {

// A reset at a time the analysis has just sampled, k step on the grid laid at
// the start, puts the next time at (k + 1) step, over 1000 grid times for
// intervals that are not exactly representable and one that is, with the
// grid laid from 0 and from 0.1.  The count used to come from a floor, and
// floor(0.29 / 0.01) = 28 put the next time back on 0.29 itself: that grid
// time was then sampled twice.  A reset one ulp below a grid time goes back
// to that time, one ulp above it goes on to the next.
TEST_F(Study, ResetAtASampledTimeMovesOnToTheNext) {
    for (double origin : {0.0, 0.1}) {
        for (double interval : {0.01, 0.1, 0.3, 0.25}) {
            SCOPED_TRACE(std::to_string(origin) + " " + std::to_string(interval));
            Start(interval, origin, origin + 2000.0 * interval);
            int off = 0;
            for (int k = 1; k <= 1000 && off < 5; ++k) {
                const double grid = origin + k * interval, after = origin + (k + 1) * interval;
                struct {
                    double t, want;
                } cases[] = {{grid, after}, {std::nextafter(grid, 0.0), grid}, {std::nextafter(grid, 1e9), after}};
                for (const auto& c : cases) {
                    st->nextTime = origin + (k + 7) * interval;   // later samples dropped
                    ALA_ResetTime(c.t);
                    if (ALA_GetNextLATime() != c.want) {
                        ADD_FAILURE() << "k = " << k << " t = " << c.t << " next " << ALA_GetNextLATime();
                        ++off;
                    }
                }
            }
        }
    }
}

}  // namespace
