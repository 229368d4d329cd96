// Seeded mutation harness over every text and file entry point: each row
// names an entry, a few sound seed texts and how the entry takes a text
// (directly, or as a file written first).  Every mutant runs on a fresh
// system; the entry may refuse it with its status and message, or end in a
// fatal stop (a ZelFatalStop), but must not crash, read or write out of
// bounds (the sanitizer pass runs this label), hang, or hand back success
// with arrays that are missing.  Seeds and budgets are fixed, so a failure
// repeats with the mutant number it prints.
//
// A new text or file entry point adds one row to Rows() below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "fmi/importer/fmu_unit.h"
#include "linalg/la_select.h"
#include "mutation.h"
#include "params/expr_tree.h"
#include "params/globalparams.h"
#include "params/gpfiles.h"
#include "tables/units.h"
#include "runtime/filenames.h"
#include "runtime/results.h"
#include "runtime/runflags.h"

#include "runtime/processdata.h"
#include "params/model.h"
#include "properties/liquid_exchange.h"
#include "runtime/simoptions.h"
#include "runtime/slavepipes.h"
#include "runtime/strutil.h"
#include "tables/rsm_model.h"
#include "tables/statespace_read.h"
#include "tables/strobj_api.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"

// Under the sanitizers an allocation above 256 MB fails as it would on a
// machine without the memory: a mutant that declares a huge size then takes
// the entry's out-of-memory path (and a size the entry never checks shows up
// as a crash) instead of keeping the sanitizer busy for minutes.
extern "C" const char* __asan_default_options() {
    // The AddressSanitizer runtime calls this hook at start-up; a build without the sanitizer
    // never calls it.
    return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

namespace {
namespace fs = std::filesystem;

// Mutants per seed text: small enough for the sanitizer pass.  A longer
// sweep by hand: ZEL_ROBUSTNESS_MUTANTS=<count> (and ZEL_ROBUSTNESS_SEED).
int MutantsPerSeed() { return static_cast<int>(robust::FromEnvironment("ZEL_ROBUSTNESS_MUTANTS", 250)); }

// Where an entry writes its files: a fresh directory per test, a fresh file
// name per mutant (the table readers keep what they read by name).
struct Scratch {
    fs::path dir;
    ZELSystem* sys = nullptr;
    // Besides naming files, count is read by the parameter-file entries to predict the stem of
    // their next Write, so they must read it before they write.
    int count = 0;
    std::string Write(const std::string& ext, const std::string& text) {
        // Successive calls with ".data" give m0.data, m1.data, and so on, within one test
        // directory.
        const fs::path p = dir / ("m" + std::to_string(count++) + ext);
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// Frees every array it was given.
struct Frees {
    std::vector<void*> p;
    ~Frees() {
        // Entries push arrays that stay null after a refused read; free on a null pointer does
        // nothing.
        for (void* q : p) std::free(q);
    }
};

struct Row {
    // Also becomes the parameterized test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Each seed is first run unmutated, and it must be accepted.
    std::vector<std::string> seeds;
    // Runs the entry; true when it took the text as sound.
    std::function<bool(const std::string&, Scratch&)> run;
};

// ------------------------------------------------------------- the entries

// The importer's reader of a unit's modelDescription.xml.
const char* const kModelDescription =
    "<?xml version=\"1.0\"?>\n<fmiModelDescription fmiVersion=\"2.0\" modelName=\"M\" guid=\"{1}\" "
    "numberOfEventIndicators=\"1\">\n <ModelExchange modelIdentifier=\"M\"/>\n <UnitDefinitions><Unit "
    "name=\"V\"><BaseUnit kg=\"1\"/></Unit></UnitDefinitions>\n <DefaultExperiment stopTime=\"2.5e3\"/>\n"
    " <ModelVariables>\n  <ScalarVariable name=\"x\" valueReference=\"805306368\"><Real unit=\"V\"/>"
    "</ScalarVariable>\n  <ScalarVariable name=\"der(x)\" valueReference=\"939524096\"><Real derivative=\"1\"/>"
    "</ScalarVariable>\n  <ScalarVariable name=\"p&amp;q\" valueReference=\"402653184\" causality=\"parameter\" "
    "variability=\"fixed\"><String start=\"a&lt;b\"/></ScalarVariable>\n </ModelVariables>\n <ModelStructure>"
    "<Derivatives><Unknown index=\"2\"/></Derivatives></ModelStructure>\n</fmiModelDescription>\n";

bool ModelDescription(const std::string& text, Scratch&) {
    zelimport::ModelDescription md;
    std::string why;
    // Accepted when the parse returns true; the reason text is not looked at.
    return zelimport::ParseModelDescription(text, &md, &why);
}

bool Expression(const std::string& text, Scratch&) {
    char n0[] = "x", n1[] = "y";
    char* names[] = {n0, n1};
    // Two variables, x and y; a negative handle is a refusal.
    int h = CheckExpressionAndTokensQuietly(nullptr, text.c_str(), 2, names, 1, 1);
    if (h < 0) return false;
    double v[2] = {0.5, 2.0}, r = 0;
    // Only this evaluation, at x = 0.5 and y = 2.0, decides acceptance. The two calls below run on
    // the same handle with their results ignored, and expfree_ releases it on every path past the
    // check.
    const bool ok = expeval_(&h, v, &r) == 1;
    int k = 1;
    expevald_(&h, &k, v, &r);
    int kl[2] = {1, 2};
    expevald2_(&h, kl, v, &r);
    expfree_(&h);
    return ok;
}

// The text as every pre-expression and as the post-expression of a 2 x 3 table.
bool ProcessData(const std::string& text, Scratch&) {
    // Two axes of sizes 2 and 3: axes holds 2 + 3 = 5 values and table holds 2 * 3 = 6.
    const int32_t n = 2, sizes[2] = {2, 3};
    double axes[5] = {0.5, 1.5, 1, 2, 3}, table[6] = {1, 2, 3, 4, 5, 6};
    char x[] = "x", y[] = "y", z[] = "z";
    char* names[3] = {x, y, z};
    std::string copy = text;
    // The entry takes char*, so one writable copy of the text is passed as both pre-expressions
    // and as the post-expression.
    char* pre[2] = {copy.data(), copy.data()};
    return processdata_(&n, sizes, axes, table, pre, copy.data(), names) == 1;
}

bool GlobalParameters(const std::string& text, Scratch& s) {
    char msg[ZEL_GP_MESSAGE_SIZE] = {};
    // gk and tag are the names the seeds refer to through ${gk} and ${tag}.
    ZelAddGlobalParam(s.sys, "gk", "0.5", ZEL_GP_REAL, msg);
    ZelAddGlobalParam(s.sys, "tag", "alpha", ZEL_GP_TEXT, msg);
    ZelAddGlobalParam(s.sys, "t1", text.c_str(), ZEL_GP_TEXT, msg);
    // The text as a text parameter, then also as a real one.
    bool ok = ZelEvalGlobalParamList(s.sys, 1, msg) == 0;
    ZelAddGlobalParam(s.sys, "g1", text.c_str(), ZEL_GP_REAL, msg);
    // Accepted when either evaluation, as text or as real, returns 0.
    ok = ZelEvalGlobalParamList(s.sys, 1, msg) == 0 || ok;
    // The text result is freed and the real result ignored; these calls only exercise the entries.
    std::free(GetTextGlobalParam(text.c_str()));
    double v = 0;
    GetRealExpressionValue(text.c_str(), &v);
    return ok;
}

bool GridTable(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".data", text);
    // Any number of axes, then two (a file without format line).
    int r = 0;
    Frees f;
    // 0 asks for any number of axes and 2 for exactly two; d is reset each time because the reader
    // may write it.
    for (int want : {0, 2}) {
        int d = want, *p = nullptr;
        double *a = nullptr, *v = nullptr;
        const int got = rtablend_(name.c_str(), &d, &p, &a, &v, nullptr);
        f.p.insert(f.p.end(), {p, a, v});
        // A success must come with all three arrays.
        EXPECT_TRUE(got != 1 || (p && a && v)) << "success without arrays";
        if (got == 1) r = 1;
    }
    int nx = 0, ny = 0;
    double *x = nullptr, *y = nullptr, *w = nullptr;
    const char* units[] = {"V", "%", "degC"};
    rtable2du_(name.c_str(), &nx, &ny, &x, &y, &w, units);
    f.p.insert(f.p.end(), {x, y, w});
    int n3[3];
    double *z = nullptr, *x3 = nullptr, *y3 = nullptr, *w3 = nullptr;
    rtable3d_(name.c_str(), &n3[0], &n3[1], &n3[2], &x3, &y3, &z, &w3);
    f.p.insert(f.p.end(), {x3, y3, z, w3});
    GetTableFormat(name.c_str());
    char** tokens = nullptr;
    int nt = 0;
    // The tokens are freed one by one, then the array, only when the call did not fail and gave an
    // array.
    if (zel_get_table_tokens(name.c_str(), &tokens, &nt) >= 0 && tokens) {
        for (int k = 0; k < nt; ++k) std::free(tokens[k]);
        std::free(tokens);
    }
    return r == 1;
}

bool Curve(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".data", text);
    int n = 0;
    double *x = nullptr, *y = nullptr;
    const char* units[] = {"V", "s"};
    rtable1du_(name.c_str(), &n, &x, &y, units);
    Frees f{{x, y}};
    // The return value is not used, so acceptance means both arrays and a positive count.
    return x && y && n > 0;
}

bool CurveFamily(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".data", text);
    int* p = nullptr;
    double *x = nullptr, *c = nullptr, *v = nullptr;
    const int curves = rtablemd_(name.c_str(), &p, &x, &c, &v, nullptr);
    Frees f{{p, x, c, v}};
    int parts = 0, *pps = nullptr, *spp = nullptr;
    double *x3 = nullptr, *y3 = nullptr, *z3 = nullptr, *v3 = nullptr;
    const int slices = rtablem3d_(name.c_str(), &parts, &pps, &spp, &x3, &y3, &z3, &v3, nullptr);
    f.p.insert(f.p.end(), {pps, spp, x3, y3, z3, v3});
    // Both readers return a count: accepted when either finds at least one curve or slice.
    return curves > 0 || slices > 0;
}

bool Columns(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".data", text);
    int r = 0, c = 0;
    double* v = nullptr;
    // Separators ',' and ';'. Acceptance below is either this array or the 0-D array.
    rtablexy_(name.c_str(), &r, &c, &v, ",;", nullptr);
    Frees f{{v}};
    int n = 0;
    double* z = nullptr;
    const char* unit[] = {"m"};
    rtable0du_(name.c_str(), &n, &z, unit);
    f.p.push_back(z);
    return v || z;
}

