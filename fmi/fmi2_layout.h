// The refusal of a value for a parameter that fixes the generated layout.
#pragma once

#include "fmi/fmi2_component.h"

// For fmi2SetInteger on parameter record `index` (value reference vr): true
// when the value v cannot be taken because the parameter fixes the layout,
// after logging why with Error (the error state follows): a parameter that
// takes no value names itself as one that cannot be set, one that takes some
// values names them.  False when the parameter does not fix the layout or v
// keeps it.
bool FmiLayoutRefuses(InternalComponent* c, int vr, int index, int v);
