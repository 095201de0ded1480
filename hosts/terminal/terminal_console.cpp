#include "hosts/terminal/terminal_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/common/line_reader.hpp"
#include "hosts/terminal/terminal_restore.hpp"
#include "hosts/posix/write_all.hpp"
#include "platform/cp437.hpp"

namespace kivo {

namespace {

// Standard descriptors that the program was started without are taken by
// /dev/null, so that no file, pipe or connection of the program's own (or of
// a library's) ever gets their numbers and is read or written as them. A
// closed input so reads as an ended one.
void FillClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDWR);  // the lowest free number: fd itself
        if (null >= 0 && null != fd) ::close(null);
    }
}

// A descriptor of the program's own, moved above the standard ones.
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

bool TermIsDumb() {
    const char* term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") == 0;
}

}  // namespace

// --- opening and closing -----------------------------------------------------

TerminalConsole::TerminalConsole(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
    // an output the program was started without takes none of the text
    if (::fcntl(outFd_, F_GETFD) == -1 && errno == EBADF) {
        outputGone_ = true;
        outputError_ = EBADF;
    }
    if (inFd_ <= 2 && outFd_ <= 2) FillClosedStandardDescriptors();
    inputIsTerminal_ = isatty(inFd_) == 1;
    outputIsTerminal_ = isatty(outFd_) == 1;
    // the pause key is the host's, and only a terminal's keyboard has it
    decoder_.ReportPauseKeys(inputIsTerminal_);
    escapes_ = outputIsTerminal_ && !TermIsDumb();
    // without output processing a line end needs its carriage return
    lineEnd_ = outputIsTerminal_ ? std::string_view("\r\n") : std::string_view("\n");
    if (!(inputIsTerminal_ || outputIsTerminal_) || !ClaimTerminalRecord()) return;
    owner_ = true;

    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = AboveStandard(wake[0]);
        SetTerminalWakeFd(AboveStandard(wake[1]));
    }
    termios saved{};
    if (inputIsTerminal_ && tcgetattr(inFd_, &saved) == 0) {
        termios raw = saved;
        raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_cflag |= CS8;
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        RecordTerminalModes(inFd_, saved, raw);
    }
    canSuspend_ = EnterRawModeWithRestore();
}

TerminalConsole::~TerminalConsole() {
    Flush();
    if (!owner_) return;
    ReleaseTerminalRecord();
    if (wakeRead_ >= 0) ::close(wakeRead_);
}

// --- output ------------------------------------------------------------------

void TerminalConsole::WriteAll(std::string_view bytes) {
    if (outputGone_) return;
    // someone made the output non-blocking: wait for room, a while
    if (!kivo::WriteAll(outFd_, bytes, kWriteStallMs)) {
        outputGone_ = true;
        outputError_ = errno != 0 ? errno : EIO;
    }
}

void TerminalConsole::Flush() {
    if (out_.empty()) return;
    WriteAll(out_);
    out_.clear();
}

void TerminalConsole::WriteRaw(std::string_view bytes) {
    if (out_.empty()) {
        WriteAll(bytes);
        return;
    }
    out_.append(bytes);
    Flush();
}

void TerminalConsole::ClearScreen() {
    if (escapes_) out_ += "\x1b[H\x1b[2J";
    line_.clear();
    lineLength_ = 0;
    afterErase_ = false;
}

void TerminalConsole::WriteText(std::string_view cp437) {
    AppendCp437AsUtf8(out_, cp437);
    // the line is kept for a redraw; a runaway line is only counted
    constexpr std::size_t kLineKept = 4096;
    line_.append(cp437.substr(0, line_.size() < kLineKept ? kLineKept - line_.size() : 0));
    lineLength_ += cp437.size();
    if (!cp437.empty()) afterErase_ = false;
    if (out_.size() >= 16384) Flush();
}

void TerminalConsole::WriteLineEnd() {
    out_ += LineEnd();
    line_.clear();
    lineLength_ = 0;
    afterErase_ = false;
}

// After Backspace took a wrapped line back to a whole number of rows, the
// cursor stands at the start of the row below the last full one, which is
// where a line end after a full row puts it: a carriage return is enough.
// (A terminal waits on the last cell of a full row until the next character,
// so "\r\n" there would leave an extra empty row.)
std::string_view TerminalConsole::LineEnd() const {
    if (!escapes_ || !afterErase_ || lineLength_ == 0) return lineEnd_;
    return lineLength_ % static_cast<std::size_t>(Columns()) == 0 ? std::string_view("\r") : lineEnd_;
}

