// The compressibility-law (Bode) liquid: a logarithmic equation of state
// rho = N / L with N = rhob (1 - alph T) and L = 1 - A ln(1 + dp / B(T)),
// every thermodynamic property derived from it and from one heat-capacity
// law (cp, or the speed of sound) at the definition pressure; registration of
// such a liquid, and the evaluation of a liquid's specific-heat-ratio and
// isentropic-temperature splines.
#include <cmath>

#include "properties/liquid_api.h"
#include "properties/liquid_cav.h"
#include "properties/liquid_props.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/ndspline_api.h"

namespace {

constexpr double kT0 = 273.15;

// B(T) with its first and second temperature derivatives.
struct Modulus {
    double b, db, d2b;
};

Modulus Cubic(const th_fluid* f, double tk) {
    return {f->B1 + tk * (f->B2 + tk * (f->B3 + tk * f->B4)), f->B2 + tk * (2.0 * f->B3 + 3.0 * f->B4 * tk),
            2.0 * f->B3 + 6.0 * f->B4 * tk};
}

// The modulus of the density law: B1 alone for bdftype 1, the cubic from 2.
Modulus LawModulus(const th_fluid* f, double tk) {
    if (f->bdftype <= 1) return {f->B1, 0.0, 0.0};
    return Cubic(f, tk);
}

// The state of a node as the equation of state sees it.
struct State {
    const th_fluid* f;
    double tk, dp, n;   // absolute temperature, p - p0eos, rhob (1 - alph T)
    Modulus m;
    double l;           // 1 - A ln(1 + dp / B)
};

State StateOf(const ThhNode* node) {
    State s;
    s.f = node->fluid;
    s.tk = *node->t + kT0;
    s.dp = *node->p - s.f->p0eos;
    s.n = s.f->rhob * (1.0 - s.f->alph * s.tk);
    s.m = LawModulus(s.f, s.tk);
    s.l = 1.0 - s.f->A * std::log(1.0 + s.dp / s.m.b);
    return s;
}

bool Rigid(const th_fluid* f) { return f->alph == 0.0 && f->bdftype < 2; }

double DrhoDt(const State& s) {
    if (Rigid(s.f)) return 0.0;
    const th_fluid* f = s.f;
    return (-f->alph * f->rhob - s.n * f->A * s.dp * s.m.db / (s.m.b * (s.m.b + s.dp) * s.l)) / s.l;
}

double DrhoDp(const State& s) { return s.f->A * s.n / ((s.m.b + s.dp) * s.l * s.l); }

// Second temperature derivative at constant p of the pressure integral of the
// specific volume, G(x) = (x - A ((x + B) ln(1 + x/B) - x)) / N, at x = p - p0eos.
double VolumeIntegralTT(const th_fluid* f, const Modulus& m, double tk, double x) {
    const double ln = std::log(1.0 + x / m.b);
    const double g = x - f->A * ((x + m.b) * ln - x);
    const double gT = -f->A * m.db * (ln - x / m.b);
    const double gTT = -f->A * m.d2b * (ln - x / m.b) - f->A * m.db * m.db * x * x / (m.b * m.b * (m.b + x));
    const double n = f->rhob * (1.0 - f->alph * tk);
    const double u = 1.0 / n, u1 = f->rhob * f->alph / (n * n), u2 = 2.0 * u1 * u1 * n;
    return gTT * u + 2.0 * gT * u1 + g * u2;
}

// F_h(x): the integral of v - T dv/dT over pressure, from p0eos.
double EnthalpyPart(const th_fluid* f, const Modulus& m, double tk, double x) {
    const double n = f->rhob * (1.0 - f->alph * tk);
    const double a = tk * f->alph / (1.0 - f->alph * tk);
    const double ln = std::log(1.0 + x / m.b);
    return (f->A * ((tk * m.db - (x + m.b) * (1.0 - a)) * ln + x * (1.0 - tk * m.db / m.b - a)) +
            x * (1.0 - a)) /
           n;
}

// F_s(x): minus the integral of dv/dT over pressure, from p0eos.
double EntropyPart(const th_fluid* f, const Modulus& m, double tk, double x) {
    const double e = 1.0 - f->alph * tk;
    const double ln = std::log(1.0 + x / m.b);
    return -f->alph * (f->A * (x + m.b) * (1.0 - ln) + x - f->A * m.b) / (f->rhob * e * e) -
           f->A * m.db * (x - m.b * ln) / (m.b * f->rhob * e);
}

// A pressure part from p0cporcs: F(p - p0eos) - F(p0cporcs - p0eos).
template <typename Part>
double FromCpPressure(const ThhNode* node, Part part) {
    const th_fluid* f = node->fluid;
    const double tk = *node->t + kT0;
    const Modulus m = LawModulus(f, tk);
    double value = part(f, m, tk, *node->p - f->p0eos);
    if (f->p0eos != f->p0cporcs) value -= part(f, m, tk, f->p0cporcs - f->p0eos);
    return value;
}

// cp on a temporary node at p0cporcs and temperature t.
double CpAtDefinitionPressure(const ThhNode* node, double t) {
    double p = node->fluid->p0cporcs;
    int fi = node->fi;
    ThhNode tmp;
    tfnodepti_(&tmp, &p, &t, &fi);
    return tfbdcpnode_(&tmp);
}

// Simpson's rule over [t0cporcs, t] of cp / T^k (k = 0 or 1) at p0cporcs.
double SimpsonCp(const ThhNode* node, bool perKelvin) {
    const double t0 = node->fluid->t0cporcs, t = *node->t, tm = (t0 + t) / 2.0;
    const double c0 = CpAtDefinitionPressure(node, t0), cm = CpAtDefinitionPressure(node, tm);
    const double c1 = CpAtDefinitionPressure(node, t);
    if (!perKelvin) return (t - t0) / 6.0 * (c0 + 4.0 * cm + c1);
    return (t - t0) / 6.0 * (c0 / (t0 + kT0) + 4.0 * cm / (tm + kT0) + c1 / (t + kT0));
}

// The equation of state's coefficients in the order rhob, alph, A, B1 to B4.
void SetLaw(th_fluid* f, const double bode[7]) {
    f->rhob = bode[0];
    f->alph = bode[1];
    f->A = bode[2];
    f->B1 = bode[3];
    f->B2 = bode[4];
    f->B3 = bode[5];
    f->B4 = bode[6];
}

// Builds a (T, p) law of the registration; -1 makes the result 2.
int RegisterLaw(const char* text, const char* unit, char** str, int32_t* handle) {
    if (SetCStr(str, text) != 0) MemoryError("RegisterThFluidBdProp_");
    const char* units[3] = {unit, "degC", "barA"};
    *handle = tfbdcreatesplorexppti_(text, units);
    return *handle == -1 ? 2 : 0;
}

}  // namespace

