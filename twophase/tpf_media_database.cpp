// The fluid database.  Record contents (formulation entries, model types and
// kinds, names, compositions, reference states) are as given; triple points
// and pool-boiling rows beyond the given ones come from the publications
// named in twophase/data/REGISTER.md, or carry the missing marker.
#include "twophase/tpf_media_database.h"

#include <cstring>

namespace {

// This is short for the missing marker, used in the triple and boiling fields of rows that have no
// value.
constexpr double M = TPF_DB_MISSING;

// These are five numbers per formulation entry, copied unchanged into items 0–4 of one block by
// build().
struct Eos {
    double code, set, idealGas, mode, baseChange;
};
// MBWR (1) and Peng-Robinson (5) entries.
constexpr Eos C(double code, double set, double ig) { return {code, set, ig, 0, 0}; }
// Helmholtz entries: plain reduction, no base change.
constexpr Eos H(double code, double set, double ig) { return {code, set, ig, 2, -1}; }

// A row's position in kRows is its database index: blends, the per-formulation triple points and
// get_database_name all address rows by it (for example 9 is R32, 11 R125, 20 R1234YF). nE counts
// how many of the five eos slots are used, and header becomes item 4 of the header block. mu holds
// {type, kind}, lambda holds {type, kind, critType, critKind}, and sigma holds {type, kind}.
struct Row {
    const char* name;
    int nE;
    Eos eos[5];
    double header;
    double mu[2];
    double lambda[4];
    double sigma[2];
    double triple[3];   // K, kPa, mol/dm3
    double boiling[4];  // q0 W/m2, alpha0 W/(m2 K), c1, c2
};

// This marker takes the viscosity kind of the blend rows, whose viscosity type is 6.
constexpr double NK = TPF_DB_NO_KIND;
#define NO_TRIPLE {M, M, M}
#define NO_BOILING {M, M, M, M}

// clang-format off
constexpr Row kRows[TPF_DB_FLUIDS] = {
 {"PH2", 3, {C(1,0,0), H(3,48,57), H(35794,0,0)}, 3, {2,2}, {1,23,1,0}, {1,3}, {13.8033, 7.04108675124938, 38.1853469082216}, NO_BOILING},
 {"H2", 4, {C(1,1,1), H(3,47,56), C(5,1,47), H(35794,1,1)}, 3, {2,1}, {1,22,1,1}, {1,15},
  {13.957, 7.357, 38.3}, {10000, 12220, 0.435, 0.789}},
 // N2 recommends its 32+4-term formulation (code 19634): the given header
 // names code 3, a 24-term formulation that is not transcribed, and the
 // mixture transport takes the recommended formulation as its reference.
 {"N2", 5, {C(1,7,11), H(3,12,63), H(19634,44,53), C(5,6,49), H(35794,13,11)}, 19634, {1,6}, {1,5,1,2}, {1,5},
  {63.151, 12.51978348430944, 30.957310274698088}, NO_BOILING},
 {"O2", 3, {C(1,5,7), C(5,4,48), H(35794,8,7)}, 35794, {1,3}, {1,2,1,3}, {1,2}, {54.361, 0.146277647044476, 40.8164308177384}, NO_BOILING},
 {"CO2", 4, {C(1,4,5), H(3,53,62), H(19634,6,6), H(35794,7,5)}, 3, {1,2}, {1,1,1,4}, {1,1},
  {216.592, 517.94, 26.78}, {150000, 18890, 0.9995, 1.1073}},
 {"H2O", 2, {H(3,11,64), C(5,5,10)}, 3, {4,45}, {3,0,1,5}, {2,3},
  {273.16, 0.61166, 55.497}, {150000, 25580, 0.72, 1.0037}},
 {"H2O2", 2, {H(3,37,37), C(5,12,37)}, 3, {5,11}, {4,11,2,5}, {1,4}, NO_TRIPLE, NO_BOILING},
 {"NH3", 1, {H(3,10,9)}, 3, {1,5}, {1,4,2,1}, {2,9}, {195.495, 6.09122310769959, 43.0353392920732}, NO_BOILING},
 {"R22", 1, {H(3,16,14)}, 3, {5,0}, {4,0,1,6}, {1,10}, {115.73, 0.000379469673334203, 19.9065340608496}, NO_BOILING},
 {"R32", 2, {H(3,17,15), C(5,8,15)}, 3, {5,1}, {1,7,1,7}, {1,12},
  {136.34, 0.047999893876059375, 27.473344990002282}, NO_BOILING},
 {"R123", 2, {C(1,8,16), H(35794,18,16)}, 35794, {1,9}, {1,8,2,3}, {1,14}, {166, 0.0042020957138608, 11.580116688509}, NO_BOILING},
 {"R125", 3, {H(44257,19,17), H(59736,40,40), C(5,9,40)}, 59736, {1,10}, {1,9,1,8}, {1,8},
  {172.52, 2.914046009255466, 14.086490950190262}, NO_BOILING},
 {"R134A", 5, {C(1,3,3), H(3,3,4), H(19634,4,4), C(5,3,4), H(35794,5,3)}, 3, {1,1}, {1,0,1,9}, {1,0},
  {169.85, 0.3896, 15.5942}, {20000, 3500, 1.2543, 1.2146}},
 {"R13B1", 1, {C(5,0,18)}, 5, {5,2}, {4,2,1,10}, {1,16}, NO_TRIPLE, NO_BOILING},
 {"R143A", 1, {H(3,20,19)}, 3, {5,3}, {4,3,1,11}, {2,10}, {161.34, 1.07494544313755, 15.8321046985111}, NO_BOILING},
 {"R152A", 2, {C(1,9,20), H(35794,21,20)}, 35794, {5,4}, {1,10,1,12}, {1,6}, {154.56, 0.0641385974966219, 18.0607183871223}, NO_BOILING},
 {"R236EA", 2, {{77777,3,21,4,0}, H(3,43,52)}, 3, {5,5}, {4,5,1,13}, {2,4}, {170, M, M}, NO_BOILING},
 {"R236FA", 2, {C(1,10,22), H(35794,22,22)}, 35794, {5,6}, {4,6,1,14}, {2,5}, {179.6, 0.160326778763198, 11.2345055619022}, NO_BOILING},
 {"R245FA", 1, {H(3,23,23)}, 3, {5,7}, {1,11,1,15}, {2,6}, {171.05, 0.0125148059870991, 12.2924892069246}, NO_BOILING},
 {"R1233ZD", 1, {H(3,38,38)}, 3, {5,12}, {1,18,1,16}, {1,19}, {165.75, 0.00862797042690292, 11.8488131625967}, NO_BOILING},
 {"R1234YF", 2, {H(44257,30,30), H(59736,42,46)}, 59736, {5,9}, {1,16,1,17}, {1,7}, {220, 31.5075588479035, 11.6331073088325}, NO_BOILING},
 {"R1234ZE", 1, {H(3,36,36)}, 3, {5,10}, {1,17,1,18}, {1,18}, {168.62, 0.218654931808301, 13.2558957892469}, NO_BOILING},
 {"NOVEC649", 1, {H(3,39,39)}, 3, {5,13}, {4,13,1,19}, {1,20}, {165, 0.000231453434899223, 6.2340305707654}, NO_BOILING},
 {"R404A", 1, {H(21768,31,31)}, 21768, {6,NK}, {5,0,1,20}, {2,11},
  {200, 22.65, 14.21}, {20000, 3500, 1.2394, 1.2087}},
 {"R407C", 1, {H(21768,32,32)}, 21768, {6,NK}, {5,1,1,21}, {1,17}, {200, 19.1580545154498, 17.0363564513929}, NO_BOILING},
 {"R410A", 1, {H(21768,33,33)}, 21768, {6,NK}, {5,2,1,22}, {1,9},
  {200, 29.16033537476026, 19.509728512139023}, NO_BOILING},
 {"R507A", 1, {H(21768,34,34)}, 21768, {6,NK}, {5,3,1,23}, {2,12}, {200, 23.2329928198097, 14.1298867681567}, NO_BOILING},
 {"C2H4", 1, {H(3,15,13)}, 3, {2,5}, {6,2,1,24}, {1,13}, {103.989, 0.122026763842897, 23.3338066922116}, NO_BOILING},
 {"CH4", 2, {C(1,6,8), H(35794,9,8)}, 35794, {1,4}, {1,3,2,0}, {2,0}, {90.6941, 11.6960641151345, 28.1419147926592}, NO_BOILING},
 {"C3H8", 3, {C(1,11,24), H(3,24,25), H(35794,25,24)}, 3, {1,11}, {1,12,1,25}, {2,2}, {85.525, 1.72046181512329e-07, 16.6258055596502}, NO_BOILING},
 {"C4H10", 2, {C(1,12,26), H(35794,26,26)}, 35794, {1,13}, {1,13,1,26}, {2,1}, {113.73, 2.28906605319026e-05, 12.7376244583536}, NO_BOILING},
 {"C5H10", 1, {H(3,41,45)}, 3, {5,14}, {4,14,1,27}, {1,21}, {179.7, 0.00891639128566033, 12.1099682651712}, NO_BOILING},
 {"C7H16", 1, {H(19634,27,27)}, 19634, {1,12}, {1,14,1,28}, {2,16}, {182.55, 0.000175490398065131, 7.74568520919135}, NO_BOILING},
 {"C8H18", 2, {H(3,28,28), C(5,10,51)}, 3, {5,8}, {4,8,1,29}, {2,15}, {216.37, 0.00207458598744581, 6.68231666199393}, NO_BOILING},
 {"C12H26", 2, {H(3,29,29), C(5,11,29)}, 3, {1,14}, {1,15,1,30}, {2,14},
  {263.6, 0.00062621086350047, 4.529146373639824}, NO_BOILING},
 {"C2H6O", 2, {H(3,14,12), C(5,7,50)}, 3, {1,7}, {1,6,1,31}, {1,11}, {159, 7.18459149019169e-07, 19.731486294597}, NO_BOILING},
 {"HE", 3, {C(1,2,2), C(5,2,2), H(35794,2,2)}, 35794, {2,0}, {6,0,2,2}, {2,8}, NO_TRIPLE, NO_BOILING},
 {"KR", 1, {H(19634,45,54)}, 19634, {5,15}, {4,15,1,32}, {1,22}, {115.77, 73.5028374750258, 29.1973224067856}, NO_BOILING},
 {"XE", 2, {C(1,13,35), H(35794,35,35)}, 35794, {1,15}, {6,1,2,4}, {2,13}, {161.4, 81.7477990731933, 22.5923424434121}, NO_BOILING},
 {"AIR", 1, {H(21768,46,55)}, 21768, {1,16}, {1,19,1,33}, {1,23},
  {59.75, 5.2641810687705665, 33.06664172799635}, NO_BOILING},
 {"OH2", 1, {H(3,49,58)}, 0, {2,3}, {1,22,1,34}, {1,15}, {14.008, 7.55988234105684, 38.1991847007194}, NO_BOILING},
 {"C4H10", 1, {H(3,50,59)}, 3, {1,17}, {1,20,1,35}, {1,24}, {134.895, 0.00066565888717111, 12.6450621332751}, NO_BOILING},
 {"CH4O", 1, {H(3,51,60)}, 3, {2,4}, {1,21,1,36}, {2,17}, NO_TRIPLE, NO_BOILING},
 {"R1336MZZ", 1, {H(3,52,61)}, 3, {5,16}, {4,16,1,37}, {1,25},
  {182.65, 0.01808, 9.98}, {M, M, 1.42667380219, 1.28006545708}},
 {"NOVEC7000", 1, {H(3,54,69)}, 3, {5,17}, {1,24,1,38}, {1,26}, {150.65, 5.707e-05, 8.886}, NO_BOILING},
 {"R227EA", 1, {H(3,55,70)}, 3, {5,18}, {4,18,1,39}, {2,22}, {146.35, 0.0073315584235477, 11.0467058998001}, NO_BOILING},
 {"R601A", 1, {H(3,56,71)}, 3, {5,19}, {1,25,1,40}, {1,27}, {112.65, 8.952e-08, 10.925}, {20000, 2940, M, M}},
 {"C2H6", 1, {H(3,57,72)}, 3, {1,19}, {1,26,1,41}, {2,23}, {90.368, 0.00114210811513246, 21.6677845593939}, NO_BOILING},
 {"R601", 1, {H(3,58,73)}, 3, {5,20}, {1,27,1,42}, {2,24}, {143.47, 7.80279474318881e-05, 10.5843566277826}, NO_BOILING},
};
// clang-format on
#undef NO_TRIPLE
#undef NO_BOILING

// Wrapping the array in a struct lets the constexpr build() return it by value.
struct Table {
    double v[TPF_DB_RECORDS][TPF_DB_BLOCKS][TPF_DB_BLOCK_ITEMS];
};

// Lays the rows out as records of blocks: header, triple point, nE
// formulation entries, one viscosity, one conductivity and one
// surface-tension entry, the pool-boiling block.
constexpr Table build() {
    // Zero-initialising the table leaves unused items, blocks past a record's last one, and any
    // record beyond the listed rows at 0.
    Table t{};
    for (int i = 0; i < TPF_DB_FLUIDS; ++i) {
        const Row& r = kRows[i];
        auto& rec = t.v[i];
        rec[0][0] = r.nE;
        // Header items 1–3 are the counts of viscosity, conductivity and surface-tension entries,
        // each 1. block() adds header items 0 up to which − 1 to find where a kind starts.
        rec[0][1] = rec[0][2] = rec[0][3] = 1;
        rec[0][4] = r.header;
        for (int k = 0; k < 3; ++k) rec[1][k] = r.triple[k];
        // Block 0 is the header and block 1 the triple point, so formulation entries start at
        // block 2. Example H2 (nE = 4): formulation blocks 2–5, viscosity 6, conductivity 7,
        // surface tension 8, boiling 9.
        int b = 2;
        for (int e = 0; e < r.nE; ++e, ++b) {
            rec[b][0] = r.eos[e].code;
            rec[b][1] = r.eos[e].set;
            rec[b][2] = r.eos[e].idealGas;
            rec[b][3] = r.eos[e].mode;
            rec[b][4] = r.eos[e].baseChange;
        }
        // After the loop, b is the first block past the formulation entries.
        rec[b][0] = r.mu[0];
        rec[b][1] = r.mu[1];
        ++b;
        for (int k = 0; k < 4; ++k) rec[b][k] = r.lambda[k];
        ++b;
        rec[b][0] = r.sigma[0];
        rec[b][1] = r.sigma[1];
        ++b;
        for (int k = 0; k < 4; ++k) rec[b][k] = r.boiling[k];
    }
    return t;
}

// The whole table is built at compile time, so no runtime initialisation order applies to
// fluid_info.
constexpr Table kTable = build();

// This reads a header item and truncates it to int: item 0 is nE, items 1–3 are entry counts, item
// 4 is the header code.
int header(int index, int item) { return static_cast<int>(fluid_info[index][0][item]); }
// Block of the first entry of a kind: 0 formulation, 1 viscosity, 2 conductivity,
// 3 surface tension, 4 pool boiling.
const double* block(int index, int which) {
    // Example H2, which = 4: b = 2 + 4 + 1 + 1 + 1 = 9, the pool-boiling block.
    int b = 2;
    for (int k = 0; k < which; ++k) b += header(index, k);
    return fluid_info[index][b];
}

// The fluids are kRows indices, and fractions are taken in the same order, count of them.
struct Blend {
    int id;
    const char* name;
    int count;
    int fluids[3];
    double fractions[3];
};
// R404A uses rows 11, 12 and 14 (R125, R134A, R143A). The ids 23–26 equal the row indices of the
// same blends.
constexpr Blend kBlends[] = {
    {23, "R404A", 3, {11, 12, 14}, {0.44, 0.04, 0.52}},
    {24, "R407C", 3, {9, 11, 12}, {0.23, 0.25, 0.52}},
    {25, "R410A", 2, {9, 11}, {0.5, 0.5}},
    {26, "R507A", 2, {11, 14}, {0.5, 0.5}},
    {476, "R454C", 2, {9, 20}, {0.215, 0.785}},
    {548, "R450A", 2, {12, 21}, {0.42, 0.58}},
    {552, "R452B", 3, {9, 11, 20}, {0.67, 0.07, 0.26}},
    {802, "R455A", 3, {4, 9, 20}, {0.03, 0.215, 0.755}},
};

constexpr int ANY = -1;
// A row with a specific code applies only to that formulation. An ANY row is the fallback for
// every other code of the same id.
struct RefState {
    int id;
    int code;  // ANY: every code without a row of its own
    int kind;
    double t, p, h, s;
};
// clang-format off
constexpr RefState kRefStates[] = {
    {0, 1, 1, 20, 1000, 4354207.97132, 75508.2352489},
    {0, ANY, 1, 20, 1000, 4353518.93182, 75498.0621783},
    {1, 1, 1, 20, 1000, 3857612.0699, 72188.3274913},
    {1, 5, 1, 20, 1000, 3880639.21868, 73223.3790951},
    {1, ANY, 1, 20, 1000, 3859906.91245, 72183.4653683},
    {2, 5, 1, 20, 1000, 304292.919014, 8189.13666411},
    {2, ANY, 1, 20, 1000, 304302.23139, 8189.23086884},
    {3, ANY, 1, 20, 1000, 266669.171925, 7592.26843212},
    {5, 3, 1, 20, 1000, 2538199.57583, 9060.47089882},
    {5, 5, 1, 20, 1000, 2538243.39916, 9060.61904251},
    // H2O under another code: the values of its default formulation (code 3).
    {5, ANY, 1, 20, 1000, 2538199.57583, 9060.47089882},
    {6, 3, 2, 20, 208, -379910, -1073.4},
    {6, ANY, 2, 151.059516137, 50689.1996142, -65176.7239121, -149.868027496},
    {7, ANY, 1, 20, 1000, 1685338.33712, 9307.78671},
    {13, ANY, 1, 20, 1000, 151497.722572, 936.905311726},
    {27, ANY, 1, 20, 1000, 653274.161269, 4964.71869057},
    {28, ANY, 1, 20, 1000, 899431.915574, 9030.45229111},
    {31, ANY, 1, 20, 34640, -54521, -176.87},
    {32, ANY, 1, 20, 1000, 181809.637212, 823.166098181},
    {33, 3, 1, 20, 1000, 131730.489426, 640.650124041},
    {33, ANY, 1, 20, 1000, 131097.22876, 639.295316476},
    {34, 3, 1, 20, 1000, -503620.860574, -1297.89357726},
    {34, ANY, 1, 20, 1000, -482228.854119, -1240.14877611},
    {35, 3, 1, 0, 1000, 744785.340234, 2904.64014264},
    {35, ANY, 1, 0, 1000, 741160.557181, 2903.18542695},
    {36, 1, 1, 20, 1000, 1527591.37305, 37472.9201148},
    {36, ANY, 1, 25, 1000, 1552219.33138, 37330.1303554},
    {37, ANY, 1, 0, 100000, 146084.433612, 1106.29502976},
    {38, ANY, 1, 20, 1000000, 114560, 527.04},
    {39, ANY, 1, 20, 1000, 419643.5694, 5189.866363},
    {40, ANY, 1, 20, 1000, 3694459.71394, 71088.1324721},
    {42, ANY, 1, 20, 1000, 1067958.24, 4342.25858},
    {46, ANY, 1, 20, 1000, 335670.7, 1642.013},
    {47, ANY, 1, 20, 1000, 661013.7466, 4650.576478},
    {48, ANY, 1, 20, 1000, 336024.9, 1611.704},
};
// clang-format on
constexpr RefState kDefaultRefState = {-1, ANY, 2, 0, 100000, 200000, 1000};

}  // namespace

