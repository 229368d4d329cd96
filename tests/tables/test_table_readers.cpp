// Table-file readers: every format into the right arrays, counts and cache
// entries; the lookup order cache / file / compiled-in copy; the refusals.
#include <cstdlib>
#include <filesystem>

#include "test_table_fixture.h"

using namespace tabtest;
using V = std::vector<double>;
using IV = std::vector<int>;

namespace {

class TableReaders : public TableTest {
protected:
    struct Nd {
        int d = 0;
        int* p = nullptr;
        double* a = nullptr;
        double* v = nullptr;
        int r = 0;
        ~Nd() {
            std::free(p);
            std::free(a);
            std::free(v);
        }
        int total() const {
            int t = 1;
            for (int k = 0; k < d; ++k) t *= p[k];
            return t;
        }
        int axes() const {
            int t = 0;
            for (int k = 0; k < d; ++k) t += p[k];
            return t;
        }
    };
    void ReadNd(const std::string& name, Nd& nd, int d, const char* const* units = nullptr) {
        nd.d = d;
        nd.r = rtablend_(name.c_str(), &nd.d, &nd.p, &nd.a, &nd.v, units);
    }
    // A reading as expected: read when badLine is 0, else refused naming
    // that line of the file.
    static void ExpectReadOrLine(const std::string& got, const std::string& read, const std::string& name, int badLine,
                                 const char* what = "' cannot be read as data.\n") {
        EXPECT_EQ(got, badLine == 0 ? read : "fail");
        EXPECT_EQ(Err(), badLine == 0 ? "" : "\nLine " + std::to_string(badLine) + " of file '" + name + what);
    }
};

const char* kGrid2D =
    "# Table format: 2D\n"
    "# table_unit = V\n# axis1_unit = %\n# axis2_unit = degC\n"
    "# axis1_token = soc\n# axis2_token = T\n"
    "3 2\n0 50 100\n-10 25\n"
    "1 2 3\n4 5 6\n";

}  // namespace

TEST_F(TableReaders, GriddedTableIsReadCachedAndReported) {
    std::string name = Write("g.data", kGrid2D);
    Nd nd;
    ReadNd(name, nd, 0);
    ASSERT_EQ(nd.r, 1);
    EXPECT_EQ(nd.d, 2);
    EXPECT_EQ(IVec(nd.p, 2), (IV{3, 2}));
    EXPECT_EQ(Vec(nd.a, 5), (V{0, 50, 100, -10, 25}));
    EXPECT_EQ(Vec(nd.v, 6), (V{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Out(), "\nNumber of points read from file " + name + " : 3 x 2\n");
    // The cache entry holds the file's units and tokens.
    int d = 0, *p;
    double *a, *v;
    TableHeader* h = NewTableHeader();
    EXPECT_EQ(rtablend_from_memory(name.c_str(), &d, &p, &a, &v, h, 2), 6);
    ASSERT_EQ(h->nUnits, 3);
    EXPECT_STREQ(h->units[1], "%");
    ASSERT_EQ(h->nTokens, 3);
    EXPECT_STREQ(h->tokens[1], "T");
    FreeTableHeader(h);
    std::free(p);
    std::free(a);
    std::free(v);

    // 2-D form: x is the whole axis array, y a separate copy.
    int nx, ny;
    double *x, *y, *vals;
    EXPECT_EQ(rtable2d_(name.c_str(), &nx, &ny, &x, &y, &vals), 0);
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(Vec(x, 5), (V{0, 50, 100, -10, 25}));
    EXPECT_EQ(Vec(y, 2), (V{-10, 25}));
    std::free(x);
    std::free(y);
    std::free(vals);
}

TEST_F(TableReaders, DimensionRequests) {
    std::string g3 = Write("g3.data", "# Table format: 3D\n1 2 1\n0\n0 1\n7\n10 20\n");
    Nd a;
    ReadNd(g3, a, 0);
    EXPECT_EQ(a.r, 1);
    EXPECT_EQ(a.d, 3);
    EXPECT_EQ(Vec(a.v, 2), (V{10, 20}));

    int nx, ny, nz;
    double *x, *y, *z, *v;
    EXPECT_EQ(rtable3d_(g3.c_str(), &nx, &ny, &nz, &x, &y, &z, &v), 0);
    EXPECT_EQ(Vec(z, 1), (V{7}));
    for (double* q : {x, y, z, v}) std::free(q);

    int two = 2;
    Nd a2;
    ReadNd(g3, a2, two);
    EXPECT_EQ(a2.r, 0);
    EXPECT_NE(Err().find("\nTable dimension does not correspond to input value (3 and 2).\n"), std::string::npos);

    std::string bare = Write("bare.data", "2 2\n0 1\n0 1\n1 2 3 4\n");
    Nd b;
    ReadNd(bare, b, two);
    EXPECT_EQ(b.r, 1);
    EXPECT_EQ(Vec(b.v, 4), (V{1, 2, 3, 4}));
    // More axes than a table can have are refused before anything is read.
    ClearText();
    Nd nine;
    ReadNd(Write("bare9.data", "2 2\n"), nine, 9);
    EXPECT_EQ(nine.r, 0);
    EXPECT_EQ(Err(), "\nTable dimension does not correspond to input value (8 and 9).\n");
    ClearText();
    Nd c;
    ReadNd(bare + "x", c, 0);  // no file, nothing compiled in
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(Err(), "\nImpossible to open file '" + bare + "x'.\n");
    std::string nofmt = Write("nofmt.data", "2 2\n");
    ClearText();
    Nd e;
    ReadNd(nofmt, e, 0);
    EXPECT_EQ(e.r, 0);
    EXPECT_EQ(Err(), "\nUnable to detect the dimension of the table in file '" + nofmt + "'.\n");

    // Up to eight axes, axis 1 varying fastest: 2 points on axes 1 and 8,
    // one on the others; the values are 1..4.
    std::string g8 = Write("g8.data", "# Table format: 8D\n2 1 1 1 1 1 1 2\n0 1\n0\n0\n0\n0\n0\n0\n5 6\n1 2 3 4\n");
    Nd e8;
    ReadNd(g8, e8, 0);
    ASSERT_EQ(e8.r, 1);
    EXPECT_EQ(e8.d, 8);
    EXPECT_EQ(e8.axes(), 10);
    EXPECT_EQ(e8.total(), 4);
    EXPECT_EQ(Vec(e8.a + 8, 2), (V{5, 6}));
    EXPECT_EQ(Vec(e8.v, 4), (V{1, 2, 3, 4}));
    EXPECT_EQ(Out().substr(Out().rfind("\nNumber")), "\nNumber of points read from file " + g8 + " : 2 x 1 x 1 x 1 x 1 x 1 x 1 x 2\n");

    // A 1-D request goes through the pair reader.
    std::string one = Write("one.data", "# Table format: 1D\n0 5\n1 6\n2 7\n");
    Nd o;
    ReadNd(one, o, 0);
    EXPECT_EQ(o.r, 1);
    EXPECT_EQ(o.d, 1);
    EXPECT_EQ(IVec(o.p, 1), (IV{3}));
    EXPECT_EQ(Vec(o.v, 3), (V{5, 6, 7}));
}

TEST_F(TableReaders, GriddedTableRefusals) {
    struct Case {
        const char* text;
        const char* message;  // with %s for the file name
    } cases[] = {
        {"# Table format: 2D\n3 0\n", "\nThe number of points for axis 2 is negative.\n"},
        {"# Table format: 2D\n-3 2\n", "\nThe number of points for axis 1 is negative.\n"},
        {"# Table format: 2D\n65536 65536\n",
         "The total number of points (more than 2147483647) in '%s' will reach machine limits.\n"},
        {"# Table format: 2D\n3\n", "\nCannot read file '%s'.\n"},
        {"# Table format: 2D\n2 2\n0 1\n0\n", "\nCannot read x values from file '%s'.\n"},
        {"# Table format: 2D\n2 2\n0 1\n0 1\n1 2 3\n", "\nCannot read u values from file '%s'.\n"},
        {"# Table format: T1D\n", "\nThe file '%s' seems to be a 'T1D' table whereas '2D' is expected.\n"},
    };
    for (const Case& c : cases) {
        std::string name = Write("bad.data", c.text);
        ClearText();
        Nd nd;
        ReadNd(name, nd, 0);
        EXPECT_EQ(nd.r, 0) << c.text;
        EXPECT_EQ(nd.p, nullptr);
        EXPECT_EQ(nd.a, nullptr);
        std::string msg = c.message;
        if (size_t at = msg.find("%s"); at != std::string::npos) msg.replace(at, 2, name);
        EXPECT_EQ(Err(), msg) << c.text;
        // A refused file leaves nothing in the cache.
        int d = 0, *p;
        double *a, *v;
        EXPECT_EQ(rtablend_from_memory(name.c_str(), &d, &p, &a, &v, nullptr, 2), -1);
    }
}

TEST_F(TableReaders, LookupOrderCacheFileCompiledIn) {
    // A cached table serves after its file is deleted.
    std::string name = Write("c.data", "# Table format: 1D\n0 1\n1 2\n");
    int n;
    double *x, *y;
    rtable1d_(name.c_str(), &n, &x, &y);
    ASSERT_EQ(n, 2);
    std::free(x);
    std::free(y);
    std::filesystem::remove(name);
    ClearText();
    rtable1d_(name.c_str(), &n, &x, &y);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Vec(y, 2), (V{1, 2}));
    EXPECT_EQ(Out(), "");  // not read again
    std::free(x);
    std::free(y);

    // A file on disk takes precedence over the compiled-in copy.
    double cx[] = {0, 1}, cy[] = {100, 200};
    std::string disk = Write("d.data", "# Table format: 1D\n0 1\n1 2\n");
    rtable1d_add(disk.c_str(), 2, cx, cy);
    rtable1d_(disk.c_str(), &n, &x, &y);
    EXPECT_EQ(Vec(y, 2), (V{1, 2}));
    std::free(x);
    std::free(y);

    // A missing file with a compiled-in copy succeeds silently.
    std::string missing = (dir / "missing.data").string();
    rtable1d_add(missing.c_str(), 2, cx, cy);
    ClearText();
    rtable1d_(missing.c_str(), &n, &x, &y);
    EXPECT_EQ(Vec(y, 2), (V{100, 200}));
    EXPECT_EQ(Err(), "");
    std::free(x);
    std::free(y);

    // A bad header fails even when a compiled-in copy exists.
    std::string bad = Write("b.data", "# axis1_unit = m\n0 1\n");
    rtable1d_add(bad.c_str(), 2, cx, cy);
    ClearText();
    rtable1d_(bad.c_str(), &n, &x, &y);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(x, nullptr);
    EXPECT_NE(Err().find("\nCheck header of file '" + bad + "'.\n"), std::string::npos);

    // With caching off nothing is stored.
    int off = 0, on = 1;
    rtableStoreToCache_(&off);
    std::string nc = Write("nc.data", "0 1\n");
    rtable1d_(nc.c_str(), &n, &x, &y);
    EXPECT_EQ(n, 1);
    std::free(x);
    std::free(y);
    EXPECT_EQ(rtable1d_from_memory(nc.c_str(), &n, &x, &y, nullptr, 2), -1);
    rtableStoreToCache_(&on);
}

TEST_F(TableReaders, PairReaderRefusals) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"# Table format: 1D\n# 3 columns\n0 1\n", "\nFile '%s' contains more than 2 columns.\n"},
        {"# Table format: 1D\n", "\nFile '%s' is empty?\n"},
        {"# Table format: 1D\nabc\n", "\nFile '%s' has no data.\n"},
        {"# Table format: 2D\n0 1\n", "\nThe file '%s' seems to be a '2D' table whereas '1D' is expected.\n"},
    };
    for (const Case& c : cases) {
        std::string name = Write("p.data", c.text);
        ClearText();
        int n = 5;
        double *x = nullptr, *y = nullptr;
        EXPECT_EQ(rtable1d_(name.c_str(), &n, &x, &y), 0);
        EXPECT_EQ(n, -1) << c.text;
        EXPECT_EQ(x, nullptr);
        std::string msg = c.message;
        msg.replace(msg.find("%s"), 2, name);
        EXPECT_EQ(Err(), msg);
    }
    // Pairs end at text that only text follows; "d" exponents and CR LF are read.
    std::string name = Write("q.data", "# 2 columns\r\n0 1.5d1\r\n2 3E-1\r\nend\r\n");
    int n;
    double *x, *y;
    rtable1d_(name.c_str(), &n, &x, &y);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Vec(y, 2), (V{15, 0.3}));
    EXPECT_EQ(Out(), "\nNumber of x-y pairs read from file " + name + " : 2\n\n");
    std::free(x);
    std::free(y);
}

