// Where kivo-export's outputs go: devices, FIFOs and standard output written
// directly, symbolic links followed, one file under two names refused,
// nothing left behind by a failed export or by any terminating signal, and
// PNG frames into folders on their own file system or in a read-only parent.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>

#include "support/export_rig.hpp"

namespace kivo::test {
namespace {

using OutputsTest = ExportRig;

bool IsKind(const std::string& path, mode_t kind) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// Everything written into a FIFO, read on a thread of its own; gives up
// after ten seconds without a writer or without an end.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : thread_([this, path] { Read(path); }) {}
    ~FifoReader() {
        if (thread_.joinable()) thread_.join();
    }
    std::string Take() {
        thread_.join();
        return bytes_;
    }

private:
    void Read(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            char chunk[65536];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0) bytes_.append(chunk, static_cast<std::size_t>(got));
            else if (got == 0) break;  // the writer has closed it
        }
        ::close(fd);
    }
    std::string bytes_;
    std::thread thread_;
};

// A FIFO given as an output is written into, not replaced; so is standard
// output, as "-" or through a link to it, and a device.
TEST_F(OutputsTest, ExistingSpecialFilesAndStandardOutputAreWrittenDirectly) {
    const std::vector<std::string> base = {"531", "--frames", "40", "--font", fontPath};
    auto with = [&](std::vector<std::string> outputs) {
        std::vector<std::string> args = base;
        args.insert(args.end(), outputs.begin(), outputs.end());
        return args;
    };
    ASSERT_EQ(Export(with({"-o", "plain.gif", "--trace", "plain.csv"})).exitCode, 0);
    const std::string gif = ReadText(dir + "/plain.gif");
    const std::string csv = ReadText(dir + "/plain.csv");
    ASSERT_GT(gif.size(), 1000u);

    ASSERT_EQ(::mkfifo((dir + "/pipe.gif").c_str(), 0644), 0);
    {
        FifoReader reader(dir + "/pipe.gif");
        const Run run = Export(with({"-o", "pipe.gif"}));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(reader.Take() == gif) << "the FIFO got what the file got";
        EXPECT_TRUE(IsKind(dir + "/pipe.gif", S_IFIFO));
    }

    Run run = Export(with({"-o", "-"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out == gif);
    run = Export(with({"--trace", "-", "-o", "g.gif"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, csv);
    EXPECT_TRUE(ReadText(dir + "/g.gif") == gif);

    // /dev/stdout is such a link; the standard output of a run is a file here
    ASSERT_EQ(::symlink("/proc/self/fd/1", (dir + "/out").c_str()), 0);
    run = Export(with({"--trace", "out"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, csv);
    EXPECT_TRUE(IsKind(dir + "/out", S_IFLNK));

    // a null device of our own (making one needs the right to, as root has)
    if (::mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        run = Export(with({"--trace", "null", "-o", "null2.gif"}));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(IsKind(dir + "/null", S_IFCHR)) << "the device is still a device";
    }
}

// Every write error on a direct output is reported: a full device of our own
// (which only root may make) gives "No space left on device".
TEST_F(OutputsTest, AFullDeviceIsAnError) {
    if (::mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device needs root";
    const int probe = ::open((dir + "/full").c_str(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "devices cannot be opened on this file system";
    ::close(probe);
    for (const std::vector<std::string>& outputs :
         std::vector<std::vector<std::string>>{{"-o", "full"}, {"--trace", "full"}, {"-o", "a.gif", "--trace", "full"}}) {
        std::vector<std::string> args = {"531", "--frames", "5", "--font", fontPath};
        args.insert(args.end(), outputs.begin(), outputs.end());
        const Run run = Export(args);
        SCOPED_TRACE(outputs.back());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "kivo-export: cannot write full: No space left on device\n");
        EXPECT_TRUE(IsKind(dir + "/full", S_IFCHR));
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"full"});
    }
}

// A GIF is not written to a terminal, neither as "-" nor by the terminal's name.
TEST_F(OutputsTest, AGifIsNotWrittenToATerminal) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal";
    char name[256] = {};
    ASSERT_EQ(::ttyname_r(slave, name, sizeof name), 0);
    const std::string command = "cd " + ShellQuoted(dir) + " && " + ShellQuoted(ExportBinary()) +
                                " 531 --frames 5 --font " + ShellQuoted(fontPath) + " -o - >&" +
                                std::to_string(slave) + " 2>" + ShellQuoted(root + "/stderr");
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(ReadText(root + "/stderr").find("not written to a terminal"), std::string::npos);
    const Run run = Export({"531", "--frames", "5", "--font", fontPath, "-o", name});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("not written to a terminal"), std::string::npos) << run.err;
    EXPECT_TRUE(IsKind(name, S_IFCHR));
    ::close(slave);
    ::close(master);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});
}

// A symbolic link is followed: its target is replaced (or made) in its own
// folder, and the link stays.
TEST_F(OutputsTest, LinksAreFollowed) {
    ASSERT_EQ(::mkdir((dir + "/real").c_str(), 0755), 0);
    std::ofstream(dir + "/real/old.gif") << "old";
    ASSERT_EQ(::symlink("real/old.gif", (dir + "/a.gif").c_str()), 0);
    ASSERT_EQ(::symlink("real/new.csv", (dir + "/t.csv").c_str()), 0);  // dangling
    ASSERT_EQ(::symlink("real/frames", (dir + "/frames").c_str()), 0);  // dangling
    const Run run = Export({"531", "--frames", "12", "-o", "a.gif", "--trace", "t.csv", "--png-dir", "frames",
                            "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsKind(dir + "/a.gif", S_IFLNK));
    EXPECT_TRUE(IsKind(dir + "/t.csv", S_IFLNK));
    EXPECT_EQ(ReadText(dir + "/real/old.gif").substr(0, 6), "GIF89a");
    EXPECT_EQ(ReadText(dir + "/real/new.csv").substr(0, 6), "frame,");
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.gif", "frames", "real", "t.csv"}));
    EXPECT_EQ(Listing(dir + "/real"), (std::vector<std::string>{"frames", "new.csv", "old.gif"}));
    EXPECT_EQ(Listing(dir + "/real/frames").size(), 6u);
}

// One file under two names is refused before anything is written: exit 2.
TEST_F(OutputsTest, OneFileUnderTwoNamesIsRefused) {
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
    std::ofstream(dir + "/old.gif") << "old";
    ASSERT_EQ(::link((dir + "/old.gif").c_str(), (dir + "/hard.csv").c_str()), 0);
    ASSERT_EQ(::symlink("old.gif", (dir + "/soft").c_str()), 0);
    ASSERT_EQ(::symlink("sub/new", (dir + "/dangling").c_str()), 0);
    const std::vector<std::string> before = Listing(dir);
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "a.gif", "--trace", "./a.gif"},
        {"-o", "a.gif", "--trace", "sub/../a.gif"},
        {"-o", "a.gif", "--trace", dir + "/a.gif"},
        {"-o", "old.gif", "--trace", "soft"},
        {"-o", "old.gif", "--trace", "hard.csv"},
        {"--trace", "sub/new", "--png-dir", "dangling"},
        {"--trace", "x", "--png-dir", "./x/"},
        {"-o", "-", "--trace", "-"},
        {"-o", "-", "--trace", "/proc/self/fd/1"},
    };
    for (const std::vector<std::string>& outputs : cases) {
        std::vector<std::string> args = {"531", "--frames", "5", "--font", fontPath};
        args.insert(args.end(), outputs.begin(), outputs.end());
        const Run run = Export(args);
        SCOPED_TRACE(outputs[1] + " " + outputs[3]);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("name the same file"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Listing(dir), before);
        EXPECT_EQ(ReadText(dir + "/old.gif"), "old");
    }
}

TEST_F(OutputsTest, AnOutputNamingTheFontIsRefused) {
    const std::string font = dir + "/font.dat";
    {
        std::ofstream copy(font, std::ios::binary);
        copy << ReadText(fontPath);
    }
    ASSERT_EQ(::symlink("font.dat", (dir + "/alias").c_str()), 0);
    ASSERT_EQ(::symlink("font.dat", (dir + "/alias.gif").c_str()), 0);
    const std::string original = ReadText(font);
    const std::vector<std::vector<std::string>> cases = {
        {"--trace", "font.dat"}, {"--trace", "alias"}, {"-o", "alias.gif"}, {"--trace", font},
    };
    for (const std::vector<std::string>& output : cases) {
        std::vector<std::string> args = {"531", "--frames", "5", "--font", "font.dat"};
        args.insert(args.end(), output.begin(), output.end());
        const Run run = Export(args);
        SCOPED_TRACE(output[0] + " " + output[1]);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("names the font"), std::string::npos) << run.err;
        EXPECT_EQ(ReadText(font), original);
    }
}

// A frame that cannot take its name (a folder is in its way) fails the
// export before any output is named: nothing is left, in the folder or beside.
TEST_F(OutputsTest, AFailedExportLeavesNothing) {
    ASSERT_EQ(::mkdir((dir + "/pd").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/pd/frame-000006.png").c_str(), 0755), 0);
    const Run run = Export({"531", "-o", "g.gif", "--trace", "g.csv", "--png-dir", "pd", "--frames", "10", "--font",
                            fontPath});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "kivo-export: cannot write pd/frame-000006.png: Is a directory\n");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"pd"});
    EXPECT_EQ(Listing(dir + "/pd"), std::vector<std::string>{"frame-000006.png"});
    EXPECT_EQ(Listing(dir + "/pd/frame-000006.png"), std::vector<std::string>{});
}

