// Directories, base name, run extension and derived file names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runtime/filenames.h"
#include "runtime/zelsystem.h"
#include "tests/common/portable.h"

namespace fs = std::filesystem;

namespace {
// The getters tested below take no system argument, so each test makes its own empty system (zero
// states and variables) the global one and clears that again in TearDown.
struct FileNamesTest : ::testing::Test {
    ZELSystem* sys = nullptr;
    void SetUp() override {
        ASSERT_EQ(createCommonZelsystem(&sys, 0, 0, 0, 0), 0);
        SetGlobalSystem(sys);
    }
    void TearDown() override {
        deleteCommonZelsystem(&sys);
        SetGlobalSystem(nullptr);
    }
    // Restores an environment variable when the test ends.
    struct EnvGuard {
        std::string name;
        bool had;
        std::string old;
        // A null value means the variable is unset for the test rather than set to an empty text;
        // the prior value and whether it existed are recorded first.
        EnvGuard(const char* n, const char* value) : name(n) {
            const char* o = std::getenv(n);
            had = o != nullptr;
            if (o) old = o;
            value ? zeltest::SetEnv(n, value) : zeltest::UnsetEnv(n);
        }
        // Puts the old text back only if the variable existed before; otherwise it is unset again,
        // so a variable that was absent stays absent.
        ~EnvGuard() { had ? zeltest::SetEnv(name.c_str(), old.c_str()) : zeltest::UnsetEnv(name.c_str()); }
    };
};
}  // namespace

// Both directories normalise alike: null and empty become ".", backslashes become forward slashes
// and a trailing separator is dropped, but a lone "/" is kept. The working directory is expected
// to match the stored input directory on every case.
TEST_F(FileNamesTest, Directories) {
    struct Case { const char* given; const char* stored; };
    const Case cases[] = {{nullptr, "."}, {"", "."}, {"D:\\work\\", "D:/work"}, {"out/", "out"},
                          {"/data/run", "/data/run"}, {"/", "/"}};
    for (const Case& c : cases) {
        ZelSetInputDir(sys, c.given);
        ZelSetOutputDir(sys, c.given);
        EXPECT_STREQ(sys->fileNames->inputDir, c.stored);
        EXPECT_STREQ(sys->fileNames->outputDir, c.stored);
        EXPECT_STREQ(GetWorkingDirectory(), c.stored);
    }
    ZelSetOutputDir(sys, "elsewhere");   // the working directory follows the input directory only
    // The last case of the loop left "/" as the input directory, so the output-directory change
    // above must leave it there.
    EXPECT_STREQ(GetWorkingDirectory(), "/");
}

TEST_F(FileNamesTest, BaseNameAndRunExtension) {
    // The return is 1 in this call, where an extension is given, and 0 in the next, where none is.
    EXPECT_EQ(ZelSetModelBaseName(sys, "m", "7"), 1);
    // Both the directory part and a trailing ".exe" are removed: "dir\\model.exe" leaves "model".
    EXPECT_EQ(ZelSetModelBaseName(sys, "dir\\model.exe", nullptr), 0);
    EXPECT_STREQ(GetCircuitNameNoPath(), "model");
    EXPECT_EQ(GetFileNameExtension(), nullptr);   // cleared when none is given
    // A name that is only ".exe" after the directory is stripped to the empty string.
    ZelSetModelBaseName(sys, "a/b/.exe", nullptr);
    EXPECT_STREQ(GetCircuitNameNoPath(), "");
    // Only a final ".exe" is stripped, so "run.exe.bak" stays whole.
    ZelSetModelBaseName(sys, "run.exe.bak", "x");
    EXPECT_STREQ(GetCircuitNameNoPath(), "run.exe.bak");
    ZelSetModelBaseName(sys, nullptr, nullptr);   // the name stays, the extension goes
    EXPECT_STREQ(GetCircuitNameNoPath(), "run.exe.bak");
    EXPECT_EQ(GetFileNameExtension(), nullptr);
}

