// The linear-analysis study of each system record, made and freed through the
// owner that ZelAttachLinearAnalysis attaches to the runtime, and the
// automatic linear analysis that lives in it.
#include "linalg/la_study.h"
#include "runtime/results.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "linalg/la_columns.h"
#include "linalg/la_implicit.h"
#include "linalg/la_linearize.h"
#include "linalg/sparsematrix.h"
#include "runtime/filenames.h"
#include "runtime/integration_grid.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/subrecords.h"

namespace {

// Called by the subrecord owner for each system record it makes; reports 0, or -1 when the study
// cannot be allocated, in which case alaStudy is left null.
int MakeStudy(ZELSystem* sys) {
    sys->alaStudy = new (std::nothrow) ALA_STUDY();
    return sys->alaStudy ? 0 : -1;
}
// Deleting the study frees its job list through the destructor; the pointer is nulled so later
// LAStudyOf calls on this record see no study.
void FreeStudy(ZELSystem* sys) {
    delete sys->alaStudy;
    sys->alaStudy = nullptr;
}

// The end of a failed allocation of the automatic analysis: its text, then a
// fatal stop that the recovery point catches.
[[noreturn]] void MallocFailed(const char* routine) {
    zelfprintf(stdout, "Malloc failed in %s\n", routine);
    ZelExit(-1);
}

// Returns a zero-filled block or does not return at all, so callers never test for null.
double* DoublesOrStop(size_t count, const char* routine) {
    double* p = lacol::AllocDoubles(count);
    if (!p) MallocFailed(routine);
    std::memset(p, 0, std::max<size_t>(count, 1) * sizeof(double));
    return p;
}

// Each job is cleared after its successor is saved, because ALA_ClearJob deletes the node that
// holds the link.
void FreeJobs(ALA_STUDY* st) {
    for (ALA_JOB* job = st->jobList; job;) {
        ALA_JOB* next = job->nextJob;
        ALA_ClearJob(job);
        job = next;
    }
    st->jobList = nullptr;
}

// Little-endian packing of the eigenvalue file.
void PutInt(std::string& out, int32_t v) {
    // Bytes are written lowest first whatever the host order, so 100 becomes 0x64, 0, 0, 0.
    const auto u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) out.push_back(char((u >> (8 * b)) & 0xffu));
}
void PutDouble(std::string& out, double v) {
    uint64_t u = 0;
    // The double's bit pattern is copied into an integer and then written lowest byte first, like
    // PutInt.
    std::memcpy(&u, &v, sizeof u);
    for (int b = 0; b < 8; ++b) out.push_back(char((u >> (8 * b)) & 0xffu));
}
void PutDoubles(std::string& out, const double* v, int n) {
    for (int i = 0; i < n; ++i) PutDouble(out, v[i]);
}

}  // namespace

extern "C" {
void dgeevx_(const char* balanc, const char* jobvl, const char* jobvr, const char* sense, const int* n, double* a,
             const int* lda, double* wr, double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr,
             int* ilo, int* ihi, double* scale, double* abnrm, double* rconde, double* rcondv, double* work,
             const int* lwork, int* iwork, int* info, size_t, size_t, size_t, size_t);
}

ALA_STUDY::~ALA_STUDY() { FreeJobs(this); }

ALA_STUDY* LACurrentStudy(void) { return LAStudyOf(GetGlobalSystem()); }

extern "C" {

// The static local runs the attachment once; every later call returns that first result without
// attaching again.
int ZelAttachLinearAnalysis(void) {
    static const int attached = [] {
        // Every system record made from now on gets its study; the
        // performance-analyser file asks the analysis whether it runs and
        // lets it start and post-process with the file.
        const int owner = ZelAttachSubrecordOwner(ZEL_SUBRECORD_ALA_STUDY, {&MakeStudy, &FreeStudy});
        const int analyser = ZelAttachAutoLinearAnalysis({&ALA_IsActive, &ALA_Init, &ALA_Finalize});
        return owner == 0 && analyser == 0 ? 0 : -1;
    }();
    return attached;
}

ALA_STUDY* new_ALA_STUDY(void) { return new (std::nothrow) ALA_STUDY(); }

int ALA_IsActive(void) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->alaActive : 0;
}

