// The liquid-property exchange file: a master process writes the liquids of
// its registry to "<circuit>.thhdp" (".thhdp.<extension>" in a batch run),
// a slave reads them into its own registry before it registers any liquid and
// rebuilds the law handles and splines.  Both sides walk one table of the
// record's fields, so that the layout cannot differ between them.
//
// Text lines (fluid names, law texts) that name no file in the working
// directory but one in its parent resolve to "../" followed by the text;
// relative names resolve against the process's working directory.
#include "properties/liquid_exchange.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "properties/liquid_api.h"
#include "properties/liquid_props.h"
#include "properties/liquid_splines.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/runflags.h"
#include "runtime/strutil.h"
#include "runtime/table_text.h"
#include "runtime/zelsystem.h"

namespace {

// The largest index the exchange file carries; kMaxCount allows one block for each of the indices
// 0 to 100, that is 101.
constexpr int kMaxIndex = 100;
constexpr int kMaxCount = 101;
constexpr double kLargest = std::numeric_limits<double>::max();   // the largest finite double

// One field of a fluid block: a real, or an integer with its range.
struct Field {
    // Exactly one of real and integer is set; lo and hi bound only an integer field, the same
    // range for writer and reader.
    double th_fluid::*real;
    int32_t th_fluid::*integer;
    int lo, hi;
};

constexpr Field R(double th_fluid::*m) { return {m, nullptr, 0, 0}; }
constexpr Field I(int32_t th_fluid::*m, int lo, int hi) { return {nullptr, m, lo, hi}; }

// Rows 4 to 21 of a fluid block, in file order.
constexpr Field kFields[] = {
    R(&th_fluid::ambt), R(&th_fluid::xair), R(&th_fluid::gamma), R(&th_fluid::rgamma),
    R(&th_fluid::muair), R(&th_fluid::psat), R(&th_fluid::pvaph), R(&th_fluid::pvapl),
    R(&th_fluid::muvap), R(&th_fluid::mvap), R(&th_fluid::rhoair), R(&th_fluid::rhovap),
    R(&th_fluid::rhoref), R(&th_fluid::degree),
    I(&th_fluid::is_userd, 0, 3), I(&th_fluid::scavtype, 0, 3), I(&th_fluid::thh_mode, 0, 5),
    I(&th_fluid::inittemp, 0, 2),
    R(&th_fluid::cpair), R(&th_fluid::cpvap), R(&th_fluid::lambdaair), R(&th_fluid::lambdavap),
    R(&th_fluid::xmair), R(&th_fluid::aeratau), R(&th_fluid::disstau),
    I(&th_fluid::aeropt, 0, 3),
    R(&th_fluid::p0eos), R(&th_fluid::t0eos), R(&th_fluid::p0cporcs), R(&th_fluid::t0cporcs),
    R(&th_fluid::pref), R(&th_fluid::tref), R(&th_fluid::href), R(&th_fluid::sref),
    R(&th_fluid::h_offset), R(&th_fluid::s_offset), R(&th_fluid::din_a), R(&th_fluid::din_b),
    R(&th_fluid::din_c),
    I(&th_fluid::solub_mode, 1, 2), R(&th_fluid::solub_coef), I(&th_fluid::dyn_mode, 1, 2),
    R(&th_fluid::vs0), R(&th_fluid::mu0), R(&th_fluid::cp0), R(&th_fluid::lam0),
    R(&th_fluid::pmin), R(&th_fluid::pmax), R(&th_fluid::tmin), R(&th_fluid::tmax),
    R(&th_fluid::vst), R(&th_fluid::vst2), R(&th_fluid::vsp), R(&th_fluid::vspt),
    R(&th_fluid::vsp2), R(&th_fluid::vsp2t), R(&th_fluid::vsp2t2), R(&th_fluid::vspt2),
    R(&th_fluid::vsp3), R(&th_fluid::vsp3t), R(&th_fluid::vsp3t2),
    R(&th_fluid::ht), R(&th_fluid::ht2), R(&th_fluid::ht3), R(&th_fluid::hp), R(&th_fluid::hpt),
    R(&th_fluid::hp2), R(&th_fluid::hp2t), R(&th_fluid::hp2t2), R(&th_fluid::hpt2),
    R(&th_fluid::hp3), R(&th_fluid::hp3t), R(&th_fluid::hp3t2), R(&th_fluid::hp4),
    R(&th_fluid::hp4t), R(&th_fluid::hp4t2),
    R(&th_fluid::mup), R(&th_fluid::mupt), R(&th_fluid::mut), R(&th_fluid::mut2),
    R(&th_fluid::mup2), R(&th_fluid::mup2t), R(&th_fluid::mup2t2), R(&th_fluid::mupt2),
    R(&th_fluid::mup3), R(&th_fluid::mup3t), R(&th_fluid::mup3t2), R(&th_fluid::mut3),
    R(&th_fluid::mupt3), R(&th_fluid::mup2t3), R(&th_fluid::mup3t3),
    R(&th_fluid::cpt), R(&th_fluid::cpt2), R(&th_fluid::cpp), R(&th_fluid::cppt),
    R(&th_fluid::cpp2), R(&th_fluid::cpp2t), R(&th_fluid::cpp3), R(&th_fluid::cpp3t),
    R(&th_fluid::cpp4), R(&th_fluid::cpp4t),
    R(&th_fluid::lamt), R(&th_fluid::lamt2), R(&th_fluid::lamp), R(&th_fluid::lampt),
    R(&th_fluid::lamp2), R(&th_fluid::lamp2t), R(&th_fluid::lamp2t2), R(&th_fluid::lampt2),
    R(&th_fluid::lamp3), R(&th_fluid::lamp3t), R(&th_fluid::lamp3t2),
    I(&th_fluid::bdftype, 0, 3),
    R(&th_fluid::rhob), R(&th_fluid::alph), R(&th_fluid::A), R(&th_fluid::B1), R(&th_fluid::B2),
    R(&th_fluid::B3), R(&th_fluid::B4), R(&th_fluid::cporcs00), R(&th_fluid::cporcs0t),
    R(&th_fluid::cporcs0t2),
    I(&th_fluid::cporcs, 0, 1), I(&th_fluid::visctype, 0, 2), I(&th_fluid::viscdata, 0, 3),
    I(&th_fluid::lamdata, 0, 2),
};

// The texts a block carries, in file order.
int BlockTexts(const th_fluid* f, char* const* out[6]) {
    // The order here is the order in the file: the writer prints and the reader expects viscosity,
    // lambda, high and low vapour laws, then aeration and dissolution; at most six, so out has six
    // slots.
    int n = 0;
    if (f->viscdata == 2) out[n++] = &f->visc_str;
    if (f->lamdata == 2) out[n++] = &f->lam_str;
    if (f->scavtype == 3) {
        out[n++] = &f->pvaph2T_str;
        out[n++] = &f->pvapl2T_str;
    }
    if (f->dyn_mode == 2) {
        out[n++] = &f->dynaera_str;
        out[n++] = &f->dyndiss_str;
    }
    return n;
}

struct FileCloser {
    // The deleter closes the file on every return path, including early exits.
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The exchange file is written once per process (instances in several
// threads may ask for it).
std::atomic<int> g_writeDone{0};

bool UsesUserFunctions(const th_fluid* f) {
    // Any non-null function pointer or userdata marks the fluid as relying on user code, which the
    // exchange file cannot carry.
    const void* const slots[] = {
        reinterpret_cast<const void*>(f->pfn_rho),   reinterpret_cast<const void*>(f->pfn_aux1),
        reinterpret_cast<const void*>(f->pfn_aux2),  reinterpret_cast<const void*>(f->pfn_mu),
        reinterpret_cast<const void*>(f->pfn_cp),    reinterpret_cast<const void*>(f->pfn_lam),
        reinterpret_cast<const void*>(f->pfn_bm),    reinterpret_cast<const void*>(f->pfn_alpha),
        reinterpret_cast<const void*>(f->pfn_h),     reinterpret_cast<const void*>(f->pfn_s),
        reinterpret_cast<const void*>(f->nfn_rho),   reinterpret_cast<const void*>(f->nfn_mu),
        reinterpret_cast<const void*>(f->nfn_cp),    reinterpret_cast<const void*>(f->nfn_lam),
        reinterpret_cast<const void*>(f->nfn_bm),    reinterpret_cast<const void*>(f->nfn_alpha),
        reinterpret_cast<const void*>(f->nfn_h),     reinterpret_cast<const void*>(f->nfn_s),
        reinterpret_cast<const void*>(f->nfn_bms),   reinterpret_cast<const void*>(f->nfn_gamma),
        reinterpret_cast<const void*>(f->nfn_void),  reinterpret_cast<const void*>(f->nfn_theta),
        reinterpret_cast<const void*>(f->nfn_dthetadp), reinterpret_cast<const void*>(f->nfn_phivap),
        reinterpret_cast<const void*>(f->nfn_dphivapdp), reinterpret_cast<const void*>(f->nfn_dxu),
        reinterpret_cast<const void*>(f->nfn_free),  reinterpret_cast<const void*>(f->nfn_res1),
        reinterpret_cast<const void*>(f->nfn_xueq),  reinterpret_cast<const void*>(f->nfn_ts),
        reinterpret_cast<const void*>(f->nfn_res2),  reinterpret_cast<const void*>(f->nfn_res3),
        reinterpret_cast<const void*>(f->nfn_res4),  reinterpret_cast<const void*>(f->nfn_update),
        reinterpret_cast<const void*>(f->nfn_res20), reinterpret_cast<const void*>(f->nfn_res21),
        reinterpret_cast<const void*>(f->userdata_free), f->userdata,
    };
    for (const void* s : slots)
        if (s) return true;
    // The fifteen reserved slots count as user functions too.
    for (ThReservedFunc r : f->nfn_res5_19)
        if (r) return true;
    return false;
}

// True when the reader takes every value of the block back: reals that are
// numbers (infinities pass), integers in their ranges, every text present
// on one line.
bool Readable(const th_fluid* f) {
    for (const Field& d : kFields) {
        if (d.real && std::isnan(f->*d.real)) return false;
        // These ranges are the same ones GetAsciiInteger enforces on reading, for example 0 to 3
        // for is_userd.
        if (d.integer && (f->*d.integer < d.lo || f->*d.integer > d.hi)) return false;
    }
    char* const* texts[6];
    const int n = BlockTexts(f, texts);
    for (int k = 0; k < n; ++k)
        if (!*texts[k] || std::strpbrk(*texts[k], "\r\n")) return false;
    // The name is read back as one line as well.
    return !std::strpbrk(f->name, "\r\n");
}

void Refuse(int index, const char* why) {
    zelfprintf(stderr, "The Thermal-Hydraulic fluid %d %s.\n", index, why);
    zelfprintf(stderr, "This property CANNOT be transferred to a slave automatically.\n");
}

void WriteBlock(FILE* out, int index, const th_fluid* f) {
    // The comment line, index and name come first, in the order ReadBlock reads them:
    // IgnoreComment, the index, then the name.
    std::fprintf(out, "# THH fluid index %d.\n%d\n%s\n", index, index, f->name);
    for (const Field& d : kFields) {
        // Each field goes on its own line in kFields order; integers are printed plainly, so the
        // reader's range check sees the exact value.
        if (d.real) std::fprintf(out, "%s\n", zeltab::formatReal(f->*d.real, true, 14, 25, false).c_str());
        else std::fprintf(out, "%d\n", f->*d.integer);
    }
    char* const* texts[6];
    const int n = BlockTexts(f, texts);
    // The texts follow the fields, one per line, in BlockTexts order.
    for (int k = 0; k < n; ++k) std::fprintf(out, "%s\n", *texts[k]);
}

[[noreturn]] void ReadFailed(const char* format, int index) {
    // Each message format takes the fluid index as its only argument.
    zelfprintf(stderr, format, index);
    zelfprintf(stderr, "Terminating the program.\n");
    ZelExit(1);
}

// A text line of the file that the block requires.
char* RequiredText(FILE* in, const char* missing, int index) {
    // Null comes only at the end of the file; an empty line gives an empty text, not a failure.
    char* text = GetFileNameFromText(in);
    if (!text) ReadFailed(missing, index);
    return text;
}

struct FreeText {
    // GetFileNameFromText allocates with malloc, so its texts are released with free.
    void operator()(char* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

void ReadBlock(FILE* in, const char* fileName) {
    // Skips the comment line that WriteBlock puts before each block.
    IgnoreComment(in);
    // The index must lie between 0 and 100; anything else is refused by GetAsciiInteger.
    int index = GetAsciiInteger(in, 0, kMaxIndex, fileName);
    thCreateFluidProp(index);
    // The record is looked up by index only after creation, since creating a higher index moves
    // the fluid array.
    th_fluid* f = tfgetfluid_(&index);
    {
        Text name(GetFileNameFromText(in));
        // At the end of the file the name becomes empty.
        tf_set_name_(f, name ? name.get() : "");
    }
    for (const Field& d : kFields) {
        // Every real of a fluid is a finite number: one beyond the range of
        // a double is invalid data, not an infinite property.
        if (d.real) f->*d.real = GetAsciiReal(in, -kLargest, kLargest, fileName);
        else f->*d.integer = GetAsciiInteger(in, d.lo, d.hi, fileName);
    }
    // p0 and t0 are not in the file; they take the reference point of the equation of state.
    f->p0 = f->p0eos;
    f->t0 = f->t0eos;
    // Runtime state that does not travel is reset: no reference-density initialisation, no
    // accumulators and no viscosity handle until one is built.
    f->init_rhoref = 0;
    f->volume_acc = f->mass_acc = nullptr;
    f->visc_ind = -1;
    if (f->viscdata == 2) {
        // The record keeps this allocated text as its viscosity law text.
        f->visc_str = RequiredText(in, "\nCannot read viscosity file or expression for fluid %d.\n", index);
        // visctype 1 reads the law in cP; any other value reads it in cSt.
        const char* units[3] = {f->visctype == 1 ? "cP" : "cSt", "degC", "barA"};
        f->visc_ind = tfbdcreatesplorexppti_(f->visc_str, units);
        // A handle of -1 means the law could not be built, which ends the run.
        if (f->visc_ind == -1) ReadFailed("\nCannot create viscosity file/expression for fluid %d.\n", index);
    }
    f = tfgetfluid_(&index);
    // The lambda handle stays -1 unless lamdata is 2.
    f->lam_ind = -1;
    if (f->lamdata == 2) {
        f->lam_str = RequiredText(in, "\nCannot read lambda file or expression for fluid %d.\n", index);
        const char* units[3] = {"W/m/degC", "degC", "barA"};
        f->lam_ind = tfbdcreatesplorexppti_(f->lam_str, units);
        if (f->lam_ind == -1) ReadFailed("\nCannot create lambda file/expression for fluid %d.\n", index);
    }
    f = tfgetfluid_(&index);
    // For cavitation models 0 and 1, psat is overwritten after reading, so the file's psat value
    // is replaced.
    if (f->scavtype == 0 || f->scavtype == 1) {
        double psat = 2.5e8;
        thh_reset_psat_(&psat, &index);
    }
    // Model 3 carries two law texts, high then low; they are freed when this scope ends, and a
    // return of 2 from the setter is fatal.
    if (f->scavtype == 3) {
        Text high(RequiredText(in, "\nCannot read pvaph2T file or expression for fluid %d.\n", index));
        Text low(RequiredText(in, "\nCannot read pvapl2T file or expression for fluid %d.\n", index));
        if (thh_set_pvap_laws_(high.get(), low.get(), index) == 2)
            ReadFailed("\nCannot create pvaph / pvaph laws for fluid %d.\n", index);
    }
    f = tfgetfluid_(&index);
    // Both dynamics handles stay -1 unless dyn_mode is 2.
    f->dynaera_ind = f->dyndiss_ind = -1;
    if (f->dyn_mode == 2) {
        Text aeration(RequiredText(in, "\nCannot read dynamic of xu (aeration) file or expression for fluid %d.\n",
                                   index));
        Text dissolution(RequiredText(
            in, "\nCannot read dynamic of xu (dissolution) file or expression for fluid %d.\n", index));
        if (tfsetdynaeradiss_(2, aeration.get(), dissolution.get(), index) == 2)
            ReadFailed("\nCannot create aeration/dissolution dynamics laws for fluid %d.\n", index);
    }
    // The gamma and isentropic-temperature splines are rebuilt for every block read, and a return
    // of 2 from either ends the run.
    if (tfcreate_gamma_spline_(&index) == 2) ReadFailed("\nCannot create gamma spline for fluid %d.\n", index);
    if (tfcreate_isentropic_temp_(&index) == 2)
        ReadFailed("\nCannot create isentropic temperature spline for fluid %d.\n", index);
}

}  // namespace

extern "C" {

char* GetFileNameFromText(FILE* in) {
    std::string line;
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    // Null only when the end of file comes before any byte, so a last line without a newline is
    // still returned.
    if (c == EOF && line.empty()) return nullptr;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a text starting with $ or % is passed to CheckEnvVar; its result replaces the line only
    // when it reports success and yields a text.
    if (line[0] == '$' || line[0] == '%') {
        char* expanded = nullptr;
        if (CheckEnvVar(line.c_str(), &expanded) && expanded) line = expanded;
        std::free(expanded);
    }
    std::error_code ec;
    // Errors from exists land in ec and count as a missing file, so in that case the text is kept
    // unchanged.
    if (!std::filesystem::exists(line, ec) && std::filesystem::exists("../" + line, ec)) line = "../" + line;
    // The copy comes from malloc so the caller releases it with free; a failed allocation goes to
    // MemoryError.
    char* out = static_cast<char*>(std::malloc(line.size() + 1));
    if (!out) MemoryError("GetFileNameFromText");
    std::memcpy(out, line.c_str(), line.size() + 1);
    return out;
}

void masterwritethhdp(void) {
    // After one successful write every later call returns at once.
    if (g_writeDone) return;
    ThhFluidRoot* root = get_thh_props();
    if (!root) {
        zelfprintf(stderr, "no THH fluid defined\n");
        ZelExit(1);
    }
    // Without a circuit name the file is just ".thhdp"; in a batch run circuit "pump" with
    // extension "3" gives "pump.thhdp.3".
    std::string name = GetCircuitName() ? GetCircuitName() : "";
    name += ".thhdp";
    if (isbatchrun_()) {
        const char* ext = GetFileNameExtension();
        if (!ext || !*ext) {
            zelfprintf(stderr, "batch run has invalid extension!\n");
            ZelExit(1);
        }
        name = name + "." + ext;
    }
    // Mode "w" truncates an existing exchange file.
    File out(std::fopen(name.c_str(), "w"));
    if (!out) {
        zelfprintf(stderr, "Unable to open file %s for writing.\n", name.c_str());
        ZelExit(1);
    }
    // One mark per index from 0 to highest: the blocks are written only after the count is known,
    // because the count line comes first.
    std::string marks(static_cast<size_t>(root->highest + 1), '\0');
    int count = 0;
    for (int i = 0; i <= root->highest; ++i) {
        const th_fluid* f = &root->fluids[i];
        if (!f->is_defined) continue;
        // A fluid that uses user functions is never written; the explanation is printed only when
        // is_userd is at least 1, otherwise it is left out without a message.
        if (UsesUserFunctions(f)) {
            if (f->is_userd >= 1) {
                zelfprintf(stderr, "The Thermal-Hydraulic fluid %d uses user-defined functions.\n", i);
                zelfprintf(stderr, "This property CANNOT be transferred to a slave automatically.\n");
                zelfprintf(stderr, "If you want to use these fluid properties, copy/paste it from\n");
                zelfprintf(stderr, "the master to the slave.\n");
            }
        } else if (i > kMaxIndex) {
            // The reader accepts indices only up to 100, so higher ones are refused.
            Refuse(i, "has an index above 100");
        } else if (!Readable(f)) {
            Refuse(i, "holds a value the exchange file cannot carry");
        } else {
            marks[static_cast<size_t>(i)] = 1;
            ++count;
        }
    }
    // The count line is followed by the marked blocks in ascending index order.
    std::fprintf(out.get(), "# Number of THH general properties.\n%d\n", count);
    for (int i = 0; i <= root->highest; ++i)
        if (marks[static_cast<size_t>(i)]) WriteBlock(out.get(), i, &root->fluids[i]);
    // The file is closed before the done flag is set, so the flag means the data has been written
    // out.
    out.reset();
    g_writeDone = 1;
}

void slavereadthhdp(const char* stem, int useExtension, const char* extension) {
    InitGlobalThhPropsIfNecessary();
    // highest is -1 while the registry is empty; once any liquid is registered, reading by index
    // would collide, so the run stops.
    if (get_thh_props()->highest >= 0) {
        zelfprintf(stderr, "Slave is trying to install THH fluid properties too late.\n");
        zelfprintf(stdout, "Slave is trying to install THH fluid properties too late.\n");
        ZelExit(1);
    }
    // A null stem gives ".thhdp"; with useExtension set, a dot and the extension are appended even
    // when the extension is empty.
    std::string name = std::string(stem ? stem : "") + ".thhdp";
    if (useExtension) name = name + "." + (extension ? extension : "");
    std::error_code ec;
    // A missing file is not an error: the slave simply runs without exchanged liquids.
    if (!std::filesystem::exists(name, ec)) {
        zelfprintf(stdout, "File %s does not exist.\n", name.c_str());
        zelfprintf(stdout, "Assuming there are no THH fluid properties.\n");
        return;
    }
    File in(std::fopen(name.c_str(), "r"));
    if (!in) {
        zelfprintf(stderr, "Unable to open file %s for reading.\n", name.c_str());
        ZelExit(1);
    }
    // The first byte is read only to detect an empty file and is pushed back before parsing
    // starts.
    const int first = std::getc(in.get());
    if (first == EOF) {
        zelfprintf(stderr, "\nFile %s is empty.\n", name.c_str());
        ZelExit(1);
    }
    std::ungetc(first, in.get());
    IgnoreComment(in.get());
    // Up to 101 blocks, one per index from 0 to 100; each block is read in turn and any failure
    // ends the run.
    const int count = GetAsciiInteger(in.get(), 0, kMaxCount, name.c_str());
    for (int k = 0; k < count; ++k) ReadBlock(in.get(), name.c_str());
}

}  // extern "C"
