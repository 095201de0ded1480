// The seam between the program's core and the machine it runs on.
//
// The core (frontend/, pattern/, sim/, gfx/) asks for everything it needs from
// the outside world through one Platform object: the text console, the
// keyboard, the speaker tone, pauses, the graphics display, memory and the
// font file. Hosts (terminal console, SDL window and audio, terminal display,
// recorder, the test fake) differ only in how they implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The 320 x 200 picture of the graphics mode (gfx/frame_buffer.hpp).
struct FrameBuffer;

// Text in the program is code page 437, one byte a character.
using Cp437Text = std::string;

// The longest line the console's ReadLine takes.
inline constexpr std::size_t kLongestLine = 126;

// The codes GetKey gives for the keys the program names.
namespace keycode {
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t Esc = 27;
inline constexpr std::uint8_t Space = 32;
}  // namespace keycode

// The program's name and version, the first line of its help screen and the
// window's title.
inline constexpr std::string_view kTitleLine = "KIVO v1.0";

// What reading the font file gave.
enum class FontReadStatus {
    Ok,          // bytesRead bytes were read (may be fewer than asked)
    NotFound,    // the file could not be opened, for whatever reason
    ReadError,   // the system reported an error while reading
};

struct FontReadResult {
    FontReadStatus status = FontReadStatus::NotFound;
    std::size_t bytesRead = 0;
    std::string reason;  // the system's words for a ReadError
};

// The questions the core asks on the console, named so that a host (or a
// script that answers for the user) knows which one is being asked without
// reading the prompt.
enum class Question {
    Pattern,        // the pattern prompt, "KIVO-Siteswap : "
    BallCount,      // the ball-count dialog
    LeftHand,       // the left-hand dialog
    NewPatternKey,  // the key wait after a refused pattern
    DisplayKey,     // the key wait that starts the display
    DisplayKeyAfterWarning,  // the same, after the warning that the pattern does not look right
};

// Any call of a host may end the program by throwing ProgramExit (the input
// ended, Ctrl-C, the window was closed): the core leaves the call as it
// leaves ExitProgram, and undoes what it must on the way out.
// Which characters of the pattern strip's visible text are marked (lowered
// in the picture, in reverse video where the strip is text): `count` from
// `first` (-1 for none) and `alsoCount` from `also` (-1 for none): the "*"
// of a pattern of pairs while its mirrored half plays, or the second
// juggler's throws of a beat.
struct TickerMarks {
    int first = -1;
    int count = 1;
    int also = -1;
    int alsoCount = 1;
    constexpr bool Marked(int k) const {
        return (first >= 0 && k >= first && k - first < count) || (also >= 0 && k >= also && k - also < alsoCount);
    }
};

class Platform {
public:
    virtual ~Platform() = default;

    // Console. Text is CP437.
    virtual void ClearScreen() = 0;
    virtual void WriteText(std::string_view text) = 0;
    virtual void WriteLineEnd() = 0;
    // An edited line of at most 126 characters, echoed. Empty optional when the
    // input has ended (end of file, terminal closed) before Enter.
    virtual std::optional<Cp437Text> ReadLine() = 0;
    // The line typed at the pattern prompt: the same as ReadLine here; a host
    // may give this one prompt more (a history of earlier patterns, a pattern
    // from its command line).
    virtual std::optional<Cp437Text> ReadPatternLine() { return ReadLine(); }
    // The line that answers `question` (the pattern prompt or a dialog): the
    // core reads its answers through this call; a host reads them as above.
    virtual std::optional<Cp437Text> ReadLineFor(Question question) {
        return question == Question::Pattern ? ReadPatternLine() : ReadLine();
    }

    // Keyboard. GetKey waits for a key; a key without a character gives 0 and
    // then its PC scan code at the next call. Empty optional when the input has
    // ended and no key is left.
    virtual std::optional<std::uint8_t> GetKey() = 0;
    // True if GetKey would return at once (also when it would report the end of
    // the input); the key stays waiting.
    virtual bool KeyWaiting() = 0;
    // The key that answers a key wait of the console (not the animation's
    // keys): GetKey for a host.
    virtual std::optional<std::uint8_t> GetKeyFor(Question /*question*/) { return GetKey(); }

    // Speaker tone and time.
    virtual void StartTone(std::uint16_t hz) = 0;
    virtual void StopTone() = 0;
    virtual void PauseMs(std::uint16_t ms) = 0;

    // Graphics display.
    virtual void EnterGraphicsMode() = 0;
    virtual void LeaveGraphicsMode() = 0;
    virtual void WaitRetrace() = 0;
    virtual void Present(const FrameBuffer& frame) = 0;
    // What the pattern strip of the frame being drawn shows: its characters
    // in view, the index of the one being thrown among them (-1 for none),
    // and whether "REVERSE" is drawn. For displays that show the strip as
    // text; the others ignore it.
    virtual void ShowTicker(std::string_view /*visibleText*/, const TickerMarks& /*marks*/, bool /*reverse*/) {}

    // Memory: can a block of this many bytes still be obtained? The program
    // holds its two 64,000-byte blocks itself; hosts may refuse (tests do).
    // A real host asks the allocator.
    virtual bool CanObtainBlock(std::size_t bytes) {
        void* block = std::malloc(bytes);
        if (!block) return false;
        std::free(block);
        return true;
    }

    // Reads up to `size` bytes from the start of the named file (relative to
    // the current directory) into `dest`.
    virtual FontReadResult ReadFile(const char* name, std::uint8_t* dest, std::size_t size) = 0;

    // One line for the user outside the console (standard error).
    virtual void ReportError(std::string_view line) = 0;
};

// Thrown by ExitProgram and caught by the program entry (and by tests): the
// process ends with `code`, nothing after the call runs.
struct ProgramExit {
    int code;
};

[[noreturn]] inline void ExitProgram(int code) { throw ProgramExit{code}; }

// Writes a 32-bit signed number as decimal digits with a minus sign if negative.
void WriteNumber(Platform& platform, std::int32_t value);
// Writes the text and ends the line.
void WriteLine(Platform& platform, std::string_view text);

}  // namespace kivo
