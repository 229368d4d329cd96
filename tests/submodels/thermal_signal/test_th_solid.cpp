// The solid-material registry: slots, registration variants, evaluation,
// validity domain, clamp at zero, solid-only functions, mass and energy,
// data files and the at-end release.
#include <unistd.h>

#include <cmath>
#include <string>

#include "runtime/atend.h"
#include "tables/table_store.h"
#include "th_solid_fixture.h"

using zeltest::FatalStatus;
using zeltest::SolidTest;

// Registration fills the registry in order: map[index] gives the 1-based record slot, so index 3
// goes to slot 1 and index 5 to slot 2. recordCount counts the records.
TEST_F(SolidTest, SlotsGrowAndARepeatedIndexLeavesTheFirstMaterial) {
    ASSERT_EQ(Constants(3, 1663, 1300, 1.1), 0);
    int three = 3;
    auto* th = GetAndCheckTHSystem(&three);
    EXPECT_EQ(th->map[3], 1);
    EXPECT_EQ(th->recordCount, 1);
    ASSERT_EQ(Constants(5, 1047, 4187, 0.464), 0);
    th = Registry();
    EXPECT_EQ(th->map[5], 2);
    EXPECT_EQ(th->recordCount, 2);
    EXPECT_EQ(th->firstSlot, 1);

    // Err() accumulates text. Clearing it first makes the exact comparison at 31 see only the
    // duplicate-index message.
    ClearText();
    // The duplicate is refused with -1, and the loop below proves the first constants (1663, 1300,
    // 1.1) are still in force.
    EXPECT_EQ(Constants(3, 1, 2, 3), -1);
    EXPECT_EQ(Err(), "\nSolid type index 3 is already defined.\n");
    // Constants: rho, cp, lambda at every temperature, h = cp T (T in degC).
    for (double T : {-50.0, 0.0, 20.0, 400.0}) {
        EXPECT_EQ(Prop(thrhoti_, 3, T), 1663);
        EXPECT_EQ(Prop(thcpti_, 3, T), 1300);
        EXPECT_EQ(Prop(thlamti_, 3, T), 1.1);
        // With a constant cp the enthalpy is cp times T in degC. So h(0) = 0, h(-50) = -65000 and
        // h(400) = 520000. DOUBLE_EQ leaves room for rounding in the product.
        EXPECT_DOUBLE_EQ(Prop(thhspeti_, 3, T), 1300 * T);
    }
    // Both 100 and -1 are refused. Err() is not cleared between the two calls, so the message for
    // 100 is looked up with find rather than compared.
    EXPECT_EQ(Constants(100, 1, 1, 1), -1);
    EXPECT_EQ(Constants(-1, 1, 1, 1), -1);
    EXPECT_NE(Err().find("\nSolid type index (100) must be in range [1..99].\n"), std::string::npos);
}

TEST_F(SolidTest, AluminiumPolynomialAndItsEnthalpy) {
    double d[12];
    // The 12 numbers of kAluminium are copied into a local array, and that array is what
    // RegisterThSolidProp_ receives together with the name and index 3.
    std::copy(std::begin(zeltest::kAluminium), std::end(zeltest::kAluminium), d);
    ASSERT_EQ(RegisterThSolidProp_(d, "aluminium", 3), 0);
    // Given law: cp(T) = 903 (1 + 6.893e-4 (T - 27) - 1.694e-7 (T - 27)^2).
    EXPECT_NEAR(Prop(thcpti_, 3, 127), 903 * (1 + 6.893e-4 * 100 - 1.694e-7 * 10000), 1e-9);
    // The enthalpy of this material is zero at 27 degC, the reference of the polynomial, not at 0
    // degC as in the constant case.
    EXPECT_EQ(Prop(thhspeti_, 3, 27), 0.0);
    // h(127) = 903 (100 + 6.893e-4 * 100^2 / 2 - 1.694e-7 * 100^3 / 3), the integral by hand.
    EXPECT_NEAR(Prop(thhspeti_, 3, 127), 903 * (100 + 6.893e-4 * 5000 - 1.694e-7 * 1e6 / 3), 1e-8);
    EXPECT_EQ(Prop(thrhoti_, 3, 500), 2702);
}

