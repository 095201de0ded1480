// Output files of kivo-export, written under temporary names beside their
// targets and renamed at the end, so that a failed or interrupted export never
// leaves a partial file behind.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kivo::exporter {

// One file: written to a hidden temporary file in the same folder, renamed
// onto the target by Commit; removed by the destructor otherwise.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    bool Open(const std::string& target, std::string& error);
    std::FILE* Stream() const { return stream_; }
    // Flushes and closes; false with `error` set when any write failed.
    bool Close(std::string& error);
    // Closes if still open, then renames onto the target.
    bool Commit(std::string& error);
    void Abandon();

private:
    std::string target_;
    std::string temp_;
    std::FILE* stream_ = nullptr;
};

// A folder of files: written into a hidden temporary folder beside the
// target. Commit renames the folder onto the target, or, when the target
// folder already exists, moves the files into it.
class AtomicDirectory {
public:
    AtomicDirectory() = default;
    AtomicDirectory(const AtomicDirectory&) = delete;
    AtomicDirectory& operator=(const AtomicDirectory&) = delete;
    ~AtomicDirectory();

    bool Open(const std::string& target, std::string& error);
    // The path under which a file of this name is written now.
    std::string PathOf(const std::string& name) const { return temp_ + "/" + name; }
    void Added(const std::string& name) { names_.push_back(name); }
    bool Commit(std::string& error);
    void Abandon();

private:
    std::string target_;
    std::string temp_;
    std::vector<std::string> names_;
};

// The system's words for the latest error.
std::string SystemError();

}  // namespace kivo::exporter
