// The column evaluators' steps against the model description: each member,
// called through the hook in the trace build, runs exactly the step list of
// members.jsonl, each run call with the arguments the residual gives the same
// step, its flag cell holding 1 and its time copy the hook's time.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/model_residual.h"
#include "model/model_trace_record.h"
#include "model_fixture.h"
#include "fmi/zelsys.h"
#include "runtime/discontinuity.h"
#include "runtime/runstats.h"
#include "runtime/simoptions.h"

namespace {

std::vector<std::string> Lines(const char* name) {
    std::ifstream in(std::string(ZEL_MODEL_DESCRIPTION) + "/" + name);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The value of a top-level "key": value field of a JSON line (text or number).
std::string Field(const std::string& line, const char* key) {
    const std::string tag = std::string("\"") + key + "\": ";
    const auto at = line.find(tag);
    if (at == std::string::npos) return "";
    auto b = at + tag.size();
    if (line[b] == '"') return line.substr(b + 1, line.find('"', b + 1) - b - 1);
    const auto e = line.find_first_of(",]}", b);
    return line.substr(b, e - b);
}

// Residual step number of every step name ("eq LHS", "call func inst").
std::map<std::string, int> StepNumbers() {
    std::map<std::string, int> out;
    for (const auto& line : Lines("steps.jsonl")) {
        const std::string kind = Field(line, "kind");
        const std::string name = kind == "eq"   ? "eq " + Field(line, "lhs")
                                 : kind == "call" ? "call " + Field(line, "func") + " " + Field(line, "inst")
                                                  : "scratch " + Field(line, "element");
        out[name] = std::stoi(Field(line, "step"));
    }
    return out;
}

struct Member {
    std::vector<std::string> steps;
    std::map<std::string, int> counts;   // run_calls, equations, result_stores, flag_uses, time_uses
};

std::vector<Member> Members() {
    std::vector<Member> out;
    for (const auto& line : Lines("members.jsonl")) {
        Member m;
        for (const char* key : {"run_calls", "equations", "result_stores", "flag_uses", "time_uses"})
            if (!Field(line, key).empty()) m.counts[key] = std::stoi(Field(line, key));
        const auto a = line.find("\"steps\": [") + 10, end = line.find(']', a);
        for (auto q = line.find('"', a); q < end; q = line.find('"', line.find('"', q + 1) + 1))
            m.steps.push_back(line.substr(q + 1, line.find('"', q + 1) - q - 1));
        out.push_back(m);
    }
    return out;
}

bool IsValueFunc(const std::string& f) { return f.rfind("escsdcdci06_macro", 0) == 0 || f == "ebpot1_output_"; }

class MemberOrderTest : public ModelTest {
protected:
    std::map<int, zeltrace::Entry> residual;   // step -> the residual's entry
    std::vector<double> work;

    void SetUp() override {
        ModelTest::SetUp();
        zeltrace::Watcher() = nullptr;
        SetUpSystem();
        ASSERT_EQ(InitME(1), 0) << zeltest::ErrText();
        zeltrace::Trace().clear();
        int flag = 1;
        ASSERT_EQ(ZelsysFuncEvalME(sys, 0.5, sys->states, sys->derivatives, nullptr, &flag), 0);
        for (const auto& e : zeltrace::Trace()) residual[e.step] = e;
        ASSERT_EQ(residual.size(), 577u);
        work.assign(sys->derivatives, sys->derivatives + GmodelDef.nStates);
    }
    void TearDown() override {
        zeltrace::Watcher() = nullptr;
        ClearHoldInputs();
        ModelTest::TearDown();
    }
    // The trace of one member called through the hook at time t.
    std::vector<zeltrace::Entry> Column(int n, double t = 0.5) {
        zeltrace::Trace().clear();
        localJFuncEval(sys, t, sys->states, work.data(), nullptr, n);
        return zeltrace::Trace();
    }
};

// Every member: the step list of members.jsonl, each run call with the
// residual's arguments for that step (the flag and time addresses are the
// member's own cells, named flag and time like the residual's), the flag
// cell at 1 and the time copy at the hook's time before every run call, and
// the counts of the description.
TEST_F(MemberOrderTest, EveryMemberRunsItsGivenStepsWithTheResidualsArguments) {
    const auto numbers = StepNumbers();
    const auto members = Members();
    ASSERT_EQ(members.size(), 41u);
    for (int n = 0; n < 41; ++n) {
        SCOPED_TRACE("member " + std::to_string(n));
        int badFlag = 0, badTime = 0;
        zeltrace::Watcher() = [&](int, bool after) {
            if (after) return;
            if (zeltrace::LocalFlag() && *zeltrace::LocalFlag() != 1) ++badFlag;
            if (zeltrace::EvalTime() && *zeltrace::EvalTime() != 0.25) ++badTime;
        };
        const auto trace = Column(n, 0.25);
        zeltrace::Watcher() = nullptr;
        EXPECT_EQ(badFlag, 0);
        EXPECT_EQ(badTime, 0);
        const Member& m = members[n];
        ASSERT_EQ(trace.size(), m.steps.size());
        std::map<std::string, int> got;
        for (size_t i = 0; i < trace.size(); ++i) {
            const zeltrace::Entry& e = trace[i];
            ASSERT_EQ(e.step, numbers.at(m.steps[i])) << "position " << i << ": " << m.steps[i];
            const zeltrace::Entry& r = residual.at(e.step);
            EXPECT_EQ(e.func, r.func);
            EXPECT_EQ(e.inst, r.inst);
            ASSERT_EQ(e.args.size(), r.args.size()) << m.steps[i];
            for (size_t j = 0; j < r.args.size(); ++j) {
                EXPECT_EQ(e.args[j].array, r.args[j].array) << "argument " << j << " of " << m.steps[i];
                EXPECT_EQ(e.args[j].index, r.args[j].index) << "argument " << j << " of " << m.steps[i];
            }
            if (e.func.empty()) {
                ++got["equations"];
                continue;
            }
            ++got["run_calls"];
            if (IsValueFunc(e.func)) ++got["result_stores"];
            for (const auto& a : e.args) {
                if (a.array == "flag") ++got["flag_uses"];
                if (a.array == "time") ++got["time_uses"];
            }
        }
        for (const auto& [key, want] : m.counts) EXPECT_EQ(got[key], want) << key;
    }
}

std::vector<std::string> Names(const std::vector<zeltrace::Entry>& trace) {
    std::vector<std::string> out;
    for (const auto& e : trace)
        out.push_back(e.func.empty() ? "eq " + std::to_string(e.step) : e.func + " " + std::to_string(e.inst));
    return out;
}

// The worked lists, written out from the hand-traced examples: the influence
// of a plate temperature, of the reset integrator and of a cell's charge.
TEST_F(MemberOrderTest, WorkedListsOfTheThermalIntegratorAndChargeMembers) {
    const auto numbers = StepNumbers();
    auto eq = [&](const char* lhs) { return "eq " + std::to_string(numbers.at(std::string("eq ") + lhs)); };
    using L = std::vector<std::string>;
    // Member 1: the three copies of THC000_2.t1, the plate's convection to the
    // coolant node and mass 13, the two conductions and masses 1 to 3.
    EXPECT_EQ(Names(Column(1)), (L{eq("THC000_2.t2"), eq("THC000_2.t3"), eq("THC000_2.t4"), "thgcv2_ 1",
                                   eq("THGCV2_1.dh2"), eq("THN02_3.dh3"), "thc000_ 13", "thcd00_ 1",
                                   eq("THCD00_1.dh2"), "thcd00_ 2", eq("THCD00_2.dh2"), "thc000_ 1", "thc000_ 2",
                                   "thc000_ 3"}));
    // Member 12: the integrator, its table, the sign reversal, the power source.
    EXPECT_EQ(Names(Column(12)), (L{"rin00_ 1", "sigfxa01_ 1", eq("SGN10_1.outp"), "ebps03_ 1"}));
    // Member 17: cell 1 and the mass that takes its heat flow.
    EXPECT_EQ(Names(Column(17)), (L{"essbatca01_ 1", "thc000_ 1"}));
    // Members 15 and 16: the power sensor's output function and run call.
    EXPECT_EQ(Names(Column(15)), (L{"ebpot1_output_ 1", "ebpot1_ 1"}));
    EXPECT_EQ(Names(Column(16)), Names(Column(15)));
    // Member 10 (plate THC000 11) runs THC000 12 before 10 and 11, as the residual.
    const auto m10 = Names(Column(10));
    std::vector<std::string> masses;
    for (const auto& s : m10)
        if (s.rfind("thc000_", 0) == 0) masses.push_back(s);
    EXPECT_EQ(masses, (L{"thc000_ 13", "thc000_ 12", "thc000_ 10", "thc000_ 11"}));
    // Member 13 carries the coolant temperature through its transmitter and
    // receiver to the output T: 12 run calls, 17 equations.
    const auto m13 = Names(Column(13));
    EXPECT_EQ(std::count_if(m13.begin(), m13.end(), [](const std::string& s) { return s.rfind("eq", 0) != 0; }), 12);
    EXPECT_EQ(std::count_if(m13.begin(), m13.end(), [](const std::string& s) { return s.rfind("eq", 0) == 0; }), 17);
    EXPECT_NE(std::find(m13.begin(), m13.end(), "sigtrans0_ 9"), m13.end());
    EXPECT_NE(std::find(m13.begin(), m13.end(), "sigrecei0_ 18"), m13.end());
}

// The cell-voltage members: given sizes, nesting (each further cell puts a
// 12-step segment, 9 equations and 3 run calls, before the list of the cell
// above), the sampler of the own cell runs but the noise adder behind it
// does not, and the slices of cells 7 and 8 and their masses.
TEST_F(MemberOrderTest, CellVoltageMembersNestAndCarryTheirCellsSlices) {
    struct Size {
        int member, calls, equations, stores;
    } sizes[] = {{18, 73, 113, 42}, {21, 76, 122, 43}, {24, 79, 131, 44}, {27, 82, 140, 45},
                 {30, 85, 149, 46}, {33, 88, 158, 47}, {36, 91, 167, 48}, {39, 94, 176, 49}};
    std::vector<std::vector<std::string>> lists;
    for (const Size& s : sizes) {
        SCOPED_TRACE("member " + std::to_string(s.member));
        const auto names = Names(Column(s.member));
        int calls = 0, stores = 0;
        for (const auto& x : names)
            if (x.rfind("eq", 0) != 0) {
                ++calls;
                if (IsValueFunc(x.substr(0, x.find(' ')))) ++stores;
            }
        EXPECT_EQ(calls, s.calls);
        EXPECT_EQ(static_cast<int>(names.size()) - calls, s.equations);
        EXPECT_EQ(stores, s.stores);
        if (!lists.empty()) {
            ASSERT_EQ(names.size(), lists.back().size() + 12);
            EXPECT_EQ(std::vector<std::string>(names.begin() + 12, names.end()), lists.back());
            const int segmentCalls = static_cast<int>(std::count_if(
                names.begin(), names.begin() + 12, [](const std::string& x) { return x.rfind("eq", 0) != 0; }));
            EXPECT_EQ(segmentCalls, 3);
        }
        lists.push_back(names);
    }
    // Cell 6 is balanced by converter 5 and cell 5 by converter 6: member 30
    // recomputes converter 6's output voltage only, member 33 converter 5's
    // first and then 6's.
    auto pieces = [](const std::vector<std::string>& l) {
        std::vector<std::string> out;
        for (const auto& x : l)
            if (x == "escsdcdci06_macro3_ 5" || x == "escsdcdci06_macro3_ 6") out.push_back(x);
        return out;
    };
    EXPECT_EQ(pieces(lists[4]), std::vector<std::string>{"escsdcdci06_macro3_ 6"});
    EXPECT_EQ(pieces(lists[5]), (std::vector<std::string>{"escsdcdci06_macro3_ 5", "escsdcdci06_macro3_ 6"}));
    EXPECT_EQ(lists[6].size(), 258u);   // member 36
    EXPECT_EQ(lists[7].size(), 270u);   // member 39
    const auto& m18 = lists[0];
    EXPECT_NE(std::find(m18.begin(), m18.end(), "zoh00_ 2"), m18.end());
    const int jun = StepNumbers().at("eq JUN3P_11.output");
    EXPECT_EQ(std::find(m18.begin(), m18.end(), "eq " + std::to_string(jun)), m18.end());

    // Slices, from the member 39 trace: (real, integer, text, integer store)
    // of cells 7 and 8, (real, integer, integer store, pointer store) of
    // THC000 10 and 12.
    const auto trace = Column(39);
    auto slices = [&](const char* func, int inst) {
        std::vector<std::pair<std::string, long>> out;
        for (const auto& e : trace)
            if (e.func == func && e.inst == inst)
                for (const auto& a : e.args)
                    if (a.array == "rp" || a.array == "ip" || a.array == "tp" || a.array == "is" || a.array == "ps")
                        out.emplace_back(a.array, a.index);
        return out;
    };
    using P = std::vector<std::pair<std::string, long>>;
    EXPECT_EQ(slices("essbatca01_", 7), (P{{"rp", 1084}, {"ip", 475}, {"tp", 274}, {"is", 460}}));
    EXPECT_EQ(slices("essbatca01_", 8), (P{{"rp", 1150}, {"ip", 502}, {"tp", 312}, {"is", 511}}));
    EXPECT_EQ(slices("thc000_", 10), (P{{"rp", 166}, {"ip", 109}, {"is", 11}, {"ps", 36}}));
    EXPECT_EQ(slices("thc000_", 12), (P{{"rp", 198}, {"ip", 123}, {"is", 13}, {"ps", 44}}));
}

// With inputs held the member's run calls receive the start time, while the
// time recorded for the step is the caller's.
TEST_F(MemberOrderTest, HeldInputsGiveTheMembersRunCallsTheStartTime) {
    sys->simOptions->startTime = 0.125;
    SetHoldInputs();
    std::vector<double> seen;
    zeltrace::Watcher() = [&](int, bool after) {
        if (!after && zeltrace::EvalTime()) seen.push_back(*zeltrace::EvalTime());
    };
    const auto trace = Column(18, 0.75);
    zeltrace::Watcher() = nullptr;
    EXPECT_EQ(zeltim_(), 0.75);
    ASSERT_EQ(seen.size(), trace.size() - static_cast<size_t>(std::count_if(trace.begin(), trace.end(),
                                                                             [](const auto& e) { return e.func.empty(); })));
    for (double t : seen) EXPECT_EQ(t, 0.125);
}

// A fatal stop inside a member (raised here from a run call's place) goes to
// the caller's recovery point without the copy back and the count: the
// variable array holds the member's half-done work, the backup array the
// base; the entry's failure then keeps it from being read as an evaluation.
TEST_F(MemberOrderTest, FatalStopInsideAMemberSkipsTheRestoreAndTheCount) {
    const std::vector<double> base(sys->variables, sys->variables + GmodelDef.nVariables);
    const int64_t fes = sys->runStats->numFE;
    int calls = 0;
    zeltrace::Watcher() = [&](int, bool after) {
        if (!after && ++calls == 40) ZelExit(1);
    };
    std::vector<double> y(sys->states, sys->states + GmodelDef.nStates);
    y[18] += 0.01;
    int result = 0;
    try {
        localJFuncEval(sys, 0.5, y.data(), work.data(), nullptr, 18);
    } catch (const ZelFatalStop& stop) {
        result = -2;
        EXPECT_EQ(stop.status, 1);
    }
    zeltrace::Watcher() = nullptr;
    ASSERT_EQ(result, -2);
    EXPECT_EQ(sys->exitStatus, 1);
    EXPECT_EQ(sys->runStats->numFE, fes);
    EXPECT_EQ(calls, 40);
    EXPECT_EQ(sys->variables[GcontStateVarNum[18]], y[18]);   // the seed is still there
    EXPECT_EQ(std::memcmp(sys->variableCopy, base.data(), sizeof(double) * base.size()), 0);
    EXPECT_EQ(ZelsysUpdateState(sys, ZELSYS_REQ_EVAL, result), -2);
    EXPECT_EQ(ZelsysGetState(sys), ZELSYS_FAILED);
    int flag = 1;
    std::vector<double> yp(GmodelDef.nStates, -1.0);
    EXPECT_EQ(ZelsysFuncEvalME(sys, 0.5, y.data(), yp.data(), nullptr, &flag), -1);
    EXPECT_EQ(yp, std::vector<double>(GmodelDef.nStates, -1.0));
}

}  // namespace
