#include "apps/kivo-export/kivo_export_files.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::exporter {

namespace {

// "dir/name" → "dir/.name.kivo-XXXXXX"; a bare name stays in the current folder.
std::string TempPattern(const std::string& target) {
    std::string path = target;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".kivo-XXXXXX";
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string SystemError() { return std::strerror(errno); }

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open(const std::string& target, std::string& error) {
    if (IsDirectory(target)) {
        error = "cannot write " + target + ": it is a folder";
        return false;
    }
    target_ = target;
    std::string pattern = TempPattern(target);
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write " + target + ": " + SystemError();
        return false;
    }
    // mkstemp makes the file private; give it the usual permissions
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    temp_ = pattern;
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        error = "cannot write " + target + ": " + SystemError();
        ::close(fd);
        Abandon();
        return false;
    }
    static constexpr std::size_t kBufferBytes = 1 << 20;
    std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
    return true;
}

bool AtomicFile::Close(std::string& error) {
    if (!stream_) return !temp_.empty();
    const bool written = !std::ferror(stream_);
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        error = "cannot write " + target_ + ": " + SystemError();
        Abandon();
        return false;
    }
    return true;
}

bool AtomicFile::Commit(std::string& error) {
    if (!Close(error)) return false;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "cannot write " + target_ + ": " + SystemError();
        Abandon();
        return false;
    }
    temp_.clear();
    return true;
}

void AtomicFile::Abandon() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

AtomicDirectory::~AtomicDirectory() { Abandon(); }

bool AtomicDirectory::Open(const std::string& target, std::string& error) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        error = "cannot write PNG frames into " + target + ": it is not a folder";
        return false;
    }
    target_ = target;
    std::string pattern = TempPattern(target);
    if (!::mkdtemp(pattern.data())) {
        error = "cannot write PNG frames into " + target + ": " + SystemError();
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(pattern.c_str(), 0777 & ~mask);
    temp_ = pattern;
    return true;
}

bool AtomicDirectory::Commit(std::string& error) {
    if (temp_.empty()) return false;
    if (!IsDirectory(target_)) {
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
            error = "cannot write PNG frames into " + target_ + ": " + SystemError();
            Abandon();
            return false;
        }
        temp_.clear();
        names_.clear();
        return true;
    }
    // an existing folder keeps its other files; frames of the same name are replaced
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string to = target_ + "/" + names_[i];
        if (std::rename(PathOf(names_[i]).c_str(), to.c_str()) != 0) {
            error = "cannot write " + to + ": " + SystemError();
            names_.erase(names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(i));
            Abandon();
            return false;
        }
    }
    names_.clear();
    ::rmdir(temp_.c_str());
    temp_.clear();
    return true;
}

void AtomicDirectory::Abandon() {
    if (temp_.empty()) return;
    for (const std::string& name : names_) ::unlink(PathOf(name).c_str());
    names_.clear();
    ::rmdir(temp_.c_str());
    temp_.clear();
}

}  // namespace kivo::exporter
