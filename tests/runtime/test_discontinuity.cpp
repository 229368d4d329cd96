// The evaluation-flag protocol driven by a scripted fake residual, time events
// and their message stamps, step reductions, the message ring, sample
// requests, the neighbouring double and the discontinuity log.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "test_evalservices_support.h"

using evaltest::errText;
using evaltest::fatalStatus;

namespace {

using Submodel = std::function<void(int32_t* flag)>;

// SetUp clears firstCall because while it is set, zelsample_ returns 1 (see SampleRequests). The
// last step starts at time 0, so time events after 0 fall inside the step.
class Protocol : public evaltest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        sys->firstCall = 0;
        SetTimeAtLastStep(0.0);
    }

    // One evaluation of a model made of the given submodels, following the
    // per-call protocol of the generated residual; returns the caller's flag.
    int32_t evaluate(int32_t entry, double t, const std::vector<Submodel>& subs) {
        int32_t callFlag = entry;
        int32_t *oldCell = nullptr, *newCell = nullptr;
        // Fetches the cells that hold the old and new discontinuity flags. The reporting routines
        // called by the submodels write to these same cells.
        GetFlagAddresses(&oldCell, &newCell);
        // getredstep returns a pending step-reduction request once (1, then 0). Calling it here
        // clears any request left by an earlier evaluation.
        getredstep();
        // Only a check evaluation (entry 2) moves the simulation time. SetSimTime also trims the
        // message ring.
        if (entry == 2) SetSimTime(t);
        SetTimeAtThisStep(t);
        // handled is shared by every resdis call of this evaluation. instance numbers the
        // submodels from 1, which is why messages read "SUBMODEL instance 2".
        int32_t handled = 0, e = entry, d = entry, instance = 1;
        for (const Submodel& s : subs) {
            *newCell = e;
            *oldCell = e;
            s(&e);
            // Values up to 2 are read back from the new-flag cell, where the reporting routines
            // write. A value above 2 that the submodel returned through its argument is kept as it
            // is.
            if (e <= 2) e = *newCell;
            resdis(sys, &callFlag, &e, &d, "SUBMODEL", instance++, &handled);
        }
        return callFlag;
    }
};

// Submodel actions.
Submodel stateEvent() {
    return [](int32_t*) {
        int32_t c = 1;
        disloc_(&c);
    };
}
// dishan_ with no restart folds to 4 (compare the "4 then 3" case).
Submodel stateEventNoRestart() {
    return [](int32_t*) {
        int32_t c = 1, noRestart = 1;
        dishan_(&c, &noRestart);
    };
}
// distim_ declares a time event, which folds to 6 when it falls within the current step.
Submodel timeEvent(double t) {
    return [t](int32_t*) {
        double tt = t;
        distim_(&tt);
    };
}
// A submodel that sets its discontinuity flag: values above 2 through its
// flag argument, lower ones through the new-flag cell it was handed.
Submodel setsFlag(int32_t v) {
    return [v](int32_t* flag) {
        if (v > 2) {
            *flag = v;
            return;
        }
        int32_t *oldCell = nullptr, *newCell = nullptr;
        GetFlagAddresses(&oldCell, &newCell);
        *newCell = v;
    };
}
Submodel quiet() {
    return [](int32_t*) {};
}

// Reads the ring entry at that position. The name and instance outputs are passed as null because
// only the text is needed.
std::string messageText(int32_t position) {
    char text[ZEL_DISC_TEXT_LEN];
    int32_t kind = -1;
    GetDiscInfoFromList(position, text, &kind, nullptr, nullptr);
    return text;
}

}  // namespace

// The expected results show the folding rule. 6 beats 3 in either order. 3 beats 4 in either
// order. 5 replaces 4 and 6 but not 3, and 4 does not replace 5. A 7 is dropped, leaving the entry
// value 2.
TEST_F(Protocol, FoldsReportsOfOneCheckEvaluation) {
    struct Case {
        const char* what;
        std::vector<Submodel> subs;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"3 then 6", {stateEvent(), timeEvent(0.5)}, 6},
        {"6 then 3", {timeEvent(0.5), stateEvent()}, 6},
        {"4 then 3", {stateEventNoRestart(), stateEvent()}, 3},
        {"3 then 4", {stateEvent(), stateEventNoRestart()}, 3},
        {"nothing reported", {quiet(), quiet()}, 2},
        {"5 replaces 4", {stateEventNoRestart(), setsFlag(5)}, 5},
        {"5 replaces 6", {timeEvent(0.5), setsFlag(5)}, 5},
        {"5 does not replace 3", {stateEvent(), setsFlag(5)}, 3},
        {"7 is never folded", {setsFlag(7)}, 2},
        {"4 does not replace 5", {setsFlag(5), stateEventNoRestart()}, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluate(2, 1.0, c.subs), c.expected) << c.what;
    }
}

