// Co-simulation input polynomials.  The receiving side (slave) evaluates each
// input as a polynomial of order 0 to 3 in the time since the last
// communication point; the producing side (master) builds such polynomials
// from its last four output vectors.  Every system record owns a slave record
// with one polynomial per model input.
//
// Status: 0 success, -3 failure (memory, or an order out of range).
#pragma once

#include <cstdint>

struct CosimSlave {
    uint32_t nInputs;
    double tci;            // time of the last communication point
    int32_t* orders;       // 0 to 3 per input
    double** coeffs;       // per input c0..c3 of c0 + c1 s + c2 s^2 + c3 s^3, s = t - tci
};

struct CosimMaster {
    uint32_t nOutputs;
    int32_t newest;        // history slot written last (0 to 3)
    int32_t stored;        // points stored (0 to 4)
    int32_t mode;          // 1: constant term from the point before the newest
    int32_t* orders;       // requested orders
    double** coeffs;       // per output c0..c3 in s = t - t_newest
    double times[4];
    double* history[4];    // the ring of output vectors
};

extern "C" {
int createCosimSlave(CosimSlave** out, uint32_t nInputs);
int deleteCosimSlave(CosimSlave** slave);
int setTciCosimSlave(CosimSlave* slave, double t);
int setOnePolyCosimSlave(CosimSlave* slave, uint32_t input, int32_t order, const double* coeffs);
int setPolyCosimSlave(CosimSlave* slave, const int32_t* orders, const double* const* coeffs);
int getInputsCosimSlave(const CosimSlave* slave, double t, double* inputs);

int createCosimMaster(CosimMaster** out, uint32_t nOutputs, int32_t mode);
int deleteCosimMaster(CosimMaster** master);
int updateHistory(CosimMaster* master, double t, const double* values);
int updatePolynomial(CosimMaster* master, const int32_t* orders, double*** coeffsOut);
}
