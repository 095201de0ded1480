#include "siteswap/jugglers_notation.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/helpers.hpp"

namespace kivo {

namespace {

// One throw as written: its weight and whether an x follows it.
struct Written {
    int weight = 0;
    bool crossing = false;
};

// A beat as written: a throw or a multiplex, or a pair of them (two hands).
struct Item {
    int textPos = 0;  // 1-based: the throw, the "[" or the "("
    int textLength = 1;  // up to the item's last character: its x, "]" or ")"
    bool pair = false;
    std::vector<Written> hands[2];
};

std::optional<int> ThrowWeight(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'z' && ch != 'x') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'Z' && ch != 'X') return ch - 'A' + 10;
    return std::nullopt;
}

bool IsCrossing(char ch) { return ch == 'x' || ch == 'X'; }

bool IsNotationCharacter(char ch) {
    return ThrowWeight(ch) || IsCrossing(ch) || ch == '(' || ch == ')' || ch == ',' || ch == '[' || ch == ']' ||
           ch == '*' || ch == ' ';
}

std::string At(std::size_t pos) { return " (character " + std::to_string(pos) + ")."; }

// The message in lines that fit the text screen: a line longer than its 79
// columns (the 80th would move the cursor on by itself) is broken at its
// last blank that fits and is outside brackets, so that "(character 12)."
// and "( , )" stay whole; else at its last blank that fits; else where it
// has to.
std::string FitToScreen(const std::string& message) {
    constexpr std::size_t kWidth = 79;
    std::string fitted;
    std::size_t start = 0;
    while (start <= message.size()) {
        const std::size_t newline = std::min(message.find('\n', start), message.size());
        std::string_view line(message.data() + start, newline - start);
        while (line.size() > kWidth) {
            std::size_t cut = std::string_view::npos, anyBlank = std::string_view::npos;
            int depth = 0;
            for (std::size_t i = 0; i <= kWidth; ++i) {
                const char ch = line[i];
                if (ch == '(' || ch == '[') ++depth;
                if (ch == ')' || ch == ']') depth = std::max(0, depth - 1);
                if (ch == ' ' && i > 0) {
                    anyBlank = i;
                    if (depth == 0) cut = i;
                }
            }
            if (cut == std::string_view::npos) cut = anyBlank;
            const bool atBlank = cut != std::string_view::npos;
            if (!atBlank) cut = kWidth;
            fitted.append(line.substr(0, cut)).push_back('\n');
            line.remove_prefix(cut + (atBlank ? 1 : 0));
        }
        fitted.append(line);
        if (newline == message.size()) break;
        fitted.push_back('\n');
        start = newline + 1;
    }
    return fitted;
}

