// Expression-or-table objects: the handle table, creation from an expression
// or a table file, evaluation with the caller's input order, and release.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "params/expr_tree.h"
#include "runtime/handle_table.h"
#include "runtime/messages.h"
#include "runtime/strutil.h"
#include "tables/ndspline_api.h"
#include "tables/rsm_model.h"
#include "tables/spline_linear.h"
#include "tables/spline_multi.h"
#include "tables/strobj_api.h"
#include "tables/strobj_record.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"

namespace {

// Sets the limit on the names of an expression at creation, and the size of the stack buffers in
// EvalThroughAddresses; a handle needing more inputs or outputs is refused there with 0 and no
// message.
constexpr int32_t kMaxVariables = 512;  // names of an expression; inputs of the va forms
// Bounds the per-axis arrays of AxisOptions and the pivoted input buffers; GriddedSpline refuses a
// read table with more axes.
constexpr int32_t kMaxAxes = 8;

// A freed entry stays addressable: its kind, -1, tells it apart.
HandleTable<ExpressStructure> xpress(HandleReuse::FreedEntry);

constexpr HandleMessages kSilent = {nullptr, nullptr, nullptr, false};

// Gives empty text for a null name, so a message string can be built without reading through a
// null pointer.
const char* Safe(const char* s) { return s ? s : ""; }

// A null on either side counts as different, so a null name never matches a token and never counts
// as a duplicate.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Releases what a table reader handed back.
struct Freed {
    // Every pointer a reader handed back is freed when the helper returns, on the early -1 paths
    // too; entries the reader left null are harmless, as std::free ignores null.
    std::vector<void*> items;
    ~Freed() {
        for (void* p : items) std::free(p);
    }
};

// The end conditions, extrapolation modes and end slopes of the table axes,
// taken from the caller's inputs that feed them.
struct AxisOptions {
    // Indexed 2*k+side for table axis k, side 0 the lower end and side 1 the upper end.
    int32_t ends[2 * kMaxAxes];
    int32_t modes[2 * kMaxAxes];
    double slopes[2 * kMaxAxes];

