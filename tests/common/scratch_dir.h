// An empty temporary directory for a test, removed with everything in it at
// scope exit; path is empty when none could be made.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zeltest {

struct ScratchDir {
    std::string path;
    ScratchDir() {
        char templ[] = "/tmp/zeltest.XXXXXX";
        if (mkdtemp(templ)) path = templ;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace zeltest
