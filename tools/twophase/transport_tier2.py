#!/usr/bin/env python3
"""Surface-tension and conductivity records of the second-tier fluids,
transcribed from their published fluid-data files, and the published
correlations evaluated independently (mpmath) for the tests.

Sources, per fluid file (`fluids/<file>.json`):
  `ANCILLARIES.surface_tension`: sigma = sum a_i (1 - T/Tc)^n_i (N/m), taken
      as published: Tc and the (a_i, n_i) pairs.
  `TRANSPORT.conductivity`, composite rows of `lambda_info`:
      dilute "ratio_of_polynomials": sum A_i Tr^n_i / sum B_j Tr^m_j (W/(m K)),
          Tr = T/T_reducing; the denominator is left out when it is the
          constant 1 (B = [1], m = [0]);
      residual "polynomial": sum B_i tau^t_i delta^d_i, tau = T_reducing/T,
          delta = rho/rhomass_reducing; the exponents of tau become exponents
          of T/T_reducing with the opposite sign, the mass reducing density
          is divided by the molar mass (mol/dm3);
      validity: `EOS[0]` (or the equation MEDIUM_EQUATION names, whose
          molar mass also converts the reducing density) Ttriple, T_max,
          p_max (kPa) and the density of `STATES.sat_min_liquid` (mol/dm3).
  `TRANSPORT.viscosity`, composite rows of `mu_info` (the layout of
      tools/twophase/mu_r125_row.py): eta = eta0 (1 + B rho) + d_eta,
      dilute "collision_integral": C sqrt(M T) / (sigma^2 Omega),
          Omega = exp(sum a_i (ln T*)^t_i), t_i among 0..4 (collision-integral
          code 120, prefactor A = C sqrt(M), M in g/mol, sigma in nm);
          "powers_of_T" (ethanol): the row's own dilute-gas polynomial, which
          the file's coefficients must equal;
      B "Rainwater-Friend": the nine published b_i (form code 555, scale
          N_A sigma^3 = 0.6022137 sigma^3 dm3/mol);
      d_eta "modified_Batschinski_Hildebrand": as for R125 (coefficients in
          micro Pa s, exponents of tau negated, the free-volume term as
          sum2/sum3 over S = delta_0(T)).
  `TRANSPORT.conductivity.critical` "simplified_Olchowy_Sengers", rows of
      `lambdacrit_info` (nu, gamma, R0, xi0, Gamma, qD, Tref): zeta0, GAMMA,
      qD, R0 and gamma as published; where the file leaves R0 or gamma out,
      the method's 1.03 and 1.239; nu = 0.63; Tref = 1.5 Tc (the reducing
      temperature of `EOS[0]`).  A corresponding-states conductivity ("ECS")
      publishes q_D only (1/m): the row takes it with the method's generic
      amplitudes xi0 = 0.194 nm, Gamma = 0.0496, R0 = 1.03, gamma = 1.239.
  `TRANSPORT.viscosity` and `.conductivity` of type "ECS", records of
      `trn_ecsinfo`: domain from `EOS[0]` as above, the database index of the
      reference fluid, the missing marker for the dilute factor (none
      published), sigma (nm) and eps/k of the viscosity, 0, then f_int (a_i of
      T^i), the viscosity's psi and the conductivity's psi (the record's chi)
      as powers of rho/rho_c, rho_c the reducing density of `EOS[0]` (the
      published coefficients where the publication reduces by the same density).

The expected values: at the liquid (0.7 Tc, 2 pc) and vapour (0.9 Tc, half
the saturation pressure) states of tools/twophase/tier2_states.py, whose
densities come from the published equation of state, the surface tension,
the conductivity without its critical enhancement and the viscosity, in the
published form; and the critical enhancement in the published simplified
Olchowy-Sengers form, lambda_c = rho cp R0 k_B T / (6 pi eta xi) (Omega -
Omega_0), with cp, cv and the slopes d rho/d p at T and Tref from the
published equation of state (`EOS[0]`, ideal part as tier2_states.py
evaluates it), the critical point being the reducing state, at the nominal
viscosity ETA_NOMINAL (the enhancement is inversely proportional to it).
Where the fluid has a corresponding-states record, its viscosity and
conductivity (without enhancement) by the extended corresponding-states method
(ecs_values) on the reference fluid's published equation and correlations.

Usage: transport_tier2.py DATA_H EXPECTED_H          writes both headers
       transport_tier2.py --check DATA_H EXPECTED_H  exits 1 when one differs
"""
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_files  # noqa: E402
import sat_maxwell as sm  # noqa: E402
import tier2_states  # noqa: E402

