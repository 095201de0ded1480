// A small driver of the window and audio hosts for the end-to-end scripts.
//
//   kivo_window_probe window            commands on standard input, one a line:
//                                       enter | present | spotted | blank |
//                                       leave | quit;
//                                       answers "ok" after each; keys from the
//                                       window are printed as "key <code>"
//   kivo_window_probe pace <frames>     presents frames on the 70 Hz clock and
//                                       prints the intervals between them
//   kivo_window_probe tones             plays 1000 Hz and 800 Hz for 10 ms each
//   kivo_window_probe bursts <file> <rate>   measures the tone bursts in raw
//                                       32-bit float mono samples
//   kivo_window_probe compare <shot.ppm> <x> <y> <w> <h> [spotted]   checks a
//                                       screenshot of the window showing the
//                                       test frame (or the spotted one)
//   kivo_window_probe scene <shot.ppm> <x> <y> <w> <h> <frame.ppm>   reads the
//                                       320 x 200 picture back from a screenshot
//                                       of the window, writes it and counts the
//                                       pixels of the scene's parts
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "gfx/palette.hpp"
#include "platform/platform.hpp"
#include "hosts/posix/retrace_clock.hpp"
#include "hosts/sdl/sdl_audio.hpp"
#include "hosts/sdl/sdl_window.hpp"
#include "hosts/sdl/window_scaling.hpp"
#include "support/argb_palette.hpp"
#include "support/probe_tools.hpp"

namespace {

using namespace kivo;

void Say(const std::string& line) {
    // std::endl flushes each line, so a script reading through a pipe gets the answer at once;
    // with a buffered '\n' it could wait for an "ok" still held here.
    std::cout << line << std::endl;
}

// Sleeps until the clock's next refresh, pumping the window's events at least
// every 8 ms meanwhile, as a host would.
void WaitNextRefresh(RetraceClock& clock, const std::function<void()>& pump) {
    // Asked once per call and kept as a fixed point in time, so whatever the pumping costs comes
    // out of the wait and does not push the refresh back.
    const RetraceClock::Clock::time_point deadline = clock.Next();
    constexpr auto kSlice = std::chrono::milliseconds(8);
    pump();
    for (;;) {
        const auto now = RetraceClock::Clock::now();
        if (now >= deadline) return;
        // With 14 ms to go this sleeps 8 ms, pumps, then sleeps the remaining 6 ms up to the
        // deadline itself.
        std::this_thread::sleep_until(deadline - now > kSlice ? now + kSlice : deadline);
        // Tests the `now` from before the sleep, so it is true only after a full slice. The last
        // sleep, which ends on the deadline, is not followed by a pump that would delay the
        // return.
        if (deadline - now > kSlice) pump();
    }
}

// Empties the buffer in order and prints the codes in decimal, one a line.
void PrintKeys(KeyBuffer& keys) {
    while (auto code = keys.Pop()) Say("key " + std::to_string(*code));
}

// Serves the window and standard input from one thread: each turn pumps events, prints keys, then
// waits briefly for commands. Returns 0 on "quit" or at the end of the input, 3 when no window
// opens.
int RunWindow() {
    auto window = OpenSdlWindow();
    if (!window) {
        Say("no window");
        return 3;
    }
    const FrameBuffer test = probe::TestFrame();
    const FrameBuffer spotted = probe::SpottedFrame();
    FrameBuffer blank;
    KeyBuffer keys;
    // Bytes read but not yet ended by a newline. A command split over two reads, "pre" and then
    // "sent\n", is joined here before it is compared.
    std::string pending;
    for (;;) {
        window->PumpEvents(keys);
        PrintKeys(keys);
        pollfd in{0, POLLIN, 0};
        // The 5 ms limit keeps the window's events flowing while no command comes. A timeout (0)
        // and an interrupted poll (-1) both just start the next turn.
        if (poll(&in, 1, 5) <= 0) continue;
        char chunk[256];
        const ssize_t got = read(0, chunk, sizeof chunk);
        // A closed input makes poll return as well, and read then gives 0: a script that goes away
        // ends the probe instead of leaving it running.
        if (got <= 0) return 0;
        pending.append(chunk, static_cast<std::size_t>(got));
        std::size_t end;
        // One read may bring several commands; "enter\npresent\n" runs both in order and answers
        // "ok" twice.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command == "enter") {
                window->Enter();
            } else if (command == "present") {
                window->Present(test);
            } else if (command == "spotted") {
                window->Present(spotted);
            } else if (command == "blank") {
                window->Present(blank);
            } else if (command == "leave") {
                window->Leave();
            } else if (command == "quit") {
                return 0;
            } else {
                Say("unknown " + command);
                // Goes on with the next line already in `pending`; an unknown command gets this
                // line in place of "ok".
                continue;
            }
            // Pumped again before the answer, so keys that the command brought in are printed
            // ahead of its "ok".
            window->PumpEvents(keys);
            PrintKeys(keys);
            Say("ok");
        }
    }
}

