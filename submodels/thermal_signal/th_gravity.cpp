// Gravitational acceleration: one process-wide scalar, and planar and spatial
// vectors either derived from it (mode 1) or set explicitly.  Shared by
// every instance of the unit; never reset.
#include "submodels/thermal_signal/th_heat_api.h"

namespace {

struct Gravity {
    double scalar = 9.80665;
    int32_t mode2 = 1;
    double planar[2] = {0.0, -9.80665};
    int32_t mode3 = 1;
    double spatial[3] = {0.0, 0.0, -9.80665};
};

Gravity& TheGravity() {
    static Gravity g;
    return g;
}

}  // namespace

extern "C" {

double getgravity_(void) { return TheGravity().scalar; }

void setgravity_(double* g) { TheGravity().scalar = *g; }

void get2Dgravity_(double* g) {
    const Gravity& s = TheGravity();
    g[0] = s.mode2 == 1 ? 0.0 : s.planar[0];
    g[1] = s.mode2 == 1 ? -s.scalar : s.planar[1];
}

void set2Dgravity_(double* g) {
    TheGravity().planar[0] = g[0];
    TheGravity().planar[1] = g[1];
}

void set2DgravityMode_(int32_t* mode) { TheGravity().mode2 = *mode; }

void get3Dgravity_(double* g) {
    const Gravity& s = TheGravity();
    for (int i = 0; i < 3; ++i) g[i] = s.mode3 == 1 ? (i == 2 ? -s.scalar : 0.0) : s.spatial[i];
}

void set3Dgravity_(double* g) {
    for (int i = 0; i < 3; ++i) TheGravity().spatial[i] = g[i];
}

void set3DgravityMode_(int32_t* mode) { TheGravity().mode3 = *mode; }

}  // extern "C"
