// Every reader of numbers in texts and files, through its public entry, under
// a process locale whose decimal separator is a comma: each reads the point
// (and, where its syntax has one, the d/D exponent) exactly as under the C
// locale.  The expected values are the written numbers themselves, worked
// out by hand where an entry combines them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/comma_locale.h"
#include "common/test_system.h"
#include "linalg/la_select.h"
#include "params/expr_tree.h"
#include "params/globalparams.h"
#include "tables/units.h"
#include "runtime/simoptions.h"
#include "runtime/strutil.h"
#include "tables/rsm_model.h"
#include "tables/statespace_read.h"
#include "tables/table_readers.h"
#include "tests/common/scratch_dir.h"

namespace {
namespace fs = std::filesystem;
using V = std::vector<double>;

// Each test gets a freshly opened system and its own temporary directory. TearDown closes the
// system and removes the directory with every file written into it.
class CommaLocaleReaders : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;
    fs::path dir;
    void SetUp() override {
        zeltest::OpenSystem(&sys, 4, true);
        dir = zeltest::MakeTempDir("zelcomma");
        // Without a directory, Write would put its files relative to the working directory, so the
        // test stops here instead.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        zeltest::CloseSystem(&sys);
        std::error_code ec;
        // The error_code overload reports a failed removal in ec instead of throwing from
        // TearDown.
        fs::remove_all(dir, ec);
    }
    // The temporary ofstream is flushed and closed at the end of the statement, so the file is
    // complete before its path is handed to a reader. Binary mode keeps each "\n" exactly as
    // written.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

// The values a reader hands back; empty when it refused.
struct Reader {
    const char* name;
    std::function<V()> read;
    // Compared with EXPECT_EQ, so double for double exactly: each literal is the double the C
    // locale reads from the same text, e.g. 0.1 for "1e-1".
    V expected;
};

TEST_F(CommaLocaleReaders, EveryReaderKeepsThePoint) {
    // Copies n values out of an array the reader allocated and frees it. A null array gives an
    // empty vector, which never equals a non-empty expected list.
    auto take = [](double* p, int n) {
        V v = p ? V(p, p + n) : V();
        std::free(p);
        return v;
    };
    // A[0] and the state vector of a linear-model file.
    auto linearModel = [&](auto reader, const char* file, const char* text) {
        int32_t n = 0, m = 0, p = 0;
        double *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *x = nullptr;
        // A status other than 1 counts as refused. In the state-space text, 2, 1 and 1 are
        // followed by 4 + 2 + 2 + 1 matrix entries, so the expected values put 0.25 and -1.5d0 in
        // the state vector.
        if (reader(Write(file, text).c_str(), &n, &m, &p, &A, &B, &C, &D, &x) != 1) return V();
        V r{A[0]};
        // A[0] has already been copied into r; x is freed by take below.
        for (double* q : {A, B, C, D}) std::free(q);
        V xs = take(x, n);
        r.insert(r.end(), xs.begin(), xs.end());
        return r;
    };
    const std::vector<Reader> readers = {
        {"expression",
         [] {
             // One text covers an e exponent, a D exponent, a leading point (".5") and a trailing
             // point ("5."). A negative handle means the expression was refused.
             int h = CheckExpressionAndTokensQuietly(nullptr, "1.25e1+2.5D-1+.5+5.", 0, nullptr, 1, 1);
             double v = 0, none = 0;
             // No variables are passed, so none is only a placeholder; 1 is the success status.
             if (h < 0 || expeval_(&h, &none, &v) != 1) return V();
             return V{v};
         },
         {18.25}},   // 12.5 + 0.25 + 0.5 + 5
        {"global parameter",
         [&] {
             char msg[ZEL_GP_MESSAGE_SIZE] = {};
             double v = 0;
             // Any nonzero status from adding or evaluating, or a lookup that does not return 1,
             // counts as refused.
             if (ZelAddGlobalParam(sys, "ratio", "2*5/4096/0.0125", ZEL_GP_REAL, msg) != 0 ||
                 ZelEvalGlobalParamList(sys, 1, msg) != 0 || getGlobalParamValueByName("ratio", &v) != 1)
                 return V();
             return V{v};
         },
         {0.1953125}},   // 10 / 4096 / 0.0125 = 10 / 51.2
        {"grid table",
         [&] {
             int d = 2, *p = nullptr;
             double *a = nullptr, *v = nullptr;
             // Axis sizes 2 and 1 give axes 0.5 1.5 and 2.25, then 2 * 1 = 2 values. That is why a
             // holds 3 numbers and v holds 2.
             const std::string name = Write("g.data", "# Table format: 2D\n2 1\n0.5 1.5\n2.25\n1e-1 2.5d0\n");
             if (rtablend_(name.c_str(), &d, &p, &a, &v, nullptr) != 1) return V();
             // The axis sizes are not compared, only released.
             std::free(p);
             V r = take(a, 3), vals = take(v, 2);
             r.insert(r.end(), vals.begin(), vals.end());
             return r;
         },
         {0.5, 1.5, 2.25, 0.1, 2.5}},
        {"curve",
         [&] {
             int n = 0;
             double *x = nullptr, *y = nullptr;
             // The status is not checked: on refusal n stays 0, so take yields an empty vector.
             // The rows give x = 0.5, 2 and y = 1.5d1 = 15, 3E-1 = 0.3.
             rtable1d_(Write("c.data", "# 2 columns\n0.5 1.5d1\n2 3E-1\n").c_str(), &n, &x, &y);
             V r = take(x, n), ys = take(y, n);
             r.insert(r.end(), ys.begin(), ys.end());
             return r;
         },
         {0.5, 2, 15, 0.3}},
        {"column table",
         [&] {
             int rows = 0, cols = 0;
             double* v = nullptr;
             if (rtablexy_(Write("xy.data", "# Table format: XY\n1.5 2.25\n-0.125 4\n").c_str(), &rows, &cols, &v,
                           " ", nullptr) != 1)
                 return V();
             // Two rows by two columns, returned column by column: 1.5, -0.125, then 2.25, 4.
             return take(v, rows * cols);
         },
         {1.5, -0.125, 2.25, 4}},   // by columns
        {"0-D table",
         [&] {
             int n = 0;
             double* v = nullptr;
             // One value per line: 1.5, then 2.5d0 read as 2.5.
             rtable0d_(Write("z.data", "# Table format: 0D\n1.5\n2.5d0\n").c_str(), &n, &v);
             return take(v, n);
         },
         {1.5, 2.5}},
        {"units conversion field",
         [] {
             double f = 0, o = 0;
             // A field starting with '*' supplies the factor and one starting with '+' the offset.
             // Only f is kept from the first call and only o from the second.
             if (ExtractConvFact("*1.5e-3", &f, &o) != 1) return V();
             V r{f};
             if (ExtractConvFact("+273.15", &f, &o) != 1) return V();
             r.push_back(o);
             return r;
         },
         {1.5e-3, 273.15}},
        {"response surface",
         [&] {
             const std::string name = Write(
                 "c.rsm",
                 "Type of RSM: order : 3\n1 factor(s):\nx\n1 response variable(s):\ny\nSTART\n1 ;\n0 ;\n-2.5d0 ;\n0.5\n");
             int32_t n = 0, m = 0, type = 0;
             double*** blocks = nullptr;
             if (rsmread_(name.c_str(), &n, &m, nullptr, nullptr, &blocks, nullptr, nullptr, &type) != 1) return V();
             int32_t h = rsminit_(&type, &n, &m, blocks, nullptr, nullptr);
             rsmfreelist_(&type, &n, &m, blocks);
             double x[1] = {2}, out[1] = {0};
             int32_t r = -1;
             if (rsmeval_(&h, &r, x, out) != 1) return V();
             return V{out[0]};
         },
         {-5.0}},   // 1 - 2.5 * 2^2 + 0.5 * 2^3
        {"state-space file",
         [&] { return linearModel(zelreadssp_, "m.ssp", "STATSP\n2\n1\n1\n0.5\n1\n1\n1\n1\n1\n1\n1\n1\n0.25\n-1.5d0\n"); },
         {0.5, 0.25, -1.5}},
        {"Jacobian file",
         [&] { return linearModel(zelreadjac_, "m.jac", "2 1 1\n1.5 2\n3 4\n5\n6\n7 8 9\n\n0.25\n-2.5d0\n"); },
         {1.5, 0.25, -2.5}},
        {".sim file and embedded lines",
         [&] {
             char msg[ZEL_SIM_MSG_LEN];
             const std::string name = Write("r.sim", "0 10\n0.5 1e+30\n1.5e-06 0 1 0\n1 2 0 0 12 0 0 0 0 1\n");
             // Per the expected values, the file supplies printInterval from "0.5" and tolerance
             // from "1.5e-06".
             if (readsimfile(sys->simOptions, name.c_str(), msg) != 1) return V();
             V r{sys->simOptions->printInterval, sys->simOptions->tolerance};
             // The embedded form holds the reals on one line; its third field, 1.5, becomes the
             // print interval read back below.
             const char* const lines[2] = {"0 2500 1.5 1e+30 1e-07 0.001 1 0.1", "0 0 0 0 8 0 0 0 0 0"};
             if (readsimfromchararrays(sys->simOptions, lines, 2) != 1) return V();
             r.push_back(sys->simOptions->printInterval);
             return r;
         },
         {0.5, 1.5e-6, 1.5}},
        {"analysis request file",
         [&] {
             // The file lists 3.0, 1.5d0, 2.25. Each call at time 5.0 returns the next pending
             // time, so they come back in ascending order.
             SetLADetails(Write("r.la", "3\n3.0\n1.5d0\n2.25\n0 fixed states 0\n0\n0\n").c_str(), 8, 20, 0.5, 1e-3,
                          1e-6, 2.0);
             return V{CheckForLATime(5.0), CheckForLATime(5.0), CheckForLATime(5.0)};
         },
         {1.5, 2.25, 3.0}},   // the times in order
        {"numbers in a text file",
         [&] {
             FILE* f = std::fopen(Write("n.txt", "2.25 rest\n1.5 -0.125 7\n").c_str(), "r");
             if (!f) return V();
             // Reads 2.25 within the bounds -10 and 10. The expected values show that the rest of
             // the line is passed over, so GetValues starts on the second line.
             V r{GetAsciiReal(f, -10, 10, "n.txt")};
             double two[2] = {0, 0};
             int seven = 0;
             // Two reals and one integer; the integer is widened to double for the comparison.
             if (GetValues(f, two, 2, &seven, 1, nullptr) == 1) r.insert(r.end(), {two[0], two[1], double(seven)});
             std::fclose(f);
             return r;
         },
         {2.25, 1.5, -0.125, 7}},
    };
    zeltest::CommaLocale comma;
    // The locale is switched only after the readers are built and before any of them runs. The
    // test stops where the machine cannot make such a locale.
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made (localedef, package locales)";
    // The locale is in force: the C library itself now stops at the point.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);
    // On a mismatch the reader's name and all captured output are printed.
    for (const Reader& r : readers) EXPECT_EQ(r.read(), r.expected) << r.name << "\n" << zeltest::AllText();
}

}  // namespace
