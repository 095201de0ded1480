// The console host: the terminal the program was started in (or plain
// standard input and output when they are no terminal). Text is CP437 inside
// and UTF-8 on the terminal; keys are decoded into the keyboard buffer.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/key_buffer.hpp"
#include "platform/platform.hpp"

namespace kivo {

class TerminalConsole {
public:
    // Puts the terminal (if standard input is one) into raw mode for the whole
    // run and installs the handlers that restore it on every way out.
    TerminalConsole(int inFd = 0, int outFd = 1);
    ~TerminalConsole();
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void ClearScreen();
    void WriteText(std::string_view cp437);
    void WriteLineEnd();
    // Echoed line editing; keys come through the keyboard buffer. Empty
    // optional when the input ends before Enter. `pump` runs while waiting.
    std::optional<Cp437Text> ReadLine(KeyBuffer& keys, const std::function<void()>& pump);

    // Reads what the terminal has sent, without waiting, and decodes it into
    // the buffer (Ctrl-C ends the program with code 130).
    void PollInput(KeyBuffer& keys);
    // Waits up to `timeout` (forever when negative) for input bytes or a
    // signal that needs attention; then polls. Returns at once if the input
    // has ended.
    void WaitInput(KeyBuffer& keys, std::chrono::milliseconds timeout);
    bool InputEnded() const { return inputEnded_; }

    bool InputIsTerminal() const { return inputIsTerminal_; }
    bool OutputIsTerminal() const { return outputIsTerminal_; }
    int OutputFd() const { return outFd_; }
    int InputFd() const { return inFd_; }

    // Writes raw bytes to the terminal (for the terminal display).
    void WriteRaw(std::string_view bytes);
    // Terminal size in cells (80 x 25 when unknown).
    void Size(int& columns, int& rows) const;
    // True once after the terminal was resized.
    bool TakeResized();

private:
    int inFd_;
    int outFd_;
    bool inputIsTerminal_ = false;
    bool outputIsTerminal_ = false;
    bool inputEnded_ = false;
};

}  // namespace kivo
