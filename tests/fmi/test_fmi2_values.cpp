// Value references: the kind in bits 27 to 29, the index in the other bits;
// what each access function does with each kind, and the rules on setting
// parameters before and after initialisation.
#include "fmi2_fixture.h"

namespace fmitest {
namespace {

using Fmi2Values = Fmi2Test;

// Running gives x0 = 2; the states are then moved to (0.5, 0.25) and the input set, so reads
// before and after the event iteration show which values follow the new states at once and which
// wait for NewDiscreteStates.
TEST_F(Fmi2Values, EachKindReadsItsQuantity) {
    Instance& i = Running();
    SetStates(i, 0.5, 0.25);
    EXPECT_EQ(SetReal(i, kInput0, 0.125), fmi2OK);
    // The limiter keeps the upper bound chosen at x0 = 2 until an event
    // iteration chooses afresh.
    EXPECT_DOUBLE_EQ(Real(i, kLim), 1.0);
    // The event iteration re-evaluates the limiter at x0 = 0.5; inside the limits [-1, 1] it
    // passes x0 through, so kLim reads 0.5 afterwards.
    fmi2EventInfo info{};
    EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    // Hand-computed at t = 0 (step source off), k = 0.5, offset 0.25, n = 1,
    // limits [-1, 1]: x0' = -0.5*0.5 + 0.125 + 0.25, x1' = 1 * 0.5.
    EXPECT_DOUBLE_EQ(Real(i, VrOf(0, TM_V_X0)), 0.5);   // internal variable
    EXPECT_DOUBLE_EQ(Real(i, VrOf(0, TM_V_U)), 0.125);
    EXPECT_DOUBLE_EQ(Real(i, kInput0), 0.125);
    EXPECT_DOUBLE_EQ(Real(i, kLevel), 0.5);
    EXPECT_DOUBLE_EQ(Real(i, kLim), 0.5);
    EXPECT_DOUBLE_EQ(Real(i, kParK), 0.5);
    EXPECT_DOUBLE_EQ(Real(i, kParLo), -1.0);
    EXPECT_DOUBLE_EQ(Real(i, kGlobalGk), 0.5);
    // Kind 6 is the state vector: index 1 is x1 = 0.25 as set. Kind 7 is its derivative: index 0
    // gives -0.25 + 0.125 + 0.25 = 0.125, and index 1 gives n * lim = 1 * 0.5.
    EXPECT_DOUBLE_EQ(Real(i, VrOf(6, 1)), 0.25);
    EXPECT_DOUBLE_EQ(Real(i, kDer0), 0.125);
    EXPECT_DOUBLE_EQ(Real(i, VrOf(7, 1)), 0.5);
    // The integer parameter n is read through GetInteger; the component keeps its default of 1,
    // which is the factor in x1'.
    int n = 0;
    const fmi2ValueReference vrN = kParN;
    EXPECT_EQ(lib.GetInteger(i.c, &vrN, 1, &n), fmi2OK);
    EXPECT_EQ(n, 1);
    // The reference 268435457 is kind 2, index 1.
    EXPECT_EQ(kLim, 268435457u);
}

// Each message prints the reference as a signed decimal and, for most kinds, the kind's name and
// the index. Kind 0 and kind 4 carry no suffix.
TEST_F(Fmi2Values, RefusedReferencesNameTheirKind) {
    struct Case {
        fmi2ValueReference vr;
        std::string message;
    };
    // Setting bit 31 on kLim gives 0x90000001. Bits 27 to 29 still read 2 (output), but printed as
    // a signed int the reference is -1879048191 and the index (all other bits, 0x80000001) is
    // -2147483647.
    const fmi2ValueReference bit31 = kLim | 0x80000000u;
    const std::string id = kId;
    // The order parameter, which the other tests set with SetInt, is refused by GetReal as
    // "parameter 2". Kind 3 index TM_NPARAM is refused because it lies past the parameters:
    // 402653184 + 16.
    const Case cases[] = {
        {VrOf(0, TM_NVAR), id + "fmi2GetReal called with a wrong value reference (10)"},
        {VrOf(1, kNu), id + "fmi2GetReal called with a wrong value reference (134217729) for input 1"},
        {VrOf(2, kNy), id + "fmi2GetReal called with a wrong value reference (268435458) for output 2"},
        {bit31, id + "fmi2GetReal called with a wrong value reference (-1879048191) for output -2147483647"},
        {VrOf(3, TM_NPARAM), id + "fmi2GetReal called with a wrong value reference (402653200) for parameter 16"},
        {VrOf(3, TM_P_ORDER), id + "fmi2GetReal called with a wrong value reference (402653186) for parameter 2"},
        {VrOf(4, 0), id + "fmi2GetReal called with a wrong value reference (536870912)"},
        {VrOf(5, 1), id + "fmi2GetReal called with a wrong value reference (671088641) for global parameter 1"},
        {VrOf(6, kNx), id + "fmi2GetReal called with a wrong value reference (805306370) for state variable 2"},
        {VrOf(7, kNx),
         id + "fmi2GetReal called with a wrong value reference (939524098) for state variable derivative 2"},
    };
    // A refused reference puts the component into the "error" state, so every case starts from a
    // fresh instance in state 2.
    for (const Case& c : cases) {
        Instance& i = InState(2);
        double v = 0;
        EXPECT_EQ(lib.GetReal(i.c, &c.vr, 1, &v), fmi2Error);
        EXPECT_EQ(i.Count(c.message, "error", fmi2Error), 1) << i.All();
        EXPECT_EQ(StateName(i), "error");
    }
}

// These refusals carry no kind suffix. They cover kind 4 for every access function, GetInteger on
// an input, and SetReal on a state or an output. Those kinds can be read but not written, or not
// as integers.
TEST_F(Fmi2Values, KindsEachFunctionRefuses) {
    const std::string id = kId;
    int iv = 0;
    double rv = 0.0;
    fmi2String sv = "x";
    struct Case {
        const char* what;
        std::function<fmi2Status(fmi2Component)> call;
        std::string message;
    };
    // The decimal values in the messages follow from kind << 27: input 0 is 134217728, output 0 is
    // 268435456, kind 4 index 0 is 536870912, and state 0 is 805306368.
    const fmi2ValueReference unused = VrOf(4, 0), state = kState0, output = kLevel, input = kInput0;
    const Case cases[] = {
        {"GetInteger kind 4", [&](fmi2Component c) { return lib.GetInteger(c, &unused, 1, &iv); },
         id + "fmi2GetInteger called with a wrong value reference (536870912)"},
        {"GetInteger input", [&](fmi2Component c) { return lib.GetInteger(c, &input, 1, &iv); },
         id + "fmi2GetInteger called with a wrong value reference (134217728)"},
        {"GetString kind 4", [&](fmi2Component c) { return lib.GetString(c, &unused, 1, &sv); },
         id + "fmi2GetString called with a wrong value reference (536870912)"},
        {"SetReal kind 4", [&](fmi2Component c) { return lib.SetReal(c, &unused, 1, &rv); },
         id + "fmi2SetReal called with a wrong value reference (536870912)"},
        {"SetReal state", [&](fmi2Component c) { return lib.SetReal(c, &state, 1, &rv); },
         id + "fmi2SetReal called with a wrong value reference (805306368)"},
        {"SetReal output", [&](fmi2Component c) { return lib.SetReal(c, &output, 1, &rv); },
         id + "fmi2SetReal called with a wrong value reference (268435456)"},
        {"SetInteger kind 4", [&](fmi2Component c) { return lib.SetInteger(c, &unused, 1, &iv); },
         id + "fmi2SetInteger called with a wrong value reference (536870912)"},
        {"SetString kind 4", [&](fmi2Component c) { return lib.SetString(c, &unused, 1, &sv); },
         id + "fmi2SetString called with a wrong value reference (536870912)"},
    };
    // Each case starts from a fresh instance for the same reason as above: one refusal moves the
    // component into the "error" state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance& i = InState(2);
        EXPECT_EQ(c.call(i.c), fmi2Error);
        EXPECT_EQ(i.Count(c.message, "error", fmi2Error), 1) << i.All();
        EXPECT_EQ(StateName(i), "error");
    }
}

// Elements are handled in order. v[0] gets k = 0.5 before the kind-4 reference fails, and v[2]
// keeps its -7 because the call returns at the first refusal.
TEST_F(Fmi2Values, ProcessingStopsAtTheFirstRefusedReference) {
    Instance& i = InState(2);
    const fmi2ValueReference vrs[3] = {kParK, VrOf(4, 0), kParLo};
    double v[3] = {-7, -7, -7};
    EXPECT_EQ(lib.GetReal(i.c, vrs, 3, v), fmi2Error);
    EXPECT_DOUBLE_EQ(v[0], 0.5);
    EXPECT_DOUBLE_EQ(v[2], -7);
}

// Running starts at x0 = 2, and the input can be read back as soon as it is set. The next
// derivative evaluation already uses it: -0.5 * 2 + 3 + 0.25 = 2.25.
TEST_F(Fmi2Values, InputsAreStoredAndReachTheModelAtTheNextEvaluation) {
    Instance& i = Running();
    EXPECT_EQ(SetReal(i, kInput0, 3.0), fmi2OK);
    EXPECT_DOUBLE_EQ(Real(i, kInput0), 3.0);
    // x0 = 2: -0.5*2 + 3 + 0.25.
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], 2.25);
}

