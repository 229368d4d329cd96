// A battery-cell instance for the tests: parameter arrays, integer store and
// variables, handed to the initialiser and the run function the way the
// generated model does (absent variables null, in place).
#pragma once

#include <string>
#include <vector>

#include "submodels/electric/ess_api.h"
#include "submodels/electric/essbatca01_layout.h"

namespace esstest {

using namespace essbat;

// Holds one cell instance's parameters, texts, integer store and every variable, so that they can
// be passed by address. Init builds the texts and the store from N and the switches in ip, and
// sends the states to essbatca01in_. Run hands the same states to essbatca01_, along with their
// derivatives and the outputs. Init has to run again after any change to ip.
struct CellRig {
    int32_t inst = 1;
    // The constructor fills these 66 reals by index; any entry it does not set stays 0.
    std::vector<double> rp = std::vector<double>(66, 0.0);
    // Every switch starts at 1, and each predicate below is false at 1, so every optional part
    // stays off until a test changes its switch.
    std::vector<int32_t> ip = std::vector<int32_t>(kIntCount, 1);
    std::vector<std::string> texts;
    // These point into the strings held in texts, and Init rebuilds them after each time it
    // reassigns texts.
    std::vector<char*> tp;
    // Integer store of the instance; Init sizes it and fills it.
    std::vector<int32_t> is;
    int32_t guard = 4;  // ints after the store that must stay untouched

    // Ports and variables.
    double V1 = 0, I2 = 0, dh = 0, T3 = 25, soc = 50, dsoc = 0, U = 0, dU = 0, I = 0, Icellref = 0;
    double Ifilt = 0, dIfilt = 0, Q = 0, faradeff = 0, xhyst = 0.5, dxhyst = 0;
    double ocv = 0, ocvc = 0, ocvd = 0, ocveq = 0, dUdT = 0, Rohm = 0, Rohmc = 0, Rohmd = 0, Rct = 0, Cct = 0;
    double dssr = 0, dtc = 0, rwlp = 0, wlp = 0, whp = 0;
    std::vector<double> Rdiff, Cdiff, deltaUdiff, ddeltaUdiff;
    double Phipos = 0, Phineg = 0, Phisei = 0, Phie = 0, Phivent = 0, Phiec = 0, Itr = 0;
    double tr[10] = {0.04, 0.75, 0.15, 0.033, 1.0, 0, 0, 0, 0, 0};  // xpos .. xelec, npos .. nvent
    // Derivatives of tr, which Run passes right after the matching tr entry.
    double dtr[10] = {0};
    double P = 0, ventstate = 0, Pvent = 0, Tvent = 0, Vvent = 0, M = 0, fracQtr = 0;
    double sohc = 100, dsohc = 0, sohr = 100, dsohr = 0, dsohcvar = 0, dsohrvar = 0;
    double ratioQ = 0, ratioRohm = 0, ratioRct = 0, ratioRdiff = 0, Bcal = 0, zcal = 0, Eacal = 0, BcycA = 0;
    double BcycSR = 0, alphacycSR = 0, betacycSR = 0, zcycSR = 0, dQlossvar = 0, drgainvar = 0;
    double Qloss = 0, dQloss = 0, rgain = 0, drgain = 0, deltaUhyst = 0, deltaUohm = 0, deltaUct = 0;
    double ddeltaUct = 0, deltaUct2 = 0, deltaUdifftotal = 0, deltaUtotal = 0;
    double Phifaradeff = 0, PhidUdT = 0, Phihyst = 0, Phiohm = 0, Phict = 0, Phidiff = 0, Phitr = 0;
    double imin = 0, imax = 0, umin = 0, umax = 0, powerRSelec = 0, powerCelec = 0;
    // Optional pairs: null unless a test sets them.
    int32_t* want[4] = {nullptr, nullptr, nullptr, nullptr};
    double* opt[4] = {nullptr, nullptr, nullptr, nullptr};
    // Both flag and time go to the run function by address.
    int32_t flag = 0;
    double time = 2.5;

