// Least forms of records that later work completes.  Each block is removed by
// the change that builds the real one in its own file.
#include <cstdlib>
#include "runtime/subrecords.h"

// results output: the results file is not written yet
struct ZELResOutputRecord { int n; };
extern "C" {
ZELResOutputRecord* InitZELResOutput(int n) {
    auto* r = static_cast<ZELResOutputRecord*>(std::calloc(1, sizeof(ZELResOutputRecord)));
    if (r) r->n = n;
    return r;
}
void FreeZELResOutput(ZELResOutputRecord* rec) { std::free(rec); }
void ZELResOutput(ZELSystem*, double, double*, double*, int*) {}
void ZELResOutputResults(ZELSystem*, double) {}
void ZELResOutputResultsSlave(ZELSystem*, double) {}
void ZELResFlushResultsSlave(ZELSystem*) {}
int ZelReadFile(ZELSystem*, double*, void*) { return 0; }
int CloseResultsFile(ZELSystem*) { return -1; }
}