// This exposes the compile-time table as a plain read-only array reference.
const double (&fluid_info)[TPF_DB_RECORDS][TPF_DB_BLOCKS][TPF_DB_BLOCK_ITEMS] = kTable.v;

// Ids inside the row range take the row name. Otherwise only blends with id above 26 are searched,
// since 23–26 are already rows. Anything else gives "Unknown fluid". At most 511 characters are
// copied and the result is always terminated, so name must hold 512 bytes.
extern "C" void get_database_name(int id, char* name) {
    const char* n = "Unknown fluid";
    if (id >= 0 && id < TPF_DB_FLUIDS) {
        n = kRows[id].name;
    } else {
        for (const Blend& b : kBlends)
            if (b.id == id && b.id > 26) n = b.name;
    }
    std::strncpy(name, n, 511);
    name[511] = '\0';
}

// This searches only the first nE formulation blocks, comparing the code exactly as a double. It
// returns the 5-item block (code, set, ideal-gas, mode, base change) or nullptr when no entry
// carries that code.
extern "C" const double* info_extract_eos_data(int index, int code) {
    const int nE = header(index, 0);
    for (int e = 0; e < nE; ++e)
        if (fluid_info[index][2 + e][0] == static_cast<double>(code)) return fluid_info[index][2 + e];
    return nullptr;
}

