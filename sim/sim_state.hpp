// The program-wide records of the animation: the balls and the settings and
// sequencing state of SimState.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gfx/scene.hpp"

namespace kivo {

struct Ball {
    double vy = 0;  // vertical speed, positive upward
    double vx = 0;  // horizontal speed, positive rightward
    double y = 0;   // positive downward; hand level 0.1
    double x = 0;   // 0 midway between the hands, negative left
    std::uint8_t inFlight = 0;
};

inline constexpr int kBallTableSize = kMostBalls;

// Balls 1 to 20; index 0 is unused so that ball numbers index the table.
struct BallTable {
    std::array<Ball, kBallTableSize + 1> records{};
    Ball& operator[](int i) { return records[static_cast<std::size_t>(i)]; }
    const Ball& operator[](int i) const { return records[static_cast<std::size_t>(i)]; }
};

// The modifiers collected for the coming beat: at most ten characters, in the
// order met; a character appended to a full set is dropped.
class ModifierSet {
public:
    static constexpr std::size_t kCapacity = 10;
    void Clear() { size_ = 0; }
    void Append(char ch) {
        if (size_ < kCapacity) chars_[size_++] = ch;
    }
    bool Contains(char ch) const {
        for (std::size_t i = 0; i < size_; ++i)
            if (chars_[i] == ch) return true;
        return false;
    }
    std::size_t Size() const { return size_; }
    std::string Text() const { return std::string(chars_.data(), size_); }

private:
    std::array<char, kCapacity> chars_{};
    std::size_t size_ = 0;
};

struct SimState {
    // beat sequencer
    std::uint8_t hand = 0;  // 0 left, 1 right
    int pos = 1;            // 1-based position in Pattern of the current beat
    int len = 0;            // length of Pattern
    int tick = 0;           // frames since the last beat
    std::uint8_t reverse = 0;
    ModifierSet modifierSet;

    // pattern analysis
    std::uint8_t ballCount = 0;
    std::int16_t leftBalls = 0;
    std::int16_t rightBalls = 0;
    double vScale = 0.2;

    // frame loop and live keys
    std::uint8_t presentDivisor = 2;
    std::uint16_t presentCounter = 0;
    std::uint16_t frameDelay = 0;
    std::uint8_t soundOn = 1;
    std::uint8_t centreLine = 1;
    std::uint8_t dotsMode = 0;
    double xScale = 1.0;
    std::string visibleBalls = "0123456789";
    std::uint8_t lastKey = 0;
};

// Balls 1 to ballCount take part, never more than the table holds.
inline int BallsInPlay(const SimState& sim) { return sim.ballCount < kBallTableSize ? sim.ballCount : kBallTableSize; }

}  // namespace kivo
