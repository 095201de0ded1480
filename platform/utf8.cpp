/*
 * Converts between UTF-8 bytes and code points, one character at a time. The lead byte fixes the
 * length, the bytes after it are checked in order, and only a complete sequence is put together
 * into a value. Counting steps through the text by the lengths the decoder reports.
 */
#include "platform/utf8.hpp"

namespace kivo {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the character that `lead` starts; 0 when it starts none.
std::size_t LengthOf(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of characters below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The second byte's range is narrower after some leads: this is what rules out
// overlong forms, surrogates and values beyond U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return IsContinuation(second);
    }
}

}  // namespace

Utf8Step DecodeUtf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = LengthOf(lead);
    if (length == 1) return {Utf8Step::Kind::Character, lead, 1};
    if (length == 0) return {};
    std::size_t good = 1;
    while (good < length && good < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[good]);
        // The default result has length 1, so a caller steps over the lead alone and the byte that
        // did not fit is decoded afresh.
        if (good == 1 ? !SecondByteFits(lead, next) : !IsContinuation(next)) return {};
        ++good;
    }
    if (good < length) return {Utf8Step::Kind::Incomplete, 0, good};
    // The mask strips the length bits from the lead, then each later byte adds six bits: C3 A5
    // gives 3, then 3 * 64 + 0x25 = 0xE5.
    char32_t value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
    return {Utf8Step::Kind::Character, value, length};
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

std::size_t Utf8Characters(std::string_view bytes) {
    std::size_t count = 0;
    // Every step has a length of at least 1, so the loop ends; a cut-off character at the end,
    // such as E2 82, counts once.
    for (std::size_t at = 0; at < bytes.size(); ++count) at += DecodeUtf8(bytes.substr(at)).length;
    return count;
}

}  // namespace kivo
