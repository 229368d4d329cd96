// Compiled-in corresponding-states records `trn_ecsinfo`.  Each record's
// publication and conversion is listed in twophase/data/REGISTER.md.
#include <array>

#include "twophase/tpf_transport_ecs.h"

namespace {

struct EcsRecord {
    int kind;
    std::array<double, TPF_ECS_RECORD_SIZE> v;
};

constexpr EcsRecord kRecords[] = {{-1, {}}};

}  // namespace

extern "C" const double* tpf_trn_ecsinfo_record(int kind) {
    for (const EcsRecord& r : kRecords)
        if (r.kind == kind) return r.v.data();
    return nullptr;
}
