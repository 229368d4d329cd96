// Gas registry: registration by index, checks, release, the pressure-ratio
// transition and the refusal of bad indices.
#include <string>

#include "test_gas_fixture.h"

using gastest::GasTest;
using zeltest::ErrText;
using zeltest::FatalStatus;
using zeltest::OutText;

TEST_F(GasTest, FirstRegistrationSizesTheRegistryToItsIndexAndLaterOnesGrowIt) {
    DefineAir(201);
    GasPropsRoot* root = sag_get_root_();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count, 201);
    EXPECT_EQ(getFirstTpGasId_(), 201);
    int used = 0;
    for (int i = 1; i <= 201; ++i) used += sagval_(&i);
    EXPECT_EQ(used, 1);
    int i201 = 201;
    EXPECT_EQ(sagval_(&i201), 1);

    TpGas* vap = DefineVapour(202);
    EXPECT_EQ(sag_get_root_()->count, 202);
    EXPECT_EQ(vap->index, 202);
    // The earlier record survives the growth.
    EXPECT_STREQ(get_tp_gas_(&i201)->name, "dry air");
    // Owner instance 0 is stored as -1; description kept.
    EXPECT_EQ(vap->instance, -1);
    EXPECT_STREQ(vap->description, "not applicable");
    // A lower index moves the first registered index down.
    sag_register_blank_gas_(5, nullptr, 3, 1);
    EXPECT_EQ(getFirstTpGasId_(), 5);
    int i5 = 5;
    EXPECT_STREQ(get_tp_gas_(&i5)->description, "undefined (obsolete submodel)");
    EXPECT_EQ(get_tp_gas_(&i5)->instance, 3);
}

TEST_F(GasTest, RegisteringAnIndexTwiceStopsUntilItIsReset) {
    DefineAir(201);
    EXPECT_EQ(FatalStatus([] { sag_register_blank_gas_(201, nullptr, 0, 1); }), 1);
    EXPECT_NE(ErrText().find("Warning: gas with index 201 is already defined.\nFatal Error.\n"), std::string::npos);
    int i = 201;
    sag_reset_gas_(&i);
    EXPECT_EQ(sagval_(&i), 0);
    EXPECT_NE(sag_register_blank_gas_(201, nullptr, 0, 1), nullptr);
    EXPECT_EQ(sagval_(&i), 1);
}

TEST_F(GasTest, IndexCheckResolvesMinusOneAndValidityQueriesRejectFreeSlots) {
    DefineAir(201);
    DefineVapour(205);
    int idx = -1;
    sagck_(&idx);
    EXPECT_EQ(idx, 201);
    for (int bad : {0, 206, 203, -5}) {
        int b = bad;
        EXPECT_EQ(sagval_(&b), 0) << bad;
    }
}

TEST_F(GasTest, GasTypeDistinguishesPerfectRealAndUserDefinedGases) {
    DefineAir(201);
    sag_register_blank_gas_(3, nullptr, 0, 1);  // equation of state left blank (-1): real
    sagsetuserd_(4);
    int i201 = 201, i3 = 3, i4 = 4;
    EXPECT_EQ(sagtyp_(&i201), 0);
    EXPECT_EQ(sagtyp_(&i3), 1);
    EXPECT_EQ(sagtyp_(&i4), 2);
    EXPECT_EQ(sagIsEosPerfect_(&i201), 1);
    EXPECT_EQ(sagIsEosPerfect_(&i3), 0);
}

TEST_F(GasTest, PressureRatioTransitionFirstReplacesTheDefaultThenErases) {
    // No gas registered: the root is created by the call itself.
    double v1 = 0.98, v2 = 0.95;
    EXPECT_EQ(sagSetLbda(&v1), 0);
    EXPECT_NE(OutText().find("Setting user defined pressure ratio transition value to 0.980000 (default was 0.999900)"),
              std::string::npos);
    EXPECT_EQ(sagSetLbda(&v2), 1);
    EXPECT_NE(ErrText().find("Erasing former pressure ratio transition value to 0.950000 (former was 0.980000)"),
              std::string::npos);
    EXPECT_DOUBLE_EQ(sagGetLbda(), 0.95);
    EXPECT_DOUBLE_EQ(sagGetLogLbda(), std::log(0.95));
}

