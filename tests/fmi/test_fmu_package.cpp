// The packaged unit build/fmi/Morvellan.fmu: its layout, the mission run from
// it by the importer, the power profile read from its resources, and the
// importer's refusals of broken packages and unknown names.
#ifdef ZEL_MORVELLAN_FMU
#include <fstream>
#include <set>
#include <sstream>

#include "fmi/importer/unit_platform.h"
#include "tests/fmi/fmi2_fixture.h"
#include "tests/fmi/morvellan_fixture.h"
#include "tests/fmi/zip_fixture.h"

namespace {

using namespace morvtest;
using fmitest::Has;
using fmitest::RunProgram;
namespace fs = std::filesystem;

const char* const kProfile = "resources/Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The regular files under a folder, relative to it.
std::set<std::string> FilesUnder(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).generic_string());
    return out;
}

// Writes the files under dir into a zip archive, stored: the package's
// libraries run to tens of megabytes (more in a sanitizer build), which
// deflating at the best compression took seconds each.  The packaging
// step's own archive is deflated, and the tests read it too.
bool Zip(const std::string& dir, const std::string& out) {
    std::vector<ziptest::ZipEntry> entries;
    for (const std::string& rel : FilesUnder(dir))
        entries.push_back({fs::path(rel).generic_string(), Slurp(dir + "/" + rel), false});
    return ziptest::WriteFile(out, ziptest::MakeZip(entries));
}

// The CSV's rows without the header line.
std::string Rows(const std::string& csv) {
    const std::string text = Slurp(csv);
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

// The values of one CSV column, by header name.  The importer writes text:
// on Windows its lines end in "\r\n".
std::vector<double> Column(const std::string& csv, const std::string& name) {
    std::istringstream in(Slurp(csv));
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> header;
    std::istringstream h(line);
    for (std::string cell; std::getline(h, cell, ',');) header.push_back(cell);
    const auto at = std::find(header.begin(), header.end(), name);
    EXPECT_NE(at, header.end()) << name;
    std::vector<double> out;
    if (at == header.end()) return out;
    const size_t col = static_cast<size_t>(at - header.begin());
    while (std::getline(in, line)) {
        std::istringstream r(line);
        std::string cell;
        for (size_t k = 0; k <= col && std::getline(r, cell, ','); ++k) {
        }
        out.push_back(std::strtod(cell.c_str(), nullptr));
    }
    return out;
}

TEST(MorvellanPackage, LayoutAndExportedFunctions) {
    ScratchDir dir;
    std::string why;
    ASSERT_TRUE(zelimport::UnpackArchive(ZEL_MORVELLAN_FMU, dir.path, &why)) << why;
    // This build's library, in this platform's folder.
    const std::string unit = std::string("binaries/") + zelimport::kBinariesFolder + "/Morvellan" +
                             zelimport::kLibrarySuffix;
    std::set<std::string> expected{"modelDescription.xml", unit, kProfile};
#if defined(ZEL_MORVELLAN_FMU_WIN32_UNIT)
    // A Linux build configured with the Windows build's unit packs it beside.
    expected.insert("binaries/win32/Morvellan.dll");
    EXPECT_EQ(Slurp(dir.path + "/binaries/win32/Morvellan.dll"), Slurp(ZEL_MORVELLAN_FMU_WIN32_UNIT));
#endif
    EXPECT_EQ(FilesUnder(dir.path), expected);
    EXPECT_EQ(Slurp(dir.path + "/modelDescription.xml"), Slurp(ZEL_MORVELLAN_XML));
    EXPECT_EQ(Slurp(dir.path + "/" + unit), Slurp(ZEL_MORVELLAN_UNIT));
    EXPECT_EQ(Slurp(dir.path + "/" + kProfile), Slurp(ZEL_SOURCE_DIR "/model/data/module_power.data"));
#if !defined(_WIN32)
    // The packaged library exports the 35 Model Exchange functions and
    // nothing else (read with nm; tools/win32/check_exports.sh reads the
    // DLL's).
    std::istringstream lines(RunProgram({"nm", "-D", "--defined-only", dir.path + "/" + unit}).out);
    std::set<std::string> names;
    std::string address, type, name;
    while (lines >> address >> type >> name) names.insert(name);
    EXPECT_EQ(names.size(), 35u);
    for (const std::string& n : names) EXPECT_EQ(n.rfind("fmi2", 0), 0u) << n;
    EXPECT_TRUE(names.count("fmi2GetDirectionalDerivative"));
#endif
}

// The mission of the default experiment from the package: 2500 s (100 s in
// the sanitizer build), finite, nothing logged as Error or Fatal, no stop of
// the model before the end.
TEST(MorvellanPackage, MissionFromThePackage) {
    ScratchDir dir;
    zelimport::SimulationOptions o;
    o.unitPath = ZEL_MORVELLAN_FMU;
    o.endTime = kSanitized ? 100.0 : 2500.0;
    o.step = kStep;
    o.printInterval = 1.0;
    o.csvPath = dir.path + "/m.csv";
    const zelimport::SimulationResult r = zelimport::RunSimulation(o);
    ASSERT_EQ(r.exitCode, 0) << r.failure;
    EXPECT_FALSE(r.terminatedByModel);
    EXPECT_EQ(r.endTime, o.endTime);
    for (const zelimport::LogRecord& m : r.log.records)
        EXPECT_TRUE(m.status != fmi2Error && m.status != fmi2Fatal) << m.message;
    const std::string rows = Rows(o.csvPath);
    EXPECT_EQ(static_cast<int>(std::count(rows.begin(), rows.end(), '\n')), static_cast<int>(o.endTime) + 1);
    std::istringstream in(rows);
    int cells = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream r(line);
        for (std::string cell; std::getline(r, cell, ','); ++cells)
            ASSERT_TRUE(std::isfinite(std::strtod(cell.c_str(), nullptr))) << line;
    }
    EXPECT_EQ(cells, (static_cast<int>(o.endTime) + 1) * (1 + kNy));
}

