// Hidden temporaries and the file that replaces another with them: a writer
// killed outright leaves its temporaries, and a later writer of the same
// output removes exactly those, never a live writer's, never its own, never
// anything else.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/posix/atomic_file.hpp"
#include "hosts/posix/temporary_files.hpp"

namespace kivo {
namespace {

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class Temporaries : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-temporaries-XXXXXX";
        ASSERT_NE(::mkdtemp(base.data()), nullptr);
        dir_ = base;
    }
    void TearDown() override {
        for (const pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }

    // A writer in a process of its own that makes a temporary of `pattern`
    // (a folder with a file in it, or a file) and waits; its path.
    std::string Writer(const std::string& pattern, bool folder) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            std::string path = pattern;
            bool made = false;
            if (folder) {
                made = MakeTemporaryFolder(path);
                if (made) std::ofstream(path + "/frame-000001.png") << "frame";
            } else {
                const int fd = MakeTemporaryFile(path);
                made = fd >= 0;
            }
            if (!made) path.clear();
            path += '\n';
            [[maybe_unused]] const ssize_t n = ::write(fds[1], path.data(), path.size());
            for (;;) ::pause();
        }
        ::close(fds[1]);
        std::string path;
        char ch = 0;
        while (::read(fds[0], &ch, 1) == 1 && ch != '\n') path += ch;
        ::close(fds[0]);
        children_.push_back(child);
        return path;
    }
    void KillOutright(std::size_t which) {
        ::kill(children_[which], SIGKILL);
        ::waitpid(children_[which], nullptr, 0);
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(which));
    }

    std::string dir_;
    std::vector<pid_t> children_;
};

TEST_F(Temporaries, OnlyThoseOfWritersKilledOutrightAreRemoved) {
    const std::string file = TemporaryBeside(dir_ + "/a.gif");
    const std::string inside = TemporaryInside(dir_);
    EXPECT_EQ(NameOf(file).rfind(".a.gif.kivo-", 0), 0u) << file;
    const std::string deadFile = Writer(file, false);
    const std::string deadFolder = Writer(inside, true);
    const std::string liveFile = Writer(file, false);
    ASSERT_FALSE(deadFile.empty() || deadFolder.empty() || liveFile.empty());
    KillOutright(0);
    KillOutright(0);
    std::string mine = file;
    const int fd = MakeTemporaryFile(mine);
    ASSERT_GE(fd, 0);
    // look-alikes that no writer of ours made
    const std::string other = dir_ + "/.b.gif" + NameOf(deadFile).substr(6);
    std::ofstream(other) << "not ours";
    std::ofstream(dir_ + "/" + NameOf(file).substr(0, NameOf(file).size() - 6) + "XYZ") << "too short";
    ASSERT_EQ(::symlink("/", (deadFile + "L").c_str()), 0);
    ASSERT_EQ(::symlink("/", (file.substr(0, file.size() - 6) + "linked").c_str()), 0);
    const std::vector<std::string> untouched = {NameOf(file.substr(0, file.size() - 6) + "XYZ"),
                                                NameOf(file.substr(0, file.size() - 6) + "linked"), NameOf(other),
                                                NameOf(deadFile) + "L"};

    RemoveStaleTemporaries(file);
    RemoveStaleTemporaries(inside);
    std::vector<std::string> expected = untouched;
    expected.push_back(NameOf(liveFile));
    expected.push_back(NameOf(mine));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(dir_), expected);

    // the live writer is killed too: now its temporary goes as well
    KillOutright(0);
    RemoveStaleTemporaries(file);
    const std::vector<std::string> after = Listing(dir_);
    EXPECT_EQ(std::count(after.begin(), after.end(), NameOf(liveFile)), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), NameOf(mine)), 1);
    RemoveTemporary(mine);
    ::close(fd);
}

// A file written for the history: private when new, on the disk before it
// takes its name, nothing left when it is given up; the temporary of a
// writer killed before it is removed on the way.
TEST_F(Temporaries, AnAtomicFileReplacesAllAtOnceOrLeavesNothing) {
    const std::string path = dir_ + "/history";
    const std::string dead = Writer(TemporaryBeside(path), false);
    KillOutright(0);
    {
        OutputTarget target;
        std::string error;
        ASSERT_TRUE(ResolveOutput(path, target, error)) << error;
        AtomicFile file;
        ASSERT_TRUE(file.Open(target, AtomicFile::Options{0600, true}, error)) << error;
        std::fputs("531\n", file.Stream());
        EXPECT_EQ(Listing(dir_).size(), 1u) << "the dead writer's temporary is gone, ours is there";
        ASSERT_TRUE(file.Commit(error)) << error;
    }
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"history"});
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.Open(path, error)) << error;
        std::fputs("97531\n", file.Stream());
    }  // given up
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"history"});
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "531");
}

}  // namespace
}  // namespace kivo