IDEAL = tier2_states.ideal  # u0/(R T), cv0/R of a file's ideal-gas part

mp.mp.dps = 40

# (label, database index, file, sigma (type, kind), lambda_info row, lambdacrit_info kind)
# and, in MU_ROWS, the `mu_info` rows.
# None where the database gives the fluid no record of that table.
FLUIDS = [
    ("PH2", 0, "ParaHydrogen", (1, 3), 23, 0),
    ("H2", 1, "Hydrogen", (1, 15), 22, 1),
    ("R143A", 14, "R143a", (2, 10), None, 11),
    ("R1234ZE", 21, "R1234ze(E)", (1, 18), 17, 18),
    ("R404A", 23, "R404A", (2, 11), None, None),
    ("R407C", 24, "R407C", (1, 17), None, None),
    ("R507A", 26, "R507A", (2, 12), None, None),
    ("C7H16", 32, "n-Heptane", (2, 16), 14, 28),
    ("C8H18", 33, "n-Octane", (2, 15), None, 29),
    ("C2H6O", 35, "Ethanol", (1, 11), 6, 31),
    ("KR", 37, "Krypton", (1, 22), None, None),
    ("R600", 41, "n-Butane", (1, 24), 20, 35),
    ("R227EA", 45, "R227EA", (2, 22), None, 39),
    ("R601A", 46, "Isopentane", (1, 27), 25, 40),
    ("C2H6", 47, "Ethane", (2, 23), None, 41),
    ("R601", 48, "n-Pentane", (2, 24), 27, 42),
    # First tier, for its corresponding-states record on R134a (its enhancement
    # row, 13, is transcribed with the first tier).
    ("R236EA", 16, "R236EA", (2, 4), None, None),
    # Fluids of the third tier: surface tension.
    ("O2", 3, "Oxygen", (1, 2), None, None),
    ("NH3", 7, "Ammonia", (2, 9), 4, None),
    ("R22", 8, "R22", (1, 10), None, 6),
    ("R123", 10, "R123", (1, 14), None, None),
    ("R152A", 15, "R152A", (1, 6), 10, 12),
    ("R236FA", 17, "R236FA", (2, 5), None, 14),
    ("R245FA", 18, "R245fa", (2, 6), None, None),
    ("R1234YF", 20, "R1234yf", (1, 7), 16, 17),
    ("C2H4", 27, "Ethylene", (1, 13), None, None),
    ("CH4", 28, "Methane", (2, 0), None, None),
    ("R600A", 30, "IsoButane", (2, 1), 13, 26),
    ("C5H10", 31, "Cyclopentane", (1, 21), None, None),
    ("HE", 36, "Helium", (2, 8), None, None),
    ("XE", 38, "Xenon", (2, 13), None, None),
]

# Media whose equations this build initialises, for the end-to-end part of the test
# (the viscosity rows and the enhancement are checked through their media only).
END_TO_END = {"PH2", "H2", "R143A", "R1234ZE", "C7H16", "C8H18", "C2H6O", "KR", "R600", "R227EA", "R601A", "C2H6",
              "R601", "R236EA", "O2", "NH3", "R22", "R123", "R152A", "R236FA", "R245FA", "R1234YF", "C2H4", "CH4",
              "R600A", "C5H10", "HE", "XE"}

# Composite rows the files publish in a form that fits: viscosity (by fluid)
# and conductivity.  Ethane's conductivity (row 26) is left out: its dilute-gas
# part is not given in the file.
MU_ROWS = {"C2H6O": 7, "R600": 17, "R600A": 13}
LAMBDA_ROWS = {23, 22, 17, 14, 6, 20, 25, 27, 4, 10, 16, 13}
# The dilute-gas polynomial of row 7, micro Pa s: -1.03116 + 0.0348379 T - 6.50264e-6 T^2.
C2H6O_DILUTE = [-1.03116, 0.0348379, -6.50264e-6]
RF_T = [0, -0.25, -0.5, -0.75, -1.0, -1.25, -1.5, -2.5, -5.5]
N_A_SCALE = 0.6022137  # dm3/mol per nm^3

