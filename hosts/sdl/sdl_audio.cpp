#include "hosts/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <condition_variable>
#include <mutex>

#include "hosts/posix/standard_error.hpp"
#include "hosts/common/tone_renderer.hpp"

namespace kivo {

namespace {

using Clock = std::chrono::steady_clock;

// The drivers whose callback runs in a thread of SDL's own, which may wait
// there for a tone while the device runs dry. Not the disk driver, whose file
// records the silences between the tones, nor those that call back from the
// sound server's own thread (PipeWire's), which must never wait.
bool WaitsInItsOwnThread(const char* driver) {
    if (!driver) return false;
    for (const char* name : {"pulseaudio", "alsa", "dummy", "sndio", "dsp"})
        if (std::strcmp(driver, name) == 0) return true;
    return false;
}

class SdlAudio final : public ToneOutput {
public:
    SdlAudio() = default;
    ~SdlAudio() override {
        {
            // a callback that waits for a tone lets the device go
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        toneQueued_.notify_all();
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }

    bool Open() {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        // 10 ms a fill: a short, fixed latency, and a whole number of
        // milliseconds for drivers that pace themselves by the millisecond
        want.samples = 480;
        want.callback = &SdlAudio::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // no changes allowed: SDL converts to the device, and the callback always
        // gets the buffer it asked for (a changed buffer size is handed to the
        // callback with a wrong length by some of SDL's drivers)
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0 || have.freq <= 0) return false;
        rate_ = have.freq;
        bufferSamples_ = have.samples > 0 ? have.samples : 480;
        renderer_ = std::make_unique<ToneRenderer>(rate_);
        waitWhenIdle_ = WaitsInItsOwnThread(SDL_GetCurrentAudioDriver());
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void Play(std::uint16_t hz, double seconds) override {
        if (!(seconds > 0.0) || seconds > 60.0) return;
        const long long length = std::llround(seconds * rate_);
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        // where the device stands now, by the time of its last fill; one fill
        // ahead, so that every tone starts the same short time after it was asked
        long long start = renderer_->Position();
        // a device that waited for this tone starts it in the fill it is about to make
        if (lastFillValid_ && !waiting_) {
            const std::chrono::duration<double> since = now - lastFill_;
            start = lastFillPosition_ + std::llround(since.count() * rate_) + bufferSamples_;
            // a device that stalled gets the tone at once, not later
            start = std::min(start, renderer_->Position() + bufferSamples_);
        }
        renderer_->Add(hz, length, start);
        toneQueued_.notify_one();
    }

private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlAudio*>(userdata);
        std::unique_lock<std::mutex> lock(self->mutex_);
        // With no tone queued the device's thread sleeps here until one is,
        // rather than waking every fill to make silence; the device meanwhile
        // runs dry, which it plays as silence.
        if (self->waitWhenIdle_ && self->renderer_->Idle() && !self->closing_) {
            self->waiting_ = true;
            self->toneQueued_.wait(lock, [self] { return !self->renderer_->Idle() || self->closing_; });
            self->waiting_ = false;
        }
        self->lastFill_ = Clock::now();
        self->lastFillPosition_ = self->renderer_->Position();
        self->lastFillValid_ = true;
        self->renderer_->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
    }

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 48000;
    int bufferSamples_ = 480;
    std::mutex mutex_;
    std::condition_variable toneQueued_;
    bool waitWhenIdle_ = false;
    bool waiting_ = false;  // the callback waits for a tone
    bool closing_ = false;
    std::unique_ptr<ToneRenderer> renderer_;
    Clock::time_point lastFill_{};
    long long lastFillPosition_ = 0;
    bool lastFillValid_ = false;
};

}  // namespace

namespace {

// The sound libraries end the process (an abort, a SIGQUIT) when memory runs
// out while they start, instead of reporting it. So they are started only
// where the process has room to spare for them: their threads' stacks and
// buffers. Without it the tones stay silent.
constexpr std::size_t kRoomToStartSound = std::size_t{16} << 20;

bool RoomToStartSound() {
    void* block = ::mmap(nullptr, kRoomToStartSound, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
    if (block == MAP_FAILED) return false;
    ::munmap(block, kRoomToStartSound);
    return true;
}

}  // namespace

std::unique_ptr<ToneOutput> OpenSdlAudio() {
    if (!RoomToStartSound()) return nullptr;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "KIVO");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "throw tones");
    const LentStandardError lent;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto audio = std::make_unique<SdlAudio>();
    if (!audio->Open()) return nullptr;  // the destructor gives the subsystem back
    return audio;
}

}  // namespace kivo