// Make gives a component not yet set up, so SetupExperiment, EnterInitializationMode and
// ExitInitializationMode must follow, in that order, before derivatives can be read.
TEST_F(Fmi2Values, ParametersBeforeAndAfterInitialisation) {
    Instance& i = Make();
    // Before initialisation every parameter may be set; the values survive
    // the parameter load of the initialisation.
    EXPECT_EQ(SetReal(i, kParLo, -2.0), fmi2OK);
    EXPECT_EQ(SetInt(i, kParN, 3), fmi2OK);
    EXPECT_EQ(lib.SetupExperiment(i.c, 0, 0, 0.0, 0, 0), fmi2OK);
    EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
    EXPECT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
    EXPECT_DOUBLE_EQ(Real(i, kParLo), -2.0);
    // x1' = n * lim with lim = hi = 1 at x0 = 2.
    EXPECT_DOUBLE_EQ(Derivatives(i)[1], 3.0);

    // Afterwards only tunable ones; they reach the model at the next event
    // iteration.
    EXPECT_EQ(SetReal(i, kParK, 1.0), fmi2OK);
    // The stored value of a tunable parameter can be read back at once. The model still uses k =
    // 0.5 (-0.5 * 2 + 0.25 = -0.75) until NewDiscreteStates brings in k = 1, which gives -2 + 0.25
    // = -1.75.
    EXPECT_DOUBLE_EQ(Real(i, kParK), 1.0);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], -0.75);
    fmi2EventInfo info{};
    EXPECT_EQ(lib.NewDiscreteStates(i.c, &info), fmi2OK);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], -1.75);

    // The lower limit is not tunable, so after initialisation it is refused as a wrong reference
    // (402653184 + 4) and the component goes into the "error" state.
    EXPECT_EQ(SetReal(i, kParLo, -3.0), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2SetReal called with a wrong value reference (402653188) for parameter 4",
                      "error", fmi2Error),
              1);
    EXPECT_EQ(StateName(i), "error");
}

