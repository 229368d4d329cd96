// Unpacking a zip archive (a .fmu) with zlib: stored and deflated entries of
// a single-part archive without zip64 records.
#pragma once

#include <string>

namespace zelimport {

// Unpacks the archive into an existing folder; false with *why set when the
// archive cannot be read, is damaged or truncated, or holds an entry that is
// encrypted, compressed otherwise, a link, or named so that it would land
// outside the folder (an absolute name, a drive letter or other ':', a ".."
// part, a backslash, a part ending in a dot or blank).  The names are all checked before anything is written.
bool UnpackArchive(const std::string& archive, const std::string& dir, std::string* why);

}  // namespace zelimport