TEST_F(GasTest, EquationOfStateKindIsRoundedAndPerfectGasHasNoCoefficients) {
    TpGas* g = sag_register_blank_gas_(1, nullptr, 0, 1);
    const double pr[8] = {3.6, 0.028, 126.2, 3.39e6, 0.037, 50, 1000, 0};
    sag_reinit_eos_(pr, g);
    EXPECT_EQ(g->eosKind, 4);
    EXPECT_DOUBLE_EQ(g->r, 8.3145 / 0.028);
    const double pg[8] = {0.4, 0.028, 126.2, 3.39e6, 0.037, 50, 1000, 12.5};
    sag_reinit_eos_(pg, g);
    EXPECT_EQ(g->eosKind, 0);
    EXPECT_EQ(g->eos.a, 0.0);
    EXPECT_EQ(g->eos.b, 0.0);
    EXPECT_EQ(g->eos.m, 0.0);
    EXPECT_EQ(g->eos.Tc, 126.2);
    int i = 1, sel = 3;
    double hf = -1.0;
    EXPECT_EQ(get_gas_element_(&sel, &hf, &i), 0);
    EXPECT_EQ(hf, 12.5);
}

TEST_F(GasTest, UnknownElementSelectorReturnsTwoAndLeavesTheValue) {
    DefineAir(201);
    int i = 201;
    double value = -7.0;
    for (int sel : {0, 4, -1}) {
        int s = sel;
        EXPECT_EQ(get_gas_element_(&s, &value, &i), 2);
        EXPECT_EQ(value, -7.0);
    }
    int s1 = 1, s2 = 2;
    get_gas_element_(&s1, &value, &i);
    EXPECT_NEAR(value, 287.05, 0.01);  // 8.3145 / 0.0289651159
    get_gas_element_(&s2, &value, &i);
    EXPECT_EQ(value, 0.0289651159);
}

TEST_F(GasTest, AtEndReleaseEmptiesTheSlotAndANewRunRegistersAgain) {
    DefineAir(201);
    DefineVapour(202);
    ZelCallAtEnd(0);
    EXPECT_EQ(sag_get_root_(), nullptr);
    EXPECT_NE(DefineAir(201), nullptr);
    EXPECT_EQ(sag_get_root_()->count, 201);
}

// First evaluation: every property function but dp/dT checks its index.
TEST_F(GasTest, FirstEvaluationStopsOnMissingOrUndefinedGas) {
    sys->firstCall = 1;
    double p = 1e5, T = 300;
    int idx = 201;
    EXPECT_EQ(FatalStatus([&] { sagh_(&p, &T, &idx); }), 1);
    EXPECT_NE(ErrText().find("\nPneumatic data of gas is not set.\nA Submodel PNGD00x for gas properties definition "
                             "should be included in your circuit.\n"),
              std::string::npos);
    DefineAir(201);
    zeltest::ClearText();
    int bad = 7;
    EXPECT_EQ(FatalStatus([&] { sagpc_(&p, &T, &bad); }), 1);
    EXPECT_EQ(ErrText(), "\nPneumatic gas type index 7 is not set.\nYou should define this gas in a PNGD00x "
                         "submodel of gas properties.\n");
    // -1 resolves to the first registered gas before the record is read.
    int first = -1;
    EXPECT_NEAR(sagpc_(&p, &T, &first), 1004.8, 0.5);
    EXPECT_EQ(first, 201);
    // dp/dT at constant volume is not checked: a free slot in range gives 0.
    int free = 100;
    EXPECT_EQ(sagdpdt_v_(&p, &T, &free), 0.0);
}

// Mended: an index below 1 at registration, and any index outside 1..count
// after the first evaluation, would read or write outside the gas array.
TEST_F(GasTest, IndicesOutsideTheArrayStopWithTheUndefinedIndexMessage) {
    for (int bad : {0, -3}) {
        zeltest::ClearText();
        EXPECT_EQ(FatalStatus([&] { sag_register_blank_gas_(bad, nullptr, 0, 1); }), 1);
        EXPECT_NE(ErrText().find("Pneumatic gas type index " + std::to_string(bad) + " is not set."),
                  std::string::npos);
    }
    DefineAir(201);
    double p = 1e5, T = 300;
    for (int bad : {0, 202, -1}) {
        int b = bad;
        EXPECT_EQ(FatalStatus([&] { sagh_(&p, &T, &b); }), 1) << bad;
        EXPECT_EQ(FatalStatus([&] { get_tp_gas_(&b); }), 1) << bad;
    }
    int free = 10;
    EXPECT_EQ(sagh_(&p, &T, &free), 0.0);
}

// Mended: names and descriptions longer than their fields are cut, not
// written past them.
TEST_F(GasTest, LongNamesAndDescriptionsAreCutToTheirFields) {
    const std::string longText(700, 'x');
    TpGas* g = sag_register_blank_gas_(1, longText.c_str(), 0, 1);
    EXPECT_EQ(std::string(g->description), std::string(514, 'x'));
    sag_reinit_all_gas_data(gastest::kAirEos, gastest::kAirCphs, gastest::kAirMu, gastest::kAirLambda,
                            longText.c_str(), g);
    EXPECT_EQ(std::string(g->name), std::string(512, 'x'));
}
