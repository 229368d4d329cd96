// Tabulations of a thermal-hydraulic liquid built once and evaluated by
// spline afterwards: the isentropic temperature (per node and per fluid), the
// specific-heat ratio gamma(p, T) and the pressure as a function of density
// along an isotherm or an isentrope.
#pragma once

#include <new>
#include <vector>

#include "properties/liquid_api.h"
#include "runtime/messages.h"

extern "C" {
// Builds the fluid's isentropic-temperature spline Ts(p, p0, T0) into
// isentropic_temp_ind; 0, or 2 when the spline cannot be made.
int tfcreate_isentropic_temp_(int* index);
// The entropy residual of the builders' root search at a temperature (degC):
// the target entropy minus the target node's entropy.
double refine_T_iso_s(double t);
// Builds the fluid's gamma spline into gamma_ind (-1 for aeropt 2 and 3);
// 0, or 2 when the spline cannot be made.
int tfcreate_gamma_spline_(int* index);
// The handle of the 1-D spline p(rho) from the start state (p, T) (Pa, degC)
// along the fluid's isotherm or isentrope (thh_mode 3 or 2).
int tf_create_iso_patrho_(double* p, double* t, int* index);
}

// The 50 pressures of the gamma spline of a fluid (Pa); for scavtype 3 the
// vapour pressures are those at the middle of the temperature range.
std::vector<double> thh_gamma_pressures(int index);
// The 5000 pressures of the p(rho) grid for the vapour pressure pvaph and the
// saturation pressure psat (Pa); empty when pvaph is not positive or psat is
// not above it.
std::vector<double> thh_patrho_pressures(double pvaph, double psat);

// Sets the no-test flag for the life of a build and puts the caller's value
// back on every way out.
class ThhSilentBuild {
public:
    ThhSilentBuild() : saved_(get_no_test()) { set_no_test(1); }
    ~ThhSilentBuild() {
        if (get_thh_props()) set_no_test(saved_);
    }
    ThhSilentBuild(const ThhSilentBuild&) = delete;
    ThhSilentBuild& operator=(const ThhSilentBuild&) = delete;

private:
    int saved_;
};

// Runs a body that allocates its grids; an allocation failure is fatal with
// the builder's tag.
template <typename Body>
auto thh_allocating(const char* tag, Body body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        MemoryError(tag);
    }
}
