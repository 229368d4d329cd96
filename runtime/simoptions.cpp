// Simulation options: defaults, the .sim text, the parameter blocks of the
// model-control API, and the values derived for the integrators.
#include "runtime/simoptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "runtime/mathfuncs.h"
#include "runtime/subrecords.h"
#include "runtime/messages.h"
#include "runtime/table_text.h"

namespace {

// Locale-independent number scanning in the manner of "%le" and "%d":
// leading white space is skipped, the longest number prefix is taken.  Reals
// go through the runtime's one number reader (d/D exponents too); every real
// of the options is a finite number, so a value beyond the range of a double
// (or written as inf or nan) is not read.

bool scanReal(const char*& p, double& out) {
    // Builds the view from p up to its terminating NUL, so p must point into a NUL-terminated
    // string. On success p moves to where the scan left the view, and on failure p is untouched.
    std::string_view s(p);
    // Non-finite results count as failures, so text such as inf, or a number that overflows a
    // double, stops the parse.
    if (!zeltab::scanReal(s, out) || !std::isfinite(out)) return false;
    p = s.data();
    return true;
}

bool scanInt(const char*& p, int32_t& out) {
    std::string_view s(p);
    int64_t v;
    // Values outside int32 are rejected rather than truncated; for example "3000000000" makes the
    // scan fail.
    if (!zeltab::scanLong(s, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    p = s.data();
    return true;
}

// Truncation toward zero into an int32, saturating outside its range.
int32_t truncToInt(double v) {
    // Examples: 3.9 gives 3, -3.9 gives -3, 1e12 gives INT32_MAX, and NaN gives 0.
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

inline ZELSystem* orCurrent(ZELSystem* sys) { return sys ? sys : CurrentGlobalSystem; }

// Used by the trailing-underscore entry points, which take no system and act on the current global
// one.
inline SimOptions* currentOptions() {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->simOptions : nullptr;
}

// tol mapped by the error test: mixed, relative, absolute; others write nothing.
void mapTolerance(double tol, int32_t type, double* absTol, double* relTol) {
    // Example with tol 1e-4: type 0 gives abs and rel both 1e-4, type 1 gives abs 1e-16 and rel
    // 1e-4, and type 2 gives abs 1e-4 and rel 0. Callers' earlier values survive for other types.
    switch (type) {
    case 0:
        *absTol = tol;
        *relTol = tol;
        break;
    case 1:
        *absTol = 1e-16;
        *relTol = tol;
        break;
    case 2:
        *absTol = tol;
        *relTol = 0.0;
        break;
    default:
        break;
    }
}

// Sets or clears all bits of the mask bit in word.
inline void setBit(int32_t& word, int32_t bit, bool on) {
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

// Steps beyond this count are taken at once (see UpgradeTout).
constexpr double kMaxSteppedIntervals = 64.0;

}  // namespace

extern "C" {

// All fields are zero except finalTime and maxStep, which are 1e30. That is the same value
// getfinaltime_ reports when there are no options.
SimOptions* CreateSimOptions(void) {
    auto* opt = static_cast<SimOptions*>(std::calloc(1, sizeof(SimOptions)));
    if (!opt) MemoryError("CreateSImOptions");
    opt->finalTime = 1e30;
    opt->maxStep = 1e30;
    return opt;
}

void FreeSimOptions(SimOptions* opt) { std::free(opt); }

// Zeroes finalTime and maxStep as well, unlike CreateSimOptions.
void ZeroSimOptions(SimOptions* opt) {
    if (opt) std::memset(opt, 0, sizeof *opt);
}

// r holds 8 reals and i holds 10 integers, in .sim order. In the run-type word, bit 32 sets
// isFixedStep, and bit 64 set selects integrator 0 while clear selects 1. For example, i[4] = 96
// gives isFixedStep 1 and integrator 0.
void setSimOptionsFromSimFileData(SimOptions* opt, const double* r, const int32_t* i) {
    if (!opt || !r || !i) return;
    opt->startTime = r[0];
    opt->finalTime = r[1];
    opt->printInterval = r[2];
    opt->maxStep = r[3];
    opt->tolerance = r[4];
    opt->fixedStep = r[5];
    // The order arrives as a real and is truncated with saturation, so 2.7 becomes order 2.
    opt->fixedStepOrder = truncToInt(r[6]);
    opt->alaInterval = r[7];
    opt->errorType = i[0];
    opt->discPrintMode = i[1];
    opt->resultsAtDiscontinuities = i[2];
    opt->simOptionFlag8 = i[3];
    opt->runTypeBits = i[4];
    opt->isFixedStep = (i[4] & 32) ? 1 : 0;
    opt->fixedStepIntegrator = (i[4] & 64) ? 0 : 1;
    opt->cautious = i[5];
    opt->initOptionBits = i[6];
    opt->minDisHan = i[7];
    opt->stdOptionBits = i[8];
    opt->alaEnabled = i[9];
}

// The first line must hold 8 reals and the second 10 integers. Text after them and any lines past
// the second are ignored. opt is written only after all 18 values parse.
int32_t readsimfromchararrays(SimOptions* opt, const char* const* lines, int32_t n) {
    if (!opt || !lines || n < 2 || !lines[0] || !lines[1]) return 0;
    double reals[8];
    int32_t ints[10];
    const char* p = lines[0];
    for (double& r : reals)
        if (!scanReal(p, r)) return 0;
    p = lines[1];
    for (int32_t& v : ints)
        if (!scanInt(p, v)) return 0;
    setSimOptionsFromSimFileData(opt, reals, ints);
    return 1;
}

// Reads the whole file into memory and scans 18 numbers from its start. Because leading white
// space is skipped, line breaks between the numbers may fall anywhere.
int32_t readsimfile(SimOptions* opt, const char* path, char* msg) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        // The message is bounded to ZEL_SIM_MSG_LEN, and a null path prints as empty.
        if (msg) std::snprintf(msg, ZEL_SIM_MSG_LEN, "Unable to open file %s\n", path ? path : "");
        return 0;
    }
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);

    double reals[8];
    int32_t ints[10];
    const char* p = text.c_str();
    // A null opt counts as a read failure and is reported as "Unable to read".
    bool ok = opt != nullptr;
    for (int k = 0; ok && k < 8; ++k) ok = scanReal(p, reals[k]);
    for (int k = 0; ok && k < 10; ++k) ok = scanInt(p, ints[k]);
    if (!ok) {
        if (msg) std::snprintf(msg, ZEL_SIM_MSG_LEN, "Unable to read file %s\n", path);
        return 0;
    }
    setSimOptionsFromSimFileData(opt, reals, ints);
    return 1;
}

void zelSetupTolerance(SimOptions* opt) {
    if (!opt) return;
    // Error tests other than mixed and relative count as absolute here.
    const int32_t type = (opt->errorType == 0 || opt->errorType == 1) ? opt->errorType : 2;
    mapTolerance(opt->tolerance, type, &opt->absTolerance, &opt->relTolerance);
}

// ---------------------------------------------------------- parameter blocks

void simOptSetSolverParam(SimOptions* opt, const SolverParam* p) {
    // The fixed-step mode is bit 32 of runTypeBits. Only the chosen mode's fields are copied, so
    // the other mode keeps its values. isFixedStep is not touched and is derived only from .sim
    // data.
    if (!opt || !p) return;
    if (p->fixedStep) {
        opt->runTypeBits |= 32;
        opt->fixedStep = p->step;
        opt->fixedStepOrder = p->order;
        opt->fixedStepIntegrator = p->integrator;
    } else {
        opt->runTypeBits &= ~32;
        opt->maxStep = p->maxStep;
        opt->tolerance = p->tolerance;
        opt->errorType = p->errorType;
    }
}

// Only the active mode's fields are written, so the rest of p keeps whatever the caller had there.
void simOptGetSolverParam(const SimOptions* opt, SolverParam* p) {
    if (!opt || !p) return;
    p->fixedStep = (opt->runTypeBits & 32) ? 1 : 0;
    if (p->fixedStep) {
        p->step = opt->fixedStep;
        p->order = opt->fixedStepOrder;
        p->integrator = opt->fixedStepIntegrator;
    } else {
        p->maxStep = opt->maxStep;
        p->tolerance = opt->tolerance;
        p->errorType = opt->errorType;
    }
}

// Flags 1 and 2 map straight onto the same runTypeBits bits. Flag 4 on sets discPrintMode 0 and
// off sets 2. Returns 0 when handled, and 1 for a null record or an unknown flag.
int32_t simOptSetOneOfSimParam(SimOptions* opt, int32_t flag, int32_t on) {
    if (!opt) return 1;
    switch (flag) {
    case 1:
    case 2:
        setBit(opt->runTypeBits, flag, on != 0);
        return 0;
    case 4:
        opt->discPrintMode = on ? 0 : 2;
        return 0;
    case 8:
        opt->simOptionFlag8 = on ? 1 : 0;
        return 0;
    default:
        return 1;
    }
}

void simOptSetSimParam(SimOptions* opt, const SimParam* p) {
    if (!opt || !p) return;
    opt->startTime = p->startTime;
    opt->finalTime = p->finalTime;
    opt->printInterval = p->printInterval;
    // Each flag is applied from p->flags. For example, flags 5 sets bit 1 and message printing,
    // and clears bit 2 and flag 8.
    for (int32_t flag : {1, 2, 4, 8}) simOptSetOneOfSimParam(opt, flag, p->flags & flag);
}

void simOptGetSimParam(const SimOptions* opt, SimParam* p) {
    if (!opt || !p) return;
    p->startTime = opt->startTime;
    p->finalTime = opt->finalTime;
    p->printInterval = opt->printInterval;
    // Bit 4 is reported for any discPrintMode other than 2, so values other than 0 and 2 also read
    // as on.
    p->flags = (opt->runTypeBits & 3) | (opt->discPrintMode != 2 ? 4 : 0) | (opt->simOptionFlag8 ? 8 : 0);
}

// Each API bit maps to a different storage place, for example 256 to stdOptionBits 4 and 512 to
// stdOptionBits 2. This table and the one in simOptGetStdParam must stay in step.
int32_t simOptSetOneOfStdParam(SimOptions* opt, int32_t bit, int32_t on) {
    if (!opt) return 1;
    const bool v = on != 0;
    switch (bit) {
    case 1: opt->resultsAtDiscontinuities = v ? 1 : 0; break;
    case 2: setBit(opt->runTypeBits, 16, v); break;
    case 4: setBit(opt->initOptionBits, 1, v); break;
    case 8: setBit(opt->initOptionBits, 2, v); break;
    case 16: opt->cautious = v ? 1 : 0; break;
    case 32: opt->minDisHan = v ? 1 : 0; break;
    case 64: setBit(opt->runTypeBits, 256, v); break;
    case 128: setBit(opt->stdOptionBits, 1, v); break;
    case 256: setBit(opt->stdOptionBits, 4, v); break;
    case 512: setBit(opt->stdOptionBits, 2, v); break;
    default: return 1;
    }
    return 0;
}

void simOptSetStdParam(SimOptions* opt, const StdParam* p) {
    if (!opt || !p) return;
    // runType 1 sets stabilising (4) and clears dynamic (8), 2 does the reverse, and 3 sets both.
    // Any other value leaves both bits as they were.
    switch (p->runType) {
    case 1:
        opt->runTypeBits = (opt->runTypeBits | 4) & ~8;
        break;
    case 2:
        opt->runTypeBits = (opt->runTypeBits | 8) & ~4;
        break;
    case 3:
        opt->runTypeBits |= 12;
        break;
    default:
        break;
    }
    // All ten bits from 1 to 512 are applied, so any bit absent from optionBits is cleared.
    for (int32_t bit = 1; bit <= 512; bit <<= 1) simOptSetOneOfStdParam(opt, bit, p->optionBits & bit);
}

void simOptGetStdParam(const SimOptions* opt, StdParam* p) {
    if (!opt || !p) return;
    // (bits & 12) / 4 yields 1, 2 or 3, and 0 when neither run type bit is set.
    p->runType = (opt->runTypeBits & 12) / 4;
    int32_t b = 0;
    if (opt->resultsAtDiscontinuities) b |= 1;
    if (opt->runTypeBits & 16) b |= 2;
    if (opt->initOptionBits & 1) b |= 4;
    if (opt->initOptionBits & 2) b |= 8;
    if (opt->cautious) b |= 16;
    if (opt->minDisHan) b |= 32;
    if (opt->runTypeBits & 256) b |= 64;
    if (opt->stdOptionBits & 1) b |= 128;
    if (opt->stdOptionBits & 4) b |= 256;
    if (opt->stdOptionBits & 2) b |= 512;
    p->optionBits = b;
}

void simOptSetAlaParam(SimOptions* opt, const AlaParam* p) {
    if (!opt || !p) return;
    opt->alaEnabled = (p->flags & 1) ? 1 : 0;
    // The interval is stored even when the analysis is disabled.
    opt->alaInterval = p->interval;
}

int32_t simOptSetOneOfAlaParam(SimOptions* opt, int32_t which, int32_t on) {
    // Only which == 1 is known; anything else returns 1 without changes.
    if (!opt || which != 1) return 1;
    opt->alaEnabled = on != 0;
    return 0;
}

// ---------------------------------------------- current system's options

void setstarttime_(double t) {
    if (SimOptions* o = currentOptions()) o->startTime = t;
}

void setfinaltime_(double t) {
    if (SimOptions* o = currentOptions()) o->finalTime = t;
}

double getstarttime_(void) {
    SimOptions* o = currentOptions();
    return o ? o->startTime : 0.0;
}

double getfinaltime_(void) {
    SimOptions* o = currentOptions();
    // Without options this reports 1e30, matching the default of CreateSimOptions.
    return o ? o->finalTime : 1e30;
}

double getsimoptprintinterval(ZELSystem* sys) {
    sys = orCurrent(sys);
    return sys && sys->simOptions ? sys->simOptions->printInterval : 0.0;
}

void SetInitPrintIntervalFromSimOpts(ZELSystem* sys) {
    sys = orCurrent(sys);
    if (!sys || !sys->simOptions) return;
    // The interval is widened by a relative 10 machine epsilons from GetMachEps.
    sys->commInterval = sys->simOptions->printInterval * (1.0 + 10.0 * GetMachEps());
}

void recordtinc_(double dt) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys) return;
    // Setting this flag allows UpgradeTout to adjust tout once; UpgradeTout clears it.
    sys->commIntervalRecorded = 1;
    sys->commInterval = dt * (1.0 + 10.0 * GetMachEps());
}

