// Compiled-in saturation tables of the pseudo-pure blends.  Only R410A is
// present (derived, see its generator); the R404A, R407C, R507A and air
// tables are not transcribed and look up as none.
#include "twophase/tpf_eos_sat_curves.h"
#include "twophase/tpf_eos_sat_tables_r410a.h"

namespace {
constexpr int kR410a = 25;
}

int tpf_sat_table_rows(int index, bool byPressure) {
    if (index != kR410a) return 0;
    return byPressure ? static_cast<int>(sizeof(data_R410a_p) / sizeof(data_R410a_p[0]))
                      : static_cast<int>(sizeof(data_R410a_t) / sizeof(data_R410a_t[0]));
}

const double* tpf_sat_table(int index, bool byPressure) {
    if (index != kR410a) return nullptr;
    return byPressure ? &data_R410a_p[0][0] : &data_R410a_t[0][0];
}
