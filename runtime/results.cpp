// Results file, slave results buffer, progress lines, state titles, error
// counts and the performance-analyser file (see results.h).
#include "runtime/results.h"

#include <bit>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "runtime/atend.h"
#include "runtime/discontinuity.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/platform_clock.h"
#include "runtime/platform_file.h"
#include "runtime/runflags.h"
#include "runtime/simoptions.h"
#include "runtime/slavepipes.h"
#include "runtime/table_text.h"
#include "runtime/timers.h"

namespace {

// Attached once at start-up by the owner of the automatic linear analysis.
ZelAutoLinearAnalysis g_ala = {nullptr, nullptr, nullptr};

// Format for Display, filled with the results file name after a failed positioned write.
constexpr const char* kWriteFailure = "Cannot write to file `%s'";
// Minimum time between console flushes in ZELResOutputResults, so printing the time at every
// output step does not flush every time.
constexpr int64_t kConsoleFlushMs = 500;

// ------------------------------------------------------------ byte layout

template <class T>
void SwapToLittle(T* v, size_t count) {
    // On a big-endian host, each element's bytes are reversed in place; on a little-endian host
    // nothing happens. The swap is its own inverse, which WriteDoubles relies on to restore the
    // buffer.
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i) {
            unsigned char b[sizeof(T)];
            std::memcpy(b, &v[i], sizeof(T));
            for (size_t j = 0; j < sizeof(T) / 2; ++j) std::swap(b[j], b[sizeof(T) - 1 - j]);
            std::memcpy(&v[i], b, sizeof(T));
        }
    } else {
        (void)v;
        (void)count;
    }
}

bool WriteAt(int fd, const void* data, size_t size, int64_t offset) {
    return ZelFileWriteAt(fd, data, size, offset);
}
bool ReadAt(int fd, void* data, size_t size, int64_t offset) { return ZelFileReadAt(fd, data, size, offset); }

// Doubles of the record buffer written little-endian at offset.
bool WriteDoubles(int fd, double* v, size_t count, int64_t offset) {
    // Swapped to little-endian for the write, then swapped back so the caller's buffer keeps
    // native values.
    SwapToLittle(v, count);
    const bool ok = WriteAt(fd, v, count * sizeof(double), offset);
    SwapToLittle(v, count);
    return ok;
}

// The record count is the first int32 of the header, at offset 0. It is rewritten after each
// record or flush so the header matches what has been written.
bool WriteCount(int fd, int32_t value) {
    SwapToLittle(&value, 1);
    return WriteAt(fd, &value, sizeof value, 0);
}

// ------------------------------------------------------------ messages

