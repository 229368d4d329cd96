// THC000: a lumped thermal mass of a registered solid material with four
// thermal ports; its temperature derivative is the net heat flow over m cp.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "th_solid.h"
#include "th_solid_status.h"
#include "thermal_network.h"

namespace {

// Pointer store: [0] the region store, [1] {mass, energy offset}.
struct Stores {
    // Region store passed to the property functions, so phase-change regions persist between
    // calls.
    int* region;
    // [0] is the mass in kg; [1] is the offset added to m·h to give the stored energy.
    double* massEnergy;
};

Stores stores(void** ps) { return {static_cast<int*>(ps[0]), static_cast<double*>(ps[1])}; }

}  // namespace

extern "C" {

// ip[0] is the solid index, ip[1] the energy option and ip[2] the mass/volume choice. rp[0] is the
// mass, rp[1] the volume and rp[2] the initial energy. All failed checks print before one fatal
// stop.
void thc000in_(int* instance, double* rp, int* ip, int* /*is*/, void** ps, double* t1, void*, void*) {
    int index = ip[0];
    int status = 0;
    bool fatal = !th_valid_solid_(&index, &status);
    const auto check = [&fatal](bool bad, const char* text) {
        if (bad) {
            zelfprintf(stderr, "%s", text);
            fatal = true;
        }
    };
    check(ip[2] == 1 && !(rp[0] > 0), "\nmass of material must be > 0 \n");
    check(ip[2] == 2 && !(rp[1] > 0), "\nvolume of material must be > 0 \n");
    check(!(*t1 > -273.15), "\nmaterial temperature below absolute zero \n");
    check(index < 1 || index > 99, "\nsolid type index must be in range [1..99].\n");
    check(ip[1] < 1 || ip[1] > 2, "\nadding energy state variable must be in range [1..2].\n");
    check(ip[2] < 1 || ip[2] > 2, "\nmass or volume must be in range [1..2].\n");
    if (fatal) SubmodelFatal("THC000", *instance);

    // Frees blocks left by an earlier initialisation before allocating fresh, zeroed stores.
    FreePointerSlots(ps, 2);
    ps[0] = std::calloc(1, sizeof(int));
    ps[1] = std::calloc(2, sizeof(double));
    if (!ps[0] || !ps[1]) MemoryError("thc000in_");
    Stores s = stores(ps);

    double& m = s.massEnergy[0];
    double T0 = *t1;
    int st = 0;
    // In volume mode the mass is fixed from the density at the initial temperature.
    if (ip[2] == 2) {
        double rho = 0.0;
        st = thrhoti_(s.region, &T0, &index, &rho);
        m = rp[1] * rho;
    } else {
        m = rp[0];
    }
    add_solidmass_(&m, &index);
    if (ip[1] == 2) {
        double h = 0.0;
        const int sh = thhspeti_(s.region, &T0, &index, &h);
        if (sh > st) st = sh;
        // Makes the stored energy at the initial temperature equal rp[2]. Example: m = 2, h(T0) =
        // 5000 and rp[2] = 0 give offset -10000, so se = 0 at T0.
        s.massEnergy[1] = rp[2] - m * h;
    }
    SubmodelPropertyStatus(st, "THC000", *instance);
}

void thc000_(int* instance, double* t1, double* dt1, double* q1, double* q2, double* q3, double* q4, double* se,
             int* wantAbs, double* absQ, double* powerCmass, int* wantNet, double* netQ, double* calcmass,
             double* x, double* /*rp*/, int* ip, int* /*is*/, void** ps) {
    Stores s = stores(ps);
    int index = ip[0];
    const double m = s.massEnergy[0];
    int status = 0;
    if (ip[1] == 2) {
        double h = 0.0;
        // se = m·h(T) + offset, then added to the material's energy total.
        status = thhspeti_(s.region, t1, &index, &h);
        *se = m * h + s.massEnergy[1];
        const int sa = thadd_energy_(se, &index);
        if (sa > status) status = sa;
        if (status < 0) status = 0;
    }
    const double Q = *q1 + *q2 + *q3 + *q4;
    double q = Q, mass = m, cp = 0.0;
    // pair carries the region into thvol_ and back out; the result is copied into the store.
    int pair[2] = {index, *s.region};
    const int sv = thvol_(t1, &q, &mass, pair, &cp, dt1);
    *s.region = pair[1];
    if (sv > status) status = sv;
    // x receives the solid mass fraction and may advance the region again.
    const int sx = thxti_(s.region, t1, &index, x);
    if (sx > status) status = sx;
    // The computed mass is reported only in volume mode.
    if (ip[2] == 2 && isvisible_()) *calcmass = m;
    SubmodelPropertyStatus(status, "THC000", *instance);
    if (ispower_() == 1 && powerCmass) *powerCmass = Q;
    if (wantNet && *wantNet && netQ) *netQ = Q;
    if (wantAbs && *wantAbs && absQ) *absQ = std::fabs(Q);
}

void thc000end_(int* /*instance*/, double* /*rp*/, int* /*ip*/, int* /*is*/, void** ps, double*, void*, void*) {
    FreePointerSlots(ps, 2);
}

}  // extern "C"