    // Axes that no caller input feeds keep -1 ends and modes and zero slopes.
    AxisOptions() {
        for (int i = 0; i < 2 * kMaxAxes; ++i) {
            ends[i] = -1;
            modes[i] = -1;
            slopes[i] = 0.0;
        }
    }
    // An empty order maps axis k to caller input k; otherwise order[k] names the caller input. For
    // example, with order {2,0}, axis 0 takes the caller's pair at 4 and 5 and axis 1 the pair at
    // 0 and 1. A null caller array leaves that field at its defaults.
    void Take(int32_t axes, const std::vector<int32_t>& order, int32_t nNames, const int32_t* callerEnds,
              const int32_t* callerModes, const double* callerSlopes) {
        for (int32_t k = 0; k < axes && k < kMaxAxes; ++k) {
            const int32_t src = order.empty() ? k : order[static_cast<size_t>(k)];
            // A source outside the caller's inputs leaves that axis at its defaults instead of
            // reading past the caller arrays.
            if (src < 0 || src >= nNames) continue;
            for (int side = 0; side < 2; ++side) {
                if (callerEnds) ends[2 * k + side] = callerEnds[2 * src + side];
                if (callerModes) modes[2 * k + side] = callerModes[2 * src + side];
                if (callerSlopes) slopes[2 * k + side] = callerSlopes[2 * src + side];
            }
        }
    }
};

// Matches the table's axis tokens with the caller's names.  Result: 1 done
// (order filled when the table names tokens), 0 refused (after its message
// when there is one).
int MatchTokens(const char* text, int32_t axes, char** names, int32_t nNames, std::vector<int32_t>& order) {
    char** tokens = nullptr;
    int count = 0;
    // A reader failure refuses the match without any message here.
    if (!zel_get_table_tokens(text, &tokens, &count)) return 0;
    // Frees the token list on every return path below.
    struct ListGuard {
        char** list;
        int n;
        ~ListGuard() { FreeStringList(list, n); }
    } guard{tokens, count};
    // With no tokens, the result is 1 and order stays empty, so the axes map to the caller's
    // inputs by position.
    if (!tokens || count <= 0) return 1;
    // A token past the last axis names the table values: dropped.
    const int32_t t = axes;
    // Only the first axes tokens are checked; each must exist and be non-empty.
    for (int32_t k = 0; k < t; ++k) {
        if (k >= count || !tokens[k] || !tokens[k][0]) {
            zelfprintf(stderr, "\nError in strinit(u): token %d is missing from table.\n", k + 1);
            return 0;
        }
    }
    // With no names to match against, the match is refused without a message.
    if (!names || nNames <= 0) return 0;
    std::string reason;
    int32_t dup = -1;
    // The checks come in this order: too few names, a repeated token, a repeated name, then a
    // token with no name. Only the first failure is reported.
    if (nNames < t) {
        reason = "the second list is too small.\n";
    } else if ((dup = zel_list_items_are_unique(tokens, t)) >= 0) {
        reason = std::string("The token '") + tokens[dup] + "' appears twice in the list.\n";
    } else if ((dup = zel_list_items_are_unique(names, nNames)) >= 0) {
        reason = std::string("The token '") + Safe(names[dup]) + "' appears twice in the list.\n";
    } else {
        // order[k] becomes the caller index feeding axis k. Both lists are free of repeats by now,
        // so at most one name matches each token. For example, tokens {"T","soc"} and names
        // {"soc","T","I"} give order {1,0}, and "I" feeds no axis.
        order.assign(static_cast<size_t>(t), -1);
        for (int32_t k = 0; k < t && reason.empty(); ++k) {
            for (int32_t i = 0; i < nNames; ++i)
                if (SameText(tokens[k], names[i])) order[static_cast<size_t>(k)] = i;
            if (order[static_cast<size_t>(k)] < 0)
                reason = std::string("The token '") + tokens[k] + "' belongs to one list only.\n";
        }
    }
    if (!reason.empty()) {
        // A refused match leaves order empty, so no partial mapping survives.
        order.clear();
        zelfprintf(stderr, "\nError in strinit(u): %s", reason.c_str());
        return 0;
    }
    return 1;
}

// Adds the hint line and returns -1, so that error paths can end with return CheckFile(text).
int32_t CheckFile(const char* text) {
    zelfprintf(stderr, "\nPlease check data from file '%s'\n", text);
    return -1;
}

// Gridded tables: the N-dimensional spline of the read grid, or -1.  The
// options are a copy, handed to the spline routines by address.
int32_t GriddedSpline(const char* text, int32_t* dim, int32_t interp, AxisOptions opt, int32_t flag,
                      char** units, int32_t& axes) {
    // A copy of *dim goes to the reader, which may replace it with the axis count it read; *dim
    // itself is changed only on success.
    int d = *dim;
    int* points = nullptr;
    double* axisValues = nullptr;
    double* values = nullptr;
    // A reader failure returns -1 without a message here.
    if (!rtablend_(text, &d, &points, &axisValues, &values, units)) return -1;
    Freed freed{{points, axisValues, values}};
    // Checked after the read, so Freed has already taken the buffers and releases them on this
    // return as well.
    if (d < 1 || d > kMaxAxes) return -1;
    double* axp[kMaxAxes];
    // axisValues holds all axes one after another, and axp[k] points at the start of axis k. For
    // example, points {3,4} give axp[0] = axisValues and axp[1] = axisValues+3.
    size_t offset = 0;
    for (int k = 0; k < d; ++k) {
        axp[k] = axisValues + offset;
        offset += static_cast<size_t>(points[k]);
    }
    int32_t n = d, f = flag;
    int32_t h = -1;
    // Only the cubic routine receives the slopes and the extrapolation modes. Any other interp
    // prints the allowed values, leaves h at -1, and then also reports that the spline could not
    // be made.
    if (interp == 1) h = csplinitnd_(&n, points, axp, values, opt.ends, &f);
    else if (interp == 2) h = lsplinitnd_(&n, points, axp, values, opt.ends, &f);
    else if (interp == 3) h = splinitnd_(&n, points, axp, values, opt.ends, opt.slopes, opt.modes, &f);
    else zelfprintf(stderr, "\nAllowed values for interpolation type are %d,%d or %d.\n", 1, 2, 3);
    if (h < 0) {
        zelfprintf(stderr, "\nError in strinit(u): unable to create spline.\n");
        return CheckFile(text);
    }
    // axes and a negative *dim are set only once a spline exists.
    axes = d;
    if (*dim < 0) *dim = d;
    return h;
}

// The T1D and T3D option mapping: the second axis's end conditions give the
// behaviour beyond the end curves, the first axis gives the curves' ends.
struct FamilyOptions {
    // top and bottom take the lower and upper ends of the second axis; leftEnd, rightEnd and the
    // slopes take those of the first axis.
    int32_t top, bottom, leftEnd, rightEnd, left, right, type;
    double leftSlope, rightSlope;
    FamilyOptions(const AxisOptions& o, int32_t interp) {
        top = o.ends[2];
        bottom = o.ends[3];
        leftEnd = o.ends[0];
        rightEnd = o.ends[1];
        leftSlope = o.slopes[0];
        rightSlope = o.slopes[1];
        // For cubic interpolation, left and right come from the first axis's extrapolation modes
        // and type is 1. Otherwise they repeat the first axis's end conditions and type is 0.
        left = interp == 3 ? o.modes[0] : o.ends[0];
        right = interp == 3 ? o.modes[1] : o.ends[1];
        type = interp == 3 ? 1 : 0;
    }
};

int32_t T1DSpline(const char* text, int32_t interp, const AxisOptions& opt, char** units) {
    int* points = nullptr;
    double *x = nullptr, *y = nullptr, *values = nullptr;
    // The result is the number of curves read; zero or less refuses the table without a message
    // here.
    const int curves = rtablemd_(text, &points, &x, &y, &values, units);
    Freed freed{{points, x, y, values}};
    if (curves <= 0) return -1;
    FamilyOptions fo(opt, interp);
    const int32_t m = curves;
    const int32_t h = msplinit_(&m, points, x, y, values, &fo.top, &fo.bottom, &fo.leftEnd, &fo.leftSlope,
                                &fo.rightEnd, &fo.rightSlope, &fo.left, &fo.right, &fo.type);
    if (h < 0) zelfprintf(stderr, "\nError in strinit(u): unable to create multi 1D spline.\n");
    return h;
}

int32_t T3DSpline(const char* text, int32_t interp, const AxisOptions& opt, char** units) {
    int parts = 0;
    int *pointsPerSlice = nullptr, *slicesPerPart = nullptr;
    double *x = nullptr, *y = nullptr, *z = nullptr, *values = nullptr;
    // The result is the number of slices; parts is handed on as the count for m3dsplinit_.
    const int slices = rtablem3d_(text, &parts, &pointsPerSlice, &slicesPerPart, &x, &y, &z, &values, units);
    Freed freed{{pointsPerSlice, slicesPerPart, x, y, z, values}};
    if (slices <= 0) return -1;
    FamilyOptions fo(opt, interp);
    const int32_t nz = parts, s = slices;
    const int32_t h = m3dsplinit_(&nz, &s, pointsPerSlice, slicesPerPart, x, y, z, values, &fo.top, &fo.bottom,
                                  &fo.leftEnd, &fo.leftSlope, &fo.rightEnd, &fo.rightSlope, &fo.left, &fo.right,
                                  &fo.type);
    if (h < 0) zelfprintf(stderr, "\nError in strinit(u): unable to create 3D multi 1D spline.\n");
    return h;
}

int32_t ResponseSurface(const char* text, int32_t* dim, int32_t nNames, int32_t& factors) {
    // type starts at -1 and is filled by rsmread_; the guard below hands it to rsmfreelist_.
    int32_t n = 0, m = 0, type = -1;
    char **factorNames = nullptr, **responseNames = nullptr;
    double*** blocks = nullptr;
    if (!rsmread_(text, &n, &m, &factorNames, &responseNames, &blocks, nullptr, nullptr, &type)) return -1;
    // Holds references, so the release at scope exit sees the values that rsmread_ stored.
    struct Lists {
        int32_t &type, &n, &m;
        char **&fn, **&rn;
        double***& blocks;
        ~Lists() {
            rsmfreelist_(&type, &n, &m, blocks);
            rsmfreenames(fn, n);
            rsmfreenames(rn, m);
        }
    } lists{type, n, m, factorNames, responseNames, blocks};
    // Only a positive dim is compared with the factor count; a negative dim is replaced by it
    // further down.
    if (*dim > 0 && *dim != n) {
        zelfprintf(stderr, "\nError in strinit(u): table dimension does not correspond to input value (%d and %d).\n",
                   *dim, n);
        return CheckFile(text);
    }
    // The object returns one value, so a table with several responses is refused.
    if (m > 1) {
        zelfprintf(stderr, "\nError in strinit(u): rsm table contains %d outputs. Only one output allowed.\n", m);
        return CheckFile(text);
    }
    // Every factor must be fed by one of the caller's inputs.
    if (n > nNames) {
        zelfprintf(stderr, "\nError in strinit(u): table dimension (%d) does not correspond to number of tokens (%d).\n",
                   n, nNames);
        return CheckFile(text);
    }
    if (*dim < 0) *dim = n;
    const int32_t h = rsminit_(&type, &n, &m, blocks, factorNames, responseNames);
    if (h < 0) {
        zelfprintf(stderr, "\nError in strinit(u): unable to create response surface model.\n");
        return CheckFile(text);
    }
    // factors is set only on success; the caller stores it as the object's input count.
    factors = n;
    return h;
}

void InvalidIndex(const char* routine, int32_t h) {
    zelfprintf(stderr, "Call to %s with an invalid index %d\n", routine, h);
    zelfprintf(stderr, "No expression structure or spline has been created with this index\n");
}

// The entry of a valid handle, or null after the two lines of the routine.
ExpressStructure* Evaluated(const char* routine, const int32_t* h) {
    // A null handle pointer is read as -1, so the message then shows -1.
    const int32_t hv = h ? *h : -1;
    ExpressStructure* e = ExpressEntry(hv);
    if (!e) InvalidIndex(routine, hv);
    return e;
}

// The caller's inputs in table-axis order.
void PivotUserX(const ExpressStructure& e, const double* x, double* xt) {
    // xt[k] = x[order[k]], capped at the size of xt. For example, order {1,0} and x {0.5, 25} give
    // xt {25, 0.5}.
    const int32_t n = e.n < kMaxAxes ? e.n : kMaxAxes;
    for (int32_t k = 0; k < n; ++k) xt[k] = e.order.empty() ? x[k] : x[e.order[static_cast<size_t>(k)]];
}

// The table axis (1-based) fed by the caller's input k; 0 when k is one of the
// caller's inputs that feeds no axis; k itself when it is not a caller input
// (the spline routine then refuses it).
int32_t TableAxis(const ExpressStructure& e, int32_t k) {
    // k is 1-based. With an empty order the axes are caller inputs 1 to n, so an input past n
    // feeds nothing. Otherwise the search looks for the axis whose order entry is k-1. For
    // example, order {1,0} maps k=1 to axis 2.
    const bool callerInput = k >= 1 && k <= e.nNames;
    if (e.order.empty()) return callerInput && k > e.n ? 0 : k;
    for (size_t j = 0; j < e.order.size(); ++j)
        if (e.order[j] == k - 1) return static_cast<int32_t>(j) + 1;
    return callerInput ? 0 : k;
}

bool ArgumentsGiven(const char* routine, const void* x, const void* y) {
    if (x && y) return true;
    zelfprintf(stderr, "Call to %s without inputs or output\n", routine);
    return false;
}

// Objects made by InterpretExpression keep their own spline kinds: they are
// evaluated with ComputeExpression only.
bool Refused(const char* routine, const ExpressStructure& e, int32_t h) {
    // Only older table objects are refused; older expressions, kind 0, are evaluated as usual.
    if (!(e.older && e.kind == 1)) return false;
    InvalidIndex(routine, h);
    return true;
}

// Expressions and response surfaces read x in the caller's order; only table splines get the
// pivoted inputs.
int32_t EvalValue(const char* routine, int32_t* h, double* x, double* y) {
    ExpressStructure* e = Evaluated(routine, h);
    if (!e || !ArgumentsGiven(routine, x, y) || Refused(routine, *e, *h)) return 0;
    int32_t obj = e->object;
    // obj is a copy because the routines take every argument by address; the entry itself is never
    // passed.
    if (e->kind == 0) return expeval_(&obj, x, y);
    if (e->kind == 1) {
        double xt[kMaxAxes];
        PivotUserX(*e, x, xt);
        const int32_t lock = e->discFlag;
        // A T1D family takes the first two pivoted inputs and a T3D family the first three; both
        // give 1 without a status from the spline.
        if (e->format == TABLE_FORMAT_T1D) {
            *y = getmspl_(&obj, &xt[0], &xt[1], &lock);
            return 1;
        }
        if (e->format == TABLE_FORMAT_T3D) {
            *y = getm3dspl_(&obj, &xt[0], &xt[1], &xt[2], &lock);
            return 1;
        }
        return spleval_(&obj, xt, y);
    }
    // The response surface is evaluated with -1 passed through all, and with the caller's
    // unpivoted x.
    int32_t all = -1;
    return rsmeval_(&obj, &all, x, y);
}

int32_t EvalFirst(const char* routine, int32_t* h, int32_t* k, double* x, double* dy) {
    ExpressStructure* e = Evaluated(routine, h);
    if (!e || !ArgumentsGiven(routine, x, dy) || Refused(routine, *e, *h)) return 0;
    int32_t obj = e->object;
    if (e->kind == 0) return expevald_(&obj, k, x, dy);
    if (e->kind == 1) {
        // A null direction pointer is taken as direction 0 before TableAxis maps it.
        int32_t axis = TableAxis(*e, k ? *k : 0);
        if (axis == 0) {  // an input the table does not depend on
            *dy = 0.0;
            return 1;
        }
        double xt[kMaxAxes];
        PivotUserX(*e, x, xt);
        const int32_t lock = e->discFlag;
        if (e->format == TABLE_FORMAT_T1D) {
            // For a T1D family, axis 1 is the derivative along the first input and axis 2 along
            // the second; any other axis gives 0 with result 0.
            if (axis == 1) *dy = getmspdx_(&obj, &xt[0], &xt[1], &lock);
            else if (axis == 2) *dy = getmspdy_(&obj, &xt[0], &xt[1], &lock);
            else {
                *dy = 0.0;
                return 0;
            }
            return 1;
        }
        if (e->format == TABLE_FORMAT_T3D) {
            if (axis == 1) *dy = getm3dspdx_(&obj, &xt[0], &xt[1], &xt[2], &lock);
            else if (axis == 2) *dy = getm3dspdy_(&obj, &xt[0], &xt[1], &xt[2], &lock);
            else if (axis == 3) *dy = getm3dspdz_(&obj, &xt[0], &xt[1], &xt[2], &lock);
            else {
                *dy = 0.0;
                return 0;
            }
            return 1;
        }
        // The gridded spline receives the 1-based table axis, not the caller's input number.
        return splevald_(&obj, &axis, xt, dy);
    }
    int32_t all = -1;
    // The response surface receives the caller's k unchanged, with x in the caller's order.
    return rsmevald_(&obj, &all, k, x, dy);
}

}  // namespace