GENERIC_CRIT = {"zeta0": 1.94e-10, "GAMMA": 0.0496, "R0": 1.03, "gamma": 1.239}


def transport(fluid):
    return sm.load(fluid).get("TRANSPORT", {})


def sigma_terms(fluid):
    st = sm.load(fluid)["ANCILLARIES"].get("surface_tension")
    if not st:
        return None
    assert len(st["a"]) == len(st["n"])
    return st["Tc"], [x for pair in zip(st["a"], st["n"]) for x in pair]


def lambda_row(fluid):
    d = sm.load(fluid)
    eos = medium_eos(fluid)
    cond = d["TRANSPORT"]["conductivity"]
    dil, res = cond["dilute"], cond["residual"]
    assert dil["type"] == "ratio_of_polynomials" and res["type"] == "polynomial"
    m_g = eos["molar_mass"] * 1000.0
    v = [eos["Ttriple"], eos["T_max"], eos["p_max"] / 1000.0,
         eos["STATES"]["sat_min_liquid"]["rhomolar"] / 1000.0]
    den = list(zip(dil["B"], dil["m"]))
    if den == [(1, 0)]:  # a constant 1: no denominator
        den = []
    v += [len(dil["A"]), len(den), dil["T_reducing"], 1]
    for a, n in list(zip(dil["A"], dil["n"])) + den:
        v += [a, n]
    v += [len(res["B"]), 0, res["T_reducing"], res["rhomass_reducing"] / m_g, 1]
    for b, t, dd in zip(res["B"], res["t"], res["d"]):
        v += [b, -t if t else 0, dd, 0]
    return v


def mu_row(fluid):
    d = sm.load(fluid)
    eos = d["EOS"][0]
    visc = d["TRANSPORT"]["viscosity"]
    dil, rf, mbh = visc["dilute"], visc["initial_density"], visc["higher_order"]
    assert rf["type"] == "Rainwater-Friend" and rf["t"] == RF_T
    assert mbh["type"] == "modified_Batschinski_Hildebrand" and mbh["p"] == [1] and mbh["q"] == [0]
    sigma, eps = visc["sigma_eta"] * 1e9, visc["epsilon_over_k"]
    v = [eos["Ttriple"], eos["T_max"], eos["p_max"] / 1000.0, eos["STATES"]["sat_min_liquid"]["rhomolar"] / 1000.0]
    if dil["type"] == "collision_integral":
        ci = [0.0] * 5
        for a, t in zip(dil["a"], dil["t"]):
            ci[t] = a
        v += [sigma, eps, dil["C"] * (dil["molar_mass"] * 1000.0) ** 0.5, 120] + ci
    else:
        assert dil["type"] == "powers_of_T" and dil["t"] == [0, 1, 2]
        assert all(abs(a * 1e6 / c - 1) < 1e-15 for a, c in zip(dil["a"], C2H6O_DILUTE))
        v += [sigma, eps, 0, 121]
    n1, n2 = len(mbh["a"]), len(mbh["f"])
    v += [111, len(mbh["g"]), n1, n2, 2, 0, 0, mbh["T_reduce"], mbh["rhomolar_reduce"] / 1000.0, 1]
    for g, h in zip(mbh["g"], mbh["h"]):
        v += [g, -h if h else 0]
    for a, d1, t1, gm, l in zip(mbh["a"], mbh["d1"], mbh["t1"], mbh["gamma"], mbh["l"]):
        assert gm in (0, -1)
        v += [a * 1e6, -t1 if t1 else 0, d1, 0, l if gm else 0]
    for f, d2, t2 in zip(mbh["f"], mbh["d2"], mbh["t2"]):
        v += [f * 1e6, -t2 if t2 else 0, d2 + 1, 0, 0]
    v += [1, 0, 0, 2, 0, -1, 0, 1, 1, 0]
    v += [len(rf["b"]), 555, eps, N_A_SCALE * sigma ** 3] + rf["b"]
    assert len(v) <= 120
    return v


