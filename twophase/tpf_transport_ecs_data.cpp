// Compiled-in corresponding-states records `trn_ecsinfo`.  Each record's
// publication and conversion is listed in twophase/data/REGISTER.md.
#include <array>

#include "twophase/tpf_transport_ecs.h"
#include "twophase/tpf_transport_tier2_data.h"

namespace {

struct EcsRecord {
    int kind;
    std::array<double, TPF_ECS_RECORD_SIZE> v;
};

// Records from the published ECS parameters: the fluid's domain, reference
// fluid, dilute factor (none published: the missing marker), Lennard-Jones
// values, f_int(T), psi and chi; the shape factors are rescaled from the
// publication's reducing density to the fluid's critical density
// (REGISTER.md).
// clang-format off
constexpr EcsRecord kRecords[] = {
    // Record 1: R32, Huber-IECR-2003.
    {1, {136.34, 435, 70000, 27.473344990002282, 29, -123456789, 0.4098, 289.65, 0, 2, 0.000436654, 1.78134e-06, 3, 0.7954, 0.05426636329897913, 0, 2, 1.2942, -0.09245585971589447}},
};
// clang-format on

}  // namespace

extern "C" const double* tpf_trn_ecsinfo_record(int kind) {
    for (const EcsRecord& r : kRecords)
        if (r.kind == kind) return r.v.data();
    // Records transcribed by tools/twophase/transport_tier2.py.
    for (const tpftier2data::EcsRow& r : tpftier2data::kEcsRows)
        if (r.kind == kind) return r.v;
    return nullptr;
}