std::string Format(const char* format, const char* name) {
    const char* text = name ? name : "";
    // A first snprintf with a null buffer measures the length. The second writes into the string,
    // whose terminator slot at s.size() std::string provides. A negative length gives an empty
    // string.
    const int len = std::snprintf(nullptr, 0, format, text);
    std::string s(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    std::snprintf(s.data(), s.size() + 1, format, text);
    return s;
}

void Display(const char* format, const char* name) { DisplayMessage(Format(format, name).c_str()); }

// Null when the system has no file names, which callers treat as no file.
const char* ResultsName(ZELSystem* sys) { return sys->fileNames ? sys->fileNames->resultsFileName : nullptr; }

// A time of the text files, "%25.14f" (fixed) or "%025.14e" (scientific),
// formatted without regard to the host's locale.
std::string PaddedTime(double t, bool scientific) { return zeltab::formatReal(t, scientific, 14, 25, scientific); }

// One whole line of the state-title file and the line feed that ended it
// ("" when the file ended first), as the titles are printed; false at the
// end.  Memory that runs out is a fatal stop, the file closed first.
bool ReadTitleLine(FILE* f, std::string& line, const char*& lineFeed, const char* routine) {
    // fed tells whether a line feed ended the line. A last line without one gets "" so nothing
    // extra is printed.
    bool fed = false;
    switch (zeltab::readWholeLine(f, line, &fed)) {
        case zeltab::LineRead::Line:
            lineFeed = fed ? "\n" : "";
            return true;
        case zeltab::LineRead::End: return false;
        case zeltab::LineRead::NoMemory: break;
    }
    // On NoMemory the file is closed before MemoryError, so the stop does not leave it open.
    std::fclose(f);
    MemoryError(routine);
}

// ------------------------------------------------------------ helpers

bool IsExplicit(const ZELSystem* sys) { return sys->nExplicit == sys->nUnknowns; }

// The printing flag of the output evaluation, cleared also when a fatal stop
// unwinds through it.
struct PrintingScope {
    ZELSystem* sys;
    // The constructor sets the printing flag and the destructor clears it, so every exit from the
    // scope, including unwinding, clears it.
    explicit PrintingScope(ZELSystem* s) : sys(s) { SetIsPrinting(sys); }
    ~PrintingScope() { ClearIsPrinting(sys); }
};

// Appends the states whose step-control count changed since the last report
// (error-count and analyser lines share the reported counts).
void WriteChangedCounts(ZELSystem* sys, FILE* f, const char* format) {
    // Both arrays are needed; if either is missing, nothing is written. Each pair printed is the
    // 1-based state number and its count, and updating lastReportedCounts means a change reported
    // in one file is not reported again in the other.
    if (!sys->stepCounts || !sys->lastReportedCounts) return;
    for (int32_t i = 0; i < sys->nUnknowns; ++i) {
        if (sys->stepCounts[i] == sys->lastReportedCounts[i]) continue;
        std::fprintf(f, format, i + 1, sys->stepCounts[i]);
        sys->lastReportedCounts[i] = sys->stepCounts[i];
    }
}

// Zero when the system has no discontinuity handler.
double CurrentTime(const ZELSystem* sys) { return sys->discHandling ? sys->discHandling->timeAtThisStep : 0.0; }

// Returns the record to its pre-run state. It closes any open file and clears positions, counts
// and slave fills. lastOutputTime -1e30 lies far below any simulation time.
void ResetRecord(ZELResOutputRecord* rec) {
    rec->lastOutputTime = -1e30;
    rec->position = 0;
    rec->recordCount = 0;
    rec->headerSize = 0;
    if (rec->fd >= 0) ZelFileClose(rec->fd);
    rec->fd = -1;
    rec->disabled = 0;
    rec->nSaved = 0;
    rec->slaveFillSelected = rec->slaveFillFull = 0;
    rec->recordsFlushed = 0;
}

// Stops a run whose previous results file does not fit this run.
[[noreturn]] void RefuseOldFile(int fd, bool continuation, bool numberChanged) {
    // numberChanged selects the message for a different count of saved variables, as opposed to
    // the same count with a different selection.
    if (numberChanged) {
        zelfprintf(stderr, "\nNumber of variables to be saved has changed,");
        zelfprintf(stderr, continuation ? "\ncannot perform continuation run.\n" : "\ncannot use old final values.\n");
    } else {
        zelfprintf(stderr, "\nVariables to be saved are not the same as in the");
        zelfprintf(stderr, continuation ? "\nprevious run: cannot perform continuation run.\n"
                                        : "\nprevious run: cannot use old final values.\n");
    }
    // The old file is closed before the run stops with status 1.
    ZelFileClose(fd);
    ZelExit(1);
}

// Doubles that the record buffer holds for time t: the record of the saved
// variables, and the full record after it when not all are saved.
size_t BuildRecord(ZELSystem* sys, ZELResOutputRecord* rec, double* out, double t) {
    // Layout: t, then each saved variable; when only some are saved, t and all n variables follow.
    // For n = 3 and saveFlags {0,1,0}, out = {t, v[1], t, v[0], v[1], v[2]} and d = 6; with all
    // saved, d = 4.
    const double* v = sys->variables;
    size_t d = 0;
    out[d++] = t;
    for (int32_t i = 0; i < rec->n; ++i)
        if (rec->saveFlags[i]) out[d++] = v[i];
    if (rec->nSaved != rec->n) {
        out[d++] = t;
        std::memcpy(out + d, v, sizeof(double) * static_cast<size_t>(rec->n));
        d += static_cast<size_t>(rec->n);
    }
    return d;
}

}  // namespace