// Names as long as a folder entry can be (255 bytes), new or replaced: the
// temporaries beside them are named so that they fit too.
TEST_F(OutputsTest, TheLongestNamesAreWritten) {
    const auto named = [](char letter, std::size_t length, const std::string& ending) {
        return std::string(length - ending.size(), letter) + ending;
    };
    const std::string gif = named('g', NAME_MAX, ".gif");
    const std::string trace = named('t', NAME_MAX, ".csv");
    const std::string frames = named('p', NAME_MAX, "");
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing" : "new");
        if (existing) {
            std::ofstream(dir + "/" + gif) << "old";
            std::ofstream(dir + "/" + trace) << "old";
        }
        const Run run = Export({"531", "--frames", "6", "-o", gif, "--trace", trace, "--png-dir", frames, "--font",
                                fontPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{gif, frames, trace}));
        EXPECT_EQ(ReadText(dir + "/" + gif).substr(0, 6), "GIF89a");
        EXPECT_EQ(ReadText(dir + "/" + trace).substr(0, 6), "frame,");
        EXPECT_EQ(Listing(dir + "/" + frames).size(), 3u);
        RemoveTree(dir + "/" + frames);
    }
}

// A replaced file keeps its permissions (a private one stays private) and,
// where the export may give it, its owner; a new file gets the usual ones.
TEST_F(OutputsTest, AReplacedFileKeepsItsPermissionsAndOwner) {
    const auto modeOf = [](const std::string& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info;
    };
    const bool root = ::geteuid() == 0;
    const mode_t mask = ::umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0444}, mode_t{0664}}) {
        SCOPED_TRACE(std::to_string(mode));
        for (const char* name : {"a.gif", "t.csv"}) {
            std::ofstream(dir + "/" + name) << "old";
            ASSERT_EQ(::chmod((dir + "/" + name).c_str(), mode), 0);
            if (root) {
                ASSERT_EQ(::chown((dir + "/" + name).c_str(), 4321, 4322), 0);
            }
        }
        const Run run = Export({"531", "--frames", "5", "-o", "a.gif", "--trace", "t.csv", "--font", fontPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* name : {"a.gif", "t.csv"}) {
            const struct stat info = modeOf(dir + "/" + name);
            EXPECT_EQ(info.st_mode & 07777, mode) << name;
            if (root) {
                EXPECT_EQ(info.st_uid, 4321u) << name;
                EXPECT_EQ(info.st_gid, 4322u) << name;
            }
            EXPECT_NE(ReadText(dir + "/" + name), "old");
            ::unlink((dir + "/" + name).c_str());
        }
    }
    const Run run = Export({"531", "--frames", "5", "-o", "new.gif", "--font", fontPath});
    ::umask(mask);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(modeOf(dir + "/new.gif").st_mode & 07777, mode_t{0644});
    EXPECT_EQ(modeOf(dir + "/new.gif").st_uid, ::geteuid());
}

