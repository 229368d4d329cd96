// Run flags of the current system, its perturbation switch, the process-wide
// integrator-optimisation switch, and the DASKR work-array preparation.
#include "runtime/runflags.h"

#include <cstdlib>

#include "runtime/filenames.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"

// Template that every new or cleaned run-flags record is copied from. Value-initialisation zeroes
// every field, so only maxOrder (5) and fixedTimeStep (-0.1) are non-zero, and runtypeValidated
// starts at 0.
const ZELRunFlags DefaultRunFlagsStruct = [] {
    ZELRunFlags f{};
    f.maxOrder = 5;
    f.fixedTimeStep = -0.1;
    return f;
}();

namespace {

// Only disableintopt_ sets this, and nothing clears it. One system's ValidateRuntype with bit 256
// therefore affects every later system in the process.
int32_t g_disableIO = 0;     // integrator optimisation disabled (for the life of the process)

// Values kept between FillWorkingArrays and ProcessExtraInitializations.
struct DaskrKept {
    // FillWorkingArrays writes these process-wide values and ProcessExtraInitializations copies
    // them into iwork. If FillWorkingArrays runs for another system in between, it changes what
    // the later copy uses.
    int32_t maxl = 0, kmp = 0, nrmax = 5, lwp = 0, liwp = 0;
    double epli = 0.05;
} g_daskr;

// Null when there is no current system or it has no run-flags record. The callers then fall back
// to their own default instead of failing.
inline ZELRunFlags* flags() {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->runFlags : nullptr;
}

inline ZELSystem* orCurrent(ZELSystem* sys) { return sys ? sys : CurrentGlobalSystem; }

// The record of the current system once the run type was validated; fatal before.
ZELRunFlags* validated(const char* function) {
    ZELRunFlags* f = flags();
    // GetOutQuick does not return, so the caller only receives a non-null record whose run type
    // has been validated.
    if (!f || !f->runtypeValidated) GetOutQuick(function);
    return f;
}

inline int32_t currentMaxOrder() {
    ZELRunFlags* f = flags();
    // Without a record the order reads 5, so the DASKR preparation still sizes its arrays for
    // order 5.
    return f ? f->maxOrder : DefaultRunFlagsStruct.maxOrder;
}

}  // namespace

// The perturbation switch belongs to the system: a linear analysis of one
// instance never changes what another instance's evaluation stores.  Without
// a current system there is nothing to perturb and the switch reads 0.
ZelPerturbationScope::ZelPerturbationScope() : sys_(CurrentGlobalSystem), saved_(sys_ ? sys_->perturbCall : 0) {
    // saved_ is read before the switch is set. Nested scopes therefore unwind correctly: the inner
    // one saves 1, and the outer one restores the value it found.
    if (sys_) sys_->perturbCall = 1;
}
ZelPerturbationScope::~ZelPerturbationScope() {
    if (sys_) sys_->perturbCall = saved_;
}