// With both directories "." and extension "2", each name is directory, "/", base name and suffix.
// Results, data, param, zelperf, eigen and err names carry the extension, for example
// "./model.results.2"; state, ssf, sim, la and jac names never do.
TEST_F(FileNamesTest, DerivedNames) {
    ZelSetInputDir(sys, nullptr);
    ZelSetOutputDir(sys, nullptr);
    ZelSetModelBaseName(sys, "model", "2");
    ASSERT_EQ(ZelConstructFileName(sys), 0);
    struct Case { const char* (*get)(void); const char* expected; };
    const Case withExtension[] = {
        {GetCircuitName, "./model"},          {GetResultsFileName, "./model.results.2"},
        {GetDataFileName, "./model.data.2"},  {GetStateFileName, "./model.state"},
        {GetSaveFlagsFileName, "./model.ssf"}, {GetSimFileName, "./model.sim"},
        {GetLAFileName, "./model.la"},        {GetJacFileName, "./model.jac"},
        {GetParamFileName, "./model.param.2"}, {GetPerfAnalyzerFileName, "./model.zelperf.2"},
        {GetEigenFileName, "./model.eigen.2"}, {GetErrorFileName, "./model.err.2"},
    };
    for (const Case& c : withExtension) EXPECT_STREQ(c.get(), c.expected);
    // The reload data name is the data file name with ".rld" appended.
    EXPECT_STREQ(sys->fileNames->reloadDataFileName, "./model.data.2.rld");

    ZelSetInputDir(sys, "in");
    ZelSetOutputDir(sys, "out");
    ZelSetModelBaseName(sys, "model", nullptr);
    EXPECT_STREQ(GetResultsFileName(), "./model.results.2");   // names change only when rebuilt
    ZelConstructFileName(sys);
    // Rebuilt without an extension, output files (results, jac) land under the output directory
    // and input files (data, sim) under the input directory.
    EXPECT_STREQ(GetResultsFileName(), "out/model.results");
    EXPECT_STREQ(GetDataFileName(), "in/model.data");
    EXPECT_STREQ(GetJacFileName(), "out/model.jac");
    EXPECT_STREQ(GetSimFileName(), "in/model.sim");
}

// A bare result name is placed under the output directory; a name that has its own directory is
// used as given after backslash conversion, and the output directory is then ignored.
TEST_F(FileNamesTest, UserResultsName) {
    ZelSetOutputDir(sys, "out");
    ZelSetModelBaseName(sys, "model", nullptr);
    ZelSetResultFileName(sys, "res.bin");
    ZelConstructFileName(sys);
    EXPECT_STREQ(GetResultsFileName(), "out/res.bin");
    ZelSetResultFileName(sys, "a\\res.bin");
    ZelConstructFileName(sys);
    EXPECT_STREQ(GetResultsFileName(), "a/res.bin");
    ZelConstructFileName(sys);   // rebuilding keeps it
    EXPECT_STREQ(GetResultsFileName(), "a/res.bin");
}

// One call takes the directory and base name from a full path: "C:\\models\\cell.exe" with "3"
// gives input directory "C:/models", circuit "C:/models/cell" and results
// "C:/models/cell.results.3".
TEST_F(FileNamesTest, ConstructFromAPath) {
    ConstructFileNames(sys, "C:\\models\\cell.exe", "3");
    EXPECT_STREQ(sys->fileNames->inputDir, "C:/models");
    EXPECT_STREQ(GetCircuitName(), "C:/models/cell");
    EXPECT_STREQ(GetResultsFileName(), "C:/models/cell.results.3");
    ConstructFileNames(sys, "cell", nullptr);
    // A path with no directory part falls back to ".".
    EXPECT_STREQ(GetCircuitName(), "./cell");
    ConstructFileNames(sys, nullptr, nullptr);   // nothing happens
    EXPECT_STREQ(GetCircuitName(), "./cell");
}

TEST_F(FileNamesTest, ReloadExtensionAndDataName) {
    ZelSetModelBaseName(sys, "model", nullptr);
    ZelConstructFileName(sys);
    struct Case { const char* ext; bool reload; const char* expected; };
    // Extension and reload flag combine into the suffix: none gives "", "2" gives ".2", "2" with
    // reload gives ".2.rld" and reload alone gives ".rld".
    const Case cases[] = {{nullptr, false, ""}, {"2", false, ".2"}, {"2", true, ".2.rld"}, {nullptr, true, ".rld"}};
    for (const Case& c : cases) {
        ZelSetModelBaseName(sys, nullptr, c.ext);
        // Cleared on every case because SetReloadInputFiles only sets the flag, which would
        // otherwise carry over from the previous case.
        sys->fileNames->reloadFlag = 0;
        if (c.reload) SetReloadInputFiles();
        EXPECT_EQ(NeedReloadInputFiles(), c.reload ? 1 : 0);
        char* e = GetInputFilenameExtensionWithReloadIfNeeded();
        ASSERT_NE(e, nullptr);   // an owned text, empty too
        EXPECT_STREQ(e, c.expected);
        std::free(e);
    }
    // The data name follows the reload flag at the time of the call, without a rebuild: the last
    // case left the flag on and no extension, so "./model.data" reads as "./model.data.rld".
    EXPECT_STREQ(GetDataFileName(), "./model.data.rld");   // reload flag on
    const char* rld = nullptr;
    EXPECT_EQ(GetReloadExtension(&rld), 4);
    EXPECT_STREQ(rld, "rld");
    // After DPCorrectFiles, with the flag cleared, the data name is the bare "model.data" without
    // its "./" directory.
    DPCorrectFiles();
    sys->fileNames->reloadFlag = 0;
    EXPECT_STREQ(GetDataFileName(), "model.data");
}

