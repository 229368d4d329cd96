// The column evaluators on the real model: at operating points set by the
// state vector, every member called through the hook gives, bit for bit, the
// derivative entries that a full flag-1 evaluation at the perturbed state
// writes, changes only its own rows, and leaves the variables, the backup
// array, outputs, discrete states and the integer stores as the base
// evaluation left them; the columns agree with central differences and with
// the linearisation's state matrix.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "model/model_residual.h"
#include "model_fixture.h"
#include "runtime/runstats.h"
#include "runtime/statelock.h"

namespace {

constexpr int kStates = 41;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kMarker = -7777.125;

// The rows each member may write, from the member table: the thermal masses
// with their neighbours, the coolant and the cells they hold; the module
// members; per cell its mass and its three rows; every cell-voltage member
// and the power-source current all but the plates, coolant and integrator.
std::set<int> Rows(int n) {
    static const std::vector<std::set<int>> thermal = {
        {0, 1, 17, 18, 19}, {0, 1, 2, 13},          {1, 2, 3, 20, 21, 22}, {2, 3, 4, 23, 24, 25},
        {3, 4, 5, 13},      {4, 5, 6, 26, 27, 28},  {5, 6, 7, 29, 30, 31}, {6, 7, 8, 13},
        {7, 8, 9, 32, 33, 34}, {8, 9, 10, 35, 36, 37}, {9, 10, 11, 13},     {10, 11, 38, 39, 40},
        {12, 14},           {1, 4, 7, 10, 13}};
    static const int cellMass[8] = {0, 2, 3, 5, 6, 8, 9, 11};   // THC000 1, 3, 4, 6, 7, 9, 10, 12
    std::set<int> electric;
    for (int i = 0; i < kStates; ++i)
        if (i != 1 && i != 4 && i != 7 && i != 10 && i != 12 && i != 13) electric.insert(i);
    if (n <= 13) return thermal[n];
    if (n == 14) return electric;
    if (n == 15 || n == 16) return {15, 16};
    const int cell = (n - 17) / 3, k = 17 + 3 * cell;
    if (n == k + 1) return electric;
    return {cellMass[cell], k, k + 1, k + 2};
}

int VarNum(const char* type, int inst, const char* name) {
    for (int i = 0; i < GmodelDef.nVarRecords; ++i)
        if (GVarInfo[i].instance == inst && std::strcmp(GVarInfo[i].submodelType, type) == 0 &&
            std::strcmp(GVarInfo[i].name, name) == 0)
            return GVarInfo[i].varNum;
    ADD_FAILURE() << type << "_" << inst << "." << name;
    return 0;
}

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// An operating point: the state vector after initialisation, or with the
// reset integrator's output (the time axis of the module power profile) and
// the power source's current set, optionally every cell's voltage state
// lowered, and optionally the integrator's trigger switched low, so that it
// is held in reset.
struct Point {
    const char* name;
    double integrator;   // NaN: as initialised
    double current;
    double cellVoltage;  // NaN: as initialised
    bool reset;
};

const Point kPoints[] = {
    {"AfterInitialisation", NAN, NAN, NAN, false},
    {"HighDischargePower", 299.6, -84.0, NAN, false},   // the profile's peak, 2.7 kW
    {"NegativeModulePower", 34.6, 31.0, NAN, false},    // its most negative value, -1.0 kW
    {"IntegratorHeldInReset", 150.0, 0.0, NAN, true},
    // 2.7 kW asked of a module at about 2 V: beyond 1000 A, the source's limit.
    {"PowerSourceAtCurrentLimit", 299.6, -1000.0, 0.25, false},
};

class ColumnHarness : public ModelTest {
protected:
    double t = 0.37;
    int baseFlag = -1;   // flag of the last full evaluation made here
    std::vector<double> y, f0, V0, D0, out0;
    std::vector<int> IS0;

    void TearDown() override {
        if (sys) ClearStabilizingRun();
        ModelTest::TearDown();
    }

    int Eval(double* ys, double* yp, int flag) {
        baseFlag = flag;
        return ZelsysFuncEvalME(sys, t, ys, yp, nullptr, &flag);
    }

