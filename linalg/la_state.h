// The linear analysis of one system: its selection and schedule of analysis
// times, the perturbation of a control that the model computes itself, the
// last linearisation kept for reuse and the Jacobian-file number.  Each system
// record holds its own in its study (sys->alaStudy), which linalg makes and
// frees through the owner that ZelAttachLinearAnalysis attaches; two
// instances in one process never share any of it.
#pragma once

#include <string>
#include <vector>

#include "runtime/zelsystem.h"

// What SetLADetailsFromIO or a request file chose.
struct LASelection {
    int linear_analysis = 0;
    int num_LA_times = 0;
    std::vector<double> LA_times;
    double next_time = 1e30;
    int region = 0;
    int first_visit = 1;
    int true_states = 0;
    int num_implicit = 0;
    int num_fixed = 0;
    std::vector<int> LA_states;
    int num_control = 0;
    std::vector<int> LA_control;
    int num_observer = 0;
    std::vector<int> LA_observer;
    double Rtol = 0.0, Atol = 0.0, Trange = 0.0;
    std::string filename;

    // A state takes part when the selection says so; before any selection
    // is made every state does.
    int IsFree(int index) const { return LA_states.empty() ? 1 : State(index) == 1; }
    int State(int index) const {
        return index >= 0 && size_t(index) < LA_states.size() ? LA_states[size_t(index)] : 0;
    }
    int Control(int index) const {
        return index >= 0 && index < num_control && size_t(index) < LA_control.size() ? LA_control[size_t(index)]
                                                                                       : -1;
    }
    int Observer(int index) const {
        return index >= 0 && index < num_observer && size_t(index) < LA_observer.size()
                   ? LA_observer[size_t(index)]
                   : -1;
    }
};

// One matrix of a kept linearisation, column by column.
struct LAKeptMatrix {
    bool present = false;
    int cols = 0, rows = 0, flag = 0;
    std::vector<double> dense;
};

// The matrices of the last linearisation and the bytes of the point they
// belong to.
struct LAKept {
    bool valid = false;
    std::vector<unsigned char> key;
    LAKeptMatrix m[4];
};

struct SparseMatrix;

// One linearisation of the automatic linear analysis.
struct ALA_JOB {
    int jobNo = 0;
    double jobTime = 0.0;
    SparseMatrix* stateMatrix = nullptr;   // owned
    int jobOrder = 0;
    double* eigReal = nullptr;             // jobOrder doubles, owned
    double* eigImag = nullptr;             // jobOrder doubles, owned
    double* eigVectors = nullptr;          // jobOrder^2 doubles, column-major, owned
    int jobStatus = 0;                     // 0 failed, 1 made, 2 eigenvalues, 3 post-processed
    double instFrequency = 0.0;
    double instDamping = 0.0;
    ALA_JOB* nextJob = nullptr;
};

// The stabilising matrix of the initial-state search (n, modes, h, factor,
// J, E, A); the integrators attach theirs to the study.
using LAStabilizingAssembly = void (*)(int, int*, double, double*, SparseMatrix*, SparseMatrix*, SparseMatrix*);

struct ALA_STUDY {
    ALA_STUDY() = default;
    ALA_STUDY(const ALA_STUDY&) = delete;   // owns its jobs
    ALA_STUDY& operator=(const ALA_STUDY&) = delete;
    ~ALA_STUDY();
    // The automatic linear analysis.
    int alaActive = 0;
    int eigenFile = 0;
    int lastKind = 0;               // 1 explicit, 2 implicit
    int jobIndex = 0;
    double nextTime = 0.0;
    double sampleInterval = 0.0;
    double sampleOrigin = 0.0;      // sample times are sampleOrigin + k * sampleInterval
    int fullMode = 0;
    double finalTime = 0.0;
    double maxFrequency = 0.0;
    int hibernating = 0;
    double jacTimes[10] = {};
    int jacCount = 0;
    int jacCap = 0;
    int jacTriggered = 0;
    int closeCount = 0;
    ALA_JOB* jobList = nullptr;

    LASelection selection;
    // The perturbation of a computed control: its variable number (-1 none),
    // the current step and the sign of the next use.
    int PINDEX = -1;
    double PERTURB = 0.0;
    double PERTURB_SIGN = 1.0;
    LAKept kept;
    bool forgetAtEndInstalled = false;   // the system's end drops `kept`
    int jacCounter = 0;                  // number of the next Jacobian file
    // The implicit linearisation: its own perturbation of a computed control
    // and the number of its next linearisation file.
    int DPINDEX = -1;
    double DPERTURB = 0.0;
    double DPERTURB_SIGN = 1.0;
    int implicitFileIndex = 0;
    bool implicitNumbersAtEndInstalled = false;
    LAStabilizingAssembly assembleStabilizing = nullptr;   // null: the least form
};

// The study of a system, and of the current system; NULL when there is none.
inline ALA_STUDY* LAStudyOf(ZELSystem* sys) { return sys ? sys->alaStudy : nullptr; }
ALA_STUDY* LACurrentStudy(void);
