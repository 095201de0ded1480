/*
 * Plays a host for the core from memory, so a test can script input and inspect the result. Queued
 * keys feed ReadLine and GetKey from one shared queue, and text goes to a console grid that Row
 * and Screen read back. Time is virtual: among these methods only PauseMs and WaitRetrace advance
 * clockMs, so a tone lasts as long as the pauses and retraces between StartTone and StopTone.
 */
#include "support/fake_platform.hpp"

#include <algorithm>
#include <cstring>

namespace kivo::test {

void FakePlatform::Type(const std::string& keys) {
    for (char ch : keys) keys_.push_back(static_cast<std::uint8_t>(ch));
}

std::string FakePlatform::Row(int r) const { return console_.Row(r); }

std::string FakePlatform::Screen() const {
    std::vector<std::string> rows;
    for (int r = 0; r < kRows; ++r) rows.push_back(Row(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) out += '\n';
        out += rows[i];
    }
    return out;
}

void FakePlatform::ClearScreen() { console_.ClearScreen(); }
void FakePlatform::WriteText(std::string_view text) { console_.WriteText(text); }
void FakePlatform::WriteLineEnd() { console_.WriteLineEnd(); }

// Running out of keys before Enter gives nullopt, and the characters already taken and echoed do
// not return to the queue.
std::optional<Cp437Text> FakePlatform::ReadLine() {
    Cp437Text line;
    while (!keys_.empty()) {
        const std::uint8_t key = keys_.front();
        keys_.pop_front();
        if (key == '\r' || key == '\n') {
            console_.WriteLineEnd();
            return line;
        }
        if (key == keycode::Backspace || key == 127) {
            if (!line.empty()) {
                line.pop_back();
                console_.EraseLast();
            }
            continue;
        }
        // Other control bytes and characters beyond kLongestLine are dropped without an echo; a
        // full line still accepts Backspace and Enter.
        if (key < 32 || line.size() >= kLongestLine) continue;
        line.push_back(static_cast<char>(key));
        console_.WriteText(std::string_view(line).substr(line.size() - 1));
    }
    return std::nullopt;
}

std::optional<std::uint8_t> FakePlatform::GetKey() {
    if (keys_.empty()) return std::nullopt;
    const std::uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

bool FakePlatform::KeyWaiting() { return !keys_.empty() || inputEnds; }

void FakePlatform::StartTone(std::uint16_t hz) { toneOn_ = Tone{hz, clockMs, 0}; }

// A tone joins tones only here, once its length is known.
void FakePlatform::StopTone() {
    if (!toneOn_) return;
    toneOn_->durationMs = clockMs - toneOn_->startMs;
    tones.push_back(*toneOn_);
    toneOn_.reset();
}

void FakePlatform::PauseMs(std::uint16_t ms) {
    pauses.push_back(ms);
    clockMs += ms;
}

void FakePlatform::EnterGraphicsMode() {
    ++enterCount;
    inGraphics = true;
}

void FakePlatform::LeaveGraphicsMode() {
    ++leaveCount;
    inGraphics = false;
    ClearScreen();
}

void FakePlatform::WaitRetrace() {
    ++retraceCount;
    clockMs += 1000.0 / 70.0;
}

void FakePlatform::Present(const FrameBuffer& frame) {
    ++presentCount;
    lastPresented = frame;
}

// With 2 grants the answers are true, true, then false from there on; a negative count is never
// used up.
bool FakePlatform::CanObtainBlock(std::size_t) {
    if (blockGrants_ < 0) return true;
    if (blockGrants_ == 0) return false;
    --blockGrants_;
    return true;
}

FontReadResult FakePlatform::ReadFile(const char* name, std::uint8_t* dest, std::size_t size) {
    // A scripted read error wins over contents stored under the same name.
    if (auto err = readErrors_.find(name); err != readErrors_.end())
        return FontReadResult{FontReadStatus::ReadError, 0, err->second};
    auto it = files_.find(name);
    if (it == files_.end()) return FontReadResult{FontReadStatus::NotFound, 0, {}};
    // A longer file is cut to size and still reports Ok, with n telling how much was copied.
    const std::size_t n = std::min(size, it->second.size());
    if (n > 0) std::memcpy(dest, it->second.data(), n);
    return FontReadResult{FontReadStatus::Ok, n, {}};
}

std::vector<std::uint8_t> DistinctColourFont() {
    std::vector<std::uint8_t> font(64000, 0);
    // 64000 bytes make 250 cells of 256 bytes, so the colours run from 1 to 250 without a repeat.
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>((i / 256) % 255 + 1);
    return font;
}

}  // namespace kivo::test
