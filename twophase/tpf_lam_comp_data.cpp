// Compiled-in conductivity data: the rows of `lambda_info`, the rows of
// `lambdacrit_info` (those of the second-tier fluids generated into
// tpf_transport_tier2_data.h) and the industrial water conductivity equation.  Each
// record's publication is listed in twophase/data/REGISTER.md.
#include "twophase/tpf_lam_comp.h"

#include "twophase/tpf_transport_tier2_data.h"

namespace {

// IAPWS release on the thermal conductivity of ordinary water substance for
// industrial use (1998, with IAPWS-IF97).
constexpr TpfWaterConductivityData kWater = {
    647.26,
    317.7,
    1.0,
    {0.0102811, 0.0299621, 0.0156146, -0.00422464},
    {-0.397070, 0.400302, 1.060000},
    -0.171587,
    2.392190,
    {0.0701309, 0.0118520, 0.00169937, -1.0200},
    {0.642857, -4.11717, -6.17937, 0.00308976, 0.0822994, 10.0932},
};

constexpr int kLambdaRowMax = 64;
struct LambdaRow {
    int row;
    int length;
    double v[kLambdaRowMax];
};

// Rows of `lambda_info` from the published correlations (REGISTER.md gives the
// conversions: temperature exponents of T/T_r, mass reducing densities over
// the molar mass, the -97 code for the dilute-gas viscosity term).
// clang-format off
constexpr LambdaRow kRows[] = {
    // Row 0: R134A, McLinden-IJR-2000.
    {0, 33, {
        169.85, 455, 70000, 15.594200379934836, 2, 0, 1, 1, -0.0105248, 0, 8.00982e-05, 1, 4, 0, 1, 5.049886,
        1, 0.0037740609300000003, 0, 1, 0, 0.010534223865, 0, 2, 0, -0.002952794565, 0, 3, 0, 0.00128672592, 0,
        4, 0,
    }},
    // Row 5: N2, Lemmon-IJT-2004.
    {5, 43, {
        63.151, 2000, 2200000, 30.957310274698088, 3, 0, 126.192, 1, 0.001511, -97, 0.002117, 1, -0.003332,
        0.7, 6, 0, 126.192, 11.183901464580623, 1, 0.008862, -0, 1, 0, 0.03111, -0.03, 2, 0, -0.07313, -0.2, 3,
        1, 0.02003, -0.8, 4, 2, -0.0007096, -0.6, 8, 2, 0.0002672, -1.9, 10, 2,
    }},
    // Row 9: R125, Perkins-JCED-2006.
    {9, 59, {
        172.52, 500, 60000, 14.086490950190262, 3, 0, 339.173, 1, -0.0046082, 0, 0.0168688, 1, 0.00488345, 2,
        10, 0, 339.173, 4.779, 1, -0.0072941, 0, 1, 0, 0.01105, 1, 1, 0, 0.041634, 0, 2, 0, -0.028924, 1, 2, 0,
        -0.031149, 0, 3, 0, 0.0278399, 1, 3, 0, 0.0112682, 0, 4, 0, -0.01211, 1, 4, 0, -0.00138322, 0, 5, 0,
        0.00211196, 1, 5, 0,
    }},
    // Row 12: C3H8, Marsh-JCED-2002.
    {12, 59, {
        85.525, 650, 1000000, 16.625805559650214, 3, 0, 369.85, 1, -0.00124778, 0, 0.00816371, 1, 0.0199374, 2,
        10, 0, 369.82, 4.99596105009976, 1, -0.03695, 0, 1, 0, 0.148658, 0, 2, 0, -0.119986, 0, 3, 0,
        0.0412431, 0, 4, 0, -0.00486905, 0, 5, 0, 0.0482798, 1, 1, 0, -0.135636, 1, 2, 0, 0.117588, 1, 3, 0,
        -0.0436911, 1, 4, 0, 0.00616079, 1, 5, 0,
    }},
    // Row 15: C12H26, Huber-EF-2004.
    {15, 45, {
        263.6, 700, 200000, 4.529146373639824, 4, 0, 658.1, 1, 0.00436343, 0, -0.0264054, 1, 0.0922394, 2,
        -0.0291756, 3, 6, 0, 658.1, 1.3299999988258422, 1, 0.0693347, 0, 1, 0, -0.0331695, 0, 2, 0, 0.00676165,
        0, 3, 0, -0.0280792, 1, 1, 0, 0.00173922, 1, 2, 0, 0.00309558, 1, 3, 0,
    }},
    // Row 19: AIR, Lemmon-IJT-2004.
    {19, 43, {
        59.75, 2000, 2000000, 33.06664172799635, 3, 0, 132.6312, 1, 0.001308, -97, 0.001405, 1.1, -0.001036,
        0.3, 6, 0, 132.6312, 10.447700000000001, 1, 0.008743, -0.1, 1, 0, 0.01476, -0, 2, 0, -0.01662, -0.5, 3,
        2, 0.003793, -2.7, 7, 2, -0.006142, -0.3, 7, 2, -0.0003778, -1.3, 11, 2,
    }},
};

// Rows of `lambdacrit_info`: nu, gamma, R0, xi0 (m), Gamma, qD (1/m), Tref (K).
// Tref is 1.5 Tc where the publication states it so.
struct CritRow {
    int kind;
    double v[TPF_LAMBDACRIT_ROW_SIZE];
};
constexpr CritRow kCrit[] = {
    {2, {0.63, 1.2415, 1.01, 1.7e-10, 0.055, 2500000000, 252.384, 0, 0}},  // N2, Lemmon-IJT-2004
    {4, {0.63, 1.239, 1.02, 1.5e-10, 0.052, 2500000000, 456.19, 0, 0}},  // CO2, Huber-JPCRD-2016-CO2
    {5, {0.63, 1.239, 1.01, 1.3e-10, 0.06, 2500000000, 970.644, 0, 0}},  // H2O, IAPWS R15-11 (2011)
    {7, {0.63, 1.239, 1.03, 1.94e-10, 0.0496, 2000000000, 526.8824999999999, 0, 0}},  // R32, Huber-IECR-2003 (q_D); generic amplitudes of the method
    {8, {0.63, 1.239, 1.03, 1.94e-10, 0.0496, 1713900000, 508.7595, 0, 0}},  // R125, Perkins-JCED-2006
    {9, {0.63, 1.239, 1.03, 1.94e-10, 0.0496, 1892020000, 561.27, 0, 0}},  // R134A, McLinden-IJR-2000
    {13, {0.63, 1.239, 1.03, 1.94e-10, 0.0496, 2000000000, 618.66, 0, 0}},  // R236EA, Huber-IECR-2003 (q_D); generic amplitudes of the method
    {25, {0.63, 1.239, 1.03, 1.94e-10, 0.0496, 1395410494.88, 554.835, 0, 0}},  // C3H8, Marsh-JCED-2002
    {30, {0.63, 1.239, 1.03, 1.94e-10, 0.0496, 657894736.842, 987.1500000000001, 0, 0}},  // C12H26, Huber-EF-2004
    {33, {0.63, 1.2415, 1.01, 1.1e-10, 0.055, 3225806451.6, 265.262, 0, 0}},  // AIR, Lemmon-IJT-2004
};
// clang-format on

}  // namespace

const TpfWaterConductivityData& tpf_water_conductivity_data() { return kWater; }

extern "C" const double* tpf_lambda_info_row(int row, int* length) {
    for (const LambdaRow& r : kRows) {
        if (r.row != row) continue;
        if (length) *length = r.length;
        return r.v;
    }
    // The second-tier rows (tools/twophase/transport_tier2.py).
    for (const tpftier2data::LambdaRow& r : tpftier2data::kLambdaRows) {
        if (r.row != row) continue;
        if (length) *length = r.length;
        return r.v;
    }
    if (length) *length = 0;
    return nullptr;
}

extern "C" const double* tpf_lambdacrit_info_row(int kind) {
    for (const CritRow& r : kCrit)
        if (r.kind == kind) return r.v;
    for (const tpftier2data::CritRow& r : tpftier2data::kCritRows)
        if (r.kind == kind) return r.v;
    return nullptr;
}
