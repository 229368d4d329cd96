// Fixture of the submodel tests: a current system with its run type
// validated, printed text captured, the first evaluation marked as made or
// not, the evaluation-flag cells the submodels report through, and the time
// of the step.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/test_system.h"
#include "runtime/discontinuity.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"

namespace zeltest {

class SubmodelTest : public ::testing::Test {
protected:
    // nVariables sizes the variable array; runType is validated as the FMI
    // layer does (8: a dynamic run).
    explicit SubmodelTest(int nVariables = 16, int32_t runType = 8)
        : nVariables_(nVariables), runType_(runType) {}

    void SetUp() override {
        OpenSystem(&sys, nVariables_, false);
        ValidateRuntype(runType_);
        GetFlagAddresses(&oldFlag, &newFlag);
        SetTime(0.0);
    }
    void TearDown() override { CloseSystem(&sys); }

    // The flag a submodel reads with getofg_() and the one it reports into.
    void SetFlag(int32_t f) {
        *oldFlag = f;
        *newFlag = f;
    }
    int32_t Reported() const { return *newFlag; }

    // Time of this step (and of the last one, for submodels that compare).
    void SetTime(double t) {
        SetTimeAtLastStep(t);
        SetTimeAtThisStep(t);
        SetSimTime(t);
    }
    void SetStepTimes(double last, double now) {
        SetTimeAtLastStep(last);
        SetTimeAtThisStep(now);
        SetSimTime(now);
    }

    // 1 while the system's first evaluation has not been made.
    void SetFirstCall(bool first) { sys->firstCall = first ? 1 : 0; }

    // Print evaluation (isprint_) on or off; energy/power/activity bits.
    void SetPrinting(bool on) {
        if (on) SetIsPrinting(sys); else ClearIsPrinting(sys);
    }
    void SetOutputBits(int32_t bits) { sys->simOptions->stdOptionBits = bits; }

    std::string Out() const { return OutText(); }
    std::string Err() const { return ErrText(); }
    std::string All() const { return AllText(); }

    ZELSystem* sys = nullptr;
    int32_t* oldFlag = nullptr;
    int32_t* newFlag = nullptr;

private:
    int nVariables_;
    int32_t runType_;
};

}  // namespace zeltest
