// Signal and control blocks: sampled and time-event sources (ZOH00,
// SIGRAND0, UD00), the reset integrator RIN00, the switch, quantiser,
// constant, signed sum and expression blocks (SW00, QUAN0, CONS00, GENSUM1,
// FXY0), the table function block SIGFXA01, the transmitter/receiver pair
// SIGTRANS0/SIGRECEI0 and the run-statistics block RSTAT.
//
// Every argument is passed by address; the instance number comes first.
// Parameter and store arguments are the starts of the instance's slices.
// Text parameters are the start of the instance's slice of the text array.
#pragma once

#include <cstdint>

extern "C" {
// ---- sampled and time-event sources ----
void zoh00in_(int32_t* inst, double* rp, double* output0);
void zoh00_(int32_t* inst, double* output, double* input, double* tnext, double* rp, int32_t* flag,
            double* time);
int32_t zohold2_(double* x, double* period, double* offset, double* t, double* tnext, double* y);
double zohold_(double* x, double* period, double* offset, double* t, double* tnext, double* y);

void sigrand0in_(int32_t* inst, double* rp, int32_t* ip, double* rs, int32_t* is);
void sigrand0_(int32_t* inst, double* random, double* rp, int32_t* ip, double* rs, int32_t* is,
               int32_t* flag, double* time);

void ud00in_(int32_t* inst, double* rp, int32_t* ip, double* rs, int32_t* is);
void ud00_(int32_t* inst, double* output, double* rp, int32_t* ip, double* rs, int32_t* is, int32_t* flag,
           double* time);

// ---- reset integrator ----
void rin00in_(int32_t* inst, double* rp, int32_t* ip, double* rs, int32_t* is, double* output0,
              double* outlim0GEN, double* triggerevent0GEN, double* resetValue0GEN, double* k0GEN,
              double* smax0GEN, double* smin0GEN);
void rin00_(int32_t* inst, double* output, double* doutput, double* trigger, double* input,
            double* outlim0GEN, double* triggerevent0GEN, double* resetValue0GEN, double* k0GEN,
            double* smax0GEN, double* smin0GEN, double* rp, int32_t* ip, double* rs, int32_t* is,
            int32_t* flag);

// ---- switch, quantiser, constant, signed sum, expression ----
void sw00in_(int32_t* inst, double* rp, int32_t* is, double* thold0GEN, double* vbelow0GEN,
             double* vabove0GEN);
void sw00_(int32_t* inst, double* out1, double* input, double* thold0GEN, double* vbelow0GEN,
           double* vabove0GEN, double* rp, int32_t* is, int32_t* flag);

void quan0in_(int32_t* inst, double* rp, int32_t* is, double* resol0GEN);
void quan0_(int32_t* inst, double* output, double* input, double* resol0GEN, double* rp, int32_t* is,
            int32_t* flag, double* time);

void cons00in_(int32_t* inst, double* rp, double* k0GEN);
void cons00_(int32_t* inst, double* out, double* k0GEN, double* rp, int32_t* flag);

void gensum1in_(int32_t* inst, int32_t* n, int32_t* m, int32_t* ip, char** tp, int32_t* is);
void gensum1_(int32_t* inst, int32_t* n, int32_t* m, double* output, double* inputs, int32_t* ip, char** tp,
              int32_t* is);

void fxy0in_(int32_t* inst, int32_t* ip, char** tp, int32_t* is);
void fxy0_(int32_t* inst, double* y, double* output, double* x, int32_t* ip, char** tp, int32_t* is);

// ---- table function ----
void sigfxa01in_(int32_t* inst, int32_t* n, double* rp, int32_t* ip, char** tp, int32_t* is);
void sigfxa01_(int32_t* inst, int32_t* n, double* u, double* input, double* rp, int32_t* ip, char** tp,
               int32_t* is);

// ---- transmitter and receiver, run statistics ----
void sigtrans0in_(int32_t* inst, int32_t* n, int32_t* m, int32_t* ip);
void sigtrans0_(int32_t* inst, int32_t* n, int32_t* m, double* transout, double* input, int32_t* ip);
void sigrecei0in_(int32_t* inst, int32_t* n, int32_t* m, int32_t* ip);
void sigrecei0_(int32_t* inst, int32_t* n, int32_t* m, double* output, double* transout, int32_t* ip);

void rstatin_(int32_t* inst, double* rs);
void rstat_(int32_t* inst, double* cpu, double* wallTime, double* step, double* minh, double* maxh,
            double* minhprint, double* maxhprint, double* njacs, double* nfes, double* ndisc, double* nsteps,
            double* fetime, double* stime, double* nadams, double* nbdf, double* adams, double* bdf,
            double* rs);
}