// Expression and table definitions, linear and cubic splines: cp = 900 + 0.5 T
// gives h = 900 T + 0.25 T^2 (closed form), h(0) = 0.
TEST_F(SolidTest, EnthalpyOfExpressionsAndTablesFollowsTheSpecificHeat) {
    // Each table point lies on cp = 900 + 0.5 T: -100 → 850, 0 → 900, 200 → 1000, 700 → 1250. That
    // is why the file-based cases share the closed form with the expression cases.
    const std::string cpTable = Write("cp.data", "# Table format: 1D\n-100 850\n0 900\n200 1000\n700 1250\n");
    // The density table is flat at 2000, so rho(55) = 2000 as with the expression "2000".
    const std::string rhoTable = Write("rho.data", "# Table format: 1D\n-100 2000\n700 2000\n");
    struct Case {
        std::string rho, cp;
        int spline;
    } cases[] = {{"2000", "900+0.5*T", 1}, {"2000", "900+0.5*T", 2}, {rhoTable, cpTable, 1}, {rhoTable, cpTable, 2}};
    int index = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp + " spline " + std::to_string(c.spline));
        // Texts takes either an expression or a data-file path for each property. The last
        // argument selects spline type 1 or 2.
        ASSERT_EQ(Texts(index, c.rho, c.cp, "1.5", c.spline), 0) << Err();
        EXPECT_EQ(Prop(thrhoti_, index, 55), 2000);
        EXPECT_NEAR(Prop(thhspeti_, index, 0), 0.0, 1e-6);
        for (double T : {-40.0, 10.0, 150.0, 600.0}) {
            // Example: T = 150 gives 135000 + 5625 = 140625, and T = -40 gives -36000 + 400 =
            // -35600.
            const double h = 900 * T + 0.25 * T * T;
            // The tolerance is relative plus a small absolute term, so it stays non-zero where h
            // is near 0.
            EXPECT_NEAR(Prop(thhspeti_, index, T), h, 1e-6 * std::fabs(h) + 1e-6);
            // dh/dT by a central difference, within 1e-4 relative of cp: the
            // enthalpy is a natural cubic spline through samples 100 degC
            // apart at worst (five per table interval).
            const double dh = (Prop(thhspeti_, index, T + 1e-3) - Prop(thhspeti_, index, T - 1e-3)) / 2e-3;
            // The tolerance scales with cp, e.g. 0.12 at T = 600 where cp = 1200.
            EXPECT_NEAR(dh, Prop(thcpti_, index, T), 1e-4 * (900 + 0.5 * T));
        }
        ++index;
    }
}

TEST_F(SolidTest, ThreeTableFilesGiveTheIntersectionOfTheirRanges) {
    const std::string a = Write("a.data", "# Table format: 1D\n" "-50 1\n300 1\n");
    const std::string b = Write("b.data", "# Table format: 1D\n" "0 500\n200 600\n");
    const std::string c = Write("c.data", "# Table format: 1D\n" "-10 2\n250 3\n");
    ASSERT_EQ(RegisterThSolidProp1_(0, 1, 0, 1, 1, 0, 0, "m", a.c_str(), b.c_str(), c.c_str(), 7), 0) << Err();
    // The domain is the intersection of -50..300, 0..200 and -10..250: max of the minima = 0, min
    // of the maxima = 200.
    EXPECT_EQ(Rec(7)->solidDomain[0], 0.0);
    EXPECT_EQ(Rec(7)->solidDomain[1], 200.0);
    // 550 is the linear value halfway between (0, 500) and (200, 600).
    EXPECT_DOUBLE_EQ(Prop(thcpti_, 7, 100), 550.0);

    const std::string d = Write("d.data", "# Table format: 1D\n" "300 1\n400 1\n");
    ClearText();
    // File d spans 300..400 while b ends at 200. The intersection would run from 300 to 200, so
    // the registration fails with the domain message and a data-file hint.
    EXPECT_EQ(RegisterThSolidProp1_(0, 1, 0, 1, 1, 0, 0, "m", a.c_str(), b.c_str(), d.c_str(), 8), -1);
    EXPECT_EQ(Err(),
              "\nMinimal temperature should be lower than maximal temperature for solid validity domain.\n"
              "\nCheck your data files.\n");
}

