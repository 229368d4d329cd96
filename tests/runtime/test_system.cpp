// System record: creation, initial values, reset and release, the rounding-
// survival test, state take-over, variable access, fatal stops and backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/messages.h"
#include "runtime/propslots.h"
#include "runtime/subrecords.h"
#include "runtime/zelsystem.h"

namespace {
std::string& g_out = zeltest::OutText();
std::string& g_err = zeltest::ErrText();

// The release and the variable zeroing that a model object's owner attaches
// to it; the system record reaches its model only through these.
int FreeTestModel(ZelModel** pm) {
    std::free((*pm)->variables);
    std::free((*pm)->inputs);
    std::free((*pm)->outputs);
    std::free(*pm);
    *pm = nullptr;
    return 0;
}
int CleanTestModel(ZelModel* m) {
    // Only variables and outputs are zeroed; inputs are left as they are.
    std::fill(m->variables, m->variables + m->def->nVariables, 0.0);
    std::fill(m->outputs, m->outputs + m->def->nOutputs, 0.0);
    return 0;
}

// A model object whose arrays are calloc'ed like the real one's.
ZelModel* MakeModel(const ModelDef* def, const int* stateIndex = nullptr, const int* discreteIndex = nullptr) {
    // calloc zeroes the record, so the pointers and counts not set here start as NULL and 0, and
    // arrays of size zero stay NULL.
    auto* m = static_cast<ZelModel*>(std::calloc(1, sizeof(ZelModel)));
    m->release = &FreeTestModel;
    m->cleanVariables = &CleanTestModel;
    m->def = def;
    m->stateIndex = stateIndex;
    m->discreteIndex = discreteIndex;
    if (def->nVariables > 0) m->variables = static_cast<double*>(std::calloc(def->nVariables, sizeof(double)));
    if (def->nInputs > 0) m->inputs = static_cast<double*>(std::calloc(def->nInputs, sizeof(double)));
    if (def->nOutputs > 0) m->outputs = static_cast<double*>(std::calloc(def->nOutputs, sizeof(double)));
    return m;
}

// Builds a definition with 2 inputs and 3 outputs by default; every other field stays zero.
ModelDef Def(int explicitModel, int nStates, int nDiscrete, int nVariables, int nInputs = 2, int nOutputs = 3) {
    ModelDef d{};
    d.explicitModel = explicitModel;
    d.nStates = nStates;
    d.nDiscrete = nDiscrete;
    d.nVariables = nVariables;
    d.nInputs = nInputs;
    d.nOutputs = nOutputs;
    return d;
}

// Captures both output and error text, and clears the current system afterwards so that no test
// leaves it pointing at a deleted record.
struct SystemTest : ::testing::Test {
    void SetUp() override {
        g_out.clear();
        g_err.clear();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override {
        zelInstallFprintf(&std::vfprintf);
        SetGlobalSystem(nullptr);
    }
};
}  // namespace

TEST_F(SystemTest, NewSystemHasItsInitialValues) {
    ModelDef def = Def(1, 4, 2, 10);
    ZelModel* model = MakeModel(&def);
    ZELSystem* sys = nullptr;
    // The variables, inputs and outputs of the system are the model's own arrays, compared as
    // pointers below. Deleting the system also releases the model through its release hook.
    ASSERT_EQ(createZELSystem(&sys, model, 4, 20200100), 0);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->time, -1e30);
    EXPECT_EQ(sys->stepTargetTime, 1e30);
    EXPECT_EQ(sys->lastPrintTime, 1e-30);
    EXPECT_EQ(sys->firstCall, 1);
    EXPECT_EQ(sys->condStopTime, 0.0);
    EXPECT_EQ(sys->initialStep, 0.0);
    EXPECT_EQ(sys->reserved, 500);
    EXPECT_EQ(sys->machEps, std::ldexp(1.0, -52));
    EXPECT_EQ(*static_cast<int*>(sys->propertySlots[0]), 100);
    EXPECT_EQ(sys->version, 20200100);
    EXPECT_EQ(sys->model, model);
    EXPECT_EQ(sys->variables, model->variables);
    EXPECT_EQ(sys->inputs, model->inputs);
    EXPECT_EQ(sys->outputs, model->outputs);
    EXPECT_EQ(sys->nInputs, 2);
    EXPECT_EQ(sys->nOutputs, 3);
    EXPECT_EQ(sys->nDiscrete, 2);
    EXPECT_NE(sys->explicitWork, nullptr);
    EXPECT_EQ(sys->implicitWork, nullptr);
    EXPECT_NE(sys->lockedStates, nullptr);
    EXPECT_EQ(sys->cosim, nullptr);      // no owner of these above the runtime is linked
    EXPECT_EQ(sys->alaStudy, nullptr);
    EXPECT_EQ(sys->globalParams, nullptr);
    EXPECT_NE(sys->discLog, nullptr);
    EXPECT_EQ(sys->resultsOutput, nullptr);
    EXPECT_EQ(sys->exitHook, nullptr);
    EXPECT_EQ(sys->resultsWriter, &ZELResOutputResults);
    EXPECT_EQ(sys->resultsClose, &CloseResultsFile);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sys->states[i], 0.0);
        EXPECT_EQ(sys->absTol[i], 0.0);
        EXPECT_EQ(sys->stepCounts[i], 0);
    }
    EXPECT_EQ(deleteZELSystem(&sys), 0);
    EXPECT_EQ(sys, nullptr);
}