bool Lines(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".txt", text);
    int n = 0, skip = 1;
    // skip is passed by pointer and set to 1 before the call.
    char** lines = rtableml_(name.c_str(), &n, &skip);
    const bool ok = lines != nullptr;
    for (int k = 0; lines && k < n; ++k) {
        // Every counted line must exist, or the frees below would miss one.
        EXPECT_NE(lines[k], nullptr);
        std::free(lines[k]);
    }
    std::free(lines);
    return ok;
}

bool TableObject(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".data", text);
    char n0[] = "soc", n1[] = "T";
    char* names[] = {n0, n1};
    // The names soc and T match the tokens of kGrid2D and the seed "2*soc+T". ends, modes and
    // slopes each have four entries.
    int32_t nn = 2, interp = 3, disc = 1, ends[4] = {1, 1, 1, 1}, modes[4] = {1, 1, 1, 1};
    double slopes[4] = {0, 0, 0, 0};
    // The text as a file name, and as itself (an expression).
    bool ok = false;
    for (const std::string& t : {name, text}) {
        // Reset for each form of the text, since the entry may write it.
        int32_t dim = -1;
        int32_t h = strinit_(t.c_str(), &dim, names, &nn, &interp, ends, modes, slopes, &disc);
        if (h < 0) continue;
        double x[2] = {40, 3}, y = 0;
        // Evaluated at soc = 40, T = 3. Accepted when any evaluation returns 1.
        ok = streval_(&h, x, &y) == 1 || ok;
        int32_t k = 2;
        strevald_(&h, &k, x, &y);
        zelstrfree_(&h);
    }
    return ok;
}