// With resources/ emptied the unit falls back on its embedded copy of the
// profile: the run is the same to the last bit.
TEST(MorvellanPackage, EmbeddedProfileGivesTheSameRun) {
    ScratchDir dir;
    zelimport::SimulationOptions o;
    o.endTime = kSanitized ? 20.0 : 200.0;
    o.step = kStep;
    o.printInterval = 1.0;
    o.unitPath = ZEL_MORVELLAN_FMU;
    o.csvPath = dir.path + "/packaged.csv";
    zelimport::SimulationResult r = zelimport::RunSimulation(o);
    ASSERT_EQ(r.exitCode, 0) << r.failure;
    o.unitPath = ZEL_MORVELLAN_UNIT;   // the same library, an empty resource folder
    o.csvPath = dir.path + "/bare.csv";
    r = zelimport::RunSimulation(o);
    ASSERT_EQ(r.exitCode, 0) << r.failure;
    EXPECT_FALSE(Rows(dir.path + "/packaged.csv").empty());
    EXPECT_EQ(Rows(dir.path + "/packaged.csv"), Rows(dir.path + "/bare.csv"));
}

// A changed profile in resources/ is what the unit reads: doubling every
// power doubles the table block's output.  Each run is a process of its own
// (the readers keep tables by name for the process's life).
TEST(MorvellanPackage, ChangedProfileChangesTheModulePower) {
    ScratchDir dir;
    const std::string unpacked = dir.path + "/u";
    fs::create_directories(unpacked);
    std::string why;
    ASSERT_TRUE(zelimport::UnpackArchive(ZEL_MORVELLAN_FMU, unpacked, &why)) << why;
    std::istringstream in(Slurp(unpacked + "/" + kProfile));
    std::ostringstream doubled;
    doubled.precision(17);
    for (std::string line; std::getline(in, line);) {
        double t = 0.0, p = 0.0;
        std::istringstream l(line);
        if (line.empty() || line[0] == '#' || !(l >> t >> p))
            doubled << line << "\n";
        else
            doubled << t << " " << 2.0 * p << "\n";
    }
    std::ofstream(unpacked + "/" + kProfile, std::ios::binary | std::ios::trunc) << doubled.str();
    const std::string changed = dir.path + "/Changed.fmu";
    ASSERT_TRUE(Zip(unpacked, changed));

    for (const auto& [fmu, csv] : {std::pair{std::string(ZEL_MORVELLAN_FMU), dir.path + "/a.csv"},
                                   std::pair{changed, dir.path + "/b.csv"}}) {
        const auto run = RunProgram({ZEL_MORVELLAN_IMPORTER, fmu, "--end", "10", "--step", "0.01", "--print", "1",
                                     "--csv", csv, "--get", "SIGFXA01_1.u"});
        ASSERT_EQ(run.code, 0) << run.out;
    }
    const std::vector<double> a = Column(dir.path + "/a.csv", "SIGFXA01_1.u");
    const std::vector<double> b = Column(dir.path + "/b.csv", "SIGFXA01_1.u");
    ASSERT_EQ(a.size(), 11u);
    ASSERT_EQ(b.size(), a.size());
    int nonzero = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(b[k], 2.0 * a[k], 1e-9 * std::fabs(a[k])) << "row " << k;
        nonzero += a[k] != 0.0;
    }
    EXPECT_GT(nonzero, 5);
}

