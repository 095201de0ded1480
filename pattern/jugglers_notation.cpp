/*
 * Turns typed throw notation into a beat schedule, judges it and hands an accepted one to the sim.
 * ReadNotation passes the text through Reader into items, PlanOf spreads the items over one cycle
 * of beats, and FirstClash looks for a hand that catches more than it throws; the first stage that
 * fails fixes the verdict and the message. The ball count is worked out only after the clash
 * check, because the average behind it means nothing for an unbalanced pattern.
 * PrepareNotationPattern stores the pattern, plan and ball counts only when the verdict is Valid.
 */
#include "pattern/jugglers_notation.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/analysis.hpp"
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
    bool pair = false;
    // Outside a pair only hands[0] is filled. In a pair hands[0] is the side before the comma,
    // which the left hand throws in the first lap.
    std::vector<Written> hands[2];
};

// x is left out of the letters because it marks a crossing, so no throw weighs 33; b gives 11 and
// z gives 35. The optional keeps a weight of 0 apart from no throw at all, so callers test whether
// it holds a value.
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
            // Index 79 is looked at too, and exists because the line is longer than kWidth: a
            // blank there is dropped at the break, so a full 79 columns can stay on the line.
            for (std::size_t i = 0; i <= kWidth; ++i) {
                const char ch = line[i];
                if (ch == '(' || ch == '[') ++depth;
                // An unmatched closing bracket must not take the depth below 0, or later blanks
                // outside brackets would no longer count as outside.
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
            // The blank at the break is dropped, while a cut inside a word drops nothing. At least
            // one character goes each time, so the loop ends.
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
        // The whole text is searched for foreign characters before any parsing, so "(4,2?" is
        // reported for its ? at character 5 and not for the missing bracket.
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (!IsNotationCharacter(text_[i])) return std::string(kNotationCharacters) + At(i + 1);
        }
        star = false;
        for (;;) {
            SkipBlanks();
            // The end of the text is success even with no item read; ReadNotation turns an empty
            // list into NoThrow.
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
                // The * adds no item of its own. It only sets the flag, and PlanOf then plays the
                // list a second time.
                if (items.empty() || !items.back().pair)
                    return "* repeats the pairs before it with the hands swapped; it follows a pair" + At(at_ + 1);
                star = true;
                ++at_;
                continue;
            } else {
                if (auto error = Side(item.hands[0], false)) return error;
            }
            // Comparing with the first item is enough, as each item already stored was held to it.
            if (!items.empty() && items.front().pair != item.pair)
                return "A pattern is either throws or pairs (a,b), not both" + At(item.textPos);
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
        // Blanks may stand between a throw and its x, so (4,2 x) reads the same as (4,2x). The x
        // belongs to the weight just read: in (4,[32x]) it makes only the 2 cross.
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
        // The place of the "[" is kept so that an unclosed or empty multiplex is reported where it
        // opens, not where reading stopped.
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
        // A multiplex with only blanks in it, "[ ]", has moved past open + 1 and is caught by the
        // empty list.
        if (at_ == open + 1 || into.empty()) return "A multiplex [32] holds at least one throw" + At(open + 1);
        ++at_;
        return std::nullopt;
    }

    // Only a view: the text has to outlive the Reader. at_ counts from 0 while messages count from
    // 1, and Read does not set it back, so a Reader reads its text once.
    std::string_view text_;
    std::size_t at_ = 0;
};

std::string HandName(std::uint8_t hand) { return hand == 0 ? "left" : "right"; }

std::string Balls(std::size_t count) { return std::to_string(count) + (count == 1 ? " ball" : " balls"); }

