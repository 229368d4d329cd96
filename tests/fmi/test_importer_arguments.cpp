// The test importer as a program: its arguments and the exit status each
// gives (0 success, 1 a failed run, 2 a bad argument), and a CSV that cannot
// be written.
#include <fstream>

#include "fmi2_fixture.h"

namespace fmitest {
namespace {

using zeltest::ScratchDir;

size_t Lines(const std::string& path) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

TEST(ImporterArguments, ExitStatusPerArgument) {
    ScratchDir dir;
    struct Case {
        std::vector<std::string> args;   // after the unit; the run ends at 0.3 s unless --end says otherwise
        int code;
        const char* message;   // part of the output
        size_t lines;          // of the CSV when the run succeeds: the header and one row per print time
    };
    const std::vector<Case> cases = {
        // Steps, end times and print intervals that are not numbers the run
        // can take.
        {{"--step", "0"}, 2, "the step must be positive and finite, not 0", 0},
        {{"--step", "-0.01"}, 2, "the step must be positive", 0},
        {{"--step", "nan"}, 2, "the step must be positive", 0},
        {{"--step", "inf"}, 2, "the step must be positive", 0},
        {{"--end", "nan"}, 2, "the end time must be finite and not negative, not nan", 0},
        {{"--end", "inf"}, 2, "the end time must be finite", 0},
        {{"--end", "-1"}, 2, "the end time must be finite", 0},
        {{"--print", "-0.1"}, 2, "the print interval must be finite and not negative", 0},
        {{"--print", "nan"}, 2, "the print interval must be finite", 0},
        // Beyond the range of a double: the number would be lost (0 or inf).
        {{"--end", "1e999"}, 2, "bad argument --end", 0},
        {{"--step", "1e-400"}, 2, "bad argument --step", 0},
        {{"--print", "1e-400"}, 2, "bad argument --print", 0},
        // Print intervals the run cannot honour: print times that the one
        // row of a step would have to serve (1e-300 and the least double
        // stepped the row loop one interval at a time, without end).
        {{"--print", "1e-300"}, 2, "the print interval 1e-300 is shorter than the step 0.01", 0},
        {{"--print", "5e-324"}, 2, "is shorter than the step", 0},
        {{"--print", "0.005"}, 2, "rows are written at most once per step", 0},
        // A step too small to count the steps of the run.
        {{"--step", "5e-324"}, 2, "more than 2^53 steps", 0},
        // Real and Integer start values that would be lost.
        {{"--set", "3:6=1e-400"}, 2, "lies beyond the range of a double: it would become 0 or infinite", 0},
        {{"--set", "3:6=-1e-400"}, 2, "lies beyond the range of a double", 0},
        {{"--set", "3:6=1e999"}, 2, "lies beyond the range of a double", 0},
        {{"--set", "i3:1=1e-400"}, 2, "lies beyond the range of a double", 0},
        // Runs that go: a print interval that is no binary fraction (rows at
        // 0, 0.1, 0.2, 0.3), the step itself, every step (0), an end time
        // of 0 (the start row only).
        {{"--print", "0.1"}, 0, "simulated", 5},
        {{"--print", "0.01"}, 0, "simulated", 32},
        {{"--print", "0"}, 0, "simulated", 32},
        {{"--end", "0"}, 0, "simulated", 2},
        {{"--set", "3:6=1e-300"}, 0, "simulated", 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string csv = dir.path + "/run" + std::to_string(n++) + ".csv";
        std::vector<std::string> args = {ZEL_IMPORTER, ZEL_TESTMODEL_UNIT, "--csv", csv, "--end", "0.3", "--step",
                                         "0.01"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.code, c.code) << what << run.out;
        EXPECT_TRUE(Has(run.out, c.message)) << what << run.out;
        if (c.code == 0)
            EXPECT_EQ(Lines(csv), c.lines) << what;
        else
            EXPECT_FALSE(std::filesystem::exists(csv)) << what;   // refused before anything was written
    }
}

#if !defined(_WIN32)
// A CSV lost on a full disk: the rows of a short run fit the stream's buffer
// and go out only with the close, which must be checked too.
TEST(ImporterArguments, CsvOnAFullDiskFailsTheRun) {
    for (const char* end : {"0.05", "3"}) {
        const ProgramRun run =
            RunProgram({ZEL_IMPORTER, ZEL_TESTMODEL_UNIT, "--csv", "/dev/full", "--end", end, "--step", "0.01"});
        EXPECT_EQ(run.code, 1) << end << run.out;
        EXPECT_TRUE(Has(run.out, "cannot write /dev/full")) << end << run.out;
    }
}
#endif

}  // namespace
}  // namespace fmitest
