// Units manager: the units file of the model, conversions between listed,
// prefixed and compound units, cross-domain (absolute/relative) conversions,
// refusals, conversion fields, the parsing rules of the file, and unit
// conversion by the table readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "tables/units.h"
#include "tables/table_format.h"
#include "tables/table_readers.h"
#include "tables/table_store.h"
#include "tests/common/portable.h"
#include "tests/common/scratch_dir.h"

namespace {

std::string& Text() { return zeltest::AllText(); }

const std::filesystem::path kUnitsFile =
    std::filesystem::path(ZEL_SOURCE_DIR) / "data/units/ZEL.units";

std::vector<std::string> FileLines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The model's units file registered as the compiled-in copy, no units file
// on disk ($ZEL points nowhere), the manager built and its messages cleared.
class Units : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;
    std::filesystem::path dir;

    void SetUp() override {
        zeltest::OpenSystem(&sys, 4, false);
        dir = zeltest::MakeTempDir("zelunits");
        ASSERT_FALSE(dir.empty());
        zeltest::SetEnv("ZEL", (dir / "none").string().c_str());
        ASSERT_FALSE(std::filesystem::exists("ZEL.units"));
    }
    void RegisterModelCopy() {
        std::vector<std::string> lines = FileLines(kUnitsFile);
        std::vector<const char*> p;
        for (auto& l : lines) p.push_back(l.c_str());
        rtable_multi_line_add("$ZEL/ZEL.units", p.data(), static_cast<int>(p.size()));
        InitUnitsManager("$ZEL");
    }
    void TearDown() override {
        zeltest::CloseSystem(&sys);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        zeltest::UnsetEnv("ZEL");
    }
};

class ModelUnits : public Units {
protected:
    void SetUp() override {
        Units::SetUp();
        RegisterModelCopy();
    }
};

}  // namespace

TEST(UnitsFile, HasTheDocumentedShape) {
    std::ifstream in(kUnitsFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str().size(), 14313u);
    std::vector<std::string> lines = FileLines(kUnitsFile);
    EXPECT_EQ(lines.size(), 577u);
    int headers = 0;
    for (auto& l : lines) headers += !l.empty() && l[0] == '#';
    EXPECT_EQ(headers, 81);
    // Lines quoted as they stand in the file.
    for (const char* given :
         {"#dimensionless [0,0,0,0,0,0,0]", "null", "#density [-3,0,1,0,0,0,0]", "kg/m**3",
          "#temperature (absolute) [0,0,0,1,0,0,0]", "#fluid bulk modulus (see hyd/pneu pressure)", "#cf index",
          "cfnull", "mA -> A *1.0e-3", "degC -> K *1+273.15", "degF -> degC *5.0/9.0-160.0/9.0",
          "K -> degC *1.0-273.15", "Pa -> PaA *1+1.013e5 => barA", "PaA -> Pa *1-1.013e5", "<barA> -> PaA *1.0e5",
          "Hz -> rad/s *2.0*M_PI", "percent -> fraction *1.0e-2"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), given), lines.end()) << given;
    // The bulk-modulus header is directly followed by the next header.
    auto bulk = std::find(lines.begin(), lines.end(), "#fluid bulk modulus (see hyd/pneu pressure)");
    ASSERT_NE(bulk, lines.end());
    EXPECT_EQ((bulk + 1)->rfind("#fluid kinematic viscosity", 0), 0u);
}

