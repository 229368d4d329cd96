// Compiled-in saturation tables of the pseudo-pure blends R404A, R407C, R410A
// and R507A (derived, see their generator); the air tables are not
// transcribed and look up as none.
#include "twophase/tpf_eos_sat_curves.h"
#include "twophase/tpf_eos_sat_tables_r404a.h"
#include "twophase/tpf_eos_sat_tables_r407c.h"
#include "twophase/tpf_eos_sat_tables_r410a.h"
#include "twophase/tpf_eos_sat_tables_r507a.h"

namespace {

struct BlendTables {
    int index;  // fluid database index
    const double* t;
    int tRows;
    const double* p;
    int pRows;
};

template <int T, int P>
constexpr BlendTables Tables(int index, const double (&t)[T][5], const double (&p)[P][5]) {
    return {index, &t[0][0], T, &p[0][0], P};
}

constexpr BlendTables kTables[] = {
    Tables(23, data_R404a_t, data_R404a_p),
    Tables(24, data_R407c_t, data_R407c_p),
    Tables(25, data_R410a_t, data_R410a_p),
    Tables(26, data_R507a_t, data_R507a_p),
};

const BlendTables* Find(int index) {
    for (const BlendTables& b : kTables)
        if (b.index == index) return &b;
    return nullptr;
}

}  // namespace

int tpf_sat_table_rows(int index, bool byPressure) {
    const BlendTables* b = Find(index);
    return !b ? 0 : byPressure ? b->pRows : b->tRows;
}

const double* tpf_sat_table(int index, bool byPressure) {
    const BlendTables* b = Find(index);
    return !b ? nullptr : byPressure ? b->p : b->t;
}