extern "C" {

ZELRunFlags* CreateZELRunFlags(void) {
    // The record comes from malloc, so FreeZELRunFlags (free) is the matching release. The copy
    // has runtypeValidated 0, so validated queries stop the run until ValidateRuntype succeeds.
    auto* f = static_cast<ZELRunFlags*>(std::malloc(sizeof(ZELRunFlags)));
    if (!f) MemoryError("CreateZELRunFlags");
    *f = DefaultRunFlagsStruct;
    return f;
}

void FreeZELRunFlags(ZELRunFlags* f) { std::free(f); }

void CleanZELRunFlags(ZELRunFlags* f) {
    // Also clears runtypeValidated, fixedSolver and daeSolver, so values set before a reset are
    // lost. A null record is ignored.
    if (f) *f = DefaultRunFlagsStruct;
}

void CleanRunFlags(ZELRunFlags* f) { CleanZELRunFlags(f); }

// The bits are: 1 continuation, 2 use old final values, 4 stabilizing, 8 dynamic, 16 hold inputs,
// 256 disable integrator optimisation. The 4-or-8 check runs before a system is needed, and it is
// fatal when neither is set.
void ValidateRuntype(int32_t bits) {
    if (!(bits & 4) && !(bits & 8)) {
        zelfprintf(stderr, "\nThe runtype option is not valid\n");
        zelfprintf(stderr, "Dynamic or Stabilizing, or both, needs to be selected\n");
        ZelExit(1);
    }
    ZELSystem* sys = CurrentGlobalSystem;
    // Without a current system the bits are checked but nothing is stored, and bit 256 is not
    // applied either.
    if (!sys) return;
    if (!sys->runFlags)
        sys->runFlags = CreateZELRunFlags();
    else
        CleanZELRunFlags(sys->runFlags);
    ZELRunFlags* f = sys->runFlags;
    // The redundant bit 2 is dropped only in a dynamic run. For example, bits 11 (1+2+8) warn and
    // give conRun 1, useFinalVal 0, dynamicRun 1, while bits 7 keep both 1 and 2.
    if ((bits & 1) && (bits & 2) && (bits & 8)) {
        zelfprintf(stderr,
                   "\nWarning: continuation run selected with 'use old final values' option. The second one is "
                   "not needed.\n");
        bits &= ~2;
    }
    f->conRun = (bits & 1) ? 1 : 0;
    f->useFinalVal = (bits & 2) ? 1 : 0;
    f->stabilizingRun = (bits & 4) ? 1 : 0;
    f->dynamicRun = (bits & 8) ? 1 : 0;
    f->holdInputs = (bits & 16) ? 1 : 0;
    // A consistent-start run is never chosen through these bits; only SetConsistSVrun turns it on.
    f->consistSVrun = 0;
    if (bits & 256) disableintopt_();
    // Set last, so the validated queries see a fully filled record.
    f->runtypeValidated = 1;
}

// Each generated setter or clearer changes the current system's record and does nothing without
// one. None of them requires a validated run type.
#define ZEL_SET_CLEAR(field, setName, clearName) \
    void setName(void) {                          \
        if (ZELRunFlags* f = flags()) f->field = 1; \
    }                                             \
    void clearName(void) {                        \
        if (ZELRunFlags* f = flags()) f->field = 0; \
    }
ZEL_SET_CLEAR(conRun, SetConRun, ClearConRun)
ZEL_SET_CLEAR(useFinalVal, SetUseFinalVal, ClearUseFinalVal)
ZEL_SET_CLEAR(stabilizingRun, SetStabilizingRun, ClearStabilizingRun)
ZEL_SET_CLEAR(dynamicRun, SetDynamicRun, ClearDynamicRun)
ZEL_SET_CLEAR(consistSVrun, SetConsistSVrun, ClearConsistSVrun)
ZEL_SET_CLEAR(holdInputs, SetHoldInputs, ClearHoldInputs)
#undef ZEL_SET_CLEAR

void SetIsInit_(void) {
    if (ZELRunFlags* f = flags()) f->isInit = 1;
}

void ClearIsInit_(void) {
    if (ZELRunFlags* f = flags()) {
        f->isInit = 0;
        // Leaving initialisation marks initPassed permanently. Only CreateZELRunFlags or a clean
        // resets it to 0.
        f->initPassed = 1;
    }
}

void SetIsUsingFixedSolver(int32_t code) {
    if (ZELRunFlags* f = flags()) f->fixedSolver = code;
}

int32_t isfixedstepsolver_(void) {
    ZELRunFlags* f = flags();
    return f ? f->fixedSolver : 0;
}

void setisJacobianEvaluation_(int32_t v) {
    ZELRunFlags* f = flags();
    // Values other than 0 or 1 are ignored and the previous setting stays.
    if (f && (v == 0 || v == 1)) f->isJacobianEvaluation = v;
}

void setislinearization_(int32_t v) {
    ZELRunFlags* f = flags();
    if (f && (v == 0 || v == 1)) f->isLinearization = v;
}

int32_t isJacobianEvaluation_(void) {
    ZELRunFlags* f = flags();
    return f ? f->isJacobianEvaluation : 0;
}

int32_t islinearization_(void) {
    ZELRunFlags* f = flags();
    return f ? f->isLinearization : 0;
}

void SetIsPrinting(ZELSystem* sys) {
    // A null system means the current one.
    sys = orCurrent(sys);
    if (sys && sys->runFlags) sys->runFlags->isPrinting = 1;
}

void ClearIsPrinting(ZELSystem* sys) {
    sys = orCurrent(sys);
    if (sys && sys->runFlags) sys->runFlags->isPrinting = 0;
}

void SetVisibility(ZELSystem* sys) {
    sys = orCurrent(sys);
    if (sys && sys->runFlags) sys->runFlags->visibility = 1;
}

void ClearVisibility(ZELSystem* sys) {
    sys = orCurrent(sys);
    if (sys && sys->runFlags) sys->runFlags->visibility = 0;
}

int32_t isprint_(void) {
    ZELRunFlags* f = flags();
    // Without a record this reads 1, so an evaluation outside a run counts as a print evaluation.
    // isVisibilityEnforced_ defaults to 1 in the same way.
    return f ? f->isPrinting : 1;
}

// Energy, power and activity outputs: wanted at print evaluations when the
// matching bit (4, 2, 1) of the current options' standard option bits is set.
static int32_t printOutputWanted(int32_t bit) {
    ZELSystem* sys = CurrentGlobalSystem;
    // For example, stdOptionBits 6 makes isenergy_ and ispower_ return 1 at print evaluations,
    // while isactivity_ returns 0.
    if (!sys || !sys->simOptions || !(sys->simOptions->stdOptionBits & bit)) return 0;
    return isprint_() ? 1 : 0;
}

int32_t isenergy_(void) { return printOutputWanted(4); }
int32_t ispower_(void) { return printOutputWanted(2); }
int32_t isactivity_(void) { return printOutputWanted(1); }

int32_t isVisibilityEnforced_(void) {
    ZELRunFlags* f = flags();
    return f ? f->visibility : 1;
}

void setDAEsolver_(int32_t choice) {
    if (ZELRunFlags* f = flags()) f->daeSolver = choice;
}

int32_t UseDASKR_(void) {
    ZELRunFlags* f = flags();
    return f ? f->daeSolver : 0;
}

int32_t IsCautiousCIVSearchOnly_(void) {
    ZELRunFlags* f = flags();
    return f ? f->cautiousCIVSearchOnly : 0;
}

void SetFixedTimeStep(double h) {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys) return;
    // The run statistics get the step only when the system has them. The flag record is updated
    // independently of that.
    if (sys->runStats) SetStep(sys, h);
    if (sys->runFlags) sys->runFlags->fixedTimeStep = h;
}

