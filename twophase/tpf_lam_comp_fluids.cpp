// Fluid-specific conductivity correlations (ethylene, helium, xenon, water)
// and the mole-fraction averaged enhancement record of a mixture.
#include <cmath>
#include <cstdlib>

#include "runtime/messages.h"
#include "twophase/tpf_lam_comp.h"
#include "twophase/tpf_media.h"

extern "C" {

// Conductivity is a dilute-gas sum l0 plus an excess term dl; their sum is divided by 1000, and
// lambdaCrit is added unscaled afterwards. rp is the molar density (kg/m3 over g/mol gives
// mol/dm3) times the scale factor shown. theta is its relative distance from 0.221. At rp = 0 the
// inner exponent is 0 (pow(0, 0.1) and sqrt(0) are both 0), so dl = exp(...)·(1 − 1) = 0 and only
// l0 remains.
double lambda_spec_C2H4_(TPF_MEDIA* media, double rho, double T, double lambdaCrit) {
    static constexpr double G[9] = {-290342.3528,  468062.4952,  -189547.83215, -4826.2235392, 22434.09372,
                                    -6620.6354818, 899.37717078, -60.559143718, 1.6370306422};
    const double rp = (rho / media->molar_mass_g) * 28.054 / 1000.0;
    const double theta = (rp - 0.221) / 0.221;
    double l0 = 0.0;
    // The exponent (i − 4)/3.0 is a floating division, so the nine terms run from T^-1 (i = 1)
    // through T^0 (i = 4) to T^(5/3) (i = 9).
    for (int i = 1; i <= 9; ++i) l0 += G[i - 1] * std::pow(T, (i - 4) / 3.0);
    const double dl = std::exp(-13.04503323 + 742.0521631 / T) *
                      (std::exp(std::pow(rp, 0.1) * (18.214616599 - 9903.022496 / std::pow(T, 1.5)) +
                                theta * std::sqrt(rp) * (-0.30083271933 + 96.456068829 / T + 13502.56962 / (T * T))) -
                       1.0);
    return (l0 + dl) / 1000.0 + lambdaCrit;
}

// Conductivity is l0 + d·s + lambdaCrit. l0 depends on temperature only, and d is the molar
// density (mol/dm3) divided by the reduction value. s holds polynomials in t = T^(1/3) multiplied
// by powers of d. Because the density part enters as d·s, it vanishes at zero density, leaving the
// dilute value plus the enhancement.
double lambda_spec_HE_(TPF_MEDIA* media, double rho, double T, double lambdaCrit) {
    const double t = std::cbrt(T);
    const double d = (rho / media->molar_mass_g) / 0.2498376;
    const double l0 = 0.0027870034 * std::pow(T, 0.7034007057) *
                      std::exp(3.739232544 / T - 26.20316969 / (T * T) + 59.82252246 / (T * T * T) -
                               49.26397634 / (T * T * T * T));
    double s = (1.86297053e-04 - 1.427549651e-04 * t + 3.290833592e-05 * t * t - 7.275964435e-07 * t * t * t) +
               d * d * (-5.213335363e-08 + 4.492659933e-08 * t - 5.924416513e-09 * t * t) +
               d * (-2.99050061466e-05 + 2.53733162271e-05 * t - 3.40393839209e-06 * t * t - 1.68574607754e-06 / (t * t * t));
    // The d·ln d term is added only for positive d: at d = 0 the product 0·(−inf) would be NaN.
    // Its limit there is 0 anyway.
    if (d > 0.0)
        s += d * std::log(d) *
             (7.087321137e-06 - 6.013335678e-06 * t + 8.067145814e-07 * t * t + 3.995125013e-07 / (t * t * t));
    return l0 + d * s + lambdaCrit;
}

// Conductivity is the sum of five parts: a dilute part l0 (a polynomial in s = (T/300)^(1/3)
// divided by T/300), a linear density part rhoM·l1, an excess dl, a near-critical term dlc
// computed here, and the caller's lambdaCrit. dl = exp(e) − exp(f) is 0 at rhoM = 0 because e then
// equals f.
double lambda_spec_XE_(TPF_MEDIA* media, double rho, double T, double lambdaCrit) {
    // kg/m3 equals g/dm3, so dividing by g/mol gives mol/dm3, the same unit as media->rho_crit
    // used below.
    const double rhoM = rho / media->molar_mass_g;
    const double tb = T / 300.0;
    const double s = std::cbrt(tb);
    const double l0 =
        2.813791123230685 *
        (0.015244231368 +
         s * (-0.0905313615496 +
              s * (0.220032138191832 +
                   s * (-0.278004805199205 + s * (0.189554114709829 + s * (-0.0636328719931 + s * 0.00929951868906)))))) /
        tb;
    const double lg = std::log(T / 1525.9253243) + 0.6198732951154;
    const double l1 = 0.000264173335524 + 4.73502202366e-05 * lg * lg;
    const double f = 222.4871694717 / T - 18.50657092152;
    const double theta = (rhoM - 5.15587382303351) / 5.15587382303351;
    const double e = f + std::pow(rhoM, 0.1) * (11.0124644286886 - 3621.41559218313 * std::pow(T, -1.5)) +
                     theta * std::sqrt(rhoM) * (0.00514892242754 + 16.2049998648212 / T - 11.4853001847611 / (T * T));
    const double dl = std::exp(e) - std::exp(f);
    // Viscosity for the critical term: inside the dome the quality-weighted
    // kinematic viscosity of the saturated phases.
    double rv = -1.0, rl = -1.0, p = 0.0;
    // Without a saturation slot, rv and rl stay at −1, so the test below fails and the
    // single-phase viscosity is used.
    if (media->sat_from_trho) media->sat_from_trho(media, T, rho, &rv, &rl, &p);
    double eta;
    // Strict bounds keep the state between the saturated densities, so the quality x stays inside
    // (0, 1).
    if (rv > 0.0 && rl > 0.0 && rv < rho && rho < rl) {
        // This is the lever rule on specific volumes, x = (1/rho − 1/rl)/(1/rv − 1/rl), rewritten
        // with densities. Example: rv = 10, rl = 100, rho = 50 gives x = 10·50/(50·90) ≈ 0.111.
        const double x = rv * (rl - rho) / (rho * (rl - rv));
        eta = rho * (x * media->mu(media, rv, T) / rv + (1.0 - x) * media->mu(media, rl, T) / rl);
    } else {
        eta = media->mu(media, rho, T);
    }
    double dlc = 0.0;
    // X scales −dpdv/rho². The critical term is formed only when X is positive; otherwise dlc
    // stays 0 and sqrt(n·X) is never taken of a non-positive value.
    const double X = (1e7 / media->molar_mass_g) * 0.001 * (-media->dpdv(media, rho, T) / (rho * rho));
    if (X > 0.0) {
        const double n = 0.001 * rhoM;
        const double a1 = std::sqrt(6.0225e23 * n * 6.648727884986093e-38 * 300.0 / T);
        const double a2 = std::sqrt(1.38054e-16 * T * n * 0.001);
        const double k = 10.0 * T * media->dpdt(media, rho, T);
        // dr and dt are relative distances from the critical density (both in mol/dm3) and
        // temperature. They feed a damping factor exp(−4.25·dr⁴ − 18.66·dt²), which is 1 at the
        // critical point. Example: dr = 0, dt = 0.1 gives exp(−0.1866) ≈ 0.83.
        const double dr = (rhoM - media->rho_crit) / media->rho_crit;
        const double dt = (T - media->t_crit) / media->t_crit;
        dlc = 1e-5 * 1.38054e-16 * k * k /
              (18.8495562 * eta * 1e6 * 1e-5 * 1.7124 * a1 * a2 * std::sqrt(n * X)) *
              std::exp(-4.25 * dr * dr * dr * dr - 18.66 * dt * dt);
    }
    return l0 + rhoM * l1 + dl + dlc + lambdaCrit;
}

// The medium and the fourth argument are ignored, so an enhancement passed in is not added. The
// near-critical rise has to come from l2. All parts use T and rho reduced by the shared water
// record, and their sum is scaled by lambda_star.
double lam_poly_(TPF_MEDIA*, double rho, double T, double) {
    const TpfWaterConductivityData& w = tpf_water_conductivity_data();
    const double tb = T / w.t_star, rb = rho / w.rho_star;
    const double l0 = std::sqrt(tb) * (w.a[0] + tb * (w.a[1] + tb * (w.a[2] + tb * w.a[3])));
    const double l1 = w.b[0] + w.b[1] * rb + w.b[2] * std::exp(w.B1 * (rb + w.B2) * (rb + w.B2));
    // dT measures the distance from tb = 1 on either side, shifted by C[3]. The exponent q depends
    // on it, and the factor s changes form at tb = 1: 1/dT at or above it, C[5]/dT^0.6 below it.
    const double dT = std::fabs(tb - 1.0) + w.C[3];
    const double q = 2.0 + w.C[4] / std::pow(dT, 0.6);
    const double s = tb >= 1.0 ? 1.0 / dT : w.C[5] / std::pow(dT, 0.6);
    const double l2 = (w.d[0] / std::pow(tb, 10) + w.d[1]) * std::pow(rb, 1.8) * std::exp(w.C[0] * (1.0 - std::pow(rb, 2.8))) +
                      w.d[2] * s * std::pow(rb, q) * std::exp((q / (1.0 + q)) * (1.0 - std::pow(rb, 1.0 + q))) +
                      w.d[3] * std::exp(w.C[1] * std::pow(tb, 1.5) + w.C[2] / std::pow(rb, 5));
    return w.lambda_star * (l0 + l1 + l2);
}

}  // extern "C"

