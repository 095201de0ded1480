#include "apps/kivo-export/export_outputs.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "apps/kivo-export/kivo_export_images.hpp"
#include "apps/kivo-export/kivo_export_options.hpp"
#include "hosts/posix/exit_handlers.hpp"
#include "hosts/posix/file_paths.hpp"
#include "hosts/posix/temporary_files.hpp"
#include "hosts/posix/write_all.hpp"

namespace kivo::exporter {

namespace {

std::string FrameFileName(std::uint32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", frame);
    return name;
}

// A signal that ends an export says so (over a progress bar); a broken pipe
// ends it silently, and so does a crash, which has its own report.
void SayInterrupted(const ExitCause& cause) noexcept {
    if (cause.signal == 0 || cause.crash || cause.signal == SIGPIPE) return;
    if (::isatty(2)) WriteAll(2, "\r\033[K");
    WriteAll(2, "kivo-export: interrupted; nothing written\n");
}

// A signal that came while the outputs took their names ends the export once
// they have: they are all written.
void SayInterruptedWhenWritten(const ExitCause& cause) noexcept {
    if (cause.signal == 0 || cause.crash || cause.signal == SIGPIPE) return;
    WriteAll(2, "kivo-export: interrupted; every output was written first\n");
}

// Turns in naming outputs: a lock on each folder where an output takes its
// name, taken in the order of the folders' identities, so that two exports
// with folders in common never wait for each other in a circle.
class NamingTurn {
public:
    explicit NamingTurn(const std::vector<std::string>& folders) {
        std::vector<std::pair<std::pair<dev_t, ino_t>, int>> opened;
        for (const std::string& folder : folders) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat info {};
            if (fd < 0) continue;  // a folder that cannot be read: no turns kept there
            if (::fstat(fd, &info) != 0) {
                ::close(fd);
                continue;
            }
            opened.push_back({{info.st_dev, info.st_ino}, fd});
        }
        std::sort(opened.begin(), opened.end());
        for (std::size_t i = 0; i < opened.size(); ++i) {
            if (i > 0 && opened[i].first == opened[i - 1].first) {
                ::close(opened[i].second);
                continue;
            }
            while (::flock(opened[i].second, LOCK_EX) != 0 && errno == EINTR) {
            }
            held_.push_back(opened[i].second);
        }
    }
    ~NamingTurn() {
        for (const int fd : held_) ::close(fd);
    }
    NamingTurn(const NamingTurn&) = delete;
    NamingTurn& operator=(const NamingTurn&) = delete;

private:
    std::vector<int> held_;
};

}  // namespace

ExportOutputs::ExportOutputs() = default;

// the encoders finish before the files they write into go
ExportOutputs::~ExportOutputs() {
    png_.reset();
    gif_.reset();
}

int ExportOutputs::Open(const ExportOptions& options, const std::string& fontPath, std::string& error) {
    struct Named {
        const std::string& name;
        const char* what;
        OutputTarget target;
    };
    std::vector<Named> outputs;
    if (!options.gifPath.empty()) outputs.push_back({options.gifPath, "-o", {}});
    if (!options.tracePath.empty()) outputs.push_back({options.tracePath, "--trace", {}});
    if (!options.pngDir.empty()) outputs.push_back({options.pngDir, "--png-dir", {}});
    if (!options.ladderPath.empty()) outputs.push_back({options.ladderPath, "--ladder", {}});
    if (!options.causalPath.empty()) outputs.push_back({options.causalPath, "--causal", {}});
    for (Named& output : outputs)
        if (!ResolveOutput(output.name, output.target, error)) return 1;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (SameTarget(outputs[i].target, outputs[j].target)) {
                error = std::string(outputs[i].what) + " " + outputs[i].name + " and " + outputs[j].what + " " +
                        outputs[j].name + " name the same file; the outputs need files of their own";
                return 2;
            }
    OutputTarget font;
    std::string unused;
    if (!fontPath.empty() && ResolveOutput(fontPath, font, unused) && font.kind != OutputTarget::Kind::Missing)
        for (const Named& output : outputs)
            if (SameTarget(output.target, font)) {
                error = std::string(output.what) + " " + output.name + " names the font " + fontPath +
                        "; the outputs need files of their own";
                return 2;
            }
    if (!options.gifPath.empty() && outputs[0].target.terminal) {
        error = "a GIF is not written to a terminal: name a file with -o, or send standard output elsewhere";
        return 2;
    }

    // the folders where the outputs take their names: that of the frames'
    // folder too, which is where a new one appears
    for (const Named& output : outputs) {
        const OutputTarget& target = output.target;
        const bool named = target.kind == OutputTarget::Kind::Regular || target.kind == OutputTarget::Kind::Missing ||
                           target.kind == OutputTarget::Kind::Folder;
        if (named) folders_.push_back(FolderOf(target.path));
    }
    // before anything else: a commit into the frames' folder that an export
    // killed outright left is completed, in its turn
    for (const Named& output : outputs) {
        if (&output.name != &options.pngDir || output.target.kind != OutputTarget::Kind::Folder) continue;
        const NamingTurn turn(folders_);
        const EndingSignalsHeld held;
        if (!CompleteLeftCommit(output.target.path, output.target.named, error)) return 1;
    }

    // the temporaries go first, then the export says so
    RemoveTemporariesOnEveryWayOut();
    AddExitHandler(SayInterrupted);
    EndInterruptWith(130);
    std::size_t at = 0;
    if (!options.gifPath.empty()) {
        gif_ = std::make_unique<GifWriter>();
        const GifAspect aspect = options.windowAspect ? GifAspect::FourByThree : GifAspect::Square;
        if (!gifFile_.Open(outputs[at++].target, error) || !gif_->Open(gifFile_.Stream(), options.scale, aspect, error))
            return 1;
    }
    hasTrace_ = !options.tracePath.empty();
    if (hasTrace_ && !trace_.Open(outputs[at++].target, error)) return 1;
    if (!options.pngDir.empty()) {
        if (!pngDir_.Open(outputs[at++].target, error)) return 1;
        png_ = std::make_unique<PngFrameWriter>();
    }
    hasLadder_ = !options.ladderPath.empty();
    if (hasLadder_ && !ladder_.Open(outputs[at++].target, error)) return 1;
    hasCausal_ = !options.causalPath.empty();
    if (hasCausal_ && !causal_.Open(outputs[at++].target, error)) return 1;
    return 0;
}

