// A medium whose initialisation was refused is never handed to an equation
// of state: every entry by fluid index stops with the not-initialised
// message naming the fluid, whatever the initialisation had built before it
// refused (a mixture's kind without its pair data, a pseudo-pure equation
// without its ideal-gas part or its constituents).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_fluidprops.h"
#include "twophase/tpf_init_properties.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

using zeltest::ErrText;

// Database index of a pure fluid by name (-1 when absent).
int IndexOf(const char* name) {
    for (int i = 0; i < TPF_DB_FLUIDS; ++i) {
        char n[TPF_MEDIA_NAME_LEN];
        get_database_name(i, n);
        if (std::strcmp(n, name) == 0) return i;
    }
    return -1;
}

class TpfRefusedEntries : public tpftest::TpfTest {};

struct Refusal {
    const char* what;
    int id, code;
    std::vector<const char*> constituents;  // empty: the medium alone
    std::vector<double> fractions;
};

// Mended: the entries dispatched on the kind a refused initialisation had
// already set (a mixture without its pair data: SIGSEGV) or evaluated the
// equation it had built before refusing (R410A answered psat 1.737 MPa at
// 300 K, AIR p = 859 kPa); the surface tension read a record the refused
// medium never got (SIGSEGV).
TEST_F(TpfRefusedEntries, EveryEntryStopsOnARefusedMedium) {
    const int r450a = 548;
    const std::vector<Refusal> refusals = {
        {"blend R450A as a mixture: its pair is absent", r450a, 6, {"R134A", "R1234ZE"}, {0.42, 0.58}},
        {"user mixture without a pair row", TPF_USER_MIXTURE_ID, 6, {"R32", "KR"}, {0.5, 0.5}},
        {"mixture of one constituent", TPF_USER_MIXTURE_ID, 6, {"R32"}, {1.0}},
        {"the same constituent twice", TPF_USER_MIXTURE_ID, 6, {"R32", "R32"}, {0.5, 0.5}},
        {"H2O2: no published equation", IndexOf("H2O2"), 3, {}, {}},
        {"AIR: its ideal-gas set is absent", IndexOf("AIR"), 21768, {}, {}},
        {"R410A pseudo-pure without constituents", IndexOf("R410A"), 21768, {"R410A"}, {1.0}},
        {"a pure fluid given a composition", IndexOf("R134A"), 3, {"R32", "R125"}, {0.5, 0.5}},
    };

    double p = 1.0e5, v = 0.05, T = 300.0, h = 4.0e5, rho = 20.0, memo[8] = {}, out[4];
    int phase = -1, crossed = 0, count = 0, useGuess = 0, status = 0;
    const std::vector<std::pair<const char*, std::function<void(int*)>>> entries = {
        {"p", [&](int* f) { tpf_p_(&v, &T, f); }},
        {"h", [&](int* f) { tpf_h_(&v, &T, f); }},
        {"u_2", [&](int* f) { tpf_u_2_(&rho, &T, f); }},
        {"sat3_t", [&](int* f) { tpf_sat3_t_(&T, &out[0], &out[1], &out[2], f); }},
        {"sat2_t", [&](int* f) { double x = 0.0; tpf_sat2_t_(&T, &x, &out[0], &out[1], &out[2], f); }},
        {"dpdtsat_2", [&](int* f) { tpf_dpdtsat_2_(&p, &out[0], &out[1], &out[2], f); }},
        {"pt_to_v", [&](int* f) { tpf_pt_to_v_(&p, &T, &phase, &crossed, f); }},
        {"ptov", [&](int* f) { tpf_ptov_(&p, &T, &count, f); }},
        {"ph_to_tv", [&](int* f) { tpf_ph_to_tv_(&p, &h, &out[0], &out[1], memo, f); }},
        {"pv_to_t", [&](int* f) { tpf_pv_to_t_(&p, &rho, &T, &useGuess, &status, f); }},
        {"crit", [&](int* f) { tpf_crit_(&out[0], &out[1], &out[2], f); }},
        {"trip", [&](int* f) { tpf_trip_(&out[0], &out[1], &out[2], f); }},
        {"max", [&](int* f) { tpf_max_(&out[0], &out[1], &out[2], f); }},
        {"molar_mass", [&](int* f) { tpf_molar_mass_(&out[0], f); }},
        {"sigma", [&](int* f) { tpf_sigma_(&p, &T, f); }},
        {"media_get_data", [&](int* f) { tpf_media_get_data(*f, 10, &out[0]); }},
    };

    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        ASSERT_GE(r.id, 0);
        std::vector<int> idx;
        for (const char* c : r.constituents) idx.push_back(IndexOf(c));
        std::vector<double> w = r.fractions;
        if (idx.empty()) {
            idx.push_back(r.id);
            w.push_back(1.0);
        }
        int number = 0;
        zeltest::ClearText();
        ASSERT_EQ(tpfzel_create_and_init_media(r.id, r.code, static_cast<int>(idx.size()), idx.data(), w.data(), 1,
                                               1, &number),
                  2)
            << ErrText();
        int fluid = tpf_get_system_()->n_media;
        const std::string notInit = "\nTwo-phase fluid " + std::to_string(fluid) + " is not initialised.";
        for (const auto& [name, call] : entries) {
            SCOPED_TRACE(name);
            zeltest::ClearText();
            EXPECT_EQ(zeltest::FatalStatus([&] { call(&fluid); }), 1);
            EXPECT_EQ(ErrText(), notInit);
        }
    }
}