// Sub-records of the folders above come from the owners attached at start-up:
// made with the record (the co-simulation record knowing the inputs), freed
// with it by the owner that made it, and a failing owner fails the creation
// with the status of its kind.
namespace owners {
// Per-kind counters pair each make with its free. The records handed out are the addresses of two
// static chars, compared by identity.
int made[ZEL_SUBRECORD_KINDS], freed[ZEL_SUBRECORD_KINDS], inputsSeen = -1;
bool failCosim = false, failStore = false;
char cosimRecord, storeRecord;
// Records nInputs to show that the count is already set when the owner runs. On failure it returns
// -1 without setting cosim.
int MakeCosim(ZELSystem* sys) {
    ++made[ZEL_SUBRECORD_COSIM];
    inputsSeen = sys->nInputs;
    if (failCosim) return -1;
    sys->cosim = reinterpret_cast<CosimSlave*>(&cosimRecord);
    return 0;
}
void FreeCosim(ZELSystem* sys) {
    ++freed[ZEL_SUBRECORD_COSIM];
    sys->cosim = nullptr;
}
int MakeStore(ZELSystem* sys) {
    ++made[ZEL_SUBRECORD_GLOBAL_PARAMS];
    if (failStore) return -1;
    sys->globalParams = reinterpret_cast<ZELGlobalParams*>(&storeRecord);
    return 0;
}
void FreeStore(ZELSystem* sys) {
    ++freed[ZEL_SUBRECORD_GLOBAL_PARAMS];
    sys->globalParams = nullptr;
}
}  // namespace owners

