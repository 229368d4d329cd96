// ESSBATCA01: equivalent-circuit battery cell.  The initialiser checks the
// parameters, sets up the characteristics and the initial voltage; the run
// function computes the outputs, the state derivatives and the heat flow
// rate at the thermal port in every evaluation.
#include <cmath>
#include <cstdio>

#include "ess_api.h"
#include "essbatca01_layout.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/finite_check.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

using namespace essbat;

namespace {

// first must be a format string taking the model name and then the instance number. The process
// then exits with status 1.
[[noreturn]] void Stop(int32_t inst, const char* first) {
    zelfprintf(stderr, first, kName, inst);
    zelfprintf(stderr, "Terminating the program.\n");
    ZelExit(1);
}

// ---- parameter checks of the initialiser ----

constexpr int kRealParams = 66;   // real parameters of one instance

// level is 0 for nothing, 1 for a warning and 2 for a fatal error. A call only ever raises it, so
// a later warning cannot downgrade an earlier fatal error.
struct Checker {
    int level = 0;
    void Fail(bool bad, const char* message, int raise = 2) {
        if (!bad) return;
        // The message is passed as an argument to "%s", not as the format, so a percent sign in
        // the text is printed as it is.
        zelfprintf(stderr, "%s", message);
        if (raise > level) level = raise;
    }
    // Raise 0 never exceeds the level, so Print only reports and never changes the outcome.
    void Print(bool bad, const char* message) { Fail(bad, message, 0); }
};

struct IntRange {
    int hi;
    const char* message;
};

// Entries follow the order of the integer-setting enum in the layout header, one per setting.
// Every setting's lower bound is 1, and the check at the end of CheckParameters uses hi as the
// upper bound.
const IntRange kIntRanges[kIntCount] = {
    {2, "\nenable resizing must be in range [1..2].\n"},
    {2, "\nfaradic efficiency modeling must be in range [1..2].\n"},
    {3, "\nentropic coefficient modeling must be in range [1..3].\n"},
    {2, "\nhysteresis modeling must be in range [1..2].\n"},
    {2, "\ncharge/discharge ohmic resistance modeling must be in range [1..2].\n"},
    {3, "\ncharge transfer modeling must be in range [1..3].\n"},
    {4, "\ndiffusion modeling must be in range [1..4].\n"},
    {100000, "\nnumber of diffusion lumped states must be in range [1..100000].\n"},
    {2, "\nheat flow calculation must be in range [1..2].\n"},
    {2, "\nthermal runaway modeling must be in range [1..2].\n"},
    {4, "\naging modeling must be in range [1..4].\n"},
    {3, "\naging influence must be in range [1..3].\n"},
    {2, "\ncapacity aging with SOHc must be in range [1..2].\n"},
    {2, "\nresistance aging with SOHr must be in range [1..2].\n"},
    {2, "\ncurrent filtering for aging computation must be in range [1..2].\n"},
    {2, "\nresistance aging modeling must be in range [1..2].\n"},
    {2, "\ncycle aging side reaction modeling must be in range [1..2].\n"},
    {3, "\ncheck operating range must be in range [1..3].\n"},
    {2, "\nscope of operating range limits must be in range [1..2].\n"},
    {2, "\nfiltering method must be in range [1..2].\n"},
    {2, "\ncharge/discharge transition type must be in range [1..2].\n"},
    {2, "\ninput voltage initialization must be in range [1..2].\n"},
    {2, "\ninterpolation type must be in range [1..2].\n"},
    {2, "\nopen circuit voltage linear data out of range mode with respect to state of charge must be in range "
        "[1..2].\n"},
    {2, "\nother datafile linear data out of range mode must be in range [1..2].\n"},
    {2, "\ndiscontinuity handling must be in range [1..2].\n"},
    {2, "\ncubic data out of range mode must be in range [1..2].\n"},
};

// Pointers to the initial runaway states as handed to the initialiser. Any of them may be null.
struct RunawayInit {
    double* xpos;
    double* xneg;
    double* xsei;
    double* zsei;
    double* xelec;
    double* n[5];  // npos, nneg, nsei, nelec, nvent
    double* ventstate;
};

// A null state reads as 0. For example, a null xpos prints the ]0, 1] message and a null zsei the
// strictly-positive one. Both are reports only.
double Val(const double* p) { return p ? *p : 0.0; }

// Most checks here are Print, which reports without stopping. Only the Fail lines for the ambient
// pressure, headspace volume, vent area, molar mass and gamma raise the level to fatal.
void CheckRunaway(Checker& c, const double* rp, const RunawayInit& s) {
    c.Print(rp[8] < 0, "positive decomposition - frequency factor must be positive.\n");
    c.Print(rp[10] < 0, "SEI stabilization - frequency factor must be positive.\n");
    c.Print(rp[11] < 0, "electrolyte decomposition - frequency factor must be positive.\n");
    c.Print(rp[12] < 0, "self-discharge - frequency factor must be positive.\n");
    static const char* const energy[5] = {
        "positive decomposition - activation energy must be positive.\n",
        "negative decomposition - activation energy must be positive.\n",
        "SEI stabilization - activation energy must be positive.\n",
        "electrolyte decomposition - activation energy must be positive.\n",
        "self-discharge - activation energy must be positive.\n"};
    for (int k = 0; k < 5; ++k) c.Print(rp[13 + k] < 0, energy[k]);
    static const char* const order[4] = {
        "positive decomposition - reaction order must be positive.\n",
        "negative decomposition - reaction order must be positive.\n",
        "SEI stabilization - reaction order must be positive.\n",
        "electrolyte decomposition - reaction order must be positive.\n"};
    for (int k = 0; k < 4; ++k) c.Print(rp[18 + k] < 0, order[k]);
    c.Print(rp[22] < 0, "positive active material mass must be positive.\n");
    c.Print(rp[23] < 0, "negative active material mass must be positive.\n");
    c.Print(rp[24] <= 0, "reference SEI thickness coefficient must be strictly positive.\n");
    c.Print(rp[25] < 0, "electrolyte mass must be positive.\n");
    static const char* const gas[4] = {
        "positive decomposition - gas amount released per active material mass must be positive.\n",
        "negative decomposition - gas amount released per carbon mass must be positive.\n",
        "SEI stabilization - gas amount released by per carbon mass must be positive.\n",
        "electrolyte decomposition - gas amount released per electrolyte mass must be positive.\n"};
    for (int k = 0; k < 4; ++k) c.Print(rp[26 + k] < 0, gas[k]);
    // The venting law divides by the ambient pressure, the headspace volume,
    // the gas molar mass and gamma - 1, and a non-positive vent area reverses
    // the flow: those are fatal.
    c.Print(rp[30] < 0, "ambient pressure must be positive.\n");
    // A negative ambient pressure prints both messages. Exactly zero prints only this fatal one.
    c.Fail(rp[30] <= 0, "ambient pressure must be strictly positive.\n");
    c.Print(rp[31] < 0, "internal pressure before gas release must be positive.\n");
    c.Print(rp[32] < 0, "vent burst pressure must be positive.\n");
    c.Fail(rp[33] <= 0, "cell headspace volume must be strictly positive.\n");
    c.Fail(rp[34] <= 0, "vent area must be strictly positive.\n");
    c.Fail(rp[35] <= 0, "formed gas molar mass must be strictly positive.\n");
    c.Print(rp[36] <= 0, "formed gas heat capacity ratio must be strictly positive.\n");
    // gamma = 0.5 prints only this fatal message. gamma <= 0 also prints the previous one.
    c.Fail(rp[36] <= 1, "formed gas heat capacity ratio must be greater than 1.\n");
    c.Print(rp[37] <= 0, "residual capacity fraction after positive decomposition must be strictly positive.\n");
    // An x0 of exactly 1 is accepted here. The run function gives it a separate step law for the
    // residual capacity fraction.
    c.Print(rp[38] <= 0 || rp[38] > 1,
            "positive electrode decomposition reaction advancement before thermal runaway must be in ]0, 1].\n");
    const double xpos = Val(s.xpos), xneg = Val(s.xneg), xsei = Val(s.xsei), zsei = Val(s.zsei), xel = Val(s.xelec);
    c.Print(xpos <= 0 || xpos > 1, "initial positive electrode decomposition reaction advancement must be in ]0, 1].\n");
    c.Print(xneg < 0 || xneg >= 1, "initial negative electrode insertion rate must be in [0, 1[.\n");
    c.Print(xsei < 0 || xsei >= 1, "initial fraction of metastable SEI must be in [0, 1[.\n");
    c.Print(zsei <= 0, "initial SEI thickness coefficient must be strictly positive.\n");
    c.Print(xel < 0 || xel > 1, "initial reduced to oxidized electrolyte ratio must be in [0, 1].\n");
    static const char* const amounts[5] = {
        "initial gas amount released by positive decomposition must be positive.\n",
        "initial gas amount released by negative decomposition must be positive.\n",
        "initial gas amount released by SEI stabilization must be positive.\n",
        "initial gas amount released by electrolyte decomposition must be positive.\n",
        "initial gas amount ejected through the vent must be positive.\n"};
    // The order npos, nneg, nsei, nelec, nvent of RunawayInit::n matches the order of these
    // messages.
    for (int k = 0; k < 5; ++k) c.Print(Val(s.n[k]) < 0, amounts[k]);
    const double vent = Val(s.ventstate);
    // The check uses exact comparison because the venting law treats the state as a latch that is
    // either 0 or 1.
    c.Print(vent != 0.0 && vent != 1.0, "vent state must be 0 or 1.\n");
}

// Each check runs only under the settings that use its parameter, so an unused real parameter may
// hold any value.
void CheckParameters(Checker& c, const double* rp, const int32_t* ip, const RunawayInit& tr) {
    const bool runaway = ip[kRunaway] == 2;
    const int ageing = ip[kAgeing], influence = ip[kInfluence];
    const bool ct = ip[kChargeTransfer] != 1, diffusion = ip[kDiffusion] != 1;
    // rp[57] is the bound that the run function applies to the port temperature when runaway is
    // on.
    c.Fail(runaway && rp[57] < -273.15, "maximum temperature for extrapolation must be higher than -273.15 degC\n");
    c.Fail(rp[1] <= 0, "cell capacity must be strictly positive\n");
    // The minimum transition current is needed only with transition type 2, and only if faradic
    // efficiency, hysteresis or charge/discharge ohmic resistance is modelled.
    c.Fail(ip[kTransition] == 2 && (ip[kFaradeff] == 2 || ip[kHysteresis] == 2 || ip[kOhmicCD] == 2) && rp[58] <= 0,
           "minimum current for full charge/discharge transition must be strictly positive\n");
    c.Fail(ip[kHysteresis] == 2 && rp[2] <= 0,
           "state of charge variation for full charge/discharge open circuit voltage transition (hysteresis width) "
           "must be strictly positive\n");
    c.Fail(ip[kEntropic] == 2 && rp[3] < -273.15,
           "reference temperature for open circuit voltage must be higher than -273.15 degC\n");
    // The filter time constant matters only for ageing modes 3 and 4 with current filtering on.
    c.Fail((ageing == 3 || ageing == 4) && ip[kCurrentFilter] == 2 && rp[39] <= 0,
           "current filtering time constant must be strictly positive\n");
    c.Fail(ageing == 2 && influence != 2 && (rp[40] < 0 || rp[40] > 100),
           "static capacity state of health must be in range [0, 100]\n");
    c.Fail(ageing == 2 && influence != 1 && (rp[41] < 0 || rp[41] > 100),
           "static resistance state of health must be in range [0, 100]\n");
    const bool ratios = ageing == 2 || ageing == 3;
    // Ageing 2 and 3 share the end-of-life ratios. An influence of 2 skips the capacity checks and
    // an influence of 1 skips the resistance checks.
    c.Fail(ratios && influence != 2 && ip[kSohcSetting] == 1 && (rp[42] < 0 || rp[42] > 100),
           "end of life capacity ratio must be in range [0, 100]\n");
    if (ratios && influence != 1 && ip[kSohrSetting] == 1) {
        // One entry per resistance kind. used leaves out the charge-transfer or diffusion ratio
        // when that law is off.
        struct Eol {
            bool used;
            double value;
            const char* strict;
            const char* above;
        };
        const Eol eols[3] = {
            {true, rp[43], "end of life ohmic resistance ratio must be strictly positive\n",
             "end of life ohmic resistance ratio should be greater than 100\n"},
            {ct, rp[44], "end of life charge transfer resistance ratio must be strictly positive\n",
             "end of life charge transfer resistance ratio should be greater than 100\n"},
            {diffusion, rp[45], "end of life diffusion resistance ratio must be strictly positive\n",
             "end of life diffusion resistance ratio should be greater than 100\n"},
        };
        for (const Eol& e : eols) {
            if (!e.used) continue;
            c.Fail(e.value <= 0, e.strict);
            // Warning level only. For example, 50 prints the warning and level 1 results. -1
            // prints both messages and the result is fatal.
            c.Fail(e.value <= 100, e.above, 1);
        }
    }
    if (ageing == 4) {
        c.Fail(rp[46] <= 0, "minimum C-rate for full cycle aging must be strictly positive\n");
        c.Fail(rp[47] <= 0, "cycle aging Arrhenius mechanism activation energy must be strictly positive\n");
        c.Fail(rp[48] <= 0, "cycle aging Arrhenius mechanism acceleration coefficient must be strictly positive\n");
        c.Fail(rp[49] <= 0, "cycle aging Arrhenius mechanism time exponent must be strictly positive\n");
        if (ip[kResAgeing] == 2) {
            c.Fail(rp[50] <= 0, "resistance calendar aging coefficient must be strictly positive\n");
            c.Fail(rp[51] <= 0, "resistance calendar aging exponent must be strictly positive\n");
            c.Fail(rp[52] <= 0, "resistance cycle aging coefficient must be strictly positive\n");
            c.Fail(rp[53] <= 0, "resistance cycle aging exponent must be strictly positive\n");
        }
        if (ip[kSideReaction] == 2) {
            c.Fail(rp[65] <= 0, "minimum capacity loss for aging calculation must be strictly positive\n");
            // Resistance ageing and the side reaction exclude each other, but only under ageing
            // mode 4.
            c.Fail(ip[kResAgeing] == 2,
                   "resistance aging modeling and cycle aging side reaction can't be activated simultaneously\n");
        }
    }
    if (runaway) CheckRunaway(c, rp, tr);
    c.Fail(ip[kResize] == 2 && rp[54] <= 0, "resized cell capacity must be strictly positive\n");
    c.Fail(ip[kFilterMethod] == 1 && rp[55] <= 0, "voltage filtering time constant must be strictly positive\n");
    c.Fail(ip[kFilterMethod] == 2 && rp[56] <= 0, "filtering capacitance must be strictly positive\n");
    if (ip[kCheckRange] != 1) {
        c.Fail(rp[61] < -273.15, "low temperature limit must be higher than -273.15 degC\n");
        // Equal limits are fatal as well: each range must have a strictly higher upper bound.
        c.Fail(rp[62] <= rp[61], "high temperature limit must be higher than low temperature limit\n");
        c.Fail(rp[60] <= rp[59], "high state of charge limit must be higher than low state of charge limit\n");
    }
    c.Fail(rp[63] <= 0, "minimum admissible resistance must be strictly positive\n");
    c.Fail((ip[kChargeTransfer] == 3 || diffusion) && rp[64] <= 0,
           "minimum admissible capacitance must be strictly positive\n");
    // The setting ranges are checked last, after checks that already branched on those settings.
    // Their messages therefore come after any parameter messages.
    for (int k = 0; k < kIntCount; ++k) c.Fail(ip[k] < 1 || ip[k] > kIntRanges[k].hi, kIntRanges[k].message);
}

}  // namespace