// Mode 0 clears the eigenvalue-file switch but keeps the last sampling interval; any mode above 1
// is a fatal stop.
void ALA_Setparam(unsigned int mode, int eigenFile, double interval) {
    if (mode > 1) {
        zelfprintf(stderr, "Invalid value for Automatic Linear analysis mode in LASetParam\n");
        ZelExit(1);
    }
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return;
    if (mode == 1) {
        st->alaActive = 1;
        st->sampleInterval = interval;
        st->eigenFile = eigenFile;
    } else {
        st->alaActive = 0;
        st->eigenFile = 0;
    }
}

// Sample times come from their count on the grid laid at the start, not from
// a running sum: the sum of an interval that is not exactly representable
// drifts ulps off the print times it should meet (first at k = 627 for 0.01),
// and a sample due at a print time then waits for the next step.
// A sample time within rounding of the run's final time is the final time: an
// interval that divides the run only in decimals (3 x 0.1 is
// 0.30000000000000004 for a run to 0.3) would otherwise put the last sample
// just past the end, where no step takes it.
static double SampleAfter(const ALA_STUDY* st, double k) {
    // SampleAfter(k) is grid point k + 1: with origin 0 and interval 0.1, k = 2 gives
    // 0.30000000000000004, which SameTime then turns into a final time of 0.3.
    const double t = st->sampleOrigin + (k + 1.0) * st->sampleInterval;
    return OutputGrid::SameTime(t, st->finalTime, st->sampleOrigin, st->sampleInterval) ? st->finalTime : t;
}

void ALA_Init(double t0, double tf) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st || !st->alaActive) return;
    zelfprintf(stderr, "Automatic linearization is active and this will slow down the simulation.\n");
    // An interval below 1e-10 means full mode, with no sampling grid and no Jacobian-trigger cap
    // set here.
    if (st->sampleInterval < 1e-10) {
        st->fullMode = 1;
    } else {
        st->fullMode = 0;
        st->sampleOrigin = t0;
        st->finalTime = tf;
        st->nextTime = SampleAfter(st, 0.0);
        // The cap allows twice as many Jacobian-triggered linearisations as there are samples, at
        // least 100; for a run from 0 to 10 at 0.01 it is 2000. The negated test also sends a NaN
        // quotient to 100.
        const double count = std::trunc((tf - t0) / st->sampleInterval);
        const double cap = 2.0 * count;
        st->jacCap = !(cap >= 100.0) ? 100 : cap >= double(INT_MAX) ? INT_MAX : int(cap);
        st->jacCount = st->jacTriggered = st->closeCount = 0;
    }
    FreeJobs(st);
    st->jobIndex = 0;
    st->maxFrequency = 0.0;
    st->hibernating = 0;
    // The final time is stored in both modes, because ALA_IsSamplingLinearization and SampleAfter
    // compare against it.
    st->finalTime = tf;
}

int ALA_IsFullAnalysisMode(void) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->fullMode : 0;
}

double ALA_GetFinalTime(void) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->finalTime : 0.0;
}

void ALA_SetFinalTime(double t) {
    if (ALA_STUDY* st = LACurrentStudy()) st->finalTime = t;
}

double ALA_GetNextLATime(void) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->nextTime : 0.0;
}

void ALA_SetNextLATime(void) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return;
    const double step = st->sampleInterval;
    // A zero, negative or NaN interval has no grid, so the time just moves on by the interval.
    if (!(step > 0.0)) {
        st->nextTime += step;
        return;
    }
    // The current sample's grid count is recovered by rounding, then the next grid point is taken,
    // so the error never accumulates.
    st->nextTime = SampleAfter(st, std::nearbyint((st->nextTime - st->sampleOrigin) / step));
}

