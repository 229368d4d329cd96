// Fluid nodes: the node array of the "THH_Nodes" slot, point nodes on the
// caller's stack, registration and refresh of persistent nodes, the property
// cache, temperature modes and the equilibrium undissolved gas fraction.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/statelock.h"
#include "runtime/zelsystem.h"

namespace {

// Slot number of "THH_Nodes": a constant of the runtime's slot table, looked
// up once per process and never reset.
int NodeSlot() {
    // The static local is initialised on the first call only.
    static const int slot = ZelGetPropertyIndex("THH_Nodes");
    return slot;
}

// Adapts the at-end callback signature; the slot address lets tffreethhnodes clear the slot.
void FreeNodesAtEnd(int code, void* slot) { tffreethhnodes(code, static_cast<void**>(slot)); }

// Without a global system the program stops. The root is created on first use, zero-filled (count
// 0, no array), and registered for release at the end of the run.
ThhNodesRoot* NodesRoot() {
    ZELSystem* sys = GetGlobalSystem();
    if (!sys) ZelExit(1);
    void** slot = &sys->propertySlots[NodeSlot()];
    if (!*slot) {
        auto* root = static_cast<ThhNodesRoot*>(std::calloc(1, sizeof(ThhNodesRoot)));
        if (!root) MemoryError("InitGlobalThhNodesIfNecessary");
        *slot = root;
        ZelInstallAtEndPtr(&FreeNodesAtEnd, slot);
    }
    return static_cast<ThhNodesRoot*>(*slot);
}

void ClearCacheKey(ThhNode* n) {
    // Key values that no registered state has (registration rejects p <= 0 and T <= -273.15), so
    // the next tfcheckcompfp_ recomputes.
    n->p_last = -1;
    n->t_last = -1000;
    n->xg_last = -1;
    n->xu_last = -1;
}

void ClearCache(ThhNode* n) {
    n->rho_ok = n->rholiq_ok = n->rhogas_ok = n->rhovap_ok = 0;
    n->h_ok = n->mu_ok = n->nu_ok = n->theta_ok = 0;
    ClearCacheKey(n);
}

// Creates a node at the end of the array and returns its position.  The
// array moves: every node whose gas fractions live in its own storage is
// pointed at that storage again.
int CreateNode() {
    ThhNodesRoot* root = NodesRoot();
    const int count = root->count;
    // The array grows by one node per call and moves, so any ThhNode pointer taken earlier is
    // stale afterwards; callers look nodes up again by position.
    auto* a = static_cast<ThhNode*>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(ThhNode)));
    if (!a) MemoryError("tfcreatethhnode");
    ThhNode* old = root->nodes;
    if (count) std::memcpy(static_cast<void*>(a), old, static_cast<size_t>(count) * sizeof(ThhNode));
    for (int i = 0; i < count; ++i) {
        // memcpy copies addresses into the old block, so nodes that point at their own xg_local or
        // xu_local are re-pointed into the new block; pointers to caller storage stay as they are.
        if (old[i].xg == &old[i].xg_local) a[i].xg = &a[i].xg_local;
        if (old[i].xu == &old[i].xu_local) a[i].xu = &a[i].xu_local;
    }
    std::free(old);
    ThhNode* n = &a[count];
    std::memset(static_cast<void*>(n), 0, sizeof(ThhNode));
    // -1 marks "no fluid", "no isentropic spline" and "no xu initialisation".
    n->fi = n->ts_ind = n->xu_init = -1;
    ClearCache(n);
    root->nodes = a;
    root->count = count + 1;
    return count;
}

[[noreturn]] void BadNode(double id) {
    zelfprintf(stderr, "\nInvalid thermal-hydraulic node %g.\n", id);
    ZelExit(1);
}

// The position of a node id in the current system's array; an id that names
// no node (NaN included) stops.
int NodePosition(double id) {
    ThhNodesRoot* root = NodesRoot();
    // The negated test also rejects NaN. Fractional ids truncate toward zero, so 2.7 names node 2
    // and -0.5 names node 0.
    if (!(id > -1.0 && id < root->count)) BadNode(id);
    return static_cast<int>(id);
}

