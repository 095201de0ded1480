// Standard error lent to a library while it starts: the complaints that a
// machine without sound makes the sound libraries print would otherwise land
// over the user's screen. They are kept aside, not thrown away, so that a
// fatal message is never lost: if the process ends while standard error is
// lent (the library aborts, a signal ends it), the way out gives it back and
// shows what was kept.
#pragma once

namespace kivo {

class LentStandardError {
public:
    // Standard error goes to a file of the process's own until the
    // destructor; where no such file can be made it stays as it is.
    LentStandardError() noexcept;
    // Standard error back; what the library wrote meanwhile is dropped.
    ~LentStandardError();
    LentStandardError(const LentStandardError&) = delete;
    LentStandardError& operator=(const LentStandardError&) = delete;
};

// The fatal way out: standard error back where it was lent, followed by what
// was written meanwhile. Nothing when it is not lent. Safe in a signal handler;
// while standard error is lent, the exit-handler list does it on every way out.
void GiveBackStandardError() noexcept;

}  // namespace kivo
