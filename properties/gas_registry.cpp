// Gas registry: the root in the system slot "PN_Gas_Props", blank
// registration by index, equation-of-state set-up, index checks, release and
// the pressure-ratio transition.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <new>

#include "gas_api.h"
#include "gas_internal.h"
#include "gas_twophase.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/zelsystem.h"

namespace {

// Keeps one GasPropsRoot per system in its property slot. The root holds the gas records by
// 1-based index, their count, the lowest registered index, and the pressure-ratio transition value
// with its logarithm. InitGlobalPropsIfNecessary creates the root on first use and registers
// FreeGasProps to release it at the end. sag_register_blank_gas_ grows the array and hands out a
// cleared record for the equation-of-state or medium set-up to fill. A record of kind 0 is a free
// slot: sagck_ refuses it, and bad indices or data print a message and end the run with ZelExit.
int g_gasSlot = -1;  // slot index of "PN_Gas_Props", looked up once per process

// Returns null when there is no system or no slot table. The cell may still hold null until
// InitGlobalPropsIfNecessary fills it.
void** rootSlot() {
    ZELSystem* sys = CurrentGlobalSystem;
    if (!sys || !sys->propertySlots) return nullptr;
    if (g_gasSlot < 0) g_gasSlot = ZelGetPropertyIndex("PN_Gas_Props");
    return &sys->propertySlots[g_gasSlot];
}

// strncpy leaves dest unterminated when src fills max characters, so dest[max] is written
// explicitly; dest must hold max + 1 characters.
void copyBounded(char* dest, const char* src, size_t max) {
    std::strncpy(dest, src, max);
    dest[max] = '\0';
}

[[noreturn]] void undefinedIndex(int index) {
    zelfprintf(stderr, "\nPneumatic gas type index %d is not set.", index);
    zelfprintf(stderr, "\nYou should define this gas in a PNGD00x submodel of gas properties.\n");
    ZelExit(1);
}

// ResetTpGas runs first and frees any mixture, so kind and mixture must already be valid; new
// slots get both cleared by sag_register_blank_gas_. The cache key -1, -10 cannot equal a positive
// (p, T), so the first v_pti_ call solves.
void blankRecord(TpGas& g, int index, const char* description, int instance, int kind) {
    ResetTpGas(&g);
    g.cphs = {};
    g.mu = {};
    g.lambda = {};
    copyBounded(g.name, "undefined name", SAG_NAME_LEN);
    copyBounded(g.description, description ? description : "undefined (obsolete submodel)", SAG_DESC_LEN);
    // A non-positive instance is stored as -1.
    g.instance = instance > 0 ? instance : -1;
    g.index = index;
    g.M = 0.0;
    g.r = 0.0;
    g.eosTmin = g.eosTmax = 0.0;
    g.eos = EosParams{0.0, 0.0, 0.0, 0.0};
    for (double& x : g.lambda1) x = 0.0;
    for (double& x : g.mu1) x = 0.0;
    g.hform = 0.0;
    g.exprHandle = -1;
    g.cpOrigin = 0;
    // eosKind -1 is no cubic form, so v_pti_ gives the perfect-gas volume until sag_reinit_eos_
    // sets a real kind.
    g.eosKind = -1;
    g.medium = 0;
    g.omega = 0.0;
    g.lastP = -1.0;
    g.lastT = -10.0;
    g.lastV = 0.0;
    g.mixture = nullptr;
    g.kind = kind;
}

}  // namespace

// Creates the root when a system exists; returns null only when there is none.
GasPropsRoot* sag_root_checked() {
    InitGlobalPropsIfNecessary();
    return sag_get_root_();
}

// Checks the bounds only: a slot inside 1..count that is free comes back with kind 0. An
// out-of-range index, or a missing root, ends the run.
TpGas* sag_gas_in_range(int index) {
    GasPropsRoot* root = sag_get_root_();
    if (!root || index < 1 || index > root->count) undefinedIndex(index);
    return &root->gases[static_cast<size_t>(index - 1)];
}

// Runs the full check through sagck_ only while firstc_() is true, which also rewrites index -1 to
// the lowest registered index. After that only the bounds are checked.
TpGas* sag_checked_gas(int* index) {
    if (firstc_()) sagck_(index);
    return sag_gas_in_range(*index);
}

