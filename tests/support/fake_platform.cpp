#include "support/fake_platform.hpp"

#include <algorithm>
#include <cstring>

namespace kivo::test {

FakePlatform::FakePlatform() {
    for (auto& row : cells_) row.fill(' ');
}

void FakePlatform::Type(const std::string& keys) {
    for (char ch : keys) keys_.push_back(static_cast<std::uint8_t>(ch));
}

std::string FakePlatform::Row(int r) const {
    std::string text(cells_[static_cast<std::size_t>(r)].data(), kColumns);
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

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

void FakePlatform::ClearScreen() {
    for (auto& row : cells_) row.fill(' ');
    cursorRow_ = 0;
    cursorColumn_ = 0;
}

void FakePlatform::NewLine() {
    cursorColumn_ = 0;
    if (cursorRow_ == kRows - 1) {
        std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
        cells_[kRows - 1].fill(' ');
    } else {
        ++cursorRow_;
    }
}

void FakePlatform::PutChar(char ch) {
    cells_[static_cast<std::size_t>(cursorRow_)][static_cast<std::size_t>(cursorColumn_)] = ch;
    if (++cursorColumn_ == kColumns) NewLine();
}

void FakePlatform::WriteText(std::string_view text) {
    for (char ch : text) PutChar(ch);
}

void FakePlatform::WriteLineEnd() { NewLine(); }

std::optional<Cp437Text> FakePlatform::ReadLine() {
    Cp437Text line;
    while (!keys_.empty()) {
        const std::uint8_t key = keys_.front();
        keys_.pop_front();
        if (key == '\r' || key == '\n') {
            NewLine();
            return line;
        }
        if (key == 8 || key == 127) {
            if (!line.empty()) {
                line.pop_back();
                if (cursorColumn_ > 0) {
                    --cursorColumn_;
                    cells_[static_cast<std::size_t>(cursorRow_)][static_cast<std::size_t>(cursorColumn_)] = ' ';
                }
            }
            continue;
        }
        if (key < 32 || line.size() >= 126) continue;
        line.push_back(static_cast<char>(key));
        PutChar(static_cast<char>(key));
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

bool FakePlatform::CanObtainBlock(std::size_t) {
    if (blockGrants_ < 0) return true;
    if (blockGrants_ == 0) return false;
    --blockGrants_;
    return true;
}

FontReadResult FakePlatform::ReadFile(const char* name, std::uint8_t* dest, std::size_t size) {
    if (auto err = readErrors_.find(name); err != readErrors_.end())
        return FontReadResult{FontReadStatus::ReadError, 0, err->second};
    auto it = files_.find(name);
    if (it == files_.end()) return FontReadResult{FontReadStatus::NotFound, 0, {}};
    const std::size_t n = std::min(size, it->second.size());
    if (n > 0) std::memcpy(dest, it->second.data(), n);
    return FontReadResult{FontReadStatus::Ok, n, {}};
}

std::vector<std::uint8_t> DistinctColourFont() {
    std::vector<std::uint8_t> font(64000, 0);
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>((i / 256) % 255 + 1);
    return font;
}

}  // namespace kivo::test
