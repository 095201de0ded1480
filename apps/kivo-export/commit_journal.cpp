#include "apps/kivo-export/commit_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "apps/kivo-export/atomic_directory.hpp"
#include "hosts/posix/file_paths.hpp"
#include "hosts/posix/temporary_files.hpp"
#include "hosts/posix/write_all.hpp"

namespace kivo::exporter {

namespace {

constexpr std::string_view kJournalName = ".kivo-commit";
// the first field: what the file is, and the form of the rest
constexpr std::string_view kJournalMark = "kivo-export commit 1";

// A path that means the same from any working folder.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string here(4096, '\0');
    if (!::getcwd(here.data(), here.size())) return path;
    here.resize(std::strlen(here.c_str()));
    return Joined(here, path);
}

void Lock(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// The descriptor still refers to what `path` names.
bool StillNamed(const std::string& path, int fd) {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// The journal's fields (separated by NUL bytes); empty where it is no journal.
std::vector<std::string> ReadFields(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > (1u << 20)) return {};  // no journal is that long
    }
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) return {};  // written in part: no journal of ours
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 2 || fields[0] != kJournalMark || fields.size() % 2 != 0) return {};
    return fields;
}

}  // namespace

std::string JournalPath(const std::string& folder) { return Joined(folder, std::string(kJournalName)); }

bool CommitJournal::Begin(const std::string& folder, const std::string& framesTemporary,
                          const std::vector<JournalFile>& files, std::string& error) {
    std::string text(kJournalMark);
    text += '\0';
    text += Absolute(framesTemporary);
    text += '\0';
    for (const JournalFile& file : files) {
        text += Absolute(file.temporary);
        text += '\0';
        text += Absolute(file.target);
        text += '\0';
    }
    const std::string path = JournalPath(folder);
    std::string temporary = TemporaryBeside(path);
    RemoveStaleTemporaries(temporary);
    // held from the start: the lock stays with this descriptor after the
    // temporary has taken its name
    const int fd = MakeTemporaryFile(temporary);
    bool written = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0 &&
                   std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        error = "cannot write the commit's journal " + path + ": " + SystemError();
        if (fd >= 0) {
            RemoveTemporary(temporary);
            ::close(fd);
        }
        return false;
    }
    KeepTemporary(temporary);
    path_ = path;
    fd_ = fd;
    return true;
}

void CommitJournal::End() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool CompleteLeftCommit(const std::string& folder, const std::string& shownFolder, std::string& error) {
    const std::string path = JournalPath(folder);
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return true;  // no commit was left here
        // a live export holds its journal until its commit is over
        Lock(fd);
        if (!StillNamed(path, fd)) {
            // it was over meanwhile; a newer journal may stand there now
            ::close(fd);
            continue;
        }
        struct stat info {};
        const std::vector<std::string> fields =
            ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() ? ReadFields(fd)
                                                                                            : std::vector<std::string>{};
        if (fields.empty()) {
            // not a journal this program wrote: left as it is
            ::close(fd);
            return true;
        }
        bool done = true;
        const std::string& frames = fields[1];
        struct stat framesInfo {};
        if (::lstat(frames.c_str(), &framesInfo) == 0 && S_ISDIR(framesInfo.st_mode)) {
            done = MoveEveryEntry(frames, folder, shownFolder, error);
            if (done && ::rmdir(frames.c_str()) != 0) {
                error = "cannot complete the frames left in " + shownFolder + ": " + SystemError();
                done = false;
            }
        }
        for (std::size_t i = 2; done && i + 1 < fields.size(); i += 2) {
            struct stat file {};
            if (::lstat(fields[i].c_str(), &file) != 0) continue;  // named already
            if (std::rename(fields[i].c_str(), fields[i + 1].c_str()) != 0) {
                error = "cannot complete the commit left in " + shownFolder + ": " + fields[i + 1] + ": " +
                        SystemError();
                done = false;
            }
        }
        if (done) ::unlink(path.c_str());
        ::close(fd);
        return done;
    }
}

}  // namespace kivo::exporter