// The enhancement record of a mixture: mole-fraction averages of the
// constituents' records (Gamma averaged, not 1/Gamma); none when a
// constituent has no crossover record.  The medium owns the result.
LAMBDA_CRIT* tpf_mixt_build_lambda_crit(TPF_MEDIA* media) {
    // The loop returns nullptr at the first constituent slot that is null, has no record, or whose
    // enhancement slot is not lam_crit_auto_. A partial average is never returned.
    double nu = 0, gamma = 0, r0 = 0, xi0 = 0, gAmp = 0, qd = 0, tRef = 0;
    for (int i = 0; i < media->n_constituents; ++i) {
        const TPF_MEDIA* c = media->constituents[i];
        const auto* r = c ? static_cast<const LAMBDA_CRIT*>(c->lambda_crit_data) : nullptr;
        if (!r || c->lambda_crit != &lam_crit_auto_) return nullptr;
        const double x = media->mole_fractions[i];
        nu += x * r->nu;
        gamma += x * r->gamma_crit;
        r0 += x * r->r0;
        xi0 += x * r->xi0;
        // The amplitude itself is averaged and stored back as a reciprocal. Example: x = 0.5 each
        // with inv_gamma_amp 2 and 4 gives gAmp = 0.375 and a stored 1/0.375 ≈ 2.67, not the mean
        // 3.
        gAmp += x / r->inv_gamma_amp;
        qd += x * r->qd;
        tRef += x * r->t_ref;
    }
    auto* rec = static_cast<LAMBDA_CRIT*>(std::malloc(sizeof(LAMBDA_CRIT)));
    if (!rec) MemoryError("tpf_mixt_build_lambda_crit");
    *rec = {nu, gamma, r0, xi0, 1.0 / gAmp, qd, tRef, nu / gamma};
    return rec;
}
