// ESSBATCA01 run function: from the port current, the port temperature and
// the states, every output, the state derivatives and the heat flow rate at
// the thermal port.  It allocates nothing; the branch states live in the
// integer store.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "ess_api.h"
#include "essbatca01_layout.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

using namespace essbat;

namespace {

// In the runaway variant the time is printed without the "s" unit.
[[noreturn]] void RunFailure(int32_t inst, double time, bool runaway = false) {
    zelfprintf(stderr, runaway ? "Error in %s instance %d at time = %g\n" : "Error in %s instance %d at time = %g s\n",
               kName, inst, time);
    zelfprintf(stderr, "Terminating the program.\n");
    ZelExit(1);
}

// Minimum admissible resistance or capacitance: a discontinuity while
// branches are kept, fatal in a free evaluation.
void Admissible(bool below, const char* message, int32_t index, int32_t inst, double time) {
    if (!below) return;
    // Every value below the minimum signals a discontinuity. Only when getofg_() returns 0 is the
    // message printed and the run terminated.
    essdisloc_();
    if (getofg_() != 0) return;
    zelfprintf(stderr, message, index);
    RunFailure(inst, time);
}

// An output the caller may leave out: written through a stand-in then.
double* Or(double* p, double* standIn) { return p ? p : standIn; }

// Rdiff and Cdiff are scaled in place. With n = 0 nothing is changed.
void Scale(double* v, int32_t n, double factor) {
    for (int32_t i = 0; i < n; ++i) v[i] *= factor;
}

}  // namespace

