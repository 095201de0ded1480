// The patterns typed at the pattern prompt, kept across runs in a store of
// their own (a file; the page's storage): one pattern a line (UTF-8), the
// oldest first, at most 500.
//
// The store is read when the history is opened and written again after every
// new pattern: the text as it then stands (other runs or tabs may have added
// to it), the new pattern at its end, cut to the last 500, with no other
// writer of the store in between. A history that cannot be read or written
// is simply empty or not kept; nothing is reported.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace kivo {

// Where a history is kept between runs.
class HistoryStore {
public:
    virtual ~HistoryStore() = default;
    // The stored text, or its newest whole lines where it is too long to be
    // read whole; "" where nothing is stored yet; nothing where something is
    // there that cannot be read as a history (it is then left alone).
    virtual std::optional<std::string> Read() = 0;
    // `text` in place of what is stored, all at once or not at all.
    virtual void Replace(const std::string& text) = 0;
    // Runs `change` (a Read, then maybe a Replace) so that no other writer of
    // the same store comes in between.
    virtual void Exclusively(const std::function<void()>& change) { change(); }
};

class PatternHistory {
public:
    static constexpr std::size_t kMostEntries = 500;

    // A history kept in `store` (a file: hosts/posix/history_file.hpp; the
    // page's storage); none keeps it for this run only.
    explicit PatternHistory(std::unique_ptr<HistoryStore> store);

    // Oldest first: the earlier runs' patterns, then this run's.
    const std::vector<Cp437Text>& Entries() const { return entries_; }
    // A pattern typed at the prompt. Empty lines and a repeat of the latest
    // entry are not kept.
    void Add(const Cp437Text& line);

private:
    std::unique_ptr<HistoryStore> store_;
    std::vector<Cp437Text> entries_;
};

// The history's text read back: one entry a line, UTF-8 decoded to CP437 as
// if typed, empty lines skipped, the last kMostEntries kept (only those are
// decoded, however long the text).
std::vector<Cp437Text> ParseHistory(std::string_view text);
// The entries as the history's text.
std::string FormatHistory(const std::vector<Cp437Text>& entries);

}  // namespace kivo
