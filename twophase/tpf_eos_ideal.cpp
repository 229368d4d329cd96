// Ideal-gas part: cp0 polynomials (form 1) and reduced ideal-gas Helmholtz
// energies (form 2).
#include "twophase/tpf_eos_ideal.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "twophase/tpf_eos_helm.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Cp0Set {
    int index;
    double rho_red;       // mol/dm3, form 2
    double molar_mass_g;  // g/mol, form 2
    std::array<double, TPF_CP0_SIZE> q;
};

// clang-format off
// Form-2 records shared by two sets.
constexpr std::array<double, TPF_CP0_SIZE> kNitrogenSpan2000 = {
    2, 126.192, 1, 1, 5, 1, 0, 0,
    2.5, -12.76952708, -0.00784163, -1.934819e-4, -1.247742e-5, 6.678326e-8, 1.012941,
    1, 0, 1, -1, -2, -3, -3364.011 / 126.192};
constexpr std::array<double, TPF_CP0_SIZE> kR236eaRui2013 = {
    2, 412.44, 1, 1, 2, 4, 0, 0,
    2.762, -14.121424135, 10.2355589225, 0.7762, 10.41, 12.18, 3.332,
    1, 0, 1, -0.3491416933372127, -0.93346911065852, -3.724178062263602, -17.26554165454369};

