// Multi-fluid Helmholtz mixture: departure functions, pair table, mixture
// data, reducing functions, mixture sums and the residual energy per mass.
#include "twophase/tpf_eos_mix_resid.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "runtime/messages.h"
#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_eos_helm_resid_reduced.h"
#include "twophase/tpf_eos_mix_pair_derived.h"
#include "twophase/tpf_eos_mix_pairs_published.h"
#include "twophase/tpf_eos_saturation.h"
#include "twophase/tpf_media_database.h"
#include "twophase/tpf_system.h"

namespace {

// Short alias so the row tables stay readable. isMissing matches a value against it by truncating
// both to integers, so a value counts as missing only if its whole part equals the marker's.
constexpr double M = TPF_DB_MISSING;

// Keys of the 227 pair rows (database indices of the first and second fluid),
// in stored order.
// clang-format off
const int kPairKeys[TPF_MIX_PAIR_ROWS][2] = {
{28,36},{28,1},{28,2},{28,3},{28,37},{28,27},{28,4},{28,29},{28,8},{28,7},{28,30},{28,41},
{28,46},{28,42},{28,35},{28,32},{28,5},{28,34},{36,1},{36,2},{36,3},{36,37},{36,4},{36,29},
{36,30},{36,41},{36,46},{36,32},{36,5},{0,40},{1,2},{1,3},{1,4},{1,29},{1,30},{1,41},
{1,46},{1,32},{1,5},{2,3},{2,27},{2,4},{2,29},{2,8},{2,7},{2,45},{2,30},{2,41},
{2,46},{2,22},{2,31},{2,42},{2,35},{2,32},{2,33},{2,5},{2,34},{3,37},{3,4},{3,29},
{3,30},{3,41},{3,46},{3,42},{3,35},{3,32},{3,5},{37,38},{37,4},{37,7},{38,27},{38,29},
{38,31},{38,42},{27,4},{27,29},{27,30},{27,41},{27,46},{27,42},{27,35},{27,32},{4,9},{4,11},
{4,14},{4,29},{4,8},{4,20},{4,12},{4,15},{4,21},{4,45},{4,30},{4,41},{4,10},{4,46},
{4,22},{4,31},{4,42},{4,32},{4,5},{4,34},{9,11},{9,14},{9,29},{9,8},{9,20},{9,12},
{9,15},{9,21},{9,45},{9,30},{9,17},{9,41},{9,16},{9,10},{9,46},{9,42},{9,35},{11,14},
{11,29},{11,8},{11,7},{11,20},{11,12},{11,15},{11,21},{11,45},{11,30},{11,17},{11,41},{11,16},
{11,18},{11,46},{11,35},{14,29},{14,8},{14,20},{14,12},{14,15},{14,30},{14,17},{14,41},{29,8},
{29,7},{29,12},{29,15},{29,45},{29,30},{29,17},{29,41},{29,16},{29,18},{29,46},{29,42},{29,35},
{29,32},{29,5},{29,34},{8,12},{8,15},{8,10},{8,42},{8,35},{7,12},{7,30},{7,41},{7,46},
{7,42},{7,35},{7,32},{20,12},{20,15},{20,21},{20,45},{20,30},{12,15},{12,21},{12,45},{12,30},
{12,17},{12,41},{12,18},{12,10},{12,46},{12,42},{12,35},{15,45},{15,30},{15,41},{15,42},{15,35},
{45,30},{45,41},{30,41},{30,18},{30,46},{30,42},{30,35},{30,32},{30,5},{30,34},{41,18},{41,46},
{41,42},{41,35},{41,32},{41,5},{41,34},{18,46},{10,5},{46,42},{46,35},{46,32},{46,5},{46,34},
{31,35},{42,35},{42,32},{42,5},{42,34},{35,32},{35,33},{35,5},{32,5},{32,34},{5,34},
};

// Transcribed rows: the row number and its 29 values (missing marker where a
// value is not transcribed).
struct PairRow {
    // Pair row number in kPairKeys order. tpf_mix_pair_row looks a row up by this field, not by
    // its position in the array.
    int row;
    // The layout tpf_mix_set_pair reads: v[0] is the stored first fluid's database id and v[2] the
    // departure index. v[3..6] hold beta_T, gamma_T, beta_v and gamma_v; v[7] is F. v[9..14] and
    // v[16..21] hold the six critical-line coefficients for temperature and volume, v[22..25] the
    // viscosity pair values and v[26..28] the conductivity pair values. rowComplete does not check
    // v[8] or v[15].
    double v[TPF_MIX_PAIR_ROW_SIZE];
};
// tpf_mix_pair_row searches these rows before the published table, so a row number listed here
// takes precedence. A row that still holds missing markers fails rowComplete, and the mixture
// build then refuses that pair.
const PairRow kPairRows[] = {
    // CH4-N2, CH4-KR, HE-O2: the given values only.
    {2, {28, 2, 11, 0.99809883, 0.979273013, 0.998721377, 1.013950311, 1, M, M, M, M, M, M, M,
         M, M, M, M, M, M, M, M, M, M, M, M, M, M}},
    {4, {28, 37, 0, 1, 0.9930853, 1, 1.0003826, 0, M, M, M, M, M, M, M,
         M, M, M, M, M, M, M, M, M, M, M, M, M, M}},
    {20, {36, 3, 8, 1, 1, 1, 1, 0, M, M, M, M, M, M, M,
          M, M, M, M, M, M, M, M, M, M, M, M, M, M}},
    // R32-R125, Lemmon & Jacobsen (2004): reducing parameters recast into the
    // beta/gamma form; critical lines and transport interaction not published
    // for this model (0, no interaction).
    {102, {9, 11, 1, kR32R125BetaT, kR32R125GammaT, kR32R125BetaV, kR32R125GammaV, 1, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0}},
    // R32-R134A, R125-R143A, R125-R134A, R143A-R134A, Lemmon & Jacobsen
    // (2004): as R32-R125 (tools/twophase/mix_pair_derived.py); F and the
    // departure function (2: R32-R134a, 3: the generalised HFC function) as
    // published.
    {107, {9, 12, 2, kR32R134aBetaT, kR32R134aGammaT, kR32R134aBetaV, kR32R134aGammaV, 1, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0}},
    {119, {11, 14, 3, kR125R143aBetaT, kR125R143aGammaT, kR125R143aBetaV, kR125R143aGammaV, 1.1697, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0}},
    {124, {11, 12, 3, kR125R134aBetaT, kR125R134aGammaT, kR125R134aBetaV, kR125R134aGammaV, 1, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0}},
    {138, {14, 12, 3, kR143aR134aBetaT, kR143aR134aGammaT, kR143aR134aBetaV, kR143aR134aGammaV, 0.5557, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0}},
    // R32-R236EA and R125-R236EA, Bell & Lemmon (2016): beta/gamma as
    // published, F = 0 (no departure function).  The file gives the first
    // pair as R236EA/R32: in the stored (R32, R236EA) orientation beta_T is
    // the reciprocal.  Critical lines and transport interaction: 0.
    {114, {9, 16, 0, 1.0 / 0.99812, 1.01165, 1, 1, 0, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0}},
    {131, {11, 16, 0, 0.99947, 1.01046, 1, 1, 0, 0,
           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 0, 0, 0}},
};

// Transcribed departure records: index, then 142 values (K_p, K_e, n, t, d, c,
// epsilon, beta, gamma; the rest zero).
struct DepartureRecord {
    // The departure function number that tpf_get_departure_data and tpf_departure_record look up.
    int index;
    // v[0] is the polynomial term count Kp and v[1] the exponential term count Ke. Then come K =
    // Kp + Ke values each of n, t, d and c, followed by Ke values each of epsilon, beta and gamma.
    // For record 1: Kp = 8 and Ke = 0, so n is v[2..9], t is v[10..17], d is v[18..25] and c is
    // v[26..33].
    double v[TPF_DEPARTURE_RECORD_SIZE];
};
// Record 0 has no terms, so its alpha and every derivative sum to 0. Pairs without a departure
// function point at it.
const DepartureRecord kDepartures[] = {
    {0, {0, 0}},
    // R32-R125, Lemmon & Jacobsen (2004): eight terms n d^d t^t exp(-d^l).
    {1, {8, 0,
         -0.0072955, 0.078035, 0.61007, 0.64246, 0.014965, -0.34049, 0.085658, -0.064429,
         4.5, 0.57, 1.9, 1.2, 0.5, 2.6, 11.4, 4.5,
         2, 5, 1, 3, 9, 2, 3, 6,
         1, 1, 2, 2, 2, 3, 3, 3}},
    // R32-R134A, Lemmon & Jacobsen (2004): four terms n d^d t^t exp(-d^l).
    {2, {4, 0,
         0.22909, 0.094074, 0.00039876, 0.021113,
         1.9, 0.25, 0.07, 2.0,
         1, 3, 8, 1,
         1, 1, 1, 2}},
    // The generalised HFC function of Lemmon & Jacobsen (2004): four terms
    // n d^d t^t exp(-d^l).
    {3, {4, 0,
         -0.013073, 0.018259, 8.1299e-06, 0.0078496,
         7.4, 0.35, 10.0, 5.3,
         1, 3, 11, 2,
         1, 1, 2, 3}},
};
// clang-format on

bool isMissing(double v) { return static_cast<int64_t>(v) == static_cast<int64_t>(TPF_DB_MISSING); }

using Dep = TPF_DEPARTURE_DATA;
using Memo = TPF_MIX_MEMORY;

// Hit test for the state memos: both keys must be exactly equal. A NaN key never matches, which is
// how addPure forces a refill. last_x holds tau and last_y holds delta.
bool keysEqual(const TPF_MEMORY_SAVE* m, double tau, double delta) { return m->last_x == tau && m->last_y == delta; }
void storeKeys(TPF_MEMORY_SAVE* m, double tau, double delta) {
    m->last_x = tau;
    m->last_y = delta;
}

// Polynomial terms come first (indices 0..Kp-1), then exponential terms (Kp..K-1). Every per-term
// array uses this order.
int nTerms(const Dep* d) { return d->n_polynomial + d->n_exponential; }

// delta factor of term k for a delta-derivative of order od (0..3), relative
// to the term value.
double deltaFactor(const Dep* dep, const Memo* m, int k, double delta, int od) {
    // od = 0 is the value itself, so the factor is 1. No memo is read on this path.
    if (od == 0) return 1.0;
    const double d = dep->d[k], c = dep->c[k];
    // Exponential term delta^d exp(-c (delta - epsilon)^2 - beta (delta - gamma)). g is its
    // logarithmic delta slope from term4_, which must be current for this delta. The factors are
    // g, g^2 + g', and g^3 + 3 g g' + g'', where g' = -d/delta^2 - 2c and g'' = 2d/delta^3.
    if (k >= dep->n_polynomial) {
        const double g = m->exp_log_slopes->values[k], eta = c;
        switch (od) {
            case 1: return g;
            case 2: return g * g - d / (delta * delta) - 2.0 * eta;
            default: return g * g * g - 3.0 * g * (d / (delta * delta) + 2.0 * eta) + 2.0 * d / (delta * delta * delta);
        }
    }
    // A plain power delta^d. Example: d = 3 and od = 2 give 3 * 2 / delta^2.
    if (c == 0.0) {
        switch (od) {
            case 1: return d / delta;
            case 2: return d * (d - 1.0) / (delta * delta);
            default: return d * (d - 1.0) * (d - 2.0) / (delta * delta * delta);
        }
    }
    // Polynomial term delta^d exp(-delta^c), read from delta_c_powers, which term3_ must have
    // filled for this delta. Here h = c delta^c, and a = d - h is delta times the log slope.
    const double dc = m->delta_c_powers->values[k], h = c * dc, a = d - h;
    switch (od) {
        case 1: return a / delta;
        case 2: return (a * (a - 1.0) - c * c * dc) / (delta * delta);
        default:
            // The third derivative over the value, times delta^3, written as a polynomial in d, c
            // and h.
            return (d * d * d - 3.0 * d * d + 2.0 * d +
                    h * (3.0 * c - 2.0 - c * c + 6.0 * d - 3.0 * c * d - 3.0 * d * d) + h * h * (3.0 * c - 3.0 + 3.0 * d) -
                    h * h * h) /
                   (delta * delta * delta);
    }
}

// Tau derivatives of tau^t relative to its value. Example: t = 2 and ot = 2 give 2 * 1 / tau^2.
// Orders above 2 all take the third-order branch.
double tauFactor(double t, double tau, int ot) {
    switch (ot) {
        case 0: return 1.0;
        case 1: return t / tau;
        case 2: return t * (t - 1.0) / (tau * tau);
        default: return t * (t - 1.0) * (t - 2.0) / (tau * tau * tau);
    }
}

// A derivative of order (od in delta, ot in tau), memoised in `cache`.
double departureDerivative(Dep* dep, Memo* m, TPF_MEMORY_SAVE* cache, double delta, double tau, int od, int ot) {
    // The key covers only the state, not (od, ot), so each derivative order must pass its own
    // cache. Callers pair each order with its cache.
    if (keysEqual(cache, tau, delta)) return cache->values[0];
    // The factors multiply the stored term values, so term_values must hold this state before the
    // sum. Alphae_ refreshes them, term3_ supplies delta^c, and term4_ supplies the exponential
    // slopes, which only od > 0 reads.
    Alphae_(dep, m, delta, tau);
    term3_(dep, m, delta);
    if (od > 0) term4_(dep, m, delta);
    double sum = 0.0;
    for (int k = 0; k < nTerms(dep); ++k)
        sum += m->term_values->values[k] * deltaFactor(dep, m, k, delta, od) * tauFactor(dep->t[k], tau, ot);
    cache->values[0] = sum;
    storeKeys(cache, tau, delta);
    return sum;
}

// ---- mixture sums ----
using PureFn = double (*)(TPF_EOS_HELMHOLTZ_DATA*, TPF_EOS_HELMHOLTZ_MEMORY*, double, double);
using DepFn = double (*)(Dep*, Memo*, double, double);

TPF_MIXTURE_DATA* mixData(TPF_MEDIA* media) { return media->mixture_data; }

// Mixture alpha_r = sum x_i alpha_i(delta, tau) + sum over i < j of x_i x_j F_ij alpha_ij(delta,
// tau). Every constituent is evaluated at the mixture's reduced state, not its own. Example: a
// binary with x = (0.4, 0.6) and F = 1 gives the pair term weight 0.24. A pair with F = 0 is still
// evaluated but adds 0.
double mixSum(TPF_MEDIA* media, const double* x, double delta, double tau, PureFn pure, DepFn dep) {
    const int n = media->n_constituents;
    double pureSum = 0.0, pairSum = 0.0;
    for (int i = 0; i < n; ++i) {
        // Each constituent's equation evaluates with its own memo block, so repeated calls at one
        // state reuse its caches.
        TPF_EOS_HELMHOLTZ* e = media->constituents[i]->eos_helmholtz;
        pureSum += x[i] * pure(e->data, e->memory, delta, tau);
    }
    TPF_MIXTURE_DATA* md = mixData(media);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // f_pair is symmetric, and only i < j is visited, so each pair counts once.
            const double f = md->f_pair[i][j];
            pairSum += x[i] * x[j] * f * dep(md->departure[i][j], md->pair_memory[i][j], delta, tau);
        }
    return pureSum + pairSum;
}

