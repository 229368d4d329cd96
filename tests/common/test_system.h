// Set-up shared by the test fixtures: a common system made current for the
// test, the text the runtime prints captured (all of it in order, and the
// output and error streams apart), and a catcher of fatal stops.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

namespace zeltest {

// Everything printed since the last ClearText().
inline std::string& AllText() {
    static std::string text;
    return text;
}
// What went to the output stream, and to any other stream.
inline std::string& OutText() {
    static std::string text;
    return text;
}
inline std::string& ErrText() {
    static std::string text;
    return text;
}

inline void ClearText() {
    AllText().clear();
    OutText().clear();
    ErrText().clear();
}

// The printer the fixtures install: formats the whole text, whatever its
// length, and keeps it.
inline int CapturePrinter(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return n;
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(buf.data(), buf.size(), format, args);
    buf.resize(static_cast<size_t>(n));
    AllText() += buf;
    (stream == stdout ? OutText() : ErrText()) += buf;
    return n;
}

// Runs f and returns the status of the fatal stop it must end in, or -999
// when it ends without one.
template <class F>
int FatalStatus(F&& f) {
    try {
        f();
    } catch (const ZelFatalStop& s) {
        return s.status;
    }
    return -999;
}

// Creates a common system with nVariables variables, makes it current and
// captures the printed text from here on.  pastFirstCall marks the system's
// first evaluation as over, so that evaluations walk held intervals.
inline void OpenSystem(ZELSystem** sys, int nVariables, bool pastFirstCall) {
    ASSERT_EQ(createCommonZelsystem(sys, 1, nVariables, 1, 0), 0);
    SetGlobalSystem(*sys);
    if (pastFirstCall) (*sys)->firstCall = 0;
    ClearText();
    zelInstallFprintf(&CapturePrinter);
}

// Runs the system's at-end callbacks and deletes it, leaves no system current
// and puts the standard printer back.
inline void CloseSystem(ZELSystem** sys) {
    if (*sys) {
        SetGlobalSystem(*sys);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(sys);
    }
    SetGlobalSystem(nullptr);
    zelInstallFprintf(&std::vfprintf);
}

}  // namespace zeltest