const Cp0Set kCp0Sets[] = {
    // Set 4: R134A, Tillner-Roth & Baehr (1994) alpha0: a1 + a2 tau + a3 ln tau
    // + a4 tau^-0.5 + a5 tau^-0.75, reducing state 374.18 K, 4.978830171 mol/dm3.
    {4, 4.978830171, 102.032,
     {2, 374.18, 1, 1, 4, 0, 0, 0,
      -1.629789, -1.019535, 9.047135, -9.723916, -3.92717,
      1, 0, 1, -0.5, -0.75}},
    // Set 5: given (power term 3.5 plus three Planck-Einstein terms).
    {5, 0.0, 0.0,
     {1, 1, 8.31434, 1, 3, 0, 0, 0,
      3.5, 2, 1, 1,
      0, 960.11, 1932, 3380.2}},
    // Set 15: R32, Tillner-Roth & Yokozeki (1997) alpha0: a ln tau + a1 + a2 tau
    // + four Planck-Einstein terms, reducing state 351.255 K, 8.1500846 mol/dm3.
    {15, 8.1500846, 52.024,
     {2, 351.255, 1, 1, 2, 4, 0, 0,
      3.004486, -8.258096, 6.353098, 1.160761, 2.645151, 5.794987, 1.129475,
      1, 0, 1, -2.2718538, -11.914421, -5.1415638, -32.768217}},
    // Set 33: R410A pseudo-pure, Lemmon (2003) alpha0: -ln tau + a1 + a2 tau
    // + a3 tau^-0.1 + three Planck-Einstein terms, 344.494 K, 6.324 mol/dm3.
    {33, 6.324, 72.5854,
     {2, 344.494, 1, 1, 3, 3, 0, 0,
      -1, 36.8871, 7.15807, -46.87575, 2.0623, 5.9751, 1.5612,
      1, 0, 1, -0.1, -2.02326, -5.00154, -11.2484}},
    // Set 40: R125, Lemmon & Jacobsen (2005) alpha0: -ln tau + a1 + a2 tau
    // + a3 tau^-0.1 + three Planck-Einstein terms, 339.173 K, 4.779 mol/dm3.
    {40, 4.779, 120.0214,
     {2, 339.173, 1, 1, 3, 3, 0, 0,
      -1, 37.2674, 8.88404, -49.8651, 2.303, 5.086, 7.3,
      1, 0, 1, -0.1, -0.92578, -2.22895, -5.03283}},
    // Sets 53 and 49: N2, Span et al. (2000) alpha0: 2.5 ln tau + a1 + a2 tau
    // + a4/tau + a5/tau^2 + a6/tau^3 + a7 ln(1 - exp(-a8 tau)), a8 = 3364.011 K / Tc,
    // reducing state 126.192 K, 11.183901464580623 mol/dm3.
    {53, 11.183901464580623, 28.01348, kNitrogenSpan2000},
    {49, 11.183901464580623, 28.01348, kNitrogenSpan2000},
    // Set 10: H2O, IAPWS-95 alpha0: n1 + n2 tau + 3.00632 ln tau + five
    // Planck-Einstein terms, 647.096 K, 322 kg/m3 (17.87372799560906 mol/dm3).
    {10, 17.87372799560906, 18.015268,
     {2, 647.096, 1, 1, 2, 5, 0, 0,
      3.00632, -8.3204464837497, 6.6832105275932, 0.012436, 0.97315, 1.2795, 0.96956, 0.24873,
      1, 0, 1, -1.28728967, -3.53734222, -7.74073708, -9.24437796, -27.5075105}},
    // Sets 21 and 52: R236EA, Rui et al. (2013) alpha0: 2.762 ln tau + a1 + a2 tau
    // + four Planck-Einstein terms, 412.44 K, 3.71616644216198 mol/dm3.
    {21, 3.71616644216198, 152.0384, kR236eaRui2013},
    {52, 3.71616644216198, 152.0384, kR236eaRui2013},
    // Set 54: KR, Lemmon & Span (2006) alpha0: 1.5 ln tau + a1 + a2 tau,
    // reducing state 209.48 K, 10.85 mol/dm3.
    {54, 10.85, 83.798,
     {2, 209.48, 1, 1, 2, 0, 0, 0,
      1.5, -3.7506412806, 3.7798018435,
      1, 0, 1}},
    // Set 29: C12H26, Lemmon & Huber (2004) alpha0: 22.085 ln tau + four
    // Planck-Einstein terms, 658.1 K, 1.33 mol/dm3; no constant or linear term
    // (the source's enthalpy-entropy offset is its own reference-state choice
    // and is left out).
    {29, 1.33, 170.33484,
     {2, 658.1, 1, 1, 0, 4, 0, 0,
      22.085, 37.776, 29.369, 12.461, 7.7733,
      1, -1.944993162133414, -3.645342653092235, -8.661297675125361, -21.07430481689713}},
    // Set 12: C2H6O (Ethanol), Schroeder-JPCRD-2014 alpha0 (tools/twophase/helm_tier2.py emit 14).
    {12, 5.93, 46.06844,
     {2, 514.71, 1, 1, 2, 4, 0, 0, 3.43069, -12.7531, 9.39094, 2.14326, 5.09206, 6.60138, 5.70777, 1, 0, 1, -0.816771, -2.59175, -3.80408, -8.58736}},
    // Set 28: C8H18 (n-Octane), Beckmueller-IJT-2019-octane alpha0 (tools/twophase/helm_tier2.py emit 28).
    {28, 2.031, 114.229,
     {2, 568.74, 1, 1, 2, 3, 0, 0, 3, 16.93282558002394, -4.06060393716559, 17.47, 33.25, 15.63, 1, 0, 1, -0.6681436157119246, -3.031262088124626, -6.8238562436262615}},
    // Set 36: R1234ZE (R1234ze(E)), Thol-IJT-2016-R1234zeE alpha0 (tools/twophase/helm_tier2.py emit 36).
    {36, 4.29, 114.0415928,
     {2, 382.513, 1, 1, 0, 2, 0, 0, 3, 9.3575, 10.717, 1, -1.34113088966911, -5.15538034001459}},
    // Set 39: NOVEC649 (Novec649), McLinden-JCED-2015-Novec649 alpha0 (tools/twophase/helm_tier2.py emit 39).
    {39, 1.92, 316.0438,
     {2, 441.81, 1, 1, 2, 1, 0, 0, 29.8, -30.6610503233, 6.8305296372, 29.8, 1, 0, 1, -4.391027817387565}},
    // Set 56: H2 (Hydrogen), Leachman-JPCRD-2009 alpha0 (tools/twophase/helm_tier2.py emit 47).
    {56, 15.508, 2.01588,
     {2, 33.145, 1, 1, 2, 5, 0, 0, 1.5, -1.4579856475, 1.888076782, 1.616, -0.4117, -0.792, 0.758, 1.217, 1, 0, 1, -16.020515914919294, -22.658017800573237, -60.00905113893498, -74.94343038165636, -206.93920651682}},
    // Set 57: PH2 (ParaHydrogen), Leachman-JPCRD-2009 alpha0 (tools/twophase/helm_tier2.py emit 48).
    {57, 15.538, 2.01588,
     {2, 32.938, 1, 1, 2, 7, 0, 0, 1.5, -1.4485891134, 1.884521239, 4.30256, 13.0289, -47.7365, 50.0013, -18.6261, 0.993973, 0.536078, 1, 0, 1, -15.14967514724634, -25.092598214827856, -29.473556378650795, -35.40591414172081, -40.72499848199648, -163.79257999878558, -309.2173173841763}},
    // Set 58: OH2 (OrthoHydrogen), Leachman-JPCRD-2009 alpha0 (tools/twophase/helm_tier2.py emit 49).
    {58, 15.4445403136998, 2.01594,
     {2, 33.22, 1, 1, 2, 4, 0, 0, 1.5, -1.4675442336, 1.8845068862, 2.54151, -2.3661, 1.00365, 1.22447, 1, 0, 1, -25.76760987357014, -43.467790487658036, -66.04455147501506, -209.75316074653824}},
    // Set 70: R227EA (R227EA), Lemmon-JCED-2016-365227 alpha0 (tools/twophase/helm_tier2.py emit 55).
    {70, 3.495, 170.02886,
     {2, 374.9, 1, 1, 2, 2, 0, 0, 3, -15.8291124137, 11.0879509962, 11.43, 12.83, 1, 0, 1, -1.07495332088557, -3.809015737530008}},
    // Set 71: R601A (Isopentane), Lemmon-JCED-2006 alpha0 (tools/twophase/helm_tier2.py emit 56).
    {71, 3.271, 72.14878,
     {2, 460.35, 1, 1, 2, 4, 0, 0, 3, 2.5822330405, 1.1609103419, 7.4056, 9.5772, 15.765, 12.119, 1, 0, 1, -0.9601390246551537, -2.409036602584989, -4.494406429890301, -9.108287172803301}},
    // Set 72: C2H6 (Ethane), Buecker-JPCRD-2006 alpha0 (tools/twophase/helm_tier2.py emit 57).
    {72, 6.856886685, 30.06904,
     {2, 305.322, 1, 1, 2, 4, 0, 0, 3.003039265, 9.212802589, -4.68224855, 1.117433359, 3.467773215, 6.94194464, 5.970850948, 1, 0, 1, -1.409105233, -4.009917071, -6.596709834, -13.97981027}},
    // Set 73: R601 (n-Pentane), Thol-FPE-2019-alkanes-pentane alpha0 (tools/twophase/helm_tier2.py emit 58).
    {73, 3.21, 72.14878,
     {2, 469.7, 1, 1, 2, 3, 0, 0, 3, 8.509252832282648, 0.06430584062033375, 6.618, 15.97, 15.29, 1, 0, 1, -0.3278688524590164, -2.8188205237385566, -5.607834788162657}},
    // Set 59: C4H10 (n-Butane), Buecker-JPCRD-2006B alpha0 (tools/twophase/helm_tier2.py emit 50).
    {59, 3.92276961298781, 58.1222,
     {2, 425.125, 1, 1, 2, 4, 0, 0, 3.24680487, 12.54882924, -5.46976878, 5.54913289, 11.4648996, 7.59987584, 9.66033239, 1, 0, 1, -0.774840445, -3.340602552, -4.970513096, -9.975553778}},
    // Set 31: R404A pseudo-pure (R404A), Lemmon-IJT-2003 alpha0 (tools/twophase/helm_tier2.py emit 31).
    {31, 4.94, 97.6038,
     {2, 345.27, 1, 1, 3, 3, 0, 0, -1, 7.00407, 7.98695, -18.8664, 0.63078, 3.5979, 5.0335, 1, 0, 1, -0.3, -1.19617, -2.32861, -5.00188}},
    // Set 32: R407C pseudo-pure (R407C), Lemmon-IJT-2003 alpha0 (tools/twophase/helm_tier2.py emit 32).
    {32, 5.26000004640177, 86.2036,
     {2, 359.345, 1, 1, 3, 3, 0, 0, -1, 2.13194, 8.05008, -14.3914, 1.4245, 3.9419, 3.1209, 1, 0, 1, -0.4, -2.40437, -5.25122, -13.3632}},
    // Set 34: R507A pseudo-pure (R507A), Lemmon-IJT-2003 alpha0 (tools/twophase/helm_tier2.py emit 34).
    {34, 4.96402965025005, 98.8592,
     {2, 343.765, 1, 1, 3, 3, 0, 0, -1, 9.93541, 7.9985, -21.6054, 0.95006, 4.1887, 5.5184, 1, 0, 1, -0.25, -1.05886, -2.37081, -5.14305}},
    // Set 19: R143A (R143a), LemmonJacobsen-JPCRD-2000 cp0/R = 1.0578 T^0.33 + two
    // Planck-Einstein terms (1791 K, 823 K) as form 1 (tools/twophase/helm_tier2.py emit 20).
    {19, 0, 0,
     {1, 1, 8.314472, 1, 2, 0, 0, 0, 1.0578, 4.4402, 3.7515, 0.33, 1791, 823}},
    // Set 27: C7H16 (n-Heptane), Jaeschke & Schley (1995) cp0/R = 4 + two sinh
    // terms B ((C/T)/sinh(C/T))^2 and one cosh term D ((E/T)/cosh(E/T))^2 as
    // form 1: (B C^2, C) and (D E^2, E) with exponents (-2, -1, -2)
    // (tools/twophase/helm_tier2.py emit 27).
    {27, 0, 0,
     {1, 1, 8.31451, 1, 0, 1, 2, 0, 4, 21305786.1728764, 836.195, 395714.604837959, 169.789, 134989910.613591, 1760.46, 0, -2, -1, -2, -2, -1, -2, -2, -1, -2}},
    // Set 9: NH3 (Ammonia), TillnerRoth-DKV-1993 alpha0 (tools/twophase/helm_tier2.py emit 10).
    {9, 13.2117771543124, 17.03026,
     {2, 405.4, 1, 1, 5, 0, 0, 0, -1, -15.81502, 4.255726, 11.47434, -1.296211, 0.5706757, 1, 0, 1, 0.3333333333333333, -1.5, -1.75}},
    // Set 23: R245FA (R245fa), Lemmon-JCED-2006 alpha0 (tools/twophase/helm_tier2.py emit 23).
    {23, 3.85, 134.04794,
     {2, 427.16, 1, 1, 2, 3, 0, 0, 3, -13.4283638514, 9.87236538, 5.5728, 10.385, 12.554, 1, 0, 1, -0.5197115834815994, -2.364453600524394, -5.735555763648281}},
    // Set 46: R1234YF (R1234yf), Richter-JCED-2011 alpha0 (tools/twophase/helm_tier2.py emit 42).
    {46, 4.17, 114.0415928,
     {2, 367.85, 1, 1, 2, 4, 0, 0, 4.944, -12.837928, 8.042605, 7.549, 1.537, 2.03, 7.455, 1, 0, 1, -1.951882560826424, -2.384123963572108, -12.13809976892755, -4.770966426532554}},
    // Set 16: R123 (R123), Younglove-JPCRD-1994 alpha0 (tools/twophase/helm_tier2.py emit 18).
    {16, 0, 0,
     {1, 1, 8.31451, 4, 0, 0, 0, 0, 2.046009, 0.04866685127621383, -5.586658475955018e-05, 2.823486262027407e-08, 0, 1, 2, 3}},
    // Set 20: R152A (R152A), Outcalt-JPCRD-1996-R152A alpha0 (tools/twophase/helm_tier2.py emit 21).
    {20, 0, 0,
     {1, 1, 8.314471, 4, 0, 0, 0, 0, 3.354951, 0.0109864910678, 2.50161504325e-05, -2.78744429549e-08, 0, 1, 2, 3}},
    // Set 25: C3H8 (n-Propane), Lemmon-JCED-2009 alpha0 (tools/twophase/helm_tier2.py emit 24).
    {25, 5, 44.09562,
     {2, 369.89, 1, 1, 2, 4, 0, 0, 3, -4.970583, 4.29352, 3.043, 5.874, 9.337, 7.922, 1, 0, 1, -1.062478, -3.344237, -5.363757, -11.762957}},
    // Set 26: C4H10 (IsoButane), Buecker-JPCRD-2006B alpha0 (tools/twophase/helm_tier2.py emit 26).
    {26, 3.87975678828399, 58.1222,
     {2, 407.81, 1, 1, 2, 4, 0, 0, 3.05956619, 11.60865546, -5.29450411, 4.94641014, 4.09475197, 15.6632824, 9.73918122, 1, 0, 1, -0.951277902, -2.387895885, -4.346904269, -10.36885864}},
    // Set 8: CH4 (Methane), Setzmann-JPCRD-1991 alpha0 (tools/twophase/helm_tier2.py emit 9).
    {8, 10.139128, 16.0428,
     {2, 190.564, 1, 1, 2, 5, 0, 0, 3.0016, 9.91243972, -6.33270087, 0.008449, 4.6942, 3.4865, 1.6572, 1.4115, 1, 0, 1, -3.4004324006632944, -10.269515753237759, -20.439327470036314, -29.937448836086567, -79.1335194475347}},
    // Set 14: R22 (R22), Kamei-IJT-1995 alpha0 (tools/twophase/helm_tier2.py emit 16).
    {14, 0, 0,
     {1, 1, 8.31451, 2, 9, 0, 0, 0, 4.00526140446, 0.000120662553, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 4352.3095, 1935.1591, 1887.67936, 1694.88284, 1605.67848, 1162.53424, 857.51288, 605.72638, 530.90982}},
    // Set 13: C2H4 (Ethylene), Smukala-JPCRD-2000 alpha0 (tools/twophase/helm_tier2.py emit 15).
    {13, 7.63676598074554, 28.05376,
     {2, 282.35, 1, 1, 2, 4, 0, 0, 3, 8.68815523, -4.47960564, 2.49395851, 3.0027152, 2.5126584, 3.99064217, 1, 0, 1, -4.43266896, -5.74840149, -7.8027825, -15.5851154}},
    // Set 38: R1233ZD (R1233zd(E)), Akasaka-JPCRD-2022-R1233zdE alpha0 (tools/twophase/helm_tier2.py emit 38).
    {38, 3.704, 130.4962,
     {2, 438.86, 1, 1, 2, 2, 0, 0, 3, -17.291229931888, 10.404947446884, 13.7, 7.0974, 1, 0, 1, -1.7340381898555348, -6.539670965683817}},
    // Set 45: C5H10 (Cyclopentane), Gedanitz-JCED-2015 alpha0 (tools/twophase/helm_tier2.py emit 41).
    {45, 3.92, 70.1329,
     {2, 511.72, 1, 1, 2, 4, 0, 0, 3, -0.3946233253, 2.4918910143, 1.34, 13.4, 17.4, 6.65, 1, 0, 1, -0.4494645509262878, -2.3059485656218244, -4.299226139294927, -10.161807238333463}},
    // Set 61: R1336MZZ (R1336mzz(E)), Akasaka-IJT-2023 alpha0 (tools/twophase/helm_tier2.py emit 52).
    {61, 3.129, 164.0491,
     {2, 403.53, 1, 1, 2, 2, 0, 0, 3, -17.583859885194016, 11.524417012948918, 15.891, 14.143, 1, 0, 1, -1.3629717740936238, -8.609025351275}},
    // Set 35: XE (Xenon), Lemmon-JCED-2006 alpha0 (tools/twophase/helm_tier2.py emit 35).
    {35, 8.4, 131.293,
     {2, 289.733, 1, 1, 2, 0, 0, 0, 1.5, -3.8227178129, 3.8416395351, 1, 0, 1}},
    // Set 22: R236FA (R236FA), Pan-FPE-2012 alpha0 (tools/twophase/helm_tier2.py emit 22).
    {22, 3.626, 152.0384,
     {2, 398.07, 1, 1, 2, 3, 0, 0, 9.175, -17.5983849, 8.87150449, 9.8782, 18.236, 49.934, 1, 0, 1, -2.416660386364208, -6.014017635089306, -13.03288366367724}},
    // Set 7: O2 (Oxygen), Schmidt-FPE-1985,Stewart-JPCRD-1991 alpha0 (tools/twophase/helm_tier2.py emit 8).
    {7, 13.63, 31.9988,
     {2, 154.581, 1, 1, 0, 5, 0, 0, 2.51808732, 1.02323928, 0.784357918, 0.00337183363, -0.0170864084, 0.0463751562, 1, -14.5316979447668, -72.8419165356674, -7.7710849975094, -0.446425786480874, -34.4677188658373}},
    // Set 30: R1234YF (R1234yf), Lemmon-IJT-2022 alpha0 (tools/twophase/helm_tier2.py emit 30).
    {30, 4.18, 114.0416,
     {2, 367.85, 1, 1, 2, 3, 0, 0, 3, -12.081525543189, 8.52896238365, 8.65, 9.75, 2.11, 1, 0, 1, -1.3918716868288703, -4.268044039690091, -12.233247247519369}},
    // Set 2: HE, Ortiz-Vega et al. (2019) alpha0 (tools/twophase/pr_tier2.py emit 2).
    {2, 17.3837, 4.002602,
     {2, 5.1953, 1, 1, 2, 0, 0, 0, 1.5, 0.1871304489697973, 0.4848903984696551, 1, 0, 1}},
    // Set 48: O2, Schmidt & Wagner (1985) alpha0 (tools/twophase/pr_tier2.py emit 4).
    {48, 13.63, 31.9988,
     {2, 154.581, 1, 1, 0, 5, 0, 0, 2.51808732, 1.02323928, 0.784357918, 0.00337183363, -0.0170864084, 0.0463751562, 1, -14.5316979447668, -72.8419165356674, -7.7710849975094, -0.446425786480874, -34.4677188658373}},
};