// With entry 1, the reporting routines record nothing and sample requests are not kept (the sample
// time stays infinite). A flag the submodel sets itself is still folded.
TEST_F(Protocol, OrdinaryEvaluationReportsNothing) {
    double sample = 0.3;
    Submodel sampler = [&sample](int32_t*) { EXPECT_EQ(zelsample_(&sample), 0); };
    EXPECT_EQ(evaluate(1, 1.0, {stateEvent(), timeEvent(0.5), sampler, stateEventNoRestart()}), 1);
    EXPECT_EQ(get_sample_time(), std::numeric_limits<double>::infinity());
    // A submodel that raises its own flag is folded as in a check evaluation.
    EXPECT_EQ(evaluate(1, 1.0, {quiet(), setsFlag(3)}), 3);
}

// Here 1 lies below the entry value 2 and 9 above 8. Each is fatal with status 1, and the message
// names the bad value and the old one.
TEST_F(Protocol, FlagBelowEntryOrAboveEightIsFatal) {
    for (int32_t bad : {1, 9}) {
        errText().clear();
        EXPECT_EQ(fatalStatus([&] { evaluate(2, 1.0, {setsFlag(bad)}); }), 1);
        EXPECT_EQ(errText(), "Submodel has set discontinuity flag to incorrect value " + std::to_string(bad) +
                                 "\nOld value was 2\nTerminating program\n\n");
    }
}

TEST_F(Protocol, EarliestTimeEventWinsAndMessagesAreStampedTwoDoublesBefore) {
    EXPECT_EQ(evaluate(2, 1.0, {timeEvent(0.7), timeEvent(0.5)}), 6);
    EXPECT_EQ(GetTimeDiscon(), 0.5);
    DiscontinuityHandling* d = sys->discHandling;
    ASSERT_EQ(d->messageCount, 2);
    // 0.7 lies in [0.5, 1) where one ulp is 2^-53; 0.5 - 2 ulps of [0.25, 0.5) is 0.5 - 2^-53.
    EXPECT_EQ(d->messageTime[0], 0.7 - 0x1p-52);
    EXPECT_EQ(d->messageTime[1], 0.5 - 0x1p-53);
    // Also checks the printed form of the two stamps, so they do not round back to 0.7 and 0.5.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16g %.16g", d->messageTime[0], d->messageTime[1]);
    EXPECT_STREQ(buf, "0.6999999999999997 0.4999999999999999");
    EXPECT_EQ(messageText(0), "SUBMODEL instance 1 discontinuity at ");
    EXPECT_EQ(messageText(1), "SUBMODEL instance 2 discontinuity at ");
}

// An event exactly at the last step is ignored, and the next double after it is accepted. Events
// past the current time 1.0 are kept as a future time, the earliest being 2.0. Once the last step
// reaches 1.0, the future time goes back to 1e30.
TEST_F(Protocol, TimeEventWindow) {
    SetTimeAtLastStep(0.25);
    EXPECT_EQ(evaluate(2, 1.0, {timeEvent(0.25)}), 2);  // at the last step: ignored
    EXPECT_EQ(evaluate(2, 1.0, {timeEvent(nextnum(0.25, 1.0))}), 6);
    EXPECT_EQ(GetTimeDiscon(), nextnum(0.25, 1.0));
    EXPECT_EQ(evaluate(2, 1.0, {timeEvent(3.0), timeEvent(2.0)}), 2);  // beyond this step
    EXPECT_EQ(GetFutureTimeDiscon(), 2.0);
    EXPECT_EQ(EstimateNumberOfSteps(1.0, 0.5), 2.0);
    SetTimeAtLastStep(1.0);
    EXPECT_EQ(GetFutureTimeDiscon(), 1e30);
}

