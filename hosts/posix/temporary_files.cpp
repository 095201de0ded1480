#include "hosts/posix/temporary_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "hosts/posix/exit_handlers.hpp"
#include "hosts/posix/file_paths.hpp"

namespace kivo {

namespace {

constexpr std::string_view kMark = ".kivo-held-";
constexpr std::string_view kRandom = "XXXXXX";

// --- the table that the way out empties ---------------------------------------
//
// Read by the exit handler with nothing but system calls. The main thread
// enters a temporary while the ending signals are held, and takes it out only
// once it is removed or named.

struct Temporary {
    char path[PATH_MAX];
    int heldFd;  // the descriptor whose lock marks it as ours
    bool folder;
    std::atomic<bool> used;
};

constexpr std::size_t kMostTemporaries = 8;
std::array<Temporary, kMostTemporaries> table{};
std::atomic<bool> removing{false};

// Removes a folder and the plain files in it, with system calls only, so
// that the exit handler can do it too.
void RemoveFolderNow(const char* path) noexcept {
    // threads may still be finishing a file in it: try again until it is gone
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        alignas(8) char entries[8192];
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
                unsigned short length = 0;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
                    ::unlinkat(fd, name, 0);
                at += length;
            }
        }
        ::close(fd);
        if (::rmdir(path) == 0 || errno == ENOENT) return;
    }
}

void RemoveAllOnExit(const ExitCause&) noexcept {
    const int savedErrno = errno;
    removing.store(true);
    for (Temporary& temporary : table) {
        if (!temporary.used.load()) continue;
        if (temporary.folder) RemoveFolderNow(temporary.path);
        else ::unlink(temporary.path);
    }
    errno = savedErrno;
}

void Enter(const std::string& path, int heldFd, bool folder) {
    RemoveTemporariesOnEveryWayOut();
    for (Temporary& temporary : table) {
        if (temporary.used.load() || path.size() >= sizeof temporary.path) continue;
        std::memcpy(temporary.path, path.c_str(), path.size() + 1);
        temporary.heldFd = heldFd;
        temporary.folder = folder;
        temporary.used.store(true);
        return;
    }
    // a full table: the temporary is still held and removed by its owner;
    // only a signal would leave it, for a later writer to remove
}

// Takes `path` out of the table; its held descriptor, or -1.
int TakeOut(const std::string& path) {
    for (Temporary& temporary : table) {
        if (!temporary.used.load() || path != temporary.path) continue;
        temporary.used.store(false);
        return temporary.heldFd;
    }
    return -1;
}

// The descriptor still refers to what `path` names (no one removed it meanwhile).
bool StillNamed(const std::string& path, int fd) {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// Holds `fd`; false when someone else holds it (a writer that is cleaning up
// took it a moment after it was made) or it lost its name meanwhile.
bool Hold(const std::string& path, int fd) {
    int locked = 0;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 && StillNamed(path, fd);
}

std::string PatternIn(const std::string& folder, std::string name) {
    constexpr std::size_t kLongestName = NAME_MAX - kMark.size() - kRandom.size() - 1;
    if (name.size() > kLongestName) name.resize(kLongestName);
    return Joined(folder, "." + name + std::string(kMark) + std::string(kRandom));
}

// Removes the folder entry `name` of `folder`, a folder with the files in it.
void RemoveEntry(int folder, const char* name, int fd, bool isFolder) {
    if (!isFolder) {
        ::unlinkat(folder, name, 0);
        return;
    }
    const int inner = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (DIR* dir = inner >= 0 ? ::fdopendir(inner) : nullptr) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.emplace_back(entryName);
        }
        for (const std::string& entryName : names) ::unlinkat(::dirfd(dir), entryName.c_str(), 0);
        ::closedir(dir);
    } else if (inner >= 0) {
        ::close(inner);
    }
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

}  // namespace

std::string TemporaryBeside(const std::string& path) { return PatternIn(FolderOf(path), NameOf(path)); }

std::string TemporaryInside(const std::string& folder) {
    return Joined(folder, std::string(kMark) + std::string(kRandom));
}

int MakeTemporaryFile(std::string& pattern) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = pattern;
        const EndingSignalsHeld held;
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        const int heldFd = Hold(path, fd) ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
        if (heldFd < 0) {
            ::close(fd);
            continue;
        }
        Enter(path, heldFd, false);
        pattern = path;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool MakeTemporaryFolder(std::string& pattern) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = pattern;
        const EndingSignalsHeld held;
        if (!::mkdtemp(path.data())) return false;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || !Hold(path, fd)) {
            if (fd >= 0) ::close(fd);
            continue;
        }
        Enter(path, fd, true);
        pattern = path;
        return true;
    }
    errno = EEXIST;
    return false;
}

void KeepTemporary(const std::string& path) {
    const EndingSignalsHeld held;
    const int fd = TakeOut(path);
    if (fd >= 0) ::close(fd);
}

void RemoveTemporary(const std::string& path) {
    const EndingSignalsHeld held;
    bool folder = false;
    for (const Temporary& temporary : table)
        if (temporary.used.load() && path == temporary.path) folder = temporary.folder;
    // removed while still held, so that no one else takes it meanwhile
    if (folder) RemoveFolderNow(path.c_str());
    else ::unlink(path.c_str());
    const int fd = TakeOut(path);
    if (fd >= 0) ::close(fd);
}

void RemoveStaleTemporaries(const std::string& pattern) {
    const std::string folderPath = FolderOf(pattern);
    std::string prefix = NameOf(pattern);
    if (prefix.size() < kRandom.size()) return;
    prefix.resize(prefix.size() - kRandom.size());
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const int scan = ::fcntl(folder, F_DUPFD_CLOEXEC, 3);
    DIR* dir = scan >= 0 ? ::fdopendir(scan) : nullptr;
    if (!dir) {
        if (scan >= 0) ::close(scan);
        ::close(folder);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + kRandom.size() && name.substr(0, prefix.size()) == prefix)
            candidates.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : candidates) {
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        struct stat named {};
        const bool ours = ::fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) &&
                          info.st_uid == ::geteuid();
        // a lock nobody holds: its writer is gone (locks end with their process)
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
            named.st_ino == info.st_ino) {
            RemoveEntry(folder, name.c_str(), fd, S_ISDIR(info.st_mode));
        }
        ::close(fd);
    }
    ::close(folder);
}

void RemoveTemporariesOnEveryWayOut() {
    static const bool listed = AddExitHandler(RemoveAllOnExit);
    (void)listed;
}

bool RemovingTemporaries() { return removing.load(); }

}  // namespace kivo
