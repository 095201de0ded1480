/*
 * Turns command-line text into prompt lines by running it through the terminal's key decoder, so
 * an argument is filtered as typed keys are.
 */
#include "apps/kivo/scripted_answers.hpp"

#include <vector>

#include "hosts/common/line_reader.hpp"
#include "hosts/terminal/key_decoder.hpp"

namespace kivo {

Cp437Text TypedLine(std::string_view utf8) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    decoder.Feed(utf8, keys);
    decoder.Flush(keys);
    Cp437Text line;
    for (const DecodedKey& key : keys) {
        // Dropped keys are skipped before the length test, so they take no room in the line.
        if (key.kind != DecodedKey::Kind::Char || !IsLineCharacter(key.code)) continue;
        if (line.size() >= kLongestLine) break;
        line.push_back(static_cast<char>(key.code));
    }
    return line;
}

// An option that was not given leaves its line unset.
ScriptedLines LinesFromOptions(const KivoOptions& options) {
    ScriptedLines lines;
    if (options.pattern) lines.pattern = TypedLine(*options.pattern);
    if (options.balls) lines.balls = TypedLine(*options.balls);
    if (options.left) lines.left = TypedLine(*options.left);
    lines.start = options.start;
    return lines;
}

}  // namespace kivo
