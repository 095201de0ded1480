// Running the built kivo-export in a scratch folder, and recording the same
// animation in-process on the recorder host to compare with what it wrote.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording/recording_session.hpp"
#include "sim/program.hpp"
#include "support/fake_platform.hpp"

extern "C" char** environ;

namespace kivo::test {

inline std::string ExportBinary() { return std::string(KIVO_BINARY_DIR) + "/kivo-export"; }

inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'') out += "'\\''";
        else out += ch;
    }
    return out + "'";
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names in a folder, without . and .., sorted.
inline std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void RemoveTree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        for (const std::string& name : Listing(path)) RemoveTree(path + "/" + name);
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// A scratch folder for one test, removed afterwards; the glyph font that the
// runs use is kept beside it, so that the folder itself starts empty.
class ExportRig : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(ExportBinary().c_str(), X_OK) != 0) GTEST_SKIP() << "kivo-export was not built";
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-export-test-XXXXXX";
        ASSERT_NE(::mkdtemp(base.data()), nullptr);
        root = base;
        dir = root + "/out";
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        fontPath = root + "/font.dat";
        font = DistinctColourFont();
        std::ofstream(fontPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    }
    void TearDown() override {
        if (!root.empty()) RemoveTree(root);
    }

    struct Run {
        int exitCode = -1;
        std::string err;
        std::string out;
    };

    // kivo-export with these arguments, run in `dir`.
    Run Export(const std::vector<std::string>& args) const {
        std::string command = "cd " + ShellQuoted(dir) + " && " + ShellQuoted(ExportBinary());
        for (const std::string& arg : args) command += " " + ShellQuoted(arg);
        command += " >" + ShellQuoted(root + "/stdout") + " 2>" + ShellQuoted(root + "/stderr") + " </dev/null";
        const int status = std::system(command.c_str());
        Run run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadText(root + "/stderr");
        run.out = ReadText(root + "/stdout");
        return run;
    }

    // kivo-export started with these arguments (run in `dir`, standard error
    // into root/stderr), not waited for.
    pid_t Start(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {ExportBinary()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (root + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (root + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        // every signal at its default and none blocked, whatever the test
        // runner inherited (a background shell ignores SIGINT and SIGQUIT)
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all_signals, none;
        sigfillset(&all_signals);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all_signals);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, all[0].c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? child : -1;
    }

    // The child's wait status, once it has ended; a child still running after
    // 30 seconds is killed and reported, so that a test fails rather than hangs.
    static int Ended(pid_t child) {
        int status = 0;
        for (int i = 0; i < 3000; ++i) {
            if (::waitpid(child, &status, WNOHANG) == child) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the export did not end; killed";
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return status;
    }

    // Waits until a hidden temporary folder in `folder` holds a few frames.
    static bool FramesBeingWritten(const std::string& folder) {
        for (int i = 0; i < 1000; ++i) {
            for (const std::string& name : Listing(folder))
                if (name[0] == '.' && name.find("kivo-") != std::string::npos &&
                    Listing(folder + "/" + name).size() > 3)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string root;
    std::string dir;
    std::string fontPath;
    std::vector<std::uint8_t> font;
};

// The same animation, recorded in-process: every presented picture with its
// time, the tones, and the clock at the end.
struct Reference {
    struct Shown {
        std::uint32_t frame;
        std::int64_t time;
        FrameBuffer picture;
    };
    std::vector<Shown> shown;
    std::vector<ToneEvent> tones;
    std::int64_t endClock = 0;
    std::uint32_t frames = 0;
};

inline Reference Record(const RecordingSetup& setup, const std::vector<ScriptedKey>& keys,
                        const RecordingLimit& limit, const std::vector<std::uint8_t>& font) {
    RecordingSession session;
    Reference ref;
    EXPECT_TRUE(session.Prepare(setup).empty());
    auto glyphs = std::make_unique<GlyphFont>();
    std::copy(font.begin(), font.end(), glyphs->begin());
    session.SetFont(std::move(glyphs));
    session.SetKeys(keys);
    session.onPresent = [&](const PresentedFrame& f) { ref.shown.push_back({f.frame, f.time, *f.picture}); };
    ref.frames = session.Record(limit).frames;
    ref.tones = session.Recorder().tones;
    ref.endClock = session.Recorder().Clock();
    return ref;
}

}  // namespace kivo::test
