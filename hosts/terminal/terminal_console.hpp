// The console host: the terminal the program was started in (or plain
// standard input and output when they are no terminal). Text is CP437 inside
// and UTF-8 on the terminal; keys are decoded into the keyboard buffer.
//
// A terminal on standard input is in raw mode for the whole run (no echo, no
// line buffering, no signal keys, no output processing), so keys typed ahead
// wait for the program and Ctrl-C arrives as a key: it ends the program at
// once with code 130. The terminal is restored on every way out: the
// destructor, termination signals (restore, then die of the signal), fatal
// signals (restore, then the previous action), a stop (restore, stop, raw
// again on continue, the line being edited redrawn), an exit that skips the
// destructors; the record and the handlers are terminal_restore's. Ctrl-Z
// stops the program as it would in cooked mode, where job control allows it.
// Keys from a terminal go into the keyboard buffer as they fit and the rest
// is dropped, as a PC's keyboard buffer drops them; only a line being edited
// takes all that is typed into it.
//
// Standard input that is no terminal is read as bytes through the same
// decoder: valid UTF-8 is translated, any other byte taken as a CP437 byte;
// its end ends the input. Output that is no terminal gets the text plainly:
// "\n" as line end, no escape sequences (ClearScreen writes nothing there).
// Output is buffered and written before any input is read or waited for.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/key_buffer.hpp"
#include "hosts/common/line_reader.hpp"
#include "hosts/posix/waiter.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "platform/platform.hpp"

namespace kivo {

class TerminalConsole {
public:
    // How long the bytes after an ESC may take to be one escape sequence.
    static constexpr std::chrono::milliseconds kEscapeTimeout{30};
    // The longest line ReadLine accepts.
    static constexpr std::size_t kLongestLine = kivo::kLongestLine;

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
    // With a `history` (oldest first; the pattern prompt's) and a terminal
    // that takes escape sequences, the editing keys of LineEditor work too:
    // the first of them hands the line over to EditLine. A line typed
    // without them is echoed and read exactly as without a history.
    std::optional<Cp437Text> ReadLine(KeyBuffer& keys, const std::function<void()>& pump,
                                      const std::vector<Cp437Text>* history = nullptr);

    // Reads what the terminal has sent, without waiting, and decodes it into
    // the buffer (Ctrl-C ends the program with code 130).
    void PollInput(KeyBuffer& keys);
    // Waits up to `timeout` (forever when negative) for input bytes or a
    // signal that needs attention; then polls. Returns at once if the input
    // has ended or keys are waiting in the buffer.
    // With evenWithKeysWaiting it waits for new input whatever the buffer
    // holds (keys that wait there while the animation is paused).
    void WaitInput(KeyBuffer& keys, std::chrono::milliseconds timeout, bool evenWithKeysWaiting = false);
    // The console's part of a host's one wait (hosts/posix/waiter.hpp):
    // the input, unless it has ended or keys from a file still wait for room
    // in the buffer (they need no look), and the self-pipe of the signals.
    int InputWaitFd() const { return !inputEof_ && decoded_.empty() ? inFd_ : -1; }
    int WakeFd() const { return wakeRead_; }
    // When a lone ESC or the start of a sequence counts as it stands (the
    // wait has to end then for it); none while nothing is pending.
    WaitDeadline InputDeadline() const;
    // Takes in what a wait reported: reads the input and the self-pipe only
    // where `ready` flags them; keys decoded earlier, an ESC whose time is
    // up and pause presses go into the buffer in any case. Writes the
    // buffered output first, as PollInput does.
    void TakeInput(KeyBuffer& keys, const ReadySources& ready);
    // The input has ended (end of file, terminal gone) and every key of it
    // has been handed to the buffer.
    bool InputEnded() const { return inputEof_ && decoded_.empty() && !decoder_.Pending(); }

    bool InputIsTerminal() const { return inputIsTerminal_; }
    bool OutputIsTerminal() const { return outputIsTerminal_; }
    // The output is a terminal that understands escape sequences (TERM is not
    // "dumb"): the only test of that in the program.
    bool OutputHasEscapes() const { return escapes_; }
    // The errno of the write that lost the output (a full disk, a closed
    // output, a reader gone), 0 while everything shown was written.
    int OutputError() const { return outputError_; }
    int OutputFd() const { return outFd_; }