// The beats of one cycle: each hand throwing again as at the start.
NotationPlan PlanOf(const std::vector<Item>& items, bool synchronous, bool star, int& beats) {
    // beats is the period as written, which can be shorter than the plan: for 531 it is 3, while
    // the plan holds 6 beats.
    NotationPlan plan;
    const auto add = [&](NotationBeat& beat, const std::vector<Written>& throws, std::uint8_t hand, bool pair) {
        for (const Written& written : throws) {
            // A 0 leaves no throw in the plan, so a ball that lands in that hand at that beat
            // finds nothing to balance it and shows up as a clash.
            if (written.weight == 0) continue;  // an empty hand
            if (written.weight > plan.maxWeight) plan.maxWeight = written.weight;
            // one hand after the other: odd weights land in the other hand;
            // in pairs only x crosses
            const bool crosses = pair ? written.crossing : written.weight % 2 == 1;
            beat.throws.push_back(NotationThrow{written.weight, hand, static_cast<std::uint8_t>(crosses ? 1 - hand : hand)});
        }
    };
    if (!synchronous) {
        const std::size_t period = items.size();
        beats = static_cast<int>(period);
        // The hands take turns, so after an odd period each throw falls to the other hand. Going
        // round twice brings the start back: in 531 the left hand throws the 5 at the first beat
        // and the right hand at the fourth.
        const std::size_t cycle = period % 2 == 0 ? period : 2 * period;
        for (std::size_t b = 0; b < cycle; ++b) {
            const Item& item = items[b % period];
            NotationBeat beat;
            beat.textPos = item.textPos;
            add(beat, item.hands[0], static_cast<std::uint8_t>(b % 2), false);
            plan.beats.push_back(std::move(beat));
        }
        return plan;
    }
    const int laps = star ? 2 : 1;
    // A pair takes two beats and the second lap doubles them: (4,2x)* has 1 x 2 x 2 = 4 beats.
    beats = static_cast<int>(items.size()) * 2 * laps;
    for (int lap = 0; lap < laps; ++lap) {
        for (const Item& item : items) {
            NotationBeat both;
            both.textPos = item.textPos;
            // the second lap of a * throws each side with the other hand
            add(both, item.hands[0], static_cast<std::uint8_t>(lap), true);
            add(both, item.hands[1], static_cast<std::uint8_t>(1 - lap), true);
            // The beat after a pair throws nothing, so an odd weight in a pair is refused: in
            // (3,3) the left hand's 3 comes down at beat 4, where that hand throws none.
            NotationBeat between;
            between.textPos = item.textPos;
            plan.beats.push_back(std::move(both));
            plan.beats.push_back(std::move(between));
        }
    }
    return plan;
}

// The first beat (counted from 1) at which a hand catches more balls than it
// throws, as the message says it; nothing when every beat balances. Walked
// from the first beat on, the balls that land at a beat only come from beats
// before it, so the first beat that shows too many shows it in every cycle.
std::optional<std::string> FirstClash(const NotationPlan& plan) {
    // The plan must hold at least one beat, since beats are taken modulo this length. ReadNotation
    // returns early when there are no items.
    const std::int64_t cycle = static_cast<std::int64_t>(plan.beats.size());
    const auto beatAt = [&](std::int64_t beat) -> const NotationBeat& {
        return plan.beats[static_cast<std::size_t>(beat % cycle)];
    };
    // From beat maxWeight on, every throw that could land at a beat has been made, so one more
    // cycle after that meets each beat with all its catches.
    for (std::int64_t landing = 0; landing <= cycle + plan.maxWeight; ++landing) {
        for (std::uint8_t hand = 0; hand < 2; ++hand) {
            std::vector<std::int64_t> from;
            // No throw weighs more than maxWeight, so older beats cannot reach this landing. The
            // clip at 0 means that nothing comes down from before the start.
            for (std::int64_t beat = std::max<std::int64_t>(0, landing - plan.maxWeight); beat < landing; ++beat) {
                for (const NotationThrow& thrown : beatAt(beat).throws) {
                    if (beat + thrown.weight == landing && thrown.catchHand == hand) from.push_back(beat);
                }
            }
            std::size_t throws = 0;
            for (const NotationThrow& thrown : beatAt(landing).throws) throws += thrown.hand == hand ? 1 : 0;
            // Too few catches are no error here: early on they are the balls a hand starts with,
            // and over a whole cycle catches equal throws, so a lasting shortage means a surplus
            // at another beat. In 32 the 3 and the 2 both reach the right hand at beat 4, which
            // throws only one.
            if (from.size() <= throws) continue;
            // the beats they were thrown at, each once (a multiplex throws several)
            std::vector<std::int64_t> at;
            // The beats were collected in rising order, so comparing with the last one kept is
            // enough to drop repeats.
            for (std::int64_t beat : from)
                if (at.empty() || at.back() != beat) at.push_back(beat);
            std::string beats;
            for (std::size_t k = 0; k < at.size(); ++k) {
                if (k > 0) beats += k + 1 == at.size() ? " and " : ", ";
                beats += std::to_string(at[k] + 1);
            }
            return "Not valid: at beat " + std::to_string(landing + 1) + " the " + HandName(hand) + " hand catches " +
                   Balls(from.size()) + " and throws " + (throws == 0 ? std::string("none") : std::to_string(throws)) +
                   ".\n" + (from.size() == 1 ? "It was" : "They were") + " thrown at beat" + (at.size() == 1 ? " " : "s ") +
                   beats + ".";
        }
    }
    return std::nullopt;
}

