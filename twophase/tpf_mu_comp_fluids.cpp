// Fluid-specific viscosity correlations: hydrogen, methanol, helium, ethylene
// and water.  Each takes (medium, kg/m3, K) and returns Pa s.
#include <algorithm>
#include <cmath>

#include "twophase/tpf_media.h"
#include "twophase/tpf_mu_comp.h"

namespace {

// a/G + b + c G + d G^2 + e G^3.
double heliumFunction(const double* k, double g) { return k[0] / g + k[1] + g * (k[2] + g * (k[3] + g * k[4])); }

}  // namespace

extern "C" {

// Fixed constants replace the medium's data, including the molar mass 2.01588 in rhoM; the dilute
// part uses the exponential of a quartic in ln(T/30.41), the initial-density factor a polynomial
// in 1/ts, and dEta an excess term in T/33.145 and 0.011 rho, combined as 1e-6 (eta0 (1 + b rhoM)
// + dEta).
double mu_spec_H2_(TPF_MEDIA*, double rho, double T) {
    const double ts = T / 30.41;
    const double L = std::log(ts);
    const double lnS = 0.20963 + L * (-0.455274 + L * (0.143602 + L * (-0.0335325 + L * 0.00276981)));
    const double eta0 = 0.021357 * std::sqrt(2.01588 * T) / (0.088209 * std::exp(lnS));
    const double it = 1.0 / ts;
    const double bStar =
        -0.187 + it * (2.4871 + it * (3.7151 + it * (-11.0972 + it * (9.0965 + it * (-3.8292 + it * 0.5166)))));
    const double b = bStar * 0.6022137 * 0.026198073;
    const double rhoM = rho / 2.01588;
    const double tr = T / 33.145, rr = 0.011 * rho;
    const double rr2 = rr * rr;
    const double dEta = 6.43449673 * rr2 *
                        std::exp(0.0456334068 * tr + 0.232797868 / tr + 0.95832612 * rr2 / (0.127941189 + tr) +
                                 0.363576595 * rr2 * rr2 * rr2);
    return 1e-6 * (eta0 * (1.0 + b * rhoM) + dEta);
}

double mu_spec_CH4O_(TPF_MEDIA*, double rho, double T) {
    constexpr double M = 32.04216;
    const double delta = rho / 273.0, tr = T / 512.6, ts = T / 577.87;
    // f blends the low-density form with the dense form: delta = rho/273, so at delta = 1 each
    // branch weighs 0.5, and well above it f tends to 0.
    const double f = 1.0 / (1.0 + std::exp(5.0 * (delta - 1.0)));
    static constexpr double p[6] = {0.503103, -0.6268461, 0.5169312, -0.2351349, 0.053980235, -0.0049069617};
    static constexpr double q[9] = {4.018368,     -4.23918,      2.24511,       -0.5750698,   0.023021026,
                                    0.025696775,  -0.0068372749, 0.00072707189, -2.9255711e-05};
    double sum = -1.181909;
    for (int i = 0; i < 6; ++i) sum += p[i] / std::pow(tr, i + 1);
    for (int j = 0; j < 9; ++j) sum += q[j] * std::pow(delta, j + 1);
    const double sigmaHS = std::cbrt(3.7222844677054128e-28) * sum;
    const double omega = (1.16145 / std::pow(ts, 0.14874) + 0.52487 / std::exp(0.7732 * ts) +
                          2.16178 / std::exp(2.43787 * ts)) *
                         (1.0 + 0.20930440800854552 * (0.10225 / std::pow(ts, 0.97346) + 0.10657 / std::exp(0.34528 * ts) -
                                                       0.44557 / std::exp(2.58055 * ts)));
    const double eta0 = std::sqrt(T * 7.346061304602112e-49 / 3.14159265) * 2.690610604157023e18 / omega;
    const double bStar = -19.572881 + 219.73999 * std::pow(ts, -0.25) - 1015.3226 * std::pow(ts, -0.5) +
                         2471.01251 * std::pow(ts, -0.75) - 3375.1717 / ts + 2491.6597 * std::pow(ts, -1.25) -
                         787.26086 * std::pow(ts, -1.5) + 14.085455 * std::pow(ts, -2.5) -
                         0.34664158 * std::pow(ts, -5.5);
    const double sv = 3.408e-10;
    const double b2 = bStar * 6.0221415e23 * sv * sv * sv;
    const double c3 = 2.3836896679106762e-05;
    const double b3 = 0.0018622208 * ts * ts * ts * std::exp(9.990338 / std::sqrt(ts)) * c3 * c3;
    // rho in kg/m3 over M in g/mol, times 1000, gives mol/m3.
    const double n = 1000.0 * rho / M;
    const double b = 3.7838230947319953e24 * sigmaHS * sigmaHS * sigmaHS / 3.0;
    const double y = b * n / 4.0;
    const double g = (1.0 - y / 2.0) / ((1.0 - y) * (1.0 - y) * (1.0 - y));
    const double bn = b * n;
    // The dense branch scales eta0 by 1/g + 0.8 bn + 0.761 g bn^2, with g built from y = bn/4.
    return f * eta0 * (1.0 + b2 * n + b3 * n * n) + (1.0 - f) * eta0 * (1.0 / g + 0.8 * bn + 0.761 * g * bn * bn);
}

double mu_spec_He_(TPF_MEDIA* media, double rho, double T) {
    static constexpr double k0[5] = {-0.135311743, 1.00347841, 1.20654649, -0.149564551, 0.0125208416};
    static constexpr double k3[5] = {-1684.39324, 3331.0863, -1632.19172, 308.804413, -20.2936367};
    static constexpr double k2[5] = {547.309267, -904.870586, 431.404928, -81.4504854, 5.37008433};
    static constexpr double k1[5] = {-47.5295259, 87.6799309, -42.0741589, 8.33128289, -0.589252385};
    // With the medium's molar mass equal to 4.0026 this reduces to rho/1000.
    const double rp = (rho / media->molar_mass_g) * 4.0026 / 1000.0;
    double f0 = 5.31922177506244, f1 = 1.0650386029635115, f2 = -1.6316493770208353, f3 = 6.757418848877478;
    // Above 300 K the four fixed coefficients replace the fits in ln T.
    if (T <= 300.0) {
        const double g = std::log(T);
        f0 = heliumFunction(k0, g);
        f1 = heliumFunction(k1, g);
        f2 = heliumFunction(k2, g);
        f3 = heliumFunction(k3, g);
    }
    // The exponent is capped at 100 so exp(h) stays finite at high density.
    const double h = std::min(rp * (f1 + rp * (f2 + rp * f3)), 100.0);
    const double e0 = std::exp(f0);
    const double eta1 = e0 * std::exp(h);
    // Up to 100 K only eta1 is used; from 100 to 110 K the term e0 is shifted linearly toward o,
    // e.g. at 105 K it moves halfway, and from 110 K on it is replaced by o.
    if (T <= 100.0) return 0.1 * eta1 * 1e-6;
    const double o = 196.0 * std::pow(T, 0.71938) * std::exp(12.451 / T - 295.67 / (T * T) - 4.1249);
    const double blend = T < 110.0 ? e0 + (T - 100.0) * (o - e0) / 10.0 : o;
    return 0.1 * (eta1 + blend - e0) * 1e-6;
}

double mu_spec_C2H4_(TPF_MEDIA* media, double rho, double T) {
    static constexpr double G[9] = {-3509822.5018, 2500840.6184,  -583655.40744,  4554.9146583,  22881.683403,
                                    -4731.8682077, 450.22249258, -21.490688088, 0.41649263233};
    // Same molar scaling as helium, here with 28.054, and theta is measured relative to 0.221.
    const double rp = (rho / media->molar_mass_g) * 28.054 / 1000.0;
    const double theta = (rp - 0.221) / 0.221;
    double eta0 = 0.0;
    // Exponents (i - 4)/3 run from -1 to 5/3 over the nine terms.
    for (int i = 1; i <= 9; ++i) eta0 += G[i - 1] * std::pow(T, (i - 4) / 3.0);
    const double dEta = std::exp(-4.8544486732 - 1824.1971308 / T) *
                        (std::exp(std::pow(rp, 0.1) * (13.033585236 + 27808.928908 / std::pow(T, 1.5)) +
                                  theta * std::sqrt(rp) * (1.5913024509 - 205.13573927 / T - 39478.454708 / (T * T))) -
                         1.0);
    return 0.1 * (eta0 + dEta) * 1e-6;
}

// eta_star * psi0 * exp(rb * sum H_ij x^i y^j) with x = 1/tb - 1 and y = rb - 1; at tb = rb = 1
// only H_00 remains, giving eta_star * exp(0.5132047) / 2.355672.
double mu_poly_(TPF_MEDIA*, double rho, double T) {
    const TpfWaterViscosityData& w = tpf_water_viscosity_data();
    const double tb = T / w.t_star, rb = rho / w.rho_star;
    const double psi0 = std::sqrt(tb) / (w.h[0] + w.h[1] / tb + w.h[2] / (tb * tb) + w.h[3] / (tb * tb * tb));
    const double x = 1.0 / tb - 1.0, y = rb - 1.0;
    double sum = 0.0, xi = 1.0;
    for (int i = 0; i < 6; ++i) {
        double yj = 1.0;
        for (int j = 0; j < 7; ++j) {
            sum += w.hij[i][j] * xi * yj;
            yj *= y;
        }
        xi *= x;
    }
    return w.eta_star * psi0 * std::exp(rb * sum);
}

}  // extern "C"
