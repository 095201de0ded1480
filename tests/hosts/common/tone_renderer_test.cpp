// The throw tone's samples: each tone exactly as long as asked, at its
// frequency, in order, with soft edges and silence around it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosts/common/tone_renderer.hpp"
#include "support/probe_tools.hpp"

namespace kivo {
namespace {

constexpr int kRate = 48000;

std::vector<float> Render(ToneRenderer& tones, int count, int chunk = 512) {
    std::vector<float> out(static_cast<std::size_t>(count), 99.0f);
    for (int done = 0; done < count; done += chunk) tones.Render(out.data() + done, std::min(chunk, count - done));
    return out;
}

// The index of the first and one past the last sample that is not silent.
// A tone's first sample is its first step's midpoint, 0, so a tone that
// starts at n shows from n + 1.
std::pair<int, int> Sounding(const std::vector<float>& samples, int from, int to) {
    int first = -1, last = -1;
    for (int i = from; i < to; ++i) {
        if (samples[i] != 0.0f) {
            if (first < 0) first = i;
            last = i;
        }
    }
    return {first, last + 1};
}

TEST(Tone, EachDigitsToneHasItsFrequencyAndExactLength) {
    for (const std::uint16_t hz : {200, 400, 800, 1000, 1200, 1600, 1800}) {
        ToneRenderer tones(kRate);
        tones.Add(hz, 480, 100);  // 10 ms
        auto samples = Render(tones, 579);
        EXPECT_FALSE(tones.Idle()) << hz;
        const auto rest = Render(tones, 2000 - 579);
        EXPECT_TRUE(tones.Idle()) << hz;
        samples.insert(samples.end(), rest.begin(), rest.end());
        const auto [first, end] = Sounding(samples, 0, 2000);
        EXPECT_EQ(first, 101) << hz;
        EXPECT_EQ(end, 580) << hz;
        const auto bursts = probe::FindBursts(samples, kRate);
        ASSERT_EQ(bursts.size(), 1u) << hz;
        EXPECT_NEAR(bursts[0].hz, hz, hz * 0.01) << hz;
        EXPECT_LE(bursts[0].peak, ToneRenderer::kLevel * 1.1f) << hz;
        EXPECT_GE(bursts[0].peak, ToneRenderer::kLevel * 0.9f) << hz;
        // the edges fade: neither the first nor the last sample jumps
        EXPECT_LT(std::fabs(samples[first]), 0.01f) << hz;
        EXPECT_LT(std::fabs(samples[end - 1]), 0.01f) << hz;
    }
}

TEST(Tone, TonesAskedTogetherSoundOneAfterTheOther) {
    ToneRenderer tones(kRate);
    tones.Add(1000, 480, 0);
    tones.Add(800, 480, 0);     // wants the same start: follows the first
    tones.Add(200, 470, 5000);  // later on its own
    const auto samples = Render(tones, 8000, 333);
    const auto [first, end] = Sounding(samples, 0, 1000);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(end, 960);
    EXPECT_EQ(Sounding(samples, 1000, 8000), std::make_pair(5001, 5470));
    // the second tone starts from its own first sample, after its fade-in
    EXPECT_LT(std::fabs(samples[480]), 0.01f);
    EXPECT_GT(std::fabs(samples[480 + 75]), 0.15f);
}

TEST(Tone, ChunkSizesDoNotChangeTheSound) {
    ToneRenderer one(kRate), many(kRate);
    for (ToneRenderer* tones : {&one, &many}) {
        tones->Add(1600, 480, 37);
        tones->Add(1800, 500, 700);
    }
    EXPECT_EQ(Render(one, 3000, 3000), Render(many, 3000, 7));
}

TEST(Tone, AToneForThePastStartsNowAndEmptyTonesAreDropped) {
    ToneRenderer tones(kRate);
    auto samples = Render(tones, 1000);
    EXPECT_EQ(Sounding(samples, 0, 1000).first, -1);
    tones.Add(1000, 480, 200);  // already rendered past that point
    tones.Add(1000, 0, 0);
    tones.Add(0, 480, 0);
    EXPECT_EQ(tones.Position(), 1000);
    samples = Render(tones, 2000);
    EXPECT_EQ(Sounding(samples, 0, 2000), std::make_pair(1, 480));
}

TEST(Tone, AVeryShortToneStillFadesInAndOut) {
    ToneRenderer tones(kRate);
    tones.Add(1000, 10, 0);
    const auto samples = Render(tones, 100);
    EXPECT_EQ(Sounding(samples, 0, 100), std::make_pair(1, 10));
    EXPECT_LT(std::fabs(samples[9]), 0.05f);
}

}  // namespace
}  // namespace kivo
