/*
 * Sends text and line ends unchanged to the output descriptor, a line end as CR LF, while ReadLine
 * reports no line and the size is fixed.
 */
#include "platform/terminal_console.hpp"
#include <unistd.h>
namespace kivo {
TerminalConsole::TerminalConsole(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
TerminalConsole::~TerminalConsole() = default;
void TerminalConsole::ClearScreen() {}
void TerminalConsole::WriteText(std::string_view t) { WriteRaw(t); }
void TerminalConsole::WriteLineEnd() { WriteRaw("\r\n"); }
std::optional<Cp437Text> TerminalConsole::ReadLine(KeyBuffer&, const std::function<void()>&) { return std::nullopt; }
void TerminalConsole::PollInput(KeyBuffer&) {}
// The first wait marks the input as ended and nothing clears the flag, so InputEnded() stays true
// afterwards.
void TerminalConsole::WaitInput(KeyBuffer&, std::chrono::milliseconds) { inputEnded_ = true; }
void TerminalConsole::WriteRaw(std::string_view b) { if (::write(outFd_, b.data(), b.size()) < 0) {} }
void TerminalConsole::Size(int& c, int& r) const { c = 80; r = 25; }
bool TerminalConsole::TakeResized() { return false; }
}  // namespace kivo
