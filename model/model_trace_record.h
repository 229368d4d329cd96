// The trace of the generated model's calls (built with ZEL_MODEL_TRACE only):
// each argument address is named by the array it points into and its index.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/zelsystem.h"

namespace zeltrace {

struct Arg {
    std::string array;   // "V", "y", "yp", "D", "rp", "ip", "tp", "rs", "is", "ps", "scratch",
                         // "flag", "time", "zero", "size", "null" or "?"
    long index;
};

struct Entry {
    int step;            // position in the residual body, -1 for initialiser and end calls
    std::string func;    // empty for an in-line step
    int inst;
    std::vector<Arg> args;   // after the instance number
};

// The recorded entries (cleared by the tests).
std::vector<Entry>& Trace();
void Bases(ZELSystem* sys, double* y, double* yp, int* flag, double* time, int* zero);
Arg Classify(const void* p);
void Record(int step, const char* func, int inst, std::vector<Arg> args);
void Step(int step);

// A watcher of the evaluation, set by the tests (empty: none): called before
// (after = false) and after (after = true) each run call, and after each
// in-line step, before the frame's own handling of that item.  Through
// LocalFlag and EvalTime it sees, and may change, what the run calls receive.
std::function<void(int step, bool after)>& Watcher();
int* LocalFlag();
double* EvalTime();
void Watch(int step, bool after);

template <class F, class... A>
auto Call(int step, const char* func, F f, int* inst, A... args) {
    Record(step, func, *inst, {Classify(static_cast<const void*>(args))...});
    Watch(step, false);
    if constexpr (std::is_void_v<decltype(f(inst, args...))>) {
        f(inst, args...);
        Watch(step, true);
    } else {
        auto r = f(inst, args...);
        Watch(step, true);
        return r;
    }
}

}  // namespace zeltrace
