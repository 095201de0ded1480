// The test host: the page's console of 80 x 25 cells with scrolling
// (hosts/web/web_console.hpp, the grid a host really shows), scripted keys, a
// virtual clock, and captured tones and frames. Runs the real core in-process.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gfx/frame_buffer.hpp"
#include "hosts/web/web_console.hpp"
#include "platform/platform.hpp"

namespace kivo::test {

class FakePlatform : public Platform {
public:
    static constexpr int kColumns = WebConsole::kColumns;
    static constexpr int kRows = WebConsole::kRows;

    // --- script ---
    // Queue bytes as typed keys; "\r" is Enter, "\b" Backspace.
    void Type(const std::string& keys);
    void TypeKey(std::uint8_t key) { keys_.push_back(key); }
    void SetFile(const std::string& name, std::vector<std::uint8_t> bytes) { files_[name] = std::move(bytes); }
    void SetFileReadError(const std::string& name, std::string reason) { readErrors_[name] = std::move(reason); }
    // When set, the input ends once the queued keys are used up: KeyWaiting
    // then says true and GetKey reports the end, as a host whose input has
    // ended for good. When clear (the default), an empty queue just means no
    // key is waiting.
    bool inputEnds = false;
    // Refuse every block request after `grants` successful ones (-1: never refuse).
    void SetBlockGrants(int grants) { blockGrants_ = grants; }

    // --- what happened ---
    // The console: row r (0-based) as text without trailing blanks.
    std::string Row(int r) const;
    // All 25 rows joined with "\n", trailing empty rows dropped.
    std::string Screen() const;
    int CursorRow() const { return console_.CursorRow(); }
    int CursorColumn() const { return console_.CursorColumn(); }
    std::size_t KeysLeft() const { return keys_.size(); }

    struct Tone {
        std::uint16_t hz;
        double startMs;
        double durationMs;
    };
    std::vector<Tone> tones;
    double clockMs = 0;         // virtual time: retraces at 1/70 s, pauses
    int enterCount = 0;
    int leaveCount = 0;
    bool inGraphics = false;
    int presentCount = 0;
    int retraceCount = 0;
    FrameBuffer lastPresented;  // the picture of the latest Present
    std::vector<std::uint16_t> pauses;
    std::vector<std::string> errors;  // lines for standard error
    struct TickerShown {
        std::string text;
        int highlighted;
        bool reverse;
        TickerMarks marks;
    };
    std::vector<TickerShown> tickers;  // every ShowTicker, in order

    // --- Platform ---
    void ClearScreen() override;
    void WriteText(std::string_view text) override;
    void WriteLineEnd() override;
    std::optional<Cp437Text> ReadLine() override;
    std::optional<std::uint8_t> GetKey() override;
    bool KeyWaiting() override;
    void StartTone(std::uint16_t hz) override;
    void StopTone() override;
    void PauseMs(std::uint16_t ms) override;
    void EnterGraphicsMode() override;
    void LeaveGraphicsMode() override;
    void WaitRetrace() override;
    void Present(const FrameBuffer& frame) override;
    void ShowTicker(std::string_view visibleText, const TickerMarks& marks, bool reverse) override {
        tickers.push_back({std::string(visibleText), marks.first, reverse, marks});
    }
    bool CanObtainBlock(std::size_t bytes) override;
    FontReadResult ReadFile(const char* name, std::uint8_t* dest, std::size_t size) override;
    void ReportError(std::string_view line) override { errors.emplace_back(line); }

private:
    WebConsole console_;
    std::deque<std::uint8_t> keys_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<std::string, std::string> readErrors_;
    int blockGrants_ = -1;
    std::optional<Tone> toneOn_;
};

// A font whose every cell is filled with a colour of its own, for telling
// glyphs apart in pictures: cell c is filled with colour (c % 255) + 1.
std::vector<std::uint8_t> DistinctColourFont();

}  // namespace kivo::test
