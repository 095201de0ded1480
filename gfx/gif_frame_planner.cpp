#include "gfx/gif_frame_planner.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kivo {

namespace {

constexpr std::int64_t kShortestDelayCs = 2;
constexpr std::int64_t kLongestDelayCs = 65535;  // the GIF field is 16 bits
// Below the field's limit so that no tiny remainder is left: 65536 becomes 60000 and 5536, not
// 65535 and 1.
constexpr std::int64_t kDelayPieceCs = 60000;    // what a frame takes of a longer delay

}  // namespace

GifFramePlanner::GifFramePlanner(std::int64_t ticksPerSecond, GifFrameSink sink)
    : ticksPerSecond_(ticksPerSecond), sink_(std::move(sink)) {}

bool GifFramePlanner::Add(const FrameBuffer& picture, std::int64_t time) {
    if (failed_) return false;
    // where the picture can differ from the one added before it
    if (!compareWhole_ && DamageFollows(picture, addedNumber_)) {
        if (pendingNone_) {
            pending_ = ChangedSpans(picture);
        } else {
            pending_.Add(ChangedSpans(picture));
        }
    } else {
        pending_.All();
    }
    pendingNone_ = false;
    addedNumber_ = picture.damage.picture;
    if (!last_.valid) firstTime_ = time;
    const std::int64_t startCs = TicksToCentiseconds(time - firstTime_, ticksPerSecond_);
    if (last_.valid) {
        if (startCs - last_.startCs < kShortestDelayCs) return true;
        if (SameWithin(picture, *last_.picture, pending_)) return true;
        if (previous_.valid && !Hand(*previous_.picture, last_.startCs - previous_.startCs, previous_.since))
            return false;
        // the held picture already handed on takes the new one: it differs
        // from it where the one after it changed, and where this one did
        std::swap(previous_, last_);
    }
    if (last_.valid) {
        RowSpans copied = pending_;
        copied.Add(previous_.since);
        CopySpans(*last_.picture, picture, copied);
    } else {
        last_.picture->pixels = picture.pixels;
    }
    last_.since = pending_;
    pending_.Clear();
    pendingNone_ = true;
    last_.startCs = startCs;
    last_.valid = true;
    return true;
}

bool GifFramePlanner::Finish(std::int64_t endTime) {
    if (failed_) return false;
    if (!last_.valid) return true;
    const std::int64_t endCs = TicksToCentiseconds(endTime - firstTime_, ticksPerSecond_);
    if (!previous_.valid) return Hand(*last_.picture, std::max(endCs - last_.startCs, kShortestDelayCs), last_.since);
    // too short to be shown: the picture before it stays to the end
    if (endCs - last_.startCs < kShortestDelayCs)
        return Hand(*previous_.picture, endCs - previous_.startCs, previous_.since);
    return Hand(*previous_.picture, last_.startCs - previous_.startCs, previous_.since) &&
           Hand(*last_.picture, endCs - last_.startCs, last_.since);
}

bool GifFramePlanner::Hand(const FrameBuffer& picture, std::int64_t delayCs, const RowSpans& since) {
    constexpr PictureRect kOnePixel{0, 0, 1, 1};
    PictureRect rect{0, 0, kScreenWidth, kScreenHeight};
    if (!shownValid_) {
        shown_->pixels = picture.pixels;
        shownValid_ = true;
    } else {
        rect = ChangedRect(picture, *shown_, compareWhole_ ? nullptr : &since);
        // what is shown differs from the picture inside the rectangle only
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            const std::size_t from = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(rect.left);
            std::memcpy(shown_->pixels.data() + from, picture.pixels.data() + from, static_cast<std::size_t>(rect.width));
        }
        if (rect.width == 0) rect = kOnePixel;
    }
    GifFrameKind kind = GifFrameKind::Picture;
    do {
        const std::int64_t piece = delayCs > kLongestDelayCs ? kDelayPieceCs : delayCs;
        if (!sink_(GifFrame{picture, static_cast<int>(piece), kind, rect})) {
            failed_ = true;
            return false;
        }
        delayCs -= piece;
        kind = GifFrameKind::Continuation;
        rect = kOnePixel;
    } while (delayCs > 0);
    return true;
}

}  // namespace kivo
