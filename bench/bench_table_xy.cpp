// The first read of a large one-column XY table file (200 MiB, about 17.5
// million rows of 12 bytes), with the table kept in the store as a file read
// keeps it: the time of the read and the peak resident memory of the process
// that reads it, against the file's size (the goal: at most 4 times it).
// Each read runs in a child process of its own, so that its peak is not
// hidden by an earlier one; the file is written once into a temporary folder
// and removed at the end.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "tables/table_readers.h"

namespace {

constexpr long long kFileBytes = 200LL << 20;
constexpr double kMaxPeakPerFile = 4.0;

// The file: a format line, then one value a line, "1000.000000" upwards
// (11 characters and a line feed).  Empty on failure.
std::string WriteColumnFile(const std::string& dir, long long& bytes) {
    const std::string name = dir + "/column.xy";
    FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return "";
    bytes = std::fprintf(f, "# Table format: XY\n");
    char line[32];
    for (long long i = 0; bytes < kFileBytes; ++i) {
        const int n = std::snprintf(line, sizeof line, "%.6f\n", 1000.0 + static_cast<double>(i) * 1e-6);
        std::fwrite(line, 1, static_cast<size_t>(n), f);
        bytes += n;
    }
    if (std::fclose(f) != 0) return "";
    return name;
}

struct ChildReport {
    double seconds = 0;
    long peakKiB = 0;
    int rows = 0;
};

// Reads the file in a child process: the time of the read, the child's peak
// resident memory and the row count (0 when the read failed).
bool ReadInChild(const std::string& name, ChildReport& report) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        ChildReport r;
        // The reader's report stays out of the benchmark's output.
        zelInstallFprintf([](FILE*, const char*, va_list) { return 0; });
        ZELSystem* sys = nullptr;
        createCommonZelsystem(&sys, 1, 4, 1, 0);
        SetGlobalSystem(sys);
        int rows = -1, cols = -1;
        double* values = nullptr;
        const auto t0 = std::chrono::steady_clock::now();
        const int ok = rtablexy_(name.c_str(), &rows, &cols, &values, nullptr, nullptr);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.rows = ok ? rows : 0;
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        r.peakKiB = use.ru_maxrss;
        const bool written = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    const bool got = read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_XyFirstReadOf200MiBColumn(benchmark::State& state) {
    char templ[] = "/tmp/zelbenchxy.XXXXXX";
    if (!mkdtemp(templ)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = templ;
    long long bytes = 0;
    const std::string name = WriteColumnFile(dir, bytes);
    ChildReport report;
    bool ok = !name.empty();
    for (auto _ : state) {
        if (!ok || !ReadInChild(name, report) || report.rows <= 0) {
            ok = false;
            break;
        }
        state.SetIterationTime(report.seconds);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok) {
        state.SkipWithError("the file could not be written or read");
        return;
    }
    const double fileMiB = static_cast<double>(bytes) / (1 << 20);
    const double peakMiB = static_cast<double>(report.peakKiB) / 1024;
    state.counters["file_MiB"] = fileMiB;
    state.counters["rows"] = report.rows;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["peak_per_file"] = peakMiB / fileMiB;
    state.SetLabel(peakMiB > kMaxPeakPerFile * fileMiB ? "peak ABOVE 4 times the file" : "peak within 4 times the file");
}
BENCHMARK(BM_XyFirstReadOf200MiBColumn)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
