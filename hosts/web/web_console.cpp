/*
 * Keeps a character grid and a cursor that text, line ends and editing moves act on. Characters go
 * through Put, which delays the wrap after the last column until another character arrives;
 * NextRow either moves down or scrolls. Public changes raise the version, which a reader can
 * compare to see whether to redraw.
 */
#include "hosts/web/web_console.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace kivo {

void WebConsole::ClearScreen() {
    for (auto& row : cells_) row.fill(' ');
    row_ = 0;
    column_ = 0;
    wrapPending_ = false;
    ++version_;
}

// Leaves the column alone, so callers set it to 0 themselves. On the bottom row the cursor stays
// put and the contents move up instead.
void WebConsole::NextRow() {
    if (row_ == kRows - 1) {
        std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
        cells_[kRows - 1].fill(' ');
        ++scrolls_;
    } else {
        ++row_;
    }
}

void WebConsole::Put(char ch) {
    if (wrapPending_) {
        wrapPending_ = false;
        column_ = 0;
        NextRow();
    }
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = ch;
    if (column_ == kColumns - 1)
        wrapPending_ = true;
    else
        ++column_;
}

void WebConsole::WriteText(std::string_view cp437) {
    for (char ch : cp437) Put(ch);
    if (!cp437.empty()) ++version_;
}

void WebConsole::WriteLineEnd() {
    // Dropping the pending wrap avoids a blank row: 80 characters from the start of row 0 and then
    // a line end leave the cursor on row 1, not row 2.
    wrapPending_ = false;
    column_ = 0;
    NextRow();
    ++version_;
}

void WebConsole::EraseLast() {
    if (wrapPending_) {
        // The cursor already stands on the last character here, so only the wait is cancelled and
        // column 79 is blanked.
        wrapPending_ = false;
    } else if (column_ > 0) {
        --column_;
    } else if (row_ > 0) {
        --row_;
        column_ = kColumns - 1;
    } else {
        return;
    }
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = ' ';
    ++version_;
}

void WebConsole::MoveTo(int row, int column) {
    row_ = std::clamp(row, 0, kRows - 1);
    column_ = std::clamp(column, 0, kColumns - 1);
    wrapPending_ = false;
    ++version_;
}

void WebConsole::ClearToEnd() {
    std::fill(cells_[static_cast<std::size_t>(row_)].begin() + column_, cells_[static_cast<std::size_t>(row_)].end(), ' ');
    for (int r = row_ + 1; r < kRows; ++r) cells_[static_cast<std::size_t>(r)].fill(' ');
    ++version_;
}

std::string WebConsole::Row(int r) const {
    if (r < 0 || r >= kRows) return {};
    const auto& row = cells_[static_cast<std::size_t>(r)];
    std::string text(row.begin(), row.end());
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string WebConsole::ScreenUtf8() const {
    std::string out;
    // Only a starting size: some CP437 characters, such as the box-drawing ones, take three bytes
    // in UTF-8, and the string grows if needed.
    out.reserve(kRows * (kColumns + 1) * 2);
    for (int r = 0; r < kRows; ++r) {
        if (r > 0) out += '\n';
        const auto& row = cells_[static_cast<std::size_t>(r)];
        AppendCp437AsUtf8(out, std::string_view(row.data(), row.size()));
    }
    return out;
}

}  // namespace kivo
