// Basic electrical submodels: the controlled power source EBPS03, the power
// and energy sensor EBPOT1, the voltmeter EBVT01, the current transducer
// EBCT10 and the controlled current source EBAS03, and the initialisers (and
// the empty run function of EBZC01) of the elements whose equations the model
// writes in line: nodes, references, junctions, products, splitters, sign
// reversers and sinks.
#pragma once

extern "C" {
void ebps03in_(int* instance, double* rp, int* is, double* I);
void ebps03_(int* instance, double* v1, double* v2, double* pc, double* U, double* P, double* I, double* dI,
             double* rp, int* is, int* flag);

void ebpot1in_(int* instance, double* rp, int* ip, double* enpos, double* enneg, double* activity);
void ebpot1_(int* instance, double* I, double* output, double* V, double* P, double* ppos, double* pneg, double* en,
             double* enpos, double* denpos, double* enneg, double* denneg, double* activity, double* dactivity,
             double* rp, int* ip);
double ebpot1_output_(int* instance, double* I, double* V, double* enpos, double* enneg, double* activity,
                      double* rp, int* ip, int* unused);

void ebvt01in_(int* instance, double* rp, int* ip, double* i1, double* i3, double* i);
void ebvt01_(int* instance, double* v1, double* vsig, double* v3, double* U, double* rp, int* ip);

void ebct10in_(int* instance, double* rp, int* ip, double* rs, double* U);
void ebct10_(int* instance, double* i1, double* v3, double* I, double* rp, int* ip, double* rs);

void ebas03in_(int* instance);
void ebas03_(int* instance, double* v1, double* v2, double* command, double* U, double* I);

void eb3n01in_(int* instance);
void eb3n02in_(int* instance);
void eb3n03in_(int* instance);
void eb4n01in_(int* instance);
void ebzv01in_(int* instance, double* v1);
void ebzc01in_(int* instance, double* i1);
void ebzc01_(int* instance);
void jun3pin_(int* instance);
void mul00in_(int* instance);
void splt0in_(int* instance);
void sgn10in_(int* instance);
void ssinkin_(int* instance);
}