TEST_F(SystemTest, SubrecordsComeFromTheirAttachedOwners) {
    using namespace owners;
    // ZEL_SUBRECORD_KINDS is one past the last kind and is refused with -1.
    ASSERT_EQ(ZelAttachSubrecordOwner(ZEL_SUBRECORD_COSIM, {&MakeCosim, &FreeCosim}), 0);
    ASSERT_EQ(ZelAttachSubrecordOwner(ZEL_SUBRECORD_GLOBAL_PARAMS, {&MakeStore, &FreeStore}), 0);
    EXPECT_EQ(ZelAttachSubrecordOwner(ZEL_SUBRECORD_KINDS, {&MakeStore, &FreeStore}), -1);

    ModelDef def = Def(1, 2, 0, 4, 5, 1);
    ZELSystem* sys = nullptr;
    ASSERT_EQ(createZELSystem(&sys, MakeModel(&def), 2, 1), 0);
    EXPECT_EQ(inputsSeen, 5);
    EXPECT_EQ(sys->cosim, reinterpret_cast<CosimSlave*>(&cosimRecord));
    EXPECT_EQ(sys->globalParams, reinterpret_cast<ZELGlobalParams*>(&storeRecord));
    // An owner attached later does not free what the earlier one made.
    ASSERT_EQ(ZelAttachSubrecordOwner(ZEL_SUBRECORD_COSIM, {nullptr, nullptr}), 0);
    deleteZELSystem(&sys);
    // Each record was freed by the owner that made it, even though the co-simulation owner was
    // replaced before the delete.
    EXPECT_EQ(freed[ZEL_SUBRECORD_COSIM], 1);
    EXPECT_EQ(freed[ZEL_SUBRECORD_GLOBAL_PARAMS], 1);

    ASSERT_EQ(ZelAttachSubrecordOwner(ZEL_SUBRECORD_COSIM, {&MakeCosim, &FreeCosim}), 0);
    failCosim = true;
    ZelModel* model = MakeModel(&def);
    // A failing co-simulation owner gives -3 and leaves sys NULL. A failing parameter-store owner
    // gives -402, the same status as a failed allocation.
    EXPECT_EQ(createZELSystem(&sys, model, 2, 1), -3);
    EXPECT_EQ(sys, nullptr);
    failCosim = false;
    failStore = true;
    EXPECT_EQ(createZELSystem(&sys, model, 2, 1), -402);
    // After a failed creation the model still belongs to the caller, so it is released here.
    model->release(&model);   // never taken over by a system
    failStore = false;
    EXPECT_EQ(ZelLiveSystemCount(), 0);
    // Whatever was made was freed again, the failed ones included.
    EXPECT_EQ(made[ZEL_SUBRECORD_COSIM], freed[ZEL_SUBRECORD_COSIM]);
    // MakeStore ran in all three creations, including the one that failed on the co-simulation
    // owner.
    EXPECT_EQ(made[ZEL_SUBRECORD_GLOBAL_PARAMS], 3);

    ZelAttachSubrecordOwner(ZEL_SUBRECORD_COSIM, {nullptr, nullptr});
    ZelAttachSubrecordOwner(ZEL_SUBRECORD_GLOBAL_PARAMS, {nullptr, nullptr});
}

TEST_F(SystemTest, CountsFollowTheModelKind) {
    struct Case { int explicitModel, defStates, n, wantExplicit, wantUnknowns; bool explicitWork; };
    const Case cases[] = {
        {1, 5, 5, 5, 5, true},
        {1, 0, 7, 7, 7, true},    // an explicit definition reporting 0 states takes the given count
        {0, 3, 9, 3, 9, false},   // implicit: explicit states from the definition, unknowns given
    };
    // Explicit models get explicitWork and implicit ones get implicitWork. With nDiscrete 0, no
    // discrete array is made.
    for (const Case& c : cases) {
        ModelDef def = Def(c.explicitModel, c.defStates, 0, 4);
        ZELSystem* sys = nullptr;
        ASSERT_EQ(createZELSystem(&sys, MakeModel(&def), c.n, 1), 0);
        EXPECT_EQ(sys->nExplicit, c.wantExplicit);
        EXPECT_EQ(sys->nUnknowns, c.wantUnknowns);
        EXPECT_EQ(sys->explicitWork != nullptr, c.explicitWork);
        EXPECT_EQ(sys->implicitWork != nullptr, !c.explicitWork);
        EXPECT_EQ(sys->discreteStates, nullptr);
        deleteZELSystem(&sys);
    }
}

TEST_F(SystemTest, CreateMakeCurrentResetAndDeleteTwice) {
    // Two rounds show that a fresh system can follow a deleted one without anything left over from
    // the first.
    for (int round = 0; round < 2; ++round) {
        ModelDef def = Def(1, 3, 1, 6);
        ZELSystem* sys = nullptr;
        ASSERT_EQ(createZELSystem(&sys, MakeModel(&def), 3, 1), 0);
        SetGlobalSystem(sys);
        EXPECT_EQ(GetGlobalSystem(), sys);
        sys->time = 4.0;
        sys->firstCall = 0;
        sys->stepTargetTime = 2.0;
        sys->states[1] = 3.0;
        sys->variables[5] = 8.0;
        sys->model->outputs[0] = 1.5;
        sys->variableCopy[2] = 1.0;
        sys->lockedStates[0] = 1;
        sys->explicitWork[38] = 2.0;
        ZelNewDataStore(sys, "round", round, sys);
        // Resets the times and firstCall to their creation values. It zeroes the states, the
        // variables, the outputs (through the model's cleanVariables), the variable copy, the
        // locks and the work array.
        ClearGlobalSystem(sys);
        EXPECT_EQ(sys->time, -1e30);
        EXPECT_EQ(sys->firstCall, 1);
        EXPECT_EQ(sys->stepTargetTime, 1e30);
        EXPECT_EQ(sys->states[1], 0.0);
        EXPECT_EQ(sys->variables[5], 0.0);
        EXPECT_EQ(sys->model->outputs[0], 0.0);
        EXPECT_EQ(sys->variableCopy[2], 0.0);
        EXPECT_EQ(sys->lockedStates[0], 0);
        EXPECT_EQ(sys->explicitWork[38], 0.0);
        EXPECT_EQ(deleteZELSystem(&sys), 0);
        EXPECT_EQ(sys, nullptr);
        EXPECT_EQ(GetGlobalSystem(), nullptr);   // never left pointing at freed memory
        // ZelExit still throws ZelFatalStop when no system is current.
        EXPECT_THROW(ZelExit(2), ZelFatalStop);
        EXPECT_EQ(deleteZELSystem(&sys), 0);   // second call finds NULL
        EXPECT_EQ(deleteZELSystem(nullptr), 0);
    }
    // A NULL system is accepted.
    ClearGlobalSystem(nullptr);
}