extern "C" {

// ------------------------------------------------------------ equation of state

double tfbdrhonode_(ThhNode* node) {
    const State s = StateOf(node);
    return s.n / s.l;
}

double tfbddrhodpnode_(ThhNode* node) { return DrhoDp(StateOf(node)); }

double tfbdbmnode_(ThhNode* node) {
    const State s = StateOf(node);
    return s.l * (s.m.b + s.dp) / s.f->A;
}

double tfbddrhodtnode_(ThhNode* node) { return DrhoDt(StateOf(node)); }

double tfbdd2rhodt2node_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    if (f->bdftype < 2) return 0.0;
    const State s = StateOf(node);
    const Modulus m = Cubic(f, s.tk);
    const double o = s.l * m.b * (s.dp + m.b);
    const double q = m.db * m.db * s.n * (s.l * (s.dp + 2.0 * m.b) + 2.0 * f->A * s.dp) / o;
    return f->A * s.dp / (s.l * o) * (q + 2.0 * m.db * f->alph * f->rhob - s.n * m.d2b);
}

double tfbdalphanode_(ThhNode* node) {
    const State s = StateOf(node);
    if (Rigid(s.f)) return s.f->alph;
    return -DrhoDt(s) / (s.n / s.l);
}

double tfbdvsnode_(ThhNode* node) { return 1.0 / tfbdrhonode_(node); }

double tfbdgammanode_(ThhNode* node) {
    const State s = StateOf(node);
    if (Rigid(s.f)) return 1.0;
    const double cp = tfbdcpnode_(node), rho = s.n / s.l, drt = DrhoDt(s);
    return 1.0 / (1.0 - s.tk * drt * drt / (cp * rho * rho * DrhoDp(s)));
}

// ------------------------------------------------------------ caloric properties

double tfbdcpnode_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    const double d = *node->t - f->t0cporcs;
    const double law = f->cporcs00 + d * (f->cporcs0t + d * f->cporcs0t2);
    double cp0 = law;
    if (f->cporcs != 1) {
        // The law gives the speed of sound c at p0cporcs:
        // 1/c^2 = drho/dp - T (drho/dT)^2 / (rho^2 cp).
        ThhNode at = *node;
        double p = f->p0cporcs;
        at.p = &p;
        const State s = StateOf(&at);
        const double rho = s.n / s.l, drt = DrhoDt(s);
        cp0 = s.tk * drt * drt / (rho * rho) / (DrhoDp(s) - 1.0 / (law * law));
    }
    if (f->alph != 0.0 || f->bdftype > 1) cp0 += tfbdcppnode_(node);
    return cp0;
}

