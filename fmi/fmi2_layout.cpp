// Parameters that fix the generated layout: the values they take, named in
// the refusal of any other.
#include "fmi/fmi2_layout.h"

#include <string>

#include "fmi/zelsys.h"

namespace {

// "1", "1 or 2", "2, 3 or 4" ...
std::string ValueList(uint32_t values) {
    std::string text;
    int remaining = 0;
    // Counts the set bits, because `m &= m - 1` clears the lowest one on each pass; for example,
    // 0b1100 gives 2, so the first name is joined with " or " and the result is "2 or 3".
    for (uint32_t m = values; m; m &= m - 1) ++remaining;
    for (int v = 0; v < 32 && remaining > 0; ++v) {
        if ((values >> v & 1u) == 0) continue;
        if (!text.empty()) text += remaining == 1 ? " or " : ", ";
        text += std::to_string(v);
        --remaining;
    }
    return text;
}

}  // namespace

bool FmiLayoutRefuses(InternalComponent* c, int vr, int index, int v) {
    ZELSystem* sys = c->system;
    if (!ZelsysParamFixesLayout(sys, index)) return false;
    const uint32_t values = ZelsysParamLayoutValues(sys, index);
    const char* instance = ZelsysParamInstanceName(sys, index);
    // An empty mask means the parameter takes no value at all, so every call is refused with a
    // message that lists no values.
    if (values == 0) {
        FmiFail(c,
                "%sfmi2SetInteger: #i%d# (parameter %d of %s) fixes the size of the model's storage or its number "
                "of states and cannot be set",
                vr, index, instance);
        return true;
    }
    // Only values 0 to 31 can be accepted, because the mask has one bit per value; a negative or
    // larger v is always refused.
    if (v >= 0 && v < 32 && (values >> v & 1u) != 0) return false;
    FmiFail(c,
            "%sfmi2SetInteger: #i%d# (parameter %d of %s) takes only %s, the values that keep the model's states "
            "and stores; %d is refused",
            vr, index, instance, ValueList(values).c_str(), v);
    return true;
}
