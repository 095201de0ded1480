#include "siteswap/jugglers_notation.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/helpers.hpp"

namespace kivo {

namespace {

// One throw as written: its weight, whether an x follows it, and whether a
// p (a pass to the other juggler) does.
struct Written {
    int weight = 0;
    bool crossing = false;
    bool pass = false;
    int passTo = -1;  // p2: to juggler 2 (0-based here); -1: p alone, to the other one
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
           ch == '*' || ch == ' ' || ch == '<' || ch == '>' || ch == '|' || ch == '/';
}

bool IsPass(char ch) { return ch == 'p' || ch == 'P'; }

// Several jugglers' beats: for each juggler, its items of the beats of one
// group <...|...>, in order, and the group's text.
struct Group {
    int textPos = 0;
    int textLength = 1;
    std::vector<std::vector<Item>> jugglers;
};

// A refusal: what is wrong, and the character (1-based) where. Made in one
// place, out of line, so that the reader's many refusals stay small.
[[gnu::noinline]] std::string Refusal(std::string_view what, std::size_t pos) {
    return std::string(what) + " (character " + std::to_string(pos) + ").";
}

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

    // Whether the pattern is written for several jugglers: it starts with "<".
    bool Passing() {
        SkipBlanks();
        const bool passing = !AtEnd() && text_[at_] == '<';
        at_ = 0;
        return passing;
    }

    std::optional<std::string> CheckCharacters() const {
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (!IsNotationCharacter(text_[i])) return Refusal(kNotationCharacters, i + 1);
        }
        return std::nullopt;
    }

    // The groups of a pattern for several jugglers: each <a|b> a beat or more
    // of every juggler, the jugglers' parts of one length.
    std::optional<std::string> ReadGroups(std::vector<Group>& groups) {
        if (auto error = CheckCharacters()) return error;
        passing_ = true;
        std::optional<bool> pairs;  // the kind of the first item, which all share
        for (;;) {
            SkipBlanks();
            if (AtEnd()) return std::nullopt;
            if (text_[at_] == '*') return Refusal("* is not for the jugglers' beats; write both halves", at_ + 1);
            if (text_[at_] != '<') return Refusal("Every beat of the jugglers is written in angle brackets: <3p|3p>", at_ + 1);
            Group group;
            group.textPos = static_cast<int>(at_ + 1);
            ++at_;
            group.jugglers.emplace_back();
            for (;;) {
                SkipBlanks();
                if (AtEnd()) return Refusal("<3p|3p> is closed with >", static_cast<std::size_t>(group.textPos));
                const char ch = text_[at_];
                if (ch == '>') {
                    ++at_;
                    break;
                }
                if (ch == '|') {
                    group.jugglers.emplace_back();
                    ++at_;
                    continue;
                }
                if (ch == '<' || ch == '*')
                    return Refusal(ch == '<' ? "< opens the beats of the jugglers; it is not closed here"
                                                 : "* is not for the jugglers' beats; write both halves", at_ + 1);
                std::vector<Item>& part = group.jugglers.back();
                Item item;
                item.textPos = static_cast<int>(at_ + 1);
                if (auto error = OneItem(item)) return error;
                if (!pairs) pairs = item.pair;
                if (*pairs != item.pair)
                    return Refusal("A pattern is either throws or pairs (a,b), not both", item.textPos);
                item.textLength = static_cast<int>(at_) - (item.textPos - 1);
                part.push_back(std::move(item));
            }
            group.textLength = static_cast<int>(at_) - (group.textPos - 1);
            if (group.jugglers.size() > 2)
                return Refusal("Two jugglers at most: <3p|3p>", static_cast<std::size_t>(group.textPos));
            if (!groups.empty() && groups.front().jugglers.size() != group.jugglers.size())
                return Refusal("Every <...> names the same jugglers", static_cast<std::size_t>(group.textPos));
            for (const std::vector<Item>& part : group.jugglers) {
                if (part.empty()) return Refusal("Each juggler throws at every beat: <3p|3p>", static_cast<std::size_t>(group.textPos));
                if (part.size() != group.jugglers.front().size())
                    return Refusal("Each juggler's part of a <...> has as many beats", static_cast<std::size_t>(group.textPos));
            }
            groups.push_back(std::move(group));
            for (const auto& [juggler, pos] : passTargets_) {
                if (juggler >= static_cast<int>(groups.front().jugglers.size()))
                    return Refusal("p" + std::to_string(juggler + 1) + " passes to juggler " + std::to_string(juggler + 1) +
                                       ", but there are " + std::to_string(groups.front().jugglers.size()),
                                   pos);
            }
        }
    }

