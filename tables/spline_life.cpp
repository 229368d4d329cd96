#include "tables/spline_life.h"

#include <algorithm>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"

void SplineTableLife::NoteCreation() {
    ZELSystem* sys = GetGlobalSystem();
    // Without a current system nobody can release the table at the end of a
    // run; it then lives until the process ends or is released explicitly.
    if (!sys) return;
    if (std::find(users_.begin(), users_.end(), sys) != users_.end()) return;
    ZelInstallAtEnd(atEnd_, 0);
    users_.push_back(sys);
}

bool SplineTableLife::LastUserEnded() {
    ZELSystem* sys = GetGlobalSystem();
    users_.erase(std::remove(users_.begin(), users_.end(), sys), users_.end());
    return users_.empty();
}