def viscosity_parts(fluid, T, rho_molar):
    """The correlation in its published form at T (K), rho (mol/dm3): the
    dilute gas eta0 and the part above it, eta0 B rho + d_eta (Pa s)."""
    visc = transport(fluid)["viscosity"]
    dil, rf, mbh = visc["dilute"], visc["initial_density"], visc["higher_order"]
    sigma, eps = mp.mpf(visc["sigma_eta"]) * 10**9, mp.mpf(visc["epsilon_over_k"])
    t_star = T / eps
    if dil["type"] == "collision_integral":
        omega = mp.exp(mp.fsum(mp.mpf(a) * mp.log(t_star) ** t for a, t in zip(dil["a"], dil["t"])))
        eta0 = mp.mpf(dil["C"]) * mp.sqrt(mp.mpf(dil["molar_mass"]) * 1000 * T) / (sigma ** 2 * omega)
    else:
        eta0 = mp.fsum(mp.mpf(a) * T ** t for a, t in zip(dil["a"], dil["t"]))
    b = N_A_SCALE * sigma ** 3 * mp.fsum(mp.mpf(c) * t_star ** mp.mpf(t) for c, t in zip(rf["b"], rf["t"]))
    tau, delta = mp.mpf(mbh["T_reduce"]) / T, rho_molar * 1000 / mp.mpf(mbh["rhomolar_reduce"])
    d_eta = mp.fsum(mp.mpf(a) * delta ** d * tau ** mp.mpf(t) * mp.exp(gm * delta ** l)
                    for a, d, t, gm, l in zip(mbh["a"], mbh["d1"], mbh["t1"], mbh["gamma"], mbh["l"]))
    delta0 = (mp.fsum(mp.mpf(g) * tau ** mp.mpf(h) for g, h in zip(mbh["g"], mbh["h"]))
              / mp.fsum(mp.mpf(p) * tau ** mp.mpf(q) for p, q in zip(mbh["p"], mbh["q"])))
    d_eta += mp.fsum(mp.mpf(f) * delta ** d * tau ** mp.mpf(t) for f, d, t in zip(mbh["f"], mbh["d2"], mbh["t2"])) * (
        1 / (delta0 - delta) - 1 / delta0)
    return eta0, eta0 * b * rho_molar + d_eta


def viscosity(fluid, T, rho_molar):
    """The correlation in its published form: Pa s at T (K), rho (mol/dm3)."""
    return sum(viscosity_parts(fluid, T, rho_molar))


# The file's equation the database's formulation of the fluid carries where it
# is not the file's first (as in helm_tier2.EQUATION): the states and the
# thermodynamics of the enhancement are that equation's.
MEDIUM_EQUATION = {"Ammonia": 1, "R1234yf": 1, "R245fa": 1}


def medium_eos(fluid):
    return sm.load(fluid)["EOS"][MEDIUM_EQUATION.get(fluid, 0)]


ETA_NOMINAL = 1e-4  # Pa s
K_B = mp.mpf("1.380649e-23")  # J/K


def enhancement(fluid, crit, T, rho):
    """The simplified Olchowy-Sengers enhancement (W/(m K)) of a crossover row
    (nu, gamma, R0, xi0, Gamma, qD, Tref) at T (K), rho (kg/m3)."""
    eos = medium_eos(fluid)
    terms = sm.residual_terms(eos)
    red = eos["STATES"]["reducing"]
    Tr, rhor, pc = mp.mpf(red["T"]), mp.mpf(red["rhomolar"]), mp.mpf(red["p"])
    R, M = mp.mpf(eos["gas_constant"]), mp.mpf(eos["molar_mass"])
    nu, gamma, r0, xi0, big_gamma, qd, t_ref = (mp.mpf(x) for x in crit[:7])
    rho_m = rho / M  # mol/m3
    delta = rho_m / rhor

    def ar(d, t):
        return sm.alphar(terms, d, t)

    def slope(temp):  # d rho/d p at constant T, mol/(m3 Pa)
        tau = Tr / temp
        a_d = mp.diff(lambda x: ar(x, tau), delta)
        a_dd = mp.diff(lambda x: ar(x, tau), delta, 2)
        return 1 / (R * temp * (1 + 2 * delta * a_d + delta ** 2 * a_dd))

    tau = Tr / T
    a_d = mp.diff(lambda x: ar(x, tau), delta)
    a_tt = mp.diff(lambda x: ar(delta, x), tau, 2)
    a_dt = mp.diff(lambda x, y: ar(x, y), (delta, tau), (1, 1))
    cv = R * (IDEAL(eos, Tr, T)[1] - tau ** 2 * a_tt)
    cp = cv + R * (1 + delta * a_d - delta * tau * a_dt) ** 2 * slope(T) * R * T
    chi = pc * rho_m / rhor ** 2 * (slope(T) - t_ref / T * slope(t_ref))
    if chi <= 0:
        return mp.mpf(0)
    xi = xi0 * (chi / big_gamma) ** (nu / gamma)
    qx = qd * xi
    omega = 2 / mp.pi * ((cp - cv) / cp * mp.atan(qx) + cv / cp * qx)
    omega0 = 2 / mp.pi * (1 - mp.exp(-1 / (1 / qx + (qx * rhor / rho_m) ** 2 / 3)))
    return rho_m * cp * r0 * K_B * T / (6 * mp.pi * ETA_NOMINAL * xi) * (omega - omega0)


