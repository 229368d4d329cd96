// The thermal network's submodels: the thermal capacity THC000, the thermal
// conduction THCD00 and the initialisers of the trivial thermal elements
// (temperature source THTS1, zero heat-flow plug THHF0, temperature sensor
// THTS0, thermal node THN02), whose equations the model writes in line.
#pragma once

extern "C" {
void thc000in_(int* instance, double* rp, int* ip, int* is, void** ps, double* t1, void* unused1, void* unused2);
void thc000_(int* instance, double* t1, double* dt1, double* q1, double* q2, double* q3, double* q4, double* se,
             int* wantAbs, double* absQ, double* powerCmass, int* wantNet, double* netQ, double* calcmass,
             double* x, double* rp, int* ip, int* is, void** ps);
void thc000end_(int* instance, double* rp, int* ip, int* is, void** ps, double* t1, void* unused1, void* unused2);

void thcd00in_(int* instance, double* rp, int* ip, void** ps);
void thcd00_(int* instance, double* dh1, double* t1, double* t2, double* lambda, double* lambda1, double* lambda2,
             double* rp, int* ip, void** ps);
void thcd00end_(int* instance, double* rp, int* ip, void** ps);

void thts1in_(int* instance, double* t1);
void thhf0in_(int* instance, double* dh1);
void thts0in_(int* instance, double* rp, double* dh1);
void thn02in_(int* instance);
}