extern "C" {

int ZelAttachAutoLinearAnalysis(ZelAutoLinearAnalysis hooks) {
    g_ala = hooks;
    return 0;
}

// ------------------------------------------------------------ record

ZELResOutputRecord* InitZELResOutput(int n) {
    // The upper bound keeps 10 * n + 10 within int32, the type of slaveCapacity.
    if (n < 0 || n > (INT32_MAX - 10) / 10) return nullptr;   // the slave capacity is an int32
    auto* rec = new (std::nothrow) ZELResOutputRecord();
    if (!rec) return nullptr;
    try {
        const size_t un = static_cast<size_t>(n);
        // record holds 2n+2 doubles, the most BuildRecord writes. slave starts with room for ten
        // full records of n+1.
        rec->record.assign(2 * un + 2, 0.0);
        rec->slave.assign(10 * un + 10, 0.0);
        rec->saveFlags.assign(un, 0);
    } catch (const std::bad_alloc&) {
        delete rec;
        return nullptr;
    }
    rec->n = n;
    rec->slaveCapacity = 10 * n + 10;
    rec->fd = -1;
    // fd -1 means no file is open. The -1e30 output time is below any real time.
    rec->lastOutputTime = -1e30;
    return rec;
}

void FreeZELResOutput(ZELResOutputRecord* rec) {
    if (!rec) return;
    if (rec->fd >= 0) ZelFileClose(rec->fd);
    delete rec;
}

// ------------------------------------------------------------ results file

int InitSaveFlags(ZELSystem* sys) {
    // Returns the number of saved variables, or 0 without a record.
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec) return 0;
    const char* name = sys->fileNames ? sys->fileNames->saveFlagsFileName : nullptr;
    FILE* f = name ? std::fopen(name, "r") : nullptr;
    // Without a flags file or file name, every variable is saved and the header is only the 8-byte
    // pair of counts.
    if (!f) {
        for (int32_t& flag : rec->saveFlags) flag = 1;
        rec->nSaved = rec->n;
        rec->headerSize = 8;
        return rec->nSaved;
    }
    std::string line;
    // The file has one line per variable, in order. A line that does not scan as an integer leaves
    // that flag at its previous value, missing lines do the same, and lines past n are ignored.
    // Any non-zero value becomes 1.
    for (int32_t i = 0; i < rec->n && zeltab::readLine(f, line); ++i) {
        std::string_view s(line);
        int32_t v = 0;
        if (zeltab::scanInt(s, v)) rec->saveFlags[static_cast<size_t>(i)] = v != 0 ? 1 : 0;
    }
    std::fclose(f);
    int32_t k = 0;
    for (int32_t flag : rec->saveFlags) k += flag != 0;
    rec->nSaved = k;
    // Header size is 8 bytes for the two counts, plus 4 per saved variable number when only some
    // are saved; n = 10, k = 3 gives 20 bytes.
    rec->headerSize = k < rec->n ? 8 + 4 * k : 8;
    return k;
}