const TPF_EOS_HELMHOLTZ_DATA* pureSet(TPF_MEDIA* media, int i) { return media->constituents[i]->eos_helmholtz->data; }

}  // namespace

// ---------------------------------------------------------------------------
// Departure functions

const double* tpf_departure_record(int index) {
    // Linear search by index. Returns nullptr for an index that has no record.
    for (const auto& r : kDepartures)
        if (r.index == index) return r.v;
    return nullptr;
}

// No bounds check: row must lie in 0..TPF_MIX_PAIR_ROWS-1.
void tpf_mix_pair_key(int row, int* first, int* second) {
    *first = kPairKeys[row][0];
    *second = kPairKeys[row][1];
}

// The first match wins: local rows, then the published table. nullptr when neither has the row.
const double* tpf_mix_pair_row(int row) {
    for (const auto& r : kPairRows)
        if (r.row == row) return r.v;
    for (const auto& r : tpfmixpairs::kPublishedPairs)
        if (r.row == row) return r.v;
    return nullptr;
}

// Allocates a zeroed memo block and its fifteen caches.
extern "C" TPF_MIX_MEMORY* init_MixMemory_(void) {
    auto* m = static_cast<Memo*>(std::calloc(1, sizeof(Memo)));
    if (!m) MemoryError("InitGlobalTPFHelm1");
    // The first five caches hold one value per term. The other ten hold one scalar each: alpha and
    // its nine derivatives.
    TPF_MEMORY_SAVE** caches[] = {&m->delta_powers, &m->tau_powers, &m->delta_c_powers, &m->exp_log_slopes,
                                  &m->term_values,  &m->alpha,      &m->alpha_d,        &m->alpha_t,
                                  &m->alpha_dd,     &m->alpha_tt,   &m->alpha_dt,       &m->alpha_dtt,
                                  &m->alpha_ddt,    &m->alpha_ddd,  &m->alpha_ttt};
    // The i < 5 split depends on the order of the caches array, so a new cache must keep the
    // per-term ones first.
    for (int i = 0; i < 15; ++i) *caches[i] = tpf_create_TPF_MEMORY_SAVE_instance(i < 5 ? TPF_DEPARTURE_MAX_TERMS : 1);
    return m;
}