extern "C" {

// Order: current and temperature, ageing, runaway, characteristics, ageing and resize scaling,
// voltage drops, heat, derivatives, range check, powers. Later steps read the values written by
// earlier ones.
void essbatca01_(int32_t* n, double* /*V1*/, double* I2, double* dh, double* T3, double* soc, double* dsoc, double* U,
                 double* dU, double* I, double* Icellref, double* Ifilt, double* dIfilt, double* Q, double* faradeff,
                 double* xhyst, double* dxhyst, double* ocv, double* ocvc, double* ocvd, double* ocveq, double* dUdT,
                 double* Rohm, double* Rohmc, double* Rohmd, double* Rct, double* Cct, double* dssr, double* dtc,
                 double* rwlp, double* wlp, double* whp, double* Rdiff, double* Cdiff, double* Phipos, double* Phineg,
                 double* Phisei, double* Phie, double* Phivent, double* Phiec, double* Itr, double* xpos,
                 double* dxpos, double* xneg, double* dxneg, double* xsei, double* dxsei, double* zsei, double* dzsei,
                 double* xelec, double* dxelec, double* npos, double* dnpos, double* nneg, double* dnneg,
                 double* nsei, double* dnsei, double* nelec, double* dnelec, double* nvent, double* dnvent, double* P,
                 double* ventstate, double* Pvent, double* Tvent, double* Vvent, double* M, double* fracQtr,
                 double* sohc, double* dsohc, double* sohr, double* dsohr, double* dsohcvar, double* dsohrvar,
                 double* ratioQ, double* ratioRohm, double* ratioRct, double* ratioRdiff, double* Bcal, double* zcal,
                 double* Eacal, double* BcycA, double* BcycSR, double* alphacycSR, double* betacycSR, double* zcycSR,
                 double* dQlossvar, double* drgainvar, double* Qloss, double* dQloss, double* rgain, double* drgain,
                 double* deltaUhyst, double* deltaUohm, double* deltaUct, double* ddeltaUct, double* deltaUct2,
                 double* deltaUdiff, double* ddeltaUdiff, double* deltaUdifftotal, double* deltaUtotal,
                 double* Phifaradeff, double* PhidUdT, double* Phihyst, double* Phiohm, double* Phict,
                 double* Phidiff, double* Phitr, double* imin, double* imax, double* umin, double* umax,
                 double* powerRSelec, double* powerCelec, int32_t* wantRS, double* optPowerRS, int32_t* wantC,
                 double* optPowerC, int32_t* wantActRS, double* actRSelec, int32_t* wantActC, double* actCelec,
                 double* rp, int32_t* ip, char** /*tp*/, int32_t* is, int32_t* /*flag*/, double* time) {
    const int32_t inst = *n;
    // A null time pointer falls back to zeltim_(), used only in the error messages.
    const double t = time ? *time : zeltim_();
    const int32_t N = ip[kN];
    int32_t* s2n = is + 2 * N;
    const bool runaway = ip[kRunaway] == 2;
    const bool hyst = ip[kHysteresis] == 2;
    const int ct = ip[kChargeTransfer], diffusion = ip[kDiffusion], ageing = ip[kAgeing];
    const bool resAgeing = ageing == 4 && ip[kResAgeing] == 2;
    // nPairs = 0 turns every diffusion loop below into a no-op.
    const int32_t nPairs = diffusion != 1 ? N : 0;
    // States the settings need must be there, with their derivatives.
    auto missing = [](std::initializer_list<const double*> ps) {
        for (const double* p : ps)
            if (!p) return true;
        return false;
    };
    const bool hasIfilt = (ageing == 3 || ageing == 4) && ip[kCurrentFilter] == 2;
    // A missing state terminates the run before any output is written.
    if ((nPairs > 0 && missing({Rdiff, Cdiff, deltaUdiff, ddeltaUdiff})) || (hyst && missing({xhyst, dxhyst})) ||
        (runaway && missing({xpos, dxpos, xneg, dxneg, xsei, dxsei, zsei, dzsei, xelec, dxelec, npos, dnpos, nneg,
                             dnneg, nsei, dnsei, nelec, dnelec, nvent, dnvent, ventstate})) ||
        (ageing == 4 && missing({Qloss, dQloss, rgain, drgain})) ||
        (ageing == 3 && missing({sohc, dsohc, sohr, dsohr})) || (ct == 3 && missing({deltaUct, ddeltaUct})) ||
        (hasIfilt && missing({Ifilt, dIfilt})))
        RunFailure(inst, t);
    // The resize factor is the resized capacity over the cell capacity. For example, rp[54] = 10
    // and rp[1] = 5 give f = 2, and the per-cell current is I / 2.
    const double f = ip[kResize] == 2 ? rp[54] / rp[1] : 1.0;

    // Stand-ins for outputs and derivatives the caller leaves out.
    double tmp[80] = {0.0};
    // k only grows, so each out() call takes its own slot and two left-out outputs never share
    // one. tmp's 80 entries must cover every out() call of one evaluation.
    int k = 0;
    auto out = [&](double* p) { return Or(p, &tmp[k++]); };
    double* const oI = out(I);
    double* const oIref = out(Icellref);
    double* const oQ = out(Q);
    double* const oEff = out(faradeff);
    double* const oOcv = out(ocv);
    double* const oOcvc = out(ocvc);
    double* const oOcvd = out(ocvd);
    double* const oOcveq = out(ocveq);
    double* const odUdT = out(dUdT);
    double* const oRohm = out(Rohm);
    double* const oRohmc = out(Rohmc);
    double* const oRohmd = out(Rohmd);
    double* const oRct = out(Rct);
    double* const oCct = out(Cct);
    double* const oDssr = out(dssr);
    double* const oDtc = out(dtc);
    double* const oRwlp = out(rwlp);
    double* const oWlp = out(wlp);
    double* const oWhp = out(whp);
    double* const oItr = out(Itr);
    double* phi[6] = {out(Phipos), out(Phineg), out(Phisei), out(Phie), out(Phivent), out(Phiec)};
    double scratch = 0.0;

    // 1-2. Current and temperature.
    *oI = *I2;
    double Tc = *T3;
    // The temperature is bounded by rp[57] only when runaway is on. The runaway laws themselves
    // still receive the unbounded T3.
    if (runaway) Tc = ulimit_(T3, &rp[57], &s2n[kTempClamp]);
    // The characteristics below work per cell, so the port current is divided by the resize
    // factor.
    double iref = *oI / f;
    *oIref = iref;
    double q = rp[1];

    // 3-4. Ageing, with the reference current in place of the filtered one
    // when there is no filter.
    double* ifilt = hasIfilt ? Ifilt : oIref;
    // Without a filter, the filter derivative is written to scratch and discarded.
    double* difilt = hasIfilt ? dIfilt : &scratch;
    if (ageing == 4) {
        // Qloss is a percentage. For example, Qloss = 20 gives 0.8 * rp[1].
        q = rp[1] * (1.0 - 0.01 * *Qloss);
        double* dr = drgain;
        double* dq = dQloss;
        // With resistance ageing off, its derivative is forced to 0 before DynAging3 runs.
        if (!resAgeing) *dr = 0.0;
        if (!QTN_ESS_DynAging3_(&q, Qloss, dq, &rp[46], &rp[65], oIref, ifilt, difilt, &rp[39],
                                &Tc, soc, &is[8], out(Bcal), &is[10], out(Eacal), &is[9], out(zcal), &is[7],
                                out(BcycA), &rp[47], &rp[48], &rp[49], &ip[kSideReaction], &s2n[kSideSlots],
                                out(BcycSR), &s2n[kSideSlots + 1], out(alphacycSR), &s2n[kSideSlots + 2],
                                out(betacycSR), &s2n[kSideSlots + 3], out(zcycSR), &ip[kResAgeing], dr, &rp[50],
                                &rp[51], &rp[52], &rp[53]))
            RunFailure(inst, t);
        if (resAgeing) *out(drgainvar) = *dr;
        *out(dQlossvar) = *dq;
    }
    double rq = 100.0, rr = 100.0, rc = 100.0, rd = 100.0;
    if (ageing == 2 || ageing == 3) {
        // Ageing 2 reads the states of health from parameters, and ageing 3 reads them from states
        // and writes their derivatives.
        double* hc = ageing == 2 ? &rp[40] : sohc;
        double* hr = ageing == 2 ? &rp[41] : sohr;
        if (!ESS_C_and_R_aging_ratios2_(ageing, ip[kInfluence], ip[kSohcSetting], ip[kSohrSetting], &rp[39], ifilt,
                                        difilt, soc, oIref, &Tc, hc, hr, &rp[42], &rp[43], &rp[44], &rp[45], &is[1],
                                        &is[2], &is[3], &is[4], &is[5], &is[6], ageing == 3 ? dsohc : &scratch,
                                        ageing == 3 ? dsohr : &scratch, &rq, &rr, &rc, &rd, out(dsohcvar),
                                        out(dsohrvar)))
            RunFailure(inst, t);
        *out(ratioQ) = rq;
        *out(ratioRohm) = rr;
        *out(ratioRct) = rc;
        *out(ratioRdiff) = rd;
        // The ratio is a percentage. For example, rq = 90 scales q by 0.9.
        q = q * rq / 100.0;
    }

    // 5. Thermal runaway.
    for (double* p : phi) *p = 0.0;
    *oItr = 0.0;
    if (runaway) {
        double gPos = 0.0, gNeg = 0.0, gSei = 0.0, gElec = 0.0;  // gas release rates
        // All four laws take the raw T3, not the bounded Tc.
        QTN_ESS_TR_positive_(rp[4], rp[8], rp[13], rp[18], rp[22], rp[26], xpos, T3, dxpos, phi[0], &gPos);
        QTN_ESS_TR_negative_(rp[5], rp[9], rp[14], rp[19], rp[23], rp[27], rp[24], xneg, zsei, T3, dxneg, dzsei,
                             phi[1], &gNeg);
        QTN_ESS_TR_sei_(rp[6], rp[10], rp[15], rp[20], rp[23], rp[28], xsei, T3, dxsei, phi[2], &gSei);
        QTN_ESS_TR_electrolyte_(rp[7], rp[11], rp[16], rp[21], rp[25], rp[29], xelec, T3, dxelec, phi[3], &gElec);
        *dnpos = gPos;
        *dnneg = gNeg;
        *dnsei = gSei;
        *dnelec = gElec;
        // The gas rates passed here are the local copies of what was just written to dnpos to
        // dnelec. Note the sei, neg, pos, elec order that the venting law expects.
        if (!QTN_ESS_TR_venting_(&rp[35], &rp[30], &rp[36], &rp[34], &rp[33], &rp[31], &rp[32], T3, nsei, nneg, npos,
                                 nelec, nvent, &gSei, &gNeg, &gPos, &gElec, ventstate, &s2n[kMachClamp], out(P),
                                 out(M), out(Pvent), out(Tvent), out(Vvent), dnvent, phi[4]))
            RunFailure(inst, t, true);
        // The residual fraction runs linearly from 1 at xpos = x0 to fr at
        // xpos = 1.  An x0 of 1 (accepted) leaves no interval: the capacity is
        // kept while xpos has not passed x0 and is fr beyond it, rather than
        // dividing by 1 - x0 = 0.
        const double x0 = rp[38];
        // Linear case example: x0 = 0.8, fr = 0.5 and xpos = 0.9 give (1 - 0.1 / 0.2) * 0.5 + 0.5
        // = 0.75.
        const double frac = x0 == 1.0 ? (*xpos <= x0 ? 1.0 : rp[37])
                                      : (1.0 - (*xpos - x0) / (1.0 - x0)) * (1.0 - rp[37]) + rp[37];
        *out(fracQtr) = frac;
        // q already includes ageing, so this fraction multiplies the aged capacity.
        q *= frac;
        // The self-discharge current is added to the reference current, so the efficiency, OCV and
        // impedance laws below see it.
        if (!QTN_ESS_TR_selfdischarge_(rp[12], rp[17], &q, T3, U, oItr, phi[5])) RunFailure(inst, t, true);
        iref += *oItr;
        *oIref = iref;
    }

    // 6-8. Faradic efficiency, open-circuit voltage, impedances.
    *oQ = q;
    // Faradic efficiency mode 1 fixes the efficiency at 1, which zeroes the faradic heat term.
    if (ip[kFaradeff] == 1) {
        *oEff = 1.0;
    } else if (!ESSfaradeff_(ip[kTransition], &rp[58], soc, &Tc, oIref, &is[11], &is[0], oEff)) {
        RunFailure(inst, t);
    }
    // dxhyst is written only with hysteresis on. Otherwise the law's hysteresis derivative goes to
    // scratch.
    if (!ESSOCV3_(ip[kHysteresis], ip[kEntropic], ip[kTransition], &rp[58], &rp[2], &rp[3], soc, &Tc, oIref, xhyst,
                  oQ, oEff, &is[12], &is[13], &is[14], &is[15], &is[16], &is[17], &is[18], &is[0],
                  hyst ? dxhyst : &scratch, oOcv, oOcvc, oOcvd, odUdT, oOcveq))
        RunFailure(inst, t);
    if (!ESSOhmicR2_(ip[kOhmicCD], ip[kTransition], &rp[58], soc, &Tc, oIref, &is[19], &is[20], &is[21], &is[0],
                     oRohm, oRohmc, oRohmd))
        RunFailure(inst, t);
    if (ct != 1 && !ESSChargeTransfer2_(ct, soc, &Tc, oIref, &s2n[kCtR], &s2n[kCtC], oRct, oCct)) RunFailure(inst, t);
    if (diffusion != 1 &&
        !ESSDiffusion3_(diffusion, N, soc, &Tc, oIref, &is[22], &is[23], &is[24], &is[25], &is[26], &is[27],
                        &is[27 + N], oDssr, oDtc, oRwlp, oWlp, oWhp, Rdiff, Cdiff))
        RunFailure(inst, t);

    // 9-10. Ageing and resizing of the impedances: only the values computed
    // in this evaluation (a value a law did not write keeps its last one).
    const bool cdOhmic = ip[kOhmicCD] == 2;
    // Resistances are multiplied and capacitances divided by the factor. Only quantities computed
    // by a law active in this evaluation are touched.
    auto scaleImpedances = [&](double ohmic, double transfer, double diff) {
        *oRohm *= ohmic;
        if (cdOhmic) {
            *oRohmc *= ohmic;
            *oRohmd *= ohmic;
        }
        if (ct != 1) *oRct *= transfer;
        if (ct == 3) *oCct /= transfer;
        if (diffusion != 1) {
            *oDssr *= diff;
            *oRwlp *= diff;
            Scale(Rdiff, nPairs, diff);
            Scale(Cdiff, nPairs, 1.0 / diff);
        }
    };
    if (resAgeing) {
        // rgain is a percentage gain. For example, rgain = 25 multiplies every resistance by 1.25.
        const double g = 1.0 + *rgain / 100.0;
        scaleImpedances(g, g, g);
    } else if (ageing == 2 || ageing == 3) {
        scaleImpedances(rr / 100.0, rc / 100.0, rd / 100.0);
    }
    // Resizing multiplies the capacity, runaway current and runaway heats by f and divides the
    // resistances by f. For example, f = 2 halves Rohm and doubles Cdiff.
    if (f != 1.0) {
        *oQ *= f;
        q = *oQ;
        scaleImpedances(1.0 / f, 1.0 / f, 1.0 / f);
        *oItr *= f;
        for (double* p : phi) *p *= f;
    }

    // 11. First evaluation of a run that computes initial values.
    if (ip[kVoltageInit] == 1 && firstc_() && initnec_()) {
        // The module-level OCV is used: the initialisation needs U to equal the OCV minus the RC
        // branch drops.
        double u = *oOcv;
        if (ct == 3) u -= *deltaUct;
        for (int32_t i = 0; i < nPairs; ++i) u -= deltaUdiff[i];
        *U = u;
    }

    // 12-14. Voltage drops and cell current.
    const double dHyst = hyst ? *oOcveq - *oOcv : 0.0;
    // With ct 3 the drop comes from its state. With ct 2 it is recomputed below as an
    // instantaneous Rct drop.
    double dCt = ct == 3 ? *deltaUct : 0.0;
    double dDiff = 0.0;
    for (int32_t i = 0; i < nPairs; ++i) dDiff += deltaUdiff[i];
    // rs is the series resistance. Filter method 2 uses it to get the cell current from U.
    const double rs = *oRohm + (ct == 2 ? *oRct : 0.0);
    double ic, jf = 0.0;
    if (ip[kFilterMethod] == 1) {
        ic = iref * f;
    } else {
        // Example: U = 3.6, no branch drops, ocv = 3.7 and rs = 0.05 give ic = -2. jf is the rest
        // of the port current, which charges the filter capacitance.
        ic = (*U + dCt + dDiff - *oOcv) / rs;
        jf = iref * f - ic;
    }
    const double dOhm = -*oRohm * ic;
    if (ct == 2) dCt = -*oRct * ic;
    const double dTotal = dHyst + dOhm + dCt + dDiff;
    *out(deltaUhyst) = dHyst;
    *out(deltaUct2) = dCt;
    *out(deltaUdifftotal) = dDiff;
    *out(deltaUohm) = dOhm;
    *out(deltaUtotal) = dTotal;

    // 15. Heat.
    const double eff = *oEff;
    // Faradic loss: the equilibrium OCV times the current share lost to inefficiency.
    const double pFar = *oOcveq * ic * (1.0 - eff);
    const double pdUdT = *odUdT * ic * (Tc + 273.15) * eff;
    const double pHyst = -dHyst * ic;
    const double pOhm = -dOhm * ic;
    double pCt = 0.0;
    // With ct 2, or in heat-flow mode 1, the charge-transfer heat is the drop times the current.
    // Otherwise ct 3 uses the dissipation dCt^2 / Rct in its resistor.
    if (ct == 2 || ip[kHeatFlow] == 1) {
        pCt = -dCt * ic;
    } else if (ct == 3) {
        pCt = dCt * dCt / *oRct;
    }
    double pDiff = 0.0;
    // Heat-flow mode 1 uses the total diffusion drop times the current. The other mode sums each
    // RC pair's resistor dissipation.
    if (ip[kHeatFlow] == 1) {
        pDiff = -dDiff * ic;
    } else {
        for (int32_t i = 0; i < nPairs; ++i) pDiff += deltaUdiff[i] * deltaUdiff[i] / Rdiff[i];
    }
    // All six runaway heats were set to zero before the runaway step, so this sum is zero when
    // runaway is off.
    const double pTr = *phi[0] + *phi[1] + *phi[2] + *phi[3] + *phi[4] + *phi[5];
    *out(Phifaradeff) = pFar;
    *out(PhidUdT) = pdUdT;
    *out(Phihyst) = pHyst;
    *out(Phiohm) = pOhm;
    *out(Phict) = pCt;
    *out(Phidiff) = pDiff;
    *out(Phitr) = pTr;
    // The total heat goes to the thermal port. When dh is null it is discarded.
    const double heat = pTr + pFar + pdUdT + pHyst + pOhm + pCt + pDiff;
    *Or(dh, &scratch) = heat;

    // 16. Derivatives.
    *Or(dsoc, &scratch) = ic * 100.0 / q / 3600.0 * eff;
    // RC branch equation: the capacitor takes the current that its parallel resistor does not
    // carry.
    if (ct == 3) *ddeltaUct = (-ic - *deltaUct / *oRct) / *oCct;
    for (int32_t i = 0; i < nPairs; ++i) ddeltaUdiff[i] = (-ic - deltaUdiff[i] / Rdiff[i]) / Cdiff[i];
    // Method 1 is a first-order lag of U toward ocveq - dTotal with time constant rp[55]. Method 2
    // charges the resized filter capacitance with jf.
    if (ip[kFilterMethod] == 1) {
        *Or(dU, &scratch) = (*oOcveq - dTotal - *U) / rp[55];
    } else {
        *Or(dU, &scratch) = jf / (rp[56] * f);
    }

    // 17. Operating range.
    if (ip[kCheckRange] != 1) {
        // Scope 1 checks the port current, and the other scope checks the per-cell current.
        double current = ip[kScope] == 1 ? *oI : *oI / f;
        const int32_t r = ESSLimits2_(soc, T3, &current, U, &rp[59], &rp[60], &rp[61], &rp[62], &s2n[kILow],
                                      &s2n[kIHigh], &s2n[kULow], &s2n[kUHigh], &s2n[kFlags], &s2n[kFlags + 1],
                                      &s2n[kFlags + 3], &s2n[kFlags + 2], &s2n[kFlags + 5], &s2n[kFlags + 4],
                                      &s2n[kFlags + 7], &s2n[kFlags + 6], out(imin), out(imax), out(umin), out(umax));
        // r = 0 is fatal. r = 2 prints where it happened. Range mode 3 then ends the run with exit
        // status 0, and other modes continue.
        if (r == 0) RunFailure(inst, t);
        if (r == 2) {
            zelfprintf(stderr, "in %s instance %d at time = %g s\n", kName, inst, t);
            zelfprintf(stderr, "-----------------------\n");
            if (ip[kCheckRange] == 3) {
                zelfprintf(stderr, "Stop the simulation.\n");
                ZelExit(0);
            }
        }
    }

    // 18. Minimum admissible values.
    Admissible(*oRohm < rp[63], "ohmic resistance is less than minimum admissible resistance.\n", 0, inst, t);
    if (ct == 3) {
        Admissible(*oRct < rp[63], "charge transfer resistance is less than minimum admissible resistance.\n", 0,
                   inst, t);
        Admissible(*oCct < rp[64], "charge transfer capacitance is less than minimum admissible capacitance.\n", 0,
                   inst, t);
    }
    for (int32_t i = 0; i < nPairs; ++i) {
        Admissible(Rdiff[i] < rp[63], "diffusion resistance %d is less than minimum admissible resistance.\n", i,
                   inst, t);
        Admissible(Cdiff[i] < rp[64], "diffusion capacitance %d is less than minimum admissible capacitance.\n", i,
                   inst, t);
    }

    // 19. Power outputs.  A null wanted flag means not wanted.
    auto wanted = [](const int32_t* w, const double* p) { return w && *w != 0 && p; };
    // A request counts only when its flag pointer is present, its flag is nonzero and its output
    // pointer is present.
    const bool anyWanted = wanted(wantRS, optPowerRS) || wanted(wantC, optPowerC) ||
                           wanted(wantActRS, actRSelec) || wanted(wantActC, actCelec);
    const bool power = ispower_() == 1;
    // With nothing requested and ispower_() not 1, the power values are not computed.
    if (!anyWanted && !power) return;
    // prs is the heat without the reversible entropic term and the runaway heat. pc is the
    // electrical power at the port minus all heat.
    const double prs = heat - pdUdT - pTr;
    const double pc = *oI * *U - heat;
    if (power) {
        *Or(powerRSelec, &scratch) = prs;
        *Or(powerCelec, &scratch) = pc;
    }
    if (wanted(wantRS, optPowerRS)) *optPowerRS = prs;
    if (wanted(wantC, optPowerC)) *optPowerC = pc;
    // The activity outputs are the magnitudes of the same powers.
    if (wanted(wantActRS, actRSelec)) *actRSelec = std::fabs(prs);
    if (wanted(wantActC, actCelec)) *actCelec = std::fabs(pc);
}

}  // extern "C"
