// State-space description files and Jacobian files read into the four
// matrices and the state vector, and the refusals of both readers.
#include <cstdlib>
#include <string>
#include <vector>

#include "tables/statespace_read.h"
#include "test_table_fixture.h"

namespace {

using tabtest::TableTest;
using tabtest::Vec;
using V = std::vector<double>;

// Holds what one reader call hands back. The counts start at -1 and the arrays at null, so a
// refusal can be seen to reset them. The destructor releases all five arrays with std::free, so
// the readers must allocate them with the malloc family.
struct Model {
    int32_t n = -1, m = -1, p = -1;
    double *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *x = nullptr;
    ~Model() {
        for (double* a : {A, B, C, D, x}) std::free(a);
    }
    // True only when every array is still null and all three counts are zero, which is the state
    // each refusal test expects.
    bool None() const { return !A && !B && !C && !D && !x && n == 0 && m == 0 && p == 0; }
};

class StateSpace : public TableTest {
protected:
    // Both helpers pass the Model's counts and array slots by address, so the reader fills them in
    // place. The tests expect 1 on success and 0 on a refusal.
    int32_t Ssp(const std::string& name, Model& s) {
        return zelreadssp_(name.c_str(), &s.n, &s.m, &s.p, &s.A, &s.B, &s.C, &s.D, &s.x);
    }
    int32_t Jac(const std::string& name, Model& s) {
        return zelreadjac_(name.c_str(), &s.n, &s.m, &s.p, &s.A, &s.B, &s.C, &s.D, &s.x);
    }
};

// Two states, one input, one output: A 2x2, B 2x1, C 1x2, D 1x1, x0.
const char* kSspBody = "1\n2\n3\n4\n5\n6\n7\n8\n9\n";

// The counts come either one per line in the order states, inputs, outputs, or as lines pairing a
// number with a name in any order. Both layouts must give the same 2-1-1 model. The second state
// value uses a d exponent and must still read as -1.5.
TEST_F(StateSpace, StateSpaceFileWithCountsByPlaceOrByName) {
    const struct {
        const char* what;
        std::string counts;
    } cases[] = {
        {"by place", "2\n1\n1\n"},
        {"by name, any order", "1 number of outputs\n2 number of states\n1 number of inputs\n"},
    };
    for (const auto& c : cases) {
        Model s;
        const std::string name = Write("model.ssp", std::string("STATSP model\n") + c.counts + kSspBody + "0.5\n-1.5d0\n");
        ASSERT_EQ(Ssp(name, s), 1) << c.what << Err();
        EXPECT_EQ(s.n, 2);
        EXPECT_EQ(s.m, 1);
        EXPECT_EQ(s.p, 1);
        EXPECT_EQ(Vec(s.A, 4), (V{1, 2, 3, 4}));
        EXPECT_EQ(Vec(s.B, 2), (V{5, 6}));
        EXPECT_EQ(Vec(s.C, 2), (V{7, 8}));
        EXPECT_EQ(Vec(s.D, 1), (V{9}));
        EXPECT_EQ(Vec(s.x, 2), (V{0.5, -1.5}));
    }
    // Without state values, or with too few of them: no state vector.
    for (const char* tail : {"", "0.5\n"}) {
        Model s;
        // With no state values, or only one for two states, the read still succeeds and D is
        // complete, but x stays null.
        ASSERT_EQ(Ssp(Write("nox.ssp", std::string("STATSP\n2\n1\n1\n") + kSspBody + tail), s), 1);
        EXPECT_EQ(s.x, nullptr);
        EXPECT_EQ(Vec(s.D, 1), (V{9}));
    }
}

// Each malformed text must return 0, leave the Model empty and print exactly the expected text. An
// empty message means nothing is printed, as when the file ends among the counts or matrices.
TEST_F(StateSpace, StateSpaceRefusals) {
    const struct {
        const char* what;
        std::string text;
        std::string message;  // "%s" stands for the file name
    } cases[] = {
        {"transfer function", "TRANSF\n1\n2\n", "\nFile '%s' contains a transfer function. State space model required.\n"},
        {"other first line", "LINEAR\n2\n1\n1\n", "\nFile '%s' contains some nul dimensions. This is not authorized.\n"},
        {"zero count", "STATSP\n2\n0\n1\n", "\nFile '%s' contains some nul dimensions. This is not authorized.\n"},
        {"negative count", "STATSP\n2\n-1\n1\n", "\nFile '%s' contains some nul dimensions. This is not authorized.\n"},
        {"ends among the counts", "STATSP\n2\n1\n", ""},
        {"ends among the matrices", "STATSP\n2\n1\n1\n1\n2\n3\n", ""},
        {"value not a number", "STATSP\n2\n1\n1\n1\n2\nthree\n4\n5\n6\n7\n8\n9\n",
         "\nFile '%s' contains a value that is not a number.\n"},
        {"state value not a number", std::string("STATSP\n2\n1\n1\n") + kSspBody + "1\nx\n",
         "\nFile '%s' contains a value that is not a number.\n"},
        {"empty file", "\n\n", "\nUnable to read '%s'\n"},
        // 1e320, beyond the range of a double: no number, not an infinite one
        {"value beyond the range of a double",
         "STATSP\n2\n1\n1\n1\n2\n1" + std::string(330, '0') + "e-10\n4\n5\n6\n7\n8\n9\n",
         "\nFile '%s' contains a value that is not a number.\n"},
    };
    for (const auto& c : cases) {
        ClearText();
        const std::string name = Write("bad.ssp", c.text);
        Model s;
        EXPECT_EQ(Ssp(name, s), 0) << c.what;
        EXPECT_TRUE(s.None()) << c.what;
        std::string expected = c.message;
        // Substitutes the full scratch name that Write returned, since the messages quote the path
        // they were given.
        if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, name);
        EXPECT_EQ(Err(), expected) << c.what;
    }
    // A missing file gets its own "Unable to open" message, distinct from the "Unable to read"
    // given for an empty one.
    ClearText();
    Model s;
    const std::string missing = (dir / "missing.ssp").string();
    EXPECT_EQ(Ssp(missing, s), 0);
    EXPECT_EQ(Err(), "\nUnable to open '" + missing + "'\n");
}

