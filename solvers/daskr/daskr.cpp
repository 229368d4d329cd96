// The DASKR driver: input checks, storage layout, initial step, the
// optional initial-condition calculation, root checks, the step loop with
// its stop tests, deferred discontinuities, and the error returns.
#include "solvers/daskr/daskr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "linalg/firststep.h"
#include "runtime/discontinuity.h"
#include "runtime/integration_grid.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/pacing.h"
#include "solvers/daskr/daskr_krylov.h"

// Built on first use and shared by every caller in the process. Continuation calls read TN, H and
// the rounding unit back from RWORK, but the array offsets, the stop time and the
// deferred-discontinuity pair (tdisc, pendingDisc) live only here. Calls for one integration must
// therefore not be interleaved with calls for another.
DaskrSaved& DaskrSavedState() {
    // The working variables of the process's one DASKR integration.
    static DaskrSaved saved;
    return saved;
}

// The hooks replace those held in the shared saved state and stay in force for later integrations
// until they are set again.
void DaskrSetEndOfStepHooks(const DaskrEndOfStepHooks& hooks) { DaskrSavedState().hooks = hooks; }

namespace {

// IWORK positions (1-based).
constexpr int LML = 1, LMU = 2, LMXORD = 3, LMTYPE = 4, LJCALC = 5, LPHASE = 6, LK = 7, LKOLD = 8, LNS = 9,
              LNSTL = 10, LNST = 11, LNRE = 12, LNJE = 13, LETF = 14, LNCFN = 15, LNCFL = 16, LNIW = 17,
              LNRW = 18, LNNI = 19, LNLI = 20, LNPS = 21, LNPD = 22, LMITER = 23, LMAXL = 24, LKMP = 25,
              LNRMAX = 26, LLNWP = 27, LLNIWP = 28, LLOCWP = 29, LLCIWP = 30, LKPRIN = 31, LMXNIT = 32,
              LMXNJ = 33, LMXNH = 34, LLSOFF = 35, LNRTE = 36, LIRFND = 37;
// RWORK positions (1-based).
constexpr int LTSTOP = 1, LHMAX = 2, LH = 3, LTN = 4, LCJ = 5, LCJOLD = 6, LHOLD = 7, LS = 8, LROUND = 9,
              LEPLI = 10, LSQRN = 11, LRSQRN = 12, LEPCON = 13, LSTOL = 14, LEPIN = 15, LALPHA = 21, LBETA = 27,
              LGAMMA = 33, LPSI = 39, LSIGMA = 45, LT0 = 51, LTLAST = 52, LDELTA = 61;

// The limit counts steps from LNSTL, which is reset to LNST on entry to each call, so it applies
// to each call separately. The -1 message in ErrorExit prints the same number as a literal.
constexpr int64_t kMaxStepsPerCall = 500000;
// The header printed before each error report and before the stop on INFO(1) = -1.
const char* const kErrorLine = "\n\nError detected in DASKR\n\n";

// Holds the arguments of one ddaskr_ call. INFO, IW and RW take the 1-based positions of the DASKR
// documentation and index the 0-based arrays, so INFO(12) is info[11]. This is why ddaskr_ itself
// writes info[11] when it means that same flag.
struct Call {
    ZELSystem* system;
    int* neq;
    double* t;
    double* y;
    double* yprime;
    double* tout;
    int* info;
    double* rtol;
    double* atol;
    int* idid;
    double* rwork;
    int* iwork;
    double* rpar;
    int* ipar;
    DaskrRoutine jac;
    DaskrRoutine psol;
    DaskrRootFn rt;
    int* nrt;
    int* jroot;
    double* stepmin;
    double* stepmax;
    int64_t* ordercount;
    double* tdiscl;
    double* ydiscl;
    double* ypdiscl;