// Accepts null. Each cache is reset, then freed, then the block itself is freed.
extern "C" void Free_MixtMemory_(TPF_MIX_MEMORY* m) {
    if (!m) return;
    TPF_MEMORY_SAVE* caches[] = {m->delta_powers, m->tau_powers, m->delta_c_powers, m->exp_log_slopes,
                                 m->term_values,  m->alpha,      m->alpha_d,        m->alpha_t,
                                 m->alpha_dd,     m->alpha_tt,   m->alpha_dt,       m->alpha_dtt,
                                 m->alpha_ddt,    m->alpha_ddd,  m->alpha_ttt};
    for (TPF_MEMORY_SAVE* c : caches) {
        tpf_reset_memory(c);
        std::free(c);
    }
    std::free(m);
}

// Builds each departure function once and keeps it in the system cache slot for its index, so
// later calls return the same object. Mixture release does not free it. Returns nullptr for an
// index outside the range or without a record.
extern "C" TPF_DEPARTURE_DATA* tpf_get_departure_data(int index) {
    if (index < 0 || index >= TPF_DEPARTURE_FUNCTIONS) return nullptr;
    const double* v = tpf_departure_record(index);
    if (!v) return nullptr;
    void*& cached = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_DEPARTURE) + index];
    if (cached) return static_cast<Dep*>(cached);
    auto* d = static_cast<Dep*>(std::calloc(1, sizeof(Dep)));
    if (!d) MemoryError("InitGlobalTPFHelm1");
    // The counts are stored as doubles in the record, so they are rounded to integers here.
    d->n_polynomial = static_cast<int32_t>(std::lround(v[0]));
    d->n_exponential = static_cast<int32_t>(std::lround(v[1]));
    const int K = nTerms(d), Ke = d->n_exponential, Kp = d->n_polynomial;
    const double* p = v + 2;
    // Reads n, t, d and c for all K terms in sequence, advancing p by K after each array.
    for (double* arr : {d->n, d->t, d->d, d->c}) {
        for (int k = 0; k < K; ++k) arr[k] = p[k];
        p += K;
    }
    // Exponential-only parameters are stored at offset Kp, so index k matches the term index. The
    // polynomial slots keep calloc's zeros.
    for (double* arr : {d->epsilon, d->beta, d->gamma}) {
        for (int k = 0; k < Ke; ++k) arr[Kp + k] = p[k];
        p += Ke;
    }
    cached = d;
    return d;
}