double gettinc_(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->commInterval : 0.0;
}

int32_t setmaxstep_(double* h) {
    // !(*h > 0) also rejects NaN. The maximum only ever tightens: the result is 1 when it dropped,
    // 0 otherwise (including without options), and -1 for bad input.
    if (!h || !(*h > 0)) {
        zelfprintf(stderr, "Invalid value for maximum time step in setmaxstep\n");
        return -1;
    }
    SimOptions* o = currentOptions();
    if (o && o->maxStep > *h) {
        o->maxStep = *h;
        return 1;
    }
    return 0;
}

void setintol_(double* tol, int32_t* type) {
    if (!tol || !(*tol > 0)) {
        zelfprintf(stderr, "Invalid value for error tolerance in setintol\n");
        return;
    }
    // The values are stored only when both checks pass and a current system exists.
    if (!type || *type < 0 || *type > 2) {
        zelfprintf(stderr, "Invalid value error test in setintol\n");
        return;
    }
    if (SimOptions* o = currentOptions()) {
        o->tolerance = *tol;
        o->errorType = *type;
    }
}

void MapToleranceWithError(ZELSystem* sys, double* absTol, double* relTol, int32_t type) {
    sys = orCurrent(sys);
    if (!sys || !sys->simOptions || !absTol || !relTol) return;
    mapTolerance(sys->simOptions->tolerance, type, absTol, relTol);
}

