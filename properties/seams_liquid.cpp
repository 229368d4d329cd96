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
double tftspti_(double*, double*, double*, int*) { NotBuilt("tftspti_"); }

// compressibility-law liquid
double tfbdrhonode_(ThhNode*) { NotBuilt("tfbdrhonode_"); }

// diesel cavitation
double rbtfgetxgas_(ThhNode*) { NotBuilt("rbtfgetxgas_"); }
double rbtfrhocavnode_(ThhNode*, double) { NotBuilt("rbtfrhocavnode_"); }
double rbtfscavnode_(ThhNode*, double) { NotBuilt("rbtfscavnode_"); }
double rbtfhcavnode_(ThhNode*, double) { NotBuilt("rbtfhcavnode_"); }
double rbtfcpcavnode_(ThhNode*, double) { NotBuilt("rbtfcpcavnode_"); }
double rbtfalphacavnode_(ThhNode*, double, double) { NotBuilt("rbtfalphacavnode_"); }
double rbtfbmcavnode_(ThhNode*, double, double) { NotBuilt("rbtfbmcavnode_"); }
double rbtflamcavnode_(ThhNode*, double) { NotBuilt("rbtflamcavnode_"); }
double rbtfmucavnode_(ThhNode*, double, double) { NotBuilt("rbtfmucavnode_"); }
double rbtfvoidcontentcavnode_(ThhNode*) { NotBuilt("rbtfvoidcontentcavnode_"); }
double rbtfdrhodx_(ThhNode*) { NotBuilt("rbtfdrhodx_"); }
double rbtfdhdx_(ThhNode*) { NotBuilt("rbtfdhdx_"); }
double rbtfgasmtransfernode_(ThhNode*) { NotBuilt("rbtfgasmtransfernode_"); }
double rbtfrhoair_(ThhNode*) { NotBuilt("rbtfrhoair_"); }
double rbtfrhovapor_(ThhNode*) { NotBuilt("rbtfrhovapor_"); }

// cavitation and aeration mixture
double tfscavnode_(ThhNode*, double) { NotBuilt("tfscavnode_"); }
double tfhcavnode_(ThhNode*, double) { NotBuilt("tfhcavnode_"); }
double tfcpcavnode_(ThhNode*, double) { NotBuilt("tfcpcavnode_"); }
double tfrhocavnode_(ThhNode*, double) { NotBuilt("tfrhocavnode_"); }
double tfalphacavnode_(ThhNode*, double, double) { NotBuilt("tfalphacavnode_"); }
double tfbmcavnode_(ThhNode*, double, double) { NotBuilt("tfbmcavnode_"); }
double tflamcavnode_(ThhNode*, double) { NotBuilt("tflamcavnode_"); }
double tfmucavnode_(ThhNode*, double, double) { NotBuilt("tfmucavnode_"); }
double tfhvapcavnode_(ThhNode*) { NotBuilt("tfhvapcavnode_"); }

// compressibility-law liquid
double tfbdhnode_(ThhNode*) { NotBuilt("tfbdhnode_"); }
double tfbdsnode_(ThhNode*) { NotBuilt("tfbdsnode_"); }
double tfbdcpnode_(ThhNode*) { NotBuilt("tfbdcpnode_"); }
double tfbdalphanode_(ThhNode*) { NotBuilt("tfbdalphanode_"); }
double tfbdbmnode_(ThhNode*) { NotBuilt("tfbdbmnode_"); }
double tfbdgammanode_(ThhNode*) { NotBuilt("tfbdgammanode_"); }
double tfbddrhodtnode_(ThhNode*) { NotBuilt("tfbddrhodtnode_"); }
double tfbddrhodpnode_(ThhNode*) { NotBuilt("tfbddrhodpnode_"); }
double tfgammasplnode_(ThhNode*) { NotBuilt("tfgammasplnode_"); }
}
