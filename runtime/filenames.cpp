// The directories, base name, run extension and derived file names of a
// system, with the reload support and the small file-system helpers.
#include "runtime/filenames.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/messages.h"
#include "runtime/platform_file.h"

namespace fs = std::filesystem;

namespace {
// Gives the fallback text only when s is null; an empty string is returned as it is.
const char* Or(const char* s, const char* fallback) { return s ? s : fallback; }

// Turns every backslash into "/", so that the later searches for '/' find Windows-style separators
// too.
std::string Slashes(const char* s) {
    std::string r(s);
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

// The copy is heap memory released with free (through Replace); an allocation failure goes to
// MemoryError with the caller's tag.
char* DupOrDie(const std::string& s, const char* tag) {
    char* p = strdup(s.c_str());
    if (!p) MemoryError(tag);
    return p;
}

// Frees the old text before taking ownership of the new one; value may be null, which leaves the
// field unset.
void Replace(char*& field, char* value) {
    std::free(field);
    field = value;
}

// "." for NULL or "", else the text with "/" separators and one trailing "/" removed.
char* DirectoryText(const char* dir, const char* tag) {
    if (!dir || !*dir) return DupOrDie(".", tag);
    std::string d = Slashes(dir);
    // The size check keeps a lone "/" as it is, and only one trailing "/" goes: "out/" becomes
    // "out", "a//" becomes "a/".
    if (d.size() > 1 && d.back() == '/') d.pop_back();
    return DupOrDie(d, tag);
}

// A null system yields null, and every public entry below returns early on that.
GlobalFilenames* Names(ZELSystem* sys) { return sys ? sys->fileNames : nullptr; }
GlobalFilenames* CurrentNames() { return Names(CurrentGlobalSystem); }
}  // namespace

extern "C" {
GlobalFilenames* NewGlobalFilenames(void) {
    // calloc zeroes every pointer and flag, so the first Replace on any field frees a null pointer
    // and userResults and reloadFlag start at 0.
    return static_cast<GlobalFilenames*>(std::calloc(1, sizeof(GlobalFilenames)));
}

void DeleteGlobalFilenames(GlobalFilenames* fn) {
    if (!fn) return;
    // Each text field is freed and set to null, so a second call frees nothing twice; the record
    // itself stays with the caller.
    char** texts[] = {&fn->baseName,          &fn->circuitName,  &fn->resultsFileName, &fn->dataFileName,
                      &fn->stateFileName,     &fn->errorFileName, &fn->saveFlagsFileName, &fn->simFileName,
                      &fn->laFileName,        &fn->jacFileName,  &fn->runExtension,    &fn->paramFileName,
                      &fn->reloadDataFileName, &fn->workingDirectory, &fn->perfAnalyzerFileName,
                      &fn->eigenFileName,     &fn->inputDir,     &fn->outputDir};
    for (char** t : texts) Replace(*t, nullptr);
}

void ZelSetInputDir(ZELSystem* sys, const char* dir) {
    GlobalFilenames* fn = Names(sys);
    if (!fn) return;
    Replace(fn->inputDir, DirectoryText(dir, "ZelSetInputDir"));
    // Setting the input directory also replaces the working directory with a separate copy of the
    // same text.
    Replace(fn->workingDirectory, DupOrDie(fn->inputDir, "ZelSetInputDir"));
}

void ZelSetOutputDir(ZELSystem* sys, const char* dir) {
    GlobalFilenames* fn = Names(sys);
    if (!fn) return;
    Replace(fn->outputDir, DirectoryText(dir, "ZelSetOutputDir"));
}

// Keeps the part after the last separator and drops a case-sensitive ".exe": "C:\\m\\bat.exe"
// gives "bat". A null name keeps the old base name; a null runExtension clears the stored one, and
// only a given extension returns 1.
int ZelSetModelBaseName(ZELSystem* sys, const char* name, const char* runExtension) {
    GlobalFilenames* fn = Names(sys);
    if (!fn) return 0;
    if (name) {
        std::string b = Slashes(name);
        size_t slash = b.rfind('/');
        if (slash != std::string::npos) b.erase(0, slash + 1);
        if (b.size() >= 4 && b.compare(b.size() - 4, 4, ".exe") == 0) b.erase(b.size() - 4);
        Replace(fn->baseName, DupOrDie(b, "ZelSetModelBaseName"));
    }
    if (runExtension) {
        Replace(fn->runExtension, DupOrDie(runExtension, "ZelSetModelBaseName"));
        return 1;
    }
    Replace(fn->runExtension, nullptr);
    return 0;
}

void ZelSetResultFileName(ZELSystem* sys, const char* name) {
    GlobalFilenames* fn = Names(sys);
    if (!fn || !name) return;
    // Unlike the other setters, a failed copy here ends through ZelExit(1) rather than
    // MemoryError.
    char* copy = strdup(Slashes(name).c_str());
    if (!copy) ZelExit(1);
    Replace(fn->resultsFileName, copy);
    // From now on ZelConstructFileName keeps this name instead of deriving "<base>.results".
    fn->userResults = 1;
}

void ConstructFileNames(ZELSystem* sys, const char* path, const char* runExtension) {
    GlobalFilenames* fn = Names(sys);
    if (!fn || !path) return;
    std::string p = Slashes(path);
    size_t slash = p.rfind('/');
    // The directory is everything before the last separator, or "." when there is none. For
    // "runs\\bat.exe" with extension "r1" this gives input and output "runs", base "bat" and
    // results "runs/bat.results.r1".
    std::string dir = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
    ZelSetInputDir(sys, dir.c_str());
    ZelSetOutputDir(sys, dir.c_str());
    ZelSetModelBaseName(sys, p.c_str(), runExtension);
    ZelConstructFileName(sys);
}

int ZelConstructFileName(ZELSystem* sys) {
    GlobalFilenames* fn = Names(sys);
    if (!fn) return 0;
    const std::string in = Or(fn->inputDir, "."), out = Or(fn->outputDir, "."), base = Or(fn->baseName, "");
    const char* ext = fn->runExtension;
    // The run extension follows the suffix: with out "o", base "bat" and ext "r1", withExt(out,
    // ".err") gives "o/bat.err.r1". Without an extension the suffix ends the name.
    auto withExt = [&](const std::string& dir, const char* suffix) {
        std::string s = dir + "/" + base + suffix;
        if (ext) s += std::string(".") + ext;
        return s;
    };
    std::string results;
    if (fn->userResults && fn->resultsFileName) {
        results = fn->resultsFileName;
        // A user name holding a '/' is used as it is; a bare name is put in the output directory.
        if (results.find('/') == std::string::npos) results = out + "/" + results;
    } else {
        results = withExt(out, ".results");
    }
    const std::string data = withExt(in, ".data");
    // Entry i here is stored into fields[i] below, so both arrays must keep the same order and
    // length.
    const std::string values[] = {
        in + "/" + base,              // circuit name
        results,
        data,
        data + ".rld",                // reload data
        in + "/" + base + ".state",
        withExt(out, ".err"),
        in + "/" + base + ".ssf",
        in + "/" + base + ".sim",
        in + "/" + base + ".la",
        out + "/" + base + ".jac",
        withExt(in, ".param"),
        withExt(out, ".zelperf"),
        withExt(out, ".eigen"),
    };
    char** fields[] = {&fn->circuitName, &fn->resultsFileName, &fn->dataFileName, &fn->reloadDataFileName,
                       &fn->stateFileName, &fn->errorFileName, &fn->saveFlagsFileName, &fn->simFileName,
                       &fn->laFileName, &fn->jacFileName, &fn->paramFileName, &fn->perfAnalyzerFileName,
                       &fn->eigenFileName};
    constexpr int n = sizeof(values) / sizeof(values[0]);
    // Every copy is made before any field changes, so a failed copy leaves the old names in place;
    // the copies made so far are freed before ZelExit.
    char* made[n] = {};
    for (int i = 0; i < n; ++i) {
        if (!(made[i] = strdup(values[i].c_str()))) {
            for (int k = 0; k < i; ++k) std::free(made[k]);
            ZelExit(1);
        }
    }
    // The old results text may be freed here because results already holds its own copy.
    for (int i = 0; i < n; ++i) Replace(*fields[i], made[i]);
    return 0;
}

void SetReloadInputFiles(void) {
    // Acts on the current global system, not on a system passed in.
    if (GlobalFilenames* fn = CurrentNames()) fn->reloadFlag = 1;
}

int NeedReloadInputFiles(void) {
    GlobalFilenames* fn = CurrentNames();
    return fn ? fn->reloadFlag : 0;
}

char* GetInputFilenameExtensionWithReloadIfNeeded(void) {
    GlobalFilenames* fn = CurrentNames();
    std::string s;
    // With ext "r1" and the reload flag set the text is ".r1.rld"; with neither it is an empty
    // string. The caller owns the copy.
    if (fn && fn->runExtension) s = std::string(".") + fn->runExtension;
    if (fn && fn->reloadFlag) s += ".rld";
    return DupOrDie(s, "GetInputFilenameExtensionWithReloadIfNeeded");
}

void ClearReloadedFiles(void) {
    GlobalFilenames* fn = CurrentNames();
    // Acts only when the flag is exactly 1. The error code keeps a missing or locked file from
    // throwing, and the flag is cleared either way.
    if (!fn || fn->reloadFlag != 1) return;
    std::error_code ec;
    if (fn->reloadDataFileName) fs::remove(fn->reloadDataFileName, ec);
    std::string base = Or(fn->baseName, "");
    // This name has no directory, so it is removed relative to the process's current directory.
    std::string gp = fn->runExtension ? base + ".zelgp." + fn->runExtension + ".rld" : base + ".zelgp.rld";
    fs::remove(gp, ec);
    fn->reloadFlag = 0;
}

int GetReloadExtension(const char** text) {
    // The text is written without a leading dot, and only when text is not null.
    if (text) *text = "rld";
    return 4;
}

void DPCorrectFiles(void) {
    GlobalFilenames* fn = CurrentNames();
    if (!fn) return;
    // The data name becomes "<base>.data", without the input directory or the run extension.
    Replace(fn->dataFileName, DupOrDie(std::string(Or(fn->baseName, "")) + ".data", "DPCorrectFiles"));
}

// Each getter returns the stored pointer, which the next Replace on that field frees, for example
// a later ZelConstructFileName.
#define ZEL_GETTER(fname, field) \
    const char* fname(void) {     \
        GlobalFilenames* fn = CurrentNames(); \
        return fn ? fn->field : nullptr;      \
    }
ZEL_GETTER(GetWorkingDirectory, workingDirectory)
ZEL_GETTER(GetFileNameExtension, runExtension)
ZEL_GETTER(GetParamFileName, paramFileName)
ZEL_GETTER(GetEigenFileName, eigenFileName)
ZEL_GETTER(GetPerfAnalyzerFileName, perfAnalyzerFileName)
ZEL_GETTER(GetJacFileName, jacFileName)
ZEL_GETTER(GetLAFileName, laFileName)
ZEL_GETTER(GetSimFileName, simFileName)
ZEL_GETTER(GetSaveFlagsFileName, saveFlagsFileName)
ZEL_GETTER(GetErrorFileName, errorFileName)
ZEL_GETTER(GetStateFileName, stateFileName)
ZEL_GETTER(GetResultsFileName, resultsFileName)
ZEL_GETTER(GetCircuitNameNoPath, baseName)
ZEL_GETTER(GetCircuitName, circuitName)
#undef ZEL_GETTER

const char* GetDataFileName(void) {
    GlobalFilenames* fn = CurrentNames();
    if (!fn) return nullptr;
    // While reloading, the data file is the "<data>.rld" name built by ZelConstructFileName.
    return fn->reloadFlag == 1 ? fn->reloadDataFileName : fn->dataFileName;
}

int is_dir(const char* path) {
    std::error_code ec;
    // A null path gives 0; the error code turns file-system errors into 0 rather than an
    // exception.
    return path && fs::is_directory(path, ec) ? 1 : 0;
}

int is_file(const char* path) {
    std::error_code ec;
    return path && fs::is_regular_file(path, ec) ? 1 : 0;
}

char* mkdirtemp(const char* prefix) {
    // The prefix names an entry inside the temporary root, never another place.
    const char* pre = prefix ? prefix : "";
    std::string root;
    // TEMP is tried before TMP, and a variable counts only when it is non-empty and names an
    // existing directory.
    for (const char* var : {"TEMP", "TMP"}) {
        const char* v = std::getenv(var);
        if (v && *v && is_dir(v)) {
            root = v;
            break;
        }
    }
    if (root.empty())
        for (const std::string& candidate : ZelTempRootFallbacks())
            if (is_dir(candidate.c_str())) {
                root = candidate;
                break;
            }
    if (root.empty()) return nullptr;
    const std::string name = ZelMakeTempDir(root, pre);
    // Null when no root directory was found or no directory was made; the returned copy is freed
    // by the caller with free.
    return name.empty() ? nullptr : strdup(name.c_str());
}
}