// An initialised medium without a surface-tension record (a record this
// build does not hold) stops with that reason instead of reading through the
// absent record.
TEST_F(TpfRefusedEntries, SurfaceTensionWithoutItsRecordStops) {
    int fluid = InitPure(IndexOf("R134A"), 3);
    ASSERT_GT(fluid, 0);
    TPF_MEDIA* m = tpf_get_TPF_MEDIA_instance(tpf_get_system_(), fluid);
    double p = 1e5, T = 247.0;
    // With its record: published surface-tension tables give 15.4 mN/m near
    // the normal boiling point (247 K).
    EXPECT_NEAR(tpf_sigma_(&p, &T, &fluid), 0.0154, 0.001);
    const TPF_SIGMA_DATA* record = m->sigma_data;
    m->sigma_data = nullptr;
    zeltest::ClearText();
    EXPECT_EQ(zeltest::FatalStatus([&] { tpf_sigma_(&p, &T, &fluid); }), 1);
    EXPECT_EQ(ErrText(), "\nTwo-phase fluid " + std::to_string(fluid) + " (R134A) has no surface tension in this build.");
    m->sigma_data = record;
}

// Mended: a NaN temperature gave the critical state as saturation state, a
// NaN pressure the critical temperature and a zero slope, p = -1e5 Pa a
// volume of 2.3e78 m3/kg.  The saturation states and the inversions stop
// with a message naming the input when it is not a positive finite number.
// (The flashes keep their own handling: a NaN solution is returned, never
// stored in the memo.)
TEST_F(TpfRefusedEntries, NaNOrNonPositiveStateStopsWithAMessage) {
    int fluid = InitPure(IndexOf("R134A"), 3);
    ASSERT_GT(fluid, 0);
    double out[4], x = 0.5;
    int phase = -1, crossed = 0, count = 0, useGuess = 0, status = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;  // the input the message names
        std::function<void(double)> run;
    };
    double good = 0.0;
    const Case cases[] = {
        {"temperature", [&](double T) { tpf_sat3_t_(&T, &out[0], &out[1], &out[2], &fluid); }},
        {"temperature", [&](double T) { tpf_sat3_(&T, &out[0], &out[1], &out[2], &fluid); }},
        {"temperature", [&](double T) { tpf_sat2_t_(&T, &x, &out[0], &out[1], &out[2], &fluid); }},
        {"pressure", [&](double p) { tpf_dpdtsat_2_(&p, &out[0], &out[1], &out[2], &fluid); }},
        {"pressure", [&](double p) { tpf_dpdtsat_(&p, &out[0], &out[1], &out[2], &fluid); }},
        {"pressure", [&](double p) { tpf_px_to_vt_(&p, &x, &out[0], &out[1], &fluid); }},
        {"pressure", [&](double p) { double T = 300.0; tpf_pt_to_v_(&p, &T, &phase, &crossed, &fluid); }},
        {"temperature", [&](double T) { double p = 1e5; tpf_pt_to_v_(&p, &T, &phase, &crossed, &fluid); }},
        {"pressure", [&](double p) { double T = 300.0; tpf_ptov_(&p, &T, &count, &fluid); }},
        {"volume", [&](double v) { double T = 300.0, ps = 0.0; tpf_vt_to_p_(&ps, &v, &T, &fluid); }},
        {"density", [&](double r) { double p = 1e5, T = 300.0; tpf_pv_to_t_(&p, &r, &T, &useGuess, &status, &fluid); }},
    };
    for (const Case& c : cases) {
        for (const auto& [bad, text] : {std::pair{nan, "NaN"}, std::pair{0.0, "0"}, std::pair{-1e5, "-100000"},
                                        std::pair{inf, static_cast<const char*>(nullptr)}}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(bad));
            zeltest::ClearText();
            EXPECT_EQ(zeltest::FatalStatus([&] { c.run(bad); }), 1);
            const std::string head = "\nTwo-phase fluid " + std::to_string(fluid) + ": " + c.what + " ";
            EXPECT_EQ(ErrText().rfind(head, 0), 0u) << ErrText();
            if (text) {
                EXPECT_EQ(ErrText(), head + text + " is not a positive finite number.");
            }
        }
    }
    // A valid state still answers: R134A vapour at 1 bar and 300 K is near
    // the ideal gas, v = R T / (M p) = 0.2445 m3/kg, slightly less.
    double p = 1e5, T = 300.0;
    good = tpf_pt_to_v_(&p, &T, &phase, &crossed, &fluid);
    EXPECT_GT(good, 0.235);
    EXPECT_LT(good, 0.2445);
}

}  // namespace
