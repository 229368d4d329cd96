#include "tables/spline_life.h"

#include "runtime/atend.h"
#include "runtime/zelsystem.h"

void SplineTableLife::NoteCreation() {
    // Without a current system nobody can release the table at the end of a
    // run; the next creation under a system registers the release.
    if (registered_ || !GetGlobalSystem()) return;
    ZelInstallAtEnd(atEnd_, 0);
    registered_ = true;
}

bool SplineTableLife::ReleaseNow() {
    if (ZelHandOverAtEnd(atEnd_, 0)) return false;
    registered_ = false;
    return true;
}
