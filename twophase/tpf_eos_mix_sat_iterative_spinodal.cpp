// Spinodal tables of mixture compositions and the branch density solver.
#include "twophase/tpf_eos_mix_sat_iterative_spinodal.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "linalg/newton.h"
#include "runtime/messages.h"
#include "tables/ndspline_api.h"
#include "twophase/tpf_eos_mix.h"
#include "twophase/tpf_eos_mix_resid.h"
#include "twophase/tpf_utils.h"

namespace {

// Molar gas constant in J/(mol K); with D in mol/dm3, R T D has the unit of mix_p_ (Zc below is a
// ratio of the two), and p targets are 1000 times that unit.
constexpr double kR = 8.3144598;
// Cap on the points of each sweep, the falling and the rising one apart.
constexpr int kSweepMax = 1000;

// Contexts handed to the Newton callbacks through void*.
struct AtT {
    double T;
    TPF_MEDIA* media;
    const double* x;
};
struct AtX {
    TPF_MEDIA* media;
    const double* x;
};
struct AtPT {
    double T;
    double p;
    TPF_MEDIA* media;
    const double* x;
};

// Residual dp/dD along the isotherm T: its roots are spinodal densities, where p has an extremum
// along the isotherm.
void userfct_find_abscissa_of_derivative_zero(double* D, int*, void* data, double* f, int* status) {
    auto* d = static_cast<AtT*>(data);
    *f = mix_dp_dDmolL_(d->media, d->x, *D, d->T);
    *status = 1;
}
void jacobian_find_abscissa_of_derivative_zero(double* D, int*, void* data, double* j, int* status) {
    auto* d = static_cast<AtT*>(data);
    *j = mix_d2p_dDmolL2_(d->media, d->x, *D, d->T);
    *status = 1;
}
// Unknowns u = (T, D): dp/dD and d2p/dD2 vanish together where the liquid and vapour spinodals
// meet, the top of the spinodal curve.
void userfct_mix_find_max_spinodal(double* u, int*, void* data, double* f, int* status) {
    auto* d = static_cast<AtX*>(data);
    f[0] = mix_dp_dDmolL_(d->media, d->x, u[1], u[0]);
    f[1] = mix_d2p_dDmolL2_(d->media, d->x, u[1], u[0]);
    *status = 1;
}
// Residual in the unit of the target p, hence the factor 1000 on mix_p_.
void userfct_find_abscissa_density_of_Ptarget(double* D, int*, void* data, double* f, int* status) {
    auto* d = static_cast<AtPT*>(data);
    *f = 1000.0 * mix_p_(d->media, d->x, *D, d->T) - d->p;
    *status = 1;
}
void jacobian_find_abscissa_density_of_Ptarget(double* D, int*, void* data, double* j, int* status) {
    auto* d = static_cast<AtPT*>(data);
    *j = 1000.0 * mix_dp_dDmolL_(d->media, d->x, *D, d->T);
    *status = 1;
}

// Newton from *u; 0 and the root in u when converged to finite values.
int solve(int n, double* u, NdnrFunc f, NdnrFunc jac, void* data, double ftol, double xtol) {
    // Newton works on a copy, so u keeps its start when the solve fails or ends on a non-finite
    // value.
    std::vector<double> w(u, u + n);
    int maxit = 400, converged = 0, verbose = 0;
    ndnr_quiet_(w.data(), &n, f, jac, data, &ftol, &xtol, &maxit, &converged, nullptr, &verbose);
    if (!converged) return 1;
    for (double v : w)
        if (!std::isfinite(v)) return 1;
    for (int i = 0; i < n; ++i) u[i] = w[i];
    return 0;
}

// Within 1e-6 in every mole fraction, x counts as the medium's own composition and the stored
// table is used for it.
bool sameComposition(const TPF_MEDIA* m, const double* x) {
    for (int i = 0; i < m->n_constituents; ++i)
        if (std::fabs(x[i] - m->mole_fractions[i]) > 1e-6) return false;
    return true;
}

// Any kind other than liquid reads the vapour spline.
int branchLookup(const DATA_SPINO* s, int kind, double T, double* D, int* flag) {
    return kind == TPF_PHASE_LIQUID ? tpf_eos_sat_glide_D_spino_liq_from_t(s, T, D, flag)
                                    : tpf_eos_sat_glide_D_spino_vap_from_t(s, T, D, flag);
}

// Both branches at T from the given starts; true when both solves converge
// on an extremum of their own kind (the liquid on a minimum of p, the vapour
// on a maximum).  Inside the two-phase dome an isotherm of a mixture can
// wave (the Gaussian terms of a light constituent's equation far below its
// own critical temperature): a Newton step from the last point may land on
// one of those extrema, and the sweep then follows a wave instead of its
// branch; refused, the sweep retries with a smaller step.
bool bothBranches(TPF_MEDIA* m, const double* x, double T, double* dl, double* dv) {
    double l = *dl, v = *dv;
    // The copies l and v leave *dl and *dv at their starts when either solve or the curvature test
    // fails.
    if (find_abscissa_of_derivative_zero(m, x, &l, T) || find_abscissa_of_derivative_zero(m, x, &v, T)) return false;
    // Written as !(> 0) and !(< 0) so that a NaN curvature also refuses the pair.
    if (!(mix_d2p_dDmolL2_(m, x, l, T) > 0.0) || !(mix_d2p_dDmolL2_(m, x, v, T) < 0.0)) return false;
    *dl = l;
    *dv = v;
    return true;
}

// A table that lives for one query, released on every exit.
struct SpinoHolder {
    DATA_SPINO* s;
    explicit SpinoHolder(DATA_SPINO* t) : s(t) {}
    SpinoHolder(const SpinoHolder&) = delete;
    SpinoHolder& operator=(const SpinoHolder&) = delete;
    ~SpinoHolder() {
        reset_DATA_SPINO_instance(s);
        std::free(s);
    }
};

struct SpinoPoint {
    double T, dl, dv;
};

}  // namespace

