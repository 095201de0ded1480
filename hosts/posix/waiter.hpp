// The one wait of the desktop host: a single ppoll on every source of input
// it has (the terminal's input, the self-pipe the signal handlers write to
// and a window's connection to its display server), until a deadline or
// until one of them has something. What it reports is what the host then
// looks at; a source not reported is not read.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace kivo {

// The descriptors to wait on; -1 leaves a source out.
struct WaitSources {
    int input = -1;
    int wake = -1;
    int display = -1;
};

// The sources that have something to read, or have hung up or are no open
// descriptor (their reader finds out which).
struct ReadySources {
    bool input = false;
    bool wake = false;
    bool display = false;
    bool Any() const { return input || wake || display; }
};

using WaitDeadline = std::optional<std::chrono::steady_clock::time_point>;

// Waits until `deadline` (forever without one) or until a source has
// something, or a signal arrives. A deadline that has passed only looks. A
// wait forever on no source at all returns at once, reporting nothing.
ReadySources WaitForSources(const WaitSources& sources, WaitDeadline deadline);

// The earlier of two deadlines (none is later than any).
inline WaitDeadline EarlierDeadline(WaitDeadline a, WaitDeadline b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

}  // namespace kivo
