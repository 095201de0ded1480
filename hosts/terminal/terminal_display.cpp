#include "hosts/terminal/terminal_display.hpp"

#include <clocale>
#include <cstdlib>
#include <string>

#include <langinfo.h>

#include "hosts/terminal/terminal_restore.hpp"

namespace kivo {

namespace {

class TerminalDisplay : public Display {
public:
    TerminalDisplay(TerminalConsole& console, CellColours colours, CellShapes shapes)
        : console_(console), renderer_(colours, VgaPalette, shapes) {}
    ~TerminalDisplay() override {
        if (entered_) Leave();
    }

    void Enter() override {
        console_.WriteRaw(kTerminalScreenEnter);
        MarkTerminalScreenEntered(console_.OutputFd());
        renderer_.Invalidate();
        renderer_.SetPaused(false);
        sized_ = false;  // resized while the console showed text, perhaps
        shown_ = false;
        entered_ = true;
    }

    void Leave() override {
        MarkTerminalScreenLeft();
        console_.WriteRaw(kTerminalScreenLeave);
        entered_ = false;
    }

    void Present(const FrameBuffer& frame) override {
        if (!entered_) return;
        shown_ = true;
        Draw(&frame);
    }

    void ShowPaused(bool paused) override {
        renderer_.SetPaused(paused);
        // no frame is presented while paused: the last one is drawn again
        if (entered_ && shown_) Draw(nullptr);
    }

    // The terminal's keys reach the buffer through the console.
    void PumpEvents(KeyBuffer&) override {}
    bool ProvidesKeys() const override { return false; }

    void ShowTicker(std::string_view visibleText, const TickerMarks& marks, bool reverse) override {
        renderer_.SetTicker(visibleText, marks, reverse);
    }

private:
    // Shows the frame, or the last one again (null).
    void Draw(const FrameBuffer* frame) {
        // after a resize or a stop and continue the screen holds no picture of ours
        const bool resized = console_.TakeResized();
        const bool resumed = TakeTerminalScreenResumed();
        if (resized || resumed) renderer_.Invalidate();
        // the size is asked again only after a resize was signalled (or a
        // continue, or where this console does not hear the signal)
        if (!sized_ || resized || resumed || !console_.HearsResizes()) {
            console_.Size(columns_, rows_);
            sized_ = true;
        }
        const std::string bytes =
            frame ? renderer_.Render(*frame, columns_, rows_) : renderer_.RenderAgain(columns_, rows_);
        if (!bytes.empty()) console_.WriteRaw(bytes);
    }

    TerminalConsole& console_;
    CellRenderer renderer_;
    int columns_ = 80;  // the terminal's size as last asked
    int rows_ = 25;
    bool sized_ = false;
    bool shown_ = false;
    bool entered_ = false;
};

// The locale that decides the character set: the first of these that is set.
const char* CharacterLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return nullptr;
}

}  // namespace

std::string LocaleCharacterSet() {
    // the program's own locale is left as it was: only the question is asked
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string kept = current ? current : "C";
    std::string charset;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* codeset = nl_langinfo(CODESET);
        charset = codeset ? codeset : "";
    } else if (const char* locale = CharacterLocale()) {
        // a locale that is not installed: the character set its name gives, if any
        const std::string name(locale);
        if (const std::size_t dot = name.find('.'); dot != std::string::npos)
            charset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    }
    std::setlocale(LC_CTYPE, kept.c_str());
    return charset;
}

std::unique_ptr<Display> OpenTerminalDisplay(TerminalConsole& console) {
    // a terminal that knows no escape sequences cannot show a picture
    if (!console.OutputHasEscapes()) return nullptr;
    return MakeTerminalDisplay(console, ChooseCellColours(std::getenv("COLORTERM")),
                               ChooseCellShapes(std::getenv("KIVO_CELLS"), std::getenv("TERM"), LocaleCharacterSet().c_str()));
}

std::unique_ptr<Display> MakeTerminalDisplay(TerminalConsole& console, CellColours colours, CellShapes shapes) {
    return std::make_unique<TerminalDisplay>(console, colours, shapes);
}

}  // namespace kivo
