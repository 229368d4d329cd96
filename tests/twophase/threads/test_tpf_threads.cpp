// Two systems in two threads initialise two-phase media at the same time: a
// pure Helmholtz medium (critical point refined by Newton, coexistence solved
// at every temperature of its curve) and an R32/R125 mixture (saturation
// points, spinodals and density marching).  Each system's media come out
// exactly as they do when a system initialises them alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/atend.h"
#include "runtime/zelsystem.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

constexpr int kR32 = 9, kR125 = 11, kC3H8 = 29;

// Initialises propane and R32/R125 50/50 in the current system and reads
// back the critical points, the saturated states at three temperatures and
// three pressures, and a compressed liquid and a gas state of each.  -1
// marks a failed initialisation.
std::vector<double> ReadMedia() {
    std::vector<double> out;
    int number = 0;
    const int one[1] = {kC3H8};
    const double w1[1] = {1.0};
    const int two[2] = {kR32, kR125};
    const double w2[2] = {0.5, 0.5};
    const int pure = tpfzel_create_and_init_media(kC3H8, 3, 1, one, w1, 1, 1, &number) == 0 ? 1 : 0;
    const int mix = tpfzel_create_and_init_media(TPF_USER_MIXTURE_ID, 6, 2, two, w2, 1, 1, &number) == 0 ? 2 : 0;
    for (int f : {pure, mix}) {
        if (f == 0) {
            out.push_back(-1.0);
            continue;
        }
        double pc, vc, Tc;
        tpf_crit_(&pc, &vc, &Tc, &f);
        out.insert(out.end(), {pc, vc, Tc});
        for (double r : {0.6, 0.8, 0.95}) {
            double T = r * Tc, rv, rl, p;
            tpf_sat3_t_(&T, &rv, &rl, &p, &f);
            out.insert(out.end(), {rv, rl, p});
        }
        for (double r : {0.01, 0.1, 0.7}) {
            double p = r * pc, rv, rl, T;
            const double slope = tpf_dpdtsat_2_(&p, &rv, &rl, &T, &f);
            out.insert(out.end(), {slope, rv, rl, T});
        }
        for (double r : {0.6, 1.2}) {
            double p = 0.5 * pc, T = r * Tc;
            int phase = -1, crossed = 0;
            out.push_back(tpf_pt_to_v_(&p, &T, &phase, &crossed, &f));
        }
    }
    return out;
}

// The same in a system of its own, made current in the calling thread and
// ended afterwards; a fatal stop gives -2.
std::vector<double> InOwnSystem() {
    ZELSystem* sys = nullptr;
    if (createCommonZelsystem(&sys, 1, 4, 1, 0) != 0) return {-3.0};
    SetGlobalSystem(sys);
    std::vector<double> out;
    try {
        out = ReadMedia();
    } catch (const ZelFatalStop&) {
        out = {-2.0};
    }
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(nullptr);
    return out;
}

TEST(TpfThreads, TwoSystemsInitialiseAtOnceAsAlone) {
    const std::vector<double> alone = InOwnSystem();
    ASSERT_GT(alone.size(), 3u);
    std::vector<double> got[2];
    std::thread a([&] { got[0] = InOwnSystem(); });
    std::thread b([&] { got[1] = InOwnSystem(); });
    a.join();
    b.join();
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("thread " + std::to_string(k));
        ASSERT_EQ(got[k].size(), alone.size()) << got[k][0];
        // Bit for bit: the same arithmetic in the same order.
        for (size_t i = 0; i < alone.size(); ++i)
            EXPECT_EQ(std::memcmp(&got[k][i], &alone[i], sizeof(double)), 0)
                << "item " << i << ": " << got[k][i] << ", alone " << alone[i];
    }
}

}  // namespace