int ALA_IsSamplingLinearization(double t) {
    const ALA_STUDY* st = LACurrentStudy();
    if (!st || st->hibernating || st->fullMode) return 0;
    // The final time is always sampled, even when it falls before nextTime.
    return t >= st->nextTime || t == st->finalTime ? 1 : 0;
}

int ALA_IsJacTriggerALinearization(double t) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return 0;
    const int k = st->jacCount;
    // jacTimes is a ring of the last ten evaluation times, indexed by the running count.
    st->jacTimes[k % 10] = t;
    int answer = 0;
    // jacTriggered may reach jacCap and still trigger once more, so at most jacCap + 1
    // linearisations come from this test.
    if (!st->hibernating && !st->fullMode && st->jacTriggered <= st->jacCap) {
        if (k <= 10) {
            // During the first eleven evaluations every even one triggers: counts 0, 2, 4, 6, 8
            // and 10, six in all.
            if (k % 2 == 0) {
                answer = 1;
                st->jacTriggered += 1;
                st->closeCount = 0;
            }
        } else {
            // the last ten evaluations within less than half the mean spacing since time zero
            const double d = st->jacTimes[k % 10] - st->jacTimes[(k + 1) % 10];
            if (0.5 * t / (double(k) + 1.0) > d) {
                st->closeCount += 1;
                // Close evaluations trigger at counts 1 and 6, and count 6 restarts the cycle, so
                // triggers fall on the 1st, 6th, 7th, 12th and 13th close evaluations.
                if (st->closeCount % 5 == 1) {
                    answer = 1;
                    st->jacTriggered += 1;
                }
                if (st->closeCount >= 6) st->closeCount = 0;
            }
        }
    }
    // The count stops at INT_MAX rather than overflowing.
    if (st->jacCount < INT_MAX) st->jacCount += 1;
    return answer;
}

int ALA_IsHibernating(void) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->hibernating : 0;
}

void ALA_HibernateStart(void) {
    if (ALA_STUDY* st = LACurrentStudy()) st->hibernating = 1;
}

void ALA_HibernateStop(void) {
    if (ALA_STUDY* st = LACurrentStudy()) st->hibernating = 0;
}

void ALA_TriggerALinearAnalysis(int kind, ZELSystem* sys, int n, double t, double* y, double* yp) {
    ALA_STUDY* st = LAStudyOf(sys);
    if (!st) return;
    int success = 0;
    SparseMatrix* m = nullptr;
    // Kind 2 takes the explicit path and kind 1 the implicit one; any other kind makes no matrix
    // and therefore no job.
    if (kind == 2) {
        m = ALA_LDoLinearAnalysis(sys, n, t, y, &success);
        st->lastKind = 1;
    } else if (kind == 1) {
        m = ALA_DDoLinearAnalysis(sys, n, t, y, yp, &success);
        st->lastKind = 2;
    }
    if (!m) return;   // no free state: no state matrix and no job
    // Numbering and listing the job use the current system's study, through ALA_SetJob and
    // ALA_AddJobInList.
    ALA_JOB* job = ALA_SetJob(t, m, success);
    ALA_ExecJob(job);
    ALA_AddJobInList(job);
}

SparseMatrix* ALA_LDoLinearAnalysis(ZELSystem* sys, int n, double t, double* y, int* success) {
    if (success) *success = 0;
    const ALA_STUDY* st = LAStudyOf(sys);
    if (!st) return nullptr;
    // Only free states enter the matrix, so with n = 12 and 4 fixed states A is 8 by 8; above 50
    // rows it is held in sparse form.
    const int nf = n - st->selection.num_fixed;
    if (nf <= 0) return nullptr;
    SparseMatrix* A = GetSparseMatrixPtr(nf, nf, nf > 50 ? 1 : 0);
    lacol::LinearizationFlag flag;
    const int ok = LComputeA(sys, n, nf, t, y, A);
    if (success) *success = ok;
    return A;
}

