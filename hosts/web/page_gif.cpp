/*
 * Builds a whole GIF file in one byte string that only ever grows at its end, so the order of the
 * calls is the order of the file. The constructor writes the header, palette and loop block;
 * pictures then go to the planner, whose callback turns each frame into a control block, an image
 * descriptor and compressed pixels. The compressor finds the codes and the code writer packs them
 * into that same string.
 */
#include "hosts/web/page_gif.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gfx/palette.hpp"

namespace kivo {

namespace {

// Low byte first: 640 (0x0280) goes out as 80 02.
void PutWord(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The variable-length codes of the compressed rows, least significant bit
// first, in sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(std::string& out) : out_(out) {}

    // Fewer than 8 bits stay behind after each call, so a 12-bit code makes at most 19 and fits
    // the 32. Code 256 in 9 bits on an empty writer gives the byte 00 and leaves a single 1 bit
    // waiting.
    void Put(int code, int size) {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += size;
        while (count_ >= 8) {
            Byte(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }

    void Finish() {
        if (count_ > 0) Byte(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
        // A sub-block of length 0 ends the image data, so an empty one must not be flushed before
        // the terminator below.
        if (used_ > 0) Flush();
        out_.push_back('\0');
    }

private:
    void Byte(std::uint8_t b) {
        block_[used_++] = b;
        if (used_ == 255) Flush();
    }
    void Flush() {
        out_.push_back(static_cast<char>(used_));
        out_.append(reinterpret_cast<const char*>(block_.data()), used_);
        used_ = 0;
    }

    std::string& out_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    std::array<std::uint8_t, 255> block_{};
    std::size_t used_ = 0;
};

// LZW of 8-bit pixels: a table of at most 4096 codes (a string known so far
// and one pixel more), started afresh with a clear code when it is full.
class Compressor {
public:
    explicit Compressor(std::string& out) : codes_(out) { Clear(); }

    void Pixel(std::uint8_t pixel) {
        if (prefix_ < 0) {
            prefix_ = pixel;
            return;
        }
        const std::uint32_t key = static_cast<std::uint32_t>(prefix_) << 8 | pixel;
        std::size_t slot = Slot(key);
        if (keys_[slot] == key) {
            prefix_ = values_[slot];
            return;
        }
        codes_.Put(prefix_, size_);
        keys_[slot] = key;
        values_[slot] = static_cast<std::uint16_t>(++last_);
        // The reader adds each string one code later than this side. The width therefore grows
        // when 512 itself is given out, not at 511: the next code is the first in 10 bits.
        if (last_ >= (1 << size_)) ++size_;
        // Clearing at 4095 keeps the width at 12 bits, the most GIF allows. The clear code still
        // goes out in the old width; the pixel in hand starts the next string.
        if (last_ == 4095) {
            codes_.Put(kClear, size_);
            Clear();
        }
        prefix_ = pixel;
    }

    void Finish() {
        if (prefix_ >= 0) codes_.Put(prefix_, size_);
        codes_.Put(kEnd, size_);
        codes_.Finish();
    }

    void Start() { codes_.Put(kClear, size_); }

private:
    static constexpr int kClear = 256;
    static constexpr int kEnd = 257;
    static constexpr std::size_t kSlots = 8191;  // a prime above twice the table
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    void Clear() {
        keys_.fill(kEmpty);
        last_ = kEnd;
        size_ = 9;
    }
    std::size_t Slot(std::uint32_t key) const {
        // At most 3838 keys (codes 258 to 4095) share the 8191 slots, so the probe always meets a
        // free one.
        std::size_t slot = (key * 2654435761u) % kSlots;
        while (keys_[slot] != kEmpty && keys_[slot] != key) slot = slot + 1 == kSlots ? 0 : slot + 1;
        return slot;
    }

    CodeWriter codes_;
    std::array<std::uint32_t, kSlots> keys_{};
    std::array<std::uint16_t, kSlots> values_{};
    int prefix_ = -1;
    int last_ = kEnd;
    int size_ = 9;
};

}  // namespace

PageGif::PageGif(int scale, bool fourByThree, std::int64_t ticksPerSecond)
    : scale_(std::clamp(scale, 1, 4)),
      height_((fourByThree ? kScreenHeight * 6 / 5 : kScreenHeight) * scale_),
      planner_(ticksPerSecond, [this](const GifFrame& frame) {
          WriteFrame(frame);
          return true;
      }) {
    bytes_ = "GIF89a";
    PutWord(bytes_, kScreenWidth * scale_);
    PutWord(bytes_, height_);
    bytes_.push_back(static_cast<char>(0xF7));  // a global table of 256 colours, 8 bits a primary
    bytes_.push_back('\0');                     // background colour
    bytes_.push_back('\0');                     // no pixel aspect
    for (const Rgb& c : VgaPalette) {
        bytes_.push_back(static_cast<char>(c.r));
        bytes_.push_back(static_cast<char>(c.g));
        bytes_.push_back(static_cast<char>(c.b));
    }
    // loop for ever
    bytes_.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
}

void PageGif::Add(const FrameBuffer& picture, std::int64_t time) { planner_.Add(picture, time); }

// Call it once: the string is moved out, header included. The planner finishes before the trailer
// because it may still write a frame.
std::string PageGif::Finish(std::int64_t endTime) {
    if (!planner_.AnyPicture()) return {};
    planner_.Finish(endTime);
    bytes_.push_back(';');
    return std::move(bytes_);
}

void PageGif::WriteFrame(const GifFrame& frame) {
    const PictureRect& rect = frame.rect;
    PutFrame(frame.picture, rect.left, rect.top, rect.width, rect.height, frame.delayCs);
}

void PageGif::PutFrame(const FrameBuffer& picture, int left, int top, int width, int height, int delayCs) {
    // the graphics control block: kept under the next frame, this delay
    bytes_.append("\x21\xF9\x04\x04", 4);
    PutWord(bytes_, delayCs);
    bytes_.append("\x00\x00", 2);
    const int gifTop = FirstEnlargedRow(top, height_);
    const int gifBottom = FirstEnlargedRow(top + height, height_);
    bytes_.push_back(',');
    PutWord(bytes_, left * scale_);
    PutWord(bytes_, gifTop);
    PutWord(bytes_, width * scale_);
    PutWord(bytes_, gifBottom - gifTop);
    bytes_.push_back('\0');  // no table of its own, not interlaced
    // Pixels of 8 bits: this fixes the clear code at 256, the end code at 257 and the first width
    // at 9.
    bytes_.push_back('\x08');
    const auto lzw = std::make_unique<Compressor>(bytes_);
    lzw->Start();
    for (int y = top; y < top + height; ++y) {
        const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth + left;
        // Differences of the same function that gave gifTop and gifBottom, so the repeats add up
        // to exactly the height declared above, whatever row the rectangle starts on.
        const int repeats = FirstEnlargedRow(y + 1, height_) - FirstEnlargedRow(y, height_);
        for (int r = 0; r < repeats; ++r)
            for (int x = 0; x < width; ++x)
                for (int s = 0; s < scale_; ++s) lzw->Pixel(row[x]);
    }
    lzw->Finish();
}

}  // namespace kivo
