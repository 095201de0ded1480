// Program entry of the web page: KIVO on the browser host. The page calls the
// exported functions below; the program itself runs from main, handing control
// to the browser whenever it waits.
#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/menu.hpp"
#include "pattern/analysis.hpp"
#include "platform/helpers.hpp"
#include "siteswap/jugglers_notation.hpp"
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

// The page's hands switch, and the program record it reaches while one runs.
kivo::FigureChoice pageFigure;
kivo::Program* pageProgram = nullptr;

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
// The notation the program reads patterns in, for the page's switch and its link.
EM_JS(void, kivo_page_notation, (int standard), { kivoPage.notation(standard !== 0); });
// A pattern refused in one notation that the other reads (1: the jugglers'
// notation, 2: the program's own), or 0 when none is to be offered.
EM_JS(void, kivo_page_other_reads, (const char* pattern, int length, int which), {
    kivoPage.otherReads(UTF8ToString(pattern, length), which);
});
// The animation's switches after a picture: tones, centre line, dots, the
// hidden balls (bit n for ball n), pictures a step, the delay a frame (ms)
// and the width in tenths beside the start's.
EM_JS(void, kivo_page_state, (int sound, int line, int dots, int hidden, int speed, int delay, int zoom), {
    kivoPage.state(sound !== 0, line !== 0, dots !== 0, hidden, speed, delay, zoom);
});
// clang-format on

// Whether `notation` reads the pattern: the own language when its
// characters are all its own and it has a throw, the jugglers' notation when
// it is valid in it.
bool Reads(kivo::Notation notation, const kivo::Cp437Text& line) {
    switch (notation) {
        case kivo::Notation::Own: {
            kivo::Cp437Text upper;
            for (char ch : line) upper.push_back(static_cast<char>(kivo::UpperChar(static_cast<std::uint8_t>(ch))));
            return kivo::ScanPattern(upper).rejection == kivo::ScanRejection::None;
        }
        case kivo::Notation::Standard:
            return kivo::ReadNotation(line).verdict == kivo::NotationVerdict::Valid;
    }
    return false;
}

// For the page: 1 or 2 when `notation` refuses the pattern and the other one reads it.
int OtherReads(kivo::Notation notation, const kivo::Cp437Text& line) {
    if (line.empty() || Reads(notation, line)) return 0;
    switch (notation) {
        case kivo::Notation::Own:
            return Reads(kivo::Notation::Standard, line) ? 1 : 0;
        case kivo::Notation::Standard:
            return Reads(kivo::Notation::Own, line) ? 2 : 0;
    }
    return 0;
}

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

// The page's notation switch: 1 the jugglers' notation, 0 the program's own.
EMSCRIPTEN_KEEPALIVE void kivo_notation(int standard) {
    Host().SwitchNotation(standard ? kivo::Notation::Standard : kivo::Notation::Own);
}

// The page's hands switch: 0 none, 1 the hands, 2 the juggler too; from the
// next frame on, the hands starting where the balls are.
EMSCRIPTEN_KEEPALIVE void kivo_figure(int figure) {
    pageFigure = kivo::FigureChoice{figure >= 1, figure >= 2};
    if (pageProgram) {
        pageProgram->hands.choice = pageFigure;
        pageProgram->hands.started = false;
    }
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
    kivo::ScriptedAnswers linkAnswers(host, kivo::StartLines(link));
    linkAnswers.onAnswer = [&host](kivo::Question question, const kivo::Cp437Text& line) {
        if (question == kivo::Question::Pattern) host.RememberPattern(line);
    };
    // a run started again by the notation switch has no answers of the link
    kivo::ScriptedAnswers noAnswers(host, {});
    kivo::Platform* platform = &linkAnswers;
    kivo::Notation notation = link.notation;
    std::vector<std::uint8_t> linkKeys = link.pattern.empty() ? std::vector<std::uint8_t>{} : link.keys;
    pageFigure = kivo::FigureChoice{link.hands, link.juggler};
    host.onPattern = [&notation](const kivo::Cp437Text& line) {
        const std::string text = kivo::Cp437ToUtf8(line);
        kivo_page_other_reads(text.data(), static_cast<int>(text.size()), OtherReads(notation, line));
    };
    for (;;) {
        {
            kivo::Program program(*platform);
            program.notation = notation;
            program.hands.choice = pageFigure;
            pageProgram = &program;
            kivo_page_notation(notation == kivo::Notation::Standard ? 1 : 0);
            // while it animates, the page's address is a link to what it shows;
            // the link's first animation is brought to what it shows by its keys
            host.onGraphicsMode = [&program, &host, &linkKeys](bool on) {
                if (on) {
                    for (std::size_t i = 0; i < linkKeys.size(); ++i)
                        host.KeyAtFrame(static_cast<std::uint32_t>(i + 1), linkKeys[i]);
                    linkKeys.clear();
                }
                const std::string pattern = on ? kivo::Cp437ToUtf8(program.pattern) : std::string();
                kivo_page_showing(pattern.data(), static_cast<int>(pattern.size()), program.sim.ballCount,
                                  program.sim.leftBalls);
            };
            // the page follows the animation's switches, told when one changed
            host.onPresent = [&program, told = std::array<int, 7>{}]() mutable {
                const kivo::SimState& sim = program.sim;
                int hidden = 0;
                for (int ball = 1; ball <= 9; ++ball)
                    if (sim.visibleBalls.find(static_cast<char>('0' + ball)) == std::string::npos) hidden |= 1 << ball;
                const std::array<int, 7> now = {sim.soundOn, sim.centreLine, sim.dotsMode, hidden, sim.presentDivisor,
                                                sim.frameDelay, static_cast<int>(std::lround((sim.xScale - 1.0) * 10.0))};
                if (now == told) return;
                told = now;
                kivo_page_state(now[0], now[1], now[2], now[3], now[4], now[5], now[6]);
            };
            kivo::RunProgram(program);
            host.onGraphicsMode = nullptr;
            host.onPresent = nullptr;
            pageProgram = nullptr;
        }
        // the notation switched: at once the other notation's help screen and
        // prompt, with the line kept; after the farewell a key starts the
        // program again, as a new run would (or the switch does)
        if (std::optional<kivo::Notation> switched = host.TakeSwitch()) {
            notation = *switched;
            platform = &noAnswers;
            continue;
        }
        host.WaitForRestart();
        if (std::optional<kivo::Notation> switched = host.TakeSwitch()) notation = *switched;
    }
}
