/*
 * Checks that spline tables shared by several open systems survive the end and release of one
 * system, and go only when the last live one ends its run. Kinds lists, for each table type, one
 * creation and one evaluation over fixed small inputs. The test creates an entry under each of two
 * systems, switching the global system between them. It then watches evaluation of the second
 * handle across each ZelCallAtEnd. After the release an evaluation ends in a fatal stop, and the
 * next creation returns handle 0.
 */
#include <functional>
#include <vector>

#include "tables/spline_2d.h"
#include "tables/spline_cubic.h"
#include "tables/spline_linear.h"
#include "tables/spline_multi.h"
#include "test_spline_fixture.h"

namespace {

// One handle table: how to create an entry and how to evaluate it.
struct TableKind {
    const char* name;
    std::function<int32_t()> make;
    std::function<double(int32_t)> eval;
};

std::vector<TableKind> Kinds() {
    // The arrays are static so that the lambdas, which capture nothing, point at storage that
    // lives past this call.
    static const double x[] = {0, 1, 2}, y[] = {0, 1, 0}, z[] = {0, 1, 2, 3};
    static const int32_t three = 3, two = 2, one = 1, zero = 0;
    static const int32_t n2[] = {2, 2};
    static const double xs2[] = {0, 1, 0, 1}, ys2[] = {1, 2}, fs2[] = {0, 1, 0, 2};
    static const int32_t n4[] = {2, 2, 2, 2};
    static const double xs4[] = {0, 1, 0, 1, 0, 1, 0, 1}, ys4[] = {1, 2, 1, 2}, zs2[] = {0, 1};
    static const double fs4[] = {0, 1, 0, 2, 1, 2, 1, 3};
    static const double slope = 0.0;
    return {
        {"linear", [] { return lsplinit_(&three, x, y, &one, &one); },
         [](int32_t h) { const double v = 0.5; return getlspl_(&h, &v, &zero); }},
        {"cubic", [] { return splinit_(&three, x, y, &one, &slope, &one, &slope, &one, &one); },
         [](int32_t h) { const double v = 0.5; return getspl_(&h, &v); }},
        {"2-D", [] { return lsplini2_(&two, &two, x, x, z, &one, &one, &one, &one); },
         [](int32_t h) { const double v = 0.5; return getlspl2_(&h, &v, &v, &zero); }},
        {"T1D", [] { return msplinit_(&two, n2, xs2, ys2, fs2, &two, &two, &one, &slope, &one, &slope, &one, &one, &zero); },
         [](int32_t h) { const double v = 0.5, w = 1.5; return getmspl_(&h, &v, &w, &zero); }},
        {"T3D",
         [] {
             return m3dsplinit_(&two, nullptr, n4, n2, xs4, ys4, zs2, fs4, &two, &two, &one, &slope, &one, &slope,
                                &one, &one, &zero);
         },
         [](int32_t h) { const double v = 0.5, w = 1.5, u = 0.5; return getm3dspl_(&h, &v, &w, &u, &zero); }},
    };
}

// Two instances share the process-wide tables: the end of the first one (its
// run's end, then its release) must leave the entries the second one created
// usable; the table goes when the last live instance ends its run.
TEST(SplineInstances, TablesOutliveAllButTheLastInstance) {
    zelInstallFprintf(&CapturePrinter);
    // This test has no fixture, so it catches the fatal stop itself; the lambda returns 0 when f
    // comes back normally.
    auto fatalStatus = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ZelFatalStop& s) {
            return s.status;
        }
        return 0;
    };
    for (const TableKind& kind : Kinds()) {
        ZELSystem *a = nullptr, *b = nullptr;
        ASSERT_EQ(createCommonZelsystem(&a, 1, 1, 1, 0), 0);
        ASSERT_EQ(createCommonZelsystem(&b, 1, 1, 1, 0), 0);

        // Each creation runs under the system set as global at that moment.
        SetGlobalSystem(a);
        const int32_t ha = kind.make();
        SetGlobalSystem(b);
        const int32_t hb = kind.make();
        ASSERT_GE(ha, 0) << kind.name;
        ASSERT_GE(hb, 0) << kind.name;
        // Recorded while both systems live, as the value that must survive a's end.
        const double expected = kind.eval(hb);

        SetGlobalSystem(a);
        // Ending a's run and then deleting a must leave b's entry intact.
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&a);
        SetGlobalSystem(b);
        EXPECT_DOUBLE_EQ(kind.eval(hb), expected) << kind.name;

        // b is now the last live system, so ending its run releases the table.
        ZelCallAtEnd(0);
        EXPECT_EQ(fatalStatus([&] { kind.eval(hb); }), 1)
            << kind.name << ": the table should be released with the last instance";

        // The next creation starts a new table and registers its release again.
        EXPECT_EQ(kind.make(), 0) << kind.name;
        ZelCallAtEnd(0);
        // The fresh entry is released by b's next end of run too.
        EXPECT_EQ(fatalStatus([&] { kind.eval(0); }), 1) << kind.name;
        deleteCommonZelsystem(&b);
    }
    SetGlobalSystem(nullptr);
    // Restores the printer the test replaced at its start.
    zelInstallFprintf(&std::vfprintf);
}

}  // namespace
