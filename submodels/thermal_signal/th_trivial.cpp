// Initialisers of the trivial thermal elements; only the temperature source
// checks anything.
#include <cstdio>

#include "runtime/messages.h"
#include "th_solid_status.h"
#include "thermal_network.h"

extern "C" {

void thts1in_(int* instance, double* t1) {
    if (!(*t1 > -273.15)) {
        zelfprintf(stderr, "\ntemperature at port 1 below absolute zero !\n");
        SubmodelFatal("THTS1", *instance);
    }
}

void thhf0in_(int* /*instance*/, double* /*dh1*/) {}
void thts0in_(int* /*instance*/, double* /*rp*/, double* /*dh1*/) {}
void thn02in_(int* /*instance*/) {}

}  // extern "C"