TEST_F(ModelUnits, EveryDomainIsLoadedWithItsUnits) {
    UnitsManager* m = GetUnitsManager();
    ASSERT_NE(m, nullptr);
    // No file on disk: the compiled-in copy serves silently, and every line
    // of it is accepted.
    EXPECT_EQ(Text(), "");
    int domains = 0, units = 0;
    for (UnitDomain* d = m->domains; d; d = d->next, ++domains)
        for (DomainUnit* u = d->units; u; u = u->next) ++units;
    EXPECT_EQ(domains, 81);
    EXPECT_EQ(units, 496);
    // "rpm" is listed twice; lookups use its first domain.
    DomainUnit* rpm = GetUnit(m, "rpm");
    ASSERT_NE(rpm, nullptr);
    EXPECT_EQ(rpm->domain->name, "frequency ");
    EXPECT_NEAR(rpm->factor, 2 * M_PI / 60, 1e-15);
    // The relative-pressure base prefers the absolute "barA".
    DomainUnit* pa = GetUnit(m, "Pa");
    ASSERT_NE(pa->preferred, nullptr);
    EXPECT_EQ(pa->preferred->name, "barA");
    EXPECT_EQ(pa->preferred->domain->name, "hyd/pneu pressure (absolute) ");
    EXPECT_STREQ(GetConversionString(GetUnit(m, "mA")), "*1.0e-3");
    EXPECT_STREQ(GetConversionString(nullptr), "*1");
    DomainUnit* bar = GetUnit(m, "bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->marked, 1);
}

TEST_F(ModelUnits, WorkedConversions) {
    // Reference values: definitions of the scales (0 degC = 273.15 K,
    // 1 degF = 5/9 K, 32 degF = 0 degC), 1 bar = 1e5 Pa with the file's
    // atmosphere of 1.013 bar, SI prefixes, 1 g/cm3 = 1000 kg/m3.
    struct Case {
        const char* u1;
        const char* u2;
        double factor, offset;
    } cases[] = {
        {"degC", "K", 1, 273.15},
        {"degF", "K", 5.0 / 9.0, 273.15 - 160.0 / 9.0},
        {"K", "degF", 1.8, -459.67},
        {"degC", "degF", 1.8, 32},
        {"barA", "bar", 1, -1.013},
        {"bar", "barA", 1, 1.013},
        {"GPa", "Pa", 1e9, 0},
        {"g/cm**3", "kg/m**3", 1000, 0},
        {"degC", "mK", 1000, 0},  // a prefixed text never takes the absolute/relative path
        {"hr", "s", 3600, 0},
        {"hrs", "s", 3600, 0},    // "hr" times "s", never hecto
        {"hm", "m", 100, 0},
        {"dam", "m", 10, 0},
        {"dm", "m", 0.1, 0},
        {"dL", "m**3", 1e-4, 0},
        {"L", "m**3", 1e-3, 0},
        {"L/min", "m**3/s", 1e-3 / 60, 0},
        {"rpm", "Hz", 1.0 / 60, 0},
        {"km/h", "m/s", 1 / 3.6, 0},
        {"mm**2", "m**2", 1e-6, 0},
        {"kWh", "J", 3.6e6, 0},
        {"W/m/degC", "W/m/K", 1, 0},
        {"%", "fraction", 0.01, 0},
        {"mAh", "Ah", 1e-3, 0},
        {"cP", "Pa*s", 1e-3, 0},
        {"N/(km/h)**2", "N/(m/s)**2", 12.96, 0},
        {"psi", "kPa", 6.894757293168, 0},  // 1 lbf / 1 in2 with the exact inch and pound-force
    };
    for (const Case& c : cases) {
        double f = 0, o = 0;
        ASSERT_EQ(GetConvFactFromU1toU2(c.u1, c.u2, &f, &o), 1) << c.u1 << " " << c.u2 << Text();
        EXPECT_NEAR(f, c.factor, 1e-12 * std::fabs(c.factor)) << c.u1 << " " << c.u2;
        EXPECT_NEAR(o, c.offset, 1e-9) << c.u1 << " " << c.u2;
    }
    EXPECT_EQ(Text(), "");
}

TEST_F(ModelUnits, RefusalsCarryTheirMessages) {
    struct Case {
        const char* u1;
        const char* u2;
        const char* message;
    } cases[] = {
        {"m", "s", "Unit domains 'geometrical distance ' and 'time ' are not compatible.\n"},
        {"Mm", "s", "\nUnits 'Mm' and 's' seem to be incompatible. Conversion impossible.\n"},
        {"xyz", "m", "\nUnable to find conversion factor for token 'xyz'\nUnable to convert from unit 'xyz' to unit 'm'\n"},
        {"dxyz", "m", "\nUnable to find conversion factor for token 'dxyz'\nUnable to convert from unit 'dxyz' to unit 'm'\n"},
        {"m3", "m", "\nToken 'm3' is invalid in expression: 'm3'\nUnable to convert from unit 'm3' to unit 'm'\n"},
        {"**2", "m", "\nUnable to extract any token from '**2'\nUnable to convert from unit '**2' to unit 'm'\n"},
    };
    for (const Case& c : cases) {
        Text().clear();
        double f = 7, o = 7;
        EXPECT_EQ(GetConvFactFromU1toU2(c.u1, c.u2, &f, &o), 0) << c.u1;
        EXPECT_EQ(Text(), c.message) << c.u1;
    }
}

TEST_F(ModelUnits, FactorsAndExponentsOfCompoundTexts) {
    struct Case {
        const char* unit;
        double factor;
        std::vector<int> e;
    } cases[] = {
        {"gs", 1e-3, {0, 1, 0, 0, 0, 0, 0}},  // split: records the unit of its right part
        {"N/(m/s)**2", 1, {-1, 0, 1, 0, 0, 0, 0}},
        {"kg/m**3", 1, {-3, 0, 1, 0, 0, 0, 0}},
        {"W/m/degC", 1, {1, -3, 1, -1, 0, 0, 0}},
        {"mm/s", 1e-3, {1, -1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        double f, o;
        int e[7];
        ASSERT_EQ(GetConvFactAndBase(c.unit, &f, &o, e), 1) << c.unit;
        EXPECT_NEAR(f, c.factor, 1e-15) << c.unit;
        EXPECT_EQ(o, 0);
        EXPECT_EQ(std::vector<int>(e, e + 7), c.e) << c.unit;
    }
    EXPECT_EQ(AreUnitsHomogeneous("rpm", "Hz"), 1);
    EXPECT_EQ(AreUnitsHomogeneous("x", "x"), 1);
    EXPECT_EQ(AreUnitsHomogeneous("kg/m**3", "g/cm**3"), 0);  // compound texts are not analysed
}

TEST_F(Units, ConversionFields) {
    RegisterModelCopy();
    struct Case {
        const char* text;
        int result;
        double f, o;
    } cases[] = {
        {"*1", 0, 1, 0},
        {"/3600.0", 1, 1 / 3600.0, 0},
        {"*1.0e+3", 1, 1000, 0},
        {"*2*M_PI/360.0/60.0", 1, M_PI / 10800, 0},
        {"*5.0/9.0-160.0/9.0", 1, 5.0 / 9.0, -160.0 / 9.0},
        {"*1+273.15", 1, 1, 273.15},
        {"* 1.0e-3 + 5", 1, 1e-3, 5},  // blanks removed; the exponent's sign is not additive
        {"+3", 1, 1, 3},
        {"-3", 1, 1, -3},
    };
    for (const Case& c : cases) {
        double f = 0, o = 0;
        EXPECT_EQ(ExtractConvFact(c.text, &f, &o), c.result) << c.text;
        EXPECT_NEAR(f, c.f, 1e-15) << c.text;
        EXPECT_NEAR(o, c.o, 1e-12) << c.text;
    }
    struct Bad {
        const char* text;
        const char* message;
    } bad[] = {
        {"2*3", "'2*3' is not a valid unit convertion factor. Check your units file."},
        {"5", "'5' is not a valid unit convertion factor. Check your units file."},
        {"+3*2", "'+3*2' is not a valid unit convertion factor. Check your units file."},
        {"*2+", "'*2+' is not a valid unit convertion factor. Check your units file."},
        {"*(2)", "Sorry, parenthesis are not supported in unit conversion expression."},
    };
    for (const Bad& b : bad) {
        Text().clear();
        double f, o;
        EXPECT_EQ(ExtractConvFact(b.text, &f, &o), -1) << b.text;
        EXPECT_EQ(Text(), b.message);
    }
    // An exponent's '-' followed by an additive '-' is cut at both.
    double f, o;
    EXPECT_EQ(ExtractConvFact("*1.0e-3-5", &f, &o), -1);
    EXPECT_EQ(ExtractConvFact(nullptr, &f, &o), -1);
}

TEST_F(Units, FileOnDiskRulesAndMessages) {
    std::filesystem::create_directories(dir / "zel");
    std::ofstream(dir / "zel" / "ZEL.units") << "#plain\n"
                                                  "p\n"
                                                  "q -> p *2\n"
                                                  "q -> p *3\n"           // duplicate name: first stays
                                                  "u -> p *4 => q\n"      // preferred unit of the domain
                                                  "one\n"                 // one field: factor 1
                                                  "r => p *2\n"           // field 2 must be "->"
                                                  "s -> p *2 -> t\n"      // field 5 must be "=>"
                                                  "a b c d e f g\n"       // seven fields
                                                  "<> -> p *2\n"          // empty marked name
                                                  "w -> p 3*2\n"          // conversion refused
                                                  "#vec [1,2]\n"
                                                  "v\n"
                                                  "#plain\n"              // repeated header
                                                  "hidden\n"
                                                  "#fivebase [0,0,0,0,0,0,0]\n"
                                                  "a b c d e\n"           // 5-field base line: refused
                                                  "k -> a *2\n"
                                                  "#abs [0,0,0,1,0,0,0]\n"
                                                  "Ka -> Kr *1-10\n"
                                                  "<Kb> -> Ka *2\n"
                                                  "Kc -> Ka *3 => Kr\n"   // preferred unit of the related domain
                                                  "#rel [0,0,0,1,0,0,0]\n"
                                                  "Kr\n";
    zeltest::SetEnv("ZEL", (dir / "zel").string().c_str());
    InitUnitsManager("$ZEL");
    EXPECT_EQ(Text(),
              "Warning in ExtractUnitsFieldsError.\nError in units file line is: r => p *2"
              "Warning in ExtractUnitsFields.\nError in units file line is: s -> p *2 -> t"
              "Warning in ExtractUnitsFields.\nError in units file line is: 'a b c d e f g'"
              "Warning in ExtractUnitsFields.\nError in units file line is: '<> -> p *2'"
              "'3*2' is not a valid unit convertion factor. Check your units file."
              "Unit base not decoded for domain 'vec [1,2]'.\n");
    UnitsManager* m = GetUnitsManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetUnit(m, "q")->factor, 2);
    EXPECT_EQ(GetUnit(m, "one")->factor, 1);
    EXPECT_EQ(GetUnit(m, "r"), nullptr);
    EXPECT_EQ(GetUnit(m, "hidden"), nullptr);
    UnitDomain* vec = GetUnit(m, "v")->domain;
    EXPECT_EQ(vec->name, "vec [1,2]");
    EXPECT_EQ(vec->exponents[0], 1);
    EXPECT_EQ(vec->exponents[1], 2);
    EXPECT_EQ(vec->exponents[2], 0);
    EXPECT_EQ(GetUnit(m, "k")->domain->base, nullptr);
    // Preferred units: in the unit's own domain, else through the base unit's
    // related unit into that unit's domain; a unit's own name gives no link.
    EXPECT_EQ(GetUnit(m, "u")->factor, 4);
    EXPECT_EQ(GetUnit(m, "u")->preferred, GetUnit(m, "q"));
    EXPECT_EQ(GetUnit(m, "Kc")->preferred, GetUnit(m, "Kr"));
    EXPECT_EQ(GetUnit(m, "q")->preferred, nullptr);
    EXPECT_EQ(GetUnit(m, "Kb")->domain->marked, GetUnit(m, "Kb"));
    // Absolute/relative pair through the base line's related unit.
    double f, o;
    ASSERT_EQ(GetConvFactFromU1toU2("Kb", "Kr", &f, &o), 1);
    EXPECT_DOUBLE_EQ(f, 2);
    EXPECT_DOUBLE_EQ(o, -10);
    // A domain whose base line was refused has no related unit either.
    Text().clear();
    EXPECT_EQ(GetConvFactFromU1toU2("k", "p", &f, &o), 0);
    EXPECT_EQ(Text(), "Unit domains 'fivebase ' and 'plain' are not compatible.\n");
    // "degC" not listed here: a temperature of factor 1 in a compound text.
    int e[7];
    ASSERT_EQ(GetConvFactAndBase("q/degC", &f, &o, e), 1) << Text();
    EXPECT_EQ(f, 2);
    EXPECT_EQ(std::vector<int>(e, e + 7), (std::vector<int>{0, 0, 0, -1, 0, 0, 0}));
    // Without a related unit the domains stay apart.
    Text().clear();
    EXPECT_EQ(GetConvFactFromU1toU2("Kr", "Ka", &f, &o), 0);
    EXPECT_EQ(Text(), "Unit domains 'rel ' and 'abs ' are not compatible.\n");
}

TEST_F(Units, TextBeforeTheFirstHeaderEndsTheReading) {
    std::filesystem::create_directories(dir / "zel");
    std::ofstream(dir / "zel" / "ZEL.units") << "stray\n#first\nf\n";
    zeltest::SetEnv("ZEL", (dir / "zel").string().c_str());
    InitUnitsManager("$ZEL");
    EXPECT_EQ(Text(), "Can't read file '$ZEL/ZEL.units'");
    ASSERT_NE(GetUnitsManager(), nullptr);
    EXPECT_EQ(GetUnitsManager()->domains, nullptr);
}

TEST_F(Units, WithoutAnyUnitsFileEveryConversionFails) {
    double f, o;
    EXPECT_EQ(GetConvFactFromU1toU2("m", "km", &f, &o), 0);
    EXPECT_NE(Text().find("\nImpossible to open file '$ZEL/ZEL.units'.\n"), std::string::npos);
    EXPECT_NE(Text().find("\nUnable to convert from unit 'm' to unit 'km'\n"), std::string::npos);
    // The manager stays (empty) until the end of the run, then is released.
    EXPECT_NE(GetUnitsManager(), nullptr);
    ZelCallAtEnd(0);
    EXPECT_EQ(GetUnitsManager(), nullptr);
}

TEST_F(ModelUnits, TableReadersConvertIntoTheExpectedUnits) {
    std::string grid = (dir / "g.data").string();
    std::ofstream(grid) << "# Table format: 2D\n# table_unit = V\n# axis1_unit = %\n# axis2_unit = degC\n"
                           "2 2\n0 100\n0 25\n1 2 3 4\n";
    const char* units[] = {"mV", "fraction", "K"};
    for (int pass = 0; pass < 2; ++pass) {  // the second read comes from the cache
        int d = 2, *p;
        double *a, *v;
        ASSERT_EQ(rtablend_(grid.c_str(), &d, &p, &a, &v, units), 1) << Text();
        EXPECT_NEAR(a[1], 1.0, 1e-15);
        EXPECT_NEAR(a[2], 273.15, 1e-12);
        EXPECT_NEAR(a[3], 298.15, 1e-12);
        EXPECT_NEAR(v[3], 4000, 1e-9);
        std::free(p);
        std::free(a);
        std::free(v);
        if (pass == 0) std::filesystem::remove(grid);
    }
    EXPECT_NE(Text().find("\nConverted axis 2 values from 'degC' to 'K'\n"), std::string::npos);

    // Columns, curve families and their values convert per axis.
    std::string xy = (dir / "xy.data").string();
    std::ofstream(xy) << "# Table format: XY\n# axis1_unit = min\n# axis2_unit = kW\n1 2\n3 4\n";
    const char* xyUnits[] = {"s", "W"};
    int r, c;
    double* xv;
    ASSERT_EQ(rtablexy_(xy.c_str(), &r, &c, &xv, nullptr, xyUnits), 1);
    EXPECT_EQ(std::vector<double>(xv, xv + 4), (std::vector<double>{60, 180, 2000, 4000}));
    std::free(xv);
    std::string t1 = (dir / "t1.data").string();
    std::ofstream(t1) << "# Table format: T1D\n# table_unit = mA\n# axis1_unit = ms\n# axis2_unit = degC\n"
                         "10 2\n1 5\n2 6\n";
    const char* t1Units[] = {"A", "s", "K"};
    int* pts;
    double *tx, *tc, *tv;
    ASSERT_EQ(rtablemd_(t1.c_str(), &pts, &tx, &tc, &tv, t1Units), 1);
    EXPECT_DOUBLE_EQ(tx[1], 2e-3);
    EXPECT_DOUBLE_EQ(tc[0], 283.15);
    EXPECT_DOUBLE_EQ(tv[0], 5e-3);
    for (void* q : {(void*)pts, (void*)tx, (void*)tc, (void*)tv}) std::free(q);

    // A difference converts by the factor only, and is still reported.
    double t[] = {10, 20};
    Text().clear();
    EXPECT_EQ(ConvertTableUnits("degC", "K is_difference", t, 2, "axis", 1), 1);
    EXPECT_EQ(t[0], 10);
    EXPECT_EQ(Text(), "\nConverted axis values from 'degC' to 'K'\n");
    double m[] = {1.5};
    EXPECT_EQ(ConvertTableUnits("km", "m is_difference", m, 1, nullptr, 0), 1);
    EXPECT_EQ(m[0], 1500);

    // A failing conversion fails the read.
    std::string bad = (dir / "b.data").string();
    std::ofstream(bad) << "# Table format: 1D\n# table_unit = m\n0 1\n";
    const char* wrong[] = {"s", "null"};
    Text().clear();
    int n;
    double *x, *y;
    rtable1du_(bad.c_str(), &n, &x, &y, wrong);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(x, nullptr);
    EXPECT_NE(Text().find("\nUnable to convert table values from 'm' to 's'\n"), std::string::npos);

    // A cached 0-D table converts on every read like its file.
    std::string list = (dir / "z.data").string();
    std::ofstream(list) << "# Table format: 0D\n# table_unit = mm\n1\n2\n";
    const char* mUnit[] = {"m"};
    for (int pass = 0; pass < 2; ++pass) {
        double* v;
        Text().clear();
        rtable0du_(list.c_str(), &n, &v, mUnit);
        ASSERT_EQ(n, 2);
        EXPECT_DOUBLE_EQ(v[1], 2e-3) << pass;
        EXPECT_EQ(Text(), "\nConverted values from 'mm' to 'm'\n") << pass;
        std::free(v);
        std::filesystem::remove(list);
    }
}

TEST_F(Units, RemainingRefusalsAndFieldLengths) {
    const std::string longName(64, 'n'), longest(63, 'o');
    std::filesystem::create_directories(dir / "zel");
    std::ofstream(dir / "zel" / "ZEL.units") << "#q [0,0,0,0,0,0,0]\n"
                                                  "p\n"
                                                  "z -> p *0\n"  // a zero factor
                                               << longName << " -> p *2\n"  // longer than a unit name can be
                                               << longest << " -> p *3\n"
                                               << "c -> p *" << std::string(128, '1') << "\n";  // conversion too long
    zeltest::SetEnv("ZEL", (dir / "zel").string().c_str());
    InitUnitsManager("$ZEL");
    EXPECT_EQ(Text(), "Warning in ExtractUnitsFields.\nError in units file line is: '" + longName +
                          " -> p *2'Warning in ExtractUnitsFields.\nError in units file line is: 'c -> p *" +
                          std::string(128, '1') + "'");
    UnitsManager* m = GetUnitsManager();
    ASSERT_NE(GetUnit(m, longest.c_str()), nullptr);
    EXPECT_EQ(GetUnit(m, longName.c_str()), nullptr);
    EXPECT_EQ(GetUnit(m, "c"), nullptr);

    struct Case {
        const char* u1;
        std::string u2;
        std::string message;
    } cases[] = {
        {"p", "z", "\nNull scale factor to convert unit 'z' to SI units.\n"},
        {"p", "p/", "\nUnable to parse expression 'p/'\nUnable to convert from unit 'p' to unit 'p/'\n"},
        {"p", "k" + longest,  // a name token longer than any unit is not split
         "\nUnable to find conversion factor for token 'k" + longest + "'\nUnable to convert from unit 'p' to unit 'k" +
             longest + "'\n"},
    };
    // (The expression language reports its own parse error first.)
    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const Case& c : cases) {
        Text().clear();
        double f = 7, o = 7;
        EXPECT_EQ(GetConvFactFromU1toU2(c.u1, c.u2.c_str(), &f, &o), 0) << c.u2;
        EXPECT_TRUE(endsWith(Text(), c.message)) << Text();
    }
    double f, o, v[] = {1};
    Text().clear();
    EXPECT_EQ(ExtractConvFact("*2", nullptr, &o), -1);
    EXPECT_EQ(Text(), "Cannot extract conversion factor and offset, bad arguments.");
    // The exponent's '-' and the additive '-' both cut the text: "1.0e" is no number.
    Text().clear();
    EXPECT_EQ(ExtractConvFact("*1.0e-3-5", &f, &o), -1);
    EXPECT_TRUE(endsWith(Text(), "\nUnable to evaluate expression '1.0e'")) << Text();
    // Without a description the table reader's failure names no values.
    Text().clear();
    EXPECT_EQ(ConvertTableUnits("z", "p/", v, 1, nullptr, 1), -1);
    EXPECT_EQ(Text().substr(Text().rfind("\nUnable to convert values")), "\nUnable to convert values from 'z' to 'p/'\n");
    EXPECT_EQ(v[0], 1);
}