extern "C" {

// Order: validate everything, initialise the characteristics that the settings select, then set
// the initial voltage U when initnec_() allows it.
void essbatca01in_(int32_t* n, double* rp, int32_t* ip, char** tp, int32_t* is, double* soc, double* U,
                   double* /*Ifilt*/, double* xhyst, double* xpos, double* xneg, double* xsei, double* zsei,
                   double* xelec, double* npos, double* nneg, double* nsei, double* nelec, double* nvent,
                   double* ventstate, double* /*sohc*/, double* /*sohr*/, double* /*Qloss*/, double* /*rgain*/,
                   double* deltaUct, double* deltaUdiff, void*, void*, void*, void*) {
    const int32_t inst = *n;
    Checker c;
    const RunawayInit tr{xpos, xneg, xsei, zsei, xelec, {npos, nneg, nsei, nelec, nvent}, ventstate};
    // A nonzero result from ZelRefuseNonFinite makes the run fatal. The checks still run, so all
    // their messages are printed first.
    if (ZelRefuseNonFinite(rp, kRealParams)) c.level = 2;
    CheckParameters(c, rp, ip, tr);
    const int32_t N = ip[kN];
    // The sum is computed in long. N = -24, for example, gives -48 + 47 = -1 and is fatal.
    if (2L * N + kStoreBase < 0) {
        zelfprintf(stderr, "Size of integer store array must be positive.\n");
        c.level = 2;
    }
    // Messages come only after every check. A warning lets the initialisation go on.
    if (c.level == 1) zelfprintf(stderr, "\nWarning in %s instance %d.\n", kName, inst);
    if (c.level == 2) Stop(inst, "\nFatal error in %s instance %d.\n");

    // H shifts the text indices by 2H. With diffusion 2 and N = 3, h2 = 4 and the calendar
    // pre-exponential text is tp[31]. In any other diffusion mode h2 = -2 and it is tp[25].
    const int32_t H = ip[kDiffusion] == 2 ? N - 1 : -1;
    const int32_t h2 = 2 * H;
    // The layout's store-slot enum values are offsets from here. For example, with N = 3, kCtR is
    // is[33].
    int32_t* s2n = is + 2 * N;  // slots that follow the diffusion slots
    const int32_t interp = ip[kInterp], socMode = ip[kSocMode], other = ip[kOtherMode];
    const int32_t disc = ip[kDiscHandling], cubic = ip[kCubicMode];
    const int ageing = ip[kAgeing];

    // Each initialisation runs only while all earlier ones succeeded. The first failure skips the
    // rest and terminates below.
    bool ok = true;
    // The calendar texts by their names: 27+2H pre-exponential factor, 28+2H
    // activation energy, 29+2H time exponent.
    if (ageing == 4)
        ok = QTN_ESS_DynAgingInit2_(&is[8], tp[27 + h2], &is[10], tp[28 + h2], &is[9], tp[29 + h2], &is[7],
                                    tp[26 + h2], ip[kSideReaction], &s2n[kSideSlots], tp[30 + h2],
                                    &s2n[kSideSlots + 1], tp[31 + h2], &s2n[kSideSlots + 2], tp[32 + h2],
                                    &s2n[kSideSlots + 3], tp[33 + h2], interp, other, disc, cubic);
    if (ok && (ageing == 2 || ageing == 3))
        ok = ESSInit_C_and_R_aging_ratios2_(ageing, ip[kInfluence], ip[kSohcSetting], ip[kSohrSetting], tp[20 + h2],
                                            tp[21 + h2], tp[22 + h2], tp[23 + h2], tp[24 + h2], tp[25 + h2], interp,
                                            other, disc, cubic, &is[1], &is[2], &is[3], &is[4], &is[5], &is[6]);
    if (ok && ip[kFaradeff] == 2) ok = ESSInitfaradeff_(2, tp[0], interp, other, disc, cubic, &is[11]);
    if (ok)
        ok = ESSInitOCV3_(ip[kHysteresis], ip[kEntropic], tp[1], tp[2], tp[3], tp[7], tp[4], tp[5], tp[6], interp,
                          other, socMode, disc, cubic, &is[12], &is[13], &is[14], &is[15], &is[16], &is[17], &is[18]);
    if (ok)
        ok = ESSInitOhmicR2_(ip[kOhmicCD], tp[8], tp[9], tp[10], interp, other, disc, cubic, &is[19], &is[20],
                             &is[21]);
    if (ok && ip[kChargeTransfer] != 1)
        ok = ESSInitChargeTransfer2_(ip[kChargeTransfer], tp[11], tp[12], interp, other, disc, cubic, &s2n[kCtR],
                                     &s2n[kCtC]);
    if (ok && ip[kDiffusion] != 1)
        ok = ESSInitDiffusion3_(ip[kDiffusion], N, tp[13], tp[14], tp[15], tp[16], tp[17], &tp[18], &tp[18 + N],
                                interp, other, disc, cubic, &is[22], &is[23], &is[24], &is[25], &is[26], &is[27],
                                &is[27 + N]);
    if (ok && ip[kCheckRange] != 1) {
        ok = ESSInitLimits_(tp[35 + h2], tp[34 + h2], tp[37 + h2], tp[36 + h2], interp, other, disc, cubic,
                            &s2n[kIHigh], &s2n[kILow], &s2n[kUHigh], &s2n[kULow]);
        // These eight flags are the ones ESSLimits2_ receives in the run function. They start at
        // 0.
        for (int k = 0; k < 8; ++k) s2n[kFlags + k] = 0;
    }
    if (!ok) Stop(inst, "Error in %s instance %d.\n");

    // When initnec_() returns 0, the characteristics are set up but U is left as given.
    if (!initnec_()) return;
    // Voltage initialisation mode 2 takes U directly from rp[0], with no OCV evaluation.
    if (ip[kVoltageInit] == 2) {
        *U = rp[0];
        return;
    }
    // The OCV is evaluated at 25 degC, zero current, zero capacity and zero efficiency. The
    // hysteresis state reads as 0 when it is null.
    double T = 25.0, I = 0.0, Q = 0.0, eff = 0.0, x = xhyst ? *xhyst : 0.0;
    double dx = 0.0, ocv = 0.0, ocvc = 0.0, ocvd = 0.0, dUdT = 0.0, ocveq = 0.0;
    if (!ESSOCV3_(ip[kHysteresis], ip[kEntropic], ip[kTransition], &rp[58], &rp[2], &rp[3], soc, &T, &I, &x, &Q, &eff,
                  &is[12], &is[13], &is[14], &is[15], &is[16], &is[17], &is[18], &is[0], &dx, &ocv, &ocvc, &ocvd,
                  &dUdT, &ocveq))
        Stop(inst, "Error in %s instance %d in initialization of input voltage\n");
    // Same rule as in the run function's first evaluation. For example, an ocv of 3.7 with
    // deltaUct 0.01 and diffusion drops 0.02 and 0.03 gives U = 3.64.
    double u = ocv;
    if (ip[kChargeTransfer] == 3 && deltaUct) u -= *deltaUct;
    if (ip[kDiffusion] != 1 && deltaUdiff)
        for (int32_t i = 0; i < N; ++i) u -= deltaUdiff[i];
    *U = u;
}

}  // extern "C"
