// SIGFXA01: one input mapped through a table to n outputs, one per chosen
// column: the interpolated value or its first or second derivative.
//
// ip: [0] interpolation type (1 linear, 2 cubic, 3 stairs), [1] linear out
// of range mode, [2] discontinuity handling (1 off, 2 on), [3] boundary
// conditions, [4] cubic out of range mode, [5 .. n+4] column for output k,
// [n+5] output value (1 value, 2 first, 3 second derivative), [n+6] out of
// range input action, [n+7] stairs out of range mode, [n+8] initialization
// method.  rp: [0], [1] cubic end values.  tp[0] the table name.
// is[0 .. n-1] spline handles.
#include <cstdio>
#include <cstdlib>

#include "runtime/discontinuity.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "submodels/thermal_signal/sig_api.h"
#include "submodels/thermal_signal/sig_common.h"
#include "tables/ndspline_api.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"

namespace {

const char* const kName = "SIGFXA01";
// Only this GetTableFormat result sends the table through the multi-column XY reader; any other
// result uses the 1D reader.
constexpr int kXYFormat = 9;

// Read-only view of ip whose later fields move with n, since the n columns occupy ip[5 .. n+4];
// with n = 2 the columns are ip[5], ip[6], the output value ip[7], the action ip[8], the stairs
// mode ip[9] and the method ip[10].
struct Options {
    const int32_t* ip;
    int32_t n;
    int32_t type() const { return ip[0]; }
    int32_t linearMode() const { return ip[1]; }
    int32_t disc() const { return ip[2]; }
    int32_t boundary() const { return ip[3]; }
    int32_t cubicMode() const { return ip[4]; }
    int32_t column(int k) const { return ip[4 + k]; }   // k = 1..n
    int32_t outputValue() const { return ip[n + 5]; }
    int32_t action() const { return ip[n + 6]; }
    int32_t stairsMode() const { return ip[n + 7]; }
    int32_t method() const { return ip[n + 8]; }
};

// Only prints; the caller decides whether the column is fatal (XY table) or a warning (1D table).
void ColumnMessage(int32_t column, const char* name, int32_t columns, int k) {
    zelfprintf(stderr, "\nTrying to use column %d for u whereas the file\n", column);
    zelfprintf(stderr, "'%s' has only %d columns.\n", name, columns);
    zelfprintf(stderr, "Please check parameter 'column to use for u %d'.", k);
}

void CheckColumnMessage(int32_t column, const char* name) {
    zelfprintf(stderr, "Please check column %d of table '%s'.\n", column, name);
}

// Builds the spline of every output; false after a fatal error.
bool BuildSplines(const Options& o, const double* rp, int32_t* is, int32_t points, double* abscissae,
                  const double* xyData, int32_t rows, int32_t columns, double* ordinates1d, const char* name) {
    // A setting out of range is reported by the range checks.
    int32_t one = 1, discFlag = o.disc() == 2 ? 1 : 0;
    double* axes[1] = {abscissae};
    for (int k = 1; k <= o.n; ++k) {
        // A 1D table gives every output the same ordinates, so its column setting is not used
        // here.
        double* ordinates = ordinates1d;
        if (xyData) {
            const int32_t column = o.column(k);
            if (column < 1 || column > columns) return false;   // reported by the range checks
            // The XY data is indexed column by column: column c starts at (c - 1) * rows, e.g. 10
            // rows and column 3 start at element 20; column 1 is also the abscissae.
            ordinates = const_cast<double*>(xyData) + static_cast<size_t>(column - 1) * rows;
        }
        // Preset to -1 so an interpolation type outside 1..3 leaves a negative handle and fails
        // below.
        is[k - 1] = -1;
        switch (o.type()) {
        case 3: {
            // The same out-of-range mode is given to both ends of the table.
            int32_t ends[2] = {o.stairsMode(), o.stairsMode()};
            is[k - 1] = csplinitnd_(&one, &points, axes, ordinates, ends, &discFlag);
            break;
        }
        case 1: {
            int32_t ends[2] = {o.linearMode(), o.linearMode()};
            is[k - 1] = lsplinitnd_(&one, &points, axes, ordinates, ends, &discFlag);
            break;
        }
        case 2: {
            int32_t method = o.method();
            int32_t ends[2] = {o.boundary(), o.boundary()};
            // Cubic splines take the method option, one boundary condition for both ends and the
            // two end values from rp.
            double slopes[2] = {rp[0], rp[1]};
            int32_t ext[2] = {o.cubicMode(), o.cubicMode()};
            is[k - 1] = zelsplinitnd_(&method, &one, &points, axes, ordinates, ends, slopes, ext, &discFlag);
            break;
        }
        default:
            break;
        }
        // The first failure ends the build, so later handles are left unset; the column is named
        // only for XY tables.
        if (is[k - 1] < 0) {
            if (xyData) CheckColumnMessage(o.column(k), name);
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

// Order matters: warnings on the output choice, the table read, the spline build, the buffer
// release, then every range check, so all problems are printed before the single stop.
void sigfxa01in_(int32_t* inst, int32_t* n, double* rp, int32_t* ip, char** tp, int32_t* is) {
    // The option layout depends on n: refuse a negative store size before
    // reading any option.
    if (*n + 1 < 0) {
        zelfprintf(stderr, "Size of integer store array must be positive.\n");
        zelsig::FatalStop(kName, *inst);
    }
    const Options o{ip, *n};
    // A null table name is passed on as an empty name.
    const char* name = tp[0] ? tp[0] : "";
    bool fatal = false, warning = false;

    if (o.type() == 1 && o.outputValue() == 3) {
        zelfprintf(stderr, "\nSecond derivative is always zero with linear interpolation.\n");
        warning = true;
    }
    if (o.type() == 3 && (o.outputValue() == 2 || o.outputValue() == 3)) {
        zelfprintf(stderr, "\nDerivatives are always zero with stairs interpolation.\n");
        warning = true;
    }

    // points stays -1 when neither reader succeeds, which marks the table as unread.
    int32_t points = -1, rows = 0, columns = 0;
    double *xy = nullptr, *x = nullptr, *y = nullptr;
    const int format = GetTableFormat(name);
    if (format == kXYFormat) {
        // A positive return means the table was read; xy comes from the reader and is released
        // below.
        if (rtablexy_(name, &rows, &columns, &xy, ";", nullptr) > 0) {
            points = rows;
            for (int k = 1; k <= o.n; ++k) {
                // Only the upper bound is checked here; a column below 1 is caught by the range
                // loop and makes BuildSplines fail.
                if (o.column(k) > columns) {
                    ColumnMessage(o.column(k), name, columns, k);
                    fatal = true;
                }
            }
        }
    } else {
        if (format == -1) {
            zelfprintf(stderr, "\nUndetermined format in table '%s'.\nAssuming 1D table.\n", name);
            warning = true;
        }
        rtable1d_(name, &points, &x, &y);
        if (points != -1) {
            for (int k = 1; k <= o.n; ++k) {
                // In a 1D table a column above 2 is only a warning, since the y column is used
                // whatever the setting.
                if (o.column(k) > 2) {
                    ColumnMessage(o.column(k), name, 2, k);
                    warning = true;
                }
            }
        }
    }
    if (points == -1) fatal = true;
    // Splines are built only when the table read and column checks found nothing fatal.
    if (!fatal) {
        // For XY tables the abscissae pointer is the start of xy, which is column 1.
        if (format == kXYFormat)
            fatal = !BuildSplines(o, rp, is, points, xy, xy, rows, columns, nullptr, name);
        else
            fatal = !BuildSplines(o, rp, is, points, x, nullptr, 0, 0, y, name);
    }
    // Released whether or not the build ran; std::free on a null pointer does nothing.
    std::free(xy);
    std::free(x);
    std::free(y);

    // These checks run even after a table failure so that every bad setting is reported.
    fatal |= zelsig::OutOfRange(o.type(), 1, 3, "interpolation type");
    fatal |= zelsig::OutOfRange(o.linearMode(), 1, 3, "linear data out of range mode");
    fatal |= zelsig::OutOfRange(o.disc(), 1, 2, "discontinuity handling");
    fatal |= zelsig::OutOfRange(o.boundary(), 1, 3, "boundary conditions");
    fatal |= zelsig::OutOfRange(o.cubicMode(), 1, 2, "cubic data out of range mode");
    for (int k = 1; k <= o.n; ++k) {
        if (o.column(k) < 1 || o.column(k) > 1000) {
            zelfprintf(stderr, "\ncolumn to use for u %d must be in range [1..1000].\n", k);
            fatal = true;
        }
    }
    fatal |= zelsig::OutOfRange(o.outputValue(), 1, 3, "output value");
    fatal |= zelsig::OutOfRange(o.action(), 1, 4, "out of range input action");
    fatal |= zelsig::OutOfRange(o.stairsMode(), 1, 2, "stairs data out of range mode");
    fatal |= zelsig::OutOfRange(o.method(), 1, 4, "initialization method");
    // The warning is issued only after the fatal check.
    if (fatal) zelsig::FatalStop(kName, *inst);
    if (warning) zelsig::Warning(kName, *inst);
}

// Each output k evaluates its own handle is[k - 1] at the same input.
void sigfxa01_(int32_t* inst, int32_t* n, double* u, double* input, double* /*rp*/, int32_t* ip, char** tp,
               int32_t* is) {
    const Options o{ip, *n};
    for (int k = 1; k <= o.n; ++k) {
        int32_t* h = &is[k - 1];
        int32_t ok;
        // Output value 1 gives the interpolated value, 2 the first and any other value the second
        // derivative along axis 1.
        if (o.outputValue() == 1) {
            ok = spleval_(h, input, &u[k - 1]);
        } else if (o.outputValue() == 2) {
            int32_t axis = 1;
            ok = splevald_(h, &axis, input, &u[k - 1]);
        } else {
            int32_t axis = 1, axis2 = 1;
            ok = splevald2_(h, &axis, &axis2, input, &u[k - 1]);
        }
        // A failed evaluation is fatal and names the column of output k.
        if (!ok) {
            CheckColumnMessage(o.column(k), tp[0] ? tp[0] : "");
            zelsig::FatalStop(kName, *inst);
        }
        // Action 1 skips the bounds check, 2 only prints, 3 exits with status 1 and 4 with status
        // 0.
        if (o.action() >= 2 && splextrapol_(h, input)) {
            zelfprintf(stderr, "\nInput data (%g) is out of bounds in %s instance %d (t=%g).\n", *input, kName,
                       *inst, zeltim_());
            if (o.action() == 3 || o.action() == 4) {
                zelfprintf(stderr, "Terminating the program.\n");
                ZelExit(o.action() == 3 ? 1 : 0);
            }
        }
    }
}

}  // extern "C"
