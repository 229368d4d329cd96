// Stops in place of the liquid routines that later changes build.  Each
// block is removed by the change that builds the real routine in its own
// file; reaching one stops the run.
#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

[[noreturn]] void NotBuilt(const char* routine) {
    zelfprintf(stderr, "\n%s is not available.\nTerminating the program.\n", routine);
    ZelExit(1);
}

}  // namespace

// isentropic-temperature splines
int tfbuild_isentropic_temp_node(ThhNode*) { NotBuilt("tfcreate_isentropic_temp_node_"); }

extern "C" {
double tftsnode_(ThhNode*) { NotBuilt("tftsnode_"); }
}
