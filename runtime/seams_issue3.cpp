// Least forms of the evaluation-time records (options, run flags, statistics,
// discontinuity handling, pacing) until their own files replace them.
#include <cstdlib>
#include "runtime/subrecords.h"
#include "runtime/discontinuity.h"
#include "runtime/pacing.h"
#include "runtime/runflags.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"

// Allocates one zero-filled T. It returns null on failure without reporting anything, and each
// Free function here hands the pointer to free.
template <class T> static T* zalloc() { return static_cast<T*>(std::calloc(1, sizeof(T))); }

extern "C" {
SimOptions* CreateSimOptions(void) { return zalloc<SimOptions>(); }
void FreeSimOptions(SimOptions* p) { std::free(p); }
// Value-initialization resets every field to zero; a null pointer does nothing.
void ZeroSimOptions(SimOptions* p) { if (p) *p = SimOptions{}; }
ZELRunFlags* CreateZELRunFlags(void) { return zalloc<ZELRunFlags>(); }
void FreeZELRunFlags(ZELRunFlags* p) { std::free(p); }
// Value-initialization clears every run flag; a null pointer does nothing.
void CleanRunFlags(ZELRunFlags* p) { if (p) *p = ZELRunFlags{}; }
// heartbeatPeriod stays 0 here. UpFECount replaces a period that is not positive with its default
// on the first call.
RunStatsStruct* CreateRunStatsStruct(void) { return zalloc<RunStatsStruct>(); }
void FreeRunStatsStruct(RunStatsStruct* p) { std::free(p); }
// The system argument is ignored; the record is only zero-allocated.
DiscontinuityHandling* InitDiscontinuityHandling(ZELSystem*) { return zalloc<DiscontinuityHandling>(); }
void FreeDiscontinuityHandling(DiscontinuityHandling* p) { std::free(p); }
DISCLOG* DISCLOG_Create(void) { return zalloc<DISCLOG>(); }
void DISCLOG_Free(DISCLOG* p) { std::free(p); }
WallClockSyncHandling* InitWallClockSyncHandling(void) { return zalloc<WallClockSyncHandling>(); }
void FreeWallClockSyncHandling(WallClockSyncHandling* p) { std::free(p); }
}