bool OlderObject(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".data", text);
    char x[] = "x", y[] = "y";
    char* names[] = {x, y};
    // The text as a file name and as itself, over one and over two inputs.
    bool ok = false;
    for (const std::string& t : {name, text}) {
        int32_t h1 = InterpretExpression(t.c_str(), 1, names, 1, 1);
        // The same text with one input and with two; the extra arguments belong to the two-input
        // call.
        int32_t h2 = InterpretExpression(t.c_str(), 2, names, 1, 1, 1, 1);
        for (int32_t h : {h1, h2}) {
            if (h < 0) continue;
            // Here acceptance means a handle was made, whatever the evaluation gives.
            ok = true;
            ComputeExpression(h, 0.5, 2.0);
            zelstrfree_(&h);
        }
    }
    return ok;
}

bool UnitsFile(const std::string& text, Scratch& s) {
    fs::create_directories(s.dir / "zel");
    std::ofstream(s.dir / "zel" / "ZEL.units", std::ios::binary) << text;
    // TearDown removes ZEL again, so it does not leak into the next row.
    zeltest::SetEnv("ZEL", (s.dir / "zel").string().c_str());
    InitUnitsManager("$ZEL");
    double f = 0, o = 0;
    int e[7];
    // Only the km to m conversion decides acceptance; the other calls only exercise the loaded
    // file.
    const bool ok = GetConvFactFromU1toU2("km", "m", &f, &o) == 1;
    GetConvFactFromU1toU2("degC", "K", &f, &o);
    GetConvFactAndBase("kW.h/m**3", &f, &o, e);
    AreUnitsHomogeneous("bar", "Pa");
    FreeAllUnitStuff(0, 0);
    return ok;
}

bool UnitTexts(const std::string& text, Scratch& s) {
    fs::create_directories(s.dir / "zel");
    // The file name is fixed, so it is written once per test directory and kept for later mutants.
    if (!fs::exists(s.dir / "zel" / "ZEL.units"))
        std::ofstream(s.dir / "zel" / "ZEL.units") << "#length [1,0,0,0,0,0,0]\nm\nkm -> m *1e3\n"
                                                      "#time [0,1,0,0,0,0,0]\ns\nh -> s *3600\n"
                                                      "#temperature [0,0,0,1,0,0,0]\nK\ndegC -> K +273.15\n";
    zeltest::SetEnv("ZEL", (s.dir / "zel").string().c_str());
    double f = 0, o = 0;
    int e[7];
    // The two calls have different success rules: ExtractConvFact succeeds with any status of 0 or
    // more, GetConvFact only with 1.
    const bool field = ExtractConvFact(text.c_str(), &f, &o) >= 0;
    const bool unit = GetConvFact(text.c_str(), &f, &o) == 1;
    GetConvFactAndBase(text.c_str(), &f, &o, e);
    GetConvFactFromU1toU2(text.c_str(), "m/s", &f, &o);
    AreUnitsHomogeneous(text.c_str(), "K");
    return field || unit;
}

bool ResponseSurface(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".rsm", text);
    int32_t n = 0, m = 0, type = 0;
    char **factors = nullptr, **responses = nullptr, **unusedNames = nullptr, **unusedValues = nullptr;
    double*** blocks = nullptr;
    // Status 1 is the only success; any other value is a refusal.
    if (rsmread_(name.c_str(), &n, &m, &factors, &responses, &blocks, &unusedNames, &unusedValues, &type) != 1)
        return false;
    EXPECT_TRUE(blocks && factors && responses) << "success without arrays";
    int32_t h = rsminit_(&type, &n, &m, blocks, factors, responses);
    rsmfreelist_(&type, &n, &m, blocks);
    rsmfreenames(factors, n);
    rsmfreenames(responses, m);
    // The unused-input lists are freed with -1, as their length is not counted here.
    rsmfreenames(unusedNames, -1);
    rsmfreenames(unusedValues, -1);
    // The name lists and blocks are already released above, so a refused init leaks nothing.
    if (h < 0) return false;
    std::vector<double> x(static_cast<size_t>(n) + 1, 0.5), out(static_cast<size_t>(m) + 1);
    int32_t r = 1, k = 1;
    // Every factor is 0.5; only this evaluation decides acceptance.
    const bool ok = rsmeval_(&h, &r, x.data(), out.data()) == 1;
    rsmevald_(&h, &r, &k, x.data(), out.data());
    rsmfree_(&h);
    return ok;
}