// Sets that are another set's record: the Peng-Robinson entries of H2, C2H6O
// and C8H18 take the ideal part of their fluid's published formulation
// (tools/twophase/pr_tier2.py emit ROW).
constexpr struct {
    int set, same;
} kSameSets[] = {
    {47, 56},
    {50, 12},
    {51, 28},
};
// clang-format on

// The record of a set, following kSameSets; null when the set is absent.
const Cp0Set* findSet(int set) {
    for (const auto& s : kSameSets)
        if (s.set == set) set = s.same;
    for (const Cp0Set& s : kCp0Sets)
        if (s.index == set) return &s;
    return nullptr;
}

double formOneCp0(const TPF_CP0_DATA* c, double T) {
    const double y = T / c->t_reduce, x = 1.0 / y;
    double cp = 0.0;
    for (int i = 0; i < c->n_power; ++i) cp += c->coef_power[i] * std::pow(y, c->exp_power[i]);
    for (int i = 0; i < c->n_planck; ++i) {
        const double u = c->exp_planck[i] * x, e = std::exp(-u);
        cp += c->coef_planck[i] * u * u * e / ((1.0 - e) * (1.0 - e));
    }
    for (int i = 0; i < c->n_cosh; ++i) {
        const double* a = c->coef_cosh + 2 * i;
        const double* e = c->exp_cosh + 3 * i;
        cp += a[0] * std::pow(y, e[0]) * std::pow(std::cosh(a[1] * std::pow(y, e[1])), e[2]);
    }
    for (int i = 0; i < c->n_sinh; ++i) {
        const double* a = c->coef_sinh + 2 * i;
        const double* e = c->exp_sinh + 3 * i;
        cp += a[0] * std::pow(y, e[0]) * std::pow(std::sinh(a[1] * std::pow(y, e[1])), e[2]);
    }
    return cp;
}

