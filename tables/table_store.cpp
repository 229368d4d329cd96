#include "tables/table_store.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "runtime/handle_table.h"
#include "runtime/messages.h"
#include "runtime/table_text.h"

using namespace zeltab;

// One named table.  The payload fields used depend on the list it is in.
struct RtableInMemory {
    std::string name;
    bool hasUnits = false;
    OptStrList units;
    bool hasTokens = false;
    OptStrList tokens;
    std::vector<char*> tokenView;  // C form of tokens, pointing into them
    int32_t source = 1;
    // The system that registered the table; null once another system looked
    // it up (it then stays until the last live system ends).
    const ZELSystem* owner = nullptr;

    std::vector<double> values;  // 0-D values, table values of N-D, MD, M3D; XY values
    OptStr valueUnit;            // 0-D: unit of the values of a cached file read

    int32_t dim = 0;             // N-D
    std::vector<int32_t> points;
    std::vector<double> axes;

    int32_t rows = 0, cols = 0;  // XY

    std::vector<std::string> lines;  // multi-line

    int32_t curves = 0;          // MD (points holds the points per curve)
    std::vector<double> x, curveValues;
    int32_t totalPoints = 0;

    int32_t slices = 0, parts = 0;  // M3D (points holds points per slice)
    std::vector<int32_t> slicesPerPart;
    std::vector<double> y, z;
    int32_t totalSlices = 0;
};

namespace {

// The six lists of named tables, shared by the instances of the process.
// Tables are found by name, never freed one by one: a table goes with the
// system that registered it (at the end of its run or its deletion) unless
// another system looked it up.  One lock covers every list: registrations,
// lookups with their copies, releases.
struct TableList {
    std::vector<RtableInMemory*> items;
};

std::mutex g_tablesMutex;
TableList lists[6];
enum ListId { L0D = 0, LND, LXY, LML, LMD, LM3D };

// Lock held.
void clearList(ListId id) {
    TableList& l = lists[id];
    for (RtableInMemory* r : l.items) delete r;
    l.items.clear();
    l.items.shrink_to_fit();
}

// The lists as one process-wide store released with the systems.
class TableStore : public ZelSharedStore {
public:
    void ReleaseOwnedBy(const ZELSystem* sys) override {
        if (!sys) return;
        std::lock_guard<std::mutex> lock(g_tablesMutex);
        for (TableList& l : lists) {
            auto kept = l.items.begin();
            for (RtableInMemory* r : l.items) {
                if (r->owner == sys) delete r;
                else *kept++ = r;
            }
            l.items.erase(kept, l.items.end());
        }
    }
    void ReleaseAll() override {
        std::lock_guard<std::mutex> lock(g_tablesMutex);
        for (int id = L0D; id <= LM3D; ++id) clearList(static_cast<ListId>(id));
    }
    long Entries() override {
        std::lock_guard<std::mutex> lock(g_tablesMutex);
        long n = 0;
        for (const TableList& l : lists) n += static_cast<long>(l.items.size());
        return n;
    }
};
TableStore g_tableStore;
std::once_flag g_tableStoreRegistered;

struct Tags {
    const char* grow;
    const char* record;
    const char* arrays;
};
const Tags kTags[6] = {
    {"rtable0d_add failed to do a realloc", "rtable0d_add failed to calloc memory",
     "rtable0d_add failed to malloc memory"},
    {"rtablend_add failed to do a realloc", "rtablend_add failed to calloc memory",
     "rtablend_add failed to malloc memory"},
    {"rtablexy_add failed to do a realloc", "rtablexy_add failed to calloc memory",
     "rtablexy_add failed to malloc memory"},
    {"rtable_multi_line_add failed to do a realloc", "rtable_multi_line_add failed to calloc memory",
     "CopyStringList failed to malloc memory"},
    {"rtablemd_add failed to do a realloc", "rtablemd_add failed to calloc memory",
     "rtablemd_add failed to malloc memory"},
    {"rtablem3d_add failed to do a realloc", "rtablem3d_add tablesm3d_ptr",
     "rtablem3d_add name, x_f_sizes, y_sizes, xvalues etc."}};

// Appends a new record to a list, owned by the current system: grows the
// list by 5 entries, fills the common head.  The payload is filled by the
// caller inside the same allocation guard, before the lists are locked.
template <class Fill>
void addRecord(ListId id, const char* name, const char* const* units, int nUnits, int source, Fill fill) {
    std::call_once(g_tableStoreRegistered, [] { ZelRegisterSharedStore(&g_tableStore); });
    RtableInMemory* r = nullptr;
    try {
        r = new RtableInMemory();
    } catch (const std::bad_alloc&) {
        MemoryError(kTags[id].record);
    }
    try {
        r->name = circuitName(name);
        if (units && nUnits > 0) {
            r->hasUnits = true;
            r->units = fromCList(units, nUnits);
        }
        r->source = source;
        r->owner = GetGlobalSystem();
        fill(*r);
    } catch (const std::bad_alloc&) {
        delete r;
        MemoryError(kTags[id].arrays);
    }
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    TableList& l = lists[id];
    try {
        if (l.items.size() == l.items.capacity()) l.items.reserve(l.items.size() + 5);
    } catch (const std::bad_alloc&) {
        delete r;
        MemoryError(kTags[id].grow);
    }
    l.items.push_back(r);
}

// A table kept from a file read belongs to the system that read it: the name
// is the one the model asks for, relative to that system's resources folder,
// and another instance's folder may hold another file under the same name.
constexpr int kSourceFileRead = 2;

// The first table of the name and source (lock held).  A table that another
// system finds becomes shared: that system may still hold a text of it.  A
// file read is found by the system that read it only.
// In the N-D list a name may be kept once per dimension: with dim above 0,
// the first table of that dimension, else the first of the name.
RtableInMemory* findTable(ListId id, const char* name, int source, int dim = 0) {
    if (!name) return nullptr;
    const ZELSystem* current = GetGlobalSystem();
    RtableInMemory* found = nullptr;
    for (RtableInMemory* r : lists[id].items)
        if (r->source == source && r->name == name && (source != kSourceFileRead || r->owner == current)) {
            if (!found) found = r;
            if (dim <= 0 || r->dim == dim) {
                found = r;
                break;
            }
        }
    if (found && found->owner && found->owner != current) found->owner = nullptr;
    return found;
}

// 1 when a compiled-in table of the name is in the list, else 0.
int existsIn(ListId id, const char* name) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    return findTable(id, name, 1) ? 1 : 0;
}

