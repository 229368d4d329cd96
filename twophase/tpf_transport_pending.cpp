// Stand-ins for the transport-model selection until the transport models are
// built: each selection installs a slot that stops the run with the name of
// the missing model; the pool-boiling data keep their missing markers.
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_transport_select.h"

namespace {

[[noreturn]] void MissingModel(const char* what) {
    zelfprintf(stderr, "\nTwo-phase transport model not available: %s", what);
    ZelExit(1);
}
double PendingMu(TPF_MEDIA*, double, double) { MissingModel("viscosity"); }
double PendingLambda(TPF_MEDIA*, double, double, double) { MissingModel("thermal conductivity"); }
double PendingLambdaCrit(TPF_MEDIA*, double, double, double) {
    MissingModel("critical enhancement of thermal conductivity");
}

}  // namespace

extern "C" {
void media_init_mu(TPF_MEDIA* m, int, int) { m->mu = PendingMu; }
void media_init_lambda(TPF_MEDIA* m, int, int) { m->lambda = PendingLambda; }
void media_init_lambda_crit(TPF_MEDIA* m, int, int) { m->lambda_crit = PendingLambdaCrit; }
void media_calculate_missing_VDI_data(TPF_MEDIA*) {}
}