// Energy (S_u) and entropy (S_s) sums of form 1 at x = Tr/T.
void formOneSums(const TPF_CP0_DATA* c, double x, double* su, double* ss) {
    *su = *ss = 0.0;
    for (int i = 0; i < c->n_power; ++i) {
        const double a = c->coef_power[i], t = c->exp_power[i];
        *su += t == -1.0 ? -a * std::log(x) : a * std::pow(x, -(t + 1.0)) / (t + 1.0);
        *ss += t == 0.0 ? -a * std::log(x) : (a / t) * std::pow(x, -t);
    }
    for (int i = 0; i < c->n_planck; ++i) {
        const double a = c->coef_planck[i], th = c->exp_planck[i], e = std::exp(-th * x);
        *su += th * a / (1.0 - e);
        *ss -= a * (std::log(std::fabs(1.0 - e)) + th * x * e / (e - 1.0));
    }
    for (int i = 0; i < c->n_cosh; ++i) {
        const double a = c->coef_cosh[2 * i], b = c->coef_cosh[2 * i + 1];
        *su += -(a / b) * std::tanh(b * x);
        *ss += -(a / b) * x * std::tanh(b * x) + (a / (b * b)) * std::log(std::cosh(b * x));
    }
    for (int i = 0; i < c->n_sinh; ++i) {
        const double a = c->coef_sinh[2 * i], b = c->coef_sinh[2 * i + 1];
        *su += (a / b) / std::tanh(b * x);
        *ss += (a / b) * x / std::tanh(b * x) - (a / (b * b)) * std::log(std::sinh(b * x));
    }
}

