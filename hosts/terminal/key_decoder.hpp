// The terminal's bytes turned into the program's keys. Pure: bytes in, keys
// out, no I/O.
//
// Keys: UTF-8 characters become their CP437 byte (a character that code page
// 437 has no byte for gives no key); a byte that starts no valid UTF-8
// sequence is taken as a CP437 byte itself, so plain CP437 input works too.
// Escape sequences of the usual xterm and VT kinds (CSI, SS3, the Linux
// console's F1-F5) become a PC scan code; a modifier parameter (CSI 1;5C) is
// ignored, the key stays the key. Enter (CR, LF, or CR LF as one) gives 13,
// Backspace (DEL or BS) gives 8, Ctrl-C is reported as an interrupt, NUL is
// dropped, every other byte below 128 is its own key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct DecodedKey {
    enum class Kind : std::uint8_t {
        Char,       // a key with a character: `code` is its CP437 byte
        Scan,       // a key without a character: `code` is its PC scan code
        Interrupt,  // Ctrl-C
        Pause,      // F12 or Pause, the host's own key (only with ReportPauseKeys)
    };
    Kind kind = Kind::Char;
    std::uint8_t code = 0;

    static constexpr DecodedKey Char(std::uint8_t c) { return {Kind::Char, c}; }
    static constexpr DecodedKey Scan(std::uint8_t c) { return {Kind::Scan, c}; }
    static constexpr DecodedKey Interrupt() { return {Kind::Interrupt, 3}; }
    static constexpr DecodedKey Pause() { return {Kind::Pause, 0}; }
    bool operator==(const DecodedKey&) const = default;
};

class KeyDecoder {
public:
    // A sequence that has not ended after this many bytes is dropped.
    static constexpr std::size_t kLongestSequence = 32;

    // Decodes bytes as they arrive; every complete key is appended to `out`.
    // A sequence split across calls is joined.
    void Feed(std::string_view bytes, std::vector<DecodedKey>& out);
    // True while the last bytes may still begin something longer: a lone ESC,
    // part of an escape sequence or of a UTF-8 character. The caller waits a
    // moment for more and otherwise calls Flush.
    bool Pending() const { return !held_.empty(); }
    // Nothing more came in time: a held ESC is the ESC key (ESC [ and ESC O
    // are ESC and the character), the rest of a cut-off escape sequence is
    // dropped, the bytes of a cut-off UTF-8 character are CP437 bytes.
    void Flush(std::vector<DecodedKey>& out);
    // F12 (CSI 24 ~, with or without modifiers) and Pause (CSI 57362 u, where
    // a terminal reports it) give Pause rather than nothing.
    void ReportPauseKeys(bool on) { reportPause_ = on; }

private:
    void Decode(bool final, std::vector<DecodedKey>& out);

    std::string held_;
    bool afterCr_ = false;  // an LF right after a CR belongs to the same Enter
    bool reportPause_ = false;
};

}  // namespace kivo