void CheckSimParams(ZELSystem* sys, double* absTol, double* relTol, double* step) {
    sys = orCurrent(sys);
    if (!sys || !sys->simOptions) return;
    // The stored errorType is used directly, so a value outside 0 to 2 leaves absTol and relTol
    // unchanged here. The step is then capped at maxStep.
    MapToleranceWithError(sys, absTol, relTol, sys->simOptions->errorType);
    if (step && *step > sys->simOptions->maxStep) *step = sys->simOptions->maxStep;
}

void AssignTolerances(ZELSystem* sys, double* absTol, double* relTol, int32_t n) {
    sys = orCurrent(sys);
    if (!sys || !sys->simOptions || !absTol || !relTol) return;
    const double tol = sys->simOptions->tolerance;
    const int32_t type = sys->simOptions->errorType;
    for (int32_t i = 0; i < n; ++i) {
        // A state whose own absolute or relative tolerance is positive keeps its pair. Indices at
        // or beyond nUnknowns always get the global tolerance mapped by errorType.
        const bool own = sys->absTol && sys->relTol && i < sys->nUnknowns &&
                         std::fmax(sys->absTol[i], sys->relTol[i]) > 0;
        if (own) {
            absTol[i] = sys->absTol[i];
            relTol[i] = sys->relTol[i];
        } else {
            mapTolerance(tol, type, &absTol[i], &relTol[i]);
        }
    }
}