// The newest table of the name and source that the current system
// registered, else the first one (lock held): what a registration goes on to
// complete is its own table, never another instance's.
RtableInMemory* findOwnTable(ListId id, const char* name, int source) {
    if (!name) return nullptr;
    const ZELSystem* current = GetGlobalSystem();
    const std::vector<RtableInMemory*>& items = lists[id].items;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (current && (*it)->owner == current && (*it)->source == source && (*it)->name == name) return *it;
    return findTable(id, name, source);
}

// Sum and product of the point counts in 64 bits; negative counts count as 0.
int64_t sumOf(const int* p, int n) {
    int64_t s = 0;
    for (int i = 0; i < n; ++i) s += p[i] > 0 ? p[i] : 0;
    return s;
}
int64_t productOf(const int* p, int n) {
    int64_t s = 1;
    for (int i = 0; i < n; ++i) {
        s *= p[i] > 0 ? p[i] : 0;
        if (s > INT32_MAX) s = INT32_MAX;
    }
    return s;
}

template <class T>
std::vector<T> copyArray(const T* p, int64_t n) {
    if (!p || n <= 0) return std::vector<T>(static_cast<size_t>(n > 0 ? n : 0));
    return std::vector<T>(p, p + n);
}

template <class T>
T* outCopy(const std::vector<T>& v, const char* tag) {
    T* p = static_cast<T*>(std::malloc(sizeof(T) * (v.empty() ? 1 : v.size())));
    if (!p) MemoryError(tag);
    if (!v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
    return p;
}

void commonToHeader(const RtableInMemory& r, TableHeader* h) {
    if (!h) return;
    freeCList(h->units, h->nUnits);
    freeCList(h->tokens, h->nTokens);
    h->units = r.hasUnits ? toCList(r.units, "rtablend_from_memory failed to malloc memory") : nullptr;
    h->nUnits = r.hasUnits ? static_cast<int32_t>(r.units.size()) : 0;
    h->tokens = r.hasTokens ? toCList(r.tokens, "rtablend_from_memory failed to malloc memory") : nullptr;
    h->nTokens = r.hasTokens ? static_cast<int32_t>(r.tokens.size()) : 0;
    h->convMessage = 1;
}

template <class T>
void setNone(T** p) {
    if (p) *p = nullptr;
}

// The 2-D and 3-D readers: the n-D table of d axes, its point counts written
// through counts[a] and its axes copied out through out[a] (each may be null).
// The first axis keeps the head of the packed axes array.  When the table is
// missing, the counts are -1 and every axis pointer null.
int gridFromMemory(const char* name, int d, int* const counts[], double** const out[], double** values,
                   int source) {
    for (int a = 1; a < d; ++a) setNone(out[a]);
    int dim = d;
    int* pts = nullptr;
    double* axes = nullptr;
    const int res = rtablend_from_memory(name, &dim, &pts, &axes, values, nullptr, source);
    if (res < 0) {
        for (int a = 0; a < d; ++a)
            if (counts[a]) *counts[a] = -1;
        setNone(out[0]);
        return -1;
    }
    for (int a = 0; a < d; ++a)
        if (counts[a]) *counts[a] = pts[a];
    const double* from = axes + pts[0];
    for (int a = 1; a < d; ++a) {
        if (out[a])
            *out[a] = outCopy(std::vector<double>(from, from + pts[a]), "rtablend_from_memory failed to malloc memory");
        from += pts[a];
    }
    if (out[0]) {
        double* xs = static_cast<double*>(std::realloc(axes, sizeof(double) * (pts[0] > 0 ? pts[0] : 1)));
        *out[0] = xs ? xs : axes;
    } else {
        std::free(axes);
    }
    std::free(pts);
    return res;
}

// The 2-D and 3-D registrations: the d axes given apart are packed one after
// the other into the n-D table's single axes array.
void addPackedGrid(const char* name, int d, int* pts, const double* const* axesIn, const double* values) {
    std::vector<double> axes;
    try {
        axes.reserve(static_cast<size_t>(sumOf(pts, d)));
        for (int a = 0; a < d; ++a)
            if (axesIn[a] && pts[a] > 0) axes.insert(axes.end(), axesIn[a], axesIn[a] + pts[a]);
    } catch (const std::bad_alloc&) {
        MemoryError("rtablend_add failed to malloc memory");
    }
    rtablend_add2(name, d, pts, axes.data(), values, nullptr, 1);
}

}  // namespace

