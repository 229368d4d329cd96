// Power-electronics library: the averaged DC/DC converter ESCSDCDCI06 (its
// initialiser, the six value-returning pieces the generated model calls in
// its sorted order, and the run function that publishes power and activity),
// the semiconductor losses of a three-phase inverter for six modulation
// methods, and the helpers of inverter submodels (characteristics of the
// switching energy, threshold voltage and slope resistance, space-vector
// sector projection, range wrapping).
//
// Every entry that submodels call takes its arguments by address.  rp, ip,
// tp, is are the instance's real-parameter, integer-parameter,
// text-parameter and integer-store slices; flag is the evaluation flag.
#pragma once

#include <cstdint>

// A record sorted by its voltage with cmp_voltage.
struct ESCVoltageEntry {
    int32_t index;
    double voltage;
};

extern "C" {
// ---- ESCSDCDCI06 ----
// Integer store (5 ints): 0 above-minimum state (1 when |Uin| > UinMin),
// 1 losses-object handle, 2 negative-losses warning issued, 3 and 4 the
// activity entry.
void escsdcdci06in_(int32_t* n, double* rp, int32_t* ip, char** tp, int32_t* is, void* unused);
// Uout = V5 - V6.
double escsdcdci06_macro3_(int32_t* n, double* V5, double* V6, double* rp, int32_t* ip, char** tp, int32_t* is,
                           int32_t* flag);
// Uin = V3 - V2; keeps the above-minimum state.
double escsdcdci06_macro1_(int32_t* n, double* V2, double* V3, double* rp, int32_t* ip, char** tp, int32_t* is,
                           int32_t* flag);
// Iout.
double escsdcdci06_macro4_(int32_t* n, double* Icmd, double* Uin, double* rp, int32_t* ip, char** tp, int32_t* is,
                           int32_t* flag);
// Ku.
double escsdcdci06_macro5_(int32_t* n, double* Uin, double* Uout, double* rp, int32_t* ip, char** tp, int32_t* is,
                           int32_t* flag);
// The losses (stored by the caller in dh4).
double escsdcdci06_macro0_(int32_t* n, double* T4, double* Uin, double* Uout, double* Iout, double* Ku, double* rp,
                           int32_t* ip, char** tp, int32_t* is, int32_t* flag);
// Iin.
double escsdcdci06_macro2_(int32_t* n, double* Icmd, double* dh4, double* Uin, double* Uout, double* Iout, double* Ku,
                           double* rp, int32_t* ip, char** tp, int32_t* is, int32_t* flag);
// Power and activity outputs.  wanted: null or 0 when optLosses is not
// wanted.
void escsdcdci06_(int32_t* n, double* Icmd, double* V2, double* V3, double* dh4, double* V5, double* V6, double* Uin,
                  double* Iin, double* Uout, double* Iout, double* Ku, double* actRSlosses, double* powerRSlosses,
                  int32_t* wanted, double* optLosses, double* rp, int32_t* ip, char** tp, int32_t* is,
                  int32_t* flag);

void initesc_(void);
// Declares a discontinuity for the library (disloc_ with 1).
void escdisloc_(void);
// Ascending order of ESCVoltageEntry records by voltage, for qsort: 1 when
// a's voltage is greater, -1 when smaller, 0 when equal or unordered.
int cmp_voltage(const void* a, const void* b);

// ---- inverter semiconductor losses ----
// Mean conduction loss of one transistor (PT) and one diode (PD).  Result 1
// for methods 1 to 6, 0 otherwise (outputs left untouched).
int32_t ESCSemConLossMethFree_(double* V0T, double* rT, double* V0D, double* rD, double* Ipeak, double* cosphi,
                               double* M, int32_t* method, double* PT, double* PD);
// Mean switching loss of the three legs.  Result as above.
int32_t ESCSemSwLossMeth2Free_(double* Vref, double* Iref, double* K1, double* K2, double* cosphi, int32_t* method,
                               double* K3, double* Irms, double* Psw);
// The same, with "Unknown modulation method %i.\n" for a method outside 1..6.
int32_t ESCSemConLossMeth_(double* V0T, double* rT, double* V0D, double* rD, double* Ipeak, double* cosphi,
                           double* M, int32_t* method, double* PT, double* PD);
int32_t ESCSemSwLossMeth2_(double* Vref, double* Iref, double* K1, double* K2, double* cosphi, int32_t* method,
                           double* K3, double* Irms, double* Psw);

// ---- helpers of inverter submodels ----
// Characteristic initialisers: 1 when the object was created (handle
// written), 0 after "\nError in strinitu initialization.\n" (handle -1).
int32_t ESCInitSwLoss_(const char* text, int32_t* interp, int32_t* linMode, int32_t* disc, int32_t* cubMode,
                       int32_t* handle);
int32_t ESCInitCondV_(const char* text, int32_t* interp, int32_t* linMode, int32_t* disc, int32_t* cubMode,
                      int32_t* handle);
int32_t ESCInitCondR_(const char* text, int32_t* interp, int32_t* linMode, int32_t* disc, int32_t* cubMode,
                      int32_t* handle);
// Energy of one switching event: mode 1 the linear law, else the
// characteristic at (|u|, |i|, temp).
int32_t ESCSwLoss_(int32_t* mode, double* Eref, double* i, double* iref, double* u, double* uref, double* temp,
                   int32_t* handle, double* E);
// Components along the two hexagon vectors bounding the 60-degree sector of
// (x, y), and the 30-degree sub-sector 1..12 (0 for the zero vector).
void vectorProjection_(double* x, double* y, double* c1, double* c2, int32_t* sector);
// x + offset wrapped into [lo, hi]; x itself when hi <= lo; NaN for a
// non-finite argument.
double modulo_esc_(double* x, double* offset, double* lo, double* hi);
}