// Reads the text into items; the message of the first thing that is not the
// notation, or nothing.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<std::string> Read(std::vector<Item>& items, bool& star) {
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (!IsNotationCharacter(text_[i])) return std::string(kNotationCharacters) + At(i + 1);
        }
        star = false;
        for (;;) {
            SkipBlanks();
            if (AtEnd()) return std::nullopt;
            if (star) return "* repeats the pairs before it with the hands swapped; it comes last" + At(at_ + 1);
            const char ch = text_[at_];
            Item item;
            item.textPos = static_cast<int>(at_ + 1);
            if (ch == '(') {
                item.pair = true;
                ++at_;
                if (auto error = Side(item.hands[0], true)) return error;
                SkipBlanks();
                if (AtEnd() || text_[at_] != ',') return "A pair is two throws in brackets: (4,2x)" + At(at_ + 1);
                ++at_;
                if (auto error = Side(item.hands[1], true)) return error;
                SkipBlanks();
                if (AtEnd() || text_[at_] != ')') return "A pair is two throws in brackets: (4,2x)" + At(at_ + 1);
                ++at_;
            } else if (ch == '*') {
                if (items.empty() || !items.back().pair)
                    return "* repeats the pairs before it with the hands swapped; it follows a pair" + At(at_ + 1);
                star = true;
                ++at_;
                continue;
            } else {
                if (auto error = Side(item.hands[0], false)) return error;
            }
            if (!items.empty() && items.front().pair != item.pair)
                return "A pattern is either throws or pairs (a,b), not both" + At(item.textPos);
            item.textLength = static_cast<int>(at_) - (item.textPos - 1);
            items.push_back(std::move(item));
        }
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    void SkipBlanks() {
        while (!AtEnd() && text_[at_] == ' ') ++at_;
    }

    // One throw, with its x in a pair.
    std::optional<std::string> Throw(std::vector<Written>& into, bool inPair) {
        SkipBlanks();
        if (AtEnd()) return (inPair ? "A pair is two throws in brackets: (4,2x)" : "A throw is missing") + At(at_ + 1);
        const char ch = text_[at_];
        if (IsCrossing(ch)) {
            if (inPair) return "x follows a throw in a pair and makes it cross" + At(at_ + 1);
            return "x marks a crossing throw in a pair (a,b); it is no throw" + At(at_ + 1);
        }
        const std::optional<int> weight = ThrowWeight(ch);
        if (!weight) return (inPair ? "A pair is two throws in brackets: (4,2x)" : "A throw is missing here") + At(at_ + 1);
        ++at_;
        Written written{*weight, false};
        SkipBlanks();
        if (!AtEnd() && IsCrossing(text_[at_])) {
            if (!inPair) return "x marks a crossing throw in a pair (a,b); it is no throw" + At(at_ + 1);
            written.crossing = true;
            ++at_;
        }
        into.push_back(written);
        return std::nullopt;
    }

    // A throw, or a multiplex of throws in square brackets.
    std::optional<std::string> Side(std::vector<Written>& into, bool inPair) {
        SkipBlanks();
        if (AtEnd() || text_[at_] != '[') return Throw(into, inPair);
        const std::size_t open = at_;
        ++at_;
        for (;;) {
            SkipBlanks();
            if (AtEnd()) return "A multiplex [32] is closed with ]" + At(open + 1);
            if (text_[at_] == ']') break;
            if (text_[at_] == '[' || text_[at_] == '(' || text_[at_] == ')' || text_[at_] == ',' || text_[at_] == '*')
                return "A multiplex [32] holds throws only" + At(at_ + 1);
            if (auto error = Throw(into, inPair)) return error;
        }
        if (at_ == open + 1 || into.empty()) return "A multiplex [32] holds at least one throw" + At(open + 1);
        ++at_;
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::string HandName(std::uint8_t hand) { return hand % 2 == 0 ? "left" : "right"; }

std::string Balls(int count) { return std::to_string(count) + (count == 1 ? " ball" : " balls"); }

// The beats of one cycle: each hand throwing again as at the start.
JugglingPattern PatternOf(const std::vector<Item>& items, bool synchronous, bool star, int starPosition) {
    JugglingPattern pattern;
    pattern.timing = synchronous ? Timing::Pairs : Timing::OneHandAfterTheOther;
    const auto add = [&](Beat& beat, const std::vector<Written>& throws, std::uint8_t hand, bool pair) {
        for (const Written& written : throws) {
            if (written.weight == 0) continue;  // an empty hand
            if (written.weight > pattern.maxWeight) pattern.maxWeight = written.weight;
            // one hand after the other: odd weights land in the other hand;
            // in pairs only x crosses
            const bool crosses = pair ? written.crossing : written.weight % 2 == 1;
            beat.throws.push_back(Throw{written.weight, hand, static_cast<std::uint8_t>(crosses ? 1 - hand : hand)});
        }
    };
    if (!synchronous) {
        const std::size_t period = items.size();
        pattern.period = static_cast<int>(period);
        const std::size_t cycle = period % 2 == 0 ? period : 2 * period;
        for (std::size_t b = 0; b < cycle; ++b) {
            const Item& item = items[b % period];
            Beat beat;
            beat.textPos = item.textPos;
            beat.textLength = item.textLength;
            add(beat, item.hands[0], static_cast<std::uint8_t>(b % 2), false);
            pattern.beats.push_back(std::move(beat));
        }
        return pattern;
    }
    const int laps = star ? 2 : 1;
    pattern.period = static_cast<int>(items.size()) * 2 * laps;
    const int starPos = star ? starPosition : 0;
    for (int lap = 0; lap < laps; ++lap) {
        for (const Item& item : items) {
            Beat both;
            both.textPos = item.textPos;
            both.textLength = item.textLength;
            both.mirrorPos = lap == 1 ? starPos : 0;
            // the second lap of a * throws each side with the other hand
            add(both, item.hands[0], static_cast<std::uint8_t>(lap), true);
            add(both, item.hands[1], static_cast<std::uint8_t>(1 - lap), true);
            Beat between;
            between.textPos = item.textPos;
            between.textLength = item.textLength;
            between.mirrorPos = both.mirrorPos;
            pattern.beats.push_back(std::move(both));
            pattern.beats.push_back(std::move(between));
        }
    }
    return pattern;
}

// The clash as the message says it, beats counted from 1.
std::string ClashMessage(const Clash& clash) {
    std::string beats;
    for (std::size_t k = 0; k < clash.fromBeats.size(); ++k) {
        if (k > 0) beats += k + 1 == clash.fromBeats.size() ? " and " : ", ";
        beats += std::to_string(clash.fromBeats[k] + 1);
    }
    return "Not valid: at beat " + std::to_string(clash.beat + 1) + " the " + HandName(clash.hand) + " hand catches " +
           Balls(clash.caught) + " and throws " + (clash.thrown == 0 ? std::string("none") : std::to_string(clash.thrown)) +
           ".\n" + (clash.caught == 1 ? "It was" : "They were") + " thrown at beat" +
           (clash.fromBeats.size() == 1 ? " " : "s ") + beats + ".";
}

Cp437Text LowerCase(std::string_view text) {
    Cp437Text lower(text);
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return lower;
}

}  // namespace

NotationReading ReadNotation(std::string_view pattern) {
    NotationReading reading;
    reading.shown = LowerCase(pattern);
    std::vector<Item> items;
    bool star = false;
    if (std::optional<std::string> error = Reader(pattern).Read(items, star)) {
        reading.verdict = NotationVerdict::Unreadable;
        reading.message = FitToScreen(*error);
        return reading;
    }
    if (items.empty()) {
        reading.verdict = NotationVerdict::NoThrow;
        reading.message = kNotationNoThrow;
        return reading;
    }
    // a * comes last, once
    const int starPosition = star ? static_cast<int>(pattern.rfind('*')) + 1 : 0;
    reading.pattern = PatternOf(items, items.front().pair, star, starPosition);
    if (const std::optional<Clash> clash = FirstClash(reading.pattern)) {
        reading.verdict = NotationVerdict::Invalid;
        reading.message = FitToScreen(ClashMessage(*clash));
        return reading;
    }
    reading.ballCount = BallCount(reading.pattern);
    if (reading.ballCount > kMostNotationBalls) {
        reading.verdict = NotationVerdict::TooManyBalls;
        reading.message = "A pattern of " + std::to_string(reading.ballCount) + " balls is more than the " +
                          std::to_string(kMostNotationBalls) + " that can be shown.";
        return reading;
    }
    reading.leftBalls = StartingBalls(reading.pattern).front();
    return reading;
}

}  // namespace kivo