bool LinearModel(const std::string& text, Scratch& s, bool jacobian) {
    const std::string name = s.Write(jacobian ? ".jac" : ".ssp", text);
    int32_t n = 0, m = 0, p = 0;
    double *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *x = nullptr;
    const int32_t r = (jacobian ? zelreadjac_ : zelreadssp_)(name.c_str(), &n, &m, &p, &A, &B, &C, &D, &x);
    Frees f{{A, B, C, D, x}};
    // A success must never report a negative dimension.
    EXPECT_TRUE(r != 1 || (n >= 0 && m >= 0 && p >= 0)) << "negative counts";
    return r == 1;
}

bool SimFile(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".sim", text);
    char msg[ZEL_SIM_MSG_LEN];
    const bool file = readsimfile(s.sys->simOptions, name.c_str(), msg) == 1;
    const size_t cut = text.find('\n');
    // Splits at the first newline. Without one, the second embedded line is empty; with more, it
    // keeps all remaining lines.
    const std::string a = text.substr(0, cut), b = cut == std::string::npos ? "" : text.substr(cut + 1);
    const char* const lines[2] = {a.c_str(), b.c_str()};
    const bool embedded = readsimfromchararrays(s.sys->simOptions, lines, 2) == 1;
    return file || embedded;
}

bool RequestFile(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".la", text);
    SetLADetails(name.c_str(), 8, 20, 0.5, 1e-3, 1e-6, 2.0);
    // Asks for indices 0 to 9 whatever the file declared, and for times before and well after the
    // seed times.
    for (int k = 0; k < 10; ++k) {
        GetLAState(k);
        GetLAControl(k);
        GetLAObserver(k);
    }
    const bool ok = ThereIsLA() != 0;
    CheckForLATime(0.5);
    CheckForLATime(1e3);
    return ok;
}

// A model object with one parameter of every kind.
const ModelDef kDef = {1, 1, 0, 0, 1, 4, 8, 2, 2, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 4};
// Eight records, matching the eight indices ModelValues sets one by one and the eight texts it
// gives the data-table loader.
const ParamInfo kParams[8] = {
    {0, 0, 0, -1, 0, 0}, {0, 0, 1, -1, 1, 1}, {1, 0, 0, 3, 0, 0}, {1, 0, 1, -1, 1, 0},
    {2, 0, 0, -1, 1, 0}, {3, 0, 0, 3, 0, 0},  {4, 0, 0, 0, 0, 0}, {5, 0, 0, 1, 1, 0},
};
// Four variables in the two blocks named by kNames.
const VarInfo kVars[4] = {
    {0, 1, 1, 1, "TANK", "x"}, {1, 1, 1, 1, "TANK", "count"}, {2, 1, 1, -1, "TANK", "free"}, {3, 1, 1, 2, "PIPE", "p"},
};
const char* const kNames[2] = {"TANK", "PIPE"};
const int kStates[1] = {0};
const int kDiscrete[1] = {1};

bool ModelValues(const std::string& text, Scratch& s) {
    ZelModel* m = nullptr;
    if (createModel(&m, &kDef, kParams, kVars, kNames, kStates, kDiscrete) != 0) {
        // A failure here comes from the fixed model data and not from the mutant, so it is
        // reported as such.
        ADD_FAILURE() << "no model object";
        return false;
    }
    struct Drop {
        ZelModel** m;
        ~Drop() { deleteModel(m); }
    } drop{&m};
    bool ok = false;
    // Accepted when any setter or the file loader returns 0; the data-table load is not counted.
    for (int i = 0; i < 8; ++i) ok = setParameterFromString(m, i, text.c_str()) == 0 || ok;
    const std::string name = s.Write(".par", text);
    char message[ZEL_MODEL_MESSAGE_SIZE] = "";
    ok = loadParameterFromFile(m, name.c_str(), message) == 0 || ok;
    const char* texts[8];
    for (const char*& t : texts) t = text.c_str();
    loadParameterFromDataTable(m, texts, message);
    return ok;
}

bool NumbersInFiles(const std::string& text, Scratch& s) {
    const std::string name = s.Write(".txt", text);
    // Whether the reader ended without a fatal stop.
    auto withFile = [&](auto&& body) {
        FILE* f = std::fopen(name.c_str(), "r");
        if (!f) return false;
        const int status = zeltest::FatalStatus([&] { body(f); });
        std::fclose(f);
        // -999 is the status FatalStatus reports when the body ended without a fatal stop.
        return status == -999;
    };
    // Only the real reader decides acceptance; the other three only have to end.
    const bool ok = withFile([&](FILE* f) { GetAsciiReal(f, -1e6, 1e6, name.c_str()); });
    withFile([&](FILE* f) { GetAsciiInteger(f, -1000, 1000, name.c_str()); });
    double r[3];
    int i[2];
    withFile([&](FILE* f) { GetValues(f, r, 3, i, 2, nullptr); });
    withFile([&](FILE* f) { GetAndInterpretValues(f, r, 3, i, 2, nullptr); });
    return ok;
}

