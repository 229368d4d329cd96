// Linear analysis runs of implicit models: the six perturbation matrices of
// the selection, the reduction to explicit form, the rebuilt outputs, and the
// numbered linearisation file of an implicit run (or the matrices handed to
// the caller).
#include <filesystem>
#include <memory>
#include <string>

#include "linalg/la_columns.h"
#include "linalg/la_implicit.h"
#include "linalg/la_linearize.h"
#include "linalg/la_select.h"
#include "linalg/sparsematrix.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"

namespace {

using lacol::FormatE;
using lacol::Put;

// The twelve matrices of one run; each null when it does not exist.
struct RunMatrices {
    // Owned here until Finish runs or a caller takes them. FreeAll frees each one and nulls its
    // pointer, so a second FreeAll or the destructor frees nothing twice.
    SparseMatrix *E = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *F = nullptr;
    SparseMatrix *B1 = nullptr, *B2 = nullptr, *B3 = nullptr, *D1 = nullptr, *D2 = nullptr, *D3 = nullptr;
    // Index of nilpotency, filled in by the reduction; it stays 0 when there are no free states.
    int index = 0;
    int nfree = 0, ncontrol = 0, nobserver = 0;

    RunMatrices() = default;
    RunMatrices(const RunMatrices&) = delete;
    RunMatrices& operator=(const RunMatrices&) = delete;
    ~RunMatrices() { FreeAll(); }
    void FreeAll() {
        for (SparseMatrix** m : {&E, &A, &B, &C, &D, &F, &B1, &B2, &B3, &D1, &D2, &D3}) {
            FreeSparseMatrix(*m);
            *m = nullptr;
        }
    }
    // Hands every matrix to DFinishLinearization.
    void Finish(FILE* f, const char* path, double t) {
        // DFinishLinearization frees the matrices itself, so the pointers are cleared here to keep
        // the destructor from freeing them again.
        DFinishLinearization(f, path, E, t, A, B, B1, B2, B3, C, D, D1, D2, D3, F);
        for (SparseMatrix** m : {&E, &A, &B, &C, &D, &F, &B1, &B2, &B3, &D1, &D2, &D3}) *m = nullptr;
    }
};

// Matrices, perturbations, reduction and rebuilt outputs; false when a step
// failed (its message printed).  The matrices stay in m either way.
bool Compute(ZELSystem* sys, int neq, double t, double* y, double* yp, RunMatrices& m) {
    int nfix = 0;
    // Only the fixed-state, control and observer counts are read. The free count is neq minus the
    // fixed states, e.g. 10 states with 3 fixed give 7 free.
    GetNumbers(&nfix, &m.ncontrol, &m.nobserver, nullptr, nullptr, nullptr, nullptr);
    m.nfree = neq - nfix;
    const int nf = m.nfree, nc = m.ncontrol, no = m.nobserver;
    if (nf < 0 || nc < 0 || no < 0) return false;
    // More than 50 free states picks the sparse form for all six matrices, and the same threshold
    // picks the sparse reduction below.
    const int flag = nf > 50 ? 1 : 0;
    m.E = GetSparseMatrixPtr(nf, nf, flag);
    m.A = GetSparseMatrixPtr(nf, nf, flag);
    m.B = GetSparseMatrixPtr(nc, nf, flag);
    m.C = GetSparseMatrixPtr(nf, no, flag);
    m.D = GetSparseMatrixPtr(nc, no, flag);
    m.F = GetSparseMatrixPtr(nf, no, flag);
    // E, A and B have rows over the free states, and C, D and F over the observers, so each is
    // computed only when its dimensions are nonzero. Any 0 from a DCompute routine ends the run as
    // a failure.
    if (nf > 0) {
        if (DComputeE(sys, neq, nf, t, y, yp, 0, m.E) != 1) return false;
        if (DComputeA(sys, neq, nf, t, y, yp, 0, m.A) != 1) return false;
        if (nc > 0 && DComputeB(sys, neq, nf, nc, t, y, yp, m.B) != 1) return false;
    }
    if (no > 0) {
        if (nf > 0 && DComputeC(sys, neq, no, nf, t, y, yp, m.C) != 1) return false;
        if (nc > 0 && DComputeD(sys, neq, no, nc, t, y, yp, m.D) != 1) return false;
        if (nf > 0 && DComputeF(sys, neq, no, nf, t, y, yp, m.F) != 1) return false;
    }
    m.index = 0;
    if (nf > 0) {
        // The reduction fills the index and B1 to D3 from E to F. The rebuild of the outputs is
        // chosen by the form E actually has, not by the count.
        auto reduce = nf > 50 ? &AttemptSparseReduction : &AttemptReduction;
        if (!reduce(&m.index, m.E, m.A, m.B, m.C, m.D, m.F, &m.B1, &m.B2, &m.B3, &m.D1, &m.D2, &m.D3)) return false;
        auto rebuild = m.E->isSparse ? &SparseReconstructCandD : &ReconstructCandD;
        rebuild(m.A, m.B, m.B1, m.B2, m.B3, m.C, m.D, m.D1, m.D2, m.D3, m.F);
    }
    return true;
}

// The end of a run numbers the next run's implicit files from 0 again.
void RestartImplicitNumbersAtEnd(int, void* sys) {
    // Both are cleared together so that the next DDoLinearAnalysis installs this hook again.
    if (ALA_STUDY* la = LAStudyOf(static_cast<ZELSystem*>(sys))) {
        la->implicitFileIndex = 0;
        la->implicitNumbersAtEndInstalled = false;
    }
}

}  // namespace