// With the distim flag at 0, sdistim_ reports smooth events that fold to 8, an earlier smooth
// event beats a later hard one, and a tie keeps the hard one. After that last evaluation no smooth
// time exists, so asking for it is fatal. With the flag at 1, a smooth event folds to 6.
TEST_F(Protocol, SmoothAndHardTimeEvents) {
    int32_t off = 0;
    SetDistimFlag(&off);
    auto smooth = [](double t) -> Submodel {
        return [t](int32_t*) {
            double tt = t;
            sdistim_(&tt);
        };
    };
    EXPECT_EQ(evaluate(2, 1.0, {smooth(0.6)}), 8);
    EXPECT_EQ(GetTimeSmoothDiscon(), 0.6);
    EXPECT_EQ(has_smooth_discon_been_declared(0.5, 0.7), 1);
    // An earlier smooth event wins over a later hard one.
    EXPECT_EQ(evaluate(2, 1.0, {smooth(0.6), timeEvent(0.7)}), 8);
    // A tie keeps the hard event.
    EXPECT_EQ(evaluate(2, 1.0, {timeEvent(0.5), smooth(0.5)}), 6);
    EXPECT_EQ(GetTimeDiscon(), 0.5);
    EXPECT_EQ(fatalStatus([] { GetTimeSmoothDiscon(); }), 1);
    EXPECT_EQ(errText(),
              "Utility GetTimeSmoothDiscon reports the following error:\n"
              "Request for time of smooth discontinuity when none has been reported.\n"
              "This error is fatal.\n");
    // With real time events on, a smooth event is a hard one.
    int32_t on = 1;
    SetDistimFlag(&on);
    EXPECT_EQ(evaluate(2, 1.0, {smooth(0.4)}), 6);
    EXPECT_EQ(GetTimeDiscon(), 0.4);
}

// After an evaluation that reported nothing, asking for the event time is fatal with status 1.
TEST_F(Protocol, TimeOfUndeclaredEventIsFatal) {
    evaluate(2, 1.0, {quiet()});
    EXPECT_EQ(fatalStatus([] { GetTimeDiscon(); }), 1);
    EXPECT_EQ(errText(),
              "Utility GetTimeDiscon reports the following error:\n"
              "Request for time of discontinuity when none has been reported.\n"
              "This error is fatal.\n");
}

// stepdn_ in the second submodel ends the evaluation: the later events and the flag 1, which would
// otherwise be fatal, are never seen, and the entry value 2 comes back. The panic count grows only
// when the request comes at a new time.
TEST_F(Protocol, StepReductionSkipsTheRestOfTheEvaluation) {
    Submodel stepDown = [](int32_t*) { stepdn_(); };
    EXPECT_EQ(evaluate(2, 1.0, {quiet(), stepDown, stateEvent(), timeEvent(0.5), setsFlag(1)}), 2);
    DiscontinuityHandling* d = sys->discHandling;
    ASSERT_EQ(d->messageCount, 1);
    EXPECT_EQ(messageText(0), "SUBMODEL instance 2 request for panic step reduction at ");
    EXPECT_EQ(getredstep(), 1);
    EXPECT_EQ(getredstep(), 0);
    EXPECT_EQ(GetPanicStepDowns(), 1);
    // A second request at the same time is not counted again; a later one is.
    evaluate(2, 1.0, {stepDown});
    EXPECT_EQ(GetPanicStepDowns(), 1);
    evaluate(2, 1.5, {stepDown});
    EXPECT_EQ(GetPanicStepDowns(), 2);
}

// discInput turns the signalled input change into a kind 2 time event at the next double after the
// last step (0.5). Its message is named MODEL_INPUT_CHANGE with instance 0.
TEST_F(Protocol, InputChangeBecomesATimeEventJustAfterTheLastStep) {
    SetTimeAtLastStep(0.5);
    SignalInputChange();
    Submodel input = [](int32_t*) { discInput(); };
    EXPECT_EQ(evaluate(2, 1.0, {input}), 6);
    EXPECT_EQ(GetTimeDiscon(), nextnum(0.5, 1.0));
    char text[ZEL_DISC_TEXT_LEN], name[ZEL_DISC_NAME_LEN + 1];
    int32_t kind = -1, instance = -1;
    GetDiscInfoFromList(0, text, &kind, name, &instance);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(text, "User triggered discontinuity at ");
    EXPECT_STREQ(name, "MODEL_INPUT_CHANGE");
    EXPECT_EQ(instance, 0);
    // During a stabilising run the signal is only cleared.
    ValidateRuntype(4);
    EXPECT_EQ(evaluate(2, 1.0, {input}), 2);
    EXPECT_EQ(HasModelInputsChanged(), 0);
}

