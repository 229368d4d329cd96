// Battery library: open-circuit voltage with charge/discharge hysteresis and
// the entropic coefficient dU/dT (none, a characteristic of soc around a
// reference temperature, or the temperature slope of the ocv data).
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "ess_api.h"
#include "ess_internal.h"
#include "params/expr_tree.h"
#include "runtime/messages.h"
#include "runtime/strutil.h"
#include "tables/ndspline_api.h"
#include "tables/strobj_api.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"

using namespace ess;

namespace {

// Frees the reader's arrays on every path.
struct TableCopy {
    int* points = nullptr;
    double* axes = nullptr;
    double* values = nullptr;
    // std::free does nothing on a null pointer, so a partly filled copy such as work, whose points
    // stays null, is released correctly on every return path.
    ~TableCopy() {
        std::free(points);
        std::free(axes);
        std::free(values);
    }
};

// Linear spline of the ocv object's slope along Temp: each temperature
// interval is represented by two points 1 % inside its ends, so the slope is
// the table's in the middle 98 % and a linear ramp across each grid line.
int32_t BuildSlopeSpline(const char* text, int32_t* object, int32_t* discFlag, char** units, int32_t* spline) {
    TableCopy t;
    int d = 2;
    if (!rtablend_(text, &d, &t.points, &t.axes, &t.values, units)) {
        zelfprintf(stderr, "\nUnable to read table.\n");
        return 0;
    }
    // points holds the soc and temperature counts, and axes holds the soc values followed directly
    // by the temperature values.
    const int ns = t.points[0];
    const int nt = t.points[1];
    // At least two temperatures are needed because the outer sample points below use temp[1] -
    // temp[0] and temp[nt-2].
    if (nt < 2) {
        zelfprintf(stderr, "\nWith entropic coefficient modeling set to \"dUdT calculated from OCV data\", the Open "
                           "Circuit Voltage table needs at least 2 temperatures.\n");
        return 0;
    }
    const double* soc = t.axes;
    const double* temp = t.axes + ns;
    // Each of the nt-1 intervals gets two points and each outer end gets one more, giving 2·nt.
    // For temperatures {0, 20, 40}, tn is {-0.2, 0.2, 19.8, 20.2, 39.8, 40.2}.
    const int nt2 = 2 * nt;
    TableCopy work;  // axes: the new temperature axis; values: the slopes
    work.axes = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(nt2)));
    work.values = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(ns) * nt2));
    if (!work.axes || !work.values) {
        MemoryError("ESS_dUdT_linearized_disc2_");
    }
    double* tn = work.axes;
    // The outer points lie 1 % of the first or last interval outside the table, so the new axis
    // spans the whole original temperature range.
    tn[0] = temp[0] - 0.01 * (temp[1] - temp[0]);
    for (int i = 0; i + 1 < nt; ++i) {
        const double w = temp[i + 1] - temp[i];
        tn[1 + 2 * i] = temp[i] + 0.01 * w;
        tn[2 + 2 * i] = temp[i + 1] - 0.01 * w;
    }
    tn[nt2 - 1] = temp[nt - 1] + 0.01 * (temp[nt - 1] - temp[nt - 2]);
    int32_t dir = 2;
    // dir = 2 asks strevald_ for the derivative along the second input, Temp. Values are stored
    // soc-fastest at i + ns·j, matching the order of the axes passed to lsplinitnd_. No sample
    // temperature falls on a grid line.
    for (int j = 0; j < nt2; ++j) {
        for (int i = 0; i < ns; ++i) {
            double x[2] = {soc[i], tn[j]};
            if (!strevald_(object, &dir, x, &work.values[i + static_cast<size_t>(ns) * j])) {
                zelfprintf(stderr, "\nError in evaluation of derivative of Open Circuit Voltage filename or expression.\n");
                return 0;
            }
        }
    }
    int32_t axesCount = 2;
    int32_t pts[2] = {ns, nt2};
    // The soc axis is the one read from the table, and only the temperature axis is rebuilt.
    double* axisPtr[2] = {t.axes, work.axes};
    int32_t ends[4] = {1, 1, 2, 2};
    const int32_t h = lsplinitnd_(&axesCount, pts, axisPtr, work.values, ends, discFlag);
    if (h < 0) {
        zelfprintf(stderr, "\nError in lsplinitnd initialization of derivative of Open Circuit Voltage.\n");
        zelfprintf(stderr, "Terminating the program.\n");
        return 0;
    }
    *spline = h;
    return 1;
}

// dU/dT of one curve: from its spline when one was built, else the
// derivative of its object along Temp.
int32_t CurveSlope(int32_t* object, int32_t* spline, double* x, double* y, const char* exprMessage) {
    // A negative handle means no spline was built for this curve. The initialiser presets -1 for
    // that case, and then the derivative is taken from the object itself.
    if (*spline >= 0) {
        if (spleval_(spline, x, y)) return 1;
        zelfprintf(stderr, "\nError in evaluation of derivative of Open Circuit Voltage filename.\n");
        return 0;
    }
    int32_t dir = 2;
    if (strevald_(object, &dir, x, y)) return 1;
    zelfprintf(stderr, "%s", exprMessage);
    return 0;
}

}  // namespace

