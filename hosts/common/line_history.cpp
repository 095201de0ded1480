#include "hosts/common/line_history.hpp"

#include <algorithm>

#include "hosts/common/line_reader.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

// One line of the text as typed: only what could have been typed, no
// control codes, at most a prompt's line.
Cp437Text TypedEntry(std::string_view raw) {
    Cp437Text line;
    for (std::size_t at = 0; at < raw.size() && line.size() < kLongestLine;) {
        const Utf8Step step = DecodeUtf8(raw.substr(at));
        at += step.length;
        if (step.kind != Utf8Step::Kind::Character) continue;
        const std::optional<std::uint8_t> code = UnicodeToCp437(step.value);
        if (code && IsLineCharacter(*code)) line.push_back(static_cast<char>(*code));
    }
    return line;
}

}  // namespace

std::vector<Cp437Text> ParseHistory(std::string_view text) {
    // from the newest line back, until the history is full
    std::vector<Cp437Text> entries;
    std::size_t end = text.size();
    while (end > 0 && entries.size() < PatternHistory::kMostEntries) {
        const std::size_t newline = text.rfind('\n', end - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        Cp437Text line = TypedEntry(text.substr(start, end - start));
        if (!line.empty()) entries.push_back(std::move(line));
        if (newline == std::string_view::npos) break;
        end = newline;
    }
    std::reverse(entries.begin(), entries.end());
    return entries;
}

std::string FormatHistory(const std::vector<Cp437Text>& entries) {
    std::string text;
    for (const Cp437Text& entry : entries) {
        AppendCp437AsUtf8(text, entry);
        text += '\n';
    }
    return text;
}

PatternHistory::PatternHistory(std::unique_ptr<HistoryStore> store) : store_(std::move(store)) {
    if (!store_) return;
    if (const std::optional<std::string> text = store_->Read()) entries_ = ParseHistory(*text);
}

void PatternHistory::Add(const Cp437Text& line) {
    if (line.empty()) return;
    if (entries_.empty() || entries_.back() != line) {
        entries_.push_back(line);
        if (entries_.size() > kMostEntries) entries_.erase(entries_.begin());
    }
    if (!store_) return;
    store_->Exclusively([&] {
        // the store as other runs have left it, with this pattern at its end;
        // what is there but cannot be read is left as it is
        const std::optional<std::string> text = store_->Read();
        if (!text) return;
        std::vector<Cp437Text> kept = ParseHistory(*text);
        if (!kept.empty() && kept.back() == line) return;
        kept.push_back(line);
        if (kept.size() > kMostEntries) kept.erase(kept.begin());
        store_->Replace(FormatHistory(kept));
    });
}

}  // namespace kivo