bool IsOwnerType(int type) { return type == 0 || type == 3; }

void SetStateEnabled(double* state, int on) {
    if (on) tfenableState_(state); else tfdisableState_(state);
}

[[noreturn]] void AeroptMismatch(const char* name, int instance) {
    if (name && name[0]) {
        zelfprintf(stderr,
                   "Your fluid properties settings were not properly propagated to submodel %s "
                   "instance %d.\n Please recompile your system.\n",
                   name, instance);
    } else {
        zelfprintf(stderr,
                   "Your fluid properties settings were not properly propagated.\nPlease "
                   "recompile your system.\n");
    }
    ZelExit(1);
}

bool InUnitRange(double v) { return v >= 0.0 && v <= 1.0; }

// Missing fluid in a lookup: its message; the caller returns its default.
void LookupError(const char* routine, int fi) {
    zelfprintf(stderr, "Error in %s.\n", routine);
    zelfprintf(stderr, "Impossible to retrieve thermal-hydraulic fluid # %d\n", fi);
    zelfprintf(stderr, "Please check your input value.\n");
}

const th_fluid* Defined(const int* fi) {
    // The index is first mapped through thh_named_index; a fluid that is absent or not defined
    // yields null.
    int named = thh_named_index(*fi);
    const th_fluid* f = tfgetfluid_(&named);
    return (f && f->is_defined) ? f : nullptr;
}

// Temperature of a mode from its initial temperature: modes 3, 5 and 4.
bool ModeTemperature(int mode, double t0, double p, double pref, double* out) {
    // Modes 3 and 5 keep t0. Mode 4 adds a quadratic in p - pref: d = 1e5 gives t0 + 0.0141 -
    // 0.00000198. Any other mode returns false and leaves *out untouched.
    if (mode == 3 || mode == 5) {
        *out = t0;
        return true;
    }
    if (mode == 4) {
        const double d = p - pref;
        *out = t0 + 1.41e-7 * d - 1.98e-16 * d * d;
        return true;
    }
    return false;
}

void ManageScaled(ThhNode* n) {
    // The node pressure times 1e5 goes into a local copy, so the node's own pressure is not
    // changed; its temperature is written through n->t.
    double p = *n->p * 100000.0;
    tfmanagetemp_(&p, n->t, &n->pinit, &n->tinit, &n->fi);
}

}  // namespace