// ln of a positive value; a value that is not positive is taken itself.
double logOrSelf(double v) { return v > 0.0 ? std::log(v) : v; }

// alpha0 without ln delta and without the factor F.
double alpha0Tau(const TPF_CP0_DATA* c, double tau) {
    double a = 0.0;
    for (int i = 0; i < c->n_log; ++i) a += c->coef_log[i] * c->exp_log[i] * std::log(tau);
    for (int i = 0; i < c->n_power; ++i) a += c->coef_power[i] * std::pow(tau, c->exp_power[i]);
    for (int i = 0; i < c->n_planck; ++i) a += c->coef_planck[i] * std::log(1.0 - std::exp(c->exp_planck[i] * tau));
    for (int i = 0; i < c->n_cosh; ++i) a += c->coef_cosh[i] * logOrSelf(std::cosh(c->exp_cosh[i] * tau));
    for (int i = 0; i < c->n_sinh; ++i) a += c->coef_sinh[i] * logOrSelf(std::sinh(c->exp_sinh[i] * tau));
    return a;
}

double alpha0TauTau(const TPF_CP0_DATA* c, double tau) {
    double a = 0.0;
    for (int i = 0; i < c->n_log; ++i) a -= c->coef_log[i] * c->exp_log[i] / (tau * tau);
    for (int i = 0; i < c->n_power; ++i) {
        const double t = c->exp_power[i];
        if (t != 0.0) a += t * (t - 1.0) * c->coef_power[i] * std::pow(tau, t - 2.0);
    }
    for (int i = 0; i < c->n_planck; ++i) {
        const double th = c->exp_planck[i], e = std::exp(th * tau);
        a -= c->coef_planck[i] * th * th * e / ((1.0 - e) * (1.0 - e));
    }
    for (int i = 0; i < c->n_cosh; ++i) {
        const double th = c->exp_cosh[i], ch = std::cosh(th * tau);
        a += c->coef_cosh[i] * th * th / (ch * ch);
    }
    for (int i = 0; i < c->n_sinh; ++i) {
        const double th = c->exp_sinh[i], sh = std::sinh(th * tau);
        a -= c->coef_sinh[i] * th * th / (sh * sh);
    }
    return a;
}