    std::optional<std::string> Read(std::vector<Item>& items, bool& star) {
        if (auto error = CheckCharacters()) return error;
        star = false;
        for (;;) {
            SkipBlanks();
            if (AtEnd()) return std::nullopt;
            if (star) return Refusal("* repeats the pairs before it with the hands swapped; it comes last", at_ + 1);
            const char ch = text_[at_];
            Item item;
            item.textPos = static_cast<int>(at_ + 1);
            if (ch == '*') {
                if (items.empty() || !items.back().pair)
                    return Refusal("* repeats the pairs before it with the hands swapped; it follows a pair", at_ + 1);
                star = true;
                ++at_;
                continue;
            }
            if (auto error = OneItem(item)) return error;
            if (!items.empty() && items.front().pair != item.pair)
                return Refusal("A pattern is either throws or pairs (a,b), not both", item.textPos);
            item.textLength = static_cast<int>(at_) - (item.textPos - 1);
            items.push_back(std::move(item));
        }
    }

private:
    // A pair, or a throw or multiplex, of a juggler's part.
    std::optional<std::string> OneItem(Item& item) {
        if (text_[at_] != '(') return Side(item.hands[0], false);
        item.pair = true;
        ++at_;
        if (auto error = Side(item.hands[0], true)) return error;
        SkipBlanks();
        if (AtEnd() || text_[at_] != ',') return Refusal("A pair is two throws in brackets: (4,2x)", at_ + 1);
        ++at_;
        if (auto error = Side(item.hands[1], true)) return error;
        SkipBlanks();
        if (AtEnd() || text_[at_] != ')') return Refusal("A pair is two throws in brackets: (4,2x)", at_ + 1);
        ++at_;
        return std::nullopt;
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    void SkipBlanks() {
        while (!AtEnd() && text_[at_] == ' ') ++at_;
    }

    // One throw, with its x in a pair.
    std::optional<std::string> Throw(std::vector<Written>& into, bool inPair) {
        SkipBlanks();
        if (AtEnd()) return Refusal((inPair ? "A pair is two throws in brackets: (4,2x)" : "A throw is missing"), at_ + 1);
        const char ch = text_[at_];
        if (IsCrossing(ch)) {
            if (inPair) return Refusal("x follows a throw in a pair and makes it cross", at_ + 1);
            return Refusal("x marks a crossing throw in a pair (a,b); it is no throw", at_ + 1);
        }
        const std::optional<int> weight = ThrowWeight(ch);
        if (!weight) return Refusal((inPair ? "A pair is two throws in brackets: (4,2x)" : "A throw is missing here"), at_ + 1);
        ++at_;
        Written written{*weight, false, false};
        // an x and, between jugglers, a p, in either order; the blanks after
        // the throw are not its text
        for (int mark = 0; mark < 2; ++mark) {
            const std::size_t before = at_;
            SkipBlanks();
            if (!AtEnd() && IsCrossing(text_[at_]) && !written.crossing) {
                if (!inPair) return Refusal("x marks a crossing throw in a pair (a,b); it is no throw", at_ + 1);
                written.crossing = true;
                ++at_;
            } else if (passing_ && !AtEnd() && IsPass(text_[at_]) && !written.pass) {
                written.pass = true;
                ++at_;
                // a digit straight after the p names the juggler it goes to
                if (!AtEnd() && text_[at_] >= '1' && text_[at_] <= '9') {
                    written.passTo = text_[at_] - '1';
                    passTargets_.push_back({written.passTo, at_ + 1});
                    ++at_;
                }
            } else {
                at_ = before;
                break;
            }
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
            if (AtEnd()) return Refusal("A multiplex [32] is closed with ]", open + 1);
            if (text_[at_] == ']') break;
            if (text_[at_] == '/') {  // between the throws of a multiplex: [3p2/3]
                ++at_;
                continue;
            }
            if (text_[at_] == '[' || text_[at_] == '(' || text_[at_] == ')' || text_[at_] == ',' || text_[at_] == '*' ||
                text_[at_] == '<' || text_[at_] == '>' || text_[at_] == '|')
                return Refusal("A multiplex [32] holds throws only", at_ + 1);
            if (auto error = Throw(into, inPair)) return error;
        }
        if (at_ == open + 1 || into.empty()) return Refusal("A multiplex [32] holds at least one throw", open + 1);
        ++at_;
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool passing_ = false;  // in <...>: a p after a throw passes it
public:
    // the jugglers named after a p (0-based) and where, to check against how many there are
    std::vector<std::pair<int, std::size_t>> passTargets_;
};

std::string HandName(std::uint8_t hand) { return hand % 2 == 0 ? "left" : "right"; }

std::string Balls(int count) { return std::to_string(count) + (count == 1 ? " ball" : " balls"); }

// A beat as written: each juggler's item, and the text the ticker marks for
// it (and more of it where the jugglers' items of a beat stand apart).
struct Place {
    std::vector<const Item*> jugglers;
    int textPos = 1;
    int textLength = 1;
    int alsoPos = 0;
    int alsoLength = 1;
};

// The beats of one cycle, each hand throwing again as at the start: one hand
// after the other (odd weights landing in the other hand) or pairs (x
// crossing), all jugglers at the same beats; a pass lands in the other
// juggler's hand that throws at the beat its weight says (in pairs the same
// side, or the other with an x). With a *, the pairs again with the hands
// swapped, the * marked while they play.
JugglingPattern PatternOf(const std::vector<Place>& order, bool pairs, bool star, int starPosition) {
    JugglingPattern pattern;
    const int jugglers = static_cast<int>(order.front().jugglers.size());
    pattern.jugglers = jugglers;
    pattern.timing = pairs ? Timing::Pairs : Timing::OneHandAfterTheOther;
    const auto add = [&](Beat& beat, int juggler, int hand, const std::vector<Written>& throws, std::size_t b) {
        for (const Written& written : throws) {
            if (written.weight == 0) continue;  // an empty hand
            pattern.maxWeight = std::max(pattern.maxWeight, written.weight);
            const int to = !written.pass ? juggler : written.passTo >= 0 ? written.passTo : (juggler + 1) % jugglers;
            const int catchSide = pairs ? (written.crossing ? 1 - hand : hand)
                                        : static_cast<int>((b + static_cast<std::size_t>(written.weight)) % 2);
            beat.throws.push_back(Throw{written.weight, static_cast<std::uint8_t>(juggler * kHandsPerJuggler + hand),
                                        static_cast<std::uint8_t>(to * kHandsPerJuggler + catchSide)});
        }
    };
    const auto marked = [](const Place& place) {
        Beat beat;
        beat.textPos = place.textPos;
        beat.textLength = place.textLength;
        beat.alsoPos = place.alsoPos;
        beat.alsoLength = place.alsoLength;
        return beat;
    };
    if (!pairs) {
        const std::size_t period = order.size();
        pattern.period = static_cast<int>(period);
        const std::size_t cycle = period % 2 == 0 ? period : 2 * period;
        for (std::size_t b = 0; b < cycle; ++b) {
            const Place& place = order[b % period];
            Beat beat = marked(place);
            for (int j = 0; j < jugglers; ++j) {
                const int hand = static_cast<int>(b % 2);
                add(beat, j, hand, place.jugglers[static_cast<std::size_t>(j)]->hands[0], b);
            }
            pattern.beats.push_back(std::move(beat));
        }
        return pattern;
    }
    const int laps = star ? 2 : 1;
    pattern.period = static_cast<int>(order.size()) * 2 * laps;
    for (int lap = 0; lap < laps; ++lap) {
        for (std::size_t k = 0; k < order.size(); ++k) {
            const Place& place = order[k];
            Beat both = marked(place);
            if (lap == 1) both.alsoPos = starPosition;
            for (int j = 0; j < jugglers; ++j) {
                // the second lap of a * throws each side with the other hand
                const Item& item = *place.jugglers[static_cast<std::size_t>(j)];
                add(both, j, lap, item.hands[0], 2 * k);
                add(both, j, 1 - lap, item.hands[1], 2 * k);
            }
            Beat between = marked(place);
            between.alsoPos = both.alsoPos;
            between.alsoLength = both.alsoLength;
            pattern.beats.push_back(std::move(both));
            pattern.beats.push_back(std::move(between));
        }
    }
    return pattern;
}

// One juggler's items, each a beat of its own text.
std::vector<Place> PlacesOf(const std::vector<Item>& items) {
    std::vector<Place> order;
    for (const Item& item : items) order.push_back(Place{{&item}, item.textPos, item.textLength});
    return order;
}

// The groups' beats: a group of one beat marked whole, brackets and all; of
// several, each beat by the two jugglers' items of it.
std::vector<Place> PlacesOf(const std::vector<Group>& groups) {
    std::vector<Place> order;
    for (const Group& group : groups) {
        const std::size_t beats = group.jugglers.front().size();
        for (std::size_t i = 0; i < beats; ++i) {
            Place place{{}, group.textPos, group.textLength, 0, 1};
            for (const std::vector<Item>& part : group.jugglers) place.jugglers.push_back(&part[i]);
            if (beats > 1) {
                place.textPos = place.jugglers.front()->textPos;
                place.textLength = place.jugglers.front()->textLength;
                if (place.jugglers.size() > 1) {
                    place.alsoPos = place.jugglers[1]->textPos;
                    place.alsoLength = place.jugglers[1]->textLength;
                }
            }
            order.push_back(std::move(place));
        }
    }
    return order;
}

// The clash as the message says it, beats counted from 1.
std::string ClashMessage(const Clash& clash, int jugglers) {
    std::string beats;
    for (std::size_t k = 0; k < clash.fromBeats.size(); ++k) {
        if (k > 0) beats += k + 1 == clash.fromBeats.size() ? " and " : ", ";
        beats += std::to_string(clash.fromBeats[k] + 1);
    }
    const std::string whose = jugglers > 1 ? "juggler " + std::to_string(clash.hand / kHandsPerJuggler + 1) + "'s "
                                           : std::string("the ");
    return "Not valid: at beat " + std::to_string(clash.beat + 1) + " " + whose + HandName(clash.hand) + " hand catches " +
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
    Reader reader(pattern);
    if (reader.Passing()) {
        std::vector<Group> groups;
        if (std::optional<std::string> error = reader.ReadGroups(groups)) {
            reading.verdict = NotationVerdict::Unreadable;
            reading.message = FitToScreen(*error);
            return reading;
        }
        reading.pattern = PatternOf(PlacesOf(groups), groups.front().jugglers.front().front().pair, false, 0);
    } else {
        std::vector<Item> items;
        bool star = false;
        if (std::optional<std::string> error = reader.Read(items, star)) {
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
        reading.pattern = PatternOf(PlacesOf(items), items.front().pair, star, starPosition);
    }
    if (const std::optional<Clash> clash = FirstClash(reading.pattern)) {
        reading.verdict = NotationVerdict::Invalid;
        reading.message = FitToScreen(ClashMessage(*clash, reading.pattern.jugglers));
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
