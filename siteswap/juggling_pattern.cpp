#include "siteswap/juggling_pattern.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace kivo {

int BallCount(const JugglingPattern& pattern) {
    if (pattern.beats.empty()) return 0;
    long sum = 0;
    for (const Beat& beat : pattern.beats) {
        for (const Throw& thrown : beat.throws) sum += thrown.weight;
    }
    return static_cast<int>(sum / static_cast<long>(pattern.beats.size()));
}

std::vector<int> StartingBalls(const JugglingPattern& pattern) {
    std::vector<int> fresh(static_cast<std::size_t>(pattern.Hands()), 0);
    if (pattern.beats.empty()) return fresh;
    // balls caught and not yet thrown again, by the beat and hand they are due at
    std::map<std::pair<std::int64_t, std::uint8_t>, int> due;
    // from the beat of the highest throw on, every throw finds a ball it caught
    const std::int64_t lastBeat = static_cast<std::int64_t>(pattern.beats.size()) + pattern.maxWeight;
    for (std::int64_t beat = 0; beat <= lastBeat; ++beat) {
        const Beat& now = pattern.beats[static_cast<std::size_t>(beat) % pattern.beats.size()];
        for (const Throw& thrown : now.throws) {
            if (thrown.hand >= fresh.size()) continue;
            int& caught = due[{beat, thrown.hand}];
            if (caught > 0) --caught;
            else ++fresh[thrown.hand];
            ++due[{beat + thrown.weight, thrown.catchHand}];
        }
    }
    return fresh;
}

std::optional<Clash> FirstClash(const JugglingPattern& pattern) {
    if (pattern.beats.empty()) return std::nullopt;
    const std::int64_t cycle = static_cast<std::int64_t>(pattern.beats.size());
    const auto beatAt = [&](std::int64_t beat) -> const Beat& {
        return pattern.beats[static_cast<std::size_t>(beat % cycle)];
    };
    // Walked from the first beat on, the balls that land at a beat only come
    // from beats before it, so the first beat that shows too many shows it in
    // every cycle; after a cycle and the highest throw every beat has been seen
    // with all the throws that can reach it.
    const int hands = pattern.Hands();
    for (std::int64_t landing = 0; landing <= cycle + pattern.maxWeight; ++landing) {
        for (int hand = 0; hand < hands; ++hand) {
            std::vector<int> from;
            for (std::int64_t beat = std::max<std::int64_t>(0, landing - pattern.maxWeight); beat < landing; ++beat) {
                for (const Throw& thrown : beatAt(beat).throws) {
                    if (beat + thrown.weight == landing && thrown.catchHand == hand) from.push_back(static_cast<int>(beat));
                }
            }
            int throws = 0;
            for (const Throw& thrown : beatAt(landing).throws) throws += thrown.hand == hand ? 1 : 0;
            if (static_cast<int>(from.size()) <= throws) continue;
            Clash clash;
            clash.beat = static_cast<int>(landing);
            clash.hand = static_cast<std::uint8_t>(hand);
            clash.caught = static_cast<int>(from.size());
            clash.thrown = throws;
            for (const int beat : from) {
                if (clash.fromBeats.empty() || clash.fromBeats.back() != beat) clash.fromBeats.push_back(beat);
            }
            return clash;
        }
    }
    return std::nullopt;
}

JugglingPattern PlainSiteswapPattern(const std::vector<int>& weights) {
    JugglingPattern pattern;
    const std::size_t period = weights.size();
    pattern.period = static_cast<int>(period);
    if (period == 0) return pattern;
    // an odd period is played twice before the hands throw as at the start
    const std::size_t cycle = period % 2 == 0 ? period : 2 * period;
    for (std::size_t b = 0; b < cycle; ++b) {
        const int weight = weights[b % period];
        Beat beat;
        beat.textPos = static_cast<int>(b % period) + 1;
        if (weight > 0) {
            const auto hand = static_cast<std::uint8_t>(b % 2);
            beat.throws.push_back(Throw{weight, hand, static_cast<std::uint8_t>((b + static_cast<std::size_t>(weight)) % 2)});
            pattern.maxWeight = std::max(pattern.maxWeight, weight);
        }
        pattern.beats.push_back(std::move(beat));
    }
    return pattern;
}

std::optional<std::vector<int>> PlainWeights(const JugglingPattern& pattern) {
    if (pattern.timing != Timing::OneHandAfterTheOther || pattern.jugglers != 1 || pattern.period <= 0 ||
        static_cast<std::size_t>(pattern.period) > pattern.beats.size())
        return std::nullopt;
    std::vector<int> weights;
    for (int b = 0; b < pattern.period; ++b) {
        const Beat& beat = pattern.beats[static_cast<std::size_t>(b)];
        if (beat.throws.size() > 1) return std::nullopt;
        weights.push_back(beat.throws.empty() ? 0 : beat.throws.front().weight);
    }
    return weights;
}

char WeightCharacter(int weight) {
    if (weight >= 0 && weight <= 9) return static_cast<char>('0' + weight);
    // x marks a crossing throw, so 33 has no letter of its own
    if (weight >= 10 && weight <= 35 && weight != 33) return static_cast<char>('a' + weight - 10);
    return '?';
}

}  // namespace kivo