// Setting the non-tunable order puts i into the "error" state, so the takeover of n is checked on
// a second instance j. There, x1' = n * lim = 4 * 1 once the event iteration has run.
TEST_F(Fmi2Values, TunableIntegerTakenOverAtTheEventIteration) {
    Instance& i = Running();
    EXPECT_EQ(SetInt(i, kParN, 4), fmi2OK);
    EXPECT_EQ(SetInt(i, kParOrder, 1), fmi2Error);   // not tunable
    Instance& j = Running();
    EXPECT_EQ(SetInt(j, kParN, 4), fmi2OK);
    fmi2EventInfo info{};
    EXPECT_EQ(lib.NewDiscreteStates(j.c, &info), fmi2OK);
    EXPECT_DOUBLE_EQ(Derivatives(j)[1], 4.0);
}

// A real global parameter can also be read and written as an integer. Reads truncate toward zero
// (2.9 gives 2, -2.9 gives -2), values beyond the int range saturate at INT_MAX and INT_MIN, and
// SetInteger 1 reads back as 1.0.
TEST_F(Fmi2Values, GlobalParameters) {
    Instance& i = Make();
    // Set before initialisation, a global parameter is evaluated again by it:
    // k is given as "gk".
    EXPECT_EQ(SetReal(i, kGlobalGk, 2.9), fmi2OK);
    EXPECT_DOUBLE_EQ(Real(i, kGlobalGk), 2.9);
    int iv = 0;
    EXPECT_EQ(lib.GetInteger(i.c, &kGlobalGk, 1, &iv), fmi2OK);
    EXPECT_EQ(iv, 2);
    EXPECT_EQ(SetReal(i, kGlobalGk, -2.9), fmi2OK);
    EXPECT_EQ(lib.GetInteger(i.c, &kGlobalGk, 1, &iv), fmi2OK);
    EXPECT_EQ(iv, -2);
    // Beyond the integer range the value is held at its ends.
    EXPECT_EQ(SetReal(i, kGlobalGk, 1e12), fmi2OK);
    EXPECT_EQ(lib.GetInteger(i.c, &kGlobalGk, 1, &iv), fmi2OK);
    EXPECT_EQ(iv, 2147483647);
    EXPECT_EQ(SetReal(i, kGlobalGk, -1e12), fmi2OK);
    EXPECT_EQ(lib.GetInteger(i.c, &kGlobalGk, 1, &iv), fmi2OK);
    EXPECT_EQ(iv, -2147483647 - 1);
    const int one = 1;
    EXPECT_EQ(lib.SetInteger(i.c, &kGlobalGk, 1, &one), fmi2OK);
    EXPECT_DOUBLE_EQ(Real(i, kGlobalGk), 1.0);
    EXPECT_EQ(lib.SetupExperiment(i.c, 0, 0, 0.0, 0, 0), fmi2OK);
    EXPECT_EQ(lib.EnterInitializationMode(i.c), fmi2OK);
    EXPECT_EQ(lib.ExitInitializationMode(i.c), fmi2OK) << i.All();
    // Initialisation evaluates k from "gk", which is 1 after the SetInteger, so x0' = -1 * 2 + 0 +
    // 0.25 = -1.75.
    EXPECT_DOUBLE_EQ(Real(i, kParK), 1.0);
    EXPECT_DOUBLE_EQ(Derivatives(i)[0], -1.75);   // -1*2 + 0.25

    // After initialisation they are read-only.
    EXPECT_EQ(SetReal(i, kGlobalGk, 0.1), fmi2Error);
    // The refusal of a global parameter names the reference between '#' marks with a type letter
    // ('r' here), unlike the "wrong value reference" form used for parameters.
    EXPECT_EQ(i.Count(std::string(kId) +
                          "fmi2SetReal: cannot set the value of #r671088640# (real or integer global parameter 0)",
                      "error", fmi2Error),
              1)
        << i.All();
}

