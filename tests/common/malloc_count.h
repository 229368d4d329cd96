// Allocation counting for a whole test program: include in exactly one file of
// the program.  Allocations are counted while `zeltest::gCounting` is on:
// through the sanitizer's hooks in the sanitizer build, through malloc and
// friends replaced for the program (forwarding to the C library's allocator,
// on Windows the C runtime DLL's) otherwise.  `zeltest::LiveBytes()` is what the process has allocated and not
// freed.
#pragma once

#include <malloc.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (g++ ships the runtime, not its
// header).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace zeltest {

inline std::atomic<bool> gCounting{false};
inline std::atomic<long> gAllocations{0};
inline std::atomic<long long> gLiveBytes{0};  // outside the sanitizer build

inline long long LiveBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return gLiveBytes.load();
#endif
}

}  // namespace zeltest

#if defined(__SANITIZE_ADDRESS__)
namespace zeltest_malloc_count {
inline void CountHook(const volatile void*, size_t) {
    if (zeltest::gCounting) ++zeltest::gAllocations;
}
inline void FreeHook(const volatile void*) {}
inline const int kHooks = __sanitizer_install_malloc_and_free_hooks(CountHook, FreeHook);
}  // namespace zeltest_malloc_count
#elif defined(_WIN32)
// The program's own malloc, calloc, realloc and free take the place of the C
// runtime's for everything linked into it (libstdc++ included); they forward
// to the runtime DLL's.  The functions are looked up without a guarded
// static: the guard itself may allocate.
namespace zeltest_malloc_count {
inline void* RuntimeFunction(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), name));
}
struct Runtime {
    void* (*malloc)(size_t);
    void* (*calloc)(size_t, size_t);
    void* (*realloc)(void*, size_t);
    void (*free)(void*);
    size_t (*size)(void*);
};
inline const Runtime& Functions() {
    static Runtime r;   // zero before any code runs; filled on first use
    if (!r.size) {
        r.malloc = reinterpret_cast<void* (*)(size_t)>(RuntimeFunction("malloc"));
        r.calloc = reinterpret_cast<void* (*)(size_t, size_t)>(RuntimeFunction("calloc"));
        r.realloc = reinterpret_cast<void* (*)(void*, size_t)>(RuntimeFunction("realloc"));
        r.free = reinterpret_cast<void (*)(void*)>(RuntimeFunction("free"));
        r.size = reinterpret_cast<size_t (*)(void*)>(RuntimeFunction("_msize"));
    }
    return r;
}
inline void* Counted(void* p) {
    if (zeltest::gCounting.load(std::memory_order_relaxed)) ++zeltest::gAllocations;
    if (p) zeltest::gLiveBytes += static_cast<long long>(Functions().size(p));
    return p;
}
inline void Uncount(void* p) {
    if (p) zeltest::gLiveBytes -= static_cast<long long>(Functions().size(p));
}
}  // namespace zeltest_malloc_count
extern "C" {
void* malloc(size_t n) { return zeltest_malloc_count::Counted(zeltest_malloc_count::Functions().malloc(n)); }
void* calloc(size_t n, size_t size) {
    return zeltest_malloc_count::Counted(zeltest_malloc_count::Functions().calloc(n, size));
}
void* realloc(void* p, size_t n) {
    zeltest_malloc_count::Uncount(p);
    return zeltest_malloc_count::Counted(zeltest_malloc_count::Functions().realloc(p, n));
}
void free(void* p) {
    zeltest_malloc_count::Uncount(p);
    zeltest_malloc_count::Functions().free(p);
}
}
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
static void* Counted(void* p) {
    if (zeltest::gCounting.load(std::memory_order_relaxed)) ++zeltest::gAllocations;
    if (p) zeltest::gLiveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
static void Uncount(void* p) {
    if (p) zeltest::gLiveBytes -= static_cast<long long>(malloc_usable_size(p));
}
void* malloc(size_t n) { return Counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return Counted(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) {
    Uncount(p);
    return Counted(__libc_realloc(p, n));
}
void* memalign(size_t alignment, size_t n) { return Counted(__libc_memalign(alignment, n)); }
void* aligned_alloc(size_t alignment, size_t n) { return Counted(__libc_memalign(alignment, n)); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = Counted(__libc_memalign(alignment, n));
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) {
    Uncount(p);
    __libc_free(p);
}
}
#endif