void GetOldValues(ZELSystem* sys, double* time, void*, int* found) {
    // found stays 0 on every early return; only a complete read sets it to 1.
    if (found) *found = 0;
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec) return;
    const bool continuation = sys->runFlags && sys->runFlags->conRun;
    const char* name = ResultsName(sys);
    if (!name) return;
    const int fd = ZelFileOpenReadWrite(name, false);
    if (fd < 0) return;

    const int32_t n = rec->n, k = rec->nSaved;
    int32_t head[2];
    // The header is two int32 values: N, the record count, and S, the saved-variable field written
    // by ZelReadFile.
    const bool headRead = ReadAt(fd, head, sizeof head, 0);
    SwapToLittle(head, 2);
    const int32_t N = head[0], S = head[1];
    // S > 0: every variable was saved; S <= 0: -S of them were.
    const bool sameCount = S > 0 ? (S == k && k == n) : (-static_cast<int64_t>(S) == k && k < n);
    // An unreadable header, no records, or a mismatch stops the run through RefuseOldFile instead
    // of returning.
    if (!headRead || N <= 0 || !sameCount) RefuseOldFile(fd, continuation, true);

    int64_t offset;
    // Doubles per record in the selected stream: the time plus each saved value.
    const int64_t perRecord = (S > 0 ? static_cast<int64_t>(n) : static_cast<int64_t>(k)) + 1;
    if (S <= 0) {
        std::vector<int32_t> numbers(static_cast<size_t>(k));
        // The variable numbers start at offset 8, right after N and S.
        if (!ReadAt(fd, numbers.data(), numbers.size() * sizeof(int32_t), 8)) {
            ZelFileClose(fd);
            return;
        }
        SwapToLittle(numbers.data(), numbers.size());
        // Each number names a variable saved in this run, in ascending order.
        int32_t previous = -1;
        // Numbers must be strictly ascending, lie within 0..n-1 and be flagged in this run. Since
        // there are exactly k of them, this means the two selections are identical.
        for (int32_t v : numbers) {
            if (v <= previous || v >= n || !rec->saveFlags[static_cast<size_t>(v)])
                RefuseOldFile(fd, continuation, false);
            previous = v;
        }
        // Each full record is overwritten by the next selected record, so the last one sits right
        // after the N selected records. With k = 3 and N = 5, the offset is 8 + 12 + 8*5*4 = 180.
        offset = 8 + 4 * static_cast<int64_t>(k) + 8 * static_cast<int64_t>(N) * perRecord;
    } else {
        // With all variables saved, records are n+1 doubles each and the last starts after N-1 of
        // them; n = 2, N = 4 gives 8 + 8*3*3 = 80.
        offset = 8 + 8 * (static_cast<int64_t>(N) - 1) * perRecord;
    }

    double* values = rec->record.data();
    // position is an int32 count of doubles, so a file holding more than INT32_MAX of them is not
    // used.
    if (static_cast<int64_t>(N) * perRecord > INT32_MAX ||
        !ReadAt(fd, values, sizeof(double) * (static_cast<size_t>(n) + 1), offset)) {
        ZelFileClose(fd);
        return;
    }
    SwapToLittle(values, static_cast<size_t>(n) + 1);
    if (continuation) {
        if (time) *time = values[0];
        const double tfinal = sys->simOptions ? sys->simOptions->finalTime : 0.0;
        // Only a warning; the run goes on with the empty interval.
        if (values[0] >= tfinal)
            zelfprintf(stderr,
                       "\nWarning: continuation run with empty time interval\nstart time = %g s\nfinal time = %g s\n",
                       values[0], tfinal);
    }
    // The old final values become the starting variables, in both continuation and final-value
    // runs.
    if (sys->variables) std::memcpy(sys->variables, values + 1, sizeof(double) * static_cast<size_t>(n));

    if (continuation) {
        // For a continuation the file stays open. Writing resumes after the N records, and
        // position counts doubles past the header.
        rec->recordCount = N;
        rec->position = static_cast<int32_t>(static_cast<int64_t>(N) * perRecord);
        rec->recordsFlushed = N;
        // With results disabled the file is not kept open.
        if (rec->disabled)
            ZelFileClose(fd);
        else
            rec->fd = fd;
    } else {
        ZelFileClose(fd);
    }
    if (found) *found = 1;
}

// Prepares the results record for a run. It creates or resets the record, reads the save flags,
// loads old values for continuation or final-value runs, then creates the file and writes its
// header. Returns 0, or -1 when the file cannot be opened or written.
int ZelReadFile(ZELSystem* sys, double* tstart, void* unused) {
    if (!sys) return -1;
    ZELResOutputRecord* rec = sys->resultsOutput;
    if (!rec) {
        // sys->resultsInit, when set, is used instead of InitZELResOutput to allocate the record.
        rec = sys->resultsInit ? sys->resultsInit(sys->nVariables) : InitZELResOutput(sys->nVariables);
        if (!rec) MemoryError("ZelReadFile");
        sys->resultsOutput = rec;
    } else {
        ResetRecord(rec);
    }
    // Taken from the options at every preparation, so that a run with results
    // switched off writes no file after one that wrote it.
    rec->disabled = sys->simOptions ? sys->simOptions->resultsDisabled : 0;
    InitSaveFlags(sys);

    ZELRunFlags* flags = sys->runFlags;
    int found = 0;
    if (flags && flags->conRun) {
        GetOldValues(sys, tstart, unused, &found);
        // A continuation that found old values keeps the old file, already open with its header;
        // no new file is written.
        if (found) return 0;
        zelfprintf(stderr, "Cannot continue from results file '%s': starting a new run.\n",
                   ResultsName(sys) ? ResultsName(sys) : "");
        // A continuation that cannot use the old file falls back to a fresh run, with conRun
        // cleared.
        flags->conRun = 0;
    } else if (flags && flags->useFinalVal) {
        GetOldValues(sys, tstart, unused, &found);
        // useFinalVal is cleared when nothing was found. Either way the new file created below
        // truncates the old one.
        if (!found) flags->useFinalVal = 0;
    }
    if (rec->disabled) return 0;

    const char* name = ResultsName(sys);
    // create = true truncates any existing file.
    rec->fd = name ? ZelFileOpenReadWrite(name, true) : -1;
    if (rec->fd < 0) {
        Display("Cannot open results file '%s'", name);
        return -1;
    }
    // Header: a count of 0, then n when all are saved, or -k followed by the k variable numbers in
    // ascending order, as GetOldValues checks.
    std::vector<int32_t> head;
    head.push_back(0);
    head.push_back(rec->nSaved < rec->n ? -rec->nSaved : rec->n);
    if (rec->nSaved < rec->n)
        for (int32_t i = 0; i < rec->n; ++i)
            if (rec->saveFlags[static_cast<size_t>(i)]) head.push_back(i);
    SwapToLittle(head.data(), head.size());
    if (!WriteAt(rec->fd, head.data(), head.size() * sizeof(int32_t), 0)) {
        Display("Cannot write to file '%s'", name);
        return -1;
    }
    return 0;
}

