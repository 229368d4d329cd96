// Process-wide handle tables.  Splines, expression-or-table objects, response
// surfaces and random generators are referred to by integer handles into
// tables that every instance in the process shares.  They all live the same
// way: an entry is created and addressed by its index, a freed entry keeps its
// place with a freed mark, and the table is released at the end of a run only
// when no other live instance may still hold its handles.
//
// SharedTableLife is that release: registered with the at-end callbacks of the
// system that is current at the first creation, and handed over to another
// live system when the system it is registered with ends its run.  The units
// manager and the in-memory table lists, which are looked up by name rather
// than by handle, use it on its own.
//
// HandleTable<T> adds the entries: the reuse policy of the table, the freed
// mark, and the messages for a handle that names no entry or a freed one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "runtime/atend.h"
#include "runtime/messages.h"
#include "runtime/zelsystem.h"

class SharedTableLife {
public:
    using AtEnd = void (*)(int code, int arg);

    explicit constexpr SharedTableLife(AtEnd atEnd) : atEnd_(atEnd) {}

    // Registers the at-end release with the current system unless one is
    // pending.  Without a current system nobody could release the table at the
    // end of a run: the next call under a system registers.
    void Register() {
        if (registered_ || !GetGlobalSystem()) return;
        ZelInstallAtEnd(atEnd_, 0);
        registered_ = true;
    }

    // Called from the at-end release: false when another live system took the
    // registration over (the table stays), true when the table must go now.
    bool ReleaseNow() {
        if (ZelHandOverAtEnd(atEnd_, 0)) return false;
        registered_ = false;
        return true;
    }

private:
    AtEnd atEnd_;
    bool registered_ = false;
};

// Which entry a creation takes.
enum class HandleReuse {
    FreedEntry,  // the first freed entry, else a new one at the end
    AppendOnly,  // always a new one at the end; a freed last entry leaves the table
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
class HandleTable {
public:
    constexpr HandleTable(HandleReuse reuse, SharedTableLife::AtEnd atEnd) : reuse_(reuse), life_(atEnd) {}

    int32_t Size() const { return static_cast<int32_t>(entries_.size()); }
    bool Created(int32_t h) const { return h >= 0 && h < Size(); }
    bool IsFreed(int32_t h) const { return freed_[static_cast<size_t>(h)] != 0; }

    // Entry h, live or freed; h must be created.
    T& operator[](int32_t h) { return entries_[static_cast<size_t>(h)]; }

    // The live entry h, or null.
    T* Find(int32_t h) { return Created(h) && !IsFreed(h) ? &(*this)[h] : nullptr; }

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
        entries_.reserve(entries_.size() + 1);
        freed_.reserve(freed_.size() + 1);
    }

    // Stores value in the entry the reuse policy gives and returns its handle;
    // registers the table's release.  Throws std::bad_alloc when the table
    // cannot grow (nothing changed then).
    int32_t Add(T value) {
        int32_t h = -1;
        if (reuse_ == HandleReuse::FreedEntry)
            for (int32_t i = 0; i < Size() && h < 0; ++i)
                if (IsFreed(i)) h = i;
        if (h < 0) {
            ReserveOne();
            entries_.push_back(std::move(value));
            freed_.push_back(0);
            h = Size() - 1;
        } else {
            (*this)[h] = std::move(value);
            freed_[static_cast<size_t>(h)] = 0;
        }
        life_.Register();
        return h;
    }

    enum class Freeing { NotCreated, AlreadyFreed, Freed };

    // Frees entry h: its record is reset and marked freed; an append-only
    // table drops a freed last entry.  The texts of m are printed for a handle
    // never created or already freed (which change nothing).
    Freeing Free(int32_t h, const char* routine, const HandleMessages& m) {
        if (!Created(h)) {
            Refuse(h, routine, m);
            return Freeing::NotCreated;
        }
        if (IsFreed(h)) {
            Refuse(h, routine, m);
            return Freeing::AlreadyFreed;
        }
        (*this)[h] = T{};
        freed_[static_cast<size_t>(h)] = 1;
        if (reuse_ == HandleReuse::AppendOnly && h == Size() - 1) {
            entries_.pop_back();
            freed_.pop_back();
        }
        return Freeing::Freed;
    }

    // Every entry released; handles start again at 0.
    void Clear() {
        std::vector<T>().swap(entries_);
        std::vector<char>().swap(freed_);
    }

    // Registers the release without creating an entry (a table whose life is
    // shared with state of its own).
    void Register() { life_.Register(); }
    // For the at-end release: true when the table must be cleared now.
    bool ReleaseNow() { return life_.ReleaseNow(); }

private:
    void Refuse(int32_t h, const char* routine, const HandleMessages& m) {
        const char* text = Created(h) ? m.freed : m.notCreated;
        if (!text) return;
        zelfprintf(stderr, text, routine, h);
        if (m.closing) zelfprintf(stderr, "%s", m.closing);
        if (m.fatal) ZelExit(1);
    }

    HandleReuse reuse_;
    SharedTableLife life_;
    std::vector<T> entries_;
    std::vector<char> freed_;
};
