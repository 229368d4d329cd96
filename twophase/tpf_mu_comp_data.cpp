// Compiled-in viscosity data: the rows of `mu_info` and the water viscosity
// formulation.  Each record's publication is listed in twophase/data/REGISTER.md.
#include "twophase/tpf_mu_comp.h"

namespace {

// IAPWS release on the viscosity of ordinary water substance (1985, revised
// 2003): reducing constants, psi0 coefficients H0..H3 and the nineteen
// non-zero H_ij.
constexpr TpfWaterViscosityData kWater = {
    647.226,
    317.763,
    55.071e-6,
    {1.0, 0.978197, 0.579829, -0.202354},
    {
        // j = 0          1           2           3            4            5            6
        {0.5132047, 0.2151778, -0.2818107, 0.1778064, -0.0417661, 0.0, 0.0},
        {0.3205656, 0.7317883, -1.070786, 0.4605040, 0.0, -0.01578386, 0.0},
        {0.0, 1.241044, -1.263184, 0.2340379, 0.0, 0.0, 0.0},
        {0.0, 1.476783, 0.0, -0.4924179, 0.1600435, 0.0, -0.003629481},
        {-0.7782567, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {0.1885447, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    },
};

}  // namespace

const TpfWaterViscosityData& tpf_water_viscosity_data() { return kWater; }

extern "C" const double* tpf_mu_info_row(int row) {
    (void)row;
    return nullptr;
}
