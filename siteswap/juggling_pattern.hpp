// What a juggling pattern is, whatever language it was written in: the beats
// of one whole cycle, and at each beat the throws of each hand (a weight and
// the hand that catches the ball and throws it next). One hand after the
// other, synchronous pairs and multiplexes are all patterns of this one kind;
// hands are numbered juggler by juggler (juggler j's left hand is 2 j, its
// right hand 2 j + 1), so that several jugglers fit it too. Pure: no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

inline constexpr int kHandsPerJuggler = 2;

// The highest throw a digit writes, and the highest a letter writes (z).
inline constexpr int kHighestDigitThrow = 9;
inline constexpr int kHighestLetterThrow = 35;

// One ball thrown: beats until it is thrown again, the hand that throws it and
// the hand that catches it.
struct Throw {
    int weight = 0;
    std::uint8_t hand = 0;
    std::uint8_t catchHand = 0;
    bool operator==(const Throw&) const = default;
};

// One beat: the balls thrown at it (none, one, a multiplex of several, or both
// hands of a pair), and the characters of the pattern's text it was written
// with (1-based, `textLength` of them from `textPos`), for the ticker to
// mark; and `alsoLength` more from `alsoPos` (0 for none): the * where it
// plays the pairs again with the hands swapped, or the second juggler's
// throws where a bracket holds several beats.
struct Beat {
    std::vector<Throw> throws;
    int textPos = 1;
    int textLength = 1;
    int alsoPos = 0;
    int alsoLength = 1;
    bool operator==(const Beat&) const = default;
};

// When the hands throw: one after the other (a hand each beat, in turn), or
// both together every second beat (synchronous pairs).
enum class Timing : std::uint8_t { OneHandAfterTheOther, Pairs };

struct JugglingPattern {
    Timing timing = Timing::OneHandAfterTheOther;
    int jugglers = 1;
    // one whole cycle: after it every hand throws as at the start (one hand
    // after the other, an odd period is played twice to get there)
    std::vector<Beat> beats;
    int period = 0;     // beats of one period as written (a pair counts two, * doubles)
    int maxWeight = 0;  // the highest throw
    int Hands() const { return jugglers * kHandsPerJuggler; }
    bool operator==(const JugglingPattern&) const = default;
};

// The throws of a cycle over its beats: the number of balls.
int BallCount(const JugglingPattern& pattern);

// How many balls each hand holds at the start: a hand takes a fresh ball
// whenever it throws and nothing it caught is due.
std::vector<int> StartingBalls(const JugglingPattern& pattern);

// The first beat (0-based, counted from the start and on through the
// following cycles) at which a hand catches more balls than it throws; the
// beats those balls were thrown at, each once, earliest first.
struct Clash {
    int beat = 0;
    std::uint8_t hand = 0;
    int caught = 0;
    int thrown = 0;
    std::vector<int> fromBeats;
    bool operator==(const Clash&) const = default;
};

// Nothing when every beat balances: at every beat each hand catches as many
// balls as it throws, which is what makes a pattern jugglable.
std::optional<Clash> FirstClash(const JugglingPattern& pattern);

// One hand after the other, one ball a beat: throws of the weights given
// (0 an empty beat), each character of the text one beat.
JugglingPattern PlainSiteswapPattern(const std::vector<int>& weights);

// The weights of a pattern of one hand after the other and one ball a throw,
// one period of them; nothing for pairs, multiplexes or several jugglers.
std::optional<std::vector<int>> PlainWeights(const JugglingPattern& pattern);

// A throw's weight written as jugglers write it: 0-9, then a-z for 10-35;
// 33 has none (x marks a crossing throw), nor has any weight outside: '?'.
char WeightCharacter(int weight);

}  // namespace kivo
