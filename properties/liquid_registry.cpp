// Registry of the liquid library: the root in the "THH_Fluid" slot, creation
// of a fluid record under an index, index checks, per-fluid settings, volume
// and mass totals, owned texts and the at-end release.
#include <cstdlib>
#include <cstring>

#include "params/expr_tree.h"
#include "properties/liquid_api.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/runflags.h"
#include "runtime/zelsystem.h"

namespace {

// Slot numbers of "THH_Fluid" and "THH_RB_Props": constants of the runtime's
// slot table, looked up once per process and never reset (the release of one
// system's registry leaves every other system's slots as they are).
int FluidSlot() {
    // Function-local statics are initialised once, on the first call, so the name lookup runs once
    // per process.
    static const int slot = ZelGetPropertyIndex("THH_Fluid");
    return slot;
}
int RbSlot() {
    static const int slot = ZelGetPropertyIndex("THH_RB_Props");
    return slot;
}

// The slot of the current system; null without one.
void** SlotOf(int slot) {
    // The slot array belongs to the current system, so each system keeps its own registry.
    ZELSystem* sys = GetGlobalSystem();
    return sys ? &sys->propertySlots[slot] : nullptr;
}

// InitGlobalThhPropsIfNecessary stops the run when there is no system, so the slot dereferenced
// here exists.
ThhFluidRoot* Root() {
    InitGlobalThhPropsIfNecessary();
    return static_cast<ThhFluidRoot*>(*SlotOf(FluidSlot()));
}

// Adapters giving the release functions the at-end callback signature, with the slot as their data
// pointer.
void ReleaseFluidsAtEnd(int code, void* slot) { ReInitThhFluidProps(code, static_cast<void**>(slot)); }
void ReleaseRbAtEnd(int code, void* slot) { ReInitRbThhFluidProps(code, static_cast<void**>(slot)); }

void FreeText(char** text) {
    std::free(*text);
    *text = nullptr;
}

// The lines of a refused setting: its first line, a line with the fluid
// index, an optional last line; returns 2.
int Refuse(const char* first, const char* format, int index, const char* last = nullptr) {
    zelfprintf(stderr, "%s", first);
    zelfprintf(stderr, format, index);
    if (last) zelfprintf(stderr, "%s", last);
    return 2;
}

// Adds the check-your-input line as the last line of the refusal.
int CannotRetrieve(const char* first, int index, const char* line) {
    return Refuse(first, line, index, "Please check your input value.\n");
}

// Null gives null, and -1 maps to the lowest defined fluid. An index inside the array is returned
// whether or not that record was defined.
th_fluid* Lookup(const int* index) {
    if (!index) return nullptr;
    int named = thh_named_index(*index);
    return tfgetfluid_(&named);
}

constexpr const char* kRetrieve = "Impossible to retrieve thermal-hydraulic fluid # %d\n";

}  // namespace

