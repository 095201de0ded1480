// The patterns typed at the pattern prompt, kept across runs in a file of
// their own: one pattern a line (UTF-8), the oldest first, at most 500.
//
// The file is read when the history is opened and written again after every
// new pattern: the file as it then stands (other runs may have added to it),
// the new pattern at its end, cut to the last 500, written under a temporary
// name in the same folder and renamed over the old file, so a reader never
// sees half a file and a crash leaves the old one. A history that cannot be
// read or written is simply empty or not kept; nothing is reported.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace kivo {

class PatternHistory {
public:
    static constexpr std::size_t kMostEntries = 500;

    // Where the history lives: $XDG_STATE_HOME/kivo/history, or
    // ~/.local/state/kivo/history where XDG_STATE_HOME is unset, empty or not
    // an absolute path; none without a home. `env` reads a variable.
    static std::optional<std::string> DefaultPath(const std::function<const char*(const char*)>& env);

    // A history kept in `path`; none (nullopt) keeps it for this run only.
    explicit PatternHistory(std::optional<std::string> path);

    // Oldest first: the earlier runs' patterns, then this run's.
    const std::vector<Cp437Text>& Entries() const { return entries_; }
    // A pattern typed at the prompt. Empty lines and a repeat of the latest
    // entry are not kept.
    void Add(const Cp437Text& line);

private:
    std::optional<std::string> path_;
    std::vector<Cp437Text> entries_;
};

// The history file's text read back: one entry a line, UTF-8 decoded to
// CP437 as if typed, empty lines skipped, the last kMostEntries kept.
std::vector<Cp437Text> ParseHistory(std::string_view text);
// The entries as the file's text.
std::string FormatHistory(const std::vector<Cp437Text>& entries);

}  // namespace kivo
