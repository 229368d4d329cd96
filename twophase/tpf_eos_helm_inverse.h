// Inverse solvers of media on the Helmholtz equation of state: volume from
// (p, T) with phase tracking across the saturation curve (and the older
// form without it), temperature from (p, rho) and pressure from (rho, T).
// Inside the two-phase dome they answer from the saturation lookup.
// Units: Pa, K, kg/m3, m3/kg.
#pragma once

struct TPF_MEDIA;
struct TPF_EOS_HELMHOLTZ;

extern "C" {
// vg > 0 is a start volume (no saturation lookup, no phase handling);
// phase: -1 no tracking, 1 vapour side, 0 liquid side (caller's state);
// crossed: 1 when this call accepted a change of side below the curve.
// A blend's volume without a guess is a stable density of its equation (NaN
// where the side asked has none).
double helmholtz_pt_to_v(TPF_MEDIA* m, double p, double T, double vg, int* phase, int* crossed);
// Media of kinds 3 and 6; the iteration count goes to count.
double helmholtz_pt_to_v_obs(TPF_MEDIA* m, double p, double T, int* count);
double helmholtz_prho_to_t_(TPF_MEDIA* m, double p, double rho, double tGuess, int useGuess, int* count);
double helmholtz_temperature(TPF_EOS_HELMHOLTZ* eos, double p, double rho, double tGuess, int* count);
// The saturation pressure at T goes to psat.
double helmholtz_trho_to_p_(TPF_MEDIA* m, double rho, double T, double* psat);
}
