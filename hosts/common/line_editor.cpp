/*
 * Turns keys into changes of one line and its cursor, while index_ says whether a history entry or
 * the line being typed is shown. Char and Scan work on the line in place; Recall swaps it whole.
 * The cursor stays between 0 and line_.size(), the latter being the place after the last
 * character. The history is held by reference, so it has to outlive the editor.
 */
#include "hosts/common/line_editor.hpp"

#include "hosts/common/key_buffer.hpp"

namespace kivo {

LineEditor::LineEditor(const std::vector<Cp437Text>& history, Cp437Text typed)
    : history_(history), index_(history.size()), line_(std::move(typed)), cursor_(line_.size()) {}

LineEditor::Result LineEditor::Recall(std::size_t index) {
    // The draft is saved only on leaving the typed line, so changes made to a recalled entry are
    // gone after the next move. With 3 entries index_ starts at 3: Up saves the draft and shows
    // entry 2, Down goes back to 3 and restores it.
    if (index_ == history_.size()) draft_ = line_;
    index_ = index;
    line_ = index_ == history_.size() ? draft_ : history_[index_];
    if (line_.size() > kLongestLine) line_.resize(kLongestLine);
    cursor_ = line_.size();
    return Result::Changed;
}

LineEditor::Result LineEditor::Char(std::uint8_t code) {
    if (code == LineReader::kEnter) return Result::Done;
    if (code == kCtrlD) {
        // On a line with text Ctrl-D never ends it: at the line's end Scan has nothing to delete
        // and answers Unchanged.
        if (line_.empty()) return Result::Done;
        return Scan(scan::Del);  // as in most shells: the character under the cursor goes
    }
    if (code == LineReader::kBackspace) {
        if (cursor_ == 0) return Result::Unchanged;
        line_.erase(--cursor_, 1);
        return Result::Changed;
    }
    if (!IsLineCharacter(code)) return Result::Unchanged;
    if (line_.size() >= kLongestLine) return Result::Unchanged;
    line_.insert(cursor_++, 1, static_cast<char>(code));
    return Result::Changed;
}

LineEditor::Result LineEditor::Scan(std::uint8_t scanCode) {
    switch (scanCode) {
        case scan::Up:
            return index_ == 0 ? Result::Unchanged : Recall(index_ - 1);
        case scan::Down:
            return index_ == history_.size() ? Result::Unchanged : Recall(index_ + 1);
        case scan::Left:
            if (cursor_ == 0) return Result::Unchanged;
            --cursor_;
            return Result::Changed;
        case scan::Right:
            if (cursor_ == line_.size()) return Result::Unchanged;
            ++cursor_;
            return Result::Changed;
        case scan::Home:
            if (cursor_ == 0) return Result::Unchanged;
            cursor_ = 0;
            return Result::Changed;
        case scan::End:
            if (cursor_ == line_.size()) return Result::Unchanged;
            cursor_ = line_.size();
            return Result::Changed;
        case scan::Del:
            if (cursor_ == line_.size()) return Result::Unchanged;
            line_.erase(cursor_, 1);
            return Result::Changed;
        default:
            return Result::Unchanged;  // F-keys, PgUp, PgDn, Ins: nothing at the prompt
    }
}

}  // namespace kivo
