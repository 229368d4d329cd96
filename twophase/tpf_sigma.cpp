// Surface-tension records and their evaluation.  Coefficients are transcribed
// from their publications (see twophase/data/REGISTER.md); a record whose
// coefficients are not transcribed yet is absent and looks up as none.
#include "twophase/tpf_sigma.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "twophase/tpf_transport_tier2_data.h"

namespace {

// Each slot keeps its fluid name even when `present` is false, so the register can still name the
// fluid; `record` points into static term arrays and is never freed, which `compiledIn` checks
// before any release.
struct SigmaSlot {
    const char* fluid;
    bool present;
    TPF_SIGMA_DATA record;
};

// Mulero, Cachadina and Parra, J. Phys. Chem. Ref. Data 41 (2012) 043105.
constexpr double kR134A[] = {0.05801, 1.241};
constexpr double kCO2[] = {0.07863, 1.254};
constexpr double kN2[] = {0.02898, 1.246};
constexpr double kR125[] = {0.05252, 1.237};
constexpr double kR32[] = {0.07147, 1.246};
// Two-pair records hold a1, n1, a2, n2 in that order; the explicit pair count passed to `present`
// for them must be 2, half the array length.
constexpr double kC3H8[] = {0.05334, 1.235, -0.01748, 4.404};
constexpr double kC12H26[] = {0.0154, 4.18, 0.048, 1.17};
// Okada, Higashi and Watanabe, Int. J. Thermophys. 20 (1999).
constexpr double kR410A[] = {0.06238, 1.246};
// IAPWS R1-76(2014): 235.8 mN/m t^1.256 (1 - 0.625 t).
constexpr double kH2O[] = {0.2358, 1.256, -0.147375, 2.256};

// An absent slot has zero Tc, zero terms and no term array; `tpf_get_sigma_data` never hands it
// out because `present` is false.
constexpr SigmaSlot absent(const char* fluid) { return {fluid, false, {0.0, 0, nullptr}}; }
constexpr SigmaSlot present(const char* fluid, double tc, const double* terms, int pairs) {
    return {fluid, true, {tc, pairs, terms}};
}
// A record of the second-tier fluids (tools/twophase/transport_tier2.py).
namespace t2 = tpftier2data;
// Derives the pair count from the array length: a six-element array gives 3 pairs, and an odd
// length is rejected at compile time.
template <std::size_t N>
constexpr SigmaSlot present(const char* fluid, double tc, const double (&terms)[N]) {
    static_assert(N % 2 == 0);
    return present(fluid, tc, terms, static_cast<int>(N / 2));
}

// A slot's position is its kind number (the trailing index comments), so inserting or reordering
// entries changes which fluid every later kind selects.
const SigmaSlot kType1[] = {
    present("R134A", 374.21, kR134A, 1),  // 0
    present("CO2", 304.128, kCO2, 1),     // 1
    present("O2", t2::kSigmaTcO2, t2::kSigmaO2), // 2
    present("PH2", t2::kSigmaTcPH2, t2::kSigmaPH2),       // 3
    absent("H2O2"),                       // 4
    present("N2", 126.192, kN2, 1),       // 5
    present("R152A", t2::kSigmaTcR152A, t2::kSigmaR152A), // 6
    present("R1234YF", t2::kSigmaTcR1234YF, t2::kSigmaR1234YF), // 7
    present("R125", 339.173, kR125, 1),   // 8
    present("R410A", 344.56, kR410A, 1),  // 9
    present("R22", t2::kSigmaTcR22, t2::kSigmaR22), // 10
    present("C2H6O", t2::kSigmaTcC2H6O, t2::kSigmaC2H6O), // 11
    present("R32", 351.255, kR32, 1),     // 12
    present("C2H4", t2::kSigmaTcC2H4, t2::kSigmaC2H4), // 13
    present("R123", t2::kSigmaTcR123, t2::kSigmaR123), // 14
    present("H2", t2::kSigmaTcH2, t2::kSigmaH2),          // 15
    absent("R13B1"),                      // 16
    present("R407C", t2::kSigmaTcR407C, t2::kSigmaR407C), // 17
    present("R1234ZE", t2::kSigmaTcR1234ZE, t2::kSigmaR1234ZE),  // 18
    absent("R1233ZD"),                    // 19
    absent("NOVEC649"),                   // 20
    present("C5H10", t2::kSigmaTcC5H10, t2::kSigmaC5H10), // 21
    present("KR", t2::kSigmaTcKR, t2::kSigmaKR),          // 22
    absent("AIR"),                        // 23
    present("R600", t2::kSigmaTcR600, t2::kSigmaR600),    // 24
    absent("R1336MZZZ"),                  // 25
    absent("NOVEC7000"),                  // 26
    present("R601A", t2::kSigmaTcR601A, t2::kSigmaR601A), // 27
};

// Slot 7 has neither a name nor a record, so both the name lookup and the data lookup give nullptr
// for type 2, kind 7.
const SigmaSlot kType2[] = {
    present("CH4", t2::kSigmaTcCH4, t2::kSigmaCH4), // 0
    present("C4H10", t2::kSigmaTcR600A, t2::kSigmaR600A), // 1
    present("C3H8", 369.89, kC3H8, 2),            // 2
    present("H2O", 647.096, kH2O, 2),             // 3
    present("R236EA", t2::kSigmaTcR236EA, t2::kSigmaR236EA), // 4
    present("R236FA", t2::kSigmaTcR236FA, t2::kSigmaR236FA), // 5
    present("R245FA", t2::kSigmaTcR245FA, t2::kSigmaR245FA), // 6
    absent(nullptr),                              // 7: no record
    present("HE", t2::kSigmaTcHE, t2::kSigmaHE), // 8
    present("NH3", t2::kSigmaTcNH3, t2::kSigmaNH3), // 9
    present("R143A", t2::kSigmaTcR143A, t2::kSigmaR143A), // 10
    present("R404A", t2::kSigmaTcR404A, t2::kSigmaR404A), // 11
    present("R507A", t2::kSigmaTcR507A, t2::kSigmaR507A), // 12
    present("XE", t2::kSigmaTcXE, t2::kSigmaXE), // 13
    present("C12H26", 658.1, kC12H26, 2),         // 14
    present("C8H18", t2::kSigmaTcC8H18, t2::kSigmaC8H18), // 15
    present("C7H16", t2::kSigmaTcC7H16, t2::kSigmaC7H16), // 16
    absent("CH4O"),                               // 17
    absent("R450A"),                              // 18
    absent("R452B"),                              // 19
    absent("R454C"),                              // 20
    absent("R455A"),                              // 21
    present("R227EA", t2::kSigmaTcR227EA, t2::kSigmaR227EA),  // 22
    present("C2H6", t2::kSigmaTcC2H6, t2::kSigmaC2H6),    // 23
    present("R601", t2::kSigmaTcR601, t2::kSigmaR601),    // 24
};

// The element counts (28 and 25) are the bounds `slot` checks and `tpf_sigma_list_size` reports.
constexpr int kSize1 = static_cast<int>(sizeof(kType1) / sizeof(kType1[0]));
constexpr int kSize2 = static_cast<int>(sizeof(kType2) / sizeof(kType2[0]));

// Type 3, kind 0 maps to kType2[18], the R450A slot, which is absent: the name lookup gives
// "R450A" but `tpf_get_sigma_data(3, 0)` gives nullptr. A negative kind, a kind past the list or
// any other type gives nullptr.
const SigmaSlot* slot(int type, int kind) {
    if (type == 3 && kind == 0) return &kType2[18];
    if (type == 1 && kind >= 0 && kind < kSize1) return &kType1[kind];
    if (type == 2 && kind >= 0 && kind < kSize2) return &kType2[kind];
    return nullptr;
}

// Compares the address against every static slot's record, which is how static records are told
// apart from ones allocated at run time.
bool compiledIn(const TPF_SIGMA_DATA* r) {
    for (const SigmaSlot& s : kType1)
        if (&s.record == r) return true;
    for (const SigmaSlot& s : kType2)
        if (&s.record == r) return true;
    return false;
}

}  // namespace

