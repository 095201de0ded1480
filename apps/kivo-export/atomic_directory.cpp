/*
 * Collects files in a hidden temporary folder and gives them their names only at the end. Open
 * picks where that folder stands and sets into_, PathFor hands out paths inside it, and Commit
 * either renames the whole folder into place or, for an existing folder, begins the journal and
 * moves the entries one by one. A non-empty temp_ means a temporary folder is still to be
 * committed or removed; Commit and Abandon both leave it empty.
 */
#include "apps/kivo-export/atomic_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/posix/file_paths.hpp"
#include "hosts/posix/temporary_files.hpp"

namespace kivo::exporter {

AtomicDirectory::~AtomicDirectory() { Abandon(); }

bool AtomicDirectory::Open(const OutputTarget& target, std::string& error) {
    target_ = target;
    if (target.kind != OutputTarget::Kind::Folder && target.kind != OutputTarget::Kind::Missing) {
        error = "cannot write PNG frames into " + target.named + ": it is not a folder";
        return false;
    }
    into_ = target.kind == OutputTarget::Kind::Folder;
    std::string pattern = into_ ? TemporaryInside(target.path) : TemporaryBeside(target.path);
    RemoveStaleTemporaries(pattern);
    if (!MakeTemporaryFolder(pattern)) {
        error = "cannot write PNG frames into " + target.named + ": " + SystemError();
        return false;
    }
    temp_ = pattern;
    // A new folder keeps this mode after the rename, so it gets the one an ordinary mkdir would
    // give: with a umask of 022, 0777 becomes 0755.
    if (!into_) ::chmod(temp_.c_str(), 0777 & ~CurrentUmask());
    return true;
}

bool AtomicDirectory::PathFor(const std::string& name, std::string& path, std::string& error) const {
    // Asked before the file is written, since a file cannot be renamed over a folder and the
    // commit would otherwise fail among its moves.
    if (into_) {
        struct stat info {};
        if (::lstat(Joined(target_.path, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            error = "cannot write " + ShownName(name) + ": " + std::strerror(EISDIR);
            return false;
        }
    }
    path = temp_ + "/" + name;
    return true;
}

std::string AtomicDirectory::ShownName(const std::string& name) const {
    return Joined(WithoutTrailingSlashes(target_.named), name);
}

bool AtomicDirectory::Commit(CommitJournal& journal, const std::vector<JournalFile>& after, std::string& error) {
    if (temp_.empty()) return false;
    if (!into_) {
        if (std::rename(temp_.c_str(), target_.path.c_str()) == 0) {
            KeepTemporary(temp_);
            temp_.clear();
            return true;
        }
        // another export made the folder since this one began: the frames
        // join it, as they would have had this one begun after it
        struct stat info {};
        // errno is compared first, because lstat may overwrite it.
        const bool madeMeanwhile = (errno == ENOTEMPTY || errno == EEXIST) &&
                                   ::lstat(target_.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (!madeMeanwhile) {
            error = "cannot write PNG frames into " + target_.named + ": " + SystemError();
            Abandon();
            return false;
        }
    }
    // one move at a time: a journal first, so that a commit cut short is completed
    if (!journal.Begin(target_.path, temp_, after, error)) {
        Abandon();
        return false;
    }
    const bool moved = MoveEveryEntry(temp_, target_.path, target_.named, error);
    Abandon();
    return moved;
}

// An existing folder keeps its other files; frames of the same name are replaced.
bool MoveEveryEntry(const std::string& fromPath, const std::string& toPath, const std::string& shownTo,
                    std::string& error) {
    const int from = ::open(fromPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int to = ::open(toPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool moved = from >= 0 && to >= 0;
    if (!moved) error = "cannot write PNG frames into " + shownTo + ": " + SystemError();
    alignas(8) char entries[8192];
    // Renaming entries away while the folder is read can make the reading skip some, so it starts
    // over until a pass moves nothing. Three frames take at least two passes: one that moves them
    // and one that finds only "." and "..".
    for (bool any = moved; any && moved;) {
        any = false;
        ::lseek(from, 0, SEEK_SET);
        for (long got; moved && (got = ::syscall(SYS_getdents64, from, entries, sizeof entries)) > 0;) {
            for (long at = 0; at < got;) {
                // A record holds two 8-byte numbers, its own 2-byte length at 16, a type byte at
                // 18 and the name from 19, ended by a NUL.
                unsigned short length = 0;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                // Stepped before the test below, so that a skipped "." does not hold the loop in
                // place.
                at += length;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                if (::renameat(from, name, to, name) != 0) {
                    error = "cannot write " + Joined(WithoutTrailingSlashes(shownTo), name) + ": " + SystemError();
                    moved = false;
                    break;
                }
                any = true;
            }
        }
    }
    if (from >= 0) ::close(from);
    if (to >= 0) ::close(to);
    return moved;
}

void AtomicDirectory::Abandon() {
    if (temp_.empty()) return;
    RemoveTemporary(temp_);
    temp_.clear();
}

}  // namespace kivo::exporter
