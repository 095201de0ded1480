/*
 * Works out where each output of an export goes, writes it under a temporary name and gives it its
 * real name at the end. ExportOutputs resolves and compares all targets before it opens any, feeds
 * pictures to the encoders, and in Finish closes everything before the first rename. AtomicFile
 * and AtomicDirectory do the writing and renaming for a single target. Both enter their
 * temporaries in a global table that the signal handler also reads, so a temporary is created and
 * entered while signals are held, and leaves the table only after it is renamed or removed.
 */
#include "apps/kivo-export/kivo_export_files.hpp"

#include "apps/kivo-export/kivo_export_images.hpp"
#include "apps/kivo-export/kivo_export_options.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace kivo::exporter {

namespace {

constexpr int kMostLinks = 40;  // as the kernel follows them

// Works on the text alone: "a/b.gif" gives "a", "b.gif" gives "." and "/b.gif" gives "/". A slash
// at the end would count as the last one, so callers cut those off first.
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

// The size test keeps the root: "out//" becomes "out", but "//" becomes "/" and not an empty path.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The root already ends in a slash; without this case the result would begin with two.
std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// realpath allocates its result when given no buffer, so it is freed here. On failure `out` is
// unchanged and errno still holds the reason for the caller's message.
bool RealPath(const std::string& path, std::string& out) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    out = real;
    std::free(real);
    return true;
}

// "folder/name" → "folder/.name.kivo-XXXXXX", the name cut short where the
// whole would not fit a folder entry (any name the output may take fits)
std::string HiddenBeside(const std::string& path) {
    constexpr std::string_view kSuffix = ".kivo-XXXXXX";
    // With a NAME_MAX of 255 and the 12 characters of the suffix, 242 are left for the name: the
    // dot, 242 and 12 make 255 again.
    constexpr std::size_t kLongestName = NAME_MAX - kSuffix.size() - 1;
    std::string name = NameOf(path);
    if (name.size() > kLongestName) name.resize(kLongestName);
    return Joined(FolderOf(path), "." + name + std::string(kSuffix));
}

// The mask can be read only by setting it, so it is put back at once. It belongs to the whole
// process, hence nothing stands between the two calls.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// --- the temporaries that a terminating signal removes ----------------------
//
// A fixed table that the signal handler reads with nothing but system calls.
// The main thread enters a temporary while SignalsHeld keeps the signals
// away, and takes it out only once it is removed or named.

struct Temporary {
    char path[PATH_MAX];
    bool used;
    bool folder;
};

constexpr std::size_t kMostTemporaries = 8;
std::array<Temporary, kMostTemporaries> gTemporaries{};
// Set by the signal handler and read by ordinary code, which uses it to stop retrying an
// interrupted call.
std::atomic<bool> gStopping{false};
const char* gSignalMessage = nullptr;

// Removes a folder and the plain files in it, with system calls only, so
// that the signal handler can do it too.
void RemoveFolderNow(const char* path) {
    // threads may still be finishing a file in it: try again until it is gone
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // A folder that cannot be opened, such as one already gone, ends the attempts.
        const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        alignas(8) char entries[8192];
        for (;;) {
            // The system call is made directly because opendir and readdir may allocate memory,
            // which a signal handler must not do.
            const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
                unsigned short length = 0;
                // The length covers padding too: "frame-000001.png" needs 19 + 16 + 1 = 36 bytes,
                // and its record takes 40. Copying avoids reading a number through a char pointer.
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
                    ::unlinkat(fd, name, 0);
                at += length;
            }
        }
        ::close(fd);
        // rmdir fails while entries remain, whether a thread added one or the reading missed one,
        // and then the next attempt lists the folder again. ENOENT means that it is already gone.
        if (::rmdir(path) == 0 || errno == ENOENT) return;
    }
}

