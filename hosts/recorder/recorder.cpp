#include "hosts/recorder/recorder.hpp"

#include <algorithm>
#include <iostream>

#include "hosts/common/font_file.hpp"

namespace kivo {

void RecorderPlatform::SetKeyScript(std::vector<ScriptedKey> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    script_ = std::move(keys);
    nextKey_ = 0;
    // keys of frames already run are typed at once, as if late
    TypeDueKeys();
}

void RecorderPlatform::TypeDueKeys() {
    while (nextKey_ < script_.size() && script_[nextKey_].frame <= frame_) {
        if (!keys_.PushChar(script_[nextKey_].code)) ++droppedKeys_;
        ++nextKey_;
    }
}

void RecorderPlatform::BeginFrame() {
    ++frame_;
    TypeDueKeys();
}

void RecorderPlatform::SetAnswers(std::vector<ScriptedAnswer> answers) {
    answers_ = std::move(answers);
    answersRanOut_ = false;
}

std::string RecorderPlatform::FirstLineSinceAnswer() const {
    const std::string since = console.substr(std::min(answerEnd_, console.size()));
    return since.substr(0, since.find('\n'));
}

void RecorderPlatform::ClearScreen() {
    console.clear();
    answerEnd_ = 0;
}
void RecorderPlatform::WriteText(std::string_view text) { console.append(text); }
void RecorderPlatform::WriteLineEnd() { console.push_back('\n'); }
std::optional<Cp437Text> RecorderPlatform::ReadLine() {
    // the prompt is what the console's last line holds so far
    const std::size_t lineStart = console.rfind('\n');
    const std::string_view prompt =
        std::string_view(console).substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    auto answer = std::find_if(answers_.begin(), answers_.end(),
                               [&](const ScriptedAnswer& a) { return prompt.starts_with(a.question); });
    if (answer == answers_.end()) {
        answersRanOut_ = true;
        return std::nullopt;
    }
    const Cp437Text line = answer->line;
    answers_.erase(answer);
    console.append(line);
    console.push_back('\n');
    answerEnd_ = console.size();
    return line;
}

std::optional<std::uint8_t> RecorderPlatform::GetKey() { return keys_.Pop(); }
bool RecorderPlatform::KeyWaiting() { return !keys_.Empty(); }

void RecorderPlatform::StartTone(std::uint16_t hz) { toneOn_ = ToneEvent{frame_, hz, clock_, 0}; }

void RecorderPlatform::StopTone() {
    if (!toneOn_) return;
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
    if (onPresent) onPresent(PresentedFrame{frame_, clock_, &frame});
}

bool RecorderPlatform::CanObtainBlock(std::size_t) { return true; }

FontReadResult RecorderPlatform::ReadFile(const char* name, std::uint8_t* dest, std::size_t size) {
    return ReadFontFile(name, dest, size);
}

void RecorderPlatform::ReportError(std::string_view line) { std::cerr << line << '\n'; }

}  // namespace kivo