const char* tpf_sigma_fluid_name(int type, int kind) {
    const SigmaSlot* s = slot(type, kind);
    return s ? s->fluid : nullptr;
}

// Type 3 and every other type give 0, although type 3, kind 0 resolves in `slot`.
int tpf_sigma_list_size(int type) { return type == 1 ? kSize1 : type == 2 ? kSize2 : 0; }

extern "C" const TPF_SIGMA_DATA* tpf_get_sigma_data(int type, int kind) {
    const SigmaSlot* s = slot(type, kind);
    return s && s->present ? &s->record : nullptr;
}

extern "C" double tpf_sigma_compute_from_t(const TPF_SIGMA_DATA* r, double T) {
    // The negated comparison also returns 0 when T or Tc is NaN. At T = Tc, L is log(0) =
    // -infinity, so each term with n > 0 vanishes. Example: Tc 304.128, a 0.07863, n 1.254 at T =
    // 250 gives L = ln 0.17798 = -1.7261 and sigma = 0.07863 * exp(-2.1645) = 0.00903 N/m.
    if (!(r->t_crit_sigma >= T)) return 0.0;
    const double L = std::log(1.0 - T / r->t_crit_sigma);
    // A record with no terms, such as an absent slot, evaluates to 0.
    if (r->n_terms <= 0) return 0.0;
    double sigma = 0.0;
    for (int i = 0; i < r->n_terms; ++i) {
        const double a = r->terms[2 * i], n = r->terms[2 * i + 1];
        // An exponent-0 term is the constant a, also at T = Tc (0^0 = 1).
        sigma += n == 0.0 ? a : a * std::exp(n * L);
    }
    return sigma;
}

// Records built at run time are released with std::free, both the term array and the record
// itself, so they must come from malloc or calloc.
extern "C" void free_sigmaData_instance(TPF_SIGMA_DATA* r) {
    if (!r || compiledIn(r)) return;
    std::free(const_cast<double*>(r->terms));
    std::free(r);
}
