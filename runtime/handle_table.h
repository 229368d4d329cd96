// Process-wide handle tables.  Splines, expression-or-table objects, response
// surfaces and random generators are referred to by integer handles into
// tables that every instance in the process shares.  They all live the same
// way: an entry is created and addressed by its index, a freed entry keeps its
// place with a freed mark, and entries are released with the instance that
// made them.
//
// Instances may run in different threads at once.  Creation, release and the
// end of an instance's run take the table's lock; a lookup of an entry of the
// calling system takes none: entries sit in blocks that never move (a
// creation in another thread cannot invalidate an entry in use; blocks go
// only when the last live system ends), and the extent, the owners and the
// freed marks are atomic.  Any other lookup (another system's entry, a shared
// one, a freed one) takes the lock and makes the entry shared, so that it
// cannot race with the end of the system that made it, nor with a creation
// that takes a released entry again: either the entry was released before
// (the lookup finds it freed) or it stays for the lookup.
//
// Each entry belongs to the system that was current at its creation.  The end
// of that system's run (or its deletion) releases it, unless a lookup from
// another system made it shared: a shared entry, like one made without any
// system, stays until the last live system ends.  So one instance that ends
// never invalidates a handle that another live instance uses, and an instance
// kept alive does not keep the entries of the instances that came and went.
// Entries released with their system are taken again by later creations,
// whatever the order in which the instances end (an importer that starts the
// next instance before it frees the previous one keeps the table flat).
//
// SharedTableLife is the release as a whole, for the stores looked up by name
// (the units manager, the substitution list): registered with the runtime on
// first use, its function runs when the last live system ends.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"

class SharedTableLife : public ZelSharedStore {
public:
    using Release = void (*)(void);
    using Count = long (*)(void);

    explicit constexpr SharedTableLife(Release release, Count count = nullptr) : release_(release), count_(count) {}

    // Makes the store known to the runtime (once).
    void Register() {
        std::call_once(once_, [this] { ZelRegisterSharedStore(this); });
    }

    void ReleaseOwnedBy(const ZELSystem*) override {}
    void ReleaseAll() override { release_(); }
    long Entries() override { return count_ ? count_() : 0; }

private:
    Release release_;
    Count count_;
    std::once_flag once_;
};

// Which entry a creation takes.
enum class HandleReuse {
    FreedEntry,  // the first freed entry, else a new one at the end
    AppendOnly,  // a new one at the end (or one released with its system); freed last entries leave the table
};

// Texts for a handle that names no live entry: one for a handle no creation
// gave and one for a freed entry, each a format taking the routine's name and
// the handle, then a closing line.  A null text means that case passes in
// silence; a null closing line closes nothing.  A fatal refusal ends in
// ZelExit(1) after its text.
struct HandleMessages {
    const char* notCreated;
    const char* freed;
    const char* closing;
    bool fatal;
};

template <class T>
class HandleTable : public ZelSharedStore {
public:
    // onRelease, when given, runs after the table was emptied by the end of
    // the last live system (state that lives beside the table).
    explicit constexpr HandleTable(HandleReuse reuse, void (*onRelease)(void) = nullptr)
        : reuse_(reuse), onRelease_(onRelease) {}
    ~HandleTable() { FreeBlocks(); }

    int32_t Size() const { return size_.load(std::memory_order_acquire); }
    bool Created(int32_t h) const { return h >= 0 && h < Size(); }
    bool IsFreed(int32_t h) const { return SlotOf(h).freed.load(std::memory_order_acquire) != 0; }

    // Entry h, live or freed; h must be created.  A lookup from a system
    // other than the entry's owner makes the entry shared.
    T& operator[](int32_t h) {
        Slot& s = SlotOf(h);
        if (!Own(s)) {
            std::lock_guard<std::mutex> lock(mutex_);
            s.owner.store(nullptr, std::memory_order_relaxed);
        }
        return s.value;
    }

