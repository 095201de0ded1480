// The pattern history's file. A file that is a symbolic link is followed:
// what it names is read and replaced, in its own folder (a link that names
// nothing yet names the file to be made, where its folder is there). The
// history's own folders are made on demand, private to the user.
//
// The file is read from its end: of a file longer than a history can be,
// the newest whole lines of its last MiB. It is replaced by writing under a
// temporary name in the same folder and renaming over it, so a reader never
// sees half a file and a crash leaves the old one; the folder is locked
// while a run reads, changes and replaces it, so runs at once keep each
// other's patterns. A folder, a pipe or a device where the history should be
// is no history and is left alone; a file that may not be written (made
// read-only, on a read-only file system) is read but never replaced.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/line_history.hpp"

namespace kivo {

class HistoryFile : public HistoryStore {
public:
    // The most that is read of a file.
    static constexpr std::size_t kMostBytes = 1 << 20;

    explicit HistoryFile(std::string path) : path_(std::move(path)) {}

    // Where the history file lives: $XDG_STATE_HOME/kivo/history, or
    // ~/.local/state/kivo/history where XDG_STATE_HOME is unset, empty or not
    // an absolute path; none without a home. `env` reads a variable.
    static std::optional<std::string> DefaultPath(const std::function<const char*(const char*)>& env);
    // The store of a PatternHistory kept in the file `path`; none (nullptr,
    // the history kept for this run only) without a path.
    static std::unique_ptr<HistoryStore> At(std::optional<std::string> path);

    std::optional<std::string> Read() override;
    void Replace(const std::string& text) override;
    void Exclusively(const std::function<void()>& change) override;

private:
    std::string path_;
};

}  // namespace kivo