extern "C" {

int32_t ESS_dUdT_linearized_disc2_(const char* text, int32_t* object, char** names, int32_t* nNames,
                                   int32_t* discFlag, char** units, int32_t* spline) {
    // When the text yields an expression handle, the handle is freed and no spline is built. The
    // slope then comes from the object's derivative during evaluation.
    int expr = CheckExpressionQuietly(nullptr, text, *nNames, names, 1);
    if (expr >= 0) {
        expfree_(&expr);
        return 1;
    }
    if (GetTableFormat(text) != 1) {
        zelfprintf(stderr, "\nWith entropic coefficient modeling set to \"dUdT calculated from OCV data\" and "
                           "interpolation type to \"linear\", only 2D table format is accepted for Open Circuit "
                           "Voltage.\n");
        zelfprintf(stderr, "\nIf your data only depends on soc, please set entropic coefficient modeling to \"no\".\n");
        return 0;
    }
    char** tokens = nullptr;
    int nTokens = 0;
    if (!zel_get_table_tokens(text, &tokens, &nTokens)) {
        zelfprintf(stderr, "\nUnable to get list of tokens.\n");
        return 0;
    }
    // The null and count guards treat an empty token list as not reordered. A temperature-first
    // table is rejected because the spline code assumes soc is the first axis.
    const bool reordered = nTokens > 0 && tokens && tokens[0] && std::toupper(static_cast<unsigned char>(tokens[0][0])) == 'T';
    // The token list is freed before the branch, so both paths release it.
    FreeStringList(tokens, nTokens);
    if (reordered) {
        zelfprintf(stderr, "\n\"dUdT calculated from OCV data\" mode is not compatible with axis reordering mechanism.\n");
        zelfprintf(stderr, "\nPlease set the Open Circuit Voltage table as a function of soc and temperature in this "
                           "order (X1:soc, X2:Temp).\n");
        zelfprintf(stderr, "\nNote that the Table Editor can be used to interchanges axes.\n");
        return 0;
    }
    return BuildSlopeSpline(text, object, discFlag, units, spline);
}

// With entropic 3 the two-input (soc, Temp) texts are used, otherwise the soc-only ones.
// Hysteresis 2 creates separate charge and discharge curves in s13 and s14; any other value
// creates one curve in s12. The soc-axis flag lets the first axis use socMode.
int32_t ESSInitOCV3_(int32_t hysteresis, int32_t entropic, const char* ocv, const char* ocvc, const char* ocvd,
                     const char* dUdT, const char* ocv2, const char* ocvc2, const char* ocvd2, int32_t interp,
                     int32_t otherMode, int32_t socMode, int32_t discHandling, int32_t cubicMode, int32_t* s12,
                     int32_t* s13, int32_t* s14, int32_t* s15, int32_t* s16, int32_t* s17, int32_t* s18) {
    *s16 = *s17 = *s18 = -1;
    // socMode fills the soc-axis linear mode, and otherMode serves every other end.
    const InterpSettings s{interp, otherMode, discHandling, cubicMode, socMode};
    const bool twoInputs = entropic == 3;
    const InputSet& set = twoInputs ? kSocTemp : kSoc;
    if (hysteresis != 2) {
        if (!CreateInto(s12, twoInputs ? ocv2 : ocv, set, "V", s,
                        "\nError in strinitu initialization of open circuit voltage filename or expression.\n", true))
            return 0;
    } else {
        if (!CreateInto(s13, twoInputs ? ocvc2 : ocvc, set, "V", s,
                        "\nError in strinitu initialization of charge open circuit voltage filename or expression.\n",
                        true))
            return 0;
        if (!CreateInto(s14, twoInputs ? ocvd2 : ocvd, set, "V", s,
                        "\nError in strinitu initialization of discharge open circuit voltage filename or "
                        "expression.\n",
                        true))
            return 0;
    }
    // With entropic 2, dU/dT is a separate characteristic of soc alone.
    if (entropic == 2 &&
        !CreateInto(s15, dUdT, kSoc, "V/K", s,
                    "\nError in strinitu initialization of entropic coefficient filename or expression.\n"))
        return 0;
    // Splines are built only under linear interpolation, and they read the objects created just
    // above. Under cubic interpolation the slope comes directly from the object's derivative.
    if (entropic == 3 && interp == 1) {
        const char* units[3] = {"V", kSocTemp.units[1], kSocTemp.units[2]};
        int32_t n = 2;
        int32_t disc = discHandling - 1;
        // Fresh name copies are made on each call because the parser edits the names it receives
        // in place. disc = discHandling - 1 follows the same rule as the object options.
        auto build = [&](const char* text, int32_t* object, int32_t* spline, const char* message) {
            NameCopy names(kSocTemp.names, 2);
            if (ESS_dUdT_linearized_disc2_(text, object, names.ptr, &n, &disc,
                                           const_cast<char**>(units), spline))
                return 1;
            zelfprintf(stderr, "%s", message);
            return 0;
        };
        if (hysteresis != 2)
            return build(ocv2, s12, s16,
                         "\nError in strinitu initialization of derivative of open circuit voltage filename or "
                         "expression.\n");
        // If the charge curve fails, the discharge curve is not attempted and s18 stays -1.
        return build(ocvc2, s13, s17,
                     "\nError in strinitu initialization of derivative of charge open circuit voltage filename or "
                     "expression.\n") &&
               build(ocvd2, s14, s18,
                     "\nError in strinitu initialization of derivative of discharge open circuit voltage filename "
                     "or expression.\n");
    }
    return 1;
}

// The slope is computed first because entropic 2 shifts the voltage by slope·(T - Tref). For
// example, -0.0002 V/K at T = 35 with Tref = 25 gives -0.002 V. With entropic 3 the slope is only
// reported and the shift is 0.
int32_t ESSOCV3_(int32_t hysteresis, int32_t entropic, int32_t transition, double* Imin, double* width, double* Tref,
                 double* soc, double* T, double* I, double* xhyst, double* Q, double* faradeff, int32_t* s12,
                 int32_t* s13, int32_t* s14, int32_t* s15, int32_t* s16, int32_t* s17, int32_t* s18, int32_t* s0,
                 double* dxhyst, double* ocv, double* ocvc, double* ocvd, double* dUdT, double* ocveq) {
    const bool hyst = hysteresis == 2;
    int32_t charging = 0;
    // ChargeState is consulted, and its shared slot used, only when hysteresis is on and
    // transition is 1. Otherwise charging stays 0.
    if (hyst && transition == 1) charging = ChargeState(*I, s0);
    double x[2] = {*soc, *T};

    double slope = 0.0;
    switch (entropic) {
    case 1:
        break;
    case 2:
        // streval_ failing returns 0 here without a message of its own.
        if (!streval_(s15, x, &slope)) return 0;
        break;
    case 3:
        if (!hyst) {
            if (!CurveSlope(s12, s16, x, &slope,
                            "\nError in evaluation of derivative of Open Circuit Voltage expression.\n"))
                return 0;
        } else {
            double dc = 0.0, dd = 0.0;
            if (!CurveSlope(s13, s17, x, &dc,
                            "\nError in evaluation of charge derivative of Open Circuit Voltage expression.\n") ||
                !CurveSlope(s14, s18, x, &dd,
                            "\nError in evaluation of discharge derivative of Open Circuit Voltage expression.\n"))
                return 0;
            // With hysteresis, the reported slope is the mean of the charge and discharge slopes.
            slope = 0.5 * (dc + dd);
        }
        break;
    default:
        zelfprintf(stderr, "\ndUdTtype must be in [1,3].\n");
        return 0;
    }
    *dUdT = slope;
    const double shift = entropic == 2 ? slope * (*T - *Tref) : 0.0;

    // Without hysteresis the equilibrium voltage equals the shifted voltage.
    if (!hyst) {
        if (!Eval(s12, x, ocv, "\nError in evaluation of open circuit voltage filename or expression.\n")) return 0;
        *ocv += shift;
        *ocveq = *ocv;
        return 1;
    }
    if (!Eval(s13, x, ocvc, "\nError in evaluation of charge open circuit voltage filename or expression.\n") ||
        !Eval(s14, x, ocvd, "\nError in evaluation of discharge open circuit voltage filename or expression.\n"))
        return 0;
    *ocvc += shift;
    *ocvd += shift;
    // The initialiser's call passes Q = 0 and keeps only the voltage: the
    // rate is not formed there.
    double k = 0.0;
    // Q = 0 leaves k at 0, which avoids the division and makes dxhyst 0. For example, faradeff 1,
    // I = 1, Q = 10 and width 10 give 100·1/10/3600·3/10 ≈ 0.000833.
    if (*Q != 0.0) k = *faradeff * (100.0 * *I / *Q / 3600.0) * 3.0 / *width;
    // hc vanishes at xhyst = 1, and hd, computed next, vanishes at xhyst = 0.
    const double hc = k * (1.0 - *xhyst);
    const double hd = k * *xhyst;
    // Transition 2 blends hc and hd smoothly. Any other value selects hc only if charging, and
    // since charging is set only for transition 1, other values always give hd. The voltage then
    // runs linearly from ocvd at xhyst 0 to ocvc at 1; for example, xhyst 0.25 with ocvc 3.7 and
    // ocvd 3.6 gives 3.625. ocveq is the midpoint of the two curves regardless of xhyst.
    if (transition == 2) {
        *dxhyst = hc + (hd - hc) * TransitionWeight(*I, *Imin);
    } else {
        *dxhyst = charging ? hc : hd;
    }
    *ocv = *ocvd + *xhyst * (*ocvc - *ocvd);
    *ocveq = 0.5 * (*ocvc + *ocvd);
    return 1;
}

}  // extern "C"
