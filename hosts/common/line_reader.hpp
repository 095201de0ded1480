// Reading a line at a prompt as it is typed: a character is echoed and goes
// into the line, Backspace takes the last one back, Enter ends the line, and
// every other key types nothing. At the pattern prompt Ctrl-D on the empty
// line ends it as Enter does, and where the host can edit the line (a
// terminal that takes escape sequences, the page) the first editing key hands
// the line over to LineEditor. Pure: a key in, what the host shows out.
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/common/key_buffer.hpp"
#include "platform/platform.hpp"

namespace kivo {

// A key that types a character into a line: no control code (Tab, ESC,
// Ctrl-letters, DEL); any CP437 character from the blank up.
constexpr bool IsLineCharacter(std::uint8_t code) { return code >= 32 && code != 127; }

// A key as a line takes it from the keyboard buffer: a character, or a key
// without one by its PC scan code.
struct LineKey {
    bool scan = false;
    std::uint8_t code = 0;
};

// The next whole key in the buffer; a scan code whose 0 a key wait took
// before the line began is no key of the line.
std::optional<LineKey> PopLineKey(KeyBuffer& keys);

class LineReader {
public:
    static constexpr std::size_t kLongestLine = kivo::kLongestLine;
    static constexpr std::uint8_t kBackspace = keycode::Backspace;
    static constexpr std::uint8_t kEnter = keycode::Enter;
    static constexpr std::uint8_t kCtrlD = 4;

    enum class Prompt {
        Plain,     // the dialogs' questions
        Pattern,   // the pattern prompt where the line cannot be edited
        Editable,  // the pattern prompt with LineEditor behind it
    };
    enum class Action {
        Ignore,  // nothing to show
        Echo,    // show the line's new last character
        Erase,   // take the last character shown back
        Done,    // the line is read
        Edit,    // an editing key: LineEditor takes the line and this key over
    };

    explicit LineReader(Prompt prompt = Prompt::Plain) : prompt_(prompt) {}

    Action Key(LineKey key);
    const Cp437Text& Line() const { return line_; }

private:
    Prompt prompt_;
    Cp437Text line_;
};

}  // namespace kivo