// The defaults "V" and "alpha" come out unchanged. Then "\xC3\xA9" is held as the single byte E9
// and turned back into two bytes on output, while the euro sign (three bytes, above 255) is stored
// as '?'.
TEST_F(Fmi2Values, TextsAreLatin1InsideAndUtf8Outside) {
    Instance& i = Make();
    const fmi2ValueReference vrs[2] = {kParUnit, kGlobalTag};
    fmi2String out[2] = {nullptr, nullptr};
    ASSERT_EQ(lib.GetString(i.c, vrs, 2, out), fmi2OK);
    EXPECT_STREQ(out[0], "V");
    EXPECT_STREQ(out[1], "alpha");

    // "é" arrives as C3 A9, is held as E9 and leaves as C3 A9 again; a code
    // point above 255 becomes '?'.
    const fmi2String in[2] = {"\xC3\xA9t\xE2\x82\xAC", "\xC3\xA9"};
    ASSERT_EQ(lib.SetString(i.c, vrs, 2, in), fmi2OK) << i.All();
    ASSERT_EQ(lib.GetString(i.c, vrs, 2, out), fmi2OK);
    EXPECT_STREQ(out[0], "\xC3\xA9t?");
    EXPECT_STREQ(out[1], "\xC3\xA9");

    // Invalid UTF-8 is refused with the kind's message.
    const fmi2String bad = "\x80";
    // A lone continuation byte fails decoding, and the refusal reads like a wrong reference to
    // parameter 8 (402653184 + 8), which is kParUnit.
    EXPECT_EQ(lib.SetString(i.c, &kParUnit, 1, &bad), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2SetString called with a wrong value reference (402653192) for parameter 8",
                      "error"),
              1);
}

