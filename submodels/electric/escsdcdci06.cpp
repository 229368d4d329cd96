// ESCSDCDCI06, the averaged DC/DC converter: it drives its output current to
// the command, draws the input current that the power balance requires and
// sends its losses to the thermal port.  Below the minimum input voltage the
// command is derated with the square of the input voltage.  The pieces
// follow their operand order to the operation, so that a column evaluation
// reproduces the residual's values bit for bit.
#include <cmath>
#include <cstdio>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/timers.h"
#include "runtime/zelsystem.h"
#include "submodels/electric/esc_api.h"
#include "submodels/electric/ess_internal.h"
#include "tables/strobj_api.h"

namespace {

const char kName[] = "ESCSDCDCI06";

// Integer-store slots.
enum : int { kAboveMin = 0, kLossesHandle = 1, kNegWarned = 2, kActivity = 3 };

enum : int32_t { kEfficiency = 1, kCharacteristic = 2 };

bool OneOrTwo(int32_t v) { return v == 1 || v == 2; }

double Eff(const double* rp) { return rp[0]; }
double UinMin(const double* rp) { return rp[1]; }
int32_t LossesDefinition(const int32_t* ip) { return ip[0]; }

// State 1 with Uin exactly 0 can only be met while the state is locked
// before an event is accepted: the derated forms keep Ku and Iin finite there.
bool AboveMin(const int32_t* is, double uin) { return is[kAboveMin] == 1 && uin != 0.0; }

int32_t Instance(const int32_t* n) { return n ? *n : 0; }

[[noreturn]] void Fatal(const char* format, int32_t n) {
    zelfprintf(stderr, format, kName, n);
    zelfprintf(stderr, "Terminating the program.\n");
    ZelExit(1);
}

// The losses object over (Uout, Iout, Uin, Ku, Temp).
int32_t CreateLossesObject(const char* text, const int32_t* ip) {
    static const char* const tokens[5] = {"Uout", "Iout", "Uin", "Ku", "Temp"};
    static const char* const units[6] = {"W", "V", "A", "V", "null", "degC"};
    const ess::InterpSettings s{ip[1], ip[2], ip[3], ip[4], 0};
    return ess::CreateObject(text, tokens, 5, units, ess::MakeOptions(s, 5, false, -1));
}

}  // namespace

