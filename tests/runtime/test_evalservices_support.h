// Shared fixture of the evaluation-time service tests: a stand-alone system
// made current, captured message output, a fatal-stop catcher and a fake
// platform clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/platform_clock.h"
#include "runtime/zelsystem.h"

namespace evaltest {

inline std::string& errText() {
    static std::string s;
    return s;
}
inline std::string& outText() {
    static std::string s;
    return s;
}

inline int capturePrinter(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    (stream == stderr ? errText() : outText()) += text;
    return n;
}

// Runs f and returns the status of the fatal stop it ends in, or -999.
template <class F> int fatalStatus(F&& f) {
    try {
        f();
    } catch (const ZelFatalStop& s) {
        return s.status;
    }
    return -999;
}

// A current stand-alone system with nStates explicit states.
class SystemTest : public ::testing::Test {
protected:
    explicit SystemTest(int nStates = 5, int nVariables = 8, int nDiscrete = 0)
        : nStates_(nStates), nVariables_(nVariables), nDiscrete_(nDiscrete) {}

    void SetUp() override {
        errText().clear();
        outText().clear();
        zelInstallFprintf(&capturePrinter);
        ASSERT_EQ(createCommonZelsystem(&sys, nStates_, nVariables_, nStates_, nDiscrete_), 0);
        SetGlobalSystem(sys);
    }
    void TearDown() override {
        SetGlobalSystem(sys);
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
        zelInstallFprintf(&std::vfprintf);
    }

    ZELSystem* sys = nullptr;

private:
    int nStates_, nVariables_, nDiscrete_;
};

// A platform clock driven by the test: times are set, sleeps are recorded.
struct FakeClock {
    static int64_t& cpu() { static int64_t v = 0; return v; }      // 100 ns
    static int64_t& tick() { static int64_t v = 0; return v; }     // ms
    static int64_t& system() { static int64_t v = 0; return v; }   // 100 ns
    static int64_t& slept() { static int64_t v = -1; return v; }   // last sleep, ms; -1 none
    static void install() {
        static const ZelClock clock{[] { return cpu(); }, [] { return tick(); }, [] { return system(); },
                                    [](int64_t ms) { slept() = ms; }};
        cpu() = tick() = system() = 0;
        slept() = -1;
        ZelSetClock(&clock);
    }
    static void remove() { ZelSetClock(nullptr); }
};

}  // namespace evaltest
