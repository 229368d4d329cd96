// Fluid registry, registration from a characteristic array, settings,
// totals and owned texts.
#include <cstring>
#include <string>

#include <functional>
#include <vector>

#include "liquid_fixture.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_fields.h"
#include "properties/liquid_props.h"
#include "properties/liquid_splines.h"
#include "runtime/runflags.h"
#include "tables/ndspline_api.h"
#include "tables/spline_cubic.h"

using zeltest::FatalStatus;

namespace {

// Fixture for the registry tests: it builds on LiquidTest, whose sys member is the system that
// InOwnSystem and the per-system tests switch back to before they finish.
class LiquidRegistry : public zeltest::LiquidTest {
protected:
    // Runs an entry in a system of its own holding two like liquids, 2 (the
    // default fluid, created first) and 5, with the given index, and returns
    // what it left in the fluid that index names.
    using Entry = std::function<std::vector<double>(int* index, int named)>;
    // The entry runs inside FatalStatus and the status is appended last, so callers compare the
    // values and whether the run stopped in one vector; a run that did not stop ends in -999.
    std::vector<double> InOwnSystem(const Entry& entry, int index) {
        ZELSystem* own = nullptr;
        // A fresh system gives each run an empty registry, so the run with -1 and the run with 5
        // start from the same state.
        EXPECT_EQ(createCommonZelsystem(&own, 1, 4, 1, 0), 0);
        SetGlobalSystem(own);
        // Fluid 2 is created before 5 and so becomes the default; both get identical settings, so
        // the two runs can only agree if -1 resolves to fluid 2.
        for (int fi : {2, 5}) {
            th_fluid* f = ExpandingLiquid(fi);
            AirAndVapour(f, 1.29);
            f->pmax = 1e6;
            f->tmin = 0;
            f->tmax = 100;
            f->psat = 2e5;
            f->ambt = 20;
            f->thh_mode = 3;
            f->ht = 4000;
        }
        std::vector<double> effect;
        // With index -1 the entry acts through -1 but reads back fluid 2; with index 5 it acts on
        // and reads fluid 5.
        const int status = FatalStatus([&] { effect = entry(&index, index == -1 ? 2 : index); });
        effect.push_back(status);
        // The own system's fluids are released while it is still the global system, then it is
        // deleted, and only then is sys restored for the rest of the test.
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&own);
        SetGlobalSystem(sys);
        return effect;
    }
};

TEST_F(LiquidRegistry, WaterCharacteristicFillsTheRecord) {
    RegisterWater();
    // RegisterWater fills the record at index 203.
    const th_fluid* f = Fluid(203);
    EXPECT_STREQ(f->name, "water");
    EXPECT_EQ(f->degree, 2.0);
    EXPECT_EQ(f->scavtype, 0);
    for (double v : {f->p0, f->p0eos, f->p0cporcs}) EXPECT_EQ(v, 100000.0);
    for (double v : {f->t0, f->t0eos, f->t0cporcs}) EXPECT_EQ(v, 20.0);
    // Hand derivation from the given numbers, T0 = 293.15 K, vs0 = 1/998.
    EXPECT_DOUBLE_EQ(f->ht, 4183.0);
    EXPECT_DOUBLE_EQ(f->ht2, -0.4019863);               // 4183 * -1.922e-4 / 2
    EXPECT_DOUBLE_EQ(f->ht3, 0.0047923236666666666);    // 4183 * 3.437e-6 / 3
    EXPECT_DOUBLE_EQ(f->hp, 0.0009398785320641282);     // (1 - 293.15 * 2.115e-4) / 998
    EXPECT_DOUBLE_EQ(f->hpt, -2.250616533066132e-06);   // -2 * 293.15 * 3.831e-6 / 998
    EXPECT_DOUBLE_EQ(f->hpt2, -3.838677354709419e-09);  // -3.831e-6 / 998
    EXPECT_DOUBLE_EQ(f->hp2, -2.304609218436874e-13);   // -4.6e-10 / 998 / 2
    EXPECT_DOUBLE_EQ(f->hp3, 3.5337341349365395e-23);   // 1.058e-19 / 998 / 3
    // Ideal-gas vapour at 0 degC: 50000 Pa * 0.2 kg/mol / (8.3145107 * 273.15).
    EXPECT_DOUBLE_EQ(f->rhovap, 4.403135988347364);
    // Liquid alone at 101300 Pa, 0 degC: 998 / (1 - 20*2.115e-4 + 400*3.831e-6
    // - 1300*4.6e-10 + 1300^2*1.058e-19).
    EXPECT_NEAR(f->rhoref, 1000.7000869730915, 1e-9);
    // No air mass content is derived for water, and init_rhoref is back to 0 once registration has
    // finished.
    EXPECT_EQ(f->xmair, 0.0);
    EXPECT_EQ(f->init_rhoref, 0);
    EXPECT_EQ(Err(), "");
}