SparseMatrix* ALA_DDoLinearAnalysis(ZELSystem* sys, int n, double t, double* y, double* yp, int* success) {
    if (success) *success = 0;
    if (n <= 0 || !LAStudyOf(sys)) return nullptr;
    const int flag = n > 50 ? 1 : 0;
    SparseMatrix* E = GetSparseMatrixPtr(n, n, flag);
    SparseMatrix* A = GetSparseMatrixPtr(n, n, flag);
    SparseMatrix *B1 = nullptr, *B2 = nullptr, *B3 = nullptr, *D1 = nullptr, *D2 = nullptr, *D3 = nullptr;
    int ok = 0;
    {
        lacol::LinearizationFlag lin;
        // The reduction runs only when both E and A were computed, and ok stays 0 if either fails.
        ok = DComputeE(sys, n, n, t, y, yp, 1, E) == 1 && DComputeA(sys, n, n, t, y, yp, 1, A) == 1;
        if (ok) {
            int index = 0;
            ok = flag ? AttemptSparseReduction(&index, E, A, nullptr, nullptr, nullptr, nullptr, &B1, &B2, &B3, &D1,
                                               &D2, &D3)
                      : AttemptReduction(&index, E, A, nullptr, nullptr, nullptr, nullptr, &B1, &B2, &B3, &D1, &D2,
                                         &D3);
        }
    }
    // Everything except A is freed here, so the caller owns the only surviving matrix; A is
    // returned even when ok is 0, and its job is then marked failed.
    ALA_DFinishLinearization(E, B1, B2, B3, D1, D2, D3, nullptr, nullptr, nullptr, nullptr);
    if (success) *success = ok;
    return A;
}

void ALA_DFinishLinearization(SparseMatrix* m1, SparseMatrix* m2, SparseMatrix* m3, SparseMatrix* m4,
                              SparseMatrix* m5, SparseMatrix* m6, SparseMatrix* m7, SparseMatrix* m8,
                              SparseMatrix* m9, SparseMatrix* m10, SparseMatrix* m11) {
    for (SparseMatrix* m : {m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11}) FreeSparseMatrix(m);
}

ALA_JOB* ALA_SetJob(double t, SparseMatrix* matrix, int success) {
    ALA_STUDY* st = LACurrentStudy();
    auto* job = new (std::nothrow) ALA_JOB();
    if (!job) {
        FreeSparseMatrix(matrix);
        MemoryError("LAPrepareJob");
    }
    // A null matrix gives order 0, so the job holds empty eigenvalue arrays.
    const int n = matrix ? matrix->nCols : 0;
    job->jobTime = t;
    job->stateMatrix = matrix;
    job->jobOrder = n;
    job->jobStatus = success ? 1 : 0;
    const size_t nn = size_t(n);
    job->eigReal = lacol::AllocDoubles(nn);
    job->eigImag = job->eigReal ? lacol::AllocDoubles(nn) : nullptr;
    job->eigVectors = job->eigImag ? lacol::AllocDoubles(nn * nn) : nullptr;
    // The three arrays are allocated in turn, each only if the one before succeeded, so one null
    // test covers all of them; a failure frees the job and its matrix before the fatal stop.
    if (!job->eigVectors) {
        ALA_ClearJob(job);
        MallocFailed("ALA_SetJob");
    }
    std::memset(job->eigReal, 0, sizeof(double) * nn);
    std::memset(job->eigImag, 0, sizeof(double) * nn);
    std::memset(job->eigVectors, 0, sizeof(double) * nn * nn);
    if (st) {
        job->jobNo = st->jobIndex;
        st->jobIndex += 1;
    }
    return job;
}

