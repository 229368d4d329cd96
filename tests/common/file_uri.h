// Resource locations for tests, on every platform.  A location is a URI whose
// path starts with '/': "/tmp/x" gives "file:///tmp/x", and a Windows path
// with its drive, "C:/x", gives "file:///C:/x" ("file://C:/x" would name a
// host "C:").  The folder is given with '/' separators, as MakeTempDir gives
// it; no percent escapes are added.
#pragma once

#include <string>

namespace zeltest {

// The path part of a file URI: the folder, with a '/' in front of a drive.
inline std::string UriPath(const std::string& dir) {
    const bool drive = dir.size() >= 2 && dir[1] == ':' &&
                       ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
    return drive ? "/" + dir : dir;
}

// "file://" followed by the path part: the form an importer hands a unit.
inline std::string FileUri(const std::string& dir) { return "file://" + UriPath(dir); }

}  // namespace zeltest
