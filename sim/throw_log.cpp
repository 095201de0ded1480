/*
 * Appends beats and throws to a ThrowLog, stamped with log.frame, so a beat has to be logged
 * before its throws.
 */
#include "sim/throw_log.hpp"

namespace kivo {

void LogOwnBeat(ThrowLog& log, int pos, int len, std::uint8_t hand) {
    const auto turns = static_cast<std::uint8_t>(1u << hand);
    // The first beat has no previous end to measure from, and len 0 would divide by zero below.
    if (log.beats.empty() || len < 1) {
        LogBeat(log, pos, 1, turns);
        return;
    }
    const LoggedBeat& previous = log.beats.back();
    const int previousEnd = (previous.textPos - 1 + previous.textLength - 1) % len + 1;
    // a pattern of one beat plays all of its characters at each
    const int length = ((pos - previousEnd) % len + len - 1) % len + 1;
    // With len 5, previousEnd 4 and pos 1, length is 2 and the text starts at 5, wrapping to 1.
    LogBeat(log, ((pos - length) % len + len) % len + 1, length, turns);
}

void LogBeat(ThrowLog& log, int textPos, int textLength, std::uint8_t turns) {
    log.beats.push_back(LoggedBeat{log.frame, textPos, textLength, turns});
}

void LogThrow(ThrowLog& log, int ball, std::uint8_t hand, int weight) {
    // A throw logged before any beat gets index 0, the index the first beat will take.
    const std::int64_t beat = log.beats.empty() ? 0 : static_cast<std::int64_t>(log.beats.size()) - 1;
    log.throws.push_back(LoggedThrow{log.frame, beat, hand, static_cast<std::uint8_t>(ball), weight});
}

}  // namespace kivo
