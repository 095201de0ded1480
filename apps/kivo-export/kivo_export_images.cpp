#include "apps/kivo-export/kivo_export_images.hpp"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include "gfx/palette.hpp"
#include "hosts/posix/exit_handlers.hpp"
#include "hosts/posix/file_paths.hpp"
#include "hosts/posix/temporary_files.hpp"
#include "hosts/recorder/recorder.hpp"

namespace kivo::exporter {

// giflib's numbers are those of the header compiled against, while libpng's come from the library
// at run time.
std::string LibraryVersions() {
    return "giflib " + std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." +
           std::to_string(GIFLIB_RELEASE) + ", libpng " + png_get_libpng_ver(nullptr);
}

// --- the encoding threads ------------------------------------------------------

namespace {

// Each picture's encoder takes a few hundred kilobytes (the compressor's
// window and tables) and gives them back when its file is written; glibc
// would hand that memory back to the system after every file, and fault it
// in again for the next, which cost more than the encoding. The workers'
// memory is kept instead: the next file takes the same blocks.
void KeepFreedMemory() {
    // The initialiser of a static local runs once, even if several pools are made at the same
    // time, so the allocator is set up a single time for the whole process.
    static const bool kept = [] {
        // Up to 64 MiB of free memory at the top of the heap is kept, and blocks below 16 MiB come
        // from the heap rather than from mappings of their own, which would go back to the system
        // on every free.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_MMAP_THRESHOLD, 16 << 20);
        return true;
    }();
    (void)kept;
}

}  // namespace

EncodingPool::EncodingPool() {
    KeepFreedMemory();
    constexpr unsigned kMostThreads = 4;
    const unsigned cores = std::thread::hardware_concurrency();
    // One core is left for the calling thread: 4 cores give 3 workers, and 8 give 7, cut to 4.
    // hardware_concurrency may return 0 when the count is unknown; that case, like a single core,
    // gives 1.
    const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostThreads);
    // the threads are born with the ending signals blocked: a signal that
    // came before they block them would run the way out beside the main thread
    const EndingSignalsHeld held;
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
}

// Jobs already queued are still run before the threads are joined, because Work leaves its loop
// only once the queue is empty.
EncodingPool::~EncodingPool() {
    {
        // The flag is set under the mutex so that a worker which has just found nothing to do
        // cannot miss the wake-up and sleep through the join.
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

// Queues the job and returns without waiting; the queue itself has no limit, so the writers bound
// it through their Collect. An exception leaving a job would end the program, which is why they
// pass packaged tasks: these store it in the future.
void EncodingPool::Run(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void EncodingPool::Work() {
    BlockEndingSignals();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            // Reached with an empty queue only when closing_ is set; with jobs left, closing or
            // not, the worker takes the next one.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run after the lock is released, so that other workers can take jobs and Run can add them
        // meanwhile.
        job();
    }
}

// --- PNG -------------------------------------------------------------------

namespace {

// Shared by the error handler and EncodePng: where to jump back to, and what libpng said.
struct PngFailure {
    std::jmp_buf jump;
    std::string message;
};

// libpng requires that its error handler not return, so this one keeps the message and jumps back
// to the setjmp in EncodePng. It may therefore be called only while EncodePng is running.
void PngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->message = message;
    std::longjmp(failure->jump, 1);
}

// Without a handler of our own libpng would print its warnings on standard error.
void PngWarning(png_structp, png_const_charp) {}

// Everything that must outlive the setjmp lives here, outside the jumped-over frame.
struct PngJob {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Frees whatever was obtained, on every way out of WritePng. A file that has been closed
    // already must be set to null first, or it would be closed twice.
    ~PngJob() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

// Returns false when libpng reports an error, with the text in `failure`. The jump skips
// destructors, so no local here may need one: strings, vectors and the like belong in PngJob or in
// the caller.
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
    // indexed pictures of flat colour compress best unfiltered, and almost
    // as well by runs alone, at a third of the time of a full search
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(job.png, 6);
    png_set_compression_strategy(job.png, Z_RLE);
    png_write_info(job.png, job.info);
    for (int y = 0; y < kScreenHeight; ++y)
        png_write_row(job.png, frame.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth);
    png_write_end(job.png, job.info);
    return true;
}

}  // namespace

namespace {

// Writes the PNG into `file` (made already), which it closes, or else makes
// the file at `path` itself; a failure names it `shown` (or `path`).
bool WritePngInto(std::FILE* file, const std::string& path, const FrameBuffer& frame, std::string& error,
                  const std::string& shown) {
    PngJob job;
    PngFailure failure;
    const std::string& name = shown.empty() ? path : shown;
    job.file = file ? file : std::fopen(path.c_str(), "wb");
    if (!job.file) {
        error = "cannot write " + name + ": " + SystemError();
        return false;
    }
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, PngError, PngWarning);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (!job.png || !job.info) {
        error = "cannot write " + name + ": out of memory";
        return false;
    }
    if (!EncodePng(job, failure, frame)) {
        error = "cannot write " + name + ": " + failure.message;
        return false;
    }
    const bool written = !std::ferror(job.file);
    const bool closed = std::fclose(job.file) == 0;
    job.file = nullptr;
    if (!written || !closed) {
        error = "cannot write " + name + ": " + SystemError();
        return false;
    }
    return true;
}

// How many frame files Add may hold open: an eighth of what the process may
// open, at most enough for the frames on their way to the threads.
int OpenFileLimit() {
    constexpr rlim_t kEnough = 96;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 8, kEnough));
}

}  // namespace

