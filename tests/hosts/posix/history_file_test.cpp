// The pattern history's file: where it lives, what is kept, the 500-line
// limit, the rename that writes it whole, and the silence when it fails.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/posix/history_file.hpp"

namespace kivo {
namespace {

class HistoryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/kivo-history-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        top_ = folder;
        path_ = top_ + "/state/kivo/history";
    }
    void TearDown() override { [[maybe_unused]] int rc = std::system(("rm -rf '" + top_ + "'").c_str()); }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        DIR* dir = opendir((top_ + "/state/kivo").c_str());
        if (!dir) return names;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        return names;
    }

    std::string top_;
    std::string path_;
};

TEST(HistoryPath, StateHomeOrTheHomeFolder) {
    const auto path = [](std::map<std::string, std::string> vars) {
        return HistoryFile::DefaultPath([&vars](const char* name) -> const char* {
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        });
    };
    EXPECT_EQ(path({{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}), "/s/kivo/history");
    EXPECT_EQ(path({{"HOME", "/h"}}), "/h/.local/state/kivo/history");
    // an empty or relative XDG_STATE_HOME is no state folder
    EXPECT_EQ(path({{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}), "/h/.local/state/kivo/history");
    EXPECT_EQ(path({{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}}), "/h/.local/state/kivo/history");
    EXPECT_EQ(path({}), std::nullopt);
    EXPECT_EQ(path({{"HOME", "relative"}}), std::nullopt);
}

TEST_F(HistoryFiles, KeptAcrossRunsInItsFolderMadeOnDemand) {
    {
        PatternHistory history(HistoryFile::At(path_));
        EXPECT_TRUE(history.Entries().empty());
        history.Add("531");
        history.Add("");     // empty lines are not kept
        history.Add("3\x86");  // CP437 a-ring
        history.Add("3\x86");  // nor a repeat of the latest
        history.Add("531");
        EXPECT_EQ(history.Entries(), (std::vector<Cp437Text>{"531", "3\x86", "531"}));
    }
    EXPECT_EQ(Read(), "531\n3\xc3\xa5\n531\n");  // UTF-8 in the file
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // only the history in its folder: no temporary file left behind
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"history"});
    PatternHistory next(HistoryFile::At(path_));
    EXPECT_EQ(next.Entries(), (std::vector<Cp437Text>{"531", "3\x86", "531"}));
}

TEST_F(HistoryFiles, TwoRunsAtOnceBothKeepTheirPatterns) {
    PatternHistory first(HistoryFile::At(path_));
    PatternHistory second(HistoryFile::At(path_));
    first.Add("3");
    second.Add("441");
    first.Add("97531");
    EXPECT_EQ(Read(), "3\n441\n97531\n");
    // each run walks its own patterns and those from before it started
    EXPECT_EQ(first.Entries(), (std::vector<Cp437Text>{"3", "97531"}));
}

TEST_F(HistoryFiles, AtMost500LinesTheNewestKept) {
    {
        PatternHistory history(HistoryFile::At(path_));
        for (int i = 1; i <= 503; ++i) history.Add(std::to_string(i));
        ASSERT_EQ(history.Entries().size(), 500u);
        EXPECT_EQ(history.Entries().front(), "4");
    }
    const std::string text = Read();
    EXPECT_EQ(text.substr(0, 2), "4\n");
    EXPECT_EQ(text.substr(text.size() - 4), "503\n");
    // a longer file written by someone else is read to its last 500
    std::string lines;
    for (int i = 0; i < 600; ++i) lines += std::to_string(i) + "\n";
    EXPECT_EQ(ParseHistory(lines).size(), 500u);
    EXPECT_EQ(ParseHistory(lines).front(), "100");
}

TEST_F(HistoryFiles, FailuresAreSilentAndLeaveFilesAlone) {
    // the history's place is a folder: nothing read, nothing written, no crash
    ASSERT_EQ(std::system(("mkdir -p '" + path_ + "'").c_str()), 0);
    {
        PatternHistory history(HistoryFile::At(path_));
        history.Add("531");
        EXPECT_EQ(history.Entries(), std::vector<Cp437Text>{"531"});  // still walked in this run
    }
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // no folder can be made where a file stands in the way
    const std::string blocked = top_ + "/file/kivo/history";
    ASSERT_EQ(std::system(("touch '" + top_ + "/file'").c_str()), 0);
    PatternHistory nowhere(HistoryFile::At(blocked));
    nowhere.Add("3");
    EXPECT_EQ(nowhere.Entries(), std::vector<Cp437Text>{"3"});
    // none at all: this run only
    PatternHistory none(HistoryFile::At(std::nullopt));
    none.Add("3");
    EXPECT_EQ(none.Entries(), std::vector<Cp437Text>{"3"});
}

