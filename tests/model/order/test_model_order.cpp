// The model's calls and in-line steps against the model description: the
// trace build records every call with its arguments as (array, index), and
// the records of init.jsonl, steps.jsonl and end.jsonl are the given order.
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "model/model_residual.h"
#include "model/model_trace_record.h"
#include "model_fixture.h"

namespace {

struct Given {
    int step = -1;
    std::string kind;   // call, eq, scratch (init and end records: call)
    std::string func;
    int inst = 0;
    std::vector<zeltrace::Arg> args;
    std::string line;
};

// The array and index that an argument record names, as the trace names them.
zeltrace::Arg Expected(const std::string& k, long index, bool residual) {
    if (k == "var" || k == "fixed") return {"V", index};
    if (k == "state") return {residual ? "V" : "y", index};
    if (k == "deriv") return {"yp", index};
    if (k == "disc") return {"D", index};
    if (k == "null" || k == "size" || k == "flag" || k == "time" || k == "zero" || k == "scratch") return {k, 0};
    return {k, index};   // slices: rp, ip, tp, rs, is, ps
}

std::vector<Given> Read(const std::string& name, bool residual) {
    std::ifstream in(std::string(ZEL_MODEL_DESCRIPTION) + "/" + name);
    std::vector<Given> out;
    static const std::regex arg(R"re(\{"k": "(\w+)"(?:, "ref": "[^"]*")?(?:, "(?:v|y|ydot|d|start)": (\d+))?)re");
    static const std::regex field(R"re("(step|kind|func|inst)": "?(\w+)"?)re");
    std::string line;
    while (std::getline(in, line)) {
        Given g;
        g.line = line;
        g.kind = "call";
        const std::string head = line.substr(0, line.find("\"args\""));
        for (std::sregex_iterator i(head.begin(), head.end(), field), e; i != e; ++i) {
            const std::string key = (*i)[1], value = (*i)[2];
            if (key == "step") g.step = std::stoi(value);
            if (key == "kind") g.kind = value;
            if (key == "func") g.func = value;
            if (key == "inst") g.inst = std::stoi(value);
        }
        const auto a = line.find("\"args\"");
        if (a != std::string::npos) {
            const std::string args = line.substr(a, line.find(']', a) - a);
            for (std::sregex_iterator i(args.begin(), args.end(), arg), e; i != e; ++i)
                g.args.push_back(Expected((*i)[1], (*i)[2].matched ? std::stol((*i)[2]) : 0, residual));
        }
        out.push_back(g);
    }
    return out;
}

// Calls of the trace against the given call records, argument by argument.
void ExpectCalls(const std::vector<zeltrace::Entry>& trace, const std::vector<Given>& given) {
    ASSERT_EQ(trace.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        const zeltrace::Entry& t = trace[i];
        const Given& g = given[i];
        EXPECT_EQ(t.step, g.step) << "position " << i;
        if (g.kind != "call") {
            EXPECT_EQ(t.func, "") << g.line;
            continue;
        }
        EXPECT_EQ(t.func, g.func) << g.line;
        EXPECT_EQ(t.inst, g.inst) << g.line;
        ASSERT_EQ(t.args.size(), g.args.size()) << g.line;
        for (size_t j = 0; j < g.args.size(); ++j) {
            EXPECT_EQ(t.args[j].array, g.args[j].array) << "argument " << j << " of " << g.line;
            EXPECT_EQ(t.args[j].index, g.args[j].index) << "argument " << j << " of " << g.line;
        }
    }
}

class ModelOrderTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        zeltrace::Trace().clear();
    }
};

TEST_F(ModelOrderTest, InitialiseCallsEveryInstanceInTheGivenOrderWithItsSlices) {
    SetUpSystem();
    ASSERT_EQ(InitME(0), 0) << zeltest::ErrText();
    EXPECT_EQ(zeltest::ErrText(), "");
    const auto given = Read("init.jsonl", false);
    ASSERT_EQ(given.size(), 319u);
    ExpectCalls(zeltrace::Trace(), given);
    // The given slices: the first call THSD00 1 (real 0-10, integer from 32,
    // text 0-4, stores 0), the 15th SIGTRANS0 2, ESSBATCA01 1 (real from 688,
    // integer from 313, text from 46, integer store from 154), THC000 13's
    // pointer store from 46.
    const auto& t = zeltrace::Trace();
    auto find = [&](const char* func, int inst) -> const zeltrace::Entry& {
        for (const auto& e : t)
            if (e.func == func && e.inst == inst) return e;
        ADD_FAILURE() << func << " " << inst;
        return t[0];
    };
    auto firstArgs = [](const zeltrace::Entry& e, size_t n) {
        std::vector<std::pair<std::string, long>> out;
        for (size_t i = 0; i < n && i < e.args.size(); ++i) out.emplace_back(e.args[i].array, e.args[i].index);
        return out;
    };
    using V = std::vector<std::pair<std::string, long>>;
    EXPECT_EQ(t[0].func, "thsd00in_");
    EXPECT_EQ(t[0].inst, 1);
    EXPECT_EQ(firstArgs(t[0], 5), (V{{"rp", 0}, {"ip", 32}, {"tp", 0}, {"rs", 0}, {"is", 0}}));
    EXPECT_EQ(t[14].func, "sigtrans0in_");
    EXPECT_EQ(t[14].inst, 2);
    EXPECT_EQ(firstArgs(find("essbatca01in_", 1), 4), (V{{"rp", 688}, {"ip", 313}, {"tp", 46}, {"is", 154}}));
    EXPECT_EQ(firstArgs(find("thc000in_", 13), 5)[3], (std::pair<std::string, long>{"ps", 46}));
    // The cell's 25 state addresses: soc, U and deltaUdiff; the others null.
    const auto& cell = find("essbatca01in_", 1);
    ASSERT_EQ(cell.args.size(), 29u);
    for (size_t j = 4; j < 29; ++j)
        EXPECT_EQ(cell.args[j].array, (j == 4 || j == 5 || j == 24) ? "y" : "null") << j;
}

