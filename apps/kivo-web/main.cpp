// Program entry of the web page: KIVO on the browser host. The page calls the
// exported functions below; the program itself runs from main, handing control
// to the browser whenever it waits.
#include <emscripten.h>

#include <cstring>
#include <string>

#include "frontend/menu.hpp"
#include "hosts/common/scripted_answers.hpp"
#include "hosts/web/start_link.hpp"
#include "hosts/web/web_platform.hpp"
#include "platform/cp437.hpp"

namespace {

kivo::WebPlatform& Host() {
    static kivo::WebPlatform host;
    return host;
}

// The key name the page writes before it calls kivo_key.
char keyText[32];

// clang-format off
// The address's fragment (which 0) or query (1), as UTF-8: its length in
// bytes when `out` is null, else as much as fits in `size` bytes.
EM_JS(int, kivo_page_address, (char* out, int size, int which), {
    const text = which ? location.search : location.hash;
    return out ? stringToUTF8(text, out, size) : lengthBytesUTF8(text);
});
// The pattern shown and its dialogs' answers (no pattern at the prompt).
EM_JS(void, kivo_page_showing, (const char* pattern, int length, int balls, int left), {
    kivoPage.showing(UTF8ToString(pattern, length), balls, left);
});
// clang-format on

// The whole of it: a long link (a tracking parameter before the pattern, a
// pattern of many escaped characters) is read to its end, never cut inside
// an escape.
std::string PageAddress(int which) {
    const int length = kivo_page_address(nullptr, 0, which);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int written = kivo_page_address(text.data(), length + 1, which);
    text.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    return text;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* kivo_key_text() { return keyText; }

// A key pressed on the page; its name is in kivo_key_text(). Modifier bits:
// 1 Ctrl, 2 Alt, 4 Meta. 1 when the page keeps the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int kivo_key(int length, int mods, int repeat) {
    if (length < 0 || length >= static_cast<int>(sizeof keyText)) return 0;
    const kivo::PageKeyModifiers modifiers{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0};
    return Host().KeyPressed(std::string_view(keyText, static_cast<std::size_t>(length)), modifiers, repeat != 0) ? 1 : 0;
}

// The page's tab hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void kivo_hidden(int hidden) { Host().SetHidden(hidden != 0); }

#ifdef KIVO_PAGE_TEST_HOOKS
// The browser tests' copy of the page only: keys at given frames of the
// animation and a held picture, as kivo-export's --keys asks for them.
EMSCRIPTEN_KEEPALIVE void kivo_test_key_at(int frame, int code) {
    if (frame > 0 && code >= 0 && code < 256)
        Host().KeyAtFrame(static_cast<std::uint32_t>(frame), static_cast<std::uint8_t>(code));
}
EMSCRIPTEN_KEEPALIVE void kivo_test_hold_at(int frame) {
    if (frame > 0) Host().HoldAtFrame(static_cast<std::uint32_t>(frame));
}
EMSCRIPTEN_KEEPALIVE void kivo_test_release() { Host().Release(); }
#endif

}  // extern "C"

int main() {
    kivo::WebPlatform& host = Host();
    // the address's answers are for the first run only
    const kivo::StartLink link = kivo::ParseStartLink(PageAddress(0), PageAddress(1));
    // a link that starts nothing says why where the page's errors go; the page opens at its prompt
    if (!link.refusal.empty()) host.ReportError(link.refusal);
    kivo::ScriptedAnswers platform(host, kivo::StartLines(link));
    platform.onAnswer = [&host](kivo::Question question, const kivo::Cp437Text& line) {
        if (question == kivo::Question::Pattern) host.RememberPattern(line);
    };
    // after the farewell a key starts the program again, as a new run would
    for (;;) {
        {
            kivo::Program program(platform);
            // the page's switch puts the notation into the address and loads it again
            program.notation = link.notation;
            // while it animates, the page's address is a link to what it shows
            host.onGraphicsMode = [&program](bool on) {
                const std::string pattern = on ? kivo::Cp437ToUtf8(program.pattern) : std::string();
                kivo_page_showing(pattern.data(), static_cast<int>(pattern.size()), program.sim.ballCount,
                                  program.sim.leftBalls);
            };
            kivo::RunProgram(program);
        }
        host.WaitForRestart();
    }
}
