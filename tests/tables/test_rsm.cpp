// Response surfaces: the monomial order, values and derivatives of both forms
// against hand-written polynomials, response and direction checks, handle
// reuse, and the reading of response-surface files.
#include <cmath>
#include <string>
#include <vector>

#include "tables/rsm_model.h"
#include "test_table_fixture.h"

namespace {

using tabtest::TableTest;

// Coefficient blocks in the layout rsminit_ takes: blocks[r][row][column].
class Blocks {
public:
    // Keeps the coefficient data and two layers of pointers into it: one double* per matrix row in
    // rows_, then one double** per block in ptrs_. The double*** from get() is only usable while
    // this Blocks lives.
    explicit Blocks(std::vector<std::vector<std::vector<double>>> data) : data_(std::move(data)) {
        for (auto& block : data_) {
            rows_.emplace_back();
            for (auto& row : block) rows_.back().push_back(row.data());
        }
        for (auto& r : rows_) ptrs_.push_back(r.data());
    }
    // Indexed as get()[r][row][column], the layout rsminit_ reads.
    double*** get() { return ptrs_.data(); }

private:
    // Owns the coefficients that every pointer in rows_ and ptrs_ refers to.
    std::vector<std::vector<std::vector<double>>> data_;
    // rows_[r][row] is data_[r][row].data().
    std::vector<std::vector<double*>> rows_;
    // ptrs_[r] is rows_[r].data(), so it is one level above rows_.
    std::vector<double**> ptrs_;
};

// One response of order p given as a coefficient column.
int32_t MakePolynomial(int32_t n, int32_t p, const std::vector<double>& c) {
    // Each coefficient becomes a row with one column, so block 0 is a single column of c.size()
    // values.
    std::vector<std::vector<double>> rows;
    for (double v : c) rows.push_back({v});
    Blocks b({rows});
    int32_t one = 1;
    // p goes in as the type argument, with one response and no factor or response names; the
    // result is the handle, or -1 on refusal.
    return rsminit_(&p, &n, &one, b.get(), nullptr, nullptr);
}

// Uses the table fixture unchanged; its Err() and Out() give the captured messages, and
// ClearText() empties them.
class Rsm : public TableTest {};

// The count is every monomial of degree 1 to p in n factors; -1 marks a count too large to return.
TEST_F(Rsm, MonomialCountsAndOverflow) {
    // (n+p)!/(n! p!) - 1, from Pascal's triangle.
    const struct { int32_t n, p, expected; } cases[] = {
        {2, 3, 9}, {1, 3, 3}, {3, 2, 9}, {4, 4, 69}, {3, 5, 55}, {1000, 1000, -1}, {46340, 3, -1},
    };
    // For example n = 2, p = 3 gives 5!/(2! 3!) - 1 = 9. In the last two cases, such as C(46343,
    // 3) of about 1.7e13, the count cannot fit in an int32_t.
    for (const auto& c : cases) EXPECT_EQ(rsmGetNewInputDim(c.n, c.p), c.expected) << c.n << " " << c.p;
}

TEST_F(Rsm, OrderThreeInTwoFactorsFollowsTheMonomialOrder) {
    // Coefficients 1..10 on 1, x1, x2, x1^2, x1 x2, x2^2, x1^3, x1^2 x2, x1 x2^2, x2^3.
    const std::vector<double> c = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // This is the first surface made in the test, so its handle is 0.
    int32_t h = MakePolynomial(2, 3, c);
    ASSERT_EQ(h, 0);
    const double a = 1.5, b = -2.0;
    double x[2] = {a, b};
    // The same polynomial and its derivatives written out by hand.
    const double f = 1 + 2 * a + 3 * b + 4 * a * a + 5 * a * b + 6 * b * b + 7 * a * a * a + 8 * a * a * b +
                     9 * a * b * b + 10 * b * b * b;
    // Each term is differentiated by hand, for example 7 a^3 gives 21 a^2 and 8 a^2 b gives 16 a
    // b.
    const double fa = 2 + 8 * a + 5 * b + 21 * a * a + 16 * a * b + 9 * b * b;
    const double fb = 3 + 5 * a + 12 * b + 8 * a * a + 18 * a * b + 30 * b * b;
    const double faa = 8 + 42 * a + 16 * b, fab = 5 + 16 * a + 18 * b, fbb = 12 + 18 * a + 60 * b;
    // r = 1 picks the first and only response; k1 and k2 name the factors counted from 1.
    int32_t r = 1, k1 = 1, k2 = 2;
    double out[3];
    ASSERT_EQ(rsmeval_(&h, &r, x, out), 1);
    EXPECT_DOUBLE_EQ(out[0], f);
    ASSERT_EQ(rsmevald_(&h, &r, &k1, x, out), 1);
    EXPECT_DOUBLE_EQ(out[0], fa);
    ASSERT_EQ(rsmevald_(&h, &r, &k2, x, out), 1);
    EXPECT_DOUBLE_EQ(out[0], fb);
    // The directions are given in reverse order, so the mixed derivative is the same whichever
    // order is used.
    int32_t kl[2] = {2, 1};
    ASSERT_EQ(rsmevald2_(&h, &r, kl, x, out), 1);
    EXPECT_DOUBLE_EQ(out[0], fab);
    // One slope per factor, in factor order.
    ASSERT_EQ(rsmevalalld_(&h, &r, x, out), 1);
    EXPECT_DOUBLE_EQ(out[0], fa);
    EXPECT_DOUBLE_EQ(out[1], fb);
    // For n = 2 the three second derivatives come as (1,1), (1,2), (2,2).
    ASSERT_EQ(rsmevalalld2_(&h, &r, x, out), 1);
    EXPECT_DOUBLE_EQ(out[0], faa);
    EXPECT_DOUBLE_EQ(out[1], fab);
    EXPECT_DOUBLE_EQ(out[2], fbb);

    // The tenth coefficient alone multiplies x2^3.
    std::vector<double> last(10, 0.0);
    // If the tenth coefficient were placed on another cubic term, the value at (1.5, -2) would not
    // be b^3 = -8.
    last[9] = 1.0;
    int32_t h2 = MakePolynomial(2, 3, last);
    ASSERT_EQ(rsmeval_(&h2, &r, x, out), 1);
    EXPECT_DOUBLE_EQ(out[0], b * b * b);
}

TEST_F(Rsm, SingleCubicTermAndOrderFourInThreeFactors) {
    // x1^3 at x1 = 2: value 8, slope 3*4 = 12, curvature 6*2 = 12.
    int32_t h = MakePolynomial(1, 3, {0, 0, 0, 1});
    double x[3] = {2.0, 0, 0}, out[1];
    // r = -1 asks for every response; with one response this is the same as r = 1. kl = {1, 1}
    // asks for d2/dx1^2.
    int32_t r = -1, k = 1, kl[2] = {1, 1};
    ASSERT_EQ(rsmeval_(&h, &r, x, out), 1);
    EXPECT_EQ(out[0], 8.0);
    ASSERT_EQ(rsmevald_(&h, &r, &k, x, out), 1);
    EXPECT_EQ(out[0], 12.0);
    ASSERT_EQ(rsmevald2_(&h, &r, kl, x, out), 1);
    EXPECT_EQ(out[0], 12.0);

    // Order 4 in 3 factors, every coefficient 1: the sum of all monomials of
    // degree up to 4.  At (1, 1, 1) that is their count 35; the derivative
    // along x1 is the sum of the powers of x1 over them.  The monomials with
    // x1^j number C(6-j, 2): 10, 6, 3, 1 for j = 1..4, so 10 + 12 + 9 + 4 = 35.
    int32_t h4 = MakePolynomial(3, 4, std::vector<double>(35, 1.0));
    // The 35 coefficients are C(7, 3), which is 34 monomials plus the constant.
    ASSERT_GE(h4, 0);
    double ones[3] = {1, 1, 1};
    ASSERT_EQ(rsmeval_(&h4, &r, ones, out), 1);
    EXPECT_EQ(out[0], 35.0);
    ASSERT_EQ(rsmevald_(&h4, &r, &k, ones, out), 1);
    EXPECT_EQ(out[0], 35.0);
    // d2/dx1^2 sums j(j-1) over the powers: 2*6 + 6*3 + 12*1 = 42.
    ASSERT_EQ(rsmevald2_(&h4, &r, kl, ones, out), 1);
    EXPECT_EQ(out[0], 42.0);
}

TEST_F(Rsm, QuadraticFormsAndResponseChecks) {
    // Only Q00 = 5: the constant 5, no slopes.
    Blocks constant({{{5, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    // Type 2 takes one (n+1) by (n+1) matrix Q per response and evaluates u'Qu with u = (1, x1,
    // x2).
    int32_t type = 2, n = 2, m = 1;
    int32_t h = rsminit_(&type, &n, &m, constant.get(), nullptr, nullptr);
    // With Q00 = 5 and all other entries 0, u'Qu is 5 for every x.
    ASSERT_EQ(h, 0);
    double x[2] = {3.0, -7.0}, out[6];
    int32_t r = 1, k = 2;
    ASSERT_EQ(rsmeval_(&h, &r, x, out), 1);
    EXPECT_EQ(out[0], 5.0);
    ASSERT_EQ(rsmevald_(&h, &r, &k, x, out), 1);
    EXPECT_EQ(out[0], 0.0);

    // Two responses over (1, x1, x2); u'Qu expanded by hand.
    Blocks two({{{1, 2, 3}, {0, 4, 5}, {0, 0, 6}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}});
    m = 2;
    type = -1;  // no type line: the quadratic form
    int32_t h2 = rsminit_(&type, &n, &m, two.get(), nullptr, nullptr);
    // This is the second surface in the test, so its handle is 1.
    ASSERT_EQ(h2, 1);
    double p[2] = {2.0, 3.0};
    r = -1;
    ASSERT_EQ(rsmeval_(&h2, &r, p, out), 1);
    EXPECT_EQ(out[0], 1 + 2 * 2 + 3 * 3 + 4 * 4 + 5 * 6 + 6 * 9);  // 114
    EXPECT_EQ(out[1], 2 * 2.0);                                    // 2 x1
    // With r = -1 the slopes come response by response: out[0..1] for the first response and
    // out[2..3] for the second. The second response's form 2 x1 gives slopes 2 and 0.
    ASSERT_EQ(rsmevalalld_(&h2, &r, p, out), 1);
    // The first response's d/dx1 is 2 + 8 x1 + 5 x2; at (2, 3) that is 2 + 16 + 15 = 33.
    EXPECT_EQ(out[0], 2 + 8 * 2 + 5 * 3);   // 33
    EXPECT_EQ(out[1], 3 + 5 * 2 + 12 * 3);  // 49
    EXPECT_EQ(out[2], 2.0);
    EXPECT_EQ(out[3], 0.0);

    // With m = 2, response 0 and response 3 are out of range. Only -1 stands for all responses, so
    // -2 is refused too.
    for (int32_t bad : {0, 3, -2}) {
        ClearText();
        r = bad;
        EXPECT_EQ(rsmeval_(&h2, &r, p, out), 0);
        EXPECT_EQ(Err(), "\n\nCall to rsmeval with invalid response index " + std::to_string(bad) + "\n");
    }
    r = 1;
    // The first direction is checked before the second, and the message names the one that is
    // wrong.
    const struct { int32_t k, l; const char* message; } directions[] = {
        {0, 1, "\n\nCall to rsmevald2 with invalid first axis direction 0\n"},
        {1, 3, "\n\nCall to rsmevald2 with invalid second axis direction 3\n"},
    };
    for (const auto& d : directions) {
        ClearText();
        int32_t kl[2] = {d.k, d.l};
        EXPECT_EQ(rsmevald2_(&h2, &r, kl, p, out), 0);
        EXPECT_EQ(Err(), d.message);
    }
    ClearText();
    // With n = 2, direction 3 is out of range.
    k = 3;
    EXPECT_EQ(rsmevald_(&h2, &r, &k, p, out), 0);
    EXPECT_EQ(Err(), "\n\nCall to rsmevald with invalid axis direction 3\n");
}

TEST_F(Rsm, SecondDerivativesComeAsTheUpperTriangleByRows) {
    // d2/dxk dxl = Qkl + Qlk; Q upper triangular with distinct entries.
    Blocks q({{{0, 0, 0, 0}, {0, 1, 2, 3}, {0, 0, 4, 5}, {0, 0, 0, 6}}});
    // Row 0 and column 0 are zero, so the form is purely quadratic and its second derivatives do
    // not depend on x.
    int32_t type = 2, n = 3, m = 1, r = -1;
    int32_t h = rsminit_(&type, &n, &m, q.get(), nullptr, nullptr);
    double x[3] = {0.3, 0.2, 0.1}, out[6];
    ASSERT_EQ(rsmevalalld2_(&h, &r, x, out), 1);
    // The diagonal entries are doubled, for example (2,2) = 2*4 = 8. Off the diagonal Qkl + Qlk is
    // a single entry, because Q is upper triangular, for example (2,3) = 5.
    const double expected[6] = {2, 2, 3, 8, 5, 12};  // (1,1) (1,2) (1,3) (2,2) (2,3) (3,3)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST_F(Rsm, NullHandleAndSizesThatCannotBeHeldAreRefused) {
    // A handle exists here, so the refusal below comes from the null pointer and not from an empty
    // store.
    ASSERT_EQ(MakePolynomial(1, 3, {1, 0, 0, 0}), 0);
    int32_t r = 1;
    double x[1] = {0}, out[1];
    ClearText();
    // A null handle pointer is reported as index -1.
    EXPECT_EQ(rsmevalalld_(nullptr, &r, x, out), 0);
    EXPECT_EQ(Err(), "\n\nCall to rsmevalalld with invalid index -1\n");

    int32_t type = 2, n = 0, m = 1;
    Blocks empty(std::vector<std::vector<std::vector<double>>>{{{1.0}}});
    // Zero factors are refused.
    EXPECT_EQ(rsminit_(&type, &n, &m, empty.get(), nullptr, nullptr), -1);
    type = 1000;
    n = 1000;
    // Order 1000 in 1000 factors gives a monomial count that rsmGetNewInputDim already rejects, as
    // in the first test.
    EXPECT_EQ(rsminit_(&type, &n, &m, empty.get(), nullptr, nullptr), -1);
}

// ---------------------------------------------------------------- files

const char* kSecondOrder =
    "Response surface of the open-circuit voltage\n"
    "Type of RSM: Second Order Response Surface\n"
    "2 factor(s):\n"
    "  soc \n"
    "\n"
    "Temp\n"
    "1 response variable(s):\n"
    "V\n"
    "2 unused input(s):\n"
    "I = 0.5\n"
    "mode = cold\n"
    "START\n"
    "1; 2; 3;\n"
    "0; 4; 5;\n"
    "0; 0; 6\n";

TEST_F(Rsm, ReadsASecondOrderFileAndEvaluatesIt) {
    // Write puts the text in a file under the fixture's directory and returns its path.
    const std::string name = Write("ocv.rsm", kSecondOrder);
    int32_t n = 0, m = 0, type = 0;
    char **factors = nullptr, **responses = nullptr, **unusedNames = nullptr, **unusedValues = nullptr;
    double*** blocks = nullptr;
    // The factor names come back without surrounding blanks, and the empty line between them is
    // skipped. Each unused input is split at '=' into a name and a value.
    ASSERT_EQ(rsmread_(name.c_str(), &n, &m, &factors, &responses, &blocks, &unusedNames, &unusedValues, &type), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(type, 2);
    EXPECT_STREQ(factors[0], "soc");
    EXPECT_STREQ(factors[1], "Temp");
    EXPECT_STREQ(responses[0], "V");
    EXPECT_STREQ(unusedNames[0], "I");
    EXPECT_STREQ(unusedValues[0], "0.5");
    EXPECT_STREQ(unusedNames[1], "mode");
    EXPECT_STREQ(unusedValues[1], "cold");
    // The unused-input lists end with a null pointer rather than carrying a count.
    EXPECT_EQ(unusedNames[2], nullptr);
    // blocks[0] is the 3 by 3 matrix after START, with ';' between entries.
    EXPECT_EQ(blocks[0][1][2], 5.0);
    EXPECT_EQ(blocks[0][2][2], 6.0);
    EXPECT_EQ(Out(), "\nData read from file '" + name + "' : 2 factor(s) and 1 response(s).\n");

    // The lists are freed right after rsminit_ and the surface is evaluated afterwards, so this
    // test expects the handle to keep its own copy of the data.
    int32_t h = rsminit_(&type, &n, &m, blocks, factors, responses);
    rsmfreelist_(&type, &n, &m, blocks);
    rsmfreenames(factors, n);
    rsmfreenames(responses, m);
    // The count -1 is passed for the lists that end with a null pointer.
    rsmfreenames(unusedNames, -1);
    rsmfreenames(unusedValues, -1);
    double x[2] = {2, 3}, out[1];
    int32_t r = 1;
    ASSERT_EQ(rsmeval_(&h, &r, x, out), 1);
    EXPECT_EQ(out[0], 114.0);  // as in QuadraticFormsAndResponseChecks
}

TEST_F(Rsm, ReadsAnOrderThreeFileWithoutAskingForNames) {
    // "order : 3" gives type 3. With one factor there are four coefficients, on 1, x, x^2 and x^3,
    // one per line.
    std::string text = "Type of RSM: order : 3\n1 factor(s):\nx\n1 response variable(s):\ny\nSTART\n";
    // "-2.5d0" uses a 'd' exponent, which the reader accepts as -2.5.
    for (const char* c : {"1 ;", "0 ;", "-2.5d0 ;", "0.5"}) text += std::string(c) + "\n";
    const std::string name = Write("cubic.rsm", text);
    int32_t n = 0, m = 0, type = 0;
    double*** blocks = nullptr;
    // Null pointers for the name outputs mean the names are not returned.
    ASSERT_EQ(rsmread_(name.c_str(), &n, &m, nullptr, nullptr, &blocks, nullptr, nullptr, &type), 1);
    EXPECT_EQ(type, 3);
    int32_t h = rsminit_(&type, &n, &m, blocks, nullptr, nullptr);
    rsmfreelist_(&type, &n, &m, blocks);
    double x[1] = {2}, out[1];
    int32_t r = -1;
    ASSERT_EQ(rsmeval_(&h, &r, x, out), 1);
    // The zero x term drops out: 1 - 10 + 4 = -5.
    EXPECT_EQ(out[0], 1 - 2.5 * 4 + 0.5 * 8);
}

TEST_F(Rsm, FileRefusals) {
    const std::string head = "2 factor(s):\na\nb\n";
    const std::string block = "START\n1;0;0;\n0;1;0;\n0;0;1;\n";
    // Order 40 in 40 factors: C(80, 40), about 1.1e23 coefficients, cannot be held.
    std::string huge = "Type of RSM: order : 40\n40 factor(s):\n";
    for (int i = 0; i < 40; ++i) huge += "f" + std::to_string(i) + "\n";
    huge += "1 response variable(s):\nu\nSTART\n1 ;\n";
    const struct {
        const char* what;
        std::string text;
        std::string message;  // "" : refused silently
    } cases[] = {
        {"three blocks for two responses", head + "2 response variable(s):\nu\nv\n" + block + block + block,
         "\nResponses undefined or more matrices than responses.\n"},
        {"no block", head + "1 response variable(s):\nu\n", ""},
        {"block too large", huge, "\nread_error.\n"},
        {"one block for two responses", head + "2 response variable(s):\nu\nv\n" + block, "holds 1 coefficient block(s) for 2 response(s)"},
        {"responses twice", head + "1 response variable(s):\nu\n1 response variable(s):\nv\n" + block,
         "\nMulti definition of Responses.\n"},
        {"unknown label", head + "1 responses:\nu\n", "\nread_error.\n"},
        {"no responses", head + "0 response variable(s):\n" + block, "\nread_error.\n"},
        {"no factors", "0 factor(s):\n1 response variable(s):\nu\n", "\nread_error.\n"},
        {"block before responses", head + block + "1 response variable(s):\nu\n", "\nquadratic_mat_list not initalised.\n"},
        {"short row", head + "1 response variable(s):\nu\nSTART\n1;0\n", "\nBad number format for quadratic matrix.\n"},
        // 1e320 is beyond the range of a double: not read as an infinite coefficient
        {"coefficient beyond the range of a double",
         head + "1 response variable(s):\nu\nSTART\n1;0;0;\n0;1" + std::string(330, '0') + "e-10;0;\n0;0;1;\n",
         "\nBad number format for quadratic matrix.\n"},
        {"file ends in a block", head + "1 response variable(s):\nu\nSTART\n1;0;0\n", "\nAn error occurs while reading quadratic matrix in '"},
        {"file ends in factor names", "3 factor(s):\na\n", "\nError occured while reading factor names.\n"},
        {"file ends in response names", head + "2 response variable(s):\nu\n", "\nError occured while reading response names.\n"},
        {"file ends in unused inputs", head + "2 unused input(s):\nq = 1\n", "\nError occured while reading unused input names.\n"},
    };
    for (const auto& c : cases) {
        ClearText();
        const std::string name = Write("bad.rsm", c.text);
        // The outputs start with values a refusal never leaves behind. Every refusal must set
        // factors and blocks to null and type to -1.
        int32_t n = -5, m = -5, type = 7;
        char** factors = reinterpret_cast<char**>(&n);
        double*** blocks = reinterpret_cast<double***>(&n);
        // The responses and unused-input outputs are not requested here.
        EXPECT_EQ(rsmread_(name.c_str(), &n, &m, &factors, nullptr, &blocks, nullptr, nullptr, &type), 0) << c.what;
        EXPECT_EQ(factors, nullptr) << c.what;
        EXPECT_EQ(blocks, nullptr) << c.what;
        EXPECT_EQ(type, -1) << c.what;
        // An empty expected message means the refusal must print nothing at all.
        if (c.message.empty()) EXPECT_EQ(Err(), "") << c.what;
        else EXPECT_NE(Err().find(c.message), std::string::npos) << c.what << ": " << Err();
        // The "Data read from file" line is only printed on success.
        EXPECT_EQ(Out(), "") << c.what;
    }
    ClearText();
    int32_t n, m, type;
    // A file that does not exist is refused with its full path in the message.
    EXPECT_EQ(rsmread_((dir / "none.rsm").string().c_str(), &n, &m, nullptr, nullptr, nullptr, nullptr, nullptr, &type), 0);
    EXPECT_EQ(Err(), "\nUnable to open '" + (dir / "none.rsm").string() + "'.\n");
}

TEST_F(Rsm, UnusedInputListEndsAtAFactorLabel) {
    // The file announces 3 unused inputs but gives only one before a factor label. The list stops
    // there, and the factors, response and block are still read.
    const std::string name = Write("early.rsm",
                                   "3 unused input(s):\nT = 25\n2 factor(s):\na\nb\n1 response variable(s):\nu\n"
                                   "START\n1;0;0;\n0;1;0;\n0;0;1;\n");
    int32_t n = 0, m = 0, type = 0;
    char **names = nullptr, **values = nullptr;
    double*** blocks = nullptr;
    // Names and values of the unused inputs are asked for, while factor and response names are
    // not.
    ASSERT_EQ(rsmread_(name.c_str(), &n, &m, nullptr, nullptr, &blocks, &names, &values, &type), 1);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(names[0], "T");
    EXPECT_EQ(names[1], nullptr);
    rsmfreelist_(&type, &n, &m, blocks);
    // Both unused-input lists end with a null pointer and are freed with the count -1.
    rsmfreenames(names, -1);
    rsmfreenames(values, -1);
}

}  // namespace
