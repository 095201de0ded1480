// Answers given for the user: the first pattern prompt, the two dialogs and
// the key wait of that pattern, answered as if typed. A platform that passes
// everything else on to the one it wraps. kivo's command line, the page's
// start link and kivo-export answer through it.
//
// Each answer goes to the question it belongs to, as the core names it when
// it asks (never told by the prompt's text). A dialog asked again after its
// scripted answer (the answer was refused, with the program's message), the
// key wait after a refused pattern, a later pattern prompt and the key wait
// that starts the display all end the script: from there on the user answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/platform.hpp"

namespace kivo {

struct ScriptedLines {
    std::optional<Cp437Text> pattern;  // the first pattern prompt's line
    std::optional<Cp437Text> balls;    // the ball-count dialog's
    std::optional<Cp437Text> left;     // the left-hand dialog's
    // The display starts without its key wait (Enter is pressed), and a dialog
    // without a line of its own takes its proposal (Enter). After the warning
    // that the pattern does not look right the key is left to the user, so the
    // warning is read.
    bool start = false;
};

class ScriptedAnswers : public Platform {
public:
    // The key pressed at "Press any key to display the pattern..." for a start.
    static constexpr std::uint8_t kStartKey = keycode::Enter;

    ScriptedAnswers(Platform& inner, ScriptedLines lines) : inner_(inner), lines_(std::move(lines)) {}

    // Called with each line the script gives that is not empty, after its
    // echo (the pattern for the history, for example).
    std::function<void(Question, const Cp437Text&)> onAnswer;

    std::optional<Cp437Text> ReadLineFor(Question question) override;
    std::optional<std::uint8_t> GetKeyFor(Question question) override;

    // the rest is the wrapped platform's
    void ClearScreen() override { inner_.ClearScreen(); }
    void WriteText(std::string_view text) override { inner_.WriteText(text); }
    void WriteLineEnd() override { inner_.WriteLineEnd(); }
    std::optional<Cp437Text> ReadLine() override { return inner_.ReadLine(); }
    std::optional<Cp437Text> ReadPatternLine() override { return inner_.ReadPatternLine(); }
    std::optional<std::uint8_t> GetKey() override { return inner_.GetKey(); }
    bool KeyWaiting() override { return inner_.KeyWaiting(); }
    void StartTone(std::uint16_t hz) override { inner_.StartTone(hz); }
    void StopTone() override { inner_.StopTone(); }
    void PauseMs(std::uint16_t ms) override { inner_.PauseMs(ms); }
    void EnterGraphicsMode() override;
    void LeaveGraphicsMode() override { inner_.LeaveGraphicsMode(); }
    void WaitRetrace() override { inner_.WaitRetrace(); }
    void Present(const FrameBuffer& frame) override { inner_.Present(frame); }
    void ShowTicker(std::string_view visibleText, const TickerMarks& marks, bool reverse) override {
        inner_.ShowTicker(visibleText, marks, reverse);
    }
    bool CanObtainBlock(std::size_t bytes) override { return inner_.CanObtainBlock(bytes); }
    FontReadResult ReadFile(const char* name, std::uint8_t* dest, std::size_t size) override {
        return inner_.ReadFile(name, dest, size);
    }
    void ReportError(std::string_view line) override { inner_.ReportError(line); }

private:
    // The line typed as an answer: echoed, then Enter.
    Cp437Text Give(Question question, Cp437Text line);
    void End();

    Platform& inner_;
    ScriptedLines lines_;
    bool active_ = true;
    bool patternAsked_ = false;
    std::optional<Question> lastGiven_;  // the dialog the last scripted line answered
};

}  // namespace kivo