Cp437Text LowerCase(std::string_view text) {
    Cp437Text lower(text);
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return lower;
}

std::uint8_t WaitKey(Platform& platform, Question question) {
    std::optional<std::uint8_t> key = platform.GetKeyFor(question);
    // The next line needs a key, so it relies on ExitProgram not returning.
    if (!key) ExitProgram(0);
    return *key;
}

void ShowValue(Platform& platform, std::string_view question, int value) {
    platform.WriteText(question);
    platform.WriteText(" : ");
    WriteNumber(platform, value);
    platform.WriteLineEnd();
}

}  // namespace

NotationReading ReadNotation(std::string_view pattern) {
    NotationReading reading;
    // Set before anything can fail, so a refused pattern has its lower-case text too.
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
    reading.synchronous = items.front().pair;
    if (!reading.synchronous) {
        for (const Item& item : items) {
            if (item.hands[0].size() == 1) reading.plainThrows.push_back(item.hands[0].front().weight);
        }
        // A multiplex of several balls was skipped above, which leaves the list short; it is then
        // emptied rather than kept with gaps. [3] holds one ball and counts as plain.
        if (reading.plainThrows.size() != items.size()) reading.plainThrows.clear();
    }
    reading.plan = PlanOf(items, reading.synchronous, star, reading.beats);
    if (std::optional<std::string> clash = FirstClash(reading.plan)) {
        reading.verdict = NotationVerdict::Invalid;
        reading.message = FitToScreen(*clash);
        return reading;
    }
    int sum = 0;
    for (const NotationBeat& beat : reading.plan.beats) {
        for (const NotationThrow& thrown : beat.throws) sum += thrown.weight;
    }
    // In a balanced pattern the mean weight per beat is the number of balls, and the division is
    // exact: 531 gives 18 / 6 = 3, and (4,2x)* gives 12 / 4 = 3 with its empty beats counted.
    reading.ballCount = sum / static_cast<int>(reading.plan.beats.size());
    if (reading.ballCount > kBallTableSize) {
        reading.verdict = NotationVerdict::TooManyBalls;
        reading.message = "A pattern of " + std::to_string(reading.ballCount) + " balls is more than the " +
                          std::to_string(kBallTableSize) + " that can be shown.";
        return reading;
    }
    reading.leftBalls = StartingBalls(reading.plan).leftBalls;
    return reading;
}

bool PrepareNotationPattern(Program& program) {
    Platform& platform = program.platform;
    SimState& sim = program.sim;
    // Both are set before the pattern is read, so they change even when it is refused.
    sim.presentDivisor = 2;
    sim.dotsMode = 0;

    const NotationReading reading = ReadNotation(program.pattern);
    if (reading.verdict != NotationVerdict::Valid) {
        // Each line of the message is written by its own WriteLine. After the last one start is
        // past the size, which ends the loop.
        for (std::size_t start = 0; start <= reading.message.size();) {
            const std::size_t end = std::min(reading.message.find('\n', start), reading.message.size());
            WriteLine(platform, std::string_view(reading.message).substr(start, end - start));
            start = end + 1;
        }
        platform.WriteLineEnd();
        WriteLine(platform, "Press any key to enter a new pattern...");
        WaitKey(platform, Question::NewPatternKey);
        return false;
    }
    program.pattern = reading.shown;
    program.notationPlay.plan = reading.plan;
    sim.ballCount = static_cast<std::uint8_t>(reading.ballCount);
    sim.leftBalls = static_cast<std::int16_t>(reading.leftBalls);
    // The right hand gets the remainder, so the two hands always add up to the ball count.
    sim.rightBalls = static_cast<std::int16_t>(reading.ballCount - reading.leftBalls);
    // the notation fixes what the dialogs would ask: their lines show it
    ShowValue(platform, kBallCountQuestion, sim.ballCount);
    ShowValue(platform, kLeftHandQuestion, sim.leftBalls);
    ShowValue(platform, "Balls in right hand", sim.rightBalls);

    sim.vScale = ComputeVScale(NotationThrowHeight(reading.plan.maxWeight, BeatFrames(sim)));

    platform.WriteLineEnd();
    platform.WriteText(kStartWait);
    // This key is kept for the sim, unlike the one that dismisses a refusal.
    sim.lastKey = WaitKey(platform, Question::DisplayKey);
    return true;
}

}  // namespace kivo
