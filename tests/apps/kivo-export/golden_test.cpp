// What a plain run shows, pinned: every presented picture, its frame and its
// time, and every throw tone of three recordings, folded into one hash each.
// The values were taken from the program as it stood before the command
// line, the history, the pause, the new terminal picture and the web page
// were added, and checked byte for byte against that program's kivo-export
// output (GIF, PNG frames and trace). Any change to what the animation shows
// breaks them; additions that leave a plain run alone do not.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/kivo-export/kivo_export_options.hpp"
#include "support/export_rig.hpp"

namespace kivo {
namespace {

class Fold {
public:
    void Add(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Add(const FrameBuffer& frame) {
        for (std::uint8_t p : frame.pixels) Byte(p);
    }
    std::uint64_t Value() const { return hash_; }

private:
    void Byte(std::uint8_t b) {
        hash_ ^= b;
        hash_ *= 1099511628211ull;
    }
    std::uint64_t hash_ = 14695981039346656037ull;
};

std::vector<std::uint8_t> RealFont() {
    std::ifstream in(std::string(KIVO_SOURCE_DIR) + "/data/font.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlainRun, PicturesAndTonesAreThoseOfTheOriginalProgram) {
    struct Case {
        const char* pattern;
        const char* keys;
        const char* startKey;
        std::uint64_t frames;
        std::uint64_t want;
    };
    const Case cases[] = {
        {"531", "", "ENTER", 600, 5352070620448774172ull},
        {"97531", "100:W,101:W,200:P,300:3,400:+,500:-,600:-,700:M,750:RIGHT", "ENTER", 900, 17682881661778351660ull},
        {"5+3S1", "", "M", 700, 2763139236680321523ull},
    };
    const std::vector<std::uint8_t> font = RealFont();
    ASSERT_EQ(font.size(), kGlyphFontBytes);
    for (const Case& c : cases) {
        std::vector<ScriptedKey> keys;
        std::string error;
        if (*c.keys) {
            ASSERT_TRUE(exporter::ParseKeyList(c.keys, keys, error)) << error;
        }
        const std::optional<std::vector<std::uint8_t>> startKey = exporter::KeyCodes(c.startKey);
        ASSERT_TRUE(startKey);
        const test::Reference ref = test::Record({c.pattern, {}, {}, *startKey}, keys, RecordingLimit{c.frames, 0}, font);
        Fold fold;
        for (const test::Reference::Shown& shown : ref.shown) {
            fold.Add(shown.frame);
            fold.Add(static_cast<std::uint64_t>(shown.time));
            fold.Add(shown.picture);
        }
        for (const ToneEvent& tone : ref.tones) {
            fold.Add(tone.frame);
            fold.Add(tone.hz);
            fold.Add(static_cast<std::uint64_t>(tone.start));
            fold.Add(static_cast<std::uint64_t>(tone.duration));
        }
        fold.Add(static_cast<std::uint64_t>(ref.endClock));
        fold.Add(ref.frames);
        EXPECT_EQ(fold.Value(), c.want) << c.pattern << ": " << ref.shown.size() << " pictures, " << ref.tones.size()
                                        << " tones";
    }
}

}  // namespace
}  // namespace kivo
