// Co-simulation input polynomials: the slave record that every system owns
// and the master record that a co-simulation host may build from its outputs.
#include "solvers/fixedstep/cosim.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/subrecords.h"

namespace {

// Frees count coefficient blocks and the array that holds them.
void FreeBlocks(double** blocks, uint32_t count) {
    if (!blocks) return;
    for (uint32_t i = 0; i < count; ++i) std::free(blocks[i]);
    std::free(blocks);
}

// count zeroed blocks of four coefficients; NULL when any cannot be made.
double** MakeBlocks(uint32_t count) {
    auto** blocks = static_cast<double**>(std::calloc(count, sizeof(double*)));
    if (!blocks) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(blocks[i] = static_cast<double*>(std::calloc(4, sizeof(double))))) {
            FreeBlocks(blocks, i);
            return nullptr;
        }
    }
    return blocks;
}

void FreeSlave(CosimSlave* s) {
    if (!s) return;
    FreeBlocks(s->coeffs, s->nInputs);
    std::free(s->orders);
    std::free(s);
}

void FreeMaster(CosimMaster* m) {
    if (!m) return;
    FreeBlocks(m->coeffs, m->nOutputs);
    std::free(m->orders);
    for (double* h : m->history) std::free(h);
    std::free(m);
}

// The system record's slave record, one polynomial per model input.
int MakeSystemSlave(ZELSystem* sys) {
    const uint32_t n = sys->nInputs > 0 ? static_cast<uint32_t>(sys->nInputs) : 0u;
    return createCosimSlave(&sys->cosim, n) == 0 ? 0 : -3;
}
void FreeSystemSlave(ZELSystem* sys) {
    deleteCosimSlave(&sys->cosim);
    sys->cosim = nullptr;
}
[[maybe_unused]] const int kSlaveOwnerAttached =
    ZelAttachSubrecordOwner(ZEL_SUBRECORD_COSIM, {&MakeSystemSlave, &FreeSystemSlave});

}  // namespace

