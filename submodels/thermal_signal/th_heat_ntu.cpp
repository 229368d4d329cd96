// Effectiveness-NTU relations of heat exchangers: set-up (capacity rates,
// NTU, maximum heat flow), the effectiveness by flow arrangement or table,
// and the temperature effectiveness of each stream.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "submodels/thermal_signal/th_heat_api.h"
#include "tables/strobj_api.h"

namespace {

// Capacity rates and ratios at or below this value count as zero, and |Cr - 1| at or below it
// counts as Cr = 1.
constexpr double kTiny = 1e-6;

double Table(int32_t* handle, double a, double b) {
    double x[2] = {a, b}, y = 0;
    streval_(handle, x, &y);
    return y;
}

// Effectiveness of one stream exchanging with a stream of infinite capacity.
double Single(double ntu) { return 1.0 - std::exp(-ntu); }

}  // namespace

extern "C" {

// Returns 1 on success. An unknown kind returns -1 and leaves every output unwritten.
int32_t NTU_calculations_(int32_t* kind, double* T1, double* C1, double* R1, double* T2, double* C2, double* R2,
                          double* Rw, double* NTU, double* Cmin, double* Cr, double* Qmax) {
    double cmin, cr;
    switch (*kind) {
    case 0: {
        cmin = std::min(*C1, *C2);
        const double cmax = std::max(*C1, *C2);
        // Example: C1 500 and C2 2000 give Cmin 500 and Cr 0.25. When both rates are tiny, Cr is
        // set to 1.
        cr = cmax <= kTiny ? 1.0 : cmin / cmax;
        break;
    }
    // For kinds 1 and 2 the other stream's capacity is infinite, so Cr is 0.
    case 1:
        cmin = *C2;
        cr = 0;
        break;
    case 2:
        cmin = *C1;
        cr = 0;
        break;
    default:
        zelfprintf(stderr,
                   "Unknown identifier for NTU problem. Please use of the predefined identifiers in NTU_public.h.\n");
        return -1;
    }
    *Cmin = cmin;
    *Cr = cr;
    // NTU is written only when all three resistances are given, and is otherwise left as the
    // caller set it. Example: a total resistance of 0.002 gives UA 500, and with Cmin 250, NTU =
    // 2.
    if (R1 && R2 && Rw) *NTU = cmin <= kTiny ? 1e6 : (1.0 / (*R1 + *Rw + *R2)) / cmin;
    *Qmax = cmin * (*T2 - *T1);
    return 1;
}

// Returns 1 for a value within [0, 1], 2 when the scaled value was saturated, and -1 for an
// unknown relation, with `eff` set to 0.
int32_t NTU_efficiency2_(int32_t* kind, int32_t* relation, double* NTU, double* Cr, double* in1, double* q1,
                         double* C1, double* in2, double* q2, double* C2, double* inAlt, double* gain,
                         int32_t* table, int32_t* print, double* eff) {
    const double ntu = *NTU, cr = *Cr;
    const int32_t id = *relation;
    double e;
    // Kinds 1 and 2 take 1 - exp(-NTU) whatever the relation, so an unknown relation is not
    // checked for them.
    if (*kind == 1 || *kind == 2) {
        e = Single(ntu);
    } else if (id >= 1 && id <= 5 && cr <= kTiny) {
        e = Single(ntu);
    } else {
        const double cm = std::min(*C1, *C2);
        switch (id) {
        case 1:   // counter flow
            // At Cr = 1 the general form is 0/0, so its limit NTU / (1 + NTU) is used. Example:
            // NTU 1 gives 0.5.
            e = std::fabs(cr - 1.0) <= kTiny ? ntu / (1.0 + ntu)
                                              : (1.0 - std::exp(-ntu * (1.0 - cr))) /
                                                    (1.0 - cr * std::exp(-ntu * (1.0 - cr)));
            break;
        case 2:   // parallel flow
            e = (1.0 - std::exp(-ntu * (1.0 + cr))) / (1.0 + cr);
            break;
        case 3:   // cross flow, both streams unmixed
            // Dividing by cr is safe here because Cr <= kTiny has already taken the first branch
            // for relations 1 to 5.
            e = 1.0 - std::exp((std::pow(ntu, 0.22) / cr) * (std::exp(-cr * std::pow(ntu, 0.78)) - 1.0));
            break;
        // Ids 4 and 5 keep the formulas their callers rely on, although
        // textbooks name the mixed stream of these two forms the other way
        // round.
        case 4:   // cross flow, "Cmax stream mixed"
            e = 1.0 - std::exp((std::exp(-cr * ntu) - 1.0) / cr);
            break;
        case 5:   // cross flow, "Cmin stream mixed"
            e = (1.0 - std::exp(-cr * (1.0 - std::exp(-ntu)))) / cr;
            break;
        case 6:
            e = Single(ntu);
            break;
        case 11:
            e = Table(table, ntu, cr);
            break;
        case 12:
            e = Table(table, *inAlt, cr);
            break;
        case 21:
            e = Table(table, *in1, *in2);
            break;
        case 22:
        case 23:
        case 24: {
            // When the smaller capacity rate is tiny, the effectiveness is taken as 1 without a
            // table lookup.
            if (cm <= kTiny) {
                e = 1.0;
                break;
            }
            const double t = Table(table, *in1, *in2);
            // The table value is rescaled from one stream's capacity to Cmin. Relation 23 uses
            // stream 1, relation 24 stream 2, and relation 22 the stream with the larger q, with
            // ties going to stream 1. Example: C1 1000, C2 400, table value 0.3 and relation 23
            // give 0.75.
            const bool first = id == 23 || (id == 22 && *q1 >= *q2);
            e = (first ? *C1 : *C2) * t / cm;
            break;
        }
        default:
            *eff = 0;
            zelfprintf(stderr, "Unknown identifier of efficiency expression (%d).\n", id);
            return -1;
        }
    }
    // The gain is applied before the clamp, so a gain above 1 can push a valid value into
    // saturation.
    const double scaled = *gain * e;
    const double limited = std::clamp(scaled, 0.0, 1.0);
    if (limited == scaled) {
        *eff = scaled;
        return 1;
    }
    if (*print == 1) {
        zelfprintf(stderr, "\nAt t=%g the thermal effectiveness value (%f) is not in range [0-1].\n", zeltim_(),
                   scaled);
        zelfprintf(stderr, "\nThe thermal effectiveness is therefore saturated at %f.\n", limited);
    }
    *eff = limited;
    return 2;
}

int32_t NTU_efficiency_(int32_t* kind, int32_t* relation, double* NTU, double* Cr, double* in1, double* q1,
                        double* C1, double* in2, double* q2, double* C2, double* inAlt, int32_t* table,
                        double* eff) {
    double gain = 1.0;
    int32_t print = 0;
    // Runs with gain 1 and no printing, and reports a saturated result as 1.
    return NTU_efficiency2_(kind, relation, NTU, Cr, in1, q1, C1, in2, q2, C2, inAlt, &gain, table, &print, eff) == -1
               ? -1
               : 1;
}

// Each stream's value is eff Cmin / Ci, and a zero capacity takes eff itself. Example: C1 400, C2
// 1000 and eff 0.6 give 0.6 and 0.24.
int32_t NTU_thermometric_effi_(double* C1, double* C2, double* eff, double* eff1, double* eff2) {
    const double cmin = std::min(*C1, *C2);
    *eff1 = *C1 == 0 ? *eff : *eff * cmin / *C1;
    *eff2 = *C2 == 0 ? *eff : *eff * cmin / *C2;
    return 1;
}

}  // extern "C"
