// The journal of a commit that moves PNG frames into an existing folder one by
// one. The moves are many (a rename each), so an export killed outright among
// them (SIGKILL, a power cut) would leave the folder holding some new frames
// beside old ones, and its GIF and trace not yet named. Before the first move
// the export writes FOLDER/.kivo-commit: the hidden folder the frames come
// from and the files that take their names after them. It holds the journal
// (an flock) while it lives and removes it when the commit is over. The next
// export into the same folder completes a journal whose writer is gone before
// it does anything else: the remaining frames moved, the files named, the
// journal removed. So the folder is never left mixed once a later export has
// looked at it.
#pragma once

#include <string>
#include <vector>

namespace kivo::exporter {

// A file that takes its name once the frames are in: its temporary and the
// path it is renamed to.
struct JournalFile {
    std::string temporary;
    std::string target;
};

class CommitJournal {
public:
    CommitJournal() = default;
    CommitJournal(const CommitJournal&) = delete;
    CommitJournal& operator=(const CommitJournal&) = delete;
    // A journal still there is removed: a live process that did not complete
    // its commit (a failed move) has reported why, and leaves no journal.
    ~CommitJournal() { End(); }

    // Writes the journal of the commit of the frames of `framesTemporary` (a
    // hidden folder inside `folder` or beside it) and then `files`, written through to the disk and held; false
    // with `error` set when it cannot be written (then nothing may move).
    bool Begin(const std::string& folder, const std::string& framesTemporary, const std::vector<JournalFile>& files,
               std::string& error);
    // The commit is over: the journal removed.
    void End();

private:
    std::string path_;
    int fd_ = -1;
};

// The journal's name in a folder.
std::string JournalPath(const std::string& folder);

// Completes the commit that an export killed outright left in `folder`:
// waits while a live export still holds its journal, then moves the frames
// still in the journal's hidden folder into `folder`, renames the files whose
// temporaries are still there, and removes the journal. True where nothing
// was left or all of it is done; false with `error` where a move fails.
// `shownFolder` names the folder in the message.
bool CompleteLeftCommit(const std::string& folder, const std::string& shownFolder, std::string& error);

}  // namespace kivo::exporter
