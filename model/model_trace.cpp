// The trace recorder of the generated model (compiled only with ZEL_MODEL_TRACE).
#ifdef ZEL_MODEL_TRACE
#include "model/model_trace_record.h"

#include "model/model_data.h"

namespace zeltrace {
namespace {

// An address interval for trace naming: `count` elements of `size` bytes each, starting at `base`.
struct Range {
    const char* name;
    const char* base;
    std::size_t size;   // element size
    long count;
};

// `ranges` has room for 16 entries; Bases registers at most 14.
struct Bases_ {
    Range ranges[16];
    int n = 0;
    std::vector<Entry> trace;
    int* flag = nullptr;
    double* time = nullptr;
    std::function<void(int, bool)> watcher;
} bases;

void Add(const char* name, const void* base, std::size_t size, long count) {
    // A null base is skipped, so `n` counts only the arrays that exist.
    if (base) bases.ranges[bases.n++] = {name, static_cast<const char*>(base), size, count};
}

}  // namespace

std::vector<Entry>& Trace() { return bases.trace; }

void Bases(ZELSystem* sys, double* y, double* yp, int* flag, double* time, int* zero) {
    ZelModel* m = sys->model;
    const ModelDef& d = GmodelDef;
    // Resetting `n` on each call makes the ranges describe the current evaluation's arrays only.
    bases.n = 0;
    Add("V", m->variables, sizeof(double), d.nVariables);
    Add("y", y, sizeof(double), d.nStates);
    Add("yp", yp, sizeof(double), d.nStates);
    Add("D", sys->discreteStates, sizeof(double), d.nDiscrete);
    Add("rp", m->realParams, sizeof(double), d.nReal + 1);
    Add("ip", m->intParams, sizeof(int), d.nInt + 1);
    Add("tp", m->textParams, sizeof(char*), d.nText + 1);
    Add("rs", m->realStore, sizeof(double), d.nRealStore + 1);
    Add("is", m->intStore, sizeof(int), d.nIntStore + 1);
    Add("ps", m->ptrStore, sizeof(void*), d.nPtrStore + 1);
    Add("scratch", m->scratch, sizeof(double), d.nScratch);
    bases.flag = flag;
    bases.time = time;
    Add("flag", flag, sizeof(int), 1);
    Add("time", time, sizeof(double), 1);
    Add("zero", zero, sizeof(int), 1);
}

// The first range containing the address wins. The index is the byte offset divided by the element
// size; example: V + 24 with 8-byte doubles gives ("V", 3). A non-null address outside every range
// is named "size".
Arg Classify(const void* p) {
    if (!p) return {"null", 0};
    const char* c = static_cast<const char*>(p);
    for (int i = 0; i < bases.n; ++i) {
        const Range& r = bases.ranges[i];
        if (c >= r.base && c < r.base + r.size * r.count) return {r.name, static_cast<long>((c - r.base) / r.size)};
    }
    return {"size", 0};
}

// Entries are appended in call order; only the caller clears them.
void Record(int step, const char* func, int inst, std::vector<Arg> args) {
    bases.trace.push_back({step, func, inst, std::move(args)});
}

// Records an in-line step as an entry with an empty function name, then tells the watcher the step
// is done.
void Step(int step) {
    bases.trace.push_back({step, "", 0, {}});
    Watch(step, true);
}

std::function<void(int, bool)>& Watcher() { return bases.watcher; }
int* LocalFlag() { return bases.flag; }
double* EvalTime() { return bases.time; }
// Does nothing while no watcher is set.
void Watch(int step, bool after) {
    if (bases.watcher) bases.watcher(step, after);
}

}  // namespace zeltrace
#endif
