// Running the built kivo-export in a scratch folder, and recording the same
// animation in-process on the recorder host to compare with what it wrote.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/program.hpp"
#include "apps/kivo-export/recording.hpp"
#include "support/fake_platform.hpp"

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
    RecorderPlatform recorder;
    Program program(recorder);
    Reference ref;
    EXPECT_TRUE(PrepareRecording(program, recorder, setup).empty());
    program.glyphFont = std::make_unique<GlyphFont>();
    std::copy(font.begin(), font.end(), program.glyphFont->begin());
    recorder.SetKeyScript(keys);
    recorder.onPresent = [&](const PresentedFrame& f) { ref.shown.push_back({f.frame, f.time, *f.picture}); };
    ref.frames = RecordAnimation(program, recorder, limit).frames;
    ref.tones = recorder.tones;
    ref.endClock = recorder.Clock();
    return ref;
}

}  // namespace kivo::test
