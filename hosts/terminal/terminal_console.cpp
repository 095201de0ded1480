#include "hosts/terminal/terminal_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/terminal/terminal_screen.hpp"
#include "platform/cp437.hpp"

namespace kivo {

namespace {

// --- the terminal as the signal handlers see it ------------------------------
// Set before the handlers are installed and only read by them afterwards.

struct TerminalRecord {
    std::atomic<bool> owned{false};     // one console at a time holds the terminal
    std::atomic<int> rawFd{-1};         // the terminal in raw mode, -1 when none
    std::atomic<bool> rawWanted{false}; // raw mode belongs on it (not while restored for good)
    std::atomic<int> wakeFd{-1};        // writing end of the self-pipe
    std::atomic<bool> resized{false};
    termios saved{};                    // the terminal as it was found
    termios raw{};
};

TerminalRecord terminal;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the terminal record is read in signal handlers");

// Signals whose default action ends the process: restore, then die of them.
constexpr std::array kEndSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
// Faults: restore, then let the previous action (the default, or a
// sanitizer's report) have the signal.
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

constexpr int kMostSignals = NSIG;
struct sigaction previousActions[kMostSignals];
bool installed[kMostSignals];

constexpr char kWakeResize = 'W';
constexpr char kWakeContinue = 'C';

void Wake(char why) noexcept {
    const int fd = terminal.wakeFd.load();
    if (fd < 0) return;
    // a full pipe already holds a wake-up
    [[maybe_unused]] const ssize_t n = ::write(fd, &why, 1);
}

void SetTerminal(const termios& mode) noexcept {
    const int fd = terminal.rawFd.load();
    if (fd < 0) return;
    for (int tries = 0; tries < 5; ++tries) {
        if (tcsetattr(fd, TCSANOW, &mode) == 0 || errno != EINTR) return;
    }
}

// The terminal as it was found. Safe in a signal handler.
void RestoreTerminal(bool discardInput) noexcept {
    LeaveTerminalScreen();
    if (!terminal.rawWanted.load()) return;
    SetTerminal(terminal.saved);
    // keys typed but never read would otherwise go to the shell
    if (discardInput) tcflush(terminal.rawFd.load(), TCIFLUSH);
}

// Raw mode and the display's screen back after a stop. Safe in a signal handler.
void ReenterTerminal() noexcept {
    if (terminal.rawWanted.load()) SetTerminal(terminal.raw);
    ResumeTerminalScreen();
    Wake(kWakeContinue);
}

void UnblockSignal(int sig) noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OnEndSignal(int sig) {
    RestoreTerminal(true);
    signal(sig, SIG_DFL);
    UnblockSignal(sig);
    raise(sig);
    _exit(128 + sig);
}

void OnFault(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    RestoreTerminal(true);
    sigaction(sig, &previousActions[sig], nullptr);
    // a fault comes back when the instruction runs again; a signal that was
    // sent has to be sent again
    if (info == nullptr || info->si_code <= 0) raise(sig);
    errno = savedErrno;
}

void OnStop(int) {
    const int savedErrno = errno;
    RestoreTerminal(false);
    struct sigaction mine {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &mine);
    UnblockSignal(SIGTSTP);
    raise(SIGTSTP);  // stops here until continued
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    ReenterTerminal();
    errno = savedErrno;
}

void OnContinue(int) {
    const int savedErrno = errno;
    ReenterTerminal();
    errno = savedErrno;
}

void OnResize(int) {
    const int savedErrno = errno;
    terminal.resized.store(true);
    Wake(kWakeResize);
    errno = savedErrno;
}

// Installs `handler` for `sig` unless the signal was ignored when we started
// (nohup, background jobs of a shell without job control keep it ignored).
bool Install(int sig, void (*handler)(int), bool keepIgnored) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) != 0) return false;
    if (keepIgnored && previous.sa_handler == SIG_IGN) return false;
    if (sigaction(sig, &action, &previousActions[sig]) != 0) return false;
    installed[sig] = true;
    return true;
}

void InstallFault(int sig) {
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    if (sigaction(sig, &action, &previousActions[sig]) == 0) installed[sig] = true;
}

void UninstallAll() {
    for (int sig = 1; sig < kMostSignals; ++sig) {
        if (!installed[sig]) continue;
        sigaction(sig, &previousActions[sig], nullptr);
        installed[sig] = false;
    }
}

bool TermIsDumb() {
    const char* term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") == 0;
}

}  // namespace

// --- opening and closing -----------------------------------------------------

TerminalConsole::TerminalConsole(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
    inputIsTerminal_ = isatty(inFd_) == 1;
    outputIsTerminal_ = isatty(outFd_) == 1;
    escapes_ = outputIsTerminal_ && !TermIsDumb();
    // without output processing a line end needs its carriage return
    lineEnd_ = outputIsTerminal_ ? std::string_view("\r\n") : std::string_view("\n");
    if (!(inputIsTerminal_ || outputIsTerminal_) || terminal.owned.exchange(true)) return;
    owner_ = true;

    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = wake[0];
        terminal.wakeFd.store(wake[1]);
    }
    if (inputIsTerminal_ && tcgetattr(inFd_, &terminal.saved) == 0) {
        termios raw = terminal.saved;
        raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_cflag |= CS8;
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        terminal.raw = raw;
        terminal.rawFd.store(inFd_);
    }
    // the handlers first: from the moment raw mode is on, every way out restores it
    for (const int sig : kEndSignals) Install(sig, OnEndSignal, true);
    for (const int sig : kFaultSignals) InstallFault(sig);
    canSuspend_ = Install(SIGTSTP, OnStop, true);
    Install(SIGCONT, OnContinue, false);
    Install(SIGWINCH, OnResize, false);
    if (terminal.rawFd.load() >= 0) {
        terminal.rawWanted.store(true);
        SetTerminal(terminal.raw);
    }
}

