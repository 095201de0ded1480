#include "diagram/ladder_diagram.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace kivo {

namespace {

// The longest a ball is taken to stay between two throws (the jugglers'
// notation's highest throw is 35 beats), and the laps a pattern may take
// before each hand throws as it did (the hands swap with an odd lap, reverse
// with an odd number of !).
constexpr int kLongestSpan = 36;
constexpr int kLapsPerCycle = 4;
// a window shows at least this many beats, and whole cycles while they are short
constexpr int kFewestBeats = 12;
constexpr int kLongestWindowed = 40;

int WarmUpBeats(int length) { return 2 * kLongestSpan + length; }

// What the log shows at one beat, the balls' numbers left out: the
// characters, the turn and, for each throw, its hand, weight, beats to the
// ball's next throw (-1 while none) and the hand of that.
using BeatSignature = std::tuple<int, int, std::uint8_t, std::vector<std::tuple<std::uint8_t, int, int, int>>>;

struct ThrowAfter {
    std::int64_t beat = -1;  // the ball's next throw, -1 where the log holds none
    std::uint8_t hand = 0;
};

}  // namespace

int DiagramBeatsToLog(int length) {
    const int laps = kLapsPerCycle * std::max(length, 1);
    return WarmUpBeats(length) + 3 * kLongestSpan + 3 * laps + std::max(kFewestBeats, kLongestSpan + 2) + 4;
}

