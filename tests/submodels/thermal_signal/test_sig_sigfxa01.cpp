// Table function block: tables given in memory, hand-interpolated values,
// column checks, warnings and the out-of-range actions.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/submodel_harness.h"
#include "submodels/thermal_signal/sig_api.h"
#include "tables/table_store.h"

namespace {

// The closing texts for a fatal stop and for a warning in SIGFXA01 instance 1.
const std::string kFatal = "\nFatal error in SIGFXA01 instance 1.\nTerminating the program.\n";
const std::string kWarning = "\nWarning in SIGFXA01 instance 1.\n";

class Sigfxa01Test : public zeltest::SubmodelTest {
protected:
    // Both tables are registered in memory under names that Init passes as the table name, so no
    // data files are needed.
    void SetUp() override {
        SubmodelTest::SetUp();
        // y = 10 x on [0, 1], then slope 30 up to x = 2.
        const double x[3] = {0, 1, 2}, y[3] = {0, 10, 40};
        rtable1d_add("profile1d", 3, x, y);
        // Four columns, stored column by column: x, 2x, 3x, 4x at x = 0, 1, 2.
        const double xy[12] = {0, 1, 2, 0, 2, 4, 0, 3, 6, 0, 4, 8};
        rtablexy_add("xy4", 3, 4, xy, nullptr);
    }
    // Linear interpolation holding the end values, discontinuity handling on,
    // for n outputs with the given columns.
    void Init(const char* table, std::vector<int32_t> columns, int32_t outputValue = 1, int32_t action = 1,
              int32_t type = 1) {
        // ip is laid out as interpolation type, 2, the discontinuity setting, 1, 1, then one
        // column number per output, then output value, out-of-range action, 1, 1. is gets n + 1
        // entries and u one entry per output.
        n = static_cast<int32_t>(columns.size());
        ip = {type, 2, disc, 1, 1};
        ip.insert(ip.end(), columns.begin(), columns.end());
        ip.insert(ip.end(), {outputValue, action, 1, 1});
        is.assign(static_cast<size_t>(n) + 1, 0);
        u.assign(static_cast<size_t>(n), 0.0);
        name = table;
        tp[0] = name.data();
        sigfxa01in_(&inst, &n, rp, ip.data(), tp, is.data());
    }
    // Runs one evaluation and returns output k. The other outputs stay readable in u.
    double Eval(double x, int32_t flag = 0, int k = 0) {
        SetFlag(flag);
        input = x;
        sigfxa01_(&inst, &n, u.data(), &input, rp, ip.data(), tp, is.data());
        return u[static_cast<size_t>(k)];
    }
    int32_t inst = 1, n = 1;
    // 2 is the setting that turns discontinuity handling on. The loop in the last test changes it
    // to out-of-range values.
    int32_t disc = 2;   // discontinuity handling
    double rp[2] = {0, 0};
    std::vector<int32_t> ip, is;
    std::vector<double> u;
    std::string name;
    char* tp[1] = {nullptr};
    double input = 0;
};

// 0.5 falls on the first segment, 10 * 0.5 = 5. 1.5 falls on the second, 10 + 30 * 0.5 = 25.
TEST_F(Sigfxa01Test, OneDimensionalTableSecondColumnIsSilent) {
    Init("profile1d", {2});
    EXPECT_EQ(Err(), "");
    EXPECT_DOUBLE_EQ(Eval(0.5), 5.0);
    EXPECT_DOUBLE_EQ(Eval(1.5), 25.0);
}

// A one-dimensional table has only two columns. Asking for column 3 gives a warning rather than a
// stop, and the ordinates are used anyway.
TEST_F(Sigfxa01Test, OneDimensionalTableThirdColumnWarnsAndUsesTheOrdinates) {
    Init("profile1d", {3});
    EXPECT_EQ(Err(),
              "\nTrying to use column 3 for u whereas the file\n'profile1d' has only 2 columns.\n"
              "Please check parameter 'column to use for u 1'." + kWarning);
    EXPECT_DOUBLE_EQ(Eval(0.5), 5.0);
}

// The file name carries the process id so that parallel runs do not collide. The file is removed
// right after Init, yet the later evaluation still gives 25, so the table was loaded during
// initialisation.
TEST_F(Sigfxa01Test, TableFileWithoutHeaderIsReadAsOneDimensionalWithAWarning) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zel_sigfxa01_" + std::to_string(::getpid()) + ".data")).string();
    std::ofstream(path) << "0 0\n1 10\n2 40\n";
    Init(path.c_str(), {2});
    std::filesystem::remove(path);
    EXPECT_EQ(Err(), "\nUndetermined format in table '" + path + "'.\nAssuming 1D table.\n" + kWarning);
    EXPECT_DOUBLE_EQ(Eval(1.5), 25.0);
}

