// Liquids given by user functions.
#include <cstring>

#include "liquid_fixture.h"

using zeltest::FatalStatus;

namespace {

class LiquidUser : public zeltest::LiquidTest {};

// Holds the scavtype argument from the last PointRho call, so a test can check what the density
// call passed after it returns.
int g_seenScavtype;
// Returns 800. It also checks that the fluid's stored scavtype is 0 while the function runs, so
// the caller must clear it for the call.
double PointRho(double*, double*, int* fi, int* scavtype) {
    g_seenScavtype = *scavtype;
    EXPECT_EQ(tfgetfluid_(fi)->scavtype, 0);
    return 800.0;
}
// Each stub returns its own constant (900, 2, 3, 0), so a result shows which function was used.
double NodeRho(ThhNode*) { return 900.0; }
double Other(double*, double*, int*) { return 2.0; }
double OtherS(double*, double*, int*, int*) { return 3.0; }
// ZelExit never returns, so this density call stops the run part-way.
double StoppingRho(double*, double*, int*, int*) { ZelExit(1); }
double NodeTs(ThhNode*) { return 0.0; }

// Fluid 1 gets auxiliary functions and fluid 2 gets none. Apart from those two pointers, both
// registrations must give byte-identical records.
TEST_F(LiquidUser, PointRegistrationWithoutAuxiliaries) {
    thhpuserd_(1, &PointRho, &Other, &Other, &OtherS, &Other, &Other, &OtherS, &Other, &Other);
    thhpuserd2_(2, &PointRho, &OtherS, &Other, &Other, &OtherS, &Other, &Other);
    th_fluid* one = Fluid(1);
    EXPECT_EQ(Fluid(2)->pfn_aux1, nullptr);
    EXPECT_EQ(Fluid(2)->pfn_aux2, nullptr);
    // Clears fluid 1's auxiliaries so the memcmp tests everything else in the record.
    one->pfn_aux1 = one->pfn_aux2 = nullptr;
    EXPECT_EQ(std::memcmp(one, Fluid(2), sizeof(th_fluid)), 0);
}

TEST_F(LiquidUser, Defaults) {
    // Registering only a node density leaves every other setting at its default.
    thhpuserdnode_(1, &NodeRho, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
    const th_fluid* f = Fluid(1);
    EXPECT_EQ(f->is_userd, 3);
    EXPECT_EQ(f->scavtype, 0);
    // Each row pairs a field with its default; EXPECT_EQ compares them exactly.
    const double expected[][2] = {
        {f->degree, 2},        {f->ambt, 20},          {f->psat, 2.5e8},     {f->pmax, 2.5e8},
        {f->tmin, 0},          {f->tmax, 100},         {f->rhoref, 1000},    {f->rhoair, 1.2},
        {f->rhovap, 1.2},      {f->pvaph, 50000},      {f->pvapl, 40000},    {f->gamma, 1.4},
        {f->cpair, 1004},      {f->cpvap, 1850},       {f->lambdaair, 0.026}, {f->lambdavap, 0.017},
        {f->xmair, 1e-5},      {f->aeratau, 0.001},    {f->disstau, 0.1},    {f->solub_coef, 0.09},
        {f->p0, 101300},       {f->p0eos, 101300},     {f->p0cporcs, 101300}, {f->pref, 101300},
        {f->tref, 20},         {f->href, 0},           {f->sref, 0},
    };
    for (const auto& e : expected) EXPECT_EQ(e[0], e[1]);
    // Checks only the sum of the four mode fields, not each one.
    EXPECT_EQ(f->thh_mode + f->inittemp + f->aeropt + f->solub_mode, 4);
    EXPECT_DOUBLE_EQ(f->rgamma, 1 / 1.4);   // the polytropic exponent goes with gamma
}

TEST_F(LiquidUser, FixedEntryPointsReturnOne) {
    double p = 1e5, t = 20;
    int fi = 0;
    for (auto fn : {tfuserdrho_, tfuserdbm_, tfuserdalpha_, tfuserdmu_, tfuserdlam_, tfuserdcp_,
                    tfuserdh_, tfuserds_})
        EXPECT_EQ(fn(&p, &t, &fi), 1.0);
}

// Fixed entry point, node function, point function, then the laws.
TEST_F(LiquidUser, LiquidOnlyDensityPrecedence) {
    // Fluid 1 takes the fixed entry points, which return 1.0.
    EXPECT_EQ(tfsetuserd_(1), 0.0);
    thhpuserd2_(2, &PointRho, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    thhpuserdnode_(3, &NodeRho, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
    PlainLiquid(4, 0.002);
    // Fluids 1, 3 and 4 get both function pointers, so precedence decides. Fluid 1 gives 1.0 and
    // fluid 3 its node 900. Fluid 4 follows its laws and ignores the pointers.
    for (int i : {1, 3, 4}) {
        Fluid(i)->pfn_rho = &PointRho;
        Fluid(i)->nfn_rho = &NodeRho;
    }
    Fluid(1)->scavtype = 2;
    const double expected[] = {1.0, 800.0, 900.0, 500.0};
    double p = 1e5, t = 20;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(tfrholiqonlypti_(&p, &t, &i), expected[i - 1]) << i;
    // Only fluid 2 calls PointRho, which saw 0 while fluid 2 keeps 2.
    EXPECT_EQ(g_seenScavtype, 0);
    EXPECT_EQ(Fluid(2)->scavtype, 2);   // restored after the call
    EXPECT_EQ(Fluid(1)->scavtype, 2);
}

TEST_F(LiquidUser, ScavtypeRestoredWhenTheUserFunctionStops) {
    thhpuserd2_(2, &StoppingRho, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    double p = 1e5, t = 20;
    int fi = 2;
    // Even when the user function stops the run, fluid 2's scavtype is put back to 2.
    EXPECT_EQ(FatalStatus([&] { tfrholiqonlypti_(&p, &t, &fi); }), 1);
    EXPECT_EQ(Fluid(2)->scavtype, 2);
}

TEST_F(LiquidUser, UserLiquidsBypassTheCacheAndBuildNoSpline) {
    tfsetuserd_(1);
    thhpuserd2_(2, &PointRho, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    thhpuserdnode_(3, &NodeRho, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
    // Even with a node isentropic-temperature function, fluid 3 gets no spline.
    Fluid(3)->nfn_ts = &NodeTs;
    double p = 1e5, t = 20;
    for (int fi = 1; fi <= 3; ++fi) {
        ThhNode node;
        tfnodepti_(&node, &p, &t, &fi);
        tfcheckcompfp_(&node);
        // The cache flag stays 0, so the node's density is not taken from the cache.
        EXPECT_EQ(node.rholiq_ok, 0);
        EXPECT_EQ(tfcreate_isentropic_temp_node_(&node), 0);
        EXPECT_EQ(node.ts_ind, -1);
    }
}

TEST_F(LiquidUser, SameIndexTwiceStops) {
    tfsetuserd_(1);
    // Index 1 is already taken, so registering it again stops with status 1, by either route.
    EXPECT_EQ(FatalStatus([] { thhpuserd2_(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }), 1);
    EXPECT_EQ(FatalStatus([] { RegisterThFluidProp_(zeltest::WaterArray().data(), "w", 1, 0); }), 1);
}

}  // namespace
