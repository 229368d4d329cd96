// Battery library: operating limits of the cell (state of charge,
// temperature, current and voltage), each announced once when it becomes
// exceeded.
#include <cstdio>

#include "ess_api.h"
#include "ess_internal.h"
#include "runtime/discontinuity.h"
#include "runtime/messages.h"

using namespace ess;

extern "C" {

// Every characteristic here takes soc and Temp as inputs. The && chain stops at the first failed
// creation, so the slots after it are not written.
int32_t ESSInitLimits_(const char* iHigh, const char* iLow, const char* uHigh, const char* uLow, int32_t interp,
                       int32_t linMode, int32_t discHandling, int32_t cubicMode, int32_t* sIHigh, int32_t* sILow,
                       int32_t* sUHigh, int32_t* sULow) {
    const InterpSettings s{interp, linMode, discHandling, cubicMode, 0};
    return CreateInto(sIHigh, iHigh, kSocTemp, "A", s,
                      "\nError in strinitu initialization of high current limit filename or expression.\n") &&
           CreateInto(sILow, iLow, kSocTemp, "A", s,
                      "\nError in strinitu initialization of low current limit filename or expression.\n") &&
           CreateInto(sUHigh, uHigh, kSocTemp, "V", s,
                      "\nError in strinitu initialization of high voltage limit filename or expression.\n") &&
           CreateInto(sULow, uLow, kSocTemp, "V", s,
                      "\nError in strinitu initialization of low voltage limit filename or expression.\n");
}

// The soc and temperature limits arrive as fixed values, while the current and voltage limits are
// evaluated at (soc, T) and returned through imin, imax, umin and umax. Returns 0 when an
// evaluation fails, 2 when a newly exceeded limit was announced, and 1 otherwise.
int32_t ESSLimits2_(double* soc, double* T, double* I, double* U, double* socLow, double* socHigh, double* TLow,
                    double* THigh, int32_t* sILow, int32_t* sIHigh, int32_t* sULow, int32_t* sUHigh,
                    int32_t* fSocLow, int32_t* fSocHigh, int32_t* fTLow, int32_t* fTHigh, int32_t* fILow,
                    int32_t* fIHigh, int32_t* fULow, int32_t* fUHigh, double* imin, double* imax, double* umin,
                    double* umax) {
    double x[2] = {*soc, *T};
    if (!Eval(sILow, x, imin, "\nError in evaluation of low current limit filename or expression.\n") ||
        !Eval(sIHigh, x, imax, "\nError in evaluation of high current limit filename or expression.\n") ||
        !Eval(sULow, x, umin, "\nError in evaluation of low voltage limit filename or expression.\n") ||
        !Eval(sUHigh, x, umax, "\nError in evaluation of high voltage limit filename or expression.\n"))
        return 0;
    struct Limit {
        bool exceeded;
        int32_t* flag;
        const char* message;
    };
    // All comparisons are strict, so a value equal to its limit does not count as exceeded. A NaN
    // compares false and never counts either.
    const Limit limits[8] = {
        {*soc < *socLow, fSocLow, "\nlow state of charge limit was exceeded\n"},
        {*soc > *socHigh, fSocHigh, "\nhigh state of charge limit was exceeded\n"},
        {*T < *TLow, fTLow, "\nlow temperature limit was exceeded\n"},
        {*T > *THigh, fTHigh, "\nhigh temperature limit was exceeded\n"},
        {*I < *imin, fILow, "\nlow current limit was exceeded\n"},
        {*I > *imax, fIHigh, "\nhigh current limit was exceeded\n"},
        {*U < *umin, fULow, "\nlow voltage limit was exceeded\n"},
        {*U > *umax, fUHigh, "\nhigh voltage limit was exceeded\n"},
    };
    int32_t result = 1;
    // Messages are printed and flags updated only when getofg_ returns 0. For example, soc falling
    // below socLow while fSocLow is 0 prints the message, sets result to 2 and then sets the flag
    // to 1. A later call that is still below the limit stays silent.
    if (getofg_() == 0) {
        for (const Limit& l : limits) {
            if (l.exceeded && *l.flag == 0) {
                // The separator is printed only before the first new message of a call.
                if (result == 1) zelfprintf(stderr, "\n-----------------------\n");
                zelfprintf(stderr, "%s", l.message);
                result = 2;
            }
        }
        // Flags are written after the printing loop, so that loop compares against the previous
        // state. A limit that clears resets its flag and is announced again the next time it is
        // exceeded.
        for (const Limit& l : limits) *l.flag = l.exceeded ? 1 : 0;
    }
    // Right after the update above every flag matches its state, so essdisloc_ is reached only
    // when getofg_ is nonzero and some state differs from its stored flag. It is then called once
    // because of the break.
    for (const Limit& l : limits) {
        if ((l.exceeded ? 1 : 0) != *l.flag) {
            essdisloc_();
            break;
        }
    }
    return result;
}

}  // extern "C"
