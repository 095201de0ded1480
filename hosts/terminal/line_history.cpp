#include "hosts/terminal/line_history.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

// A history file is small; more than this is read only up to here.
constexpr std::size_t kMostBytes = 1 << 20;

// The file's text; nothing when it is missing (`missing` set) or cannot be
// read as a history.
std::optional<std::string> ReadWhole(const std::string& path, bool& missing) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    missing = fd < 0 && errno == ENOENT;
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);  // a folder, a pipe or a device is no history
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    while (text.size() < kMostBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Each missing folder of `path`'s parent, made private to the user.
void MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

// `text` in place of the file at `path`, all at once or not at all.
void ReplaceFile(const std::string& path, const std::string& text) {
    MakeParents(path);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

}  // namespace

std::optional<std::string> PatternHistory::DefaultPath(const std::function<const char*(const char*)>& env) {
    const char* state = env("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/kivo/history";
    const char* home = env("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/kivo/history";
    return std::nullopt;
}

std::vector<Cp437Text> ParseHistory(std::string_view text) {
    std::vector<Cp437Text> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        Cp437Text line;
        for (std::size_t at = 0; at < raw.size() && line.size() < kLongestLine;) {
            const Utf8Step step = DecodeUtf8(raw.substr(at));
            at += step.length;
            if (step.kind != Utf8Step::Kind::Character) continue;
            const std::optional<std::uint8_t> code = UnicodeToCp437(step.value);
            // only what could have been typed: no control codes
            if (code && *code >= 32 && *code != 127) line.push_back(static_cast<char>(*code));
        }
        if (!line.empty()) entries.push_back(std::move(line));
    }
    if (entries.size() > PatternHistory::kMostEntries) {
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(PatternHistory::kMostEntries));
    }
    return entries;
}

std::string FormatHistory(const std::vector<Cp437Text>& entries) {
    std::string text;
    for (const Cp437Text& entry : entries) {
        AppendCp437AsUtf8(text, entry);
        text += '\n';
    }
    return text;
}

PatternHistory::PatternHistory(std::optional<std::string> path) : path_(std::move(path)) {
    if (!path_) return;
    bool missing = false;
    if (const std::optional<std::string> text = ReadWhole(*path_, missing)) entries_ = ParseHistory(*text);
}

void PatternHistory::Add(const Cp437Text& line) {
    if (line.empty()) return;
    if (entries_.empty() || entries_.back() != line) {
        entries_.push_back(line);
        if (entries_.size() > kMostEntries) entries_.erase(entries_.begin());
    }
    if (!path_) return;
    // the file as other runs have left it, with this pattern at its end
    std::vector<Cp437Text> kept;
    bool missing = false;
    const std::optional<std::string> text = ReadWhole(*path_, missing);
    // a file that is there but cannot be read is left as it is
    if (!text && !missing) return;
    if (text) kept = ParseHistory(*text);
    if (!kept.empty() && kept.back() == line) return;
    kept.push_back(line);
    if (kept.size() > kMostEntries) kept.erase(kept.begin());
    ReplaceFile(*path_, FormatHistory(kept));
}

}  // namespace kivo
