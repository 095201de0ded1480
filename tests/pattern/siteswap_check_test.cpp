// The pattern check: the proposals the dialogs would make, and the beat test
// with the first clash named as the beats where two balls come down together.
#include <gtest/gtest.h>

#include <string>

#include "pattern/siteswap_check.hpp"

namespace kivo {
namespace {

struct Case {
    const char* pattern;
    SiteswapVerdict verdict;
    std::optional<BeatClash> clash;
};

TEST(SiteswapCheck, BeatTestAndFirstClash) {
    const Case cases[] = {
        {"3", SiteswapVerdict::Valid, std::nullopt},
        {"531", SiteswapVerdict::Valid, std::nullopt},
        {"441", SiteswapVerdict::Valid, std::nullopt},
        {"97531", SiteswapVerdict::Valid, std::nullopt},
        {"423", SiteswapVerdict::Valid, std::nullopt},
        {"4.", SiteswapVerdict::Valid, std::nullopt},  // a "." is an empty beat, as a 0
        {"0", SiteswapVerdict::Valid, std::nullopt},
        {"543", SiteswapVerdict::Invalid, BeatClash{1, 2, 6, false}},
        {"32", SiteswapVerdict::Invalid, BeatClash{1, 2, 4, false}},
        // the 6 of beat 1 and the 3 of the next period's beat 4 meet at beat 7
        {"63", SiteswapVerdict::Invalid, BeatClash{1, 4, 7, false}},
        // three balls meet at beat 6: the first two are named
        {"513", SiteswapVerdict::Invalid, BeatClash{1, 3, 6, false}},
        // a throw into a beat that throws nothing
        {"3.", SiteswapVerdict::Invalid, BeatClash{1, 4, 4, true}},
        {"30", SiteswapVerdict::Invalid, BeatClash{1, 4, 4, true}},
        {"04", SiteswapVerdict::Valid, std::nullopt},
        {"4.3", SiteswapVerdict::Invalid, BeatClash{1, 5, 5, true}},
        // modifiers that change where a ball flies or which hand throws keep the test
        {"!3T3", SiteswapVerdict::Valid, std::nullopt},
        {"S3", SiteswapVerdict::Valid, std::nullopt},
        {"M5O43", SiteswapVerdict::Invalid, BeatClash{1, 2, 6, false}},
        // "+" puts the next throw into the same beat: not judged
        {"3+3", SiteswapVerdict::CannotJudge, std::nullopt},
        {"5+3S1.", SiteswapVerdict::CannotJudge, std::nullopt},
    };
    for (const Case& c : cases) {
        const SiteswapCheck check = CheckSiteswap(c.pattern);
        EXPECT_EQ(check.rejection, ScanRejection::None) << c.pattern;
        EXPECT_EQ(check.verdict, c.verdict) << c.pattern;
        EXPECT_EQ(check.clash, c.clash) << c.pattern;
    }
}

TEST(SiteswapCheck, ProposalsAreTheDialogs) {
    struct Proposal {
        const char* pattern;
        int balls, left, right;
        bool warning;
        int beats;
    };
    const Proposal cases[] = {
        {"531", 3, 2, 1, false, 3},
        {"543", 4, 2, 2, false, 3},  // whole average, yet no siteswap
        {"52", 4, 2, 2, true, 2},
        {"4.", 4, 4, 0, false, 2},
        {"0.5", 3, 2, 1, true, 3},
        {"0", 0, 0, 0, false, 1},
    };
    for (const Proposal& c : cases) {
        const SiteswapCheck check = CheckSiteswap(c.pattern);
        EXPECT_EQ(check.ballCount, c.balls) << c.pattern;
        EXPECT_EQ(check.split.leftBalls, c.left) << c.pattern;
        EXPECT_EQ(check.split.rightBalls, c.right) << c.pattern;
        EXPECT_EQ(check.warning, c.warning) << c.pattern;
        EXPECT_EQ(check.beats, c.beats) << c.pattern;
    }
}

TEST(SiteswapCheck, RefusalsAndModifiers) {
    EXPECT_EQ(CheckSiteswap("5X1").rejection, ScanRejection::InvalidCharacter);
    EXPECT_EQ(CheckSiteswap("5 1").rejection, ScanRejection::InvalidCharacter);
    EXPECT_EQ(CheckSiteswap("S.").rejection, ScanRejection::NoThrow);
    EXPECT_EQ(CheckSiteswap("").rejection, ScanRejection::NoThrow);
    EXPECT_EQ(CheckSiteswap("+T!M3O3SS.").modifiers, (std::vector<char>{'!', 'M', 'O', 'T', 'S', '.', '+'}));
    EXPECT_TRUE(CheckSiteswap("531").modifiers.empty());
}

}  // namespace
}  // namespace kivo
