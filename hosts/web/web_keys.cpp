/*
 * Turns a browser key name and its modifier flags into one PageKey, or into nothing when the
 * program takes no such key. KeyFromPage looks at the modifiers first, then at the table of names,
 * then at F1 to F10, and last at a single character that has a CP437 code. No state is kept
 * between calls, so the result depends on the arguments alone.
 */
#include "hosts/web/web_keys.hpp"

#include <array>

#include "hosts/common/key_buffer.hpp"
#include "hosts/common/line_reader.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

struct NamedKey {
    std::string_view name;
    PageKey key;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Enter", PageKey::Char(keycode::Enter)},
    NamedKey{"Backspace", PageKey::Char(keycode::Backspace)},
    NamedKey{"Tab", PageKey::Char(keycode::Tab)},
    NamedKey{"Escape", PageKey::Char(keycode::Esc)},
    NamedKey{"Esc", PageKey::Char(keycode::Esc)},
    NamedKey{"ArrowUp", PageKey::Scan(scan::Up)},
    NamedKey{"ArrowDown", PageKey::Scan(scan::Down)},
    NamedKey{"ArrowLeft", PageKey::Scan(scan::Left)},
    NamedKey{"ArrowRight", PageKey::Scan(scan::Right)},
    NamedKey{"Home", PageKey::Scan(scan::Home)},
    NamedKey{"End", PageKey::Scan(scan::End)},
    NamedKey{"PageUp", PageKey::Scan(scan::PgUp)},
    NamedKey{"PageDown", PageKey::Scan(scan::PgDn)},
    NamedKey{"Insert", PageKey::Scan(scan::Ins)},
    NamedKey{"Delete", PageKey::Scan(scan::Del)},
};

// One UTF-8 character and nothing after it.
std::optional<char32_t> SingleCharacter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Utf8Step step = DecodeUtf8(text);
    // Longer key names begin with a valid character too: "Shift" decodes to S with a length of 1
    // out of 5, and without the length test it would be typed as S.
    if (step.kind != Utf8Step::Kind::Character || step.length != text.size()) return std::nullopt;
    return step.value;
}

}  // namespace

std::optional<PageKey> KeyFromPage(std::string_view key, PageKeyModifiers mods) {
    // AltGr arrives as Ctrl and Alt together, with the character it gives
    const bool altGr = mods.ctrl && mods.alt && !mods.meta;
    if ((mods.ctrl || mods.alt || mods.meta) && !altGr) return std::nullopt;
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == key) return altGr ? std::nullopt : std::optional<PageKey>(named.key);
    }
    // The letter F alone has size 1 and falls through to the character step.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && !altGr) {
        int n = 0;
        for (std::size_t i = 1; i < key.size(); ++i) {
            if (key[i] < '0' || key[i] > '9') return std::nullopt;
            n = n * 10 + (key[i] - '0');
        }
        // Relies on the scan codes of F1 to F10 being consecutive: "F10" gives n = 10 and so F1 +
        // 9, while "F11" gives nothing.
        if (n >= 1 && n <= 10) return PageKey::Scan(static_cast<std::uint8_t>(scan::F1 + n - 1));
        return std::nullopt;
    }
    const std::optional<char32_t> ch = SingleCharacter(key);
    if (!ch) return std::nullopt;
    const std::optional<std::uint8_t> code = UnicodeToCp437(*ch);
    // a control character is no key of its own here (the named keys give those)
    if (!code || !IsLineCharacter(*code)) return std::nullopt;
    return PageKey::Char(*code);
}

}  // namespace kivo
