// The two-phase fluid services that gases on a two-phase medium (gas kind 5)
// call, as the two-phase library declares them.  The two-phase library owns
// the system and medium records; the gas library reads the medium's specific
// gas constant and validity range.
#pragma once

#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_reference_state.h"
#include "twophase/tpf_system.h"