// While messages are disabled, the evaluation still folds to 6 but records no message. After
// EnableMessages, CorrectMessageCount brings the count to 1.
TEST_F(Protocol, DisabledMessagesRecordNothing) {
    DisableMessages();
    EXPECT_EQ(evaluate(2, 1.0, {stateEvent(), timeEvent(0.5)}), 6);
    EXPECT_EQ(sys->discHandling->messageCount, 0);
    EnableMessages();
    CorrectMessageCount();
    EXPECT_EQ(sys->discHandling->messageCount, 1);
}

// While firstCall is set, zelsample_ returns 1. Otherwise it returns 0 and keeps the earliest
// requested time, 0.2 of 0.3 and 0.2. The in-step test includes 0.2 in [0.1, 0.2]. While the
// sample flag is set, a request at the current time returns 1. Clearing the flag resets the sample
// time to infinity.
TEST_F(Protocol, SampleRequests) {
    double t = 0.3, t2 = 0.2;
    sys->firstCall = 1;
    EXPECT_EQ(zelsample_(&t), 1);  // first evaluation always samples
    sys->firstCall = 0;
    Submodel sampler = [&](int32_t*) {
        EXPECT_EQ(zelsample_(&t), 0);
        EXPECT_EQ(zelsample_(&t2), 0);
    };
    evaluate(2, 0.1, {sampler});
    EXPECT_EQ(get_sample_time(), 0.2);
    EXPECT_EQ(is_sample_in_step(0.1, 0.2), 1);
    EXPECT_EQ(is_sample_in_step(0.21, 0.3), 0);
    set_is_sample_time();
    SetTimeAtThisStep(0.2);
    EXPECT_EQ(get_sample_time(), 0.2);  // kept while sampling
    EXPECT_EQ(zelsample_(&t2), 1);
    clear_is_sample_time();
    EXPECT_EQ(is_sample_time(), 0);
    EXPECT_EQ(get_sample_time(), std::numeric_limits<double>::infinity());
}

// Of 25 messages the ring keeps the last 20, so positions 0..19 hold M5..M24 stamped 5..24.
// SetSimTime drops messages stamped at or after the new time. With 10.5 the stamps 5..10 stay (6
// messages). With 10.0 the stamp 10 goes too (5 left). With -1 nothing is left, so nothing is
// printed.
TEST_F(Protocol, RingKeepsTheLastTwentyMessagesAndSimTimeTrimsIt) {
    for (int i = 0; i < 25; ++i) {
        SetSimTime(i);
        FlushMessage(0, ("M" + std::to_string(i)).c_str(), i);
    }
    DiscontinuityHandling* d = sys->discHandling;
    ASSERT_EQ(d->messageCount, 20);
    for (int p = 0; p < 20; ++p) {
        EXPECT_EQ(messageText(p), "M" + std::to_string(p + 5) + " instance " + std::to_string(p + 5) +
                                      " discontinuity at ");
        EXPECT_EQ(d->messageTime[p], p + 5);
    }
    errText().clear();
    // Argument 1 ends the listing with the note about a probable error. Argument 0 ends it with
    // the note about an equilibrium state.
    PrintMessages(1);
    EXPECT_EQ(errText().rfind("The last 20 discontinuity messages were:\n\n"
                              "   M5 instance 5 discontinuity at  5 s\n"
                              "   M6 instance 6 discontinuity at  6 s\n",
                              0),
              0u);
    EXPECT_NE(errText().find("   M24 instance 24 discontinuity at  24 s\n\nThere is probably an error"),
              std::string::npos);
    errText().clear();
    PrintMessages(0);
    EXPECT_NE(errText().find("   M24 instance 24 discontinuity at  24 s\n\n\nYour system may not have an "
                             "equilibrium state.\n\n"),
              std::string::npos);
    errText().clear();
    PrintLastMessage(stderr);
    EXPECT_EQ(errText(), "M24 instance 24 discontinuity at ");
    SetSimTime(30.0);
    EXPECT_EQ(d->messageCount, 20);
    SetSimTime(10.5);  // messages at 11 and later are dropped
    EXPECT_EQ(d->messageCount, 6);
    SetSimTime(10.0);
    EXPECT_EQ(d->messageCount, 5);
    SetSimTime(-1.0);
    EXPECT_EQ(d->messageCount, 0);
    errText().clear();
    PrintMessages(1);
    EXPECT_EQ(errText(), "");
}

