#include "tables/statespace_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/messages.h"
#include "runtime/strutil.h"
#include "runtime/zelsystem.h"
#include "tables/table_format.h"
#include "runtime/table_text.h"

namespace {

constexpr int kLineSize = 2048;

using zeltab::FilePtr;

// The five outputs of one reading; released on every failure.
struct LinearModel {
    double* a = nullptr;
    double* b = nullptr;
    double* c = nullptr;
    double* d = nullptr;
    double* x = nullptr;

    // Arrays not handed over are released, on a failed reading as when an
    // allocation ends the run with a fatal stop.
    ~LinearModel() {
        for (double* p : {a, b, c, d, x}) std::free(p);
    }
    LinearModel() = default;
    LinearModel(const LinearModel&) = delete;
    LinearModel& operator=(const LinearModel&) = delete;
    // The arrays now belong to the caller.
    void HandOver(double** A, double** B, double** C, double** D, double** X);

    // The four matrices for ns states, ni inputs and no outputs.
    void AllocateMatrices(int64_t ns, int64_t ni, int64_t no, const char* tag);
};

// count doubles, or a fatal stop when the size cannot be had.
double* Allocate(int64_t count, const char* tag) {
    if (count <= 0 || count > INT32_MAX) MemoryError(tag);
    double* p = static_cast<double*>(std::calloc(static_cast<size_t>(count), sizeof(double)));
    if (!p) MemoryError(tag);
    return p;
}

void LinearModel::AllocateMatrices(int64_t ns, int64_t ni, int64_t no, const char* tag) {
    a = Allocate(ns * ns, tag);
    b = Allocate(ns * ni, tag);
    c = Allocate(no * ns, tag);
    d = Allocate(no * ni, tag);
}

void SetOutputs(const LinearModel& lm, double** A, double** B, double** C, double** D, double** x) {
    if (A) *A = lm.a;
    if (B) *B = lm.b;
    if (C) *C = lm.c;
    if (D) *D = lm.d;
    if (x) *x = lm.x;
}

void LinearModel::HandOver(double** A, double** B, double** C, double** D, double** X) {
    SetOutputs(*this, A, B, C, D, X);
    a = b = c = d = x = nullptr;
}

void ClearOutputs(int32_t* n, int32_t* m, int32_t* p, double** A, double** B, double** C, double** D,
                  double** x) {
    for (int32_t* c : {n, m, p})
        if (c) *c = 0;
    SetOutputs(LinearModel(), A, B, C, D, x);
}

// The number at the start of a line (locale-independent, "d" exponent
// accepted); matrices and states hold finite numbers only, so one beyond the
// range of a double (or inf, nan) is no number here.
bool LeadingNumber(const char* line, double& v) {
    std::string_view s(line);
    return zeltab::scanReal(s, v) && std::isfinite(v);
}

bool LeadingInt(const char* line, int32_t& v) {
    std::string_view s(line);
    return zeltab::scanInt(s, v);
}

// Reads count numbers, one at the start of each line: 1 read, 0 the file
// ended, -1 a line that does not begin with a number.
int ReadColumn(FILE* f, char* line, double* values, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        if (!MyFgets(line, kLineSize, f)) return 0;
        if (!LeadingNumber(line, values[i])) return -1;
    }
    return 1;
}

// A short matrix block: shown through the host's display when it has one,
// else printed; the reading then fails without stopping the run.
void ShortBlock(const char* message) {
    ZELSystem* sys = GetGlobalSystem();
    if (sys && sys->displayHook) DisplayMessage(message);
    else zelfprintf(stderr, "%s\n", message);
}

// Opens the file and reads its first line into line (kLineSize chars); null
// after the message when either fails.
FilePtr OpenAtFirstLine(const char* name, char* line) {
    FilePtr f(name ? CommonFopen(name, "r") : nullptr);
    if (!f) {
        zelfprintf(stderr, "\nUnable to open '%s'\n", name ? name : "");
        return nullptr;
    }
    if (!MyFgets(line, kLineSize, f.get())) {
        zelfprintf(stderr, "\nUnable to read '%s'\n", name);
        return nullptr;
    }
    return f;
}

}  // namespace