void TerminalConsole::Size(int& columns, int& rows) const {
    columns = 80;
    rows = 25;
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) != 0 && ioctl(inFd_, TIOCGWINSZ, &size) != 0) return;
    if (size.ws_col > 0) columns = size.ws_col;
    if (size.ws_row > 0) rows = size.ws_row;
}

int TerminalConsole::Columns() const {
    if (!escapes_) return 1 << 20;  // no rows to wrap into
    int columns = 80;
    int rows = 25;
    Size(columns, rows);
    return columns;
}

bool TerminalConsole::TakeResized() { return owner_ && TakeTerminalResized(); }

// --- line editing ------------------------------------------------------------

void TerminalConsole::Echo(std::uint8_t code) {
    const char text = static_cast<char>(code);
    WriteText(std::string_view(&text, 1));
}

// Erases the last character of the line on the screen. The line starts in the
// first column; character i stands in row i / width, column i % width. After
// a full row the cursor waits on its last cell until the next character, so
// the plain "\b \b" does only within a row.
void TerminalConsole::EraseLast() {
    if (lineLength_ == 0) return;
    const std::size_t n = lineLength_;
    const std::size_t width = static_cast<std::size_t>(Columns());
    const std::size_t row = (n - 1) / width;
    const std::size_t column = (n - 1) % width;
    const bool waitingAtRowEnd = !afterErase_ && n % width == 0;
    const std::size_t cursorRow = afterErase_ ? n / width : (waitingAtRowEnd ? n / width - 1 : n / width);
    if (!escapes_ || (cursorRow == row && !waitingAtRowEnd)) {
        out_ += "\b \b";
    } else {
        if (cursorRow > row) out_ += "\x1b[" + std::to_string(cursorRow - row) + "A";
        out_ += '\r';
        if (column > 0) out_ += "\x1b[" + std::to_string(column) + "C";
        out_ += "\x1b[K";
    }
    lineLength_ = n - 1;
    if (line_.size() > lineLength_) line_.resize(lineLength_);
    afterErase_ = true;
}

void TerminalConsole::RedrawLine() {
    if (!escapes_ || graphics_) return;
    ++redraws_;
    out_ += "\r\x1b[K";
    AppendCp437AsUtf8(out_, line_);
    lineLength_ = line_.size();
    afterErase_ = false;
}

std::optional<Cp437Text> TerminalConsole::ReadLine(KeyBuffer& keys, const std::function<void()>& pump,
                                                   const std::vector<Cp437Text>* history) {
    // at the pattern prompt Ctrl-D on the empty line ends it as Enter does,
    // also where the terminal takes no escapes for the line editor
    LineReader reader(!history ? LineReader::Prompt::Plain
                      : escapes_ ? LineReader::Prompt::Editable
                                 : LineReader::Prompt::Pattern);
    // the line takes what is typed into it as fast as it comes: nothing is dropped
    editing_ = true;
    struct EditingEnds {
        bool& editing;
        ~EditingEnds() { editing = false; }
    } editingEnds{editing_};
    for (;;) {
        pump();
        while (const std::optional<LineKey> key = PopLineKey(keys)) {
            switch (reader.Key(*key)) {
                case LineReader::Action::Ignore:
                    break;
                case LineReader::Action::Echo:
                    Echo(static_cast<std::uint8_t>(reader.Line().back()));
                    break;
                case LineReader::Action::Erase:
                    EraseLast();
                    break;
                case LineReader::Action::Done:
                    WriteLineEnd();
                    Flush();
                    return reader.Line();
                case LineReader::Action::Edit:
                    return EditLine(keys, pump, *history, reader.Line(), *key);
            }
        }
        if (InputEnded()) {
            Flush();
            return std::nullopt;
        }
        WaitInput(keys, std::chrono::milliseconds(-1));
    }
}

// --- input -------------------------------------------------------------------

namespace {
// Keys decoded but not yet in the buffer. From a terminal more are dropped
// (like a full type-ahead buffer); from a file the rest waits unread.
constexpr std::size_t kMostDecoded = 4096;
}  // namespace

[[noreturn]] void TerminalConsole::Interrupt() {
    const bool onNextRow = EditCursorToLineEnd();
    if (lineLength_ > 0 && !graphics_ && !onNextRow) out_ += LineEnd();
    Flush();
    throw ProgramExit{130};
}

void TerminalConsole::Suspend() {
    EditCursorToLineEnd();
    Flush();
    // the stop handler restores the terminal, stops, and puts raw mode back
    raise(SIGTSTP);
}

