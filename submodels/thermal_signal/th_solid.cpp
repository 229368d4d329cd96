// The solid-material registry: creation and release, the four registration
// variants, the enthalpy construction, the evaluation of a plain solid with
// its validity domain and clamp at zero, the property functions, the mass and
// energy totals and the reader of material data files.
#include "th_solid.h"
#include "th_solid_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "params/expr_tree.h"
#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/mathfuncs.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"
#include "tables/table_readers.h"

// Keeps a per-process registry of solid thermal materials, keyed by an index from 0 to
// TH_MAX_SOLID_INDEX, and evaluates their density, specific heat, thermal conductivity and
// specific enthalpy against a temperature in degC. A registration function claims an index in the
// map, fills the solid definitions (a constant, a cubic polynomial, linear or cubic splines, or
// expressions in T), checks the validity domain and derives the enthalpy from specific heat. The
// property functions find the record through the registry held in the global system's property
// slot, warn once per domain bound and clamp the first three properties at zero. They report a
// status where 1 warns and 2 or more is fatal. Mass and energy totals accumulate per record, and a
// run-end hook releases the registry.
const char* const PROPNAME[4] = {"density", "specific heat", "thermal conductivity", "specific enthalpy"};
// Units listed in the same order as the names. Messages print them after a value, and each one is
// given as the value unit when a property table is read.
const char* const PROPUNIT[4] = {"kg/m**3", "J/kg/K", "W/m/K", "J/kg"};

namespace {

// Slot index of "TH_Material", looked up once per process (-1 until the
// first registry is created); instances in other threads read it meanwhile.
std::atomic<int> THPropsIdx{-1};

// A one-variable list naming T, passed to the expression checkers so that property expressions are
// parsed as functions of temperature.
char kVarT[] = "T";
char* kVarList[1] = {kVarT};
const char* const UNIT_TEMPC = "degC";

// Null until the slot index is known, when the global system or its slot array is missing, or when
// the slot is still empty.
THSystem* slotRegistry() {
    ZELSystem* sys = GetGlobalSystem();
    if (THPropsIdx < 1 || !sys || !sys->propertySlots) return nullptr;
    return static_cast<THSystem*>(sys->propertySlots[THPropsIdx]);
}

void printMissingRegistry(int index) {
    zelfprintf(stderr, "\nSolid with index %d is not set.", index);
    zelfprintf(stderr, "\nA solid definition submodel with index %d should be available in your circuit.\n", index);
}

// The record of a registered index, or null.
THSolid* findRecord(THSystem* th, int index) {
    // The map holds 1-based slots and -1 for a free index. Registering 7 and then 3 gives map[7] =
    // 1 and map[3] = 2, so index 3 reads records[1].
    if (!th || index < 0 || index > TH_MAX_SOLID_INDEX || !th->mapInitialised || !th->records) return nullptr;
    const int slot = th->map[index];
    if (slot < 1 || slot > th->recordCount) return nullptr;
    return &th->records[slot - 1];
}

// Steps common to every registration: the registry, the index checks and the
// record of a new slot; null after the message.
THSolid* beginRegistration(int index) {
    // Creates the registry on first use and fills the map with -1 before the index checks, so an
    // index that was never claimed reads as free.
    THSystem* th = slotRegistry();
    if (!th) th = InitGlobalTHSystem();
    if (!th->mapInitialised) inisprop_();
    if (index < 0 || index > TH_MAX_SOLID_INDEX) {
        zelfprintf(stderr, "\nSolid type index (%d) must be in range [1..%d].\n", index, TH_MAX_SOLID_INDEX);
        return nullptr;
    }
    if (th->map[index] != -1) {
        zelfprintf(stderr, "\nSolid type index %d is already defined.\n", index);
        return nullptr;
    }
    // Slots are handed out in registration order. thCreateSolidProp may move the records array, so
    // the record pointer is taken only after that call.
    th->map[index] = th->nextSlot++;
    thCreateSolidProp(th, index);
    return &th->records[th->map[index] - 1];
}

void printDomainError(int phase) {
    zelfprintf(stderr, "\nMinimal temperature should be lower than maximal temperature for %s validity domain.\n",
               phase == 0 ? "solid" : "liquid");
}

// Domain check and enthalpy of the solid phase; 0 or -1.
int finishRegistration(THSolid* rec, const double* cpAxis, int n) {
    // The negated comparison also rejects a NaN bound.
    if (!(rec->solidDomain[1] > rec->solidDomain[0])) {
        printDomainError(0);
        return -1;
    }
    const int st = initialize_hspe_ptr(rec, 0, cpAxis, n);
    // Status 1 or 2 from the enthalpy construction becomes -1, the registration failure code.
    return (st == 1 || st == 2) ? -1 : 0;
}

// The arrays of the tables read by one registration, released at its end.
struct TableArrays {
    // The destructor frees every kept array on each return path, early failures included. The
    // arrays also outlive the finishRegistration call, so a specific-heat axis pointing into them
    // stays valid there.
    std::vector<double*> owned;
    ~TableArrays() {
        for (double* p : owned) std::free(p);
    }
    void keep(double* x, double* y) {
        owned.push_back(x);
        owned.push_back(y);
    }
};

int32_t linearSpline(int n, double* x, double* y, int lowMode, int highMode, int locking) {
    // The spline library takes every argument by address. One dimension is used, lowMode and
    // highMode set the two end behaviours, and locking goes in as the discontinuity flag.
    int32_t dim = 1, pts = n, ends[2] = {lowMode, highMode}, disc = locking;
    return lsplinitnd_(&dim, &pts, &x, y, ends, &disc);
}

int32_t cubicSpline(int n, double* x, double* y, int end, int extrapolation, double s0, double s1,
                    int locking) {
    // Cubic method 1, with the same end condition and extrapolation at both ends. The start and
    // end slopes are s0 and s1.
    int32_t method = 1, dim = 1, pts = n, ends[2] = {end, end}, ext[2] = {extrapolation, extrapolation};
    int32_t disc = locking;
    double slopes[2] = {s0, s1};
    return zelsplinitnd_(&method, &dim, &pts, &x, y, ends, slopes, ext, &disc);
}

// Value of a definition of type 1 to 5 into *v (unchanged for other types);
// false when a spline or expression evaluation fails.
bool evalDefinition(int type, int handle, const double* c, double T, double* v) {
    // Only types 1 and 2 read c, so callers pass null coefficients for splines and expressions.
    switch (type) {
    case 1: *v = c[1]; return true;
    case 2: {
        // The nested form expands to c1*(c2 + c3 dT + c4 dT^2 + c5 dT^3) with dT = T - c0. With c
        // = {20, 1000, 1, 0.01, 0, 0} and T = 30 it gives 1000*(1 + 0.1) = 1100.
        const double dT = T - c[0];
        *v = c[1] * (c[2] + (c[3] + (c[4] + c[5] * dT) * dT) * dT);
        return true;
    }
    case 3:
    case 4: {
        int32_t h = handle;
        double x = T;
        return spleval_(&h, &x, v) == 1;
    }
    case 5: {
        int h = handle;
        double x = T;
        return expeval_(&h, &x, v) == 1;
    }
    // Unknown types leave *v untouched, so the caller's preset value is what comes back.
    default: return true;
    }
}

void printNotSet(int index) {
    zelfprintf(stderr, "\nSolid %d not set. You should define", index);
    zelfprintf(stderr, "\nthis solid in a TH SOLID submodel THSDx.");
}

}  // namespace