    // A small valid cell: 10 Ah, OCV linear in soc, 10 mOhm, voltage filter,
    // everything optional off, N = 1.
    CellRig() {
        rp[0] = 3.3;
        rp[1] = 10.0;
        rp[2] = 5.0;
        rp[3] = 25.0;
        // Thermal runaway (used only when switched on).
        rp[4] = rp[6] = 2.57e5;
        rp[5] = 1.714e6;
        rp[7] = 1.55e5;
        rp[8] = rp[9] = rp[10] = rp[11] = 1e10;
        rp[13] = rp[14] = rp[15] = rp[16] = 1.2e-19;
        rp[17] = 4e-19;
        rp[18] = rp[19] = rp[20] = rp[21] = 1.0;
        rp[22] = rp[23] = rp[25] = 0.1;
        rp[24] = 0.033;
        rp[26] = rp[27] = rp[28] = rp[29] = 1.0;
        rp[30] = rp[31] = 1.0;
        rp[32] = 5.0;
        rp[33] = 1e-5;
        rp[34] = 1e-5;
        rp[35] = 0.03;
        rp[36] = 1.3;
        rp[37] = 0.5;
        rp[38] = 0.04;
        rp[39] = 60.0;
        rp[40] = rp[41] = 100.0;
        rp[42] = 80.0;
        rp[43] = rp[44] = rp[45] = 200.0;
        rp[46] = 0.05;
        rp[47] = 31500.0;
        rp[48] = 150.0;
        rp[49] = 0.5;
        rp[50] = rp[51] = rp[52] = rp[53] = 1.0;
        rp[54] = 10.0;
        rp[55] = 0.01;
        rp[56] = 1.0;
        rp[57] = 300.0;
        rp[58] = 0.5;
        rp[59] = 0.0;
        rp[60] = 100.0;
        rp[61] = -30.0;
        rp[62] = 60.0;
        rp[63] = 1e-6;
        rp[64] = 1e-3;
        rp[65] = 1e-3;
        ip[kN] = 1;
        // Eighteen strings, taken as texts 0 .. 17.
        fixed = {"0.95", "3.2+0.01*soc", "3.25+0.01*soc", "3.15+0.01*soc", "3.2+0.01*soc+0*Temp",
                 "3.25+0.01*soc+0*Temp", "3.15+0.01*soc+0*Temp", "1e-4", "0.01", "0.01", "0.01", "0.002", "5000",
                 "0.004", "100", "0.001", "0.1", "10"};
        // Eighteen strings that follow the pair texts; with diffusion 2 and N = 1 they become
        // texts 20 .. 37.
        tail = {"100", "100", "100", "100", "0", "0", "1", "1", "1", "2", "1", "1", "1", "2", "-100", "100", "2.5",
                "4.3"};
    }

    int32_t N() const { return ip[kN]; }
    // With diffusion 2, H = N - 1 places the 2N pair texts at 18 .. 19 + 2H. Otherwise -1 makes 20
    // + 2H equal to 18, so the tail comes right after the fixed texts.
    int32_t H() const { return ip[kDiffusion] == 2 ? N() - 1 : -1; }
    // Texts 0 .. 17; the 2N pair texts (diffusion 2); texts 20+2H .. 37+2H
    // (tail[k - 20] holds text k + 2H).
    std::vector<std::string> fixed, pairR, pairC, tail;

    void Resize() {
        // At least one element, so the four diffusion arrays have storage behind data() even when
        // N is 0 or negative.
        const size_t n = static_cast<size_t>(N() > 0 ? N() : 1);
        Rdiff.resize(n);
        Cdiff.resize(n);
        deltaUdiff.resize(n);
        ddeltaUdiff.resize(n);
        // resize keeps the entries already there, so pair texts a test sets before Init survive;
        // only the new slots get the defaults.
        pairR.resize(n, "0.003");
        pairC.resize(n, "20000");
    }

    // Pointer to v when the settings make the variable exist, else null.
    template <class T>
    static T* If(bool present, T* v) {
        return present ? v : nullptr;
    }
    // A state (or derivative) the run function is to receive as null although
    // the settings make it exist, as a miswired caller would pass it.
    const double* drop = nullptr;
    // The addresses are compared as void pointers, so one drop works for int and double arguments
    // alike. Only the argument at that address becomes null; the others follow the settings as in
    // If.
    template <class T>
    T* Live(bool present, T* v) const {
        return present && static_cast<const void*>(v) != static_cast<const void*>(drop) ? v : nullptr;
    }
    // The filtered current is a state only under ageing 3 or 4 with current filter 2; any other
    // combination passes null.
    bool HasIfilt() const { return (ip[kAgeing] == 3 || ip[kAgeing] == 4) && ip[kCurrentFilter] == 2; }
    bool Hyst() const { return ip[kHysteresis] == 2; }
    bool Runaway() const { return ip[kRunaway] == 2; }
    bool Ageing3() const { return ip[kAgeing] == 3; }
    bool Ageing4() const { return ip[kAgeing] == 4; }
    bool Ct3() const { return ip[kChargeTransfer] == 3; }
    bool Diffusion() const { return ip[kDiffusion] != 1; }