// A name that ends in '/' names a folder: a GIF or a trace is not written
// under it, whether or not a file of that name is there (as the system
// refuses such a name for a file), and nothing is left.
TEST_F(OutputsTest, ANameEndingInASlashIsNoFile) {
    std::ofstream(dir + "/old.csv") << "old";
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "a.gif/", "cannot write a.gif/: Is a directory"},
        {"--trace", "t.csv/", "cannot write t.csv/: Is a directory"},
        {"--trace", "old.csv/", "cannot write old.csv/: Not a directory"},
        {"--trace", "old.csv//", "cannot write old.csv//: Not a directory"},
    };
    for (const std::vector<std::string>& c : cases) {
        SCOPED_TRACE(c[1]);
        const Run run = Export({"531", "--frames", "5", c[0], c[1], "--png-dir", "pd", "--font", fontPath});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "kivo-export: " + c[2] + "\n");
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"old.csv"});
        EXPECT_EQ(ReadText(dir + "/old.csv"), "old");
    }
    // a folder's name may end in '/'
    const Run run = Export({"531", "--frames", "4", "--png-dir", "pd/", "--font", fontPath});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Listing(dir + "/pd").size(), 2u);
}

// A shell script run where mounts are private to it (root only).
int InPrivateMounts(const std::string& dir, const std::string& script, std::string& output) {
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) return -1;
    const std::string command = "cd " + ShellQuoted(dir) + " && unshare -m sh -euc " + ShellQuoted(script) + " >" +
                                ShellQuoted(dir + "/../script.out") + " 2>&1";
    const int status = std::system(command.c_str());
    output = ReadText(dir + "/../script.out");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PNG frames into an existing folder that is a file system of its own, and
