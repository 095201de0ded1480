#include "apps/kivo-export/kivo_export_images.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <gif_lib.h>
#include <png.h>

#include "gfx/palette.hpp"
#include "apps/kivo-export/kivo_export_files.hpp"

namespace kivo::exporter {

// --- PNG -------------------------------------------------------------------

namespace {

struct PngFailure {
    std::jmp_buf jump;
    std::string message;
};

void PngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->message = message;
    std::longjmp(failure->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Everything that must outlive the setjmp lives here, outside the jumped-over frame.
struct PngJob {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngJob() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

bool EncodePng(PngJob& job, PngFailure& failure, const FrameBuffer& frame) {
    if (setjmp(failure.jump)) return false;
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        const Rgb& c = VgaPalette[static_cast<std::size_t>(i)];
        palette[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(job.png, job.info, palette, 256);
    // indexed pictures of flat colour compress best unfiltered
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(job.png, 6);
    png_write_info(job.png, job.info);
    for (int y = 0; y < kScreenHeight; ++y)
        png_write_row(job.png, frame.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth);
    png_write_end(job.png, job.info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const FrameBuffer& frame, std::string& error) {
    PngJob job;
    PngFailure failure;
    job.file = std::fopen(path.c_str(), "wb");
    if (!job.file) {
        error = "cannot write " + path + ": " + SystemError();
        return false;
    }
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (!job.png || !job.info) {
        error = "cannot write " + path + ": out of memory";
        return false;
    }
    if (!EncodePng(job, failure, frame)) {
        error = "cannot write " + path + ": " + failure.message;
        return false;
    }
    const bool written = !std::ferror(job.file);
    const bool closed = std::fclose(job.file) == 0;
    job.file = nullptr;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + SystemError();
        return false;
    }
    return true;
}

// --- GIF -------------------------------------------------------------------

namespace {

constexpr std::int64_t kLongestDelayCs = 65535;  // the GIF field is 16 bits
constexpr std::int64_t kShortestDelayCs = 2;

int WriteToStream(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* stream = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), stream));
}

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel in which the two pictures differ.
Rect ChangedRect(const FrameBuffer& a, const FrameBuffer& b) {
    const std::uint8_t* pa = a.pixels.data();
    const std::uint8_t* pb = b.pixels.data();
    int top = 0;
    while (top < kScreenHeight && std::memcmp(pa + top * kScreenWidth, pb + top * kScreenWidth, kScreenWidth) == 0)
        ++top;
    if (top == kScreenHeight) return Rect{};
    int bottom = kScreenHeight - 1;
    while (std::memcmp(pa + bottom * kScreenWidth, pb + bottom * kScreenWidth, kScreenWidth) == 0) --bottom;
    int left = kScreenWidth;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* ra = pa + y * kScreenWidth;
        const std::uint8_t* rb = pb + y * kScreenWidth;
        if (std::memcmp(ra, rb, kScreenWidth) == 0) continue;
        int x = 0;
        while (x < left && ra[x] == rb[x]) ++x;
        left = std::min(left, x);
        int r = kScreenWidth - 1;
        while (r > right && ra[r] == rb[r]) --r;
        right = std::max(right, r);
    }
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// One row of pixels, each repeated `scale` times.
void Enlarge(const std::uint8_t* row, int width, int scale, std::uint8_t* out) {
    switch (scale) {
        case 1:
            std::memcpy(out, row, static_cast<std::size_t>(width));
            return;
        case 2:
            for (int x = 0; x < width; ++x, out += 2) out[0] = out[1] = row[x];
            return;
        case 3:
            for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = row[x];
            return;
        default:
            for (int x = 0; x < width; ++x, out += 4) out[0] = out[1] = out[2] = out[3] = row[x];
            return;
    }
}

}  // namespace

GifWriter::GifWriter()
    : spare_(std::make_unique<FrameBuffer>()),
      canvas_(std::make_unique<FrameBuffer>()),
      line_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kScreenWidth) * 4)) {
    previous_.picture = std::make_unique<FrameBuffer>();
    last_.picture = std::make_unique<FrameBuffer>();
}

GifWriter::~GifWriter() {
    if (gif_) {
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
    }
}

bool GifWriter::Failed(std::string& error) {
    error = std::string("cannot write the GIF: ") + GifErrorString(gif_->Error);
    return false;
}