void EnforceErrorMode_(double* state, int32_t* mode) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys) {
        zelfprintf(stderr, "no structure to record error tst. Exiting ! \n");
        ZelExit(1);
    }
    // The state is found by its address within sys->states; a state that is not found exits the
    // process.
    const int32_t index = GetIndex(sys->states, sys->nUnknowns, state);
    if (index < 0 || !sys->absTol || !sys->relTol) {
        zelfprintf(stderr, "Unable to locate given variable in state array\n");
        zelfprintf(stderr, "while trying to enforce error test mode.\n");
        ZelExit(1);
    }
    const int32_t m = mode ? *mode : 0;
    // Only modes above 2 are rejected. A mode that the mapping does not know leaves that state's
    // tolerances as they were.
    if (m > 2) {
        zelfprintf(stderr, "Trying to enforce invalid mode for error test and var. rank %d.\n", index);
        zelfprintf(stderr, "Valid values are 0:mixed, 1:relative, 2:absolute.\n");
        ZelExit(1);
    }
    // This writes the per-state tolerances, which AssignTolerances then prefers over the global
    // setting.
    MapToleranceWithError(sys, &sys->absTol[index], &sys->relTol[index], m);
}

void EnforceZELInitStep(double h) {
    zelfprintf(stdout, "Setting time stepping initial value to %g...\n", h);
    if (ZELSystem* sys = CurrentGlobalSystem) sys->initialStep = h;
}