void TerminalConsole::Decode(const char* bytes, std::size_t size) {
    scratch_.clear();
    decoder_.Feed(std::string_view(bytes, size), scratch_);
    for (const DecodedKey& key : scratch_) {
        if (key.kind == DecodedKey::Kind::Pause) {
            // acts at once, beside the keys; outside the graphics mode it is no key
            if (graphics_) ++pausePresses_;
            continue;
        }
        if (inputIsTerminal_) {
            // the terminal's signal keys act at once, whatever is still queued
            if (key.kind == DecodedKey::Kind::Interrupt) Interrupt();
            if (key == DecodedKey::Char(26) && canSuspend_) {
                Suspend();
                continue;
            }
            if (decoded_.size() >= kMostDecoded) continue;
        }
        decoded_.push_back(key);
    }
}

void TerminalConsole::ReadAvailable(bool ready) {
    for (int round = 0; round < 16 && !inputEof_; ++round) {
        if (!inputIsTerminal_ && decoded_.size() >= kMostDecoded) return;
        if (!ready || round > 0) {
            pollfd look{inFd_, POLLIN, 0};
            const int got = ::poll(&look, 1, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            if (look.revents & POLLNVAL) {
                inputEof_ = true;
                return;
            }
        }
        char bytes[1024];
        const ssize_t n = ::read(inFd_, bytes, sizeof bytes);
        if (n > 0) {
            lastBytes_ = std::chrono::steady_clock::now();
            Decode(bytes, static_cast<std::size_t>(n));
            // after a wait, a read that did not fill the block took all there was
            if (ready && static_cast<std::size_t>(n) < sizeof bytes) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // end of file, or the terminal is gone (EIO after a hangup)
        inputEof_ = true;
    }
}

// Keys from a terminal that do not fit into the keyboard buffer are dropped,
// as a PC's keyboard buffer drops them, so that a key pressed after a flood
// (a paste, a held key) acts at once, not after the flood; only a line being
// edited takes everything typed. Keys from a file wait for room.
void TerminalConsole::HandOver(KeyBuffer& keys) {
    while (!decoded_.empty()) {
        const DecodedKey key = decoded_.front();
        if (key.kind == DecodedKey::Kind::Interrupt) Interrupt();  // Ctrl-C read from a file, in its turn
        const bool fits = key.kind == DecodedKey::Kind::Scan ? keys.PushScan(key.code) : keys.PushChar(key.code);
        if (!fits && (!inputIsTerminal_ || editing_)) return;
        decoded_.pop_front();
    }
}

void TerminalConsole::DrainWakeups() {
    if (wakeRead_ < 0) return;
    char why[64];
    bool continued = false;
    for (;;) {
        const ssize_t n = ::read(wakeRead_, why, sizeof why);
        if (n <= 0) break;
        continued = continued || std::memchr(why, kWakeContinue, static_cast<std::size_t>(n)) != nullptr;
    }
    if (continued) {
        RedrawLine();
        Flush();
    }
}

void TerminalConsole::PollInput(KeyBuffer& keys) {
    Flush();
    DrainWakeups();
    ReadAvailable();
    FinishInput(keys);
}

void TerminalConsole::TakeInput(KeyBuffer& keys, const ReadySources& ready) {
    Flush();
    if (ready.wake) DrainWakeups();
    if (ready.input) ReadAvailable(true);
    FinishInput(keys);
}

WaitDeadline TerminalConsole::InputDeadline() const {
    if (!decoder_.Pending()) return std::nullopt;
    return lastBytes_ + kEscapeTimeout;
}

void TerminalConsole::FinishInput(KeyBuffer& keys) {
    if (decoder_.Pending() && (inputEof_ || std::chrono::steady_clock::now() - lastBytes_ >= kEscapeTimeout)) {
        scratch_.clear();
        decoder_.Flush(scratch_);
        for (const DecodedKey& key : scratch_) {
            if (key.kind == DecodedKey::Kind::Interrupt && inputIsTerminal_) Interrupt();
            decoded_.push_back(key);
        }
    }
    HandOver(keys);
    for (; pausePresses_ > 0; --pausePresses_) keys.PressPause();
}

void TerminalConsole::WaitInput(KeyBuffer& keys, std::chrono::milliseconds timeout, bool evenWithKeysWaiting) {
    PollInput(keys);
    if (InputEnded()) return;
    if (!evenWithKeysWaiting && (!keys.Empty() || !decoded_.empty())) return;

    WaitDeadline deadline;
    if (timeout.count() >= 0) deadline = std::chrono::steady_clock::now() + timeout;
    // an ESC or a part of a sequence: wait only until it counts as it stands
    deadline = EarlierDeadline(deadline, InputDeadline());
    const WaitSources sources{inputEof_ ? -1 : inFd_, wakeRead_, -1};
    TakeInput(keys, WaitForSources(sources, deadline));
}

}  // namespace kivo