TEST_F(LiquidRegistry, RegistrationKeepsTheCallersNoTestFlag) {
    for (int flag : {0, 5}) {
        set_no_test(flag);
        // Index 10 + flag gives 10 and then 15, so the second pass is not a duplicate index, which
        // would stop the run.
        RegisterThFluidProp_(zeltest::WaterArray().data(), "water", 10 + flag, 0);
        EXPECT_EQ(get_no_test(), flag);
        EXPECT_EQ(get_thh_props()->refEval, 0);
    }
    // Also when the reference density stops the run.
    set_no_test(0);
    auto d = zeltest::WaterArray();
    // A negative value at position 4 makes the reference-density evaluation stop the run; the
    // plain case below shows position 4 feeds hp and rhoref = 1/vs0.
    d[4] = -0.001;
    EXPECT_EQ(FatalStatus([&] { RegisterThFluidProp_(d.data(), "bad", 30, 0); }), 1);
    EXPECT_EQ(get_no_test(), 0);
    EXPECT_EQ(get_thh_props()->refEval, 0);
    // init_rhoref is cleared even though registration stopped partway.
    EXPECT_EQ(Fluid(30)->init_rhoref, 0);
}

TEST_F(LiquidRegistry, CharacteristicEdgeCases) {
    // A 300-character name keeps its first 256 characters.
    const std::string longName(300, 'n');
    auto d = zeltest::WaterArray();
    // Position 59 is read in percent: 2 becomes xair = 0.02.
    d[59] = 2;   // percent
    RegisterThFluidProp_(d.data(), longName.c_str(), 1, 0);
    EXPECT_EQ(std::strlen(Fluid(1)->name), 256u);
    EXPECT_DOUBLE_EQ(Fluid(1)->xair, 0.02);

    // Degree 200: only positions 0, 1, 59 to 70 and rhovap.
    std::array<double, 71> g;
    g.fill(3.0);
    g[1] = 200;
    // Degree 200 takes the gas path, so every liquid coefficient stays 0 even though the whole
    // array is 3.
    RegisterThFluidProp_(g.data(), "gas data", 2, 0);
    const th_fluid* f = Fluid(2);
    EXPECT_EQ(f->ambt, 3.0);
    for (double v : {f->p0, f->vs0, f->cp0, f->pmax, f->vst, f->mut, f->ht, f->hp, f->rhoref, f->xmair})
        EXPECT_EQ(v, 0.0);
    EXPECT_DOUBLE_EQ(f->xair, 0.03);
    // rgamma is the reciprocal of the value 3.
    EXPECT_DOUBLE_EQ(f->rgamma, 1.0 / 3);
    EXPECT_EQ(f->lambdavap, 3.0);
    // This has the same ideal-gas form as water's rhovap: 3 Pa times 0.003 kg/mol over 8.3145107 *
    // 273.15.
    EXPECT_DOUBLE_EQ(f->rhovap, 3.0 * 0.003 / 2271.1085977049997);

    // Degree 20 with positions 12 to 58 zero: hp = vs0, ht = cp0, the rest 0.
    std::array<double, 71> z{};
    z[1] = 20;
    // Position 4 supplies vs0 and position 6 supplies cp0; with the higher terms zero, hp equals
    // vs0 and ht equals cp0.
    z[4] = 0.001;
    z[6] = 4000;
    z[9] = 1e9;
    z[11] = 500;
    RegisterThFluidProp_(z.data(), "plain", 3, 0);
    f = Fluid(3);
    EXPECT_EQ(f->hp, 0.001);
    EXPECT_EQ(f->ht, 4000.0);
    for (double v : {f->ht2, f->ht3, f->hpt, f->hpt2, f->hp2, f->hp2t, f->hp2t2, f->hp3, f->hp3t,
                     f->hp3t2, f->hp4, f->hp4t, f->hp4t2})
        EXPECT_EQ(v, 0.0);
    // All density corrections vanish, so rhoref = 1 / 0.001 = 1000.
    EXPECT_DOUBLE_EQ(f->rhoref, 1000.0);
}

