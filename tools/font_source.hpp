// The glyph font's text source and its encoding into font.dat.
//
// The source is read line by line:
//   # ...                  a comment (outside pictures)
//   colour <c> <index> ... picture character c stands for palette index
//                          0..255; any words after the index name the colour
//   glyph <code> [<char>]  a glyph for code 33..126, the character itself as a
//                          check; the next 16 lines are its 16 x 16 picture,
//                          16 characters each, top row first
// Blank lines outside pictures are ignored. Every code from 33 to 126 needs
// exactly one glyph; the blank (32), codes 127 to 255 and the 26 spare cells
// stay 0, as does every pixel mapped to index 0.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::font_source {

inline constexpr std::size_t kFontBytes = 64000;
inline constexpr int kGlyphSize = 16;
inline constexpr int kCellBytes = kGlyphSize * kGlyphSize;
inline constexpr int kFirstCode = 32;
inline constexpr int kFirstGlyph = 33;
inline constexpr int kLastGlyph = 126;

struct Encoded {
    std::vector<std::uint8_t> bytes;  // 64,000 bytes when error is empty
    std::string error;                // "<name>:<line>: <what is wrong>"
};

namespace detail {

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits at blanks and tabs.
inline std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

inline bool ParseNumber(std::string_view word, int low, int high, int& value) {
    if (word.empty() || word.size() > 3) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

inline std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char ch : s) {
        if (ch >= 32 && ch < 127) {
            out += static_cast<char>(ch);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

}  // namespace detail

// Turns the text of a font source into the 64,000 bytes of font.dat, or says
// what is wrong with it and where. name is the file name the messages show.
inline Encoded EncodeFontSource(std::string_view text, std::string_view name) {
    using detail::Printable;
    Encoded result;
    std::vector<std::uint8_t> bytes(kFontBytes, 0);
    std::array<int, 256> colourOf{};
    colourOf.fill(-1);
    std::array<int, 256> glyphLine{};  // where each code's glyph began, 0 if none

    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    auto fail = [&](std::size_t lineIndex, const std::string& what) {
        result.error = std::string(name) + ":" + std::to_string(lineIndex + 1) + ": " + what;
        return result;
    };

    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = detail::Trim(lines[n]);
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string_view> words = detail::Words(line);

        if (words[0] == "colour") {
            if (words.size() < 3 || words[1].size() != 1)
                return fail(n, "expected \"colour <character> <index> [<name>]\"");
            const unsigned char ch = static_cast<unsigned char>(words[1][0]);
            if (ch <= 32 || ch >= 127)
                return fail(n, "a picture character must be a visible ASCII character");
            int index = 0;
            if (!detail::ParseNumber(words[2], 0, 255, index))
                return fail(n, "palette index \"" + Printable(words[2]) + "\" is not a number from 0 to 255");
            if (colourOf[ch] >= 0)
                return fail(n, std::string("picture character '") + static_cast<char>(ch) + "' is already given a colour");
            colourOf[ch] = index;
            continue;
        }

        if (words[0] == "glyph") {
            int code = 0;
            if (words.size() < 2 || words.size() > 3)
                return fail(n, "expected \"glyph <code> [<character>]\"");
            if (!detail::ParseNumber(words[1], 0, 999, code) || code < kFirstGlyph || code > kLastGlyph)
                return fail(n, "glyph code \"" + Printable(words[1]) + "\" is not a number from 33 to 126");
            if (words.size() == 3 && (words[2].size() != 1 || static_cast<unsigned char>(words[2][0]) != code))
                return fail(n, "glyph " + std::to_string(code) + " is the character '" + static_cast<char>(code) +
                                   "', not \"" + Printable(words[2]) + "\"");
            if (glyphLine[static_cast<std::size_t>(code)] != 0)
                return fail(n, "glyph " + std::to_string(code) + " is already drawn at line " +
                                   std::to_string(glyphLine[static_cast<std::size_t>(code)]));
            glyphLine[static_cast<std::size_t>(code)] = static_cast<int>(n + 1);

            std::uint8_t* cell = bytes.data() + static_cast<std::size_t>(code - kFirstCode) * kCellBytes;
            for (int row = 0; row < kGlyphSize; ++row) {
                const std::size_t at = n + 1 + static_cast<std::size_t>(row);
                if (at >= lines.size())
                    return fail(at, "glyph " + std::to_string(code) + " ends after " + std::to_string(row) +
                                        " of its 16 rows");
                std::string_view picture = lines[at];
                if (!picture.empty() && picture.back() == '\r') picture.remove_suffix(1);
                if (picture.size() != kGlyphSize)
                    return fail(at, "row " + std::to_string(row + 1) + " of glyph " + std::to_string(code) + " has " +
                                        std::to_string(picture.size()) + " characters, not 16");
                for (int col = 0; col < kGlyphSize; ++col) {
                    const unsigned char ch = static_cast<unsigned char>(picture[static_cast<std::size_t>(col)]);
                    if (colourOf[ch] < 0)
                        return fail(at, "picture character '" + Printable(std::string_view(picture).substr(
                                                                    static_cast<std::size_t>(col), 1)) +
                                            "' in glyph " + std::to_string(code) + " has no colour");
                    cell[row * kGlyphSize + col] = static_cast<std::uint8_t>(colourOf[ch]);
                }
            }
            n += kGlyphSize;
            continue;
        }

        return fail(n, "unknown line \"" + Printable(line.substr(0, 40)) + "\"; expected colour or glyph");
    }

    for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
        if (glyphLine[static_cast<std::size_t>(code)] == 0) {
            result.error = std::string(name) + ": no glyph for code " + std::to_string(code) + " ('" +
                           static_cast<char>(code) + "')";
            return result;
        }
    }
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace kivo::font_source