// Shared by the phase-change part: clamp of a property at zero with its
// limiter state; prints the message while clamped and returns 1 then.
int thClampAtZero(double* v, int32_t* state, const char* phaseName, int prop, double T) {
    // llimit_ returns the value limited below by zero and keeps its state in *state. The code
    // treats a state of -1 as clamped; raw keeps the unclamped value for the message.
    double raw = *v, zero = 0.0;
    *v = llimit_(&raw, &zero, state);
    if (*state == -1) {
        zelfprintf(stderr, "\n%s %s (%f %s at T = %f degC) should be greater than zero", phaseName, PROPNAME[prop],
                   raw, PROPUNIT[prop], T);
        return 1;
    }
    return 0;
}

bool thEvalDefinition(int type, int handle, const double* c, double T, double* v) {
    return evalDefinition(type, handle, c, T, v);
}

int32_t thLinearSpline(int n, double* x, double* y, int lowMode, int highMode) {
    return linearSpline(n, x, y, lowMode, highMode, 0);
}

// The text is either an expression in T or the name of a table file; a null text is handled as an
// empty one. On success *type and *handle describe the definition, and a table's arrays are
// appended to owned for the caller to free.
bool thDefineFromText(const char* text, int p, int index, const char* phase, int tableType,
                      const std::function<int32_t(int, double*, double*)>& spline, int32_t* type, int32_t* handle,
                      std::vector<double*>& owned, double** cpAxis, int* cpCount) {
    if (!text) text = "";
    // A quiet check that returns -1 means the text is not an expression, so it is read as a table
    // file instead.
    int h = CheckExpressionQuietly(nullptr, text, 1, kVarList, 1);
    if (h == -1) {
        int n = -1;
        double *x = nullptr, *y = nullptr;
        const char* units[2] = {PROPUNIT[p], UNIT_TEMPC};
        rtable1du_(text, &n, &x, &y, units);
        // The arrays are handed to owned before n is checked, so they are freed even when the read
        // fails.
        owned.push_back(x);
        owned.push_back(y);
        if (n == -1) {
            zelfprintf(stderr, "\nInvalid file \"%s\" for %s %s of thermal material with solid type index %d\n",
                       text, phase, PROPNAME[p], index);
            return false;
        }
        // Only table types 3 and 4 build a spline. Any other tableType leaves h at -1, which the
        // check below reports.
        if (tableType == 3 || tableType == 4) {
            *type = tableType;
            h = spline(n, x, y);
        }
        // The specific-heat axis is kept for the enthalpy grid. It stays valid only while owned
        // keeps the arrays alive.
        if (p == TH_SPECIFIC_HEAT) {
            *cpAxis = x;
            *cpCount = n;
        }
    } else {
        // The quiet handle is released, and the text is parsed again by CheckExpression, whose
        // handle is kept as the type-5 definition.
        expfree_(&h);
        *type = 5;
        h = CheckExpression(text, 1, kVarList);
    }
    *handle = h;
    if (h == -1) {
        zelfprintf(stderr, "\nCannot create %s properties for %s of thermal material with solid type index %d\n",
                   phase, PROPNAME[p], index);
        return false;
    }
    return true;
}