// The test expects FatalStatus to report 1 when a reader stops the run for lack of storage.
TEST_F(StateSpace, MatricesTooLargeToHoldEndTheRunWithoutKeepingTheOthers) {
    // C would hold 2 * 3e9 numbers: the fatal stop comes after A and B were
    // made, and they are released with it (the sanitizer build checks that).
    Model s;
    // The counts are 2 states, 1 input and 1500000000 outputs. A and B are small enough to be
    // made, and only the output count makes C too large.
    const std::string jac = Write("huge.jac", "2 1 1500000000\n1 2\n3 4\n5\n6\n");
    EXPECT_EQ(zeltest::FatalStatus([&] { Jac(jac, s); }), 1);
    EXPECT_NE(Err().find("Could not allocate storage in zelreadjac"), std::string::npos) << Err();
    // The same huge output count, given to the state-space reader. After the stop, s.A is still
    // null, so no array reached the Model.
    const std::string ssp = Write("huge.ssp", "STATSP\n2\n1\n1500000000\n");
    EXPECT_EQ(zeltest::FatalStatus([&] { Ssp(ssp, s); }), 1);
    EXPECT_EQ(s.A, nullptr);
}

// This is the 2-1-1 model of the state-space test written as a Jacobian file. The three counts
// come first on one line, then the A, B, C and D values in any line layout.
TEST_F(StateSpace, JacobianFile) {
    // Numbers separated by any white space, several to a line.
    const std::string body = "2 1 1\n1 2\n3 4\n5\n6\n7 8 9\n";
    Model s;
    // The blank line and two trailing numbers supply x0, and two values match n = 2, so x is kept.
    ASSERT_EQ(Jac(Write("lin.jac", body + "\n0.25\n-2\n"), s), 1) << Err();
    EXPECT_EQ(s.n, 2);
    EXPECT_EQ(Vec(s.A, 4), (V{1, 2, 3, 4}));
    EXPECT_EQ(Vec(s.B, 2), (V{5, 6}));
    EXPECT_EQ(Vec(s.C, 2), (V{7, 8}));
    EXPECT_EQ(Vec(s.D, 1), (V{9}));
    EXPECT_EQ(Vec(s.x, 2), (V{0.25, -2}));

    // The state vector is kept only when exactly n values end the file.
    for (const char* tail : {"", "1\n", "1\n2\n3\n", "1\nx\n"}) {
        Model t;
        ASSERT_EQ(Jac(Write("tail.jac", body + tail), t), 1) << tail;
        EXPECT_EQ(t.x, nullptr) << tail;
        EXPECT_EQ(Vec(t.D, 1), (V{9})) << tail;
    }
}

// As in the state-space loop, each case must return 0 with an empty Model and the exact text.
// Short or bad blocks print "Unable to read X matrix." with no file name, and a header of only two
// counts prints nothing. A line that mentions a nilpotency index is refused as coming from a DAE
// system.
TEST_F(StateSpace, JacobianRefusals) {
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"zero states", "0 1 1\n", "\nFile '%s' contains some negative or nul dimensions. This is not authorized.\n"},
        {"negative outputs", "2 1 -1\n", "\nFile '%s' contains some negative or nul dimensions. This is not authorized.\n"},
        {"two counts", "2 1\n1 2 3\n", ""},
        {"implicit system", "1 1 1\n1 2 3 4\nnilpotency index 2\n",
         "\nFile '%s' seems to come from a DAE system. This is not authorized.\n"},
        // A short block is reported and refused; the run goes on.
        {"short A", "2 1 1\n1 2 3\n", "Unable to read A matrix.\n"},
        {"short D", "2 1 1\n1 2 3 4 5 6 7 8\n", "Unable to read D matrix.\n"},
        {"bad number in C", "2 1 1\n1 2 3 4 5 6 7 x 9\n", "Unable to read C matrix.\n"},
        {"number in B beyond the range of a double", "2 1 1\n1 2 3 4 5 1" + std::string(330, '0') + "e-10 7 8 9\n",
         "Unable to read B matrix.\n"},
    };
    for (const auto& c : cases) {
        ClearText();
        const std::string name = Write("bad.jac", c.text);
        Model s;
        EXPECT_EQ(Jac(name, s), 0) << c.what;
        EXPECT_TRUE(s.None()) << c.what;
        std::string expected = c.message;
        if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, name);
        EXPECT_EQ(Err(), expected) << c.what;
    }
}

}  // namespace
