// THSD00: the portless submodel that defines one thermal solid material in
// the solid-material registry and reports its total mass and stored energy.
#pragma once

extern "C" {
void thsd00in_(int* instance, double* rp, int* ip, char** tp, double* rs, int* is);
void thsd00_(int* instance, double* mtot, double* se, double* rp, int* ip, char** tp, double* rs, int* is);
}