TEST_F(SolidTest, RegistrationErrorsPrintAndFail) {
    struct Case {
        const char* name;
        // Each case's callable returns the registration status. Captureless lambdas convert to
        // this function-pointer type. Only the spline-choice case uses the fixture pointer, to
        // call Write.
        int (*reg)(SolidTest*);
        std::string text;
    } cases[] = {
        {"domain", [](SolidTest*) { return Constants(1, 1, 1, 1, 50, 50); },
         "\nMinimal temperature should be lower than maximal temperature for solid validity domain.\n"},
        {"spline type", [](SolidTest*) { return Texts(2, "1", "1", "1", 3); }, "\nWrong type of spline (3).\n"},
        {"invalid file", [](SolidTest*) { return Texts(3, "1", "no/such/file.data", "1"); },
         "\nInvalid file \"no/such/file.data\" for solid specific heat of thermal material with solid type index 3\n"},
        {"data file", [](SolidTest*) {
             // none.data stands in the first position, so the message names the density file. The
             // other two paths are never reported.
             return RegisterThSolidProp1_(0, 1, 0, 1, 1, 0, 0, "m", "none.data", "x", "y", 4);
         }, "\nThe density data file 'none.data' is not correctly defined.\n"},
        {"spline choice", [](SolidTest* t) {
             const std::string f = t->Write("f.data", "# Table format: 1D\n" "0 1\n1 2\n");
             // Choice 2 is outside 0..1. The expected text has no trailing newline, so find
             // matches it as a prefix.
             return RegisterThSolidProp1_(2, 1, 0, 1, 1, 0, 0, "m", f.c_str(), f.c_str(), f.c_str(), 5);
         }, "\n Choice of linear and cubic splines must be either 0 or 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Err() is cleared per case so find cannot match a message left by an earlier case.
        ClearText();
        EXPECT_EQ(c.reg(this), -1);
        EXPECT_NE(Err().find(c.text), std::string::npos) << Err();
    }
    // A failed registration keeps its slot taken.
    EXPECT_EQ(Constants(1, 1, 1, 1), -1);
}

TEST_F(SolidTest, DomainMaximumWarnsOnceAtTheLocatedCrossing) {
    ASSERT_EQ(Constants(4, 1663, 1300, 1.1, -100, 60), 0);
    // These evaluations are not the first call, so the domain check below is taken as during a
    // run.
    SetFirstCall(false);
    int status = -1;
    SetTime(3.5);
    // Under flag 2, reaching exactly the maximum of 60 raises a report (Reported() at least 3)
    // with status 0 and no text. The warning text waits for flag 0.
    SetFlag(2);
    Prop(thcpti_, 4, 60.0, &status);
    EXPECT_GE(Reported(), 3);  // a state event
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Err(), "");
    SetFlag(0);
    // Beyond the domain the value is not clamped (cp stays 1300). Status becomes 1, and the
    // message carries the time 3.5 set at 134.
    EXPECT_EQ(Prop(thcpti_, 4, 60.0, &status), 1300);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Err(),
              "\nMaximum temperature (60.000000 degC) has been reached (at t = 3.500000 s) using thermal material "
              "with solid type index 4.\nThis warning will not be repeated.\n");
    ClearText();
    // Once the warning has been printed, 80 degC gives status 0 and no text under flags 0 and 2.
    // Reported() then equals the flag rather than the 3 or more seen at 137.
    for (int flag : {0, 2, 0}) {
        SetFlag(flag);
        EXPECT_EQ(Prop(thcpti_, 4, 80.0, &status), 1300);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Reported(), flag);
    }
    EXPECT_EQ(Err(), "");
}

// Density = T: clamped to 0 with status 1 while at or below 0; the clamp is
// kept under flags 1 and 2, and a return above 0 is reported.
TEST_F(SolidTest, PropertyAtOrBelowZeroIsClampedWhileThere) {
    // The density expression is "T", so the density equals the temperature and is non-positive at
    // or below 0 degC.
    ASSERT_EQ(Texts(6, "T", "1000", "1"), 0);
    SetFirstCall(false);
    int status = -1;
    SetFlag(0);
    // At -5 degC under flag 0 the density is clamped to 0 with status 1 and the message.
    EXPECT_EQ(Prop(thrhoti_, 6, -5.0, &status), 0.0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Err(), "\nSolid density (-5.000000 kg/m**3 at T = -5.000000 degC) should be greater than zero");
    SetFlag(1);
    // At 4 degC the expression is positive, but under flag 1 the clamp is kept and 0 is returned.
    EXPECT_EQ(Prop(thrhoti_, 6, 4.0, &status), 0.0);
    EXPECT_EQ(status, 1);
    SetFlag(2);
    EXPECT_EQ(Prop(thrhoti_, 6, 4.0, &status), 0.0);
    // Flag 2 keeps returning 0 but reports the return above zero (Reported() at least 3).
    EXPECT_GE(Reported(), 3);
    SetFlag(0);
    // Back under flag 0 the clamp is released: the true value 4 with status 0.
    EXPECT_EQ(Prop(thrhoti_, 6, 4.0, &status), 4.0);
    EXPECT_EQ(status, 0);
}

