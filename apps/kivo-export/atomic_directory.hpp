// The folder of PNG frames, which takes its frames all together. A new folder
// is written as a hidden temporary folder beside it and renamed onto it by
// Commit; into an existing folder (or one that another export made
// meanwhile) the files are written in a hidden temporary folder and moved out
// of it by Commit, so the moves stay on the folder's own file system, and a
// folder whose parent cannot be written to can still be filled. The names
// written are not kept: a folder of millions of frames needs no more memory
// than one of ten.
#pragma once

#include <string>
#include <vector>

#include "apps/kivo-export/commit_journal.hpp"
#include "hosts/posix/output_target.hpp"

namespace kivo::exporter {

class AtomicDirectory {
public:
    AtomicDirectory() = default;
    AtomicDirectory(const AtomicDirectory&) = delete;
    AtomicDirectory& operator=(const AtomicDirectory&) = delete;
    ~AtomicDirectory();

    bool Open(const OutputTarget& target, std::string& error);
    // The path under which the file `name` is written now; false, with
    // `error` set, when the file could never take its name (a folder of that
    // name is in the way).
    bool PathFor(const std::string& name, std::string& path, std::string& error) const;
    // The name the file `name` takes once committed, as the messages say it.
    std::string ShownName(const std::string& name) const;
    // Gives the frames their names. Where they join an existing folder one
    // move at a time, `journal` is begun first with `after`, the files that
    // take their names once the frames are in (the caller names them, then
    // ends the journal).
    bool Commit(CommitJournal& journal, const std::vector<JournalFile>& after, std::string& error);
    void Abandon();

private:
    OutputTarget target_;
    std::string temp_;
    bool into_ = false;  // the files join an existing folder
};

// Moves every entry of the folder `from` into the folder `to`, replacing
// those of the same name; `shownTo` names `to` in the message.
bool MoveEveryEntry(const std::string& from, const std::string& to, const std::string& shownTo, std::string& error);

}  // namespace kivo::exporter
