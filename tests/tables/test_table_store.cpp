// In-memory table store: registration and copy-out of every kind, lookup by
// name and source, dimension checks, tokens, circuit-name markers, cleaners.
#include <cstdlib>

#include "test_table_fixture.h"

using namespace tabtest;
using V = std::vector<double>;
using IV = std::vector<int>;

namespace {
class TableStore : public TableTest {};
}  // namespace

// Every buffer handed back by a from_memory call is released with std::free, so each read gives
// the caller its own heap copy to own and free.
TEST_F(TableStore, EveryKindRoundTripsAsAFreshCopy) {
    // 0-D
    double v0[] = {1.5, 2.5, 3.5};
    rtable0d_add("zero", 3, v0);
    v0[0] = 99;  // the store holds its own copy
    int n = 0;
    double* out = nullptr;
    // The call returns the number of values, here 3, and also writes that count into n.
    EXPECT_EQ(rtable0d_from_memory("zero", &n, &out, 1), 3);
    EXPECT_EQ(Vec(out, n), (V{1.5, 2.5, 3.5}));
    std::free(out);

    // N-D, 2 x 3 points, axis 1 fastest
    int pts[] = {2, 3};
    // The axes are packed one after another: 2 points for axis 1, then 3 for axis 2, giving 2 + 3
    // = 5 axis values and 2 * 3 = 6 table values.
    double axes[] = {0, 1, 10, 20, 30};
    double vals[] = {1, 2, 3, 4, 5, 6};
    const char* units[] = {"V", "%", "degC"};
    rtablend_add("grid", 2, pts, axes, vals, units);
    int d = 0, *op = nullptr;
    double *oa = nullptr, *ov = nullptr;
    TableHeader* h = NewTableHeader();
    // The return is the value count, 6; the header receives the three unit strings and a
    // convMessage of 1.
    EXPECT_EQ(rtablend_from_memory("grid", &d, &op, &oa, &ov, h, 1), 6);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(IVec(op, 2), (IV{2, 3}));
    EXPECT_EQ(Vec(oa, 5), (V{0, 1, 10, 20, 30}));
    EXPECT_EQ(Vec(ov, 6), (V{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(h->nUnits, 3);
    EXPECT_STREQ(h->units[0], "V");
    EXPECT_STREQ(h->units[2], "degC");
    EXPECT_EQ(h->convMessage, 1);
    FreeTableHeader(h);
    std::free(op);
    std::free(oa);
    std::free(ov);

    // the same grid handed back with separate axes
    int nx, ny;
    double *x, *y, *z;
    // The 2-D reader serves the same stored n-D table, splitting the packed axes after nx = 2
    // entries.
    EXPECT_EQ(rtable2d_from_memory("grid", &nx, &ny, &x, &y, &ov, 1), 6);
    EXPECT_EQ(nx, 2);
    EXPECT_EQ(ny, 3);
    EXPECT_EQ(Vec(x, 2), (V{0, 1}));
    EXPECT_EQ(Vec(y, 3), (V{10, 20, 30}));
    std::free(x);
    std::free(y);
    std::free(ov);

    // XY, 2 rows x 2 columns stored column by column
    double xy[] = {1, 2, 3, 4};
    // A null unit list is accepted; the copy-out returns rows * columns = 4.
    rtablexy_add("cols", 2, 2, xy, nullptr);
    int r, c;
    EXPECT_EQ(rtablexy_from_memory("cols", &r, &c, &ov, nullptr, 1), 4);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(Vec(ov, 4), (V{1, 2, 3, 4}));
    std::free(ov);

    // multi-line
    const char* lines[] = {"#head", "a b", "c"};
    rtable_multi_line_add("ml", lines, 3);
    int skip = 0;
    // With skip 0, the leading "#head" line is kept; each line and then the array itself must be
    // freed.
    char** ol = rtableml_from_memory("ml", &n, &skip, 1);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(ol[0], "#head");
    for (int i = 0; i < n; ++i) std::free(ol[i]);
    std::free(ol);

    // MD: curves of 2 and 1 points at 5 and 6
    int mp[] = {2, 1};
    double mx[] = {0, 1, 0}, mc[] = {5, 6}, mv[] = {7, 8, 9};
    // mx holds the x points of both curves back to back (2 + 1 = 3), mc holds one value per curve,
    // and the call returns the curve count, 2.
    rtablemd_add("md", 2, mp, mx, mc, mv, nullptr);
    double *ocv = nullptr;
    EXPECT_EQ(rtablemd_from_memory("md", &op, &oa, &ocv, &ov, nullptr, 1), 2);
    EXPECT_EQ(IVec(op, 2), (IV{2, 1}));
    EXPECT_EQ(Vec(ocv, 2), (V{5, 6}));
    EXPECT_EQ(Vec(ov, 3), (V{7, 8, 9}));
    std::free(op);
    std::free(oa);
    std::free(ocv);
    std::free(ov);

    // M3D: one part (z 100) of two slices (y 1, 2) with 1 and 2 points
    int pps[] = {1, 2}, spp[] = {2};
    double tx[] = {0, 0, 1}, ty[] = {1, 2}, tz[] = {100}, tv[] = {3, 4, 5};
    // pps gives the points per slice {1, 2} and spp the slices per part {2}, so tx and tv hold 1 +
    // 2 = 3 entries; the call is expected to return 2.
    rtablem3d_add("m3", 1, 2, pps, spp, tx, ty, tz, tv, nullptr);
    int p = 0, *opps = nullptr, *ospp = nullptr;
    EXPECT_EQ(rtablem3d_from_memory("m3", &p, &opps, &ospp, &x, &y, &z, &ov, nullptr, 1), 2);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(IVec(opps, 2), (IV{1, 2}));
    EXPECT_EQ(Vec(z, 1), (V{100}));
    EXPECT_EQ(Vec(ov, 3), (V{3, 4, 5}));
    for (void* q : {(void*)opps, (void*)ospp, (void*)x, (void*)y, (void*)z, (void*)ov}) std::free(q);
}

TEST_F(TableStore, ThreeAxesGivenApartComeBackApart) {
    // 2 x 1 x 3 points; the axes are packed into one n-D table and split again.
    double x[] = {0, 1}, y[] = {5}, z[] = {10, 20, 30}, v[] = {1, 2, 3, 4, 5, 6};
    // The 3-D form is stored as an n-D table: 2 + 1 + 3 = 6 packed axis values and 2 * 1 * 3 = 6
    // table values.
    rtable3d_add("cube", 2, 1, 3, x, y, z, v);
    int d = 0, *op = nullptr;
    double *oa = nullptr, *ov = nullptr;
    EXPECT_EQ(rtablend_from_memory("cube", &d, &op, &oa, &ov, nullptr, 1), 6);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(Vec(oa, 6), (V{0, 1, 5, 10, 20, 30}));
    for (void* q : {(void*)op, (void*)oa, (void*)ov}) std::free(q);

    int nx = 0, ny = 0, nz = 0;
    double *ox = nullptr, *oy = nullptr, *oz = nullptr;
    EXPECT_EQ(rtable3d_from_memory("cube", &nx, &ny, &nz, &ox, &oy, &oz, &ov, 1), 6);
    EXPECT_EQ((IV{nx, ny, nz}), (IV{2, 1, 3}));
    EXPECT_EQ(Vec(ox, 2), (V{0, 1}));
    EXPECT_EQ(Vec(oy, 1), (V{5}));
    EXPECT_EQ(Vec(oz, 3), (V{10, 20, 30}));
    EXPECT_EQ(Vec(ov, 6), (V{1, 2, 3, 4, 5, 6}));
    for (void* q : {(void*)ox, (void*)oy, (void*)oz, (void*)ov}) std::free(q);
}

TEST_F(TableStore, FirstRegistrationWinsAndSourcesStaySeparate) {
    double a[] = {1}, b[] = {2};
    // The copy registered this way is invisible both to the existence check and to the memory read
    // below.
    rtable0d_add2("t", 1, a, nullptr, 2);  // cached copy only
    EXPECT_EQ(rtable0d_exist("t"), 0);     // existence looks at compiled-in tables only
    int n;
    double* v;
    // On a miss the read returns -1, sets n to -1 and leaves the output pointer null.
    EXPECT_EQ(rtable0d_from_memory("t", &n, &v, 1), -1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(v, nullptr);
    rtable0d_add("t", 1, a);
    rtable0d_add("t", 1, b);  // second registration is never reached
    EXPECT_EQ(rtable0d_exist("t"), 1);
    ASSERT_EQ(rtable0d_from_memory("t", &n, &v, 1), 1);
    EXPECT_EQ(v[0], 1);
    std::free(v);
    EXPECT_EQ(Err(), "");  // a plain miss prints nothing
}

TEST_F(TableStore, NDimensionCheckOnCopyOut) {
    double x[] = {0, 1}, y[] = {5, 6};
    rtable1d_add("one", 2, x, y);
    int *p;
    double *a, *v;
    // For a 1-D table, a requested dimension of 0, -1 or 1 is accepted and overwritten with the
    // real one. Only a different positive value, 2 below, is refused with a message.
    for (int want : {0, -1, 1}) {
        int d = want;
        EXPECT_EQ(rtablend_from_memory("one", &d, &p, &a, &v, nullptr, 1), 2) << want;
        EXPECT_EQ(d, 1);
        std::free(p);
        std::free(a);
        std::free(v);
    }
    int d = 2;
    EXPECT_EQ(rtablend_from_memory("one", &d, &p, &a, &v, nullptr, 1), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Err(), "Table dimension does not correspond to requested value (2 and 1).\n");
    int dd = -5;
    // The existence check writes the table's dimension into dd whatever dd held before.
    EXPECT_EQ(rtablend_exist("one", &dd), 1);
    EXPECT_EQ(dd, 1);

    // A table without axes holds one value.
    double c[] = {42};
    // With no axes, the points, axes and units may all be null, and the table holds exactly one
    // value.
    rtablend_add("scalar", 0, nullptr, nullptr, c, nullptr);
    d = 0;
    EXPECT_EQ(rtablend_from_memory("scalar", &d, &p, &a, &v, nullptr, 1), 1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(v[0], 42);
    std::free(p);
    std::free(a);
    std::free(v);
}

TEST_F(TableStore, CircuitNameMarkerIsReplacedAtRegistration) {
    // The trailing underscore of the base name is dropped when "${circuit_name}" is replaced, and
    // only the replaced name is stored.
    ZelSetModelBaseName(sys, "Morvellan_", nullptr);
    double v[] = {1};
    rtable0d_add("${circuit_name}.data_X/p.data", 1, v);
    EXPECT_EQ(rtable0d_exist("Morvellan.data_X/p.data"), 1);
    EXPECT_EQ(rtable0d_exist("${circuit_name}.data_X/p.data"), 0);
}

TEST_F(TableStore, MultiLineSkipFlagAndTokens) {
    const char* lines[] = {"# a", "#b"};
    rtable_multi_line_add("c", lines, 2);
    // With skip set, lines beginning with '#' are dropped. Both lines here are dropped, so the
    // result is null and n is 0, yet the table still exists.
    int n = 7, skip = 1;
    EXPECT_EQ(rtableml_from_memory("c", &n, &skip, 1), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(rtableml_exist("c"), 1);

    int pts[] = {2};
    double ax[] = {0, 1}, val[] = {3, 4};
    rtablend_add("tok", 1, pts, ax, val, nullptr);
    const char* toks[] = {"soc", nullptr};
    // The token list ends with a null entry that is counted, giving 2. Code 0 gets a list, while
    // code 12 gets none.
    EXPECT_NE(rtable_add_tokens("tok", 0, toks, 2), nullptr);
    EXPECT_EQ(rtable_add_tokens("tok", 12, toks, 2), nullptr);  // no list for this code
    char** got = nullptr;
    // Each returned token is a separate allocation, and so is the array. The final entry comes
    // back as null.
    EXPECT_EQ(zel_get_table_tokens_from_memory("tok", &got, &n, 1), 1);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(got[0], "soc");
    EXPECT_EQ(got[1], nullptr);
    std::free(got[0]);
    std::free(got);
    // The same name read with a last argument of 2 finds no tokens and returns 0.
    EXPECT_EQ(zel_get_table_tokens_from_memory("tok", &got, &n, 2), 0);
}

TEST_F(TableStore, CleanerEmptiesListsAndIsRegisteredAgain) {
    double v[] = {1};
    rtable0d_add("a", 1, v);
    rtablexy_add("b", 1, 1, v, nullptr);
    // Running the end-of-run callbacks empties both the 0-D and the XY lists.
    ZelCallAtEnd(0);
    EXPECT_EQ(rtable0d_exist("a"), 0);
    EXPECT_EQ(rtablexy_exist("b"), 0);
    rtable0d_add("a", 1, v);  // registers the cleaner again
    EXPECT_EQ(rtable0d_exist("a"), 1);
    // A second call empties the list again, which shows that the new registration re-armed the
    // cleaner.
    ZelCallAtEnd(0);
    EXPECT_EQ(rtable0d_exist("a"), 0);
}

