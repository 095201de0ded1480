// Hidden temporaries: the files and folders that an output is written under
// until it takes its name. Each is held (an flock on it) by the process that
// made it for as long as that process lives: the mark that tells a live
// writer's temporary from one left by a writer killed outright (SIGKILL, a
// power cut), which a later writer of the same output removes. Each is also
// entered in a fixed table that the exit-handler list empties on every way
// out that can be caught, with system calls only.
#pragma once

#include <string>

namespace kivo {

// The name pattern of the temporaries beside `path`, in its folder:
// ".NAME.kivo-held-XXXXXX", the name cut short where the whole would not fit
// a folder entry (any name the output may take fits).
std::string TemporaryBeside(const std::string& path);
// The name pattern of the temporaries inside `folder`: "FOLDER/.kivo-held-XXXXXX".
std::string TemporaryInside(const std::string& folder);

// Makes a file of `pattern` (its XXXXXX replaced, as mkstemp does, in place),
// private, held, and in the table. Its descriptor, or -1 with errno set.
int MakeTemporaryFile(std::string& pattern);
// The same for a folder; false with errno set.
bool MakeTemporaryFolder(std::string& pattern);

// The temporary has taken its name (it was renamed): out of the table, no
// longer held.
void KeepTemporary(const std::string& path);
// The temporary removed (a folder with the files in it), out of the table.
void RemoveTemporary(const std::string& path);

// Removes the temporaries of `pattern` that no process holds: those of a
// writer that was killed. Those of this process and of every live writer
// stay, and so does anything that is not this user's file or folder.
void RemoveStaleTemporaries(const std::string& pattern);

// Puts the removal of the temporaries on the exit-handler list now (making
// the first temporary does it too), so that what is added after it runs after it.
void RemoveTemporariesOnEveryWayOut();

// True once a way out has begun removing the temporaries: no new file should
// be made in them.
bool RemovingTemporaries();

}  // namespace kivo
