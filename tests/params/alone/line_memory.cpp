// Memory that runs out while a parameter line file is read: the entries give
// -1, as for every other failure of the line files, and no C++ exception
// leaves them.  This program fails every operator new above a chosen size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <unistd.h>

#include "params/gpfiles.h"

namespace {
std::atomic<size_t> g_largestAllowed{0};   // 0: no limit
}  // namespace

void* operator new(size_t n) {
    const size_t limit = g_largestAllowed.load();
    if (limit != 0 && n > limit) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
// Not inlined: g++ would see free() given what an inlined `new` returned and
// warn of a mismatched pair (it does not know that this `new` is malloc).
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// While it lives, no single allocation may exceed 16 KiB.
struct SmallAllocationsOnly {
    SmallAllocationsOnly() { g_largestAllowed = 16384; }
    ~SmallAllocationsOnly() { g_largestAllowed = 0; }
};

class LineMemory : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zelgp_line_memory_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // One ordinary parameter, then one whose value is 100000 characters.
        path_ = (dir_ / "M_.gp").string();
        std::ofstream(path_) << "# integer parameters\nb B 2 0 9 2\na A " << std::string(100000, '7') << " 0 9 1\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(LineMemory, FileReadersGiveMinusOne) {
    ZELGP_GPList* list = ZELGP_GPList_Create();
    char** names = nullptr;
    int count = 0;
    int all = 0, read = 0, named = 0;
    {
        SmallAllocationsOnly limit;
        all = ZELGP_IO_ReadGPs("M", dir_.string().c_str(), "", list);
        read = ZELGPPrivate_IO_ReadGPsFromLegacyFile(path_.c_str(), list);
        named = ZELGPPrivate_IO_ReadGPNamesFromLegacyFile(path_.c_str(), &count, &names);
    }
    EXPECT_EQ(all, -1);
    EXPECT_EQ(read, -1);
    EXPECT_EQ(named, -1);
    // The records read before the long line stay in the list; no name is added.
    unsigned size = 0;
    ZELGP_GPList_GetSize(list, &size);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    // With memory enough, the same file reads whole.
    EXPECT_EQ(ZELGPPrivate_IO_ReadGPsFromLegacyFile(path_.c_str(), list), 0);
    ZELGP_GPList_GetSize(list, &size);
    EXPECT_EQ(size, 4u);
    ZELGPPrivate_Algo_DestroyGPListItems(list);
    ZELGP_GPList_Destroy(&list);
}

TEST_F(LineMemory, LineReadersAndWritersGiveMinusOne) {
    // Each line fills its section's shortest form.
    const std::string value(100000, '7');
    const std::string intLine = "a A " + value + " 0 9 1", realLine = intLine + " m", textLine = "a A " + value + " d";
    ZELGP_GP* gp = ZELGP_GP_CreateInt("a", "A", value.c_str(), "0", "9", "1", nullptr, nullptr);
    ZELGP_GP* into = ZELGPPrivate_GP_Create();
    int counter = 0;
    int readInt = 0, readReal = 0, readText = 0, written = 0;
    FILE* f = std::fopen((dir_ / "W.gp").string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    {
        SmallAllocationsOnly limit;
        readInt = ZELGPPrivate_IO_ReadIntGPFromLegacyLine(intLine.c_str(), into, &counter);
        readReal = ZELGPPrivate_IO_ReadRealGPFromLegacyLine(realLine.c_str(), into, &counter);
        readText = ZELGPPrivate_IO_ReadTextGPFromLegacyLine(textLine.c_str(), into, &counter);
        written = ZELGPPrivate_IO_WriteIntGPToLegacyFile(f, gp);
    }
    std::fclose(f);
    EXPECT_EQ(readInt, -1);
    EXPECT_EQ(readReal, -1);
    EXPECT_EQ(readText, -1);
    EXPECT_EQ(written, -1);
    // With memory enough, the same lines and record go through.
    EXPECT_EQ(ZELGPPrivate_IO_ReadIntGPFromLegacyLine(intLine.c_str(), into, &counter), 0);
    EXPECT_EQ(ZELGPPrivate_IO_ReadRealGPFromLegacyLine(realLine.c_str(), into, &counter), 0);
    EXPECT_EQ(ZELGPPrivate_IO_ReadTextGPFromLegacyLine(textLine.c_str(), into, &counter), 0);
    ZELGP_GP_Destroy(&gp);
    ZELGP_GP_Destroy(&into);
}

}  // namespace
