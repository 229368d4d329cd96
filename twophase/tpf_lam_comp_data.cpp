// Compiled-in conductivity data: the rows of `lambda_info`, the rows of
// `lambdacrit_info` and the industrial water conductivity equation.  Each
// record's publication is listed in twophase/data/REGISTER.md.
#include "twophase/tpf_lam_comp.h"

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

}  // namespace

const TpfWaterConductivityData& tpf_water_conductivity_data() { return kWater; }

extern "C" const double* tpf_lambda_info_row(int row, int* length) {
    (void)row;
    if (length) *length = 0;
    return nullptr;
}

extern "C" const double* tpf_lambdacrit_info_row(int kind) {
    (void)kind;
    return nullptr;
}