// delta^c for the polynomial terms, computed as exp(c ln delta), so delta must be positive. The
// memo is keyed on delta alone, so a change in tau keeps it.
extern "C" void term3_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta) {
    TPF_MEMORY_SAVE* c = m->delta_c_powers;
    if (c->last_y == delta) return;
    const double ld = std::log(delta);
    for (int k = 0; k < dep->n_polynomial; ++k) c->values[k] = std::exp(dep->c[k] * ld);
    c->last_y = delta;
}

// The logarithmic delta slope of each exponential term, d/delta - 2c (delta - epsilon) - beta.
// deltaFactor reads it for od > 0. Keyed on delta alone.
extern "C" void term4_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta) {
    TPF_MEMORY_SAVE* g = m->exp_log_slopes;
    if (g->last_y == delta) return;
    for (int k = dep->n_polynomial; k < nTerms(dep); ++k)
        g->values[k] = dep->d[k] / delta - 2.0 * dep->c[k] * (delta - dep->epsilon[k]) - dep->beta[k];
    g->last_y = delta;
}

// The value is memoised on (tau, delta). delta^d and tau^t have their own single-key memos, so a
// change in tau alone reuses the delta powers. The fill counters record how often each is rebuilt.
// Both logarithms need delta > 0 and tau > 0.
extern "C" double Alphae_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    if (keysEqual(m->alpha, tau, delta)) return m->alpha->values[0];
    const int K = nTerms(dep);
    if (m->delta_powers->last_y != delta) {
        const double ld = std::log(delta);
        for (int k = 0; k < K; ++k) m->delta_powers->values[k] = std::exp(dep->d[k] * ld);
        m->delta_powers->last_y = delta;
        ++m->delta_power_fills;
    }
    if (m->tau_powers->last_x != tau) {
        const double lt = std::log(tau);
        for (int k = 0; k < K; ++k) m->tau_powers->values[k] = std::exp(dep->t[k] * lt);
        m->tau_powers->last_x = tau;
        ++m->tau_power_fills;
    }
    term3_(dep, m, delta);
    double alpha = 0.0;
    for (int k = 0; k < K; ++k) {
        // Every term starts as n delta^d tau^t.
        double a = dep->n[k] * m->delta_powers->values[k] * m->tau_powers->values[k];
        if (k < dep->n_polynomial) {
            // A polynomial term with c = 0 stays a plain power.
            if (dep->c[k] != 0.0) a *= std::exp(-m->delta_c_powers->values[k]);
        } else {
            const double de = delta - dep->epsilon[k];
            a *= std::exp(-dep->c[k] * de * de - dep->beta[k] * (delta - dep->gamma[k]));
        }
        // Kept for departureDerivative and addPair, which scale these stored values.
        m->term_values->values[k] = a;
        alpha += a;
    }
    m->alpha->values[0] = alpha;
    storeKeys(m->alpha, tau, delta);
    return alpha;
}

// Each derivative passes its own scalar cache together with its (od, ot) orders.
extern "C" double dAlphae_dDelta_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_d, delta, tau, 1, 0);
}
extern "C" double dAlphae_dTau_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_t, delta, tau, 0, 1);
}
extern "C" double d2Alphae_dDelta2_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_dd, delta, tau, 2, 0);
}
extern "C" double d2Alphae_dTau2_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_tt, delta, tau, 0, 2);
}
extern "C" double d2Alphae_dTaudDelta_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_dt, delta, tau, 1, 1);
}
extern "C" double d3Alphae_dDelta3_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_ddd, delta, tau, 3, 0);
}
extern "C" double d3Alphae_dDeltadTau2_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_dtt, delta, tau, 1, 2);
}
extern "C" double d3Alphae_dDelta2dTau_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_ddt, delta, tau, 2, 1);
}
extern "C" double d3Alphae_dTau3_(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* m, double delta, double tau) {
    return departureDerivative(dep, m, m->alpha_ttt, delta, tau, 0, 3);
}

// ---------------------------------------------------------------------------
// Mixture data

extern "C" TPF_MIX_MEMORY* init_mixmemory_residual_(int index, TPF_MIXTURE_DATA* data) {
    // There is one memo block per departure index, shared by every pair of this mixture that uses
    // the same function. Sharing is possible because the caches are keyed by state and the
    // coefficients are identical.
    TPF_MIX_MEMORY*& block = data->departure_memory[index];
    if (!block) block = init_MixMemory_();
    return block;
}

// Accepts null. pair_memory entries alias departure_memory blocks, so they are only nulled, which
// avoids a second free. Departure data belongs to the system cache and is left alone.
extern "C" void tpf_reset_TPF_MIXTURE_DATA_instance(TPF_MIXTURE_DATA* data) {
    if (!data) return;
    if (data->glide) {
        tpf_reset_TPF_EOS_SAT_GLIDE_instance(data->glide);
        std::free(data->glide);
        data->glide = nullptr;
    }
    for (TPF_MIX_MEMORY*& b : data->departure_memory) {
        Free_MixtMemory_(b);
        b = nullptr;
    }
    for (auto& row : data->pair_memory)
        for (TPF_MIX_MEMORY*& b : row) b = nullptr;
}

namespace {

// Checks only from index 2 on. Indices 0 and 1 and the exempt slots 8 and 15 may hold anything.
bool rowComplete(const double* v) {
    for (int k = 2; k < TPF_MIX_PAIR_ROW_SIZE; ++k)
        if (k != 8 && k != 15 && isMissing(v[k])) return false;
    return true;
}

void releaseData(TPF_MIXTURE_DATA* d) {
    tpf_reset_TPF_MIXTURE_DATA_instance(d);
    std::free(d);
}

}  // namespace

// Linear scan over the stored keys. swapped is true when the row stores the pair as (b, a).
// Returns the first match, or -1 when the pair has no row.
int tpf_mix_find_pair_row(int a, int b, bool* swapped) {
    for (int r = 0; r < TPF_MIX_PAIR_ROWS; ++r) {
        if (kPairKeys[r][0] == a && kPairKeys[r][1] == b) {
            *swapped = false;
            return r;
        }
        if (kPairKeys[r][0] == b && kPairKeys[r][1] == a) {
            *swapped = true;
            return r;
        }
    }
    return -1;
}

