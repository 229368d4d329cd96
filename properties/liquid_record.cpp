// The fluid record's accessors, registration of a fluid from its
// characteristic array, and the library's warning and error reports.
#include <cstdlib>
#include <cstring>

#include "properties/liquid_api.h"
#include "properties/liquid_fields.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace {

// A null text frees the field and leaves it null. Otherwise SetCStr reuses the buffer when it is
// long enough and reallocates it when not. A failed allocation goes to MemoryError.
void SetText(char** field, const char* text) {
    if (!text) {
        std::free(*field);
        *field = nullptr;
        return;
    }
    if (SetCStr(field, text) != 0) MemoryError("tf_set_str_");
}

}  // namespace

extern "C" {

// Each field named in the field lists gets a getter and a setter; text fields are set through
// SetText, so the record keeps ownership.
#define THH_DEF_DOUBLE(f)                                    \
    double tf_get_##f##_(th_fluid* r) { return r->f; }       \
    void tf_set_##f##_(th_fluid* r, double v) { r->f = v; }
#define THH_DEF_INT(f)                                       \
    int tf_get_##f##_(th_fluid* r) { return r->f; }          \
    void tf_set_##f##_(th_fluid* r, int v) { r->f = v; }
#define THH_DEF_TEXT(f)                                      \
    char* tf_get_##f##_(th_fluid* r) { return r->f; }        \
    void tf_set_##f##_(th_fluid* r, const char* v) { SetText(&r->f, v); }
THH_DOUBLE_FIELDS(THH_DEF_DOUBLE)
THH_INT_FIELDS(THH_DEF_INT)
THH_TEXT_FIELDS(THH_DEF_TEXT)
#undef THH_DEF_DOUBLE
#undef THH_DEF_INT
#undef THH_DEF_TEXT

char* tf_get_pvaph2T_str(th_fluid* r) { return r->pvaph2T_str; }
// The returned pointer stays owned by the record: a later set may overwrite it in place or free
// it.
char* tf_get_pvapl2T_str(th_fluid* r) { return r->pvapl2T_str; }
void tf_set_pvaph2T_str_(th_fluid* r, const char* v) { SetText(&r->pvaph2T_str, v); }
void tf_set_pvapl2T_str_(th_fluid* r, const char* v) { SetText(&r->pvapl2T_str, v); }

char* tf_get_name_(th_fluid* f) { return f->name; }

void tf_set_name_(th_fluid* f, const char* name) {
    // At most 256 characters are copied into the fixed name buffer, which therefore needs room for
    // 257; a null name gives an empty name.
    const size_t n = name ? strnlen(name, 256) : 0;
    if (n) std::memcpy(f->name, name, n);
    f->name[n] = '\0';
}

void RegisterThFluidProp_(const double* d, const char* name, int index, int scavtype) {
    // thCreateFluidProp returns the base of the fluid array, not this record, so the record is
    // fetched by index.
    thCreateFluidProp(index);
    th_fluid* f = tfgetfluid_(&index);
    tf_set_name_(f, name);
    f->scavtype = scavtype;
    f->ambt = d[0];
    f->degree = d[1];
    // A degree of exactly 200 skips every law coefficient from d[2] to d[58]; any other degree
    // must be 2 or 20, or the run stops.
    const bool laws = f->degree != 200.0;
    if (laws) {
        if (f->degree != 2.0 && f->degree != 20.0) {
            zelfprintf(stderr, "\nThe file parameter in submodel TFFDx instance %d", index);
            zelfprintf(stderr, "\nis not a fluid characteristic file.\n");
            ZelExit(1);
        }
        // One pressure and one temperature serve as the definition point of the base laws, the
        // state equation and cp-or-cs alike.
        f->p0 = f->p0eos = f->p0cporcs = d[2];
        f->t0 = f->t0eos = f->t0cporcs = d[3];
        f->vs0 = d[4];
        f->mu0 = d[5];
        f->cp0 = d[6];
        f->lam0 = d[7];
        f->pmin = d[8];
        f->pmax = d[9];
        f->tmin = d[10];
        f->tmax = d[11];
        double* vsA[] = {&f->vst, &f->vst2, &f->vsp, &f->vspt, &f->vsp2};
        // Volume coefficients arrive relative to vs0 and are scaled by it, as cp and lam terms are
        // by cp0 and lam0; viscosity terms are stored as given.
        for (int k = 0; k < 5; ++k) *vsA[k] = d[12 + k] * f->vs0;
        f->mut = d[17];
        f->mut2 = d[18];
        f->mup = d[19];
        double* cpA[] = {&f->cpt, &f->cpt2, &f->cppt, &f->cpp};
        for (int k = 0; k < 4; ++k) *cpA[k] = d[20 + k] * f->cp0;
        f->lamt = d[24] * f->lam0;
        f->lamt2 = d[25] * f->lam0;
        double* vsB[] = {&f->vsp2t, &f->vsp2t2, &f->vspt2, &f->vsp3, &f->vsp3t, &f->vsp3t2};
        for (int k = 0; k < 6; ++k) *vsB[k] = d[26 + k] * f->vs0;
        f->mupt = d[32];
        double* muB[] = {&f->mup2, &f->mup2t, &f->mup2t2, &f->mupt2, &f->mup3, &f->mup3t,
                         &f->mup3t2, &f->mut3, &f->mupt3, &f->mup2t3, &f->mup3t3};
        for (int k = 0; k < 11; ++k) *muB[k] = d[33 + k];
        double* lamB[] = {&f->lamp, &f->lampt, &f->lamp2, &f->lamp2t, &f->lamp2t2,
                          &f->lampt2, &f->lamp3, &f->lamp3t, &f->lamp3t2};
        for (int k = 0; k < 9; ++k) *lamB[k] = d[44 + k] * f->lam0;
        double* cpB[] = {&f->cpp2, &f->cpp2t, &f->cpp3, &f->cpp3t, &f->cpp4, &f->cpp4t};
        for (int k = 0; k < 6; ++k) *cpB[k] = d[53 + k] * f->cp0;
    }
    // Stored as a fraction: a characteristic value of 9 becomes 0.09.
    f->xair = d[59] * 0.01;
    f->gamma = d[60];
    f->rgamma = 1.0 / f->gamma;
    f->muair = d[61];
    f->pvaph = d[62];
    f->pvapl = d[63];
    f->muvap = d[64];
    f->mvap = d[65];
    f->rhoair = d[66];
    f->cpair = d[67];
    f->cpvap = d[68];
    f->lambdaair = d[69];
    f->lambdavap = d[70];
    // The vapour molar mass is scaled by 0.001 (18 gives 0.018), multiplied by pvaph and divided
    // by THH_RT0.
    f->rhovap = f->pvaph * (f->mvap * 0.001) / THH_RT0;
    if (laws) {
        // Enthalpy consistent with the specific heat and the volume law:
        // dh/dp = v - T dv/dT.
        const double T0 = f->t0eos + 273.15;
        // The cp polynomial is integrated term by term, so ht2 = cpt/2; for example, cpt 4 gives
        // ht2 2.
        f->ht = f->cp0;
        f->ht2 = f->cpt / 2;
        f->ht3 = f->cpt2 / 3;
        // With v = vs0 + vst·Δ + vst2·Δ² and T = T0 + Δ, v - T·dv/dT expands to (vs0 - T0·vst) -
        // 2·T0·vst2·Δ - vst2·Δ². These are the hp, hpt and hpt2 terms; higher p powers are divided
        // by their integration order.
        f->hp = f->vs0 - T0 * f->vst;
        f->hpt = -2 * T0 * f->vst2;
        f->hpt2 = -f->vst2;
        f->hp2 = (f->vsp - T0 * f->vspt) / 2;
        f->hp2t = -T0 * f->vspt2;
        f->hp2t2 = -f->vspt2 / 2;
        f->hp3 = (f->vsp2 - T0 * f->vsp2t) / 3;
        f->hp3t = -2 * T0 * f->vsp2t2 / 3;
        f->hp3t2 = -f->vsp2t2 / 3;
        f->hp4 = (f->vsp3 - T0 * f->vsp3t) / 4;
        f->hp4t = -2 * T0 * f->vsp3t2 / 4;
        f->hp4t2 = -f->vsp3t2 / 4;
    }
    // Reference density, evaluated silently; the caller's no-test flag is
    // put back afterwards, also when the evaluation stops the run.
    {
        ThhReferenceEvaluation silent(index);
        if (laws) {
            // The reference state is THH_PREF at 0 degC.
            double p = THH_PREF, t = 0.0;
            // Scavtypes 0, 2 and 3 take the liquid-only density; any other scavtype goes through a
            // node and the cavitating density.
            if (scavtype == 0 || scavtype == 2 || scavtype == 3) {
                const double rho = tfrholiqonlypti_(&p, &t, &index);
                // The record is fetched again after the evaluation rather than reused across it,
                // in case the array moved during the call.
                f = tfgetfluid_(&index);
                f->rhoref = rho;
                // Converts the air fraction to a mass fraction; xair 0.1, rhoair 1.2 and rhoref
                // 850 give 0.12/(0.12+765) ≈ 1.57e-4.
                f->xmair = f->xair * f->rhoair / (f->xair * f->rhoair + f->rhoref * (1 - f->xair));
            } else {
                // The cavitating density stores rhoref and xmair itself.
                ThhNode node;
                tfnodepti_(&node, &p, &t, &index);
                rbtfrhocavnode_(&node, tfrholiqonlynode_(&node));
            }
        }
    }
    tfcheckfluidpointers();
}

// ---------------------------------------------------------------- reports

void display_error_or_warning(ThhNode* node, int kind, const char* text) {
    // With the no-test flag set, nothing is printed and even an error does not stop the run.
    if (get_no_test()) return;
    // Kind 1 is labelled Warning and every other kind Error, but only kind 0 exits.
    const char* label = kind == 1 ? "Warning" : "Error";
    zelfprintf(stderr, "%s", text);
    // A named node reports its name and instance; fluid 203 has its own label; otherwise the fluid
    // index is reported.
    if (node->name[0]) {
        zelfprintf(stderr, "%s in %s instance %d\n", label, node->name, node->instance);
    } else if (node->fi == 203) {
        zelfprintf(stderr, "\n%s in liquid water of Environmental Moist Air\n", label);
    } else {
        zelfprintf(stderr, "\n%s in Thermal Hydraulic fluid %d\n", label, node->fi);
    }
    if (kind == 0) ZelExit(1);
}

void display_warning(ThhNode* node, const char* text) { display_error_or_warning(node, 1, text); }

void display_error_and_exit(ThhNode* node, const char* text) { display_error_or_warning(node, 0, text); }

}  // extern "C"