// A text global parameter that ends inside a UTF-8 sequence is refused with the '#s...#' "cannot
// set the value" form, not the wrong-reference form used for a parameter.
TEST_F(Fmi2Values, InvalidUtf8ForATextGlobalParameter) {
    Instance& i = Make();
    const fmi2String bad = "ab\xC3";
    EXPECT_EQ(lib.SetString(i.c, &kGlobalTag, 1, &bad), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2SetString: cannot set the value of #s671088640# (text global parameter 0)",
                      "error"),
              1)
        << i.All();
}

// Although the call fails at out[1], every slot ends up non-null: out[0] holds its value, and
// out[2] holds an empty text instead of "alpha".
TEST_F(Fmi2Values, StringResultsAreNeverNull) {
    Instance& i = Make();
    const fmi2ValueReference vrs[3] = {kParUnit, VrOf(4, 0), kGlobalTag};
    fmi2String out[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(lib.GetString(i.c, vrs, 3, out), fmi2Error);
    EXPECT_STREQ(out[0], "V");
    ASSERT_NE(out[1], nullptr);
    ASSERT_NE(out[2], nullptr);
    EXPECT_STREQ(out[2], "");
}

TEST_F(Fmi2Values, Booleans) {
    Instance& i = InState(2);
    // A call with zero values succeeds and leaves the component "under evaluation". One value is
    // refused, and the message gives the time and the count.
    EXPECT_EQ(lib.GetBoolean(i.c, nullptr, 0, nullptr), fmi2OK);
    EXPECT_EQ(StateName(i), "under evaluation");
    fmi2Boolean b = 0;
    const fmi2ValueReference vr = 0;
    EXPECT_EQ(lib.GetBoolean(i.c, &vr, 1, &b), fmi2Error);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2GetBoolean: called at 0.000000 with 1 value(s), this is not supported "
                                         "since Halvestra Quenor does not export Boolean scalar variables\n",
                      "error", fmi2Error),
              1);
    Instance& j = InState(2);
    // SetBoolean returns fmi2Error even though its log record carries fmi2Discard, and the
    // component ends in the "error" state.
    EXPECT_EQ(lib.SetBoolean(j.c, &vr, 1, &b), fmi2Error);
    EXPECT_EQ(j.Count(std::string(kId) + "fmi2SetBoolean: not supported\n", "error", fmi2Discard), 1);
    EXPECT_EQ(StateName(j), "error");
}