TEST_F(SystemTest, ResetClearsTheImplicitWorkArrayOfAsManyUnknownsAsStates) {
    ModelDef def = Def(0, 3, 0, 4);
    ZELSystem* sys = nullptr;
    ASSERT_EQ(createZELSystem(&sys, MakeModel(&def), 3, 1), 0);
    ASSERT_EQ(sys->nExplicit, sys->nUnknowns);
    ASSERT_NE(sys->implicitWork, nullptr);
    sys->implicitWork[3 + 20] = 7;   // the last of n + 21 entries
    ClearGlobalSystem(sys);
    EXPECT_EQ(sys->implicitWork[3 + 20], 0);
    deleteZELSystem(&sys);
}

TEST_F(SystemTest, CreationFailuresReleaseEverythingAndLeaveOutputUnset) {
    ZELSystem* sys = nullptr;
    EXPECT_EQ(createZELSystem(&sys, nullptr, 3, 1), -402);
    EXPECT_EQ(sys, nullptr);
    // A negative count is refused with -402.
    EXPECT_EQ(createCommonZelsystem(&sys, -1, 0, 0, 0), -402);

    // Fail the k-th allocation of the record's own arrays, for every k: each
    // attempt reports -402, sets nothing and (sanitizer build) leaks nothing.
    ModelDef def = Def(1, 3, 2, 5);
    ZelModel* model = MakeModel(&def);
    int k = 0;
    // k is the number of allocations allowed before the next one fails. It grows until creation
    // succeeds, so every allocation point fails once. The model is reused because a failed
    // creation leaves it with the caller.
    for (;; ++k) {
        ZelFailAllocationsAfter(k);
        ZELSystem* out = nullptr;
        int status = createZELSystem(&out, model, 3, 1);
        ZelFailAllocationsAfter(-1);
        if (status == 0) {
            ASSERT_NE(out, nullptr);
            deleteZELSystem(&out);   // deletes the model too
            break;
        }
        EXPECT_EQ(status, -402) << "k=" << k;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(ZelLiveSystemCount(), 0);
    }
    EXPECT_GE(k, 10);   // every array of the record was made to fail once
}

TEST_F(SystemTest, RoundingSurvivalTest) {
    // 1 + (new - 1)/5 rounds back to 1 for a change of 2^-52 or 2^-51
    // (a fifth of it is below half an ulp of 1), not for 2^-50 or 3*2^-52.
    struct Case { double oldv, newv; bool taken; };
    const Case cases[] = {
        {1.0, 1.0 + std::ldexp(1.0, -52), false},
        {1.0, 1.0 + std::ldexp(1.0, -51), false},
        {1.0, 1.0 + std::ldexp(1.0, -50), true},
        {1.0, 1.0 + 3 * std::ldexp(1.0, -52), true},
        {1.0, 1.0, false},
        {0.0, 1e-300, true},
        {1.0, NAN, true},
    };
    ZELSystem* sys = nullptr;
    // A system with one state. With force on, every change counts as taken, whatever its size.
    ASSERT_EQ(createCommonZelsystem(&sys, 1, 0, 1, 0), 0);
    for (bool force : {false, true}) {
        force ? EnableForce(sys) : DisableForce(sys);
        for (const Case& c : cases) {
            ClearStatesChanged(sys);
            double v = c.oldv;
            // The new value is written, and the changed flag set, only if the value survives the
            // rounding test or force is on. A NaN counts as a change but is checked apart, since
            // NaN != NaN.
            ChangeState(sys, &v, c.newv);
            bool taken = force || c.taken;
            EXPECT_EQ(AreStatesChanged(sys), taken ? 1 : 0) << c.newv << " force " << force;
            if (taken && !std::isnan(c.newv)) {
                EXPECT_EQ(v, c.newv);
            }
            if (!taken) {
                EXPECT_EQ(v, c.oldv);
            }
        }
    }
    deleteCommonZelsystem(&sys);
    EXPECT_EQ(sys, nullptr);
}