bool WritePng(const std::string& path, const FrameBuffer& frame, std::string& error, const std::string& shown) {
    return WritePngInto(nullptr, path, frame, error, shown);
}

// wait rather than get: failures nobody asked for are dropped, and an exception stored by a batch
// is not thrown out of the destructor.
PngFrameWriter::~PngFrameWriter() {
    for (std::future<std::string>& job : pending_) job.wait();
}

// Waits for the oldest batches until at most `keep` are outstanding. Only the first failure is put
// in `error`; later ones are dropped, and later calls return false without touching `error`, so
// the caller has to keep the text.
bool PngFrameWriter::Collect(std::size_t keep, std::string& error) {
    while (pending_.size() > keep) {
        std::string failure = pending_.front().get();
        pending_.pop_front();
        if (!failure.empty() && !failed_) {
            failed_ = true;
            error = std::move(failure);
        }
    }
    return !failed_;
}

bool PngFrameWriter::Add(const std::string& path, const std::string& shown, const FrameBuffer& frame,
                         std::string& error) {
    if (failed_) return false;
    if (!batch_) batch_ = std::make_shared<std::vector<PngFrame>>();
    PngFrame& added = batch_->emplace_back();
    added.path = path;
    added.shown = shown;
    added.picture = frame;
    if (openLimit_ < 0) openLimit_ = OpenFileLimit();
    if (openAhead_.load(std::memory_order_relaxed) < openLimit_) {
        added.file.reset(std::fopen(path.c_str(), "wb"));
        if (added.file) {
            openAhead_.fetch_add(1, std::memory_order_relaxed);
        } else if (errno == EMFILE || errno == ENFILE) {
            openLimit_ = 0;  // the threads make the files from here on, as they can
        }
        // any other failure is met again, and reported in its turn, when the frame is written
    }
    if (batch_->size() < kFramesABatch) return true;
    return Dispatch(error);
}

bool PngFrameWriter::Dispatch(std::string& error) {
    if (!batch_ || batch_->empty()) return !failed_;
    if (!pool_) pool_ = std::make_unique<EncodingPool>();
    auto job = std::make_shared<std::packaged_task<std::string()>>([batch = std::move(batch_), this]() {
        for (PngFrame& frame : *batch) {
            std::string failure;
            if (RemovingTemporaries()) return std::string("stopped");
            std::FILE* file = frame.file.release();
            const bool written = WritePngInto(file, frame.path, frame.picture, failure, frame.shown);
            if (file) openAhead_.fetch_sub(1, std::memory_order_relaxed);
            if (!written) return failure;
        }
        return std::string();
    });
    batch_.reset();
    pending_.push_back(job->get_future());
    pool_->Run([job] { (*job)(); });
    // half the usual depth: the frames on their way keep their files open
    return Collect(pool_->Depth() / 2, error);
}

bool PngFrameWriter::Finish(std::string& error) {
    if (!Dispatch(error)) return false;
    return Collect(0, error);
}


// --- GIF -------------------------------------------------------------------

namespace {

// A short count tells giflib that the write failed.
int WriteToStream(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* stream = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), stream));
}