extern "C" {

// ------------------------------------------------------------------ slave

int createCosimSlave(CosimSlave** out, uint32_t nInputs) {
    if (!out) return -3;
    auto* s = static_cast<CosimSlave*>(std::calloc(1, sizeof(CosimSlave)));
    if (!s) return -3;
    s->nInputs = nInputs;
    if (nInputs > 0) {
        s->orders = static_cast<int32_t*>(std::calloc(nInputs, sizeof(int32_t)));
        s->coeffs = s->orders ? MakeBlocks(nInputs) : nullptr;
        if (!s->coeffs) {
            s->nInputs = 0;   // nothing of the blocks is left to free
            FreeSlave(s);
            return -3;
        }
    }
    *out = s;
    return 0;
}

int deleteCosimSlave(CosimSlave** slave) {
    if (slave) FreeSlave(*slave);
    return 0;
}

int setTciCosimSlave(CosimSlave* slave, double t) {
    if (slave) slave->tci = t;
    return 0;
}

int setOnePolyCosimSlave(CosimSlave* slave, uint32_t input, int32_t order, const double* coeffs) {
    if (!slave || input >= slave->nInputs) return 0;
    if (order > 3) return -3;
    // A negative order or a missing coefficient array cannot describe a
    // polynomial: the input keeps what it has.
    if (order < 0 || !coeffs) return -3;
    slave->orders[input] = order;
    std::memcpy(slave->coeffs[input], coeffs, sizeof(double) * static_cast<size_t>(order + 1));
    return 0;
}

int setPolyCosimSlave(CosimSlave* slave, const int32_t* orders, const double* const* coeffs) {
    if (!slave || slave->nInputs == 0) return 0;
    if (!orders || !coeffs) return -3;
    for (uint32_t i = 0; i < slave->nInputs; ++i)
        if (setOnePolyCosimSlave(slave, i, orders[i], coeffs[i]) != 0) return -3;
    return 0;
}

int getInputsCosimSlave(const CosimSlave* slave, double t, double* inputs) {
    if (!slave || !inputs) return 0;
    const double s = t - slave->tci;
    const double p[4] = {std::pow(s, 0.0), std::pow(s, 1.0), std::pow(s, 2.0), std::pow(s, 3.0)};
    for (uint32_t i = 0; i < slave->nInputs; ++i) {
        inputs[i] = 0.0;
        for (int32_t k = 0; k <= slave->orders[i] && k < 4; ++k) inputs[i] += slave->coeffs[i][k] * p[k];
    }
    return 0;
}

// ----------------------------------------------------------------- master

int createCosimMaster(CosimMaster** out, uint32_t nOutputs, int32_t mode) {
    if (!out) return -3;
    auto* m = static_cast<CosimMaster*>(std::calloc(1, sizeof(CosimMaster)));
    if (!m) return -3;
    m->nOutputs = nOutputs;
    m->mode = mode;
    if (nOutputs > 0) {
        bool ok = (m->orders = static_cast<int32_t*>(std::calloc(nOutputs, sizeof(int32_t)))) != nullptr;
        for (double*& h : m->history) ok = ok && (h = static_cast<double*>(std::calloc(nOutputs, sizeof(double))));
        if (ok) ok = (m->coeffs = MakeBlocks(nOutputs)) != nullptr;
        if (!ok) {
            m->nOutputs = 0;
            FreeMaster(m);
            return -3;
        }
    }
    *out = m;
    return 0;
}

int deleteCosimMaster(CosimMaster** master) {
    if (master) FreeMaster(*master);
    return 0;
}

int updateHistory(CosimMaster* master, double t, const double* values) {
    if (!master) return -3;
    if (master->nOutputs > 0 && !values) return -3;
    master->newest = (master->newest + 1) % 4;
    if (master->nOutputs > 0)
        std::memcpy(master->history[master->newest], values, sizeof(double) * master->nOutputs);
    master->times[master->newest] = t;
    if (master->stored < 4) ++master->stored;
    return 0;
}

int updatePolynomial(CosimMaster* master, const int32_t* orders, double*** coeffsOut) {
    if (!master) return -3;
    const uint32_t n = master->nOutputs;
    if (n == 0) return 0;
    if (!orders) return -3;
    std::memcpy(master->orders, orders, sizeof(int32_t) * n);
    const int k = master->newest, j = (k + 3) % 4, m = (k + 2) % 4;
    const double* tau = master->times;
    for (uint32_t i = 0; i < n && master->stored > 0; ++i) {
        uint32_t p = static_cast<uint32_t>(orders[i]);
        if (p > 3) p = 3;
        if (p >= static_cast<uint32_t>(master->stored)) p = static_cast<uint32_t>(master->stored) - 1;
        // Four points would allow a cubic, but the extrapolation is kept at
        // most quadratic: the parabola through the three newest points.
        if (p == 3) p = 2;
        // Points that share a time give no slope: the order falls to what
        // the distinct times carry instead of dividing by zero.
        if (p == 2 && (tau[j] == tau[m] || tau[k] == tau[m])) p = 1;
        if (p >= 1 && tau[k] == tau[j]) p = 0;
        const double vk = master->history[k][i], vj = master->history[j][i], vm = master->history[m][i];
        double c[4] = {vk, 0.0, 0.0, 0.0};
        if (p >= 1) {
            if (master->mode == 1) c[0] = vj;
            const double d1 = (vk - vj) / (tau[k] - tau[j]);
            c[1] = d1;
            if (p == 2) {
                const double d2 = (vj - vm) / (tau[j] - tau[m]);
                c[2] = (d1 - d2) / (tau[k] - tau[m]);
                c[1] = c[2] * (tau[k] - tau[j]) + d1;
            }
        }
        std::memcpy(master->coeffs[i], c, sizeof c);
    }
    if (coeffsOut) *coeffsOut = master->coeffs;
    return 0;
}

}  // extern "C"
