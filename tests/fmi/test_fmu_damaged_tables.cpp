// The battery-module unit given a damaged power profile: a line that cannot
// be read in the middle of the profile refuses the initialisation, naming the
// file and the line, instead of running the module on the rows before it;
// the same text after the last row is a trailer and the profile is read
// whole.  Both ways a profile reaches the unit: its file in the resources and
// a file named by the table block's text parameter.
#ifdef ZEL_MORVELLAN_UNIT
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/fmi/morvellan_fixture.h"

namespace {

using namespace morvtest;

const char* const kProfileName = "module_power_WXRLAD17_23degC.data";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the table block hands out with its input at 50 s of the profile: the
// reset integrator's gain set to 50 (its output is 50 t) and the module run
// for 1 s.  Initialisation and the run may fail: the outcome is kept.
struct Outcome {
    bool initialised = false;
    bool ran = false;
    double u = 0.0;
    std::string log;
};

Outcome RunUnit(zelimport::Fmi2Library& lib, const std::string& resources, const std::string& table) {
    Outcome r;
    Component a(lib);
    if (!a.Instantiate(resources)) return r;
    r.initialised = a.Initialise([&](Component& c) {
        if (!table.empty()) {
            const fmi2ValueReference vr = Ref("SIGFXA01_1.table");
            const fmi2String value = table.c_str();
            if (lib.SetString(c.c, &vr, 1, &value) != fmi2OK) return false;
        }
        // Out of range the table holds its end values instead of repeating
        // itself, so that a profile cut short runs as well.
        return c.SetInt(Ref("SIGFXA01_1.linOutOfRange"), 1) == fmi2OK && c.SetReal(Ref("RIN00_1.k"), 50.0) == fmi2OK;
    });
    r.log = a.All();
    if (!r.initialised) return r;
    fmi2Status s = fmi2OK;
    for (int k = 0; k < 100 && s == fmi2OK && !a.ended; ++k) s = a.Step(kStep);
    r.ran = s == fmi2OK && !a.ended;
    r.u = a.Real(Ref("SIGFXA01_1.u"));
    r.log = a.All();
    return r;
}

TEST_F(MorvellanTest, DamagedProfileIsRefusedByNameOrReadWhole) {
    const std::string clean = Slurp(ZEL_SOURCE_DIR "/model/data/module_power.data");
    // The row at 30 s is line 154 of the file (3 header lines, one row per
    // 0.2 s); what is put after it is line 155.  The file holds 3004 lines.
    const size_t row30 = clean.find("\n30.0 ");
    ASSERT_NE(row30, std::string::npos);
    const size_t after30 = clean.find('\n', row30 + 1) + 1;
    ASSERT_EQ(clean.back(), '\n');

    // The profile as packed, from the resources.
    const std::string folder = resources.path + "/Morvellan.data_WXRLAD17";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::ofstream(folder + "/" + kProfileName, std::ios::binary) << clean;
    const Outcome whole = RunUnit(lib, resources.path, "");
    ASSERT_TRUE(whole.ran) << whole.log;

    struct Damage {
        const char* label;
        std::string text;        // a line of its own
        bool trailerRead;        // after the last row: the profile read whole
    };
    const Damage damages[] = {
        {"NUL byte", std::string(1, '\0') + "\n", true},
        {"word", "corrupted\n", true},
        {"comment line", "# 30 s\n", true},
        {"decimal comma", "30,2 686,5\n", false},
    };
    const ScratchDir elsewhere;
    ASSERT_FALSE(elsewhere.path.empty());
    int file = 0;
    for (const bool byParameter : {false, true}) {
        for (const Damage& d : damages) {
            for (const bool middle : {true, false}) {
                SCOPED_TRACE(std::string(d.label) + (middle ? " in the middle" : " as a trailer") +
                             (byParameter ? ", named by SIGFXA01_1.table" : ", in the resources"));
                const std::string text = middle ? clean.substr(0, after30) + d.text + clean.substr(after30)
                                                : clean + d.text;
                std::string path, table;
                if (byParameter) {
                    path = elsewhere.path + "/profile" + std::to_string(++file) + ".data";
                    table = path;
                } else {
                    path = folder + "/" + kProfileName;
                }
                std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
                const Outcome r = RunUnit(lib, resources.path, table);
                if (!middle && d.trailerRead) {
                    EXPECT_TRUE(r.ran) << r.log;
                    EXPECT_EQ(r.u, whole.u);
                } else {
                    EXPECT_FALSE(r.initialised);
                    const std::string line = middle ? "155" : "3005";
                    const std::string named = byParameter ? table : "Morvellan.data_WXRLAD17/" + std::string(kProfileName);
                    EXPECT_NE(r.log.find("Line " + line + " of file '" + named + "' cannot be read as data."),
                              std::string::npos)
                        << r.log;
                }
            }
        }
    }
}

}  // namespace
#endif
