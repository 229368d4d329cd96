// Lifetime of the process-wide spline handle tables when several system
// instances share them.  Every system that creates an entry registers the
// table's release with its own at-end callbacks (once); the release runs only
// when the last of those systems ends its run, so the end of one instance never
// invalidates handles that another live instance still uses.
#pragma once

#include <vector>

struct ZELSystem;

class SplineTableLife {
public:
    using AtEnd = void (*)(int code, int arg);

    explicit SplineTableLife(AtEnd atEnd) : atEnd_(atEnd) {}

    // Called at every creation of an entry: registers the at-end release with
    // the current system unless that system already has it.
    void NoteCreation();

    // Called from the at-end callback of the current system: forgets that
    // system and tells whether no other registered system remains.
    bool LastUserEnded();

private:
    AtEnd atEnd_;
    std::vector<ZELSystem*> users_;
};