// Evaluates the model with the printing flag set, then hands the point to a results writer. If the
// evaluation changed *flag, nothing is written.
void ZELResOutput(ZELSystem* sys, double t, double* y, double* yp, int* flag) {
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec || rec->disabled || !flag) return;
    const int entry = *flag;
    ProcessTime(1);
    {
        PrintingScope printing(sys);
        if (IsExplicit(sys)) {
            // An explicit system, where every unknown is explicit, is evaluated with funcEval;
            // otherwise the residual function is used.
            if (sys->funcEval) sys->funcEval(sys, t, y, yp, nullptr, flag);
        } else if (sys->res) {
            // The residual goes to a scratch array of its own: the variable
            // copy stays the reference of AreVarsChanged.
            if (rec->residual.size() < static_cast<size_t>(sys->nUnknowns)) {
                try {
                    rec->residual.assign(static_cast<size_t>(sys->nUnknowns), 0.0);
                } catch (const std::bad_alloc&) {
                    MemoryError("ZELResOutput");
                }
            }
            sys->res(sys, t, y, yp, rec->residual.data(), flag);
        }
    }
    // A flag changed by the evaluation means no results are written for this point, and
    // lastPrintTime keeps its value.
    if (*flag != entry) return;
    sys->lastPrintTime = t;
    // Slave systems buffer records in memory and others write straight to the file. Either writer
    // can be replaced by one set on sys.
    if (IsSlaveSystem()) {
        (sys->slaveResultsWriter ? sys->slaveResultsWriter : &ZELResOutputResultsSlave)(sys, t);
    } else {
        (sys->resultsWriter ? sys->resultsWriter : &ZELResOutputResults)(sys, t);
    }
}

void ZELResOutputResults(ZELSystem* sys, double t) {
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec || rec->disabled) return;
    rec->lastOutputTime = t;

    // Print mode 2 and stabilising runs print no time line.
    const bool quietMode = sys->simOptions && sys->simOptions->discPrintMode == 2;
    const ZELRunFlags* flags = sys->runFlags;
    const bool stabilising =
        flags && (flags->stabilizingRun || (!IsExplicit(sys) && flags->consistSVrun));
    if (!quietMode && !stabilising) {
        zelfprintf(stdout, "Time = %g\n", t);
        const int64_t now = ZelGetClock().tickMs();
        // The console is flushed at most once every 500 ms of clock time.
        if (now - rec->lastConsoleFlushMs > kConsoleFlushMs) {
            std::fflush(stdout);
            std::fflush(stderr);
            rec->lastConsoleFlushMs = now;
        }
    }
    // Without a file or variables nothing is written, but lastOutputTime was already updated.
    if (rec->fd < 0 || !sys->variables) return;

    const int32_t before = rec->position;
    const size_t d = BuildRecord(sys, rec, rec->record.data(), t);
    // position advances only by the selected part, nSaved+1, so the full record just written is
    // overwritten by the next one. Only the last full record stays after the selected stream.
    rec->position += rec->nSaved + 1;
    // The limit check counts the doubles up to the new position plus d + n more. Past
    // ZEL_RESULTS_LIMIT the file is closed and saving stops, while the run goes on.
    const int64_t end = rec->headerSize + 8 * (static_cast<int64_t>(rec->position) + static_cast<int64_t>(d) + rec->n);
    if (end > ZEL_RESULTS_LIMIT) {
        zelfprintf(stderr, "The result file has reached the 2 Gigabytes limit\n");
        zelfprintf(stderr, "and simulation results are no longer being stored.\n");
        zelfprintf(stderr, "To avoid this problem, reduce the number of saved variables\n");
        zelfprintf(stderr, "or increase the print interval.\n\n");
        CloseResultsFile(sys);
        return;
    }
    const char* name = ResultsName(sys);
    // The record is written at the position held before the advance above.
    if (!WriteDoubles(rec->fd, rec->record.data(), d, rec->headerSize + 8 * static_cast<int64_t>(before)))
        Display(kWriteFailure, name);
    rec->recordCount += 1;
    // The count in the header is rewritten after each record.
    if (!WriteCount(rec->fd, rec->recordCount)) Display(kWriteFailure, name);
}