// Columns 3 and 4 hold 3x and 4x, so x = 1.5 gives 4.5 and 6.0. In an xy table a missing column
// stops the program, unlike the warning for a one-dimensional table.
TEST_F(Sigfxa01Test, XYTableGivesOneOutputPerColumnAndRefusesAMissingColumn) {
    Init("xy4", {3, 4});
    EXPECT_EQ(Err(), "");
    EXPECT_DOUBLE_EQ(Eval(1.5, 0, 0), 4.5);
    EXPECT_DOUBLE_EQ(u[1], 6.0);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("xy4", {5}); }), 1);
    EXPECT_EQ(Err(),
              "\nTrying to use column 5 for u whereas the file\n'xy4' has only 4 columns.\n"
              "Please check parameter 'column to use for u 1'." + kFatal);
}

// Column 0 is caught by the [1..1000] range check before any column is looked up.
TEST_F(Sigfxa01Test, XYColumnBelowOneIsRefusedWithoutReadingOutsideTheTable) {
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("xy4", {0}); }), 1);
    EXPECT_EQ(Err(), "\ncolumn to use for u 1 must be in range [1..1000].\n" + kFatal);
}

// Output value 2 returns the slope of the segment holding x, 30 on [1, 2]. Output value 3 warns at
// initialisation and then returns 0.
TEST_F(Sigfxa01Test, DerivativesAndTheLinearSecondDerivativeWarning) {
    Init("profile1d", {2}, 2);
    EXPECT_DOUBLE_EQ(Eval(1.5), 30.0);
    zeltest::ClearText();
    Init("profile1d", {2}, 3);
    EXPECT_EQ(Err(), "\nSecond derivative is always zero with linear interpolation.\n" + kWarning);
    EXPECT_EQ(Eval(0.5), 0.0);
}

// Action 2 prints the message once for each excursion. Further out-of-range inputs, including one
// at flag 1, add nothing. Going back inside with 1.0 and leaving again prints it a second time.
// The time comes from SetTime.
TEST_F(Sigfxa01Test, OutOfRangeMessageOncePerExcursion) {
    Init("profile1d", {2}, 1, 2);
    SetTime(5.0);
    Eval(0.5);
    Eval(3.0);
    const std::string message = "\nInput data (3) is out of bounds in SIGFXA01 instance 1 (t=5).\n";
    EXPECT_EQ(Err(), message);
    Eval(3.0);
    Eval(3.0, 1);
    EXPECT_EQ(Err(), message);
    Eval(1.0);
    Eval(3.0);
    EXPECT_EQ(Err(), message + message);
}

// Actions 3 and 4 both stop with the same text but give FatalStatus 1 and 0 respectively. The
// first evaluation at 1.0 starts inside the range.
TEST_F(Sigfxa01Test, OutOfRangeActionsThreeAndFourStop) {
    struct Case { int32_t action; int status; } cases[] = {{3, 1}, {4, 0}};
    for (const auto& c : cases) {
        Init("profile1d", {2}, 1, c.action);
        Eval(1.0);
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { Eval(-1.0); }), c.status);
        EXPECT_EQ(Err(), "\nInput data (-1) is out of bounds in SIGFXA01 instance 1 (t=0).\n"
                         "Terminating the program.\n");
    }
}

// Output value, action and interpolation type are each range-checked. For a missing table only the
// closing fatal lines are compared, since the text before them comes from the table loader.
TEST_F(Sigfxa01Test, InitialiserRefusesBadOptionsAndMissingTables) {
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("profile1d", {2}, 4); }), 1);
    EXPECT_EQ(Err(), "\noutput value must be in range [1..3].\n" + kFatal);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("profile1d", {2}, 1, 5); }), 1);
    EXPECT_EQ(Err(), "\nout of range input action must be in range [1..4].\n" + kFatal);
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("profile1d", {2}, 1, 1, 4); }), 1);
    EXPECT_EQ(Err(), "\ninterpolation type must be in range [1..3].\n" + kFatal);
    // A discontinuity setting out of range, to the ends of the integer range
    // (no arithmetic on it may overflow), gives the range message alone.
    for (int32_t setting : {0, 3, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(setting);
        zeltest::ClearText();
        disc = setting;
        EXPECT_EQ(zeltest::FatalStatus([&] { Init("profile1d", {2}); }), 1);
        EXPECT_EQ(Err(), "\ndiscontinuity handling must be in range [1..2].\n" + kFatal);
    }
    disc = 2;
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { Init("no_such_table", {2}); }), 1);
    const std::string err = Err();
    ASSERT_GE(err.size(), kFatal.size());
    EXPECT_EQ(err.substr(err.size() - kFatal.size()), kFatal);
}

}  // namespace
