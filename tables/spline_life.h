// Lifetime of the process-wide spline handle tables when several system
// instances share them.  The table's release is registered with the at-end
// callbacks of the system that is current when the table is first needed; when
// that system ends its run while another system is still alive, the release is
// handed over to that system instead of running, so the end of one instance
// never invalidates handles that another live instance still uses.
#pragma once

class SplineTableLife {
public:
    using AtEnd = void (*)(int code, int arg);

    explicit SplineTableLife(AtEnd atEnd) : atEnd_(atEnd) {}

    // Called at every creation of an entry: registers the at-end release with
    // the current system unless a registration is already pending.
    void NoteCreation();

    // Called from the at-end callback: true when the table must be released
    // now (no other live system took the registration over).
    bool ReleaseNow();

private:
    AtEnd atEnd_;
    bool registered_ = false;
};