// into a writable folder whose parent is read-only.
TEST_F(OutputsTest, PngFramesIntoAMountedFolderOrUnderAReadOnlyParent) {
    const std::string run = ShellQuoted(ExportBinary()) + " 531 --frames 10 --font " + ShellQuoted(fontPath);
    const std::string script =
        "mount --make-rprivate / && mkdir pd ro && mount -t tmpfs kivo pd\n"
        "if " + run + " -o g.gif --trace g.csv --png-dir pd; then echo ok; fi\n"
        "ls -A . pd\n"
        "mount -t tmpfs kivo ro && mkdir ro/pd && mount -t tmpfs kivo ro/pd && mount -o remount,ro ro\n"
        "cd ro/pd && if " + run + " --png-dir . && " + run + " --png-dir ../pd; then echo ok; fi\n"
        "ls -A . ..\n";
    std::string output;
    const int status = InPrivateMounts(dir, script, output);
    if (status < 0) {
        // without root: a read-only parent by its permissions
        ASSERT_EQ(::mkdir((dir + "/ro").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir + "/ro/pd").c_str(), 0755), 0);
        ASSERT_EQ(::chmod((dir + "/ro").c_str(), 0555), 0);
        const Run result = Export({"531", "--frames", "10", "--png-dir", "ro/pd", "--font", fontPath});
        ::chmod((dir + "/ro").c_str(), 0755);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Listing(dir + "/ro/pd").size(), 5u);
        return;
    }
    EXPECT_EQ(status, 0) << output;
    const std::string frames = "frame-000002.png\nframe-000004.png\nframe-000006.png\nframe-000008.png\n"
                               "frame-000010.png\n";
    EXPECT_EQ(output, "ok\n.:\ng.csv\ng.gif\npd\nro\n\npd:\n" + frames + "ok\n.:\n" + frames + "\n..:\npd\n");
}

