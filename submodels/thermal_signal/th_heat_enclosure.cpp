// Heat transfer across closed cavities: the view factor of an annular
// enclosure from a table, the critical tilt of a rectangular cavity, the
// conductivity ratio of a concentric-cylinder gap and the Nusselt number of
// a tilted rectangular cavity.
#include <algorithm>
#include <cmath>
#include <new>

#include "runtime/atend.h"
#include "runtime/propslots.h"
#include "submodels/thermal_signal/th_heat_api.h"
#include "tables/strobj_api.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPi2 = 1.5707963267948966;

// The view-factor table object of a system (its data store
// "TH_ViewFactorTable"), forgotten at the end of its run; calls made
// without a system use the calling thread's.
struct ViewFactorTable {
    int32_t handle = -1;
};

constexpr const char* kViewFactorStore = "TH_ViewFactorTable";
thread_local ViewFactorTable t_withoutSystem;

void ForgetViewFactorTable(int /*code*/, void* record) {
    ZELSystem* sys = GetGlobalSystem();
    if (sys && ZelGetDataStore(sys, kViewFactorStore, 0) == record) ZelSetDataStore(sys, kViewFactorStore, 0, nullptr);
    delete static_cast<ViewFactorTable*>(record);
}

// The calling system's record, made at its first use (null when out of memory).
ViewFactorTable* TheViewFactorTable() {
    ZELSystem* sys = GetGlobalSystem();
    if (!sys) return &t_withoutSystem;
    if (void* found = ZelGetDataStore(sys, kViewFactorStore, 0)) return static_cast<ViewFactorTable*>(found);
    auto* t = new (std::nothrow) ViewFactorTable();
    if (!t) return nullptr;
    ZelNewDataStore(sys, kViewFactorStore, 0, t);
    ZelInstallAtEndPtr(&ForgetViewFactorTable, t);
    return t;
}

double Positive(double x) { return x > 0 ? x : 0.0; }

// Horizontal-layer value at tilt tau.  Below the critical Rayleigh number
// 1708 both brackets are 0 and the layer conducts only (1); taking that
// branch first keeps Ra cos(tau) = 0 (no temperature difference) from
// multiplying the empty bracket by an infinite one.
double Layer(double ra, double tau) {
    const double rc = ra * std::cos(tau);
    if (rc < 1708.0) return 1.0;
    return 1.0 + 1.44 * Positive(1.0 - 1708.0 / rc) * (1.0 - 1708.0 * std::pow(std::sin(1.8 * tau), 1.6) / rc) +
           Positive(std::pow(rc / 5830.0, 1.0 / 3.0) - 1.0);
}

}  // namespace

extern "C" {

void ReinitStaticVariables(int /*code*/, int /*arg*/) {
    if (ViewFactorTable* t = TheViewFactorTable()) t->handle = -1;
}

int32_t th_cyl_enclosure_viewFactor_(double* D1, double* D2, double* l, double* F) {
    ViewFactorTable* found = TheViewFactorTable();
    if (!found) return 2;
    ViewFactorTable& t = *found;
    if (t.handle == -1) {
        char r1r2[] = "r1r2", lr2[] = "lr2", null0[] = "null", null1[] = "null", null2[] = "null";
        char* names[] = {r1r2, lr2};
        char* units[] = {null0, null1, null2};
        // Linear interpolation holding the end values outside the table.
        int32_t dim = 2, n = 2, interp = 2, disc = 0, ends[4] = {2, 2, 2, 2}, ext[4] = {1, 1, 1, 1};
        double slopes[4] = {0, 0, 0, 0};
        t.handle = strinitu_("$ZEL/libth/data/viewFactor_radial_enclosure_M1D.data", &dim, names, &n, &interp, ends,
                             ext, slopes, &disc, units);
        if (t.handle == -1) return 2;
    }
    double x[2] = {*D1 / *D2, *l / (*D2 / 2)}, f = 0;
    streval_(&t.handle, x, &f);
    *F = f > 1 ? 1.0 : (f <= 0 ? 0.0 : f);
    return 0;
}

double th_enclosure_tauCrit_(double* A) {
    double a = 1.614 * *A - 1.6;
    if (!(a > 0)) a = 0;
    const double phi = 45.038 * std::pow(a, 0.138);
    return phi >= 70 ? 1.2217304763960306 : phi * kPi / 180;
}

int32_t th_cyl_enclosure_lambdaRatio_(double* Pr, double* Ra, double* Di, double* L, double* ratio) {
    const double di = *Di, gap = *L, d0 = di + 2 * gap;
    *ratio = 0.386 * std::pow(*Pr / (0.861 + *Pr), 0.25) * std::log(d0 / di) *
             std::pow(*Ra / (std::pow(std::pow(di, -0.6) + std::pow(d0, -0.6), 5) * gap * gap * gap), 0.25);
    return 0;
}

double th_enclosure_Nu_(double* Pr, double* Ra, double* tau, double* tauCrit, double* A) {
    const double pr = *Pr, ra = *Ra, t = *tau, tc = *tauCrit, a = *A;
    double n90;
    if (a < 2)
        n90 = 0.18 * std::pow(pr / (0.2 + pr) * ra, 0.29);
    else if (a < 10)
        n90 = 0.22 * std::pow(pr / (0.2 + pr) * ra, 0.28) * std::pow(a, -0.25);
    else
        n90 = 0.42 * std::pow(ra, 0.25) * std::pow(pr, 0.012) * std::pow(a, -0.3);
    double nu;
    // A critical tilt of 0 or less leaves no range below it: the tilted
    // branches apply (the blend below would divide 0 by 0).
    if (t <= tc && tc > 0) {
        if (a < 12) {
            const double h0 = Layer(ra, 0);
            nu = h0 * std::pow(n90 / h0, t / tc) * std::pow(std::sin(tc), t / (4 * tc));
        } else {
            nu = Layer(ra, t);
        }
    } else if (t <= kPi2) {
        nu = n90 * std::pow(std::sin(t), 0.25);
    } else {
        nu = 1 + (n90 - 1) * std::sin(t);
    }
    return std::max(nu, 1.0);
}

}  // extern "C"