int AppendToString(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

}  // namespace

namespace {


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
        // Every other scale is treated as 4, the largest that the callers' line buffer has room
        // for, so scales must lie between 1 and 4.
        default:
            for (int x = 0; x < width; ++x, out += 4) out[0] = out[1] = out[2] = out[3] = row[x];
            return;
    }
}


GifColorType PaletteColour(int i) {
    const Rgb& c = VgaPalette[static_cast<std::size_t>(i)];
    return GifColorType{c.r, c.g, c.b};
}

}  // namespace

// A GIF frame, alone: its control block, image descriptor and compressed
// rows, as the GIF's own writer would put them. A frame's compression starts
// afresh, so frames encoded apart and joined in order make the same file.
// The job holds the changed rectangle's pixels only, row after row.
struct GifFrameJob {
    std::unique_ptr<std::uint8_t[]> pixels;  // written whole before it is read
    // In screen pixels, before enlargement.
    PictureRect rect;
    // In hundredths of a second, the unit of the GIF format.
    int delayCs = 0;
    int scale = 2;
    // The height of the whole enlarged picture, not of this frame; it is separate from `scale`
    // because rows may also be stretched for the aspect.
    int gifHeight = kScreenHeight * 2;
};

namespace {

// `pixels` are the job's own: giflib's line writer may write into the line
// it is given (it masks each byte to the colour depth, which leaves 8-bit
// pixels as they are), so at scale 1 it takes the rows where they stand.
bool PutFrame(GifFileType* gif, int scale, int gifHeight, std::uint8_t* pixels, const PictureRect& rect, int delayCs,
              std::uint8_t* line) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR) return false;
    const int s = scale;
    const int top = FirstEnlargedRow(rect.top, gifHeight);
    const int bottom = FirstEnlargedRow(rect.top + rect.height, gifHeight);
    if (EGifPutImageDesc(gif, rect.left * s, top, rect.width * s, bottom - top, false, nullptr) == GIF_ERROR)
        return false;
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(y - rect.top) * static_cast<std::size_t>(rect.width);
        if (s > 1) Enlarge(row, rect.width, s, line);
        std::uint8_t* put = s > 1 ? line : row;
        const int repeats = FirstEnlargedRow(y + 1, gifHeight) - FirstEnlargedRow(y, gifHeight);
        for (int r = 0; r < repeats; ++r)
            if (EGifPutLine(gif, put, rect.width * s) == GIF_ERROR) return false;
    }
    return true;
}

// The bytes of a run of GIF frames, one after the other, through one of
// giflib's writers.
template <typename Job>
void EncodeFrames(std::vector<Job>& jobs, std::string& bytes, std::string& error) {
    if (jobs.empty()) return;
    int status = 0;
    std::string out;
    GifFileType* gif = EGifOpen(&out, AppendToString, &status);
    if (!gif) {
        error = std::string("cannot write the GIF: ") + GifErrorString(status);
        return;
    }
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PaletteColour(i);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, kScreenWidth * jobs.front().scale, jobs.front().gifHeight, 8, 0, map) != GIF_ERROR;
    if (map) GifFreeMapObject(map);
    const std::size_t header = out.size();
    std::vector<std::uint8_t> line(static_cast<std::size_t>(kScreenWidth) * 4);
    for (Job& job : jobs) {
        if (!ok) break;
        ok = PutFrame(gif, job.scale, job.gifHeight, job.pixels.get(), job.rect, job.delayCs, line.data());
    }
    if (!ok) error = std::string("cannot write the GIF: ") + GifErrorString(gif->Error);
    else bytes.assign(out, header, std::string::npos);
    EGifCloseFile(gif, &status);
}

}  // namespace

GifWriter::GifWriter()
    : planner_(kTicksPerSecond, [this](const GifFrame& frame) { return WriteFrame(frame, failure_); }) {}

// gif_ is still set here only if Finish did not get as far as closing it. Closing writes to the
// stream, which must therefore outlive the writer; in ExportOutputs gifFile_ is declared before
// gif_ for that order.
GifWriter::~GifWriter() {
    for (std::future<Encoded>& job : pending_) job.wait();
    if (gif_) {
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
    }
}

// Returns false in every case, so that a caller can report and leave in one statement; gif_ must
// not be null.
bool GifWriter::Failed(std::string& error) {
    error = std::string("cannot write the GIF: ") + GifErrorString(gif_->Error);
    return false;
}