void ALA_ExecJob(ALA_JOB* job) {
    if (!job || !job->stateMatrix) return;
    SparseMatrix* m = job->stateMatrix;
    const int n = m->nRows;
    // A matrix whose shape does not match the job is marked as having eigenvalues without solving,
    // so its eigenvalues stay at the zeros ALA_SetJob wrote.
    if (n < 1 || m->nCols != n || n != job->jobOrder) {
        job->jobStatus = 2;
        return;
    }
    const size_t nn = size_t(n);
    // Work frees its buffers when the function returns; slot 4 is filled only for a sparse matrix.
    struct Work {
        double* p[5] = {};
        ~Work() {
            for (double* q : p) std::free(q);
        }
    } w;
    w.p[0] = DoublesOrStop(nn, "ALA_ExecJob");                  // SCALE
    w.p[1] = DoublesOrStop(nn, "ALA_ExecJob");                  // RCONDE
    w.p[2] = DoublesOrStop(nn, "ALA_ExecJob");                  // RCONDV
    w.p[3] = DoublesOrStop(nn * (nn + 6), "ALA_ExecJob");       // WORK
    double* a = m->dense;
    if (m->isSparse) {
        w.p[4] = DoublesOrStop(nn * nn, "ALA_ExecJob");
        GetMatAsDense(m, w.p[4]);
        a = w.p[4];
    }
    std::vector<int> iwork;
    try {
        iwork.resize(2 * nn);
    } catch (const std::bad_alloc&) {
        MallocFailed("ALA_ExecJob");
    }
    // The workspace size n(n + 6) matches the WORK buffer allocated above.
    const int lwork = n * (n + 6);
    int ilo = 0, ihi = 0, info = 0;
    double abnrm = 0.0;
    // The trailing 1s are the lengths of the four one-character Fortran arguments. Right
    // eigenvectors are written into eigVectors in LAPACK's packed real form.
    dgeevx_("N", "N", "V", "V", &n, a, &n, job->eigReal, job->eigImag, job->eigVectors, &n, job->eigVectors, &n,
            &ilo, &ihi, w.p[0], &abnrm, w.p[1], w.p[2], w.p[3], &lwork, iwork.data(), &info, 1, 1, 1, 1);
    // The status becomes 2 whatever info reports.
    job->jobStatus = 2;
}

void ALA_AddJobInList(ALA_JOB* job) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st || !job) return;
    job->nextJob = nullptr;
    // The list is walked to its tail, so each append costs one step per job already held.
    ALA_JOB** at = &st->jobList;
    while (*at) at = &(*at)->nextJob;
    *at = job;
}

int ALA_GetIndex(void) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->jobIndex : 0;
}

void ALA_IncrementIndex(void) {
    if (ALA_STUDY* st = LACurrentStudy()) st->jobIndex += 1;
}

void ALA_ResetIndex(int value) {
    if (ALA_STUDY* st = LACurrentStudy()) st->jobIndex = value;
}

void ALA_PostProcessList(void) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return;
    // Only jobs at status 2 are post-processed; failed jobs (0) and jobs already processed (3) are
    // skipped.
    for (ALA_JOB* job = st->jobList; job; job = job->nextJob)
        if (job->jobStatus == 2) ALA_PostProcess(job);
}

void ALA_PostProcess(ALA_JOB* job) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st || !job) return;
    ALA_ComputeInstantaneousFrequency(job->jobOrder, job->eigReal, job->eigImag, &job->instFrequency,
                                      &job->instDamping);
    // maxFrequency is a running maximum over every job processed since ALA_Init reset it.
    st->maxFrequency = std::fmax(st->maxFrequency, job->instFrequency);
    ZELSystem* sys = GetGlobalSystem();
    if (sys && sys->perfAnalyzer) {
        using lacol::FormatE;
        // Each record is one semicolon-separated line: job time, instantaneous frequency, running
        // maximum and damping. The flush makes it visible in the file at once.
        const std::string line = "LA;" + FormatE(job->jobTime, true) + ";" + FormatE(job->instFrequency, true) +
                                 ";" + FormatE(st->maxFrequency, true) + ";" + FormatE(job->instDamping, true) +
                                 "\n";
        lacol::Put(sys->perfAnalyzer, line);
        std::fflush(sys->perfAnalyzer);
    }
    job->jobStatus = 3;
}