TEST_F(LiquidRegistry, DegreeOtherThan2Or20Or200Stops) {
    auto d = zeltest::WaterArray();
    d[1] = 7;
    EXPECT_EQ(FatalStatus([&] { RegisterThFluidProp_(d.data(), "x", 4, 0); }), 1);
    // The message names instance 4, taken from the index argument.
    EXPECT_EQ(Err(), "\nThe file parameter in submodel TFFDx instance 4\nis not a fluid characteristic file.\n");
}

TEST_F(LiquidRegistry, CreationGrowsTheArrayAndTracksTheDefault) {
    thCreateFluidProp(203);
    ThhFluidRoot* r = get_thh_props();
    // With a single fluid, its index is both highest and lowest.
    EXPECT_EQ(r->highest, 203);
    EXPECT_EQ(r->lowest, 203);
    EXPECT_EQ(r->count, 1);
    const th_fluid* f = Fluid(203);
    EXPECT_EQ(f->psat, 2.5e8);
    // Sums keep the checks short: the four mode fields total 4 and the six handle fields total -6.
    EXPECT_EQ(f->solub_mode + f->dyn_mode + f->thh_mode + f->aeropt, 4);
    EXPECT_EQ(f->visc_ind + f->lam_ind + f->gamma_ind + f->isentropic_temp_ind + f->dynaera_ind + f->dyndiss_ind, -6);
    // thcheckind_ gives 0 for indexes 0 to 202 and for 204 above the highest, and 1 only for -1;
    // tfgetfluid_ still gives null for 204 and -1, so a 0 here does not mean the fluid exists.
    for (int i : {0, 100, 202}) EXPECT_EQ(thcheckind_(&i), 0);
    int minus = -1, above = 204;
    EXPECT_EQ(thcheckind_(&minus), 1);
    EXPECT_EQ(thcheckind_(&above), 0);
    EXPECT_EQ(tfgetfluid_(&above), nullptr);
    EXPECT_EQ(tfgetfluid_(&minus), nullptr);

    th_fluid* five = thCreateFluidProp(5);
    // The returned pointer is the array base, not fluid 5's own record; DynamicsExpressions adds
    // the index to reach its record.
    EXPECT_EQ(five, r->fluids);   // the array handed to the cavitation slot, not moved
    EXPECT_EQ(r->lowest, 5);
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(getNumberOfThFluids(), 2);
    int index = -1;
    // -1 is rewritten to 5, the lowest index now registered, not 203, which was created first.
    thcheckfluid_(&index);
    EXPECT_EQ(index, 5);

    EXPECT_EQ(FatalStatus([] { thCreateFluidProp(5); }), 1);
    EXPECT_EQ(Err(), "\nThe same index of fluid (5) is defined in several TFFDx submodels\nThis should not happen.\n");
}

// A negative index stops the run with a message that names the index.
TEST_F(LiquidRegistry, NegativeIndexStopsInsteadOfCorruptingMemory) {
    EXPECT_EQ(FatalStatus([] { thCreateFluidProp(-3); }), 1);
    EXPECT_NE(Err().find("(-3)"), std::string::npos);
}

// The first message is for a system with no fluid registry at all; once any fluid exists, a
// missing index gets the second message.
TEST_F(LiquidRegistry, CheckFluidMessages) {
    int index = 4;
    EXPECT_EQ(FatalStatus([&] { thcheckfluid_(&index); }), 1);
    EXPECT_EQ(Err(), "\nThermoFluid Data not set, TH FLUID submodel\nTFFDx should be included in your circuit.\n");
    zeltest::ClearText();
    thCreateFluidProp(2);
    EXPECT_EQ(FatalStatus([&] { thcheckfluid_(&index); }), 1);
    EXPECT_EQ(Err(), "\nThermoFluid 4 not set. You should define\nthis fluid in a TH FLUID submodel TFFDx.\n");
}

TEST_F(LiquidRegistry, ReleaseEmptiesTheSlotAndANewRegistrationStartsAfresh) {
    thCreateFluidProp(3);
    tf_set_visc_str_(Fluid(3), "T*2");
    // Releasing drops the whole root, including the owned visc_str text.
    ZelCallAtEnd(0);
    EXPECT_EQ(get_thh_props(), nullptr);
    EXPECT_EQ(getNumberOfThFluids(), 0);
    thCreateFluidProp(3);   // not a duplicate: a new root
    EXPECT_EQ(get_thh_props()->count, 1);
    EXPECT_EQ(Fluid(3)->visc_str, nullptr);
}

