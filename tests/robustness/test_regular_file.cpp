// The one door through which table, data and profile files are opened: only
// regular files up to the size limit are read; anything else in their place
// is refused at once with a message that names it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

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
        FILE* f = std::fopen(table.c_str(), "w");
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

    // Each of these is there but refused, promptly, naming itself: a named
    // pipe (no writer: a plain open would wait for ever), a device that never
    // ends, a directory, and a file just over the limit (sparse: it takes no
    // room on disk).
    const std::string fifo = Path("pipe.data"), zero = Path("zero.data"), sub = Path("dir.data"),
                      big = Path("big.data");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    {
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kZelMaxReadFileBytes + 1), 0);
        close(fd);
    }
    struct Case {
        std::string path;
        const char* why;
    };
    for (const Case& k : {Case{fifo, "is not a regular file"}, Case{zero, "is not a regular file"},
                          Case{sub, "is not a regular file"}, Case{big, "is larger than 256 MB"}}) {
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
    ASSERT_EQ(truncate(big.c_str(), kZelMaxReadFileBytes), 0);
    f = ZelOpenRegularFile(big.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
}

}  // namespace