void ALA_ComputeInstantaneousFrequency(int n, const double* wr, const double* wi, double* frequency,
                                       double* damping) {
    // Starting at -1 means an empty or null input reports frequency -1 and damping -1.
    double best = -1.0;
    int k = -1;
    for (int i = 0; i < n && wr && wi; ++i) {
        // The frequency in cycles per unit time is the eigenvalue's modulus over 2π; for -3 + 4i
        // that is 5 / 6.283 ≈ 0.796.
        const double f = std::sqrt(wr[i] * wr[i] + wi[i] * wi[i]) / 6.283185307179586;
        if (f > best) {
            best = f;
            k = i;
        }
    }
    double d = -1.0;
    // The damping ratio of the fastest eigenvalue is minus its real part over its modulus, so -3 +
    // 4i gives 0.6. A zero eigenvalue keeps -1.
    if (k >= 0 && !(wr[k] == 0.0 && wi[k] == 0.0)) d = -wr[k] / std::sqrt(wr[k] * wr[k] + wi[k] * wi[k]);
    if (frequency) *frequency = best;
    if (damping) *damping = d;
}

void ALA_ClearJob_After_Time(double t) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st || !st->alaActive || !st->jobList) return;
    ALA_JOB* last = st->jobList;
    while (last->nextJob && last->nextJob->jobTime < t) last = last->nextJob;
    for (ALA_JOB* job = last->nextJob; job;) {
        ALA_JOB* next = job->nextJob;
        ALA_ClearJob(job);
        job = next;
    }
    last->nextJob = nullptr;
    // Numbering resumes right after the last kept job, and the sampling time is moved back to
    // follow that job's time.
    st->jobIndex = last->jobNo + 1;
    ALA_ResetTime(last->jobTime);
}

void ALA_ResetTime(double t) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return;
    const double step = st->sampleInterval;
    if (!(step > 0.0)) {
        st->nextTime = std::fmin(st->nextTime, t) + step;   // no grid to step back on
        return;
    }
    // the grid point at or before t (or the current one, when not beyond t)
    double k = std::nearbyint((st->nextTime - st->sampleOrigin) / step);
    if (st->sampleOrigin + k * step > t) {
        // The nearest count, corrected by one step: a floor of the quotient
        // falls one short at a grid time itself (floor(0.29 / 0.01) = 28),
        // and the time just sampled would come next again.
        // (A step or two at most; bounded for a t that is not finite.)
        k = std::nearbyint((t - st->sampleOrigin) / step);
        for (int i = 0; i < 2 && st->sampleOrigin + k * step > t; ++i) k -= 1.0;
        for (int i = 0; i < 2 && st->sampleOrigin + (k + 1.0) * step <= t; ++i) k += 1.0;
    }
    // The next sample is the grid point after count k.
    st->nextTime = SampleAfter(st, k);
}

void ALA_ClearJob(ALA_JOB* job) {
    if (!job) return;
    FreeSparseMatrix(job->stateMatrix);
    std::free(job->eigReal);
    std::free(job->eigImag);
    std::free(job->eigVectors);
    delete job;
}

void ALA_Finalize(void) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st || !st->alaActive) return;
    ALA_OrderList();
    if (st->eigenFile == 1) printNewALAFile(st);
    FreeJobs(st);
}

void ALA_OrderList(void) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st || !st->jobList) return;
    std::vector<ALA_JOB*> jobs;
    try {
        for (ALA_JOB* job = st->jobList; job; job = job->nextJob) jobs.push_back(job);
    } catch (const std::bad_alloc&) {
        MallocFailed("ALA_OrderList");
    }
    // qsort is not stable, so jobs with equal times may come out in any order.
    std::qsort(jobs.data(), jobs.size(), sizeof(ALA_JOB*), &ALA_Compare);
    for (size_t k = 0; k + 1 < jobs.size(); ++k) jobs[k]->nextJob = jobs[k + 1];
    // jobs is never empty here, because the list was checked to be non-empty and pushing its head
    // succeeded.
    jobs.back()->nextJob = nullptr;
    st->jobList = jobs.front();
}