double getfixedtimestep_(void) {
    ZELRunFlags* f = flags();
    // Fatal without a record or with a variable-step solver. A fixed-step run that never set the
    // step reads -0.1.
    if (!f || f->fixedSolver == 0) {
        zelfprintf(stderr, "getfixedtimestep> using variable step solver\n");
        ZelExit(1);
    }
    return f->fixedTimeStep;
}

// Each query passes its own name so that GetOutQuick can report which call came too early.
int32_t holdinputs_(void) { return validated("holdinputs")->holdInputs; }
int32_t isstabrun_(void) { return validated("isstabrun")->stabilizingRun; }
int32_t isdynrun_(void) { return validated("isdynrun")->dynamicRun; }
int32_t isconrun_(void) { return validated("isconrun")->conRun; }
int32_t isusefinval_(void) { return validated("isusefinval")->useFinalVal; }
int32_t isinit_(void) { return validated("isinit")->isInit; }
int32_t InitPassed_(void) { return validated("InitPassed")->initPassed; }
int32_t isconstartrun_(void) { return validated("isconstartrun")->consistSVrun; }

int32_t staborcs_(void) {
    ZELRunFlags* f = validated("staborcs");
    return (f->stabilizingRun || f->consistSVrun) ? 1 : 0;
}

int32_t initnec_(void) {
    ZELRunFlags* f = validated("initnec");
    // Initialisation is needed only when neither a continuation run nor old final values is
    // selected. For example, bits 9 give 0 and bits 8 give 1.
    return (!f->conRun && !f->useFinalVal) ? 1 : 0;
}

int32_t isbatchrun_(void) {
    validated("isbatchrun");
    // validated has already stopped the run if there is no system, so sys is not null here.
    ZELSystem* sys = CurrentGlobalSystem;
    return (sys->fileNames && sys->fileNames->runExtension) ? 1 : 0;
}

void GetOutQuick(const char* function) {
    zelfprintf(stderr, "A call has been made to the function %s ", function ? function : "");
    zelfprintf(stderr, "before critical variables have been initialized. \n");
    zelfprintf(stderr, "Do not call this function from the initialization ");
    zelfprintf(stderr, " function of a submodel.\n");
    ZelExit(1);
}

void SetPerturbationCall(void) {
    if (ZELSystem* sys = CurrentGlobalSystem) sys->perturbCall = 1;
}
void ClearPerturbationCall(void) {
    if (ZELSystem* sys = CurrentGlobalSystem) sys->perturbCall = 0;
}
int32_t PerturbationCall(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->perturbCall : 0;
}

int32_t isvisible_(void) {
    // The order matters. A stabilizing or consistent-start run hides even print and perturbation
    // evaluations. Otherwise those two are shown, and any other evaluation falls back to the
    // enforced-visibility flag.
    if (staborcs_()) return 0;
    if (isprint_() || PerturbationCall()) return 1;
    return isVisibilityEnforced_() ? 1 : 0;
}

