#include "hosts/posix/history_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "hosts/posix/atomic_file.hpp"
#include "hosts/posix/output_target.hpp"

namespace kivo {

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows them
// How long a run waits for another run's change of the file to end; a run
// stopped while it holds the lock is not waited for longer.
constexpr std::chrono::seconds kLongestLockWait{2};

// Where the history's text really is: `path` with its symbolic links
// followed. `linked` says a link was followed; nothing where the links go
// round or cannot be read.
struct Place {
    std::string path;
    bool linked = false;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<Place> Resolve(const std::string& path) {
    Place place{path, false};
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(place.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return place;
        if (links == kMostLinks) return std::nullopt;
        std::string to(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(place.path.c_str(), to.data(), to.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= to.size()) return std::nullopt;
        to.resize(static_cast<std::size_t>(length));
        place.path = to[0] == '/' ? to : FolderOf(place.path) + "/" + to;
        place.linked = true;
    }
}

// Reads `size` bytes from `offset` on, or up to the end.
std::string ReadFrom(int fd, off_t offset, std::size_t size) {
    std::string text;
    char buffer[8192];
    while (text.size() < size) {
        const ssize_t n = ::pread(fd, buffer, std::min(sizeof buffer, size - text.size()),
                                  offset + static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Each missing folder of `path`'s parent, made private to the user.
void MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

// Whether a history file that is there may be written: its permissions (or
// a read-only file system) allow it, and it is not read-only for everyone,
// which holds for the superuser too, whom permissions do not stop.
bool MayBeWritten(const OutputTarget& file) {
    if (::faccessat(AT_FDCWD, file.path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    return (file.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

std::optional<std::string> HistoryFile::DefaultPath(const std::function<const char*(const char*)>& env) {
    const char* state = env("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/kivo/history";
    const char* home = env("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/kivo/history";
    return std::nullopt;
}

std::unique_ptr<HistoryStore> HistoryFile::At(std::optional<std::string> path) {
    if (!path) return nullptr;
    return std::make_unique<HistoryFile>(std::move(*path));
}

std::optional<std::string> HistoryFile::Read() {
    const std::optional<Place> place = Resolve(path_);
    if (!place) return std::nullopt;
    const int fd = ::open(place->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);  // a folder, a pipe or a device is no history
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size <= kMostBytes) {
        std::string text = ReadFrom(fd, 0, kMostBytes);
        ::close(fd);
        return text;
    }
    // the newest lines: the last MiB from the start of a line on (the byte
    // before it read too, to tell whether a line starts there)
    std::string text = ReadFrom(fd, static_cast<off_t>(size - kMostBytes - 1), kMostBytes + 1);
    ::close(fd);
    const std::size_t newline = text.find('\n');
    text.erase(0, newline == std::string::npos ? text.size() : newline + 1);
    return text;
}

void HistoryFile::Replace(const std::string& text) {
    const std::optional<Place> place = Resolve(path_);
    if (!place) return;
    // the history's own folders; a link's target goes only where its folder is
    if (!place->linked) MakeParents(place->path);
    // only a regular file (or none yet) is a history to replace
    OutputTarget target;
    std::string error;
    if (!ResolveOutput(place->path, target, error)) return;
    if (target.kind != OutputTarget::Kind::Regular && target.kind != OutputTarget::Kind::Missing) return;
    if (target.kind == OutputTarget::Kind::Regular && !MayBeWritten(target)) return;
    // a file replaced keeps its permissions; a new one is the user's alone
    AtomicFile file;
    if (!file.Open(target, AtomicFile::Options{0600, true}, error)) return;
    std::fwrite(text.data(), 1, text.size(), file.Stream());
    file.Commit(error);
}

void HistoryFile::Exclusively(const std::function<void()>& change) {
    // the folder that the file is replaced in is locked, not the file: a
    // replaced file is a new one, which a waiting run would not have locked
    const std::optional<Place> place = Resolve(path_);
    if (place && !place->linked) MakeParents(place->path);
    const int folder = place ? ::open(FolderOf(place->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    bool locked = false;
    if (folder >= 0) {
        const auto until = std::chrono::steady_clock::now() + kLongestLockWait;
        for (;;) {
            if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            // a file system without locks: changed as without them
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    struct Unlock {
        int folder;
        bool locked;
        ~Unlock() {
            if (locked) ::flock(folder, LOCK_UN);
            if (folder >= 0) ::close(folder);
        }
    } unlock{folder, locked};
    change();
}

}  // namespace kivo