// seen is static because only a lambda without captures converts to the function pointer that
// userdata_free holds.
TEST_F(LiquidRegistry, UserCleanUpRunsWithTheFluidIndex) {
    static int seen;
    seen = -1;
    thCreateFluidProp(6);
    int word = 0;
    // userdata points at a local, so the record carries user data when ZelCallAtEnd releases it.
    Fluid(6)->userdata = &word;
    Fluid(6)->userdata_free = [](int* fi) { seen = *fi; };
    ZelCallAtEnd(0);
    // The clean-up receives the fluid's index, 6.
    EXPECT_EQ(seen, 6);
}

TEST_F(LiquidRegistry, NoTestFlagWithoutRootCreatesIt) {
    ASSERT_EQ(get_thh_props(), nullptr);
    EXPECT_EQ(get_no_test(), 0);
    set_no_test(1);
    EXPECT_EQ(get_no_test(), 1);
    // Setting the flag with no root creates an empty root; highest -1 means no fluid is registered
    // yet.
    EXPECT_EQ(get_thh_props()->highest, -1);
}

// Each setting: its result, its message and what it stored.
TEST_F(LiquidRegistry, SettingsCodesAndMessages) {
    thCreateFluidProp(1);
    th_fluid* f = Fluid(1);
    int one = 1, missing = 9, law = 2, mode, it;
    double coef = 0.5, tau = 0.1, zero = 0.0;

    // Law 2 is downgraded to mode 1 while the fluid lacks scavtype 2 and aeropt 2, but the
    // coefficient is still stored.
    EXPECT_EQ(tfsetsolubility_(&law, &coef, &one), 0);
    EXPECT_EQ(f->solub_mode, 1);   // law 2 needs scavtype 2 and gas transport
    EXPECT_EQ(f->solub_coef, 0.5);
    f->scavtype = 2;
    f->aeropt = 2;
    EXPECT_EQ(tfsetsolubility_(&law, &coef, &one), 0);
    EXPECT_EQ(f->solub_mode, 2);

    // Each call is a lambda without captures, so it converts to int(*)(int*) and carries its own
    // literal arguments.
    struct Case {
        const char* name;
        int (*call)(int*);
        int code;
        const char* text;
    };
    // Some texts are only fragments, so the loop looks them up with find instead of comparing the
    // whole message.
    const Case cases[] = {
        {"mode 0", [](int* i) { int m = 0; return tfsetmode_(i, &m); }, 2,
         "Error in tfsetmode.\nWrong value used to set thh_mode in th_fluid structure of thermal-hydraulic fluid # 1.\n"
         "Please check your input value, expected value is between 1 and 3.\n"},
        {"mode 4", [](int* i) { int m = 4; return tfsetmode_(i, &m); }, 2, "between 1 and 3"},
        {"inittemp 3", [](int* i) { int v = 3; return tfsetinittemp_(i, &v); }, 2,
         "Error in tfsetinittemp.\nWrong value used to set inittemp in th_fluid structure of thermal-hydraulic fluid # 1.\n"
         "Please check your input value, expected value is 1 or 2.\n"},
        {"tau 0", [](int* i) { int a = 2; double t = 0.1, z = 0; return tfsetaerdyn_(&a, &t, &z, i); }, 2,
         "Error in tfsetaerdyn.\nThe aeration and cavitation time constants must be positive.\n"
         "Please check your input values for thermal-hydraulic fluid # 1.\n"},
    };
    for (const Case& c : cases) {
        zeltest::ClearText();
        EXPECT_EQ(c.call(&one), c.code) << c.name;
        EXPECT_NE(Err().find(c.text), std::string::npos) << c.name << ": " << Err();
    }
    // Both refused modes left thh_mode at its created value 1.
    EXPECT_EQ(f->thh_mode, 1);
    EXPECT_EQ(f->aeropt, 2);   // stored before the time constants were refused
    EXPECT_EQ(f->aeratau, 0.0);

    // Every setter given the unregistered index 9 returns 2, and its message is its own prefix
    // followed by a shared suffix.
    const Case lost[] = {
        {"tfsetmode", [](int* i) { int m = 1; return tfsetmode_(i, &m); }, 2, "Error in tfsetmode.\n"},
        {"tfsetinittemp", [](int* i) { int v = 1; return tfsetinittemp_(i, &v); }, 2, "Error in tfsetinittemp.\n"},
        {"tfsetsolubility", [](int* i) { int l = 1; double c = 1; return tfsetsolubility_(&l, &c, i); }, 2,
         "Error in tfsetsolubility.\n"},
        {"tfsetaerdyn", [](int* i) { int a = 1; double t = 1; return tfsetaerdyn_(&a, &t, &t, i); }, 2,
         "Error in tfsetaerdyn.\n"},
    };
    for (const Case& c : lost) {
        zeltest::ClearText();
        EXPECT_EQ(c.call(&missing), 2) << c.name;
        EXPECT_EQ(Err(), std::string(c.text) + "Impossible to retrieve thermal-hydraulic fluid # 9\n"
                                               "Please check your input value.\n") << c.name;
    }
    zeltest::ClearText();
    // This setter takes the index by value, and its message has a period after the index where the
    // others do not.
    EXPECT_EQ(tfsetdynaeradiss_(2, "p", "p", 9), 2);
    EXPECT_EQ(Err(), "Error in tfsetdynaeradiss.\nImpossible to retrieve thermal-hydraulic fluid # 9.\n"
                     "Please check your input value.\n");

    // Gas transport on a liquid without cavitation model: reset, still 0.
    f->scavtype = 0;
    zeltest::ClearText();
    int two = 2;
    // Gas transport is replaced by constant gas content with a warning, yet the call returns 0 and
    // still stores the time constant.
    EXPECT_EQ(tfsetaerdyn_(&two, &tau, &tau, &one), 0);
    EXPECT_EQ(f->aeropt, 1);
    EXPECT_EQ(Err(), "The value of aeration/dissolution is currently set to \"gas transport\" for thermal-hydraulic "
                     "fluid # 1.\nThis is not compatible with the current cavitation and aeration model "
                     "(\"none\").\nThe value of aeration/dissolution has been reset to \"constant gas content\" ");
    EXPECT_EQ(f->aeratau, 0.1);
    // Gas dynamics refused under diesel cavitation.
    f->scavtype = 1;
    int three = 3;
    // Under scavtype 1, gas dynamics returns 2, but aeropt already holds 3, as on the earlier
    // refusal.
    EXPECT_EQ(tfsetaerdyn_(&three, &tau, &zero, &one), 2);
    EXPECT_EQ(f->aeropt, 3);

    mode = 2;
    EXPECT_EQ(tfsetmode_(&one, &mode), 0);
    EXPECT_EQ(f->thh_mode, 2);
    it = 1;
    EXPECT_EQ(tfsetinittemp_(&one, &it), 0);   // initial values computed: no warning
    SetConRun();
    zeltest::ClearText();
    // After SetConRun the same inittemp 1 returns the warning code 1 instead of 0.
    EXPECT_EQ(tfsetinittemp_(&one, &it), 1);
    EXPECT_NE(Err().find("Prefer local temperature initialization instead.\n"), std::string::npos);
    double ambt = 35;
    // The call returns the same warning code 1 for inittemp 1, yet it still stores ambt; an
    // out-of-range mode returns 2.
    EXPECT_EQ(initializeTHH2Parameters_(&ambt, &mode, &it, &one), 1);
    EXPECT_EQ(f->ambt, 35.0);
    mode = 7;
    EXPECT_EQ(initializeTHH2Parameters_(&ambt, &mode, &it, &one), 2);
}