extern "C" {

THSystem* InitGlobalTHSystem(void) {
    // calloc leaves the record count at 0, records null and mapInitialised at 0, so
    // beginRegistration fills the map next.
    auto* th = static_cast<THSystem*>(std::calloc(1, sizeof(THSystem)));
    if (!th) MemoryError("InitGlobalTHSystem");
    th->nextSlot = 1;
    // The slot index is looked up only while it is still unset.
    if (THPropsIdx < 1) THPropsIdx = ZelGetPropertyIndex("TH_Material");
    GetGlobalSystem()->propertySlots[THPropsIdx] = th;
    // The registry releases itself (records and root) at the end of the run
    // of the system it belongs to.
    ZelInstallAtEndPtr(&FreeThSolidProps, th);
    return th;
}

void thCreateSolidProp(THSystem* th, int index) {
    const int s = th->map[index];
    // Grows the array up to slot s and zeroes the new entries with kind 0, apart from kind 1 set
    // below for a registered solid. Any record pointer taken before this realloc may be stale
    // afterwards.
    if (s > th->recordCount) {
        auto* grown = static_cast<THSolid*>(std::realloc(th->records, sizeof(THSolid) * static_cast<size_t>(s)));
        if (!grown) MemoryError("thCreateSolidProp");
        for (int k = th->recordCount; k < s; ++k) {
            std::memset(&grown[k], 0, sizeof(THSolid));
            grown[k].kind = 0;
        }
        th->records = grown;
        th->recordCount = s;
    }
    // firstSlot tracks the smallest slot created so far.
    if (th->firstSlot == 0 || th->firstSlot > s) th->firstSlot = s;
    THSolid* r = &th->records[s - 1];
    // Frees a list left in the slot before the record is zeroed; memset would otherwise drop that
    // pointer.
    std::free(r->energyList);
    std::memset(r, 0, sizeof(THSolid));
    r->index = index;
    r->kind = 1;
    for (int p = 0; p < 4; ++p) {
        r->solidHandles[p] = -1;
        r->liquidHandles[p] = -1;
    }
    for (int& t : r->transitions) t = -1;
    // A one-entry list with an energy count of 0; add_solidenergy_ grows it one pointer at a time.
    r->energyList = static_cast<double**>(std::calloc(1, sizeof(double*)));
    if (!r->energyList) MemoryError("thCreateSolidProp");
}

void inisprop_(void) {
    THSystem* th = slotRegistry();
    if (!th) return;
    // -1 marks every index as free; beginRegistration relies on this to detect duplicates.
    for (int32_t& m : th->map) m = -1;
    th->mapInitialised = 1;
}

THSystem* GetAndCheckTHSystem(int* index) {
    const int i = index ? *index : -1;
    THSystem* th = slotRegistry();
    if (!th) {
        printMissingRegistry(i);
        ZelExit(1);
    }
    // An index of -1 (or any other outside 0..99) is refused like an
    // unregistered one.
    if (!findRecord(th, i)) {
        printNotSet(i);
        ZelExit(1);
    }
    return th;
}

THSystem* thchecksolid_(int* index) { return GetAndCheckTHSystem(index); }

// Returns the record only after both checks pass. GetAndCheckTHSystem calls ZelExit(1) when the
// registry is missing or the index is unregistered.
THSolid* GetAndCheckTHSolid(int* index) { return findRecord(GetAndCheckTHSystem(index), *index); }

int th_valid_solid_(int* index, int* status) {
    const int i = index ? *index : -1;
    // Tells a missing registry slot apart from an unregistered index. Both cases return 0 and set
    // *status to 2; a registered index returns 1 and leaves status alone.
    if (THPropsIdx < 1) {
        printMissingRegistry(i);
    } else if (findRecord(slotRegistry(), i)) {
        return 1;
    } else {
        zelfprintf(stderr, "\nSolid with index %d is not set.", i);
    }
    if (status) *status = 2;
    return 0;
}

// d[0] is the reference temperature, d[1..3] the density, specific heat and conductivity values,
// d[4] and d[5] the domain bounds, and d[6..11] one coefficient pair per property.
int RegisterThSolidProp_(double* d, const char* /*name*/, int index) {
    THSolid* r = beginRegistration(index);
    if (!r) return -1;
    // Each property becomes type 2 with c2 = 1 and c5 = 0, giving c1*(1 + a1 dT + a2 dT^2). For
    // specific heat (p = 1), c1 = d[2], a1 = d[8] and a2 = d[9].
    for (int p = 0; p < 3; ++p) {
        r->solidTypes[p] = 2;
        double* c = r->solidCoefs[p];
        c[0] = d[0];
        c[1] = d[1 + p];
        c[2] = 1.0;
        c[3] = d[6 + 2 * p];
        c[4] = d[7 + 2 * p];
        c[5] = 0.0;
    }
    r->solidDomain[0] = d[4];
    r->solidDomain[1] = d[5];
    return finishRegistration(r, nullptr, 0);
}

int RegisterThSolidProp2_(double rho, double cp, double lambda, const char* /*name*/, double* tmin, double* tmax,
                          int index) {
    THSolid* r = beginRegistration(index);
    if (!r) return -1;
    const double v[3] = {rho, cp, lambda};
    // The enthalpy type set here is replaced by type 2 in finishRegistration.
    for (int p = 0; p < 4; ++p) r->solidTypes[p] = 1;
    for (int p = 0; p < 3; ++p) {
        // coefs[2] stays 0 from the record zeroing, and type 1 reads only c[1]. The zero c0, c3
        // and c4 make the derived enthalpy cp*T: cp = 1000 at T = 20 gives 20000 J/kg.
        r->solidCoefs[p][0] = 0.0;
        r->solidCoefs[p][1] = v[p];
        r->solidCoefs[p][3] = 0.0;
        r->solidCoefs[p][4] = 0.0;
    }
    r->solidDomain[0] = *tmin;
    r->solidDomain[1] = *tmax;
    return finishRegistration(r, nullptr, 0);
}

int RegisterThSolidProp3_(const char* rhoText, const char* cpText, const char* lambdaText, const char* /*name*/,
                          int* splineType, int* linearMode, int* cubicEnd, int* cubicExtrapolation,
                          double* startRho, double* startCp, double* startLambda, double* endRho,
                          double* endCp, double* endLambda, double* tmin, double* tmax, int index) {
    THSolid* r = beginRegistration(index);
    if (!r) return -1;
    int type;
    // Spline type 1 selects linear tables (definition type 3) and 2 selects cubic tables (type 4);
    // anything else fails after the index has already been claimed.
    if (*splineType == 1) {
        type = 3;
    } else if (*splineType == 2) {
        type = 4;
    } else {
        zelfprintf(stderr, "\nWrong type of spline (%d).\n", *splineType);
        return -1;
    }
    const char* texts[3] = {rhoText, cpText, lambdaText};
    const double s0[3] = {*startRho, *startCp, *startLambda};
    const double s1[3] = {*endRho, *endCp, *endLambda};
    TableArrays tables;
    double* cpAxis = nullptr;
    int cpCount = 0;
    for (int p = 0; p < 3; ++p) {
        // Linear tables use linearMode at both ends. Cubic tables take each property's own start
        // and end slopes.
        const auto spline = [&](int n, double* x, double* y) {
            return type == 3 ? linearSpline(n, x, y, *linearMode, *linearMode, 0)
                             : cubicSpline(n, x, y, *cubicEnd, *cubicExtrapolation, s0[p], s1[p], 0);
        };
        if (!thDefineFromText(texts[p], p, index, "solid", type, spline, &r->solidTypes[p], &r->solidHandles[p],
                              tables.owned, &cpAxis, &cpCount))
            return -1;
    }
    r->solidDomain[0] = *tmin;
    r->solidDomain[1] = *tmax;
    // cpAxis stays null when specific heat is an expression. The enthalpy is then sampled on a
    // grid over the domain, and the tables are freed only after finishRegistration returns.
    return finishRegistration(r, cpAxis, cpCount);
}

int RegisterThSolidProp1_(int splineChoice, int linearMode, int intervalLocking, int cubicEnd,
                          int cubicExtrapolation, double startSlope, double endSlope, const char* /*name*/,
                          const char* rhoFile, const char* cpFile, const char* lambdaFile, int index) {
    THSolid* r = beginRegistration(index);
    if (!r) return -1;
    const char* files[3] = {rhoFile, cpFile, lambdaFile};
    TableArrays tables;
    double* xs[3] = {};
    double* ys[3] = {};
    int ns[3] = {};
    for (int p = 0; p < 3; ++p) {
        ns[p] = -1;
        // All three files are read before splineChoice is validated.
        rtable1d_(files[p] ? files[p] : "", &ns[p], &xs[p], &ys[p]);
        tables.keep(xs[p], ys[p]);
        if (ns[p] == -1) {
            zelfprintf(stderr, "\nThe %s data file '%s' is not correctly defined.\n", PROPNAME[p],
                       files[p] ? files[p] : "");
            return -1;
        }
    }
    if (splineChoice != 0 && splineChoice != 1) {
        zelfprintf(stderr, "\n Choice of linear and cubic splines must be either 0 or 1.");
        return -1;
    }
    // The domain is the overlap of the three tabulated ranges. Axes spanning 0..100, 10..200 and
    // -5..80 give lo = 10 and hi = 80.
    double lo = -1e30, hi = 1e30;
    for (int p = 0; p < 3; ++p) {
        int32_t h;
        if (splineChoice == 0) {
            r->solidTypes[p] = 3;
            h = linearSpline(ns[p], xs[p], ys[p], linearMode, linearMode, intervalLocking);
        } else {
            r->solidTypes[p] = 4;
            h = cubicSpline(ns[p], xs[p], ys[p], cubicEnd, cubicExtrapolation, startSlope, endSlope,
                            intervalLocking);
        }
        r->solidHandles[p] = h;
        if (h == -1) {
            zelfprintf(stderr, "\nCannot create solid properties for %s of thermal material with solid type index %d\n",
                       PROPNAME[p], index);
            return -1;
        }
        lo = std::max(lo, xs[p][0]);
        hi = std::min(hi, xs[p][ns[p] - 1]);
    }
    r->solidDomain[0] = lo;
    r->solidDomain[1] = hi;
    if (!(hi > lo)) {
        printDomainError(0);
        zelfprintf(stderr, "\nCheck your data files.\n");
        return -1;
    }
    return finishRegistration(r, xs[TH_SPECIFIC_HEAT], ns[TH_SPECIFIC_HEAT]);
}

// Builds the enthalpy definition of one phase (0 solid, 1 liquid) from its specific heat and
// returns 0, or 2 after a message. x and n are the tabulated specific-heat axis, when there is
// one.
int initialize_hspe_ptr(THSolid* rec, int phase, const double* x, int n) {
    int32_t* types = phase == 0 ? rec->solidTypes : rec->liquidTypes;
    int32_t* handles = phase == 0 ? rec->solidHandles : rec->liquidHandles;
    const double* domain = phase == 0 ? rec->solidDomain : rec->liquidDomain;
    const int cpType = types[TH_SPECIFIC_HEAT];
    // The closed form applies only to a solid-phase constant or polynomial; every other case goes
    // through a sampled grid.
    if (phase == 0 && (cpType == 1 || cpType == 2)) {
        // h = integral of cp from c0: c1 (dT + a1 dT^2/2 + a2 dT^3/3).
        const double* cp = rec->solidCoefs[TH_SPECIFIC_HEAT];
        double* h = rec->solidCoefs[TH_ENTHALPY];
        h[0] = cp[0];
        h[1] = cp[1];
        h[2] = 0.0;
        h[3] = 1.0;
        h[4] = cp[3] / 2.0;
        h[5] = cp[4] / 3.0;
        types[TH_ENTHALPY] = 2;
        return 0;
    }
    std::vector<double> grid;
    // The grid takes four points before the axis, five per interval, the last point and four
    // after: 5n+4 points. For x = {0, 10, 20} (R = 20) it runs -4, -3, -2, -1, 0, 2, 4, ..., 18,
    // 20, 21, 22, 23, 24, which is 19 points.
    if ((cpType == 3 || cpType == 4) && x && n >= 2) {
        const double R = x[n - 1] - x[0];
        grid.reserve(static_cast<size_t>(5 * n + 4));
        for (double f : {0.2, 0.15, 0.1, 0.05}) grid.push_back(x[0] - f * R);
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j < 5; ++j) grid.push_back(x[i] + (j / 5.0) * (x[i + 1] - x[i]));
        grid.push_back(x[n - 1]);
        for (double f : {0.05, 0.1, 0.15, 0.2}) grid.push_back(x[n - 1] + f * R);
    } else if (cpType == 5) {
        // An expression is sampled at 10000 evenly spaced points over the domain widened by 10% on
        // each side. A domain of 0..100 gives -10..110.
        const int N = 10000;
        const double span = domain[1] - domain[0];
        const double a = domain[0] - 0.1 * span, b = domain[1] + 0.1 * span;
        grid.resize(N);
        for (int i = 0; i < N; ++i) grid[static_cast<size_t>(i)] = a + (b - a) * i / (N - 1);
        // Sets the last point exactly to b, whatever rounding the formula gives.
        grid[N - 1] = b;
    }
    const int m = static_cast<int>(grid.size());
    int32_t lin = -1;
    // A linear specific-heat table is used directly. The grid still supplies the sample points;
    // without an axis it stays empty and the check below fails.
    if (cpType == 3) {
        lin = handles[TH_SPECIFIC_HEAT];
    } else if (m > 0) {
        std::vector<double> cp(grid.size());
        bool ok = true;
        for (int i = 0; i < m && ok; ++i) {
            double v = 0.0;
            ok = evalDefinition(cpType, handles[TH_SPECIFIC_HEAT], nullptr, grid[static_cast<size_t>(i)], &v);
            cp[static_cast<size_t>(i)] = v;
        }
        // Other types are resampled into a linear spline on the grid; one failed evaluation stops
        // the sampling and leaves lin at -1.
        if (ok) lin = linearSpline(m, grid.data(), cp.data(), 1, 1, 0);
    }
    if (lin == -1 || m == 0) {
        zelfprintf(stderr, "\nCannot create properties for thermal material with solid type index %d\n", rec->index);
        return 2;
    }
    std::vector<double> h(grid.size());
    for (int i = 0; i < m; ++i) {
        double xi = grid[static_cast<size_t>(i)];
        // Each enthalpy sample comes from splevali_ applied to the linear specific-heat spline at
        // a grid point.
        if (splevali_(&lin, &xi, &h[static_cast<size_t>(i)]) != 1) {
            zelfprintf(stderr, "\nCannot create properties for thermal material with solid type index %d\n",
                       rec->index);
            return 2;
        }
    }
    // A cubic spline with zero end slopes through the samples becomes the phase's enthalpy
    // definition, of type 4.
    const int32_t hs = cubicSpline(m, grid.data(), h.data(), 1, 1, 0.0, 0.0, 0);
    if (hs == -1) {
        zelfprintf(stderr, "\nCannot create solid properties for %s of thermal material with solid type index %d\n",
                   PROPNAME[TH_ENTHALPY], rec->index);
        return 2;
    }
    types[TH_ENTHALPY] = 4;
    handles[TH_ENTHALPY] = hs;
    return 0;
}