extern "C" {

// calloc leaves count, fluids and the no-test flag at zero; highest and lowest at -1 mark an empty
// registry. The release hook is installed once per root created.
void InitGlobalThhPropsIfNecessary(void) {
    void** slot = SlotOf(FluidSlot());
    if (!slot) ZelExit(1);
    if (*slot) return;
    auto* root = static_cast<ThhFluidRoot*>(std::calloc(1, sizeof(ThhFluidRoot)));
    if (!root) MemoryError("InitGlobalThhPropsIfNecessary");
    root->highest = -1;
    root->lowest = -1;
    *slot = root;
    ZelInstallAtEndPtr(&ReleaseFluidsAtEnd, slot);
}

// Only reads the slot and never creates the root, so null means no system or no registry yet.
ThhFluidRoot* get_thh_props(void) {
    void** slot = SlotOf(FluidSlot());
    return slot ? static_cast<ThhFluidRoot*>(*slot) : nullptr;
}

th_fluid* thCreateFluidProp(int index) {
    ThhFluidRoot* r = Root();
    if (index < 0) {
        zelfprintf(stderr, "\nInvalid index of fluid (%d).\n", index);
        ZelExit(1);
    }
    // Grows the array to index+1 records and zeroes only the new ones; with highest 2 and index 5,
    // n is 6 and records 3 to 5 are cleared.
    if (index > r->highest) {
        const size_t n = static_cast<size_t>(index) + 1;
        auto* a = static_cast<th_fluid*>(std::realloc(r->fluids, n * sizeof(th_fluid)));
        if (!a) MemoryError("thCreateFluidProp");
        const size_t first = static_cast<size_t>(r->highest + 1);
        std::memset(static_cast<void*>(a + first), 0, (n - first) * sizeof(th_fluid));
        r->fluids = a;
        r->highest = index;
        tfcheckfluidpointers();   // the array may have moved under the nodes
    } else if (r->fluids[index].is_defined) {
        zelfprintf(stderr, "\nThe same index of fluid (%d) is defined in several TFFDx submodels", index);
        zelfprintf(stderr, "\nThis should not happen.\n");
        ZelExit(1);
    }
    // count counts definitions, so it can be lower than highest+1 when there are gaps.
    r->count += 1;
    th_fluid* f = &r->fluids[index];
    f->is_defined = 1;
    f->psat = 2.5e8;
    f->solub_mode = 1;
    f->dyn_mode = 1;
    f->thh_mode = 1;
    f->bdftype = 0;
    f->aeropt = 1;
    f->gamma_ind = f->visc_ind = f->lam_ind = f->isentropic_temp_ind = -1;
    f->dynaera_ind = f->dyndiss_ind = -1;
    // No vapour-pressure laws until thh_set_pvap_laws_ builds them: a model-3
    // evaluation before that stops on the law failure instead of reading
    // whatever object holds handle 0.
    f->pvaph2T = f->pvapl2T = -1;
    // lowest stays the smallest defined index, the one that -1 resolves to.
    if (r->lowest == -1 || index < r->lowest) r->lowest = index;
    // The RB slot is updated after every creation so that it follows the array across
    // reallocation.
    return setThFluidPtr(r->fluids);
}

// User clean-up callbacks all run before any text or the array is freed; clearing the slot lets a
// later Root() build a fresh registry.
void ReInitThhFluidProps(int, void** slot) {
    ThhFluidRoot* r = slot ? static_cast<ThhFluidRoot*>(*slot) : nullptr;
    if (!r) return;
    // A user clean-up may register or release: re-read the array each time.
    for (int i = 0; r->fluids && i <= r->highest; ++i) {
        th_fluid* f = &r->fluids[i];
        if (f->is_defined == 1 && f->userdata && f->userdata_free) {
            int index = i;
            f->userdata_free(&index);
        }
    }
    // Gap records were zeroed at growth, so their null texts free as no-ops.
    for (int i = 0; r->fluids && i <= r->highest; ++i) {
        th_fluid* f = &r->fluids[i];
        FreeText(&f->visc_str);
        FreeText(&f->lam_str);
        FreeText(&f->pvaph2T_str);
        FreeText(&f->pvapl2T_str);
        FreeText(&f->dynaera_str);
        FreeText(&f->dyndiss_str);
    }
    std::free(r->fluids);
    std::free(r);
    *slot = nullptr;
}

}  // extern "C"

// Only -1 is translated; it stays -1 when there is no root or no defined fluid.
int thh_named_index(int index) {
    if (index != -1) return index;
    const ThhFluidRoot* r = get_thh_props();
    return r && r->lowest >= 0 ? r->lowest : index;
}

// Writes the resolved index back through the pointer before looking up the record.
th_fluid* thh_resolve_fluid(int* index) {
    *index = thh_fluid_index(index);
    return tfgetfluid_(index);
}