    int& INFO(int k) { return info[k - 1]; }
    int& IW(int k) { return iwork[k - 1]; }
    double& RW(int k) { return rwork[k - 1]; }
    // Depends on sv.lphi, which SetOffsets sets on every call. Used before SetOffsets, it would
    // point at the previous call's layout.
    double* phi() { return rwork + DaskrSavedState().lphi; }
    // PSI takes six reals in RWORK, positions LPSI to LSIGMA-1. Position 39 maps to rwork[38].
    double* psi() { return &RW(LPSI); }
};

// Offsets of the arrays in RWORK and IWORK for this call's options.
void SetOffsets(Call& c, DaskrSaved& sv) {
    // Example with n = 3, nrt = 1, maxord 5, direct method and INFO(10), INFO(11) and INFO(16) all
    // 0: lid = lipvt = 40, ldelta = lsavr = 60, le = 63, lwt = lvt = 66, lphi = 69, lr0 = 87, lr1
    // = 88, lrx = 89, lwm = 90. Adding lenpd = 9 gives 99, which equals the lenrw that
    // FirstCallChecks demands.
    const long n = *c.neq;
    const long nrt = *c.nrt;
    const bool krylov = c.INFO(12) != 0;
    const long lenic = (c.INFO(10) == 1 || c.INFO(10) == 3) ? n : 0;
    const long lenid = (c.INFO(11) == 1 || c.INFO(16) == 1) ? n : 0;
    // IWORK from index 40 holds the n constraint codes when INFO(10) is 1 or 3, then the n-entry
    // ID array. ddaskr_ reads both at the same positions: iwork + 40, then iwork + 40 + n.
    sv.lid = 40 + lenic;   // 0-based
    sv.lipvt = sv.lid + lenid;
    // Stored 1-based, as every IWORK position is.
    c.IW(LLCIWP) = static_cast<int>(sv.lipvt + 1);
    const int maxord = c.IW(LMXORD);
    // A Krylov call keeps maxord+1 columns of PHI. A direct call keeps at least 4, because the
    // initial-condition pass borrows columns 2 and 3 as scratch.
    const long ncphi = krylov ? maxord + 1 : std::max(maxord + 1, 4);
    sv.ldelta = LDELTA - 1;
    // In the direct method SAVR shares DELTA's storage. In the same way, VT equals WT below unless
    // INFO(16) is 1.
    sv.lsavr = krylov ? sv.ldelta + n : sv.ldelta;
    sv.le = sv.lsavr + n;
    sv.lwt = sv.le + n;
    sv.lvt = c.INFO(16) == 1 ? sv.lwt + n : sv.lwt;
    sv.lphi = sv.lvt + n;
    sv.lr0 = sv.lphi + ncphi * n;
    sv.lr1 = sv.lr0 + nrt;
    sv.lrx = sv.lr1 + nrt;
    sv.lwm = sv.lrx + nrt;
}

// WT from Y (inverted) and VT; returns the index of a non-positive weight, else 0.
int Weights(Call& c, DaskrSaved& sv, double* from) {
    // Called with Y on the first call and after each initial-condition pass, and with PHI (whose
    // column 0 holds the current solution) in the step loop. dinvwt_ turns the weights into
    // reciprocals and reports a non-positive one through ier.
    double* wt = c.rwork + sv.lwt;
    int iwt = c.INFO(2), ier = 0;
    ddawts_(c.neq, &iwt, c.rtol, c.atol, from, wt, c.rpar, c.ipar);
    dinvwt_(c.neq, wt, &ier);
    if (ier != 0) return ier;
    if (c.INFO(16) == 1) {
        double* vt = c.rwork + sv.lvt;
        const int* id = c.iwork + sv.lid;
        // VT keeps the weight only for ID entries of 1 and zeros the rest. Norms taken with VT
        // then ignore the components marked -1.
        for (int i = 0; i < *c.neq; ++i) vt[i] = id[i] == 1 ? wt[i] : 0.0;
    }
    return 0;
}

// Illegal input: the message has been printed.
void Illegal(Call& c) {
    // Only the first illegal-input report sets IDID to -33. With INFO(1) at -1, the next call
    // stops the run at the top of ddaskr_.
    if (c.INFO(1) != -1) {
        c.INFO(1) = -1;
        *c.idid = -33;
    }
}

// Stores the solver's position for the next call.
void StoreReturn(Call& c, DaskrSaved& sv) {
    // ddaskr_'s continuation branch reads RW(LTN) and RW(LH) back. Every return that takes steps
    // or finds a root stores them here after *t is final.
    c.RW(LTN) = sv.tn;
    c.RW(LTLAST) = *c.t;
    c.RW(LH) = sv.h;
}

void Interp(Call& c, DaskrSaved& sv, double at, double* yout, double* ypout) {
    // Interpolates Y and Y' at `at` from the PHI history, using the order of the last step
    // (LKOLD).
    ddatrp_(&sv.tn, &at, yout, ypout, c.neq, &c.IW(LKOLD), c.phi(), c.psi());
}

void ErrorExit(Call& c, DaskrSaved& sv) {
    // Saved before printing because the messages report the failing TN and H. *t is then set to
    // TN, so the caller sees where the integration stopped.
    const double tn = sv.tn, h = sv.h;
    const int idid = *c.idid;
    // When getredstep() returns 1, a corrector failure is reported by PrintPanicStepReductions in
    // place of the header and the message below.
    if (idid == -7 && getredstep() == 1) {
        PrintPanicStepReductions(tn, h);
    } else {
        zelfprintf(stderr, "%s", kErrorLine);
        switch (idid) {
            case -1:
                zelfprintf(stderr, "At t=%g 500000 steps taken without reaching %g.\n\n", tn, *c.tout);
                break;
            case -2:
                zelfprintf(stderr, "Too much accuracy requested for precision of machine.\n\n");
                zelfprintf(stderr, "Try again with a increased tolerance.\n\n");
                break;
            case -3:
                zelfprintf(stderr, "At t=%g an invalid number has been generated.\n", tn);
                zelfprintf(stderr,
                           "This is usually the result of an invalid operation like a division by zero.\n\n");
                break;
            case -5:
                zelfprintf(stderr, "At t=%g and step size h=%g the preconditioner had repeated failures.\n", tn, h);
                zelfprintf(stderr, "This means the equations being solved are badly conditioned.\n");
                break;
            case -6:
                zelfprintf(stderr, "At t=%g and step size h=%g the error test has failed repeatedly.\n", tn, h);
                zelfprintf(stderr, "You could try a continuation run with a increased tolerance.\n\n");
                break;
            case -7:
                zelfprintf(stderr,
                           "At t=%g and step size h=%g the corrector has failed to converge repeatedly.\n\n", tn, h);
                break;
            case -8:
                zelfprintf(stderr, "At t=%g and step size h=%g the Jacobian matrix is repeatedly singular\n", tn, h);
                zelfprintf(stderr, "This means the equations being solved are badly conditioned.\n");
                zelfprintf(stderr, "A system of differential algebraic equations is being solved\n");
                zelfprintf(stderr, "and such systems do not always have a solution.\n");
                zelfprintf(stderr, "Check the parameters of the submodels.\n");
                zelfprintf(stderr, "If you have just added a new submodel, check the code.\n\n");
                break;
            case -9:
                zelfprintf(stderr, "At t=%g and step size h=%g the corrector has", tn, h);
                zelfprintf(stderr, " failed to converge and the error test has failed repeatedly.\n\n");
                break;
            case -10:
                zelfprintf(stderr, "At t=%g and step size h=%g the non linear system solver has", tn, h);
                zelfprintf(stderr, " failed to converge because of illegal value of state variable.\n\n");
                break;
            case -11:
                zelfprintf(stderr, "At t=%g and step size h=%g the non linear system solver has", tn, h);
                zelfprintf(stderr, " failed to converge due to an unrecoverable error.\n\n");
                break;
            case -12:
                zelfprintf(stderr, "Failed to get initial derivative vector\n");
                zelfprintf(stderr, "and hence could not get started.\n\n");
                break;
            case -13:
                zelfprintf(stderr, "Failed to solve linear system \n");
                zelfprintf(stderr, "arising from preconditioning.\n\n");
                break;
            case -14:
                zelfprintf(stderr, "The iterative linear system solver \n");
                zelfprintf(stderr, "failed to converge.\n\n");
                break;
            // Codes without a case here, such as -4, print only the header.
            default:
                break;
        }
    }
    *c.t = tn;
    c.RW(LTN) = tn;
    c.RW(LH) = h;
    // With INFO(1) at -1, the next call ends the run through ZelExit instead of stepping.
    c.INFO(1) = -1;
}

// drchek_ reports two roots too close together through a nonzero irt. RW(LT0) holds the last time
// at which the roots were checked.
void IllDefinedRoots(Call& c) {
    zelfprintf(stderr, "\n\nConstraint problem is ill defined!\n\n");
    zelfprintf(stderr, "\n\nTwo zero values were found at very close times around t=%g!\n\n", c.RW(LT0));
    Illegal(c);
}

// Step I: checks and storage of a first call; false after illegal input.
bool FirstCallChecks(Call& c, int lrw, int liw, int* nonneg, int* icnflg) {
    const int n = *c.neq;
    // The cast to unsigned also rejects negative flags: INFO(2) = -1 becomes 4294967295, which
    // exceeds 1.
    auto bad = [&](int k, unsigned lim) { return static_cast<unsigned>(c.INFO(k)) > lim; };
    bool infoBad = false;
    for (int k = 2; k <= 9; ++k) infoBad = infoBad || bad(k, 1);
    // INFO(2) to INFO(9) and INFO(12) to INFO(17) must be 0 or 1. INFO(10) must be 0 to 3, and
    // INFO(11) and INFO(18) 0 to 2.
    infoBad = infoBad || bad(10, 3) || bad(11, 2) || bad(18, 2);
    for (int k = 12; k <= 17; ++k) infoBad = infoBad || bad(k, 1);
    if (infoBad) {
        zelfprintf(stderr, "\n\nSome element of the info vector is 0\n\n");
        return false;
    }
    if (n < 1) {
        zelfprintf(stderr, "\n\nIllegal value of neq %d\n\n", n);
        return false;
    }
    // With INFO(9) = 0 the maximum order defaults to 5. Otherwise the caller's IWORK(LMXORD) must
    // lie between 1 and 5.
    if (c.INFO(9) == 0) {
        c.IW(LMXORD) = 5;
    } else if (c.IW(LMXORD) < 1 || c.IW(LMXORD) > 5) {
        zelfprintf(stderr, "\n\nIllegal value of maximum order %d\n\n", c.IW(LMXORD));
        return false;
    }
    *nonneg = (c.INFO(10) == 2 || c.INFO(10) == 3) ? 1 : 0;
    *icnflg = (c.INFO(10) == 1 || c.INFO(10) == 3) ? 1 : 0;
    const bool krylov = c.INFO(12) == 1;
    c.IW(LMITER) = c.INFO(12);
    if (krylov) {
        // Krylov defaults: maxl = min(5, n), so n = 3 gives 3, with kmp equal to maxl, 5 restarts
        // and a convergence constant of 0.05.
        if (c.INFO(13) == 0) {
            c.IW(LMAXL) = std::min(5, n);
            c.IW(LKMP) = c.IW(LMAXL);
            c.IW(LNRMAX) = 5;
            c.RW(LEPLI) = 0.05;
        } else {
            if (c.IW(LMAXL) < 1 || c.IW(LMAXL) > n) {
                zelfprintf(stderr,
                           "\n\nIllegal max. number (=%d) of iteration in the Krylov subspace iteration method.\n\n",
                           c.IW(LMAXL));
                zelfprintf(stderr, "\n\nThis value should be between 1 and %d inclusive\n\n", n);
                return false;
            }
            if (c.IW(LKMP) < 1 || c.IW(LKMP) > c.IW(LMAXL)) {
                zelfprintf(stderr,
                           "\n\nIllegal number of vectors for orthogonalization (=%d) in the Krylov subspace "
                           "iteration method.\n\n",
                           c.IW(LKMP));
                zelfprintf(stderr, "\n\nThis value should be between 1 and %d inclusive\n\n", c.IW(LMAXL));
                return false;
            }
            if (c.IW(LNRMAX) < 0) {
                zelfprintf(stderr, "\n\nIllegal maximum number of restarts for the Krylov subspace iteration "
                                   "method.\n\n");
                zelfprintf(stderr, "\n\nThis value should be nonnegative.\n\n");
                return false;
            }
            // The constant must lie strictly between 0 and 1.
            if (c.RW(LEPLI) <= 0.0 || c.RW(LEPLI) >= 1.0) {
                zelfprintf(stderr,
                           "\n\nIllegal convergence test constant (=%g) for the Krylov subspace iteration "
                           "method.\n\n",
                           c.RW(LEPLI));
                zelfprintf(stderr, "\n\nThis value should be between 0 and 1 inclusive.\n\n");
                return false;
            }
        }
    }
    // The initial-condition controls matter only when INFO(11) is nonzero. The default iteration
    // limits depend on the method: 15 and 2 for Krylov, 5 and 6 for direct.
    if (c.INFO(11) != 0) {
        if (c.INFO(17) == 0) {
            c.IW(LMXNIT) = krylov ? 15 : 5;
            c.IW(LMXNJ) = krylov ? 2 : 6;
            c.IW(LMXNH) = 5;
            c.IW(LLSOFF) = 0;
            c.RW(LEPIN) = 0.01;
        } else if (c.IW(LMXNIT) < 1 || c.IW(LMXNJ) < 1 || c.IW(LMXNH) < 1 ||
                   (c.IW(LLSOFF) != 0 && c.IW(LLSOFF) != 1) || c.RW(LEPIN) <= 0.0) {
            zelfprintf(stderr, "\n\nOne of the input for info[17]=1 is illegal.\n\n");
            return false;
        }
    }
    // Storage, in 64 bits.
    const int64_t nn = n, nrt = *c.nrt, maxord = c.IW(LMXORD);
    int64_t lenpd = 0, lenrw = 0, leniw = 0;
    if (!krylov) {
        if (c.INFO(6) == 0) {
            lenpd = nn * nn;
            // LMTYPE is 2 when INFO(5) is 0 and 1 otherwise. The banded branch uses 5 and 4 the
            // same way.
            c.IW(LMTYPE) = c.INFO(5) == 0 ? 2 : 1;
        } else {
            // Both half-bandwidths must lie between 0 and n-1.
            if (c.IW(LML) < 0 || c.IW(LML) >= n) {
                zelfprintf(stderr, "\n\nThe value of ml=%d should be between 0 and %d inclusive\n\n", c.IW(LML), n);
                return false;
            }
            if (c.IW(LMU) < 0 || c.IW(LMU) >= n) {
                zelfprintf(stderr, "\n\nThe value of mj=%d should be between 0 and %d inclusive\n\n", c.IW(LMU), n);
                return false;
            }
            // For ml = mu = 1 and n = 10: (2 + 1 + 1) * 10 = 40 reals.
            lenpd = (2 * int64_t{c.IW(LML)} + c.IW(LMU) + 1) * nn;
            c.IW(LMTYPE) = c.INFO(5) == 0 ? 5 : 4;
        }
        lenrw = 60 + (std::max<int64_t>(maxord + 1, 4) + 3) * nn + lenpd + 3 * nrt;
        // Type 5 needs 2*(n/(ml+mu+1)+1) more reals: for ml = mu = 1 and n = 10 that is 2*(3+1) =
        // 8.
        if (c.IW(LMTYPE) == 5) lenrw += 2 * (nn / (int64_t{c.IW(LML)} + c.IW(LMU) + 1) + 1);
        leniw = 40 + nn;
    } else {
        const int64_t maxl = c.IW(LMAXL), kmp = c.IW(LKMP), lenwp = c.IW(LLNWP), leniwp = c.IW(LLNIWP);
        // For maxl = kmp = 5, n = 10 and lenwp = 0: (5+3+0)*10 + 8*5 + 1 = 121 reals. The user's
        // preconditioner work takes the last lenwp of them.
        lenpd = (maxl + 3 + std::min<int64_t>(1, maxl - kmp)) * nn + (maxl + 3) * maxl + 1 + lenwp;
        // This matches SetOffsets for Krylov: LR0 ends up at 60 + (maxord+5)*n.
        lenrw = 60 + (maxord + 5) * nn + lenpd + 3 * nrt;
        leniw = 40 + leniwp;
        // The 1-based start of the preconditioner work within the matrix area: lenpd - lenwp + 1,
        // which is 122 in the example above.
        c.IW(LLOCWP) = static_cast<int>(std::min<int64_t>(lenpd - lenwp + 1, INT_MAX));
    }
    if (c.INFO(16) == 1) lenrw += nn;
    if (*icnflg) leniw += nn;
    if (c.INFO(11) == 1 || c.INFO(16) == 1) leniw += nn;
    // The stored lengths are clamped so that they cannot wrap. The tests below use the unclamped
    // 64-bit values.
    c.IW(LNIW) = static_cast<int>(std::min<int64_t>(leniw, INT_MAX));
    c.IW(LNRW) = static_cast<int>(std::min<int64_t>(lenrw, INT_MAX));
    c.IW(LNPD) = static_cast<int>(std::min<int64_t>(lenpd, INT_MAX));
    // A length beyond the 32-bit range can never be supplied: refused, never wrapped.
    if (lenrw > INT_MAX || lenpd > INT_MAX || int64_t{lrw} < lenrw) {
        zelfprintf(stderr, "\n\nNot enough real storage space\n\n");
        return false;
    }
    if (leniw > INT_MAX || int64_t{liw} < leniw) {
        zelfprintf(stderr, "\n\nNot enough integer storage space\n\n");
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Advances the integration toward TOUT in one call. It checks INFO(1) on entry, checks and sizes a
// first call, validates the tolerances and lays out RWORK, then either starts the problem
// (weights, initial step, optional initial conditions, history, first root check) or resumes it
// (root check, deferred discontinuity, answers interpolated without a step). It then loops over
// ddstp_ steps until a stop test, root, discontinuity, stop request or failure returns. IDID
// reports the outcome: 1 intermediate, 2 TSTOP, 3 TOUT, 4 discontinuity or initial conditions
// done, 5 root, negative on failure.
void ddaskr_(ZELSystem* system, int* neq, double* t, double* y, double* yprime, double* tout, int* info,
             double* rtol, double* atol, int* idid, double* rwork, int* lrw, int* iwork, int* liw, double* rpar,
             int* ipar, DaskrRoutine jac, DaskrRoutine psol, DaskrRootFn rt, int* nrt, int* jroot,
             double* stepmin, double* stepmax, int64_t* ordercount, double* tdiscl, double* ydiscl,
             double* ypdiscl) {
    DaskrSaved& sv = DaskrSavedState();
    Call c{system, neq, t, y, yprime, tout, info, rtol, atol, idid, rwork, iwork, rpar, ipar, jac, psol, rt, nrt,
           jroot, stepmin, stepmax, ordercount, tdiscl, ydiscl, ypdiscl};
    const int n = *neq;
    // info[9] is INFO(10). FirstCallChecks derives the same two flags again on a first call.
    int nonneg = (info[9] == 2 || info[9] == 3) ? 1 : 0;
    int icnflg = (info[9] == 1 || info[9] == 3) ? 1 : 0;
    // Stays 1 unless every ID entry is 1. In that case the initial-condition pass receives the
    // time scale tdist instead of 0.
    int index = 1;
    const bool first = info[0] == 0;

    // INFO(1) is -1 after ErrorExit, after an illegal-input report or after the stop exit. The run
    // then ends with ZelExit(1), which does not return.
    if (info[0] == -1) {
        zelfprintf(stderr, "%s", kErrorLine);
        zelfprintf(stderr, "The last step terminated with idid = %d\n", *idid);
        zelfprintf(stderr, "\nRun terminating.\n\n");
        ZelExit(1);
    }
    if (info[0] != 0 && info[0] != 1) {
        zelfprintf(stderr, "\n\nSome element of the info vector is 0\n\n");
        Illegal(c);
        return;
    }

    // I. First call: checks and storage.
    if (first) {
        // A first call clears any discontinuity deferred by an earlier integration.
        sv.tdisc = 1e30;
        sv.pendingDisc = 0;
        if (!FirstCallChecks(c, *lrw, *liw, &nonneg, &icnflg)) {
            Illegal(c);
            return;
        }
        if (icnflg) {
            for (int i = 0; i < n; ++i) {
                // The constraint codes sit at iwork[40..40+n-1], and each must be between -2 and
                // 2. dcnst0_ then checks Y against them and returns the position of the first
                // violation through iret.
                const int code = iwork[40 + i];
                if (code < -2 || code > 2) {
                    zelfprintf(stderr, "\n\nIllegal iwork value with info[10] different from 0.\n\n");
                    Illegal(c);
                    return;
                }
            }
            int iret = 0;
            dcnst0_(neq, y, iwork + 40, &iret);
            if (iret != 0) {
                zelfprintf(stderr, "\n\nY[%d] and iwork[%d] are inconsistent.\n\n", iret, iret + 40);
                Illegal(c);
                return;
            }
        }
        if (info[10] == 1 || info[15] == 1) {
            // The ID array follows the constraint codes when those are present. This is the same
            // position SetOffsets gives lid.
            const int* id = iwork + 40 + (icnflg ? n : 0);
            bool pureOde = true;
            for (int i = 0; i < n; ++i) {
                if (id[i] != 1 && id[i] != -1) {
                    zelfprintf(stderr, "\n\nIllegal iwork value with info[11] different from 0.\n\n");
                    Illegal(c);
                    return;
                }
                if (id[i] == -1) pureOde = false;
            }
            index = pureOde ? 0 : 1;
        }
        // Only a first call refuses T == TOUT. A continuation call answers it with IDID 3 and
        // takes no step.
        if (*tout == *t) {
            zelfprintf(stderr, "\n\nThe values of tout and t are equal (%g)\n\n", *t);
            Illegal(c);
            return;
        }
        if (*nrt < 0) {
            zelfprintf(stderr, "\n\nIllegal number of constraints functions (=%d).\n\n", *nrt);
            zelfprintf(stderr, "\n\nThis value should be positive.\n\n");
            Illegal(c);
            return;
        }
        if (info[6] == 1 && c.RW(LHMAX) <= 0.0) {
            zelfprintf(stderr, "\n\nThe value of hmax (%g) is -ve\n\n", c.RW(LHMAX));
            Illegal(c);
            return;
        }
        // Zeroes the statistics counters: steps, residual and Jacobian evaluations, error-test and
        // convergence failures, nonlinear and linear iterations, preconditioner solves, and
        // root-function calls.
        for (int k : {11, 12, 13, 14, 15, 16, 19, 20, 21, 36}) c.IW(k) = 0;
        c.IW(LKPRIN) = info[17];
        *idid = 1;
    }

    // II. Every call.
    c.IW(LNSTL) = c.IW(LNST);
    sv.nni0 = c.IW(LNNI);
    sv.nli0 = c.IW(LNLI);
    sv.ncfn0 = c.IW(LNCFN);
    sv.ncfl0 = c.IW(LNCFL);
    sv.nwarn = 0;
    {
        bool positive = false;
        double rtoli = rtol[0], atoli = atol[0];
        // With INFO(2) = 0 only the first entries are read and the loop stops after one pass. With
        // INFO(2) = 1 every component is checked. In both cases some rtol or atol must be
        // positive.
        for (int i = 0; i < n; ++i) {
            if (info[1] == 1) {
                rtoli = rtol[i];
                atoli = atol[i];
            }
            if (rtoli > 0.0 || atoli > 0.0) positive = true;
            if (rtoli < 0.0) {
                zelfprintf(stderr, "Value of some rtol component -ve\n\n");
                Illegal(c);
                return;
            }
            if (atoli < 0.0) {
                zelfprintf(stderr, "Value of some atol component -ve\n\n");
                Illegal(c);
                return;
            }
            if (info[1] != 1) break;
        }
        if (!positive) {
            zelfprintf(stderr, "Values of all rtol and atol components are zero\n\n");
            Illegal(c);
            return;
        }
    }
    // Recomputed each call from INFO and IWORK, so the pointers below always match this call's
    // options.
    SetOffsets(c, sv);
    double* phi = rwork + sv.lphi;
    double* wt = rwork + sv.lwt;
    double* vt = rwork + sv.lvt;
    double* wm = rwork + sv.lwm;
    double* delta = rwork + sv.ldelta;
    double* savr = rwork + sv.lsavr;
    double* e = rwork + sv.le;
    double* r0 = rwork + sv.lr0;
    double* r1 = rwork + sv.lr1;
    double* rx = rwork + sv.lrx;
    int* id = iwork + sv.lid;
    const bool krylov = info[11] == 1;
    DaskrNls nls = krylov ? &dnedk_ : &dnedd_;

    // Scales h down to at most hmax and keeps its sign. For example, h = -0.5 with hmax = 0.2
    // gives rh = 2.5 and h = -0.2.
    auto limitByHmax = [&](double* hh) {
        if (info[6] == 1) {
            const double rh = std::fabs(*hh) / c.RW(LHMAX);
            if (rh > 1.0) *hh = *hh / rh;
        }
    };

    bool done = false;
    if (first) {
        // III. Rest of the first call.
        sv.tn = *t;
        if (Weights(c, sv, y) != 0) {
            zelfprintf(stderr, "\n\nSome element of the wt array is zero\n\n");
            Illegal(c);
            return;
        }
        int selector = 4;
        // The rounding unit is kept in RW(LROUND), and continuation calls read it back from there.
        sv.uround = d1mach1_(&selector);
        c.RW(LROUND) = sv.uround;
        // For example, t = 0 and tout = 10 give hmin = 40 * uround. The step loop recomputes it
        // from TN each step.
        sv.hmin = 4.0 * sv.uround * std::max(std::fabs(*t), std::fabs(*tout));
        if (info[10] != 0) {
            // The initial-condition step tolerance defaults to uround^0.6667. A user-supplied
            // tolerance must be positive.
            if (info[16] == 0) {
                double u = sv.uround, p = 0.6667;
                c.RW(LSTOL) = zel_pow_dd(&u, &p);
            } else if (c.RW(LSTOL) <= 0.0) {
                zelfprintf(stderr, "\n\nOne of the input for info[17]=1 is illegal.\n\n");
                Illegal(c);
                return;
            }
        }
        c.RW(LSQRN) = std::sqrt(static_cast<double>(n));
        c.RW(LRSQRN) = 1.0 / c.RW(LSQRN);
        c.RW(LEPCON) = 0.33;
        const double tdist = std::fabs(*tout - *t);
        if (tdist < sv.hmin) {
            // TOUT within rounding of T (an event located a rounding error
            // before an output time): TOUT is reached without a step, as
            // DASSL has it.  T and the history stay; INFO(1) stays 0.
            *idid = 3;
            return;
        }
        // Initial step: false after illegal input.
        auto initialStep = [&](double* h0) {
            if (info[7] == 0) {
                *h0 = 0.001 * tdist;
                const double ypnorm = ddwnrm_(neq, yprime, vt);
                if (ypnorm > 0.5 / *h0) *h0 = 0.5 / ypnorm;
                const double dir = *tout - *t;
                *h0 = zel_d_sign(h0, &dir);
            } else {
                *h0 = c.RW(LH);
                if ((*tout - *t) * *h0 < 0.0) {
                    zelfprintf(stderr, "\n\nThe value of tout=%g is less than t=%g\n\n", *tout, *t);
                    return false;
                }
                if (*h0 == 0.0) {
                    zelfprintf(stderr, "\n\nThe value of info[7]=1 and ho=0\n\n");
                    return false;
                }
            }
            limitByHmax(h0);
            if (info[3] == 1) {
                sv.tstop = c.RW(LTSTOP);
                if ((sv.tstop - *t) * *h0 < 0.0) {
                    zelfprintf(stderr, "\n\nThe value of info[3]=1 and tstop=%g is less than t=%g\n\n", sv.tstop, *t);
                    return false;
                }
                // A step that would pass TSTOP is shortened to end on it. For example, t = 0, h0 =
                // 0.5 and tstop = 0.3 give h0 = 0.3.
                if ((*t + *h0 - sv.tstop) * *h0 > 0.0) *h0 = sv.tstop - *t;
                if ((sv.tstop - *tout) * *h0 < 0.0) {
                    zelfprintf(stderr, "\n\nThe value of info[3]=1 and tstop=%g is behind tout=%g\n\n", sv.tstop,
                               *tout);
                    return false;
                }
            }
            return true;
        };
        double h0 = 0.0;
        if (!initialStep(&h0)) {
            Illegal(c);
            return;
        }
        sv.h = h0;
        if (info[10] != 0) {
            // Consistent initial conditions, two passes.
            double epconi = c.RW(LEPIN) * c.RW(LEPCON);
            double tscale = index == 0 ? tdist : 0.0;
            // The direct method borrows PHI's columns from 2n as scratch. This is possible because
            // the history is written into PHI only after this block.
            double* yic = krylov ? wm : phi + 2L * n;
            double* ypic = yic + n;
            double* pwk = krylov ? wm + 2L * n : yic;
            DaskrNlsIc nlsic = krylov ? &ddasik_ : &ddasid_;
            int jflg = info[14];
            for (int nic = 1; nic <= 2; ++nic) {
                // Runs two passes. After each pass h is taken back and the weights are rebuilt
                // from the corrected Y, since the next pass and the step loop use them.
                ddasic_(system, &sv.tn, y, yprime, neq, &info[10], id, jac, psol, &h0, &tscale, wt, &nic, idid,
                        rpar, ipar, phi, savr, delta, e, yic, ypic, pwk, wm, iwork, &sv.uround, &c.RW(LEPLI),
                        &c.RW(LSQRN), &c.RW(LRSQRN), &epconi, &c.RW(LSTOL), &jflg, &icnflg, iwork + 40, nlsic);
                sv.h = h0;
                if (*idid < 0) {
                    ErrorExit(c, sv);
                    return;
                }
                if (Weights(c, sv, y) != 0) {
                    zelfprintf(stderr, "\n\nSome element of the wt array is zero\n\n");
                    Illegal(c);
                    return;
                }
            }
            // With INFO(14) = 1 the call returns right after the initial conditions with IDID 4,
            // without building a history. RW(LHOLD) is stored only when INFO(11) is 1.
            if (info[13] == 1) {
                *idid = 4;
                sv.h = h0;
                if (info[10] == 1) c.RW(LHOLD) = h0;
                StoreReturn(c, sv);
                return;
            }
            // The initial step is chosen again because the initial-condition pass changed Y'.
            if (!initialStep(&h0)) {
                Illegal(c);
                return;
            }
            sv.h = h0;
        }
        // History.
        sv.h = h0;
        c.RW(LH) = sv.h;
        // Column 0 of PHI holds Y and column 1 holds h*Y', with PSI set to h and 2h and order 1.
        // This is the order-1 history from which the first step and every interpolation start.
        for (int i = 0; i < n; ++i) {
            phi[i] = y[i];
            phi[n + i] = sv.h * yprime[i];
        }
        c.RW(LT0) = *t;
        c.IW(LIRFND) = 0;
        c.psi()[0] = sv.h;
        c.psi()[1] = 2.0 * sv.h;
        c.IW(LKOLD) = 1;
        // Job 1 evaluates the roots at the start time. This start time is also stored in RW(LT0)
        // for later root checks.
        if (*nrt > 0) {
            int job = 1, irt = 0, kold = 1;
            drchek_(&job, rt, nrt, neq, t, tout, y, yprime, phi, c.psi(), &kold, r0, r1, rx, jroot, &irt,
                    &sv.uround, &info[2], rwork, iwork, rpar, ipar);
            if (irt != 0) {
                IllDefinedRoots(c);
                return;
            }
        }
    } else {
        // IV. Continuation call.
        sv.uround = c.RW(LROUND);
        sv.tn = c.RW(LTN);
        sv.h = c.RW(LH);
        if (*nrt > 0) {
            int job = 2, irt = 0;
            drchek_(&job, rt, nrt, neq, &sv.tn, tout, y, yprime, phi, c.psi(), &c.IW(LKOLD), r0, r1, rx, jroot,
                    &irt, &sv.uround, &info[2], rwork, iwork, rpar, ipar);
            if (irt < 0) {
                IllDefinedRoots(c);
                return;
            }
            // A root found between the last root time and the current position is returned at
            // RW(LT0) before any further step.
            if (irt == 1) {
                c.IW(LIRFND) = 1;
                *idid = 5;
                *t = c.RW(LT0);
                StoreReturn(c, sv);
                return;
            }
            c.IW(LIRFND) = 0;
        }
        limitByHmax(&sv.h);
        // A discontinuity deferred because it lay beyond an earlier TOUT is returned once TOUT
        // reaches it. Y and Y' are interpolated at tdisc, the left-hand values at *tdiscl go into
        // ydiscl and ypdiscl, and IDID is 4. RWORK's TN is left as it was.
        if (sv.pendingDisc == 1 && (*tout - sv.tdisc) * sv.h >= 0.0) {
            Interp(c, sv, sv.tdisc, y, yprime);
            Interp(c, sv, *tdiscl, ydiscl, ypdiscl);
            *t = sv.tdisc;
            *idid = 4;
            sv.pendingDisc = 0;
            return;
        }
        if (*t == *tout) {
            *idid = 3;
            return;
        }
        if ((*t - *tout) * sv.h > 0.0) {
            zelfprintf(stderr, "\n\nThe value of tout=%g is less than t=%g\n\n", *tout, *t);
            Illegal(c);
            return;
        }
        const double tn = sv.tn, h = sv.h;
        if (info[3] == 1) {
            sv.tstop = c.RW(LTSTOP);
            if ((tn - sv.tstop) * h > 0.0) {
                zelfprintf(stderr, "\n\nThe value of info[3]=1 and tstop=%g is less than t=%g\n\n", sv.tstop, *t);
                Illegal(c);
                return;
            }
            if ((sv.tstop - *tout) * h < 0.0) {
                zelfprintf(stderr, "\n\nThe value of info[3]=1 and tstop=%g is behind tout=%g\n\n", sv.tstop, *tout);
                Illegal(c);
                return;
            }
        }
        // In one-step mode (INFO(3) = 1) a TN already ahead of T means the last step has not been
        // handed out yet. The call then answers by interpolation without stepping: at TOUT if TN
        // has passed it, otherwise at TN.
        if (info[2] == 1 && (tn - *t) * h > 0.0) {
            if ((tn - *tout) * h >= 0.0) {
                Interp(c, sv, *tout, y, yprime);
                *t = *tout;
                *idid = 3;
            } else {
                Interp(c, sv, tn, y, yprime);
                *t = tn;
                *idid = 1;
            }
            done = true;
        } else if (info[2] == 0 && (tn - *tout) * h >= 0.0) {
            Interp(c, sv, *tout, y, yprime);
            *t = *tout;
            *idid = 3;
            done = true;
        } else if (info[3] == 1) {
            // A TN within 100 * uround * (|TN| + |h|) of TSTOP counts as having reached it.
            // Otherwise a step that would cross TSTOP is shortened: TN = 0.9, h = 0.2 and TSTOP =
            // 1 give h = 0.1.
            if (std::fabs(tn - sv.tstop) <= 100.0 * sv.uround * (std::fabs(tn) + std::fabs(h))) {
                Interp(c, sv, sv.tstop, y, yprime);
                *idid = 2;
                *t = sv.tstop;
                done = true;
            } else if ((tn + h - sv.tstop) * h > 0.0) {
                sv.h = sv.tstop - tn;
                c.RW(LH) = sv.h;
            }
        }
        if (done) {
            StoreReturn(c, sv);
            return;
        }
    }

    // V. Step loop.
    for (;;) {
        if (int64_t{c.IW(LNST)} - c.IW(LNSTL) >= kMaxStepsPerCall) {
            *idid = -1;
            ErrorExit(c, sv);
            return;
        }
        if (krylov) {
            const int nst = c.IW(LNST) - c.IW(LNSTL), nni = c.IW(LNNI) - sv.nni0;
            // The checks wait for 10 steps in this call and at least one nonlinear iteration. They
            // warn when linear iterations per nonlinear iteration exceed maxl, or when either
            // failure rate exceeds 0.9. For example, 120 linear iterations over 20 nonlinear ones
            // average 6, which is above a maxl of 5.
            if (nst >= 10 && nni != 0) {
                const float avlin = static_cast<float>(c.IW(LNLI) - sv.nli0) / static_cast<float>(nni);
                const float rcfn = static_cast<float>(c.IW(LNCFN) - sv.ncfn0) / static_cast<float>(nst);
                const float rcfl = static_cast<float>(c.IW(LNCFL) - sv.ncfl0) / static_cast<float>(nni);
                const bool lavl = avlin > static_cast<float>(c.IW(LMAXL)), lcfn = rcfn > 0.9f, lcfl = rcfl > 0.9f;
                if (lavl || lcfn || lcfl) sv.nwarn += 1;
                if ((lavl || lcfn || lcfl) && sv.nwarn <= 10) {
                    auto warn = [&](const char* line, double v) {
                        zelfprintf(stderr, "\n\nWarning in DASKR\n\n");
                        zelfprintf(stderr, "poor iterative algorithm performance At t=%g\n", sv.tn);
                        zelfprintf(stderr, line, v);
                    };
                    if (lavl) warn("Average number of line iteration = %g.\n", avlin);
                    if (lcfn) warn("Nonlinear convergence failure rate = %g.\n", rcfn);
                    if (lcfl) warn("Linear convergence failure rate = %g.\n", rcfl);
                }
            }
        }
        // The weights are rebuilt from PHI's column 0, the current solution. A non-positive weight
        // ends the integration with IDID -3.
        if (Weights(c, sv, phi) != 0) {
            *idid = -3;
            ErrorExit(c, sv);
            return;
        }
        const double rr = ddwnrm_(neq, phi, wt) * 100.0 * sv.uround;
        // rr above 1 means the tolerances ask for more than the precision allows. The tolerances
        // are scaled up by rr in place, for example tripled when rr is 3, so that the caller can
        // retry with the values returned, and IDID is -2.
        if (rr > 1.0) {
            const int count = info[1] == 1 ? n : 1;
            for (int i = 0; i < count; ++i) {
                rtol[i] = rr * rtol[i];
                atol[i] = rr * atol[i];
            }
            *idid = -2;
            ErrorExit(c, sv);
            return;
        }
        sv.hmin = 4.0 * sv.uround * std::max(std::fabs(sv.tn), std::fabs(*tout));
        limitByHmax(&sv.h);

        // These are copies: ddstp_ receives pointers, and the copies keep it from changing
        // INFO(15) and INFO(12).
        int jflg = info[14], ntype = info[11];
        ddstp_(system, &sv.tn, y, yprime, neq, jac, psol, &sv.h, wt, vt, &info[0], idid, rpar, ipar, phi, savr,
               delta, e, wm, iwork, &c.RW(LALPHA), &c.RW(LBETA), &c.RW(LGAMMA), c.psi(), &c.RW(LSIGMA), &c.RW(LCJ),
               &c.RW(LCJOLD), &c.RW(LHOLD), &c.RW(LS), &sv.hmin, &sv.uround, &c.RW(LEPLI), &c.RW(LSQRN),
               &c.RW(LRSQRN), &c.RW(LEPCON), &c.IW(LPHASE), &c.IW(LJCALC), &jflg, &c.IW(LK), &c.IW(LKOLD),
               &c.IW(LNS), &nonneg, &ntype, nls, &sv.tdisc, stepmin, stepmax, ordercount, tout, tdiscl, ydiscl,
               ypdiscl, id);
        if (*idid < 0) {
            ErrorExit(c, sv);
            return;
        }
        // Wall-clock pacing runs after each accepted step and before the stop request is examined.
        SyncVarStepSolverWithWallClock(sv.tn);
        if (IntegrationStopRequested(system)) {
            // The stop exit, as DASSL's: a discontinuity within TOUT at once
            // (T = TDISC, the time of the states just past it), one beyond
            // TOUT deferred; the states at TOUT when the step reached it
            // (IDID 3), else those of TN (IDID 1).  The next call with
            // INFO(1) = -1 stops the run.
            if (*idid == 4) {
                if ((*tout - sv.tdisc) * sv.h >= 0.0) {
                    sv.tn = sv.tdisc;
                    *t = sv.tdisc;
                } else {
                    sv.pendingDisc = 1;
                    *idid = 1;
                }
            }
            if (*idid != 4) {
                if ((sv.tn - *tout) * sv.h >= 0.0) {
                    Interp(c, sv, *tout, y, yprime);
                    *t = *tout;
                    *idid = 3;
                } else {
                    *t = sv.tn;
                    *idid = 1;
                }
            }
            c.RW(LTN) = sv.tn;
            c.RW(LH) = sv.h;
            c.INFO(1) = -1;
            return;
        }
        // IDID 4 from ddstp_ means a discontinuity at tdisc was located. If it lies within TOUT,
        // the call returns at tdisc. Otherwise it is deferred, reported as an ordinary step, and
        // handed out by the continuation branch once a later TOUT reaches it.
        if (*idid == 4) {
            if ((*tout - sv.tdisc) * sv.h >= 0.0) {
                sv.tn = sv.tdisc;
                *t = sv.tdisc;
                return;
            }
            sv.pendingDisc = 1;
            *idid = 1;
        }
        // Job 3 checks for roots within the step just taken. A root is returned at RW(LT0) with
        // IDID 5, before the stop tests.
        if (*nrt > 0) {
            int job = 3, irt = 0;
            drchek_(&job, rt, nrt, neq, &sv.tn, tout, y, yprime, phi, c.psi(), &c.IW(LKOLD), r0, r1, rx, jroot,
                    &irt, &sv.uround, &info[2], rwork, iwork, rpar, ipar);
            if (irt == 1) {
                c.IW(LIRFND) = 1;
                *idid = 5;
                *t = c.RW(LT0);
                StoreReturn(c, sv);
                return;
            }
        }
        // Stop tests.
        const double tn = sv.tn;
        // The tests run in order: TOUT reached, then TSTOP within rounding, then one-step mode
        // returning TN. Failing all three, the loop takes another step, shortening it first if it
        // would cross TSTOP.
        const bool reachedTout = (tn - *tout) * sv.h >= 0.0;
        const bool nearTstop =
            info[3] == 1 && std::fabs(tn - sv.tstop) <= 100.0 * sv.uround * (std::fabs(tn) + std::fabs(sv.h));
        if (reachedTout) {
            Interp(c, sv, *tout, y, yprime);
            *t = *tout;
            *idid = 3;
        } else if (nearTstop) {
            Interp(c, sv, sv.tstop, y, yprime);
            *t = sv.tstop;
            *idid = 2;
        } else if (info[2] == 1) {
            *t = tn;
            *idid = 1;
        } else {
            if (info[3] == 1 && (tn + sv.h - sv.tstop) * sv.h > 0.0) sv.h = sv.tstop - tn;
            continue;
        }
        // The answers above are all interpolated or taken from TN. Storing TN, T and H lets the
        // next call resume from them.
        StoreReturn(c, sv);
        return;
    }
}

}  // extern "C"
