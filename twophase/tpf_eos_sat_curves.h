// Saturation curves of pure fluids, computed once per medium from its
// equation of state (Peng-Robinson, MBWR, Helmholtz) or loaded from the
// compiled-in tables of the pseudo-pure blends, and stored as splines in the
// medium's saturation lookup.  Units: K, Pa, kg/m3.
#pragma once

#include <cstdint>
#include <vector>

struct TPF_EOS_PR;
struct TPF_EOS_MBWR;
struct TPF_EOS_HELMHOLTZ;
struct TPF_EOS_SAT_GLIDE;

// Largest number of curve points: the critical point and 399 temperatures.
constexpr int TPF_SAT_CURVE_POINTS = 400;

// Work record of the residual routines: one equation of state seen through
// four functions of (density kg/m3, T K), the trial temperature and what the
// last residual call found.
struct TpfSatWork {
    void* eos;
    double (*pressure)(void* eos, double rho, double T);
    double (*dpdv)(void* eos, double rho, double T);
    double (*d2pdv2)(void* eos, double rho, double T);
    double (*intpdv)(void* eos, double rho, double T);
    double T;
    double p_mean;  // mean pressure of the last coexistence residual
    double rho_vap;  // Peng-Robinson: vapour-like root of the last residual call
    double rho_liq;  // Peng-Robinson: liquid-like root of the last residual call
    const TPF_EOS_PR* pr;
};

extern "C" {
// Fill the object's lookup; each ends the run (status 1) when its splines
// cannot be built.  The lookup's critical fields hold the database values
// on entry.
void helmholtz_create_saturation_data(TPF_EOS_HELMHOLTZ* eos, double w, double tMin);
void mbwr_create_saturation_data(TPF_EOS_MBWR* eos, double w, double tMin);
void peng_robinson_create_saturation(TPF_EOS_PR* eos, double tMin);
// Loads the tables of database index 23, 24, 25, 26 or 39 into the lookup:
// 0, or 2 with a message when the index has no tables.
int helmholtz_pseudo_create_sat_data(int index, TPF_EOS_SAT_GLIDE* sat);

// Critical point residuals at x = (T, rho): v (dp/dv)_T and v^2 (d2p/dv2)_T.
void userfct_find_crit(double* x, int* n, void* work, double* f, int* status);
// Coexistence residuals at x = (rho1, rho2) and the work record's T: equal
// pressure and equal area; the mean pressure goes to the work record.
void userfct_find_sat(double* x, int* n, void* work, double* f, int* status);
// Peng-Robinson: equal area at the trial pressure x[0] between the outer
// roots of the cubic (stored in the work record); NaN for x[0] <= 0.
void userfct_find_sat_pr(double* x, int* n, void* work, double* f, int* status);
// (d2p/dv2)_T at the trial density x[0].
void userfct_find_sat_inflexion(double* x, int* n, void* work, double* f, int* status);
// Sorts the two densities (larger = liquid) and accepts the point (converged
// stays 1) or rejects it (converged becomes 0).
void assess_find_sat_data(double rho1, double rho2, int* converged, double prevVap, double prevLiq, double p,
                          double* rhoVap, double* rhoLiq);
}

// Accepted points of a curve, the critical point first, then falling
// temperatures.
struct TpfSatCurvePoints {
    std::vector<double> T, p, rhoLiq, rhoVap;
    void add(double t, double pressure, double rl, double rv) {
        T.push_back(t);
        p.push_back(pressure);
        rhoLiq.push_back(rl);
        rhoVap.push_back(rv);
    }
    int size() const { return static_cast<int>(T.size()); }
};

// The points of each builder, before its splines; the lookup's critical
// fields take the (possibly refined) critical point.
TpfSatCurvePoints tpf_helmholtz_saturation_points(TPF_EOS_HELMHOLTZ* eos, double w, double tMin);
TpfSatCurvePoints tpf_mbwr_saturation_points(TPF_EOS_MBWR* eos, double w, double tMin);
TpfSatCurvePoints tpf_peng_robinson_saturation_points(TPF_EOS_PR* eos, double tMin);

// Number of rows of the compiled-in blend tables (0 when absent) and the rows
// themselves (five doubles per row, first column increasing).
int tpf_sat_table_rows(int index, bool byPressure);
const double* tpf_sat_table(int index, bool byPressure);