def crit_row(fluid):
    d = sm.load(fluid)
    cond = d["TRANSPORT"]["conductivity"]
    c = cond.get("critical")
    if cond.get("type") == "ECS":
        c = dict(GENERIC_CRIT, qD=cond["q_D"])
    else:
        assert c["type"] == "simplified_Olchowy_Sengers"
    tc = d["EOS"][0]["STATES"]["reducing"]["T"]
    return [0.63, c.get("gamma", 1.239), c.get("R0", 1.03), c["zeta0"], c["GAMMA"], c["qD"], 1.5 * tc, 0, 0]


# Corresponding-states records of `trn_ecsinfo` (kind by fluid) whose reference
# fluid has its equation and its composite correlations in this build, and the
# database index of each such reference (propane, the reference of R32's and
# R227EA's published parameters, by its published 11 + 7-term equation).
ECS_ROWS = {"R143A": 3, "R236EA": 5, "R22": 0, "R236FA": 6, "R227EA": 18}
ECS_REFERENCES = {"R134a": 12, "Propane": 29}
MISSING = -123456789
NEUFELD = [mp.mpf(x) for x in ("1.16145", "0.14874", "0.52487", "0.77320", "2.16178", "2.43787")]


# Reference fluids of the corresponding-states blocks by the name they give.
REFERENCE_FILES = {"Propane": "n-Propane"}


def ecs_blocks(fluid):
    """The corresponding-states viscosity and conductivity blocks of a file
    (the ECS entry where the file lists several viscosity correlations)."""
    t = transport(fluid)
    visc, cond = t["viscosity"], t["conductivity"]
    if isinstance(visc, list):
        visc = next(v for v in visc if v["type"] == "ECS")
    assert visc["type"] == "ECS" and cond["type"] == "ECS"
    assert visc["reference_fluid"] == cond["reference_fluid"]
    return visc, cond


def shape_coefficients(block, rho_c):
    """Coefficients of a published shape factor sum a_i (rho/rho_ref)^i as
    powers of rho/rho_c (rho_c the critical density of the fluid's equation)."""
    assert block["t"] == list(range(len(block["a"])))
    ratio = mp.mpf(rho_c) / mp.mpf(block["rhomolar_reducing"])
    return [a if ratio == 1 else float(a * ratio ** i) for i, a in enumerate(block["a"])]


def ecs_row(fluid):
    eos = sm.load(fluid)["EOS"][0]
    visc, cond = ecs_blocks(fluid)
    fint = cond["f_int"]
    assert fint["t"] == list(range(len(fint["a"]))) and fint["T_reducing"] == 1.0
    rho_c = eos["STATES"]["reducing"]["rhomolar"]
    v = [eos["Ttriple"], eos["T_max"], eos["p_max"] / 1000.0, eos["STATES"]["sat_min_liquid"]["rhomolar"] / 1000.0,
         ECS_REFERENCES[visc["reference_fluid"]], MISSING, visc["sigma_eta"] * 1e9, visc["epsilon_over_k"], 0]
    for coeffs in (fint["a"], shape_coefficients(visc["psi"], rho_c), shape_coefficients(cond["psi"], rho_c)):
        v += [len(coeffs)] + coeffs
    return v