    // Writes raw bytes to the terminal (for the terminal display), after the
    // text still buffered, in one write where the system allows.
    void WriteRaw(std::string_view bytes);
    // Writes the buffered output now.
    void Flush();
    // True while the last line written has text and no line end yet.
    bool MidLine() const { return lineLength_ != 0; }
    // Terminal size in cells (80 x 25 when unknown).
    void Size(int& columns, int& rows) const;
    // True once after the terminal was resized.
    bool TakeResized();
    // This console holds the signal handlers, so TakeResized hears of every
    // resize (otherwise the size has to be asked each time).
    bool HearsResizes() const { return owner_; }
    // While the graphics mode is on, the text line is not redrawn after a
    // continue (the display redraws its picture itself).
    void SetGraphicsMode(bool on) { graphics_ = on; }

private:
    // Reads what the input has; `ready` says a wait found it readable, so
    // the first read needs no look.
    void ReadAvailable(bool ready = false);
    // The rest of a look at the input once it is read: the escape timeout,
    // the hand-over into the buffer, the pause presses.
    void FinishInput(KeyBuffer& keys);
    void Decode(const char* bytes, std::size_t size);
    void HandOver(KeyBuffer& keys);
    void DrainWakeups();
    [[noreturn]] void Interrupt();
    void Suspend();
    void Echo(std::uint8_t code);
    void EraseLast();
    void RedrawLine();
    // The line from the first editing key on (console_line_editing.cpp):
    // `typed` so far, `first` the key that began the editing.
    std::optional<Cp437Text> EditLine(KeyBuffer& keys, const std::function<void()>& pump,
                                      const std::vector<Cp437Text>& history, Cp437Text typed, LineKey first);
    // Shows `text` after the `start` characters of the line before it, with
    // the cursor before character `cursor` of it. `leaving`: the program
    // leaves the line (Ctrl-C, Ctrl-Z), and the cursor behind a line that
    // fills its row goes to the next row's start.
    void ShowEdited(std::size_t start, std::string_view text, std::size_t cursor, bool leaving = false);
    // While EditLine shows the line: the terminal's cursor to the line's end,
    // where it stands after a plain line, before the program leaves the line
    // (Ctrl-C, Ctrl-Z), so that what follows does not cover the line's rest.
    // True where the line fills its last row and the cursor already stands
    // at the start of the next (no line end is due).
    bool EditCursorToLineEnd();
    int Columns() const;
    std::string_view LineEnd() const;
    void WriteAll(std::string_view bytes);

    int inFd_;
    int outFd_;
    int wakeRead_ = -1;          // the self-pipe that signals wake the input wait with
    bool inputIsTerminal_ = false;
    bool outputIsTerminal_ = false;
    bool escapes_ = false;       // the output understands escape sequences
    bool owner_ = false;         // this console holds the terminal and the signal handlers
    bool canSuspend_ = false;    // Ctrl-Z stops the program (job control is there)
    bool inputEof_ = false;
    bool outputGone_ = false;
    int outputError_ = 0;
    bool graphics_ = false;
    bool editing_ = false;       // ReadLine is taking keys
    int pausePresses_ = 0;       // pause keys not yet handed to the buffer
    std::string_view lineEnd_ = "\n";

    std::string out_;                 // UTF-8 (and raw bytes) not yet written
    KeyDecoder decoder_;
    std::vector<DecodedKey> scratch_;
    std::deque<DecodedKey> decoded_;  // keys waiting for room in the buffer
    std::chrono::steady_clock::time_point lastBytes_{};

    // The output line the cursor is on, as written since the last line end:
    // its text (for the redraw) and where the cursor stands in it.
    Cp437Text line_;
    std::size_t lineLength_ = 0;
    bool afterErase_ = false;  // the cursor stands on the cell after the line, not past a full row
    // While EditLine shows the line: where the terminal's cursor stands, in
    // characters from the start of the line, and whether it waits past a
    // full row; redraws counts RedrawLine's redraws (which leave the cursor
    // at the line's end).
    std::size_t editCursor_ = 0;
    bool editCursorAtRowEnd_ = false;
    std::optional<std::size_t> editStart_;  // where the edited text begins, while EditLine runs
    std::size_t redraws_ = 0;
};

}  // namespace kivo
