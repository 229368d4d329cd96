// THCD00: conductive heat flow between two thermal ports by one of six
// settings (contact conductance, plane wall, cylindrical shell, shape factor,
// two plane or two cylindrical materials in series).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/messages.h"
#include "th_solid.h"
#include "th_solid_status.h"
#include "thermal_network.h"

namespace {

// 2π, used by the cylindrical settings 3 and 6.
constexpr double kTwoPi = 6.283185307179586;

// Real parameters by position (0-based) and their factor to SI.
enum { A = 0, E = 1, S = 2, HC = 3, RC = 4, L = 5, DI = 6, DE = 7, E1 = 8, E2 = 9, D1 = 10, DC = 11, D2 = 12 };
// Applied once in place at initialisation: the area is scaled by 1e-6 and the lengths by 1e-3,
// while shape factor, contact conductance and contact resistance keep factor 1.
constexpr double kToSI[13] = {1e-6, 1e-3, 1, 1, 1, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3};

}  // namespace

extern "C" {

void thcd00in_(int* instance, double* rp, int* ip, void** ps) {
    const int setting = ip[0];
    bool fatal = false;
    int status = 0;
    // fatal is placed after each call so that both materials are always checked.
    if (setting == 5 || setting == 6) {
        fatal = !th_valid_solid_(&ip[2], &status) || fatal;
        fatal = !th_valid_solid_(&ip[3], &status) || fatal;
    } else if (setting >= 2 && setting <= 4) {
        fatal = !th_valid_solid_(&ip[1], &status);
    }
    const auto check = [&fatal](bool bad, const char* text) {
        if (bad) {
            zelfprintf(stderr, "%s", text);
            fatal = true;
        }
    };
    const bool s1 = setting == 1, s2 = setting == 2, s3 = setting == 3, s4 = setting == 4, s5 = setting == 5,
               s6 = setting == 6;
    check((s1 || s2 || s5) && rp[A] <= 0, "\ncontact surface must be strictly positive.\n");
    check(s2 && rp[E] <= 0, "\ndistance between the two temperature points must be strictly positive.\n");
    check(s1 && rp[HC] < 0, "\nthermal contact conductance must be positive.\n");
    check((s3 || s6) && rp[L] <= 0, "\nlength must be strictly positive.\n");
    if (s3) {
        check(rp[DI] <= 0, "\ninternal diameter must be strictly positive.\n");
        check(rp[DE] <= 0, "\nexternal diameter must be strictly positive.\n");
        if (rp[DE] - rp[DI] <= 0) {
            zelfprintf(stderr, "\nexternal diameter (%f) must be > internal diameter (%f) \n", rp[DE], rp[DI]);
            fatal = true;
        }
    }
    check(s4 && rp[S] < 0, "\nshape factor must be positive.\n");
    if (s5) {
        check(rp[E1] <= 0,
              "\ndistance between the two temperature points for material at port 1 must be strictly positive.\n");
        check(rp[E2] <= 0,
              "\ndistance between the two temperature points for material at port 2 must be strictly positive.\n");
    }
    check((s5 || s6) && rp[RC] < 0, "\ncontact thermal resistance must be positive.\n");
    if (s6) {
        const double d1 = rp[D1], dc = rp[DC], d2 = rp[D2];
        check(dc <= 0, "\ndiameter at contact must be strictly positive.\n");
        check(d1 <= 0, "\ndiameter at temperature point for material at port 1 must be positive.\n");
        check(d2 <= 0, "\ndiameter at temperature point for material at port 2 must be positive.\n");
        // Fails when the contact diameter is not strictly between the two others. Example: 10, 20,
        // 30 passes; 10, 30, 20 fails.
        check((d1 <= dc && d2 <= dc) || (dc <= d1 && dc <= d2),
              "\n diameter at temperature point for material at port 1, diameter at contact and diameter at "
              "temperature for material at port 2 must be monotonous (either diam1 < diamCt < diam2 or diam1 > "
              "diamCt > diam2).\n");
    }
    check(setting < 1 || setting > 6, "\nsetting must be in range [1..6].\n");
    check(ip[1] < 1 || ip[1] > 99, "\nsolid type index must be in range [1..99].\n");
    check(ip[2] < 1 || ip[2] > 99, "\nsolid type index for material at port 1 must be in range [1..99].\n");
    check(ip[3] < 1 || ip[3] > 99, "\nsolid type index for material at port 2 must be in range [1..99].\n");
    if (fatal) SubmodelFatal("THCD00", *instance);

    // Scaling happens after the checks; positive factors keep every sign test valid.
    for (int k = 0; k < 13; ++k) rp[k] *= kToSI[k];

    FreePointerSlots(ps, 2);
    // Three region stores: [0] for the single material, [1] and [2] for the port-1 and port-2
    // materials. Three geometry factors follow.
    ps[0] = std::calloc(3, sizeof(int));
    ps[1] = std::calloc(3, sizeof(double));
    if (!ps[0] || !ps[1]) MemoryError("thcd00in_");
    auto* g = static_cast<double*>(ps[1]);
    // Cylindrical shell conductance per unit conductivity. Example: L = 0.5 m and De/Di = 2 give
    // 3.1416/0.6931 ≈ 4.53 m.
    if (s3) g[0] = kTwoPi * rp[L] / std::log(rp[DE] / rp[DI]);
    if (s6) {
        const double d1 = rp[D1], dc = rp[DC], d2 = rp[D2];
        // Each layer's resistance times its conductivity, from its temperature diameter to the
        // contact diameter. max/min keeps the logarithm positive on either side.
        g[1] = std::log(std::max(d1, dc) / std::min(d1, dc)) / (kTwoPi * rp[L]);
        g[2] = std::log(std::max(d2, dc) / std::min(d2, dc)) / (kTwoPi * rp[L]);
    }
}

void thcd00_(int* instance, double* dh1, double* t1, double* t2, double* lambda, double* lambda1, double* lambda2,
             double* rp, int* ip, void** ps) {
    const int setting = ip[0];
    int* regions = static_cast<int*>(ps[0]);
    const double* g = static_cast<const double*>(ps[1]);
    const double dT = *t2 - *t1;
    // A single material is evaluated at the mean port temperature. Two materials are each
    // evaluated at their own port temperature with their own region store.
    if (setting >= 2 && setting <= 4) {
        double Tm = (*t1 + *t2) * 0.5;
        const int st = thlamti_(&regions[0], &Tm, &ip[1], lambda);
        SubmodelPropertyStatus(std::max(st, 0), "THCD00", *instance);
    } else if (setting == 5 || setting == 6) {
        const int sa = thlamti_(&regions[1], t1, &ip[2], lambda1);
        const int sb = thlamti_(&regions[2], t2, &ip[3], lambda2);
        SubmodelPropertyStatus(std::max({sa, sb, 0}), "THCD00", *instance);
    }
    switch (setting) {
    // Each setting gives conductance times (t2 - t1), so dh1 is positive when t2 > t1.
    case 1: *dh1 = rp[HC] * rp[A] * dT; break;
    case 2: *dh1 = *lambda * rp[A] * dT / rp[E]; break;
    case 3: *dh1 = *lambda * g[0] * dT; break;
    case 4: *dh1 = *lambda * rp[S] * dT; break;
    // Series resistances e1/(λ1·A) + e2/(λ2·A) + Rc. Example: e = 0.01 m, λ = 1 W/m/K, A = 0.01 m²
    // and Rc = 0 give 2 K/W, so dT = 10 gives 5 W.
    case 5: *dh1 = dT / (rp[E1] / (*lambda1 * rp[A]) + rp[E2] / (*lambda2 * rp[A]) + rp[RC]); break;
    case 6: *dh1 = dT / (g[1] / *lambda1 + g[2] / *lambda2 + rp[RC]); break;
    // An unknown setting gives no heat flow.
    default: *dh1 = 0.0; break;
    }
}

void thcd00end_(int* /*instance*/, double* /*rp*/, int* /*ip*/, void** ps) {
    // Releases both stores allocated at initialisation.
    FreePointerSlots(ps, 2);
}

}  // extern "C"