TEST_F(HistoryFiles, AFileThatCannotBeReadIsNotReplaced) {
    // a pipe where the history should be: not waited on, not replaced
    ASSERT_EQ(std::system(("mkdir -p '" + top_ + "/state/kivo' && mkfifo '" + path_ + "'").c_str()), 0);
    PatternHistory history(HistoryFile::At(path_));
    history.Add("3");
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"history"});
}

TEST_F(HistoryFiles, AFileThatMayNotBeWrittenIsReadAndLeftAlone) {
    // a history made read-only by its owner is still walked, but never
    // replaced, whoever runs (root too, whom the permissions do not stop)
    ASSERT_EQ(std::system(("mkdir -p '" + top_ + "/state/kivo'").c_str()), 0);
    for (const mode_t mode : {0444, 0400}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(std::system(("rm -f '" + path_ + "'").c_str()), 0);
        std::ofstream(path_, std::ios::binary) << "441\n";
        ASSERT_EQ(chmod(path_.c_str(), mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(path_.c_str(), &before), 0);
        {
            PatternHistory history(HistoryFile::At(path_));
            history.Add("531");
            EXPECT_EQ(history.Entries(), (std::vector<Cp437Text>{"441", "531"}));
        }
        struct stat after {};
        ASSERT_EQ(stat(path_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_mode & 0777, mode);
        EXPECT_EQ(Read(), "441\n");
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"history"});
    }
}

TEST_F(HistoryFiles, RunsAtOnceKeepEveryonesPatterns) {
    // runs that press Enter together: each reads, changes and replaces the
    // file, and none may replace it with a text that misses another's pattern
    constexpr int kRuns = 8;
    constexpr int kEach = 25;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> runs;
    for (int run = 0; run < kRuns; ++run) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(go[1]);
            char byte;
            (void)!read(go[0], &byte, 1);  // all start at once
            PatternHistory history(HistoryFile::At(path_));
            for (int i = 0; i < kEach; ++i) history.Add(std::to_string(run) + "-" + std::to_string(i));
            _exit(0);
        }
        runs.push_back(pid);
    }
    close(go[0]);
    close(go[1]);  // the end of the pipe lets them all go
    for (const pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<Cp437Text> kept = ParseHistory(Read());
    const std::set<Cp437Text> all(kept.begin(), kept.end());
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(kRuns * kEach));
    for (int run = 0; run < kRuns; ++run)
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(all.count(std::to_string(run) + "-" + std::to_string(i))) << run << "-" << i;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"history"});
}

TEST_F(HistoryFiles, ALinkIsFollowedAndItsTargetReplacedInItsFolder) {
    // a history kept elsewhere (a folder of the user's own files) behind a link
    ASSERT_EQ(std::system(("mkdir -p '" + top_ + "/state/kivo' '" + top_ + "/own'").c_str()), 0);
    const struct {
        const char* to;        // what the link names
        const char* before;    // the target's text, nullptr where it is not there
        const char* after;
    } cases[] = {
        {"../../own/history", "441\n", "441\n531\n"},  // relative to the link's folder
        {"OWN/fresh", nullptr, "531\n"},               // a link to a file not there yet
    };
    for (const auto& c : cases) {
        std::string to = c.to;
        if (to.rfind("OWN/", 0) == 0) to = top_ + "/own/" + to.substr(4);
        const std::string target = to[0] == '/' ? to : top_ + "/own/history";
        ASSERT_EQ(std::system(("rm -f '" + path_ + "' '" + top_ + "/own/'*").c_str()), 0);
        ASSERT_EQ(symlink(to.c_str(), path_.c_str()), 0);
        if (c.before) std::ofstream(target, std::ios::binary) << c.before;
        {
            PatternHistory history(HistoryFile::At(path_));
            EXPECT_EQ(history.Entries().size(), c.before ? 1u : 0u) << c.to;
            history.Add("531");
        }
        struct stat info {};
        ASSERT_EQ(lstat(path_.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.to;
        std::ifstream in(target, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), c.after) << c.to;
        // nothing left beside the target
        EXPECT_EQ(std::system(("test $(ls -A '" + top_ + "/own' | wc -l) -eq 1").c_str()), 0) << c.to;
    }
}

TEST_F(HistoryFiles, AFileOverAMebibyteKeepsItsNewestLines) {
    // 300,000 lines of 7 bytes: twice what is read of a file
    ASSERT_EQ(std::system(("mkdir -p '" + top_ + "/state/kivo'").c_str()), 0);
    {
        std::ofstream out(path_, std::ios::binary);
        for (int i = 0; i < 300000; ++i) out << 100000 + i << '\n';
    }
    PatternHistory history(HistoryFile::At(path_));
    ASSERT_EQ(history.Entries().size(), 500u);
    EXPECT_EQ(history.Entries().front(), "399500");
    EXPECT_EQ(history.Entries().back(), "399999");
    history.Add("531");
    const std::vector<Cp437Text> kept = ParseHistory(Read());
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front(), "399501");
    EXPECT_EQ(kept.back(), "531");
}

}  // namespace
}  // namespace kivo
