// The recorder host: a platform with a virtual clock and scripted keys, that
// hands every presented picture and every throw tone to whoever records them
// (kivo-export, the page's GIF maker, the tests). It only implements the
// seam, with no file or device of the system (so the page can run it too);
// the real dialogs and frame loop are run on it by the recording session
// (recording/recording_session.hpp).
//
// Time is counted in ticks of 1/7000 s, so that both a refresh of the 70 Hz
// display (100 ticks) and a millisecond of pause (7 ticks) are whole numbers
// and the clock never drifts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/frame_buffer.hpp"
#include "hosts/common/key_buffer.hpp"
#include "platform/platform.hpp"

namespace kivo {

inline constexpr std::int64_t kTicksPerSecond = 7000;
inline constexpr std::int64_t kTicksPerRefresh = 100;
inline constexpr std::int64_t kTicksPerMs = 7;

// A key code put into the keyboard buffer at the start of a frame (frames are
// counted from 1). A key without a character is two codes, 0 and its scan code.
struct ScriptedKey {
    std::uint32_t frame = 1;
    std::uint8_t code = 0;
};

struct PresentedFrame {
    std::uint32_t frame = 0;   // the frame whose presentation step showed it
    std::int64_t time = 0;     // virtual clock just after its retrace wait
    const FrameBuffer* picture = nullptr;
};

struct ToneEvent {
    std::uint32_t frame = 0;
    std::uint16_t hz = 0;
    std::int64_t start = 0;     // ticks
    std::int64_t duration = 0;  // ticks between StartTone and StopTone
};

class RecorderPlatform : public Platform {
public:
    // Keys in any order; keys of the same frame keep their order.
    void SetKeyScript(std::vector<ScriptedKey> keys);
    // The frame loop's driver calls this before each frame: the frame counter
    // moves on and that frame's scripted keys are typed into the buffer.
    void BeginFrame();
    // Types a code into the keyboard buffer now (before the next key poll).
    void TypeAhead(std::uint8_t code) {
        if (!keys_.PushChar(code)) ++droppedKeys_;
    }

    std::uint32_t Frame() const { return frame_; }
    std::int64_t Clock() const { return clock_; }
    bool PresentedThisFrame() const { return presentedFrame_ == frame_ && frame_ != 0; }
    // Scripted keys that found the keyboard buffer full and were lost.
    std::size_t DroppedKeys() const { return droppedKeys_; }

    // Called on every Present with the picture as shown.
    std::function<void(const PresentedFrame&)> onPresent;
    // Called when an audible tone ends.
    std::function<void(const ToneEvent&)> onTone;
    // How ReadFile reads a file (the font) where the recorder runs on a file
    // system; without it no file is found, and the driver hands the program
    // its font itself.
    std::function<FontReadResult(const char* name, std::uint8_t* dest, std::size_t size)> readFile;

    std::vector<ToneEvent> tones;
    std::string console;  // whatever the core wrote to the text console
    int enterCount = 0;
    int leaveCount = 0;

    // --- Platform ---
    void ClearScreen() override;
    void WriteText(std::string_view text) override;
    void WriteLineEnd() override;
    // Nobody types lines here: the input has ended (answers come from a
    // script around the recorder).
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
    bool CanObtainBlock(std::size_t bytes) override;
    FontReadResult ReadFile(const char* name, std::uint8_t* dest, std::size_t size) override;
    void ReportError(std::string_view line) override;

private:
    void TypeDueKeys();

    std::vector<ScriptedKey> script_;
    std::size_t nextKey_ = 0;
    KeyBuffer keys_;
    std::size_t droppedKeys_ = 0;
    std::uint32_t frame_ = 0;
    std::uint32_t presentedFrame_ = 0;
    std::int64_t clock_ = 0;
    std::optional<ToneEvent> toneOn_;
};

}  // namespace kivo