Diagram BuildDiagram(const ThrowLog& log, std::string_view pattern, int balls) {
    Diagram diagram;
    diagram.balls = balls;
    const std::int64_t beatCount = static_cast<std::int64_t>(log.beats.size());
    const int length = static_cast<int>(pattern.size());

    // each throw's successor: the same ball's next throw
    std::vector<ThrowAfter> after(log.throws.size());
    {
        std::map<int, std::size_t> later;
        for (std::size_t i = log.throws.size(); i-- > 0;) {
            const LoggedThrow& thrown = log.throws[i];
            if (const auto found = later.find(thrown.ball); found != later.end())
                after[i] = ThrowAfter{log.throws[found->second].beat, log.throws[found->second].hand};
            later[thrown.ball] = i;
        }
    }
    std::vector<std::vector<std::size_t>> throwsAt(static_cast<std::size_t>(beatCount));
    for (std::size_t i = 0; i < log.throws.size(); ++i)
        if (log.throws[i].beat >= 0 && log.throws[i].beat < beatCount)
            throwsAt[static_cast<std::size_t>(log.throws[i].beat)].push_back(i);
    std::vector<BeatSignature> signature(static_cast<std::size_t>(beatCount));
    for (std::int64_t k = 0; k < beatCount; ++k) {
        const LoggedBeat& beat = log.beats[static_cast<std::size_t>(k)];
        auto& [pos, chars, hand, tosses] = signature[static_cast<std::size_t>(k)];
        pos = beat.textPos;
        chars = beat.textLength;
        hand = beat.turns;
        for (std::size_t i : throwsAt[static_cast<std::size_t>(k)]) {
            const LoggedThrow& thrown = log.throws[i];
            const int span = after[i].beat < 0 ? -1 : static_cast<int>(after[i].beat - k);
            tosses.emplace_back(thrown.hand, thrown.weight, span, after[i].hand);
        }
        std::sort(tosses.begin(), tosses.end());
    }

    // the shortest repeat of what the log shows once the start has settled,
    // up to the beats whose balls' next throws are all in the log
    const std::int64_t settled = std::min<std::int64_t>(WarmUpBeats(length), beatCount);
    const std::int64_t known = std::max<std::int64_t>(settled, beatCount - kLongestSpan - 1);
    std::int64_t period = 0;
    for (std::int64_t p = 1; settled + 2 * p <= known && period == 0; ++p) {
        bool repeats = true;
        for (std::int64_t k = settled; k + p < known && repeats; ++k)
            repeats = signature[static_cast<std::size_t>(k)] == signature[static_cast<std::size_t>(k + p)];
        if (repeats) period = p;
    }
    if (period == 0) period = std::max<std::int64_t>(1, (known - settled) / 2);

    // the window starts where the pattern does, lines from before it settled too
    std::int64_t first = std::min<std::int64_t>(settled + kLongestSpan, known);
    {
        std::int64_t best = first;
        for (std::int64_t k = first; k < first + period && k < known; ++k) {
            const LoggedBeat& at = log.beats[static_cast<std::size_t>(k)];
            const LoggedBeat& held = log.beats[static_cast<std::size_t>(best)];
            const bool silent = at.textLength == 0, heldSilent = held.textLength == 0;
            if (std::tie(silent, at.textPos, at.turns) < std::tie(heldSilent, held.textPos, held.turns)) best = k;
        }
        first = best;
    }
    std::int64_t shown = period;
    if (period < kLongestWindowed) {
        const std::int64_t wanted = std::max<std::int64_t>(kFewestBeats, 2 * period);
        shown = (wanted + period - 1) / period * period;
    }
    shown = std::max<std::int64_t>(0, std::min(shown, known - first));
    diagram.firstBeat = first;
    diagram.period = static_cast<int>(period);
    if (shown == 0) return diagram;

    // the pattern starts again where its text does; where it does so at every
    // beat that plays characters (3, or pairs that * repeats), where the
    // animation does again what it did
    const int cycleStart = log.beats[static_cast<std::size_t>(first)].textPos;
    bool everyBeat = true;
    for (std::int64_t k = first; k < first + shown; ++k) {
        const LoggedBeat& beat = log.beats[static_cast<std::size_t>(k)];
        everyBeat = everyBeat && (beat.textLength == 0 || beat.textPos == cycleStart);
    }
    for (std::int64_t k = first; k < first + shown; ++k) {
        const LoggedBeat& beat = log.beats[static_cast<std::size_t>(k)];
        DiagramBeat mark;
        for (int c = 0; c < beat.textLength && length > 0; ++c)
            mark.text.push_back(pattern[static_cast<std::size_t>((beat.textPos - 1 + c) % length)]);
        mark.periodStart = everyBeat ? (k - first) % period == 0 : beat.textLength > 0 && beat.textPos == cycleStart;
        mark.turns = beat.turns;
        diagram.beats.push_back(std::move(mark));
        diagram.beatFrames.push_back(beat.frame);
    }
    diagram.beatFrames.push_back(log.beats[static_cast<std::size_t>(first + shown)].frame);

    // each hand's turns, for the causal arrows
    std::map<std::uint8_t, std::vector<std::int64_t>> throwingBeats;
    for (std::int64_t k = 0; k < beatCount; ++k)
        for (std::uint8_t hand = 0; hand < 8; ++hand)
            if (log.beats[static_cast<std::size_t>(k)].turns & (1u << hand)) throwingBeats[hand].push_back(k);
    const std::int64_t last = first + shown;
    std::map<std::tuple<std::int64_t, std::uint8_t, std::uint8_t>, int> fans;
    for (std::size_t i = 0; i < log.throws.size(); ++i) {
        const LoggedThrow& thrown = log.throws[i];
        const ThrowAfter next = after[i];
        if (next.beat < 0) continue;  // held to the end of the log
        const int hands = std::max<int>(thrown.hand, next.hand) + 1;
        diagram.hands = std::max(diagram.hands, (hands + 1) / 2 * 2);
        if (thrown.beat < last && next.beat > first) {
            DiagramLine line;
            line.from = static_cast<int>(thrown.beat - first);
            line.to = static_cast<int>(next.beat - first);
            line.fromHand = thrown.hand;
            line.toHand = next.hand;
            line.weight = thrown.weight;
            line.ball = thrown.ball;
            diagram.lines.push_back(line);
        }
        // the catching hand's last turn before this ball's throw
        const std::vector<std::int64_t>& beats = throwingBeats[next.hand];
        const auto before = std::lower_bound(beats.begin(), beats.end(), next.beat);
        const std::int64_t target = before == beats.begin() ? next.beat - 2 : *std::prev(before);
        if (std::min(thrown.beat, target) < last && std::max(thrown.beat, target) >= first) {
            diagram.arrows.push_back(DiagramArrow{static_cast<int>(thrown.beat - first), static_cast<int>(target - first),
                                                  thrown.hand, next.hand, thrown.weight});
        }
    }
    // a multiplex's lines to one hand fan out, the shortest innermost
    std::stable_sort(diagram.lines.begin(), diagram.lines.end(), [](const DiagramLine& a, const DiagramLine& b) {
        return std::tie(a.from, a.fromHand, a.toHand, a.to) < std::tie(b.from, b.fromHand, b.toHand, b.to);
    });
    for (DiagramLine& line : diagram.lines) line.fan = fans[{line.from, line.fromHand, line.toHand}]++;
    return diagram;
}

double TrackerBeat(const Diagram& diagram, std::int64_t frame) {
    const std::vector<std::int64_t>& frames = diagram.beatFrames;
    if (frames.size() < 2) return 0;
    const std::int64_t span = frames.back() - frames.front();
    if (span <= 0) return 0;
    const std::int64_t at = frames.front() + ((frame - frames.front()) % span + span) % span;
    const auto next = std::upper_bound(frames.begin(), frames.end(), at);
    const std::size_t k = static_cast<std::size_t>(std::distance(frames.begin(), next)) - 1;
    const double gap = static_cast<double>(frames[k + 1] - frames[k]);
    return static_cast<double>(k) + static_cast<double>(at - frames[k]) / gap;
}

}  // namespace kivo