// A clamped specific heat or a zero mass: no inf or NaN, a fatal status.
TEST_F(SolidTest, NonPositiveDivisorIsAFatalStatus) {
    ASSERT_EQ(Texts(6, "T", "T", "1"), 0);
    SetFlag(0);
    int pair[2] = {6, 0};
    double T = -1, Q = 10, m = 2, cp = -1, dTdt = -1, a = -1;
    // At T = -1 the cp expression "T" clamps to 0. Instead of 10 / (2 × 0), thvol_ returns 2 and
    // sets dTdt to 0.
    EXPECT_EQ(thvol_(&T, &Q, &m, pair, &cp, &dTdt), 2);
    EXPECT_EQ(dTdt, 0.0);
    T = 20;
    m = 0;
    // A zero mass at T = 20 takes the same path: status 2, dTdt 0.
    EXPECT_EQ(thvol_(&T, &Q, &m, pair, &cp, &dTdt), 2);
    EXPECT_EQ(dTdt, 0.0);
    m = 2;
    EXPECT_EQ(thvol_(&T, &Q, &m, pair, &cp, &dTdt), 0);
    // dTdt = Q / (m cp) = 10 / (2 × 20) = 0.25.
    EXPECT_DOUBLE_EQ(dTdt, 10.0 / (20 * 2));
    int region = 0, index = 6;
    T = -3;
    // At -3 degC both rho and cp are clamped to 0. thalpha2ti_ returns 2 with a = 0, while the
    // solid-only salpha2ti_ stops the run.
    EXPECT_EQ(thalpha2ti_(&region, &T, &index, &a), 2);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(FatalStatus([&] { salpha2ti_(&T, &index); }), 1);
    EXPECT_NE(Err().find("\nFatal error in salpha2ti_ at -3.000000 degC for solid index 6!\n"), std::string::npos);
}

TEST_F(SolidTest, DataFileWithTooFewNumbers) {
    std::string text;
    for (int i = 1; i <= 11; ++i) text += std::to_string(i) + "\n";
    const std::string f = Write("eleven.data", text);
    double v[12] = {};
    int want = 12;
    EXPECT_EQ(rtabprops_(f.c_str(), v, &want), 0);
    EXPECT_EQ(Err(), "Only 11 data read from file '" + f + "'\n");
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v[i], i + 1);
    EXPECT_EQ(v[11], 0.0);
    want = 11;
    // Asking for exactly the 11 numbers present returns 1.
    EXPECT_EQ(rtabprops_(f.c_str(), v, &want), 1);
}

TEST_F(SolidTest, EnergyAndMassTotals) {
    ASSERT_EQ(Constants(3, 1663, 1300, 1.1), 0);
    int index = 3;
    double e = 5.0, total = 99.0;
    // Adding energy before thinit_energy_ has run for this material fails with status 2 and the
    // hint.
    EXPECT_EQ(thadd_energy_(&e, &index), 2);
    EXPECT_EQ(Err(),
              "\nCannot add energy for thermal material with solid type index 3 because it has not been "
              "initialized.\n\nPlease use thinit_energy_ in the portless icon that defines this thermal material.\n");
    SetFirstCall(true);
    // The first-call thinit_energy_ zeroes total. From then on thadd_energy_ writes into that same
    // variable: 0 → 5.
    EXPECT_EQ(thinit_energy_(&total, &index), 0);
    EXPECT_EQ(total, 0.0);
    EXPECT_EQ(thadd_energy_(&e, &index), 0);
    EXPECT_EQ(total, 5.0);
    double listed = 2.0;
    // add_solidenergy_ stores 2.0 for the material. The later, non-first thinit_energy_ copies
    // that stored value into total, giving 2 and not 5 + 2.
    add_solidenergy_(&listed, &index);
    SetFirstCall(false);
    thinit_energy_(&total, &index);
    EXPECT_EQ(total, 2.0);
    EXPECT_EQ(get_solidenergy_(&index), 2.0);
    double m1 = 1.5, m2 = 0.25;
    add_solidmass_(&m1, &index);
    add_solidmass_(&m2, &index);
    // Masses accumulate: 1.5 + 0.25 = 1.75.
    EXPECT_EQ(get_solidmass_(&index), 1.75);
}