void RemoveAllTemporaries() {
    for (Temporary& temporary : gTemporaries) {
        if (!temporary.used) continue;
        if (temporary.folder) RemoveFolderNow(temporary.path);
        else ::unlink(temporary.path);
    }
}

// Takes the first free slot and returns its index, or -1 when all are in use or the path with its
// final zero does not fit. Callers hold the signals from before the temporary is created until
// this returns.
int Register(const std::string& path, bool folder) {
    for (std::size_t i = 0; i < gTemporaries.size(); ++i) {
        Temporary& temporary = gTemporaries[i];
        if (temporary.used || path.size() >= sizeof temporary.path) continue;
        std::memcpy(temporary.path, path.c_str(), path.size() + 1);
        temporary.folder = folder;
        // Set last, since RemoveAllTemporaries goes by this flag and then relies on the path and
        // the kind.
        temporary.used = true;
        return static_cast<int>(i);
    }
    return -1;
}

// Frees the slot for a later Register; a path that is not in the table changes nothing.
void Deregister(const std::string& path) {
    for (Temporary& temporary : gTemporaries)
        if (temporary.used && path == temporary.path) temporary.used = false;
}

// The signals whose default action ends the process.
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS};
constexpr std::array kAsyncSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE,
                                      SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF, SIGIO,
                                      SIGPWR,  SIGSTKFLT, SIGTRAP};

// The fault signals are left out: a fault that happens while its signal is blocked ends the
// process without running the handler.
sigset_t AsyncSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kAsyncSignals) sigaddset(&set, signal);
    // The C library fixes the real-time range at run time, so these signals cannot stand in the
    // constexpr array.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

// The actions found at installation, indexed by signal number; the handler puts a fault's earlier
// action back from here.
struct sigaction gPrevious[_NSIG];

bool IsFault(int signal) {
    for (int fault : kFaultSignals)
        if (fault == signal) return true;
    return false;
}

// write may take only part of the text, so the rest is offered again. An error drops what is left,
// as there is nowhere to report it.
void WriteAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t wrote = ::write(fd, text, left);
        if (wrote <= 0) return;
        text += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
}

// Removes the temporaries first, then ends in one of three ways: a real fault returns and is
// repeated under its earlier action, SIGINT exits with 130, and the others are raised again with
// their default action, so that the parent process sees which signal ended this one.
extern "C" void OnTerminatingSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    gStopping = true;
    RemoveAllTemporaries();
    // a fault of this process (not one sent to it) happens again on return,
    // and then meets the action it had before
    if (IsFault(signal) && info && info->si_code > 0) {
        // A positive si_code marks a signal raised by the kernel; one sent with kill has zero or
        // less, and returning from it would not make it happen again.
        sigaction(signal, &gPrevious[signal], nullptr);
        errno = savedErrno;
        return;
    }
    if (gSignalMessage && signal != SIGPIPE) {
        if (::isatty(2)) WriteAll(2, "\r\033[K");  // over a progress bar
        WriteAll(2, gSignalMessage);
    }
    // _exit skips exit handlers and the flushing of streams, which could deadlock if the signal
    // interrupted code that holds their locks.
    if (signal == SIGINT) ::_exit(130);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default action must be in place before the signal is unblocked; otherwise this handler
    // would be entered again. The raise below only leaves the signal pending, because it is
    // blocked while its handler runs.
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the signal, waiting, ends the process here
    ::_exit(128 + signal);
}

}  // namespace

// Reads errno as it stands, so it must come before any other call that could change it.
std::string SystemError() { return std::strerror(errno); }

bool Stopping() { return gStopping; }

