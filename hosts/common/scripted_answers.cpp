#include "hosts/common/scripted_answers.hpp"

#include <utility>

namespace kivo {

void ScriptedAnswers::End() {
    active_ = false;
    lines_ = ScriptedLines{};
    lastGiven_.reset();
}

Cp437Text ScriptedAnswers::Give(Question question, Cp437Text line) {
    // no typed line is longer
    if (line.size() > kLongestLine) line.resize(kLongestLine);
    inner_.WriteText(line);
    inner_.WriteLineEnd();
    lastGiven_ = question;
    if (onAnswer && !line.empty()) onAnswer(question, line);
    return line;
}

std::optional<Cp437Text> ScriptedAnswers::ReadLineFor(Question question) {
    if (active_) {
        if (question == Question::Pattern) {
            // a later prompt: the script was for the first pattern only
            if (patternAsked_) End();
            patternAsked_ = true;
        }
        // the same dialog again: its scripted answer was refused
        if (lastGiven_ == question) End();
    }
    if (active_) {
        lastGiven_.reset();
        std::optional<Cp437Text>* line = question == Question::Pattern     ? &lines_.pattern
                                         : question == Question::BallCount ? &lines_.balls
                                         : question == Question::LeftHand  ? &lines_.left
                                                                           : nullptr;
        if (line && *line) {
            Cp437Text answer = std::move(**line);
            line->reset();
            return Give(question, std::move(answer));
        }
        // a dialog left to its proposal by a start
        if (line && lines_.start && question != Question::Pattern) return Give(question, Cp437Text{});
    }
    return inner_.ReadLineFor(question);
}

std::optional<std::uint8_t> ScriptedAnswers::GetKeyFor(Question question) {
    // every key wait of the console ends the script; only the display's is answered
    const bool press = active_ && lines_.start && question == Question::DisplayKey;
    End();
    if (press) return kStartKey;
    return inner_.GetKeyFor(question);
}

void ScriptedAnswers::EnterGraphicsMode() {
    End();  // the first pattern runs; nothing more is scripted
    inner_.EnterGraphicsMode();
}

}  // namespace kivo
