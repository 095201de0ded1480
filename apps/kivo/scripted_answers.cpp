#include "apps/kivo/scripted_answers.hpp"

#include <vector>

#include "hosts/common/line_reader.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "pattern/analysis.hpp"

namespace kivo {

namespace {


// the dialogs' own questions, as the console shows them before the answer
const std::string kBallsPrompt = std::string(kBallCountQuestion) + " (";
const std::string kLeftPrompt = std::string(kLeftHandQuestion) + " (";

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

}  // namespace

Cp437Text TypedLine(std::string_view utf8) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    decoder.Feed(utf8, keys);
    decoder.Flush(keys);
    Cp437Text line;
    for (const DecodedKey& key : keys) {
        if (key.kind != DecodedKey::Kind::Char || !IsLineCharacter(key.code)) continue;
        if (line.size() >= kLongestLine) break;
        line.push_back(static_cast<char>(key.code));
    }
    return line;
}

ScriptedAnswers::ScriptedAnswers(Platform& inner, ScriptedLines lines) : inner_(inner), lines_(std::move(lines)) {}

void ScriptedAnswers::Drop() { lines_ = ScriptedLines{}; }

void ScriptedAnswers::ClearScreen() {
    currentLine_.clear();
    inner_.ClearScreen();
}

void ScriptedAnswers::WriteText(std::string_view text) {
    // only the start of a line is ever looked at
    if (currentLine_.size() < 256) currentLine_.append(text.substr(0, 256));
    inner_.WriteText(text);
}

void ScriptedAnswers::WriteLineEnd() {
    currentLine_.clear();
    inner_.WriteLineEnd();
}

Cp437Text ScriptedAnswers::Answer(const Cp437Text& line) {
    WriteText(line);
    WriteLineEnd();
    return line;
}

std::optional<Cp437Text> ScriptedAnswers::ReadPatternLine() {
    if (patternGiven_) {
        // a later prompt: the script was for the first pattern only
        Drop();
        return Typed(inner_.ReadPatternLine());
    }
    patternGiven_ = true;
    if (!lines_.pattern) return Typed(inner_.ReadPatternLine());
    const Cp437Text pattern = *lines_.pattern;
    if (onPattern && !pattern.empty()) onPattern(pattern);
    return Answer(pattern);
}

std::optional<Cp437Text> ScriptedAnswers::ReadLine() {
    const Asked asked = StartsWith(currentLine_, kBallsPrompt) ? Asked::Balls
                        : StartsWith(currentLine_, kLeftPrompt) ? Asked::Left
                                                                : Asked::Nothing;
    // the same dialog again: the scripted answer was refused, the user goes on
    if (asked != Asked::Nothing && asked == lastScripted_) Drop();
    lastScripted_ = Asked::Nothing;
    std::optional<Cp437Text>& line = asked == Asked::Balls ? lines_.balls : lines_.left;
    if (asked != Asked::Nothing && line) {
        const Cp437Text answer = *line;
        line.reset();
        lastScripted_ = asked;
        return Answer(answer);
    }
    return Typed(inner_.ReadLine());
}

std::optional<Cp437Text> ScriptedAnswers::Typed(std::optional<Cp437Text> line) {
    currentLine_.clear();  // the Enter that ended it began a new line
    return line;
}

bool ScriptedAnswers::StartKeyDue() const { return lines_.start && currentLine_ == kStartWait; }

std::optional<std::uint8_t> ScriptedAnswers::GetKey() {
    if (StartKeyDue()) {
        lines_.start = false;
        return kStartKey;
    }
    return inner_.GetKey();
}

bool ScriptedAnswers::KeyWaiting() { return StartKeyDue() || inner_.KeyWaiting(); }

void ScriptedAnswers::EnterGraphicsMode() {
    Drop();  // the first pattern runs; nothing more is scripted
    inner_.EnterGraphicsMode();
}

}  // namespace kivo