double getZELInitStep(ZELSystem* sys) {
    sys = orCurrent(sys);
    return sys ? sys->initialStep : 0.0;
}

void EnableMinDisHan(ZELSystem* sys) {
    sys = orCurrent(sys);
    if (sys && sys->simOptions) sys->simOptions->minDisHan = 1;
}

int32_t isMinDisHan(ZELSystem* sys) {
    sys = orCurrent(sys);
    return sys && sys->simOptions ? sys->simOptions->minDisHan : 0;
}

// The communication interval must be positive, or the process exits. tout moves only after
// recordtinc_ has flagged a new interval and tout lies more than one interval ahead. The flag is
// then cleared, so each recorded interval adjusts tout at most once.
void UpgradeTout(ZELSystem* sys, double t, double* dt, double* tout, double margin) {
    sys = orCurrent(sys);
    const double interval = sys ? sys->commInterval : 0.0;
    if (dt) *dt = interval;
    if (!(interval > 0)) {
        zelfprintf(stderr, "\nIllegal communication interval detected (%g).\n", interval);
        zelfprintf(stderr, "Value should be positive.\n");
        ZelExit(1);
    }
    if (!tout || *tout <= t || *tout - t <= interval || !sys->commIntervalRecorded) return;
    if (*tout - t > interval + margin) {
        // Count the intervals to go back instead of stepping an unbounded
        // number of times (or forever when the interval is below one ulp).
        const double n = std::ceil((*tout - t - interval - margin) / interval);
        // Example with interval 1, margin 0 and t 0: tout 100.5 gives n = 100 > 64, so tout jumps
        // to 0.5. tout 3.5 gives n = 3, and the loop below steps it through 2.5 and 1.5 to 0.5.
        if (n > kMaxSteppedIntervals && std::isfinite(n)) {
            // Whole intervals removed at once: the remainder (exact in fmod)
            // places tout in (t + margin, t + interval + margin].
            const double r = std::fmod(*tout - t - margin, interval);
            *tout = t + margin + (r > 0 ? r : interval);
        }
        // The count limit bounds the loop at 67 passes, even when subtraction makes no progress.
        for (int i = 0; *tout - t > interval + margin && i <= kMaxSteppedIntervals + 2; ++i) *tout -= interval;
    }
    sys->commIntervalRecorded = 0;
}

