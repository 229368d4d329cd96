// The importer's Linux side: dlopen and mkdtemp.
#include "fmi/importer/unit_platform.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zelimport {

// The folder under binaries/ and the file ending that name this platform's unit library on Linux.
const char* const kBinariesFolder = "linux64";
const char* const kLibrarySuffix = ".so";

void* OpenUnitLibrary(const std::string& path, std::string* why) {
    // RTLD_NOW resolves every symbol at load time, so a library with an unresolved symbol fails
    // here and not at its first call; RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && why) {
        // dlerror gives the text of the last failure and may give null.
        const char* text = dlerror();
        *why = text ? text : "unknown error";
    }
    return handle;
}

void* UnitLibrarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

void CloseUnitLibrary(void* handle) {
    if (handle) dlclose(handle);
}

bool MakeTemporaryFolder(const std::string& prefix, std::string* path, std::string* why) {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    // Falls back to /tmp when the system's temporary folder cannot be determined.
    if (ec || base.empty()) base = "/tmp";
    const std::string templ = base + "/" + prefix + ".XXXXXX";
    // mkdtemp rewrites the six X in place, so it needs a writable, zero-terminated copy of the
    // template.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        if (why) *why = "cannot create a temporary directory: " + std::string(std::strerror(errno));
        return false;
    }
    *path = buffer.data();
    return true;
}

}  // namespace zelimport
