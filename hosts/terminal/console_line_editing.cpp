// The pattern prompt's line once an editing key is used: the line is shown
// anew after every change, from where it began to its end, and the cursor put
// where the editor says. Only terminals that take escape sequences get here.
#include <string>

#include "hosts/common/line_editor.hpp"
#include "hosts/terminal/terminal_console.hpp"
#include "platform/cp437.hpp"

namespace kivo {

namespace {

std::string Csi(std::size_t count, char command) { return "\x1b[" + std::to_string(count) + command; }

}  // namespace

void TerminalConsole::ShowEdited(std::size_t start, std::string_view text, std::size_t cursor, bool leaving) {
    const std::size_t width = static_cast<std::size_t>(Columns());
    // from where the terminal's cursor stands to where the line began
    const std::size_t row = editCursorAtRowEnd_ ? (editCursor_ - 1) / width : editCursor_ / width;
    const std::size_t startRow = start / width;
    if (row > startRow) out_ += Csi(row - startRow, 'A');
    if (row < startRow) out_ += Csi(startRow - row, 'B');
    out_ += '\r';
    if (start % width > 0) out_ += Csi(start % width, 'C');
    const std::size_t end = start + text.size();
    const std::size_t at = start + cursor;
    const bool fillsItsRow = !text.empty() && end % width == 0;
    // the row the cursor stands on once the line is written
    std::size_t endRow = end / width;
    if (fillsItsRow && !leaving) {
        // A line whose last character fills its row: the terminal waits on
        // that last cell, as after typing the line straight (a line end
        // there would scroll the bottom row up). Only writing the character
        // puts the cursor there, so what lay after the line is erased first.
        out_ += "\x1b[J";
        AppendCp437AsUtf8(out_, text);
        endRow = (end - 1) / width;
    } else {
        AppendCp437AsUtf8(out_, text);
        // leaving the line, the cursor goes past a full row to the next
        // row's start, so that what is erased is only what lies after the line
        if (fillsItsRow) out_ += "\r\n";
        out_ += "\x1b[J";
    }
    editCursorAtRowEnd_ = fillsItsRow && !leaving && at == end;
    // behind a full row, leaving, the cursor stands at the next row's start
    afterErase_ = fillsItsRow && leaving && at == end;
    if (!editCursorAtRowEnd_) {
        if (endRow > at / width) out_ += Csi(endRow - at / width, 'A');
        if (endRow != at / width || at % width != end % width || (fillsItsRow && !leaving)) {
            out_ += '\r';
            if (at % width > 0) out_ += Csi(at % width, 'C');
        }
    }
    editCursor_ = at;
    // the line as a redraw after a stop writes it
    line_.resize(std::min(line_.size(), start));
    line_.append(text);
    lineLength_ = end;
}

bool TerminalConsole::EditCursorToLineEnd() {
    if (!editStart_ || graphics_ || line_.size() != lineLength_ || *editStart_ > lineLength_) return false;
    if (editCursor_ != lineLength_) {
        const Cp437Text text = line_.substr(*editStart_);
        ShowEdited(*editStart_, text, text.size(), true);
    }
    // leaving, ShowEdited puts the cursor of a line that fills its row on the next row
    return afterErase_ && lineLength_ > *editStart_ && lineLength_ % static_cast<std::size_t>(Columns()) == 0;
}

std::optional<Cp437Text> TerminalConsole::EditLine(KeyBuffer& keys, const std::function<void()>& pump,
                                                   const std::vector<Cp437Text>& history, Cp437Text typed,
                                                   LineKey first) {
    const std::size_t start = lineLength_ - typed.size();
    editCursor_ = lineLength_;
    editCursorAtRowEnd_ = !afterErase_ && lineLength_ > 0 && lineLength_ % static_cast<std::size_t>(Columns()) == 0;
    std::size_t redraws = redraws_;
    editStart_ = start;
    struct EditEnds {
        std::optional<std::size_t>& start;
        ~EditEnds() { start.reset(); }
    } editEnds{editStart_};
    LineEditor editor(history, std::move(typed));
    LineKey key = first;
    for (;;) {
        const LineEditor::Result result = editor.Key(key);
        if (redraws != redraws_) {
            // a stop and continue wrote the line anew, the cursor after it
            redraws = redraws_;
            editCursor_ = lineLength_;
            editCursorAtRowEnd_ = lineLength_ > 0 && lineLength_ % static_cast<std::size_t>(Columns()) == 0;
        }
        if (result == LineEditor::Result::Changed) ShowEdited(start, editor.Line(), editor.Cursor());
        if (result == LineEditor::Result::Done) {
            // Enter leaves the line as after typing it: the cursor behind
            // it, then the line end
            if (editor.Cursor() != editor.Line().size()) ShowEdited(start, editor.Line(), editor.Line().size());
            WriteLineEnd();
            Flush();
            return editor.Line();
        }
        std::optional<LineKey> next;
        while (!(next = PopLineKey(keys))) {
            if (InputEnded()) {
                Flush();
                return std::nullopt;
            }
            WaitInput(keys, std::chrono::milliseconds(-1));
            pump();
        }
        key = *next;
    }
}

}  // namespace kivo