TEST_F(SystemTest, UpdateStatesFromModelTakesOverSurvivingChanges) {
    // State 0 reads variable 4 and state 1 reads variable 1; the discrete state reads variable 0.
    static const int stateIdx[] = {4, 1};
    static const int discIdx[] = {0};
    ModelDef def = Def(1, 2, 1, 5);
    ZELSystem* sys = nullptr;
    ASSERT_EQ(createZELSystem(&sys, MakeModel(&def, stateIdx, discIdx), 2, 1), 0);
    double y[2] = {1.0, 2.0};
    sys->variables[4] = 1.0 + std::ldexp(1.0, -52);   // too small to survive
    sys->variables[1] = 5.0;
    sys->variables[0] = 7.0;
    ClearStatesChanged(sys);
    // Mask bit 1 takes over continuous states and bit 2 discrete ones. With mask 1, y[0] keeps 1.0
    // because the change fails the rounding test, while y[1] takes 5 and sets the flag. Mask 2
    // copies 7, and with force on, mask 3 takes even the tiny change.
    updateStatesFromModel(sys, y, 1);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[1], 5.0);
    EXPECT_EQ(sys->discreteStates[0], 0.0);   // mask 1 leaves discrete states alone
    EXPECT_EQ(AreStatesChanged(sys), 1);
    updateStatesFromModel(sys, y, 2);
    EXPECT_EQ(sys->discreteStates[0], 7.0);
    EnableForce(sys);
    updateStatesFromModel(sys, y, 3);
    EXPECT_EQ(y[0], 1.0 + std::ldexp(1.0, -52));
    deleteZELSystem(&sys);

    // force on, mask 1, no states: the flag is still set
    ZELSystem* empty = nullptr;
    ModelDef none = Def(1, 0, 0, 1);
    ASSERT_EQ(createZELSystem(&empty, MakeModel(&none), 0, 1), 0);
    EnableForce(empty);
    updateStatesFromModel(empty, nullptr, 1);
    EXPECT_EQ(AreStatesChanged(empty), 1);
    deleteZELSystem(&empty);
}

TEST_F(SystemTest, VariablesChangedAgainstTheCopy) {
    // The output text shows that the first argument is the unknown count. The variables number
    // three, so index 3 is out of range below.
    ZELSystem* sys = InitGlobalSystem(1, 3, 1, 0);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(g_out, "Instantiating a system with 1 unknowns.\n");
    EXPECT_EQ(AreVarsChanged(sys), 0);
    // AreVarsChanged compares the variables with the copy made by CopyVars, using the same
    // rounding test as the states.
    SetVar(sys, 2, 1e-3);
    EXPECT_EQ(GetVar(sys, 2), 1e-3);
    EXPECT_EQ(AreVarsChanged(sys), 1);
    CopyVars(sys);
    EXPECT_EQ(AreVarsChanged(sys), 0);
    SetVar(sys, 2, 1e-3 * (1 + std::ldexp(1.0, -52)));   // below what survives the test
    EXPECT_EQ(AreVarsChanged(sys), 0);
    DeleteGlobalSystem(sys);
}

TEST_F(SystemTest, BadVariableIndexIsAFatalStopWithAMessage) {
    ZELSystem* sys = InitGlobalSystem(1, 3, 1, 0);
    SetGlobalSystem(sys);
    // Indices on both sides of 0..2 throw ZelFatalStop, after an error message naming GetVar.
    for (int i : {-1, 3}) {
        g_err.clear();
        EXPECT_THROW(GetVar(sys, i), ZelFatalStop);
        EXPECT_NE(g_err.find("GetVar"), std::string::npos);
        EXPECT_THROW(SetVar(sys, i, 1.0), ZelFatalStop);
    }
    DeleteGlobalSystem(sys);
}