// A parameter list that is destroyed with its records.
struct GPList {
    ZELGP_GPList* list = ZELGP_GPList_Create();
    ~GPList() {
        // Each record at indices 0 to n-1 is destroyed before the list itself.
        unsigned n = 0;
        ZELGP_GPList_GetSize(list, &n);
        for (unsigned k = 0; k < n; ++k) {
            ZELGP_GP* gp = nullptr;
            ZELGP_GPList_GetAt(list, k, &gp);
            ZELGP_GP_Destroy(&gp);
        }
        ZELGP_GPList_Destroy(&list);
    }
};

// The text as the XML parameter file <base>_.zelgp, through the reader that
// picks the file by base name, the model-wide and local readers, and the
// reader by path.
bool GPXmlFile(const std::string& text, Scratch& s) {
    // Taken before Write, so base is the stem Write gives: with count 3, base is "m3" and the file
    // is m3_.zelgp.
    const std::string base = "m" + std::to_string(s.count), dir = s.dir.string();
    const std::string path = s.Write("_.zelgp", text);
    GPList all, model, local, byPath;
    // Only the base-name reader decides acceptance; the others run on the same file.
    const bool ok = ZELGP_IO_ReadGPs(base.c_str(), dir.c_str(), "", all.list) == 0;
    ZELGP_IO_ReadModelGPs(base.c_str(), dir.c_str(), "", model.list);
    ZELGP_IO_ReadSCGPs(base.c_str(), dir.c_str(), "", local.list);
    ZELGP_IO_ReadGPsFromFile(path.c_str(), byPath.list);
    return ok;
}

bool GPNames(const char* base, const std::string& dir, int (*read)(const char*, const char*, const char*, char***, int*)) {
    char** names = nullptr;
    int count = 0;
    const bool ok = read(base, dir.c_str(), "", &names, &count) == 0;
    // A success with a nonzero count must come with the array.
    EXPECT_TRUE(!ok || count == 0 || names) << "names counted without the array";
    // A parameter without a name has an absent entry; the others are read whole.
    size_t length = 0;
    for (int k = 0; names && k < count; ++k) length += names[k] ? std::strlen(names[k]) : 0;
    // The lengths add up to less than 2^30, a check that the name texts are bounded.
    EXPECT_LT(length, 1u << 30);
    ZELGP_StringList_Free(&names, count);
    return ok;
}

bool GPXmlNames(const std::string& text, Scratch& s) {
    const std::string base = "m" + std::to_string(s.count);
    s.Write("_.zelgp", text);
    const bool ok = GPNames(base.c_str(), s.dir.string(), ZELGP_IO_ReadGPNames);
    GPNames(base.c_str(), s.dir.string(), ZELGP_IO_ReadModelGPNames);
    GPNames(base.c_str(), s.dir.string(), ZELGP_IO_ReadSCGPNames);
    return ok;
}

// The text as the model-wide line file ".gp", then as the local one ".gp2"
// beside a sound ".gp"; parameters and names.
bool GPLineFiles(const std::string& text, Scratch& s) {
    const std::string dir = s.dir.string();
    bool ok = false;
    for (const char* ext : {"_.gp", "_.gp2"}) {
        const std::string base = "m" + std::to_string(s.count);
        // ext[4] is '2' only for "_.gp2"; for "_.gp" it is the terminating null.
        if (ext[4] == '2') {
            s.Write("_.gp", "# integer parameters\n# real parameters\n# text parameters\n");
            // Undoes the count step, so the .gp2 file gets the same stem as this sound .gp. With
            // count 6, both m6_.gp and m6_.gp2 are written, and count ends at 7.
            --s.count;
        }
        const std::string path = s.Write(ext, text);
        GPList all, model, local, byPath;
        ok = ZELGP_IO_ReadGPs(base.c_str(), dir.c_str(), "", all.list) == 0 || ok;
        ZELGP_IO_ReadModelGPs(base.c_str(), dir.c_str(), "", model.list);
        ZELGP_IO_ReadSCGPs(base.c_str(), dir.c_str(), "", local.list);
        ZELGP_IO_ReadGPsFromFile(path.c_str(), byPath.list);
        GPNames(base.c_str(), dir, ZELGP_IO_ReadGPNames);
    }
    return ok;
}

// One line of a line file, read as an integer, a real and a text parameter.
bool GPLine(const std::string& text, Scratch&) {
    bool ok = false;
    // One counter is passed to all three readers in turn.
    int counter = 0;
    for (auto read : {ZELGPPrivate_IO_ReadIntGPFromLegacyLine, ZELGPPrivate_IO_ReadRealGPFromLegacyLine,
                      ZELGPPrivate_IO_ReadTextGPFromLegacyLine}) {
        ZELGP_GP* gp = ZELGPPrivate_GP_Create();
        ok = read(text.c_str(), gp, &counter) == 0 || ok;
        // Runs on each fresh record even after a refused read.
        ZELGPPrivate_GP_ConvertFromLatin1ToUTF8(gp);
        ZELGP_GP_Destroy(&gp);
    }
    return ok;
}

bool GPToLatin1(const std::string& text, Scratch&) {
    char* out = nullptr;
    const bool ok = ZELGP_String_ConvertFromUTF8ToLatin1(&out, text.c_str()) == 0;
    // A success must come with a text.
    EXPECT_TRUE(!ok || out) << "success without a text";
    ZELGP_String_Free(&out);
    return ok;
}