int ALA_Compare(const void* a, const void* b) {
    const double ta = (*static_cast<ALA_JOB* const*>(a))->jobTime;
    const double tb = (*static_cast<ALA_JOB* const*>(b))->jobTime;
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

int ALA_StatusOfList(const ALA_JOB* first) {
    int count = 0;
    for (const ALA_JOB* job = first; job; job = job->nextJob) ++count;
    return count;
}

void printNewALAFile(ALA_STUDY* st) {
    if (!st) return;
    const char* name = GetEigenFileName();
    if (!name || !*name) return;
    FILE* f = std::fopen(name, "wb");
    if (!f) return;
    // The file is closed on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, &std::fclose);
    const ZELSystem* sys = GetGlobalSystem();
    // The first job's order fixes the record size of the whole file.
    const int n = st->jobList ? st->jobList->jobOrder : 0;
    std::string out;
    // The header is a single byte 1, then the integers 100, the system version and the order, each
    // four bytes little-endian.
    out.push_back(char(1));
    PutInt(out, 100);
    PutInt(out, sys ? sys->version : 0);
    PutInt(out, n);
    if (n > 0) {
        double* zeros = lacol::AllocDoubles(size_t(n));
        double* negated = zeros ? lacol::AllocDoubles(size_t(n)) : nullptr;
        if (!negated) {
            std::free(zeros);
            // The file is closed before MallocFailed, because that call does not return and the
            // unique_ptr would never run.
            file.reset();
            MallocFailed("printNewALAFile");
        }
        std::fill(zeros, zeros + n, 0.0);
        for (const ALA_JOB* job = st->jobList; job; job = job->nextJob) {
            if (job->jobOrder != n) continue;   // a record of another order would break the file
            PutDouble(out, job->jobTime);
            PutDoubles(out, job->eigReal, n);
            PutDoubles(out, job->eigImag, n);
            const double* v = job->eigVectors;
            bool second = false;   // k is the second eigenvalue of a complex pair
            // LAPACK stores a complex pair j, j+1 as columns v(j) and v(j+1), giving eigenvectors
            // v(j) ± i·v(j+1). Each eigenvalue is written as a real-part vector followed by an
            // imaginary-part vector. An unpaired complex value in the last column is written as
            // real.
            for (int k = 0; k < n; ++k) {
                const double* col = v + size_t(k) * size_t(n);
                if (job->eigImag[k] == 0.0 || (!second && k + 1 >= n)) {
                    PutDoubles(out, col, n);
                    PutDoubles(out, zeros, n);
                    second = false;
                } else if (!second) {
                    PutDoubles(out, col, n);
                    PutDoubles(out, col + n, n);
                    second = true;
                } else {
                    for (int i = 0; i < n; ++i) negated[i] = -col[i];
                    // The second of the pair reuses the previous column as its real part and the
                    // negated current column as its imaginary part.
                    PutDoubles(out, col - n, n);
                    PutDoubles(out, negated, n);
                    second = false;
                }
            }
        }
        std::free(zeros);
        std::free(negated);
    }
    // The whole buffer is written in one call; nothing is written to the file if an allocation
    // stopped the run earlier.
    std::fwrite(out.data(), 1, out.size(), f);
}

double ALA_EulerStabilityTimeStep(int n, const double* wr, const double* wi) {
    double best = 1e30;
    for (int i = 0; i < n && wr && wi; ++i)
        if (wr[i] < -1e-12) best = std::fmin(best, -2.0 * wr[i] / (wr[i] * wr[i] + wi[i] * wi[i]));
    return best;
}

}  // extern "C"