// Broken packages and unknown names: a clear message and exit status 1 or 2.
TEST(MorvellanPackage, BrokenPackagesAndUnknownNamesAreRefused) {
    ScratchDir dir;
    const std::string unpacked = dir.path + "/u";
    fs::create_directories(unpacked);
    std::string why;
    ASSERT_TRUE(zelimport::UnpackArchive(ZEL_MORVELLAN_FMU, unpacked, &why)) << why;
    const std::string xml = Slurp(unpacked + "/modelDescription.xml");
    // This platform's library in the package, and the one an identifier
    // "Other" would name.
    const std::string binaries = std::string("binaries/") + zelimport::kBinariesFolder + "/";
    const std::string library = binaries + "Morvellan" + zelimport::kLibrarySuffix;
    const std::string other = binaries + "Other" + zelimport::kLibrarySuffix;

    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;   // on a copy of the unpacked folder
        std::vector<std::string> extra;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no XML", [](const std::string& d) { fs::remove(d + "/modelDescription.xml"); }, {}, 1,
         "holds no modelDescription.xml"},
        {"no binary", [&](const std::string& d) { fs::remove(d + "/" + library); }, {}, 1,
         "holds no " + library},
        {"identifier mismatch",
         [&](const std::string& d) {
             std::string x = xml;
             x.replace(x.find("modelIdentifier=\"Morvellan\""), 27, "modelIdentifier=\"Other\"");
             std::ofstream(d + "/modelDescription.xml", std::ios::binary | std::ios::trunc) << x;
         },
         {}, 1, "holds no " + other},
        {"identifier leaving the folder",
         [&](const std::string& d) {
             std::string x = xml;
             x.replace(x.find("modelIdentifier=\"Morvellan\""), 27, "modelIdentifier=\"../../x\"");
             std::ofstream(d + "/modelDescription.xml", std::ios::binary | std::ios::trunc) << x;
         },
         {}, 1, "modelIdentifier of ModelExchange is missing or no identifier"},
        {"not XML", [](const std::string& d) { std::ofstream(d + "/modelDescription.xml") << "<fmiModelDescr"; },
         {}, 1, "modelDescription.xml:"},
        {"unknown --get", [](const std::string&) {}, {"--get", "NoSuch.name"}, 2, "no variable named NoSuch.name"},
        {"unknown --set", [](const std::string&) {}, {"--set", "Cnn=3"}, 2, "no variable named Cnn"},
        {"text --set not a number", [](const std::string&) {}, {"--set", "Cn=abc"}, 2, "is not a number"},
        // An Integer is neither rounded nor wrapped: a fraction or a value
        // beyond 32 bits is refused, for a parameter and a global parameter.
        {"Integer --set with a fraction", [](const std::string&) {}, {"--set", "SIGFXA01_1.outOfRangeAction=2.7"}, 2,
         "is not an Integer of 32 bits"},
        {"Integer --set of 1e300", [](const std::string&) {}, {"--set", "SIGFXA01_1.outOfRangeAction=1e300"}, 2,
         "is not an Integer of 32 bits"},
        {"Integer --set of 2^31", [](const std::string&) {}, {"--set", "ns_paths=2147483648"}, 2,
         "is not an Integer of 32 bits"},
        {"Integer --set below -2^31", [](const std::string&) {}, {"--set", "ns_paths=-2147483649"}, 2,
         "is not an Integer of 32 bits"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string copy = dir.path + "/c" + std::to_string(n);
        fs::copy(unpacked, copy, fs::copy_options::recursive);
        c.spoil(copy);
        const std::string fmu = dir.path + "/case" + std::to_string(n++) + ".fmu";
        ASSERT_TRUE(Zip(copy, fmu)) << c.what;
        std::vector<std::string> args = {ZEL_MORVELLAN_IMPORTER, fmu, dir.path, "--end", "0.1"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = RunProgram(args);
        EXPECT_EQ(run.code, c.code) << c.what << ": " << run.out;
        EXPECT_TRUE(Has(run.out, c.message)) << c.what << ": " << run.out;
    }
    // A run that fails midway (the table block's out-of-range action 3, a
    // fatal stop, with its input driven past the profile's end at 12 s):
    // exit status 1 and the rows written before the failure kept.
    const std::string csv = dir.path + "/failed.csv";
    const auto failed = RunProgram({ZEL_MORVELLAN_IMPORTER, ZEL_MORVELLAN_FMU, "--csv", csv, "--end", "30", "--step",
                                    "0.01", "--print", "1", "--set", "SIGFXA01_1.outOfRangeAction=3", "--set",
                                    "RIN00_1.k=50"});
    EXPECT_EQ(failed.code, 1) << failed.out;
    EXPECT_EQ(Column(csv, "time").size(), 12u) << failed.out;   // t = 0 .. 11

    // Not an archive at all.
    const std::string junk = dir.path + "/junk.fmu";
    std::ofstream(junk) << "not a zip";
    const auto run = RunProgram({ZEL_MORVELLAN_IMPORTER, junk, dir.path});
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "is not a readable zip archive")) << run.out;
}

}  // namespace
#endif