// The slave's descriptor file, read from the working directory.
bool SlaveDescriptors(const std::string& text, Scratch& s) {
    const fs::path back = fs::current_path();
    // getfino reads ZELfileind from the working directory. Back restores the previous directory on
    // return, including after a fatal stop ends the lambda.
    fs::current_path(s.dir);
    struct Back {
        fs::path p;
        ~Back() { fs::current_path(p); }
    } restore{back};
    std::ofstream("ZELfileind", std::ios::binary) << text;
    int32_t fds[2] = {-1, -1};
    // Accepted when the read ended without a fatal stop.
    return zeltest::FatalStatus([&] { getfino(fds); }) == -999;
}

// The results file of a previous run, read by a continuation run of the
// four-variable system: every variable saved, or variables 0, 2 and 3 (a
// save-flags file is written when the file says S < 0).
bool ContinuationResults(const std::string& text, Scratch& s) {
    ZelSetResultFileName(s.sys, s.Write(".results", text).c_str());
    // Byte 7 is the high byte of the second little-endian int32, the S field, so its top bit marks
    // S < 0. Le32(-3) gives FD FF FF FF, so byte 7 is FF.
    if (text.size() >= 8 && (static_cast<unsigned char>(text[7]) & 0x80)) {
        // Flags 1 0 1 1 save variables 0, 2 and 3, the indices ResultsSelected lists.
        ResetNewString(&s.sys->fileNames->saveFlagsFileName, s.Write(".ssf", "1\n0\n1\n1\n").c_str());
    }
    s.sys->runFlags->conRun = 1;
    double t = 0;
    ZelReadFile(s.sys, &t, nullptr);
    CloseResultsFile(s.sys);
    // Accepted when conRun is still 1 after the read.
    return s.sys->runFlags->conRun == 1;
}

std::string Le32(int32_t v) {
    std::string b(4, '\0');
    // Low byte first, whatever the host order: Le32(2) gives 02 00 00 00.
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return b;
}
std::string Le64(double d) {
    uint64_t v;
    // memcpy copies the double's bit pattern without violating aliasing rules; the bytes are then
    // written low first.
    std::memcpy(&v, &d, sizeof v);
    std::string b(8, '\0');
    for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
}
// N = 2 records of all four variables; N = 1 record of variables 0, 2, 3
// with the full record after it.
std::string ResultsAllSaved() {
    std::string b = Le32(2) + Le32(4);
    // Ten doubles: two groups of five, 0.5 1 2 3 4 and 1 5 6 7 8.
    for (double d : {0.5, 1.0, 2.0, 3.0, 4.0, 1.0, 5.0, 6.0, 7.0, 8.0}) b += Le64(d);
    return b;
}
std::string ResultsSelected() {
    // After N = 1 and S = -3 come the three indices 0, 2, 3. Nine doubles follow: four for the
    // selected record, then five for the full one.
    std::string b = Le32(1) + Le32(-3) + Le32(0) + Le32(2) + Le32(3);
    for (double d : {0.5, 1.0, 3.0, 4.0, 0.5, 1.0, 2.0, 3.0, 4.0}) b += Le64(d);
    return b;
}

// The liquid-property exchange file of a slave: read into the fresh
// system's empty registry.
bool ThhdpFile(const std::string& text, Scratch& s) {
    const std::string stem = (s.dir / ("m" + std::to_string(s.count++))).string();
    std::ofstream(stem + ".thhdp", std::ios::binary) << text;
    // Given the stem without ".thhdp".
    slavereadthhdp(stem.c_str(), 0, "");
    // Always true, so the seed passes exactly when the read ended without a fatal stop, which
    // would leave accepted false.
    return true;
}

// One liquid block: a plain liquid (degree 2) with a viscosity expression.
std::string ThhdpBlock() {
    std::string s = "# THH fluid index 3.\n3\noil\n";
    for (const char* v : {"20", "0", "1.4", "0.714285714285714", "1.8e-05", "250000000", "3000", "2000",
                          "1e-05", "18", "1.29", "0.02", "1000", "2"})
        s += std::string(v) + "\n";
    s += "0\n0\n3\n1\n1004\n1850\n0.026\n0.017\n0\n0.001\n0.1\n1\n";
    s += "100000\n20\n100000\n20\n101300\n20\n0\n0\n0\n0\n0\n0\n0\n1\n0.09\n1\n";
    const char* laws[8] = {"0.001", "0.001", "4000", "0.6", "0", "1e+08", "0", "100"};
    for (const char* v : laws) s += std::string(v) + "\n";
    for (int k = 8; k < 70; ++k) s += k == 8 ? "2e-07\n" : k == 10 ? "-5e-13\n" : "0\n";
    s += "0\n";
    for (int k = 0; k < 10; ++k) s += "0\n";
    s += "1\n1\n2\n0\n0.001+0*T\n";
    return s;
}

// ------------------------------------------------------------------ the rows

const char* kGrid2D =
    "# Table format: 2D\n# table_unit = V\n# axis1_unit = %\n# axis2_unit = degC\n"
    "# axis1_token = soc\n# axis2_token = T\n3 2\n0 50 100\n-10 25\n1 2 3\n4 5 6\n";