bool GifWriter::Open(std::FILE* stream, int scale, std::string& error) {
    scale_ = scale;
    int status = 0;
    gif_ = EGifOpen(stream, WriteToStream, &status);
    if (!gif_) {
        error = std::string("cannot write the GIF: ") + GifErrorString(status);
        return false;
    }
    EGifSetGifVersion(gif_, true);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        const Rgb& c = VgaPalette[static_cast<std::size_t>(i)];
        colours[i] = GifColorType{c.r, c.g, c.b};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (!map) {
        error = "cannot write the GIF: out of memory";
        return false;
    }
    const int put = EGifPutScreenDesc(gif_, kScreenWidth * scale, kScreenHeight * scale, 8, 0, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return Failed(error);

    // loop for ever
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return Failed(error);
    return true;
}

bool GifWriter::Add(const FrameBuffer& picture, std::int64_t time, std::string& error) {
    if (!started_) {
        started_ = true;
        firstTime_ = time;
    }
    const std::int64_t startCs = TicksToCentiseconds(time - firstTime_);
    if (last_.valid) {
        if (startCs - last_.startCs < kShortestDelayCs) return true;
        if (picture.pixels == last_.picture->pixels) return true;
        if (previous_.valid && !WriteFrame(*previous_.picture, last_.startCs - previous_.startCs, error))
            return false;
        std::swap(previous_, last_);
    }
    std::swap(last_.picture, spare_);
    *last_.picture = picture;
    last_.startCs = startCs;
    last_.valid = true;
    return true;
}

bool GifWriter::Finish(std::int64_t endTime, std::string& error) {
    if (!last_.valid) {
        error = "no picture was shown, so there is nothing to put in the GIF";
        return false;
    }
    const std::int64_t endCs = TicksToCentiseconds(endTime - firstTime_);
    if (previous_.valid) {
        if (endCs - last_.startCs < kShortestDelayCs) {
            // too short to be shown: the picture before it stays to the end
            if (!WriteFrame(*previous_.picture, endCs - previous_.startCs, error)) return false;
        } else {
            if (!WriteFrame(*previous_.picture, last_.startCs - previous_.startCs, error)) return false;
            if (!WriteFrame(*last_.picture, endCs - last_.startCs, error)) return false;
        }
    } else if (!WriteFrame(*last_.picture, std::max(endCs - last_.startCs, kShortestDelayCs), error)) {
        return false;
    }
    int status = 0;
    const int closed = EGifCloseFile(gif_, &status);
    gif_ = nullptr;
    if (closed == GIF_ERROR) {
        error = std::string("cannot write the GIF: ") + GifErrorString(status);
        return false;
    }
    return true;
}

bool GifWriter::WriteFrame(const FrameBuffer& picture, std::int64_t delayCs, std::string& error) {
    Rect rect{0, 0, kScreenWidth, kScreenHeight};
    if (canvasValid_) {
        rect = ChangedRect(picture, *canvas_);
        if (rect.width == 0) rect = Rect{0, 0, 1, 1};
    }
    // a delay beyond the 16-bit field goes on in frames that repeat one pixel
    std::int64_t chunk = delayCs;
    if (chunk > kLongestDelayCs) chunk = 60000;
    if (!PutFrame(picture, rect.left, rect.top, rect.width, rect.height, static_cast<int>(chunk), error))
        return false;
    delayCs -= chunk;
    while (delayCs > 0) {
        chunk = delayCs > kLongestDelayCs ? 60000 : delayCs;
        if (!PutFrame(picture, 0, 0, 1, 1, static_cast<int>(chunk), error)) return false;
        delayCs -= chunk;
    }
    *canvas_ = picture;
    canvasValid_ = true;
    return true;
}

bool GifWriter::PutFrame(const FrameBuffer& picture, int left, int top, int width, int height, int delayCs,
                         std::string& error) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR)
        return Failed(error);
    const int s = scale_;
    if (EGifPutImageDesc(gif_, left * s, top * s, width * s, height * s, false, nullptr) == GIF_ERROR)
        return Failed(error);
    std::uint8_t* line = line_.get();
    for (int y = top; y < top + height; ++y) {
        const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth + left;
        Enlarge(row, width, s, line);
        for (int r = 0; r < s; ++r)
            if (EGifPutLine(gif_, line, width * s) == GIF_ERROR) return Failed(error);
    }
    ++framesWritten_;
    return true;
}

}  // namespace kivo::exporter