TerminalConsole::~TerminalConsole() {
    Flush();
    if (!owner_) return;
    // no handler may put raw mode back, nor a signal end us, half-way through
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    RestoreTerminal(true);
    terminal.rawWanted.store(false);
    UninstallAll();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    terminal.rawFd.store(-1);
    const int wakeWrite = terminal.wakeFd.exchange(-1);
    if (wakeWrite >= 0) ::close(wakeWrite);
    if (wakeRead_ >= 0) ::close(wakeRead_);
    terminal.resized.store(false);
    terminal.owned.store(false);
}

// --- output ------------------------------------------------------------------

void TerminalConsole::WriteAll(std::string_view bytes) {
    if (outputGone_) return;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(outFd_, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // someone made the output non-blocking: wait for room, a while
            pollfd room{outFd_, POLLOUT, 0};
            if (::poll(&room, 1, 1000) > 0) continue;
        }
        // the terminal or the reader is gone: nothing more can be shown
        outputGone_ = true;
        return;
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
    out_ += lineEnd_;
    line_.clear();
    lineLength_ = 0;
    afterErase_ = false;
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

bool TerminalConsole::TakeResized() { return owner_ && terminal.resized.exchange(false); }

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
    out_ += "\r\x1b[K";
    AppendCp437AsUtf8(out_, line_);
    lineLength_ = line_.size();
    afterErase_ = false;
}

std::optional<Cp437Text> TerminalConsole::ReadLine(KeyBuffer& keys, const std::function<void()>& pump) {
    Cp437Text typed;
    for (;;) {
        pump();
        while (const std::optional<std::uint8_t> key = keys.Pop()) {
            const std::uint8_t code = *key;
            if (code == 0) {
                keys.Pop();  // a key without a character: its scan code goes too
                continue;
            }
            if (code == 13) {
                WriteLineEnd();
                Flush();
                return typed;
            }
            if (code == 8) {
                if (!typed.empty()) {
                    typed.pop_back();
                    EraseLast();
                }
                continue;
            }
            // control keys (Tab, ESC, Ctrl-letters) are no characters of a line
            if (code < 32 || code == 127) continue;
            if (typed.size() >= kLongestLine) continue;
            typed.push_back(static_cast<char>(code));
            Echo(code);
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
    if (lineLength_ > 0 && !graphics_) out_ += lineEnd_;
    Flush();
    throw ProgramExit{130};
}

void TerminalConsole::Suspend() {
    Flush();
    // the stop handler restores the terminal, stops, and puts raw mode back
    raise(SIGTSTP);
}

void TerminalConsole::Decode(const char* bytes, std::size_t size) {
    scratch_.clear();
    decoder_.Feed(std::string_view(bytes, size), scratch_);
    for (const DecodedKey& key : scratch_) {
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

void TerminalConsole::ReadAvailable() {
    for (int round = 0; round < 16 && !inputEof_; ++round) {
        if (!inputIsTerminal_ && decoded_.size() >= kMostDecoded) return;
        pollfd ready{inFd_, POLLIN, 0};
        const int got = ::poll(&ready, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        if (ready.revents & POLLNVAL) {
            inputEof_ = true;
            return;
        }
        char bytes[1024];
        const ssize_t n = ::read(inFd_, bytes, sizeof bytes);
        if (n > 0) {
            lastBytes_ = std::chrono::steady_clock::now();
            Decode(bytes, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // end of file, or the terminal is gone (EIO after a hangup)
        inputEof_ = true;
    }
}

void TerminalConsole::HandOver(KeyBuffer& keys) {
    while (!decoded_.empty()) {
        const DecodedKey key = decoded_.front();
        if (key.kind == DecodedKey::Kind::Interrupt) Interrupt();  // Ctrl-C read from a file, in its turn
        const bool fits = key.kind == DecodedKey::Kind::Scan ? keys.PushScan(key.code) : keys.PushChar(key.code);
        if (!fits) return;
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
    if (decoder_.Pending() && (inputEof_ || std::chrono::steady_clock::now() - lastBytes_ >= kEscapeTimeout)) {
        scratch_.clear();
        decoder_.Flush(scratch_);
        for (const DecodedKey& key : scratch_) {
            if (key.kind == DecodedKey::Kind::Interrupt && inputIsTerminal_) Interrupt();
            decoded_.push_back(key);
        }
    }
    HandOver(keys);
}

void TerminalConsole::WaitInput(KeyBuffer& keys, std::chrono::milliseconds timeout) {
    PollInput(keys);
    if (InputEnded() || !keys.Empty() || !decoded_.empty()) return;

    long long waitMs = timeout.count() < 0 ? -1 : timeout.count();
    if (decoder_.Pending()) {
        // an ESC or a part of a sequence: wait only until it counts as it stands
        const auto left = kEscapeTimeout - (std::chrono::steady_clock::now() - lastBytes_);
        const long long leftMs = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count());
        waitMs = waitMs < 0 ? leftMs : std::min(waitMs, leftMs);
    }
    pollfd waits[2];
    nfds_t count = 0;
    if (!inputEof_) waits[count++] = pollfd{inFd_, POLLIN, 0};
    if (wakeRead_ >= 0) waits[count++] = pollfd{wakeRead_, POLLIN, 0};
    if (count == 0 && waitMs < 0) return;
    ::poll(waits, count, static_cast<int>(std::min<long long>(waitMs, 1 << 30)));
    PollInput(keys);
}

}  // namespace kivo