extern "C" {

GasPropsRoot* sag_get_root_(void) {
    void** slot = rootSlot();
    return slot ? static_cast<GasPropsRoot*>(*slot) : nullptr;
}

void InitGlobalPropsIfNecessary(void) {
    void** slot = rootSlot();
    if (!slot || *slot) return;
    // defaultLbda = 1 marks lbda as the start value, so the first sagSetLbda call reports that it
    // replaces the default.
    auto* root = new (std::nothrow) GasPropsRoot();
    if (!root) MemoryError("InitGlobalPropsIfNecessary");
    root->count = 0;
    root->minWarnings = root->maxWarnings = 0;
    root->firstIndex = 0;
    root->lbda = 0.9999;
    root->logLbda = std::log(0.9999);
    root->defaultLbda = 1;
    *slot = root;
    // FreeGasProps receives the slot cell itself, so it can null the cell after deleting the root.
    // OptsRG_init runs here so the cubic solver's options are set.
    ZelInstallAtEndPtr(&FreeGasProps, slot);
    OptsRG_init();
}

// Unchecked in the given contract; an index outside 1..count is refused here
// since it would read outside the array.
TpGas* get_tp_gas_(int* index) { return sag_gas_in_range(*index); }

// 0 means there is no root or nothing is registered yet, since registration only ever stores
// indices of 1 or more.
int getFirstTpGasId_(void) {
    GasPropsRoot* root = sag_get_root_();
    return root ? root->firstIndex : 0;
}

TpGas* sag_register_blank_gas_(int index, const char* description, int instance, int kind) {
    InitGlobalPropsIfNecessary();
    GasPropsRoot* root = sag_get_root_();
    if (!root || index < 1) undefinedIndex(index);
    // Grows the array to exactly index records. For example, count 2 and index 5 resize to 5,
    // clear records 3 to 5 to kind 0 with no mixture, and set count to 5. An index within count
    // reuses its slot.
    if (index > root->count) {
        try {
            root->gases.resize(static_cast<size_t>(index));
        } catch (const std::bad_alloc&) {
            MemoryError("sag_register_blank_gas_");
        } catch (const std::length_error&) {
            MemoryError("sag_register_blank_gas_");
        }
        for (size_t i = static_cast<size_t>(root->count); i < root->gases.size(); ++i) {
            root->gases[i].kind = 0;
            root->gases[i].mixture = nullptr;
        }
        root->count = index;
    }
    TpGas& g = root->gases[static_cast<size_t>(index - 1)];
    // A slot that already holds a gas ends the run; ResetTpGas or sag_reset_gas_ must free it
    // before it can be registered again.
    if (g.kind != 0) {
        zelfprintf(stderr, "Warning: gas with index %d is already defined.\n", index);
        zelfprintf(stderr, "Fatal Error.\n");
        ZelExit(1);
    }
    // Registering 5 and then 3 leaves firstIndex at 3.
    if (root->firstIndex == 0 || root->firstIndex > index) root->firstIndex = index;
    blankRecord(g, index, description, instance, kind);
    return &g;
}

TpGas* sagsetuserd_(int index) { return sag_register_blank_gas_(index, nullptr, -1, 4); }

// eosKind 99 matches no case in the real-gas functions, whose defaults give perfect-gas values or
// 0, yet sagIsEosPerfect_ returns 0 for it.
void sagseteosuserd_(int index) { sag_gas_in_range(index)->eosKind = 99; }

int sag_register_pn_gas_using_tpf_properties(const char* name, int index, const char* description,
                                             int instance, int medium_id, int eos_kind,
                                             int* medium_number) {
    TPF_SYSTEM* tsys = tpf_get_system_();
    int count = 0;
    int fluids[64];
    double fractions[64];
    tpf_media_database_get_composition(medium_id, &count, fluids, fractions);
    int status = tpfzel_create_and_init_media(medium_id, eos_kind, count, fluids, fractions, index,
                                              instance, medium_number);
    double ref1 = 0.0, ref2 = 273.15;
    int opt1 = 1, opt2 = 1, opt3 = 1;
    const int status2 = tpf_load_init3_(medium_number, &ref1, &ref2, &opt1, &opt2, &opt3);
    // A medium whose initialisation was refused may hold some of its state
    // functions without the data behind them: it is never evaluated, and its
    // offsets stay as they are.
    if (status != 2) {
        int refKind = 0;
        double tC = 0.0, pRef = 0.0, hRef = 0.0, sRef = 0.0;
        tpf_media_database_get_reference_state(medium_id, eos_kind, &refKind, &tC, &pRef, &hRef, &sRef);
        double tK = tC + 273.15, zero1 = 0.0, zero2 = 0.0;
        tpf_thermoref2_(&tK, &pRef, &hRef, &sRef, &zero1, &zero2, &refKind, medium_number);
    }
    // Status 2 from either step means failure, and the larger status wins, so 1 and 2 give 2. On 2
    // nothing is registered and the index stays free.
    if (status2 > status) status = status2;
    if (status == 2) return 2;
    TpGas* g = sag_register_blank_gas_(index, description, instance, 5);
    copyBounded(g->name, name ? name : "", SAG_NAME_LEN);
    g->hform = 0.0;
    g->omega = 0.0;
    g->medium = *medium_number;
    const TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tsys, *medium_number);
    g->r = m->specific_gas_constant;
    // M = SAG_RGAS / r, the inverse of the r = SAG_RGAS / M used in sag_reinit_eos_.
    g->M = SAG_RGAS / g->r;
    g->eosTmin = m->t_min;
    g->eosTmax = m->t_max;
    zelfprintf(stdout, "\nEoS validity domain for PN (TPF properties) gas %d: [Tmin = %.3f K ; Tmax = %.3f K].\n",
               index, g->eosTmin, g->eosTmax);
    return status;
}