TEST_F(FileNamesTest, ClearReloadedFilesRemovesThem) {
    // A per-process temporary directory is made current so the relative file names below are
    // created and removed there; the old current directory is restored before it is deleted.
    fs::path dir = fs::temp_directory_path() / ("zelreload_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    ZelSetModelBaseName(sys, "model", "4");
    ZelConstructFileName(sys);
    // Two reload files and one plain data file, so the test can tell that only the ".4.rld" files
    // are removed.
    std::ofstream("model.data.4.rld") << "x";
    std::ofstream("model.zelgp.4.rld") << "x";
    std::ofstream("model.data.4") << "x";
    ClearReloadedFiles();   // flag off: nothing removed
    EXPECT_TRUE(fs::exists("model.data.4.rld"));
    SetReloadInputFiles();
    // With the flag on, both reload files are removed, the plain file is kept, and the flag itself
    // is cleared afterwards.
    ClearReloadedFiles();
    EXPECT_FALSE(fs::exists("model.data.4.rld"));
    EXPECT_FALSE(fs::exists("model.zelgp.4.rld"));
    EXPECT_TRUE(fs::exists("model.data.4"));
    EXPECT_EQ(NeedReloadInputFiles(), 0);
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST_F(FileNamesTest, FileSystemQueriesAndTemporaryDirectories) {
    fs::path base = fs::temp_directory_path() / ("zeltmp_" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::ofstream((base / "f").string()) << "x";
    EXPECT_EQ(is_dir(base.string().c_str()), 1);
    EXPECT_EQ(is_file(base.string().c_str()), 0);
    EXPECT_EQ(is_file((base / "f").string().c_str()), 1);
    EXPECT_EQ(is_dir((base / "f").string().c_str()), 0);
    // A missing path is neither a directory nor a file, and null is not a file.
    EXPECT_EQ(is_dir((base / "missing").string().c_str()), 0);
    EXPECT_EQ(is_file(nullptr), 0);

    {
        // TEMP names no directory, so TMP is the root
        EnvGuard t1("TEMP", (base / "missing").string().c_str());
        EnvGuard t2("TMP", base.string().c_str());
        char* made = mkdirtemp("zel");
        ASSERT_NE(made, nullptr);
        // rfind with position 0 checks a prefix: the made directory must start with base/"zel",
        // showing TMP was used once TEMP named nothing.
        EXPECT_EQ(std::string(made).rfind((base / "zel").string(), 0), 0u);
        EXPECT_EQ(is_dir(made), 1);
        // A second call with the same prefix must give a different directory.
        char* second = mkdirtemp("zel");
        ASSERT_NE(second, nullptr);
        EXPECT_STRNE(made, second);
        std::free(made);
        std::free(second);
        EXPECT_EQ(mkdirtemp("../escape"), nullptr);   // the prefix cannot leave the root
    }
    // With neither TEMP nor TMP naming a directory the platform's own roots
    // follow: on Linux TMPDIR, then /tmp; on Windows the user's temporary
    // folder under USERPROFILE, then the current directory.
    {
        // TEMP unset and TMP naming a missing path push mkdirtemp to the platform's fallback
        // roots.
        EnvGuard t1("TEMP", nullptr);
        EnvGuard t2("TMP", (base / "missing").string().c_str());
#if defined(_WIN32)
        const fs::path own = base / "AppData" / "Local" / "Temp";
        fs::create_directories(own);
        EnvGuard t3("USERPROFILE", base.string().c_str());
        const std::string first = own.string() + "\\zelfallback", second = ".\\zelfallback";
#else
        EnvGuard t3("TMPDIR", base.string().c_str());
        const std::string first = (base / "zelfallback").string(), second = "/tmp/zelfallback";
#endif
        char* made = mkdirtemp("zelfallback");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(made).rfind(first, 0), 0u) << made;
        EXPECT_EQ(is_dir(made), 1);
        fs::remove(made);
        std::free(made);
#if defined(_WIN32)
        EnvGuard t4("USERPROFILE", (base / "missing").string().c_str());
#else
        EnvGuard t4("TMPDIR", (base / "f").string().c_str());   // a file, not a directory
#endif
        // The first fallback root is now unusable, so the made directory must start with the
        // second root.
        made = mkdirtemp("zelfallback");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(made).rfind(second, 0), 0u) << made;
        EXPECT_EQ(is_dir(made), 1);
        fs::remove(made);
        std::free(made);
    }
    // Removes the directory tree, the file and any directories made under the test root.
    fs::remove_all(base);
}
