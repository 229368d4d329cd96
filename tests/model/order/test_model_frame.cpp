// The frame around the run calls, watched from inside an evaluation of the
// trace build: the time and flag each run call receives, a discontinuity or an
// invalid flag set by a run call, and the perturbation check of a
// linearisation evaluation.
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "linalg/la_state.h"
#include "model/model_residual.h"
#include "model/model_trace_record.h"
#include "model_fixture.h"
#include "runtime/discontinuity.h"
#include "runtime/simoptions.h"

namespace {

class ModelFrameTest : public ModelTest {
protected:
    int flag = 0;
    void SetUp() override {
        ModelTest::SetUp();
        zeltrace::Trace().clear();
        zeltrace::Watcher() = nullptr;
    }
    void TearDown() override {
        zeltrace::Watcher() = nullptr;
        ClearHoldInputs();
        ModelTest::TearDown();
    }
    void Running() {
        SetUpSystem();
        ASSERT_EQ(InitME(1), 0) << zeltest::ErrText();
    }
    int Eval(double t, int f) {
        zeltrace::Trace().clear();
        flag = f;
        return ZelsysFuncEvalME(sys, t, sys->states, sys->derivatives, nullptr, &flag);
    }
    // The body steps whose run call takes the given kind of argument.
    std::set<int> StepsTaking(const char* array) {
        std::set<int> out;
        for (const auto& e : zeltrace::Trace())
            for (const auto& a : e.args)
                if (!e.func.empty() && a.array == array) out.insert(e.step);
        return out;
    }
};

// With inputs held every run call that takes the time receives the start
// time, while the time at this step stays the caller's; without, both are
// the caller's.
TEST_F(ModelFrameTest, HeldInputsGiveTheRunCallsTheStartTime) {
    Running();
    sys->simOptions->startTime = 0.125;
    ASSERT_EQ(getstarttime_(), 0.125);
    struct Case {
        bool held;
        double seen;
    } cases[] = {{true, 0.125}, {false, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held ? "held" : "not held");
        if (c.held) SetHoldInputs();
        else ClearHoldInputs();
        std::vector<std::pair<int, double>> times;   // step, time before the call
        double atStep = -1.0;
        zeltrace::Watcher() = [&](int step, bool after) {
            if (!after) times.emplace_back(step, *zeltrace::EvalTime());
            if (!after && step == 0) atStep = zeltim_();
        };
        ASSERT_EQ(Eval(0.75, 1), 0) << zeltest::ErrText();
        EXPECT_EQ(atStep, 0.75);
        const std::set<int> timed = StepsTaking("time");
        ASSERT_GE(timed.size(), 5u);
        int checked = 0;
        for (const auto& [step, t] : times)
            if (timed.count(step)) {
                EXPECT_EQ(t, c.seen) << "step " << step;
                ++checked;
            }
        EXPECT_EQ(checked, static_cast<int>(timed.size()));
        EXPECT_EQ(zeltim_(), 0.75);
    }
}

// A run call that reports a discontinuity in a flag-2 evaluation, through
// its flag argument or through the new-flag cell, raises the caller's flag,
// and every later run call starts again from 2.
TEST_F(ModelFrameTest, FlagTwoDiscontinuityRaisesTheCallersFlagAndLaterCallsRestartFromTwo) {
    Running();
    ASSERT_EQ(Eval(0.5, 1), 0) << zeltest::ErrText();
    const std::set<int> flagged = StepsTaking("flag");
    ASSERT_FALSE(flagged.empty());
    // The first call that takes the flag, well before the random sources
    // that report on their own in every flag-2 evaluation.
    const int reporter = *flagged.begin();
    enum Through { Argument, Cell };
    for (Through how : {Argument, Cell}) {
        SCOPED_TRACE(how == Argument ? "flag argument" : "new-flag cell");
        struct Seen {
            int step, local, caller;
        };
        std::vector<Seen> seen;   // before each run call
        zeltrace::Watcher() = [&](int step, bool after) {
            if (!after) seen.push_back({step, *zeltrace::LocalFlag(), flag});
            if (after && step == reporter) {
                if (how == Argument) *zeltrace::LocalFlag() = 3;
                else *sys->newFlagCell = 3;
            }
        };
        ASSERT_EQ(Eval(0.5, 2), 0) << zeltest::ErrText();
        EXPECT_GE(flag, 3);
        int later = 0;
        for (const Seen& s : seen) {
            EXPECT_EQ(s.local, 2) << "step " << s.step;
            if (s.step <= reporter) {
                EXPECT_EQ(s.caller, 2) << "step " << s.step;
            } else if (later++ == 0) {
                EXPECT_GE(s.caller, 3) << "first call after the report, step " << s.step;
            }
        }
        EXPECT_GT(later, 100);
    }
}

// A flag-5 evaluation makes no resdis call: a raised or even invalid flag set
// by a run call is neither folded into the caller's flag nor fatal.
TEST_F(ModelFrameTest, FlagFiveSkipsResdis) {
    Running();
    ASSERT_EQ(Eval(0.5, 1), 0);
    const std::set<int> flagged = StepsTaking("flag");
    ASSERT_FALSE(flagged.empty());
    const int reporter = *flagged.begin();
    for (int raised : {3, 9}) {
        SCOPED_TRACE(raised);
        zeltrace::Watcher() = [&](int step, bool after) {
            if (after && step == reporter) *zeltrace::LocalFlag() = raised;
        };
        zeltest::ClearText();
        ASSERT_EQ(Eval(0.5, 5), 0) << zeltest::ErrText();
        EXPECT_EQ(flag, 5);
        EXPECT_EQ(zeltest::ErrText().find("incorrect value"), std::string::npos);
    }
}

// The perturbation check runs right after each item: the marked variable
// written by an in-line equation or by a run call is perturbed, and the
// caller's flag turned to 1, before the next item starts.  resdis stays
// skipped for the rest of the evaluation: a later run call's invalid flag 9
// is neither fatal nor folded into the caller's flag.
TEST_F(ModelFrameTest, FlagFivePerturbsRightAfterTheItemThatWritesTheMarkedVariable) {
    Running();
    ALA_STUDY* la = LAStudyOf(sys);
    ASSERT_NE(la, nullptr);
    struct Case {
        const char* what;
        int variable;   // written by the item at `step`
        int step;
    } cases[] = {{"in-line equation V[194] = V[226] + V[228]", 194, 6},
                 {"run call thsd00_ 1 (se)", 225, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zeltrace::Watcher() = nullptr;
        ASSERT_EQ(Eval(0.5, 1), 0);
        const std::set<int> flagged = StepsTaking("flag");
        const auto laterFlagged = flagged.upper_bound(c.step);
        ASSERT_NE(laterFlagged, flagged.end());
        double* V = sys->model->variables;
        la->PINDEX = c.variable;
        la->PERTURB = 0.5;
        la->PERTURB_SIGN = 1.0;
        V[c.variable] = -1e30;
        double written = 0.0;
        int flagAtItem = -1, flagNext = -1;
        double valueNext = 0.0;
        bool next = false;
        zeltrace::Watcher() = [&](int step, bool after) {
            if (step == c.step && after) {
                written = V[c.variable];
                flagAtItem = flag;
                next = true;
            } else if (next && step > c.step) {
                flagNext = flag;
                valueNext = V[c.variable];
                next = false;
            }
            if (after && step == *laterFlagged) *zeltrace::LocalFlag() = 9;
        };
        ASSERT_EQ(Eval(0.5, 5), 0) << zeltest::ErrText();
        la->PINDEX = -1;
        EXPECT_NE(written, -1e30);
        EXPECT_EQ(flagAtItem, 5);
        EXPECT_EQ(flagNext, 1);
        EXPECT_EQ(valueNext, written + 0.5);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(la->PERTURB_SIGN, -1.0);   // perturbed once only
        EXPECT_EQ(zeltest::ErrText().find("incorrect value"), std::string::npos);
    }
}

// A run call that sets its flag above 8, or reports through the new-flag
// cell a flag below the entry flag, stops the evaluation with the frame's
// message.  (A flag of 2 or less set through the argument alone is replaced
// by the cell's value first, so it never reaches the check.)
TEST_F(ModelFrameTest, InvalidFlagFromARunCallStopsTheEvaluation) {
    struct Case {
        int entry, set;
        bool cell;
    } cases[] = {{1, 9, false}, {2, 9, false}, {2, 1, true}, {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " -> " + std::to_string(c.set) + (c.cell ? " (cell)" : ""));
        Running();
        ASSERT_EQ(Eval(0.5, 1), 0);
        const int reporter = *StepsTaking("flag").begin();
        zeltrace::Watcher() = [&](int step, bool after) {
            if (after && step == reporter) *(c.cell ? sys->newFlagCell : zeltrace::LocalFlag()) = c.set;
        };
        zeltest::ClearText();
        EXPECT_NE(Eval(0.5, c.entry), 0);
        const std::string err = zeltest::ErrText();
        EXPECT_NE(err.find("Submodel has set discontinuity flag to incorrect value " + std::to_string(c.set) + "\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("Terminating program\n\n"), std::string::npos) << err;
        // No later run call ran.
        for (const auto& e : zeltrace::Trace()) EXPECT_LE(e.step, reporter);
        zeltrace::Watcher() = nullptr;
        ZelsysTerminate(sys);
        ZelsysRelease(&sys);
    }
}

}  // namespace