TEST_F(ModelOrderTest, EvaluationFollowsTheGivenStepsAndEndCallsTheGivenOrder) {
    SetUpSystem();
    ASSERT_EQ(InitME(0), 0) << zeltest::ErrText();
    zeltrace::Trace().clear();
    int flag = 1;
    ASSERT_EQ(ZelsysFuncEvalME(sys, 0.0, sys->states, sys->derivatives, nullptr, &flag), 0) << zeltest::ErrText();
    const auto steps = Read("steps.jsonl", true);
    ASSERT_EQ(steps.size(), 577u);   // 227 calls, 348 equations, 2 scratch copies
    ExpectCalls(zeltrace::Trace(), steps);

    zeltrace::Trace().clear();
    EndOfSimulation(sys);
    const auto end = Read("end.jsonl", false);
    ASSERT_EQ(end.size(), 24u);
    ExpectCalls(zeltrace::Trace(), end);
}

// A failing initialiser ends the chain: nothing after it is called, and the
// initialisation reports -2.
TEST_F(ModelOrderTest, FailingInitialiserEndsTheChain) {
    std::vector<const char*> texts(allparams, allparams + kModelParamRecords);
    texts[534] = "-1";   // QUAN0 1's resolution
    allparamsInUse = texts.data();
    SetUpSystem();
    EXPECT_EQ(InitME(0), -2);
    EXPECT_NE(zeltest::ErrText().find("Quantizing resolution (-1) must be strictly positive."), std::string::npos)
        << zeltest::ErrText();
    ASSERT_FALSE(zeltrace::Trace().empty());
    EXPECT_EQ(zeltrace::Trace().back().func, "quan0in_");
    EXPECT_EQ(zeltrace::Trace().back().inst, 1);
    EXPECT_LT(zeltrace::Trace().size(), 319u);
}

// After an evaluation every in-line variable equals its given form on that
// evaluation's values (the forms are the description's, applied here).
TEST_F(ModelOrderTest, InlineVariablesEqualTheirFormsAfterAnEvaluation) {
    SetUpSystem();
    ASSERT_EQ(InitME(1), 0) << zeltest::ErrText();
    // The first evaluation of a run lets the cells set their voltage states;
    // a flag-0 evaluation takes them over, and the next one is checked.
    for (int f : {0, 1}) {
        int flag = f;
        ASSERT_EQ(ZelsysFuncEvalME(sys, 0.5, sys->states, sys->derivatives, nullptr, &flag), 0) << zeltest::ErrText();
    }
    const double* V = sys->variables;
    const double* RP = sys->model->realParams;
    const double* RS = sys->model->realStore;
    std::ifstream in(std::string(ZEL_MODEL_DESCRIPTION) + "/steps.jsonl");
    static const std::regex eq(R"re("lhs_num": (\d+), "op": "(\w+)", "operands": \[[^\]]*\], "operand_nums": \[([\d, ]*)\](?:, "params": \[((?:"[^"]*"(?:, )?)*)\])?)re");
    static const std::regex number(R"(\d+)");
    static const std::regex param(R"((RP|RS)\[(\d+)\])");
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, eq)) continue;
        const int lhs = std::stoi(m[1]);
        const std::string op = m[2], nums = m[3], params = m[4];
        std::vector<double> a, p;
        for (std::sregex_iterator i(nums.begin(), nums.end(), number), e; i != e; ++i) {
            const std::string num = i->str(0);
            a.push_back(V[std::stoi(num)]);
        }
        for (std::sregex_iterator i(params.begin(), params.end(), param), e; i != e; ++i) {
            const std::string array = i->str(1), index = i->str(2);
            p.push_back((array == "RP" ? RP : RS)[std::stoi(index)]);
        }
        ASSERT_FALSE(a.empty()) << line;
        ASSERT_GE(p.size(), op == "sensor" ? 2u : op == "transducer" ? 3u : 0u) << line;
        double want = 0.0;
        if (op == "copy") want = a[0];
        else if (op == "neg") want = -a[0];
        else if (op == "sum") want = a[0] + a[1];
        else if (op == "sum3") want = (a[0] + a[1]) + a[2];   // the first two terms first
        else if (op == "mul") want = a[0] * a[1];
        else if (op == "sensor") want = (a[0] - p[0]) * p[1];
        else if (op == "transducer") want = p[1] * (p[2] * a[0] - p[0]);
        else ADD_FAILURE() << op;
        EXPECT_EQ(V[lhs], want) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 348);
}

}  // namespace
