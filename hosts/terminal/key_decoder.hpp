// The terminal's bytes turned into the program's keys. Pure: bytes in, keys
// out, no I/O.
//
// Keys: UTF-8 characters become their CP437 byte (a character that code page
// 437 has no byte for gives no key); a byte that starts no valid UTF-8
// sequence is taken as a CP437 byte itself, so plain CP437 input works too.
// Escape sequences of the usual xterm and VT kinds (CSI, SS3, the Linux
// console's F1-F5) become a PC scan code; a modifier parameter (CSI 1;5C) is
// ignored, the key stays the key. Every other sequence a terminal sends is
// swallowed whole by its standard grammar, however long: a CSI through its
// parameters, intermediates and final byte; an OSC up to BEL or ST; a DCS
// (and APC, PM, SOS) up to ST; an old-style (X10) mouse report with its three
// bytes. Enter (CR, LF, or CR LF as one) gives 13, Backspace (DEL or BS)
// gives 8, Ctrl-C is reported as an interrupt, NUL is dropped, every other
// byte below 128 is its own key.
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
    // A CSI that has not ended after this many bytes is no key: the rest of
    // it is swallowed as it comes, without being kept.
    static constexpr std::size_t kLongestSequence = 32;

    // Decodes bytes as they arrive; every complete key is appended to `out`.
    // A sequence split across calls is joined.
    void Feed(std::string_view bytes, std::vector<DecodedKey>& out);
    // True while the last bytes may still begin something longer: a lone ESC,
    // part of an escape sequence or of a UTF-8 character. The caller waits a
    // moment for more and otherwise calls Flush.
    bool Pending() const { return !held_.empty() || swallow_ == Swallow::CsiRest; }
    // Nothing more came in time: a held ESC is the ESC key (ESC [ and ESC O
    // are ESC and the character), the rest of a cut-off escape sequence is
    // dropped, the bytes of a cut-off UTF-8 character are CP437 bytes.
    void Flush(std::vector<DecodedKey>& out);
    // F12 (CSI 24 ~, with or without modifiers) and Pause (CSI 57362 u, where
    // a terminal reports it) give Pause rather than nothing.
    void ReportPauseKeys(bool on) { reportPause_ = on; }

private:
    // What the decoder is in the middle of, across reads, without keeping it.
    enum class Swallow : std::uint8_t {
        None,
        CsiRest,  // the rest of an overlong CSI, up to its final byte
        String,   // an OSC, DCS, APC, PM or SOS, up to its terminator
    };
    using Keys = std::vector<DecodedKey>;

    void Decode(bool final, Keys& out);
    // Each decodes what stands at the front of `rest` and returns how many
    // bytes it took; nothing when `rest` may be the start of something longer
    // and more bytes are to come (never with `final`).
    std::optional<std::size_t> Next(std::string_view rest, bool final, Keys& out);
    std::optional<std::size_t> Escape(std::string_view rest, bool final, Keys& out);
    std::optional<std::size_t> Csi(std::string_view rest, bool final, Keys& out);
    std::optional<std::size_t> Ss3(std::string_view rest, bool final, Keys& out);
    std::optional<std::size_t> LinuxFunctionKey(std::string_view rest, bool final, Keys& out);
    std::optional<std::size_t> X10Mouse(std::string_view rest, bool final);
    std::optional<std::size_t> ControlString(std::string_view rest, bool final);
    std::size_t CsiRest(std::string_view rest);
    std::size_t Byte(unsigned char b, bool afterCr, Keys& out);
    std::optional<std::size_t> Utf8Character(std::string_view rest, bool final, Keys& out);

    std::string held_;
    Swallow swallow_ = Swallow::None;
    bool afterCr_ = false;  // an LF right after a CR belongs to the same Enter
    bool reportPause_ = false;
};

}  // namespace kivo