int check_validity_domain_ptr(THSolid* rec, int* /*prop*/, int* phase, double* T) {
    const bool liquid = *phase == 1;
    const double* domain = liquid ? rec->liquidDomain : rec->solidDomain;
    int32_t* warned = liquid ? rec->liquidWarnings : rec->solidWarnings;
    // Each bound warns at most once per record and phase; the flags are never reset.
    const bool low = *T <= domain[0] && !warned[0];
    const bool high = *T >= domain[1] && !warned[1];
    int status = 0;
    // The message and status 1 appear only while getofg_() returns 0. The flag is set only then,
    // so a bound reached otherwise can warn later.
    if (getofg_() == 0 && (low || high)) {
        const int k = low ? 0 : 1;
        zelfprintf(stderr,
                   "\n%s temperature (%f degC) has been reached (at t = %f s) using thermal material with solid type "
                   "index %d.\n",
                   low ? "Minimum" : "Maximum", domain[k], zeltim_(), rec->index);
        zelfprintf(stderr, "This warning will not be repeated.\n");
        warned[k] = 1;
        status = 1;
    }
    // disloc_ receives 1 on each call where an unwarned bound is reached, and 0 otherwise.
    int32_t crossed = (low || high) ? 1 : 0;
    disloc_(&crossed);
    return status;
}