void ZELResOutputResultsSlave(ZELSystem* sys, double t) {
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec || rec->disabled || !sys->variables) return;
    // Doubles the buffer must hold after this record: the selected fill, this record's selected
    // part, and its full record when not all variables are saved.
    const int64_t need = static_cast<int64_t>(rec->slaveFillSelected) + rec->nSaved + 1 +
                         (rec->nSaved != rec->n ? rec->n + 1 : 0);
    // Capacity grows in steps of 10n+10 until both the need and n + slaveFillFull + 1 fit. Growth
    // past INT32_MAX is a memory stop.
    if (rec->n + static_cast<int64_t>(rec->slaveFillFull) + 1 > rec->slaveCapacity || need > rec->slaveCapacity) {
        int64_t capacity = rec->slaveCapacity;
        while (capacity < need || rec->n + static_cast<int64_t>(rec->slaveFillFull) + 1 > capacity)
            capacity += 10 * static_cast<int64_t>(rec->n) + 10;
        if (capacity > INT32_MAX) MemoryError("ZELResOutputResultsSlave");
        try {
            rec->slave.resize(static_cast<size_t>(capacity), 0.0);
        } catch (const std::bad_alloc&) {
            MemoryError("ZELResOutputResultsSlave");
        }
        rec->slaveCapacity = static_cast<int32_t>(capacity);
    }
    rec->lastOutputTime = t;
    // The new record starts at slaveFillSelected, overwriting the previous full record. The buffer
    // thus holds every selected record followed by only the last full one.
    const size_t d = BuildRecord(sys, rec, rec->slave.data() + rec->slaveFillSelected, t);
    rec->slaveFillSelected += rec->nSaved + 1;
    // End of the buffer's used part. For n = 3, k = 1: after one record, selected 2 and full 6;
    // after two, selected 4 and full 4 + 6 - 2 = 8.
    rec->slaveFillFull = rec->slaveFillSelected + static_cast<int32_t>(d) - (rec->nSaved + 1);
    rec->recordCount += 1;
}

// Writes the whole buffer at the file's current end and updates the header count, then empties the
// buffer. recordsFlushed marks the count ResetPositionCount rolls back to.
void ZELResFlushResultsSlave(ZELSystem* sys) {
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec || rec->disabled) return;
    const int32_t before = rec->position;
    const int64_t position = static_cast<int64_t>(rec->position) + rec->slaveFillSelected;
    // Passing the limit here stops the whole run, unlike the direct writer, which only stops
    // saving.
    if (rec->headerSize + 8 * (position + rec->slaveFillSelected + rec->n) > ZEL_RESULTS_LIMIT) {
        zelfprintf(stderr, "The simulation has been stopped before\n");
        zelfprintf(stderr, "the results file exceeds the 2 GigaBytes limit.\n");
        zelfprintf(stderr, "To avoid this problem, reduce the number of saved variables\n");
        zelfprintf(stderr, "or increase the communication interval.\n\n");
        ZelExit(1);
    }
    rec->position = static_cast<int32_t>(position);
    const char* name = ResultsName(sys);
    const bool written =
        rec->fd >= 0 && WriteDoubles(rec->fd, rec->slave.data(), static_cast<size_t>(rec->slaveFillFull),
                                     rec->headerSize + 8 * static_cast<int64_t>(before));
    if (!written) Display(kWriteFailure, name);
    if (rec->fd < 0 || !WriteCount(rec->fd, rec->recordCount)) Display(kWriteFailure, name);
    rec->slaveFillSelected = rec->slaveFillFull = 0;
    rec->recordsFlushed = rec->recordCount;
}

// Drops buffered slave records not yet flushed, rolling recordCount back to the count already in
// the file.
void ResetPositionCount(ZELSystem* sys) {
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec) return;
    rec->slaveFillSelected = rec->slaveFillFull = 0;
    rec->recordCount = rec->recordsFlushed;
}

