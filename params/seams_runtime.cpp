// Least form of the global-parameter store until the store itself lands.
#include <cstdlib>
#include "runtime/subrecords.h"

struct ZELGlobalParams { int dummy; };
extern "C" {
ZELGlobalParams* CreateZELGlobalParams(void) {
    return static_cast<ZELGlobalParams*>(std::calloc(1, sizeof(ZELGlobalParams)));
}
void FreeZELGlobalParams(ZELGlobalParams* gp) { std::free(gp); }
}
