#include "hosts/recorder/recorder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "frontend/menu.hpp"
#include "pattern/analysis.hpp"
#include "platform/helpers.hpp"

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

void RecorderPlatform::ClearScreen() { console.clear(); }
void RecorderPlatform::WriteText(std::string_view text) { console.append(text); }
void RecorderPlatform::WriteLineEnd() { console.push_back('\n'); }
// Nobody types at a recording: the input has ended.
std::optional<Cp437Text> RecorderPlatform::ReadLine() { return std::nullopt; }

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
    std::FILE* file = std::fopen(name, "rb");
    if (!file) return FontReadResult{FontReadStatus::NotFound, 0, std::strerror(errno)};
    FontReadResult result{FontReadStatus::Ok, std::fread(dest, 1, size, file), {}};
    if (std::ferror(file)) {
        result.status = FontReadStatus::ReadError;
        result.reason = std::strerror(errno);
    }
    std::fclose(file);
    return result;
}

void RecorderPlatform::ReportError(std::string_view line) { std::cerr << line << '\n'; }

std::string_view PrepareRecording(Program& program, RecorderPlatform& recorder, const RecordingSetup& setup) {
    SimState& sim = program.sim;
    program.pattern = UpperPattern(setup.pattern);
    sim.visibleBalls = "0123456789";
    sim.presentDivisor = 2;
    sim.dotsMode = 0;

    const ScanResult scan = ScanPattern(program.pattern);
    if (scan.rejection == ScanRejection::InvalidCharacter) return kInvalidCharacter;
    if (scan.rejection == ScanRejection::NoThrow) return kNoThrow;
    const PatternSummary& summary = scan.summary;

    std::int32_t ballCount = RoundHalfAway(static_cast<double>(summary.throwSum) / summary.throwCount);
    if (setup.balls && !setup.balls->empty()) {
        const ParsedInteger number = ParseInteger(*setup.balls);
        if (number.errorPos != 0) return kNotANumber;
        if (number.value < 0 || number.value > kMostBalls) return kBallCountRange;
        ballCount = number.value;
    }
    sim.ballCount = static_cast<std::uint8_t>(ballCount);

    const HandSplit split = SplitBalls(sim.ballCount, summary.leftThrows, summary.rightThrows);
    sim.leftBalls = split.leftBalls;
    sim.rightBalls = split.rightBalls;
    if (setup.left && !setup.left->empty()) {
        const ParsedInteger number = ParseInteger(*setup.left);
        if (number.errorPos != 0) return kNotANumber;
        if (number.value < 0 || number.value > sim.ballCount) return kLeftTooMany;
        sim.leftBalls = static_cast<std::int16_t>(number.value);
        sim.rightBalls = static_cast<std::int16_t>(sim.ballCount - number.value);
    }

    sim.vScale = ComputeVScale(summary.maxHeight);

    sim.lastKey = setup.startKey.empty() ? 13 : setup.startKey.front();
    // the rest of a two-code start key waits in the buffer for the first key poll
    for (std::size_t i = 1; i < setup.startKey.size(); ++i) recorder.TypeAhead(setup.startKey[i]);
    return {};
}

RecordingResult RecordAnimation(Program& program, RecorderPlatform& recorder, const RecordingLimit& limit,
                                const std::function<bool()>& afterFrame) {
    RecordingResult result;
    StartAnimation(program);
    for (;;) {
        recorder.BeginFrame();
        const bool ended = RunFrame(program);
        ++result.frames;
        if (afterFrame && !afterFrame()) {
            result.cancelled = true;
            break;
        }
        if (ended) {
            result.endedByKey = true;
            break;
        }
        if (limit.frames != 0 && result.frames >= limit.frames) break;
        if (limit.ticks != 0 && recorder.Clock() >= limit.ticks) break;
    }
    result.outcome = FinishAnimation(program);
    return result;
}

}  // namespace kivo
