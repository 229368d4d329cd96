// Test-side stand-ins for the POSIX calls that the Windows C runtime lacks:
// setting and removing environment variables.
#pragma once

#include <stdlib.h>

namespace zeltest {

// Sets (replacing) or removes an environment variable of this process, as
// getenv() in the libraries sees it.
inline void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");   // an empty value removes the variable
#else
    unsetenv(name);
#endif
}

}  // namespace zeltest