    // Initialised, the point's states set, accepted with flag 0 and a flag-1
    // base evaluation made.
    void Reach(const Point& p) {
        SetUpSystem();
        ASSERT_EQ(InitME(1), 0) << zeltest::ErrText();
        if (p.reset)   // the trigger switch gives 0 both below and above its threshold
            for (int i = 0; i < GRealTunableParamNum; ++i)
                if (GRealTunableParam[i][1] == VarNum("SW00", 1, "vbelow0GEN") ||
                    GRealTunableParam[i][1] == VarNum("SW00", 1, "vabove0GEN"))
                    sys->model->realParams[GRealTunableParam[i][0]] = 0.0;
        ASSERT_EQ(Eval(sys->states, sys->derivatives, 0), 0) << zeltest::ErrText();
        if (!std::isnan(p.integrator)) {
            sys->states[12] = p.integrator;
            sys->states[14] = p.current;
        }
        if (!std::isnan(p.cellVoltage))
            for (int k = 18; k < kStates; k += 3) sys->states[k] = p.cellVoltage;
        ASSERT_EQ(Eval(sys->states, sys->derivatives, 0), 0) << zeltest::ErrText();
        Base();
    }

    void Base() {
        ASSERT_EQ(Eval(sys->states, sys->derivatives, 1), 0) << zeltest::ErrText();
        y.assign(sys->states, sys->states + kStates);
        f0.assign(sys->derivatives, sys->derivatives + kStates);
        V0.assign(sys->variables, sys->variables + GmodelDef.nVariables);
        D0.assign(sys->discreteStates, sys->discreteStates + GmodelDef.nDiscrete);
        out0.assign(sys->outputs, sys->outputs + GmodelDef.nOutputs);
        IS0.assign(sys->model->intStore, sys->model->intStore + GmodelDef.nIntStore);
    }

    // Why the comparison would not be sound, or empty.
    std::string Refusal() {
        if (baseFlag != 1) return "base evaluation not made with flag 1";
        if (sys->firstCall) return "first evaluation not made";
        if (isstabrun_()) return "stabilising run";
        for (int j = 0; j < kStates; ++j)
            if (!getStateStatus_(j)) return "state " + std::to_string(j) + " disabled";
        return "";
    }

    // A full flag-1 evaluation at y + d e_n; the base is evaluated again after it.
    std::vector<double> Full(int n, double d) {
        std::vector<double> yp = y, f(kStates);
        yp[n] += d;
        EXPECT_EQ(Eval(yp.data(), f.data(), 1), 0);
        std::vector<double> again(kStates);
        EXPECT_EQ(Eval(y.data(), again.data(), 1), 0);
        return f;
    }

    // The hook's column at y + d e_n with the derivative array pre-filled.
    std::vector<double> Column(int n, double d, std::vector<double> work) {
        std::vector<double> yp = y;
        yp[n] += d;
        localJFuncEval(sys, t, yp.data(), work.data(), nullptr, n);
        return work;
    }

    // What the hook must leave as the base evaluation left it.
    void ExpectRestored() {
        const std::size_t bytes = sizeof(double) * V0.size();
        EXPECT_EQ(std::memcmp(sys->variables, V0.data(), bytes), 0) << "variables";
        EXPECT_EQ(std::memcmp(sys->variableCopy, V0.data(), bytes), 0) << "backup array";
        EXPECT_EQ(std::vector<double>(sys->discreteStates, sys->discreteStates + D0.size()), D0);
        EXPECT_EQ(std::vector<double>(sys->outputs, sys->outputs + out0.size()), out0);
        EXPECT_EQ(std::vector<int>(sys->model->intStore, sys->model->intStore + IS0.size()), IS0);
    }