// Returns -1 without a record or an open file, otherwise the result of ZelFileClose. fd becomes -1
// either way.
int CloseResultsFile(ZELSystem* sys) {
    ZELResOutputRecord* rec = sys ? sys->resultsOutput : nullptr;
    if (!rec || rec->fd < 0) return -1;
    const int r = ZelFileClose(rec->fd);
    rec->fd = -1;
    return r;
}

// ------------------------------------------------------------ titles and counts

void PrintStateTitle(FILE* stream, int i) {
    // Uses the current global system; states are numbered from 1.
    ZELSystem* sys = CurrentGlobalSystem;
    const int n = sys ? sys->nUnknowns : 0;
    if (i < 1 || i > n) {
        zelfprintf(stderr, "Call to PrintStateTitle ignored.\n");
        zelfprintf(stderr, "State number %d should be in the range 1 to %d\n", i, n);
        return;
    }
    const char* name = GetStateFileName();
    FILE* f = name ? std::fopen(name, "r") : nullptr;
    if (!f) {
        zelfprintf(stderr, "Can't open file %s\n", name ? name : "");
        return;
    }
    std::string line;
    const char* lineFeed = "";
    int k = 0;
    // Reads lines up to the i-th. A file with fewer lines prints nothing.
    while (ReadTitleLine(f, line, lineFeed, "PrintStateTitle"))
        if (++k == i) {
            zelfprintf(stream, " %s%s\n", line.c_str(), lineFeed);
            break;
        }
    std::fclose(f);
}

void SummarizeErrors(ZELSystem* sys) {
    if (!sys) return;
    const char* name = sys->fileNames ? sys->fileNames->stateFileName : nullptr;
    FILE* f = name ? std::fopen(name, "r") : nullptr;
    std::string line;
    const char* lineFeed = "";
    zelfprintf(stdout, "\n");
    for (int32_t i = 0; i < sys->nUnknowns; ++i) {
        zelfprintf(stdout, "State %2d controlled step %5d times\n", i + 1, sys->stepCounts ? sys->stepCounts[i] : 0);
        // Once the title file runs out or cannot be opened, each remaining state gets an empty
        // line instead.
        if (f && ReadTitleLine(f, line, lineFeed, "SummarizeErrors")) {
            zelfprintf(stdout, "    %s%s", line.c_str(), lineFeed);
        } else {
            if (f) std::fclose(f);
            f = nullptr;
            zelfprintf(stdout, "\n");
        }
    }
    if (f) std::fclose(f);
}

void WriteErrorCount(ZELSystem* sys, int final) {
    // After a final write the file is never reopened for this system, since errorCountFileClosed
    // stays set.
    if (!sys || sys->errorCountFileClosed) return;
    // The file is opened lazily on the first call, with "w" truncating it. If it cannot be opened
    // the call does nothing, and the next call tries again.
    if (!sys->errorCountFile) {
        const char* name = sys->fileNames ? sys->fileNames->errorFileName : nullptr;
        sys->errorCountFile = name ? std::fopen(name, "w") : nullptr;
        if (!sys->errorCountFile) return;
        std::fprintf(sys->errorCountFile, "#2.0 11.0.0\n");
    }
    FILE* f = sys->errorCountFile;
    // Each line is the fixed-format time, 25 wide, followed by a " state,count" pair for each
    // count changed since the last report.
    std::fputs(PaddedTime(CurrentTime(sys), false).c_str(), f);
    WriteChangedCounts(sys, f, " %d,%d");
    std::fputc('\n', f);
    std::fflush(f);
    if (final) {
        std::fclose(f);
        sys->errorCountFile = nullptr;
        sys->errorCountFileClosed = 1;
    }
}

// ------------------------------------------------------------ performance analyser