// Only the pointer is stored, so the message must live as long as the process, as a string literal
// does. ExportOutputs::Open calls this before it creates its first temporary.
void RemoveTemporariesOnSignals(const char* message) {
    gSignalMessage = message;
    struct sigaction action {};
    action.sa_sigaction = OnTerminatingSignal;
    action.sa_flags = SA_SIGINFO;
    // Every signal handled here is blocked while the handler runs, so a second one cannot
    // interrupt the removal.
    action.sa_mask = AsyncSignalSet();
    for (int signal : kFaultSignals) sigaddset(&action.sa_mask, signal);
    auto install = [&](int signal) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0) return;
        // A signal that the process was started to ignore stays ignored, such as SIGHUP under
        // nohup. The flag is tested first because sa_handler has a meaning only without
        // SA_SIGINFO.
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
        // Saved before the handler is installed, so that a fault right afterwards already finds
        // the action to put back.
        gPrevious[signal] = previous;
        sigaction(signal, &action, nullptr);
    };
    for (int signal : kAsyncSignals) install(signal);
    for (int signal : kFaultSignals) install(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) install(signal);
}

// Changes the mask of the calling thread only and keeps the earlier one, so that scopes may nest:
// an inner one ends without unblocking what an outer one holds.
SignalsHeld::SignalsHeld() {
    const sigset_t set = AsyncSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

// Unlike SignalsHeld this is not undone: the signals stay blocked in the calling thread.
void BlockTerminatingSignals() {
    const sigset_t set = AsyncSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// --- where an output goes ---------------------------------------------------

bool ResolveOutput(const std::string& named, OutputTarget& target, std::string& error) {
    target = OutputTarget{};
    target.named = named;
    struct stat info {};
    // Only the bare "-" means standard output; a file of that name can be given as "./-".
    if (named == "-") {
        if (::fstat(1, &info) != 0) {
            error = "cannot write to standard output: " + SystemError();
            return false;
        }
        target.kind = OutputTarget::Kind::StandardOutput;
        target.path = "-";
        // The identity lets SameTarget notice that standard output was redirected into a file that
        // another option names.
        target.device = info.st_dev;
        target.inode = info.st_ino;
        target.terminal = ::isatty(1) == 1;
        return true;
    }
    // target.named keeps its slashes, which AtomicFile::Open needs to refuse "out.gif/".
    const std::string path = WithoutTrailingSlashes(named);
    if (::stat(path.c_str(), &info) == 0) {
        target.device = info.st_dev;
        target.inode = info.st_ino;
        target.mode = info.st_mode & 0777;
        target.owner = info.st_uid;
        target.group = info.st_gid;
        if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
            target.kind = S_ISREG(info.st_mode) ? OutputTarget::Kind::Regular : OutputTarget::Kind::Folder;
            // The real path is kept because a rename onto a link would replace the link and not
            // the file it leads to.
            if (!RealPath(path, target.path)) {
                error = "cannot write " + named + ": " + SystemError();
                return false;
            }
            return true;
        }
        target.kind = OutputTarget::Kind::Special;
        target.path = path;
        if (S_ISCHR(info.st_mode)) {
            // Opened only to ask whether it is a terminal: O_NONBLOCK keeps the opening from
            // waiting for the device, and O_NOCTTY keeps a terminal from becoming the controlling
            // one.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                target.terminal = ::isatty(fd) == 1;
                ::close(fd);
            }
        }
        return true;
    }
    // ENOENT also covers a link whose end does not exist, which the loop below follows; other
    // errors are final.
    if (errno != ENOENT) {
        error = "cannot write " + named + ": " + SystemError();
        return false;
    }
    // nothing there: follow the links to the name that will be created
    std::string at = path;
    // If out.gif links to pics/new.gif and that is missing, the first round sets `at` to
    // "pics/new.gif"; the second finds nothing there and leaves the loop with that name.
    for (int links = 0;; ++links) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0) {
            if (errno != ENOENT) {
                error = "cannot write " + named + ": " + SystemError();
                return false;
            }
            break;
        }
        // Something other than a link here appeared after stat found nothing, and is reported with
        // stat's ENOENT. A link after 40 followed ones counts as a circle and gives ELOOP.
        if (!S_ISLNK(link.st_mode) || links == kMostLinks) {
            errno = S_ISLNK(link.st_mode) ? ELOOP : ENOENT;
            error = "cannot write " + named + ": " + SystemError();
            return false;
        }
        // Some file systems report a size of 0 for a link, so PATH_MAX stands in for it.
        std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(at.c_str(), to.data(), to.size());
        if (length < 0) {
            error = "cannot write " + named + ": " + SystemError();
            return false;
        }
        to.resize(static_cast<std::size_t>(length));
        // A relative link is read from the folder that holds the link, not from the current one.
        at = WithoutTrailingSlashes(!to.empty() && to[0] == '/' ? to : Joined(FolderOf(at), to));
    }
    std::string folder;
    // The folder must exist already. Resolving it gives one spelling to a missing file, which
    // SameTarget can compare only by path.
    if (!RealPath(FolderOf(at), folder)) {
        error = "cannot write " + named + ": " + SystemError();
        return false;
    }
    target.kind = OutputTarget::Kind::Missing;
    target.path = Joined(folder, NameOf(at));
    return true;
}

