// Tests whose point is repetition (instance cycles, leaks that only show
// after many rounds, a sweep of many cases of one kind) run fewer rounds under
// emulation.
#pragma once

#include <cstdlib>
#include <string_view>

namespace zeltest {

// Whether ZEL_TEST_EMULATED is set (to anything but "" or "0"):
// tools/win32/test.sh sets it for the programs it runs under wine, which
// through qemu takes about 70 times the native time.  The full counts run in
// the native passes.
inline bool Emulated() {
    const char* e = std::getenv("ZEL_TEST_EMULATED");
    return e && *e && std::string_view(e) != "0";
}

// `full` rounds natively, `emulated` rounds under emulation.
inline int Repeats(int full, int emulated) { return Emulated() ? emulated : full; }

}  // namespace zeltest
