// Where a named output ends up, found before anything is written: a regular
// file replaced, a name that does not exist yet created, a folder, anything
// else that exists (a device, a FIFO, a terminal) or "-" written directly.
// Symbolic links are followed, so that their target is what gets replaced.
#pragma once

#include <sys/types.h>

#include <string>

namespace kivo {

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

// Finds what `named` names. False, with `error` set ("cannot write NAMED:
// reason"), when the path cannot be followed (a loop of links, a folder that
// cannot be searched).
bool ResolveOutput(const std::string& named, OutputTarget& target, std::string& error);

// Whether two outputs would be written to the same file: the same device
// and inode when both exist, the same resolved path otherwise.
bool SameTarget(const OutputTarget& a, const OutputTarget& b);

}  // namespace kivo
