// What the animation actually did, beat by beat and throw by throw: filled
// only when a driver asks for it (a ladder diagram is drawn from it), so that
// a plain run does nothing more than before.
#pragma once

#include <cstdint>
#include <vector>

namespace kivo {

// One beat of the sequencer: the frame it came at, the characters of the
// pattern it played (1-based, `textLength` of them from `textPos`, wrapping
// round the end; none for the beat between two pairs), and the hands whose
// turn it was (a bit a hand, 1 the left), whether they threw or not.
struct LoggedBeat {
    std::int64_t frame = 0;
    int textPos = 1;
    int textLength = 1;
    std::uint8_t turns = 0;
};

// One ball launched: at which frame and beat (an index into the beats), by
// which hand, which ball and the weight it was thrown with. Where it goes
// follows from the log: the next throw of the same ball.
struct LoggedThrow {
    std::int64_t frame = 0;
    std::int64_t beat = 0;
    std::uint8_t hand = 0;
    std::uint8_t ball = 0;
    int weight = 0;
};

struct ThrowLog {
    std::int64_t frame = 0;  // the frame running now, 1 for the first
    std::vector<LoggedBeat> beats;
    std::vector<LoggedThrow> throws;
};

// A beat of the program's own language at the 1-based position `pos` of a
// pattern of `len` characters: it plays the characters after the previous
// beat's up to its own (the modifiers before its digit).
void LogOwnBeat(ThrowLog& log, int pos, int len, std::uint8_t hand);

// A beat that plays the given characters.
void LogBeat(ThrowLog& log, int textPos, int textLength, std::uint8_t turns);

// A ball launched at the latest beat.
void LogThrow(ThrowLog& log, int ball, std::uint8_t hand, int weight);

}  // namespace kivo
