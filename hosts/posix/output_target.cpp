/*
 * Turns a named output into a kind and a resolved path, and tells whether two such results are the
 * same file. ResolveOutput takes "-" first, then asks stat about what exists, and only on ENOENT
 * walks the links itself to the name that would be created. It creates nothing. SameTarget relies
 * on the device and inode recorded for existing targets, and on the resolved path for missing
 * ones.
 */
#include "hosts/posix/output_target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "hosts/posix/file_paths.hpp"

namespace kivo {

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows them

}  // namespace

bool ResolveOutput(const std::string& named, OutputTarget& target, std::string& error) {
    target = OutputTarget{};
    target.named = named;
    struct stat info {};
    if (named == "-") {
        if (::fstat(1, &info) != 0) {
            error = "cannot write to standard output: " + SystemError();
            return false;
        }
        target.kind = OutputTarget::Kind::StandardOutput;
        target.path = "-";
        target.device = info.st_dev;
        target.inode = info.st_ino;
        target.terminal = ::isatty(1) == 1;
        return true;
    }
    // NameOf would return nothing after a trailing slash, so "out/" is handled as "out".
    const std::string path = WithoutTrailingSlashes(named);
    if (::stat(path.c_str(), &info) == 0) {
        target.device = info.st_dev;
        target.inode = info.st_ino;
        target.mode = info.st_mode & 0777;
        target.owner = info.st_uid;
        target.group = info.st_gid;
        if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
            target.kind = S_ISREG(info.st_mode) ? OutputTarget::Kind::Regular : OutputTarget::Kind::Folder;
            if (!RealPath(path, target.path)) {
                error = "cannot write " + named + ": " + SystemError();
                return false;
            }
            return true;
        }
        target.kind = OutputTarget::Kind::Special;
        target.path = path;
        if (S_ISCHR(info.st_mode)) {
            // Opened only to ask isatty; where that fails, `terminal` stays false.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                target.terminal = ::isatty(fd) == 1;
                ::close(fd);
            }
        }
        return true;
    }
    // ENOENT covers a link whose target is missing as well as a plain new name, so both go on to
    // the walk.
    if (errno != ENOENT) {
        error = "cannot write " + named + ": " + SystemError();
        return false;
    }
    // nothing there: follow the links to the name that will be created
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0) {
            if (errno != ENOENT) {
                error = "cannot write " + named + ": " + SystemError();
                return false;
            }
            break;
        }
        // A 41st link gives ELOOP; something other than a link, which stat did not find, is
        // reported as ENOENT.
        if (!S_ISLNK(link.st_mode) || links == kMostLinks) {
            errno = S_ISLNK(link.st_mode) ? ELOOP : ENOENT;
            error = "cannot write " + named + ": " + SystemError();
            return false;
        }
        std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(at.c_str(), to.data(), to.size());
        if (length < 0) {
            error = "cannot write " + named + ": " + SystemError();
            return false;
        }
        to.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: "/a/l" naming "b/c" gives "/a/b/c".
        at = WithoutTrailingSlashes(!to.empty() && to[0] == '/' ? to : Joined(FolderOf(at), to));
    }
    std::string folder;
    // Only the folder can be resolved, since the last part does not exist yet; a missing folder
    // fails here.
    if (!RealPath(FolderOf(at), folder)) {
        error = "cannot write " + named + ": " + SystemError();
        return false;
    }
    target.kind = OutputTarget::Kind::Missing;
    target.path = Joined(folder, NameOf(at));
    return true;
}

bool SameTarget(const OutputTarget& a, const OutputTarget& b) {
    const bool aExists = a.kind != OutputTarget::Kind::Missing;
    const bool bExists = b.kind != OutputTarget::Kind::Missing;
    if (aExists != bExists) return false;
    if (aExists) return a.device == b.device && a.inode == b.inode;
    return a.path == b.path;
}

}  // namespace kivo
