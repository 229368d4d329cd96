// Numbers in expressions and global parameters read the same under a locale
// whose decimal separator is a comma.  Machines often install no such locale,
// so one is compiled into a private directory with localedef first.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "expr_fixture.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

bool RunLocaledef(const std::string& out) {
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    // localedef may exit with 1 for mere warnings; setlocale decides below.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}

class CommaLocale : public ExprTest {
protected:
    fs::path dir;
    std::string saved;
    bool active = false;

    void SetUp() override {
        ExprTest::SetUp();
        saved = std::setlocale(LC_NUMERIC, nullptr);
        char pattern[] = "/tmp/zellocaleXXXXXX";
        if (!mkdtemp(pattern)) GTEST_SKIP() << "no temporary directory";
        dir = pattern;
        if (!RunLocaledef((dir / "de_DE.UTF-8").string())) GTEST_SKIP() << "localedef not available";
        setenv("LOCPATH", dir.c_str(), 1);
        active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (!active || std::string(std::localeconv()->decimal_point) != ",")
            GTEST_SKIP() << "no locale with a decimal comma could be made";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, saved.c_str());
        unsetenv("LOCPATH");
        if (!dir.empty()) fs::remove_all(dir);
        ExprTest::TearDown();
    }
};

TEST_F(CommaLocale, NumbersKeepTheirPointAndExponent) {
    // The locale is in force: the C library now stops reading at the point.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);
    struct Case { const char* text; double value; };   // values by hand
    const Case cases[] = {{"1.25e1", 12.5}, {"2.5D-1", 0.25}, {".5+5.", 5.5}, {"5/4096/0.0125", 0.09765625}};
    for (const Case& c : cases) {
        int h = Parse(c.text);
        ASSERT_GE(h, 0) << c.text << Output();
        EXPECT_EQ(Value(h, {}), c.value) << c.text;
    }
    char msg[ZEL_GP_MESSAGE_SIZE] = {};
    ASSERT_EQ(ZelAddGlobalParam(sys, "ratio", "2*5/4096/0.0125", ZEL_GP_REAL, msg), 0);
    EXPECT_EQ(ZelEvalGlobalParamList(sys, 1, msg), 0) << msg;
    double v = 0;
    ASSERT_EQ(getGlobalParamValueByName("ratio", &v), 1);
    EXPECT_EQ(v, 0.1953125);
}
}  // namespace