// Null when xpress.Created refuses the handle, which covers negative handles.
ExpressStructure* ExpressEntry(int32_t h) { return xpress.Created(h) ? &xpress[h] : nullptr; }

// The handle of a fresh default entry; the creators fill its fields through ExpressEntry right
// after.
int32_t AllocateExpressStructure(void) {
    try {
        return xpress.Add(ExpressStructure());
    } catch (const std::bad_alloc&) {
        MemoryError("AllocateExpressStructure");
    }
}

extern "C" {

int32_t zel_list_items_are_unique(char** list, int32_t n) {
    // Every pair is compared, and the first index whose text occurs again later is returned. For
    // example, {"a","b","a"} gives 0, and n of 1 or less gives -1.
    if (!list) return -1;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (SameText(list[i], list[j])) return i;
    return -1;
}

int32_t strinitu_(const char* text, int32_t* dim, char** names, int32_t* nNames, int32_t* interp,
                  int32_t* ends, int32_t* extModes, double* slopes, int32_t* discFlag, char** units) {
    // Null names make the count 0, and a negative count is clamped to 0.
    int32_t nn = nNames && names ? *nNames : 0;
    if (nn < 0) nn = 0;
    // A null discFlag means locking is on.
    const int32_t flag = discFlag ? *discFlag : 1;
    int32_t dimLocal = -1;
    // A null dim behaves like -1: the axis count comes from the table and is checked against the
    // names.
    if (!dim) dim = &dimLocal;
    if (!text) {
        zelfprintf(stderr, "\nError in strinit(u): unable to interpret the string '%s' as an expression or a filename.\n",
                   "");
        return -1;
    }

    // 1. An expression over the names.
    int32_t object = CheckExpressionQuietly(nullptr, text, nn, names, 1);
    if (object >= 0) {
        // The count is checked after the parse, so the parsed object is freed before refusing.
        if (nn > kMaxVariables) {
            zelfprintf(stderr, "\nError in strinit(u): the number of variables in the expression is limited to %d.\n",
                       kMaxVariables);
            expfree_(&object);
            return -1;
        }
        // Only 0 switches the expression's discontinuity handling off; the range check of the flag
        // applies to tables alone.
        if (flag == 0) {
            int32_t off = 0;
            exphandledisc_(&object, &off);
        }
        const int32_t h = AllocateExpressStructure();
        ExpressStructure& e = *ExpressEntry(h);
        e.object = object;
        e.kind = 0;
        e.n = nn;
        e.outputs = 1;
        e.format = -1;
        e.discFlag = flag;
        e.nNames = nn;
        return h;
    }

    // 2. A table file.
    int format = GetTableFormat(text);
    // A text with no known format but a positive dim gets the format that the dim implies.
    if (format == TABLE_FORMAT_NONE && *dim > 0) format = DimToTableFormat_(dim);

    std::vector<int32_t> order;
    std::vector<char*> tableUnits;
    char** readerUnits = units;
    AxisOptions opt;
    int32_t axes = 0;
    // Only gridded tables, T1D and T3D families go through the axis, flag and token checks;
    // response surfaces do their own in ResponseSurface.
    const bool splineFormat = (format >= TABLE_FORMAT_1D && format <= TABLE_FORMAT_T1D) || format == TABLE_FORMAT_T3D;
    if (splineFormat) {
        axes = TableFormatToDim_(&format);
        // A dim of -1 requires enough names to feed the axes and then reports the axis count. A
        // dim below -1 passes without comparison.
        if (*dim == -1) {
            if (nn < axes) {
                zelfprintf(stderr,
                           "\nError in strinit(u): table dimension (%d) does not correspond to number of tokens (%d).\n",
                           axes, nn);
                return -1;
            }
            *dim = axes;
        } else if (*dim >= 0 && *dim != axes) {
            zelfprintf(stderr, "\nError in strinit(u): table dimension (%d) does not correspond to input value (dim=%d).\n",
                       axes, *dim);
            return -1;
        }
        // Every table axis must be fed by one of the caller's inputs.
        if (axes > nn) {
            zelfprintf(stderr,
                       "\nError in strinit(u): table dimension (%d) does not correspond to number of tokens (%d).\n",
                       axes, nn);
            return -1;
        }
        if (flag != 0 && flag != 1) {
            zelfprintf(stderr, "\nError in strinit(u): discontinuity flag must be in range [0,1].\n");
            return -1;
        }
        // Fills order when the table names its axes.
        if (!MatchTokens(text, axes, names, nn, order)) return -1;
        // The units are reordered into table-axis order: entry 0 is kept and entry k+1 comes from
        // the caller's unit of order[k]. For example, order {1,0} gives {units[0], units[2],
        // units[1]}. tableUnits lives until the return, past the reader call.
        if (!order.empty() && units) {
            tableUnits.assign(static_cast<size_t>(axes) + 1, nullptr);
            tableUnits[0] = units[0];
            for (int32_t k = 0; k < axes; ++k) tableUnits[static_cast<size_t>(k) + 1] = units[order[static_cast<size_t>(k)] + 1];
            readerUnits = tableUnits.data();
        }
        opt.Take(axes, order, nn, ends, extModes, slopes);
    }

    // A null interp becomes 0, which the gridded path rejects and the families treat as non-cubic.
    const int32_t interpType = interp ? *interp : 0;
    // n starts as the axis count; the response surface and gridded helpers overwrite it with the
    // count they read.
    int32_t object2 = -1, kind = 1, n = axes;
    switch (format) {
    case TABLE_FORMAT_T1D:
        object2 = T1DSpline(text, interpType, opt, readerUnits);
        break;
    case TABLE_FORMAT_T3D:
        object2 = T3DSpline(text, interpType, opt, readerUnits);
        break;
    case TABLE_FORMAT_RSM:
        object2 = ResponseSurface(text, dim, nn, n);
        kind = 2;
        break;
    case TABLE_FORMAT_XY:
        zelfprintf(stderr, "\nError in strinit(u): XY table format not handled yet.\n");
        return -1;
    case TABLE_FORMAT_MISSING: {
        zelfprintf(stderr, "\nError in strinit(u): unable to open file '%s'.\n", text);
        // Re-parses the text with messages on, so the user sees why it is not an expression
        // either; any object made is freed.
        int32_t shown = CheckExpression(text, nn, names);
        if (shown >= 0) expfree_(&shown);
        zelfprintf(stderr, "\nError in strinit(u): unable to interpret the string '%s' as an expression or a filename.\n",
                   text);
        return -1;
    }
    // These formats are refused without a message here.
    case TABLE_FORMAT_0D:
    case TABLE_FORMAT_MULTILINES:
        return -1;
    default:
        if (format >= TABLE_FORMAT_1D && format <= TABLE_FORMAT_8D) {
            object2 = GriddedSpline(text, dim, interpType, opt, flag, readerUnits, n);
        } else {
            zelfprintf(stderr, "\nError in strinit(u): unable to determine table format.\n");
            return -1;
        }
    }
    // The helpers print their own messages before returning -1.
    if (object2 < 0) return -1;

    const int32_t h = AllocateExpressStructure();
    ExpressStructure& e = *ExpressEntry(h);
    e.object = object2;
    e.kind = kind;
    e.n = n;
    e.outputs = 1;
    e.format = format;
    e.discFlag = flag;
    // nTokens is 0 when the axes map by position.
    e.nTokens = static_cast<int32_t>(order.size());
    e.order = std::move(order);
    e.nNames = nn;
    return h;
}

int32_t strinit_(const char* text, int32_t* dim, char** names, int32_t* nNames, int32_t* interp, int32_t* ends,
                 int32_t* extModes, double* slopes, int32_t* discFlag) {
    return strinitu_(text, dim, names, nNames, interp, ends, extModes, slopes, discFlag, nullptr);
}

int32_t streval_(int32_t* h, double* x, double* y) { return EvalValue("streval", h, x, y); }

int32_t strevald_(int32_t* h, int32_t* k, double* x, double* dy) { return EvalFirst("strevald", h, k, x, dy); }

int32_t strevald2_(int32_t* h, int32_t* kl, double* x, double* d2y) {
    ExpressStructure* e = Evaluated("strevald2", h);
    if (!e || !ArgumentsGiven("strevald2", x, d2y) || Refused("strevald2", *e, *h)) return 0;
    int32_t obj = e->object;
    if (e->kind == 0) return expevald2_(&obj, kl, x, d2y);
    if (e->kind == 1) {
        // T1D and T3D families give no second derivative: 0 with result 0.
        if (e->format == TABLE_FORMAT_T1D || e->format == TABLE_FORMAT_T3D) {
            zelfprintf(stderr, "Second derivative not implemented for %s table.\n",
                       e->format == TABLE_FORMAT_T1D ? "T1D" : "T3D");
            *d2y = 0.0;
            return 0;
        }
        // A null kl maps both directions from 0. If either direction feeds no table axis, the
        // derivative is 0 with success.
        int32_t k = TableAxis(*e, kl ? kl[0] : 0), l = TableAxis(*e, kl ? kl[1] : 0);
        if (k == 0 || l == 0) {
            *d2y = 0.0;
            return 1;
        }
        double xt[kMaxAxes];
        PivotUserX(*e, x, xt);
        return splevald2_(&obj, &k, &l, xt, d2y);
    }
    int32_t all = -1;
    // The response surface receives the caller's pair and x unchanged.
    return rsmevald2_(&obj, &all, kl, x, d2y);
}

// The inputs the va forms take: the object's inputs, or all the caller's
// names when the table's axes are matched by name (any of them may feed an
// axis).
static int32_t VaInputs(const ExpressStructure& e) { return e.order.empty() ? e.n : e.nNames; }

// The va forms: the input values from the addresses in ap, then the results
// stored through the output addresses that follow.  k null: the value; else
// the derivative along caller input *k.
static int32_t EvalThroughAddresses(const char* routine, int32_t* h, int32_t* k, va_list ap) {
    ExpressStructure* e = Evaluated(routine, h);
    if (!e) return 0;
    // A table matched by name reads every caller name. For example, names {soc,T,I} with a
    // two-axis table read three input addresses before the output.
    const int32_t n = VaInputs(*e);
    const int32_t outputs = e->outputs > 0 ? e->outputs : 1;
    // Refused without a message, and before any address is read from ap.
    if (n > kMaxVariables || outputs > kMaxVariables) return 0;
    double x[kMaxVariables];
    double* out[kMaxVariables];
    // A null input address counts as 0.
    for (int32_t i = 0; i < n; ++i) {
        const double* p = va_arg(ap, double*);
        x[i] = p ? *p : 0.0;
    }
    for (int32_t i = 0; i < outputs; ++i) out[i] = va_arg(ap, double*);
    double y[kMaxVariables];
    // The result buffer y holds one value per output; the creators here always set outputs to 1.
    const int32_t ok = k ? EvalFirst(routine, h, k, x, y) : EvalValue(routine, h, x, y);
    // Outputs are written only on success, and a null output address is skipped.
    if (ok)
        for (int32_t i = 0; i < outputs; ++i)
            if (out[i]) *out[i] = y[i];
    return ok;
}

int32_t strevalv_(int32_t* h, ...) {
    va_list ap;
    va_start(ap, h);
    const int32_t ok = EvalThroughAddresses("strevalv", h, nullptr, ap);
    va_end(ap);
    return ok;
}

int32_t strevalvd_(int32_t* h, int32_t* k, ...) {
    va_list ap;
    va_start(ap, k);
    // A null k would read as "the value": refuse it as a bad direction.
    static int32_t noDirection = 0;
    const int32_t ok = EvalThroughAddresses("strevalvd", h, k ? k : &noDirection, ap);
    va_end(ap);
    return ok;
}

int32_t zelstrtype_(int32_t* h) {
    const int32_t hv = h ? *h : -1;
    ExpressStructure* e = ExpressEntry(hv);
    if (!e) {
        InvalidIndex("zelstrtype", hv);
        return -2;
    }
    // The creators store 0, 1 or 2 here.
    return e->kind;
}

int32_t zelstrtypefromstring_(const char* text, char** names, int32_t* nNames) {
    int32_t nn = nNames && names ? *nNames : 0;
    if (nn < 0) nn = 0;
    if (!text) return -1;
    if (CheckExpressionQuietly(nullptr, text, nn, names, 1) >= 0) return 0;
    // Any format other than a missing file counts as a table, even one strinitu_ refuses, such as
    // XY.
    return GetTableFormat(text) == TABLE_FORMAT_MISSING ? -1 : 1;
}

int32_t zelstrfree_(int32_t* h) {
    const int32_t hv = h ? *h : -1;
    ExpressStructure* e = ExpressEntry(hv);
    if (!e) {
        zelfprintf(stderr, "Call to zelstrfree with an invalid index %d\n", hv);
        zelfprintf(stderr, "No expression structure or spline has been created with this index.\n");
        return 0;
    }
    // The underlying object is released by kind and, for tables, by format.
    int32_t obj = e->object;
    switch (e->kind) {
    case 0:
        expfree_(&obj);
        break;
    case 1:
        if (e->older) {
            // The older objects hold 1-D linear (format 0), 2-D linear (1,
            // never released one by one) or T1D (8) splines.
            if (e->format == 0) freelsp_(&obj);
            else if (e->format == TABLE_FORMAT_T1D) msplfree_(&obj);
        } else if (e->format == TABLE_FORMAT_T1D) {
            msplfree_(&obj);
        } else if (e->format == TABLE_FORMAT_T3D) {
            m3dsplfree_(&obj);
        } else if (e->format >= TABLE_FORMAT_1D && e->format <= TABLE_FORMAT_8D) {
            splfree_(&obj);
        } else {
            // An unhandled format returns 0 and leaves the handle entry in place.
            zelfprintf(stderr, "\nzelstrfree: table format not handled yet.\n");
            return 0;
        }
        break;
    case 2:
        rsmfree_(&obj);
        break;
    default:
        // Any other kind returns 0 without touching the entry.
        zelfprintf(stderr, "Call to zelstrfree with undefined structure (index=%d).\n", hv);
        return 0;
    }
    // The handle entry is released only after the object it refers to.
    xpress.Free(hv, "zelstrfree", kSilent);
    return 1;
}

// Empties the whole handle table at once; unlike zelstrfree_, it makes no release call per object.
void LocalExpressFree(void) { xpress.Clear(); }

}  // extern "C"
