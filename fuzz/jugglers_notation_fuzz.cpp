// The jugglers' notation's reader and its beat schedule driven by arbitrary
// input: the first line is the pattern (cut where the prompt cuts), the rest
// is typed at the key waits. Never a crash or a hang; the verdict agrees with
// a plain count of the balls caught and thrown at each beat and hand; a valid
// pattern's balls add up, and the animation throws a ball for every throw of
// the schedule.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "gfx/glyph_font.hpp"
#include "pattern/analysis.hpp"
#include "siteswap/jugglers_notation.hpp"
#include "sim/frame_loop.hpp"
#include "sim/program.hpp"
#include "support/fake_platform.hpp"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Whether some hand, once every throw of a cycle has come round, catches at
// some beat another number of balls than it throws there.
bool Unbalanced(const kivo::JugglingPattern& plan) {
    const std::int64_t cycle = static_cast<std::int64_t>(plan.beats.size());
    std::map<std::pair<std::int64_t, int>, int> balance;  // caught less thrown
    const std::int64_t from = plan.maxWeight;
    const std::int64_t to = from + 2 * cycle;
    for (std::int64_t beat = 0; beat < to; ++beat) {
        for (const kivo::Throw& thrown : plan.beats[static_cast<std::size_t>(beat % cycle)].throws) {
            Require(thrown.weight > 0 && thrown.weight <= plan.maxWeight && thrown.hand < plan.Hands() &&
                    thrown.catchHand < plan.Hands());
            --balance[{beat, thrown.hand}];
            ++balance[{beat + thrown.weight, thrown.catchHand}];
        }
    }
    for (const auto& [at, count] : balance) {
        if (at.first >= from && at.first < to && count != 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    std::string line = input.substr(0, lineEnd);
    const std::string typed = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    if (line.size() > 126) line.resize(126);  // what the prompt lets through

    const kivo::NotationReading reading = kivo::ReadNotation(line);
    Require(reading.shown.size() == line.size());
    if (reading.verdict == kivo::NotationVerdict::Unreadable || reading.verdict == kivo::NotationVerdict::NoThrow) {
        Require(!reading.message.empty());
        return 0;
    }
    Require(!reading.pattern.beats.empty() && reading.pattern.period > 0);
    Require(Unbalanced(reading.pattern) == (reading.verdict == kivo::NotationVerdict::Invalid));
    if (reading.verdict == kivo::NotationVerdict::Invalid) return 0;

    std::int64_t weights = 0;
    for (const kivo::Beat& beat : reading.pattern.beats) {
        for (const kivo::Throw& thrown : beat.throws) weights += thrown.weight;
    }
    const auto cycle = static_cast<std::int64_t>(reading.pattern.beats.size());
    Require(weights % cycle == 0 && reading.ballCount == weights / cycle);
    const std::vector<int> start = kivo::StartingBalls(reading.pattern);
    Require(static_cast<int>(start.size()) == reading.pattern.Hands() &&
            std::accumulate(start.begin(), start.end(), 0) == reading.ballCount);
    if (reading.verdict == kivo::NotationVerdict::TooManyBalls) {
        Require(reading.ballCount > 20);
        return 0;
    }
    Require(reading.ballCount <= 20 && reading.leftBalls >= 0 && reading.leftBalls <= reading.ballCount);

    kivo::test::FakePlatform host;
    host.inputEnds = true;
    host.Type(typed);
    kivo::Program program(host);
    program.notation = kivo::Notation::Standard;
    program.pattern = line;
    program.glyphFont = std::make_unique<kivo::GlyphFont>();
    try {
        Require(kivo::PreparePattern(program));
        host.inputEnds = false;  // the typed keys, one a frame, and then none
        kivo::StartAnimation(program);
        kivo::NotationPlay& play = program.notationPlay;
        // each throw of a beat leaves with a ball of its own, due where it
        // lands: the balls due at each later beat and hand are those thrown
        std::map<std::pair<std::int64_t, int>, int> landings;
        const std::int64_t lastBeat = cycle + reading.pattern.maxWeight + 1;
        for (int frame = 0; frame < 6000 && play.beat < lastBeat; ++frame) {
            const std::int64_t before = play.beat;
            if (kivo::RunFrame(program)) break;
            if (play.beat == before) continue;
            for (const kivo::Throw& thrown : reading.pattern.beats[static_cast<std::size_t>(before % cycle)].throws)
                ++landings[{before + thrown.weight, thrown.catchHand}];
            for (const auto& [due, count] : landings) {
                if (due.first <= before) continue;
                int balls = 0;
                for (int i = 1; i <= reading.ballCount; ++i) {
                    const auto at = static_cast<std::size_t>(i);
                    if (play.thrown[at] && play.dueBeat[at] == due.first && play.dueHand[at] == due.second) ++balls;
                }
                Require(balls == count);
            }
        }
    } catch (const kivo::ProgramExit& exit) {
        Require(exit.code == 0);
    }
    return 0;
}