TEST_F(LiquidRegistry, DynamicsExpressions) {
    // thCreateFluidProp returns the array base, so + 1 reaches fluid 1.
    th_fluid* f = thCreateFluidProp(1) + 1;
    f->scavtype = 2;
    f->aeropt = 2;
    // With aeropt 2 the expressions are not compiled: dyn_mode is 1 and the aeration handle stays
    // -1.
    EXPECT_EQ(tfsetdynaeradiss_(2, "xueq-xu", "xu-xueq", 1), 0);
    EXPECT_EQ(f->dyn_mode, 1);
    EXPECT_EQ(f->dynaera_ind, -1);
    f->aeropt = 3;
    // With aeropt 3 both expressions are compiled into handles and the text is kept.
    EXPECT_EQ(tfsetdynaeradiss_(2, "(xueq-xu)*p/psat", "(xu-xueq)*T", 1), 0);
    EXPECT_EQ(f->dyn_mode, 2);
    EXPECT_GE(f->dynaera_ind, 0);
    EXPECT_GE(f->dyndiss_ind, 0);
    EXPECT_STREQ(f->dyndiss_str, "(xu-xueq)*T");
    zeltest::ClearText();
    // An expression that cannot be parsed makes the call return 2 and name the expression.
    EXPECT_EQ(tfsetdynaeradiss_(2, "xu", "q+", 1), 2);
    EXPECT_NE(Err().find("Cannot interpret expression 'q+' for thermal-hydraulic fluid # 1.\n"), std::string::npos);
}