TEST_F(SolidTest, LookupsOfMissingMaterials) {
    int status = 0, index = 4;
    ASSERT_EQ(Constants(3, 1, 1, 1), 0);
    // With a registry present but index 4 missing, th_valid_solid_ returns 0, sets status 2 and
    // prints only the first "not set" line, without stopping.
    EXPECT_EQ(th_valid_solid_(&index, &status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Err(), "\nSolid with index 4 is not set.");
    ClearText();
    // GetAndCheckTHSolid stops the run for a missing index and for -1 alike.
    EXPECT_EQ(FatalStatus([&] { GetAndCheckTHSolid(&index); }), 1);
    EXPECT_EQ(Err(), "\nSolid 4 not set. You should define\nthis solid in a TH SOLID submodel THSDx.");
    index = -1;
    EXPECT_EQ(FatalStatus([&] { GetAndCheckTHSolid(&index); }), 1);
    // After the at-end release the slot is empty.
    ZelCallAtEnd(0);
    // After ZelCallAtEnd(0) runs the at-end release, Registry() is null, so index 3 is gone too.
    EXPECT_EQ(Registry(), nullptr);
    ClearText();
    index = 3;
    double T = 20;
    // With no registry, srhoti_ prints the two-line message and stops.
    EXPECT_EQ(FatalStatus([&] { srhoti_(&T, &index); }), 1);
    EXPECT_EQ(Err(),
              "\nSolid with index 3 is not set.\nA solid definition submodel with index 3 should be available in "
              "your circuit.\n");
    ClearText();
    status = 0;
    EXPECT_EQ(th_valid_solid_(&index, &status), 0);
    EXPECT_EQ(status, 2);
    // After the release th_valid_solid_ again prints only the first line, unlike the fresh process
    // at 303, which gets both.
    EXPECT_EQ(Err(), "\nSolid with index 3 is not set.");
}

TEST_F(SolidTest, NewRegistrationAfterTheAtEndRelease) {
    // Index 200 is out of range, but the registry exists once this call returns, as the comment
    // states.
    EXPECT_EQ(Constants(200, 1, 1, 1), -1);  // creates the registry, then fails
    ASSERT_EQ(Constants(3, 1, 1, 1), 0);
    double m = 4;
    int index = 3;
    add_solidmass_(&m, &index);
    ZelCallAtEnd(0);
    // Registering index 3 again after the release succeeds with the new constants. The mass 4
    // added at 272 is gone, and the record is back in slot 1.
    ASSERT_EQ(Constants(3, 7, 8, 9), 0);
    EXPECT_EQ(Rec(3)->mass, 0.0);
    EXPECT_EQ(Prop(thrhoti_, 3, 0), 7.0);
    auto* th = Registry();
    EXPECT_EQ(th->map[3], 1);
    // The new registry has its own release: the test's end runs it (the
    // sanitizer build reports a leak otherwise).
}

TEST_F(SolidTest, SolidOnlyFunctionsValuesAndWarning) {
    ASSERT_EQ(Constants(3, 1663, 1300, 1.1, -100, 60), 0);
    double T = 20;
    int index = 3;
    EXPECT_EQ(srhoti_(&T, &index), 1663);
    EXPECT_EQ(scpti_(&T, &index), 1300);
    EXPECT_EQ(slamti_(&T, &index), 1.1);
    // lambda / (rho cp) = 1.1 / (1663 × 1300) ≈ 5.09e-7.
    EXPECT_DOUBLE_EQ(salpha2ti_(&T, &index), 1.1 / (1663 * 1300.0));
    EXPECT_EQ(Err(), "");
    SetFlag(0);
    T = 70;
    // At 70 degC, past the maximum of 60, the value stays 1300. A warning naming scpti_ is
    // printed.
    EXPECT_EQ(scpti_(&T, &index), 1300);
    EXPECT_NE(Err().find("\nWarning in scpti_ at 70.000000 degC for solid index 3!\n"), std::string::npos);
}

// Before any registry exists in the process both "not set" lines come, and
// the lookup still does not stop. A fresh process gives the state.
namespace {
[[noreturn]] void LookUpInAFreshProcess() {
    int index = 4, status = 0;
    // This runs in the death-test child, where no registry has yet been created.
    const int r = th_valid_solid_(&index, &status);
    const bool ok = r == 0 && status == 2 &&
                    zeltest::ErrText() ==
                        "\nSolid with index 4 is not set.\nA solid definition submodel with index 4 should be "
                        "available in your circuit.\n";
    // _exit skips atexit handlers and static destructors in the child, so only the exit code
    // reaches EXPECT_EXIT.
    _exit(ok ? 0 : 1);
}
}  // namespace

TEST_F(SolidTest, ValidityLookupBeforeAnyRegistryInTheProcess) {
    // The threadsafe style re-executes the test binary in the child and runs only this test. The
    // child therefore inherits no registry from tests already run in the parent, as the default
    // fork style would.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern places no demand on the child's stderr. Only exit code 0 counts.
    EXPECT_EXIT(LookUpInAFreshProcess(), ::testing::ExitedWithCode(0), "");
}
