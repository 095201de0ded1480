// The picture encoders of kivo-export: indexed PNG frames and the animated
// GIF, both with the VGA default palette.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gfx/frame_buffer.hpp"
#include "gfx/gif_frame_planner.hpp"

struct GifFileType;

namespace kivo::exporter {

// The versions of the picture libraries, for --version: "giflib 5.2.1, libpng 1.6.39".
std::string LibraryVersions();

// A few threads that encode pictures while the next frames are made.
// Pictures are small and the frame loop is cheap, so the encoding is what an
// export waits for; with no second core, one thread still overlaps the two.
class EncodingPool {
public:
    EncodingPool();
    ~EncodingPool();
    EncodingPool(const EncodingPool&) = delete;
    EncodingPool& operator=(const EncodingPool&) = delete;

    void Run(std::function<void()> job);
    // How many jobs may wait or run at once before the caller waits for the oldest.
    std::size_t Depth() const { return 4 * threads_.size(); }

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// One frame buffer as a 320 x 200 PNG whose palette indices are exactly the
// buffer's bytes. A failure names the file `shown` (the path when empty):
// a file written under a temporary name is reported by its final one.
bool WritePng(const std::string& path, const FrameBuffer& frame, std::string& error, const std::string& shown = {});

// PNG frames written on the encoding threads. An error is reported by the
// next call after it happened, the earliest frame's first.
class PngFrameWriter {
public:
    PngFrameWriter() = default;
    ~PngFrameWriter();
    PngFrameWriter(const PngFrameWriter&) = delete;
    PngFrameWriter& operator=(const PngFrameWriter&) = delete;

    // The frame written at `path`; its failure names it `shown`.
    bool Add(const std::string& path, const std::string& shown, const FrameBuffer& frame, std::string& error);
    // Waits until every frame is written.
    bool Finish(std::string& error);

private:
    // Frames go to the encoding threads a few at a time.
    static constexpr std::size_t kFramesABatch = 8;
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // Add makes each frame's file itself where it can: threads that make
    // files in one folder at once wait for the folder's lock in the kernel,
    // spinning. It keeps at most openLimit_ of them open, fewer where the
    // process may open few files, and leaves the rest to the threads.
    struct PngFrame {
        std::string path;
        std::string shown;
        FrameBuffer picture;
        std::unique_ptr<std::FILE, CloseFile> file;  // made by Add, or made when written
    };
    bool Collect(std::size_t keep, std::string& error);
    // Hands the frames gathered so far to the threads.
    bool Dispatch(std::string& error);

    std::shared_ptr<std::vector<PngFrame>> batch_;
    int openLimit_ = -1;           // -1 until known
    std::atomic<int> openAhead_{0};  // files made by Add and not yet written
    std::deque<std::future<std::string>> pending_;  // an error, or empty
    std::unique_ptr<EncodingPool> pool_;
    bool failed_ = false;
};

struct GifFrameJob;  // a frame to encode (kivo_export_images.cpp)

// The shape of the GIF: square pixels (320 x 200 enlarged), or the window's
// 4:3 (the rows repeated evenly to 240 for every 200).
enum class GifAspect { Square, FourByThree };

// The animated GIF, written frame by frame as the pictures are presented, at
// the times and for the delays that the GIF frame planner gives them. Each
// GIF frame holds only the rectangle that changed since the frame before it,
// enlarged `scale` times with crisp pixels.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    bool Open(std::FILE* stream, int scale, std::string& error) {
        return Open(stream, scale, GifAspect::Square, error);
    }
    bool Open(std::FILE* stream, int scale, GifAspect aspect, std::string& error);
    // A presented picture, shown from `time` on (ticks of the recorder's clock).
    bool Add(const FrameBuffer& picture, std::int64_t time, std::string& error);
    // The last picture is shown until `endTime`; writes the held frames and
    // the trailer. Fails when no picture was added.
    bool Finish(std::int64_t endTime, std::string& error);

private:
    // The output rows a run of frames gathers before it goes to a thread.
    static constexpr std::size_t kRowsABatch = 4096;
    bool WriteFrame(const GifFrame& frame, std::string& error);
    // Hands the frames gathered so far to the threads.
    bool Dispatch(std::string& error);
    // Writes encoded frames in order until at most `keep` are still pending.
    bool Collect(std::size_t keep, std::string& error);
    bool Failed(std::string& error);

    struct Encoded {
        std::string bytes;
        std::string error;
    };

    GifFileType* gif_ = nullptr;
    std::FILE* stream_ = nullptr;
    int scale_ = 2;
    int height_ = kScreenHeight * 2;  // of the whole GIF
    GifFramePlanner planner_;
    std::string failure_;  // what the last frame that failed said
    std::vector<GifFrameJob> batch_;
    std::size_t batchRows_ = 0;
    std::deque<std::future<Encoded>> pending_;
    std::unique_ptr<EncodingPool> pool_;
};

}  // namespace kivo::exporter
