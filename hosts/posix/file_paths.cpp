/*
 * Splits and rejoins path strings at their last slash without touching the file system, and wraps
 * the system calls that resolve a path, read the umask and word errno.
 */
#include "hosts/posix/file_paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kivo {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool RealPath(const std::string& path, std::string& out) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    out = real;
    std::free(real);
    return true;
}

mode_t CurrentUmask() {
    // The mask can only be read by setting it, so the next line puts it back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string SystemError() { return std::strerror(errno); }

}  // namespace kivo