extern "C" {

void rtable0d_add2(const char* name, int n, const double* values, const char* const* units, int source) {
    addRecord(L0D, name, nullptr, 0, source, [&](RtableInMemory& r) {
        r.values = copyArray(values, n);
        // The 0-D entry keeps no unit list; a cache entry remembers the unit
        // of its values so that it converts like the file it came from.
        if (units && units[0]) r.valueUnit = std::string(units[0]);
    });
}

void rtable0d_add(const char* name, int n, const double* values) { rtable0d_add2(name, n, values, nullptr, 1); }

void rtablend_add2(const char* name, int d, const int* points, const double* axes, const double* values,
                   const char* const* units, int source) {
    if (d < 0 || d > 8) d = 0;
    if (!points) d = 0;
    addRecord(LND, name, units, d + 1, source, [&](RtableInMemory& r) {
        r.dim = d;
        r.points = copyArray(points, d);
        r.axes = copyArray(axes, sumOf(points, d));
        r.values = copyArray(values, productOf(points, d));
    });
}

void rtablend_add(const char* name, int d, const int* points, const double* axes, const double* values,
                  const char* const* units) {
    rtablend_add2(name, d, points, axes, values, units, 1);
}

void rtable1d_add2(const char* name, int n, const double* x, const double* y, const char* const* units,
                   int source) {
    int pts[1] = {n};
    rtablend_add2(name, 1, pts, x, y, units, source);
}

void rtable1d_add(const char* name, int n, const double* x, const double* y) {
    rtable1d_add2(name, n, x, y, nullptr, 1);
}

void rtable2d_add(const char* name, int nx, int ny, const double* x, const double* y, const double* values) {
    int pts[2] = {nx, ny};
    const double* axes[2] = {x, y};
    addPackedGrid(name, 2, pts, axes, values);
}

void rtable3d_add(const char* name, int nx, int ny, int nz, const double* x, const double* y, const double* z,
                  const double* values) {
    int pts[3] = {nx, ny, nz};
    const double* axes[3] = {x, y, z};
    addPackedGrid(name, 3, pts, axes, values);
}

void rtablexy_add2(const char* name, int rows, int cols, const double* values, const char* const* units,
                   int source) {
    if (rows < 0) rows = 0;
    if (cols < 0) cols = 0;
    addRecord(LXY, name, units, cols, source, [&](RtableInMemory& r) {
        r.rows = rows;
        r.cols = cols;
        r.values = copyArray(values, static_cast<int64_t>(rows) * cols);
    });
}

void rtablexy_add(const char* name, int rows, int cols, const double* values, const char* const* units) {
    rtablexy_add2(name, rows, cols, values, units, 1);
}

void rtable_multi_line_add2(const char* name, const char* const* lines, int n, int source) {
    addRecord(LML, name, nullptr, 0, source, [&](RtableInMemory& r) {
        if (!lines) return;
        for (int i = 0; i < n; ++i) r.lines.emplace_back(lines[i] ? lines[i] : "");
    });
}

void rtable_multi_line_add(const char* name, const char* const* lines, int n) {
    rtable_multi_line_add2(name, lines, n, 1);
}

void rtablemd_add2(const char* name, int m, const int* points, const double* x, const double* curveValues,
                   const double* values, const char* const* units, int source) {
    if (m < 0 || !points) m = 0;
    addRecord(LMD, name, units, 3, source, [&](RtableInMemory& r) {
        r.curves = m;
        r.points = copyArray(points, m);
        int64_t total = sumOf(points, m);
        r.totalPoints = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
        r.x = copyArray(x, total);
        r.curveValues = copyArray(curveValues, m);
        r.values = copyArray(values, total);
    });
}

void rtablemd_add(const char* name, int m, const int* points, const double* x, const double* curveValues,
                  const double* values, const char* const* units) {
    rtablemd_add2(name, m, points, x, curveValues, values, units, 1);
}

void rtablem3d_add2(const char* name, int p, int s, const int* pointsPerSlice, const int* slicesPerPart,
                    const double* x, const double* y, const double* z, const double* values,
                    const char* const* units, int source) {
    if (p < 0 || !slicesPerPart) p = 0;
    if (s < 0 || !pointsPerSlice) s = 0;
    addRecord(LM3D, name, units, 4, source, [&](RtableInMemory& r) {
        r.parts = p;
        r.slices = s;
        r.points = copyArray(pointsPerSlice, s);
        r.slicesPerPart = copyArray(slicesPerPart, p);
        int64_t total = sumOf(pointsPerSlice, s);
        r.totalPoints = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
        r.totalSlices = s;
        r.x = copyArray(x, total);
        r.y = copyArray(y, s);
        r.z = copyArray(z, p);
        r.values = copyArray(values, total);
    });
}

void rtablem3d_add(const char* name, int p, int s, const int* pointsPerSlice, const int* slicesPerPart,
                   const double* x, const double* y, const double* z, const double* values,
                   const char* const* units) {
    rtablem3d_add2(name, p, s, pointsPerSlice, slicesPerPart, x, y, z, values, units, 1);
}

int rtable0d_exist(const char* name) { return existsIn(L0D, name); }
int rtablexy_exist(const char* name) { return existsIn(LXY, name); }
int rtableml_exist(const char* name) { return existsIn(LML, name); }
int rtablemd_exist(const char* name) { return existsIn(LMD, name); }
int rtablem3d_exist(const char* name) { return existsIn(LM3D, name); }
int rtablend_exist(const char* name, int* d) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    RtableInMemory* r = findTable(LND, name, 1);
    if (r && d) *d = r->dim;
    return r ? 1 : 0;
}

