// State titles, the error-count file, the performance-analyser file and the
// run-statistics lines that save and close it.  Expected texts are written
// out by hand from the given formats.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/comma_locale.h"
#include "runtime/discontinuity.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/results.h"
#include "runtime/runstats.h"
#include "test_evalservices_support.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/text_file.h"

namespace {
namespace fs = std::filesystem;

std::string Text(const std::string& path) {
    return zeltest::ReadText(path);
}
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const std::string kHeadSC =
    "<zelperf>\n"
    "   <header run_analysis=\"true\" doc_version=\"1\">\n"
    "      <events_desc separator=\";\">\n"
    "         <event_desc id=\"SC\">\n"
    "            <property index=\"1\" key=\"time\" type=\"double\"/>\n"
    "            <property index=\"2\" key=\"var_id_counts\" type=\"string\"/>\n"
    "         </event_desc>\n";
const std::string kHeadLA =
    "         <event_desc id=\"LA\">\n"
    "            <property index=\"1\" key=\"time\" type=\"double\"/>\n"
    "            <property index=\"2\" key=\"instantaneous_freq\" type=\"double\"/>\n"
    "            <property index=\"3\" key=\"maximum_freq\" type=\"double\"/>\n"
    "            <property index=\"4\" key=\"instantaneous_damping\" type=\"double\"/>\n"
    "         </event_desc>\n";
const std::string kHeadDISC =
    "         <event_desc id=\"DISC\">\n"
    "            <property index=\"1\" key=\"time\" type=\"double\"/>\n"
    "            <property index=\"2\" key=\"submodelname_counts\" type=\"string\"/>\n"
    "         </event_desc>\n";
const std::string kHeadEnd =
    "      </events_desc>\n"
    "   </header>\n";

// A fake automatic linear analysis: active, and its finalisation writes one
// line into the analyser file of the current system.
struct FakeAla {
    static double& start() { static double v = 0; return v; }
    static double& final() { static double v = 0; return v; }
    static void attach() {
        ZelAttachAutoLinearAnalysis({[] { return 1; },
                                     [](double a, double b) {
                                         start() = a;
                                         final() = b;
                                     },
                                     [] { std::fputs("LA;fake\n", GetGlobalSystem()->perfAnalyzer); }});
    }
};

// Three states in a fresh directory; names <dir>/m.state, m.err, m.zelperf.
class TextFiles : public evaltest::SystemTest {
protected:
    TextFiles() : SystemTest(3, 4) {}
    void SetUp() override {
        SystemTest::SetUp();
        dir = zeltest::MakeTempDir("zeltexts");
        ASSERT_FALSE(dir.empty());
        ConstructFileNames(sys, (dir + "/m").c_str(), nullptr);
    }
    void TearDown() override {
        SetGlobalSystem(sys);
        ZelCallAtEnd(0);
        ZelAttachAutoLinearAnalysis({nullptr, nullptr, nullptr});
        FreeAllBL();
        SystemTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string name(const char* ext) const { return dir + "/m" + ext; }
    std::string dir;
};

}  // namespace

TEST_F(TextFiles, PrintStateTitle) {
    const std::string longTitle(3000, 'x');   // one title, whatever its length
    Write(name(".state"), "Tank level\n" + longTitle + "\nFlow");
    PrintStateTitle(stdout, 1);
    PrintStateTitle(stdout, 2);
    PrintStateTitle(stdout, 3);
    EXPECT_EQ(zeltest::OutText(), " Tank level\n\n " + longTitle + "\n\n Flow\n");
    PrintStateTitle(stdout, 0);
    PrintStateTitle(stdout, 4);
    EXPECT_EQ(zeltest::ErrText(),
              "Call to PrintStateTitle ignored.\nState number 0 should be in the range 1 to 3\n"
              "Call to PrintStateTitle ignored.\nState number 4 should be in the range 1 to 3\n");
    zeltest::ClearText();
    fs::remove(name(".state"));
    PrintStateTitle(stdout, 1);
    EXPECT_EQ(zeltest::ErrText(), "Can't open file " + name(".state") + "\n");
}

// With a titles file each state line is followed by its title; once the file
// is missing or exhausted, by an empty line.
TEST_F(TextFiles, SummarizeErrors) {
    upcount(sys, 1);
    upcount(sys, 1);
    upcount(sys, 3);
    SummarizeErrors(sys);
    EXPECT_EQ(zeltest::OutText(),
              "\nState  1 controlled step     2 times\n\n"
              "State  2 controlled step     0 times\n\n"
              "State  3 controlled step     1 times\n\n");
    zeltest::ClearText();
    Write(name(".state"), "Tank level\nFlow\n");
    SummarizeErrors(sys);
    EXPECT_EQ(zeltest::OutText(),
              "\nState  1 controlled step     2 times\n    Tank level\n"
              "State  2 controlled step     0 times\n    Flow\n"
              "State  3 controlled step     1 times\n\n");
}

// "%25.14f" report lines with the states whose count changed; the analyser's
// SC lines share the last reported counts; a final report closes for good.
TEST_F(TextFiles, ErrorCountsAndStateCountLinesShareTheReportedCounts) {
    PerfAnalyzer_Init(sys, 0, 10);
    upcount(sys, 1);
    upcount(sys, 1);
    upcount(sys, 3);
    SetTimeAtThisStep(1.5);
    WriteErrorCount(sys, 0);
    upcount(sys, 2);
    SetTimeAtThisStep(2.25);
    PerfAnalyzer_SaveStateCount(sys);
    upcount(sys, 1);
    WriteErrorCount(sys, 0);
    SetTimeAtThisStep(3);
    WriteErrorCount(sys, 1);
    upcount(sys, 3);
    WriteErrorCount(sys, 0);   // closed for good
    PerfAnalyzer_SaveStateCount(sys);
    EXPECT_EQ(Text(name(".err")),
              "#2.0 11.0.0\n"
              "         1.50000000000000 1,2 3,1\n"
              "         2.25000000000000 1,3\n"
              "         3.00000000000000\n");
    EXPECT_EQ(PerfAnalyzer_Close(sys), 0);
    EXPECT_EQ(Text(name(".zelperf")), kHeadSC + kHeadEnd +
                                          "SC;000002.25000000000000e+00;2,1 \n"
                                          "SC;000003.00000000000000e+00;3,2 \n"
                                          "</zelperf>\n");
    EXPECT_EQ(PerfAnalyzer_Close(sys), 0);   // not open
}

// The header with the LA block (a fake active analysis) and the DISC block;
// DISC lines with the name substitution and the input changes, the log
// cleaned after; the closing line through the at-end callback.
TEST_F(TextFiles, AnalyserFileWithEveryBlock) {
    FakeAla::attach();
    DISCLOG_SetParam(1);
    PerfAnalyzer_Init(sys, 0.5, 7.0);
    EXPECT_EQ(FakeAla::start(), 0.5);
    EXPECT_EQ(FakeAla::final(), 7.0);
    char newName[] = "NEWTANK", oldName[] = "TANK";
    int newInstance = 5, oldInstance = 2;
    blacklistsub_(newName, &newInstance, oldName, &oldInstance);
    DISCLOG_Add(ZEL_DISC_MSG_SUBMODEL, "TANK", 2);
    DISCLOG_Add(ZEL_DISC_MSG_SUBMODEL, "TANK", 2);
    DISCLOG_Add(ZEL_DISC_MSG_INPUT, "input", 0);
    DISCLOG_Add(ZEL_DISC_MSG_SUBMODEL, "PIPE", 1);
    SetTimeAtThisStep(1.5);
    PerfAnalyzer_SaveDiscontinuities(sys);
    EXPECT_EQ(sys->discLog->count, 0);
    PerfAnalyzer_SaveDiscontinuities(sys);   // empty log: no line
    ZelCallAtEnd(0);
    EXPECT_EQ(sys->perfAnalyzer, nullptr);
    EXPECT_EQ(Text(name(".zelperf")), kHeadSC + kHeadLA + kHeadDISC + kHeadEnd +
                                          "DISC;000001.50000000000000e+00;PIPE-1,1 NEWTANK-5,2 "
                                          "DYNAMIC_INPUT_CHANGE,1 \n"
                                          "LA;fake\n"
                                          "</zelperf>\n");
}

// An open failure prints its line and the run goes on without the file.
TEST_F(TextFiles, AnalyserFileNotOpenable) {
    fs::remove_all(dir);
    PerfAnalyzer_Init(sys, 0, 1);
    EXPECT_EQ(zeltest::OutText(), "\nUnable to open the performance analyzer file \n");
    upcount(sys, 1);
    PerfAnalyzer_SaveStateCount(sys);
    EXPECT_EQ(PerfAnalyzer_Close(sys), 0);
    EXPECT_EQ(sys->lastReportedCounts[0], 0);
}

// The run statistics save the analyser lines, close the file and, when steps
// were recorded, summarise the error counts.
TEST_F(TextFiles, RunStatisticsCloseTheAnalyser) {
    PerfAnalyzer_Init(sys, 0, 1);
    ClearStatsVars(sys);
    sys->runStats->bdfSteps[0] = 4;
    sys->runStats->maxStepUsed = 0.5;
    sys->runStats->minStepUsed = 0.25;
    upcount(sys, 2);
    SetTimeAtThisStep(1);
    zeltest::ClearText();
    WriteRunStats(sys);
    EXPECT_EQ(zeltest::OutText(),
              "\n\n----------------------- Run statistics -----------------------\n"
              "\nNumber of function evaluations  0\n"
              "Number of Jacobian evaluations  0\n\n"
              "Total number of Adams steps is 0\n\n"
              "Number of BDF steps order 1   4\n"
              "Total number of BDF steps is  4\n\n"
              "Total number of successful steps   4\n"
              "Maximum integration step used      0.5\n"
              "Minimum integration step used      0.25\n"
              "Discontinuities processed          0\n"
              "\n"
              "State  1 controlled step     0 times\n\n"
              "State  2 controlled step     1 times\n\n"
              "State  3 controlled step     0 times\n\n"
              "\n\n--------------------------------------------------------------\n");
    EXPECT_EQ(sys->perfAnalyzer, nullptr);
    EXPECT_EQ(Text(name(".zelperf")), kHeadSC + kHeadEnd + "SC;000001.00000000000000e+00;2,1 \n</zelperf>\n");
}

// The times of both files read as printf writes them in the C locale (the
// reference), whatever the host's locale: here a decimal comma.
TEST_F(TextFiles, TimesFormattedAsInTheCLocale) {
    const double times[] = {0.0, 1.5, -2.25, 1e20, 123456789.123, -1e-300, 1e300, 7e-5};
    std::string errExpected = "#2.0 11.0.0\n", scExpected;
    char buf[400];
    for (double t : times) {
        std::snprintf(buf, sizeof buf, "%25.14f\n", t);
        errExpected += buf;
        std::snprintf(buf, sizeof buf, "SC;%025.14e;\n", t);
        scExpected += buf;
    }
    zeltest::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    PerfAnalyzer_Init(sys, 0, 1);
    for (double t : times) {
        SetTimeAtThisStep(t);
        WriteErrorCount(sys, 0);
        PerfAnalyzer_SaveStateCount(sys);
    }
    WriteErrorCount(sys, 1);
    PerfAnalyzer_Close(sys);
    const std::string err = Text(name(".err"));
    EXPECT_EQ(err.substr(0, errExpected.size()), errExpected);
    EXPECT_EQ(Text(name(".zelperf")), kHeadSC + kHeadEnd + scExpected + "</zelperf>\n");
}
