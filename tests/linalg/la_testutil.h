// Helpers for the linear-algebra tests: captured runtime messages, a seeded
// random generator and the LAPACK routines used as references.
#pragma once

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/test_system.h"
#include "runtime/messages.h"

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void dgeequ_(const int* m, const int* n, const double* a, const int* lda, double* r, double* c, double* rowcnd,
             double* colcnd, double* amax, int* info);
void dlaqge_(const int* m, const int* n, double* a, const int* lda, const double* r, const double* c,
             const double* rowcnd, const double* colcnd, const double* amax, char* equed, std::size_t equedLen);
double dlamch_(const char* cmach, std::size_t len);
}

// Collects everything printed through the runtime's printer while alive.
class MessageCapture {
public:
    MessageCapture() : previous_(zelGetFprintf()) {
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);
    }
    ~MessageCapture() { zelInstallFprintf(previous_); }
    static std::string& text() { return zeltest::AllText(); }

private:
    ZelPrinter previous_;
};

// Column-major n-by-n matrix with about `density` of its off-diagonal
// elements non-zero and a non-zero diagonal, values in [-1, 1].
inline std::vector<double> randomMatrix(std::mt19937_64& g, int n, double density) {
    std::uniform_real_distribution<double> val(-1.0, 1.0), pick(0.0, 1.0);
    std::vector<double> a(std::size_t(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (i == j || pick(g) < density) a[std::size_t(j) * n + i] = val(g);
    return a;
}