char** rtable_add_tokens2(const char* name, int kind, const char* const* tokens, int n, int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    ListId id;
    if (kind >= 0 && kind <= 7) id = LND;
    else if (kind == TABLE_FORMAT_T1D) id = LMD;
    else if (kind == TABLE_FORMAT_XY) id = LXY;
    else if (kind == TABLE_FORMAT_T3D) id = LM3D;
    else return nullptr;
    RtableInMemory* r = findOwnTable(id, name, source);
    if (!r) return nullptr;
    try {
        r->tokens = fromCList(tokens, n);
    } catch (const std::bad_alloc&) {
        MemoryError("CopyStringList failed to malloc memory");
    }
    r->hasTokens = !r->tokens.empty();
    r->tokenView.clear();
    for (auto& t : r->tokens) r->tokenView.push_back(t ? t->data() : nullptr);
    return r->hasTokens ? r->tokenView.data() : nullptr;
}

char** rtable_add_tokens(const char* name, int kind, const char* const* tokens, int n) {
    return rtable_add_tokens2(name, kind, tokens, n, 1);
}

int zel_get_table_tokens_from_memory(const char* name, char*** tokens, int* n, int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    if (tokens) *tokens = nullptr;
    if (n) *n = 0;
    for (ListId id : {LND, LXY, LMD, LM3D}) {
        if (RtableInMemory* r = findTable(id, name, source)) {
            if (r->hasTokens && tokens && n) {
                *tokens = toCList(r->tokens, "CopyStringList failed to malloc memory");
                *n = static_cast<int>(r->tokens.size());
            }
            return 1;
        }
    }
    return 0;
}

