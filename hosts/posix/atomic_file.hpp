// One file that replaces another all at once or not at all. A regular file
// (or one that does not exist yet) is written under a hidden temporary name
// in the folder where it ends up, so that the rename that gives it its name
// never crosses a file system; the destructor removes it unless it was
// committed. Anything else that exists (a device, a FIFO, a terminal) and "-"
// (standard output) is written directly, as a shell redirection would. The
// temporaries of earlier writers of the same name that were killed are
// removed on the way.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "hosts/posix/output_target.hpp"

namespace kivo {

class AtomicFile {
public:
    struct Options {
        // a new file's permissions (before the umask); a replaced one keeps
        // its own and, where allowed, its owner
        mode_t newMode = 0666;
        // written through to the disk before it takes its name
        bool durable = false;
    };

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    bool Open(const std::string& named, std::string& error);
    bool Open(const OutputTarget& target, std::string& error);
    bool Open(const OutputTarget& target, const Options& options, std::string& error);
    std::FILE* Stream() const { return stream_; }
    // True once a write has failed; `error` then says why.
    bool Failed(std::string& error);
    // Flushes and closes; false with `error` set when any write failed.
    bool Close(std::string& error);
    // Closes if still open, then renames onto the target.
    bool Commit(std::string& error);
    // The hidden name it is written under until Commit; empty where it is
    // written directly (or not open).
    const std::string& TemporaryPath() const { return temp_; }
    // The path the temporary is renamed to.
    const std::string& TargetPath() const { return target_.path; }
    void Abandon();

private:
    std::string Describe(int errorNumber) const;

    OutputTarget target_;
    Options options_;
    std::string temp_;
    std::FILE* stream_ = nullptr;
    bool closed_ = false;
};

}  // namespace kivo