// Both values come from the viscosity block, items 0 and 1.
extern "C" void get_fluid_mu_data(int index, int* type, int* kind) {
    const double* b = block(index, 1);
    *type = static_cast<int>(b[0]);
    *kind = static_cast<int>(b[1]);
}

// All four values come from the conductivity block, items 0–3, in row order.
extern "C" void get_fluid_lambda_data(int index, int* type, int* kind, int* critType, int* critKind) {
    const double* b = block(index, 2);
    *type = static_cast<int>(b[0]);
    *kind = static_cast<int>(b[1]);
    *critType = static_cast<int>(b[2]);
    *critKind = static_cast<int>(b[3]);
}

// Both values come from the surface-tension block, items 0 and 1.
extern "C" void get_fluid_sigma_data(int index, int* type, int* kind) {
    const double* b = block(index, 3);
    *type = static_cast<int>(b[0]);
    *kind = static_cast<int>(b[1]);
}

// This returns block 1: K, kPa, mol/dm3, with M where the row has no value.
extern "C" const double* get_fluid_triple_point(int index) { return fluid_info[index][1]; }

namespace {

// Formulations whose equation reaches another triple point than the record's
// (which belongs to the formulation its header names): K, kPa, mol/dm3.
struct FormulationTriple {
    // index is a kRows position and code a formulation code. Both must match for the override to
    // apply.
    int index, code;
    double triple[3];
};
// clang-format off
constexpr FormulationTriple kFormulationTriples[] = {
 // R1234YF on code 44257 carries the Lemmon (2022) equation, which reaches
 // the fluid's triple point; the record's row is that of the Richter (2011)
 // equation of code 59736, which starts at 220 K.
 {20, 44257, {121.6, 0.000412683547625185, 13.8355951469514}},
};
// clang-format on

}  // namespace