int rtable0d_from_memory(const char* name, int* n, double** values, int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    setNone(values);
    RtableInMemory* r = findTable(L0D, name, source);
    if (!r) {
        if (n) *n = -1;
        return -1;
    }
    int cnt = static_cast<int>(r->values.size());
    if (n) *n = cnt;
    if (values) *values = outCopy(r->values, "rtable0d_from_memory failed to malloc memory");
    return cnt;
}

const char* rtable0d_unit_from_memory(const char* name, int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    RtableInMemory* r = findTable(L0D, name, source);
    return r && r->valueUnit ? r->valueUnit->c_str() : nullptr;
}

int rtablend_from_memory(const char* name, int* d, int** points, double** axes, double** values,
                         TableHeader* header, int source) {
    return zeltab::ndTableFromMemory(name, d, points, axes, values, header, source, true);
}

extern "C++" {
int zeltab::ndTableFromMemory(const char* name, int* d, int** points, double** axes, double** values,
                              TableHeader* header, int source, bool report) {
    setNone(points);
    setNone(axes);
    setNone(values);
    std::unique_lock<std::mutex> lock(g_tablesMutex);
    const int want = d ? *d : 0;
    RtableInMemory* r = findTable(LND, name, source, want);
    if (!r) return -1;
    if (want > 0 && want != r->dim) {
        const int dim = r->dim;
        lock.unlock();
        if (report)
            zelfprintf(stderr, "Table dimension does not correspond to requested value (%d and %d).\n", want, dim);
        return -1;
    }
    const char* tag = "rtablend_from_memory failed to malloc memory";
    if (d) *d = r->dim;
    if (points) *points = outCopy(r->points, tag);
    if (axes) *axes = outCopy(r->axes, tag);
    if (values) *values = outCopy(r->values, tag);
    commonToHeader(*r, header);
    return static_cast<int>(r->values.size());
}
}  // extern "C++"

int rtable1d_from_memory(const char* name, int* n, double** x, double** y, TableHeader* header, int source) {
    return zeltab::table1dFromMemory(name, n, x, y, header, source, true);
}

extern "C++" {
int zeltab::table1dFromMemory(const char* name, int* n, double** x, double** y, TableHeader* header, int source,
                              bool report) {
    int d = 1;
    int* pts = nullptr;
    int res = zeltab::ndTableFromMemory(name, &d, &pts, x, y, header, source, report);
    if (n) *n = res < 0 ? -1 : pts[0];
    std::free(pts);
    return res < 0 ? -1 : (n ? *n : res);
}
}  // extern "C++"

int rtable2d_from_memory(const char* name, int* nx, int* ny, double** x, double** y, double** values,
                         int source) {
    int* const counts[] = {nx, ny};
    double** const out[] = {x, y};
    return gridFromMemory(name, 2, counts, out, values, source);
}