TEST_F(LiquidRegistry, VolumeAndMassTotals) {
    thCreateFluidProp(0);
    int index = 0;
    double volume = 7, mass = 7;
    // The init calls set the caller's variables to 0 and register them as totals; later adds
    // update these same variables in place.
    tfinit_volume_(&volume, &index);   // first evaluation: the totals are registered
    tfinit_mass_(&mass, &index);
    EXPECT_EQ(volume, 0.0);
    double v = 0.002, m = 1.5;
    tfadd_volume_(&v, &index);
    tfadd_mass_(&m, &index);
    // Volume is kept in litres: 0.002 m3 adds 2.
    EXPECT_DOUBLE_EQ(volume, 2.0);   // 0.002 m3 = 2 litres
    EXPECT_EQ(mass, 1.5);
    ThhNode node{};
    node.volume = 0.001;
    node.mass = 0.5;
    // A node contributes its own volume and mass: 0.001 m3 adds 1 litre and 0.5 kg adds to the
    // mass.
    tfadd_vmnode_(&node, &index);
    EXPECT_DOUBLE_EQ(volume, 3.0);
    EXPECT_EQ(mass, 2.0);
}

TEST_F(LiquidRegistry, TextSettersKeepTheirOwnCopy) {
    thCreateFluidProp(0);
    char text[] = "T+P";
    tf_set_lam_str_(Fluid(0), text);
    tf_set_pvaph2T_str_(Fluid(0), text);
    // Changing the caller's buffer after the set must not change the stored texts.
    text[0] = 'X';
    EXPECT_STREQ(tf_get_lam_str_(Fluid(0)), "T+P");
    EXPECT_STREQ(tf_get_pvaph2T_str(Fluid(0)), "T+P");
    char* owned = nullptr;
    ASSERT_EQ(SetCStr(&owned, "longer text"), 0);
    char* block = owned;
    ASSERT_EQ(SetCStr(&owned, "short"), 0);
    // SetCStr keeps the existing block when the new text fits; the caller frees it with free.
    EXPECT_EQ(owned, block);   // reused when long enough
    EXPECT_STREQ(owned, "short");
    std::free(owned);
}

TEST_F(LiquidRegistry, AmbientTemperatureOfTheDefaultFluidPerSystem) {
    thCreateFluidProp(3);
    Fluid(3)->ambt = 10;
    EXPECT_EQ(thambt_(), 10.0);
    ZELSystem* other = nullptr;
    ASSERT_EQ(createCommonZelsystem(&other, 1, 4, 1, 0), 0);
    SetGlobalSystem(other);
    thCreateFluidProp(7);
    Fluid(7)->ambt = 30;
    // thambt_ follows the current global system's default fluid.
    EXPECT_EQ(thambt_(), 30.0);   // the other system's default, not the index seen before
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&other);
    SetGlobalSystem(sys);
}

TEST_F(LiquidRegistry, ValidityWarningSnapshot) {
    thCreateFluidProp(0);
    int index = 0, before[4], now[4];
    // before is taken while no warning flag is set.
    tfWarningStatus_(&index, before);
    Fluid(0)->warn_tmax = 1;
    EXPECT_EQ(tfWarningStatus_(&index, now), 1);
    // A snapshot that differs from the current flags reports a warning raised since it was taken;
    // the current snapshot reports none.
    EXPECT_EQ(tfValidityDomainWarningWasRaised_(&index, before), 1);
    EXPECT_EQ(tfValidityDomainWarningWasRaised_(&index, now), 0);
}