// A 100-character name is cut to 62 characters, both in the stored name and in the text built from
// it.
TEST_F(Protocol, LongNamesAreTruncatedInTheRing) {
    const std::string longName(100, 'N');
    FlushMessage(0, longName.c_str(), 3);
    char name[ZEL_DISC_NAME_LEN + 1];
    int32_t kind = -1, instance = 0;
    char text[ZEL_DISC_TEXT_LEN];
    GetDiscInfoFromList(0, text, &kind, name, &instance);
    EXPECT_EQ(std::string(name), std::string(62, 'N'));
    EXPECT_EQ(std::string(text), std::string(62, 'N') + " instance 3 discontinuity at ");
}

// Kind 7 is stored without complaint, but reading it back is fatal with status 1.
TEST_F(Protocol, UnknownMessageKindIsFatal) {
    FlushMessage(7, "X", 1);
    char text[ZEL_DISC_TEXT_LEN];
    int32_t kind = 0;
    EXPECT_EQ(fatalStatus([&] { GetDiscInfoFromList(0, text, &kind, nullptr, nullptr); }), 1);
    EXPECT_EQ(errText(), "error in discontinuities handling, the disc. type is unknown \nTerminating the program\n\n");
}

// The end of the run empties the ring and restores the defaults, including realDistim 1 after it
// was set to 0. It also resets messageOrder to 0, 1, 2 and so on.
TEST_F(Protocol, RecordIsClearedAtTheEndOfTheRun) {
    int32_t off = 0;
    SetDistimFlag(&off);
    FlushMessage(0, "A", 1);
    ZelCallAtEnd(0);
    DiscontinuityHandling* d = sys->discHandling;
    EXPECT_EQ(d->messageCount, 0);
    EXPECT_EQ(d->realDistim, 1);
    EXPECT_EQ(d->smoothEnabled, 1);
    EXPECT_EQ(d->firstStepDown, 1);
    EXPECT_EQ(d->sampleTime, 0.0);
    for (int i = 0; i < ZEL_DISC_MESSAGES; ++i) EXPECT_EQ(d->messageOrder[i], i);
}

// disimp_ returns 4 both when the cells hold 0 and when they hold 2, and with 2 it also sets the
// new cell to 3. discon_ works on its own flag argument: it returns 4 for flag 2, and returns 0
// for flag 1, leaving the flag at 1.
TEST_F(Protocol, ReportingRoutines) {
    int32_t *oldCell = nullptr, *newCell = nullptr;
    GetFlagAddresses(&oldCell, &newCell);
    int32_t one = 1, zero = 0;
    // disimp_: flag 0 takes the new value, flag 2 reports a difference.
    *oldCell = 0;
    *newCell = 0;
    int32_t fresh = 4, kept = 1;
    EXPECT_EQ(disimp_(&fresh, &kept), 4);
    *oldCell = *newCell = 2;
    fresh = 5;
    EXPECT_EQ(disimp_(&fresh, &kept), 4);
    EXPECT_EQ(*newCell, 3);
    // dishan_: 4 becomes 3 only for an event that needs a restart.
    *newCell = 4;
    dishan_(&one, &one);
    EXPECT_EQ(*newCell, 4);
    dishan_(&one, &zero);
    EXPECT_EQ(*newCell, 3);
    // discon_ acts on its own flag argument.
    int32_t f = 2;
    EXPECT_EQ(discon_(&f, &one, &one), 4);
    f = 1;
    EXPECT_EQ(discon_(&f, &one, &zero), 0);
    EXPECT_EQ(f, 1);
    // With a fourth argument of 1, cold stays at -1. With 2 it becomes 0 for equal arrays, and 1
    // when a NaN makes the second array differ.
    int32_t cold = -1;
    const double a[2] = {1.0, 2.0}, b[2] = {1.0, NAN};
    CheckIfColdStartNeed(a, a, 2, 1, &cold);
    EXPECT_EQ(cold, -1);
    CheckIfColdStartNeed(a, a, 2, 2, &cold);
    EXPECT_EQ(cold, 0);
    CheckIfColdStartNeed(a, b, 2, 2, &cold);
    EXPECT_EQ(cold, 1);
}