    // The live entry h, or null.
    T* Find(int32_t h) {
        if (!Created(h)) return nullptr;
        Slot& s = SlotOf(h);
        if (Own(s)) return IsFreed(h) ? nullptr : &s.value;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Created(h) || s.freed.load(std::memory_order_relaxed)) return nullptr;
        s.owner.store(nullptr, std::memory_order_relaxed);
        return &s.value;
    }

    // The live entry h, or null (or a fatal stop) after the texts of m.
    T* Checked(int32_t h, const char* routine, const HandleMessages& m) {
        if (T* e = Find(h)) return e;
        Refuse(h, routine, m);
        return nullptr;
    }
    // As Checked, for texts that end in a fatal stop.
    T& LiveOrStop(int32_t h, const char* routine, const HandleMessages& m) {
        T* e = Checked(h, routine, m);
        if (!e) ZelExit(1);
        return *e;
    }

    // Room for one more entry, so that the next Add cannot fail; throws
    // std::bad_alloc.
    void ReserveOne() {
        std::lock_guard<std::mutex> lock(mutex_);
        EnsureBlock(Size());
    }

    // Stores value in the entry the reuse policy gives and returns its handle,
    // owned by the current system.  Throws std::bad_alloc when the table
    // cannot grow (nothing changed then).
    int32_t Add(T value) {
        std::call_once(registered_, [this] { ZelRegisterSharedStore(this); });
        std::lock_guard<std::mutex> lock(mutex_);
        const int32_t n = Size();
        int32_t h = -1;
        if (reuse_ == HandleReuse::FreedEntry || released_ > 0)
            for (int32_t i = 0; i < n && h < 0; ++i) {
                const char mark = SlotOf(i).freed.load(std::memory_order_relaxed);
                if (mark == kReleased || (mark == kFreed && reuse_ == HandleReuse::FreedEntry)) h = i;
            }
        if (h < 0) {
            EnsureBlock(n);
            h = n;
        }
        Slot& s = SlotOf(h);
        if (h < n && s.freed.load(std::memory_order_relaxed) == kReleased) --released_;
        s.value = std::move(value);
        s.owner.store(GetGlobalSystem(), std::memory_order_release);
        s.freed.store(0, std::memory_order_release);
        if (h == n) size_.store(n + 1, std::memory_order_release);
        ++live_;
        return h;
    }

    enum class Freeing { NotCreated, AlreadyFreed, Freed };

    // Frees entry h: its record is reset and marked freed; an append-only
    // table drops a freed last entry.  The texts of m are printed for a handle
    // never created or already freed (which change nothing).
    Freeing Free(int32_t h, const char* routine, const HandleMessages& m) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Created(h) && !IsFreed(h)) {
                FreeEntry(h, kFreed);
                if (reuse_ == HandleReuse::AppendOnly && h == Size() - 1) size_.store(h, std::memory_order_release);
                return Freeing::Freed;
            }
        }
        const bool created = Created(h);
        Refuse(h, routine, m);
        return created ? Freeing::AlreadyFreed : Freeing::NotCreated;
    }

    // Every entry released; handles start again at 0.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearLocked();
    }

    void ReleaseOwnedBy(const ZELSystem* sys) override {
        if (!sys) return;
        std::lock_guard<std::mutex> lock(mutex_);
        const int32_t n = Size();
        for (int32_t h = 0; h < n; ++h) {
            Slot& s = SlotOf(h);
            if (!s.freed.load(std::memory_order_relaxed) && s.owner.load(std::memory_order_relaxed) == sys)
                FreeEntry(h, kReleased);
        }
        // Another system may be looking up a stale handle at this moment:
        // the blocks stay (they go with the last live system).
        if (live_ == 0) {
            size_.store(0, std::memory_order_release);
            released_ = 0;
        } else if (reuse_ == HandleReuse::AppendOnly) {
            Trim(n);
        }
    }

    void ReleaseAll() override {
        Clear();
        if (onRelease_) onRelease_();
    }

    long Entries() override { return Size(); }

private:
    // The freed marks: freed by its handle, or released with its system.
    static constexpr char kFreed = 1, kReleased = 2;

    struct Slot {
        T value{};
        std::atomic<const ZELSystem*> owner{nullptr};
        std::atomic<char> freed{0};
    };

    // An entry of the calling system: only that system's end (in the
    // calling thread) releases it.
    static bool Own(const Slot& s) {
        const ZELSystem* owner = s.owner.load(std::memory_order_acquire);
        return owner && owner == GetGlobalSystem();
    }

    // Block k holds kFirstBlock << k entries, so that 27 blocks reach past
    // the largest handle.
    static constexpr int32_t kFirstBlock = 16;
    static constexpr int kBlocks = 28;
    static int BlockOf(int32_t h) {
        return std::bit_width(static_cast<uint32_t>(h / kFirstBlock) + 1u) - 1;
    }
    static int32_t BlockStart(int k) { return kFirstBlock * ((int32_t{1} << k) - 1); }

    Slot& SlotOf(int32_t h) const {
        const int k = BlockOf(h);
        return blocks_[k].load(std::memory_order_acquire)[h - BlockStart(k)];
    }

    // The block that holds entry h exists (lock held); throws std::bad_alloc.
    void EnsureBlock(int32_t h) {
        const int k = BlockOf(h);
        if (blocks_[k].load(std::memory_order_relaxed)) return;
        blocks_[k].store(new Slot[static_cast<size_t>(kFirstBlock) << k], std::memory_order_release);
    }

    // Lock held; h live.
    void FreeEntry(int32_t h, char mark) {
        Slot& s = SlotOf(h);
        s.freed.store(mark, std::memory_order_release);
        s.value = T{};
        s.owner.store(nullptr, std::memory_order_release);
        if (mark == kReleased) ++released_;
        --live_;
    }

    // Lock held: the freed entries at the top of the first n leave the table.
    void Trim(int32_t n) {
        int32_t m = n;
        while (m > 0 && IsFreed(m - 1)) {
            if (SlotOf(m - 1).freed.load(std::memory_order_relaxed) == kReleased) --released_;
            --m;
        }
        size_.store(m, std::memory_order_release);
    }

    // Lock held.  Called when no live system is left to look anything up.
    void ClearLocked() {
        size_.store(0, std::memory_order_release);
        FreeBlocks();
        live_ = 0;
        released_ = 0;
    }

    void FreeBlocks() {
        for (std::atomic<Slot*>& b : blocks_) delete[] b.exchange(nullptr, std::memory_order_acq_rel);
    }

    void Refuse(int32_t h, const char* routine, const HandleMessages& m) {
        const char* text = Created(h) ? m.freed : m.notCreated;
        if (!text) return;
        zelfprintf(stderr, text, routine, h);
        if (m.closing) zelfprintf(stderr, "%s", m.closing);
        if (m.fatal) ZelExit(1);
    }

    HandleReuse reuse_;
    void (*onRelease_)(void);
    std::once_flag registered_;
    std::mutex mutex_;
    std::atomic<int32_t> size_{0};
    int32_t live_ = 0;       // entries not freed (lock held)
    int32_t released_ = 0;   // entries below the extent released with their system (lock held)
    mutable std::atomic<Slot*> blocks_[kBlocks] = {};
};
