// Output files of kivo-export.
//
// A regular file (or one that does not exist yet) is written under a hidden
// temporary name in the folder where it will end up, so that the rename
// which gives it its name never crosses a file system, and it gets that name
// only when every output is complete: a failed or interrupted export leaves
// nothing behind. Symbolic links are followed, and their target is replaced.
// Anything else that exists (a device, a FIFO, a terminal) and "-" (standard
// output) is written directly, as a shell redirection would.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>

#include "gfx/frame_buffer.hpp"

namespace kivo::exporter {

// Where a named output ends up, found before anything is written.
struct OutputTarget {
    enum class Kind {
        Missing,         // nothing there yet: created (a file or a folder)
        Regular,         // a regular file, replaced
        Folder,          // an existing folder
        Special,         // a device, FIFO or socket: written directly
        StandardOutput,  // "-"
    };
    Kind kind = Kind::Missing;
    std::string named;  // as given
    std::string path;   // symbolic links followed; for Missing, where it will be created
    dev_t device = 0;
    ino_t inode = 0;
    bool terminal = false;  // standard output or a device that is a terminal
    // a regular file's permissions and owner, which the file replacing it keeps
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Finds what `named` names. False, with `error` set, when the path cannot be
// followed (a loop of links, a folder that cannot be searched).
bool ResolveOutput(const std::string& named, OutputTarget& target, std::string& error);

// Whether two outputs would be written to the same file: the same device
// and inode when both exist, the same resolved path otherwise.
bool SameTarget(const OutputTarget& a, const OutputTarget& b);

// One output file. A Regular or Missing target is written to a hidden
// temporary file beside it and renamed onto it by Commit, removed by the
// destructor otherwise; any other target is written directly.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    bool Open(const std::string& named, std::string& error);
    bool Open(const OutputTarget& target, std::string& error);
    std::FILE* Stream() const { return stream_; }
    // True once a write has failed; `error` then says why.
    bool Failed(std::string& error);
    // Flushes and closes; false with `error` set when any write failed.
    bool Close(std::string& error);
    // Closes if still open, then renames onto the target.
    bool Commit(std::string& error);
    void Abandon();

private:
    std::string Describe(int errorNumber) const;

    OutputTarget target_;
    std::string temp_;
    std::FILE* stream_ = nullptr;
    bool direct_ = false;
    bool closed_ = false;
};

// A folder of files. A new folder is written as a hidden temporary folder
// beside it and renamed onto it by Commit; into an existing folder the files
// are written in a hidden temporary folder inside it and moved out of it by
// Commit, so the moves stay on the folder's own file system, and a folder
// whose parent cannot be written to can still be filled. The names written
// are not kept: a folder of millions of frames needs no more memory than one
// of ten.
class AtomicDirectory {
public:
    AtomicDirectory() = default;
    AtomicDirectory(const AtomicDirectory&) = delete;
    AtomicDirectory& operator=(const AtomicDirectory&) = delete;
    ~AtomicDirectory();

    bool Open(const std::string& named, std::string& error);
    bool Open(const OutputTarget& target, std::string& error);
    // The path under which the file `name` is written now; false, with
    // `error` set, when the file could never take its name (a folder of that
    // name is in the way).
    bool PathFor(const std::string& name, std::string& path, std::string& error) const;
    // The name the file `name` takes once committed, as the messages say it.
    std::string ShownName(const std::string& name) const;
    bool Commit(std::string& error);
    void Abandon();

private:
    OutputTarget target_;
    std::string temp_;
    bool into_ = false;  // the files join an existing folder
};

// Makes every terminating signal remove the temporary files and folders of
// the outputs not yet committed before the process ends: after Ctrl-C with
// `message` on standard error and the exit status 130; after any other
// signal with `message` (none for a broken pipe) and that signal's own
// status, its default action carried out. Signals that were ignored when the
// program started stay ignored.
void RemoveTemporariesOnSignals(const char* message);

// Keeps terminating signals waiting while a temporary is made and entered
// in the table of those that a signal removes.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};

// Keeps terminating signals away from the calling thread for good: from the
// encoding threads, so that the main thread takes them, and from the main
// thread once the outputs take their names.
void BlockTerminatingSignals();

// True once a terminating signal has begun removing the temporaries: no
// new file should be made in them.
bool Stopping();

struct ExportOptions;
class GifWriter;
class PngFrameWriter;

// Every output of one export, from the names on the command line to the
// moment they all take their names together.
class ExportOutputs {
public:
    ExportOutputs();
    ~ExportOutputs();
    ExportOutputs(const ExportOutputs&) = delete;
    ExportOutputs& operator=(const ExportOutputs&) = delete;

    // Resolves and opens the outputs that `options` names. Returns 0, or the
    // exit status with `error` set: 2 when two outputs name the same file or
    // the GIF would go to a terminal (nothing is touched then), 1 when an
    // output cannot be written. From here on a terminating signal removes
    // the temporaries. An output that names the font read (fontPath) is
    // refused with 2 as well: it would be lost.
    int Open(const ExportOptions& options, const std::string& fontPath, std::string& error);

    std::FILE* Trace() const { return trace_.Stream(); }
    // A presented picture: into the GIF, and as the PNG frame `frame`.
    bool AddPicture(const FrameBuffer& picture, std::int64_t time, std::uint32_t frame);
    // False once any output has failed; `error` then says why.
    bool Healthy(std::string& error);
    // Writes what is held, closes every output, then gives them their names;
    // on failure removes them all. The last picture lasts until `endTime`.
    bool Finish(std::int64_t endTime, std::string& error);

private:
    AtomicFile gifFile_;
    AtomicFile trace_;
    AtomicDirectory pngDir_;
    std::unique_ptr<GifWriter> gif_;
    std::unique_ptr<PngFrameWriter> png_;
    bool hasTrace_ = false;
    bool anyPicture_ = false;
    bool failed_ = false;
    std::string error_;
};

// The system's words for the latest error.
std::string SystemError();

}  // namespace kivo::exporter