def ecs_values(fluid, T, rho):
    """Viscosity (Pa s) and conductivity without its enhancement (W/(m K)) by
    extended corresponding states at T (K), rho (kg/m3): the conformal state on
    the reference fluid's published equation (equal reduced residual Helmholtz
    energy and compressibility factor; critical-point scaling in the gas-like
    region), the published shape factors, the reference's published viscosity
    above its dilute gas and residual conductivity there, and the fluid's own
    dilute gas (Lennard-Jones values, Neufeld's collision integral) with f_int."""
    visc, cond = ecs_blocks(fluid)
    ref = REFERENCE_FILES.get(visc["reference_fluid"], visc["reference_fluid"])
    eos, eos0 = sm.load(fluid)["EOS"][0], sm.load(ref)["EOS"][0]
    terms, terms0 = sm.residual_terms(eos), sm.residual_terms(eos0)
    red, red0 = eos["STATES"]["reducing"], eos0["STATES"]["reducing"]
    tc, rhoc = mp.mpf(red["T"]), mp.mpf(red["rhomolar"]) / 1000
    tc0, rhoc0, pc0 = mp.mpf(red0["T"]), mp.mpf(red0["rhomolar"]) / 1000, mp.mpf(red0["p"]) / 1000
    M, M0, R = mp.mpf(eos["molar_mass"]) * 1000, mp.mpf(eos0["molar_mass"]) * 1000, mp.mpf(eos["gas_constant"])
    rho_m = rho / M  # mol/dm3
    delta, tau = rho_m / rhoc, tc / T
    alpha = sm.alphar(terms, delta, tau)
    z = 1 + delta * mp.diff(lambda x: sm.alphar(terms, x, tau), delta)
    t0, rho0 = T * tc0 / tc, rho_m * rhoc0 / rhoc
    if z > mp.mpf("0.3") and R * z * t0 * rho0 < mp.mpf("1.1") * pc0 and rho0 < rhoc0:
        f, h = tc / tc0, rhoc0 / rhoc
    else:
        def eqs(ta, de):
            return [sm.alphar(terms0, de, ta) - alpha,
                    de * mp.diff(lambda x: sm.alphar(terms0, x, ta), de) - (z - 1)]
        ta, de = mp.findroot(eqs, (tc0 / t0, rho0 / rhoc0))
        t0, rho0 = tc0 / ta, de * rhoc0
        f, h = T / t0, rho0 / rho_m

    def shape(block):
        x = rho_m * 1000 / mp.mpf(block["rhomolar_reducing"])
        return mp.fsum(mp.mpf(a) * x ** t for a, t in zip(block["a"], block["t"]))

    sigma, eps = mp.mpf(visc["sigma_eta"]) * 10**9, mp.mpf(visc["epsilon_over_k"])
    t_star = T / eps
    omega = NEUFELD[0] * t_star ** -NEUFELD[1] + NEUFELD[2] * mp.exp(-NEUFELD[3] * t_star) + \
        NEUFELD[4] * mp.exp(-NEUFELD[5] * t_star)
    eta0 = mp.mpf("0.026692") * mp.sqrt(M * T) / (sigma ** 2 * omega)  # micro Pa s (no dilute factor published)
    eta = mp.sqrt(f * M / M0) * h ** (-mp.mpf(2) / 3) * viscosity_parts(ref, t0, rho_m * h * shape(visc["psi"]))[1]
    eta += eta0 * mp.mpf("1e-6")
    cp0 = R * (IDEAL(eos, tc, T)[1] + 1)
    fint = mp.fsum(mp.mpf(a) * T ** t for a, t in zip(cond["f_int"]["a"], cond["f_int"]["t"]))
    lam = mp.sqrt(f * M0 / M) * h ** (-mp.mpf(2) / 3) * lambda_residual(ref, t0, rho_m * h * shape(cond["psi"]) * M0)
    lam += mp.mpf("0.015") * R * eta0 / (4 * M) + eta0 * fint / M * (cp0 - mp.mpf("2.5") * R)
    return eta, lam


def sigma_value(tc, terms, T):
    return mp.fsum(mp.mpf(a) * (1 - T / mp.mpf(tc)) ** mp.mpf(n) for a, n in zip(terms[::2], terms[1::2]))


def lambda_residual(fluid, T, rho):
    """The residual part in the file's own form: W/(m K) at T (K), rho (kg/m3)."""
    res = transport(fluid)["conductivity"]["residual"]
    tau, delta = mp.mpf(res["T_reducing"]) / T, rho / mp.mpf(res["rhomass_reducing"])
    return mp.fsum(mp.mpf(b) * tau ** mp.mpf(t) * delta ** mp.mpf(dd) for b, t, dd in zip(res["B"], res["t"], res["d"]))