// A file system that fills up: each output fails with the name it was given
// (never a temporary's) and the reason, exit 1, and nothing is left.
TEST_F(OutputsTest, AFullFileSystemFailsEachOutputByItsName) {
    const std::string run = ShellQuoted(ExportBinary()) + " 97531 --font " + ShellQuoted(fontPath);
    const std::string script =
        "mount --make-rprivate / && mkdir full && mount -t tmpfs -o size=64k kivo full && cd full\n"
        "for outputs in '-o a.gif --frames 3000' '--trace t.csv --frames 20000' '--png-dir pd --frames 3000' "
        "'--png-dir . --frames 3000'; do\n"
        "  code=0; " + run + " $outputs 2>../err || code=$?\n"
        "  sed 's/frame-[0-9]*[.]png/frame-N.png/' ../err; echo \"$code $(ls -A)\"\n"
        "done\n";
    std::string output;
    const int status = InPrivateMounts(dir, script, output);
    if (status < 0) GTEST_SKIP() << "a file system of its own needs root";
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output,
              "kivo-export: cannot write the GIF: No space left on device\n1 \n"
              "kivo-export: cannot write t.csv: No space left on device\n1 \n"
              "kivo-export: cannot write pd/frame-N.png: No space left on device\n1 \n"
              "kivo-export: cannot write ./frame-N.png: No space left on device\n1 \n");
}

// Every terminating signal removes the temporary outputs, then ends the
// export with that signal (Ctrl-C with its exit status 130, as everywhere).
TEST_F(OutputsTest, EveryTerminatingSignalLeavesNothing) {
    const rlimit noCore{0, 0};  // SIGQUIT and its kin dump no core into the folder
    rlimit saved{};
    ::getrlimit(RLIMIT_CORE, &saved);
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct Case {
        int signal;
        bool says;      // a broken pipe ends it silently
        bool existing;  // the frames go into a folder that exists
    };
    for (const Case& c : std::vector<Case>{{SIGQUIT, true, false}, {SIGTERM, true, false}, {SIGHUP, true, false},
                                           {SIGPIPE, false, false}, {SIGUSR1, true, false}, {SIGUSR2, true, false},
                                           {SIGXCPU, true, false}, {SIGALRM, true, false}, {SIGABRT, true, false},
                                           {SIGSEGV, true, false}, {SIGRTMIN + 2, true, false}, {SIGQUIT, true, true},
                                           {SIGINT, true, true}}) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.existing ? " into an existing folder" : ""));
        if (c.existing) {
            ASSERT_EQ(::mkdir((dir + "/outp").c_str(), 0755), 0);
            std::ofstream(dir + "/outp/notes.txt") << "mine";
        }
        const pid_t child = Start({"97531", "--seconds", "100000", "--png-dir", "outp", "-o", "out.gif", "--trace",
                                   "out.csv", "--font", fontPath});
        ASSERT_GT(child, 0);
        EXPECT_TRUE(FramesBeingWritten(c.existing ? dir + "/outp" : dir));
        ::kill(child, c.signal);
        const int status = Ended(child);
        if (c.signal == SIGINT) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        EXPECT_EQ(ReadText(root + "/stderr"), c.says ? "kivo-export: interrupted; nothing written\n" : "");
        if (c.existing) {
            EXPECT_EQ(Listing(dir), std::vector<std::string>{"outp"});
            EXPECT_EQ(Listing(dir + "/outp"), std::vector<std::string>{"notes.txt"});
            RemoveTree(dir + "/outp");
        }
        EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
    ::setrlimit(RLIMIT_CORE, &saved);
}

}  // namespace
}  // namespace kivo::test

