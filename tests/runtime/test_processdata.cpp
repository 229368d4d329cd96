// Table values transformed by expressions.  The expression language lives
// above the runtime, so these tests attach a small stand-in service that
// knows a few texts (the transforms themselves are the language's business).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/processdata.h"

namespace {

// "x+1" over one argument; "z*2" and "x+10*y" over three; "x*0+z+100" over
// two.  Anything else does not compile.
int Compile(const char* text, int n, char** names) {
    const std::string t = text;
    if (t == "x+1" && n == 1 && std::strcmp(names[0], "x") == 0) return 0;
    if (t == "z*2" && n == 3) return 1;
    if (t == "x+10*y" && n == 3) return 2;
    if (t == "x*0+z+100" && n == 2) return 3;
    return -1;
}
double Evaluate(int h, double* v) {
    switch (h) {
    case 0: return v[0] + 1.0;
    case 1: return v[2] * 2.0;
    case 2: return v[0] + 10.0 * v[1];
    default: return v[1] + 100.0;
    }
}

class ProcessData : public ::testing::Test {
protected:
    void SetUp() override {
        ZelAttachExpressionService({&Compile, &Evaluate});
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override {
        ZelAttachExpressionService({});
        zelInstallFprintf(&std::vfprintf);
    }
    char x[2] = "x", y[2] = "y", z[2] = "z";
    char* names[3] = {x, y, z};
};

// Two axes of sizes 2 and 3, pre-expressions that do not compile, and a
// post-expression that doubles z: the six values doubled in place, first
// axis fastest.  The three lines per axis go to the error stream.
TEST_F(ProcessData, PostExpressionOverEveryPoint) {
    const int32_t n = 2, sizes[2] = {2, 3};
    double axes[5] = {1, 2, 10, 20, 30};
    double table[6] = {1, 2, 3, 4, 5, 6};
    char bad[] = "oops(", post[] = "z*2";
    char* pre[2] = {bad, bad};
    EXPECT_EQ(processdata_(&n, sizes, axes, table, pre, post, names), 1);
    EXPECT_EQ(std::vector<double>(table, table + 6), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(std::vector<double>(axes, axes + 5), (std::vector<double>{1, 2, 10, 20, 30}));
    EXPECT_EQ(zeltest::ErrText(),
              "Please check the input data:\nThe pre-expression is 'oops(' for axis 1.\n"
              "It is associated with variable name 'x'"
              "Please check the input data:\nThe pre-expression is 'oops(' for axis 2.\n"
              "It is associated with variable name 'y'");
    // The point's axis values in visiting order: (x1, y1), (x2, y1), (x1, y2) ...
    char order[] = "x+10*y";
    EXPECT_EQ(processdata_(&n, sizes, axes, table, pre, order, names), 1);
    EXPECT_EQ(std::vector<double>(table, table + 6), (std::vector<double>{101, 102, 201, 202, 301, 302}));
}

// A pre-expression adding 1 turns axis values 0 and 1 into 1 and 2 before
// the post-expression sees them.
TEST_F(ProcessData, PreExpressionTransformsTheAxisFirst) {
    const int32_t n = 1, sizes[1] = {2};
    double axes[2] = {0, 1};
    double table[2] = {5, 6};
    char pre0[] = "x+1", post[] = "x*0+z+100";
    char* pre[1] = {pre0};
    char* two[2] = {x, z};
    EXPECT_EQ(processdata_(&n, sizes, axes, table, pre, post, two), 1);
    EXPECT_EQ(axes[0], 1.0);
    EXPECT_EQ(axes[1], 2.0);
    EXPECT_EQ(table[0], 105.0);
    EXPECT_EQ(zeltest::ErrText(), "");
}

// An axis of size 0: 1 with nothing changed after the post-expression
// compiled; a post-expression that does not compile: its line and 0, the
// axes already transformed; missing arrays: 0, nothing touched.
TEST_F(ProcessData, EmptyTableBadPostExpressionAndMissingArrays) {
    const int32_t n = 2, sizes[2] = {2, 0};
    double axes[2] = {0, 1};
    double table[1] = {7};
    char pre0[] = "x+1", none[] = "", post[] = "z*2", badPost[] = "z*";
    char* pre[2] = {pre0, none};
    zeltest::ClearText();
    EXPECT_EQ(processdata_(&n, sizes, axes, table, pre, post, names), 1);
    EXPECT_EQ(table[0], 7.0);
    EXPECT_EQ(axes[1], 2.0);
    const int32_t one = 1, size1[1] = {1};
    zeltest::ClearText();
    EXPECT_EQ(processdata_(&one, size1, axes, table, pre, badPost, names), 0);
    EXPECT_EQ(axes[0], 2.0);   // transformed before the post-expression failed
    EXPECT_EQ(table[0], 7.0);
    EXPECT_EQ(zeltest::ErrText(), "Please check the post-expression string.\n");
    EXPECT_EQ(processdata_(nullptr, size1, axes, table, pre, post, names), 0);
    EXPECT_EQ(processdata_(&one, nullptr, axes, table, pre, post, names), 0);
    EXPECT_EQ(processdata_(&one, size1, axes, nullptr, pre, post, names), 0);
    EXPECT_EQ(axes[0], 2.0);
}

}  // namespace