def lambda_background(fluid, T, rho):
    """Dilute gas plus residual in the file's own form: W/(m K) at T (K), rho (kg/m3)."""
    dil = transport(fluid)["conductivity"]["dilute"]
    tr = T / mp.mpf(dil["T_reducing"])
    num = mp.fsum(mp.mpf(a) * tr ** mp.mpf(n) for a, n in zip(dil["A"], dil["n"]))
    den = mp.fsum(mp.mpf(b) * tr ** mp.mpf(m) for b, m in zip(dil["B"], dil["m"]))
    return num / den + lambda_residual(fluid, T, rho)


def states(fluid, with_density):
    """Liquid and vapour (T, rho in kg/m3) from the published equation of state;
    the temperatures alone (rho 0) where no density is needed."""
    if with_density:
        _, pt, _ = tier2_states.medium(fluid, k=MEDIUM_EQUATION.get(fluid, 0))
        return [(T, rho) for _, T, rho in pt[:2]]
    tr = mp.mpf(sm.load(fluid)["EOS"][0]["STATES"]["reducing"]["T"])
    return [(mp.mpf("0.7") * tr, 0), (mp.mpf("0.9") * tr, 0)]


def num(x):
    return repr(float(x))


def array(values, per_line=6, indent="    "):
    rows = [", ".join(num(x) for x in values[i:i + per_line]) + "," for i in range(0, len(values), per_line)]
    return "".join(f"{indent}{r}\n" for r in rows)


def data_header():
    out = ["// Generated by tools/twophase/transport_tier2.py from the published fluid-data",
           "// files of the second-tier fluids (publications in twophase/data/REGISTER.md);",
           "// do not edit.", "#pragma once", "", "namespace tpftier2data {", "",
           "// Surface tension: critical temperature (K) and (a_i N/m, n_i) pairs."]
    for label, _, fluid, _, _, _ in FLUIDS:
        s = sigma_terms(fluid)
        if s:
            out.append(f"inline constexpr double kSigmaTc{label} = {num(s[0])};")
            out.append(f"inline constexpr double kSigma{label}[] = {{{', '.join(num(x) for x in s[1])}}};")
    out += ["", "// Rows of `mu_info` (120 values; the rest of a row is 0).", "struct MuRow {", "    int row;",
            "    double v[120];", "};", "inline constexpr MuRow kMuRows[] = {"]
    for label, _, fluid, _, _, _ in FLUIDS:
        if label not in MU_ROWS:
            continue
        out.append(f"    // Row {MU_ROWS[label]}: {label}, {transport(fluid)['viscosity']['BibTeX']}.")
        out.append(f"    {{{MU_ROWS[label]}, {{")
        out.append(array(mu_row(fluid), indent="        ").rstrip("\n"))
        out.append("    }},")
    out += ["};"]
    out += ["", "// Rows of `lambda_info`.", "struct LambdaRow {", "    int row;", "    int length;",
            "    double v[96];", "};", "inline constexpr LambdaRow kLambdaRows[] = {"]
    for label, _, fluid, _, row, _ in FLUIDS:
        if row is None or row not in LAMBDA_ROWS:
            continue
        v = lambda_row(fluid)
        assert len(v) <= 96
        out.append(f"    // Row {row}: {label}, {transport(fluid)['conductivity']['BibTeX']}.")
        out.append(f"    {{{row}, {len(v)}, {{")
        out.append(array(v, indent="        ").rstrip("\n"))
        out.append("    }},")
    out += ["};", "", "// Rows of `lambdacrit_info`: nu, gamma, R0, xi0 (m), Gamma, qD (1/m), Tref (K).",
            "struct CritRow {", "    int kind;", "    double v[9];", "};", "inline constexpr CritRow kCritRows[] = {"]
    for label, _, fluid, _, _, kind in FLUIDS:
        if kind is None:
            continue
        out.append(f"    {{{kind}, {{{', '.join(num(x) for x in crit_row(fluid))}}}}},  // {label}, "
                   f"{transport(fluid)['conductivity']['BibTeX']}")
    out += ["};", "", "// Records of `trn_ecsinfo` (31 values; the rest of a record is 0).", "struct EcsRow {",
            "    int kind;", "    double v[31];", "};", "inline constexpr EcsRow kEcsRows[] = {"]
    for label, _, fluid, _, _, _ in FLUIDS:
        if label not in ECS_ROWS:
            continue
        v = ecs_row(fluid)
        assert len(v) <= 31
        out.append(f"    // Record {ECS_ROWS[label]}: {label}, {ecs_blocks(fluid)[0]['BibTeX']} (viscosity), "
                   f"{transport(fluid)['conductivity']['BibTeX']} (conductivity).")
        out.append(f"    {{{ECS_ROWS[label]}, {{")
        out.append(array(v, indent="        ").rstrip("\n"))
        out.append("    }},")
    out += ["};", "", "}  // namespace tpftier2data", ""]
    return "\n".join(out)



