// THSD00: registration of one solid material (predefined data file, user
// data file, constants, or expressions and tables) and its mass and energy
// totals.
#include "thsd00.h"

#include <cstdio>

#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"
#include "th_solid.h"
#include "th_solid_status.h"

namespace {

// Data files of the predefined materials, by material definition 2..17.
const char* const kPredefined[18] = {
    nullptr,
    nullptr,
    "$ZEL/libth/data/pure_aluminum.data",
    "$ZEL/libth/data/pure_copper.data",
    "$ZEL/libth/data/pure_iron.data",
    "$ZEL/libth/data/gold.data",
    "$ZEL/libth/data/lead.data",
    "$ZEL/libth/data/pure_nickel.data",
    "$ZEL/libth/data/titanium.data",
    "$ZEL/libth/data/zinc.data",
    "$ZEL/libth/data/cast_iron_GS53.data",
    "$ZEL/libth/data/plain_carbon_steel.data",
    "$ZEL/libth/data/commercial_bronze.data",
    "$ZEL/libth/data/AISI347.data",
    "$ZEL/libth/data/AISI316.data",
    "$ZEL/libth/data/AISI304.data",
    "$ZEL/libth/data/AISI302.data",
    "$ZEL/libth/data/AISI1010.data",
};

// Inclusive bounds for one integer parameter, with its message.
struct RangeCheck {
    int lo, hi;
    const char* text;
};

// Entry k checks ip[k], so the order must match the integer parameter list.
const RangeCheck kIntChecks[7] = {
    {1, 99, "\nsolid type index must be in range [1..99].\n"},
    {1, 17, "\nmaterial definition must be in range [1..17].\n"},
    {1, 3, "\ntype of definition must be in range [1..3].\n"},
    {1, 2, "\ntype of spline must be in range [1..2].\n"},
    {1, 3, "\ndata out of range mode for linear splines must be in range [1..3].\n"},
    {1, 3, "\nboundary conditions for cubic splines must be in range [1..3].\n"},
    {1, 2, "\ndata out of range mode for cubic splines must be in range [1..2].\n"},
};

}  // namespace

extern "C" {

// Every integer check runs before any stop, so all bad values are reported together; then one of
// three registrations runs, chosen by material definition ip[1] and definition type ip[2].
void thsd00in_(int* instance, double* rp, int* ip, char** tp, double* /*rs*/, int* /*is*/) {
    bool fatal = false;
    for (int k = 0; k < 7; ++k) {
        if (ip[k] < kIntChecks[k].lo || ip[k] > kIntChecks[k].hi) {
            zelfprintf(stderr, "%s", kIntChecks[k].text);
            fatal = true;
        }
    }
    if (fatal) SubmodelFatal("THSD00", *instance);

    const int index = ip[0];
    int result = 0;
    // User material defined by expressions and tables: the texts, the spline options ip[3..6] and
    // real parameters go to the registry, with rp[0] and rp[1] as in the other calls.
    if (ip[1] == 1 && ip[2] == 3) {
        result = RegisterThSolidProp3_(tp[1], tp[2], tp[3], tp[4], &ip[3], &ip[4], &ip[5], &ip[6], &rp[5], &rp[7],
                                       &rp[9], &rp[6], &rp[8], &rp[10], &rp[0], &rp[1], index);
    } else if (ip[1] == 1 && ip[2] == 1) {
        const char* texts[3] = {"\ndensity of the material (value = %f) must be > 0 \n",
                                "\nspecific heat of the material (value = %f) must be > 0 \n",
                                "\nthermal conductivity of the material (value = %f) must be > 0 \n"};
        for (int p = 0; p < 3; ++p) {
            // !(v > 0) also rejects NaN; registration still runs, and the stop comes below.
            if (!(rp[2 + p] > 0.0)) {
                zelfprintf(stderr, texts[p], rp[2 + p]);
                fatal = true;
            }
        }
        result = RegisterThSolidProp2_(rp[2], rp[3], rp[4], tp[4], &rp[0], &rp[1], index);
    } else {
        // Reached for a user data file (definition type 2) or for a predefined material 2..17,
        // whatever its definition type; count tells rtabprops_ the size of data.
        const char* path = ip[1] == 1 ? tp[0] : kPredefined[ip[1]];
        double data[12] = {};
        int count = 12;
        if (!rtabprops_(path ? path : "", data, &count))
            fatal = true;
        else
            result = RegisterThSolidProp_(data, tp[4], index);
    }
    // A negative registry result is fatal, as is any earlier failure.
    if (fatal || result < 0) SubmodelFatal("THSD00", *instance);
}

void thsd00_(int* /*instance*/, double* mtot, double* se, double* /*rp*/, int* ip, char** /*tp*/, double* rs,
             int* /*is*/) {
    // The solid mass is fetched only when firstc_() is true and is cached in rs[0] for the later
    // calls.
    if (firstc_()) rs[0] = get_solidmass_(&ip[0]);
    if (isvisible_()) *mtot = rs[0];
    // The stored energy is written into se on every call, whatever the visibility flag.
    thinit_energy_(se, &ip[0]);
}

}  // extern "C"
