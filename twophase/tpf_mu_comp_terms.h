// Small helpers shared by the composite viscosity and conductivity records:
// the power term of a coefficient pair and the release of an array field.
#pragma once

#include <cmath>
#include <cstdlib>

namespace tpf_transport {

// a (T/T_r)^e with the logarithm of T/T_r given: a when e is exactly 0, 0 when
// a is exactly 0 (whatever the power would be).
inline double PairTerm(double a, double e, double logRatio) {
    if (a == 0.0) return 0.0;
    return e == 0.0 ? a : a * std::exp(e * logRatio);
}

// Frees a field and leaves it none.
template <class T>
void FreeField(T*& p) {
    std::free(p);
    p = nullptr;
}

}  // namespace tpf_transport
