// Name resolution of table files through the runtime's path services:
// circuit-name markers, a leading environment variable (getenv only), and
// the working directory of the current system.
#include <cstdlib>

#include "runtime/filenames.h"
#include "runtime/strutil.h"
#include "runtime/zelsystem.h"
#include "runtime/table_text.h"

namespace zeltab {

std::string circuitName(const char* name) {
    if (!name) return std::string();
    char* out = nullptr;
    if (!CheckCircuitName(name, &out) || !out) {
        std::free(out);
        return std::string(name);
    }
    std::string s(out);
    std::free(out);
    return s;
}

std::string resolvePath(const std::string& name, bool& changed) {
    char* out = zelReplaceEnvVariablesInFilepath(name.c_str());
    std::string s = out ? std::string(out) : name;
    std::free(out);
    changed = s != name;
    return s;
}

std::string workingDirectory() {
    if (!GetGlobalSystem()) return std::string();
    const char* wd = GetWorkingDirectory();
    return wd ? std::string(wd) : std::string();
}

}  // namespace zeltab