bool ExportOutputs::AddPicture(const FrameBuffer& picture, std::int64_t time, std::uint32_t frame) {
    if (failed_) return false;
    anyPicture_ = true;
    if (gif_ && !gif_->Add(picture, time, error_)) failed_ = true;
    if (!failed_ && png_) {
        const std::string name = FrameFileName(frame);
        std::string path;
        if (!pngDir_.PathFor(name, path, error_) || !png_->Add(path, pngDir_.ShownName(name), picture, error_))
            failed_ = true;
    }
    return !failed_;
}

bool ExportOutputs::Healthy(std::string& error) {
    if (!failed_ && (gifFile_.Failed(error_) || trace_.Failed(error_) || ladder_.Failed(error_) ||
                     causal_.Failed(error_)))
        failed_ = true;
    if (failed_) error = error_;
    return !failed_;
}

bool ExportOutputs::Finish(std::int64_t endTime, std::string& error) {
    if (!Healthy(error)) return false;
    // everything complete and closed first: only then does any output get its name
    const bool written = (!gif_ || (gif_->Finish(endTime, error) && gifFile_.Close(error))) &&
                         (!png_ || png_->Finish(error)) && (!hasTrace_ || trace_.Close(error)) &&
                         (!hasLadder_ || ladder_.Close(error)) && (!hasCausal_ || causal_.Close(error));
    if (!written) return false;
    // one export at a time names its outputs in these folders
    const NamingTurn turn(folders_);
    // From here on a signal waits: the outputs are either all named or
    // removed, and what the exit says is the truth. A signal that came
    // meanwhile ends the export once they are named; after a failure, whose
    // status says it, it is dropped.
    BlockEndingSignals();
    // the files that take their names after the frames, for the journal of
    // a commit into an existing folder
    std::vector<JournalFile> after;
    for (const AtomicFile* file : {&trace_, &ladder_, &causal_})
        if (!file->TemporaryPath().empty()) after.push_back({file->TemporaryPath(), file->TargetPath()});
    if (gif_ && !gifFile_.TemporaryPath().empty()) after.push_back({gifFile_.TemporaryPath(), gifFile_.TargetPath()});
    CommitJournal journal;
    // the folder first: its moves are the ones that can meet a surprise
    if (png_ && !pngDir_.Commit(journal, after, error)) return false;
    if (hasTrace_ && !trace_.Commit(error)) return false;
    if (hasLadder_ && !ladder_.Commit(error)) return false;
    if (hasCausal_ && !causal_.Commit(error)) return false;
    if (gif_ && !gifFile_.Commit(error)) return false;
    journal.End();
    RemoveExitHandler(SayInterrupted);
    AddExitHandler(SayInterruptedWhenWritten);
    LetEndingSignalsIn();
    return true;
}

}  // namespace kivo::exporter
