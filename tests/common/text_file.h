// The text of a file that the libraries wrote, with its lines ending in "\n":
// the Windows C runtime writes text files with "\r\n", the Linux one with
// "\n".  Empty when the file cannot be read.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace zeltest {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#if defined(_WIN32)
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    text.swap(lf);
#endif
    return text;
}

}  // namespace zeltest