// Fills (i, j) and (j, i) together. Every value is symmetric except beta, which becomes its
// reciprocal across the transpose. Example: stored beta_T = 0.99812 with swapped set gives
// beta_t[i][j] = 1/0.99812 and beta_t[j][i] = 0.99812.
void tpf_mix_set_pair(TPF_MIXTURE_DATA* d, int i, int j, const double* v, bool swapped, TPF_DEPARTURE_DATA* dep) {
    const int depIndex = static_cast<int>(std::lround(v[2]));
    d->departure[i][j] = d->departure[j][i] = dep;
    // The pair's memo is the block shared by its departure index.
    d->pair_memory[i][j] = d->pair_memory[j][i] = init_mixmemory_residual_(depIndex, d);
    // The stored first fluid's database id. mix_crit_point_ uses it to orient the critical-line
    // polynomials.
    d->pair_first_id[i][j] = d->pair_first_id[j][i] = static_cast<int32_t>(std::lround(v[0]));
    const double bt = v[3], bv = v[5];
    d->beta_t[i][j] = swapped ? 1.0 / bt : bt;
    d->beta_t[j][i] = swapped ? bt : 1.0 / bt;
    d->beta_v[i][j] = swapped ? 1.0 / bv : bv;
    d->beta_v[j][i] = swapped ? bv : 1.0 / bv;
    d->gamma_t[i][j] = d->gamma_t[j][i] = v[4];
    d->gamma_v[i][j] = d->gamma_v[j][i] = v[6];
    d->f_pair[i][j] = d->f_pair[j][i] = v[7];
    // Six coefficients each for the temperature and volume critical lines, k being the power of
    // the first fluid's share.
    for (int k = 0; k < 6; ++k) {
        d->tc_line[k][i][j] = d->tc_line[k][j][i] = v[9 + k];
        d->vc_line[k][i][j] = d->vc_line[k][j][i] = v[16 + k];
    }
    for (int k = 0; k < 4; ++k) d->mu_pair[k][i][j] = d->mu_pair[k][j][i] = v[22 + k];
    for (int k = 0; k < 3; ++k) d->lambda_pair[k][i][j] = d->lambda_pair[k][j][i] = v[26 + k];
}

// T_c,ij = sqrt(T_i T_j) and v_c,ij = (rho_i^(-1/3) + rho_j^(-1/3))^3 / 8. The diagonal gives T_i
// and 1/rho_i. Example: rho_i = rho_j = 8 gives s = 1 and v = 0.125 = 1/8. c_t and c_v combine 2
// beta gamma with the pair value, which is the B factor Yr_mix_ takes.
void tpf_mix_fill_reducing_pairs(TPF_MIXTURE_DATA* d, int n, const double* tRed, const double* rhoRed) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            d->t_c_pair[i][j] = std::pow(tRed[i] * tRed[j], 0.5);
            const double s = std::pow(rhoRed[i], -1.0 / 3.0) + std::pow(rhoRed[j], -1.0 / 3.0);
            d->v_c_pair[i][j] = 0.125 * s * s * s;
            d->c_t[i][j] = 2.0 * d->beta_t[i][j] * d->gamma_t[i][j] * d->t_c_pair[i][j];
            d->c_v[i][j] = 2.0 * d->beta_v[i][j] * d->gamma_v[i][j] * d->v_c_pair[i][j];
        }
}

// On any failure the function prints a message, releases the partial data and returns nullptr.
// Otherwise the caller owns the result. pair_first_id starts at -1 so that unset pairs never match
// a medium id.
extern "C" TPF_MIXTURE_DATA* tpf_mixt_build_binary_coefficients(TPF_MEDIA* media) {
    auto* d = static_cast<TPF_MIXTURE_DATA*>(std::calloc(1, sizeof(TPF_MIXTURE_DATA)));
    if (!d) MemoryError("tpf_mixt_build_binary_coefficients");
    for (auto& row : d->pair_first_id)
        for (int32_t& v : row) v = -1;
    d->glide = tpf_create_TPF_EOS_SAT_GLIDE_instance();
    d->sigma_spline = -1;
    const int n = media->n_constituents;
    for (int i = 0; i < n; ++i) {
        const TPF_MEDIA* c = media->constituents[i];
        if (!c || !c->eos_helmholtz || !c->eos_helmholtz->data) {
            // Every constituent must be a Helmholtz fluid: its alpha_r is part
            // of the mixture's.
            zelfprintf(stderr, "\nconstituent %s of the mixture has no Helmholtz equation of state",
                       c ? c->name : "?");
            zelfprintf(stderr, "\ntwo-phase flow mixture initialization error.");
            releaseData(d);
            return nullptr;
        }
    }
    for (int i = 0; i < n; ++i) {
        // Diagonal entries are 1, so their betas and gammas stay neutral.
        d->gamma_t[i][i] = d->beta_t[i][i] = d->gamma_v[i][i] = d->beta_v[i][i] = d->f_pair[i][i] = 1.0;
        for (auto& g : d->tc_line) g[i][i] = 1.0;
        for (auto& g : d->vc_line) g[i][i] = 1.0;
        for (auto& g : d->mu_pair) g[i][i] = 1.0;
        for (auto& g : d->lambda_pair) g[i][i] = 1.0;
        d->pair_first_id[i][i] = 1;
        for (int j = i + 1; j < n; ++j) {
            TPF_MEDIA* ci = media->constituents[i];
            TPF_MEDIA* cj = media->constituents[j];
            bool swapped = false;
            const int r = tpf_mix_find_pair_row(ci->medium_id, cj->medium_id, &swapped);
            if (r < 0) {
                zelfprintf(stderr,
                           "\ncoefficients of binary interaction are not available for two constituents of the "
                           "specified mixture: %s and %s",
                           ci->name, cj->name);
                zelfprintf(stderr, "\ntwo-phase flow mixture initialization error.");
                releaseData(d);
                return nullptr;
            }
            const double* v = tpf_mix_pair_row(r);
            // A departure function is taken only for a row that exists and has every checked value
            // present.
            TPF_DEPARTURE_DATA* dep = v && rowComplete(v) ? tpf_get_departure_data(static_cast<int>(std::lround(v[2])))
                                                          : nullptr;
            if (!dep) {
                // The pair exists but its data is not transcribed: never run on
                // zeros.
                zelfprintf(stderr,
                           "\nmixture data of %s and %s (table mixt_binary_coeffs, row %d) is not available in "
                           "this build",
                           ci->name, cj->name, r);
                zelfprintf(stderr, "\ntwo-phase flow mixture initialization error.");
                releaseData(d);
                return nullptr;
            }
            tpf_mix_set_pair(d, i, j, v, swapped, dep);
        }
    }
    // The reducing pairs come after the loop because c_t and c_v need every beta and gamma already
    // set.
    double tRed[TPF_MIX_N], rhoRed[TPF_MIX_N];
    for (int i = 0; i < n; ++i) {
        tRed[i] = pureSet(media, i)->t_red;
        rhoRed[i] = pureSet(media, i)->rho_red;
    }
    tpf_mix_fill_reducing_pairs(d, n, tRed, rhoRed);
    return d;
}

// ---------------------------------------------------------------------------
// Reducing functions