extern "C" {

DATA_SPINO* create_DATA_SPINO_instance(TPF_MEDIA*, int capacity) {
    // count starts equal to capacity and create_spinodal sets it to the points written; -1 marks
    // t_top, both spline handles and the extrapolation state as unset.
    auto* s = static_cast<DATA_SPINO*>(std::calloc(1, sizeof(DATA_SPINO)));
    if (!s) MemoryError("create_DATA_SPINO_instance");
    s->count = s->capacity = capacity;
    s->d_liq = static_cast<double*>(std::calloc(std::size_t(capacity), sizeof(double)));
    s->d_vap = static_cast<double*>(std::calloc(std::size_t(capacity), sizeof(double)));
    s->t_spino = static_cast<double*>(std::calloc(std::size_t(capacity), sizeof(double)));
    if (!s->d_liq || !s->d_vap || !s->t_spino) MemoryError("create_DATA_SPINO_instance");
    s->t_top = -1.0;
    s->spline_liq = -1;
    s->spline_vap = -1;
    s->extrapolation_state = -1;
    return s;
}

void reset_DATA_SPINO_instance(DATA_SPINO* s) {
    if (!s) return;
    // Only the arrays are freed, not s; nulling them makes a second reset free nothing, as free of
    // a null pointer does nothing.
    std::free(s->d_liq);
    std::free(s->d_vap);
    std::free(s->t_spino);
    s->d_liq = s->d_vap = s->t_spino = nullptr;
}

int find_abscissa_of_derivative_zero(TPF_MEDIA* media, const double* x, double* D, double T) {
    // D is the start on entry and the root on success (return 0); on failure it is left unchanged.
    AtT data{T, media, x};
    return solve(1, D, userfct_find_abscissa_of_derivative_zero, jacobian_find_abscissa_of_derivative_zero, &data,
                 1e-9, 1e-9);
}

int find_abscissa_of_max_spinodal(TPF_MEDIA* media, const double* x, double* T, double* D) {
    double u[2];
    // Starts from the critical estimate; u[0] is T and u[1] is D, the layout the residual reads.
    mix_crit_point_(media, x, &u[0], &u[1]);
    AtX data{media, x};
    if (solve(2, u, userfct_mix_find_max_spinodal, nullptr, &data, 1e-6, 1e-7)) {
        *T = -1.0;
        *D = -1.0;
        return 1;
    }
    *T = u[0];
    *D = u[1];
    return 0;
}

int extrapolate_spinodal_at_a_different_consti(TPF_MEDIA* media, int kind, const double* x, double T, double* D) {
    double r = *D;
    if (find_abscissa_of_derivative_zero(media, x, &r, T)) return 1;
    const double c = mix_d2p_dDmolL2_(media, x, r, T);
    // The curvature must match the branch: a liquid spinodal is a minimum of p along the isotherm
    // (d2p/dD2 > 0), a vapour one a maximum; any other kind is checked as vapour.
    if (kind == TPF_PHASE_LIQUID ? !(c > 0.0) : !(c < 0.0)) return 1;
    *D = r;
    return 0;
}

int assess_dpdD_is_null(TPF_MEDIA* media, const double* x, double T, double D) {
    return std::fabs(mix_dp_dDmolL_(media, x, D, T)) > 1e-5 ? TPF_ASSESS_REJECTED : TPF_ASSESS_ACCEPTED;
}

int assess_dpdD_is_positive_on_range(TPF_MEDIA* media, const double* x, int n, double T, double Dlo, double Dhi) {
    std::vector<double> d(std::size_t(n > 0 ? n : 1));
    linear_log_create_range(n, Dlo, Dhi, d.data());
    // Sample 0 is skipped; any slope below -1e-9 means another unstable stretch on that side, so D
    // is not the first spinodal met from there.
    for (int i = 1; i < n; ++i)
        if (mix_dp_dDmolL_(media, x, d[i], T) < -1e-9) return TPF_ASSESS_REJECTED;
    return TPF_ASSESS_ACCEPTED;
}

int assess_vapor_spinodal(TPF_MEDIA* media, const double* x, double T, double D) {
    if (assess_dpdD_is_null(media, x, T, D) == TPF_ASSESS_REJECTED) return TPF_ASSESS_REJECTED;
    // Vapour: the isotherm must not fall anywhere from 1e-10 mol/dm3 up to D, in 10000 samples.
    return assess_dpdD_is_positive_on_range(media, x, 10000, T, 1e-10, D);
}

int assess_liquid_spinodal(TPF_MEDIA* media, const double* x, double T, double D) {
    if (assess_dpdD_is_null(media, x, T, D) == TPF_ASSESS_REJECTED) return TPF_ASSESS_REJECTED;
    // Liquid: from D up to rho_max, or to 2 D when rho_max does not exceed D.
    const double hi = media->rho_max > D ? media->rho_max : 2.0 * D;
    return assess_dpdD_is_positive_on_range(media, x, 10000, T, D, hi);
}

int create_spinodal(TPF_MEDIA* media, const double* x, DATA_SPINO* s) {
    double Tm = -1.0, Dm = -1.0, Tc = 0.0, Dc = 0.0;
    const bool known = find_abscissa_of_max_spinodal(media, x, &Tm, &Dm) == 0;
    mix_crit_point_(media, x, &Tc, &Dc);
    // Both sweeps start at T0 = 0.7 Tc of the critical estimate.
    const double T0 = 0.7 * Tc;

    // An accepted pair at T0.
    double startL = 15.0, startV = 0.001, dl = 0.0, dv = 0.0;
    bool okL = false, okV = false;
    // Up to 20 passes; a failed pass moves the liquid start up 1 mol/dm3 (the whole build fails
    // once it reaches rho_max) and divides the vapour start by 10, e.g. 0.001 becomes 1e-8 after
    // five failures. An accepted branch is kept.
    for (int pass = 0; pass < 20 && !(okL && okV); ++pass) {
        if (!okL) {
            dl = startL;
            okL = find_abscissa_of_derivative_zero(media, x, &dl, T0) == 0 &&
                  assess_liquid_spinodal(media, x, T0, dl) == TPF_ASSESS_ACCEPTED;
            if (!okL) {
                startL += 1.0;
                if (startL >= media->rho_max) return 1;
            }
        }
        if (!okV) {
            dv = startV;
            okV = find_abscissa_of_derivative_zero(media, x, &dv, T0) == 0 &&
                  assess_vapor_spinodal(media, x, T0, dv) == TPF_ASSESS_ACCEPTED;
            if (!okV) startV /= 10.0;
        }
    }
    if (!(okL && okV)) return 1;

    // Falling sweep (T0 first).
    std::vector<SpinoPoint> fall{{T0, dl, dv}}, rise;
    // Each point starts Newton from the last one's densities; steps of 2, 0.2, 0.02, 0.002 and
    // 0.0002 K are tried in turn. The sweep ends when none is accepted, below 1 K, once the vapour
    // density is at most 1e-10, or at kSweepMax points with T0.
    while (fall.size() < std::size_t(kSweepMax)) {
        const SpinoPoint last = fall.back();
        double step = 2.0;
        bool stored = false;
        while (step >= 1e-4) {
            double l = last.dl, v = last.dv;
            if (bothBranches(media, x, last.T - step, &l, &v)) {
                fall.push_back({last.T - step, l, v});
                stored = true;
                break;
            }
            step /= 10.0;
        }
        if (!stored) break;
        const SpinoPoint& p = fall.back();
        if (p.T < 1.0 || p.dv <= 1e-10) break;
    }

    // Rising sweep from T0 + 1 K with the densities of T0.
    SpinoPoint ref{T0 + 1.0, dl, dv};
    // The reference at T0 + 1 K is not stored, so the first rising point is tried at T0 + 2 K;
    // approach is kept across points, so once shrunk near the top it stays small.
    double approach = 1.0;
    bool go = true;
    while (go && rise.size() < std::size_t(kSweepMax)) {
        double step = 1.0;
        while (true) {
            bool usingApproach = false;
            // Near the top the step shrinks by 10 until it stays below Tm, e.g. ref.T = Tm - 0.05
            // gives 1, 0.1, then 0.01; the sweep stops once the step falls below 1e-4.
            if (known && ref.T + step >= Tm) {
                while (approach >= 1e-4 && ref.T + approach >= Tm) approach /= 10.0;
                usingApproach = true;
                step = approach;
            }
            if (step < 1e-4) {
                go = false;
                break;
            }
            double l = ref.dl, v = ref.dv;
            if (bothBranches(media, x, ref.T + step, &l, &v)) {
                ref = {ref.T + step, l, v};
                rise.push_back(ref);
                break;
            }
            if (usingApproach) approach /= 10.0;
            step /= 10.0;
            if (step < 1e-4) {
                go = false;
                break;
            }
        }
    }

    // The table holds what its arrays hold: a sweep longer than that is
    // refused rather than written past their end.
    const std::size_t total = fall.size() + rise.size() + (known ? 1 : 0);
    if (total > std::size_t(s->capacity)) return 1;
    int n = 0;
    // Falling points go in reversed, so temperatures rise from the coldest point through T0 and
    // the rising sweep to the top (Tm, Dm, Dm), where both branches share one density.
    for (auto it = fall.rbegin(); it != fall.rend(); ++it, ++n) {
        s->t_spino[n] = it->T;
        s->d_liq[n] = it->dl;
        s->d_vap[n] = it->dv;
    }
    for (const SpinoPoint& p : rise) {
        s->t_spino[n] = p.T;
        s->d_liq[n] = p.dl;
        s->d_vap[n] = p.dv;
        ++n;
    }
    if (known) {
        s->t_spino[n] = Tm;
        s->d_liq[n] = Dm;
        s->d_vap[n] = Dm;
        ++n;
    }
    s->count = n;
    // t_top is the warmest tabulated temperature; lookups above it are clamped there with flag 1.
    s->t_top = s->t_spino[n - 1];
    // One Akima spline per branch gives D in mol/dm3 from T; a negative handle fails the build.
    s->spline_liq = zel_init_Akima_cubic_spline(n, s->t_spino, s->d_liq, "(liquid) DmolL=f(tSpinoK)");
    s->spline_vap = zel_init_Akima_cubic_spline(n, s->t_spino, s->d_vap, "(vapor) DmolL=f(tSpinoK)");
    return s->spline_liq < 0 || s->spline_vap < 0 ? 1 : 0;
}

int glide_get_D_spino_from_t(int32_t handle, double T, double* D) {
    double y = 0.0;
    // spleval_ returning zero fails the lookup; the density is kept at least 1e-12.
    if (!spleval_(&handle, &T, &y)) return 1;
    *D = y > 1e-12 ? y : 1e-12;
    return 0;
}

// Above t_top the value at t_top is returned and *flag is 1; the vapour lookup below does the
// same.
int tpf_eos_sat_glide_D_spino_liq_from_t(const DATA_SPINO* s, double T, double* D, int* flag) {
    *flag = T > s->t_top ? 1 : 0;
    return glide_get_D_spino_from_t(s->spline_liq, *flag ? s->t_top : T, D);
}

int tpf_eos_sat_glide_D_spino_vap_from_t(const DATA_SPINO* s, double T, double* D, int* flag) {
    *flag = T > s->t_top ? 1 : 0;
    return glide_get_D_spino_from_t(s->spline_vap, *flag ? s->t_top : T, D);
}

int get_spinodal_point_value_from_t(TPF_MEDIA* media, DATA_SPINO* s, int kind, const double* x, double T,
                                    double* D, double* p, int* flag) {
    // On the medium's own composition a kind other than liquid or vapour keeps the caller's D, and
    // only its pressure is evaluated.
    const bool branch = kind == TPF_PHASE_LIQUID || kind == TPF_PHASE_VAPOR;
    double d = *D;
    *flag = 0;
    if (sameComposition(media, x)) {
        if (branch && branchLookup(s, kind, T, &d, flag)) return 1;
    } else {
        bool done = false;
        // State -1, the initial value, lets the stored table at T seed a Newton solve at the new
        // composition; state 1, set once T lay above the top, skips that seed and goes straight to
        // the top test.
        if (s->extrapolation_state == -1) {
            int f = 0;
            double start = 0.0;
            if (branchLookup(s, kind, T, &start, &f) == 0 &&
                extrapolate_spinodal_at_a_different_consti(media, kind, x, T, &start) == 0) {
                d = start;
                *flag = 0;
                done = true;
            }
        }
        if (!done) {
            double Tm = -1.0, Dm = -1.0;
            // At or above the spinodal top Tm, the top density is returned with flag 1 and becomes
            // the last density of both branches.
            if (find_abscissa_of_max_spinodal(media, x, &Tm, &Dm) == 0 && Tm > 0.0 && T >= Tm) {
                d = Dm;
                *flag = 1;
                s->d_liq_last = s->d_vap_last = Dm;
                s->extrapolation_state = 1;
            } else {
                *flag = 0;
                s->extrapolation_state = -1;
                // Otherwise this branch's last density seeds Newton; when that fails, a table for
                // x with room for 3000 points is built, read and released within this call.
                double start = kind == TPF_PHASE_LIQUID ? s->d_liq_last : s->d_vap_last;
                if (extrapolate_spinodal_at_a_different_consti(media, kind, x, T, &start) == 0) {
                    d = start;
                } else {
                    const SpinoHolder fresh(create_DATA_SPINO_instance(media, 3000));
                    if (create_spinodal(media, x, fresh.s) || branchLookup(fresh.s, kind, T, &d, flag)) return 1;
                }
            }
        }
        // The density found seeds the next call for the same branch.
        if (kind == TPF_PHASE_LIQUID)
            s->d_liq_last = d;
        else
            s->d_vap_last = d;
    }
    *D = d;
    *p = 1000.0 * mix_p_(media, x, d, T);
    return 0;
}

int mix_pt_to_D(TPF_MEDIA* media, DATA_SPINO* s, int kind, const double* x, double p, double T, double* D) {
    if (kind != TPF_PHASE_LIQUID && kind != TPF_PHASE_VAPOR) return 1;
    double Dsp = *D, psp = 0.0;
    int flag = 0;
    if (get_spinodal_point_value_from_t(media, s, kind, x, T, &Dsp, &psp, &flag)) return 1;
    bool liquid = kind == TPF_PHASE_LIQUID;
    // The liquid branch reaches only pressures at or above its spinodal minimum and the vapour one
    // at or below its maximum; beyond that the root lies on the other branch, taken only when flag
    // marks T above the table top.
    const bool outside = liquid ? p < psp : p > psp;
    if (outside) {
        if (!flag) return 1;
        liquid = !liquid;
    }
    // A root is accepted only on the chosen branch's side of the spinodal density.
    auto rightSide = [&](double d) { return liquid ? d >= Dsp : d <= Dsp; };
    AtPT data{T, p, media, x};
    auto newton = [&](double start, double* out) {
        double u = start;
        if (solve(1, &u, userfct_find_abscissa_density_of_Ptarget, jacobian_find_abscissa_density_of_Ptarget,
                  &data, 1e-9, 1e-9) == 0 &&
            rightSide(u)) {
            *out = u;
            return true;
        }
        return false;
    };

    // Caller's start, then the ideal-gas or Rackett estimate.
    if (*D >= 1e-12 && rightSide(*D) && newton(*D, D)) return 0;
    // Ideal gas for vapour, Rackett for liquid; an estimate on the wrong side of Dsp is not used
    // as a start.
    double est;
    bool usable = true;
    if (!liquid) {
        // p / (1000 R T) in mol/dm3, e.g. p = 1e5 at 300 K gives about 0.0401.
        est = p / (1000.0 * kR * T);
        if (est > Dsp) usable = false;
        if (est <= 1e-12) est = 1e-12;
    } else {
        double Tc = 0.0, Dc = 0.0;
        mix_crit_point_(media, x, &Tc, &Dc);
        const double pc = mix_p_(media, x, Dc, Tc);
        // Zc from the critical estimate sets the Rackett liquid volume (R Tc/pc) Zc^(1 + |1 -
        // T/Tc|^(2/7)); its inverse is the start.
        const double Zc = pc / (kR * Tc * Dc);
        est = 1.0 / ((kR * Tc / pc) * std::pow(Zc, 1.0 + std::pow(std::fabs(1.0 - T / Tc), 2.0 / 7.0)));
        if (!(est >= Dsp)) usable = false;
    }
    if (usable && newton(est, D)) return 0;

    // Bracket and false position.
    double lo, hi;
    auto pr = [&](double d) { return 1000.0 * mix_p_(media, x, d, T); };
    // Vapour bracket [1e-10, Dsp]; the liquid one starts at [Dsp, rho_max or Dsp + 5] and moves up
    // in 5 mol/dm3 steps until p(hi) exceeds p, each move taking the old hi as lo.
    if (!liquid) {
        lo = 1e-10;
        hi = Dsp;
    } else {
        lo = Dsp;
        hi = media->rho_max > Dsp ? media->rho_max : Dsp + 5.0;
        for (int k = 0; k < 11; ++k) {
            if (k < 10 && pr(hi) > p) break;
            lo = hi;
            hi += 5.0;
        }
    }
    double plo = pr(lo), phi = pr(hi);
    // p must lie between the pressures at the bracket ends, else no root is reported.
    if (!(plo <= p && p <= phi)) return 1;
    for (int k = 0; k < 1000; ++k) {
        // False position: e.g. lo = 1, hi = 3, plo = 100, phi = 300, p = 200 gives dn = 2; the end
        // on the same side of p is replaced. The loop stops within 1e-5 of p, on a non-finite
        // pressure, or after 1000 steps.
        const double dn = lo + (p - plo) * (hi - lo) / (phi - plo);
        const double pn = pr(dn);
        if (std::fabs(pn - p) < 1e-5) {
            *D = dn;
            return 0;
        }
        if (!std::isfinite(pn)) return 1;
        if (pn <= p) {
            lo = dn;
            plo = pn;
        } else {
            hi = dn;
            phi = pn;
        }
    }
    return 1;
}

}  // extern "C"
