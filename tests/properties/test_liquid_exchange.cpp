// The liquid-property exchange file: the writer's blocks, warnings and
// formats, the round trip through the reader, the reader's failures and its
// text lines.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/comma_locale.h"
#include "liquid_fixture.h"
#include "properties/liquid_exchange.h"
#include "properties/liquid_props.h"
#include "runtime/filenames.h"
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/text_file.h"

using zeltest::FatalStatus;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    return zeltest::ReadText(p.string());
}

// The folder of a test is handed to its death-test children through the
// environment: where a child is a new process that runs the test again from
// its start (not a copy of this one), its fixture takes the folder of the
// test that started it, so that the parent reads what the child wrote.
constexpr const char* kDirVar = "ZELTEST_THHDP_DIR";

class LiquidExchange : public zeltest::LiquidTest {
protected:
    void SetUp() override {
        LiquidTest::SetUp();
        if (const char* inherited = std::getenv(kDirVar); inherited && *inherited) {
            dir_ = inherited;
            return;
        }
        dir_ = zeltest::MakeTempDir("zel_thhdp_");
        ASSERT_FALSE(dir_.empty());
        zeltest::SetEnv(kDirVar, dir_.string().c_str());
        owner_ = true;
    }
    void TearDown() override {
        if (owner_) {
            zeltest::UnsetEnv(kDirVar);
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
        LiquidTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::string Stem(const char* base) const { return (dir_ / base).string(); }

    // One block of the given layout: a plain liquid with the given model
    // switches, laws and texts.
    struct Block {
        int index = 0;
        std::string name = "oil";
        int scavtype = 0, dynMode = 1, viscdata = 1, lamdata = 1;
        double pmax = 1e8, pvaph = 3000;
        std::vector<std::string> texts;
    };
    static std::string Text(const Block& b) {
        std::ostringstream s;
        s << "# THH fluid index " << b.index << ".\n" << b.index << "\n" << b.name << "\n";
        const double head[14] = {20, 0, 1.4, 1 / 1.4, 1.8e-5, 2e6, b.pvaph, 2000, 1e-5, 18, 1.29, 0.02, 1000, 2};
        for (double v : head) s << v << "\n";
        s << "0\n" << b.scavtype << "\n3\n1\n";
        for (double v : {1004.0, 1850.0, 0.026, 0.017, 0.0, 0.001, 0.1}) s << v << "\n";
        s << "1\n";
        for (double v : {1e5, 20.0, 1e5, 20.0, 101300.0, 20.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) s << v << "\n";
        s << "1\n0.09\n" << b.dynMode << "\n";
        double laws[70] = {0.001, 1e-3, 4000, 0.6, 0, b.pmax, 0, 100};
        laws[8] = 2e-7;     // vst
        laws[10] = -5e-13;  // vsp
        for (double v : laws) s << v << "\n";
        s << "0\n";
        for (int k = 0; k < 10; ++k) s << "0\n";
        s << "1\n1\n" << b.viscdata << "\n" << b.lamdata << "\n";
        for (const std::string& t : b.texts) s << t << "\n";
        return s.str();
    }
    int Read(const std::string& text) {
        Write("in.thhdp", text);
        return FatalStatus([&] { slavereadthhdp(Stem("in").c_str(), 0, ""); });
    }

    fs::path dir_;
    bool owner_ = false;   // made the folder (not a death-test child)
};

TEST_F(LiquidExchange, WriterAndRoundTrip) {
    ZelSetInputDir(sys, dir_.string().c_str());
    ZelSetModelBaseName(sys, "circ", nullptr);
    ZelConstructFileName(sys);
    // Fluids 0 and 2; 3 with a user density function; 5 with a viscosity
    // law, model 3 and its vapour laws.
    th_fluid* f = ExpandingLiquid(0);
    f->ambt = 1.5;
    tf_set_name_(f, "oil0");
    tf_set_name_(ExpandingLiquid(2), "oil2");
    thhpuserd2_(3, [](double*, double*, int*, int*) { return 1000.0; }, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr);
    f = ExpandingLiquid(5);
    tf_set_name_(f, "oil5");
    f->pmax = 1e8;
    f->tmax = 100;
    f->scavtype = 3;
    f->psat = 2e6;
    f->mvap = 18;
    f->gamma = 1.4;
    f->rgamma = 1 / 1.4;
    f->rhoair = 1.29;
    ASSERT_EQ(thh_set_pvap_laws_("0.03", "0.02", 5), 0);
    int fi = 5, visc = 1;
    ASSERT_EQ(registerViscosityAsFilenameOrExpression_(&visc, "0.001+0*T", &fi), 0);
    // Left out with a warning, so that the reader takes back every file
    // written: a value that is not a number, an index above 100.
    ExpandingLiquid(6)->ambt = std::nan("");
    ExpandingLiquid(120);
    // The file is written once per process: the first writing in a child.
    EXPECT_EXIT(
        {
            masterwritethhdp();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string file = ReadAll(dir_ / "circ.thhdp");
    ASSERT_FALSE(file.empty()) << "no file from the writer in " << dir_;
    EXPECT_EQ(file.rfind("# Number of THH general properties.\n3\n# THH fluid index 0.\n0\noil0\n", 0), 0u);
    EXPECT_EQ(file.find("# THH fluid index 1."), std::string::npos);
    EXPECT_EQ(file.find("# THH fluid index 3."), std::string::npos);
    EXPECT_LT(file.find("# THH fluid index 2."), file.find("# THH fluid index 5."));
    EXPECT_NE(file.find("\n     1.50000000000000e+00\n"), std::string::npos);   // ambt of fluid 0
    // The block of fluid 5 ends with its texts: viscosity, then pvaph, pvapl.
    const std::string tail = "\n0.001+0*T\n0.03\n0.02\n";
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    // Reader in a fresh system, then its writer: the same file.
    EXPECT_EXIT(
        {
            ZELSystem* other = nullptr;
            zeltest::CloseSystem(&sys);
            zeltest::OpenSystem(&other, 16, false);
            ValidateRuntype(8);
            ZelSetInputDir(other, dir_.string().c_str());
            ZelSetModelBaseName(other, "copy", "7");
            ZelConstructFileName(other);
            slavereadthhdp((dir_ / "circ").string().c_str(), 0, "");
            // The batch run appends its extension; the child has not written yet.
            masterwritethhdp();
            std::exit(ReadAll(dir_ / "copy.thhdp.7") == file ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadAll(dir_ / "copy.thhdp.7"), file);
    // The warnings for the fluids left out, then once per process (in a
    // child, so that this process may still write).  The child removes the
    // first file itself: a child that runs the test again from its start
    // reads `file` above from it.
    const std::string warnings =
        "The Thermal-Hydraulic fluid 3 uses user-defined functions.\n"
        "This property CANNOT be transferred to a slave automatically.\n"
        "If you want to use these fluid properties, copy/paste it from\n"
        "the master to the slave.\n"
        "The Thermal-Hydraulic fluid 6 holds a value the exchange file cannot carry.\n"
        "This property CANNOT be transferred to a slave automatically.\n"
        "The Thermal-Hydraulic fluid 120 has an index above 100.\n"
        "This property CANNOT be transferred to a slave automatically.\n";
    EXPECT_EXIT(
        {
            fs::remove(dir_ / "circ.thhdp");
            zeltest::ClearText();
            masterwritethhdp();
            if (ReadAll(dir_ / "circ.thhdp") != file || Err() != warnings) std::exit(3);
            fs::remove(dir_ / "circ.thhdp");
            ExpandingLiquid(7);
            masterwritethhdp();
            std::exit(fs::exists(dir_ / "circ.thhdp") ? 4 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LiquidExchange, ReaderFailures) {
    Block plain;
    struct Row {
        const char* what;
        std::string text;
        const char* message;
    };
    Block b = plain;
    std::vector<Row> rows;
    rows.push_back({"count 102", "102\n", "Invalid data in file "});
    b.index = 101;
    rows.push_back({"index 101", "1\n" + Text(b), "Invalid data in file "});
    b = plain;
    b.viscdata = 2;
    rows.push_back({"no viscosity text", "1\n" + Text(b),
                    "\nCannot read viscosity file or expression for fluid 0.\nTerminating the program.\n"});
    b.texts = {"T+*"};
    rows.push_back({"bad viscosity", "1\n" + Text(b), "\nCannot create viscosity file/expression for fluid 0.\n"});
    b.texts = {""};   // read as "../", the parent directory: no law
    rows.push_back({"empty viscosity line", "1\n" + Text(b),
                    "\nCannot create viscosity file/expression for fluid 0.\n"});
    b = plain;
    b.lamdata = 2;
    rows.push_back({"no lambda text", "1\n" + Text(b), "\nCannot read lambda file or expression for fluid 0.\n"});
    b.texts = {"T+*"};
    rows.push_back({"bad lambda", "1\n" + Text(b), "\nCannot create lambda file/expression for fluid 0.\n"});
    b = plain;
    b.scavtype = 3;
    rows.push_back({"no pvaph", "1\n" + Text(b), "\nCannot read pvaph2T file or expression for fluid 0.\n"});
    b.texts = {"0.03"};
    rows.push_back({"no pvapl", "1\n" + Text(b), "\nCannot read pvapl2T file or expression for fluid 0.\n"});
    b.texts = {"0.03", "T+*"};
    rows.push_back({"bad pvap laws", "1\n" + Text(b), "\nCannot create pvaph / pvaph laws for fluid 0.\n"});
    b = plain;
    b.dynMode = 2;
    rows.push_back({"no aeration", "1\n" + Text(b),
                    "\nCannot read dynamic of xu (aeration) file or expression for fluid 0.\n"});
    b.texts = {"1"};
    rows.push_back({"no dissolution", "1\n" + Text(b),
                    "\nCannot read dynamic of xu (dissolution) file or expression for fluid 0.\n"});
    b = plain;
    b.pmax = 1e4 + 1;
    rows.push_back({"gamma spline", "1\n" + Text(b), "\nCannot create gamma spline for fluid 0.\n"});
    b = plain;
    b.pvaph = 1e8 - 2;
    rows.push_back({"isentropic spline", "1\n" + Text(b),
                    "\nCannot create isentropic temperature spline for fluid 0.\n"});
    rows.push_back({"number missing", "1\n" + Text(plain).substr(0, 60), "Invalid data in file "});
    rows.push_back({"comment after the index", "1\n0\n# name\n#x\n", "Invalid data in file "});
    // The first real of the block as 1e320, beyond the range of a double.
    std::string huge = Text(plain);
    huge.replace(huge.find("\noil\n20\n") + 5, 2, "1" + std::string(330, '0') + "e-10");
    rows.push_back({"real beyond the range of a double", "1\n" + huge, "Invalid data in file "});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row in a fresh system: the reader wants an empty registry.
        zeltest::CloseSystem(&sys);
        zeltest::OpenSystem(&sys, 16, false);
        ValidateRuntype(8);
        EXPECT_EQ(Read(r.text), 1);
        EXPECT_NE(Err().find(r.message), std::string::npos) << Err();
    }
}

TEST_F(LiquidExchange, ReaderCases) {
    // No file: two lines on the output stream, nothing created.
    slavereadthhdp(Stem("none").c_str(), 1, "4");
    EXPECT_EQ(Out(), "File " + Stem("none") + ".thhdp.4 does not exist.\n"
                     "Assuming there are no THH fluid properties.\n");
    EXPECT_EQ(get_thh_props()->highest, -1);
    // An empty file stops.
    zeltest::ClearText();
    EXPECT_EQ(Read(""), 1);
    EXPECT_EQ(Err(), "\nFile " + Stem("in") + ".thhdp is empty.\n");
    // Comments before the count and before a block; viscdata 3 without a
    // text; scavtype 1 gets psat 2.5e8, scavtype 2 keeps the file's.
    Block one, two;
    one.viscdata = 3;
    one.scavtype = 1;
    two.index = 4;
    two.scavtype = 2;
    two.name = "water";
    const std::string text = "# first\n# second\n2\n# between\n" + Text(one) + Text(two);
    fs::path work = fs::current_path();
    fs::create_directories(dir_ / "work");
    std::ofstream(dir_ / "water") << "";
    fs::current_path(dir_ / "work");   // "water" only in the parent
    const int read = Read(text);
    fs::current_path(work);
    ASSERT_EQ(read, -999) << Err();
    EXPECT_EQ(Fluid(0)->viscdata, 3);
    EXPECT_EQ(Fluid(0)->psat, 2.5e8);
    EXPECT_EQ(Fluid(4)->psat, 2e6);
    EXPECT_EQ(std::string(Fluid(4)->name), "../water");
    EXPECT_EQ(Fluid(0)->p0, 1e5);
    EXPECT_GE(Fluid(0)->gamma_ind, 0);
    EXPECT_GE(Fluid(0)->isentropic_temp_ind, 0);
    // Too late: a liquid is registered already.
    zeltest::ClearText();
    EXPECT_EQ(Read(text), 1);
    EXPECT_EQ(Err(), "Slave is trying to install THH fluid properties too late.\n");
    EXPECT_NE(Out().find("Slave is trying to install THH fluid properties too late.\n"), std::string::npos);
}

TEST_F(LiquidExchange, TextLines) {
    zeltest::SetEnv("ZEL_THHDP_TEST", "/opt/laws");
    Write("lines", "$ZEL_THHDP_TEST/mu.txt\r\nplain\n" + std::string(3000, 'x') + "\nlast");
    FILE* in = std::fopen((dir_ / "lines").string().c_str(), "r");
    ASSERT_NE(in, nullptr);
    std::vector<std::string> got;
    while (char* t = GetFileNameFromText(in)) {
        got.push_back(t);
        std::free(t);
    }
    std::fclose(in);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "/opt/laws/mu.txt");
    EXPECT_EQ(got[1], "plain");
    EXPECT_EQ(got[2], std::string(3000, 'x'));   // a long line stays whole
    EXPECT_EQ(got[3], "last");
}

// Under a decimal-comma locale the writer writes the same file and the
// reader reads the same values.
TEST_F(LiquidExchange, DecimalCommaLocale) {
    ZelSetInputDir(sys, dir_.string().c_str());
    ZelSetModelBaseName(sys, "c", nullptr);
    ZelConstructFileName(sys);
    th_fluid* f = ExpandingLiquid(0);
    tf_set_name_(f, "oil");
    f->ambt = 1.5;
    auto write = [&] {
        EXPECT_EXIT(
            {
                masterwritethhdp();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        const std::string text = ReadAll(dir_ / "c.thhdp");
        fs::remove(dir_ / "c.thhdp");
        return text;
    };
    const std::string plain = write();
    zeltest::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made";
    EXPECT_EQ(write(), plain);
    zeltest::CloseSystem(&sys);
    zeltest::OpenSystem(&sys, 16, false);
    ValidateRuntype(8);
    ASSERT_EQ(Read(plain), -999) << Err();
    EXPECT_EQ(Fluid(0)->ambt, 1.5);
    EXPECT_EQ(Fluid(0)->vsp, -5e-13);
}

}  // namespace
