// The older one- and two-input objects: an expression, or a 1-D table (linear
// spline), a 2-D table (bilinear spline) or a T1D family, evaluated with
// ComputeExpression.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "params/expr_tree.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/spline_2d.h"
#include "tables/spline_linear.h"
#include "tables/spline_multi.h"
#include "tables/strobj_api.h"
#include "tables/strobj_record.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"

namespace {

// The parse error of the text shown, then the closing line; result -1.
int32_t NotUnderstood(const char* text, int32_t n, char** names, const char* closing) {
    // CheckExpression parses again with messages on, so its parse error is shown; the closing
    // format receives the text through its %s.
    int32_t shown = CheckExpression(text, n, names);
    if (shown >= 0) expfree_(&shown);
    zelfprintf(stderr, closing, text);
    return -1;
}

int32_t ReadTableObject(const char* text, int32_t n, char** names, const int32_t opt[4], int32_t& format) {
    // With one input, the file is always read as 1-D value pairs, whatever its format.
    if (n == 1) {
        int points = 0;
        double *x = nullptr, *y = nullptr;
        rtable1d_(text, &points, &x, &y);
        // Any arrays the failed read allocated are freed before reporting.
        if (points <= 0) {
            std::free(x);
            std::free(y);
            zelfprintf(stderr, "\nError in InterpretExpression: unable to read '%s' as 1D data file.\n", text);
            return NotUnderstood(text, names ? n : 0, names,
                                 "\nError in InterpretExpression: unable to interpret the string %s as an expression "
                                 "and it does not exist or has no read permission as a file.\n");
        }
        zelfprintf(stdout, "InterpretExpression> read %d value-pairs from 1D file %s\n", points, text);
        const int32_t np = points;
        // opt[0] and opt[1], the left and right indicators, go to the 1-D linear spline; the read
        // arrays are freed after creation.
        const int32_t h = lsplinit_(&np, x, y, &opt[0], &opt[1]);
        std::free(x);
        std::free(y);
        if (h < 0) zelfprintf(stderr, "\nError in InterpretExpression: unable to create 1D spline.\n");
        format = 0;
        return h;
    }
    const int found = GetTableFormat(text);
    // With two inputs, the format code just after 1-D, or an unrecognised format, is read as a 2-D
    // grid; a status of 0 from rtable2d_ means the read succeeded.
    if (found == TABLE_FORMAT_1D + 1 || found == TABLE_FORMAT_NONE) {
        int nx = 0, ny = 0;
        double *x = nullptr, *y = nullptr, *z = nullptr;
        const int status = rtable2d_(text, &nx, &ny, &x, &y, &z);
        int32_t h = -1;
        if (status == 0 && nx > 0 && ny > 0) {
            zelfprintf(stdout, "InterpretExpression> read %d x %d values from 2D file %s\n", nx, ny, text);
            const int32_t N = nx, K = ny;
            // All four indicators go to the bilinear spline, in the order left1, right1, left2,
            // right2.
            h = lsplini2_(&N, &K, x, y, z, &opt[0], &opt[1], &opt[2], &opt[3]);
            if (h < 0) zelfprintf(stderr, "\nError in InterpretExpression: unable to create 2D spline.\n");
        }
        std::free(x);
        std::free(y);
        std::free(z);
        // The format is set even when the grid was refused; the returned -1 then stops the caller.
        format = 1;
        return h;
    }
    if (found == TABLE_FORMAT_T1D) {
        int* points = nullptr;
        double *x = nullptr, *y = nullptr, *f = nullptr;
        const int curves = rtablemd_(text, &points, &x, &y, &f, nullptr);
        int32_t h = -1;
        if (curves > 0) {
            zelfprintf(stdout, "InterpretExpression> read %d tables from multi 1D file %s\n", curves, text);
            // The family's end conditions and slopes are fixed at zero and its type at 0. opt[2]
            // and opt[3] give top and bottom, and opt[0] and opt[1] left and right.
            const int32_t m = curves, zero = 0, type = 0;
            const double slope = 0.0;
            h = msplinit_(&m, points, x, y, f, &opt[2], &opt[3], &zero, &slope, &zero, &slope, &opt[0], &opt[1],
                          &type);
            if (h < 0) zelfprintf(stderr, "\nError in InterpretExpression: unable to create multi 1D spline.\n");
        }
        std::free(points);
        std::free(x);
        std::free(y);
        std::free(f);
        format = TABLE_FORMAT_T1D;
        return h;
    }
    // Any other format is refused with both messages.
    zelfprintf(stderr, "\nError in InterpretExpression: unable to read '%s' as 2D data file.\n", text);
    return NotUnderstood(text, names ? n : 0, names,
                         "\nError in InterpretExpression: unable to interpret the string %s as an expression or a "
                         "filename.\n");
}

}  // namespace