// A null array with a nonzero count is refused by every function listed here, as is a null
// event-info or flag pointer, and each refusal moves the component into the "error" state.
TEST_F(Fmi2Values, NullArraysWithValuesAreRefused) {
    struct Case {
        const char* what;
        std::function<fmi2Status(fmi2Component)> call;
    };
    double v = 0;
    const fmi2ValueReference vr = kParK;
    const Case cases[] = {
        {"GetReal values", [&](fmi2Component c) { return lib.GetReal(c, &vr, 1, nullptr); }},
        {"GetReal references", [&](fmi2Component c) { return lib.GetReal(c, nullptr, 1, &v); }},
        {"SetReal", [&](fmi2Component c) { return lib.SetReal(c, &vr, 1, nullptr); }},
        {"GetInteger", [&](fmi2Component c) { return lib.GetInteger(c, nullptr, 2, nullptr); }},
        {"SetInteger", [&](fmi2Component c) { return lib.SetInteger(c, &vr, 1, nullptr); }},
        {"GetString", [&](fmi2Component c) { return lib.GetString(c, &vr, 1, nullptr); }},
        {"SetString", [&](fmi2Component c) { return lib.SetString(c, &vr, 1, nullptr); }},
        {"SetContinuousStates", [&](fmi2Component c) { return lib.SetContinuousStates(c, nullptr, kNx); }},
        {"GetDerivatives", [&](fmi2Component c) { return lib.GetDerivatives(c, nullptr, kNx); }},
        {"GetEventIndicators", [&](fmi2Component c) { return lib.GetEventIndicators(c, nullptr, 1); }},
        {"GetNominals", [&](fmi2Component c) { return lib.GetNominalsOfContinuousStates(c, nullptr, kNx); }},
        {"NewDiscreteStates", [&](fmi2Component c) { return lib.NewDiscreteStates(c, nullptr); }},
        {"CompletedIntegratorStep", [&](fmi2Component c) { return lib.CompletedIntegratorStep(c, 1, nullptr, nullptr); }},
        {"GetDirectionalDerivative",
         [&](fmi2Component c) { return lib.GetDirectionalDerivative(c, &vr, 1, &vr, 1, nullptr, &v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance& i = InState(2);
        EXPECT_EQ(c.call(i.c), fmi2Error);
        EXPECT_EQ(StateName(i), "error");
    }
    // A null string among the values is refused as well.
    Instance& i = InState(0);
    const fmi2String none = nullptr;
    const fmi2ValueReference unit = kParUnit;
    EXPECT_EQ(lib.SetString(i.c, &unit, 1, &none), fmi2Error);
}

TEST_F(Fmi2Values, DebugLinesOnlyWithLogging) {
    Instance& quiet = InState(2);
    double v = 0;
    EXPECT_EQ(lib.GetReal(quiet.c, &kParK, 1, &v), fmi2OK);
    EXPECT_EQ(quiet.Count("fmi2GetReal"), 0);

    // With logging on, each GetReal writes two "debug" records, one with the time and one with the
    // value and kind. After SetDebugLogging(false) the value line is no longer written, so its
    // count stays at 1.
    Instance& i = InState(2, true);
    EXPECT_EQ(lib.GetReal(i.c, &kParK, 1, &v), fmi2OK);
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2GetReal, #r402653187# = 0.500000 (parameter 3)", "debug", fmi2OK), 1)
        << i.All();
    EXPECT_EQ(i.Count(std::string(kId) + "fmi2GetReal called at t= ", "debug"), 1);
    EXPECT_EQ(lib.SetDebugLogging(i.c, fmi2False, 0, nullptr), fmi2OK);
    EXPECT_EQ(lib.GetReal(i.c, &kParK, 1, &v), fmi2OK);
    EXPECT_EQ(i.Count("fmi2GetReal, #r402653187#"), 1);
}


// One reference named many times in one fmi2GetString call is converted once:
// every result of it is the same text, at the same address, so memory does
// not grow with the repetition (a 2 MB text asked for 1,800 times would make
// 3.4 GB of copies); with logging off no debug line is made, with it on one.
TEST_F(Fmi2Values, StringAskedForManyTimesIsConvertedOnce) {
    // The same checks run once with debug logging off and once with it on, on a fresh instance
    // each time.
    for (const bool logging : {false, true}) {
        Instance& i = Make();
        ASSERT_EQ(lib.SetDebugLogging(i.c, logging ? fmi2True : fmi2False, 0, nullptr), fmi2OK);
        const fmi2String text = "\xC3\xA9t\xC3\xA9";
        ASSERT_EQ(lib.SetString(i.c, &kParUnit, 1, &text), fmi2OK) << i.All();
        std::vector<fmi2ValueReference> vrs(1800, kParUnit);
        // kGlobalTag at index 7 breaks up the run of kParUnit. The later copies must still share
        // out[0]'s address, so the reuse covers repeats that are not next to each other.
        vrs[7] = kGlobalTag;
        std::vector<fmi2String> out(vrs.size(), nullptr);
        ASSERT_EQ(lib.GetString(i.c, vrs.data(), vrs.size(), out.data()), fmi2OK) << i.All();
        for (size_t k = 0; k < vrs.size(); ++k) {
            if (k == 7) continue;
            ASSERT_EQ(out[k], out[0]) << k;
        }
        EXPECT_STREQ(out[0], text);
        EXPECT_STREQ(out[7], "alpha");
        // Only one debug line is expected for kParUnit however often it is asked for, and none
        // with logging off.
        EXPECT_EQ(i.Count("fmi2GetString, #s" + std::to_string(kParUnit) + "#", "debug"), logging ? 1 : 0) << i.All();
    }
}
}  // namespace
}  // namespace fmitest