// Measures from the start of one present to the start of the next, and apart from that how long
// each present takes. `frames` must be at least 2, or there is no interval to divide by; main sees
// to that.
int RunPace(int frames) {
    auto window = OpenSdlWindow();
    if (!window) {
        Say("no window");
        return 3;
    }
    window->Enter();
    KeyBuffer keys;
    RetraceClock clock;
    FrameBuffer frame = probe::TestFrame();
    std::vector<double> intervals;
    std::vector<double> presentCosts;
    using Clock = std::chrono::steady_clock;
    Clock::time_point first{};
    Clock::time_point last{};
    for (int i = 0; i < frames; ++i) {
        WaitNextRefresh(clock, [&] { window->PumpEvents(keys); });
        const auto before = Clock::now();
        // Flipping bits in one byte makes each frame differ from the one before. The remainder
        // keeps the index inside the frame however many frames are asked for.
        frame.pixels[static_cast<std::size_t>(i % kFrameBytes)] ^= 0x55;
        window->Present(frame);
        const auto after = Clock::now();
        presentCosts.push_back(std::chrono::duration<double, std::milli>(after - before).count());
        if (i == 0) first = before;
        // The first frame has none before it, so N frames give N - 1 intervals.
        if (i > 0) intervals.push_back(std::chrono::duration<double, std::milli>(before - last).count());
        last = before;
    }
    // In seconds, unlike the intervals. The rate is intervals over this span: 701 frames over 10 s
    // are 700 intervals, 70 Hz.
    const double total = std::chrono::duration<double>(last - first).count();
    double sum = 0, sq = 0, low = 1e9, high = 0;
    for (double v : intervals) {
        sum += v;
        sq += v * v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const double mean = sum / intervals.size();
    // A refresh at 70 Hz is about 14.3 ms and two are 28.6 ms, so 20 ms separates a jittery frame
    // from one that missed a refresh.
    const auto late = std::count_if(intervals.begin(), intervals.end(), [](double v) { return v > 20.0; });
    // Sorted so that the median and the 99th percentile can be picked by index: of 100 costs,
    // entries 50 and 99. The index stays below the size for any count.
    std::sort(presentCosts.begin(), presentCosts.end());
    char line[400];
    // The deviation is the root of the mean square less the squared mean: for 14 and 15 ms, 210.5
    // - 210.25 = 0.25, so 0.5 ms. The floor of 0 is for nearly equal intervals, where rounding
    // could make the difference slightly negative and the root not a number.
    std::snprintf(line, sizeof line,
                  "frames %d rate %.3f Hz interval mean %.3f ms sd %.3f min %.3f max %.3f, %d over 20 ms; present "
                  "median %.3f ms p99 %.3f ms max %.3f ms",
                  frames, intervals.size() / total, mean, std::sqrt(std::max(0.0, sq / intervals.size() - mean * mean)),
                  low, high, static_cast<int>(late), presentCosts[presentCosts.size() / 2], presentCosts[presentCosts.size() * 99 / 100],
                  presentCosts.back());
    Say(line);
    return 0;
}

int RunTones() {
    auto tone = OpenSdlAudio();
    if (!tone) {
        Say("no audio");
        return 3;
    }
    // let the device settle into its rhythm, then two throws a beat apart
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The length is in seconds: 0.010 is 10 ms, ten periods at 1000 Hz.
    tone->Play(1000, 0.010);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tone->Play(800, 0.010);
    // two tones asked for at once still sound one after the other
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tone->Play(200, 0.010);
    tone->Play(1800, 0.010);
    // Leaves time for both tones to sound before `tone` is destroyed on return.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Say("ok");
    return 0;
}

int RunBursts(const char* path, int rate) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Say("cannot read samples");
        return 2;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The division drops an incomplete sample at the end: 4099 bytes give 1024 floats.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // Copied rather than cast, since a char buffer may not be read as floats in place. The samples
    // are taken in the machine's own byte order.
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    const auto bursts = probe::FindBursts(samples, rate);
    for (const auto& burst : bursts) {
        char line[200];
        // Start and length count samples; times 1000 over the rate gives milliseconds, so 4800
        // samples at 48000 Hz print as 100.00.
        std::snprintf(line, sizeof line, "burst at %.2f ms length %.2f ms %.1f Hz peak %.3f",
                      burst.start * 1000.0 / rate, burst.length * 1000.0 / rate, burst.hz, burst.peak);
        Say(line);
    }
    char line[100];
    std::snprintf(line, sizeof line, "samples %zu loudest outside %.6f", samples.size(),
                  probe::LoudestOutside(samples, bursts));
    Say(line);
    return 0;
}