// This falls back to the record's own triple point when no override matches, so the result is
// never nullptr.
extern "C" const double* get_formulation_triple_point(int index, int code) {
    for (const FormulationTriple& f : kFormulationTriples)
        if (f.index == index && f.code == code) return f.triple;
    return get_fluid_triple_point(index);
}

// Items 0–3 are q0, alpha0, c1 and c2, any of them possibly the missing marker.
extern "C" const double* get_fluid_pool_boiling(int index) { return block(index, 4); }

// A single entry gives its own code (OH2 → 3, even though its header is 0). Two entries where one
// is code 1 give 35794 (CH4, XE). Everything else gives the header code (N2 → 19634, H2O → 3).
extern "C" int tpf_get_recommended_idxEos(int index) {
    const int nE = header(index, 0);
    if (nE == 1) return static_cast<int>(fluid_info[index][2][0]);
    if (nE == 2 && (fluid_info[index][2][0] == 1.0 || fluid_info[index][3][0] == 1.0)) return 35794;
    return header(index, 4);
}

// The fluids and fractions arrays must hold at least 3 values. For a medium that is not a blend,
// only *count = 1 is written and both arrays are left untouched.
extern "C" void tpf_media_database_get_composition(int mediumId, int* count, int* fluids, double* fractions) {
    for (const Blend& b : kBlends) {
        if (b.id != mediumId) continue;
        *count = b.count;
        for (int i = 0; i < b.count; ++i) {
            fluids[i] = b.fluids[i];
            fractions[i] = b.fractions[i];
        }
        return;
    }
    *count = 1;
}

extern "C" void tpf_media_database_get_reference_state(int mediumId, int code, int* kind, double* tC,
                                                       double* p, double* h, double* s) {
    // This is used when no row matches the id: kind 2, 0, 100000, 200000, 1000.
    const RefState* found = &kDefaultRefState;
    for (const RefState& r : kRefStates) {
        if (r.id != mediumId) continue;
        // An exact code match wins and ends the search. An ANY row is only remembered, so a later
        // exact row for the same id still replaces it. Example: id 1, code 5 takes its own row,
        // while id 1, code 3 takes the ANY row.
        if (r.code == code) {
            found = &r;
            break;
        }
        if (r.code == ANY) found = &r;
    }
    *kind = found->kind;
    *tC = found->t;
    *p = found->p;
    *h = found->h;
    *s = found->s;
}