// Every entry that takes a fluid index treats -1 as the default fluid: the
// same outcome as with that fluid's own index.
TEST_F(LiquidRegistry, DefaultFluidIndexInEveryEntry) {
    const struct {
        const char* name;
        Entry entry;
    } rows[] = {
        {"tf_create_iso_patrho_", [](int* fi, int named) {
             double p = 0, t = 0, pp = 5e5, tt = 20;
             // The handle built through fi is evaluated at the density of the named fluid, so both
             // lookups must hit the same record.
             const int32_t h = tf_create_iso_patrho_(&p, &t, fi);
             double rho = tfrhopti_(&pp, &tt, &named);
             return std::vector<double>{getspl_(&h, &rho)};
         }},
        {"tfcreate_gamma_spline_", [](int* fi, int named) {
             const double rc = tfcreate_gamma_spline_(fi);
             double x[2] = {5e5, 20}, y = 0;
             spleval_(&tfgetfluid_(&named)->gamma_ind, x, &y);
             return std::vector<double>{rc, y};
         }},
        {"tfcreate_isentropic_temp_", [](int* fi, int named) {
             set_no_test(1);
             const double rc = tfcreate_isentropic_temp_(fi);
             double pe = 8e5, ps = 2e5, t0 = 30;
             return std::vector<double>{rc, tftspti_(&pe, &ps, &t0, &named)};
         }},
        {"compute_enthalpy_offset_for_liquid_", [](int* fi, int named) {
             double pr = 2e5, tr = 35, hr = 5e4, sr = 300;
             // The reference state goes on the named fluid, so the offsets computed through fi
             // only match if fi resolves to it.
             setReferenceState_(&pr, &tr, &hr, &sr, &named);
             compute_enthalpy_offset_for_liquid_(fi);
             compute_entropy_offset_for_liquid_(fi);
             const th_fluid* f = tfgetfluid_(&named);
             return std::vector<double>{f->h_offset, f->s_offset};
         }},
        {"RegisterThFluidBdProp_", [](int* fi, int named) {
             int cporcs = 1, visc = 1, viscdata = 1, lamdata = 1, bdftype = 2;
             double point[6] = {2e5, 20, 0, 1e8, -50, 200};
             double bode[7] = {1050, 2e-4, 0.09, 1.2e8, 2e5, -300, 0.5}, cp[3] = {4180, -1.5, 0.01};
             const double rc = RegisterThFluidBdProp_(fi, "bode", point, bode, cp, &cporcs, &visc, &viscdata,
                                                      "", &lamdata, "", &bdftype);
             return std::vector<double>{rc, tfgetfluid_(&named)->rhoref};
         }},
        {"thh_set_pvap_laws_", [](int* fi, int named) {
             // This entry takes the index by value, so -1 is passed as a plain value.
             const double rc = thh_set_pvap_laws_("0.03+0.001*T", "0.02", *fi);
             return std::vector<double>{rc, tfgetfluid_(&named)->pvaph, tfgetfluid_(&named)->rhovap};
         }},
        {"initializeCavitationAerationModel_", [](int* fi, int named) {
             int scavtype = 2, aeropt = 1;
             double xair = 5, gamma = 1.4, muair = 1.8e-5, pvaph = 3000, pvapl = 2000, muvap = 1e-5, mvap = 18;
             double rhoair = 1.2, cpair = 1004, cpvap = 1850, lair = 0.026, lvap = 0.017, tau = 0.1;
             const double rc = initializeCavitationAerationModel_(&scavtype, &xair, &gamma, &muair, &pvaph, &pvapl,
                                                                  &muvap, &mvap, &rhoair, &cpair, &cpvap, &lair,
                                                                  &lvap, "", "", &aeropt, &tau, &tau, fi);
             return std::vector<double>{rc, tfgetfluid_(&named)->rhoref, tfgetfluid_(&named)->xmair};
         }},
        {"thhpusercav_", [](int* fi, int named) {
             thhpusercav_(*fi, 2, 25, 3000, 2000, 18, 1.8e-5, 1e-5, 5, 1.4, 1.2);
             return std::vector<double>{tfgetfluid_(&named)->rhoref, tfgetfluid_(&named)->xmair};
         }},
        {"tfmanagetemps_", [](int* fi, int named) {
             tfgetfluid_(&named)->thh_mode = 4;
             tfgetfluid_(&named)->pref = 101300;
             double p = 1e5, t = 20, in = -1, id = -1;
             // The node is created with the named fluid before tfmanagetemps_ runs through fi.
             tfnodeupdate_(&p, &t, &named, &in, &id);
             p = 11.013;
             // Clearing firstCall lets tfmanagetemps_ run as it would after the first call.
             GetGlobalSystem()->firstCall = 0;
             tfmanagetemps_(fi);
             return std::vector<double>{t};
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<double> byDefault = InOwnSystem(r.entry, -1);
        const std::vector<double> byIndex = InOwnSystem(r.entry, 5);
        // -999 is the status FatalStatus gives when the entry did not stop.
        EXPECT_EQ(byIndex.back(), -999);   // no stop
        // Every returned value must match exactly, not just the status.
        EXPECT_EQ(byDefault, byIndex);
    }
}

// Releasing one system's library leaves another system's registry and nodes
// alone: a later registration there that moves its fluid array still
// carries its nodes along.
TEST_F(LiquidRegistry, ReleasingOneSystemLeavesTheOthersNodesWithTheirFluid) {
    // The fluid's xmair of 0.004 is what tfxueqid_ later returns for this node.
    PlainLiquid(1)->xmair = 0.004;
    int fi = 1;
    double p = 1e5, t = 20, in = -1, id = -1;
    tfnodeupdate_(&p, &t, &fi, &in, &id);
    ZELSystem* other = nullptr;
    ASSERT_EQ(createCommonZelsystem(&other, 1, 4, 1, 0), 0);
    SetGlobalSystem(other);
    // The other system gets its own fluid 1 and its own node, and both are released with it.
    PlainLiquid(1);
    double po = 2e5, to = 30, ido = -1;
    tfnodeupdate_(&po, &to, &fi, &in, &ido);
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&other);
    SetGlobalSystem(sys);
    // Releasing the other system leaves this system's single fluid in place.
    EXPECT_EQ(getNumberOfThFluids(), 1);
    // Registering index 600 enlarges this system's fluid array; the node must then point at the
    // relocated Fluid(1).
    tfsetuserd_(600);   // grows this system's array
    EXPECT_EQ(tfgetnode_(&id)->fluid, Fluid(1));
    EXPECT_NEAR(tfxueqid_(&id), 0.004, 1e-15);
    EXPECT_EQ(getNumberOfThFluids(), 2);
}

// A model-3 fluid evaluated before its vapour-pressure laws exist stops on
// the law failure, even where another fluid's law holds handle 0.
TEST_F(LiquidRegistry, Model3FluidWithoutVapourLawsStops) {
    PlainLiquid(1)->scavtype = 3;
    // Only fluid 1 gets vapour-pressure laws; fluid 2 keeps both law handles at -1.
    ASSERT_EQ(thh_set_pvap_laws_("0.03", "0.02", 1), 0);
    th_fluid* f = PlainLiquid(2);
    f->scavtype = 3;
    EXPECT_EQ(f->pvaph2T, -1);
    EXPECT_EQ(f->pvapl2T, -1);
    int fi = 2;
    double p = 1e5, t = 20;
    zeltest::ClearText();
    // Evaluating density on fluid 2 stops the run on the law failure instead of using fluid 1's
    // law.
    EXPECT_EQ(FatalStatus([&] { tfrhopti_(&p, &t, &fi); }), 1);
    EXPECT_NE(Err().find("\nError while evaluating the vapor pressure laws of Thermal-Hydraulic Fluid 2 at "
                         "20.000000 [degC].\nTerminating the program.\n"),
              std::string::npos);
}


// The settings and lookups take -1 as the default fluid as well; the
// caller's variable stays -1.
TEST_F(LiquidRegistry, SettingsAndLookupsTakeMinusOneAsTheDefaultFluid) {
    // Fluid 2 is created first and becomes the default; fluid 5 is there to show it is left alone.
    PlainLiquid(2);
    PlainLiquid(5);
    int fi = -1, mode = 3, inittemp = 2, law = 2, aeropt = 1;
    double ambt = 35, coef = 0.5, tau = 0.1;
    EXPECT_EQ(initializeTHH2Parameters_(&ambt, &mode, &inittemp, &fi), 0);
    EXPECT_EQ(tfsetsolubility_(&law, &coef, &fi), 0);
    EXPECT_EQ(tfsetaerdyn_(&aeropt, &tau, &tau, &fi), 0);
    EXPECT_EQ(tfgetmode_(&fi), 3);
    EXPECT_EQ(tfgetinittemp_(&fi), 2);
    EXPECT_EQ(tfgetambt_(&fi), 35.0);
    EXPECT_EQ(Fluid(2)->solub_coef, 0.5);
    EXPECT_EQ(Fluid(2)->aeratau, 0.1);
    // Fluid 5 keeps its created mode 1, so the settings went only to the default fluid.
    EXPECT_EQ(Fluid(5)->thh_mode, 1);
    // The lookups resolve -1 internally without writing back into the caller's variable.
    EXPECT_EQ(fi, -1);
    EXPECT_EQ(Err(), "");
}

}  // namespace