// -T times the integral over pressure, from p0cporcs, of d2v/dT2.
double tfbdcppnode_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    const double tk = *node->t + kT0;
    const Modulus m = LawModulus(f, tk);
    const double upper = VolumeIntegralTT(f, m, tk, *node->p - f->p0eos);
    const double lower = VolumeIntegralTT(f, m, tk, f->p0cporcs - f->p0eos);
    return -tk * (upper - lower);
}

double tfbdhnode_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    const double d = *node->t - f->t0cporcs;
    const double ht = f->cporcs == 1 ? d * (f->cporcs00 + d * (f->cporcs0t / 2.0 + d * f->cporcs0t2 / 3.0))
                                     : SimpsonCp(node, false);
    return ht + FromCpPressure(node, EnthalpyPart);
}

double tfbdsnode_(ThhNode* node) {
    const th_fluid* f = node->fluid;
    double st;
    if (f->cporcs == 1) {
        const double d = *node->t - f->t0cporcs, tk = *node->t + kT0, t0 = f->t0cporcs + kT0;
        st = d * (f->cporcs0t - f->cporcs0t2 * t0 + f->cporcs0t2 * d / 2.0) +
             std::log(tk / t0) * (f->cporcs00 - f->cporcs0t * t0 + f->cporcs0t2 * t0 * t0);
    } else {
        st = SimpsonCp(node, true);
    }
    return st + FromCpPressure(node, EntropyPart);
}

// ------------------------------------------------------------ splines

double tfgammasplnode_(ThhNode* node) {
    double x[2] = {*node->p, *node->t}, y = 0.0;
    spleval_(&node->fluid->gamma_ind, x, &y);
    return y;
}

double tftspti_(double* p, double* p0, double* t0, int* fi) {
    th_fluid* f = thh_fluid_or_stop(fi);
    double x[3] = {*p, *p0, *t0}, y = 0.0;
    spleval_(&f->isentropic_temp_ind, x, &y);
    return y;
}

// ------------------------------------------------------------ registration

void registerBodeThermodynamicProp_(double bode[7], int* cporcs, double cp[3], int* index) {
    th_fluid* f = thh_fluid_or_stop(index);
    SetLaw(f, bode);
    f->cporcs = *cporcs;
    f->cporcs00 = cp[0];
    f->cporcs0t = cp[1];
    f->cporcs0t2 = cp[2];
}

int RegisterThFluidBdProp_(int* index, const char* name, double point[6], double bode[7],
                           double cp[3], int* cporcs, int* visctype, int* viscdata,
                           const char* viscosity, int* lamdata, const char* conductivity,
                           int* bdftype) {
    int fi = *index;
    th_fluid* f = thh_resolve_fluid(&fi);
    tf_set_name_(f, name);
    SetLaw(f, bode);
    f->bdftype = *bdftype;
    f->cporcs00 = cp[0];
    f->cporcs0t = cp[1];
    if (f->degree == 20.0 || f->degree == 2.0) {
        double oldPt[2] = {f->p0eos, f->t0eos}, newPt[2] = {point[0], point[1]};
        adapt_viscosity_polycoeffs_to_new_definition_point_(&fi, oldPt, newPt);
        adapt_thermalcond_polycoeffs_to_new_definition_point_(&fi, oldPt, newPt);
        f = tfgetfluid_(&fi);
    }
    f->p0 = f->p0cporcs = f->p0eos = point[0];
    f->t0 = f->t0cporcs = f->t0eos = point[1];
    f->pmin = point[2];
    f->pmax = point[3];
    f->tmin = point[4];
    f->tmax = point[5];
    f->pref = point[0];
    f->tref = point[1];
    f->href = f->sref = f->h_offset = f->s_offset = 0.0;
    if (f->bdftype == 1) {
        f->cporcs0t2 = 0.0;
        f->cporcs = 1;
    } else {
        f->cporcs0t2 = cp[2];
        f->cporcs = *cporcs;
    }
    f->visctype = *visctype;
    f->viscdata = *viscdata;
    f->lamdata = *lamdata;
    int status = 0;
    if (f->viscdata == 2 &&
        RegisterLaw(viscosity, f->visctype == 1 ? "cP" : "cSt", &f->visc_str, &f->visc_ind) != 0)
        status = 2;
    f = tfgetfluid_(&fi);
    if (f->lamdata == 2 && RegisterLaw(conductivity, "W/m/degC", &f->lam_str, &f->lam_ind) != 0)
        status = 2;
    thh_reference_density(fi);
    return status;
}

}  // extern "C"