// Existing targets are the same when device and inode agree, so hard links and differing paths are
// caught. Missing ones have no inode and are compared by path, and an existing one never equals a
// missing one.
bool SameTarget(const OutputTarget& a, const OutputTarget& b) {
    const bool aExists = a.kind != OutputTarget::Kind::Missing;
    const bool bExists = b.kind != OutputTarget::Kind::Missing;
    if (aExists != bExists) return false;
    if (aExists) return a.device == b.device && a.inode == b.inode;
    return a.path == b.path;
}

// --- one file -----------------------------------------------------------------

AtomicFile::~AtomicFile() { Abandon(); }

// Takes the error number as an argument because callers such as Close save it before later calls
// overwrite errno.
std::string AtomicFile::Describe(int errorNumber) const {
    const std::string where = target_.kind == OutputTarget::Kind::StandardOutput ? "to standard output"
                                                                                  : target_.named;
    return "cannot write " + where + ": " + std::strerror(errorNumber);
}

bool AtomicFile::Open(const std::string& named, std::string& error) {
    OutputTarget target;
    return ResolveOutput(named, target, error) && Open(target, error);
}

bool AtomicFile::Open(const OutputTarget& target, std::string& error) {
    target_ = target;
    // a name that ends in '/' names a folder: no file is written under it
    if (target.kind != OutputTarget::Kind::Folder && target.kind != OutputTarget::Kind::StandardOutput &&
        target.named.size() > 1 && target.named.back() == '/') {
        // The trailing slash asks for a folder: a missing name gives "is a directory", and an
        // existing file or device gives "not a directory".
        error = Describe(target.kind == OutputTarget::Kind::Missing ? EISDIR : ENOTDIR);
        return false;
    }
    int fd = -1;
    switch (target.kind) {
        case OutputTarget::Kind::Folder:
            error = "cannot write " + target.named + ": it is a folder";
            return false;
        case OutputTarget::Kind::StandardOutput:
            // A duplicate is used so that closing the stream leaves descriptor 1 open; it is
            // numbered 3 or higher, clear of the standard ones.
            fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
            direct_ = true;
            break;
        case OutputTarget::Kind::Special:
            // Opening a named pipe waits for a reader, and a signal may interrupt that. The
            // opening is retried unless the process is already stopping.
            do fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR && !gStopping);
            direct_ = true;
            break;
        case OutputTarget::Kind::Regular:
        case OutputTarget::Kind::Missing: {
            std::string pattern = HiddenBeside(target.path);
            // Held to the end of this block: a signal between creating the file and Register would
            // otherwise leave a file that the handler does not know of.
            SignalsHeld held;
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd >= 0) {
                // mkostemp has written the chosen name over the X's, so the pattern is now the
                // real path.
                temp_ = pattern;
                Register(temp_, false);
                // mkstemp makes the file private; a new file gets the usual
                // permissions, a replaced one keeps its own (a private file
                // stays private) and, where allowed, its owner
                if (target.kind == OutputTarget::Kind::Regular) {
                    if (::fchown(fd, target.owner, target.group) != 0) {
                        // not allowed: the file is the writer's, as a new one would be
                    }
                    ::fchmod(fd, target.mode);
                } else {
                    ::fchmod(fd, 0666 & ~CurrentUmask());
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
        // The message is made before close and unlink can change errno. No stream owns the
        // descriptor yet, so it is closed by hand.
        error = Describe(errno);
        ::close(fd);
        Abandon();
        return false;
    }
    static constexpr std::size_t kBufferBytes = 1 << 20;
    // Must come before the first write to the stream. The buffer holds 1 MiB, and the library
    // allocates it.
    std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
    return true;
}

// The stream's error mark stays set after a failed write, so one check now and then also finds
// failures of earlier writes that nobody tested.
bool AtomicFile::Failed(std::string& error) {
    if (!stream_ || !std::ferror(stream_)) return false;
    error = Describe(errno);
    return true;
}

bool AtomicFile::Close(std::string& error) {
    // Without a stream the answer is the earlier result: true after a successful Close, which lets
    // Commit call this again, and false if nothing was opened or it was abandoned.
    if (!stream_) return closed_;
    // Each error number is saved at once, since the next call may overwrite errno. The earliest
    // failure is the one reported: a write, then the flush, then the close.
    const int earlier = std::ferror(stream_) ? errno : 0;
    const bool flushed = std::fflush(stream_) == 0 && earlier == 0;
    const int flushError = earlier != 0 ? earlier : errno;
    const bool closed = std::fclose(stream_) == 0;
    const int closeError = errno;
    // fclose ends the stream even when it fails, so the pointer must not be used again.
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
    // Standard output and special files were written directly and have no temporary to rename.
    if (temp_.empty()) return true;
    // The rename replaces an existing file in one step, so a reader finds the old content or the
    // new, not a mixture.
    if (std::rename(temp_.c_str(), target_.path.c_str()) != 0) {
        error = Describe(errno);
        Abandon();
        return false;
    }
    Deregister(temp_);
    temp_.clear();
    return true;
}

// Closes, then unlinks, then leaves the table, so that a signal between the steps still finds the
// file listed. Clearing the members lets the destructor call this again without effect.
void AtomicFile::Abandon() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    closed_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        Deregister(temp_);
        temp_.clear();
    }
}