extern "C" double Yr_mix_(int n, const TpfPairMatrix Yc, const TpfPairMatrix B, const double* x,
                          const TpfPairMatrix beta) {
    // Y = sum x_i^2 Yc_ii + sum over i < j of B_ij x_i x_j (x_i + x_j) / (x_j + beta_ij^2 x_i).
    // With beta = 1 the pair term reduces to B x_i x_j. Example: x = (0.5, 0.5), Yc = 300 and 400,
    // beta = gamma = 1, so B = 2 sqrt(120000) = 692.8 and Y = 75 + 100 + 173.2 = 348.2.
    double y = 0.0;
    for (int i = 0; i < n; ++i) y += x[i] * x[i] * Yc[i][i];
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            y += B[i][j] * x[i] * x[j] * (x[i] + x[j]) / (x[j] + beta[i][j] * beta[i][j] * x[i]);
    return y;
}

// The reducing temperature at the fractions x.
extern "C" double Tr_mix_(TPF_MEDIA* media, const double* x) {
    const TPF_MIXTURE_DATA* d = mixData(media);
    return Yr_mix_(media->n_constituents, d->t_c_pair, d->c_t, x, d->beta_t);
}

// The reducing volume at x, built from v_c_pair, the inverse reducing densities.
extern "C" double Vr_mix_(TPF_MEDIA* media, const double* x) {
    const TPF_MIXTURE_DATA* d = mixData(media);
    return Yr_mix_(media->n_constituents, d->v_c_pair, d->c_v, x, d->beta_v);
}

// ---------------------------------------------------------------------------
// Mixture alpha_r and its derivatives

double tpf_mix_alphar(TPF_MEDIA* media, const double* x, double delta, double tau) {
    // The mixture sum for each derivative: each pure derivative is paired with the same departure
    // derivative.
    return mixSum(media, x, delta, tau, Alphar_, Alphae_);
}
extern "C" double mix_dAlphar_dDelta_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, dAlphar_dDelta_, dAlphae_dDelta_);
}
extern "C" double mix_d2Alphar_dDelta2_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, d2Alphar_dDelta2_, d2Alphae_dDelta2_);
}
extern "C" double mix_d3Alphar_dDelta3_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, d3Alphar_dDelta3_, d3Alphae_dDelta3_);
}
extern "C" double mix_dAlphar_dTau_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, dAlphar_dTau_, dAlphae_dTau_);
}
extern "C" double mix_d2Alphar_dTau2_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, d2Alphar_dTau2_, d2Alphae_dTau2_);
}
extern "C" double mix_d2Alphar_dDeltadTau_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    // The pure set's mixed derivative is named with tau first. Order does not change a mixed
    // partial.
    return mixSum(media, x, delta, tau, d2Alphar_dTaudDelta_, d2Alphae_dTaudDelta_);
}
extern "C" double mix_d3Alphar_dTau3_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, d3Alphar_dTau3_, d3Alphae_dTau3_);
}
extern "C" double mix_d3Alphar_dDelta2dTau_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, d3Alphar_dTaudDelta2_, d3Alphae_dDelta2dTau_);
}
extern "C" double mix_d3Alphar_dDeltadTau2_(TPF_MEDIA* media, const double* x, double delta, double tau) {
    return mixSum(media, x, delta, tau, d3Alphar_dDeltadTau2_, d3Alphae_dDeltadTau2_);
}

// ---------------------------------------------------------------------------
// Residual Helmholtz energy per mass at the medium's composition

namespace {
// delta and tau are the reduced state, R is the specific gas constant, and dpd is d delta / d rho,
// a constant.
struct MassState {
    double delta, tau, R, dpd;
};
// delta_per_density belongs to the mixture data, fixed at the medium's composition, so these
// functions serve only media->mole_fractions.
MassState massState(TPF_MEDIA* media, double rho, double T) {
    const TPF_MIXTURE_DATA* d = mixData(media);
    return {rho * d->delta_per_density, d->t_red / T, media->specific_gas_constant, d->delta_per_density};
}
}  // namespace

// A_r = R T alpha_r, per mass.
extern "C" double Ar_mix_(TPF_MEDIA* media, double rho, double T) {
    const MassState s = massState(media, rho, T);
    return s.R * T * tpf_mix_alphar(media, media->mole_fractions, s.delta, s.tau);
}
// Because d tau / dT = -tau/T, d(R T alpha)/dT = R (alpha - tau alpha_tau).
extern "C" double dAr_dT_mix_(TPF_MEDIA* media, double rho, double T) {
    const MassState s = massState(media, rho, T);
    const double* x = media->mole_fractions;
    return s.R * (tpf_mix_alphar(media, x, s.delta, s.tau) - s.tau * mix_dAlphar_dTau_(media, x, s.delta, s.tau));
}
// Differentiating R (alpha - tau alpha_tau) again leaves R tau^2 alpha_tautau / T.
extern "C" double d2Ar_dT2_mix_(TPF_MEDIA* media, double rho, double T) {
    const MassState s = massState(media, rho, T);
    return s.R * s.tau * s.tau / T * mix_d2Alphar_dTau2_(media, media->mole_fractions, s.delta, s.tau);
}
// Chain rule: d delta / d rho = dpd, so each rho derivative brings one factor of dpd.
extern "C" double dAr_dRho_mix_(TPF_MEDIA* media, double rho, double T) {
    const MassState s = massState(media, rho, T);
    return s.R * T * s.dpd * mix_dAlphar_dDelta_(media, media->mole_fractions, s.delta, s.tau);
}
extern "C" double d2Ar_dRho2_mix_(TPF_MEDIA* media, double rho, double T) {
    const MassState s = massState(media, rho, T);
    return s.R * T * s.dpd * s.dpd * mix_d2Alphar_dDelta2_(media, media->mole_fractions, s.delta, s.tau);
}
extern "C" double d3Ar_dRho3_mix_(TPF_MEDIA* media, double rho, double T) {
    const MassState s = massState(media, rho, T);
    return s.R * T * s.dpd * s.dpd * s.dpd * mix_d3Alphar_dDelta3_(media, media->mole_fractions, s.delta, s.tau);
}
// R dpd (alpha_delta - tau alpha_delta_tau), the T derivative of the rho derivative.
extern "C" double d2Ar_dTdRho_mix_(TPF_MEDIA* media, double rho, double T) {
    const MassState s = massState(media, rho, T);
    const double* x = media->mole_fractions;
    return s.R * s.dpd *
           (mix_dAlphar_dDelta_(media, x, s.delta, s.tau) - s.tau * mix_d2Alphar_dDeltadTau_(media, x, s.delta, s.tau));
}

// ---------------------------------------------------------------------------
// Critical estimate, limits and composition helpers

