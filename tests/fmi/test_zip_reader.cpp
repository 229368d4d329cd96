// The importer's zip reader: an archive made by another zip writer, damaged
// and truncated archives, and entries whose names or types would put files
// outside the target folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fmi/importer/zip_reader.h"
#include "tests/common/scratch_dir.h"
#include "tests/fmi/zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using ziptest::MakeZip;
using ziptest::WriteFile;
using ziptest::ZipEntry;

// Made by Python's zipfile (an independent writer): the folder entry
// "empty/", "dir/stored.txt" stored ("Stored as it stands.\n") and
// "dir/sub/deflated.txt" deflated ("0123456789" forty times and a newline:
// 401 bytes packed into 18).
const unsigned char kPythonZip[] = {
    0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x58, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x65, 0x6d,
    0x70, 0x74, 0x79, 0x2f, 0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x21, 0x58, 0xd7, 0x94, 0x05, 0x8c, 0x15, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x00, 0x0e, 0x00,
    0x00, 0x00, 0x64, 0x69, 0x72, 0x2f, 0x73, 0x74, 0x6f, 0x72, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74,
    0x53, 0x74, 0x6f, 0x72, 0x65, 0x64, 0x20, 0x61, 0x73, 0x20, 0x69, 0x74, 0x20, 0x73, 0x74, 0x61,
    0x6e, 0x64, 0x73, 0x2e, 0x0a, 0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
    0x00, 0x21, 0x58, 0xea, 0xd1, 0xa1, 0xfe, 0x12, 0x00, 0x00, 0x00, 0x91, 0x01, 0x00, 0x00, 0x14,
    0x00, 0x00, 0x00, 0x64, 0x69, 0x72, 0x2f, 0x73, 0x75, 0x62, 0x2f, 0x64, 0x65, 0x66, 0x6c, 0x61,
    0x74, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x33, 0x30, 0x34, 0x32, 0x36, 0x31, 0x35, 0x33, 0xb7,
    0xb0, 0x34, 0x18, 0x65, 0x0d, 0x02, 0x16, 0x17, 0x00, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
    0x00, 0xed, 0x41, 0x00, 0x00, 0x00, 0x00, 0x65, 0x6d, 0x70, 0x74, 0x79, 0x2f, 0x50, 0x4b, 0x01,
    0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x58, 0xd7, 0x94, 0x05,
    0x8c, 0x15, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x24, 0x00, 0x00, 0x00, 0x64, 0x69, 0x72, 0x2f, 0x73,
    0x74, 0x6f, 0x72, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14,
    0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x58, 0xea, 0xd1, 0xa1, 0xfe, 0x12, 0x00, 0x00,
    0x00, 0x91, 0x01, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x80, 0x01, 0x65, 0x00, 0x00, 0x00, 0x64, 0x69, 0x72, 0x2f, 0x73, 0x75, 0x62, 0x2f, 0x64,
    0x65, 0x66, 0x6c, 0x61, 0x74, 0x65, 0x64, 0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x05, 0x06, 0x00,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00, 0xb2, 0x00, 0x00, 0x00, 0xa9, 0x00, 0x00, 0x00, 0x00,
    0x00,
};

std::string PythonZip() { return std::string(reinterpret_cast<const char*>(kPythonZip), sizeof kPythonZip); }

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Empty(const fs::path& dir) { return fs::is_empty(dir); }

// Unpacks the bytes as an archive into <scratch>/out (made empty first).
struct Unpacking {
    zeltest::ScratchDir scratch;
    fs::path out;
    std::string why;
    bool Run(const std::string& bytes) {
        out = fs::path(scratch.path) / "a" / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        why.clear();
        const std::string archive = scratch.path + "/test.zip";
        return WriteFile(archive, bytes) && zelimport::UnpackArchive(archive, out.string(), &why);
    }
};

TEST(ZipReader, UnpacksStoredAndDeflatedEntriesOfAnotherWriter) {
    Unpacking u;
    ASSERT_TRUE(u.Run(PythonZip())) << u.why;
    EXPECT_TRUE(fs::is_directory(u.out / "empty"));
    EXPECT_EQ(Slurp(u.out / "dir/stored.txt"), "Stored as it stands.\n");
    std::string digits;
    for (int k = 0; k < 40; ++k) digits += "0123456789";
    EXPECT_EQ(Slurp(u.out / "dir/sub/deflated.txt"), digits + "\n");

    // Large entries cross the reader's buffers; an empty one has no data.
    std::string big;
    for (int k = 0; big.size() < 300000; ++k) big += std::to_string(k * 7919 % 100003) + (k % 13 ? " " : "\n");
    ASSERT_TRUE(u.Run(MakeZip({{"big.txt", big, true}, {"big.raw", big, false}, {"none", "", true}}))) << u.why;
    EXPECT_EQ(Slurp(u.out / "big.txt"), big);
    EXPECT_EQ(Slurp(u.out / "big.raw"), big);
    EXPECT_TRUE(fs::is_regular_file(u.out / "none"));
    EXPECT_EQ(fs::file_size(u.out / "none"), 0u);
}

