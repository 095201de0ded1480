// The editing of the pattern prompt's line once a key beyond typing and
// Backspace is used: a cursor within the line (Left, Right, Home, End, Del,
// Backspace before the cursor, characters inserted at it) and the history
// (Up to older patterns, Down back to newer ones and to the line being
// typed), like DOSKEY on a PC. Pure: keys in, the line and its cursor out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosts/common/line_reader.hpp"
#include "platform/platform.hpp"

namespace kivo {

class LineEditor {
public:
    static constexpr std::size_t kLongestLine = kivo::kLongestLine;
    static constexpr std::uint8_t kCtrlD = LineReader::kCtrlD;

    enum class Result {
        Unchanged,  // nothing to show
        Changed,    // the line or its cursor moved
        Done,       // Enter, or Ctrl-D on an empty line: the line is read
    };

    // Takes over `typed` with the cursor at its end; `history` oldest first.
    LineEditor(const std::vector<Cp437Text>& history, Cp437Text typed);

    // A key with a character (CP437; 8 Backspace, 13 Enter, 4 Ctrl-D).
    Result Char(std::uint8_t code);
    // A key without a character, by its PC scan code.
    Result Scan(std::uint8_t scanCode);
    // Either, as the keyboard buffer gives it.
    Result Key(LineKey key) { return key.scan ? Scan(key.code) : Char(key.code); }

    const Cp437Text& Line() const { return line_; }
    std::size_t Cursor() const { return cursor_; }

private:
    Result Recall(std::size_t index);

    const std::vector<Cp437Text>& history_;
    std::size_t index_;  // the history entry shown; history_.size() is the line being typed
    Cp437Text draft_;    // the line being typed, while an entry is shown
    Cp437Text line_;
    std::size_t cursor_;
};

}  // namespace kivo