extern "C" void mix_crit_point_(TPF_MEDIA* media, const double* x, double* Tc, double* rhoc) {
    // Orients each pair so that a is its stored first fluid. s_a = (x_a + 1 - x_b)/2 equals x_a in
    // a binary. The critical-line polynomials are evaluated in s_a by Horner's rule. Pairs are
    // weighted by w = x_a x_b, so in a binary w cancels. Example: x_a = 0.3 gives Tc = 0.3 Tc_a +
    // 0.7 Tc_b + 0.21 tl.
    const TPF_MIXTURE_DATA* d = mixData(media);
    const int n = media->n_constituents;
    double W = 0.0, Tsum = 0.0, Vsum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const bool iFirst = media->constituents[i]->medium_id == d->pair_first_id[i][j];
            const int a = iFirst ? i : j, b = iFirst ? j : i;
            const double sa = (x[a] + 1.0 - x[b]) / 2.0, sb = (x[b] + 1.0 - x[a]) / 2.0, w = x[a] * x[b];
            double tl = 0.0, vl = 0.0;
            for (int k = 5; k >= 0; --k) {
                tl = tl * sa + d->tc_line[k][i][j];
                vl = vl * sa + d->vc_line[k][i][j];
            }
            const TPF_MEDIA *ca = media->constituents[a], *cb = media->constituents[b];
            Tsum += w * (ca->t_crit * sa + cb->t_crit * sb + sa * sb * tl);
            Vsum += w * (sa / ca->rho_crit + sb / cb->rho_crit + sa * sb * vl);
            W += w;
        }
    // When the pair volumes sum to nothing, falls back to the mole-fraction mean of the
    // constituents' critical volumes.
    if (Vsum < 1e-12) {
        Vsum = 0.0;
        for (int i = 0; i < n; ++i) Vsum += x[i] / media->constituents[i]->rho_crit;
    }
    // W = 0 also makes Vsum 0, so the fallback above has already replaced Vsum.
    if (W < 1e-12) {
        // No pair carries weight (a binary with one fraction 0): the
        // mole-fraction mean of the critical temperatures, not the bare sum.
        Tsum = 0.0;
        for (int i = 0; i < n; ++i) Tsum += x[i] * media->constituents[i]->t_crit;
        *Tc = Tsum;
        *rhoc = 1.0 / Vsum;
        return;
    }
    *Tc = Tsum / W;
    *rhoc = W / Vsum;
}

// Mole-fraction means of the critical temperatures and pressures. The density comes from the mean
// of each constituent's 1/(molar_mass_g rho_crit) and the mean molar_mass_g.
extern "C" void mix_crit_point_mean_(TPF_MEDIA* media, const double* x, double* T, double* p, double* rho) {
    double t = 0.0, pc = 0.0, v = 0.0, mg = 0.0;
    for (int i = 0; i < media->n_constituents; ++i) {
        const TPF_MEDIA* c = media->constituents[i];
        t += x[i] * c->t_crit;
        pc += x[i] * c->p_crit;
        v += x[i] / (c->molar_mass_g * c->rho_crit);
        mg += x[i] * c->molar_mass_g;
    }
    *T = t;
    *p = pc;
    *rho = 1.0 / (v * mg);
}

// Mole-fraction mean of the constituents' p_max, lowered by 5 when above 10. Smaller values are
// returned unchanged.
extern "C" double mix_MaxP_(TPF_MEDIA* media, const double* x) {
    double p = 0.0;
    for (int i = 0; i < media->n_constituents; ++i) p += x[i] * media->constituents[i]->p_max;
    return p > 10.0 ? p - 5.0 : p;
}

// Maps each constituent's t_min to a reduced temperature, averages those in mole fraction and
// scales by the mixture's reducing temperature. Lowered by 5 when above 10.
extern "C" double mix_MinT_(TPF_MEDIA* media, const double* x) {
    double s = 0.0;
    for (int i = 0; i < media->n_constituents; ++i)
        s += x[i] * pureSet(media, i)->t_red / media->constituents[i]->t_min;
    const double T = Tr_mix_(media, x) / s;
    return T > 10.0 ? T - 5.0 : T;
}

// Mole-fraction mean of each constituent's reduced maximum density, times the mixture's reducing
// density 1/Vr.
extern "C" double mix_MaxD_(TPF_MEDIA* media, const double* x) {
    double s = 0.0;
    for (int i = 0; i < media->n_constituents; ++i)
        s += x[i] * media->constituents[i]->rho_max / pureSet(media, i)->rho_red;
    return s / Vr_mix_(media, x);
}

// The mole-fraction mean of the constituents' molar_mass.
extern "C" double tpf_mix_compute_molarMass(TPF_MEDIA* media, const double* x) {
    double m = 0.0;
    for (int i = 0; i < media->n_constituents; ++i) m += x[i] * media->constituents[i]->molar_mass;
    return m;
}

// x_i = (w_i/M_i) / sum (w_j/M_j). Example: w = (0.5, 0.5) and M = (16, 28) give 0.03125 and
// 0.017857, so x = (0.636, 0.364). Writes media->mole_fractions and does nothing for n < 1.
extern "C" void mix_massFrac_to_xConsti(TPF_MEDIA* media, const double* w) {
    const int n = media->n_constituents;
    if (n < 1) return;
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += w[j] / media->constituents[j]->molar_mass_g;
    for (int i = 0; i < n; ++i) media->mole_fractions[i] = (w[i] / media->constituents[i]->molar_mass_g) / s;
}

// ---------------------------------------------------------------------------
// The pressure and its slopes in one pass

