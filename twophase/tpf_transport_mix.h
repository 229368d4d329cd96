// Viscosity and thermal conductivity of multi-fluid media (mixtures and blends
// computed from their constituents): one-fluid corresponding states with N2 as
// reference, van der Waals mixing of equivalent molar masses, kinetic theory
// of gas mixtures for the dilute viscosity and a Wilke-type rule for the
// dilute conductivity.
#pragma once

struct TPF_MEDIA;

// Binary transport interaction parameters of a mixture, symmetric 5x5 tables:
// mu_pair 0 k_sigma, 1 k_eps, 2 k_f, 3 l_h; lambda_pair 0 k_A, 1 k_f, 2 l_h.
struct TpfMixTransportPairs {
    double mu_pair[4][5][5];
    double lambda_pair[3][5][5];
};

extern "C" {
double mu_mix_(TPF_MEDIA* media, double rho, double T);
double lam_mix_(TPF_MEDIA* media, double rho, double T, double lambdaCrit);
// Neufeld collision integrals: (1, 1) gives Omega(1,1), any other pair Omega(2,2).
double omegas_(int i, int j, double tStar);
}

// Lennard-Jones sigma (nm) and eps/k (K) of a constituent: from its composite
// viscosity record (viscosity model 1) or its ECS record (model 5); false for
// any other model.
bool tpf_mix_lennard_jones(const TPF_MEDIA* constituent, double* sigma, double* epsK);
// Dilute-gas viscosity of the mixture by the kinetic theory of gas mixtures
// (Pa s); 0 when a pair's energy parameter is 0.
double tpf_mix_dilute_viscosity(const TPF_MEDIA* media, double T);
// Whether every constituent of a multi-fluid medium can enter the mixture
// models (a Helmholtz equation of state, viscosity model 1 or 5, conductivity
// model 1 or 4); otherwise the first one that cannot, in *bad (0-based).
bool tpf_mix_constituents_supported(const TPF_MEDIA* media, int* bad);
