// Shared by the window probe and the window tests: the known test frame, the
// check of a window screenshot against it, and the measurement of tone bursts
// in recorded samples.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/frame_buffer.hpp"

namespace kivo::probe {

// Blocks of 10 x 10 pixels that run through all 256 colours, a one-pixel
// white border on every edge (so the picture's extent shows in a screenshot),
// and a one-pixel checkerboard in the middle (so blurred pixels show).
inline FrameBuffer TestFrame() {
    FrameBuffer frame;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            std::uint8_t colour = static_cast<std::uint8_t>((x / 10 + 32 * (y / 10)) & 255);
            if (x >= 140 && x < 180 && y >= 90 && y < 110) colour = ((x + y) & 1) ? 14 : 1;
            if (x == 0 || x == kScreenWidth - 1 || y == 0 || y == kScreenHeight - 1) colour = 15;
            frame.pixels[static_cast<std::size_t>(y) * kScreenWidth + x] = colour;
        }
    }
    return frame;
}

// The test frame with a few small changes far apart, as a juggling frame
// changes: a block moved, single pixels at the corners, a short row.
inline FrameBuffer SpottedFrame() {
    FrameBuffer frame = TestFrame();
    const auto put = [&](int x, int y, std::uint8_t colour) {
        frame.pixels[static_cast<std::size_t>(y) * kScreenWidth + x] = colour;
    };
    for (int y = 40; y < 48; ++y) {
        for (int x = 100; x < 108; ++x) put(x, y, 0);
    }
    for (int y = 150; y < 158; ++y) {
        for (int x = 250; x < 258; ++x) put(x, y, 40);
    }
    put(0, 0, 4);
    put(319, 199, 2);
    for (int x = 20; x < 60; ++x) put(x, 100, 14);
    return frame;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top first

    std::uint32_t At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// Reads a binary PPM (P6, maxval 255) as ImageMagick writes it.
inline bool ReadPpm(const std::string& path, Image& image) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char magic[3] = {};
    int maxval = 0;
    const bool header = std::fscanf(file, "%2s %d %d %d", magic, &image.width, &image.height, &maxval) == 4 &&
                        std::string(magic) == "P6" && maxval == 255 && image.width > 0 && image.height > 0;
    if (!header || std::fgetc(file) == EOF) {
        std::fclose(file);
        return false;
    }
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    const bool ok = std::fread(image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size();
    std::fclose(file);
    return ok;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the 4:3 picture lies in a window of the given size: 320 x 240 units
// scaled as far as both sides allow and centred.
inline Rect PictureArea(int windowWidth, int windowHeight) {
    Rect area;
    if (windowWidth * 3 > windowHeight * 4) {
        area.h = windowHeight;
        area.w = static_cast<int>(std::floor(320.0 * windowHeight / 240.0));
    } else {
        area.w = windowWidth;
        area.h = static_cast<int>(std::floor(240.0 * windowWidth / 320.0));
    }
    area.x = (windowWidth - area.w) / 2;
    area.y = (windowHeight - area.h) / 2;
    return area;
}

struct PictureCheck {
    int wrongPixels = 0;         // frame pixels whose block centre shows another colour
    int distinctColours = 0;     // colours seen at the block centres
    Rect found;                  // the extent of everything not black in the window
    int strayOutside = 0;        // not black pixels in the bars beside the picture
    std::string firstWrong;      // where the first wrong pixel is, for the message
};

// Compares the window at `window` (screen pixels) in the screenshot with the
// frame shown through `argb`: every frame pixel at the centre of its block,
// the extent of the picture and the black bars.
inline PictureCheck CheckPicture(const Image& shot, Rect window, const FrameBuffer& frame,
                                 const std::array<std::uint32_t, 256>& argb) {
    PictureCheck check;
    const Rect area = PictureArea(window.w, window.h);
    std::vector<std::uint32_t> seen;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int sx = window.x + area.x + static_cast<int>((x + 0.5) * area.w / kScreenWidth);
            const int sy = window.y + area.y + static_cast<int>((y + 0.5) * area.h / kScreenHeight);
            const std::uint32_t want = argb[frame.pixels[static_cast<std::size_t>(y) * kScreenWidth + x]] & 0xFFFFFF;
            const std::uint32_t got = (sx < shot.width && sy < shot.height) ? shot.At(sx, sy) : 0x1000000;
            if (got != want) {
                if (check.wrongPixels == 0) {
                    char text[160];
                    std::snprintf(text, sizeof text, "frame (%d, %d) at screen (%d, %d): want %06X, got %06X", x, y,
                                  sx, sy, want, got);
                    check.firstWrong = text;
                }
                ++check.wrongPixels;
            }
            if (std::find(seen.begin(), seen.end(), got) == seen.end()) seen.push_back(got);
        }
    }
    check.distinctColours = static_cast<int>(seen.size());

    int left = window.w, right = -1, top = window.h, bottom = -1;
    for (int y = 0; y < window.h; ++y) {
        for (int x = 0; x < window.w; ++x) {
            const int sx = window.x + x, sy = window.y + y;
            if (sx >= shot.width || sy >= shot.height || shot.At(sx, sy) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (x < area.x || x >= area.x + area.w || y < area.y || y >= area.y + area.h) ++check.strayOutside;
        }
    }
    check.found = Rect{left, top, right - left + 1, bottom - top + 1};
    return check;
}

struct Burst {
    long long start = 0;   // first sample above the threshold
    long long length = 0;  // samples from the first to the last above it
    double hz = 0.0;       // from the zero crossings
    float peak = 0.0f;
};

// Finds the tone bursts in mono samples: runs of samples louder than
// `threshold`, with gaps shorter than a millisecond bridged.
inline std::vector<Burst> FindBursts(const std::vector<float>& samples, int rate, float threshold = 0.02f) {
    std::vector<Burst> bursts;
    const long long gap = rate / 1000;
    const long long n = static_cast<long long>(samples.size());
    long long i = 0;
    while (i < n) {
        if (std::fabs(samples[i]) <= threshold) {
            ++i;
            continue;
        }
        Burst burst;
        burst.start = i;
        long long last = i;
        for (long long j = i; j < n && j - last <= gap; ++j) {
            if (std::fabs(samples[j]) > threshold) last = j;
        }
        burst.length = last - i + 1;
        // sign changes among the loud samples: the first and last give the span
        int changes = 0;
        long long firstChange = -1, lastChange = -1;
        int sign = 0;
        for (long long j = i; j <= last; ++j) {
            burst.peak = std::max(burst.peak, std::fabs(samples[j]));
            if (std::fabs(samples[j]) <= threshold) continue;
            const int s = samples[j] > 0 ? 1 : -1;
            if (sign != 0 && s != sign) {
                ++changes;
                if (firstChange < 0) firstChange = j;
                lastChange = j;
            }
            sign = s;
        }
        if (changes >= 2 && lastChange > firstChange) {
            burst.hz = (changes - 1) / 2.0 / (static_cast<double>(lastChange - firstChange) / rate);
        }
        bursts.push_back(burst);
        i = last + 1;
    }
    return bursts;
}

// The loudest sample outside the bursts.
inline float LoudestOutside(const std::vector<float>& samples, const std::vector<Burst>& bursts) {
    float loudest = 0.0f;
    std::size_t next = 0;
    for (long long i = 0; i < static_cast<long long>(samples.size()); ++i) {
        while (next < bursts.size() && bursts[next].start + bursts[next].length <= i) ++next;
        // the soft edges just outside a burst belong to it
        const long long edge = 100;
        bool inside = false;
        for (std::size_t b = next == 0 ? 0 : next - 1; b < bursts.size() && b <= next; ++b) {
            if (i >= bursts[b].start - edge && i < bursts[b].start + bursts[b].length + edge) inside = true;
        }
        if (!inside) loudest = std::max(loudest, std::fabs(samples[i]));
    }
    return loudest;
}

}  // namespace kivo::probe
