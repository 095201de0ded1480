#include "hosts/web/start_link.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "hosts/common/line_reader.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Percent-decoded UTF-8 as CP437; a '%' without two hex digits stays itself.
Cp437Text DecodeComponent(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    // the bytes as UTF-8 characters; a byte that starts no character is dropped
    Cp437Text out;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const Utf8Step step = DecodeUtf8(rest);
        rest.remove_prefix(std::min(step.length, rest.size()));
        if (step.kind != Utf8Step::Kind::Character) continue;
        // control characters are no characters of a typed line
        const std::optional<std::uint8_t> code = UnicodeToCp437(step.value);
        if (code && IsLineCharacter(*code)) out.push_back(static_cast<char>(*code));
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// A number of decimal digits (a leading minus allowed) from `least` to `most`.
std::optional<int> WholeNumber(const Cp437Text& text, int least, int most) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    int value = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    if (negative) value = -value;
    if (value < least || value > most) return std::nullopt;
    return value;
}

// The keys that bring an animation from its start (two pictures a step, no
// delay, the start's width, balls, the line and the tones on, every ball
// shown) to what a link says. '-' lowers the pictures a step to one before
// it raises the delay, '+' raises them before it lowers the delay: a delay
// is reached through one picture a step.
std::vector<std::uint8_t> ShownKeys(int speed, int delay, int zoom, bool dots, bool noLine, bool quiet,
                                    const Cp437Text& hide) {
    std::vector<std::uint8_t> keys;
    const auto press = [&keys](char key, int times) { keys.insert(keys.end(), static_cast<std::size_t>(std::max(times, 0)), key); };
    if (delay > 0) {
        press('-', 1 + delay / 10);
        press('+', speed - 1);
    } else {
        press('+', speed - 2);
        press('-', 2 - speed);
    }
    press('W', zoom);
    press('Q', -zoom);
    if (dots) press('P', 1);
    if (noLine) press('L', 1);
    if (quiet) press('S', 1);
    for (char ball = '1'; ball <= '9'; ++ball)
        if (hide.find(ball) != Cp437Text::npos) press(ball, 1);
    return keys;
}

}  // namespace

StartLink ParseStartLink(std::string_view hash, std::string_view query) {
    StartLink link;
    if (StartsWith(hash, "#")) link.pattern = DecodeComponent(hash.substr(1));
    if (StartsWith(query, "?")) query.remove_prefix(1);
    // a name given twice is read once, the first time (as the page's script reads it)
    bool seenPattern = false, seenBalls = false, seenLeft = false, seenNotation = false, seenFigure = false;
    const auto first = [](bool& seen) { return !std::exchange(seen, true); };
    std::optional<int> speed, delay, zoom;
    std::optional<Cp437Text> style, line, sound, hide;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const Cp437Text value = eq == std::string_view::npos ? Cp437Text{} : DecodeComponent(pair.substr(eq + 1));
        if (name == "pattern") {
            if (first(seenPattern)) link.pattern = value;
        } else if (name == "balls") {
            if (first(seenBalls)) link.balls = value;
        } else if (name == "left") {
            if (first(seenLeft)) link.left = value;
        } else if (name == "notation") {
            if (first(seenNotation)) link.notation = ParseNotation(value).value_or(Notation::Own);
        } else if (name == "speed") {
            if (!speed) speed = WholeNumber(value, 1, 4).value_or(2);
        } else if (name == "delay") {
            if (!delay) delay = WholeNumber(value, 0, 100).value_or(0);
        } else if (name == "zoom") {
            if (!zoom) zoom = WholeNumber(value, -9, 45).value_or(0);
        } else if (name == "style") {
            if (!style) style = value;
        } else if (name == "line") {
            if (!line) line = value;
        } else if (name == "sound") {
            if (!sound) sound = value;
        } else if (name == "hide") {
            if (!hide) hide = value;
        } else if (name == "figure") {
            // any other value draws neither, as without the name
            if (first(seenFigure)) {
                link.juggler = value == "juggler";
                link.hands = link.juggler || value == "hands";
            }
        }
    }
    link.keys = ShownKeys(speed.value_or(2), delay.value_or(0) / 10 * 10, zoom.value_or(0), style == Cp437Text("dots"),
                          line == Cp437Text("off"), sound == Cp437Text("off"), hide.value_or(Cp437Text{}));
    // more than the prompt takes is refused, as kivo PATTERN, --check and
    // kivo-export refuse it: cut, it would be another pattern
    if (link.pattern.size() > LineReader::kLongestLine) {
        link.refusal = "kivo: the link's pattern has " + std::to_string(link.pattern.size()) +
                       " characters, more than the " + std::to_string(LineReader::kLongestLine) +
                       " the prompt takes";
        link.pattern.clear();
        link.balls.reset();
        link.left.reset();
    }
    return link;
}

ScriptedLines StartLines(const StartLink& link) {
    ScriptedLines lines;
    if (link.pattern.empty()) return lines;
    lines.pattern = link.pattern;
    lines.balls = link.balls;
    lines.left = link.left;
    lines.start = true;
    return lines;
}

}  // namespace kivo
