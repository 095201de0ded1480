// Every output of one export, from the names on the command line to the
// moment they all take their names together. Nothing is named before
// everything is complete, and a failed or interrupted export leaves nothing
// behind. Exports that end at the same time into the same folders take turns
// in naming their outputs, so that what they leave is one complete set, that
// of the last to finish, as with a single file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/kivo-export/atomic_directory.hpp"
#include "gfx/frame_buffer.hpp"
#include "hosts/posix/atomic_file.hpp"

namespace kivo::exporter {

struct ExportOptions;
class GifWriter;
class PngFrameWriter;

class ExportOutputs {
public:
    ExportOutputs();
    ~ExportOutputs();
    ExportOutputs(const ExportOutputs&) = delete;
    ExportOutputs& operator=(const ExportOutputs&) = delete;

    // Resolves and opens the outputs that `options` names. Returns 0, or the
    // exit status with `error` set: 2 when two outputs name the same file or
    // the GIF would go to a terminal (nothing is touched then), 1 when an
    // output cannot be written. From here on every way out removes the
    // temporaries, a signal with "interrupted; nothing written" (none for a
    // broken pipe; Ctrl-C then ends with the status 130). An output that
    // names the font read (fontPath) is refused with 2 as well: it would be lost.
    int Open(const ExportOptions& options, const std::string& fontPath, std::string& error);

    std::FILE* Trace() const { return trace_.Stream(); }
    // The SVG files of --ladder and --causal (null where not asked for).
    std::FILE* Ladder() const { return ladder_.Stream(); }
    std::FILE* Causal() const { return causal_.Stream(); }
    // A presented picture: into the GIF, and as the PNG frame `frame`.
    bool AddPicture(const FrameBuffer& picture, std::int64_t time, std::uint32_t frame);
    // False once any output has failed; `error` then says why.
    bool Healthy(std::string& error);
    // Writes what is held, closes every output, then gives them their names;
    // on failure removes them all. The last picture lasts until `endTime`.
    bool Finish(std::int64_t endTime, std::string& error);

private:
    AtomicFile gifFile_;
    AtomicFile trace_;
    AtomicFile ladder_;
    AtomicFile causal_;
    AtomicDirectory pngDir_;
    std::unique_ptr<GifWriter> gif_;
    std::unique_ptr<PngFrameWriter> png_;
    std::vector<std::string> folders_;  // where the outputs take their names
    bool hasTrace_ = false;
    bool hasLadder_ = false;
    bool hasCausal_ = false;
    bool anyPicture_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace kivo::exporter
