// The named patterns: each one a siteswap the prompt takes as it stands.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pattern/named_patterns.hpp"
#include "pattern/siteswap_check.hpp"
#include "siteswap/juggling_pattern.hpp"
#include "support/landing_bits.hpp"
#include "siteswap/jugglers_notation.hpp"

namespace kivo {
namespace {

TEST(NamedPatterns, EveryOneIsValidAndTakenAsItStands) {
    // The sets gather the table's texts as the loop runs: insert reports false for a repeat, and
    // the lists at the end are looked up in patterns.
    std::set<std::string_view> patterns, names;
    for (const NamedPattern& named : kNamedPatterns) {
        SCOPED_TRACE(named.pattern);
        EXPECT_TRUE(patterns.insert(named.pattern).second) << "listed twice";
        EXPECT_TRUE(names.insert(named.name).second) << "name used twice";
        EXPECT_FALSE(named.description.empty());
        // These entries hold characters such as "<" and "|", so they are checked by ReadNotation
        // and leave the loop before the digits-only test.
        if (named.notation == Notation::Standard) {
            // passing: two jugglers in the jugglers' notation, as it stands
            const NotationReading reading = ReadNotation(named.pattern);
            EXPECT_EQ(reading.verdict, NotationVerdict::Valid) << reading.message;
            EXPECT_EQ(reading.pattern.jugglers, 2);
            EXPECT_EQ(reading.shown, named.pattern);
            continue;
        }
        // Digits only, so no modifier, "+" or "." gets in, and DigitThrows below is handed plain
        // throws.
        EXPECT_EQ(named.pattern.find_first_not_of("0123456789"), std::string_view::npos);
        const SiteswapCheck check = CheckSiteswap(named.pattern);
        EXPECT_EQ(check.rejection, ScanRejection::None);
        EXPECT_EQ(check.verdict, SiteswapVerdict::Valid);
        EXPECT_FALSE(check.warning);  // the dialogs propose its own ball count
        // A second judgement through the pattern model: 531 lands on beats 6, 5 and 4, so nothing
        // clashes, and its 9 over 3 beats gives 3 balls, which has to match the check's count.
        const JugglingPattern pattern = PlainSiteswapPattern(DigitThrows(named.pattern));
        EXPECT_EQ(FirstClash(pattern), std::nullopt);
        EXPECT_EQ(check.ballCount, BallCount(pattern));
    }
    for (const char* passing : {"<3p|3p>", "<3p|3p><3|3>", "<3p|3p><3|3><3|3><3|3>", "<4p|3><3|4p>"}) {
        EXPECT_TRUE(patterns.contains(passing)) << passing;
    }
    // The lookup compares exact text: a rotation such as 315 in the table would not stand in for
    // 531.
    for (const char* wellKnown : {"3", "4", "51", "53", "441", "531", "423", "52512", "55050", "7131", "633", "94444", "97531"}) {
        EXPECT_TRUE(patterns.contains(wellKnown)) << wellKnown;
    }
}

}  // namespace
}  // namespace kivo