void sag_reinit_eos_(const double eos[8], TpGas* gas) {
    // eos holds kind, M, Tc, pc, w (stored as omega), Tmin, Tmax and hform, in that order. The
    // kind is rounded to the nearest integer, e.g. 2.9999 gives 3.
    const int kind = static_cast<int>(eos[0] + 0.5);
    const double M = eos[1], r = SAG_RGAS / M, Tc = eos[2], pc = eos[3], w = eos[4];
    gas->eosKind = kind;
    gas->M = M;
    gas->r = r;
    gas->eosTmin = eos[5];
    gas->eosTmax = eos[6];
    gas->hform = eos[7];
    gas->omega = w;
    EosParams e{0.0, 0.0, 0.0, Tc};
    // a and b come from Tc and pc. Kind 2 folds sqrt(Tc) into a to match the 1/sqrt(T) in its
    // p(v), and only kinds 3 and 4 set m for the alpha factor. Other kinds keep a = b = m = 0.
    switch (kind) {
        case 1:
            e.a = 27.0 * r * r * Tc * Tc / (64.0 * pc);
            e.b = r * Tc / (8.0 * pc);
            break;
        case 2:
            e.a = 0.42748024 * r * r * Tc * Tc * std::sqrt(Tc) / pc;
            e.b = 0.08664035 * r * Tc / pc;
            break;
        case 3:
            e.a = 0.42748024 * r * r * Tc * Tc / pc;
            e.b = 0.08664035 * r * Tc / pc;
            e.m = 0.48 + 1.574 * w - 0.176 * w * w;
            break;
        case 4:
            e.a = 0.457235583 * r * r * Tc * Tc / pc;
            e.b = 0.07779607 * r * Tc / pc;
            e.m = 0.37464 + 1.54226 * w - 0.26992 * w * w;
            break;
        default:
            break;
    }
    gas->eos = e;
    // A redefined gas must not answer from the volume of its former equation.
    gas->lastP = -1.0;
    gas->lastT = -10.0;
    gas->lastV = 0.0;
}

void sag_reinit_all_gas_data(const double eos[8], const double* cphs, const double* mu,
                             const double* lambda, const char* name, TpGas* gas) {
    copyBounded(gas->name, name ? name : "", SAG_NAME_LEN);
    sag_reinit_eos_(eos, gas);
    sag_reinit_cphs_(cphs, 2, gas);
    sag_reinit_mu_(mu, gas);
    sag_reinit_lambda_(lambda, gas);
}

