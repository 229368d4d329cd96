// Battery library: ageing laws.  Capacity and resistance ratios from a state
// of health (static or integrated from characteristic rates) and the dynamic
// capacity-loss law (calendar, cycle and side-reaction terms).
#include <cmath>
#include <cstdio>

#include "ess_api.h"
#include "ess_internal.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"

using namespace ess;

namespace {

// Rate characteristics are in %/week; dividing by minus this turns them into a per-second decrease
// of the state of health.
constexpr double kSecondsPerWeek = 604800.0;
// Gas constant in J/(mol K), used with the temperature in kelvin in the Arrhenius terms.
constexpr double kGas = 8.314;

// Linear ageing towards the end-of-life ratio: 100 at soh 100, eol at soh 0.
double LinearRatio(double soh, double eol) { return soh + eol - soh * eol / 100.0; }

}  // namespace

extern "C" {

// Creates only the objects the settings call for. Ageing 2 or 3 needs the ratio tables (setting
// 2), and ageing 3 also the rate tables. Influence 2 skips the capacity side and influence 1 the
// resistance side. The first failed creation returns 0 and the later ones are not attempted.
int32_t ESSInit_C_and_R_aging_ratios2_(int32_t ageing, int32_t influence, int32_t sohcSetting, int32_t sohrSetting,
                                       const char* ratioQ, const char* ratioRohm, const char* ratioRct,
                                       const char* ratioRdiff, const char* rateC, const char* rateR, int32_t interp,
                                       int32_t linMode, int32_t discHandling, int32_t cubicMode, int32_t* s1,
                                       int32_t* s2, int32_t* s3, int32_t* s4, int32_t* s5, int32_t* s6) {
    const InterpSettings s{interp, linMode, discHandling, cubicMode, 0};
    const bool ratios = ageing == 2 || ageing == 3;
    if (ratios && influence != 2 && sohcSetting == 2 &&
        !CreateInto(s1, ratioQ, kSohc, "%", s, "\nError in strinit: initialization of capacity ratio.\n"))
        return 0;
    // The three resistance ratios share the SOHr input, and the || chain stops at the first
    // failure.
    if (ratios && influence != 1 && sohrSetting == 2 &&
        (!CreateInto(s2, ratioRohm, kSohr, "%", s, "\nError in strinit: initialization of ohmic resistance ratio.\n") ||
         !CreateInto(s3, ratioRct, kSohr, "%", s,
                     "\nError in strinit: initialization of charge transfer resistance ratio.\n") ||
         !CreateInto(s4, ratioRdiff, kSohr, "%", s,
                     "\nError in strinit: initialization of diffusion resistance ratio.\n")))
        return 0;
    if (ageing == 3 && influence != 2 &&
        !CreateInto(s5, rateC, kRateC, "%/week", s,
                    "\nError in strinit: initialization of capacity aging rate (derivative of SOHc).\n"))
        return 0;
    if (ageing == 3 && influence != 1 && !CreateInto(s6, rateR, kRateR, "%/week", s, "")) return 0;
    return 1;
}

// The ratios start at 100 on every call, so a side excluded by influence, or an ageing other than
// 2 or 3, reports no change.
int32_t ESS_C_and_R_aging_ratios2_(int32_t ageing, int32_t influence, int32_t sohcSetting, int32_t sohrSetting,
                                   double* tau, double* Ifilt, double* dIfilt, double* soc, double* I, double* T,
                                   double* sohc, double* sohr, double* eolQ, double* eolRohm, double* eolRct,
                                   double* eolRdiff, int32_t* s1, int32_t* s2, int32_t* s3, int32_t* s4, int32_t* s5,
                                   int32_t* s6, double* dsohc, double* dsohr, double* ratioQ, double* ratioRohm,
                                   double* ratioRct, double* ratioRdiff, double* dsohcvar, double* dsohrvar) {
    *ratioQ = *ratioRohm = *ratioRct = *ratioRdiff = 100.0;
    if (ageing == 3) {
        *dIfilt = (*I - *Ifilt) / *tau;
        if (influence != 2) {
            double x[4] = {*soc, *Ifilt, *T, *sohc};
            // For example, a rate of 0.1 %/week gives dsohc = -0.1 / 604800, about -1.65e-7 % per
            // second.
            if (!Eval(s5, x, dsohcvar, "\nError in evaluation of capacity aging rate (derivative of SOHc).\n")) return 0;
            *dsohc = *dsohcvar / -kSecondsPerWeek;
        }
        if (influence != 1) {
            double x[4] = {*soc, *Ifilt, *T, *sohr};
            if (!Eval(s6, x, dsohrvar, "\nError in evaluation of resistance aging rate (derivative of SOHr).\n")) return 0;
            *dsohr = *dsohrvar / -kSecondsPerWeek;
        }
    }
    // The derivatives of ageing 3 are already set; the ratios below apply to ageing 2 and 3 only.
    if (ageing != 2 && ageing != 3) return 1;
    if (influence != 2) {
        // Setting 1 is linear in soh: 100 at soh 100 and the end-of-life ratio at soh 0. Soh 50
        // with eol 80 gives 50 + 80 - 40 = 90.
        if (sohcSetting == 1) {
            *ratioQ = LinearRatio(*sohc, *eolQ);
        } else if (sohcSetting == 2) {
            if (!Eval(s1, sohc, ratioQ, "\nError in evaluation of capacity ratio.\n")) return 0;
        } else {
            zelfprintf(stderr, "\ncapacity aging with SOHc (sohcsetting) must be in [1,2].\n");
            zelfprintf(stderr, "\nError in evaluation of capacity ratio.\n");
            return 0;
        }
        // The failing condition is written !(x > 0) so that a NaN ratio fails as well.
        if (!CheckRange(!(*ratioQ > 0.0), "\ncapacity ratio must be strictly positive.\n")) return 0;
    }
    if (influence != 1) {
        // Each resistance uses its own end-of-life ratio with the same sohr; sohr 50 and eolRohm
        // 200 give 150.
        if (sohrSetting == 1) {
            *ratioRohm = LinearRatio(*sohr, *eolRohm);
            *ratioRct = LinearRatio(*sohr, *eolRct);
            *ratioRdiff = LinearRatio(*sohr, *eolRdiff);
        } else if (sohrSetting == 2) {
            if (!Eval(s2, sohr, ratioRohm, "\nError in evaluation of ohmic resistance ratio.\n") ||
                !Eval(s3, sohr, ratioRct, "\nError in evaluation of charge transfer resistance ratio.\n") ||
                !Eval(s4, sohr, ratioRdiff, "\nError in evaluation of diffusion resistance ratio.\n"))
                return 0;
        } else {
            // Unlike the capacity branch, only the setting message is printed here.
            zelfprintf(stderr, "\nresistance aging with SOHr (sohrsetting) must be in [1,2].\n");
            return 0;
        }
        // All three resistance ratios must be strictly positive, and the first failure returns 0.
        if (!CheckRange(!(*ratioRohm > 0.0), "\nohmic resistance ratio must be strictly positive.\n") ||
            !CheckRange(!(*ratioRct > 0.0), "\ncharge transfer resistance ratio must be strictly positive.\n") ||
            !CheckRange(!(*ratioRdiff > 0.0), "\ndiffusion resistance ratio must be strictly positive.\n"))
            return 0;
    }
    return 1;
}

// Always creates the calendar factor, activation energy and time exponent over soc, and the cycle
// factor over current. The four side-reaction objects follow only when sideReaction is 2. Creation
// stops at the first failure.
int32_t QTN_ESS_DynAgingInit2_(int32_t* s8, const char* bcal, int32_t* s10, const char* eacal, int32_t* s9,
                               const char* zcal, int32_t* s7, const char* bcyc, int32_t sideReaction, int32_t* sSR0,
                               const char* bcycSR, int32_t* sSR1, const char* alphaSR, int32_t* sSR2,
                               const char* betaSR, int32_t* sSR3, const char* zSR, int32_t interp, int32_t linMode,
                               int32_t discHandling, int32_t cubicMode) {
    const InterpSettings s{interp, linMode, discHandling, cubicMode, 0};
    if (!CreateInto(s8, bcal, kSoc, "null", s,
                    "\nError in strinitu initialization of calendar aging pre-exponential factor table or expression.\n",
                    false, 1) ||
        !CreateInto(s10, eacal, kSoc, "null", s,
                    "\nError in strinitu initialization of calendar aging activation energy table or expression.\n",
                    false, 1) ||
        !CreateInto(s9, zcal, kSoc, "null", s,
                    "\nError in strinitu initialization of calendar aging time exponent table or expression.\n", false,
                    1) ||
        !CreateInto(s7, bcyc, kCurrent, "null", s,
                    "\nError in strinitu initialization of cycle aging Arrhenius mechanism pre-exponential factor "
                    "table or expression.\n",
                    false, 1))
        return 0;
    if (sideReaction != 2) return 1;
    return CreateInto(sSR0, bcycSR, kTemp, "null", s,
                      "\nError in strinitu initialization of cycle aging side reaction pre-power factor table or "
                      "expression.\n",
                      false, 1) &&
           CreateInto(sSR1, alphaSR, kSoc, "null", s,
                      "\nError in strinitu initialization of cycle aging side reaction acceleration coefficient "
                      "table or expression.\n",
                      false, 1) &&
           CreateInto(sSR2, betaSR, kSoc, "null", s,
                      "\nError in strinitu initialization of cycle aging side reaction power exponent table or "
                      "expression.\n",
                      false, 1) &&
           CreateInto(sSR3, zSR, kCurrent, "null", s,
                      "\nError in strinitu initialization of cycle aging side reaction time exponent table or "
                      "expression.\n",
                      false, 1);
}

int32_t QTN_ESS_DynAging3_(double* Q, double* Qloss, double* dQloss, double* crateMin, double* qlossMin, double* I,
                           double* Ifilt, double* dIfilt, double* tau, double* T, double* soc, int32_t* s8,
                           double* Bcal, int32_t* s10, double* Eacal, int32_t* s9, double* zcal, int32_t* s7,
                           double* BcycA, double* EaCyc, double* alphaCyc, double* zCyc, int32_t* sideReaction,
                           int32_t* sSR0, double* BcycSR, int32_t* sSR1, double* alphacycSR, int32_t* sSR2,
                           double* betacycSR, int32_t* sSR3, double* zcycSR, int32_t* resistanceAgeing,
                           double* drgain, double* aCal, double* bCal, double* aCyc, double* bCyc) {
    // Converts Celsius to kelvin for the Arrhenius exponentials.
    const double tk = *T + 273.15;
    *dIfilt = (*I - *Ifilt) / *tau;
    // Each value is evaluated and then range-checked before the next. The first failure returns 0
    // and leaves the later outputs, dQloss and drgain unwritten.
    if (!Eval(s8, soc, Bcal, "\nError in evaluation of Bcal file.\n") ||
        !CheckRange(!(*Bcal > 0.0), "\ncalendar aging pre-exponential factor must be strictly positive.\n") ||
        !Eval(s10, soc, Eacal, "\nError in evaluation of Eacal file.\n") ||
        !CheckRange(!(*Eacal > 0.0), "\ncalendar aging activation energy must be strictly positive.\n") ||
        !Eval(s9, soc, zcal, "\nError in evaluation of zcal file.\n") ||
        !CheckRange(!(*zcal > 0.0), "\ncalendar aging parameter zcal must be strictly positive.\n") ||
        !Eval(s7, Ifilt, BcycA, "\nError in evaluation of BcycA file.\n") ||
        !CheckRange(!(*BcycA > 0.0),
                    "\ncycle aging Arrhenius mechanism pre-exponential factor must be strictly positive.\n"))
        return 0;
    const bool side = *sideReaction == 2;
    // Side-reaction parameters are needed only when sideReaction is 2. The acceleration
    // coefficient may be zero; the others must be strictly positive.
    if (side &&
        (!Eval(sSR0, T, BcycSR, "\nError in evaluation of BcycSR file.\n") ||
         !CheckRange(!(*BcycSR > 0.0), "\ncycle aging side reaction pre-power factor must be strictly positive.\n") ||
         !Eval(sSR1, soc, alphacycSR, "\nError in evaluation of alphacycSR file.\n") ||
         !CheckRange(*alphacycSR < 0.0 || std::isnan(*alphacycSR),
                     "\ncycle aging side reaction acceleration coefficient must be positive.\n") ||
         !Eval(sSR2, soc, betacycSR, "\nError in evaluation of betacycSR file.\n") ||
         !CheckRange(!(*betacycSR > 0.0), "\ncycle aging side reaction power exponent must be strictly positive.\n") ||
         !Eval(sSR3, Ifilt, zcycSR, "\nError in evaluation of zcycSR file.\n") ||
         !CheckRange(!(*zcycSR > 0.0), "\ncycle aging side reaction time exponent must be strictly positive.\n")))
        return 0;

    double w;
    // w is the loss put into the power laws. A negative Qloss is replaced by qlossMin; otherwise
    // Qloss goes through sabs_ with width 2 qlossMin.
    if (*Qloss < 0.0) {
        w = *qlossMin;
    } else {
        double width = 2.0 * *qlossMin;
        w = sabs_(Qloss, &width);
    }
    const bool rAgeing = *resistanceAgeing == 2;

    // dcal is the time derivative of the calendar law Qloss = k t^zcal, written in the present
    // loss. Substituting t = (w/k)^(1/zcal) turns zcal k t^(zcal-1) into zcal k (w/k)^(1-1/zcal),
    // so no time variable is needed.
    const double k = *Bcal * std::exp(-*Eacal / (kGas * tk));
    const double dcal = *zcal * k * powESS_(w / k, 1.0 - 1.0 / *zcal);
    // Resistance gain rate by the chain rule: the derivative of aCal w^bCal is aCal bCal
    // w^(bCal-1) times dw/dt.
    const double rcal = rAgeing ? *aCal * *bCal * dcal * powESS_(w, *bCal - 1.0) : 0.0;

    // Arrhenius factor of the cycle law, in which the current term alphaCyc Ifilt/Q raises the
    // rate.
    const double kc = std::exp((*alphaCyc * *Ifilt / *Q - *EaCyc) / (kGas * tk));
    // dcyc follows the same pattern for Qloss = BcycA kc Ah^zCyc, with the charge throughput Ah
    // growing at Ifilt/3600 per second.
    const double dcyc = (*Ifilt / 3600.0) * *zCyc * powESS_(*BcycA * kc, 1.0 / *zCyc) * powESS_(w, 1.0 - 1.0 / *zCyc);
    const double rcyc = rAgeing ? *aCyc * *bCyc * dcyc * powESS_(w, *bCyc - 1.0) : 0.0;

    double dsr = 0.0;
    // The side-reaction law has the same shape, with the factor BcycSR (alphacycSR
    // Ifilt/Q)^betacycSR.
    if (side)
        dsr = (*Ifilt / 3600.0) * *zcycSR *
              powESS_(*BcycSR * powESS_(*alphacycSR * *Ifilt / *Q, *betacycSR), 1.0 / *zcycSR) *
              powESS_(w, 1.0 - 1.0 / *zcycSR);

    // A zero or negative filtered current ages by the calendar law alone.
    if (*Ifilt <= 0.0) {
        *dQloss = dcal;
        if (rAgeing) *drgain = rcal;
    } else {
        // s blends from calendar to cycle ageing as Ifilt/Q grows: it is 0 at Ifilt 0 and 1 -
        // e^-3, about 0.95, when Ifilt/Q equals crateMin.
        const double s = 1.0 - std::exp(-3.0 * *Ifilt / *Q / *crateMin);
        *dQloss = dcal + (dcyc + dsr - dcal) * s;
        if (rAgeing) *drgain = rcal + (rcyc - rcal) * s;
    }
    return 1;
}

}  // extern "C"
