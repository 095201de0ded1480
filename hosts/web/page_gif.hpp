// The animated GIF that the page makes of the pattern it shows, in the page
// itself: the same GIF as kivo-export's (the same frames, delays and shape),
// with its own small LZW writer, since the page has no giflib.
//
// The frames and their delays are the GIF frame planner's. Each GIF frame
// holds the rectangle that changed since the frame before it, enlarged
// `scale` times with crisp pixels, its rows repeated evenly to 240 for every
// 200 in the window's 4:3 shape.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/frame_buffer.hpp"
#include "gfx/gif_frame_planner.hpp"

namespace kivo {

class PageGif {
public:
    // scale 1 to 4; fourByThree: the window's shape, else square pixels;
    // times are read on a clock of `ticksPerSecond` (the recorder's)
    PageGif(int scale, bool fourByThree, std::int64_t ticksPerSecond);
    PageGif(const PageGif&) = delete;
    PageGif& operator=(const PageGif&) = delete;

    // A presented picture, shown from `time` on (clock ticks).
    void Add(const FrameBuffer& picture, std::int64_t time);
    // The last picture is shown until `endTime`. The whole file; empty when
    // no picture was added.
    std::string Finish(std::int64_t endTime);

private:
    void WriteFrame(const GifFrame& frame);
    void PutFrame(const FrameBuffer& picture, int left, int top, int width, int height, int delayCs);

    int scale_;
    int height_;  // of the whole GIF
    std::string bytes_;
    GifFramePlanner planner_;
};

}  // namespace kivo