void disableintopt_(void) { g_disableIO = 1; }
int32_t IsIntOptDisabled(void) { return g_disableIO; }

int32_t IsAssemblyNecessary_(void) {
    ZELSystem* sys = CurrentGlobalSystem;
    return sys ? sys->assemblyNeeded : 0;
}

void SetAssemblyNecessary_(int32_t f) {
    if (ZELSystem* sys = CurrentGlobalSystem) sys->assemblyNeeded = f;
}

void FillWorkingArrays(int32_t* ipar, double* rpar, int32_t* info, int32_t* iwork, double* rwork, int32_t* lrw,
                       int32_t* liw, int32_t n) {
    // If any pointer is null, the function returns without touching any array.
    if (!ipar || !rpar || !info || !iwork || !rwork || !lrw || !liw) return;
    const int32_t maxOrder = currentMaxOrder();
    rpar[0] = 0.005;  // drop tolerance of the incomplete factorisation
    rpar[1] = 0.05;   // pivoting tolerance
    const int32_t p[11] = {n - 1, n - 1, n, n, 2, n - 1, 1, 1, 1, 0, 1};
    for (int i = 0; i < 11; ++i) ipar[i] = p[i];
    // For example, with n 4: lwp = 4*(12+2) = 56 and liwp = 4*(20+2+4+1)+1 = 109, using ipar[6] 1
    // and ipar[4] 2 set just above.
    const int32_t lwp = n * (3 * n + 2);
    const int32_t liwp = n * (5 * n + 2 * ipar[6] + 2 * ipar[4] + 1) + 1;
    iwork[26] = lwp;
    iwork[27] = liwp;
    for (int i = 0; i < 20; ++i) info[i] = 0;
    // info[6] (INFO(7)) tells DASKR that rwork[1] holds the largest step. info[8] (INFO(9)) is
    // raised only for a non-default order, which ProcessExtraInitializations places in iwork[2].
    info[6] = 1;
    if (maxOrder != 5) info[8] = 1;
    info[12] = 1;
    info[14] = 1;
    info[15] = 1;
    info[17] = 1;
    rwork[1] = 1e30;   // largest step
    rwork[2] = 0.001;  // initial step
    g_daskr.maxl = n;
    g_daskr.kmp = n;
    g_daskr.nrmax = 5;
    g_daskr.lwp = lwp;
    g_daskr.liwp = liwp;
    g_daskr.epli = 0.05;
    // For example, maxOrder 5 gives k 9, so n 4 needs lrw = 36+60+16+4 = 116 and liw = 48. Orders
    // of 2 or below use k 7.
    const int32_t k = maxOrder > 2 ? maxOrder + 4 : 7;
    *lrw = n * k + 60 + n * n + n;
    *liw = 2 * n + 40;
}

void ProcessExtraInitializations(int32_t* iwork, double* rwork, const int32_t* info, const int32_t* algebraicFlags,
                                 int32_t n, int32_t nDifferential) {
    if (!iwork || !rwork || !info) return;
    // iwork[40..] receives DASKR's ID array: 1 differential, -1 algebraic. Rows up to
    // nDifferential are always differential. For example, n 3, nDifferential 1 and flags {0,1,0}
    // give 1, -1, 1.
    for (int32_t i = 1; i <= n; ++i) {
        const bool differential = i <= nDifferential || !algebraicFlags || algebraicFlags[i - 1] == 0;
        iwork[40 + i - 1] = differential ? 1 : -1;
    }
    iwork[2] = currentMaxOrder();
    rwork[1] = 1e30;
    iwork[23] = g_daskr.maxl;
    iwork[24] = g_daskr.kmp;
    iwork[25] = g_daskr.nrmax;
    iwork[26] = g_daskr.lwp;
    iwork[27] = g_daskr.liwp;
    // These settings apply only when info[16] asks for initial-condition computation. rwork[13]
    // becomes machine epsilon to the power 2/3.
    if (info[16] > 0) {
        iwork[31] = 10;  // Newton iterations per Jacobian
        iwork[32] = 6;   // Jacobian evaluations
        iwork[33] = 5;   // step-size reductions
        iwork[34] = 0;   // linesearch on
        double eps = GetMachEps();
        double twoThirds = 2.0 / 3.0;
        rwork[13] = zel_pow_dd(&eps, &twoThirds);
        rwork[14] = 0.01;
    }
    // The same 0.05 that FillWorkingArrays stored in g_daskr.
    rwork[9] = g_daskr.epli;
}

}  // extern "C"