    // The contract for member n and increment d; a refusal instead when the
    // preconditions do not hold.
    std::string Check(int n, double d) {
        if (std::string r = Refusal(); !r.empty()) return r;
        const auto full = Full(n, d);
        const auto col = Column(n, d, f0);
        for (int i = 0; i < kStates; ++i) EXPECT_EQ(Bits(col[i]), Bits(full[i])) << "row " << i;
        if (d == 0.0) {
            for (int i = 0; i < kStates; ++i) EXPECT_EQ(Bits(col[i]), Bits(f0[i])) << "row " << i;
        }
        ExpectRestored();
        const auto marked = Column(n, d, std::vector<double>(kStates, kMarker));
        const auto rows = Rows(n);
        for (int i = 0; i < kStates; ++i)
            EXPECT_EQ(Bits(marked[i]), Bits(rows.count(i) ? full[i] : kMarker)) << "row " << i;
        ExpectRestored();
        return "";
    }
};

class ColumnContractTest : public ColumnHarness, public ::testing::WithParamInterface<Point> {};

// One table over members and increments at each operating point; then the
// whole family as LSODA forms its iteration matrix (work column pre-filled
// with the base derivatives, one state moved, hook, difference times
// -h l0 / r) against the same from full evaluations, with every exact
// non-zero of column n in member n's rows.
TEST_P(ColumnContractTest, EveryMemberMatchesFullEvaluationsAndRestoresTheBase) {
    ASSERT_NO_FATAL_FAILURE(Reach(GetParam()));
    if (GetParam().reset) {
        EXPECT_EQ(f0[12], 0.0);   // held in reset: no integration
    }
    if (std::string(GetParam().name) == "PowerSourceAtCurrentLimit") {
        EXPECT_NE(sys->model->intStore[113], 3);   // EBPS03's kept regime: a current limit
    }
    for (int n = 0; n < kStates; ++n) {
        const double scale = std::max(std::fabs(y[n]), 1.0);
        for (double d : {0.0, std::sqrt(kEps) * scale, -std::sqrt(kEps) * scale, 1e-3 * scale, -1e-3 * scale}) {
            SCOPED_TRACE("member " + std::to_string(n) + ", increment " + std::to_string(d));
            ASSERT_EQ(Check(n, d), "");
            if (HasFailure()) return;
        }
    }
    const double hl0 = 0.01;
    for (int n = 0; n < kStates; ++n) {
        SCOPED_TRACE("column " + std::to_string(n));
        const double r = std::sqrt(kEps) * std::max(std::fabs(y[n]), 1e-3);
        const double fac = -hl0 / r;
        const auto col = Column(n, r, f0);
        const auto full = Full(n, r);
        const auto rows = Rows(n);
        for (int i = 0; i < kStates; ++i) {
            const double a = (col[i] - f0[i]) * fac, b = (full[i] - f0[i]) * fac;
            EXPECT_EQ(Bits(a), Bits(b)) << "row " << i;
            if (b != 0.0) {
                EXPECT_TRUE(rows.count(i)) << "row " << i;
            }
        }
    }
}

// Each column, formed from the member with a forward increment of
// sqrt(eps) x scale, against central differences of full evaluations
// (increment eps^(1/3) x scale) and against column n of the linearisation's
// state matrix; every exact non-zero of either lies in member n's rows.
// Tolerance: 1e-3 of the entry plus 1e-6 of the column's largest entry.  The
// forward difference errs by h |f''| / 2 plus rounding of eps |f| / h, about
// 1e-8 relative on smooth rows; the cells' characteristics are interpolated
// tables, only piecewise smooth, and a step across a knot changes the slope
// by a part of itself (up to 5e-5 relative seen here).  Where the
// power-source current is exactly 0, the energies' rates (rows 15, 16 of
// column 14) have a kink, the positive and negative parts of the power, and
// a one-sided difference cannot agree with a central one; they are left out.
TEST_P(ColumnContractTest, ColumnsAgreeWithCentralDifferencesAndTheStateMatrix) {
    ASSERT_NO_FATAL_FAILURE(Reach(GetParam()));
    int nStates = 0;
    std::vector<int> in{0}, out{9};
    ASSERT_EQ(setLADetailsFromIO(1, 1, in.data(), out.data(), &nStates), 0);
    std::vector<double> A(kStates * kStates), B(kStates), C(kStates), D(1);
    ASSERT_NE(getPartialDerivatives(A.data(), B.data(), C.data(), D.data()), 0) << zeltest::ErrText();
    Base();
    for (int n = 0; n < kStates; ++n) {
        SCOPED_TRACE("column " + std::to_string(n));
        const double scale = std::max(std::fabs(y[n]), 1.0);
        const double h = std::sqrt(kEps) * scale, hc = std::cbrt(kEps) * scale;
        const auto col = Column(n, h, f0);
        const auto up = Full(n, hc), down = Full(n, -hc);
        std::vector<double> central(kStates);
        double largest = 0.0;
        for (int i = 0; i < kStates; ++i) {
            central[i] = (up[i] - down[i]) / (2 * hc);
            largest = std::max(largest, std::fabs(central[i]));
        }
        const auto rows = Rows(n);
        for (int i = 0; i < kStates; ++i) {
            const double m = (col[i] - f0[i]) / h, c = central[i], a = A[n * kStates + i];
            const double tol = 1e-3 * std::fabs(c) + 1e-6 * largest;
            const bool kink = n == 14 && (i == 15 || i == 16) && y[14] == 0.0;
            if (!kink) {
                EXPECT_NEAR(m, c, tol) << "row " << i;
            }
            EXPECT_NEAR(a, c, tol) << "row " << i;
            if (a != 0.0 || c != 0.0) {
                EXPECT_TRUE(rows.count(i)) << "row " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Points, ColumnContractTest, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<Point>& i) { return std::string(i.param.name); });

// The harness compares nothing where its preconditions fail.
TEST_F(ColumnHarness, RefusesToCompareWithoutItsPreconditions) {
    ASSERT_NO_FATAL_FAILURE(Reach(kPoints[0]));
    ASSERT_EQ(Check(5, 1e-3), "");
    struct Case {
        const char* why;
        std::function<void()> spoil, mend;
    } cases[] = {
        {"base evaluation not made with flag 1", [&] { ASSERT_EQ(Eval(sys->states, sys->derivatives, 0), 0); },
         [&] { Base(); }},
        {"first evaluation not made", [&] { sys->firstCall = 1; }, [&] { sys->firstCall = 0; }},
        {"stabilising run", [] { SetStabilizingRun(); }, [] { ClearStabilizingRun(); }},
        {"state 3 disabled", [] { InitializeEnableStatesIfNecessary()->status[3] = 0; },
         [] { InitializeEnableStatesIfNecessary()->status[3] = 1; }},
    };
    for (const Case& c : cases) {
        c.spoil();
        const int64_t fes = sys->runStats->numFE;
        EXPECT_EQ(Check(5, 1e-3), c.why);
        EXPECT_EQ(sys->runStats->numFE, fes) << c.why;   // nothing evaluated
        c.mend();
        EXPECT_EQ(Check(5, 1e-3), "") << c.why;
    }
}

// Member n called directly (not through the hook) at y + d e_n; returns the
// variable array it leaves and puts the base array back.
std::vector<double> DirectCall(ZELSystem* sys, double t, std::vector<double> y, int n, double d, int index) {
    y[index] += d;
    std::vector<double> yp(kStates, kMarker);
    jfunc_table[n](sys, t, y.data(), yp.data(), sys->variables, yp.data(), nullptr, index);
    std::vector<double> after(sys->variables, sys->variables + GmodelDef.nVariables);
    std::memcpy(sys->variables, sys->variableCopy, sizeof(double) * after.size());
    return after;
}

bool IsPotential(const char* name) { return name[0] == 'V' && name[1] != 's'; }

// Member 14 (power-source current): the source's and sensor's currents, the
// current sensor and every cell current move with the seed, the source's
// port-1 current against it, the measured current by gain x sign x d; the
// module junction's sum, whose two changes cancel, stays within rounding;
// every potential and every converter quantity keeps its entry value.
TEST_F(ColumnHarness, PowerSourceCurrentMovesTheCurrentChainOnly) {
    ASSERT_NO_FATAL_FAILURE(Reach(kPoints[1]));
    const double d = 0.75;
    std::memcpy(sys->variableCopy, sys->variables, sizeof(double) * V0.size());
    const auto V = DirectCall(sys, t, y, 14, d, 14);
    std::vector<std::pair<int, double>> moved = {
        {VarNum("EBPS03", 1, "I2"), d},  {VarNum("EBPOT1", 1, "Iup"), d}, {VarNum("EB3N03", 27, "I3"), d},
        {VarNum("EB3N03", 3, "I3"), d},  {VarNum("EBCT10", 1, "I"), d},    {VarNum("EBCT10", 1, "I3"), d},
        {VarNum("EB3N02", 9, "I2"), d},  {VarNum("EBPS03", 1, "I1"), -d},
        {VarNum("EBCT10", 1, "vsig"), sys->model->realParams[304] * sys->model->realStore[50] * d}};
    for (int k = 1; k <= 8; ++k) moved.emplace_back(VarNum("ESSBATCA01", k, "I1"), d);
    for (const auto& [v, by] : moved)
        EXPECT_NEAR(V[v] - V0[v], by, 1e-12 * std::max(1.0, std::fabs(V0[v]))) << "variable " << v;
    const int junction = VarNum("EB4N01", 1, "I1");
    EXPECT_NEAR(V[junction], V0[junction], 1e-12 * std::max(1.0, std::fabs(V0[junction])));
    // Its sum: source and controlled source first, the lower node's current last.
    EXPECT_EQ(Bits(V[junction]), Bits((V[VarNum("EBAS03", 1, "I1")] + V[VarNum("EBPS03", 1, "I1")]) +
                                      V[VarNum("EB3N03", 4, "I3")]));
    EXPECT_EQ(Bits(V[VarNum("EBPS03", 1, "U")]), Bits(V0[VarNum("EBPS03", 1, "U")]));
    EXPECT_NE(V[VarNum("EBPS03", 1, "P")], V0[VarNum("EBPS03", 1, "P")]);
    int kept = 0;
    for (int i = 0; i < GmodelDef.nVarRecords; ++i) {
        const VarInfo& r = GVarInfo[i];
        if (IsPotential(r.name) || std::strcmp(r.submodelType, "ESCSDCDCI06") == 0) {
            EXPECT_EQ(Bits(V[r.varNum]), Bits(V0[r.varNum])) << r.submodelType << "_" << r.instance << "." << r.name;
            ++kept;
        }
    }
    EXPECT_GT(kept, 100);
}

// The cell-voltage members seed the cell's port potential on the entry
// value of the node below it and write nothing of the cells below: member
// 18 (cell 1), 27 (cell 4) and 30 (cell 5, whose converter is number 6).
TEST_F(ColumnHarness, CellVoltageMembersLeaveTheCellsBelowAsTheyFoundThem) {
    ASSERT_NO_FATAL_FAILURE(Reach(kPoints[1]));
    std::memcpy(sys->variableCopy, sys->variables, sizeof(double) * V0.size());
    struct Var {
        const char* type;
        int inst;
        const char* name;
    };
    struct Case {
        int member, cell;
        Var below;                 // the node under the cell: its V2 plus the seed is the cell's V2
        Var voltPlus, voltMinus;   // the cell's voltmeter reads plus (recomputed) minus (entry value)
        std::vector<Var> kept;
        std::vector<int> keptConverters;   // the converters of the cells below, bit for bit
        int ownConverter;                  // its output voltage moves by the seed
    } cases[] = {
        {18, 1, {"EB3N03", 2, "V2"}, {"EB3N02", 9, "V1"}, {"EB3N01", 1, "V3"},
         {{"EB3N03", 2, "V1"}, {"EB3N03", 2, "V2"}, {"EB3N01", 1, "V3"}}, {2, 3, 4, 5, 6, 7, 8}, 1},
        {27, 4, {"EB3N03", 16, "V2"}, {"EB3N01", 3, "V2"}, {"EB3N01", 4, "V3"},
         {{"EB3N03", 16, "V1"}, {"EB3N03", 16, "V2"}, {"ESSBATCA01", 5, "V2"}, {"EB3N01", 4, "V3"}},
         {5, 6, 7, 8}, 4},
        // Cell 5 is balanced by converter 6 and cell 6 by converter 5.
        {30, 5, {"EB3N03", 21, "V2"}, {"EB3N01", 4, "V2"}, {"EB3N01", 5, "V3"},
         {{"EB3N03", 21, "V1"}, {"EB3N03", 21, "V2"}, {"EB3N01", 5, "V3"}}, {5, 7, 8}, 6},
        {33, 6, {"EB3N03", 22, "V2"}, {"EB3N01", 5, "V2"}, {"EB3N01", 6, "V3"},
         {{"EB3N03", 22, "V1"}, {"EB3N03", 22, "V2"}, {"EB3N01", 6, "V3"}}, {7, 8}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("member " + std::to_string(c.member));
        const double d = 1e-3;
        const auto V = DirectCall(sys, t, y, c.member, d, c.member);
        auto num = [](const Var& v) { return VarNum(v.type, v.inst, v.name); };
        EXPECT_EQ(Bits(V[VarNum("ESSBATCA01", c.cell, "V2")]), Bits(V0[num(c.below)] + (y[c.member] + d)));
        EXPECT_EQ(Bits(V[VarNum("EBVT01", c.cell, "U")]), Bits(V[num(c.voltPlus)] - V0[num(c.voltMinus)]));
        for (const Var& v : c.kept) EXPECT_EQ(Bits(V[num(v)]), Bits(V0[num(v)])) << v.type << v.inst << v.name;
        for (int k : c.keptConverters) {
            const int u = VarNum("ESCSDCDCI06", k, "Uout");
            EXPECT_EQ(Bits(V[u]), Bits(V0[u])) << "converter " << k;
        }
        const int u = VarNum("ESCSDCDCI06", c.ownConverter, "Uout");
        EXPECT_NEAR(V[u] - V0[u], d, 1e-12) << "converter " << c.ownConverter;
    }
}

// Variables that a member recomputes off the derivative path hold their base
// values again after the hook: the coolant temperature's way to the output T
// (member 13) and a sample that the sampler of cell 1 takes during the column
// of member 18 after a flag-0 evaluation left the branches free.
TEST_F(ColumnHarness, RecomputedOutputsAndNewSamplesLeaveNoTraceAfterTheHook) {
    ASSERT_NO_FATAL_FAILURE(Reach(kPoints[1]));
    const int T = VarNum("SIGRECEI0", 18, "output");
    std::memcpy(sys->variableCopy, sys->variables, sizeof(double) * V0.size());
    EXPECT_NE(DirectCall(sys, t, y, 13, 0.5, 13)[T], V0[T]);
    EXPECT_EQ(Check(13, 0.5), "");   // restored, outputs unchanged

    ASSERT_EQ(Eval(sys->states, sys->derivatives, 0), 0);   // the mode stays 0
    const std::vector<double> free(sys->variables, sys->variables + V0.size());
    const int out = VarNum("ZOH00", 2, "output"), next = VarNum("ZOH00", 2, "tnext");
    const double later = free[next] + 1.0;
    std::memcpy(sys->variableCopy, sys->variables, sizeof(double) * V0.size());
    const auto V = DirectCall(sys, later, y, 18, 0.05, 18);
    EXPECT_NE(V[out], free[out]);   // a new sample was taken
    EXPECT_GT(V[next], free[next]);
    std::vector<double> work = f0;
    std::vector<double> yp = y;
    yp[18] += 0.05;
    localJFuncEval(sys, later, yp.data(), work.data(), nullptr, 18);
    EXPECT_EQ(std::memcmp(sys->variables, free.data(), sizeof(double) * free.size()), 0);
    EXPECT_EQ(std::vector<double>(sys->discreteStates, sys->discreteStates + D0.size()), D0);
}

// A member called with another index reads y only at that index and stores
// it at its own state's variable.
TEST_F(ColumnHarness, MemberCalledWithAnotherIndexReadsThatIndexOnly) {
    ASSERT_NO_FATAL_FAILURE(Reach(kPoints[0]));
    std::memcpy(sys->variableCopy, sys->variables, sizeof(double) * V0.size());
    std::vector<double> ys = y;
    ys[17] = std::numeric_limits<double>::quiet_NaN();   // its own entry is not read
    ys[20] = 61.5;
    std::vector<double> yp(kStates, kMarker);
    jfunc_table[17](sys, t, ys.data(), yp.data(), sys->variables, yp.data(), nullptr, 20);
    EXPECT_EQ(sys->variables[GcontStateVarNum[17]], 61.5);
    EXPECT_EQ(Bits(sys->variables[GcontStateVarNum[20]]), Bits(V0[GcontStateVarNum[20]]));
    std::memcpy(sys->variables, sys->variableCopy, sizeof(double) * V0.size());
    // The cell-1 rows are those of a full evaluation with its charge at 61.5.
    std::vector<double> yf = y, full(kStates);
    yf[17] = 61.5;
    ASSERT_EQ(Eval(yf.data(), full.data(), 1), 0);
    for (int i : {0, 17, 18, 19}) EXPECT_EQ(Bits(yp[i]), Bits(full[i])) << "row " << i;
}

}  // namespace