// Selectors 1, 2 and 3 store r, M and hform and return 0. Any other selector returns 2 and leaves
// *value unchanged.
int get_gas_element_(int* selector, double* value, int* index) {
    TpGas* g = sag_gas_in_range(*index);
    switch (*selector) {
        case 1: *value = g->r; return 0;
        case 2: *value = g->M; return 0;
        case 3: *value = g->hform; return 0;
        default: return 2;
    }
}

// Returns 1 for a registered index and 0 otherwise, out-of-range indices included, rather than
// ending the run.
int sagval_(int* index) {
    GasPropsRoot* root = sag_root_checked();
    if (!root || *index < 1 || *index > root->count) return 0;
    return root->gases[static_cast<size_t>(*index - 1)].kind != 0 ? 1 : 0;
}

void sagck_(int* index) {
    GasPropsRoot* root = sag_root_checked();
    if (!root || root->count == 0) {
        zelfprintf(stderr, "\nPneumatic data of gas is not set.");
        zelfprintf(stderr, "\nA Submodel PNGD00x for gas properties definition should be included in your circuit.\n");
        ZelExit(1);
    }
    // -1 asks for the default gas and is replaced in place by the lowest registered index.
    if (*index == -1) {
        *index = root->firstIndex;
        return;
    }
    if (*index < 1 || *index > root->count || root->gases[static_cast<size_t>(*index - 1)].kind == 0)
        undefinedIndex(*index);
}

int sagtyp_(int* index) {
    TpGas* g = sag_checked_gas(index);
    // Returns 2 for a user gas whatever its eosKind. Otherwise it returns 1 for any eosKind other
    // than 0, including the blank -1 and 99, and 0 for a perfect equation.
    if (g->kind == 4) return 2;
    return g->eosKind != 0 ? 1 : 0;
}

int sagIsEosPerfect_(int* index) { return sag_gas_in_range(*index)->eosKind == 0 ? 1 : 0; }

// The mixture's contents are freed first and the record itself with std::free, so it must come
// from malloc-style allocation. kind 0 puts the slot back into the free state that registration
// requires.
void ResetTpGas(TpGas* gas) {
    if (!gas) return;
    gas->cphs = {};
    gas->mu = {};
    gas->lambda = {};
    if (gas->mixture) {
        sag_free_mixture_(gas->mixture);
        std::free(gas->mixture);
        gas->mixture = nullptr;
    }
    gas->kind = 0;
}

void sag_reset_gas_(int* index) { ResetTpGas(sag_gas_in_range(*index)); }

// Only registered records are reset. Nulling the cell lets a later InitGlobalPropsIfNecessary
// build a fresh root.
void FreeGasProps(int, void* slot) {
    auto** cell = static_cast<void**>(slot);
    if (!cell || !*cell) return;
    auto* root = static_cast<GasPropsRoot*>(*cell);
    for (TpGas& g : root->gases)
        if (g.kind != 0) ResetTpGas(&g);
    delete root;
    *cell = nullptr;
}

// Without a system there is no root, and the same start value that InitGlobalPropsIfNecessary uses
// is returned.
double sagGetLbda(void) {
    GasPropsRoot* root = sag_root_checked();
    return root ? root->lbda : 0.9999;
}

double sagGetLogLbda(void) {
    GasPropsRoot* root = sag_root_checked();
    return root ? root->logLbda : std::log(0.9999);
}

// The root is created here when missing, rather than written through null.
int sagSetLbda(double* value) {
    // Returns 0 on the first change from the start value and 1 on any later change, which is also
    // reported on stderr. logLbda is kept equal to log(lbda).
    GasPropsRoot* root = sag_root_checked();
    if (!root) return 1;
    int result;
    if (root->defaultLbda == 1) {
        zelfprintf(stdout, "Setting user defined pressure ratio transition value to %f (default was %f)",
                   *value, root->lbda);
        root->defaultLbda = 0;
        result = 0;
    } else {
        zelfprintf(stderr, "Erasing former pressure ratio transition value to %f (former was %f)", *value,
                   root->lbda);
        result = 1;
    }
    root->lbda = *value;
    root->logLbda = std::log(*value);
    return result;
}

}  // extern "C"