// Returns 0 when the screenshot matches, 1 when it does not and 2 when it cannot be read, so a
// script can go by the exit status alone.
int RunCompare(const char* path, probe::Rect window, bool spotted) {
    probe::Image shot;
    if (!probe::ReadPpm(path, shot)) {
        Say("cannot read screenshot");
        return 2;
    }
    const auto argb = PaletteToArgb(VgaPalette);
    const auto check =
        probe::CheckPicture(shot, window, spotted ? probe::SpottedFrame() : probe::TestFrame(), argb);
    const probe::Rect area = probe::PictureArea(window.w, window.h);
    // Printed before the verdict, so a failed comparison still shows its numbers.
    std::printf("area %d %d %d %d found %d %d %d %d wrong %d colours %d stray %d %s\n", area.x, area.y, area.w,
                area.h, check.found.x, check.found.y, check.found.w, check.found.h, check.wrongPixels,
                check.distinctColours, check.strayOutside, check.firstWrong.c_str());
    // Each edge and size may be off by one pixel: an expected x of 10 accepts 9 to 11.
    const bool extentRight = std::abs(check.found.x - area.x) <= 1 && std::abs(check.found.y - area.y) <= 1 &&
                             std::abs(check.found.w - area.w) <= 1 && std::abs(check.found.h - area.h) <= 1;
    // the test frame shows every colour of the palette; far fewer means none was loaded
    const bool ok = check.wrongPixels == 0 && extentRight && check.strayOutside == 0 && check.distinctColours >= 200;
    return ok ? 0 : 1;
}

// The frame's pixels read back from the centres of their blocks.
int RunScene(const char* path, probe::Rect window, const char* framePath) {
    probe::Image shot;
    if (!probe::ReadPpm(path, shot)) {
        Say("cannot read screenshot");
        return 2;
    }
    const probe::Rect area = probe::PictureArea(window.w, window.h);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // The half picks the middle of the block that one frame pixel covers, away from its
            // edges. With an area 960 wide a block is 3 pixels: x = 0 gives 1.5, cut to 1, and x =
            // 319 gives 958.
            const int sx = window.x + area.x + static_cast<int>((x + 0.5) * area.w / kScreenWidth);
            const int sy = window.y + area.y + static_cast<int>((y + 0.5) * area.h / kScreenHeight);
            frame[static_cast<std::size_t>(y) * kScreenWidth + x] =
                (sx < shot.width && sy < shot.height) ? shot.At(sx, sy) : 0;
        }
    }
    const auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * kScreenWidth + x]; };
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    int topLine = 0, centreLine = 0, ticker = 0, balls = 0, colouredBalls = 0;
    // Adds one for each white pixel, so an unbroken line across the picture counts its full width
    // of 320.
    for (int x = 0; x < kScreenWidth; ++x) topLine += at(x, 20) == kWhite;
    for (int y = 21; y < kScreenHeight; ++y) centreLine += at(165, y) == kWhite;
    // The ticker is whatever is not black in the 20 rows above the top line.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) ticker += at(x, y) != 0;
    }
    // the scene between the top line and the row of ball icons, without the centre line
    for (int y = 21; y < 180; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // Column 165 is left out whole, so ball pixels lying over the centre line are not
            // counted either.
            if (x == 165 || at(x, y) == 0) continue;
            // Counts lit pixels, not balls; the coloured ones are a part of this number, the rest
            // are white.
            ++balls;
            colouredBalls += at(x, y) != kWhite;
        }
    }
    // Comes before the file is opened, so the counts appear even when the picture cannot be
    // written.
    std::printf("topline %d centreline %d ticker %d balls %d coloured %d\n", topLine, centreLine, ticker, balls,
                colouredBalls);
    std::FILE* out = std::fopen(framePath, "wb");
    if (!out) return 2;
    std::fprintf(out, "P6\n%d %d\n255\n", kScreenWidth, kScreenHeight);
    for (std::uint32_t c : frame) {
        // Each pixel holds red, green and blue from the high byte down, and the casts keep the low
        // 8 bits: 0x123456 is written as 12 34 56.
        const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                      static_cast<unsigned char>(c)};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "window") return RunWindow();
        // atoi gives 0 for text that is no number; raising it to 2 guarantees RunPace its one
        // interval.
        if (mode == "pace" && argc > 2) return RunPace(std::max(2, std::atoi(argv[2])));
        if (mode == "tones") return RunTones();
        if (mode == "bursts" && argc > 3) return RunBursts(argv[2], std::atoi(argv[3]));
        if (mode == "compare" && argc > 6) {
            // The four numbers fill the rectangle in the order x, y, width, height.
            return RunCompare(argv[2], {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])},
                              argc > 7 && std::string(argv[7]) == "spotted");
        }
        if (mode == "scene" && argc > 7) {
            return RunScene(argv[2], {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])},
                            argv[7]);
        }
    } catch (const kivo::ProgramExit& exit) {
        // A ProgramExit thrown inside a mode becomes a printed line and the process's own status,
        // after the window or audio has been released by unwinding.
        Say("exit " + std::to_string(exit.code));
        return exit.code;
    }
    // An unknown mode and a known one with too few arguments both end here. The text goes to
    // standard error, apart from the answers on standard output.
    std::fprintf(stderr, "usage: kivo_window_probe window | pace N | tones | bursts FILE RATE | compare PPM X Y W H [spotted] | "
                 "scene PPM X Y W H OUT\n");
    return 2;
}