TEST_F(TableReaders, CurveFamilies) {
    // Curves of 3, 4 and 2 points.
    std::string t1 = Write("t1.data",
                           "# Table format: T1D\n"
                           "10 3\n0 1\n1 2\n2 3\n"
                           "20 4.0\n0 4\n1 5\n2 6\n3 7\n"
                           "30 2\n0 8\n1 9\n");
    int* p;
    double *x, *c, *v;
    ASSERT_EQ(rtablemd_(t1.c_str(), &p, &x, &c, &v, nullptr), 3);
    EXPECT_EQ(IVec(p, 3), (IV{3, 4, 2}));
    EXPECT_EQ(Vec(c, 3), (V{10, 20, 30}));
    EXPECT_EQ(Vec(x, 9), (V{0, 1, 2, 0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(Vec(v, 9), (V{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (void* q : {(void*)p, (void*)x, (void*)c, (void*)v}) std::free(q);
    int cached = rtablemd_from_memory(t1.c_str(), &p, &x, &c, &v, nullptr, 2);
    EXPECT_EQ(cached, 3);
    for (void* q : {(void*)p, (void*)x, (void*)c, (void*)v}) std::free(q);

    std::string t3 = Write("t3.data",
                           "# Table format: T3D\n"
                           "100 2\n 1 2\n0 1\n1 2\n 2 1\n0 3\n"
                           "200 1\n 5 1\n0 4\n");
    int parts, *pps, *spp;
    double *y, *z;
    ASSERT_EQ(rtablem3d_(t3.c_str(), &parts, &pps, &spp, &x, &y, &z, &v, nullptr), 3);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(IVec(pps, 3), (IV{2, 1, 1}));
    EXPECT_EQ(IVec(spp, 2), (IV{2, 1}));
    EXPECT_EQ(Vec(y, 3), (V{1, 2, 5}));
    EXPECT_EQ(Vec(z, 2), (V{100, 200}));
    EXPECT_EQ(Vec(v, 4), (V{1, 2, 3, 4}));
    EXPECT_EQ(Out(), "\nNumber of points read from file " + t3 +
                         " :\n    4 x points\n    3 y points\n    2 z points\n\n");
    for (void* q : {(void*)pps, (void*)spp, (void*)x, (void*)y, (void*)z, (void*)v}) std::free(q);
}

TEST_F(TableReaders, CurveFamilyRefusals) {
    struct Case {
        bool t3;
        const char* text;
        const char* message;
    } cases[] = {
        {false, "# Table format: 1D\n0 1\n", "\nThe file '%s' seems to be a '1D' table whereas 'T1D' is expected.\n"},
        {false, "10 0\n", "\nThe number of points for slice 1 is negative.\n"},
        {false, "10 2\n0 1\n1 2\n20 3\n0 1\n", "\nCurve 2 of file '%s' ends before its 3 points.\n"},
        {false, "10 3000000000\n", "The total number of points (more than 2147483647) in '%s' will reach machine limits.\n"},
        {false, "", "\nFile '%s' is empty?\n"},
        {true, "100 0\n", "\nThe number of slices for T1D part 1 is negative.\n"},
        {true, "100 2\n1 1\n0 1\n2 -1\n", "\nThe number of points for slice 2 (slice 2 in T1D part 1) is negative.\n"},
        {true, "100 2\n1 1\n0 1\n", "\nT1D part 1 of file '%s' ends before its 2 slices.\n"},
        {true, "100 1\n1 2\n0 1\n", "\nCurve 1 of file '%s' ends before its 2 points.\n"},
        {true, "100 3e9\n", "The total number of points (more than 2147483647) in '%s' will reach machine limits.\n"},
        {true, "100 1\n1 3e9\n", "The total number of points (more than 2147483647) in '%s' will reach machine limits.\n"},
    };
    for (const Case& c : cases) {
        std::string name = Write(c.t3 ? "bad3.data" : "bad1.data", c.text);
        ClearText();
        int *p = nullptr, *spp = nullptr, parts = 0;
        double *x = nullptr, *cv = nullptr, *v = nullptr, *y = nullptr, *z = nullptr;
        int r = c.t3 ? rtablem3d_(name.c_str(), &parts, &p, &spp, &x, &y, &z, &v, nullptr)
                     : rtablemd_(name.c_str(), &p, &x, &cv, &v, nullptr);
        EXPECT_EQ(r, -1) << c.text;
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(x, nullptr);
        std::string msg = c.message;
        if (size_t at = msg.find("%s"); at != std::string::npos) msg.replace(at, 2, name);
        EXPECT_EQ(Err(), msg) << c.text;
    }
    // A damaged value inside a curve does not end it: its line is named,
    // in a T1D curve, in a T3D curve and in a T3D slice head.
    const std::string damaged[] = {"2,5", "2e", "1e400", std::string("2") + '\0', "1.5.2", "inf", "--2"};
    for (const std::string& bad : damaged) {
        struct Place {
            bool t3;
            std::string text;
            int line;
        } places[] = {
            {false, "# Table format: T1D\n5 2\n0 " + bad + "\n1 2\n", 3},
            {true, "# Table format: T3D\n100 1\n1 2\n0 1\n1 " + bad + "\n", 5},
            {true, "# Table format: T3D\n100 2\n1 1\n0 1\n" + bad + " 1\n0 1\n", 5},
        };
        for (const Place& at : places) {
            SCOPED_TRACE(at.text);
            const std::string name = Write(at.t3 ? "damaged3.data" : "damaged1.data", at.text);
            ClearText();
            int *p = nullptr, *spp = nullptr, parts = 0;
            double *x = nullptr, *cv = nullptr, *v = nullptr, *y = nullptr, *z = nullptr;
            EXPECT_EQ(at.t3 ? rtablem3d_(name.c_str(), &parts, &p, &spp, &x, &y, &z, &v, nullptr)
                            : rtablemd_(name.c_str(), &p, &x, &cv, &v, nullptr),
                      -1);
            EXPECT_EQ(Err(), "\nLine " + std::to_string(at.line) + " of file '" + name + "' cannot be read as data.\n");
        }
    }
}

TEST_F(TableReaders, ColumnsWithSeparators) {
    std::string name = Write("xy.data",
                             "# Table format: XY\n"
                             "1,2,3\n"
                             "a line of text\n"
                             "4\t5, 6\n");
    int r, c;
    double* v;
    ASSERT_EQ(rtablexy_(name.c_str(), &r, &c, &v, ",", nullptr), 1);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(Vec(v, 6), (V{1, 4, 2, 5, 3, 6}));  // column by column
    EXPECT_EQ(Out(), "Read 2 rows and 3 columns from file " + name + ".\n");
    std::free(v);

    // Without the separator the comma stops each row after its first number,
    // so rows are short... of equal length here; a row shorter than the
    // widest is refused.
    std::string shortRow = Write("xs.data", "1 2 3\n4 5\n");
    ClearText();
    EXPECT_EQ(rtablexy_(shortRow.c_str(), &r, &c, &v, nullptr, nullptr), 0);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(Err(), "\nRow 2 of file '" + shortRow + "' holds 2 values whereas 3 columns are expected.\n");
}

TEST_F(TableReaders, ListsAndLines) {
    std::string zero = Write("z.data", "# Table format: 0D\n1.5 first\n  2.5\n3e2\nend\n4\n");
    int n;
    double* v;
    EXPECT_EQ(rtable0d_(zero.c_str(), &n, &v), 0);
    EXPECT_EQ(Vec(v, n), (V{1.5, 2.5, 300}));
    std::free(v);

    std::string ml = Write("m.txt", "  # head\n\nline one \r\n   line two\n");
    int skip = 0;
    char** lines = rtableml_(ml.c_str(), &n, &skip);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(lines[0], "# head");
    EXPECT_STREQ(lines[1], "line one ");
    EXPECT_STREQ(lines[2], "line two");
    for (int i = 0; i < n; ++i) std::free(lines[i]);
    std::free(lines);
    // Served from the cache, with and without comments.
    std::filesystem::remove(ml);
    skip = 1;
    lines = rtableml_(ml.c_str(), &n, &skip);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(lines[0], "line one ");
    for (int i = 0; i < n; ++i) std::free(lines[i]);
    std::free(lines);

    std::string comments = Write("c.txt", "# only\n#comments\n");
    ClearText();
    EXPECT_EQ(rtableml_(comments.c_str(), &n, &skip), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Err(), "\nThe file '" + comments + "' is empty.\n");

    ClearText();
    EXPECT_EQ(rtableml_quiet("/no/such/lines", &n, &skip, 0), nullptr);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(rtableml_("/no/such/lines", &n, &skip), nullptr);
    EXPECT_EQ(Err(), "\nImpossible to open file '/no/such/lines'.\n");
}

namespace {

// Everything a reader hands back, written out as text ("fail" on failure),
// so that the readers of all kinds can share one table of cases.
std::string Join(const char* tag, const double* p, int n) {
    std::string s = tag;
    for (int i = 0; i < n; ++i) s += " " + std::to_string(p[i]);
    return s + ";";
}
std::string JoinI(const char* tag, const int* p, int n) {
    std::string s = tag;
    for (int i = 0; i < n; ++i) s += " " + std::to_string(p[i]);
    return s + ";";
}

std::string Read0D(const std::string& name) {
    int n;
    double* v;
    rtable0d_(name.c_str(), &n, &v);
    if (n < 0) return "fail";
    std::string s = Join("v", v, n);
    std::free(v);
    return s;
}
std::string Read1D(const std::string& name) {
    int n;
    double *x, *y;
    rtable1d_(name.c_str(), &n, &x, &y);
    if (n < 0) return "fail";
    std::string s = Join("x", x, n) + Join("y", y, n);
    std::free(x);
    std::free(y);
    return s;
}
std::string Read2D(const std::string& name) {
    int nx, ny;
    double *x, *y, *v;
    if (rtable2d_(name.c_str(), &nx, &ny, &x, &y, &v) != 0) return "fail";
    std::string s = Join("x", x, nx) + Join("y", y, ny) + Join("v", v, nx * ny);
    for (double* q : {x, y, v}) std::free(q);
    return s;
}
std::string Read3D(const std::string& name) {
    int nx, ny, nz;
    double *x, *y, *z, *v;
    if (rtable3d_(name.c_str(), &nx, &ny, &nz, &x, &y, &z, &v) != 0) return "fail";
    std::string s = Join("x", x, nx) + Join("y", y, ny) + Join("z", z, nz) + Join("v", v, nx * ny * nz);
    for (double* q : {x, y, z, v}) std::free(q);
    return s;
}
std::string ReadT1D(const std::string& name) {
    int* p;
    double *x, *c, *v;
    int m = rtablemd_(name.c_str(), &p, &x, &c, &v, nullptr);
    if (m < 0) return "fail";
    int total = 0;
    for (int i = 0; i < m; ++i) total += p[i];
    std::string s = JoinI("p", p, m) + Join("x", x, total) + Join("c", c, m) + Join("v", v, total);
    for (void* q : {(void*)p, (void*)x, (void*)c, (void*)v}) std::free(q);
    return s;
}
std::string ReadT3D(const std::string& name) {
    int parts, *pps, *spp;
    double *x, *y, *z, *v;
    int s = rtablem3d_(name.c_str(), &parts, &pps, &spp, &x, &y, &z, &v, nullptr);
    if (s < 0) return "fail";
    int total = 0;
    for (int i = 0; i < s; ++i) total += pps[i];
    std::string out = JoinI("pps", pps, s) + JoinI("spp", spp, parts) + Join("x", x, total) + Join("y", y, s) +
                      Join("z", z, parts) + Join("v", v, total);
    for (void* q : {(void*)pps, (void*)spp, (void*)x, (void*)y, (void*)z, (void*)v}) std::free(q);
    return out;
}
std::string ReadXYWith(const std::string& name, const char* separators) {
    int r, c;
    double* v;
    if (!rtablexy_(name.c_str(), &r, &c, &v, separators, nullptr)) return "fail";
    std::string s = JoinI("rc", &r, 1) + JoinI("", &c, 1) + Join("v", v, r * c);
    std::free(v);
    return s;
}
std::string ReadXY(const std::string& name) { return ReadXYWith(name, nullptr); }
std::string ReadML(const std::string& name) {
    int n, skip = 0;
    char** l = rtableml_(name.c_str(), &n, &skip);
    if (!l) return "fail";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += std::string(l[i]) + "|";
        std::free(l[i]);
    }
    std::free(l);
    return s;
}

// One small table of every kind, with a compiled-in copy that differs from it.
struct Kind {
    const char* label;
    const char* text;  // data section (after the format line)
    const char* format;
    std::string (*read)(const std::string&);
    void (*compiledIn)(const char* name);
};
const Kind kKinds[] = {
    {"0D", "1\n2\n", "0D", Read0D, [](const char* n) {
         double v[] = {9};
         rtable0d_add(n, 1, v);
     }},
    {"1D", "0 1\n1 2\n", "1D", Read1D, [](const char* n) {
         double x[] = {0}, y[] = {9};
         rtable1d_add(n, 1, x, y);
     }},
    {"2D", "2 1\n0 1\n5\n3 4\n", "2D", Read2D, [](const char* n) {
         double x[] = {0}, y[] = {0}, v[] = {9};
         rtable2d_add(n, 1, 1, x, y, v);
     }},
    {"T1D", "10 2\n0 1\n1 2\n20 1\n0 3\n", "T1D", ReadT1D, [](const char* n) {
         int p[] = {1};
         double x[] = {0}, c[] = {0}, v[] = {9};
         rtablemd_add(n, 1, p, x, c, v, nullptr);
     }},
    {"T3D", "100 1\n1 2\n0 1\n1 2\n", "T3D", ReadT3D, [](const char* n) {
         int pps[] = {1}, spp[] = {1};
         double x[] = {0}, y[] = {0}, z[] = {0}, v[] = {9};
         rtablem3d_add(n, 1, 1, pps, spp, x, y, z, v, nullptr);
     }},
    {"XY", "1 2\n3 4\n", "XY", ReadXY, [](const char* n) {
         double v[] = {9};
         rtablexy_add(n, 1, 1, v, nullptr);
     }},
    {"ML", "line one\nline two\n", "MULTILINES", ReadML, [](const char* n) {
         const char* l[] = {"nine"};
         rtable_multi_line_add(n, l, 1);
     }},
};

}  // namespace

TEST_F(TableReaders, EveryKindFollowsTheLookupOrder) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.label);
        const std::string text = std::string("# Table format: ") + k.format + "\n" + k.text;
        // A file on disk takes precedence over the compiled-in copy, and is cached.
        std::string name = Write(std::string("k") + k.label, text);
        k.compiledIn(name.c_str());
        ClearText();
        std::string first = k.read(name);
        EXPECT_NE(first, "fail") << Err();
        EXPECT_EQ(first.find("9.0"), std::string::npos) << first;  // not the compiled-in copy
        EXPECT_EQ(first.find("nine"), std::string::npos);
        // The cached copy serves after the file is deleted, without reading it again.
        std::filesystem::remove(name);
        ClearText();
        EXPECT_EQ(k.read(name), first);
        EXPECT_EQ(Out(), "");
        EXPECT_EQ(Err(), "");

        // A missing file with a compiled-in copy succeeds silently.
        std::string missing = (dir / (std::string("missing") + k.label)).string();
        k.compiledIn(missing.c_str());
        ClearText();
        std::string served = k.read(missing);
        EXPECT_TRUE(served.find("9.0") != std::string::npos || served.find("nine") != std::string::npos)
            << served;
        EXPECT_EQ(Err(), "");

        // Neither a file nor a compiled-in copy: reported.
        std::string none = (dir / (std::string("none") + k.label)).string();
        ClearText();
        EXPECT_EQ(k.read(none), "fail");
        EXPECT_EQ(Err(), "\nImpossible to open file '" + none + "'.\n");

        // A bad header fails even when a compiled-in copy exists (the
        // multi-line reader reads no header).
        if (std::string(k.label) == "ML") continue;
        std::string bad = Write(std::string("bad") + k.label, std::string("# axis1_unit = m\n") + k.text);
        k.compiledIn(bad.c_str());
        ClearText();
        EXPECT_EQ(k.read(bad), "fail");
        EXPECT_NE(Err().find("\nCheck header of file '" + bad + "'.\n"), std::string::npos) << Err();
    }
}


namespace {

// A small table of each kind that ends its data where a pair or a head cannot
// be read: its data lines, and the data line after which a damaged line goes
// in the middle (between two rows, curves or parts).
struct Family {
    const char* label;
    const char* format;
    std::vector<std::string> lines;
    size_t middle;
    std::string (*read)(const std::string&);
};

const Family kFamilies[] = {
    {"1D", "1D", {"0 10", "1 11", "2 12", "3 13"}, 2, Read1D},
    {"T1D", "T1D", {"10 2", "0 1", "1 2", "20 2", "0 3", "1 4"}, 3, ReadT1D},
    {"T3D", "T3D", {"100 1", "1 2", "0 1", "1 2", "200 1", "5 1", "0 4"}, 4, ReadT3D},
};

std::string Joined(const std::string& head, const std::vector<std::string>& lines) {
    std::string s = head;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace

// A line that cannot be read in the middle of the data would cut the table
// there: the file is refused, naming it and the line.  The same text after
// the last row is a trailer and the table is read whole; a row that is cut
// short or damaged (a number followed by a comma, a NUL byte glued to a
// number) is refused also at the end.
TEST_F(TableReaders, DamagedLineRefusesTheFileUnlessOnlyTextFollows) {
    struct Damage {
        const char* label;
        std::string line;
        bool trailerRead;  // as the last line: table read whole (else refused)
    };
    const Damage damages[] = {
        {"NUL byte", std::string(1, '\0'), true},
        {"word", "word", true},
        {"comment line", "# comment 1", true},
        {"comment line with numbers", "# written 2024 05 17", true},
        {"word between numbers", "total 12 rows", true},
        {"decimal comma", "2,5 12,5", false},
        {"number and word", "4 end", false},
        {"number glued to a NUL", std::string("4 14") + '\0', false},
        {"number beyond a double", "4 1e400", false},
        {"infinity as y", "4 inf", false},
        {"signed infinity as x", "-inf 14", false},
        {"spelt-out infinity", "Infinity", false},
        {"NaN as y", "4 NaN", false},
        {"nan as x", "nan 14", false},
        {"doubled minus", "--2 14", false},
        {"plus minus", "+-2 14", false},
        {"minus plus", "-+2 14", false},
        {"lone minus", "- 14", false},
        {"lone point", ". 14", false},
        {"typographic minus", "\xE2\x88\x92" "2 14", false},
        {"word that begins with inf", "info 3 done", true},
        {"sign before a word", "-> end", true},
        // Text lines that begin with signs or a point: bullets, rules of
        // dashes, "--" remarks.  Signs alone are damaged only on a line of
        // numbers, split from the number they belong to.
        {"dash bullet", "- note", true},
        {"doubled-dash remark", "-- comment", true},
        {"plus bullet", "+ note", true},
        {"dash bullet holding a number", "- 5 points", true},
        {"rule of dashes", "-----", true},
        {"spaced rule", "- - -", true},
        {"point alone", ".", true},
        {"rule around a word", "----- end -----", true},
        {"typographic minus bullet", "\xE2\x88\x92 note", true},
        {"doubled minus split from a number", "-- 2", false},
        {"minus split from both numbers", "- 4 - 14", false},
        // Infinities and NaNs as other programs print them.
        {"Windows infinity as y", "4 1.#INF", false},
        {"Windows indefinite as x", "-1.#IND 14", false},
        {"Windows quiet NaN as y", "4 1.#QNAN", false},
        {"Windows infinity with digits as y", "4 1.#INF00", false},
        {"NaN with a payload as x", "NaN(123) 14", false},
        {"nan with a hex payload as y", "4 nan(0x1)", false},
        {"NA, infinity sign and Arabic-Indic digits are words", "NA \xE2\x88\x9E \xD9\xA3", true},
    };
    int file = 0;  // a name per file: a table read whole is kept in the store
    for (const Family& f : kFamilies) {
        const std::string head = std::string("# Table format: ") + f.format + "\n";
        const std::string whole = f.read(Write(std::string("clean") + f.label, Joined(head, f.lines)));
        ASSERT_NE(whole, "fail") << Err();
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(f.label) + ", " + d.label);
            // In the middle: data line f.middle + 1, file line f.middle + 2.
            std::vector<std::string> lines = f.lines;
            lines.insert(lines.begin() + static_cast<long>(f.middle), d.line);
            std::string name = Write("mid" + std::to_string(++file), Joined(head, lines));
            ClearText();
            EXPECT_EQ(f.read(name), "fail");
            EXPECT_EQ(Err(), "\nLine " + std::to_string(f.middle + 2) + " of file '" + name +
                                 "' cannot be read as data.\n");
            // A refused file leaves nothing in the cache.
            ClearText();
            EXPECT_EQ(f.read(name), "fail");
            EXPECT_NE(Err(), "");

            lines = f.lines;
            lines.push_back(d.line);
            name = Write("end" + std::to_string(++file), Joined(head, lines));
            ClearText();
            if (d.trailerRead) {
                EXPECT_EQ(f.read(name), whole);
                EXPECT_EQ(Err(), "");
            } else {
                EXPECT_EQ(f.read(name), "fail");
                EXPECT_EQ(Err(), "\nLine " + std::to_string(f.lines.size() + 2) + " of file '" + name +
                                     "' cannot be read as data.\n");
            }
        }
    }
    // A pair cut by the end of the file (a file cut short).
    const std::string cut = Write("cut.data", "0 10\n1 11\n2");
    ClearText();
    EXPECT_EQ(Read1D(cut), "fail");
    EXPECT_EQ(Err(), "\nLine 3 of file '" + cut + "' cannot be read as data.\n");
    // Pairs after a damaged token on the same line are data too.
    const std::string oneLine = Write("line.data", "0 10 1 11 x 2 12 3 13");
    ClearText();
    EXPECT_EQ(Read1D(oneLine), "fail");
    EXPECT_EQ(Err(), "\nLine 1 of file '" + oneLine + "' cannot be read as data.\n");

    // Gridded tables: counts, axes and values are whole numbers.  A token
    // that reads only in part (two points, a decimal comma, an exponent
    // without digits, a glued minus) refuses the file, where reading its
    // start would change a value or split it in two and move every later
    // value one place.
    const std::string grid = "# Table format: 2D\n";
    const std::string cleanGrid = "x 0.000000 1.000000;y 0.000000 1.000000;v 1.000000 2.000000 3.000000 4.000000;";
    ASSERT_EQ(Read2D(Write("grid.data", grid + "2 2\n0 1\n0 1\n1 2 3 4\n")), cleanGrid) << Err();
    struct Grid {
        const char* label;
        std::string text;
        int badLine;  // 0: read whole
        std::string (*read)(const std::string&);
        bool leftover = false;  // numbers after the counted data
    };
    const Grid grids[] = {
        {"2-D, two points in the last value", grid + "2 2\n0 1\n0 1\n1 2 3 4.5.3\n", 5, Read2D},
        {"2-D, decimal comma in the last value", grid + "2 2\n0 1\n0 1\n1 2 3 4,5\n", 5, Read2D},
        {"2-D, exponent without digits in the last value", grid + "2 2\n0 1\n0 1\n1 2 3 4e\n", 5, Read2D},
        {"2-D, two points in the last value, a spare value after it", grid + "2 2\n0 1\n0 1\n1 2 3 4.5.3 7\n", 5,
         Read2D},
        {"2-D, two points in the second value", grid + "2 2\n0 1\n0 1\n1 2.5.3 4 5\n", 5, Read2D},
        {"2-D, minus glued in the second value", grid + "2 2\n0 1\n0 1\n1 2-3 4 5\n", 5, Read2D},
        {"2-D, two points in an axis", grid + "2 2\n0 1.5.2\n0 1\n1 2 3 4\n", 3, Read2D},
        {"2-D, count written as a real", grid + "2 2.0\n0 1\n0 1\n1 2 3 4\n", 2, Read2D},
        {"2-D, numbered comment after the values", grid + "2 2\n0 1\n0 1\n1 2 3 4 # written 2024 05 17\n", 0,
         Read2D},
        {"2-D, value beyond a double", grid + "2 2\n0 1\n0 1\n1 2 3 1e400\n", 5, Read2D},
        {"2-D, infinity as a value", grid + "2 2\n0 1\n0 1\n1 2 3 inf\n", 5, Read2D},
        {"2-D, NaN in an axis", grid + "2 2\n0 NaN\n0 1\n1 2 3 4\n", 3, Read2D},
        {"2-D, typographic minus in a value", grid + "2 2\n0 1\n0 1\n1 2 \xE2\x88\x92" "3 4\n", 5, Read2D},
        {"2-D, doubled minus in an axis", grid + "2 2\n0 1\n--0 1\n1 2 3 4\n", 4, Read2D},
        // Counts that do not match the data: the numbers left over name
        // their line.
        {"2-D, a count one short", grid + "3 2\n0 1 2 3\n10 20\n1 2 3 4 5 6 7 8\n", 5, Read2D, true},
        {"2-D, a spare value on a line of its own", grid + "2 2\n0 1\n0 1\n1 2 3 4\n\n5\n", 7, Read2D, true},
        {"2-D, numbers after a line of text", grid + "2 2\n0 1\n0 1\n1 2 3 4\nend\n# note\n5 6\n", 8, Read2D,
         true},
        {"3-D, a value left over", "# Table format: 3D\n2 1 2\n0 1\n5\n0 1\n1 2 3 4\n9\n", 7, Read3D, true},
        {"2-D, text holding a number after the values", grid + "2 2\n0 1\n0 1\n1 2 3 4\nrevised in 2024\n", 0,
         Read2D},
        {"2-D, comments after the values", grid + "2 2\n0 1\n0 1\n1 2 3 4\n# spare 5 6\n#\n", 0, Read2D},
        {"3-D, decimal comma in the third axis", "# Table format: 3D\n2 1 2\n0 1\n5\n0 1,5\n1 2 3 4\n", 5, Read3D},
        // Text lines that begin with signs or a point, and a trailer of two
        // lines each holding one number, are text.
        {"2-D, text lines beginning with signs after the values",
         grid + "2 2\n0 1\n0 1\n1 2 3 4\n- note\n-- checked\n+ note\n- 5 points\n-----\n- - -\n.\n"
                "----- end -----\n\xE2\x88\x92 note\n",
         0, Read2D},
        {"2-D, two trailer lines each holding one number", grid + "2 2\n0 1\n0 1\n1 2 3 4\ngrid of 5\n7 points removed\n",
         0, Read2D},
        {"2-D, minus split from a value", grid + "2 2\n0 1\n0 1\n1 2 - 3 4\n", 5, Read2D},
        {"2-D, minus split from a number after text", grid + "2 2\n0 1\n0 1\n1 2 3 4\nend\n- 14\n", 7, Read2D, true},
        {"2-D, a number on a line of its own after text", grid + "2 2\n0 1\n0 1\n1 2 3 4\nend\n5\n", 7, Read2D,
         true},
        {"2-D, numbers on lines of their own after text", grid + "2 2\n0 1\n0 1\n1 2 3 4\nend\n5\n6\n", 7,
         Read2D, true},
        {"2-D, Windows infinity as the last value", grid + "2 2\n0 1\n0 1\n1 2 3 1.#INF\n", 5, Read2D},
        {"2-D, Windows indefinite in an axis", grid + "2 2\n-1.#IND 1\n0 1\n1 2 3 4\n", 3, Read2D},
        {"2-D, NaN with a payload in an axis", grid + "2 2\n0 nan(1)\n0 1\n1 2 3 4\n", 3, Read2D},
        {"3-D, Windows quiet NaN as the last value", "# Table format: 3D\n2 1 2\n0 1\n5\n0 1\n1 2 3 1.#QNAN\n", 6,
         Read3D},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.label);
        const std::string name = Write("grid" + std::to_string(++file), g.text);
        ClearText();
        if (g.badLine == 0) {
            EXPECT_EQ(g.read(name), cleanGrid);
            EXPECT_EQ(Err(), "");
            continue;
        }
        EXPECT_EQ(g.read(name), "fail");
        EXPECT_EQ(Err(), "\nLine " + std::to_string(g.badLine) + " of file '" + name +
                             (g.leftover ? "' holds numbers after the counted data.\n" : "' cannot be read as data.\n"));
        int d = 0, *p;
        double *a, *v;
        EXPECT_EQ(rtablend_from_memory(name.c_str(), &d, &p, &a, &v, nullptr, 2), -1);
    }

    // Lists: the number that starts a line reads whole too (text after it,
    // and the first line with no number, still end its part of the line or
    // the list); one that reads only in part refuses the file instead of
    // giving its start (1.5 for "1.5.2").
    const std::string list = "# Table format: 0D\n1\n";
    struct List {
        const char* label;
        std::string line;
        int badLine;                                // 0: read
        const char* read = "v 1.000000 2.500000;";  // when read
    };
    const char* one = "v 1.000000;";  // a line of text ends the list
    const List lists[] = {
        {"0-D, two points", "2.5.3", 3},
        {"0-D, decimal comma", "2,5", 3},
        {"0-D, exponent without digits", "2.5e", 3},
        {"0-D, word glued to the number", "2.5volts", 3},
        {"0-D, number beyond a double", "-1e400", 3},
        {"0-D, infinity", "inf", 3},
        {"0-D, NaN", "NaN", 3},
        {"0-D, doubled minus", "--2.5", 3},
        {"0-D, typographic minus", "\xE2\x88\x92" "2.5", 3},
        {"0-D, point alone", ".", 0, one},
        {"0-D, rule of dashes", "-----", 0, one},
        {"0-D, dash bullet", "- note", 0, one},
        {"0-D, typographic minus bullet", "\xE2\x88\x92 note", 0, one},
        {"0-D, NA", "NA", 0, one},
        {"0-D, minus split from the number", "- 2.5", 3},
        {"0-D, point split from the number", ". 5", 3},
        {"0-D, Windows infinity", "1.#INF", 3},
        {"0-D, Windows indefinite with digits", "-1.#IND00", 3},
        {"0-D, NaN with a payload", "NaN(123)", 3},
        {"0-D, comment that begins like indefinite glued to the number", "2.5#index", 0},
        {"0-D, word after the number", "2.5 volts", 0},
        {"0-D, comment glued to the number", "2.5# set 2", 0},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.label);
        const std::string name = Write("list" + std::to_string(++file), list + l.line + "\nend\n4\n");
        ClearText();
        EXPECT_EQ(Read0D(name), l.badLine == 0 ? l.read : "fail");
        EXPECT_EQ(Err(), l.badLine == 0 ? std::string()
                                        : "\nLine " + std::to_string(l.badLine) + " of file '" + name +
                                              "' cannot be read as data.\n");
    }
}