// Inverse reducing density (m3/kg) of a form-2 medium: its Helmholtz
// object's, else that of the formulation the set was published with.
double formTwoInvRhoRed(const TPF_MEDIA* m, const TPF_CP0_DATA* c) {
    if (m->eos_helmholtz && m->eos_helmholtz->inv_rho_red > 0.0) return m->eos_helmholtz->inv_rho_red;
    if (c->rho_red > 0.0 && c->molar_mass_g > 0.0) return 1.0 / (c->rho_red * c->molar_mass_g);
    return kNaN;
}

const TPF_CP0_DATA* cp0Of(const TPF_MEDIA* m) { return m ? static_cast<const TPF_CP0_DATA*>(m->cp0_data) : nullptr; }

// R sum x_i f_i / R_i over the constituents.
template <class F>
double mixSum(TPF_MEDIA* m, F f) {
    if (!m || !m->mole_fractions || m->n_constituents < 1) return kNaN;
    double sum = 0.0;
    for (int i = 0; i < m->n_constituents; ++i) {
        TPF_MEDIA* c = m->constituents[i];
        sum += m->mole_fractions[i] * f(c) / c->specific_gas_constant;
    }
    return m->specific_gas_constant * sum;
}
}  // namespace

const double* tpf_cp_info_record(int set) {
    const Cp0Set* s = findSet(set);
    return s ? s->q.data() : nullptr;
}

