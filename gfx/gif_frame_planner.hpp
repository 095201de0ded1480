// When each presented picture is shown in an animated GIF, for how long, and
// which part of it each GIF frame holds: what kivo-export's GIF and the
// page's share. The planner only decides; the writer that it hands the
// frames to does the encoding.
//
// Viewers play delays under 2 cs as 10 cs, so a 70 Hz animation cannot give
// every picture its own GIF frame. Each picture's start is rounded to whole
// centiseconds from the first picture; a picture that would start less than
// 2 cs after the one before it, or that shows nothing new, is left out and
// the one before it stays longer. The rounding error therefore never adds up:
// every GIF frame starts within half a centisecond of its picture's real
// time, and the total is the real total, rounded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "gfx/frame_buffer.hpp"

namespace kivo {

// Centiseconds of GIF time for a span of `ticks` of a clock of
// `ticksPerSecond`, to the nearest, halves up.
inline std::int64_t TicksToCentiseconds(std::int64_t ticks, std::int64_t ticksPerSecond) {
    return (ticks * 100 + ticksPerSecond / 2) / ticksPerSecond;
}

enum class GifFrameKind {
    // the picture itself: the writer puts what changed since its frame before
    Picture,
    // the picture before goes on: a delay longer than the 16-bit field holds
    // continues in frames of the picture's top-left pixel alone
    Continuation,
};

// One GIF frame as the planner hands it on; `picture` lasts for the call only.
// `rect` is the part of the picture the frame holds: what changed since the
// frames before it (the whole picture for the first, one pixel where nothing
// did and for a continuation).
struct GifFrame {
    const FrameBuffer& picture;
    int delayCs;
    GifFrameKind kind;
    PictureRect rect;
};

// Writes one GIF frame; false when it could not, which ends the GIF.
using GifFrameSink = std::function<bool(const GifFrame& frame)>;

class GifFramePlanner {
public:
    // Times are read on a clock of `ticksPerSecond` (the recorder's).
    GifFramePlanner(std::int64_t ticksPerSecond, GifFrameSink sink);

    // A presented picture, shown from `time` on (clock ticks). A frame is
    // handed on only once the picture after it is known; false once the sink
    // has failed.
    bool Add(const FrameBuffer& picture, std::int64_t time);
    // The last picture is shown until `endTime`: hands on the frames still
    // held. With no picture added it hands on nothing (see AnyPicture).
    bool Finish(std::int64_t endTime);
    bool AnyPicture() const { return last_.valid; }

    // Where a picture's damage (gfx/frame_buffer.hpp) counts from the picture
    // added before it, the planner compares and copies only inside it; this
    // makes it compare whole pictures, the plain way, which plans the same
    // frames (the tests hold the two side by side).
    void SetCompareWholePictures(bool whole) { compareWhole_ = whole; }

private:
    struct Held {
        std::unique_ptr<FrameBuffer> picture = std::make_unique<FrameBuffer>();
        std::int64_t startCs = 0;
        bool valid = false;
        // where it can differ from the held picture before it
        RowSpans since;
    };

    // The picture's frame, then as many continuations as its delay needs;
    // `since`: where it can differ from the frames handed on before.
    bool Hand(const FrameBuffer& picture, std::int64_t delayCs, const RowSpans& since);

    std::int64_t ticksPerSecond_;
    GifFrameSink sink_;
    bool failed_ = false;
    // what the GIF shows after the frames handed on so far
    std::unique_ptr<FrameBuffer> shown_ = std::make_unique<FrameBuffer>();
    bool shownValid_ = false;
    std::int64_t firstTime_ = 0;
    Held previous_;
    Held last_;
    bool compareWhole_ = false;
    std::uint64_t addedNumber_ = 0;  // the picture number of the last picture added
    RowSpans pending_;               // where that one can differ from last_
    bool pendingNone_ = true;        // pending_ is clear
};

}  // namespace kivo
