// Reduced residual Helmholtz energy: coefficient sets, memo blocks and the ten
// evaluation operations.
#include "twophase/tpf_eos_helm_resid_reduced.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runtime/messages.h"
#include "twophase/tpf_system.h"

namespace {

// Compiled-in slots that carry a formulation; every other slot is absent.
struct HelmSlot {
    // Slot number that tpf_helm_residual_slot matches and that init_helm_residual_ adds to the
    // first Helmholtz entry of the root's cache. The table below is not in index order, so the
    // lookup scans all of it.
    int index;
    // Flat record read by tpf_helm_data_from_slot and init_helm_residual_. v[0] to v[3] hold the
    // limits tMin, tMax, pMax (scaled by 1000 on output) and rhoMax, and v[4] the molar mass. v[5]
    // to v[7] hold critical T, p and rho, v[8] and v[9] the reducing T and rho, v[10] the gas
    // constant and v[11] the acentric factor. v[12] and v[13] give the power and Gaussian term
    // counts. The term arrays follow, then a final fast-path flag.
    double v[TPF_HELM_SLOT_SIZE];
};

// clang-format off
const HelmSlot kHelmSlots[] = {
    // Slot 3: R134A, Tillner-Roth & Baehr (1994), 21 power and exponential terms.
    {3, {169.85, 455.0, 70000.0, 15.5942, 102.032, 374.18, 4056.32, 4.97883, 374.18, 4.978830171, 8.314471, 0.32684,
         21, 0,
         // n
         0.05586817, 0.498223, 0.02458698, 0.0008570145, 0.0004788584, -1.800808, 0.2671641, -0.04781652,
         0.01423987, 0.3324062, -0.007485907, 0.0001017263, -0.5184567, -0.08692288, 0.2057144, -0.005000457,
         0.0004603262, -0.003497836, 0.006995038, -0.01452184, -0.0001285458,
         // t
         -0.5, 0, 0, 0, 1.5, 1.5, 2, 2, 1, 3, 5, 1, 5, 5, 6, 10, 10, 10, 18, 22, 50,
         // d
         2, 1, 3, 6, 6, 1, 1, 2, 5, 2, 2, 4, 1, 4, 1, 2, 4, 1, 5, 3, 10,
         // l
         0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4,
         // fast-path flag
         1.0}},
    // Slot 45: KR, Lemmon & Span (2006), 12 power and exponential terms
    // (tools/twophase/helm_tier2.py emit 45).
    {45, {115.77, 750, 200000, 29.1973224067823, 83.798, 209.48, 5525, 10.85, 209.48, 10.85, 8.314472, -0.00089, 12, 0, 0.83561, -2.3725, 0.54567, 0.014361, 0.066502, 0.0001931, 0.16818, -0.033133, -0.15008, -0.022897, -0.021454, 0.0069397, 0.25, 1.125, 1.5, 1.375, 0.25, 0.875, 0.625, 1.75, 3.625, 3.625, 14.5, 12, 1, 1, 1, 2, 3, 7, 2, 5, 1, 4, 3, 4, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 1}},
    // Slot 43: R236EA, Rui et al. (2013), 10 power and exponential terms and
    // 5 Gaussian bells.
    {43, {170.0, 412.0, 6000.0, 10.4468821607067, 152.0384, 412.44, 3415.7007078681667, 3.71616644216198, 412.44,
          3.71616644216198, 8.314472, 0.3682166321629954, 10, 5,
          // n
          0.051074, 2.5584, -2.918, -0.71485, 0.15534, -1.5894, -0.784, 0.85767, -0.67235, -0.017953,
          1.3165, -0.42023, -0.28053, -1.4134, -6.2617e-06,
          // t
          1, 0.264, 0.5638, 1.306, 0.2062, 2.207, 2.283, 1.373, 2.33, 0.6376, 1.08, 1.67, 3.502, 4.357, 0.6945,
          // d
          4, 1, 1, 2, 3, 1, 3, 2, 2, 7, 1, 1, 3, 3, 2,
          // l, then the Gaussian exponents p of (delta - epsilon)
          0, 0, 0, 0, 0, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2,
          // q, eta, beta, gamma, epsilon
          2, 2, 2, 2, 2,
          1.019, 1.341, 1.034, 5.264, 24.44,
          1.3, 2.479, 1.068, 79.85, 49.06,
          1.13, 0.6691, 0.465, 1.28, 0.8781,
          0.7119, 0.9102, 0.678, 0.7091, 1.727,
          // fast-path flag
          1.0}},
    // Slot 17: R32, Tillner-Roth & Yokozeki (1997), 19 power and exponential terms.
    {17, {136.34, 435, 70000, 27.473344990002282, 52.024, 351.255, 5782, 8.1500846, 351.255, 8.1500846, 8.314471, 0.2769,
          19, 0,
          // n
          1.046634, -0.5451165, -0.002448595, -0.04877002, 0.03520158, 0.00162275, 2.377225e-05, 0.029149, 0.003386203, -0.004202444, 0.0004782025, -0.005504323, -0.02418396, 0.4209034, -0.4616537, -1.200513, -2.59155, -1.400145, 0.8263017,
          // t
          0.25, 1, -0.25, -1, 2, 2, 0.75, 0.25, 18, 26, -1, 25, 1.75, 4, 5, 1, 1.5, 1, 0.5,
          // d
          1, 2, 5, 1, 1, 3, 8, 4, 4, 4, 8, 3, 5, 1, 1, 3, 1, 2, 3,
          // l
          0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 1, 4, 1, 2, 2, 1, 1, 1, 1,
          // fast-path flag
          1.0}},
    // Slot 33: R410A pseudo-pure, Lemmon (2003), 21 power and exponential terms.
    {33, {200, 500, 50000, 19.509728512139024, 72.5854, 344.494, 4901.2, 6.324, 344.494, 6.324, 8.314472, 0.296,
          21, 0,
          // n
          0.987252, -1.03017, 1.17666, -0.138991, 0.00302373, -2.53639, -1.9668, -0.83048, 0.172477, -0.261116, -0.0745473, 0.679757, -0.652431, 0.0553849, -0.071097, -0.000875332, 0.020076, -0.0139761, -0.018511, 0.0171939, -0.00482049,
          // t
          0.44, 1.2, 2.97, 2.95, 0.2, 1.93, 1.78, 3, 0.2, 0.74, 3, 2.1, 4.3, 0.25, 7, 4.7, 13, 16, 25, 17, 7.4,
          // d
          1, 1, 1, 2, 5, 1, 2, 3, 5, 5, 5, 1, 1, 4, 4, 9, 2, 2, 4, 5, 6,
          // l
          0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3,
          // fast-path flag
          1.0}},
    // Slot 40: R125, Lemmon & Jacobsen (2005), 15 power and exponential terms
    // and 3 terms n d^d t^t exp(-d^p - t^q).
    {40, {172.52, 500, 60000, 14.086490950190262, 120.0214, 339.173, 3617.7, 4.779, 339.173, 4.779, 8.314472, 0.3052,
          15, 3,
          // n
          5.28076, -8.67658, 0.7501127, 0.7590023, 0.01451899, 4.777189, -3.330988, 3.775673, -2.290919, 0.8888268, -0.6234864, -0.04127263, -0.08455389, -0.1308752, 0.008344962, -1.532005, -0.05883649, 0.02296658,
          // t
          0.669, 1.05, 2.75, 0.956, 1, 2, 2.75, 2.38, 3.37, 3.47, 2.63, 3.45, 0.72, 4.23, 0.2, 4.5, 29, 24,
          // d
          1, 1, 1, 2, 4, 1, 1, 2, 2, 3, 4, 5, 1, 5, 1, 2, 3, 5,
          // l, then the exponents p
          0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 2, 3, 3,
          // q, eta, beta, gamma, epsilon
          1.7, 7, 6,
          1, 1, 1,
          1, 1, 1,
          0, 0, 0,
          0, 0, 0,
          // fast-path flag
          1.0}},
    // Slot 44: N2, Span et al. (2000), 32 power and exponential terms and
    // 4 Gaussian bells; evaluated through the general term formula.
    {44, {63.151, 2000.0, 2200000.0, 30.957310274698088, 28.01348, 126.192, 3395.8, 11.183901464580623,
          126.192, 11.183901464580623, 8.31451, 0.0372, 32, 4,
          // n
          0.924803575275, -0.492448489428, 0.661883336938, -1.92902649201, -0.0622469309629, 0.349943957581,
          0.564857472498, -1.61720005987, -0.481395031883, 0.421150636384, -0.0161962230825, 0.172100994165,
          0.00735448924933, 0.0168077305479, -0.00107626664179, -0.0137318088513, 0.000635466899859,
          0.00304432279419, -0.0435762336045, -0.0723174889316, 0.0389644315272, -0.021220136391,
          0.00408822981509, -5.51990017984e-05, -0.0462016716479, -0.00300311716011, 0.0368825891208,
          -0.0025585684622, 0.00896915264558, -0.0044151337035, 0.00133722924858, 0.000264832491957,
          19.6688194015, -20.911560073, 0.0167788306989, 2627.67566274,
          // t
          0.25, 0.875, 0.5, 0.875, 0.375, 0.75, 0.5, 0.75, 2, 1.25, 3.5, 1, 0.5, 3, 0, 2.75, 0.75, 2.5, 4, 6,
          6, 3, 3, 6, 16, 11, 15, 12, 12, 7, 4, 16, 0, 1, 2, 3,
          // d
          1, 1, 2, 2, 3, 3, 1, 1, 1, 3, 3, 4, 6, 6, 7, 7, 8, 8, 1, 2, 3, 4, 5, 8, 4, 5, 5, 8, 3, 5, 6, 9, 1, 1,
          3, 2,
          // l, then the Gaussian exponents p of (delta - epsilon)
          0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 2, 2,
          2, 2,
          // q, eta, beta, gamma, epsilon
          2, 2, 2, 2, 20, 20, 15, 25, 325, 325, 300, 275, 1.16, 1.16, 1.13, 1.25, 1, 1, 1, 1,
          // fast-path flag
          0}},
    // Slot 46: AIR pseudo-pure, Lemmon et al. (2000), 19 power and exponential
    // terms; critical entries at the reducing state (the maxcondentherm).
    {46, {59.75, 2000, 2000000, 33.06664172799635, 28.96546, 132.6312, 3785.02, 10.4477, 132.6312, 10.4477,
          8.31451, 0.0335, 19, 0,
          // n
          0.118160747229, 0.713116392079, -1.61824192067, 0.0714140178971, -0.0865421396646, 0.134211176704,
          0.0112626704218, -0.0420533228842, 0.0349008431982, 0.000164957183186, -0.101365037912,
          -0.17381369097, -0.0472103183731, -0.0122523554253, -0.146629609713, -0.0316055879821,
          0.000233594806142, 0.0148287891978, -0.00938782884667,
          // t
          0, 0.33, 1.01, 0, 0, 0.15, 0, 0.2, 0.35, 1.35, 1.6, 0.8, 0.95, 1.25, 3.6, 6, 3.25, 3.5, 15,
          // d
          1, 1, 1, 2, 3, 3, 4, 4, 4, 6, 1, 3, 5, 6, 1, 3, 11, 1, 3,
          // l
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3,
          // fast-path flag
          1}},
    // Slot 29: C12H26, Lemmon & Huber (2004), 12 power and exponential terms.
    {29, {263.6, 700, 200000, 4.529146373639824, 170.33484, 658.1, 1817, 1.33, 658.1, 1.33, 8.314472,
          0.574182221240689, 12, 0,
          // n
          1.38031, -2.85352, 0.288897, -0.165993, 0.0923993, 0.000282772, 0.956627, 0.0353076, -0.445008,
          -0.118911, -0.0366475, 0.0184223,
          // t
          0.32, 1.23, 1.5, 1.4, 0.07, 0.8, 2.16, 1.1, 4.1, 5.6, 14.5, 12,
          // d
          1, 1, 1, 2, 3, 7, 2, 5, 1, 4, 3, 4,
          // l
          0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3,
          // fast-path flag
          1}},
    // Slot 14: C2H6O (Ethanol), Schroeder-JPCRD-2014, 16 power and exponential terms and 9 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 14).
    {14, {159, 650, 280000, 19.7291125793159, 46.06844, 514.71, 6268, 5.93, 514.71, 5.93, 8.314472, 0.644, 16, 9, 0.058200796, 0.94391227, -0.80941908, 0.55359038, -1.4269032, 0.13448717, 0.42671978, -1.1700261, -0.92405872, 0.34891808, -0.9132772, 0.022629481, -0.15513423, 0.21055146, -0.2199769, -0.0065857238, 0.75564749, 0.1069411, -0.069533844, -0.24947395, 0.027177891, -0.0009053953, -0.12310953, -0.08977971, -0.39512601, 1, 1.04, 2.72, 1.174, 1.329, 0.195, 2.43, 1.274, 4.16, 3.3, 4.177, 2.5, 0.81, 2.02, 1.606, 0.86, 2.5, 3.72, 1.19, 3.25, 3, 2, 2, 1, 1, 4, 1, 1, 2, 2, 3, 1, 1, 1, 3, 3, 2, 2, 6, 6, 8, 1, 1, 2, 3, 3, 2, 2, 2, 1, 0, 0, 0, 0, 0, 0, 1, 1, 2, 1, 2, 1, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1.075, 0.463, 0.876, 1.108, 0.741, 4.032, 2.453, 2.3, 3.143, 1.207, 0.0895, 0.581, 0.947, 2.356, 27.01, 4.542, 1.287, 3.09, 1.194, 1.986, 1.583, 0.756, 0.495, 1.002, 1.077, 1.493, 1.542, 0.779, 0.805, 1.869, 0.694, 1.312, 2.054, 0.441, 0.793, 0.313, 1}},
    // Slot 28: C8H18 (n-Octane), Beckmueller-IJT-2019-octane, 10 power and exponential terms and 4 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 28).
    {28, {216.37, 730, 1000000, 6.68231666199393, 114.229, 568.74, 2483.59119967769, 2.031, 568.74, 2.031, 8.3144598, 0.39752829818330415, 10, 4, 0.042240369, 1.4800888, -2.0975357, -0.72303256, 0.26084383, -1.6713762, -1.3023632, 0.67710461, -1.1644509, -0.030939987, 3.1437871, -0.011637891, -0.95649696, -0.36897912, 1, 0.243, 0.856, 1.07, 0.52, 2.3, 2.55, 1.075, 2.24, 0.951, 0.59, 0.917, 1.05, 1.634, 4, 1, 1, 2, 3, 1, 3, 2, 2, 7, 1, 1, 3, 2, 0, 0, 0, 0, 0, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0.985, 13.6, 1.03, 1.084, 1.52, 998, 1.57, 1.44, 1.448, 1.08, 1.185, 1.3, 0.989, 0.986, 0.532, 1.16, 1}},
    // Slot 36: R1234ZE (R1234ze(E)), Thol-IJT-2016-R1234zeE, 10 power and exponential terms and 6 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 36).
    {36, {168.62, 420, 15000, 13.2558957892469, 114.0415928, 382.513, 3634.87033277965, 4.29, 382.513, 4.29, 8.314472, 0.3131224184598984, 10, 6, 0.03982797, 1.812227, -2.537512, -0.5333254, 0.1677031, -1.323801, -0.6694654, 0.8072718, -0.7740229, -0.01843846, 1.407916, -0.4237082, -0.2270068, -0.805213, 0.00994318, -0.008798793, 1, 0.223, 0.755, 1.24, 0.44, 2, 2.2, 1.2, 1.5, 0.9, 1.33, 1.75, 2.11, 1, 1.5, 1, 4, 1, 1, 2, 3, 1, 3, 2, 2, 7, 1, 1, 3, 3, 2, 1, 0, 0, 0, 0, 0, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1.61, 1.24, 9.34, 5.78, 3.08, 1.21, 1.37, 0.98, 171, 47.4, 15.4, 0.943, 0.642, 0.59, 1.2, 1.33, 0.64, 0.728, 0.87, 0.855, 0.79, 1.3, 0.71, 1}},
    // Slot 39: NOVEC649 (Novec649), McLinden-JCED-2015-Novec649, 10 power and exponential terms and 7 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 39).
    {39, {165, 500, 50000, 6.23403057076539, 316.0438, 441.81, 1869.02658306406, 1.92, 441.81, 1.92, 8.3144621, 0.4710235935799747, 10, 7, 0.05623648, 2.973616, -6.12697, 3.44024, 1.451737, -2.837857, 0.2077767, 2.168307, -2.124648, -1.296704, -1.010569, 2.701505, 0.8167202, -1.814579, 0.2075389, -1.009347, -0.04848043, 1, 0.25, 0.793, 1.16, 0.75, 1.09, 0.75, 1.3, 2.25, 1.9, 0.88, 1.63, 1.3, 2, 1.15, 1.66, 1.5, 4, 1, 1, 1, 2, 2, 3, 2, 1, 2, 1, 1, 2, 2, 3, 3, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0.32, 1.32, 1.35, 1.48, 0.51, 1.3, 5.15, 0.12, 0.83, 0.19, 0.95, 0.1, 0.11, 65, 1.1, 1.04, 1.15, 0.9, 0.8, 1.2, 1.19, 1.16, 0.793, 1.13, 0.527, 1.19, 0.83, 0.82, 1}},
    // Slot 47: H2 (Hydrogen), Leachman-JPCRD-2009, 9 power and exponential terms and 5 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 47).
    {47, {13.957, 1000, 2000000, 38.1985416103163, 2.01588, 33.145, 1296.4, 15.508, 33.145, 15.508, 8.314472, -0.219, 9, 5, -6.93643, 0.01, 2.1101, 4.52059, 0.732564, -1.34086, 0.130985, -0.777414, 0.351944, -0.0211716, 0.0226312, 0.032187, -0.0231752, 0.0557346, 0.6844, 1, 0.989, 0.489, 0.803, 1.1444, 1.409, 1.754, 1.311, 4.187, 5.646, 0.791, 7.249, 2.986, 1, 4, 1, 1, 2, 2, 3, 1, 3, 2, 1, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1.685, 0.489, 0.103, 2.506, 1.607, 0.171, 0.2245, 0.1304, 0.2785, 0.3967, 0.7164, 1.3444, 1.4517, 0.7204, 1.5445, 1.506, 0.156, 1.736, 0.67, 1.662, 1}},
    // Slot 48: PH2 (ParaHydrogen), Leachman-JPCRD-2009, 9 power and exponential terms and 5 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 48).
    {48, {13.8033, 1000, 2000000, 38.1853469082216, 2.01588, 32.938, 1285.8, 15.538, 32.938, 15.538, 8.314472, -0.219, 9, 5, -7.33375, 0.01, 2.60375, 4.66279, 0.68239, -1.47078, 0.135801, -1.05327, 0.328239, -0.0577833, 0.0449743, 0.0703464, -0.0401766, 0.11951, 0.6855, 1, 1, 0.489, 0.774, 1.133, 1.386, 1.619, 1.162, 3.96, 5.276, 0.99, 6.791, 3.19, 1, 4, 1, 1, 2, 2, 3, 1, 3, 2, 1, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1.7437, 0.5516, 0.0634, 2.1341, 1.777, 0.194, 0.2019, 0.0301, 0.2383, 0.3253, 0.8048, 1.5248, 0.6648, 0.6832, 1.493, 1.5487, 0.1785, 1.28, 0.6319, 1.7104, 1}},
    // Slot 49: OH2 (OrthoHydrogen), Leachman-JPCRD-2009, 9 power and exponential terms and 5 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 49).
    {49, {14.008, 1000, 2000000, 38.1991847007194, 2.01594, 33.22, 1309.82687374745, 15.4445403136998, 33.22, 15.4445403136998, 8.314472, -0.21859198995573192, 9, 5, -6.83148, 0.01, 2.11505, 4.38353, 0.211292, -1.00939, 0.142086, -0.87696, 0.804927, -0.710775, 0.0639688, 0.0710858, -0.087654, 0.647088, 0.7333, 1, 1.1372, 0.5136, 0.5638, 1.6248, 1.829, 2.404, 2.105, 4.1, 7.658, 1.259, 7.589, 3.946, 1, 4, 1, 1, 2, 2, 3, 1, 3, 2, 1, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1.169, 0.894, 0.04, 2.072, 1.306, 0.4555, 0.4046, 0.0869, 0.4415, 0.5743, 1.5444, 0.6627, 0.763, 0.6587, 1.4327, 0.6366, 0.3876, 0.9437, 0.3976, 0.9626, 1}},
    // Slot 55: R227EA (R227EA), Lemmon-JCED-2016-365227, 11 power and exponential terms and 7 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 55).
    {55, {146.35, 475, 60000, 11.0467058998001, 170.02886, 374.9, 2925.24223411597, 3.495, 374.9, 3.495, 8.3144621, 0.3576412419532815, 11, 7, 2.024341, -2.60593, 0.4957216, -0.824082, 0.06543703, -1.02461, 0.6247065, 0.2997521, -0.353917, -1.232043, -0.8824483, 0.1349661, -0.2662928, 0.1764733, 0.01536163, -0.004667185, -11.70854, 0.9114512, 0.34, 0.77, 0.36, 0.9, 1, 2.82, 2.1, 0.9, 1.13, 3.8, 2.75, 1.5, 2.5, 2.5, 5.4, 4, 1, 3.5, 1, 1, 2, 2, 4, 1, 3, 6, 6, 2, 3, 1, 2, 1, 1, 4, 2, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0.83, 2.19, 2.44, 3.65, 8.88, 8.23, 2.01, 1.72, 5.2, 2.31, 1.02, 5.63, 50.9, 1.56, 0.414, 1.051, 1.226, 1.7, 0.904, 1.42, 0.926, 1.13, 0.71, 1.2, 1.7, 0.546, 0.896, 0.747, 0}},
    // Slot 56: R601A (Isopentane), Lemmon-JCED-2006, 12 power and exponential terms
    // (tools/twophase/helm_tier2.py emit 56).
    {56, {112.65, 500, 1000000, 10.9358893141883, 72.14878, 460.35, 3378, 3.271, 460.35, 3.271, 8.314472, 0.2274, 12, 0, 1.0963, -3.0402, 1.0317, -0.1541, 0.11535, 0.00029809, 0.39571, -0.045881, -0.35804, -0.10107, -0.035484, 0.018156, 0.25, 1.125, 1.5, 1.375, 0.25, 0.875, 0.625, 1.75, 3.625, 3.625, 14.5, 12, 1, 1, 1, 2, 3, 7, 2, 5, 1, 4, 3, 4, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 0}},
    // Slot 57: C2H6 (Ethane), Buecker-JPCRD-2006, 39 power and exponential terms and 5 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 57).
    {57, {90.368, 675, 900000, 21.6677845593937, 30.06904, 305.322, 4872.2, 6.856886685, 305.322, 6.856886685, 8.314472, 0.099, 39, 5, 0.83440745735241, -1.4287360607171, 0.34430242210927, -0.42096677920265, 0.012094500886549, -0.57976201597341, -0.033127037870838, -0.1175165489413, -0.11160957833067, 0.062181592654406, 0.098481795434443, -0.098268582682358, -0.00023977831007049, 0.00069885663328821, 1.9665987803305e-05, -0.014586152207928, 0.046354100536781, 0.0060764622180645, -0.0026447330147828, -0.042931872689904, 0.0029987786517263, 0.005291933517501, -0.0010383897798198, -0.054260348214694, -0.21959362918493, 0.35362456650354, -0.12477390173714, 0.18425693591517, -0.16192256436754, -0.082770876149064, 0.050160758096437, 0.0093614326336655, -0.00027839186242864, 2.3560274071481e-05, 0.0039238329738527, -0.00076488325813618, -0.004994430444073, 0.0018593386407186, -0.00061404353331199, -0.0023312179367924, 0.002930104790876, -0.00026912472842883, 184.13834111814, -10.397127984854, 0.25, 1, 0.25, 0.75, 0.75, 2, 4.25, 0.75, 2.25, 3, 1, 1.25, 2.75, 1, 2, 2.5, 5.5, 7, 0.5, 5.5, 2.5, 4, 2, 10, 16, 18, 20, 14, 18, 12, 19, 7, 15, 9, 26, 28, 28, 22, 13, 0, 3, 3, 0, 3, 1, 1, 2, 2, 4, 1, 1, 2, 2, 3, 6, 6, 7, 9, 10, 2, 4, 4, 5, 5, 6, 8, 9, 2, 3, 3, 3, 4, 4, 5, 5, 6, 11, 14, 3, 3, 4, 8, 10, 1, 1, 3, 3, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 15, 15, 15, 20, 20, 150, 150, 150, 275, 400, 1.05, 1.05, 1.05, 1.22, 1.16, 1, 1, 1, 1, 1, 0}},
    // Slot 58: R601 (n-Pentane), Thol-FPE-2019-alkanes-pentane, 11 power and exponential terms and 5 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 58).
    {58, {143.47, 650, 780000, 10.5843566277826, 72.14878, 469.7, 3367.51899038912, 3.21, 469.7, 3.21, 8.3144598, 0.251031912680427, 11, 5, 0.042952795, 2.4923999, -2.603872, -0.83829913, 0.19223378, -3.0778196, -0.000324816, -1.6781976, 0.6416425, -1.7300934, -0.017585046, 4.5708883, -0.0758188, -0.62122633, -0.42413043, -2.0418443, 1, 0.367, 0.704, 1.04, 0.494, 1.34, 0.688, 1.688, 0.88, 1.357, 1.021, 0.979, 2.966, 1.35, 0.664, 0.937, 4, 1, 1, 2, 3, 1, 1, 3, 2, 2, 7, 1, 1, 3, 2, 2, 0, 0, 0, 0, 0, 2, 3, 2, 1, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1.01, 4.77, 1.13, 1.08, 1.12, 0.583, 31.6, 0.52, 0.654, 0.75, 1.06, 1.37, 1.09, 1.19, 0.83, 0.927, 0.968, 0.735, 1.196, 0.617, 0}},
    // Slot 50: C4H10 (n-Butane), Buecker-JPCRD-2006B, 23 power and exponential terms and 2 Gaussian terms
    // (tools/twophase/helm_tier2.py emit 50).
    {50, {134.895, 575, 12000, 12.6450621332751, 58.1222, 425.125, 3796, 3.92276961298781, 425.125, 3.92276961298781, 8.314472, 0.200810094644, 23, 2, 2.5536998241635, -4.4585951806696, 0.82425886369063, 0.11215007011442, -0.035910933680333, 0.016790508518103, 0.032734072508724, 0.95571232982005, -1.0003385753419, 0.085581548803855, -0.025147918369616, -0.0015202958578918, 0.004706068232642, -0.097845414174006, -0.04831790415876, 0.17841271865468, 0.018173836739334, -0.11399068074953, 0.019329896666669, 0.001157587740101, 0.00015253808698116, -0.043688558458471, -0.0082403190629989, -0.028390056949441, 0.0014904666224681, 0.5, 1, 1.5, 0, 0.5, 0.5, 0.75, 2, 2.5, 2.5, 1.5, 1, 1.5, 4, 7, 3, 7, 3, 1, 6, 0, 6, 13, 2, 0, 1, 1, 1, 2, 3, 4, 4, 1, 1, 2, 7, 8, 8, 1, 2, 3, 3, 4, 5, 5, 10, 2, 6, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 10, 10, 150, 200, 1.16, 1.13, 0.85, 1, 1}},
    // Slot 31: R404A pseudo-pure (R404A), Lemmon-IJT-2003, 22 power and exponential terms
    // (tools/twophase/helm_tier2.py emit 31).
    {31, {200, 500, 50000, 14.2091407491026, 97.6038, 345.27, 3734.8, 4.94, 345.27, 4.94, 8.314472, 0.293, 22, 0, 6.10984, -7.79453, 0.0183377, 0.26227, -0.00351688, 0.0116181, 0.00105992, 0.850922, -0.520084, -0.0464225, 0.62119, -0.195505, 0.336159, -0.0376062, -0.00636579, -0.0758262, -0.0221041, 0.0310441, 0.0132798, 0.0689437, -0.0507525, 0.0161382, 0.67, 0.91, 5.96, 0.7, 6, 0.3, 0.7, 1.7, 3.3, 7, 2.05, 4.3, 2.7, 1.8, 1.25, 12, 6, 8.7, 11.6, 13, 17, 16, 1, 1, 1, 2, 2, 4, 6, 1, 1, 1, 2, 2, 3, 4, 7, 2, 3, 4, 4, 2, 3, 5, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 1}},
    // Slot 32: R407C pseudo-pure (R407C), Lemmon-IJT-2003, 21 power and exponential terms
    // (tools/twophase/helm_tier2.py emit 32).
    {32, {200, 500, 50000, 17.0363564513929, 86.2036, 359.345, 4631.7, 5.26000004640177, 359.345, 5.26000004640177, 8.314472, 0.363, 21, 0, 1.0588, -1.12018, 0.629064, -0.351953, 0.00455978, -1.75725, -1.12009, 0.0277353, 0.898881, -1.17591, 0.0818591, -0.0794097, -1.04047e-05, 0.233779, -0.29179, 0.0154776, -0.0314579, -0.00442552, -0.0101254, 0.00915953, -0.003615, 0.241, 0.69, 2.58, 1.15, 0.248, 2.15, 2.43, 5.3, 0.76, 1.48, 0.24, 2.86, 8, 3.3, 4.7, 0.45, 8.4, 16.2, 26, 16, 8.7, 1, 1, 1, 2, 5, 1, 2, 2, 3, 3, 5, 5, 5, 1, 1, 4, 4, 2, 4, 5, 6, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 1}},
    // Slot 34: R507A pseudo-pure (R507A), Lemmon-IJT-2003, 22 power and exponential terms
    // (tools/twophase/helm_tier2.py emit 34).
    {34, {200, 500, 50000, 14.1298867681567, 98.8592, 343.765, 3704.9, 4.96402965025005, 343.765, 4.96402965025005, 8.314472, 0.286, 22, 0, 6.24982, -8.07855, 0.0264843, 0.286215, -0.00507076, 0.0109552, 0.00116124, 1.38469, -0.922473, -0.0503562, 0.822098, -0.277727, 0.358172, -0.0126426, -0.0060701, -0.0815653, -0.0233323, 0.0352952, 0.0159566, 0.0755927, -0.0542007, 0.0170451, 0.692, 0.943, 5.8, 0.77, 5.84, 0.24, 0.69, 2, 3, 7, 2.2, 4.3, 2.7, 1.2, 1.23, 12, 6, 8.5, 11.5, 13, 17, 16.2, 1, 1, 1, 2, 2, 4, 6, 1, 1, 1, 2, 2, 3, 4, 7, 2, 3, 4, 4, 2, 3, 5, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 1}},
    // Slot 20: R143A (R143a), LemmonJacobsen-JPCRD-2000, 17 power and exponential terms
    // (tools/twophase/helm_tier2.py emit 20).
    {20, {161.34, 650, 150000, 15.8321046985111, 84.041, 345.857, 3761, 5.12845, 345.857, 5.12845, 8.314472, 0.261489646224, 17, 0, 7.7736443, -8.70185, -0.27779799, 0.1460922, 0.0089581616, -0.20552116, 0.10653258, 0.023270816, -0.013247542, -0.04279387, 0.36221685, -0.25671899, -0.092326113, 0.083774837, 0.017128445, -0.01725611, 0.0049080492, 0.67, 0.833, 1.7, 1.82, 0.35, 3.9, 0.95, 0, 1.19, 7.2, 5.9, 7.65, 7.5, 7.45, 15.5, 22, 19, 1, 1, 1, 2, 5, 1, 3, 5, 7, 1, 2, 2, 3, 4, 2, 3, 5, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 1}},
    // Slot 27: C7H16 (n-Heptane), Span-IJT-2003B, 12 power and exponential terms
    // (tools/twophase/helm_tier2.py emit 27).
    {27, {182.55, 600, 100000, 7.74568520919135, 100.202, 540.13, 2736, 2.31532304744416, 540.13, 2.31532304744416, 8.31451, 0.349, 12, 0, 1.0543748, -2.6500682, 0.81730048, -0.30451391, 0.12253869, 0.00027266473, 0.49865826, -0.00071432815, -0.54236896, -0.13801822, -0.0061595287, 0.0004860251, 0.25, 1.125, 1.5, 1.375, 0.25, 0.875, 0.625, 1.75, 3.625, 3.625, 14.5, 12, 1, 1, 1, 2, 3, 7, 2, 5, 1, 4, 3, 4, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 1}},
};
// clang-format on

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Index of x in the first *n values of list, appended when new.
int32_t distinctIndex(double* list, int32_t* n, double x) {
    // Doubles are compared exactly. Example: slot 3's t exponents begin -0.5, 0, 0, 0, 1.5, 1.5
    // and map to indices 0, 1, 1, 1, 2, 2, leaving three distinct values so far. The fast path
    // then raises tau to each distinct power once per fill.
    for (int32_t i = 0; i < *n; ++i)
        if (list[i] == x) return i;
    // A new value goes at position *n and the count grows. The caller's list must have room for
    // every distinct value of the set, which is at most one per term.
    list[*n] = x;
    return (*n)++;
}

// The memo test of one cache: true when its keys equal (tau, delta); a cache
// of one variable passes the other key as its stored value.
bool keysEqual(const TPF_MEMORY_SAVE* m, double tau, double delta) { return m->last_x == tau && m->last_y == delta; }
// Called only after a fill has written all its values, so the stored key pair always describes the
// values beside it. The fast path of H1_ also compares these keys to tell which variable changed.
void storeKeys(TPF_MEMORY_SAVE* m, double tau, double delta) {
    m->last_x = tau;
    m->last_y = delta;
}

// coef * base^e, taken as 0 where the coefficient is 0 (its limit where the
// power is infinite).
double coefPow(double coef, double base, double e) { return coef == 0.0 ? 0.0 : coef * std::pow(base, e); }

// x^e for the fast path: integer exponents by repeated squaring, others as
// exp(e ln x) with the logarithm supplied.
double fastPow(double x, double lnx, double e) {
    // Whole exponents up to 64 in magnitude take the multiplication path, which needs no
    // logarithm. An exponent of 0 gives 1, since the loop does not run.
    if (e == std::trunc(e) && std::fabs(e) <= 64.0) {
        unsigned n = static_cast<unsigned>(std::fabs(e));
        double r = 1.0, b = x;
        // Binary exponentiation. Example e = 5 (binary 101): bit 0 gives r = x and b = x^2; bit 1
        // only squares b to x^4; bit 2 gives r = x * x^4 = x^5.
        while (n) {
            if (n & 1u) r *= b;
            b *= b;
            n >>= 1u;
        }
        // Negative whole exponents take the reciprocal, e.g. e = -2 gives 1 / x^2.
        return e < 0.0 ? 1.0 / r : r;
    }
    // Fractional exponents reuse the caller's logarithm, which is computed once per base and
    // shared by all exponents of that base.
    return std::exp(e * lnx);
}

using Set = TPF_EOS_HELMHOLTZ_DATA;
using Block = TPF_EOS_HELMHOLTZ_MEMORY;

// Stores tau^t for each power term in tau_powers. H1_ calls it only when tau differs from the key
// of term_values, so these values carry no key of their own and stay in step with that cache.
void fillTauPowers(const Set* s, Block* m, double tau) {
    // Holds one entry per distinct exponent. n_tau_exp cannot exceed n_power, since distinctIndex
    // adds at most one value per term.
    double distinct[TPF_HELM_MAX_POWER];
    const double lt = std::log(tau);
    for (int i = 0; i < s->n_tau_exp; ++i) distinct[i] = fastPow(tau, lt, s->tau_exp[i]);
    double* out = m->tau_powers->values;
    // Terms that share an exponent receive the same computed power through tau_idx.
    for (int k = 0; k < s->n_power; ++k) out[k] = distinct[s->tau_idx[k]];
}

// Fills delta^d and the factor exp(-delta^l) for each term, computing each distinct exponent once.
// H1_'s fast path calls it when delta has changed.
void fillDeltaPowers(const Set* s, Block* m, double delta) {
    double pw[TPF_HELM_MAX_POWER], ex[TPF_HELM_MAX_POWER];
    const double ld = std::log(delta);
    for (int i = 0; i < s->n_delta_exp; ++i) pw[i] = fastPow(delta, ld, s->delta_exp[i]);
    // l = 0 marks a term with no exponential, so its factor is 1 rather than exp(-delta^0) =
    // exp(-1).
    for (int i = 0; i < s->n_l_exp; ++i) ex[i] = s->l_exp[i] == 0.0 ? 1.0 : std::exp(-fastPow(delta, ld, s->l_exp[i]));
    for (int k = 0; k < s->n_power; ++k) {
        m->delta_powers->values[k] = pw[s->delta_idx[k]];
        m->exp_factors->values[k] = ex[s->l_idx[k]];
    }
}

// delta^(l - order) per term, each distinct l once (fast path).
void fillDeltaPowL(const Set* s, double delta, int order, double* out) {
    // Buffer indexed by distinct l. The result goes to one of the delta_pow_l caches, which
    // H1_termN uses only as scratch space without keys.
    double pw[TPF_HELM_MAX_POWER];
    const double ld = std::log(delta);
    // The exponent is l - order: e.g. l = 2 at order 1 gives delta^1, the power that appears in
    // the derivative of -delta^2.
    for (int i = 0; i < s->n_l_exp; ++i) pw[i] = fastPow(delta, ld, s->l_exp[i] - order);
    for (int k = 0; k < s->n_power; ++k) out[k] = pw[s->l_idx[k]];
}

// Memoised value of every power term, n tau^t delta^d exp(-delta^l), keyed on (tau, delta).
// evaluate scales these values by per-term factors for every operation, so each operation calls
// this first.
void H1_(const Set* s, Block* m, double delta, double tau) {
    TPF_MEMORY_SAVE* tv = m->term_values;
    if (keysEqual(tv, tau, delta)) return;
    // Counts actual recomputations; memo hits return before this line.
    ++m->term_fills;
    if (s->fast_path == 1) {
        // On the fast path only the variable that moved is recomputed. A temperature step at fixed
        // density changes tau alone, so the delta powers and exponential factors of the last fill
        // are reused.
        if (tv->last_x != tau) fillTauPowers(s, m, tau);
        if (tv->last_y != delta) fillDeltaPowers(s, m, delta);
        for (int k = 0; k < s->n_power; ++k)
            tv->values[k] =
                s->n[k] * m->tau_powers->values[k] * m->delta_powers->values[k] * m->exp_factors->values[k];
    } else {
        // The general path builds each term as exp(t ln tau + d ln delta - delta^l), which needs
        // tau and delta positive; evaluate checks that before calling.
        const double lt = std::log(tau), ld = std::log(delta);
        for (int k = 0; k < s->n_power; ++k) {
            double arg = s->t[k] * lt + s->d[k] * ld;
            // delta^l is taken as exp(l ln delta). A zero l leaves the term without the
            // exponential, as on the fast path.
            if (s->l[k] != 0.0) arg -= std::exp(s->l[k] * ld);
            tv->values[k] = s->n[k] * std::exp(arg);
        }
    }
    storeKeys(tv, tau, delta);
}

// The order-th logarithmic delta derivative of every power term (1 to 3).
void H1_termN(const Set* s, Block* m, double delta, int order) {
    // One cache per order. Each depends on delta only, so its memo test reads the delta key alone
    // and the tau key is never written.
    TPF_MEMORY_SAVE* c = order == 1 ? m->dlog_ddelta : order == 2 ? m->d2log_ddelta2 : m->d3log_ddelta3;
    if (c->last_y == delta) return;
    ++m->term_fills;
    double* lp = nullptr;
    // On the fast path the powers delta^(l - order) come from the distinct-l table instead of one
    // exp per term.
    if (s->fast_path == 1) {
        TPF_MEMORY_SAVE* p = order == 1 ? m->delta_pow_l1 : order == 2 ? m->delta_pow_l2 : m->delta_pow_l3;
        fillDeltaPowL(s, delta, order, p->values);
        lp = p->values;
    }
    const double ld = std::log(delta);
    // The term's logarithm is d ln delta - delta^l. Its derivatives are d/delta - l delta^(l-1),
    // then -d/delta^2 - l(l-1) delta^(l-2), then 2d/delta^3 - l(l-1)(l-2) delta^(l-3); tau plays
    // no part.
    for (int k = 0; k < s->n_power; ++k) {
        const double d = s->d[k], l = s->l[k];
        const double coef = order == 1 ? l : order == 2 ? l * (l - 1.0) : l * (l - 1.0) * (l - 2.0);
        // A zero coefficient skips the power, e.g. for l = 0 at any order, or l = 1 at orders 2
        // and 3, where the exponential's delta part contributes nothing.
        const double lpow = coef == 0.0 ? 0.0 : coef * (lp ? lp[k] : std::exp((l - order) * ld));
        c->values[k] = order == 1   ? d / delta - lpow
                       : order == 2 ? -d / (delta * delta) - lpow
                                    : 2.0 * d / (delta * delta * delta) - lpow;
    }
    c->last_y = delta;
}

// Memoised value of each Gaussian term, n tau^t delta^d exp(-eta (delta - epsilon)^p - beta (tau -
// gamma)^q), keyed on (tau, delta) like H1_. There is no fast path: every fill computes each term
// from its logarithms.
void H2_(const Set* s, Block* m, double delta, double tau) {
    TPF_MEMORY_SAVE* g = m->gauss_values;
    if (keysEqual(g, tau, delta)) return;
    ++m->term_fills;
    const double lt = std::log(tau), ld = std::log(delta);
    for (int j = 0; j < s->n_gauss; ++j) {
        const double arg = s->gauss_t[j] * lt + s->gauss_d[j] * ld -
                           s->eta[j] * std::pow(delta - s->epsilon[j], s->gauss_p[j]) -
                           s->beta[j] * std::pow(tau - s->gamma[j], s->gauss_q[j]);
        g->values[j] = s->gauss_n[j] * std::exp(arg);
    }
    storeKeys(g, tau, delta);
}

// Logarithmic derivatives of the Gaussian terms: first or second, in delta
// (byTau false) or tau.
void gaussLog(const Set* s, Block* m, double x, int order, bool byTau) {
    // One routine serves four caches: first or second order, in delta or in tau. The logarithm of
    // a Gaussian term splits into a tau part and a delta part, so each cache depends on one
    // variable only.
    TPF_MEMORY_SAVE* c = byTau ? (order == 1 ? m->gauss_dlog_dtau : m->gauss_d2log_dtau2)
                               : (order == 1 ? m->gauss_dlog_ddelta : m->gauss_d2log_ddelta2);
    // The memo key follows keysEqual's convention: tau caches use last_x and delta caches use
    // last_y. The other key is never written here.
    double& key = byTau ? c->last_x : c->last_y;
    if (key == x) return;
    ++m->term_fills;
    for (int j = 0; j < s->n_gauss; ++j) {
        const double e = byTau ? s->gauss_t[j] : s->gauss_d[j];
        const double p = byTau ? s->gauss_q[j] : s->gauss_p[j];
        const double w = byTau ? s->beta[j] : s->eta[j];
        const double shift = x - (byTau ? s->gamma[j] : s->epsilon[j]);
        // First order is e/x - p w shift^(p-1) and second order is -e/x^2 - p(p-1) w shift^(p-2).
        // Here e, p, w and shift are the chosen variable's exponent, bell power, weight and
        // offset. coefPow gives 0 for a zero coefficient, e.g. p = 1 at second order, which avoids
        // shift^(-1) at shift = 0.
        c->values[j] = order == 1 ? e / x - coefPow(p * w, shift, p - 1.0)
                                  : -e / (x * x) - coefPow(p * (p - 1.0) * w, shift, p - 2.0);
    }
    key = x;
}

// Operation codes: A is the value, with one D per delta order and one T per tau order. The
// position in this enum indexes resultCache's array and both order tables, so all four must change
// together.
enum Op { A, AD, AT, ADD, ATT, ADT, ADDD, ATTT, ADTT, ADDT };
// Example: ADDT (position 9) has delta order 2 and tau order 1; ADTT (position 8) has delta order
// 1 and tau order 2.
constexpr int kDeltaOrder[] = {0, 1, 0, 2, 0, 1, 3, 0, 1, 2};
constexpr int kTauOrder[] = {0, 0, 1, 0, 2, 1, 0, 3, 2, 1};

// Each operation has its own one-value result cache. Switching between operations at one state
// therefore keeps all their results memoised.
TPF_MEMORY_SAVE* resultCache(Block* m, Op op) {
    TPF_MEMORY_SAVE* const caches[] = {m->alpha,    m->alpha_d,   m->alpha_t,   m->alpha_dd,  m->alpha_tt,
                                       m->alpha_dt, m->alpha_ddd, m->alpha_ttt, m->alpha_dtt, m->alpha_ddt};
    return caches[op];
}

// Combination of logarithmic derivatives for the derivative of given order
// (value, first, second, third): 1, L1, L2 + L1^2, L3 + 3 L1 L2 + L1^3.
double chain(int order, double l1, double l2, double l3) {
    // These are the derivatives of exp(g) divided by exp(g), written in g's derivatives L1, L2,
    // L3. Example: L1 = 2 and L2 = -1 at order 2 give -1 + 4 = 3.
    switch (order) {
        case 0: return 1.0;
        case 1: return l1;
        case 2: return l2 + l1 * l1;
        default: return l3 + 3.0 * l1 * l2 + l1 * l1 * l1;
    }
}

// Sums, over power terms and Gaussian terms, each term value times its tau factor times its delta
// factor for the operation's orders. The result is memoised per operation on (tau, delta).
double evaluate(Set* s, Block* m, double delta, double tau, Op op) {
    assert(s && m && delta > 0.0 && tau > 0.0);
    // The negated comparisons also catch NaN inputs, which fail every comparison. With assertions
    // disabled, such calls return NaN instead of stopping.
    if (!s || !m || !(delta > 0.0) || !(tau > 0.0)) return kNaN;
    TPF_MEMORY_SAVE* res = resultCache(m, op);
    // On a memo hit, a later call for the same operation at the same (tau, delta) returns the
    // stored sum without touching the term caches.
    if (keysEqual(res, tau, delta)) return res->values[0];
    const int od = kDeltaOrder[op], ot = kTauOrder[op];

    double sum = 0.0;
    H1_(s, m, delta, tau);
    // Fills the logarithmic delta derivatives up to the needed order; each of them is memoised on
    // delta.
    for (int o = 1; o <= od; ++o) H1_termN(s, m, delta, o);
    for (int k = 0; k < s->n_power; ++k) {
        // d1 is read even at delta order 0, where chain returns 1 without using it.
        const double d1 = m->dlog_ddelta->values[k], d2 = m->d2log_ddelta2->values[k];
        const double fd = chain(od, d1, od >= 2 ? d2 : 0.0, od >= 3 ? m->d3log_ddelta3->values[k] : 0.0);
        const double t = s->t[k];
        // Tau enters each power term only as tau^t, so its factor is the plain derivative ratio:
        // e.g. t = 1.5 at order 2 gives 0.75 / tau^2.
        const double ft = ot == 0   ? 1.0
                          : ot == 1 ? t / tau
                          : ot == 2 ? t * (t - 1.0) / (tau * tau)
                                    : t * (t - 1.0) * (t - 2.0) / (tau * tau * tau);
        sum += m->term_values->values[k] * ft * fd;
    }
    // Sets with no Gaussian terms skip this block and its caches entirely.
    if (s->n_gauss > 0) {
        H2_(s, m, delta, tau);
        // Only the logarithmic derivatives this operation needs are filled, each memoised on its
        // own variable.
        if (od >= 1) gaussLog(s, m, delta, 1, false);
        if (od >= 2) gaussLog(s, m, delta, 2, false);
        if (ot >= 1) gaussLog(s, m, tau, 1, true);
        if (ot >= 2) gaussLog(s, m, tau, 2, true);
        for (int j = 0; j < s->n_gauss; ++j) {
            const double p = s->gauss_p[j], q = s->gauss_q[j];
            const double d1 = od >= 1 ? m->gauss_dlog_ddelta->values[j] : 0.0;
            const double d2 = od >= 2 ? m->gauss_d2log_ddelta2->values[j] : 0.0;
            // Third logarithmic derivatives have no cache and are computed on each call: 2
            // d/delta^3 - p(p-1)(p-2) eta (delta - epsilon)^(p-3), with the same form in tau using
            // q, beta and gamma.
            const double d3 = od >= 3 ? 2.0 * s->gauss_d[j] / (delta * delta * delta) -
                                            coefPow(p * (p - 1.0) * (p - 2.0) * s->eta[j], delta - s->epsilon[j],
                                                    p - 3.0)
                                      : 0.0;
            const double u1 = ot >= 1 ? m->gauss_dlog_dtau->values[j] : 0.0;
            const double u2 = ot >= 2 ? m->gauss_d2log_dtau2->values[j] : 0.0;
            const double u3 = ot >= 3 ? 2.0 * s->gauss_t[j] / (tau * tau * tau) -
                                            coefPow(q * (q - 1.0) * (q - 2.0) * s->beta[j], tau - s->gamma[j], q - 3.0)
                                      : 0.0;
            // The logarithm of a Gaussian term is a tau part plus a delta part, so the mixed
            // derivative factor is the product of the two chain factors.
            sum += m->gauss_values->values[j] * chain(ot, u1, u2, u3) * chain(od, d1, d2, d3);
        }
    }
    // The sum goes to this operation's single cached value before its keys are stored.
    res->values[0] = sum;
    storeKeys(res, tau, delta);
    return sum;
}

// The 25 caches of a block in field order: ten per power term, five per
// Gaussian term, ten results.
std::array<TPF_MEMORY_SAVE**, 25> cacheFields(TPF_EOS_HELMHOLTZ_MEMORY* b) {
    // A field's position in this list sets its cache size in
    // tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance. Adding or moving a field must keep the
    // power-term caches first, the Gaussian ones next and the results last.
    return {&b->term_values,     &b->dlog_ddelta,     &b->d2log_ddelta2,     &b->d3log_ddelta3,
            &b->tau_powers,      &b->delta_powers,    &b->exp_factors,       &b->delta_pow_l1,
            &b->delta_pow_l2,    &b->delta_pow_l3,    &b->gauss_values,      &b->gauss_dlog_ddelta,
            &b->gauss_d2log_ddelta2, &b->gauss_dlog_dtau, &b->gauss_d2log_dtau2, &b->alpha,
            &b->alpha_d,         &b->alpha_t,         &b->alpha_dd,          &b->alpha_tt,
            &b->alpha_dt,        &b->alpha_ddd,       &b->alpha_ttt,         &b->alpha_dtt,
            &b->alpha_ddt};
}

}  // namespace

