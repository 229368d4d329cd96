// Handle checks and freeing shared by the tables of one-axis cubic and linear
// splines.  A table is a vector held through a pointer (absent while empty)
// with its size mirrored in a count; a freed record keeps its place with its
// 'freed' mark, except the last one, which leaves the table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"

// True, after a message naming the routine, when one of the arguments a
// creation routine is about to read is a null pointer.
inline bool RefuseNullArguments(const char* routine, std::initializer_list<const void*> args) {
    for (const void* p : args)
        if (!p) {
            zelfprintf(stderr, "\n\nCall to %s with a null argument.\n", routine);
            return true;
        }
    return false;
}

// The live record h, or a fatal stop after a message that starts with
// firstLine (a format taking the handle) and names the kind of spline.
template <class Spline>
Spline& LiveSplineOrStop(std::vector<Spline>* list, int32_t count, int32_t h, const char* firstLine,
                         const char* kind) {
    const bool created = list && h >= 0 && h < count;
    if (!created || (*list)[h].freed) {
        zelfprintf(stderr, firstLine, h);
        if (!created) zelfprintf(stderr, "No %s spline with this index has been created.\n", kind);
        else zelfprintf(stderr, "This %s spline has been freed.\n", kind);
        zelfprintf(stderr, "Terminating program.\n\n");
        ZelExit(1);
    }
    return (*list)[h];
}

// Frees record k for the given routine; a handle never created or already
// freed gets a warning and changes nothing.
template <class Spline>
void FreeSplineRecord(std::vector<Spline>*& list, int32_t& count, int32_t k, const char* routine,
                      const char* kind) {
    if (!list || k < 0 || k >= count) {
        zelfprintf(stderr, "\n\nWarning.\n\nCall to %s with invalid index %d\n", routine, k);
        zelfprintf(stderr, "No %s spline with this index has been created.\n", kind);
        zelfprintf(stderr, "Non-fatal error.\n\n");
        return;
    }
    Spline& s = (*list)[k];
    if (s.freed) {
        zelfprintf(stderr, "\n\nWarning.\n\nCall to %s with index %d\n", routine, k);
        zelfprintf(stderr, "This %s spline has already been freed.\n", kind);
        zelfprintf(stderr, "Non-fatal error.\n\n");
        return;
    }
    s = Spline{};
    s.freed = 1;
    if (k == count - 1) {
        list->pop_back();
        count = static_cast<int32_t>(list->size());
        if (count == 0) {
            delete list;
            list = nullptr;
        }
    }
}