TEST_F(SystemTest, AddressesToIndices) {
    ZELSystem* sys = InitGlobalSystem(3, 4, 3, 0);
    SetGlobalSystem(sys);
    // Only addresses of whole elements inside the three states are accepted. &states[3] is one
    // past the end, and an address 4 bytes in falls between elements.
    EXPECT_EQ(GetStateVarIndex(&sys->states[2]), 2);
    EXPECT_EQ(GetStateVarIndex(&sys->states[3]), -1);   // one past the end
    EXPECT_EQ(GetStateVarIndex(sys->states - 1), -1);
    const double* between = reinterpret_cast<const double*>(reinterpret_cast<const char*>(sys->states) + 4);
    EXPECT_EQ(GetStateVarIndex(between), -1);
    EXPECT_EQ(GetVarIndex(&sys->variables[3]), 3);
    EXPECT_EQ(GetVarIndex(&sys->states[0]), -1);
    EXPECT_EQ(GetIndex(sys->states, 0, sys->states), -1);
    EXPECT_EQ(GetNumStates(), 3);
    EXPECT_EQ(firstc_(), 1);

    const int fixed[] = {7, 11};
    // IsFixed looks up the listed numbers, not positions. A later call replaces the list, so with
    // a count of 1 only 7 remains.
    SetGlobalSystemFixed(sys, 2, fixed);
    EXPECT_EQ(IsFixed(11), 1);
    EXPECT_EQ(IsFixed(8), 0);
    SetGlobalSystemFixed(sys, 1, fixed);   // replaces the list
    EXPECT_EQ(IsFixed(11), 0);

    // State numbers count from one: 1 counts in stepCounts[0] and 3 in stepCounts[2].
    upcount(sys, 1);
    upcount(sys, 3);
    upcount(sys, 3);
    upcount(sys, 4);   // out of range: ignored
    EXPECT_EQ(sys->stepCounts[0], 1);
    EXPECT_EQ(sys->stepCounts[2], 2);
    DeleteGlobalSystem(sys);
}

namespace {
// Three frames with heap-owning locals between the exit and the recovery point; their vectors are
// released only if ZelExit unwinds through them as an exception.
int Level3(int status) {
    std::vector<double> work(1000, 1.0);
    if (work[0] > 0) ZelExit(status);
    return static_cast<int>(work.size());
}
int Level2(int status) {
    std::vector<std::string> names(10, std::string(100, 'x'));
    return Level3(status) + static_cast<int>(names.size());
}
int Level1(int status) {
    std::vector<int> ints(500, 3);
    return Level2(status) + ints[0];
}
// A recovery point as the model-control entries set it.
int Entry(int status) {
    // A status of 0 stays 0 and any other status becomes -2. A result of 99 would mean that the
    // exit returned.
    try {
        Level1(status);
        return 99;
    } catch (const ZelFatalStop& stop) {
        return stop.status == 0 ? 0 : -2;
    }
}
int g_hookCalls = 0;
// Stores the status on the system and then throws itself, so the entry still receives the stop.
void StoringHook(ZELSystem* sys, int status) {
    ++g_hookCalls;
    sys->exitStatus = status;
    throw ZelFatalStop{status};
}
}  // namespace

TEST_F(SystemTest, FatalStopLandsInTheEntryWithItsStatus) {
    ZELSystem* sys = InitGlobalSystem(1, 1, 1, 0);
    SetGlobalSystem(sys);
    sys->exitHook = &StoringHook;
    EXPECT_EQ(Entry(5), -2);
    EXPECT_EQ(sys->exitStatus, 5);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(Entry(0), 0);   // status 0 travels as 0
    EXPECT_EQ(sys->exitStatus, 0);

    // without a hook the status is stored on the current system all the same
    sys->exitHook = nullptr;
    EXPECT_EQ(zeltest::FatalStatus([] {
                  int s = 3;
                  // famexit_ takes its status by pointer, and the status still reaches exitStatus
                  // of the current system.
                  famexit_(&s);
              }),
              3);
    EXPECT_EQ(sys->exitStatus, 3);
    DeleteGlobalSystem(sys);

    SetGlobalSystem(nullptr);
    EXPECT_EQ(Entry(4), -2);   // no system at all
}