extern "C" {

void DFinishLinearization(FILE* file, const char* path, SparseMatrix* E, double t, SparseMatrix* A, SparseMatrix* B,
                          SparseMatrix* B1, SparseMatrix* B2, SparseMatrix* B3, SparseMatrix* C, SparseMatrix* D,
                          SparseMatrix* D1, SparseMatrix* D2, SparseMatrix* D3, SparseMatrix* F) {
    // Frees every matrix it is given. A non-null path marks the failure path, which removes the
    // partly written file and reports the time.
    for (SparseMatrix* m : {E, A, B, B1, B2, B3, C, D, D1, D2, D3, F}) FreeSparseMatrix(m);
    if (file) std::fclose(file);
    if (path) {
        std::error_code ec;
        // The error_code overload keeps a missing or undeletable file from throwing.
        std::filesystem::remove(path, ec);
        zelfprintf(stderr, "Linearization at time %e unsuccessful\n", t);
    }
}

void DDoLinearAnalysis(ZELSystem* sys, int neq, double t, double* y, double* yp) {
    ALA_STUDY* la = LAStudyOf(sys);
    if (!la) return;
    if (!la->implicitNumbersAtEndInstalled) {
        ZelInstallAtEndPtrEx(sys, &RestartImplicitNumbersAtEnd, sys);
        la->implicitNumbersAtEndInstalled = true;
    }
    // The number is used up before the open, so a failed open still advances the file numbering.
    const std::string name = lacol::JacobianFileName(la->implicitFileIndex);
    la->implicitFileIndex += 1;
    FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "w");
    if (!f) {
        zelfprintf(stderr, "\n\nUnable to open file for linear analysis results.\n\n");
        return;
    }
    // Closes the file on every early return; it is released only when handed to Finish, which
    // closes it.
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, &std::fclose);
    RunMatrices m;
    bool ok = false;
    {
        // The linearisation flag is raised only while the matrices are computed, and it is cleared
        // before anything is written.
        lacol::LinearizationFlag lin;
        ok = sys->res && neq >= 0 && (neq == 0 || (y && yp)) && Compute(sys, neq, t, y, yp, m);
        if (!ok) {
            m.Finish(file.release(), name.c_str(), t);
            return;
        }
    }
    const int nf = m.nfree, nc = m.ncontrol, no = m.nobserver;
    // Header line: the free, control and observer counts, then the time.
    Put(f, std::to_string(nf) + " " + std::to_string(nc) + " " + std::to_string(no) + " " + FormatE(t) + "\n");
    if (nf > 0) WriteMatrix(f, m.A);
    if (nf > 0 && nc > 0) WriteMatrix(f, m.B);
    if (no > 0 && nf > 0) WriteMatrix(f, m.C);
    if (no > 0 && nc > 0) WriteMatrix(f, m.D);
    Put(f, "Index of nilpotency is " + std::to_string(m.index) + "\n");
    // The reduction matrices are written in this order; WriteMatrix skips any that the reduction
    // left null.
    for (SparseMatrix* k : {m.B1, m.D1, m.B2, m.D2, m.B3, m.D3}) WriteMatrix(f, k);
    if (nf > 0)
        for (int i = 0; i < neq; ++i)
            if (la->selection.IsFree(i)) Put(f, FormatE(y[i]) + "\n");
    m.Finish(file.release(), nullptr, t);
}

int DDoLinearAnalysisOnDemand(ZELSystem* sys, int neq, double t, double* y, double* yp, SparseMatrix** A,
                              SparseMatrix** B, SparseMatrix** C, SparseMatrix** D) {
    // On any failure the output pointers are left untouched.
    if (!sys || !sys->res || !A || !B || !C || !D || neq < 0 || (neq > 0 && (!y || !yp)) || !LAStudyOf(sys))
        return 0;
    RunMatrices m;
    bool ok = false;
    {
        lacol::LinearizationFlag lin;
        ok = Compute(sys, neq, t, y, yp, m);
    }
    if (!ok) return 0;
    zelfprintf(stdout, "Index of nilpotency is %d\n", m.index);
    *A = m.A;
    *B = m.B;
    *C = m.C;
    *D = m.D;
    // A to D now belong to the caller; nulling them leaves the destructor to free only E, F and
    // the reduction matrices.
    m.A = m.B = m.C = m.D = nullptr;
    return 1;
}

}  // extern "C"
