// Answers from kivo's command line: the first pattern prompt, the two dialogs
// and the key wait of that pattern, answered as if typed. A platform that
// passes everything else on to the real one.
//
// The pattern is echoed as the console echoes typed keys. Each dialog is told
// by the prompt text written before it is read; a dialog that asks again
// (its answer was refused, with the program's message) and everything after
// it is left to the user, and so is every later pattern.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace kivo {

struct ScriptedLines {
    std::optional<Cp437Text> pattern;
    std::optional<Cp437Text> balls;
    std::optional<Cp437Text> left;
    bool start = false;
};

// A command-line argument (UTF-8) as the line that typing it would give:
// characters without a CP437 byte and control characters are left out, and
// at most 126 characters are taken.
Cp437Text TypedLine(std::string_view utf8);

class ScriptedAnswers : public Platform {
public:
    // The key that --start presses at "Press any key to display the pattern...".
    static constexpr std::uint8_t kStartKey = 13;

    ScriptedAnswers(Platform& inner, ScriptedLines lines);

    // Called with the scripted pattern when it is taken (for the history).
    std::function<void(const Cp437Text&)> onPattern;

    void ClearScreen() override;
    void WriteText(std::string_view text) override;
    void WriteLineEnd() override;
    std::optional<Cp437Text> ReadLine() override;
    std::optional<Cp437Text> ReadPatternLine() override;
    std::optional<std::uint8_t> GetKey() override;
    bool KeyWaiting() override;
    void StartTone(std::uint16_t hz) override { inner_.StartTone(hz); }
    void StopTone() override { inner_.StopTone(); }
    void PauseMs(std::uint16_t ms) override { inner_.PauseMs(ms); }
    void EnterGraphicsMode() override;
    void LeaveGraphicsMode() override { inner_.LeaveGraphicsMode(); }
    void WaitRetrace() override { inner_.WaitRetrace(); }
    void Present(const FrameBuffer& frame) override { inner_.Present(frame); }
    void ShowTicker(std::string_view visibleText, int highlighted, bool reverse) override {
        inner_.ShowTicker(visibleText, highlighted, reverse);
    }
    bool CanObtainBlock(std::size_t bytes) override { return inner_.CanObtainBlock(bytes); }
    FontReadResult ReadFile(const char* name, std::uint8_t* dest, std::size_t size) override {
        return inner_.ReadFile(name, dest, size);
    }
    void ReportError(std::string_view line) override { inner_.ReportError(line); }

private:
    enum class Asked { Nothing, Balls, Left };
    // The line typed as an answer: echoed, then Enter.
    Cp437Text Answer(const Cp437Text& line);
    // A line the user typed.
    std::optional<Cp437Text> Typed(std::optional<Cp437Text> line);
    void Drop();
    bool StartKeyDue() const;

    Platform& inner_;
    ScriptedLines lines_;
    bool patternGiven_ = false;  // the first prompt has been answered
    Asked lastScripted_ = Asked::Nothing;  // the dialog the last line answered from the script
    Cp437Text currentLine_;      // what has been written since the last line end
};

}  // namespace kivo
