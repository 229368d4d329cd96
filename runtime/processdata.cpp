// Table values transformed by expressions (see processdata.h).
#include "runtime/processdata.h"

#include <vector>

#include "runtime/messages.h"

namespace {
// Attached once by the expression language, constant afterwards.
ZelExpressionService g_expressions{};

// Both compile and evaluate must be attached for any text to compile. A null text or a missing
// service gives -1, which callers treat as a failed compile.
int Compile(const char* text, int n, char** names) {
    if (!text || !g_expressions.compile || !g_expressions.evaluate) return -1;
    return g_expressions.compile(text, n, names);
}
}  // namespace

extern "C" {

// Replaces the whole service, both functions at once, and returns 0 in every case.
int ZelAttachExpressionService(ZelExpressionService service) {
    g_expressions = service;
    return 0;
}

int32_t processdata_(const int32_t* n, const int32_t* sizes, double* axes, double* table, char** pre, char* post,
                     char** names) {
    // With zero axes, sizes, axes and pre may be null; table and names are needed in every case.
    if (!n || *n < 0 || (*n > 0 && (!sizes || !axes || !pre)) || !table || !names) {
        zelfprintf(stderr, "processdata> missing table, axis or expression arrays.\n");
        return 0;
    }
    const int axesCount = *n;
    // start[k] is where axis k's values begin in axes, the running sum of the earlier sizes; sizes
    // {3, 2} give starts {0, 3}.
    std::vector<size_t> start(static_cast<size_t>(axesCount), 0);
    size_t offset = 0;
    for (int k = 0; k < axesCount; ++k) {
        start[static_cast<size_t>(k)] = offset;
        const int32_t size = sizes[k] > 0 ? sizes[k] : 0;
        // Each pre-expression sees one name, its own axis's, and rewrites that axis's values in
        // place. A failed compile leaves the axis unchanged and only warns.
        const int h = Compile(pre[k], 1, &names[k]);
        if (h >= 0) {
            for (int32_t i = 0; i < size; ++i) axes[offset + i] = g_expressions.evaluate(h, &axes[offset + i]);
        } else {
            zelfprintf(stderr, "Please check the input data:\n");
            zelfprintf(stderr, "The pre-expression is '%s' for axis %d.\n", pre[k] ? pre[k] : "", k + 1);
            zelfprintf(stderr, "It is associated with variable name '%s'", names[k] ? names[k] : "");
        }
        offset += static_cast<size_t>(size);
    }
    const int hpost = Compile(post, axesCount + 1, names);
    if (hpost < 0) {
        zelfprintf(stderr, "Please check the post-expression string.\n");
        return 0;
    }
    int64_t points = 1;
    // A non-positive size counts as zero and empties the grid, so the function returns 1 with the
    // table untouched.
    for (int k = 0; k < axesCount; ++k) points *= sizes[k] > 0 ? sizes[k] : 0;
    if (points <= 0) return 1;

    // Every grid point, first axis fastest: the flat index runs with the odometer.
    std::vector<int32_t> index(static_cast<size_t>(axesCount), 0);
    std::vector<double> args(static_cast<size_t>(axesCount) + 1);
    for (int64_t flat = 0; flat < points; ++flat) {
        // args holds the point's axis values and then its table value, matching the n + 1 names
        // the post-expression was compiled with.
        for (int k = 0; k < axesCount; ++k) args[static_cast<size_t>(k)] = axes[start[static_cast<size_t>(k)] + index[static_cast<size_t>(k)]];
        args[static_cast<size_t>(axesCount)] = table[flat];
        table[flat] = g_expressions.evaluate(hpost, args.data());
        // Odometer step: axis k rolls back to 0 on reaching its size and carries into axis k+1.
        // With sizes {3, 2}, flat 0..5 visit (0,0), (1,0), (2,0), (0,1), (1,1), (2,1).
        for (int k = 0; k < axesCount && ++index[static_cast<size_t>(k)] == sizes[k]; ++k) index[static_cast<size_t>(k)] = 0;
    }
    return 1;
}

}  // extern "C"