namespace kivo::test {
namespace {

// Hidden names in a folder (temporaries of exports), sorted.
std::vector<std::string> Hidden(const std::string& folder) {
    std::vector<std::string> hidden;
    for (const std::string& name : Listing(folder))
        if (name[0] == '.') hidden.push_back(name);
    return hidden;
}

// Exports started together into the same outputs end as if they had run one
// after the other: each succeeds, and what is left is the complete set of
// one of them (the last to finish), the GIF, the trace and every frame of
// the same pattern, into a new folder as into one that exists.
TEST_F(OutputsTest, ExportsAtOnceIntoTheSameOutputsLeaveOneCompleteSet) {
    const std::vector<std::string> patterns = {"441", "531"};
    for (const std::string& pattern : patterns) {
        const Run run = Export({pattern, "--frames", "200", "-o", pattern + ".gif", "--trace", pattern + ".csv",
                                "--png-dir", pattern, "--font", fontPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "into an existing folder" : "into a new folder");
        ASSERT_EQ(::mkdir((dir + "/d").c_str(), 0755), 0);
        if (existing) {
            ASSERT_EQ(::mkdir((dir + "/d/p").c_str(), 0755), 0);
            std::ofstream(dir + "/d/p/notes.txt") << "mine";
        }
        constexpr int kExports = 8;
        std::string script = "cd " + ShellQuoted(dir) + "\n";
        for (int i = 0; i < kExports; ++i) {
            const std::string n = std::to_string(i);
            script += "{ " + ShellQuoted(ExportBinary()) + " " + patterns[i % 2] +
                      " --frames 200 -o d/a.gif --trace d/t.csv --png-dir d/p --font " + ShellQuoted(fontPath) +
                      " 2>" + ShellQuoted(root + "/err" + n) + "; echo $? >" + ShellQuoted(root + "/code" + n) +
                      "; } &\n";
        }
        script += "wait\n";
        ASSERT_EQ(std::system(("sh -c " + ShellQuoted(script)).c_str()), 0);
        for (int i = 0; i < kExports; ++i) {
            EXPECT_EQ(ReadText(root + "/code" + std::to_string(i)), "0\n") << ReadText(root + "/err" + std::to_string(i));
        }
        const std::string gif = ReadText(dir + "/d/a.gif");
        const std::string* winner = nullptr;
        for (const std::string& pattern : patterns)
            if (gif == ReadText(dir + "/" + pattern + ".gif")) winner = &pattern;
        ASSERT_NE(winner, nullptr) << "the GIF is that of one export";
        EXPECT_TRUE(ReadText(dir + "/d/t.csv") == ReadText(dir + "/" + *winner + ".csv")) << "the trace of " << *winner;
        std::vector<std::string> frames = Listing(dir + "/" + *winner);
        ASSERT_FALSE(frames.empty());
        for (const std::string& frame : frames)
            EXPECT_TRUE(ReadText(dir + "/d/p/" + frame) == ReadText(dir + "/" + *winner + "/" + frame))
                << frame << " is a frame of " << *winner;
        if (existing) frames.push_back("notes.txt");
        std::sort(frames.begin(), frames.end());
        EXPECT_EQ(Listing(dir + "/d/p"), frames);
        EXPECT_EQ(Listing(dir + "/d"), (std::vector<std::string>{"a.gif", "p", "t.csv"}));
        RemoveTree(dir + "/d");
    }
}

// An export killed outright (SIGKILL, which no handler sees) leaves its
// temporaries; the next export of the same outputs removes them, but never
// those of an export still running beside it.
TEST_F(OutputsTest, AKilledExportsTemporariesGoWithTheNextButALiveOnesStay) {
    ASSERT_EQ(::mkdir((dir + "/p").c_str(), 0755), 0);
    const std::vector<std::string> outputs = {"-o", "a.gif", "--trace", "t.csv", "--png-dir", "p", "--font", fontPath};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), outputs.begin(), outputs.end());
        return args;
    };
    const pid_t killed = Start(with({"97531", "--seconds", "100000"}));
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(FramesBeingWritten(dir + "/p"));
    const std::vector<std::string> killedHidden = Hidden(dir);
    const std::vector<std::string> killedFrames = Hidden(dir + "/p");
    ASSERT_EQ(killedHidden.size(), 2u);
    ASSERT_EQ(killedFrames.size(), 1u);
    const pid_t live = Start(with({"531", "--seconds", "100000"}));
    ASSERT_GT(live, 0);
    for (int i = 0; i < 1000 && Hidden(dir + "/p").size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(killed, SIGKILL);
    Ended(killed);
    std::vector<std::string> liveHidden;
    for (const std::string& name : Hidden(dir))
        if (std::find(killedHidden.begin(), killedHidden.end(), name) == killedHidden.end()) liveHidden.push_back(name);
    std::vector<std::string> liveFrames;
    for (const std::string& name : Hidden(dir + "/p"))
        if (name != killedFrames[0]) liveFrames.push_back(name);
    ASSERT_EQ(liveHidden.size(), 2u);
    ASSERT_EQ(liveFrames.size(), 1u);

    const Run run = Export(with({"441", "--frames", "20"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Hidden(dir), liveHidden) << "the killed export's are gone, the live one's stay";
    EXPECT_EQ(Hidden(dir + "/p"), liveFrames);
    EXPECT_GT(Listing(dir + "/p/" + liveFrames[0]).size(), 3u) << "the live export's frames are untouched";

    ::kill(live, SIGTERM);
    Ended(live);
    EXPECT_EQ(Hidden(dir), std::vector<std::string>{});
    EXPECT_EQ(Hidden(dir + "/p"), std::vector<std::string>{});
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.gif", "p", "t.csv"}));
}

// Files of one folder alike in another: every name of `expected` is in
// `folder` with the same bytes.
bool SameFiles(const std::string& folder, const std::string& expected, std::string& unlike) {
    for (const std::string& name : Listing(expected))
        if (ReadText(folder + "/" + name) != ReadText(expected + "/" + name)) {
            unlike = name;
            return false;
        }
    return true;
}

// Waits (a little at a time, for at most 20 s) until `path` exists.
bool Appears(const std::string& path) {
    for (int i = 0; i < 40000; ++i) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// Frames go into an existing folder one move at a time. An export killed
// outright among the moves leaves a journal of its commit, and the next
// export into that folder completes it before anything else: every frame,
// the GIF and the trace of the killed export, nothing hidden left. A
// terminating signal among the moves lets the commit end and then ends the
// export as that signal does.
TEST_F(OutputsTest, ACommitIntoAnExistingFolderCutShortIsCompletedByTheNextExport) {
    const std::vector<std::string> longer = {"--frames", "6000", "--font", fontPath};
    auto run = [&](const std::string& pattern, const std::string& to, std::vector<std::string> more) {
        std::vector<std::string> args = {pattern, "-o", to + ".gif", "--trace", to + ".csv", "--png-dir", to};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // what the export of 531 writes, to compare with
    ASSERT_EQ(Export(run("531", "ref", longer)).exitCode, 0);
    const std::string journal = dir + "/p/.kivo-commit";
    for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // the folder holds another pattern's set, and a file of the user's
        Run old = Export(run("441", "p", longer));
        ASSERT_EQ(old.exitCode, 0) << old.err;
        std::ofstream(dir + "/p/notes.txt") << "mine";
        const pid_t child = Start(run("531", "p", longer));
        ASSERT_GT(child, 0);
        ASSERT_TRUE(Appears(journal)) << "the commit's journal";
        ::kill(child, signal);
        const int status = Ended(child);
        std::string unlike;
        if (signal == SIGKILL) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            // the journal and what it names are left for the next export:
            // the GIF is still the old one, and frames wait in a hidden folder
            EXPECT_EQ(::access(journal.c_str(), F_OK), 0);
            EXPECT_FALSE(ReadText(dir + "/p.gif") == ReadText(dir + "/ref.gif") && Hidden(dir + "/p").size() == 1)
                << "the kill came among the moves";
            // one that writes only ten frames and a trace of its own completes the commit first
            const Run next = Export({"531", "--frames", "20", "--png-dir", "p", "--trace", "next.csv", "--font", fontPath});
            ASSERT_EQ(next.exitCode, 0) << next.err;
        } else {
            // the commit was let end, then the signal ended the export
            if (signal == SIGINT) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            }
            EXPECT_EQ(ReadText(root + "/stderr"), "kivo-export: interrupted; every output was written first\n");
        }
        EXPECT_TRUE(SameFiles(dir + "/p", dir + "/ref", unlike)) << unlike << " is not the frame of 531";
        EXPECT_TRUE(ReadText(dir + "/p.gif") == ReadText(dir + "/ref.gif")) << "the GIF of 531";
        EXPECT_TRUE(ReadText(dir + "/p.csv") == ReadText(dir + "/ref.csv")) << "the trace of 531";
        EXPECT_EQ(ReadText(dir + "/p/notes.txt"), "mine");
        EXPECT_EQ(Hidden(dir + "/p"), std::vector<std::string>{}) << "no journal, no hidden frames";
        EXPECT_EQ(Hidden(dir), std::vector<std::string>{});
        RemoveTree(dir + "/p");
        ::unlink((dir + "/p.gif").c_str());
        ::unlink((dir + "/p.csv").c_str());
        ::unlink((dir + "/next.csv").c_str());
    }
}

}  // namespace
}  // namespace kivo::test