int compute_solid_ptr(THSolid* rec, int* prop, double* T, double* result) {
    const int p = *prop;
    int phase = 0;
    // Negative statuses are raised to 0.
    const int validity = std::max(check_validity_domain_ptr(rec, prop, &phase, T), 0);
    *result = 1.0;
    // The 1.0 preset is what comes back for a definition type outside 1..5.
    if (!evalDefinition(rec->solidTypes[p], rec->solidHandles[p], rec->solidCoefs[p], *T, result)) return 2;
    int limiter = 0;
    // Enthalpy is never clamped and may be negative. Property p keeps its limiter state in
    // solidWarnings[2 + p].
    if (p < TH_ENTHALPY) limiter = thClampAtZero(result, &rec->solidWarnings[2 + p], "Solid", p, *T);
    return std::max(validity, limiter);
}

}  // extern "C"

namespace {

// Records of kind 2 go through the hysteresis functions, which update *region in place. Every
// other record is evaluated as a plain solid, with negative statuses raised to 0.
int regionAware(int* region, double* T, int* index, int p, double* result) {
    THSolid* rec = GetAndCheckTHSolid(index);
    if (rec->kind != 2) return std::max(compute_solid_ptr(rec, &p, T, result), 0);
    const int r1 = pcm_hyst_get_region(rec, region, T, region);
    const int r2 = pcm_hyst_get_value(rec, region, &p, T, result);
    const int r3 = pcm_hyst_compute_disc(rec, region, T);
    return std::max(std::max(std::max(r1, r2), 0), r3);
}

// lambda / (rho cp); a divisor that is not positive is a fatal status.
int diffusivity(double rho, double cp, double lambda, double* result) {
    const double d = rho * cp;
    // The negated test also rejects NaN; together with isfinite, only a positive finite rho*cp
    // divides.
    if (!(d > 0.0) || !std::isfinite(d)) {
        *result = 0.0;
        return 2;
    }
    *result = lambda / d;
    return 0;
}

// The solid-only functions: solid evaluation, the phase-change notice at the
// first evaluation, the warning line for 1 and the fatal stop for 2.
int solidOnlyNotice(THSolid* rec, const char* name, const char* regionName) {
    // The notice appears only on a first evaluation (firstc_) of a kind-2 record, and its status 1
    // brings the warning line of solidOnlyStatus.
    if (rec->kind != 2 || !firstc_()) return 0;
    zelfprintf(stderr, "\n%s is used whereas material is PCM (Phase Change Material).\n", name);
    zelfprintf(stderr, "\nOnly solid properties will be considered.\n");
    zelfprintf(stderr, "\nProper handling of phase change requires using %s.\n", regionName);
    return 1;
}

void solidOnlyStatus(int status, const char* name, double T, int index) {
    if (status == 1) zelfprintf(stderr, "\nWarning in %s at %f degC for solid index %d!\n", name, T, index);
    if (status >= 2) {
        zelfprintf(stderr, "\nFatal error in %s at %f degC for solid index %d!\n", name, T, index);
        ZelExit(1);
    }
}

double solidOnly(double* T, int* index, int p, const char* name, const char* regionName) {
    THSolid* rec = GetAndCheckTHSolid(index);
    int status = solidOnlyNotice(rec, name, regionName);
    double v = 0.0;
    status = std::max(status, compute_solid_ptr(rec, &p, T, &v));
    solidOnlyStatus(status, name, *T, *index);
    return v;
}

}  // namespace

