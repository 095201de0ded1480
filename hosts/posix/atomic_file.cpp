/*
 * Opens a stdio stream either on a temporary beside the target or straight on the output itself.
 * From then on temp_ tells the two apart: while it is empty there is nothing to sync, rename or
 * remove. A caller goes from Open through writes on the stream to Commit, which closes before it
 * renames. A failed close or rename ends in Abandon, which the destructor runs too.
 */
#include "hosts/posix/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/posix/file_paths.hpp"
#include "hosts/posix/temporary_files.hpp"

namespace kivo {

AtomicFile::~AtomicFile() { Abandon(); }

std::string AtomicFile::Describe(int errorNumber) const {
    const std::string where = target_.kind == OutputTarget::Kind::StandardOutput ? "to standard output"
                                                                                  : target_.named;
    return "cannot write " + where + ": " + std::strerror(errorNumber);
}

bool AtomicFile::Open(const std::string& named, std::string& error) {
    OutputTarget target;
    return ResolveOutput(named, target, error) && Open(target, error);
}

bool AtomicFile::Open(const OutputTarget& target, std::string& error) { return Open(target, Options{}, error); }

bool AtomicFile::Open(const OutputTarget& target, const Options& options, std::string& error) {
    target_ = target;
    options_ = options;
    // a name that ends in '/' names a folder: no file is written under it
    if (target.kind != OutputTarget::Kind::Folder && target.kind != OutputTarget::Kind::StandardOutput &&
        target.named.size() > 1 && target.named.back() == '/') {
        // With the name "out/", a Missing target gives EISDIR, and a Regular or Special one
        // ENOTDIR.
        error = Describe(target.kind == OutputTarget::Kind::Missing ? EISDIR : ENOTDIR);
        return false;
    }
    int fd = -1;
    switch (target.kind) {
        case OutputTarget::Kind::Folder:
            error = "cannot write " + target.named + ": it is a folder";
            return false;
        case OutputTarget::Kind::StandardOutput:
            // A duplicate numbered 3 or higher: the later fclose closes only this copy, and
            // descriptor 1 stays open.
            fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
            break;
        case OutputTarget::Kind::Special:
            do fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR && !RemovingTemporaries());
            break;
        case OutputTarget::Kind::Regular:
        case OutputTarget::Kind::Missing: {
            std::string pattern = TemporaryBeside(target.path);
            RemoveStaleTemporaries(pattern);
            fd = MakeTemporaryFile(pattern);
            if (fd >= 0) {
                // Recorded only once the file exists, so a failed creation leaves Abandon no name
                // to remove.
                temp_ = pattern;
                // a new file gets the usual permissions, a replaced one keeps
                // its own (a private file stays private) and, where allowed,
                // its owner
                if (target.kind == OutputTarget::Kind::Regular) {
                    // The owner goes first, since changing it can clear the set-user-ID and
                    // set-group-ID bits that the fchmod below sets from the mode.
                    if (::fchown(fd, target.owner, target.group) != 0) {
                        // not allowed: the file is the writer's, as a new one would be
                    }
                    ::fchmod(fd, target.mode);
                } else {
                    ::fchmod(fd, options.newMode & ~CurrentUmask());
                }
            }
            break;
        }
    }
    if (fd < 0) {
        error = Describe(errno);
        return false;
    }
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        // Described before close() can change errno; without a stream, the descriptor has to be
        // closed by hand.
        error = Describe(errno);
        ::close(fd);
        Abandon();
        return false;
    }
    static constexpr std::size_t kBufferBytes = 1 << 20;
    // The buffer has to be set before the first write on the stream.
    std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
    return true;
}

bool AtomicFile::Failed(std::string& error) {
    if (!stream_ || !std::ferror(stream_)) return false;
    error = Describe(errno);
    return true;
}

bool AtomicFile::Close(std::string& error) {
    // A second call repeats the outcome: true after a successful close, false if never opened or
    // abandoned.
    if (!stream_) return closed_;
    const int earlier = std::ferror(stream_) ? errno : 0;
    bool flushed = std::fflush(stream_) == 0 && earlier == 0;
    // fsync comes after fflush because it covers only what has already left the stdio buffer.
    if (flushed && options_.durable && !temp_.empty()) flushed = ::fsync(::fileno(stream_)) == 0;
    const int flushError = earlier != 0 ? earlier : errno;
    const bool closed = std::fclose(stream_) == 0;
    const int closeError = errno;
    // fclose releases the stream even when it fails, so Abandon must not see it again.
    stream_ = nullptr;
    if (!flushed || !closed) {
        error = Describe(!flushed ? flushError : closeError);
        Abandon();
        return false;
    }
    closed_ = true;
    return true;
}

bool AtomicFile::Commit(std::string& error) {
    if (!Close(error)) return false;
    if (temp_.empty()) return true;
    if (std::rename(temp_.c_str(), target_.path.c_str()) != 0) {
        error = Describe(errno);
        Abandon();
        return false;
    }
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // remove.
    KeepTemporary(temp_);
    temp_.clear();
    return true;
}

void AtomicFile::Abandon() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    closed_ = false;
    if (!temp_.empty()) {
        RemoveTemporary(temp_);
        temp_.clear();
    }
}

}  // namespace kivo
