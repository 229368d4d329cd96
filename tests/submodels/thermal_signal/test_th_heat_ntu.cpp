// Effectiveness-NTU routines.  Reference values: the closed-form relations of
// the heat-exchanger literature, evaluated independently in Python.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/submodel_harness.h"
#include "submodels/thermal_signal/th_heat_api.h"
#include "tables/strobj_api.h"

namespace {

// The fixture keeps every stream input of NTU_efficiency2_ as a field, so a test sets in1, q1, C1,
// in2, q2, C2, inAlt or table once and each later Eff call reads the current values by pointer.
class NtuTest : public zeltest::SubmodelTest {
protected:
    // As the tests below show, the call returns 1 for an effectiveness in range, 2 when the gain
    // pushes it outside [0, 1] and it is saturated, and -1 for an unknown relation.
    int32_t Eff(int32_t kind, int32_t relation, double ntu, double cr, double gain = 1, int32_t print = 0) {
        return NTU_efficiency2_(&kind, &relation, &ntu, &cr, &in1, &q1, &C1, &in2, &q2, &C2, &inAlt, &gain, &table,
                                &print, &eff);
    }
    // eff starts at -1, so a call that writes nothing stays visible.
    double in1 = 0, q1 = 0, C1 = 1, in2 = 0, q2 = 0, C2 = 1, inAlt = 0, eff = -1;
    int32_t table = -1;
};

// With both rates at 1e-7, NTU from 1 / (1 + 1 + 1) / 1e-7 would be about 3.3e6, yet 1e6 is
// expected; qmax is Cmin (T2 - T1) = 1e-7 * 40.
TEST_F(NtuTest, SetUpOfTinyCapacityRates) {
    int32_t kind = 0;
    double T1 = 10, T2 = 50, C1v = 1e-7, C2v = 1e-7, R1 = 1, R2 = 1, Rw = 1, ntu = 0, cmin = 0, cr = 0, qmax = 0;
    EXPECT_EQ(NTU_calculations_(&kind, &T1, &C1v, &R1, &T2, &C2v, &R2, &Rw, &ntu, &cmin, &cr, &qmax), 1);
    EXPECT_EQ(cr, 1.0);
    EXPECT_EQ(ntu, 1e6);
    EXPECT_DOUBLE_EQ(qmax, 1e-7 * 40);
    // Finite rates: NTU = 1 / (R1 + Rw + R2) / Cmin; absent resistances leave NTU.
    C1v = 200;
    // Worked: Cmin = min(200, 100) = 100, Cr = 100 / 200 = 0.5, NTU = 1 / (1 + 1 + 1) / 100 = 1 /
    // 300.
    C2v = 100;
    EXPECT_EQ(NTU_calculations_(&kind, &T1, &C1v, &R1, &T2, &C2v, &R2, &Rw, &ntu, &cmin, &cr, &qmax), 1);
    EXPECT_EQ(cmin, 100.0);
    EXPECT_EQ(cr, 0.5);
    EXPECT_DOUBLE_EQ(ntu, 1.0 / 300);
    // The -5 sentinel shows that kind 2 with null resistances leaves NTU untouched; it also takes
    // C1 (200) as Cmin and reports Cr 0.
    ntu = -5;
    kind = 2;
    EXPECT_EQ(NTU_calculations_(&kind, &T1, &C1v, nullptr, &T2, &C2v, nullptr, nullptr, &ntu, &cmin, &cr, &qmax), 1);
    EXPECT_EQ(ntu, -5.0);
    EXPECT_EQ(cmin, 200.0);
    EXPECT_EQ(cr, 0.0);
    // Kind 3 is unknown: the call returns -1 and writes the message checked next.
    kind = 3;
    EXPECT_EQ(NTU_calculations_(&kind, &T1, &C1v, &R1, &T2, &C2v, &R2, &Rw, &ntu, &cmin, &cr, &qmax), -1);
    EXPECT_EQ(Err(), "Unknown identifier for NTU problem. Please use of the predefined identifiers in NTU_public.h.\n");
}

TEST_F(NtuTest, RelationsByArrangement) {
    // Checkable rows: balanced counter flow gives 1 / (1 + 1) = 0.5 at NTU 1, and parallel flow at
    // NTU 50 tends to 1 / (1 + Cr) = 0.5; kind 1 gives 1 - exp(-NTU) even with relation 7, which
    // kind 0 rejects.
    struct Case { int32_t kind, relation; double ntu, cr, eff; } cases[] = {
        {0, 1, 1.0, 1.0, 0.5},                  // counter flow, balanced: NTU / (1 + NTU)
        {0, 1, 2.0, 0.5, 0.7746003264394359},   // counter flow
        {0, 2, 2.0, 0.5, 0.6334752877547574},   // parallel flow
        {0, 2, 50.0, 1.0, 0.5},                 // parallel flow, NTU large: 1 / (1 + Cr)
        {0, 3, 2.0, 0.5, 0.7387584625420098},
        {0, 4, 2.0, 0.5, 0.7175464361494597},
        {0, 5, 2.0, 0.5, 0.7020127152802531},
        {0, 6, 1.0, 0.5, 1 - std::exp(-1.0)},
        {0, 3, 1.0, 0.0, 1 - std::exp(-1.0)},   // Cr ~ 0: one stream of infinite capacity
        {1, 7, 1.0, 0.5, 1 - std::exp(-1.0)},   // kinds 1 and 2 ignore the relation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eff(c.kind, c.relation, c.ntu, c.cr), 1);
        EXPECT_NEAR(eff, c.eff, 1e-15) << c.relation << " " << c.ntu << " " << c.cr;
    }
}

TEST_F(NtuTest, GainSaturatesWithMessagesOnlyWhenAsked) {
    // Relation 6 gives 1 - exp(ln 0.3) = 0.7, so gain 2 makes 1.4 and gain -1 makes -0.7; both are
    // saturated, to 1 and 0, and the text appears only with the print flag set.
    const double ntu = -std::log(0.3);   // relation 6: 0.7
    EXPECT_EQ(Eff(0, 6, ntu, 0.5, 2.0, 0), 2);
    EXPECT_EQ(eff, 1.0);
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(Eff(0, 6, ntu, 0.5, 2.0, 1), 2);
    EXPECT_EQ(Err(),
              "\nAt t=0 the thermal effectiveness value (1.400000) is not in range [0-1].\n"
              "\nThe thermal effectiveness is therefore saturated at 1.000000.\n");
    EXPECT_EQ(Eff(0, 6, ntu, 0.5, -1.0, 0), 2);
    EXPECT_EQ(eff, 0.0);
}

TEST_F(NtuTest, UnknownRelationGivesZeroAndMinusOne) {
    // The message comes with the -1 and eff 0; the older entry point without gain or print returns
    // -1 for relation 13 and 1 for relation 1.
    EXPECT_EQ(Eff(0, 7, 1.0, 0.5, 5.0, 1), -1);
    EXPECT_EQ(eff, 0.0);
    EXPECT_EQ(Err(), "Unknown identifier of efficiency expression (7).\n");
    int32_t kind = 0, relation = 13, tab = -1;
    double ntu = 1, cr = 0.5;
    EXPECT_EQ(NTU_efficiency_(&kind, &relation, &ntu, &cr, &in1, &q1, &C1, &in2, &q2, &C2, &inAlt, &tab, &eff), -1);
    relation = 1;
    EXPECT_EQ(NTU_efficiency_(&kind, &relation, &ntu, &cr, &in1, &q1, &C1, &in2, &q2, &C2, &inAlt, &tab, &eff), 1);
}

TEST_F(NtuTest, TableRelationsScaleByTheStreamCapacity) {
    char a[] = "a", b[] = "b";
    char* names[] = {a, b};
    int32_t dim = 2, n = 2, interp = 2, disc = 0;
    // 0.1*a + b traced: relation 11 at (NTU 2, Cr 0.5) gives 0.2 + 0.5 = 0.7, and relation 12 at
    // (inAlt 3, Cr 0.5) gives 0.3 + 0.5 = 0.8.
    table = strinit_("0.1*a + b", &dim, names, &n, &interp, nullptr, nullptr, nullptr, &disc);
    ASSERT_GE(table, 0);
    EXPECT_EQ(Eff(0, 11, 2.0, 0.5), 1);
    EXPECT_DOUBLE_EQ(eff, 0.7);          // table at (NTU, Cr)
    inAlt = 3.0;
    EXPECT_EQ(Eff(0, 12, 2.0, 0.5), 1);
    EXPECT_DOUBLE_EQ(eff, 0.8);          // table at (alternative input, Cr)
    in1 = 1.0;
    in2 = 0.2;                           // table: 0.3
    C1 = 2;
    C2 = 1;
    q1 = 0;
    q2 = 1;
    // At (in1 1, in2 0.2) the table gives 0.3 and Cmin = 1; relation 22 with q1 < q2 scales by C2,
    // giving 1 * 0.3, and relation 23 by C1, giving 2 * 0.3 = 0.6.
    EXPECT_EQ(Eff(0, 22, 0, 0), 1);
    EXPECT_DOUBLE_EQ(eff, 0.3);          // q1 < q2: C2 t / Cmin
    EXPECT_EQ(Eff(0, 23, 0, 0), 1);
    EXPECT_DOUBLE_EQ(eff, 0.6);          // C1 t / Cmin
    q1 = 2;
    EXPECT_EQ(Eff(0, 22, 0, 0), 1);
    EXPECT_DOUBLE_EQ(eff, 0.6);          // q1 >= q2: C1 t / Cmin
}

TEST_F(NtuTest, ThermometricEffectivenessPerStream) {
    double C1v = 4, C2v = 2, e = 0.5, e1 = 0, e2 = 0;
    // Worked: Cmin = 2, e1 = 0.5 * 2 / 4 = 0.25, e2 = 0.5 * 2 / 2 = 0.5; with C2 = 0 the test
    // expects e1 0 and e2 still 0.5.
    EXPECT_EQ(NTU_thermometric_effi_(&C1v, &C2v, &e, &e1, &e2), 1);
    EXPECT_EQ(e1, 0.25);
    EXPECT_EQ(e2, 0.5);
    C2v = 0;
    NTU_thermometric_effi_(&C1v, &C2v, &e, &e1, &e2);
    EXPECT_EQ(e1, 0.0);
    EXPECT_EQ(e2, 0.5);
}

}  // namespace