extern "C" {

ThhNode* GetThhNode(int position) {
    ThhNodesRoot* root = NodesRoot();
    // Positions outside [0, count) stop the program.
    if (position < 0 || position >= root->count) BadNode(position);
    return &root->nodes[position];
}

ThhNode* tfgetnode_(double* id) { return &NodesRoot()->nodes[NodePosition(*id)]; }

// Builds a stack node of type 2 with no registration. xg defaults to the fluid's xmair and xu to
// equilibrium; xg is set first because tfxueq_ reads it. Returns the address of xu_local.
double* tfnodeptix_(ThhNode* node, double* p, double* t, int* fi, double* xg, double* xu) {
    int index = *fi;
    th_fluid* f = tfgetfluid_(&index);
    if (!f || !f->is_defined) {
        // An undefined fluid is checked and then fetched again.
        thcheckfluid_(&index);
        f = tfgetfluid_(&index);
    }
    std::memset(static_cast<void*>(node), 0, sizeof(ThhNode));
    node->fi = index;
    node->fluid = f;
    node->type = 2;
    node->ts_ind = -1;
    node->xu_init = -1;
    node->instance = -1;
    ClearCache(node);
    node->p = p;
    node->t = t;
    node->pinit = *p;
    node->tinit = *t;
    node->xg_local = f->xmair;
    node->xg = xg ? xg : &node->xg_local;
    if (xu) {
        node->xu = xu;
    } else {
        node->xu = &node->xu_local;
        node->xu_local = tfxueq_(node);
    }
    return &node->xu_local;
}

double* tfnodepti_(ThhNode* node, double* p, double* t, int* fi) {
    return tfnodeptix_(node, p, t, fi, nullptr, nullptr);
}

void tfregisternode_(double* p, double* t, int* fi) {
    // Nodes are added only on the first call, and always two at a time.
    if (firstc_() != 1) return;
    for (int k = 0; k < 2; ++k) tfnodepti_(GetThhNode(CreateNode()), p, t, fi);
}

void tfregisternode2_(double* p, double* t, double* xg, double* xu, int* fi, int type, double* id,
                      int* expectedAeropt, int* xuInit, int* status, const char* name,
                      int instance) {
    int localStatus = 0;
    // status is optional; a previous 2 makes the call do nothing.
    if (!status) status = &localStatus;
    if (*status == 2) return;
    int index = *fi;
    th_fluid* f = tfgetfluid_(&index);
    if (!f || !f->is_defined) thcheckfluid_(&index);
    // The negated comparisons also reject NaN pressure and temperature.
    if (!(*p > 0)) {
        zelfprintf(stderr, "\nInitial pressure must be greater than 0 [barA].\n");
        *status = 2;
        return;
    }
    if (!(*t > -273.15)) {
        zelfprintf(stderr, "\nInitial temperature must be greater than %g [degC].\n", -273.15);
        *status = 2;
        return;
    }
    // Every registration makes two adjacent nodes, and the id names the first; tfexportnode2_
    // relies on the second one following it.
    const int first = CreateNode();
    const int second = CreateNode();
    *id = first;
    ThhNode* a = GetThhNode(first);
    ThhNode* b = GetThhNode(second);
    f = tfgetfluid_(&index);
    // Both nodes share the caller's pressure and temperature storage.
    for (ThhNode* n : {a, b}) {
        n->fi = index;
        n->fluid = f;
        n->p = p;
        n->t = t;
        n->pinit = *p;
        n->tinit = *t;
        n->type = type;
        n->instance = instance;
        if (name) {
            std::strncpy(n->name, name, sizeof(n->name) - 1);
            n->name[sizeof(n->name) - 1] = '\0';
        }
    }
    const int expected = expectedAeropt ? *expectedAeropt : -1;
    // A mismatch stops the program, except that any expected value above 1 is accepted for an
    // aeropt 1 fluid: expected 3 with fluid 1 passes, and expected 1 with fluid 2 stops.
    if (expected != -1 && !(expected > 1 && f->aeropt == 1) && expected != f->aeropt) {
        AeroptMismatch(name, instance);
    }
    int32_t relative = 1;
    switch (f->aeropt) {
    case 1:
        // With aeropt 1 each node owns its fractions: xg from xmair and xu at equilibrium, the
        // second node getting copies.
        a->xg_local = f->xmair;
        a->xg = &a->xg_local;
        a->xu = &a->xu_local;
        a->xu_local = tfxueq_(a);
        b->xg_local = a->xg_local;
        b->xu_local = a->xu_local;
        b->xg = &b->xg_local;
        b->xu = &b->xu_local;
        break;
    case 2:
        if (!InUnitRange(*xg)) {
            zelfprintf(stderr, "\nTotal gas mass fraction must be in range [0; 1e+6] mg/kg.\n");
            *status = 2;
            return;
        }
        // With aeropt 2 the total gas fraction is the caller's and shared; xu stays local at
        // equilibrium.
        a->xg = b->xg = xg;
        a->xu = &a->xu_local;
        a->xu_local = tfxueq_(a);
        b->xu = &b->xu_local;
        b->xu_local = a->xu_local;
        if (IsOwnerType(type)) EnforceErrorMode_(xg, &relative);
        break;
    case 3:
        if (!InUnitRange(*xg)) {
            zelfprintf(stderr, "\nTotal gas mass fraction must be in range [0; 1e+6] mg/kg.\n");
            *status = 2;
            return;
        }
        a->xg = b->xg = xg;
        a->xu = b->xu = xu;
        // xuInit 1 overwrites the caller's xu with equilibrium, but only when initnec_() is true.
        if (initnec_() && xuInit && *xuInit == 1) *xu = tfxueq_(a);
        if (xuInit && *xuInit == 2) {
            if (!InUnitRange(*xu)) {
                zelfprintf(stderr,
                           "\nInitial undissolved gas mass fraction must be in range [0; 1e+6] "
                           "mg/kg.\n");
                *status = 2;
                return;
            }
            if (*xu > *xg) {
                zelfprintf(stderr,
                           "\nInitial undissolved gas mass fraction cannot be greater than "
                           "total gas mass fraction.\n");
                *status = 2;
                return;
            }
        }
        // xuInit 2 means the caller's xu is a given start value, checked to lie in [0, 1] and not
        // above xg.
        a->xu_init = b->xu_init = xuInit ? *xuInit : -1;
        if (IsOwnerType(type)) {
            EnforceErrorMode_(xg, &relative);
            EnforceErrorMode_(xu, &relative);
        }
        break;
    default:
        zelfprintf(stderr,
                   "tfregisternode2 has been called with an invalid value of aeropt\nthis "
                   "should not happen.");
        zelfprintf(stderr, "\nFatal error in submodel %s instance %d.\n", name ? name : "",
                   instance);
        zelfprintf(stderr, "Terminating the program.\n");
        ZelExit(1);
    }
    // A gas fraction above 0.1 only warns, raising status to 1 without lowering a worse one.
    if ((expected == 2 || expected == 3) && tfgetxgas_(a) > 0.1) {
        zelfprintf(stderr, "\nInitial total gas mass fraction is very high.\n");
        if (*status < 1) *status = 1;
    }
    if (type == 1 || (IsOwnerType(type) && initnec_())) {
        // The spline is built for the first node only; the pair is looked up again by position,
        // and the second node shares the first's handle.
        const int s = tfcreate_isentropic_temp_node_(a);
        if (s > *status) *status = s;
        a = GetThhNode(first);
        b = GetThhNode(second);
        b->ts_ind = a->ts_ind;
    }
    f = tfgetfluid_(&index);
    const int mode = f->thh_mode;
    // Mode 1 makes the temperature a solved state of owner types. Modes 2 to 5 compute it,
    // starting from the ambient temperature when inittemp is 1. Any other mode sets status 2 and
    // ends the registration.
    if (mode == 1) {
        if (IsOwnerType(type)) SetStateEnabled(t, 1);
    } else if (mode >= 2 && mode <= 5) {
        if (f->inittemp == 1) *t = f->ambt;
        if (IsOwnerType(type)) SetStateEnabled(t, 0);
    } else {
        *status = 2;
        return;
    }
    // The initial temperature is set from the mode before the caches are filled.
    if ((IsOwnerType(type) && initnec_()) || type == 1) {
        tftisonode_(a);
        tftisonode_(b);
    }
    tfcheckcompfp_(a);
    tfcheckcompfp_(b);
}

void tfregisternode2f_(double* p, double* t, double* xg, double* xu, int* fi, int* type,
                       double* id, int* expectedAeropt, int* xuInit, int* status) {
    tfregisternode2_(p, t, xg, xu, fi, *type, id, expectedAeropt, xuInit, status, "", 0);
}

void tfsetnodeadd_(double* id, double* p, double* t, double* xg, double* xu, double* dp,
                   double* dt, double* dxg, double* dxu) {
    ThhNode* n = tfgetnode_(id);
    n->fluid = tfgetfluid_(&n->fi);
    n->p = p;
    n->t = t;
    // xg is rebound only when aeropt is 2 or 3, and xu only when aeropt is 3; otherwise the node
    // keeps its local fractions.
    if (n->fluid->aeropt >= 2) n->xg = xg;
    if (n->fluid->aeropt == 3) n->xu = xu;
    // These targets are where tfnode_set_dp_ and the other setters write; a null target makes its
    // setter do nothing.
    n->dp = dp;
    n->dt = dt;
    n->dxg = dxg;
    n->dxu = dxu;
    tfcheckcompfp_(n);
}

double tfexportnode_(double* p, double* t, double* xg, double* xu, double* id) {
    ThhNode* n = tfgetnode_(id);
    const int position = static_cast<int>(*id);
    // On the first call without initialisation, the exported state becomes the initial state and
    // the spline is rebuilt, after which the node is fetched again by position.
    if (firstc_() == 1 && initnec_() == 0 && IsOwnerType(n->type)) {
        n->pinit = *p;
        n->tinit = *t;
        tfcreate_isentropic_temp_node_(n);
        n = GetThhNode(position);
    }
    n->p = p;
    n->t = t;
    const th_fluid* f = n->fluid = tfgetfluid_(&n->fi);
    if (f->aeropt == 2 || f->aeropt == 3) n->xg = xg;
    if (f->aeropt == 3) {
        if (n->type == 1 && n->xu_init == 1) *xu = tfxueq_(n);
        if (f->scavtype == 3) thh_reset_pvap_(n->t, &n->fi);
        // Below pvaph the vapour fraction of the dissolved gas counts as undissolved: xg = 0.01,
        // xu = 0.002 and phivap = 0.5 give xu = 0.006.
        if (*xg > *xu && *p < f->pvaph) *xu = *xu + tfphivap_(n) * (*xg - *xu);
        n->xu = xu;
    }
    tftisonode_(n);
    tfcheckcompfp_(n);
    if (f->aeropt == 3) {
        if (f->is_userd == 0 && n->type == 1 && n->xu_init == 1) *xu = tfxueq_(n);
    } else if (f->aeropt == 1 || f->aeropt == 2) {
        // For aeropt 1 and 2 the local xu is recomputed after tftisonode_ has set the temperature.
        n->xu_local = tfxueq_(n);
    }
    return position;
}

double tfexportnode2_(double* p, double* t, double* xg, double* xu, double* id) {
    double use = *id;
    // During Jacobian evaluation the second node of the registered pair is used, so its cache is
    // kept apart from the first.
    if (isJacobianEvaluation_()) use = static_cast<double>(NodePosition(*id) + 1);
    return tfexportnode_(p, t, xg, xu, &use);
}

void tfnodeupdate_(double* p, double* t, int* fi, double* idIn, double* idOut) {
    ThhNode* n;
    // A known idIn only rebinds pressure. On the first call a new node is created and *idOut is
    // set. Later calls rebind the node named by *idOut.
    if (*idIn != -1) {
        n = tfgetnode_(idIn);
        n->p = p;
        n->fluid = tfgetfluid_(&n->fi);
        *idOut = *idIn;
    } else if (firstc_() == 1) {
        const int position = CreateNode();
        n = GetThhNode(position);
        tfnodepti_(n, p, t, fi);
        *idOut = position;
    } else {
        n = tfgetnode_(idOut);
        n->p = p;
        n->t = t;
        n->fluid = tfgetfluid_(&n->fi);
        // Point-type nodes keep their local xu at equilibrium for the new state.
        if (n->type == 2) n->xu_local = tfxueq_(n);
    }
    tfcheckcompfp_(n);
    if (n->fluid->nfn_update) n->fluid->nfn_update(p, t, fi, idIn, idOut);
}

void tfcheckcompfp_(ThhNode* n) {
    const th_fluid* f = n->fluid;
    // User-defined fluids, and aeropt values outside 1 to 3, get no cache.
    if (f->is_userd != 0) return;
    const int aeropt = f->aeropt;
    if (aeropt < 1 || aeropt > 3) return;
    // Exact comparison; a component that is not a number never matches.
    const bool same = *n->p == n->p_last && *n->t == n->t_last &&
                      (aeropt < 2 || *n->xg == n->xg_last) && (aeropt < 3 || *n->xu == n->xu_last);
    // The key is compared exactly; aeropt 1 ignores xg and aeropt 2 ignores xu.
    if (same) return;
    // Flags are cleared before recomputing, so tfrhogas_ and tfrhovap_, which return the stored
    // value while their flag is set, compute it afresh.
    n->rho_ok = n->rholiq_ok = n->rhogas_ok = n->rhovap_ok = 0;
    n->h_ok = n->mu_ok = n->nu_ok = n->theta_ok = 0;
    n->rholiq = tfrholiqonlynode_(n);
    n->rholiq_ok = 1;
    n->rhogas = tfrhogas_(n);
    n->rhogas_ok = 1;
    n->rhovap = tfrhovap_(n);
    n->rhovap_ok = 1;
    n->theta = tftheta_(n);
    n->theta_ok = 1;
    n->rho = tfrhonode_(n);
    n->rho_ok = 1;
    n->h = tfhnode_(n);
    n->h_ok = 1;
    // Viscosities are cached only for type 3 nodes.
    if (n->type == 3) {
        n->mu = tfmunode_(n);
        n->mu_ok = 1;
        n->nu = tfnunode_(n);
        n->nu_ok = 1;
    }
    // The key is recorded only after every value is stored; tfpid_ and tftid_ read it back.
    n->p_last = *n->p;
    n->t_last = *n->t;
    n->xg_last = *n->xg;
    n->xu_last = *n->xu;
}

void tftisonode_(ThhNode* n) {
    const th_fluid* f = n->fluid;
    const double t0 = f->inittemp == 1 ? f->ambt : n->tinit;
    // Mode 2 takes the temperature from the isentropic spline, and modes 3 to 5 take it from
    // ModeTemperature; in any other mode the temperature is left as it is.
    if (f->thh_mode == 2) {
        *n->t = tftsnode_(n);
        return;
    }
    ModeTemperature(f->thh_mode, t0, *n->p, f->pref, n->t);
}

void tfmanagetemp_(double* p, double* t, double* pinit, double* tinit, int* fi) {
    const th_fluid* f = thh_fluid_or_stop(fi);
    const double t0 = f->inittemp == 1 ? f->ambt : *tinit;
    if (f->thh_mode == 2) {
        // With inittemp 1 the start state is the fluid's pref and ambt; otherwise it is the given
        // initial state.
        double p0 = f->inittemp == 1 ? f->pref : *pinit;
        double tt = f->inittemp == 1 ? f->ambt : *tinit;
        *t = tftspti_(p, &p0, &tt, fi);
        return;
    }
    ModeTemperature(f->thh_mode, t0, *p, f->pref, t);
}

void tfmanagetemps_(int* fi) {
    // Nothing happens on the first call.
    if (firstc_() == 1) return;
    int index = *fi;
    const int mode = thh_resolve_fluid(&index)->thh_mode;
    ThhNodesRoot* root = NodesRoot();
    // Only point-type nodes of this fluid are re-tempered, and only in modes 2 and 4; afterwards
    // every node's key is cleared so each cache recomputes at its next check.
    if (mode == 2 || mode == 4) {
        for (int i = 0; i < root->count; ++i) {
            ThhNode* n = &root->nodes[i];
            if (n->type == 2 && n->fi == index) ManageScaled(n);
        }
    }
    for (int i = 0; i < root->count; ++i) ClearCacheKey(&root->nodes[i]);
}

void tfmanagetemps2_(void) {
    if (firstc_() == 1) return;
    ThhNodesRoot* root = NodesRoot();
    for (int i = 0; i < root->count; ++i) {
        ThhNode* n = &root->nodes[i];
        const th_fluid* f = Defined(&n->fi);
        // Unlike tfmanagetemps_, this covers nodes of every type and fluid and leaves the cache
        // keys as they are.
        if (f && (f->thh_mode == 2 || f->thh_mode == 4)) ManageScaled(n);
    }
}

double tfxueq_(ThhNode* n) {
    const th_fluid* f = n->fluid;
    // A fluid hook wins. scavtype 1 treats all gas as undissolved; otherwise xu is theta times xg,
    // with pvaph refreshed first for scavtype 3.
    if (f->nfn_xueq) return f->nfn_xueq(n);
    if (f->scavtype == 1) return *n->xg;
    if (f->scavtype == 3) thh_reset_pvap_(n->t, &n->fi);
    return tftheta_(n) * *n->xg;
}

double tfxueqid_(double* id) { return tfxueq_(tfgetnode_(id)); }

double tfgetambt_(int* fi) {
    const th_fluid* f = Defined(fi);
    if (!f) {
        // A missing or undefined fluid prints a message and returns 20.0.
        LookupError("tfgetambt", *fi);
        return 20.0;
    }
    return f->ambt;
}

int tfgetinittemp_(int* fi) {
    const th_fluid* f = Defined(fi);
    if (!f) {
        LookupError("tfgetinittemp", *fi);
        return -1;
    }
    return f->inittemp;
}

int tfgetmode_(int* fi) {
    const th_fluid* f = Defined(fi);
    if (!f) {
        LookupError("tfgetmode", *fi);
        return -1;
    }
    return f->thh_mode;
}

void tfenableState_(double* state) {
    int32_t on = 1;
    enableState_(state, &on);
}

void tfdisableState_(double* state) {
    int32_t off = 0;
    enableState_(state, &off);
}

void tfcheckfluidpointers(void) {
    // The current system's nodes, if it has any (none are created here).
    ZELSystem* sys = GetGlobalSystem();
    // A system without a node root is left alone, and no root is created here.
    auto* root = sys ? static_cast<ThhNodesRoot*>(sys->propertySlots[NodeSlot()]) : nullptr;
    if (!root) return;
    for (int i = 0; i < root->count; ++i) root->nodes[i].fluid = tfgetfluid_(&root->nodes[i].fi);
}

void tffreethhnodes(int, void** slot) {
    auto* root = slot ? static_cast<ThhNodesRoot*>(*slot) : nullptr;
    if (!root) return;
    for (int i = 0; i < root->count; ++i) {
        ThhNode* n = &root->nodes[i];
        // The fluid's free hook runs only for nodes that carry a user pointer and whose fluid is
        // still defined.
        const th_fluid* f = n->userptr ? Defined(&n->fi) : nullptr;
        if (f && f->nfn_free) f->nfn_free(n);
    }
    std::free(root->nodes);
    std::free(root);
    *slot = nullptr;
}

int tfcreate_isentropic_temp_node_(ThhNode* n) {
    const th_fluid* f = n->fluid;
    // Fluids of user kinds 1 and 2, and kind 3 with its own ts hook, build nothing and report
    // success, leaving ts_ind unchanged.
    if (f->is_userd == 1 || f->is_userd == 2 || (f->is_userd == 3 && f->nfn_ts)) return 0;
    return tfbuild_isentropic_temp_node(n);
}

// ---------------------------------------------------------------- accessors

double tfnode_get_p_(ThhNode* n) { return *n->p; }
double tfnode_get_t_(ThhNode* n) { return *n->t; }
double tfnode_get_xg_(ThhNode* n) { return *n->xg; }
double tfnode_get_xu_(ThhNode* n) { return *n->xu; }
th_fluid* tfnode_get_fluid_(ThhNode* n) { return n->fluid; }
int tfnode_get_fi_(ThhNode* n) { return n->fi; }
int tfnode_get_instance_(ThhNode* n) { return n->instance; }
double tfnode_get_pinit_(ThhNode* n) { return n->pinit; }
double tfnode_get_tinit_(ThhNode* n) { return n->tinit; }
void* tfnode_get_userptr_(ThhNode* n) { return n->userptr; }
char* tfnode_get_name_(ThhNode* n) { return n->name; }
// The derivative setters write only when tfsetnodeadd_ has bound a target.
void tfnode_set_dp_(ThhNode* n, double v) { if (n->dp) *n->dp = v; }
void tfnode_set_dt_(ThhNode* n, double v) { if (n->dt) *n->dt = v; }
void tfnode_set_dxg_(ThhNode* n, double v) { if (n->dxg) *n->dxg = v; }
void tfnode_set_dxu_(ThhNode* n, double v) { if (n->dxu) *n->dxu = v; }
void tfnode_set_userptr_(ThhNode* n, void* ptr) { n->userptr = ptr; }
double tfxgnode_(ThhNode* n) { return *n->xg; }
double tfxunode_(ThhNode* n) { return *n->xu; }
double tfxgid_(double* id) { return *tfgetnode_(id)->xg; }
double tfxuid_(double* id) { return *tfgetnode_(id)->xu; }
int tffinodeid_(double* id) { return tfgetnode_(id)->fi; }
// This returns the pressure recorded at the last cache refresh, not the current pressure, and -1
// after the key was cleared; tftid_ does the same with -1000.
double tfpid_(double* id) { return tfgetnode_(id)->p_last; }
double tftid_(double* id) { return tfgetnode_(id)->t_last; }

}  // extern "C"
