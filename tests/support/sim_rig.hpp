// A program on the fake platform with a pattern ready to animate, for the
// juggling tests.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "sim/program.hpp"
#include "support/fake_platform.hpp"

namespace kivo::test {

struct SimRig {
    FakePlatform fake;
    Program program{fake};

    // The program holds a font from start-up on; a blank one draws nothing.
    SimRig() { program.glyphFont = std::make_unique<GlyphFont>(); }
    SimRig(const std::string& pattern, int ballCount, int leftBalls) : SimRig() { Load(pattern, ballCount, leftBalls); }

    // What the analysis leaves for an accepted pattern.
    void Load(const std::string& pattern, int ballCount, int leftBalls) {
        program.pattern = pattern;
        program.sim.ballCount = static_cast<std::uint8_t>(ballCount);
        program.sim.leftBalls = static_cast<std::int16_t>(leftBalls);
        program.sim.rightBalls = static_cast<std::int16_t>(ballCount - leftBalls);
        program.sim.vScale = 0.42135;
        program.sim.presentDivisor = 2;
        program.sim.dotsMode = 0;
        program.sim.visibleBalls = "0123456789";
    }

    // Glyph cells that each fill with a colour of their own.
    void LoadFont() {
        program.glyphFont = std::make_unique<GlyphFont>();
        const std::vector<std::uint8_t> font = test::DistinctColourFont();
        std::copy_n(font.begin(), program.glyphFont->size(), program.glyphFont->begin());
    }

    SimState& sim() { return program.sim; }
    Ball& ball(int i) { return program.balls[i]; }
};

}  // namespace kivo::test