int rtable3d_from_memory(const char* name, int* nx, int* ny, int* nz, double** x, double** y, double** z,
                         double** values, int source) {
    int* const counts[] = {nx, ny, nz};
    double** const out[] = {x, y, z};
    return gridFromMemory(name, 3, counts, out, values, source);
}

int rtablexy_from_memory(const char* name, int* rows, int* cols, double** values, TableHeader* header,
                         int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    setNone(values);
    RtableInMemory* r = findTable(LXY, name, source);
    if (!r) {
        if (rows) *rows = 0;
        if (cols) *cols = 0;
        return -1;
    }
    if (rows) *rows = r->rows;
    if (cols) *cols = r->cols;
    if (values) *values = outCopy(r->values, "rtablexy_from_memory failed to malloc memory");
    commonToHeader(*r, header);
    return r->rows * r->cols;
}

int rtablemd_from_memory(const char* name, int** points, double** x, double** curveValues, double** values,
                         TableHeader* header, int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    setNone(points);
    setNone(x);
    setNone(curveValues);
    setNone(values);
    RtableInMemory* r = findTable(LMD, name, source);
    if (!r) return -1;
    const char* tag = "rtablemd_from_memory failed to malloc memory";
    if (points) *points = outCopy(r->points, tag);
    if (x) *x = outCopy(r->x, tag);
    if (curveValues) *curveValues = outCopy(r->curveValues, tag);
    if (values) *values = outCopy(r->values, tag);
    commonToHeader(*r, header);
    return r->curves;
}

int rtablem3d_from_memory(const char* name, int* p, int** pointsPerSlice, int** slicesPerPart, double** x,
                          double** y, double** z, double** values, TableHeader* header, int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    setNone(pointsPerSlice);
    setNone(slicesPerPart);
    setNone(x);
    setNone(y);
    setNone(z);
    setNone(values);
    RtableInMemory* r = findTable(LM3D, name, source);
    if (!r) return -1;
    const char* tag = "rtablem3d_from_memory failed to malloc memory";
    if (p) *p = r->parts;
    if (pointsPerSlice) *pointsPerSlice = outCopy(r->points, tag);
    if (slicesPerPart) *slicesPerPart = outCopy(r->slicesPerPart, tag);
    if (x) *x = outCopy(r->x, tag);
    if (y) *y = outCopy(r->y, tag);
    if (z) *z = outCopy(r->z, tag);
    if (values) *values = outCopy(r->values, tag);
    commonToHeader(*r, header);
    return r->slices;
}

char** rtableml_from_memory(const char* name, int* n, const int* skipComment, int source) {
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    RtableInMemory* r = findTable(LML, name, source);
    if (!r) {
        if (n) *n = -1;
        return nullptr;
    }
    bool skip = skipComment && *skipComment != 0;
    std::vector<std::string> kept;
    try {
        for (const std::string& l : r->lines)
            if (!(skip && !l.empty() && l[0] == '#')) kept.push_back(l);
    } catch (const std::bad_alloc&) {
        MemoryError("CopyStringList failed to malloc memory");
    }
    if (n) *n = static_cast<int>(kept.size());
    return toCList(kept, "CopyStringList failed to malloc memory");
}

// Each cleaner empties its list for every instance at once.
#define ZEL_TABLE_CLEANER(fn, id)                             \
    void fn(int, int) {                                       \
        std::lock_guard<std::mutex> lock(g_tablesMutex);      \
        clearList(id);                                        \
    }
ZEL_TABLE_CLEANER(FreeAll0DTablesInMemory, L0D)
ZEL_TABLE_CLEANER(FreeAllNDTablesInMemory, LND)
ZEL_TABLE_CLEANER(FreeAllXYTablesInMemory, LXY)
ZEL_TABLE_CLEANER(FreeAllMultiLineTablesInMemory, LML)
ZEL_TABLE_CLEANER(FreeAllMDTablesInMemory, LMD)
ZEL_TABLE_CLEANER(FreeAllM3DTablesInMemory, LM3D)
#undef ZEL_TABLE_CLEANER

}  // extern "C"
