#include "hosts/web/web_keys.hpp"

#include <array>
#include <utility>

#include "hosts/common/key_buffer.hpp"

namespace kivo {

namespace {

struct NamedKey {
    std::string_view name;
    DecodedKey key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Enter", DecodedKey::Char(13)},
    NamedKey{"Backspace", DecodedKey::Char(8)},
    NamedKey{"Tab", DecodedKey::Char(9)},
    NamedKey{"Escape", DecodedKey::Char(27)},
    NamedKey{"Esc", DecodedKey::Char(27)},
    NamedKey{"ArrowUp", DecodedKey::Scan(scan::Up)},
    NamedKey{"ArrowDown", DecodedKey::Scan(scan::Down)},
    NamedKey{"ArrowLeft", DecodedKey::Scan(scan::Left)},
    NamedKey{"ArrowRight", DecodedKey::Scan(scan::Right)},
    NamedKey{"Home", DecodedKey::Scan(scan::Home)},
    NamedKey{"End", DecodedKey::Scan(scan::End)},
    NamedKey{"PageUp", DecodedKey::Scan(scan::PgUp)},
    NamedKey{"PageDown", DecodedKey::Scan(scan::PgDn)},
    NamedKey{"Insert", DecodedKey::Scan(scan::Ins)},
    NamedKey{"Delete", DecodedKey::Scan(scan::Del)},
};

// One UTF-8 character and nothing after it.
std::optional<char32_t> SingleCharacter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t ch = 0;
    if (lead < 0x80) {
        length = 1;
        ch = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        ch = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        ch = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        ch = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        ch = (ch << 6) | (next & 0x3F);
    }
    return ch;
}

}  // namespace

std::optional<DecodedKey> KeyFromPage(std::string_view key, PageKeyModifiers mods) {
    // AltGr arrives as Ctrl and Alt together, with the character it gives
    const bool altGr = mods.ctrl && mods.alt && !mods.meta;
    if ((mods.ctrl || mods.alt || mods.meta) && !altGr) return std::nullopt;
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == key) return altGr ? std::nullopt : std::optional<DecodedKey>(named.key);
    }
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && !altGr) {
        int n = 0;
        for (std::size_t i = 1; i < key.size(); ++i) {
            if (key[i] < '0' || key[i] > '9') return std::nullopt;
            n = n * 10 + (key[i] - '0');
        }
        if (n >= 1 && n <= 10) return DecodedKey::Scan(static_cast<std::uint8_t>(scan::F1 + n - 1));
        return std::nullopt;
    }
    const std::optional<char32_t> ch = SingleCharacter(key);
    // a control character is no key of its own here (the named keys give those)
    if (!ch || *ch < 32 || *ch == 127) return std::nullopt;
    const std::optional<std::uint8_t> code = UnicodeToCp437(*ch);
    if (!code) return std::nullopt;
    return DecodedKey::Char(*code);
}

}  // namespace kivo