extern "C" {

int getNumberOfThFluids(void) {
    const ThhFluidRoot* r = get_thh_props();
    return r ? r->count : 0;
}

// Never creates the root and never stops the run; out-of-range, negative or null indices give
// null.
th_fluid* tfgetfluid_(int* index) {
    void** slot = SlotOf(FluidSlot());
    auto* r = slot ? static_cast<ThhFluidRoot*>(*slot) : nullptr;
    if (!r || !r->fluids || !index || *index < 0 || *index > r->highest) return nullptr;
    return &r->fluids[*index];
}

// Creates the root if needed. A negative index counts as valid once the array exists; for example,
// -1 with highest 3 gives 1.
int thcheckind_(int* index) {
    ThhFluidRoot* r = Root();
    if (!r->fluids || *index > r->highest) return 0;
    if (*index < 0) return 1;
    return r->fluids[*index].is_defined ? 1 : 0;
}

void thcheckfluid_(int* index) {
    ThhFluidRoot* r = Root();
    if (r->highest == -1) {
        zelfprintf(stderr, "\nThermoFluid Data not set, TH FLUID submodel");
        zelfprintf(stderr, "\nTFFDx should be included in your circuit.\n");
        ZelExit(1);
    }
    // An explicit index must be in range and defined. Any negative other than -1 fails this test
    // and stops the run.
    if (*index != -1) {
        if (*index >= 0 && *index <= r->highest && r->fluids[*index].is_defined) return;
        zelfprintf(stderr, "\nThermoFluid %d not set. You should define", *index);
        zelfprintf(stderr, "\nthis fluid in a TH FLUID submodel TFFDx.\n");
        ZelExit(1);
    }
    // If lowest was never set, it is recovered by scanning for the first defined record.
    if (r->lowest == -1) {
        for (int i = 0; i <= r->highest; ++i) {
            if (r->fluids[i].is_defined) {
                r->lowest = i;
                break;
            }
        }
    }
    if (r->lowest == -1) {
        zelfprintf(stderr, "\n%d ThermoFluid are defined", r->highest);
        zelfprintf(stderr, " but none of them is active. \nTHIS SHOULD NOT");
        zelfprintf(stderr, " HAPPEN!, please contact support.\n");
        ZelExit(1);
    }
    *index = r->lowest;
}

int thh_fluid_index(const int* index) {
    // A null index becomes -2, which no record matches, so thcheckfluid_ stops the run. -1
    // resolves to the lowest fluid, and a defined index passes through unchanged.
    int resolved = index ? *index : -2;
    const th_fluid* f = tfgetfluid_(&resolved);
    if (!f || !f->is_defined) thcheckfluid_(&resolved);
    return resolved;
}

th_fluid* thh_fluid_or_stop(const int* index) {
    int resolved = thh_fluid_index(index);
    return tfgetfluid_(&resolved);
}

double thambt_(void) {
    // Resolved at every call: the default fluid belongs to the current system.
    int index = -1;
    thcheckfluid_(&index);
    return tfgetfluid_(&index)->ambt;
}

int tfgetaeropt_(int* index) { return thh_fluid_or_stop(index)->aeropt; }

// Returns the tmax counter as well as storing it.
int tfWarningStatus_(int* index, int flags[4]) {
    const th_fluid* f = thh_fluid_or_stop(index);
    flags[0] = f->warn_pmin;
    flags[1] = f->warn_pmax;
    flags[2] = f->warn_tmin;
    flags[3] = f->warn_tmax;
    return flags[3];
}

// The increase over the previous counters is summed across all four, so changes are netted;
// previous {0,1,0,0} against now {0,2,0,0} gives 1.
int tfValidityDomainWarningWasRaised_(int* index, int previous[4]) {
    int now[4];
    tfWarningStatus_(index, now);
    int sum = 0;
    for (int k = 0; k < 4; ++k) sum += now[k] - previous[k];
    return sum > 0 ? 1 : 0;
}

void registerFluidName_(const char* name, int* index) { tf_set_name_(thh_fluid_or_stop(index), name); }

// text must not be null. A buffer whose current string is at least as long is overwritten in
// place. On allocation failure the old buffer has already been freed and *owned is left null with
// -1 returned.
int SetCStr(char** owned, const char* text) {
    const size_t n = std::strlen(text);
    if (*owned && std::strlen(*owned) >= n) {
        std::memcpy(*owned, text, n + 1);
        return 0;
    }
    std::free(*owned);
    *owned = static_cast<char*>(std::malloc(n + 1));
    if (!*owned) return -1;
    std::memcpy(*owned, text, n + 1);
    return 0;
}

// Creates the RB record on first use, with its own release hook, and mirrors the fluid array base
// into it.
th_fluid* setThFluidPtr(th_fluid* fluids) {
    void** slot = SlotOf(RbSlot());
    if (!slot) ZelExit(1);
    if (!*slot) {
        auto* rec = static_cast<ThhRbProps*>(std::calloc(1, sizeof(ThhRbProps)));
        if (!rec) MemoryError("InitGlobalRbThhPropsIfNecessary");
        *slot = rec;
        ZelInstallAtEndPtr(&ReleaseRbAtEnd, slot);
    }
    static_cast<ThhRbProps*>(*slot)->fluids = fluids;
    return fluids;
}

void ReInitRbThhFluidProps(int, void** slot) {
    if (!slot || !*slot) return;
    std::free(*slot);
    *slot = nullptr;
}

// ---------------------------------------------------------------- no-test flag

void set_no_test(int flag) { Root()->noTest = flag; }

// Creates the root if needed, so this never reads through a null registry.
int get_no_test(void) { return Root()->noTest; }

// ---------------------------------------------------------------- settings

int tfsetsolubility_(int* law, double* coef, int* index) {
    th_fluid* f = Lookup(index);
    if (!f) return CannotRetrieve("Error in tfsetsolubility.\n", index ? *index : -1, kRetrieve);
    f->solub_coef = *coef;
    // The requested law applies only with scavtype 2 and aeropt above 1; otherwise mode 1 is used
    // and the coefficient is still stored.
    f->solub_mode = (f->scavtype == 2 && f->aeropt > 1) ? *law : 1;
    return 0;
}

int tfsetaerdyn_(int* aeropt, double* aeratau, double* disstau, int* index) {
    th_fluid* f = Lookup(index);
    if (!f) return CannotRetrieve("Error in tfsetaerdyn.\n", index ? *index : -1, kRetrieve);
    // aeropt is stored before the checks below, so a refused call still leaves the new value in
    // place.
    f->aeropt = *aeropt;
    if (f->scavtype == 0 && f->aeropt > 1) {
        zelfprintf(stderr,
                   "The value of aeration/dissolution is currently set to \"%s\" for "
                   "thermal-hydraulic fluid # %d.\n",
                   f->aeropt == 2 ? "gas transport" : "gas transport and dynamics", *index);
        zelfprintf(stderr,
                   "This is not compatible with the current cavitation and aeration model "
                   "(\"none\").\nThe value of aeration/dissolution has been reset to "
                   "\"constant gas content\" ");
        f->aeropt = 1;
    }
    if (f->scavtype == 1 && f->aeropt == 3) {
        return Refuse("Error in tfsetaerdyn.\n",
                      "It is not possible to select gas transport and dynamics with diesel "
                      "cavitation\nThere is no dissolved air with diesel cavitation option, "
                      "thus no dynamics could be considered.\nPlease check your input values "
                      "for thermal-hydraulic fluid # %d.\n",
                      *index);
    }
    // Both time constants must be strictly positive; zero refuses the call and leaves the old
    // constants.
    if (*aeratau > 0 && *disstau > 0) {
        f->aeratau = *aeratau;
        f->disstau = *disstau;
        return 0;
    }
    return Refuse("Error in tfsetaerdyn.\n",
                  "The aeration and cavitation time constants must be positive.\nPlease check "
                  "your input values for thermal-hydraulic fluid # %d.\n",
                  *index);
}

int tfsetmode_(int* index, int* mode) {
    th_fluid* f = Lookup(index);
    if (!f) return CannotRetrieve("Error in tfsetmode.\n", index ? *index : -1, kRetrieve);
    // Modes 1 to 3 are accepted; anything else is refused and the mode is left unchanged.
    if (*mode >= 1 && *mode <= 3) {
        f->thh_mode = *mode;
        return 0;
    }
    return Refuse("Error in tfsetmode.\n",
                  "Wrong value used to set thh_mode in th_fluid structure of thermal-hydraulic "
                  "fluid # %d.\n",
                  *index, "Please check your input value, expected value is between 1 and 3.\n");
}

int tfsetinittemp_(int* index, int* inittemp) {
    th_fluid* f = Lookup(index);
    if (!f) return CannotRetrieve("Error in tfsetinittemp.\n", index ? *index : -1, kRetrieve);
    if (*inittemp != 1 && *inittemp != 2) {
        return Refuse("Error in tfsetinittemp.\n",
                      "Wrong value used to set inittemp in th_fluid structure of "
                      "thermal-hydraulic fluid # %d.\n",
                      *index, "Please check your input value, expected value is 1 or 2.\n");
    }
    // Stored before the run-state check, so the value is kept even when the warning return of 1
    // follows.
    f->inittemp = *inittemp;
    if (initnec_() == 0 && tfgetmode_(index) != 1 && *inittemp == 1) {
        zelfprintf(stderr,
                   "You tried to use a global initialization of temperature \nconcurrently "
                   "with a 'continuation run' or a run with 'use old final values'.\nThis "
                   "could be contradictory with the results of your initial run.\n");
        zelfprintf(stderr, "Prefer local temperature initialization instead.\n");
        return 1;
    }
    return 0;
}

int initializeTHH2Parameters_(double* ambt, int* mode, int* inittemp, int* index) {
    // ambt is set whenever the fluid is found, even if the settings below are refused.
    if (th_fluid* f = Lookup(index)) f->ambt = *ambt;
    const int a = tfsetmode_(index, mode);
    // A refusal of the mode returns 2 before inittemp is tried; otherwise the larger of the two
    // results wins, so 0 and 1 give 1.
    if (a == 2) return 2;
    const int b = tfsetinittemp_(index, inittemp);
    if (b == 2) return 2;
    return a > b ? a : b;
}

int tfsetdynaeradiss_(int mode, const char* aeration, const char* dissolution, int index) {
    th_fluid* f = Lookup(&index);
    if (!f) {
        return CannotRetrieve("Error in tfsetdynaeradiss.\n", index,
                              "Impossible to retrieve thermal-hydraulic fluid # %d.\n");
    }
    // Dynamic mode needs scavtype 2 or above, aeropt 3 and mode 2; any other case sets mode 1 and
    // leaves the stored expressions as they are.
    if (f->scavtype < 2 || f->aeropt != 3 || mode != 2) {
        f->dyn_mode = 1;
        return 0;
    }
    f->dyn_mode = 2;
    // Writable arrays because CheckExpression takes char*; the five names are the variables each
    // expression may use.
    char p[] = "p", psat[] = "psat", xu[] = "xu", xueq[] = "xueq", t[] = "T";
    char* names[5] = {p, psat, xu, xueq, t};
    int off = 0;
    // A null expression text is handled as an empty string.
    const char* texts[2] = {aeration ? aeration : "", dissolution ? dissolution : ""};
    char** owned[2] = {&f->dynaera_str, &f->dyndiss_str};
    int32_t* handles[2] = {&f->dynaera_ind, &f->dyndiss_ind};
    for (int k = 0; k < 2; ++k) {
        if (SetCStr(owned[k], texts[k]) != 0) MemoryError("tfsetdynaeradiss_");
        *handles[k] = CheckExpression(*owned[k], 5, names);
        if (*handles[k] == -1) {
            zelfprintf(stderr, "Cannot interpret expression '%s' for thermal-hydraulic fluid # %d.\n",
                       texts[k], index);
            return 2;
        }
        int handle = *handles[k];
        exphandledisc_(&handle, &off);
    }
    return 0;
}

// ---------------------------------------------------------------- totals

void tfinit_volume_(double* total, int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    *total = 0.0;
    // The caller's total is remembered only when firstc_() returns 1, so that storage must outlive
    // later tfadd_volume_ calls.
    if (firstc_() == 1) f->volume_acc = total;
}

void tfinit_mass_(double* total, int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    *total = 0.0;
    if (firstc_() == 1) f->mass_acc = total;
}

void tfadd_volume_(double* volume, int* index) {
    const th_fluid* f = thh_fluid_or_stop(index);
    // Volume is scaled by 1000 before adding, so 0.002 adds 2; nothing is added before a total is
    // registered.
    if (f->volume_acc) *f->volume_acc += *volume * 1000.0;
}

void tfadd_mass_(double* mass, int* index) {
    const th_fluid* f = thh_fluid_or_stop(index);
    if (f->mass_acc) *f->mass_acc += *mass;
}

// Adds the node's volume and its mass to the totals of the given fluid.
void tfadd_vmnode_(ThhNode* node, int* index) {
    tfadd_volume_(&node->volume, index);
    tfadd_mass_(&node->mass, index);
}

}  // extern "C"