def expected_header():
    assert set(MU_ROWS) <= END_TO_END and set(ECS_ROWS) <= END_TO_END
    out = ["// Generated by tools/twophase/transport_tier2.py: the published surface-tension and",
           "// conductivity correlations of the second-tier fluids evaluated in their own form",
           "// (mpmath) at a liquid and a vapour state whose densities come from the published",
           "// equations of state (tools/twophase/tier2_states.py).  Do not edit.", "#pragma once", "",
           "namespace tpftier2transport {", "",
           "struct State {", "    double T, rho;   // K, kg/m3",
           "    double rhoMolar;  // mol/dm3 (the file's molar mass)",
           "    double sigma;    // N/m",
           "    double lambda;   // W/(m K), dilute gas and residual part (no critical enhancement)",
           "                     // (by corresponding states where the fluid has an ECS record)",
           "    double eta;      // Pa s",
           "    double lambdaCrit;  // W/(m K), the enhancement at the nominal viscosity",
           "};",
           "struct Fluid {", "    const char* name;", "    int index;",
           "    bool endToEnd;  // the medium initialises in this build",
           "    int sigmaType, sigmaKind;  // the database's surface-tension record",
           "    int lambdaRow;  // -1: no composite conductivity row",
           "    int muRow;      // -1: no composite viscosity row",
           "    int critKind;   // -1: no crossover enhancement row",
           "    int ecsKind;    // -1: no corresponding-states record",
           "    State liquid, vapour;", "};", "",
           f"inline constexpr double kNominalViscosity = {num(ETA_NOMINAL)};  // Pa s", "",
           "inline constexpr Fluid kFluids[] = {"]
    for label, index, fluid, (st, sk), row, kind in FLUIDS:
        s = sigma_terms(fluid)
        m_g = mp.mpf(medium_eos(fluid)["molar_mass"]) * 1000
        cells = []
        with_crit = kind is not None and label in END_TO_END
        for T, rho in states(fluid, row in LAMBDA_ROWS or label in MU_ROWS or label in ECS_ROWS or with_crit):
            sig = sigma_value(s[0], s[1], T) if s else 0
            lam = lambda_background(fluid, T, rho) if row in LAMBDA_ROWS else 0
            eta = viscosity(fluid, T, rho / m_g) if label in MU_ROWS else 0
            if label in ECS_ROWS:
                eta, lam = ecs_values(fluid, T, rho)
            lc = enhancement(fluid, crit_row(fluid), T, rho) if with_crit else 0
            cells.append(f"{{{num(T)}, {num(rho)}, {num(rho / m_g)}, {num(sig)}, {num(lam)}, {num(eta)}, {num(lc)}}}")
        r = row if row in LAMBDA_ROWS else -1
        mu = MU_ROWS.get(label, -1)
        k = kind if kind is not None else -1
        e2e = "true" if label in END_TO_END else "false"
        out.append(f'    {{"{label}", {index}, {e2e}, {st}, {sk}, {r}, {mu}, {k}, {ECS_ROWS.get(label, -1)},')
        out.append(f"     {cells[0]},")
        out.append(f"     {cells[1]}}},")
    out += ["};", "", "// R32 (first tier) by its corresponding-states record on its reference C3H8",
            "// (Huber-IECR-2003 viscosity parameters, the published propane equation and",
            "// viscosity correlation): {T K, rho kg/m3, eta Pa s} at R32's liquid and vapour",
            "// states of its published equation.",
            "struct EcsState {", "    double T, rho, eta;", "};", "inline constexpr EcsState kR32Ecs[] = {"]
    for T, rho in states("R32", True):
        out.append(f"    {{{num(T)}, {num(rho)}, {num(ecs_values('R32', T, rho)[0])}}},")
    out += ["};", "", "}  // namespace tpftier2transport", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(generated_files.main(__doc__, [data_header, expected_header]))
