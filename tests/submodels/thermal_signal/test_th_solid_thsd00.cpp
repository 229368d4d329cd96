// THSD00: registration from the compiled-in aluminium table, from a data
// file under ZEL, from constants; its parameter checks; mtot and se.
#include <string>

#include "runtime/runflags.h"
#include "tables/table_store.h"
#include "th_solid_fixture.h"
#include "submodels/thermal_signal/thsd00.h"
#include "tests/common/portable.h"

using zeltest::FatalStatus;
using zeltest::SolidTest;

namespace {

// Every fatal THSD00 error for instance 2 ends with this text.
const char* const kFatal = "\nFatal error in THSD00 instance 2.\nTerminating the program.\n";

class Thsd00Test : public SolidTest {
public:
    // Constants of the given "cell" material by default.
    double rp[11] = {-100, 660, 1663, 1300, 1.1, 0, 0, 0, 0, 0, 0};
    // ip[0] is the solid index (4 here). ip[1] selects the material source, ip[2] the definition
    // type, ip[3] the spline type and ip[6] the cubic out-of-range mode, as the tests below show.
    int ip[7] = {4, 1, 1, 1, 1, 1, 1};
    char empty[1] = "";
    char name[5] = "cell";
    // tp[1..3] carry the rho, cp and lambda expressions (585–587), and tp[4] carries the name.
    char* tp[5] = {empty, empty, empty, empty, name};
    double rs[1] = {0};
    int is[1] = {0};
    int instance = 2;

    int Init() {
        // Init yields -999 on a normal return and 1 when THSD00 stops the run.
        return FatalStatus([&] { thsd00in_(&instance, rp, ip, tp, rs, is); });
    }
};

}  // namespace

TEST_F(Thsd00Test, AluminiumFromTheTableStoreWithoutADataDirectory) {
    rtable0d_add("$ZEL/libth/data/pure_aluminum.data", 12, zeltest::kAluminium);
    // The aluminium table sits in the table store under the $ZEL path. ZEL is unset, so
    // registration can only take the stored copy.
    zeltest::UnsetEnv("ZEL");
    ip[0] = 3;
    ip[1] = 2;
    EXPECT_EQ(Init(), -999) << Err();
    double T = 400;
    int index = 3;
    EXPECT_EQ(srhoti_(&T, &index), 2702);
    EXPECT_EQ(Rec(3)->solidDomain[0], -100);
    EXPECT_EQ(Rec(3)->solidDomain[1], 660);
}

TEST_F(Thsd00Test, PredefinedMaterialFromTheDataDirectory) {
    // A chosen 12-number copper file: cp = 385 (1 + 1e-4 (T - 20)).
    Write("libth/data/pure_copper.data", "20\n8933\n385\n401\n-200\n1000\n0\n0\n1e-4\n0\n0\n0\n");
    PointZelAtScratch();
    ip[0] = 7;
    ip[1] = 3;
    EXPECT_EQ(Init(), -999) << Err();
    double T = 120;
    int index = 7;
    // cp(120) = 385 × (1 + 1e-4 × 100) = 385 × 1.01 = 388.85.
    EXPECT_DOUBLE_EQ(scpti_(&T, &index), 385 * 1.01);
    // A missing file stops the run.
    ip[0] = 8;
    ip[1] = 4;
    // Source 4 with no such file under ZEL stops with status 1.
    EXPECT_EQ(Init(), 1);
    EXPECT_NE(Err().find(kFatal), std::string::npos);
}

TEST_F(Thsd00Test, ConstantsWithAZeroDensityStopAfterRegistering) {
    // A zero density stops the run, yet th_valid_solid_ returns 1 at 560, so the material was
    // registered before the check.
    rp[2] = 0;
    EXPECT_EQ(Init(), 1);
    EXPECT_EQ(Err(), std::string("\ndensity of the material (value = 0.000000) must be > 0 \n") + kFatal);
    int index = 4, status = 0;
    EXPECT_EQ(th_valid_solid_(&index, &status), 1);
}

TEST_F(Thsd00Test, ParameterRangesStopBeforeAnyRegistration) {
    // Spline settings are checked even for a predefined material. Both range errors print before
    // the stop, and nothing is registered (560 vs 572).
    ip[1] = 2;   // predefined, yet the spline settings are checked
    ip[3] = 3;
    ip[6] = 0;
    EXPECT_EQ(Init(), 1);
    EXPECT_EQ(Err(), std::string("\ntype of spline must be in range [1..2].\n"
                                 "\ndata out of range mode for cubic splines must be in range [1..2].\n") +
                         kFatal);
    int index = 4, status = 0;
    EXPECT_EQ(th_valid_solid_(&index, &status), 0);
}

TEST_F(Thsd00Test, RepeatedIndexStops) {
    EXPECT_EQ(Init(), -999);
    ClearText();
    // A second Init with the same index 4 stops on the duplicate.
    EXPECT_EQ(Init(), 1);
    EXPECT_EQ(Err(), std::string("\nSolid type index 4 is already defined.\n") + kFatal);
}

TEST_F(Thsd00Test, ExpressionsRegisterThroughDefinitionType3) {
    ip[2] = 3;
    char rho[] = "1000+T", cp[] = "500", lam[] = "2";
    tp[1] = rho;
    tp[2] = cp;
    tp[3] = lam;
    EXPECT_EQ(Init(), -999) << Err();
    double T = 10;
    int index = 4;
    EXPECT_EQ(srhoti_(&T, &index), 1010);
}

TEST_F(Thsd00Test, TotalMassReadOnceAndEnergyResetEveryEvaluation) {
    ASSERT_EQ(Init(), -999);
    int index = 4;
    double m = 0.5;
    add_solidmass_(&m, &index);
    double mtot = -1, se = -1;
    SetFirstCall(true);
    SetPrinting(false);
    thsd00_(&instance, &mtot, &se, rp, ip, tp, rs, is);
    // At the first evaluation with printing off, mtot is left as it was, while se is reset to 0.
    EXPECT_EQ(mtot, -1);  // not visible: kept
    EXPECT_EQ(se, 0.0);
    double e = 7;
    EXPECT_EQ(thadd_energy_(&e, &index), 0);
    // se is the energy total fed by thadd_energy_: 0 + 7.
    EXPECT_EQ(se, 7.0);
    SetFirstCall(false);
    // This second 0.5 is not read, so mtot is 0.5 and not 1.0.
    add_solidmass_(&m, &index);  // after the first evaluation: not read again
    SetPrinting(true);
    thsd00_(&instance, &mtot, &se, rp, ip, tp, rs, is);
    EXPECT_EQ(mtot, 0.5);
    // se is reset to 0 on each evaluation, dropping the 7 added at 606.
    EXPECT_EQ(se, 0.0);
}
