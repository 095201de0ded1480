// The command line of kivo-export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording/recording_session.hpp"

namespace kivo::exporter {

struct ExportOptions {
    std::string pattern;
    std::optional<std::string> balls;
    std::optional<std::string> left;
    std::optional<std::uint64_t> frames;
    std::optional<double> seconds;
    std::vector<ScriptedKey> keys;
    std::vector<std::uint8_t> startKey = {keycode::Enter};
    std::string gifPath;
    std::string pngDir;
    std::string tracePath;
    std::string ladderPath;  // --ladder FILE.svg, --causal FILE.svg: the diagrams
    std::string causalPath;
    std::string fontPath;
    Notation notation = Notation::Own;  // --notation standard: the jugglers' notation
    FigureChoice figure;                // --hands, --juggler
    int scale = 2;
    bool windowAspect = false;  // --aspect 4:3
    bool help = false;
    bool version = false;
};

extern const std::string_view kUsage;

// Fills `options`; false with one line in `error` for a bad command line.
bool ParseOptions(int argc, const char* const* argv, ExportOptions& options, std::string& error);

// A key as the keyboard gives it: a character, or a name (SPACE, ESC, ENTER,
// UP, ..., F10), the keys without a character as 0 and their scan code.
std::optional<std::vector<std::uint8_t>> KeyCodes(std::string_view key);

// "FRAME:KEY,FRAME:KEY,...", appended to `keys`.
bool ParseKeyList(std::string_view list, std::vector<ScriptedKey>& keys, std::string& error);

}  // namespace kivo::exporter
