// Helmholtz equation-of-state object of a medium.
#pragma once

#include <cstdint>

struct TPF_EOS_HELMHOLTZ_DATA;
struct TPF_EOS_BASE_CHANGE;
struct TPF_EOS_SAT_GLIDE;
struct TPF_EOS_HELMHOLTZ_MEMORY;

struct TPF_EOS_HELMHOLTZ {
    TPF_EOS_HELMHOLTZ_DATA* data;       // coefficient set, in the root's cache
    TPF_EOS_BASE_CHANGE* base_change;   // mode 4 only, in the root's cache
    TPF_EOS_SAT_GLIDE* glide;           // owned saturation lookup
    TPF_EOS_HELMHOLTZ_MEMORY* memory;   // owned memo block
    int32_t mode;                       // 1 identity, 2 plain reduction, 4 base change
    double specific_gas_constant;       // J/(kg K)
    double inv_rho_red;                 // m3/kg
};