namespace {

// The reduced alpha_r derivatives the pressure's slopes take: delta^k times
// the k-th delta derivative (k = 1..3), and delta^k tau times the delta
// derivatives of d(alpha_r)/d(tau) (k = 1, 2), each a sum over the terms;
// with alpha_r itself and tau d(alpha_r)/d(tau) (the energy's and the
// entropy's residual parts).
struct DeltaSums {
    // d1, d2 and d3 are the delta^k derivatives, t1d1 and t1d2 the tau-weighted ones, a0 is
    // alpha_r and t1 is tau alpha_tau, all accumulated over every weighted term.
    double d1 = 0.0, d2 = 0.0, d3 = 0.0, t1d1 = 0.0, t1d2 = 0.0, a0 = 0.0, t1 = 0.0;
    // A term of weight w and value v: fk its k-th delta derivative over its
    // value times delta^k, ft its tau derivative over its value times tau.
    void add(double w, double v, double f1, double f2, double f3, double ft) {
        // Every sum is linear in the weighted term value, so pure and pair terms share one
        // accumulator.
        const double a = w * v;
        d1 += a * f1;
        d2 += a * f2;
        d3 += a * f3;
        t1d1 += a * f1 * ft;
        t1d2 += a * f2 * ft;
        a0 += a;
        t1 += a * ft;
    }
    // The same from the term's logarithmic delta derivatives times delta^k.
    void addLog(double w, double v, double l1, double l2, double l3, double ft) {
        // Converts log derivatives to value derivatives: f1 = l1, f2 = l2 + l1^2, f3 = l3 + 3 l1
        // l2 + l1^3.
        add(w, v, l1, l2 + l1 * l1, l3 + 3.0 * l1 * l2 + l1 * l1 * l1, ft);
    }
};

// x^e: small whole exponents (those of the sets' terms) by products, others
// by pow.
double power(double x, double e) {
    // Example: e = 3 is computed as x*x*x, while e = 2.5 or e = 20 goes to pow. e = 0 gives 1 even
    // for x = 0.
    const int n = static_cast<int>(e);
    if (!(n == e && n >= 0 && n <= 16)) return std::pow(x, e);
    double r = 1.0;
    for (int i = 0; i < n; ++i) r *= x;
    return r;
}

// c x^e, 0 where the coefficient is 0 (whatever x^e).
double coefPower(double c, double x, double e) { return c == 0.0 ? 0.0 : c * power(x, e); }

// Adds one constituent's power and Gaussian-type terms with weight w, reading them from the memo's
// term values.
void addPure(TPF_EOS_HELMHOLTZ* e, double w, double delta, double tau, DeltaSums* s) {
    TPF_EOS_HELMHOLTZ_DATA* set = e->data;
    TPF_EOS_HELMHOLTZ_MEMORY* memo = e->memory;
    // The term values at the state: the value's memo may hold the state
    // while the terms were filled at another one since (by another
    // derivative), and then the value is taken afresh.
    Alphar_(set, memo, delta, tau);
    // The value's memo can hit while the per-term arrays hold another state. Setting the alpha key
    // to NaN defeats the hit, so the second call rebuilds the terms.
    if (!keysEqual(memo->term_values, tau, delta) || (set->n_gauss > 0 && !keysEqual(memo->gauss_values, tau, delta))) {
        memo->alpha->last_x = std::numeric_limits<double>::quiet_NaN();
        Alphar_(set, memo, delta, tau);
    }
    double lPow[TPF_HELM_MAX_POWER];
    // The fast path computes delta^l once per distinct exponent, and l_idx maps each term to its
    // entry.
    const bool fast = set->fast_path == 1;
    if (fast)
        for (int i = 0; i < set->n_l_exp; ++i) lPow[i] = set->l_exp[i] == 0.0 ? 0.0 : power(delta, set->l_exp[i]);
    const double* v = memo->term_values->values;
    // Term n delta^d tau^t exp(-delta^l), with D = l delta^l. The scaled log derivatives are d -
    // D, -d - (l-1) D and 2d - (l-1)(l-2) D, with tau factor t.
    for (int k = 0; k < set->n_power; ++k) {
        const double d = set->d[k], l = set->l[k];
        const double D = l == 0.0 ? 0.0 : l * (fast ? lPow[set->l_idx[k]] : std::pow(delta, l));  // l delta^l
        s->addLog(w, v[k], d - D, -d - (l - 1.0) * D, 2.0 * d - (l - 1.0) * (l - 2.0) * D, set->t[k]);
    }
    const double* g = memo->gauss_values->values;
    // Term value times exp(-eta (delta - epsilon)^p - beta (tau - gamma)^q). Each power carries
    // its coefficient so a zero coefficient skips x^(negative). Example: p = 2 makes c3's
    // coefficient 0, so c3 is 0 even at x = 0.
    for (int j = 0; j < set->n_gauss; ++j) {
        const double p = set->gauss_p[j], q = set->gauss_q[j], ed = set->gauss_d[j], eta = set->eta[j];
        const double x = delta - set->epsilon[j];
        const double c1 = coefPower(p * eta, x, p - 1.0), c2 = coefPower(p * (p - 1.0) * eta, x, p - 2.0);
        const double c3 = coefPower(p * (p - 1.0) * (p - 2.0) * eta, x, p - 3.0);
        const double ct = coefPower(q * set->beta[j], tau - set->gamma[j], q - 1.0);
        s->addLog(w, g[j], ed - delta * c1, -ed - delta * delta * c2, 2.0 * ed - delta * delta * delta * c3,
                  set->gauss_t[j] - tau * ct);
    }
}

// A departure term depends on tau only through tau^t, so its tau factor is t. Alphae_, term3_ and
// term4_ bring the term values, delta^c and the slopes to this state before deltaFactor reads
// them.
void addPair(TPF_DEPARTURE_DATA* dep, TPF_MIX_MEMORY* memo, double w, double delta, double tau, DeltaSums* s) {
    Alphae_(dep, memo, delta, tau);
    term3_(dep, memo, delta);
    term4_(dep, memo, delta);
    const double* v = memo->term_values->values;
    const double d2 = delta * delta;
    for (int k = 0; k < nTerms(dep); ++k)
        s->add(w, v[k], delta * deltaFactor(dep, memo, k, delta, 1), d2 * deltaFactor(dep, memo, k, delta, 2),
               d2 * delta * deltaFactor(dep, memo, k, delta, 3), dep->t[k]);
}

}  // namespace

// Gathers every derivative sum in one pass over all terms, with the same weights as mixSum, at the
// medium's composition. Then p = rho R T (1 + delta alpha_delta) and dp/drho = R T (1 + 2 delta
// alpha_delta + delta^2 alpha_deltadelta). The remaining slopes and the residual energy and
// entropy follow from the same sums.
void tpf_mix_pressure_slopes(TPF_MEDIA* media, double rho, double T, TpfMixPressureSlopes* out) {
    const MassState st = massState(media, rho, T);
    const int n = media->n_constituents;
    const double* x = media->mole_fractions;
    DeltaSums s;
    for (int i = 0; i < n; ++i) addPure(media->constituents[i]->eos_helmholtz, x[i], st.delta, st.tau, &s);
    TPF_MIXTURE_DATA* md = mixData(media);
    // Pair weight x_i x_j F_ij, each pair counted once, with its shared memo.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            addPair(md->departure[i][j], md->pair_memory[i][j], x[i] * x[j] * md->f_pair[i][j], st.delta, st.tau,
                    &s);
    const double R = st.R;
    out->p = rho * R * T * (1.0 + s.d1);
    out->dpdrho = R * T * (1.0 + 2.0 * s.d1 + s.d2);
    out->d2pdrho2 = R * T / rho * (2.0 * s.d1 + 4.0 * s.d2 + s.d3);
    // dp/dT = rho R (1 + delta alpha_delta - delta tau alpha_delta_tau).
    out->dpdt = rho * R * (1.0 + s.d1 - s.t1d1);
    out->d2pdtdrho = R * (1.0 + 2.0 * s.d1 + s.d2 - 2.0 * s.t1d1 - s.t1d2);
    // Residual energy R T tau alpha_tau and residual entropy R (tau alpha_tau - alpha_r), both per
    // mass.
    out->ur = R * T * s.t1;
    out->sr = R * (s.t1 - s.a0);
}