namespace {
int DisplayHook(ZELSystem*, const char* text) { return text ? 42 : 0; }
}

TEST_F(SystemTest, DisplayMessage) {
    ZELSystem* sys = InitGlobalSystem(1, 1, 1, 0);
    SetGlobalSystem(sys);
    // With no display hook the text goes to the error stream with a newline and ends in a fatal
    // stop of status 1. With a hook, the hook's result is returned.
    EXPECT_EQ(zeltest::FatalStatus([] { DisplayMessage("bad table"); }), 1);
    EXPECT_EQ(g_err, "bad table\n");
    sys->displayHook = &DisplayHook;
    EXPECT_EQ(DisplayMessage("x"), 42);
    DeleteGlobalSystem(sys);
}

TEST_F(SystemTest, BackupRestoresStatesVariablesAndTimes) {
    ZELSystem* sys = InitGlobalSystem(2, 3, 2, 1);
    sys->states[0] = 1.0;
    sys->states[1] = 2.0;
    sys->variables[2] = 3.0;
    sys->discreteStates[0] = 4.0;
    sys->lastPrintTime = 0.5;
    // The backup saves the states, variables, discrete states, lastPrintTime and the given time.
    // The restore puts them back and sets time to the saved 1.25, not the current 9.
    DoBackupOfStatesValues(sys, 1.25);
    sys->states[1] = -2.0;
    sys->variables[2] = -3.0;
    sys->discreteStates[0] = -4.0;
    sys->lastPrintTime = 9.0;
    sys->time = 9.0;
    GetBackupOfStatesValues(sys);
    EXPECT_EQ(sys->states[1], 2.0);
    EXPECT_EQ(sys->variables[2], 3.0);
    EXPECT_EQ(sys->discreteStates[0], 4.0);
    EXPECT_EQ(sys->time, 1.25);
    EXPECT_EQ(sys->lastPrintTime, 0.5);
    BackupStates* first = sys->backup;
    InitBackupStates(sys);   // a second call does nothing
    EXPECT_EQ(sys->backup, first);
    // The D pair restores time in the same way. Without solver hooks the saved output time keeps
    // its 1e-30 default.
    DDoBackupOfStatesValues(sys, 2.0);
    DGetBackupOfStatesValues(sys);
    EXPECT_EQ(sys->time, 2.0);
    EXPECT_EQ(sys->backup->nextOutputTime, 1e-30);   // no integrator attached
    DeleteGlobalSystem(sys);
}

// The output times of the drivers that an integrator attaches.
double g_tout = 0.0, g_dtout = 0.0;
// Each hook reads or writes one global, so the test can see what the backup saves and restores.
double GetToutHook(ZELSystem*) { return g_tout; }
void SetToutHook(ZELSystem*, double t) { g_tout = t; }
double DGetToutHook(ZELSystem*) { return g_dtout; }
void DSetToutHook(ZELSystem*, double t) { g_dtout = t; }

TEST_F(SystemTest, BackupKeepsTheOutputTimeOfTheAttachedIntegrator) {
    ZELSystem* sys = InitGlobalSystem(1, 1, 1, 0);
    sys->solverHooks.getTout = &GetToutHook;
    sys->solverHooks.setTout = &SetToutHook;
    sys->solverHooks.dGetTout = &DGetToutHook;
    sys->solverHooks.dSetTout = &DSetToutHook;
    g_tout = 0.75;
    // The backup reads the output time through getTout, and the restore writes it back through
    // setTout, so 0.75 replaces the 3.0 set in between. The D pair works on its own value and
    // leaves g_tout alone.
    DoBackupOfStatesValues(sys, 0.5);
    EXPECT_EQ(sys->backup->nextOutputTime, 0.75);
    g_tout = 3.0;
    GetBackupOfStatesValues(sys);
    EXPECT_EQ(g_tout, 0.75);
    g_dtout = 1.5;
    DDoBackupOfStatesValues(sys, 1.0);
    g_dtout = 4.0;
    DGetBackupOfStatesValues(sys);
    EXPECT_EQ(g_dtout, 1.5);
    EXPECT_EQ(g_tout, 0.75);
    DeleteGlobalSystem(sys);
}