extern "C" {

int32_t InterpretExpression(const char* text, int32_t n, char** names, ...) {
    if (n != 1 && n != 2) {
        zelfprintf(stderr, "\nCall to InterpretExpression with invalid dimension %d", n);
        zelfprintf(stderr, "\nThe dimension is limited to 1 or 2.\n");
        return -1;
    }
    int32_t opt[4] = {0, 0, 0, 0};
    va_list ap;
    va_start(ap, names);
    // Exactly 2n ints are read from the variable arguments; for one input, the last two options
    // stay 0.
    for (int32_t i = 0; i < 2 * n; ++i) opt[i] = va_arg(ap, int32_t);
    va_end(ap);
    if (!text) {
        zelfprintf(stderr,
                   "\nError in InterpretExpression: unable to interpret the string %s as an expression or a filename.\n",
                   "");
        return -1;
    }

    // Null names pass a count of 0 to the parser.
    int32_t object = CheckExpressionQuietly(nullptr, text, names ? n : 0, names, 1);
    int32_t kind = 0, format = -1;
    if (object < 0) {
        zelfprintf(stdout, "\nInterpretExpression> Try to read the file %s\n", text);
        object = ReadTableObject(text, n, names, opt, format);
        if (object < 0) return -1;
        kind = 1;
    }
    // older marks the object for ComputeExpression and makes the strinit evaluators refuse its
    // table kinds.
    const int32_t h = AllocateExpressStructure();
    ExpressStructure& e = *ExpressEntry(h);
    e.object = object;
    e.kind = kind;
    e.n = n;
    e.outputs = 1;
    e.format = format;
    e.discFlag = 1;
    e.nNames = n;
    e.older = true;
    return h;
}

double ComputeExpression(int32_t h, double x, double y) {
    ExpressStructure* e = ExpressEntry(h);
    if (!e) {
        zelfprintf(stderr, "Call to ComputeExpression with an invalid index %d\n", h);
        zelfprintf(stderr, "No expression structure or spline has been created with this index\n");
        zelfprintf(stderr, "Terminating program\n");
        // Stops the run instead of returning a value.
        ZelExit(1);
    }
    if (e->kind == 0) {
        // The expression receives x and y as its first and second variables.
        double values[2] = {x, y};
        return EvaluateExpression(e->object, values);
    }
    // Table objects of strinit(u) hold other spline kinds under the same
    // format codes: only the older objects are evaluated here.
    if (e->kind == 1 && e->older) {
        // Locking is always on here.
        const int32_t obj = e->object, lock = 1;
        if (e->format == 0) return getlspl_(&obj, &x, &lock);
        if (e->format == 1) return getlspl2_(&obj, &x, &y, &lock);
        // Every other older format is a T1D family.
        return getmspl_(&obj, &x, &y, &lock);
    }
    // Reached by any kind other than an expression or an older table, which stops the run.
    zelfprintf(stderr, "Call to ComputeExpression with unknown object type (%d).\n", e->kind);
    ZelExit(1);
}

}  // extern "C"
