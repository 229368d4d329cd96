// Prints what must read the same in the 64-bit Linux build and the 32-bit
// Windows build: the sizes of the generated records made of 32-bit words,
// value references (kind x 2^27 + index) taken apart again, and the byte
// offsets at which the results writer puts its records, up to one that
// lies beyond 2^31 - 256 and one that would pass the 2 GiB limit.
// tools/win32/test.sh compares the output of the two builds line by line.
// Exit status 1 when a probe contradicts itself (a round trip that fails).
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fmi/fmi2_component.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/results.h"
#include "runtime/simoptions.h"
#include "runtime/subrecords.h"
#include "runtime/zelsystem.h"
#include "tests/common/scratch_dir.h"

namespace {

int failures = 0;

// The runtime's own lines (progress, the limit message) stay out of the
// compared output.
int Quiet(FILE*, const char*, va_list) { return 0; }

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

void Records() {
    std::printf("model definition record: %zu bytes, %zu words of %zu bytes\n", sizeof(ModelDef),
                sizeof(ModelDef) / sizeof(int32_t), sizeof(int32_t));
    std::printf("parameter record: %zu bytes\n", sizeof(ParamInfo));
}

void ValueReferences() {
    const uint64_t indices[] = {0, 1, 12345, (uint64_t{1} << 27) - 1};
    for (uint64_t kind = 0; kind < 8; ++kind) {
        for (uint64_t index : indices) {
            const uint64_t packed = kind * (uint64_t{1} << 27) + index;   // below 2^30
            const fmi2ValueReference vr = static_cast<fmi2ValueReference>(packed);
            std::printf("value reference %" PRIu64 " x 2^27 + %" PRIu64 " = %u: kind %u index %u\n", kind, index,
                        static_cast<unsigned>(vr), VrKindOf(vr), VrIndexOf(vr));
            Check(VrKindOf(vr) == kind && VrIndexOf(vr) == index, "value reference round trip");
        }
    }
}

int64_t FileSize(const std::string& name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// Five variables, all saved: a header of 8 bytes, records of 6 doubles.
void ResultsOffsets(const std::string& dir) {
    ZELSystem* sys = nullptr;
    double vars[5] = {};
    if (createCommonZelsystem(&sys, 2, 5, 2, 0) != 0) {
        Check(false, "system record");
        return;
    }
    SetGlobalSystem(sys);
    sys->variables = vars;
    ConstructFileNames(sys, (dir + "/m").c_str(), nullptr);
    sys->simOptions->finalTime = 10.0;
    const std::string name = dir + "/m.results";
    double t0 = 0;
    Check(ZelReadFile(sys, &t0, nullptr) == 0, "results file opened");
    ZELResOutputRecord& rec = *sys->resultsOutput;
    for (int r = 0; r < 3; ++r) {
        const int64_t offset = rec.headerSize + 8 * static_cast<int64_t>(rec.position);
        ZELResOutputResults(sys, r);
        std::printf("record %d written at byte %" PRId64 ", file %" PRId64 " bytes\n", r + 1, offset,
                    FileSize(name));
    }
    // A record that ends 8 bytes short of 2^31 (the file is sparse where the
    // file system allows it), then one that would reach 2^31.
    const int32_t fits = (1 << 28) - 19;
    rec.position = fits;
    ZELResOutputResults(sys, 3);
    std::printf("record at position %d written at byte %" PRId64 ", file %" PRId64 " bytes\n", fits,
                rec.headerSize + 8 * static_cast<int64_t>(fits), FileSize(name));
    // Give the sparse file back (closed first: Windows removes no open file).
    Check(CloseResultsFile(sys) == 0, "results file closed");
    std::error_code ec;
    std::filesystem::remove(name, ec);
    Check(!ec, "results file removed");
    Check(ZelReadFile(sys, &t0, nullptr) == 0, "results file opened again");
    ZELResOutputResults(sys, 0);
    sys->resultsOutput->position = fits + 1;
    ZELResOutputResults(sys, 1);
    std::printf("record at position %d: file %s\n", fits + 1,
                sys->resultsOutput->fd == -1 ? "closed at the limit" : "still open");
    ZelCallAtEnd(0);
    sys->variables = nullptr;
    deleteCommonZelsystem(&sys);
    SetGlobalSystem(nullptr);
}

}  // namespace

int main() {
    zelInstallFprintf(&Quiet);
    Records();
    ValueReferences();
    zeltest::ScratchDir dir("zelprobe");
    if (dir.path.empty()) {
        std::printf("FAILED: no temporary directory\n");
        return 1;
    }
    ResultsOffsets(dir.path);
    return failures ? 1 : 0;
}
