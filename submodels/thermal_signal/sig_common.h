// Message helpers shared by the signal blocks.
#pragma once

#include <cstdint>

namespace zelsig {

// "\nFatal error in <type> instance <n>.\n", "Terminating the program.\n" on
// the error stream, then a fatal stop with status 1.
[[noreturn]] void FatalStop(const char* type, int32_t inst);
// "\nWarning in <type> instance <n>.\n" on the error stream.
void Warning(const char* type, int32_t inst);
// Prints "\n<name> must be in range [lo..hi].\n" when v is outside lo..hi;
// returns true when it did.
bool OutOfRange(int32_t v, int32_t lo, int32_t hi, const char* name);
// An option held in a linked variable, read back by truncation toward zero;
// values that cannot be an option give INT32_MIN.
int32_t OptionFromLinked(double v);

}  // namespace zelsig