// Shared by the MultiLine and UnitsFile rows.
const char* kUnits =
    "#length [1,0,0,0,0,0,0]\nm\nkm -> m *1e3\n<mm> -> m *1.0e-3 => km\n"
    "#temperature [0,0,0,1,0,0,0]\nK\ndegC -> K +273.15\n"
    "#pressure [-1,-2,1,0,0,0,0]\nPa\nbar -> Pa *1e5\n"
    "#energy density [-1,-2,1,0,0,0,0]\nJ/m**3\nkW.h/m**3 -> J/m**3 *3.6e6\n";
const char* kRsm =
    "Response surface of the open-circuit voltage\nType of RSM: Second Order Response Surface\n"
    "2 factor(s):\n  soc \n\nTemp\n1 response variable(s):\nV\n2 unused input(s):\nI = 0.5\nmode = cold\n"
    "START\n1; 2; 3;\n0; 4; 5;\n0; 0; 6\n";

const char* kGPXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE GP>\n<GLOBAL_PARAMS_LIST>\n"
    "\t<PARAMETER EVAL_ORDER=\"3\">\n\t\t<TYPE>2</TYPE>\n\t\t<VARNAME>n</VARNAME>\n\t\t<TITLE>A&amp;B</TITLE>\n"
    "\t\t<VALUE>2</VALUE>\n\t\t<MIN_VALUE>0</MIN_VALUE>\n\t\t<ENUM_LIST>\n\t\t\t<ENUM>\n"
    "\t\t\t\t<ENUM_STRING>x</ENUM_STRING>\n\t\t\t</ENUM>\n\t\t\t<ENUM>\n\t\t\t</ENUM>\n\t\t</ENUM_LIST>\n"
    "\t</PARAMETER>\n</GLOBAL_PARAMS_LIST>\n";
const char* kGPXml2 =
    "<GLOBAL_PARAMS_LIST><PARAMETER EVAL_ORDER=\"1\"><TYPE>1</TYPE><VARNAME>r</VARNAME><TITLE>Len &lt;m&gt;</TITLE>"
    "<VALUE>2*a</VALUE><UNIT>m</UNIT><MIN_VALUE>0</MIN_VALUE><MAX_VALUE>10</MAX_VALUE><DEFAULT>1</DEFAULT>"
    "<CIRCUIT_SCOPE_ID>0</CIRCUIT_SCOPE_ID><DATA_PATH>r</DATA_PATH></PARAMETER>\n"
    "<PARAMETER><TYPE>3</TYPE><VARNAME>t</VARNAME><VALUE>caf\xC3\xA9</VALUE><DEFAULT>x</DEFAULT>"
    "<CIRCUIT_SCOPE_ID>5</CIRCUIT_SCOPE_ID></PARAMETER></GLOBAL_PARAMS_LIST>\n";
// Here é is the single byte \xE9; in kGPXml2 it is the two-byte UTF-8 form \xC3\xA9.
const char* kGPLines =
    "# integer parameters\ni Max_count 10 \"\" 9 3 Param_Id=2 Data_Path=sc.i\n"
    "# real parameters\nr \"\" 2.5 \"\" \"\" 1 m \n"
    "# text parameters\nt a_b_c caf\xE9 d Param_Id=4 \n";

