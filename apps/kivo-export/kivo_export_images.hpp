// The picture encoders of kivo-export: indexed PNG frames and the animated
// GIF, both with the VGA default palette.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "gfx/frame_buffer.hpp"

struct GifFileType;

namespace kivo::exporter {

// One frame buffer as a 320 x 200 PNG whose palette indices are exactly the
// buffer's bytes.
bool WritePng(const std::string& path, const FrameBuffer& frame, std::string& error);

// Centiseconds of GIF time for a span of clock ticks (1/7000 s), to the
// nearest, halves up.
inline std::int64_t TicksToCentiseconds(std::int64_t ticks) { return (ticks + 35) / 70; }

// The animated GIF, written frame by frame as the pictures are presented.
//
// Viewers play delays under 2 cs as 10 cs, so a 70 Hz animation cannot give
// every picture its own GIF frame. Each picture's start is rounded to whole
// centiseconds from the first picture; a picture that would start less than
// 2 cs after the one before it, or that shows nothing new, is left out and
// the one before it stays longer. The rounding error therefore never adds up:
// every GIF frame starts within half a centisecond of its picture's real
// time, and the total is the real total, rounded.
//
// Each GIF frame holds only the rectangle that changed since the frame before
// it, enlarged `scale` times with crisp pixels.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    bool Open(std::FILE* stream, int scale, std::string& error);
    // A presented picture, shown from `time` on (clock ticks).
    bool Add(const FrameBuffer& picture, std::int64_t time, std::string& error);
    // The last picture is shown until `endTime`; writes the held frames and
    // the trailer. Fails when no picture was added.
    bool Finish(std::int64_t endTime, std::string& error);


private:
    struct Held {
        std::unique_ptr<FrameBuffer> picture;
        std::int64_t startCs = 0;
        bool valid = false;
    };

    bool WriteFrame(const FrameBuffer& picture, std::int64_t delayCs, std::string& error);
    bool PutFrame(const FrameBuffer& picture, int left, int top, int width, int height, int delayCs,
                  std::string& error);
    bool Failed(std::string& error);

    GifFileType* gif_ = nullptr;
    int scale_ = 2;
    bool started_ = false;
    std::int64_t firstTime_ = 0;
    Held previous_;
    Held last_;
    std::unique_ptr<FrameBuffer> spare_;
    std::unique_ptr<FrameBuffer> canvas_;  // what the GIF shows after the frames written so far
    bool canvasValid_ = false;
    std::unique_ptr<std::uint8_t[]> line_;
    std::size_t framesWritten_ = 0;
};

}  // namespace kivo::exporter
