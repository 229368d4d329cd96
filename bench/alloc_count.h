// Counts the C++ allocations of a benchmark program: the global operator new
// and delete are replaced by a malloc/free pair that counts every new.
// Include this header in exactly one source file of a program, and read
// zelbench::g_allocations before and after the code under test.
#pragma once

#include <cstdlib>
#include <new>

namespace zelbench {
inline long g_allocations = 0;
}

void* operator new(std::size_t n) {
    ++zelbench::g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The pair is malloc/free on both sides; g++ cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