bool GifWriter::Open(std::FILE* stream, int scale, GifAspect aspect, std::string& error) {
    scale_ = scale;
    // Multiplied before dividing, to stay in whole numbers: a screen 200 rows high at scale 2
    // would give 480 rows for FourByThree and 400 otherwise.
    height_ = (aspect == GifAspect::FourByThree ? kScreenHeight * 6 / 5 : kScreenHeight) * scale;
    stream_ = stream;
    int status = 0;
    gif_ = EGifOpen(stream, WriteToStream, &status);
    if (!gif_) {
        error = std::string("cannot write the GIF: ") + GifErrorString(status);
        return false;
    }
    // Selects GIF89a, which the extension blocks need, and must precede the screen description,
    // since that call writes the signature.
    EGifSetGifVersion(gif_, true);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = PaletteColour(i);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (!map) {
        error = "cannot write the GIF: out of memory";
        return false;
    }
    const int put = EGifPutScreenDesc(gif_, kScreenWidth * scale, height_, 8, 0, map);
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
    if (planner_.Add(picture, time)) return true;
    error = failure_;
    return false;
}

// The order matters: the planner releases its last frame, the unfilled batch is sent, all bytes
// reach the stream, and only then does closing add the end mark after them. The stream itself is
// left open for its owner.
bool GifWriter::Finish(std::int64_t endTime, std::string& error) {
    if (!planner_.AnyPicture()) {
        error = "no picture was shown, so there is nothing to put in the GIF";
        return false;
    }
    if (!planner_.Finish(endTime)) {
        error = failure_;
        return false;
    }
    if (!Dispatch(error) || !Collect(0, error)) return false;
    int status = 0;
    const int closed = EGifCloseFile(gif_, &status);
    // Cleared even when closing failed, because giflib has released the structure and the
    // destructor must not close it again.
    gif_ = nullptr;
    if (closed == GIF_ERROR) {
        error = std::string("cannot write the GIF: ") + GifErrorString(status);
        return false;
    }
    return true;
}

bool GifWriter::WriteFrame(const GifFrame& frame, std::string& error) {
    const FrameBuffer& picture = frame.picture;
    GifFrameJob job;
    job.rect = frame.rect;
    job.delayCs = frame.delayCs;
    job.scale = scale_;
    job.gifHeight = height_;
    const PictureRect& r = job.rect;
    job.pixels.reset(new std::uint8_t[static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height)]);
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(r.left);
        std::memcpy(job.pixels.get() + static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(r.width),
                    picture.pixels.data() + from, static_cast<std::size_t>(r.width));
    }

    // frames go to the encoding threads in runs, each run a few thousand
    // output rows, so that a thread's hand-over is paid for a run, not a frame
    batchRows_ += static_cast<std::size_t>(r.height) * static_cast<std::size_t>(scale_ * scale_);
    batch_.push_back(std::move(job));
    if (batchRows_ < kRowsABatch) return true;
    return Dispatch(error);
}

bool GifWriter::Dispatch(std::string& error) {
    if (batch_.empty()) return true;
    if (!pool_) pool_ = std::make_unique<EncodingPool>();
    auto task = std::make_shared<std::packaged_task<Encoded()>>([jobs = std::move(batch_)]() mutable {
        Encoded encoded;
        EncodeFrames(jobs, encoded.bytes, encoded.error);
        return encoded;
    });
    batch_.clear();
    batchRows_ = 0;
    pending_.push_back(task->get_future());
    pool_->Run([task] { (*task)(); });
    return Collect(pool_->Depth(), error);
}

// Takes results in the order the batches were sent, whichever worker ends first; this is what
// keeps the frames in sequence. On failure it returns at once, and the batches still pending are
// left to the destructor.
bool GifWriter::Collect(std::size_t keep, std::string& error) {
    while (pending_.size() > keep) {
        Encoded encoded = pending_.front().get();
        pending_.pop_front();
        if (!encoded.error.empty()) {
            error = encoded.error;
            return false;
        }
        if (std::fwrite(encoded.bytes.data(), 1, encoded.bytes.size(), stream_) != encoded.bytes.size()) {
            error = "cannot write the GIF: " + SystemError();
            return false;
        }
    }
    return true;
}

}  // namespace kivo::exporter