extern "C" {

int32_t zelreadssp_(const char* name, int32_t* n, int32_t* m, int32_t* p, double** A, double** B, double** C,
                    double** D, double** x) {
    ClearOutputs(n, m, p, A, B, C, D, x);
    char line[kLineSize];
    FilePtr f = OpenAtFirstLine(name, line);
    if (!f) return 0;
    if (std::strstr(line, "TRANSF")) {
        zelfprintf(stderr, "\nFile '%s' contains a transfer function. State space model required.\n", name);
        return 0;
    }
    int32_t counts[3] = {0, 0, 0};  // states, inputs, outputs
    if (std::strstr(line, "STATSP")) {
        for (int place = 0; place < 3; ++place) {
            if (!MyFgets(line, kLineSize, f.get())) return 0;
            int which = place;
            if (std::strstr(line, "number")) {
                if (std::strstr(line, "state")) which = 0;
                else if (std::strstr(line, "input")) which = 1;
                else if (std::strstr(line, "output")) which = 2;
                else continue;
            }
            int32_t v = 0;
            if (LeadingInt(line, v)) counts[which] = v;
        }
    }
    if (counts[0] <= 0 || counts[1] <= 0 || counts[2] <= 0) {
        zelfprintf(stderr, "\nFile '%s' contains some nul dimensions. This is not authorized.\n", name);
        return 0;
    }
    const int64_t ns = counts[0], ni = counts[1], no = counts[2];
    LinearModel lm;
    lm.AllocateMatrices(ns, ni, no, "zelreadssp");
    lm.x = Allocate(ns, "zelreadssp");
    int status = 1;
    const std::pair<double*, int64_t> blocks[] = {{lm.a, ns * ns}, {lm.b, ns * ni}, {lm.c, no * ns}, {lm.d, no * ni}};
    for (const auto& [values, count] : blocks) {
        status = ReadColumn(f.get(), line, values, count);
        if (status != 1) break;
    }
    if (status == 1) {
        status = ReadColumn(f.get(), line, lm.x, ns);
        if (status == 0) {  // the state values are optional
            std::free(lm.x);
            lm.x = nullptr;
            status = 1;
        }
    }
    if (status != 1) {
        if (status < 0) zelfprintf(stderr, "\nFile '%s' contains a value that is not a number.\n", name);
        return 0;
    }
    if (n) *n = counts[0];
    if (m) *m = counts[1];
    if (p) *p = counts[2];
    lm.HandOver(A, B, C, D, x);
    return 1;
}

int32_t zelreadjac_(const char* name, int32_t* n, int32_t* m, int32_t* p, double** A, double** B, double** C,
                    double** D, double** x) {
    ClearOutputs(n, m, p, A, B, C, D, x);
    char line[kLineSize];
    FilePtr f = OpenAtFirstLine(name, line);
    if (!f) return 0;
    int32_t counts[3];
    std::string_view s(line);
    for (int32_t& c : counts)
        if (!zeltab::scanInt(s, c)) return 0;
    if (counts[0] <= 0 || counts[1] <= 0 || counts[2] <= 0) {
        zelfprintf(stderr, "\nFile '%s' contains some negative or nul dimensions. This is not authorized.\n", name);
        return 0;
    }
    const int64_t ns = counts[0], ni = counts[1], no = counts[2];
    LinearModel lm;
    lm.AllocateMatrices(ns, ni, no, "zelreadjac");
    struct Block {
        double* values;
        int64_t count;
        const char* message;
    };
    const Block blocks[] = {{lm.a, ns * ns, "Unable to read A matrix."},
                            {lm.b, ns * ni, "Unable to read B matrix."},
                            {lm.c, no * ns, "Unable to read C matrix."},
                            {lm.d, no * ni, "Unable to read D matrix."}};
    for (const Block& b : blocks) {
        if (!GetValues(f.get(), b.values, static_cast<int>(b.count), nullptr, 0, nullptr) ||
            !std::all_of(b.values, b.values + b.count, [](double v) { return std::isfinite(v); })) {
            ShortBlock(b.message);
            return 0;
        }
    }
    if (MyFgets(line, kLineSize, f.get())) {
        if (std::strstr(line, "nilpotency")) {
            zelfprintf(stderr, "\nFile '%s' seems to come from a DAE system. This is not authorized.\n", name);
            return 0;
        }
        // The state vector: exactly n lines of one number each, then the end.
        lm.x = Allocate(ns, "zelreadjac");
        bool ok = LeadingNumber(line, lm.x[0]);
        for (int64_t i = 1; ok && i < ns; ++i) ok = MyFgets(line, kLineSize, f.get()) && LeadingNumber(line, lm.x[i]);
        if (ok && MyFgets(line, kLineSize, f.get())) ok = false;
        if (!ok) {
            std::free(lm.x);
            lm.x = nullptr;
        }
    }
    if (n) *n = counts[0];
    if (m) *m = counts[1];
    if (p) *p = counts[2];
    lm.HandOver(A, B, C, D, x);
    return 1;
}

}  // extern "C"