extern "C" {

void tpf_cp0_data_from_record(const double* q, double rhoRed, double molarMassG, TPF_CP0_DATA* c) {
    if (q[0] < 0.0) {
        for (int i = 0; i < 4; ++i) c->extra[i] = q[1 + i];
        return;
    }
    c->form = static_cast<int32_t>(q[0]);
    c->t_reduce = q[1];
    c->cp_scale = q[2];
    const bool one = c->form == 1;
    c->n_log = one ? 0 : static_cast<int32_t>(q[3]);
    int32_t* counts[] = {&c->n_power, &c->n_planck, &c->n_cosh, &c->n_sinh};
    for (int i = 0; i < 4; ++i) *counts[i] = static_cast<int32_t>(q[(one ? 3 : 4) + i]);
    const int w = one ? 2 : 1, v = one ? 3 : 1;
    double* coefs[] = {c->coef_log, c->coef_power, c->coef_planck, c->coef_cosh, c->coef_sinh};
    double* exps[] = {c->exp_log, c->exp_power, c->exp_planck, c->exp_cosh, c->exp_sinh};
    const int n[] = {c->n_log, c->n_power, c->n_planck, c->n_cosh, c->n_sinh};
    int pos = 8;
    for (int f = 0; f < 5; ++f)
        for (int i = 0; i < (f >= 3 ? w : 1) * n[f]; ++i) coefs[f][i] = q[pos++];
    for (int f = 0; f < 5; ++f)
        for (int i = 0; i < (f >= 3 ? v : 1) * n[f]; ++i) exps[f][i] = q[pos++];
    if (c->form == 2) {
        c->rho_red = rhoRed;
        c->molar_mass_g = molarMassG;
    }
}

TPF_CP0_DATA* init_cp_info_(int set) {
    if (set < 0 || set >= TPF_CP0_SETS) return nullptr;
    const Cp0Set* found = findSet(set);
    if (!found) return nullptr;
    void*& cached = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_CP0) + set];
    if (!cached) {
        auto* c = static_cast<TPF_CP0_DATA*>(std::calloc(1, sizeof(TPF_CP0_DATA)));
        tpf_cp0_data_from_record(found->q.data(), found->rho_red, found->molar_mass_g, c);
        cached = c;
    }
    return static_cast<TPF_CP0_DATA*>(cached);
}