extern "C" {

int thrhoti_(int* region, double* T, int* index, double* result) {
    return regionAware(region, T, index, TH_DENSITY, result);
}
int thcpti_(int* region, double* T, int* index, double* result) {
    return regionAware(region, T, index, TH_SPECIFIC_HEAT, result);
}
int thlamti_(int* region, double* T, int* index, double* result) {
    return regionAware(region, T, index, TH_CONDUCTIVITY, result);
}
int thhspeti_(int* region, double* T, int* index, double* result) {
    return regionAware(region, T, index, TH_ENTHALPY, result);
}

// All three region-aware evaluations run, even after a failure, and may each update the region.
// With rho = 2000, cp = 1000 and lambda = 2 the result is 2/2e6 = 1e-6 m^2/s.
int thalpha2ti_(int* region, double* T, int* index, double* result) {
    double rho = 0.0, lambda = 0.0, cp = 0.0;
    const int s1 = thrhoti_(region, T, index, &rho);
    const int s2 = thlamti_(region, T, index, &lambda);
    const int s3 = thcpti_(region, T, index, &cp);
    const int s4 = diffusivity(rho, cp, lambda, result);
    return std::max({s1, s2, s3, s4, 0});
}

double srhoti_(double* T, int* index) { return solidOnly(T, index, TH_DENSITY, "srhoti_", "thrhoti_"); }
double scpti_(double* T, int* index) { return solidOnly(T, index, TH_SPECIFIC_HEAT, "scpti_", "thcpti_"); }
double slamti_(double* T, int* index) { return solidOnly(T, index, TH_CONDUCTIVITY, "slamti_", "thlamti_"); }

double salpha2ti_(double* T, int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    int status = solidOnlyNotice(rec, "salpha2ti_", "thalpha2ti_");
    double v[3] = {};
    // Evaluates the plain solid directly, bypassing the region handling, and keeps the worst
    // status.
    for (int p = 0; p < 3; ++p) status = std::max(status, compute_solid_ptr(rec, &p, T, &v[p]));
    double a = 0.0;
    status = std::max(status, diffusivity(v[TH_DENSITY], v[TH_SPECIFIC_HEAT], v[TH_CONDUCTIVITY], &a));
    solidOnlyStatus(status, "salpha2ti_", *T, *index);
    return a;
}

// pair[0] is the solid index and pair[1] the region. dT/dt = Q/(m cp): Q = 500 W, m = 2 kg and cp
// = 1000 give 0.25 K/s.
int thvol_(double* T, double* Q, double* m, int* pair, double* cp, double* dTdt) {
    GetAndCheckTHSolid(&pair[0]);
    const int status = thcpti_(&pair[1], T, &pair[0], cp);
    const double d = *cp * *m;
    if (!(d > 0.0) || !std::isfinite(d)) {
        // A clamped specific heat or a zero mass leaves no derivative.
        *dTdt = 0.0;
        return 2;
    }
    *dTdt = *Q / d;
    return status;
}

int thsolidcheckt_(double* T, int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    int prop = 0, phase = 0;
    return check_validity_domain_ptr(rec, &prop, &phase, T);
}

// The mass only grows with each call; nothing here resets it.
void add_solidmass_(double* m, int* index) { GetAndCheckTHSolid(index)->mass += *m; }

double get_solidmass_(int* index) { return GetAndCheckTHSolid(index)->mass; }

int thinit_energy_(double* energy, int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    // The output pointer is recorded only on a first call. Later calls rewrite it with the current
    // sum of the registered energies.
    if (firstc_()) rec->energyOutput = energy;
    if (rec->energyOutput) {
        double sum = 0.0;
        for (int i = 0; i < rec->energyCount; ++i) sum += *rec->energyList[i];
        *rec->energyOutput = sum;
    }
    return 0;
}

int thadd_energy_(double* energy, int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    // Without a prior thinit_energy_ on a first call, nothing is added and status 2 is returned.
    if (!rec->energyOutput) {
        zelfprintf(stderr,
                   "\nCannot add energy for thermal material with solid type index %d because it has not been "
                   "initialized.\n",
                   *index);
        zelfprintf(stderr, "\nPlease use thinit_energy_ in the portless icon that defines this thermal material.\n");
        return 2;
    }
    *rec->energyOutput += *energy;
    return 0;
}

void add_solidenergy_(double* energy, int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    // Stores the caller's pointer, not its value. It is read at each summation, so it must stay
    // valid for the rest of the run.
    auto* grown = static_cast<double**>(
        std::realloc(rec->energyList, sizeof(double*) * static_cast<size_t>(rec->energyCount + 1)));
    if (!grown) MemoryError("add_solidenergy_");
    rec->energyList = grown;
    rec->energyList[rec->energyCount++] = energy;
}

double get_solidenergy_(int* index) {
    THSolid* rec = GetAndCheckTHSolid(index);
    double sum = 0.0;
    for (int i = 0; i < rec->energyCount; ++i) sum += *rec->energyList[i];
    return sum;
}

// Copies up to *count values. It returns 1 only when the file holds at least *count values; a file
// of 3 with count 5 fills values[0..2] and returns 0 after a message.
int rtabprops_(const char* path, double* values, int* count) {
    if (!path || !values || !count) return 0;
    int n = -1;
    double* read = nullptr;
    rtable0d_(path, &n, &read);
    if (n < 0) {
        std::free(read);
        return 0;
    }
    const int k = std::min(n, *count);
    for (int i = 0; i < k; ++i) values[i] = read[i];
    std::free(read);
    if (n < *count) {
        zelfprintf(stderr, "Only %d data read from file '%s'\n", n, path);
        return 0;
    }
    return 1;
}

void FreeThSolidProps(int /*code*/, void* registry) {
    auto* th = static_cast<THSystem*>(registry);
    if (!th) return;
    // Frees only the pointer lists; the energies they point to are not released here.
    for (int k = 0; k < th->recordCount; ++k) std::free(th->records[k].energyList);
    std::free(th->records);
    ZELSystem* sys = GetGlobalSystem();
    // The slot is cleared only while it still holds this registry.
    if (sys && sys->propertySlots && THPropsIdx >= 1 && sys->propertySlots[THPropsIdx] == th)
        sys->propertySlots[THPropsIdx] = nullptr;
    std::free(th);
}

}  // extern "C"
