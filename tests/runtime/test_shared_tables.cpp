// A process-wide handle table used by several systems in several threads at
// once: entries stay where they are while other threads create, each system's
// end takes its own entries along and leaves those of the others, and the
// current system is the calling thread's own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/atend.h"
#include "runtime/handle_table.h"
#include "runtime/zelsystem.h"

namespace {

struct Entry {
    std::vector<double> values;   // owns memory, so that a moved or freed entry shows under the sanitizers
};

HandleTable<Entry> g_table(HandleReuse::FreedEntry);

constexpr HandleMessages kQuiet = {nullptr, nullptr, nullptr, false};

TEST(SharedTables, ThreadsCreateAndReadTheirOwnEntriesAtOnce) {
    constexpr int kThreads = 4, kEntries = 3000;
    std::vector<ZELSystem*> systems(kThreads, nullptr);
    for (ZELSystem*& s : systems) ASSERT_EQ(createCommonZelsystem(&s, 0, 0, 0, 0), 0);
    std::vector<std::vector<int32_t>> handles(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            SetGlobalSystem(systems[static_cast<size_t>(k)]);
            std::vector<int32_t>& mine = handles[static_cast<size_t>(k)];
            for (int i = 0; i < kEntries; ++i) {
                mine.push_back(g_table.Add(Entry{std::vector<double>(3, k * 1e4 + i)}));
                // Every entry made so far still holds its value while the
                // other threads keep growing the table.
                const int32_t probe = mine[static_cast<size_t>(i / 2)];
                const Entry* e = g_table.Checked(probe, "probe", kQuiet);
                if (!e || e->values[2] != k * 1e4 + i / 2) ++wrong[static_cast<size_t>(k)];
            }
            // The thread's current system is its own.
            if (GetGlobalSystem() != systems[static_cast<size_t>(k)]) ++wrong[static_cast<size_t>(k)];
        });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(wrong[static_cast<size_t>(k)], 0) << "thread " << k;
    EXPECT_EQ(g_table.Entries(), kThreads * kEntries);

    // System 1 uses one entry of system 0; then system 0 ends its run: its
    // other entries go, that one and every entry of the others stay.
    SetGlobalSystem(systems[1]);
    const int32_t used = handles[0][7];
    ASSERT_NE(g_table.Find(used), nullptr);
    SetGlobalSystem(systems[0]);
    ZelCallAtEnd(0);
    SetGlobalSystem(systems[1]);
    EXPECT_EQ(g_table.Find(handles[0][6]), nullptr);
    ASSERT_NE(g_table.Find(used), nullptr);
    EXPECT_EQ(g_table.Find(used)->values[0], 7.0);
    for (int k = 1; k < kThreads; ++k)
        EXPECT_EQ(g_table.Find(handles[static_cast<size_t>(k)].back())->values[0], k * 1e4 + kEntries - 1);

    // Deleting the systems one by one: the last one takes everything.
    for (ZELSystem*& s : systems) deleteCommonZelsystem(&s);
    SetGlobalSystem(nullptr);
    EXPECT_EQ(g_table.Entries(), 0);
}

// A second system looks up the first system's newest entry while the first
// ends its run, round after round.  The lookup either finds the entry
// released (null) or makes it shared and reads it whole; it never reads an
// entry that the release is freeing.  Before, the shared mark was read and
// set outside the table's lock: ThreadSanitizer reported the release's
// writes racing with the lookup's reads (use after free), and about a
// hundred rounds crashed the plain build.
TEST(SharedTables, LookupFromAnotherSystemRacesWithTheOwnersEnd) {
    static HandleTable<Entry> table(HandleReuse::AppendOnly);
    constexpr int kRounds = 2000;
    ZELSystem* owner = nullptr;
    ZELSystem* reader = nullptr;
    ASSERT_EQ(createCommonZelsystem(&owner, 0, 0, 0, 0), 0);
    ASSERT_EQ(createCommonZelsystem(&reader, 0, 0, 0, 0), 0);
    std::atomic<int> published{0}, reached{0};   // rounds
    std::atomic<int32_t> handle{-1};
    std::atomic<int> torn{0}, found{0};
    std::thread lookups([&] {
        SetGlobalSystem(reader);
        for (int round = 1; round <= kRounds; ++round) {
            while (published.load() < round) std::this_thread::yield();
            reached.store(round);
            // An entry released with its owner may be taken again by the
            // owner's next creation before this lookup runs: the handle then
            // names that later round's entry, which must still be read whole.
            if (const Entry* e = table.Find(handle.load())) {
                found.fetch_add(1);
                if (e->values.size() != 64 || e->values.front() < round || e->values.back() != e->values.front())
                    torn.fetch_add(1);
            }
        }
    });
    SetGlobalSystem(owner);
    for (int round = 1; round <= kRounds; ++round) {
        handle.store(table.Add(Entry{std::vector<double>(64, round)}));
        published.store(round);
        while (reached.load() < round) std::this_thread::yield();
        table.ReleaseOwnedBy(owner);
    }
    lookups.join();
    EXPECT_EQ(torn.load(), 0);
    // The entries the reader found stay for it (it may find one twice).
    EXPECT_GE(table.Entries(), 1);
    EXPECT_LE(table.Entries(), found.load());
    SetGlobalSystem(nullptr);
    deleteCommonZelsystem(&owner);
    deleteCommonZelsystem(&reader);
    EXPECT_EQ(table.Entries(), 0);
}

}  // namespace