double dAlpha0dTau_(const TPF_CP0_DATA* c, double tau) {
    if (!c) return kNaN;
    double a = 0.0;
    for (int i = 0; i < c->n_log; ++i) a += c->coef_log[i] * c->exp_log[i] / tau;
    for (int i = 0; i < c->n_power; ++i) {
        const double t = c->exp_power[i];
        if (t != 0.0) a += t * c->coef_power[i] * std::pow(tau, t - 1.0);
    }
    for (int i = 0; i < c->n_planck; ++i) {
        const double th = c->exp_planck[i], e = std::exp(th * tau);
        a -= c->coef_planck[i] * th * e / (1.0 - e);
    }
    for (int i = 0; i < c->n_cosh; ++i) a += c->coef_cosh[i] * c->exp_cosh[i] * std::tanh(c->exp_cosh[i] * tau);
    for (int i = 0; i < c->n_sinh; ++i) a += c->coef_sinh[i] * c->exp_sinh[i] / std::tanh(c->exp_sinh[i] * tau);
    return TPF_ALPHA0_FACTOR * a;
}

double ideal_u0_(TPF_MEDIA* m, double T) {
    const TPF_CP0_DATA* c = cp0Of(m);
    if (!c) return kNaN;
    const double R = m->specific_gas_constant;
    if (c->form == 1) {
        double su, ss;
        formOneSums(c, c->t_reduce / T, &su, &ss);
        return su * c->cp_scale * c->t_reduce / m->molar_mass - R * T;
    }
    if (c->form == 2) {
        const double tau = c->t_reduce / T;
        return R * T * (1.0 + tau * dAlpha0dTau_(c, tau)) - R * T;
    }
    return -R * T;
}

double ideal_s0_(TPF_MEDIA* m, double rho, double T) {
    const TPF_CP0_DATA* c = cp0Of(m);
    if (!c) return kNaN;
    const double R = m->specific_gas_constant;
    if (c->form == 1) {
        double su, ss;
        formOneSums(c, c->t_reduce / T, &su, &ss);
        return ss * c->cp_scale / m->molar_mass - R * std::log(rho * R * T);
    }
    if (c->form == 2) {
        const double tau = c->t_reduce / T, delta = rho * formTwoInvRhoRed(m, c);
        const double alpha0 = std::log(delta) + alpha0Tau(c, tau);
        return -R * (TPF_ALPHA0_FACTOR * alpha0 - tau * dAlpha0dTau_(c, tau));
    }
    return 0.0;
}

double ideal_cv0_(TPF_MEDIA* m, double T) {
    const TPF_CP0_DATA* c = cp0Of(m);
    if (!c) return kNaN;
    const double R = m->specific_gas_constant;
    if (c->form == 1) return formOneCp0(c, T) * c->cp_scale / m->molar_mass - R;
    if (c->form == 2) {
        const double tau = c->t_reduce / T;
        return -R * tau * tau * TPF_ALPHA0_FACTOR * alpha0TauTau(c, tau);
    }
    return 0.0;
}

double mix_ideal_u0_(TPF_MEDIA* m, double T) {
    return mixSum(m, [T](TPF_MEDIA* c) { return ideal_u0_(c, T); });
}
double mix_ideal_s0_(TPF_MEDIA* m, double T, double rho) {
    return mixSum(m, [T, rho](TPF_MEDIA* c) { return ideal_s0_(c, rho, T); });
}
double mix_ideal_cv0_(TPF_MEDIA* m, double T) {
    return mixSum(m, [T](TPF_MEDIA* c) { return ideal_cv0_(c, T); });
}

}  // extern "C"
