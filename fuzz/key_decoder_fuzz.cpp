// The key decoder on any bytes, in any split into reads: never a crash, the
// same keys whatever the split, nothing held after the final flush, every
// Ctrl-C byte one interrupt, and only keys the program knows.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/common/line_reader.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "platform/cp437.hpp"

using kivo::DecodedKey;
using kivo::KeyDecoder;

namespace {

bool KnownScan(std::uint8_t code) {
    return (code >= 59 && code <= 68) || code == 71 || code == 72 || code == 73 || code == 75 || code == 77 ||
           (code >= 79 && code <= 83);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // the first byte chooses the split: reads of 1 to 8 bytes
    const std::size_t step = (data[0] & 7) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    KeyDecoder whole;
    std::vector<DecodedKey> wholeKeys;
    whole.Feed(bytes, wholeKeys);
    whole.Flush(wholeKeys);
    if (whole.Pending()) std::abort();

    KeyDecoder split;
    std::vector<DecodedKey> splitKeys;
    for (std::size_t at = 0; at < bytes.size(); at += step) split.Feed(bytes.substr(at, step), splitKeys);
    split.Flush(splitKeys);
    if (splitKeys != wholeKeys) std::abort();

    std::size_t interrupts = 0;
    for (const DecodedKey& key : wholeKeys) {
        if (key.kind == DecodedKey::Kind::Interrupt) ++interrupts;
        if (key.kind == DecodedKey::Kind::Char && key.code == 0) std::abort();  // 0 is only ever a scan prefix
        if (key.kind == DecodedKey::Kind::Scan && !KnownScan(key.code)) std::abort();
    }
    std::size_t ctrlC = 0;
    for (const char b : bytes) ctrlC += b == 3;
    if (interrupts != ctrlC) std::abort();
    if (wholeKeys.size() > bytes.size()) std::abort();

    // the CP437 text of the keys, written as UTF-8 and typed back, is the same
    std::string text;
    for (const DecodedKey& key : wholeKeys)
        if (key.kind == DecodedKey::Kind::Char && kivo::IsLineCharacter(key.code)) text.push_back(static_cast<char>(key.code));
    KeyDecoder again;
    std::vector<DecodedKey> back;
    again.Feed(kivo::Cp437ToUtf8(text), back);
    again.Flush(back);
    if (back.size() != text.size()) std::abort();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (back[i] != DecodedKey::Char(static_cast<std::uint8_t>(text[i]))) std::abort();
    return 0;
}
