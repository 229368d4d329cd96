// The one door through which table, data and profile files are opened: only
// regular files up to the size limit are read; anything else in their place
// is refused at once with a message that names it.
#include <gtest/gtest.h>
#include <stdlib.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/regular_file.h"
#include "tables/table_format.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/test_system.h"

namespace {

using zeltest::ScratchDir;

class RegularFile : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    void TearDown() override { zelInstallFprintf(&std::vfprintf); }
    std::string Path(const char* name) const { return dir.path + "/" + name; }
};

TEST_F(RegularFile, OnlyRegularFilesWithinTheLimitAreRead) {
    // A small table is read as it stands.
    const std::string table = Path("small.data");
    {
        FILE* f = std::fopen(table.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("1 2\n", f);
        std::fclose(f);
    }
    FILE* f = ZelOpenRegularFile(table.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[16] = "";
    EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "1 2\n");
    std::fclose(f);
    EXPECT_EQ(zeltest::ErrText(), "");

    // A file that is not there: null, errno ENOENT, nothing printed (the
    // caller goes on to the model's own copy).
    errno = 0;
    EXPECT_EQ(ZelOpenRegularFile(Path("absent.data").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(zeltest::ErrText(), "");

    // Each of these is there but refused, promptly, naming itself: a
    // directory, a file just over the limit (sparse where the file system
    // allows it), and on Linux a named pipe (no writer: a plain open would
    // wait for ever) and a device that never ends (Windows has neither as a
    // file name).
    const std::string sub = Path("dir.data"), big = Path("big.data");
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    std::ofstream(big, std::ios::binary).close();
    std::filesystem::resize_file(big, kZelMaxReadFileBytes + 1);
    struct Case {
        std::string path;
        const char* why;
    };
    std::vector<Case> cases = {Case{sub, "is not a regular file"}, Case{big, "is larger than 256 MB"}};
#if !defined(_WIN32)
    const std::string fifo = Path("pipe.data"), zero = Path("zero.data"), endless = Path("endless.data");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    // A "regular" file that reports size 0 and never ends: read no further
    // than the limit, then refused by name.
    ASSERT_EQ(symlink("/proc/self/pagemap", endless.c_str()), 0);
    cases.push_back(Case{fifo, "is not a regular file"});
    cases.push_back(Case{zero, "is not a regular file"});
    cases.push_back(Case{endless, "is larger than 256 MB"});
#endif
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        zeltest::ClearText();
        EXPECT_EQ(ZelOpenRegularFile(k.path.c_str(), "r"), nullptr);
        EXPECT_NE(errno, ENOENT);
        EXPECT_NE(zeltest::ErrText().find("'" + k.path + "' " + k.why), std::string::npos) << zeltest::ErrText();
        // The table readers' open refuses it the same way and does not look
        // for it elsewhere.
        zeltest::ClearText();
        EXPECT_EQ(CommonFopen(k.path.c_str(), "r"), nullptr);
        EXPECT_NE(zeltest::ErrText().find(k.why), std::string::npos) << zeltest::ErrText();
    }
    // At the limit a file is still read.
    std::filesystem::resize_file(big, kZelMaxReadFileBytes);
    f = ZelOpenRegularFile(big.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
}

#if !defined(_WIN32)
// What is read is what the file held when it was opened and measured: a
// file that reports size 0 but holds text is read whole, and one that grows
// while it is read ends where it was measured (a stream, and the table
// readers' seeking back, see that end).  /proc/version reports size 0 and
// holds the same text at every read (/proc/self/stat does not: its counters
// may gain a digit between the measuring and the reading, and the read then
// rightly ends where the file was measured).
TEST_F(RegularFile, ReadingEndsWhereTheFileWasMeasured) {
    FILE* f = ZelOpenRegularFile("/proc/version", "r");
    ASSERT_NE(f, nullptr) << zeltest::ErrText();
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');

    const std::string table = Path("growing.data");
    {
        std::ofstream(table, std::ios::binary) << "1 2\n3 4\n";
    }
    f = ZelOpenRegularFile(table.c_str(), "r");
    ASSERT_NE(f, nullptr);
    {
        std::ofstream(table, std::ios::binary | std::ios::app) << "5 6\n";
    }
    char line[16] = "";
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "1 2\n");
    const long second = std::ftell(f);
    EXPECT_EQ(second, 4);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "3 4\n");
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);   // "5 6" came later
    EXPECT_TRUE(std::feof(f));
    ASSERT_EQ(std::fseek(f, second, SEEK_SET), 0);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "3 4\n");
    std::fclose(f);
    EXPECT_EQ(zeltest::ErrText(), "");
}
#endif

}  // namespace
