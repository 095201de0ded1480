/*
 * Runs the platform on a virtual clock that moves only in PauseMs and WaitRetrace, so no real time
 * is spent. BeginFrame counts the frame and moves its scripted keys into the buffer that GetKey
 * and KeyWaiting look at. Tones and pictures are stamped with that frame and clock, then go to the
 * callbacks that are set.
 */
#include "hosts/recorder/recorder.hpp"

#include <algorithm>
#include <iostream>


namespace kivo {

void RecorderPlatform::SetKeyScript(std::vector<ScriptedKey> keys) {
    // TypeDueKeys stops at the first key not yet due, so it needs this order; stability keeps a 0
    // ahead of its scan code.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    script_ = std::move(keys);
    nextKey_ = 0;
    // keys of frames already run are typed at once, as if late
    TypeDueKeys();
}

void RecorderPlatform::TypeDueKeys() {
    while (nextKey_ < script_.size() && script_[nextKey_].frame <= frame_) {
        // A key that finds the buffer full is counted and passed over, not tried again.
        if (!keys_.PushChar(script_[nextKey_].code)) ++droppedKeys_;
        ++nextKey_;
    }
}

void RecorderPlatform::BeginFrame() {
    ++frame_;
    TypeDueKeys();
}

void RecorderPlatform::ClearScreen() { console.clear(); }
void RecorderPlatform::WriteText(std::string_view text) { console.append(text); }
void RecorderPlatform::WriteLineEnd() { console.push_back('\n'); }
std::optional<Cp437Text> RecorderPlatform::ReadLine() { return std::nullopt; }

std::optional<std::uint8_t> RecorderPlatform::GetKey() { return keys_.Pop(); }
bool RecorderPlatform::KeyWaiting() { return !keys_.Empty(); }

void RecorderPlatform::StartTone(std::uint16_t hz) { toneOn_ = ToneEvent{frame_, hz, clock_, 0}; }

void RecorderPlatform::StopTone() {
    if (!toneOn_) return;
    // A PauseMs(50) between start and stop gives 350 ticks.
    toneOn_->duration = clock_ - toneOn_->start;
    tones.push_back(*toneOn_);
    if (onTone) onTone(*toneOn_);
    toneOn_.reset();
}

void RecorderPlatform::PauseMs(std::uint16_t ms) { clock_ += static_cast<std::int64_t>(ms) * kTicksPerMs; }

void RecorderPlatform::EnterGraphicsMode() { ++enterCount; }
void RecorderPlatform::LeaveGraphicsMode() { ++leaveCount; }

void RecorderPlatform::WaitRetrace() { clock_ += kTicksPerRefresh; }

void RecorderPlatform::Present(const FrameBuffer& frame) {
    presentedFrame_ = frame_;
    // The picture is a pointer to the caller's frame, so a callback that keeps it must copy it.
    if (onPresent) onPresent(PresentedFrame{frame_, clock_, &frame});
}

bool RecorderPlatform::CanObtainBlock(std::size_t) { return true; }

FontReadResult RecorderPlatform::ReadFile(const char* name, std::uint8_t* dest, std::size_t size) {
    if (readFile) return readFile(name, dest, size);
    return FontReadResult{FontReadStatus::NotFound, 0, "the recorder reads no files"};
}

void RecorderPlatform::ReportError(std::string_view line) { std::cerr << line << '\n'; }

}  // namespace kivo