const std::vector<Row>& Rows() {
    // Built once, on the first call. The suite registration and every test run see the same
    // vector, so a row's index is stable within a build. Inserting a row renumbers the rows after
    // it and changes their random seeds.
    static const std::vector<Row> rows = {
        {"Expression",
         {"2*x+sin(y)^2", "max(x,1e-3)/(1+exp(-y))", "mod(x,3)+floor(y)-atan2(x,y)", "-x^-2.5d0*sqrt(y)+pi"},
         Expression},
        {"ProcessData", {"z*2+x", "x+y*z-1", "max(z,y)/(1+x^2)"}, ProcessData},
        {"GlobalParameters", {"gk*2+1.5e-3", "tank-${tag}-${gk}", "${g1}*${t1}"}, GlobalParameters},
        {"GridTable",
         {kGrid2D, "# Table format: 3D\n1 2 2\n0\n0 1\n5 6\n1 2 3 4\n",
          "# Table format: 4D\n2 1 1 2\n0 1\n0\n0\n0 1\n1 2 3 4\n", "2 2\n0 1\n0 1\n1 2 3 4\n"},
         GridTable},
        {"Curve", {"# Table format: 1D\n# table_unit = V\n0 5\n1 6\n2 7\n", "# 2 columns\r\n0 1.5d1\r\n2 3E-1\r\n"},
         Curve},
        {"CurveFamily",
         {"# Table format: T1D\n10 3\n0 1\n1 2\n2 3\n20 4.0\n0 4\n1 5\n2 6\n3 7\n30 2\n0 8\n1 9\n",
          "# Table format: T3D\n100 2\n 1 2\n0 1\n1 2\n 2 1\n0 3\n200 1\n 5 1\n0 4\n"},
         CurveFamily},
        {"Columns", {"# Table format: XY\n1,2,3\na line of text\n4\t5, 6\n", "# Table format: 0D\n1.5 first\n  2.5\n3e2\n"},
         Columns},
        {"MultiLine", {"  # head\n\nline one \r\n   line two\n", kUnits}, Lines},
        {"TableObject", {kGrid2D, "2*soc+T"}, TableObject},
        {"OlderObject",
         {"2*x+1", "x*y-3", "# Table format: 1D\n0 1\n10 21\n",
          "# Table format: T1D\n10 3\n0 1\n1 2\n2 3\n20 2\n0 4\n1 5\n"},
         OlderObject},
        {"UnitsFile", {kUnits}, UnitsFile},
        {"UnitTexts", {"*1.0e-3", "+273.15", "km/h", "degC", "m**2/s", "1/km*h"}, UnitTexts},
        {"ResponseSurface",
         {kRsm, "Type of RSM: order : 3\n1 factor(s):\nx\n1 response variable(s):\ny\nSTART\n1 ;\n0 ;\n-2.5d0 ;\n0.5\n"},
         ResponseSurface},
        {"StateSpace", {"STATSP model\n2\n1\n1\n1\n2\n3\n4\n5\n6\n7\n8\n9\n0.5\n-1.5d0\n"},
         [](const std::string& t, Scratch& s) { return LinearModel(t, s, false); }},
        {"Jacobian", {"2 1 1\n1 2\n3 4\n5\n6\n7 8 9\n\n0.25\n-2\n"},
         [](const std::string& t, Scratch& s) { return LinearModel(t, s, true); }},
        {"SimFile", {"0 10\n0.5 1e+30\n1e-06 0 1 0\n1 2 0 0 12 0 0 0 0 1\n", "0 10 0.1 1e+30 1e-07 0.001 1 0.1\n0 0 0 0 8 0 0 0 0 0"},
         SimFile},
        {"RequestFile",
         {"3\n\n  3.0\n1.0d0\n2\n2 fixed states 1\n5\n 7\n2\n10 11\n1\n\n12\n", "2\n1\n2\n1 fixed states 0\n5\n1\n3\n0\n"},
         RequestFile},
        {"ModelValues", {"3", "2.5*gk", "tank-${tag}", "1 2.5 text 4 5 6 7 8\n"}, ModelValues},
        {"NumbersInFiles", {"2.5\n", "1 2.5d0 -3\n4 5\n", "  7e-1 x\n"}, NumbersInFiles},
        {"GPXmlFile", {kGPXml, kGPXml2}, GPXmlFile},
        {"GPXmlNames", {kGPXml, kGPXml2}, GPXmlNames},
        {"GPLineFiles", {kGPLines, "# integer parameters\r\na A 1 0 9 1\r\n\r\n# real parameters\nc C 1e3 0 1e9 1 m\n"},
         GPLineFiles},
        {"GPLine", {"i Max_count 10 \"\" 9 3 Param_Id=2 Data_Path=sc.i", "r \"\" 2.5 \"\" \"\" 1 m ",
                    "t a_b_c caf\xE9 d Param_Id=4 "},
         GPLine},
        {"GPToLatin1", {"caf\xC3\xA9 \xC2\xB0" "C", "plain ascii", "\xC3\xBF\xC2\xA0x"}, GPToLatin1},
        {"SlaveDescriptors", {"11\n12\n", "  3 \r\n4"}, SlaveDescriptors},
        {"ContinuationResults", {ResultsAllSaved(), ResultsSelected()}, ContinuationResults},
        {"LiquidExchangeFile", {"# Number of THH general properties.\n0\n", "1\n" + ThhdpBlock()}, ThhdpFile},

        {"ModelDescription", {kModelDescription}, ModelDescription},
    };
    return rows;
}

class TextEntry : public ::testing::TestWithParam<size_t> {
protected:
    // One directory per row's test; a system is opened per mutant in the test body, not here.
    Scratch s;
    void SetUp() override {
        s.dir = zeltest::MakeTempDir("zelrobust");
        ASSERT_FALSE(s.dir.empty());
    }
    void TearDown() override {
        // Set by the units rows.
        zeltest::UnsetEnv("ZEL");
        std::error_code ec;
        fs::remove_all(s.dir, ec);
    }
};

TEST_P(TextEntry, MutantsEndInAStatusOrAFatalStop) {
    const Row& row = Rows()[GetParam()];
    // The seed depends on the row index and on ZEL_ROBUSTNESS_SEED times 1000. One generator runs
    // through all seeds of the row, so repeating a mutant means running its whole row.
    robust::Rng rng(0x5EED0000u + GetParam() + robust::FromEnvironment("ZEL_ROBUSTNESS_SEED", 0) * 1000);
    for (size_t k = 0; k < row.seeds.size(); ++k) {
        // n is read from the environment once per seed.
        for (int i = -1, n = MutantsPerSeed(); i < n; ++i) {
            // Mutant -1 is the seed itself: it shows that the row reaches the entry.
            const std::string text = i < 0 ? row.seeds[k] : robust::Mutate(row.seeds[k], rng);
            SCOPED_TRACE(std::string(row.name) + " seed " + std::to_string(k) + " mutant " + std::to_string(i));
            // A fresh system for each mutant, reached by the entries through s.sys.
            zeltest::OpenSystem(&s.sys, 4, true);
            bool accepted = false;
            // A fatal stop ends the lambda early and leaves accepted false.
            zeltest::FatalStatus([&] { accepted = row.run(text, s); });
            // Only the unmutated seed must be accepted; a mutant may be refused.
            EXPECT_TRUE(i >= 0 || accepted) << "the seed does not reach the entry:\n" << zeltest::AllText();
            zeltest::CloseSystem(&s.sys);
            // Checked after the system is closed: once a fatal failure is recorded, the rest of
            // the row is skipped.
            if (HasFatalFailure()) return;
        }
    }
}

// One test per row, named by the row's name.
INSTANTIATE_TEST_SUITE_P(Robustness, TextEntry, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Rows()[info.param].name; });

}  // namespace