TEST(NextNum, NeighbouringDoubles) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        double x, y, expected;
    };
    // Closed forms: the spacing of doubles is 2^-52 above 1 and 2^-53 below it.
    const Case cases[] = {
        {1.0, 0.0, 1.0 - 0x1p-53}, {1.0, 2.0, 1.0 + 0x1p-52}, {1.0, 1.0, 1.0 + 0x1p-52},
        {0.0, 1.0, tiny},          {0.0, -1.0, -tiny},        {-1.0, 0.0, -1.0 + 0x1p-53},
        {-1.0, -2.0, -1.0 - 0x1p-52}, {DBL_MAX, inf, inf},    {inf, 0.0, DBL_MAX},
        {-inf, 0.0, -DBL_MAX},     {inf, inf, inf},           {-inf, -inf, -DBL_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(nextnum(c.x, c.y), c.expected) << c.x << " towards " << c.y;
    EXPECT_TRUE(std::isnan(nextnum(NAN, 1.0)));
}

class DiscLog : public evaltest::SystemTest {};

// With capacity 1, the second insert must grow the log. Kind 3 entries are not counted. The index
// is sorted by name, then by instance, and the repeated CELL 1 raises that entry's occurrences to
// 2. A further 100 distinct kind 2 entries bring the count to 104.
TEST_F(DiscLog, CountsPerInstanceInNameOrderAndGrowsWhenFull) {
    DISCLOG_SetParam(1);
    DISCLOG_Init(sys->discLog, 1);  // capacity 1: the second insert must grow the log
    const char* names[] = {"PUMP", "CELL", "PUMP", "CELL", "VALVE"};
    const int32_t inst[] = {2, 1, 1, 1, 1};
    for (int i = 0; i < 5; ++i) DISCLOG_Add(0, names[i], inst[i]);
    DISCLOG_Add(3, "UNKNOWN", 0);  // kind 3 is not counted
    DISCLOG* log = sys->discLog;
    ASSERT_EQ(log->count, 4);
    EXPECT_GE(log->capacity, log->count);
    const char* order[] = {"CELL", "PUMP", "PUMP", "VALVE"};
    const int32_t orderInst[] = {1, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(log->index[i]->name, order[i]);
        EXPECT_EQ(log->index[i]->instance, orderInst[i]);
    }
    EXPECT_EQ(log->index[0]->occurrences, 2);
    // Many more distinct entries keep growing the log.
    for (int i = 0; i < 100; ++i) DISCLOG_Add(2, "INPUT", 100 + i);
    EXPECT_EQ(sys->discLog->count, 104);
    DISCLOG_Clean(sys->discLog);
    EXPECT_EQ(sys->discLog->count, 0);
}

// Init with capacity 0 gives 20. Saving the same newest message twice raises the occurrence count,
// not the entry count. A 120-character name is stored as 79 characters.
TEST_F(DiscLog, SavesTheNewestMessageAndTruncatesLongNames) {
    DISCLOG_SetParam(1);
    DISCLOG_Init(sys->discLog, 0);
    EXPECT_EQ(sys->discLog->capacity, 20);
    FlushMessage(0, "TANK", 4);
    DISCLOG_SaveLastDiscontinuities();
    DISCLOG_SaveLastDiscontinuities();
    ASSERT_EQ(sys->discLog->count, 1);
    EXPECT_EQ(sys->discLog->index[0]->occurrences, 2);
    const std::string longName(120, 'L');
    DISCLOG_Add(0, longName.c_str(), 1);
    EXPECT_EQ(std::strlen(sys->discLog->index[0]->name), 79u);
}

// Until DISCLOG_SetParam(1) turns logging on, saving records nothing. Mode 2 is fatal with status
// 1.
TEST_F(DiscLog, InactiveByDefaultAndInvalidModeIsFatal) {
    EXPECT_EQ(DISCLOG_IsActive(), 0);
    FlushMessage(0, "TANK", 4);
    DISCLOG_SaveLastDiscontinuities();
    EXPECT_EQ(sys->discLog->count, 0);
    EXPECT_EQ(fatalStatus([] { DISCLOG_SetParam(2); }), 1);
    EXPECT_EQ(errText(), "Invalid value for discontinuity logging mode in DISCLOG_SetParam\n");
}
