// The pattern prompt's line and the pattern check driven by arbitrary input:
// the bytes up to the first 0xFF are a history file's text, the rest are keys
// into the line editor (a 0 and the byte after it a key without a character).
// Never a crash; the line stays within what the prompt takes, the cursor
// within the line; the check's verdict agrees with the plain modular test of
// the beats, and a named clash is two throws that really land together.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frontend/menu.hpp"
#include "hosts/common/line_editor.hpp"
#include "hosts/common/line_history.hpp"
#include "pattern/siteswap_check.hpp"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

int ThrowAt(const std::vector<int>& throws, int beat) {
    return throws[static_cast<std::size_t>((beat - 1) % static_cast<int>(throws.size()))];
}

void CheckVerdict(const std::string& line) {
    const std::string pattern = kivo::UpperPattern(line);
    const kivo::SiteswapCheck check = kivo::CheckSiteswap(pattern);
    if (check.rejection != kivo::ScanRejection::None) return;
    std::vector<int> throws;
    for (char ch : pattern) {
        if (ch >= '0' && ch <= '9') throws.push_back(ch - '0');
        if (ch == '.') throws.push_back(0);
    }
    Require(check.beats == static_cast<int>(throws.size()) && !throws.empty());
    Require(check.split.leftBalls + check.split.rightBalls == check.ballCount);
    if (pattern.find('+') != std::string::npos) {
        Require(check.verdict == kivo::SiteswapVerdict::CannotJudge);
        return;
    }
    const int period = check.beats;
    std::vector<bool> taken(static_cast<std::size_t>(period), false);
    bool distinct = true;
    for (int beat = 1; beat <= period; ++beat) {
        const auto at = static_cast<std::size_t>((beat + ThrowAt(throws, beat)) % period);
        distinct = distinct && !taken[at];
        taken[at] = true;
    }
    Require((check.verdict == kivo::SiteswapVerdict::Valid) == distinct);
    Require(check.clash.has_value() == !distinct);
    if (!check.clash) return;
    const kivo::BeatClash& clash = *check.clash;
    Require(clash.firstBeat >= 1 && clash.firstBeat < clash.secondBeat && clash.secondBeat <= clash.landingBeat);
    Require(clash.firstBeat + ThrowAt(throws, clash.firstBeat) == clash.landingBeat);
    if (clash.emptyBeat) {
        Require(ThrowAt(throws, clash.landingBeat) == 0 && clash.secondBeat == clash.landingBeat);
    } else {
        Require(clash.secondBeat + ThrowAt(throws, clash.secondBeat) == clash.landingBeat);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\xff');
    const std::vector<kivo::Cp437Text> history = kivo::ParseHistory(input.substr(0, split));
    Require(history.size() <= kivo::PatternHistory::kMostEntries);
    for (const kivo::Cp437Text& entry : history) {
        Require(!entry.empty() && entry.size() <= kivo::LineEditor::kLongestLine);
        // what is written reads back the same
        Require(kivo::ParseHistory(kivo::FormatHistory({entry})) == std::vector<kivo::Cp437Text>{entry});
    }
    auto editor = std::make_unique<kivo::LineEditor>(history, "");
    const std::string keys = split == std::string::npos ? std::string() : input.substr(split + 1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(keys[i]);
        kivo::LineEditor::Result result;
        if (code == 0 && i + 1 < keys.size()) result = editor->Scan(static_cast<std::uint8_t>(keys[++i]));
        else result = editor->Char(code);
        Require(editor->Line().size() <= kivo::LineEditor::kLongestLine);
        Require(editor->Cursor() <= editor->Line().size());
        if (result == kivo::LineEditor::Result::Done) {
            CheckVerdict(editor->Line());
            editor = std::make_unique<kivo::LineEditor>(history, "");
        }
    }
    CheckVerdict(editor->Line());
    return 0;
}