int32_t GetVarIndexFromName(const char* submodelType, int32_t instance, const char* varName) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->model || !sys->model->varNumFromFullName) return -1;
    return sys->model->varNumFromFullName(sys->model, submodelType, instance, varName);
}

// When run[0] is 1, the master system's options are copied into block and out. Otherwise they are
// built from the run words. block[6] follows the runTypeBits layout: base 8 (dynamic), plus 1, 2,
// 256 and 16 from run[6] to run[9].
void setcosimrunparams(const int32_t* run, int32_t* block, const double* in, double* out) {
    if (!run || !block || !out) return;
    if (run[0] == 1) {
        ZELSystem* sys = CurrentGlobalSystem;
        const SimOptions* m = sys ? sys->masterSimOptions : nullptr;
        // A master tolerance of 0 is taken to mean that no master options were loaded.
        if (!m || m->tolerance == 0) {
            zelfprintf(stderr, "Impossible to load master run parameters when using this cosimulation\n");
            zelfprintf(stderr, "interface. Change slave settings to use local run parameters.\n");
            ZelExit(1);
        }
        block[0] = m->errorType;
        block[1] = m->discPrintMode;
        block[2] = m->resultsAtDiscontinuities;
        block[3] = m->simOptionFlag8;
        block[4] = m->cautious;
        block[5] = 0;
        // The stabilising bit 4 of the master's run type is cleared before it is handed on.
        block[6] = m->runTypeBits & ~4;
        out[0] = m->maxStep;
        out[1] = m->printInterval;
        out[2] = m->tolerance;
    } else {
        // Example: run[1] = 2 gives errorType 1 (relative). block[4] is set whenever run[5] is not
        // 1.
        block[0] = run[1] - 1;
        block[1] = 0;
        block[2] = run[2] == 1;
        block[3] = run[4] == 1;
        block[4] = run[5] != 1;
        block[5] = 0;
        block[6] = (run[6] == 1 ? 9 : 8) + (run[7] == 1 ? 2 : 0) + (run[8] == 1 ? 256 : 0) + (run[9] == 1 ? 16 : 0);
        // The out order is maxStep, printInterval, tolerance, taken from in[2], in[0] and in[1].
        // Without in, out is left unchanged.
        if (in) {
            out[0] = in[2];
            out[1] = in[0];
            out[2] = in[1];
        }
    }
    // block[7] comes from run[10] in both branches.
    block[7] = run[10];
}

}  // extern "C"
