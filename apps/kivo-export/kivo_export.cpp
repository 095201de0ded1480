// kivo-export: records the animation of a pattern, as the window shows it, to
// an animated GIF, PNG frames and a CSV trace. It runs the real frame loop on
// the recorder host, whose clock is virtual: 70 shown pictures make a second,
// and frame delays and throw tones add their milliseconds.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

#include "diagram/diagram_svg.hpp"
#include "platform/cp437.hpp"
#include "recording/diagram_recording.hpp"
#include "apps/kivo-export/export_outputs.hpp"
#include "apps/kivo-export/kivo_export_images.hpp"
#include "apps/kivo-export/kivo_export_options.hpp"
#include "frontend/menu.hpp"
#include "hosts/posix/answer_output.hpp"
#include "hosts/posix/font_file.hpp"
#include "recording/recording_session.hpp"

#ifndef KIVO_INSTALL_DATADIR
// Taken relative to the folder above the program's: "share" leads to ../share/kivo/font.dat.
#define KIVO_INSTALL_DATADIR "share"
#endif

namespace kivo::exporter {

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr double kDefaultSeconds = 10;

void Complain(const std::string& line) { std::cerr << "kivo-export: " << line << '\n'; }

// The folder this program is in; empty where the system does not say.
std::filesystem::path ProgramFolder() {
    // With an error code to fill, read_symlink does not throw where /proc is not mounted; the
    // caller gets an empty path instead.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// The font of the build tree that this program was built in, generated
// beside it (the tree is told by its CMakeCache.txt); empty elsewhere.
std::string BuildTreeFont() {
    const std::filesystem::path folder = ProgramFolder();
    if (folder.empty() || ::access((folder / "CMakeCache.txt").c_str(), F_OK) != 0) return {};
    return (folder / "font.dat").string();
}

// The installed font: beside this program's installation, wherever it was put.
std::string InstalledFont() {
    const std::filesystem::path folder = ProgramFolder();
    if (folder.empty()) return std::string("/usr/local/") + KIVO_INSTALL_DATADIR + "/kivo/font.dat";
    // A program in /opt/kivo/bin looks for /opt/kivo/share/kivo/font.dat. lexically_normal only
    // edits the text of the path, so the ".." is gone from messages whether or not the folder
    // exists.
    return (folder / ".." / KIVO_INSTALL_DATADIR / "kivo" / "font.dat").lexically_normal().string();
}

// font.dat: the one named, or the one here, or the build tree's, or the installed one.
bool LoadFont(RecordingSession& session, const std::string& named, std::string& path) {
    // A font that was named is used or refused, with no search after it. The chosen path goes back
    // through `path`, since Run hands it to the outputs, which refuse to overwrite that file.
    path = named;
    if (path.empty()) {
        path = "font.dat";
        if (::access(path.c_str(), F_OK) != 0) path = BuildTreeFont();
        // BuildTreeFont gives an empty path outside a build tree and does not check the font
        // itself, so both are tested here.
        if (path.empty() || ::access(path.c_str(), F_OK) != 0) path = InstalledFont();
        if (::access(path.c_str(), F_OK) != 0) {
            Complain("font.dat was found neither in the current folder nor at " + path +
                     "; name the font with --font FILE");
            return false;
        }
    }
    auto font = std::make_unique<GlyphFont>();
    const FontReadResult read = session.Recorder().ReadFile(path.c_str(), font->data(), kGlyphFontBytes);
    if (read.status != FontReadStatus::Ok) {
        Complain("cannot read the font " + path + ": " + read.reason);
        return false;
    }
    if (read.bytesRead < kGlyphFontBytes) {
        Complain("the font " + path + " " + std::string(kFontSizeRule));
        return false;
    }
    session.SetFont(std::move(font));
    return true;
}

// One row a frame, taken at the end of the frame.
// With the hands, their places follow the balls' columns, and with the
// juggler the elbows too.
void WriteTraceHeader(std::FILE* out, int ballCount, const FigureChoice& figure, int jugglers) {
    // The columns follow the order in which WriteTraceRow prints its values, so the two change
    // together. Three balls with the hands and elbows of one juggler make 10 + 15 + 4 + 4 = 33
    // columns.
    std::fputs("frame,presented,hand,pos,tick,reverse,modifiers,presentDivisor,frameDelay,xScale", out);
    for (int i = 1; i <= ballCount; ++i) std::fprintf(out, ",x%d,y%d,vx%d,vy%d,inFlight%d", i, i, i, i, i);
    // a second juggler's hands after the first's
    if (figure.hands) std::fputs(",leftHandX,leftHandY,rightHandX,rightHandY", out);
    if (figure.hands && jugglers > 1) std::fputs(",leftHand2X,leftHand2Y,rightHand2X,rightHand2Y", out);
    if (figure.juggler) std::fputs(",leftElbowX,leftElbowY,rightElbowX,rightElbowY", out);
    if (figure.juggler && jugglers > 1) std::fputs(",leftElbow2X,leftElbow2Y,rightElbow2X,rightElbow2Y", out);
    std::fputc('\n', out);
}

void WriteTraceRow(std::FILE* out, const Program& program, std::uint32_t frame, bool presented) {
    const SimState& sim = program.sim;
    // Seventeen significant digits are enough to read a double back exactly.
    std::fprintf(out, "%u,%d,%d,%d,%d,%d,%s,%d,%d,%.17g", frame, presented ? 1 : 0, sim.hand, sim.pos, sim.tick,
                 sim.reverse, sim.modifierSet.Text().c_str(), sim.presentDivisor, sim.frameDelay, sim.xScale);
    for (int i = 1; i <= BallsInPlay(sim); ++i) {
        const Ball& ball = program.balls[i];
        std::fprintf(out, ",%.17g,%.17g,%.17g,%.17g,%d", ball.x, ball.y, ball.vx, ball.vy, ball.inFlight);
    }
    const HandsState& hands = program.hands;
    const auto count = static_cast<std::size_t>(hands.handCount);
    if (hands.choice.hands)
        for (std::size_t k = 0; k < count; ++k) std::fprintf(out, ",%.17g,%.17g", hands.hands[k].x, hands.hands[k].y);
    if (hands.choice.juggler)
        for (std::size_t k = 0; k < count; ++k) std::fprintf(out, ",%.17g,%.17g", hands.arms[k].elbowX, hands.arms[k].elbowY);
    std::fputc('\n', out);
}

// A bar on standard error while a long export runs on a terminal.
class Progress {
public:
    // shown_ copies started_, which is set first because it is declared first.
    explicit Progress(bool enabled) : enabled_(enabled), started_(Clock::now()), shown_(started_) {}
    ~Progress() { Clear(); }

    void Update(double fraction) {
        if (!enabled_) return;
        const Clock::time_point now = Clock::now();
        // No bar in the first 400 ms, so a short export draws none, and then at most one in 100
        // ms.
        if (now - started_ < std::chrono::milliseconds(400) || now - shown_ < std::chrono::milliseconds(100))
            return;
        shown_ = now;
        // Above 1, the count of '-' below would turn negative and become a huge size. At 0.5 the
        // bar has 20 '#' and 20 '-', then " 50%".
        if (fraction > 1) fraction = 1;
        constexpr int kWidth = 40;
        const int filled = static_cast<int>(fraction * kWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(kWidth - filled), '-');
        std::fprintf(stderr, "\rkivo-export [%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100));
        std::fflush(stderr);
        drawn_ = true;
    }

    void Clear() {
        // Nothing is sent where no bar was drawn, so a redirected standard error gets no escape
        // codes, and a second call does nothing.
        if (!drawn_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    Clock::time_point started_;
    Clock::time_point shown_;
    bool drawn_ = false;
};

// Options, pattern and font are checked, in that order, before an output is opened. Diagrams,
// pictures and trace rows are then handed to the outputs as they are made, and Finish names the
// files only if nothing has failed. The result is the exit status.
int Run(int argc, char** argv) {
    ExportOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        Complain(error);
        std::cerr << "Try 'kivo-export --help' for more information.\n";
        return kExitUsage;
    }
    if (options.help) return PrintAnswer("kivo-export", kUsage, 0, kExitRefused);
    if (options.version) return PrintAnswer("kivo-export", "kivo-export 1.0\n" + LibraryVersions() + '\n', 0, kExitRefused);

    RecordingSession session;
    RecorderPlatform& recorder = session.Recorder();
    recorder.readFile = ReadFontFile;
    const Program& program = session.ProgramRecord();
    RecordingSetup setup;
    setup.pattern = options.pattern;
    setup.balls = options.balls;
    setup.left = options.left;
    setup.startKey = options.startKey;
    setup.notation = options.notation;
    setup.figure = options.figure;
    const std::string refusal = session.Prepare(setup);
    if (!refusal.empty()) {
        std::cerr << refusal << '\n';
        return kExitRefused;
    }
    // Asked after Prepare, as it depends on the pattern the session has taken.
    if (options.figure.hands && !HandsFollow(program)) {
        Complain("--hands and --juggler draw the hands of two jugglers at most");
        return kExitUsage;
    }
    std::string fontPath;
    if (!LoadFont(session, options.fontPath, fontPath)) return kExitRefused;
    session.SetKeys(options.keys);

    // outputs, under temporary names until everything is written
    ExportOutputs outputs;
    // Open already answers in exit statuses, 1 and 2 as kExitRefused and kExitUsage, so its result
    // is returned as it is.
    if (const int refused = outputs.Open(options, fontPath, error); refused != 0) {
        Complain(error);
        return refused;
    }
    if (!options.ladderPath.empty() || !options.causalPath.empty()) {
        std::string unused;  // the pattern and its answers were taken above
        // A recording of its own, from the same setup and apart from the session's frames. Without
        // a result an empty diagram is drawn.
        const Diagram diagram = RecordDiagram(setup, unused).value_or(Diagram{});
        const std::string shown = Cp437ToUtf8(program.pattern);
        if (outputs.Ladder()) std::fputs(DiagramSvg(diagram, DiagramView::Ladder, shown).c_str(), outputs.Ladder());
        if (outputs.Causal()) std::fputs(DiagramSvg(diagram, DiagramView::Causal, shown).c_str(), outputs.Causal());
    }
    std::FILE* trace = outputs.Trace();
    if (trace) WriteTraceHeader(trace, program.sim.ballCount, options.figure, program.notationPlay.pattern.jugglers);
    // with several jugglers, the trace says who threw each ball: a row a throw
    ThrowLog throws;
    // The log grows over the whole recording; this counts the throws already written, so that each
    // gets one row.
    std::size_t throwsWritten = 0;
    const bool passing = trace && program.notationPlay.pattern.jugglers > 1;
    if (passing) session.ProgramRecord().throwLog = &throws;

    RecordingLimit limit;
    // A count of frames wins over a length in seconds; the progress below tells the two apart by
    // limit.frames being nonzero.
    if (options.frames) limit.frames = *options.frames;
    else limit = RecordingLimit::Seconds(options.seconds.value_or(kDefaultSeconds));

    session.onPresent = [&](const PresentedFrame& shown) {
        // The result can be dropped: a failure is kept inside the outputs, and Healthy reports it
        // at the end of the frame.
        outputs.AddPicture(*shown.picture, shown.time, shown.frame);
    };
    if (trace)
        recorder.onTone = [&](const ToneEvent& tone) { std::fprintf(trace, "tone,%u,%u\n", tone.frame, tone.hz); };

    Progress progress(::isatty(2) == 1);
    // Diagrams alone need no frames, as they were recorded above; the session is then not run.
    const bool animated = !options.gifPath.empty() || !options.pngDir.empty() || trace;
    if (animated) session.Record(limit, [&]() {
        if (trace) WriteTraceRow(trace, program, recorder.Frame(), recorder.PresentedThisFrame());
        for (; passing && throwsWritten < throws.throws.size(); ++throwsWritten) {
            // Hands are numbered from 0, two to a juggler: hand 3 is written as juggler 2, hand 1.
            const LoggedThrow& thrown = throws.throws[throwsWritten];
            std::fprintf(trace, "throw,%u,%d,%d,%d,%d\n", recorder.Frame(), thrown.ball, thrown.hand / 2 + 1,
                         thrown.hand % 2, thrown.weight);
        }
        if (limit.frames) progress.Update(static_cast<double>(recorder.Frame()) / static_cast<double>(limit.frames));
        else progress.Update(static_cast<double>(recorder.Clock()) / static_cast<double>(limit.ticks));
        return outputs.Healthy(error);
    });
    // Before any message below, so that none lands on the bar.
    progress.Clear();
    // throws is declared after session and so destroyed before it; the record must not keep its
    // address.
    session.ProgramRecord().throwLog = nullptr;

    if (!outputs.Healthy(error)) {
        Complain(error);
        return kExitRefused;
    }
    // EndTime tells the GIF how long its last picture lasts.
    if (!outputs.Finish(session.EndTime(), error)) {
        Complain(error);
        return kExitRefused;
    }
    // Only a note: the outputs already have their names and the status stays 0.
    if (recorder.DroppedKeys() != 0)
        Complain("note: " + std::to_string(recorder.DroppedKeys()) +
                 " key codes found the keyboard buffer full and were lost");
    return 0;
}

}  // namespace

}  // namespace kivo::exporter

int main(int argc, char** argv) {
    // Catching here makes the stack unwind, so the destructors in Run clear the progress bar
    // before a message is printed. A ProgramExit brings its own status and prints nothing here.
    try {
        return kivo::exporter::Run(argc, argv);
    } catch (const kivo::ProgramExit& exit) {
        return exit.code;
    } catch (const std::exception& failure) {
        std::cerr << "kivo-export: " << failure.what() << '\n';
        return 1;
    }
}