    void Init() {
        // Resize comes first, because the pair texts and the diffusion arrays must already hold N
        // entries for the steps below.
        Resize();
        texts = fixed;
        // Pair texts are added only for diffusion 2: the first N R texts, then the first N C
        // texts. Other values that still switch diffusion on add none.
        if (ip[kDiffusion] == 2) {
            texts.insert(texts.end(), pairR.begin(), pairR.begin() + N());
            texts.insert(texts.end(), pairC.begin(), pairC.begin() + N());
        }
        texts.insert(texts.end(), tail.begin(), tail.end());
        tp.clear();
        for (std::string& t : texts) tp.push_back(t.data());
        // Two ints per cell, counting at least one cell, follow kStoreBase; N = 3 gives kStoreBase
        // + 6. The guard ints are added past these, and all slots are set to -7 so GuardIntact can
        // spot a write.
        const int32_t slots = 2 * (N() > 0 ? N() : 1) + kStoreBase;
        is.assign(static_cast<size_t>(slots + guard), -7);
        double* t = tr;
        // Each state goes through If, so it is null when the switches make the variable absent;
        // the four trailing arguments are always null.
        essbatca01in_(&inst, rp.data(), ip.data(), tp.data(), is.data(), &soc, &U, If(HasIfilt(), &Ifilt),
                      If(Hyst(), &xhyst), If(Runaway(), &t[0]), If(Runaway(), &t[1]), If(Runaway(), &t[2]),
                      If(Runaway(), &t[3]), If(Runaway(), &t[4]), If(Runaway(), &t[5]), If(Runaway(), &t[6]),
                      If(Runaway(), &t[7]), If(Runaway(), &t[8]), If(Runaway(), &t[9]), If(Runaway(), &ventstate),
                      If(Ageing3(), &sohc), If(Ageing3(), &sohr), If(Ageing4(), &Qloss), If(Ageing4(), &rgain),
                      If(Ct3(), &deltaUct), If(Diffusion(), deltaUdiff.data()), nullptr, nullptr, nullptr, nullptr);
    }

    void Run() {
        // States and derivatives go through Live rather than If, so a test can set drop to null
        // exactly one of them while the settings still require it.
        const bool tr_ = Runaway();
        double* s = tr;
        double* d = dtr;
        // Each runaway state is passed next to its derivative, and the four want/opt pairs come
        // right before rp, ip, tp and is.
        essbatca01_(&inst, &V1, &I2, &dh, &T3, &soc, &dsoc, &U, &dU, &I, &Icellref, Live(HasIfilt(), &Ifilt),
                    Live(HasIfilt(), &dIfilt), &Q, &faradeff, Live(Hyst(), &xhyst), Live(Hyst(), &dxhyst), &ocv, &ocvc,
                    &ocvd, &ocveq, &dUdT, &Rohm, &Rohmc, &Rohmd, &Rct, &Cct, &dssr, &dtc, &rwlp, &wlp, &whp,
                    Rdiff.data(), Cdiff.data(), &Phipos, &Phineg, &Phisei, &Phie, &Phivent, &Phiec, &Itr,
                    Live(tr_, &s[0]), Live(tr_, &d[0]), Live(tr_, &s[1]), Live(tr_, &d[1]), Live(tr_, &s[2]), Live(tr_, &d[2]),
                    Live(tr_, &s[3]), Live(tr_, &d[3]), Live(tr_, &s[4]), Live(tr_, &d[4]), Live(tr_, &s[5]), Live(tr_, &d[5]),
                    Live(tr_, &s[6]), Live(tr_, &d[6]), Live(tr_, &s[7]), Live(tr_, &d[7]), Live(tr_, &s[8]), Live(tr_, &d[8]),
                    Live(tr_, &s[9]), Live(tr_, &d[9]), &P, Live(tr_, &ventstate), &Pvent, &Tvent, &Vvent, &M, &fracQtr,
                    Live(Ageing3(), &sohc), Live(Ageing3(), &dsohc), Live(Ageing3(), &sohr), Live(Ageing3(), &dsohr),
                    &dsohcvar, &dsohrvar, &ratioQ, &ratioRohm, &ratioRct, &ratioRdiff, &Bcal, &zcal, &Eacal, &BcycA,
                    &BcycSR, &alphacycSR, &betacycSR, &zcycSR, &dQlossvar, &drgainvar, Live(Ageing4(), &Qloss),
                    Live(Ageing4(), &dQloss), Live(Ageing4(), &rgain), Live(Ageing4(), &drgain), &deltaUhyst, &deltaUohm,
                    Live(Ct3(), &deltaUct), Live(Ct3(), &ddeltaUct), &deltaUct2, Live(Diffusion(), deltaUdiff.data()),
                    Live(Diffusion(), ddeltaUdiff.data()), &deltaUdifftotal, &deltaUtotal, &Phifaradeff, &PhidUdT,
                    &Phihyst, &Phiohm, &Phict, &Phidiff, &Phitr, &imin, &imax, &umin, &umax, &powerRSelec,
                    &powerCelec, want[0], opt[0], want[1], opt[1], want[2], opt[2], want[3], opt[3], rp.data(),
                    ip.data(), tp.data(), is.data(), &flag, &time);
    }

    // The ints after the store the instance owns are untouched.
    bool GuardIntact() const {
        // Only the guard ints past the store's slots are scanned; any value other than the -7 that
        // Init wrote there returns false.
        for (size_t k = is.size() - static_cast<size_t>(guard); k < is.size(); ++k)
            if (is[k] != -7) return false;
        return true;
    }
};

}  // namespace esstest