// --- a folder of files ----------------------------------------------------------

AtomicDirectory::~AtomicDirectory() { Abandon(); }

bool AtomicDirectory::Open(const std::string& named, std::string& error) {
    OutputTarget target;
    return ResolveOutput(named, target, error) && Open(target, error);
}

bool AtomicDirectory::Open(const OutputTarget& target, std::string& error) {
    target_ = target;
    if (target.kind != OutputTarget::Kind::Folder && target.kind != OutputTarget::Kind::Missing) {
        error = "cannot write PNG frames into " + target.named + ": it is not a folder";
        return false;
    }
    into_ = target.kind == OutputTarget::Kind::Folder;
    // Both places are on the file system of the final name, which rename and renameat need. The
    // inner one also works where the parent folder cannot be written to.
    std::string pattern = into_ ? Joined(target.path, ".kivo-XXXXXX") : HiddenBeside(target.path);
    SignalsHeld held;
    if (!::mkdtemp(pattern.data())) {
        error = "cannot write PNG frames into " + target.named + ": " + SystemError();
        return false;
    }
    temp_ = pattern;
    Register(temp_, true);
    // mkdtemp makes a folder for its owner alone; a new output folder gets the usual permissions
    // instead, 0755 under a umask of 022.
    if (!into_) ::chmod(temp_.c_str(), 0777 & ~CurrentUmask());
    return true;
}