void PerfAnalyzer_Init(ZELSystem* sys, double tstart, double tfinal) {
    if (!sys) return;
    // Registers the close with the at-end handlers, so the file gets its closing tag when the run
    // ends through them.
    ZelInstallAtEndEx(sys, &PerfAnalyzer_CloseAtEnd, 0);
    if (g_ala.init) g_ala.init(tstart, tfinal);
    DISCLOG_Init(sys->discLog, 0);
    // A file left open by an earlier init is closed first, without its closing tag.
    if (sys->perfAnalyzer) std::fclose(sys->perfAnalyzer);
    const char* name = sys->fileNames ? sys->fileNames->perfAnalyzerFileName : nullptr;
    sys->perfAnalyzer = name ? std::fopen(name, "w") : nullptr;
    FILE* f = sys->perfAnalyzer;
    if (!f) {
        zelfprintf(stdout, "\nUnable to open the performance analyzer file \n");
        return;
    }
    const char* timeProperty = "            <property index=\"1\" key=\"time\" type=\"double\"/>\n";
    std::fputs("<zelperf>\n"
               "   <header run_analysis=\"true\" doc_version=\"1\">\n"
               "      <events_desc separator=\";\">\n"
               "         <event_desc id=\"SC\">\n", f);
    std::fputs(timeProperty, f);
    std::fputs("            <property index=\"2\" key=\"var_id_counts\" type=\"string\"/>\n"
               "         </event_desc>\n", f);
    // The LA and DISC event descriptions appear only when their producers are active.
    if (g_ala.isActive && g_ala.isActive()) {
        std::fputs("         <event_desc id=\"LA\">\n", f);
        std::fputs(timeProperty, f);
        std::fputs("            <property index=\"2\" key=\"instantaneous_freq\" type=\"double\"/>\n"
                   "            <property index=\"3\" key=\"maximum_freq\" type=\"double\"/>\n"
                   "            <property index=\"4\" key=\"instantaneous_damping\" type=\"double\"/>\n"
                   "         </event_desc>\n", f);
    }
    if (DISCLOG_IsActive()) {
        std::fputs("         <event_desc id=\"DISC\">\n", f);
        std::fputs(timeProperty, f);
        std::fputs("            <property index=\"2\" key=\"submodelname_counts\" type=\"string\"/>\n"
                   "         </event_desc>\n", f);
    }
    std::fputs("      </events_desc>\n"
               "   </header>\n", f);
}

void PerfAnalyzer_SaveStateCount(ZELSystem* sys) {
    if (!sys || !sys->perfAnalyzer) return;
    // SC line: scientific-format time, then a "state,count " pair for each changed count.
    std::fprintf(sys->perfAnalyzer, "SC;%s;", PaddedTime(CurrentTime(sys), true).c_str());
    WriteChangedCounts(sys, sys->perfAnalyzer, "%d,%d ");
    std::fprintf(sys->perfAnalyzer, "\n");
}

void PerfAnalyzer_SaveDiscontinuities(ZELSystem* sys) {
    // With no log, an inactive log or an empty one, the function returns without cleaning the log.
    if (!sys || !sys->discLog || !sys->discLog->active || sys->discLog->count <= 0) return;
    DISCLOG* log = sys->discLog;
    if (FILE* f = sys->perfAnalyzer) {
        std::fprintf(f, "DISC;%s;", PaddedTime(CurrentTime(sys), true).c_str());
        for (int32_t i = 0; i < log->count; ++i) {
            const DISCLOG_Item* item = log->index[i];
            if (item->kind == ZEL_DISC_MSG_SUBMODEL) {
                char* name = nullptr;
                int instance = item->instance;
                // zelupdatesubname may supply a new name, freed here, and a new instance.
                // Otherwise the logged name and instance are printed.
                if (zelupdatesubname(item->name, &name, item->instance, &instance) && name) {
                    std::fprintf(f, "%s-%d,%d ", name, instance, item->occurrences);
                    std::free(name);
                } else {
                    std::fprintf(f, "%s-%d,%d ", item->name, item->instance, item->occurrences);
                }
            } else if (item->kind == ZEL_DISC_MSG_INPUT) {
                std::fprintf(f, "%s,%d ", "DYNAMIC_INPUT_CHANGE", item->occurrences);
            }
        }
        std::fprintf(f, "\n");
    }
    // The log is cleaned even when no analyser file is open, so occurrences restart for the next
    // interval.
    DISCLOG_Clean(log);
}

int PerfAnalyzer_Close(ZELSystem* sys) {
    // Returns 0 when no file is open, and the finalizers run only when one is. Otherwise it
    // returns fclose's result.
    if (!sys || !sys->perfAnalyzer) return 0;
    DISCLOG_Finalize();
    if (g_ala.finalize) g_ala.finalize();
    std::fputs("</zelperf>\n", sys->perfAnalyzer);
    const int r = std::fclose(sys->perfAnalyzer);
    sys->perfAnalyzer = nullptr;
    return r;
}

// The handler's two arguments are ignored; it closes the file of the current global system.
void PerfAnalyzer_CloseAtEnd(int, int) { PerfAnalyzer_Close(CurrentGlobalSystem); }

}  // extern "C"
