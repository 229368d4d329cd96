// Entry points of a user-defined gas (gas kind 4): each answers 1.0 whatever
// its arguments.
#include "gas_api.h"

extern "C" {
// No argument is read, so the answer depends on neither pressure, temperature nor index, and
// values and derivatives alike come back as 1.0: tpuserdrho_ and tpuserddrhodp_t_ both give 1.0 at
// any state.
double tpuserdh_(double*, double*, int*) { return 1.0; }
double tpuserds_(double*, double*, int*) { return 1.0; }
double tpuserdcp_(double*, double*, int*) { return 1.0; }
double tpuserdcv_(double*, double*, int*) { return 1.0; }
double tpuserdrho_(double*, double*, int*) { return 1.0; }
double tpuserdmu_(double*, double*, int*) { return 1.0; }
double tpuserdlam_(double*, double*, int*) { return 1.0; }
double tpuserdr_(double*, double*, int*) { return 1.0; }
double tpuserddrhodp_t_(double*, double*, int*) { return 1.0; }
double tpuserddrhodt_p_(double*, double*, int*) { return 1.0; }
double tpuserddhdp_t_(double*, double*, int*) { return 1.0; }
}