bool AtomicDirectory::PathFor(const std::string& name, std::string& path, std::string& error) const {
    // A new folder starts empty, so only an existing one can have a folder under the frame's name.
    // Asking now reports that before the frame is encoded and not at Commit.
    if (into_) {
        struct stat info {};
        if (::lstat(Joined(target_.path, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            error = "cannot write " + ShownName(name) + ": " + std::strerror(EISDIR);
            return false;
        }
    }
    path = temp_ + "/" + name;
    return true;
}

std::string AtomicDirectory::ShownName(const std::string& name) const {
    return Joined(WithoutTrailingSlashes(target_.named), name);
}

bool AtomicDirectory::Commit(std::string& error) {
    if (temp_.empty()) return false;
    if (!into_) {
        if (std::rename(temp_.c_str(), target_.path.c_str()) != 0) {
            error = "cannot write PNG frames into " + target_.named + ": " + SystemError();
            Abandon();
            return false;
        }
        Deregister(temp_);
        // With temp_ empty, the destructor's Abandon does not touch the folder under its new name.
        temp_.clear();
        return true;
    }
    // an existing folder keeps its other files; frames of the same name are replaced
    const int from = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int to = ::open(target_.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool moved = from >= 0 && to >= 0;
    if (!moved) error = "cannot write PNG frames into " + target_.named + ": " + SystemError();
    alignas(8) char entries[8192];
    // Entries may be missed while others are moved out of the folder being read, so it is read
    // again until a whole pass moves nothing.
    for (bool any = moved; any && moved;) {
        any = false;
        ::lseek(from, 0, SEEK_SET);
        for (long got; moved && (got = ::syscall(SYS_getdents64, from, entries, sizeof entries)) > 0;) {
            for (long at = 0; at < got;) {
                unsigned short length = 0;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                // Advanced before the dot entries are skipped, since `continue` would otherwise
                // stay on the same record forever; `name` still points into the current one.
                at += length;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                if (::renameat(from, name, to, name) != 0) {
                    error = "cannot write " + Joined(WithoutTrailingSlashes(target_.named), name) + ": " +
                            SystemError();
                    moved = false;
                    break;
                }
                any = true;
            }
        }
    }
    if (from >= 0) ::close(from);
    if (to >= 0) ::close(to);
    // On success this removes the emptied temporary folder, on failure the frames still in it as
    // well.
    Abandon();
    return moved;
}

void AtomicDirectory::Abandon() {
    if (temp_.empty()) return;
    RemoveFolderNow(temp_.c_str());
    Deregister(temp_);
    temp_.clear();
}

}  // namespace kivo::exporter

// --- the outputs of one export ------------------------------------------------

namespace kivo::exporter {

namespace {

std::string FrameFileName(std::uint32_t frame) {
    char name[32];
    // Frame 7 gives "frame-000007.png". Six digits are a minimum: the largest number has ten,
    // which makes 20 characters and fits the buffer.
    std::snprintf(name, sizeof name, "frame-%06u.png", frame);
    return name;
}

}  // namespace

ExportOutputs::ExportOutputs() = default;

// the encoders finish before the files they write into go
ExportOutputs::~ExportOutputs() {
    png_.reset();
    gif_.reset();
}

int ExportOutputs::Open(const ExportOptions& options, const std::string& fontPath, std::string& error) {
    struct Named {
        const std::string& name;
        const char* what;
        OutputTarget target;
    };
    // Filled in the order GIF, trace, PNG folder; outputs[0] and the index `at` below depend on
    // this order.
    std::vector<Named> outputs;
    if (!options.gifPath.empty()) outputs.push_back({options.gifPath, "-o", {}});
    if (!options.tracePath.empty()) outputs.push_back({options.tracePath, "--trace", {}});
    if (!options.pngDir.empty()) outputs.push_back({options.pngDir, "--png-dir", {}});
    for (Named& output : outputs)
        if (!ResolveOutput(output.name, output.target, error)) return 1;
    // Every pair is compared before anything is opened, so a refusal leaves the files untouched.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (SameTarget(outputs[i].target, outputs[j].target)) {
                error = std::string(outputs[i].what) + " " + outputs[i].name + " and " + outputs[j].what + " " +
                        outputs[j].name + " name the same file; the outputs need files of their own";
                return 2;
            }
    OutputTarget font;
    std::string unused;
    // A font path that does not resolve is no conflict, and its message is dropped.
    if (!fontPath.empty() && ResolveOutput(fontPath, font, unused) && font.kind != OutputTarget::Kind::Missing)
        for (const Named& output : outputs)
            if (SameTarget(output.target, font)) {
                error = std::string(output.what) + " " + output.name + " names the font " + fontPath +
                        "; the outputs need files of their own";
                return 2;
            }
    if (!options.gifPath.empty() && outputs[0].target.terminal) {
        error = "a GIF is not written to a terminal: name a file with -o, or send standard output elsewhere";
        return 2;
    }

    RemoveTemporariesOnSignals("kivo-export: interrupted; nothing written\n");
    std::size_t at = 0;
    if (!options.gifPath.empty()) {
        gif_ = std::make_unique<GifWriter>();
        const GifAspect aspect = options.windowAspect ? GifAspect::FourByThree : GifAspect::Square;
        // The file is opened first because the encoder needs its stream; `at` moves on to the next
        // output in the list.
        if (!gifFile_.Open(outputs[at++].target, error) || !gif_->Open(gifFile_.Stream(), options.scale, aspect, error))
            return 1;
    }
    hasTrace_ = !options.tracePath.empty();
    if (hasTrace_ && !trace_.Open(outputs[at++].target, error)) return 1;
    if (!options.pngDir.empty()) {
        if (!pngDir_.Open(outputs[at++].target, error)) return 1;
        png_ = std::make_unique<PngFrameWriter>();
    }
    return 0;
}

bool ExportOutputs::AddPicture(const FrameBuffer& picture, std::int64_t time, std::uint32_t frame) {
    // The first failure is final: later pictures are refused, and error_ keeps the original
    // reason.
    if (failed_) return false;
    anyPicture_ = true;
    if (gif_ && !gif_->Add(picture, time, error_)) failed_ = true;
    if (!failed_ && png_) {
        const std::string name = FrameFileName(frame);
        std::string path;
        // PathFor gives the temporary path to write to and ShownName the final one for messages,
        // so the user does not see the hidden folder's name.
        if (!pngDir_.PathFor(name, path, error_) || !png_->Add(path, pngDir_.ShownName(name), picture, error_))
            failed_ = true;
    }
    return !failed_;
}

bool ExportOutputs::Healthy(std::string& error) {
    // Writes made directly to the trace stream are not checked one by one; their failures come to
    // light here.
    if (!failed_ && (gifFile_.Failed(error_) || trace_.Failed(error_))) failed_ = true;
    if (failed_) error = error_;
    return !failed_;
}

bool ExportOutputs::Finish(std::int64_t endTime, std::string& error) {
    if (!Healthy(error)) return false;
    // everything complete and closed first: only then does any output get its name
    const bool written = (!gif_ || (gif_->Finish(endTime, error) && gifFile_.Close(error))) &&
                         (!png_ || png_->Finish(error)) && (!hasTrace_ || trace_.Close(error));
    // Nothing has been renamed yet, so the destructors remove every temporary.
    if (!written) return false;
    // From here on a signal waits, and is dropped at the exit: the outputs are
    // either all named or removed, and what the exit says is the truth.
    BlockTerminatingSignals();
    // the folder first: its moves are the ones that can meet a surprise
    if (png_ && !pngDir_.Commit(error)) return false;
    // The files are already closed, so these commits only have to rename them.
    if (hasTrace_ && !trace_.Commit(error)) return false;
    return !gif_ || gifFile_.Commit(error);
}

}  // namespace kivo::exporter