// A damaged or cut archive is refused with a message naming the archive.
TEST(ZipReader, RefusesTruncatedAndDamagedArchives) {
    const std::string good = PythonZip();
    // The offsets in the fixture: the stored entry's data lies at 80..100,
    // the deflated entry's at 151..168; the central directory starts at 169
    // and the end record at 347.
    auto flipped = [&](size_t at) {
        std::string s = good;
        s[at] = static_cast<char>(s[at] ^ 0x5A);
        return s;
    };
    auto withCount = [&](unsigned entries) {
        std::string s = good;
        s[347 + 8] = s[347 + 10] = static_cast<char>(entries);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty file", "", "is not a readable zip archive"},
        {"not a zip", "not a zip archive at all, only text that is long enough", "is not a readable zip archive"},
        {"end record cut", good.substr(0, good.size() - 1), "is not a readable zip archive"},
        {"central directory cut", good.substr(0, 300), "is not a readable zip archive"},
        {"cut in the data", good.substr(0, 140), "is not a readable zip archive"},
        {"directory moved away", good.substr(0, 100) + good.substr(150), "beyond the archive's end"},
        {"deflated data spoiled", flipped(153), "dir/sub/deflated.txt is damaged"},
        {"stored data spoiled", flipped(88), "dir/stored.txt is damaged (its checksum differs)"},
        {"more entries than listed", withCount(4), "the central directory is damaged"},
    };
    ASSERT_EQ(good.size(), 369u);
    ASSERT_EQ(good.compare(347, 4, "PK\5\6"), 0);
    ASSERT_EQ(good.compare(169, 4, "PK\1\2"), 0);
    for (const Case& c : cases) {
        Unpacking u;
        EXPECT_FALSE(u.Run(c.bytes)) << c.what;
        EXPECT_NE(u.why.find("test.zip"), std::string::npos) << c.what << ": " << u.why;
        EXPECT_NE(u.why.find(c.message), std::string::npos) << c.what << ": " << u.why;
    }
}

// Names that would land outside the target folder, or be read otherwise on
// another system, and entries that are no plain file or folder: the whole
// archive is refused before anything is written, so the sound entry ahead
// of the bad one is not unpacked either.
TEST(ZipReader, RefusesEntriesThatEscapeTheFolder) {
    struct Case {
        ZipEntry bad;
        const char* message;
    } cases[] = {
        {{"../evil.txt", "x"}, "points outside the archive's folder"},
        {{"a/../../evil.txt", "x"}, "points outside the archive's folder"},
        {{"a/..", ""}, "points outside the archive's folder"},
        {{".. /evil.txt", "x"}, "has a name part ending in a dot or blank"},
        {{"a/.../evil.txt", "x"}, "has a name part ending in a dot or blank"},
        {{"/tmp/evil.txt", "x"}, "points outside the archive's folder"},
        {{"C:/evil.txt", "x"}, "has a drive letter or ':' in its name"},
        {{"C:evil.txt", "x"}, "has a drive letter or ':' in its name"},
        {{"..\\evil.txt", "x"}, "has a backslash in its name"},
        {{"a\\b.txt", "x"}, "has a backslash in its name"},
        {{std::string("ok.txt\0../evil.txt", 18), "x"}, "has a name with a zero byte"},
        {{"", "x"}, "has no name"},
        {{"link", "../../etc/passwd", false, 0120777}, "is not a file or folder"},
    };
    for (const Case& c : cases) {
        Unpacking u;
        EXPECT_FALSE(u.Run(MakeZip({{"first.txt", "sound"}, c.bad}))) << c.bad.name;
        EXPECT_NE(u.why.find(c.message), std::string::npos) << c.bad.name << ": " << u.why;
        EXPECT_TRUE(Empty(u.out)) << c.bad.name;
        EXPECT_FALSE(fs::exists(u.out.parent_path() / "evil.txt")) << c.bad.name;
        EXPECT_FALSE(fs::exists(u.out.parent_path().parent_path() / "evil.txt")) << c.bad.name;
    }
    // Names that only look alike are sound.
    Unpacking u;
    ASSERT_TRUE(u.Run(MakeZip({{"a..b/..c", "1"}, {"./d/.e", "2"}}))) << u.why;
    EXPECT_EQ(Slurp(u.out / "a..b/..c"), "1");
    EXPECT_EQ(Slurp(u.out / "d/.e"), "2");
}

}  // namespace