// Scans the compiled-in table linearly. It returns a pointer into the table for a listed slot and
// nullptr for any other number.
const double* tpf_helm_residual_slot(int slot) {
    for (const HelmSlot& h : kHelmSlots)
        if (h.index == slot) return h.v;
    return nullptr;
}

extern "C" {

// Unpacks a flat slot record into a coefficient set. After 14 header values, power and Gaussian
// terms share blocks of N = P + G values: n, then t, then d, then l (power terms) or p (Gaussian
// terms). Five blocks of G Gaussian values follow, then the fast-path flag. Example, slot 3 with P
// = 21 and G = 0: n at v[14..34], t at v[35..55], d at v[56..76], l at v[77..97], flag at v[98].
void tpf_helm_data_from_slot(const double* v, TPF_EOS_HELMHOLTZ_DATA* s) {
    s->t_crit = v[5];
    s->p_crit = v[6];
    s->rho_crit = v[7];
    s->t_red = v[8];
    s->rho_red = v[9];
    s->molar_mass_g = v[4];
    s->n_power = static_cast<int32_t>(v[12]);
    s->n_gauss = static_cast<int32_t>(v[13]);
    const int P = s->n_power, G = s->n_gauss, N = P + G;
    const double* arr = v + 14;
    for (int k = 0; k < P; ++k) {
        s->n[k] = arr[k];
        s->t[k] = arr[N + k];
        s->d[k] = arr[2 * N + k];
        s->l[k] = arr[3 * N + k];
    }
    const double* ga = arr + 4 * N;
    for (int j = 0; j < G; ++j) {
        // Inside each shared block the Gaussian entries follow the P power entries, hence the
        // offset P.
        s->gauss_n[j] = arr[P + j];
        s->gauss_t[j] = arr[N + P + j];
        s->gauss_d[j] = arr[2 * N + P + j];
        s->gauss_p[j] = arr[3 * N + P + j];
        // q, eta, beta, gamma and epsilon come after the four shared blocks, G values each.
        s->gauss_q[j] = ga[j];
        s->eta[j] = ga[G + j];
        s->beta[j] = ga[2 * G + j];
        s->gamma[j] = ga[3 * G + j];
        s->epsilon[j] = ga[4 * G + j];
    }
    // Only the value 1 selects the fast path in H1_ and H1_termN; a flag of 0 takes the general
    // formula.
    s->fast_path = static_cast<int32_t>(ga[5 * G]);
    // The distinct-exponent counts restart at 0, so the index tables below are built afresh for
    // this set.
    s->n_tau_exp = s->n_delta_exp = s->n_l_exp = 0;
    // Each power term gets the position of its t, d and l among the distinct values. The fast path
    // uses these positions to compute every distinct power only once.
    for (int k = 0; k < P; ++k) {
        s->tau_idx[k] = distinctIndex(s->tau_exp, &s->n_tau_exp, s->t[k]);
        s->delta_idx[k] = distinctIndex(s->delta_exp, &s->n_delta_exp, s->d[k]);
        s->l_idx[k] = distinctIndex(s->l_exp, &s->n_l_exp, s->l[k]);
    }
}

// Returns a slot's coefficient set together with its limits, gas constant and acentric factor. The
// set is built once per slot and kept in the root's cache, so every caller with the same slot gets
// the same pointer.
TPF_EOS_HELMHOLTZ_DATA* init_helm_residual_(int* slot, double* tMin, double* tMax, double* pMax, double* rhoMax,
                                            double* gasConstant, double* acentric) {
    // Each of these gives v = nullptr: a null slot pointer, a negative slot, a slot at or past
    // TPF_HELM_SLOTS, or a number with no table entry.
    const double* v = (slot && *slot >= 0 && *slot < TPF_HELM_SLOTS) ? tpf_helm_residual_slot(*slot) : nullptr;
    *tMin = v ? v[0] : 0.0;
    *tMax = v ? v[1] : 0.0;
    *pMax = v ? v[2] * 1000.0 : 0.0;
    *rhoMax = v ? v[3] : 0.0;
    *gasConstant = v ? v[10] : 0.0;
    *acentric = v ? v[11] : 0.0;
    // An absent slot has already written 0.0 to every output before nullptr is returned.
    if (!v) return nullptr;
    // A reference to the cache entry, so assigning to cached stores the new set in the root's
    // cache.
    void*& cached = tpf_get_system_()->cache[TpfCacheFirst(TPF_CACHE_HELMHOLTZ) + *slot];
    // On the first request for this slot, a zeroed set is allocated and the table unpacked into
    // it; later requests skip this.
    if (!cached) {
        auto* s = static_cast<TPF_EOS_HELMHOLTZ_DATA*>(std::calloc(1, sizeof(TPF_EOS_HELMHOLTZ_DATA)));
        tpf_helm_data_from_slot(v, s);
        cached = s;
    }
    return static_cast<TPF_EOS_HELMHOLTZ_DATA*>(cached);
}

// Has no body: sets made by init_helm_residual_ are not released here.
void tpf_reset_helmholtz_data(void) {}

// Allocates a memo block with its 25 caches; a failed block allocation is reported through
// MemoryError.
TPF_EOS_HELMHOLTZ_MEMORY* tpf_create_TPF_EOS_HELMHOLTZ_MEMORY_instance(void) {
    auto* b = static_cast<TPF_EOS_HELMHOLTZ_MEMORY*>(std::calloc(1, sizeof(TPF_EOS_HELMHOLTZ_MEMORY)));
    if (!b) MemoryError("InitGlobalTPFHelm1");
    b->set_index = -1;
    int i = 0;
    for (TPF_MEMORY_SAVE** c : cacheFields(b)) {
        // Positions 0 to 9 hold one value per power term, 10 to 14 one per Gaussian term, and 15
        // to 24 a single result each, matching the order in cacheFields.
        const int size = i < 10 ? TPF_HELM_MAX_POWER : i < 15 ? TPF_HELM_MAX_GAUSS : 1;
        *c = tpf_create_TPF_MEMORY_SAVE_instance(size);
        ++i;
    }
    return b;
}

// Releases the 25 caches of a block and nulls their pointers. The block itself is not freed here,
// and a null block is ignored.
void tpf_reset_helmholtz_memory(TPF_EOS_HELMHOLTZ_MEMORY* b) {
    if (!b) return;
    for (TPF_MEMORY_SAVE** c : cacheFields(b)) {
        // Each cache is reset before its storage is freed. std::free of a null pointer does
        // nothing, so resetting the same block twice passes through.
        if (*c) tpf_reset_memory(*c);
        std::free(*c);
        *c = nullptr;
    }
}

// Each exported operation is a thin wrapper that passes its operation code to evaluate. The macro
// is undefined after its ten uses.
#define TPF_ALPHA_OP(name, op)                                                                           \
    double name(TPF_EOS_HELMHOLTZ_DATA* set, TPF_EOS_HELMHOLTZ_MEMORY* block, double delta, double tau) { \
        return evaluate(set, block, delta, tau, op);                                                       \
    }
// In these names, Delta and Tau are the reduced variables. d3Alphar_dDeltadTau2_ maps to ADTT and
// d3Alphar_dTaudDelta2_ maps to ADDT, whose orders come from kDeltaOrder and kTauOrder.
TPF_ALPHA_OP(Alphar_, A)
TPF_ALPHA_OP(dAlphar_dDelta_, AD)
TPF_ALPHA_OP(dAlphar_dTau_, AT)
TPF_ALPHA_OP(d2Alphar_dDelta2_, ADD)
TPF_ALPHA_OP(d2Alphar_dTau2_, ATT)
TPF_ALPHA_OP(d2Alphar_dTaudDelta_, ADT)
TPF_ALPHA_OP(d3Alphar_dDelta3_, ADDD)
TPF_ALPHA_OP(d3Alphar_dTau3_, ATTT)
TPF_ALPHA_OP(d3Alphar_dDeltadTau2_, ADTT)
TPF_ALPHA_OP(d3Alphar_dTaudDelta2_, ADDT)
#undef TPF_ALPHA_OP

}  // extern "C"