extern "C" {

void initesc_(void) {}

void escdisloc_(void) {
    int32_t one = 1;
    disloc_(&one);
}

int cmp_voltage(const void* a, const void* b) {
    // Equal voltages compare equal: qsort needs a consistent order.
    const double va = static_cast<const ESCVoltageEntry*>(a)->voltage;
    const double vb = static_cast<const ESCVoltageEntry*>(b)->voltage;
    if (va > vb) return 1;
    if (va < vb) return -1;
    return 0;
}

void escsdcdci06in_(int32_t* n, double* rp, int32_t* ip, char** tp, int32_t* is, void* /*unused*/) {
    const int32_t inst = Instance(n);
    if (!rp || !ip || !is) Fatal("\nFatal error in %s instance %d.\n", inst);

    int level = 0;
    auto fail = [&level](const char* message) {
        zelfprintf(stderr, "%s", message);
        level = 2;
    };
    const int32_t definition = LossesDefinition(ip);
    if (definition == kEfficiency && (Eff(rp) <= 0.0 || Eff(rp) > 1.0))
        fail("\nefficiency eff must be in the range ]0,1].\n");
    if (!(UinMin(rp) > 0.0)) fail("\nminimum input voltage UinMin must be strictly positive.\n");
    if (!OneOrTwo(definition)) fail("\nlosses definition must be in range [1..2].\n");
    if (!OneOrTwo(ip[1])) fail("\ninterpolation type must be in range [1..2].\n");
    if (!OneOrTwo(ip[2])) fail("\nlinear data out of range mode must be in range [1..2].\n");
    if (!OneOrTwo(ip[3])) fail("\ndiscontinuity handling must be in range [1..2].\n");
    if (!OneOrTwo(ip[4])) fail("\ncubic data out of range mode must be in range [1..2].\n");
    if (level == 2) Fatal("\nFatal error in %s instance %d.\n", inst);

    if (definition == kCharacteristic) {
        is[kLossesHandle] = CreateLossesObject(tp ? tp[0] : nullptr, ip);
        if (is[kLossesHandle] == -1)
            Fatal("\nError in %s instance %d strinitu initialization of losses table or expression.\n", inst);
    }
    initesc_();
    is[kNegWarned] = 0;
    is[kAboveMin] = 0;
}

double escsdcdci06_macro3_(int32_t* /*n*/, double* V5, double* V6, double* /*rp*/, int32_t* /*ip*/, char** /*tp*/,
                           int32_t* /*is*/, int32_t* /*flag*/) {
    return *V5 - *V6;
}

double escsdcdci06_macro1_(int32_t* /*n*/, double* V2, double* V3, double* rp, int32_t* /*ip*/, char** /*tp*/,
                           int32_t* is, int32_t* flag) {
    const double uin = *V3 - *V2;
    const int32_t above = std::fabs(uin) > UinMin(rp) ? 1 : 0;
    int32_t changed = 0;
    if (*flag == 0)
        is[kAboveMin] = above;
    else
        changed = above != is[kAboveMin] ? 1 : 0;
    disloc_(&changed);
    return uin;
}

double escsdcdci06_macro4_(int32_t* /*n*/, double* Icmd, double* Uin, double* rp, int32_t* /*ip*/, char** /*tp*/,
                           int32_t* is, int32_t* /*flag*/) {
    if (is[kAboveMin] == 1) return *Icmd;
    return *Uin * (*Icmd * *Uin) / UinMin(rp) / UinMin(rp);
}

double escsdcdci06_macro5_(int32_t* /*n*/, double* Uin, double* Uout, double* rp, int32_t* /*ip*/, char** /*tp*/,
                           int32_t* is, int32_t* /*flag*/) {
    if (AboveMin(is, *Uin)) return *Uout / *Uin;
    return *Uout * *Uin / UinMin(rp) / UinMin(rp);
}

double escsdcdci06_macro0_(int32_t* n, double* T4, double* Uin, double* Uout, double* Iout, double* Ku, double* rp,
                           int32_t* ip, char** /*tp*/, int32_t* is, int32_t* flag) {
    const int32_t definition = LossesDefinition(ip);
    if (definition == kEfficiency) {
        const double eff = Eff(rp);
        const double p = *Iout * *Uout;
        if (p > 0.0) return p * (1.0 / eff - 1.0);
        return -*Uout * *Iout * (1.0 - eff);
    }
    if (definition != kCharacteristic) return 0.0;

    double x[5] = {*Uout, *Iout, *Uin, *Ku, *T4};
    double losses = 0.0;
    if (!streval_(&is[kLossesHandle], x, &losses))
        Fatal("\nError in %s instance %d streval evaluation of losses.\n", Instance(n));
    if (losses < 0.0 && is[kNegWarned] == 0) {
        escdisloc_();
        if (*flag == 0) {
            zelfprintf(stderr, "\nWarning in %s instance %d at time %g.\n", kName, Instance(n), zeltim_());
            zelfprintf(stderr, "\nLosses are negatives.\n");
            zelfprintf(stderr, "\nPlease check the losses table or expression.\n");
            zelfprintf(stderr, "\nSo as not to slow down the simulation, this warning will be issued only once.\n");
            is[kNegWarned] = 1;
        }
    }
    return losses;
}

double escsdcdci06_macro2_(int32_t* /*n*/, double* Icmd, double* dh4, double* Uin, double* Uout, double* Iout,
                           double* Ku, double* rp, int32_t* ip, char** /*tp*/, int32_t* is, int32_t* /*flag*/) {
    const int32_t definition = LossesDefinition(ip);
    if (definition == kEfficiency) {
        const double eff = Eff(rp);
        const bool delivering = *Uout * *Iout > 0.0;
        if (is[kAboveMin] == 1) {
            if (delivering) return *Ku * (*Iout + *Iout * (1.0 - eff) / eff);
            return *Ku * (*Iout - *Iout * (1.0 - eff));
        }
        if (delivering) return *Icmd / eff * *Ku;
        return *Icmd * eff * *Ku;
    }
    if (definition != kCharacteristic) return 0.0;
    if (AboveMin(is, *Uin)) return (*Uout * *Iout + *dh4) / *Uin;
    const double s = std::signbit(*Uin) ? -1.0 : 1.0;
    return s * (*Uout * *Iout + *dh4) / UinMin(rp);
}

void escsdcdci06_(int32_t* n, double* /*Icmd*/, double* /*V2*/, double* /*V3*/, double* dh4, double* /*V5*/,
                  double* /*V6*/, double* /*Uin*/, double* /*Iin*/, double* /*Uout*/, double* /*Iout*/,
                  double* /*Ku*/, double* actRSlosses, double* powerRSlosses, int32_t* wanted, double* optLosses,
                  double* /*rp*/, int32_t* /*ip*/, char** /*tp*/, int32_t* is, int32_t* /*flag*/) {
    const bool activity = isactivity_() == 1;
    const bool power = ispower_() == 1;
    const bool optional = wanted && *wanted != 0;
    if (!activity && !optional && !power) return;
    double p = *dh4;
    if (power && powerRSlosses) *powerRSlosses = p;
    if (optional && optLosses) *optLosses = p;
    if (activity) setactivity_(&is[kActivity], actRSlosses, &p, kName, n, "electrical", "RS");
}

}  // extern "C"