// Columns: a line of text is not a row and text after a row is kept out, but
// a damaged number or numbers after the text that ends a row are refused,
// naming the line.
TEST_F(TableReaders, DamagedRowOfColumnsRefusesTheFile) {
    const std::string head = "# Table format: XY\n";
    const std::string whole = ReadXY(Write("clean.xy", head + "1 2\n3 4\n5 6\n"));
    ASSERT_EQ(whole, "rc 3; 2;v 1.000000 3.000000 5.000000 2.000000 4.000000 6.000000;");
    struct Case {
        const char* label;
        std::string rows;
        int badLine;  // 0: read whole
        const char* separators = nullptr;
    } cases[] = {
        {"line of text", "1 2\nword\n3 4\n5 6\n", 0},
        {"comment line with numbers", "1 2\n# rows 3 4\n3 4\n5 6\n", 0},
        {"NUL line", std::string("1 2\n") + '\0' + "\n3 4\n5 6\n", 0},
        {"text after a row", "1 2\n3 4 # note\n5 6 end\n", 0},
        {"numbered comment after a row", "1 2\n3 4 # point 3\n5 6\n", 0},
        {"numbered comment glued to a row", "1 2\n3 4#point 3\n5 6 #5 6\n", 0},
        {"decimal comma", "1 2\n3 4,5\n5 6\n", 3},
        {"decimal comma, first column", "1 2\n3,5 4\n5 6\n", 3},
        {"NUL glued to a number", std::string("1 2\n3 4") + '\0' + "\n5 6\n", 3},
        {"word inside a row", "1 2\n3 x 4\n5 6\n", 3},
        {"decimal comma in the last row", "1 2\n3 4\n5 6,5\n", 4},
        {"number beyond a double", "1 2\n3 1e400\n5 6\n", 3},
        {"infinity in a row", "1 2\n3 inf\n5 6\n", 3},
        {"row beginning with NaN", "1 2\nNaN 4\n3 4\n5 6\n", 3},
        {"row beginning with a doubled minus", "1 2\n--3 4\n5 6\n", 3},
        {"row beginning with minus plus", "1 2\n3 4\n-+5 6\n", 4},
        {"row beginning with a typographic minus", "1 2\n\xE2\x88\x92" "3 4\n5 6\n", 3},
        {"lone minus after a row", "1 2\n3 4 -\n5 6\n", 3},
        {"line of text beginning with inf", "1 2\ninformation\n3 4\n5 6\n", 0},
        {"sign before a word after a row", "1 2\n3 4 -> note\n5 6\n", 0},
        {"dash note after a row", "1 2\n3 4 - note\n5 6\n", 0},
        {"text lines beginning with signs before, between and after the rows",
         "-----\n- note\n1 2\n- - -\n3 4\n.\n-- comment\n5 6\n----- end -----\n\xE2\x88\x92 note\n", 0},
        {"units row with a dash for a dimensionless column", "a b\n- V\n1 2\n3 4\n5 6\n", 0},
        {"rule under a header with comma separators", "a,b\n---,---\n1,2\n3,4\n5,6\n", 0, ","},
        {"minus split from a number", "1 2\n3 - 4\n5 6\n", 3},
        {"line beginning with a minus split from a number", "1 2\n- 3 4\n5 6\n", 3},
        {"Windows infinity in a row", "1 2\n3 1.#INF\n5 6\n", 3},
        {"Windows quiet NaN in the last row", "1 2\n3 4\n5 1.#QNAN\n", 4},
        {"row beginning with NaN with a payload", "1 2\nNaN(123) 4\n3 4\n5 6\n", 3},
        {"row beginning with nan with a hex payload", "1 2\n3 4\nnan(0x1) 6\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = Write(std::string("d") + std::to_string(&c - cases) + ".xy", head + c.rows);
        ClearText();
        if (c.badLine == 0) {
            EXPECT_EQ(ReadXYWith(name, c.separators), whole);
            EXPECT_EQ(Err(), "");
        } else {
            EXPECT_EQ(ReadXYWith(name, c.separators), "fail");
            EXPECT_EQ(Err(), "\nLine " + std::to_string(c.badLine) + " of file '" + name +
                                 "' cannot be read as data.\n");
        }
    }
}

// Line ends and encodings: a lone CR ends a line as CR LF and a line feed
// do, also the last header line; a UTF-8 byte-order mark is skipped; UTF-16
// text is refused, saying so, instead of reading as a file without data.
TEST_F(TableReaders, LineEndsAndEncodings) {
    const std::string lf = "# Table format: 1D\n# table_unit = W\n0 10\n1 11\n2 12\n";
    const std::string whole = Read1D(Write("lf.data", lf));
    ASSERT_EQ(whole, "x 0.000000 1.000000 2.000000;y 10.000000 11.000000 12.000000;");
    auto replaced = [](std::string s, const std::string& end) {
        std::string out;
        for (char c : s) out += c == '\n' ? end : std::string(1, c);
        return out;
    };
    auto utf16 = [](const std::string& s, bool big, bool mark) {
        std::string out = mark ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : s) out += big ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    const std::string utf16Message =
        "\nThe file is UTF-16 text; table files are read as 8-bit text (ASCII or UTF-8).\n";
    struct Case {
        const char* label;
        std::string text;
        bool read;
    } cases[] = {
        {"CR LF", replaced(lf, "\r\n"), true},
        {"lone CR", replaced(lf, "\r"), true},
        {"lone CR after the last header line", "# Table format: 1D\n# table_unit = W\r0 10\n1 11\n2 12\n", true},
        {"mixed, no end on the last line", "# Table format: 1D\r\n# table_unit = W\r0 10\n1 11\r2 12", true},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + lf, true},
        {"UTF-8 byte-order mark, no header", "\xEF\xBB\xBF" "0 10\n1 11\n2 12\n", true},
        {"UTF-16 LE", utf16(lf, false, true), false},
        {"UTF-16 BE", utf16(lf, true, true), false},
        {"UTF-16 LE without a mark", utf16(lf, false, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = Write("e" + std::to_string(&c - cases) + ".data", c.text);
        ClearText();
        if (c.read) {
            EXPECT_EQ(Read1D(name), whole);
            EXPECT_EQ(Err(), "");
        } else {
            EXPECT_EQ(Read1D(name), "fail");
            EXPECT_EQ(Err(), utf16Message + "\nCheck header of file '" + name + "'.\n");
        }
    }
    // Columns and lines of text alike.
    const std::string xy = Write("cr.xy", "\xEF\xBB\xBF# Table format: XY\r1 2\r3 4\r");
    EXPECT_EQ(ReadXY(xy), "rc 2; 2;v 1.000000 3.000000 2.000000 4.000000;");
    const std::string ml = Write("cr.txt", "\xEF\xBB\xBFone\rtwo\r\rthree");
    EXPECT_EQ(ReadML(ml), "one|two|three|");
    const std::string ml16 = Write("w.txt", utf16("one\n", false, true));
    ClearText();
    EXPECT_EQ(ReadML(ml16), "fail");
    EXPECT_EQ(Err(), "\nFile '" + ml16 + "' is UTF-16 text; table files are read as 8-bit text (ASCII or UTF-8).\n");
}

// A header line of any length is read to its end without being kept whole:
// a comment is passed over, a key line is read from its start and recognised
// by what the whole line holds; a data line of any length is data.
TEST_F(TableReaders, OverlongHeaderLineIsRead) {
    const std::string twoPairs = "0 1\n2 3\n";
    const std::string read = "x 0.000000 2.000000;y 1.000000 3.000000;";
    struct Case {
        const char* label;
        std::string header;
    } cases[] = {
        {"comment of 70000 characters", "# Table format: 1D\n#" + std::string(70000, 'x') + "\n"},
        {"comment of 3 MB that ends in numbers", "# Table format: 1D\n# written" + std::string(3 << 20, ' ') +
                                                     "2024 05 17\n"},
        {"comment of 70000 characters, then a unit line",
         "# Table format: 1D\n#" + std::string(70000, '#') + "\n# table_unit = W\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = Write("long" + std::to_string(&c - cases), c.header + twoPairs);
        ClearText();
        EXPECT_EQ(Read1D(name), read);
        EXPECT_EQ(Err(), "");
        EXPECT_EQ(GetTableFormat(name.c_str()), TABLE_FORMAT_1D);
    }
    // A format line with a long tail keeps its word; a line whose key word
    // stands far beyond its start is a key line, read from its start.
    const std::string t1d = Write("t1d.data", "# Table format: T1D " + std::string(70000, 'x') + "\n" + twoPairs);
    EXPECT_EQ(GetTableFormat(t1d.c_str()), TABLE_FORMAT_T1D);
    const std::string cols = Write("cols.data", "# 3 " + std::string(70000, 'x') + " columns\n" + twoPairs);
    ClearText();
    EXPECT_EQ(Read1D(cols), "fail");
    EXPECT_EQ(Err(), "\nFile '" + cols + "' contains more than 2 columns.\n");
    // Lines are still counted: a damaged line after a long header is named.
    const std::string bad = Write("badline.data", "#" + std::string(70000, 'x') + "\n\n0 1\n2 x 3\n4 5\n");
    ClearText();
    EXPECT_EQ(Read1D(bad), "fail");
    EXPECT_EQ(Err(), "\nLine 4 of file '" + bad + "' cannot be read as data.\n");
    // 100000 pairs on one line without a line end.
    std::string pairs;
    for (int i = 0; i < 100000; ++i) pairs += std::to_string(i) + " " + std::to_string(2 * i) + " ";
    const std::string wide = Write("wide.data", pairs);
    ClearText();
    EXPECT_EQ(GetTableFormat(wide.c_str()), -1);
    int n;
    double *x, *y;
    rtable1d_(wide.c_str(), &n, &x, &y);
    ASSERT_EQ(n, 100000) << Err();
    EXPECT_EQ(x[99999], 99999.0);
    EXPECT_EQ(y[99999], 199998.0);
    std::free(x);
    std::free(y);
}

// A name kept in the store with one dimension and asked for with another is
// read from its file once more and kept once for that dimension too, without
// a message: nothing is refused.  (A file without format line reads as pairs
// and as a 2 x 2 grid alike.)
TEST_F(TableReaders, NameAskedWithAnotherDimensionIsKeptOncePerDimension) {
    const std::string name = Write("both.data", "2 2\n0 1\n0 1\n1 2 3 4\n");
    int n;
    double *x, *y;
    ASSERT_EQ(rtable1d_(name.c_str(), &n, &x, &y), 0);
    EXPECT_EQ(n, 5);
    std::free(x);
    std::free(y);
    long entries = 0;
    for (int read = 1; read <= 5; ++read) {
        SCOPED_TRACE(read);
        ClearText();
        int nx, ny;
        double *gx, *gy, *v;
        ASSERT_EQ(rtable2d_(name.c_str(), &nx, &ny, &gx, &gy, &v), 0);
        EXPECT_EQ(Vec(v, nx * ny), (V{1, 2, 3, 4}));
        for (double* q : {gx, gy, v}) std::free(q);
        EXPECT_EQ(Err(), "");
        // The first grid read adds its copy; the later ones add none.
        if (read == 1) entries = ZelSharedStoreEntries();
        EXPECT_EQ(ZelSharedStoreEntries(), entries);
    }
    // Both copies serve without the file, each for its own dimension.
    std::filesystem::remove(name);
    ClearText();
    ASSERT_EQ(rtable1d_(name.c_str(), &n, &x, &y), 0);
    EXPECT_EQ(Vec(y, n), (V{2, 1, 1, 2, 4}));
    std::free(x);
    std::free(y);
    Nd g;
    ReadNd(name, g, 2);
    EXPECT_EQ(g.r, 1);
    EXPECT_EQ(Vec(g.v, 4), (V{1, 2, 3, 4}));
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Err(), "");
    // Asked for a dimension it is not kept with, the store says so.
    int d = 3, *p;
    double *a, *vv;
    EXPECT_EQ(rtablend_from_memory(name.c_str(), &d, &p, &a, &vv, nullptr, 2), -1);
    EXPECT_EQ(Err(), "Table dimension does not correspond to requested value (3 and 1).\n");
}


namespace {

// A value place in a small table of each kind: the file text with "{}" for
// the value, and the file line the value stands on.
struct ValuePlace {
    const char* label;
    const char* text;
    int line;
    std::string (*read)(const std::string&);
};
const ValuePlace kValuePlaces[] = {
    {"0-D, inside the list", "# Table format: 0D\n27\n{}\n903\n", 3, Read0D},
    {"0-D, last value", "# Table format: 0D\n27\n{}\n", 3, Read0D},
    {"1-D, x inside", "# Table format: 1D\n0 1\n{} 3\n4 5\n", 3, Read1D},
    {"1-D, y of the last pair", "# Table format: 1D\n0 1\n2 {}\n", 3, Read1D},
    {"T1D, y inside a curve", "# Table format: T1D\n5 2\n0 {}\n1 2\n", 3, ReadT1D},
    {"T3D, x inside a curve", "# Table format: T3D\n7 1\n5 2\n0 1\n{} 2\n", 5, ReadT3D},
    {"2-D, an axis value", "# Table format: 2D\n2 2\n0 {}\n0 1\n1 2 3 4\n", 3, Read2D},
    {"2-D, the last value", "# Table format: 2D\n2 2\n0 1\n0 1\n1 2 3 {}\n", 5, Read2D},
    {"3-D, the last value", "# Table format: 3D\n2 1 2\n0 1\n5\n0 1\n1 2 3 {}\n", 6, Read3D},
    {"XY, first column", "# Table format: XY\n0 1\n{} 3\n4 5\n", 3, ReadXY},
    {"XY, last column", "# Table format: XY\n0 1\n2 {}\n3 4\n", 3, ReadXY},
};
std::string Placed(const char* text, const std::string& value) {
    std::string s = text;
    return s.replace(s.find("{}"), 2, value);
}

}  // namespace

// Infinities and NaNs as the Windows C runtime prints them, with every
// format and width (msvcrt: "%e" gives 1.#INF00e+000, "%.3e" 1.#IOe+000,
// "%.2f" 1.#J and 1.#R, "%.3f" 1.#IO and 1.#QO, "%.4f" 1.#QNB), and the
// same words glued to signs or a point whose digits were lost: each is a
// number that cannot be taken, refused in every reader naming its line,
// never read as 1 and a comment or passed over as a word.  A comment glued
// to a number otherwise still begins at its "#".
TEST_F(TableReaders, WindowsRuntimeSpellingsAreRefusedNamingTheirLine) {
    const char* spellings[] = {"1.#INF00e+000", "-1.#IND00e+000", "1.#QNAN0e+000", "1.#SNAN0e+000", "1.#IOe+000",
                               "1.#J", "-1.#J", "1.#R", "1.#IO", "-1.#IO", "1.#QO", "1.#QNB", "+1.#INF",
                               "-#INF", ".#INF", "-.#IND", "+#QNAN", "-#INF00"};
    int file = 0;
    for (const ValuePlace& p : kValuePlaces) {
        for (const char* s : spellings) {
            SCOPED_TRACE(std::string(p.label) + ", " + s);
            const std::string name = Write("w" + std::to_string(++file), Placed(p.text, s));
            ClearText();
            ExpectReadOrLine(p.read(name), "", name, p.line);
        }
    }
    // Neighbours that stay a number and a comment: a lower-case word, a blank
    // after the "#", another number than "1." before a capital.
    struct Kept {
        const char* value;
        const char* read;  // the 0-D list "27, value, 903" as read
    } kept[] = {
        {"1.#note", "v 27.000000 1.000000 903.000000;"},
        {"1.# INF", "v 27.000000 1.000000 903.000000;"},
        {"1.#", "v 27.000000 1.000000 903.000000;"},
        {"10.#INFO", "v 27.000000 10.000000 903.000000;"},
        {"2.5#Index", "v 27.000000 2.500000 903.000000;"},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.value);
        const std::string name = Write("k" + std::to_string(++file), Placed(kValuePlaces[0].text, k.value));
        ClearText();
        EXPECT_EQ(Read0D(name), k.read);
        EXPECT_EQ(Err(), "");
    }
}

// After a gridded table's counted data, a trailer is text unless a line holds
// numbers alone: dates, versions, times, ratios and percentages written
// under a word line or straight after the values are read as text (the pair
// and curve readers read them so too); a line of complete numbers, signs
// split from them, an infinity or a Windows spelling are numbers left over,
// named by their line.
TEST_F(TableReaders, GriddedTrailerLinesWithoutWordsAreText) {
    const std::string grid2 = "# Table format: 2D\n2 2\n0 1\n0 1\n1 2 3 4\n";
    const std::string grid3 = "# Table format: 3D\n2 1 2\n0 1\n5\n0 1\n1 2\n3 4\n";
    const std::string read2 = "x 0.000000 1.000000;y 0.000000 1.000000;v 1.000000 2.000000 3.000000 4.000000;";
    const std::string read3 =
        "x 0.000000 1.000000;y 5.000000;z 0.000000 1.000000;v 1.000000 2.000000 3.000000 4.000000;";
    struct Trailer {
        const char* label;
        const char* text;
        int badLine;  // of the line after the values (1, 2, ...); 0: read
    } trailers[] = {
        {"date under a name", "Checked by J. Doe\n2024-05-17\n", 0},
        {"version under a key", "Version:\n1.2.3\n", 0},
        {"time under a source", "Source: bench\n12:30\n", 0},
        {"percentage under a source", "Source: bench\n5%\n", 0},
        {"ratio under a source", "Source: bench\n1/2\n", 0},
        {"date straight after the values", "2024-05-17\n", 0},
        {"version and a count", "1.2.3 4\n", 0},
        {"word, then numbers", "note 3 4\n", 0},
        {"numbers under a word", "end\n5 6\n", 2},
        {"a number under a date", "2024-05-17\n5\n", 2},
        {"signs split from a number", "end\n- 14\n", 2},
        {"infinity", "end\n-inf\n", 2},
        {"Windows spelling", "end\n1.#IND\n", 2},
        {"number and comment", "5 # spare\n", 1},
    };
    int file = 0;
    for (const Trailer& t : trailers) {
        for (const auto& [base, read, lines] :
             {std::tuple{grid2, read2, 5}, std::tuple{grid3, read3, 7}}) {
            SCOPED_TRACE(std::string(t.label) + (lines == 5 ? ", 2-D" : ", 3-D"));
            const std::string name = Write("tr" + std::to_string(++file), base + t.text);
            ClearText();
            ExpectReadOrLine(lines == 5 ? Read2D(name) : Read3D(name), read, name, t.badLine ? lines + t.badLine : 0,
                             "' holds numbers after the counted data.\n");
        }
    }
}

// Columns as spreadsheets and hand-written tables give them.  A lone "-",
// "+" or "." in every column is a row of missing values when rows follow it,
// and a row-shaped line with a number in a value cell is a row: refused
// naming the line, never skipped as text.  An empty cell between two
// separators would move the later values one column: refused.  The line
// under the names is a units row, also when a unit begins with a digit.
// Rules, notes, marks of another count and trailers stay text.
TEST_F(TableReaders, MissingValuesInColumnsAreRefusedNamingTheirLine) {
    const std::string head = "# Table format: XY\n";
    const char* twoCols = "rc 2; 2;v 0.000000 2.000000 1.000000 3.000000;";
    const char* oneCol = "rc 2; 1;v 1.000000 3.000000;";
    const char* crate = "rc 2; 2;v 0.000000 1.000000 0.500000 1.000000;";
    struct Case {
        const char* label;
        const char* rows;
        const char* separators;
        int badLine;              // 0: read
        const char* read = nullptr;
    } cases[] = {
        {"one column, minus between the rows", "v\n1\n-\n3\n", nullptr, 4},
        {"one column, plus between the rows", "v\n1\n+\n3\n", nullptr, 4},
        {"one column, point between the rows", "v\n1\n.\n3\n", nullptr, 4},
        {"one column, minus before the rows", "-\n1\n3\n", nullptr, 2},
        {"one column, minus after the rows", "v\n1\n3\n-\n", nullptr, 0, oneCol},
        {"one column, dimensionless unit under the name", "v\n-\n1\n3\n", nullptr, 0, oneCol},
        {"two columns, a minus in each", "0 1\n- -\n2 3\n", nullptr, 3},
        {"two columns, three minus signs", "0 1\n- - -\n2 3\n", nullptr, 0, twoCols},
        {"two columns, a point", "0 1\n.\n2 3\n", nullptr, 0, twoCols},
        {"two columns, rule and notes", "0 1\n-----\n- note\n+ note\n- V\n2 3\n", nullptr, 0, twoCols},
        {"commas, a minus in each column", "t,v\n0,1\n-,-\n2,3\n", ",", 4},
        {"commas, a minus in each column after the rows", "t,v\n0,1\n2,3\n-,-\n", ",", 0, twoCols},
        {"commas, rule under the names", "t,v\n---,---\n0,1\n2,3\n", ",", 0, twoCols},
        {"commas, dimensionless units under the names", "t,v\n-,-\n0,1\n2,3\n", ",", 0, twoCols},
        {"commas, missing first value and a remark", "t,v,remark\n0,1,ok\n-,5,missing\n2,3,ok\n", ",", 4},
        {"commas, missing second value and a remark", "t,v,remark\n0,1,ok\n1,-,missing\n2,3,ok\n", ",", 4},
        {"commas, one column, a minus and a remark", "v,remark\n1,ok\n-,see note\n3,ok\n", ",", 4},
        {"commas, one column, a minus and a remark before the rows", "v,remark\n1/h\n-,see note\n1,ok\n3,ok\n",
         ",", 4},
        {"tabs named, a bullet between the rows", "0\t1\n-\tnote\n2\t3\n", "\t", 0, twoCols},
        {"one column, minus under the units", "t\ndegC\n-\n1\n3\n", nullptr, 4},
        {"commas, a note without a number between the rows", "t,v,remark\n0,1,ok\nnote,,see below\n2,3,ok\n",
         ",", 0, twoCols},
        {"semicolons, missing first value", "t;v\n0;1\n-;5\n2;3\n", ";", 4},
        {"tabs named, a minus in each column", "t\tv\n0\t1\n-\t-\n2\t3\n", "\t", 4},
        {"commas, a minus in each of two cells of three", "0,1,2\n-,-\n2,3,4\n", ",", 0,
         "rc 2; 3;v 0.000000 2.000000 1.000000 3.000000 2.000000 4.000000;"},
        {"commas, three minus signs in one cell of three", "0,1,2\n- - -\n2,3,4\n", ",", 0,
         "rc 2; 3;v 0.000000 2.000000 1.000000 3.000000 2.000000 4.000000;"},
        {"three columns, three minus signs", "0 1 2\n- - -\n2 3 4\n", nullptr, 3},
        {"commas, an empty column", "t,v,w\n0,,1\n1,,2\n", ",", 3},
        {"commas, an empty cell", "0,1\n2,,3\n", ",", 3},
        {"commas, a blank cell", "0,1\n2, ,3\n", ",", 3},
        {"semicolons, an empty cell", "0;1\n2;;3\n", ";", 3},
        {"commas, a separator at the end of each row", "0,1,\n2,3,\n", ",", 0, twoCols},
        {"commas, empty cells at the end of each row", "0,1,,\n2,3,,\n", ",", 0, twoCols},
        {"commas, empty cell among the names", "t,,v\n0,1\n2,3\n", ",", 0, twoCols},
        {"tabs named, an empty cell", "0\t1\n2\t\t3\n", "\t", 3},
        {"tabs named, a note with blanks between the rows", "0\t1\nnote 1,5\n2\t3\n", "\t", 0, twoCols},
        {"tabs not named, two tabs between values", "0\t\t1\n2\t3\n", nullptr, 0, twoCols},
        {"unit beginning with a digit", "soc crate\n- 1/h\n0 0.5\n1 1.0\n", nullptr, 0, crate},
        {"commas, unit beginning with a digit", "soc,crate\n-,1/h\n0,0.5\n1,1.0\n", ",", 0, crate},
        {"decimal commas under the names", "t v\n1,5 2,5\n0 1\n", nullptr, 3},
        {"minus split from a number under the names", "soc crate\n- 5\n0 0.5\n", nullptr, 3},
        {"exponent without digits under the name", "v\n1e\n3\n", nullptr, 3},
        {"ratio under the name", "v\n1/2\n3\n", nullptr, 3},
        {"typographic minus under the name", "v\n\xE2\x88\x92" "1\n3\n", nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = Write("m" + std::to_string(&c - cases) + ".xy", head + c.rows);
        ClearText();
        ExpectReadOrLine(ReadXYWith(name, c.separators), c.read ? c.read : "", name, c.badLine);
    }
}

// A list: a lone "-", "+" or "." with values after it (past more such marks)
// is a missing value, refused naming its line; after the last value, or as
// one of several cells, it ends the list as text does.
TEST_F(TableReaders, MissingValuesInListsAreRefusedNamingTheirLine) {
    struct Case {
        const char* label;
        const char* lines;
        int badLine;  // 0: read
        const char* read = nullptr;
    } cases[] = {
        {"minus inside", "27\n-\n903\n", 3},
        {"minus first", "-\n27\n903\n", 2},
        {"plus inside", "27\n+\n903\n", 3},
        {"point inside, with a comment", "27\n. # lost\n903\n", 3},
        {"two marks inside", "27\n-\n-\n903\n", 3},
        {"mark before a damaged value", "27\n-\n9,03\n", 3},
        {"minus after the last value", "27\n903\n-\n", 0, "v 27.000000 903.000000;"},
        {"minus before a word", "27\n-\nend\n903\n", 0, "v 27.000000;"},
        {"two marks on a line", "27\n- -\n903\n", 0, "v 27.000000;"},
        {"rule of dashes", "27\n-----\n903\n", 0, "v 27.000000;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = Write("l" + std::to_string(&c - cases), std::string("# Table format: 0D\n") + c.lines);
        ClearText();
        ExpectReadOrLine(Read0D(name), c.read ? c.read : "", name, c.badLine);
    }
}
